// The HDF5 routines against files the tests write with the C API: values arrive in stored order
// with the counts the callers expect, and every missing file, object or attribute, wrong rank and
// failed write is an error naming the file and the object, with the outputs left alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/H5Routines.h"
#include "settings/H5TestFiles.h"

namespace {

// A three-dimensional dataset is read as images of rows and columns, and a two-dimensional one as
// a single image. Both datasets come from one buffer of 24 values, and both reads go into the same
// array.
TEST(H5Routines, Dataset3DReadsImagesRowsAndColumnsInStoredOrder) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("images.h5");
  std::vector<double> values(2 * 3 * 4);
  // Each value is its own position in the stored block, so an expected number says directly which
  // element was fetched, and a read that mixed up two axes would return a different number.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<double>(k);
  // Extents are listed slowest-varying first, here images, rows, columns. The routine hands them
  // back the other way round, as columns, rows and count, so the expected 4, 3, 2 is this list
  // reversed.
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/three", {2, 3, 4}, values));
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/two", {3, 4}, values));  // the first image only

  Array3D<double> images;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t count = 0;
  // The message after an assertion is only evaluated when the assertion fails, so errors[0] is
  // read only if there is an error to show.
  ErrorClass status = ReadH5Dataset3D(file, "/three", images, columns, rows, count);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(count, 2);
  // Element (image, row, column) is number (image * 3 + row) * 4 + column of the stored block.
  EXPECT_EQ(images[0][0][0], 0.0);
  EXPECT_EQ(images[0][2][3], 11.0);
  EXPECT_EQ(images[1][0][1], 13.0);
  EXPECT_EQ(images[1][2][3], 23.0);

  // The array still holds the two images of the first read and must be replaced, not merely
  // overwritten, so its outer size drops from 2 to 1. Element (0, 1, 2) is position 1 * 4 + 2 = 6.
  status = ReadH5Dataset3D(file, "/two", images, columns, rows, count);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(images.Outer(), 1);
  EXPECT_EQ(images[0][1][2], 6.0);
}

TEST(H5Routines, Dataset2DAndVectorRead) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("maps.h5");
  // The helper creates /g on the way to the dataset. The routines that write vectors do not do
  // this for their callers, which a later test checks.
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/g/map", {2, 3}, {1, 2, 3, 4, 5, 6}));
  // 1e300 lies beyond the range of a float, so a conversion to single precision anywhere on the
  // way would turn it into infinity. The values are stored as 64-bit doubles, which is why exact
  // comparison is right here.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/g/list", {0.5, -1.5, 1e300}));

  Array2D<double> map;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  ErrorClass status = ReadH5Dataset2D(file, "/g/map", map, columns, rows);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(map.Rows(), 2);
  EXPECT_EQ(map.RowLength(), 3);
  EXPECT_EQ(map[0][2], 3.0);
  EXPECT_EQ(map[1][0], 4.0);

  // The list starts longer than the dataset, so the read has to shrink it from five values to
  // three. Leftover nines at the end would fail the comparison.
  std::vector<double> list = {9, 9, 9, 9, 9};
  status = ReadH5DatasetVector(file, "g/list", list);  // relative to the root group as well
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(list, (std::vector<double>{0.5, -1.5, 1e300}));
}

// Every refused read names the file and the object, and leaves the outputs as they were.
TEST(H5Routines, RefusedReadsNameFileAndObject) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("data.h5");
  // This path must never go to one of the WriteTest helpers, because they create a file that does
  // not exist and the missing-file cases would then find one.
  const std::string missing = dir.Path("missing.h5");
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/vector", {1, 2}));
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/matrix", {2, 2}, {1, 2, 3, 4}));
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/cube", {1, 2, 2}, {1, 2, 3, 4}));
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/four", {1, 1, 2, 2}, {1, 2, 3, 4}));
  // Two extents are a valid rank for both the 2-D and the 3-D read, so a refusal of this dataset
  // can only come from its count of 0 * 3 = 0 values.
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(file, "/empty", {0, 3}, {}));
  ASSERT_NO_FATAL_FAILURE(WriteTestGroup(file, "/group"));
  // The shared middle of the messages starts with the quote that closes the object's name:
  // "'/group" + of + " is not a dataset" gives '/group' of file, then the path, then the rest.
  const std::string of = "' of file " + file;

  // The outputs start with recognisable contents: one element in each array, a single 7 in the
  // vector and -5, which no extent can be, in the counts. The loop below checks them after each
  // case.
  Array3D<double> cube = Allocate3D(1, 1, 1);
  Array2D<double> matrix = Allocate2D(1, 1);
  std::vector<double> vector = {7};
  std::int32_t a = -5;
  std::int32_t b = -5;
  std::int32_t c = -5;
  // The three lambdas give the reads one signature, so a single table can drive them all. They
  // capture the outputs by reference, so the cases share them, and an output changed by one case
  // would also fail the ones after it.
  const auto read3D = [&](const std::string& f, const std::string& o) {
    return ReadH5Dataset3D(f, o, cube, a, b, c);
  };
  const auto read2D = [&](const std::string& f, const std::string& o) {
    return ReadH5Dataset2D(f, o, matrix, a, b);
  };
  const auto readVector = [&](const std::string& f, const std::string& o) {
    return ReadH5DatasetVector(f, o, vector);
  };
  struct Case {
    const char* why;
    std::function<ErrorClass(const std::string&, const std::string&)> read;
    std::string file;
    std::string object;
    std::string message;
  };
  // The order of the checks shows in the messages: a path that leads through a dataset, such as
  // /vector/x, counts as not found, while a group that does exist is reported as not being a
  // dataset.
  const Case cases[] = {
      {"3-D, no file", read3D, missing, "/cube", "error reading file " + missing},
      {"2-D, no file", read2D, missing, "/matrix", "error reading file " + missing},
      {"vector, no file", readVector, missing, "/vector", "error reading file " + missing},
      {"a directory", readVector, dir.Dir(), "/vector",
       "HDF5 file " + dir.Dir() + " is a directory, not a regular file"},
      {"no dataset", readVector, file, "/nothing", "dataset '/nothing' not found in file " + file},
      {"no group on the path", read2D, file, "/no/matrix", "dataset '/no/matrix' not found in file " + file},
      {"below a dataset", read2D, file, "/vector/x", "dataset '/vector/x' not found in file " + file},
      {"a group", readVector, file, "/group", "'/group" + of + " is not a dataset"},
      {"vector of rank 2", readVector, file, "/matrix",
       "dataset '/matrix" + of + " has 2 dimensions, expected 1"},
      {"2-D of rank 1", read2D, file, "/vector", "dataset '/vector" + of + " has 1 dimensions, expected 2"},
      {"2-D of rank 3", read2D, file, "/cube", "dataset '/cube" + of + " has 3 dimensions, expected 2"},
      {"3-D of rank 1", read3D, file, "/vector",
       "dataset '/vector" + of + " has 1 dimensions, expected 2 or 3"},
      {"3-D of rank 4", read3D, file, "/four", "dataset '/four" + of + " has 4 dimensions, expected 2 or 3"},
      {"empty map", read2D, file, "/empty", "dataset '/empty" + of + " holds no values"},
      {"empty image", read3D, file, "/empty", "dataset '/empty" + of + " holds no values"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const ErrorClass status = k.read(k.file, k.object);
    // This has to be an ASSERT, since the next line reads errors[0]. It ends the whole test at the
    // first case without exactly one error, and the trace says which case that was.
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], k.message);
    EXPECT_EQ(cube.Size(), 1u);
    EXPECT_EQ(matrix.Size(), 1u);
    EXPECT_EQ(vector, std::vector<double>{7});
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, -5);
  }
}

TEST(H5Routines, AttributesRoundTripAndReplace) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("attributes.h5");
  // One call sets up all three kinds of object for the loop: the root group, the group /g made on
  // the way, and the dataset itself.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/g/d", {1}));

  for (const std::string object : {"/", "/g", "/g/d"}) {
    SCOPED_TRACE(object);
    ASSERT_FALSE(WriteH5AttributeInt(file, object, "flag", true).hasErrors);
    ASSERT_FALSE(WriteH5AttributeDouble(file, object, "size", 2.5e-3).hasErrors);
    // The outputs start at values other than the ones written, so a read that reported success
    // without storing anything would be caught. The second round relies on the same thing, as flag
    // and size then still hold the first values.
    bool flag = false;
    double size = 0.0;
    ASSERT_FALSE(ReadH5AttributeInt(file, object, "flag", flag).hasErrors);
    ASSERT_FALSE(ReadH5AttributeDouble(file, object, "size", size).hasErrors);
    EXPECT_TRUE(flag);
    EXPECT_EQ(size, 2.5e-3);

    // Writing again replaces the value.
    ASSERT_FALSE(WriteH5AttributeInt(file, object, "flag", false).hasErrors);
    ASSERT_FALSE(WriteH5AttributeDouble(file, object, "size", -4.0).hasErrors);
    ASSERT_FALSE(ReadH5AttributeInt(file, object, "flag", flag).hasErrors);
    ASSERT_FALSE(ReadH5AttributeDouble(file, object, "size", size).hasErrors);
    EXPECT_FALSE(flag);
    EXPECT_EQ(size, -4.0);
  }

  // Any int that is not 0 is true.
  ASSERT_NO_FATAL_FAILURE(WriteTestIntAttribute(file, "/g", "seven", 7));
  bool seven = false;
  ASSERT_FALSE(ReadH5AttributeInt(file, "/g", "seven", seven).hasErrors);
  EXPECT_TRUE(seven);
}

TEST(H5Routines, RefusedAttributesNameFileAndObject) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("attributes.h5");
  const std::string missing = dir.Path("missing.h5");
  ASSERT_NO_FATAL_FAILURE(WriteTestGroup(file, "/g"));
  // The attribute holds three equal values, and the read must refuse it instead of taking the
  // first one.
  ASSERT_NO_FATAL_FAILURE(WriteTestIntAttribute(file, "/g", "three", 1, 3));
  bool flag = true;
  double value = 3.0;
  const auto readInt = [&](const std::string& f, const std::string& o, const std::string& n) {
    return ReadH5AttributeInt(f, o, n, flag);
  };
  const auto readDouble = [&](const std::string& f, const std::string& o, const std::string& n) {
    return ReadH5AttributeDouble(f, o, n, value);
  };
  const auto writeInt = [&](const std::string& f, const std::string& o, const std::string& n) {
    return WriteH5AttributeInt(f, o, n, true);
  };
  const auto writeDouble = [&](const std::string& f, const std::string& o, const std::string& n) {
    return WriteH5AttributeDouble(f, o, n, 1.0);
  };
  struct Case {
    const char* why;
    std::function<ErrorClass(const std::string&, const std::string&, const std::string&)> call;
    std::string file;
    std::string object;
    std::string name;
    std::string message;
  };
  // The wording for a missing file depends on the routine: reading an int says "error reading
  // file", the other three say "internal: error opening file". In the two /h cases the attribute
  // is absent too, so they also fix that the missing object is reported first.
  const Case cases[] = {
      {"read int, no file", readInt, missing, "/", "a", "error reading file " + missing},
      {"read double, no file", readDouble, missing, "/", "a", "internal: error opening file " + missing},
      {"write int, no file", writeInt, missing, "/", "a", "internal: error opening file " + missing},
      {"write double, no file", writeDouble, missing, "/", "a", "internal: error opening file " + missing},
      {"read, no object", readInt, file, "/h", "a", "object '/h' not found in file " + file},
      {"write, no object", writeDouble, file, "/h", "a", "object '/h' not found in file " + file},
      {"no attribute", readDouble, file, "/g", "a", "attribute 'a' of '/g' of file " + file + " not found"},
      {"three values", readInt, file, "/g", "three",
       "attribute 'three' of '/g' of file " + file + " must hold one value"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const ErrorClass status = k.call(k.file, k.object, k.name);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], k.message);
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 3.0);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));  // a write never creates the file
}

TEST(H5Routines, DatasetVectorIsWrittenOnceAndNeedsItsGroups) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("out.h5");
  // The file must be created first, because the write routines only open an existing one, as the
  // none.h5 case below shows.
  ASSERT_FALSE(CreateH5File(file).hasErrors);

  ASSERT_FALSE(WriteH5DatasetVector(file, "/v", {1, 2, 3}).hasErrors);
  // An existing object is left untouched.
  ASSERT_FALSE(WriteH5DatasetVector(file, "/v", {4, 5}).hasErrors);
  // An empty vector is a valid dataset of extent 0, and the vector read accepts it, unlike the 2-D
  // and 3-D reads, which refuse a dataset without values.
  ASSERT_FALSE(WriteH5DatasetVector(file, "/empty", {}).hasErrors);
  TestDataset v = ReadTestDataset(file, "/v");
  ASSERT_TRUE(v.found);
  // An extent of 3 rather than 2 shows that the second write, although it reported no error,
  // neither replaced nor resized the dataset.
  EXPECT_EQ(v.dims, std::vector<hsize_t>{3});
  EXPECT_EQ(v.values, (std::vector<double>{1, 2, 3}));
  std::vector<double> empty = {1};
  ASSERT_FALSE(ReadH5DatasetVector(file, "/empty", empty).hasErrors);
  EXPECT_TRUE(empty.empty());

  // Nothing has created /g in this file, and the routine does not add missing groups itself, so
  // callers have to create them beforehand.
  ErrorClass status = WriteH5DatasetVector(file, "/g/v", {1});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "internal: error writing dataset '/g/v' of file " + file);
  status = WriteH5DatasetVector(dir.Path("none.h5"), "/v", {1});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "internal: error opening file " + dir.Path("none.h5"));

  // Creating the file again empties it.
  ASSERT_FALSE(CreateH5File(file).hasErrors);
  EXPECT_FALSE(TestLinkExists(file, "/v"));
  status = CreateH5File(dir.Path("no/such/dir.h5"));
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "error creating file " + dir.Path("no/such/dir.h5"));
}

TEST(H5Routines, CopyCreatesTheGroupsOfItsTarget) {
  const ScratchDirectory dir;
  const std::string source = dir.Path("source.h5");
  const std::string target = dir.Path("target.h5");
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(source, "/maps/Rs", {1, 2}, {10, 20}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(source, "/profile/X", {1, 2}));
  ASSERT_FALSE(CreateH5File(target).hasErrors);

  // The target is still empty, so the copy has to create both /MetalRsheet0 and the maps group
  // below it before it can place the dataset.
  ASSERT_FALSE(CopyH5Object(source, "/maps/Rs", target, "/MetalRsheet0/maps/Rs").hasErrors);
  // Copying a group brings its members along, which the check for /profile/X confirms.
  ASSERT_FALSE(CopyH5Object(source, "/profile", target, "/profile").hasErrors);
  const TestDataset map = ReadTestDataset(target, "/MetalRsheet0/maps/Rs");
  ASSERT_TRUE(map.found);
  EXPECT_EQ(map.dims, (std::vector<hsize_t>{1, 2}));
  EXPECT_EQ(map.values, (std::vector<double>{10, 20}));
  EXPECT_TRUE(ReadTestDataset(target, "/profile/X").found);

  struct Case {
    const char* why;
    std::string source;
    std::string sourcePath;
    std::string target;
    std::string message;
  };
  // The last case relies on the copy made above, which already occupies the target path used by
  // each case. The target is thus also taken in the "no source object" case, where the missing
  // source must be reported first.
  const Case cases[] = {
      {"no source file", dir.Path("none.h5"), "/maps/Rs", target,
       "error reading file " + dir.Path("none.h5")},
      {"no source object", source, "/maps/J0", target, "object '/maps/J0' not found in file " + source},
      {"no target file", source, "/maps/Rs", dir.Path("none.h5"),
       "internal: error opening file " + dir.Path("none.h5")},
      {"target exists", source, "/maps/Rs", target,
       "error copying '/maps/Rs' of file " + source + " to '/MetalRsheet0/maps/Rs' of file " + target},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const ErrorClass status = CopyH5Object(k.source, k.sourcePath, k.target, "/MetalRsheet0/maps/Rs");
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], k.message);
  }
}

TEST(H5Routines, ColumnsAreArchivedOncePerGroup) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("cloud.h5");
  ASSERT_FALSE(CreateH5File(file).hasErrors);
  ASSERT_FALSE(WriteH5Columns(file, "/d.txt", {1, 2}, {3, 4}).hasErrors);
  // The second call succeeds but writes nothing, because the group already holds its columns. The
  // checks below therefore expect the first pair, not 5 and 6.
  ASSERT_FALSE(WriteH5Columns(file, "/d.txt", {5}, {6}).hasErrors);
  EXPECT_EQ(ReadTestDataset(file, "/d.txt/X").values, (std::vector<double>{1, 2}));
  EXPECT_EQ(ReadTestDataset(file, "/d.txt/Y").values, (std::vector<double>{3, 4}));

  bool exists = false;
  ASSERT_FALSE(H5ObjectExists(file, "/d.txt/Y", exists).hasErrors);
  EXPECT_TRUE(exists);
  // The variable is still true from the query before, so the routine must actively set it to false
  // for a missing object.
  ASSERT_FALSE(H5ObjectExists(file, "/d.txt/Z", exists).hasErrors);
  EXPECT_FALSE(exists);
  // Here even the parent group is missing. HDF5's own link check fails in that situation, but the
  // routine must answer with a plain false and no error.
  ASSERT_FALSE(H5ObjectExists(file, "/no/where", exists).hasErrors);
  EXPECT_FALSE(exists);

  const ErrorClass status = WriteH5Columns(dir.Path("none.h5"), "/d.txt", {1}, {2});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "internal: error opening file " + dir.Path("none.h5"));
}

TEST(H5Routines, GroupsAreCreatedOnceParentsFirst) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("cloud.h5");
  ASSERT_FALSE(CreateH5File(file).hasErrors);
  // The groups are created in the order of the list, so a parent has to come before its children.
  ASSERT_FALSE(CreateH5Groups(file, {"/R", "/R/Front"}).hasErrors);
  // This dataset serves as a marker: it would be gone if the next call replaced the existing
  // groups instead of keeping them.
  ASSERT_FALSE(WriteH5DatasetVector(file, "/R/Front/v", {1, 2}).hasErrors);
  // Existing groups keep what they hold; the missing one is added.
  ASSERT_FALSE(CreateH5Groups(file, {"/R", "/R/Front", "/R/Rear"}).hasErrors);
  EXPECT_EQ(ReadTestDataset(file, "/R/Front/v").values, (std::vector<double>{1, 2}));
  EXPECT_TRUE(TestLinkExists(file, "/R/Rear"));

  // /S is neither in the file nor earlier in the list, so /S/T is refused; the routine does not
  // create parents on its own, unlike the object copy.
  ErrorClass status = CreateH5Groups(file, {"/S/T"});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "internal: error creating group '/S/T' of file " + file);
  status = CreateH5Groups(dir.Path("none.h5"), {"/R"});
  ASSERT_EQ(status.nErrors, 1);
  EXPECT_EQ(status.errors[0], "internal: error opening file " + dir.Path("none.h5"));
}

}  // namespace
