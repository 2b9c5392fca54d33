// Saving sweep points: the scalar tables, curves, maps and spatial fields of the results file,
// read back with the HDF5 library, and the clearing of the one record between points.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

// The index operator creates a missing entry, and a second call with the same name overwrites unit
// and value.
void SetEntry(ScalarMap& map, const std::string& name, const std::string& unit, double value) {
  map[name].unit = unit;
  map[name].value = value;
}

// A field of the given extents whose value at (iz, ix, iy) is 100 iy + 10 ix + iz, so that a
// read-back shows the storage order.
void FillField(ResultMap& field, int nz, int nx, int ny, const std::string& unit) {
  // For example (iz, ix, iy) = (3, 2, 1) holds 123. Values are unique only while nz and nx are at
  // most 10: in a deeper field iz = 10 at ix = 0 equals iz = 0 at ix = 1. The assertion needs a
  // function returning void and leaves only this function, so callers wrap the call.
  for (int iy = 0; iy < ny; ++iy)
    for (int ix = 0; ix < nx; ++ix)
      for (int iz = 0; iz < nz; ++iz)
        ASSERT_FALSE(field.SetValue(nz, nx, ny, iz, ix, iy, 100.0 * iy + 10.0 * ix + iz, unit).hasErrors);
}

// A grid of nz x nx x ny nodes, spacing 1e-4 cm, over the whole domain.
void SetGrid(DomainResultsClass& d, int dimensions, int nz, int nx, int ny) {
  d.dimensions = dimensions;
  d.nz = nz;
  d.nx = nx;
  d.ny = ny;
  // An axis of n cells has n nodes at the cell centres and n + 1 faces. With n = 3 the nodes are
  // 0.5e-4, 1.5e-4 and 2.5e-4, and the faces 0, 1e-4, 2e-4 and 3e-4.
  auto axis = [](int n, std::vector<double>& nodes, std::vector<double>& faces) {
    // Both vectors are appended to, and the record is used for several points, so values of an
    // earlier grid have to go first.
    nodes.clear();
    faces.clear();
    for (int i = 0; i < n; ++i) nodes.push_back(1e-4 * (i + 0.5));
    for (int i = 0; i <= n; ++i) faces.push_back(1e-4 * i);
  };
  axis(nz, d.z, d.zFace);
  axis(nx, d.x, d.xFace);
  axis(ny, d.y, d.yFace);
  // The width equals the last face of its axis. A test that wants another width has to set it
  // after this call.
  d.wz = 1e-4 * nz;
  d.wx = 1e-4 * nx;
  d.wy = 1e-4 * ny;
  // The local block starts at zero and covers the full grid, so a field has to hold the values of
  // all nodes.
  d.localStartZ = d.localStartX = d.localStartY = 0;
  d.localCountZ = nz;
  d.localCountX = nx;
  d.localCountY = ny;
}

// Each test gets a new object with its own directory, settings and writer. The order of use is
// Start, then filling writer.Record(), then Save, with FreeResultData before the record is filled
// for another point.
class PostProcessingSaveTest : public ::testing::Test {
 protected:
  // Sweep, settings lines and the spatial request all have to be in place before Initialize, which
  // reads them once to lay out the file.
  void Start(std::int32_t solutionType, std::int32_t dimensions, int nA, int nB, bool spatial,
             const std::vector<std::string>& lines = {}) {
    ConfigureSettings(settings, scratch.Path("cell.m"), solutionType, dimensions);
    // One value for A and none for B stand for no sweep at all, which leaves the file without a
    // /Sweep group.
    if (nA > 1 || nB > 0) ConfigureSweep(settings, nA, nB);
    ASSERT_NO_FATAL_FAILURE(ParseLines(settings, lines));
    writer.spatialRequested = spatial;
    const ErrorClass status = writer.Initialize(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
  }
  // The indices count from zero, while the group names in the file count from one: Save(1, 0)
  // fills Sweep(2,1). The record is not cleared here.
  ErrorClass Save(int iA, int iB) {
    writer.iA = iA;
    writer.iB = iB;
    // Group A runs fastest. With two A values Save(0, 1) gives 0 + 2 * 1 = 2, the place of that
    // point in a table of B rows and A columns when read row by row.
    writer.pointIndex = iA + writer.NA() * iB;
    return writer.SaveSweepPoint(writer.Record());
  }

  // Members are destroyed in reverse order, so the writer goes before the directory its file lies
  // in.
  ScratchDirectory scratch;
  SettingsClass settings;
  PostProcessingClass writer;
};

// Two points of a 2 x 3 sweep share the one record; the second holds fewer entries, curves and
// fields than the first, and nothing of the first may reach its elements or groups.
TEST_F(PostProcessingSaveTest, SecondPointGetsNothingOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 1, 2, 3, true));
  // The writer owns a single record, and this reference stays in use for both points. That is why
  // leftovers of the first point could reach the second.
  ResultsClass& r = writer.Record();
  SetEntry(r.scalars, "Voc", "V", 0.7);
  SetEntry(r.scalars, "eta", "%", 21.5);
  SetEntry(r.fela, "Domain: Balance", "mW/cm2", 0.01);
  r.curves["V"] = {"V", {0.0, 0.5}};
  r.curves["J"] = {"mA/cm2", {-40.0, -30.0}};
  SetGrid(r, 1, 3, 1, 1);
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["Potential"], 3, 1, 1, "V"));
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["Electrons"], 3, 1, 1, "cm-3"));
  // A record without this flag is skipped by the save without an error.
  r.isCollected = true;
  // The first save is not the first point of the sweep, so the tables are created with an unsaved
  // element in front of the saved one.
  ErrorClass status = Save(1, 0);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  // Without this call "eta", "J" and "Electrons" would still be in the record and would be written
  // for the second point too.
  writer.FreeResultData(r);

  EXPECT_TRUE(r.scalars.empty());
  EXPECT_TRUE(r.fela.empty());
  EXPECT_TRUE(r.curves.empty());
  EXPECT_TRUE(r.spatial.empty());
  EXPECT_FALSE(r.isCollected);
  EXPECT_TRUE(r.saveSpatial) << "the output flags stay";

  SetEntry(r.scalars, "Voc", "V", 0.6);
  // This table appears first with the second saved point, so it has to be created then, with the
  // element of the point saved earlier left at NaN.
  SetEntry(r.cla, "Shading", "mA/cm2", 1.5);
  r.curves["V"] = {"V", {0.1}};
  SetGrid(r, 1, 3, 1, 1);
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["Potential"], 3, 1, 1, "V"));
  r.isCollected = true;
  status = Save(0, 1);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  writer.FreeResultData(r);

  const ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Valid());
  // Rows are group-B points, columns group-A points; unsaved elements read NaN, never a value.
  const double n = kNoResult;
  EXPECT_EQ(file.Extents("/Scalars/Voc"), (std::vector<hsize_t>{3, 2}));
  // A NaN is not equal to itself, so a plain vector comparison would fail here and SameValues is
  // used. Element 1 is point (iA, iB) = (1, 0) with 0.7, and element 2 is (0, 1) with 0.6.
  EXPECT_TRUE(SameValues(file.Doubles("/Scalars/Voc"), {n, 0.7, 0.6, n, n, n}));
  EXPECT_TRUE(SameValues(file.Doubles("/Scalars/eta"), {n, 21.5, n, n, n, n}));
  EXPECT_TRUE(SameValues(file.Doubles("/FELA/Domain: Balance"), {n, 0.01, n, n, n, n}));
  EXPECT_TRUE(SameValues(file.Doubles("/CLA/Shading"), {n, n, 1.5, n, n, n}));
  // Which points hold a result: the two saved ones; the others were never computed.
  EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"), {0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(file.Unit("/CLA/Shading"), "mA/cm2");
  EXPECT_EQ(file.Unit("/Scalars/eta"), "%");

  EXPECT_EQ(file.Doubles("/Curves/Sweep(2,1)/J"), (std::vector<double>{-40.0, -30.0}));
  EXPECT_EQ(file.Doubles("/Curves/Sweep(1,2)/V"), (std::vector<double>{0.1}));
  EXPECT_FALSE(file.Exists("/Curves/Sweep(1,2)/J"));
  EXPECT_TRUE(file.Exists("/Spatial/Sweep(2,1)/Electrons"));
  EXPECT_FALSE(file.Exists("/Spatial/Sweep(1,2)/Electrons"));
  // With one node in x and y the filled values reduce to iz, hence 0, 1, 2.
  EXPECT_EQ(file.Doubles("/Spatial/Sweep(1,2)/Potential"), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(file.TextAttribute("/Curves", "Type"), "1D standard");
}

TEST_F(PostProcessingSaveTest, WithoutSweepEntriesAreOneByOneAndCurvesLieInTheGroup) {
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 1, 1, 0, false));
  ResultsClass& r = writer.Record();
  SetEntry(r.scalars, "Jsc", "mA/cm2", 40.1);
  SetEntry(r.scalars, "count", "", 3.0);
  r.curves["LumiWavelength"] = {"nm", {900.0, 1000.0, 1100.0}};
  r.curvesAsScatter = true;
  r.isCollected = true;
  const ErrorClass status = Save(0, 0);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();

  const ResultsFileReader file(writer.FileName());
  EXPECT_EQ(file.Extents("/Scalars/Jsc"), (std::vector<hsize_t>{1, 1}));
  EXPECT_EQ(file.Doubles("/Scalars/Jsc"), (std::vector<double>{40.1}));
  std::size_t size = 0;
  bool nullTerminated = false;
  EXPECT_EQ(file.Unit("/Scalars/Jsc", &size, &nullTerminated), "mA/cm2");
  // The type is marked as null-terminated, yet its size leaves no room for the null, unlike the
  // version text with its additional byte. A reader has to take the length from the type.
  EXPECT_EQ(size, 6u) << "exactly the unit's characters";
  EXPECT_TRUE(nullTerminated);
  EXPECT_EQ(file.Unit("/Scalars/count", &size), " ") << "an empty unit is stored as one blank";
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(file.Doubles("/Curves/LumiWavelength"), (std::vector<double>{900.0, 1000.0, 1100.0}));
  EXPECT_EQ(file.Unit("/Curves/LumiWavelength"), "nm");
  EXPECT_EQ(file.TextAttribute("/Curves", "Type"), "2D scatter");
  EXPECT_FALSE(file.Exists("/Spatial"));
}

TEST_F(PostProcessingSaveTest, RecordThatIsNotCollectedIsSkipped) {
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 1, 1, 0, false));
  // The entry is there, so only the missing flag can keep it out of the file. /FELA is made by the
  // first save, and its absence shows that the skip comes before any writing.
  SetEntry(writer.Record().scalars, "Voc", "V", 0.7);
  const ErrorClass status = Save(0, 0);
  EXPECT_FALSE(status.hasErrors);
  const ResultsFileReader file(writer.FileName());
  EXPECT_FALSE(file.Exists("/Scalars/Voc"));
  EXPECT_FALSE(file.Exists("/FELA"));
}

// A file that can no longer be written is an error naming it, not a saved point.
TEST_F(PostProcessingSaveTest, UnwritableResultsFileIsAnError) {
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 1, 1, 0, false));
  // Initialize has already succeeded, and a directory now takes the place of the file. That stops
  // the opening whatever the user's rights, and the save has to report it because it opens the
  // file again by name.
  std::filesystem::remove(writer.FileName());
  std::filesystem::create_directory(writer.FileName());
  SetEntry(writer.Record().scalars, "Voc", "V", 0.7);
  writer.Record().isCollected = true;
  EXPECT_EQ(FirstError(Save(0, 0)), "error opening results file " + writer.FileName());
}

TEST_F(PostProcessingSaveTest, OneDimensionalSpatialOutputInMicrometres) {
  ASSERT_NO_FATAL_FAILURE(
      Start(SolverSettings::kSingleJVPoint, 1, 1, 0, true, {"CoordinateOutputUnit = 'um';"}));
  ResultsClass& r = writer.Record();
  SetGrid(r, 1, 4, 1, 1);
  // This replaces the 4e-4 cm set by SetGrid. The width is written from its own member and not
  // derived from the faces, so it reads 0.018 * 1e4 = 180.
  r.wz = 0.018;  // 180 um
  r.frontLayer.Vt = 0.025852;
  // Only the rear side gets a transport layer, so the front serves as the counterpart whose layer
  // attributes must be missing.
  r.rearLayer.isTL = 1;
  r.rearLayer.transportLayer.thickness = 2e-6;
  r.rearLayer.transportLayer.surfaceDisplacement = -3e-8;
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["Potential"], 4, 1, 1, "V"));
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["JZ"], 5, 1, 1, "mA/cm2"));
  // A current along z lies on the faces, so it has one plane more than the grid has nodes: 5
  // values for 4 nodes. The flag marks this additional plane.
  r.spatial["JZ"].faceZ = 1;
  r.isCollected = true;
  const ErrorClass status = Save(0, 0);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();

  const ResultsFileReader file(writer.FileName());
  EXPECT_EQ(file.IntAttribute("/Spatial", "Dimensions"), 1);
  EXPECT_EQ(file.IntAttribute("/Spatial", "Nz"), 4);
  EXPECT_DOUBLE_EQ(file.DoubleAttribute("/Spatial", "Wz"), 180.0);
  const std::vector<double> z = file.Doubles("/Spatial/Z");
  ASSERT_EQ(z.size(), 4u);
  // cm times 1e4: exact up to the rounding of the product.
  for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], 0.5 + static_cast<double>(i), 1e-12);
  EXPECT_EQ(file.Unit("/Spatial/Z"), "um");
  EXPECT_EQ(file.Extents("/Spatial/ZFace"), (std::vector<hsize_t>{5}));
  EXPECT_FALSE(file.Exists("/Spatial/X"));
  EXPECT_FALSE(file.Exists("/Spatial/BoundaryFeatures/Front/Skin"));
  // The extents are ordered y, x, z with the depth last, and a one-dimensional field keeps its
  // three extents, two of them 1.
  EXPECT_EQ(file.Extents("/Spatial/Potential"), (std::vector<hsize_t>{1, 1, 4}));
  EXPECT_EQ(file.Extents("/Spatial/JZ"), (std::vector<hsize_t>{1, 1, 5}));
  EXPECT_EQ(file.Doubles("/Spatial/JZ"), (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(file.Unit("/Spatial/JZ"), "mA/cm2");
  // Side attributes: the MIS block only with an MIS contact, the TL block only with a layer.
  EXPECT_EQ(file.IntAttribute("/Spatial", "FrontisMIS"), 0);
  EXPECT_DOUBLE_EQ(file.DoubleAttribute("/Spatial", "FrontVt"), 0.025852);
  EXPECT_EQ(file.IntAttribute("/Spatial", "FrontisTL"), 0);
  EXPECT_FALSE(file.HasAttribute("/Spatial", "FrontMISthickness"));
  EXPECT_FALSE(file.HasAttribute("/Spatial", "FrontTL_charge"));
  EXPECT_EQ(file.IntAttribute("/Spatial", "RearisTL"), 1);
  // The output unit applies to the coordinates and widths only; layer attributes keep the value
  // held in the record.
  EXPECT_DOUBLE_EQ(file.DoubleAttribute("/Spatial", "RearTL_thickness"), 2e-6) << "not scaled";
  EXPECT_DOUBLE_EQ(file.DoubleAttribute("/Spatial", "RearTL_charge"), -3e-8);
}

TEST_F(PostProcessingSaveTest, FieldLayoutFollowsItsSize) {
  struct Case {
    int ny, nx, nz;
    bool chunked;
    std::vector<hsize_t> chunk;
  };
  // The first two rows lie on either side of the change from contiguous to chunked storage. A
  // large field is divided along its first extent only: 100 / 5 gives chunks of 20 x 100 x 50, and
  // the other two extents stay whole.
  const Case cases[] = {
      {10, 10, 100, false, {}},              // 10,000 values: contiguous
      {10, 10, 101, true, {10, 10, 101}},    // 10,100: one chunk of the whole field
      {100, 100, 50, true, {20, 100, 50}},   // 500,000: first extent / 5
      {101, 101, 11, true, {101, 101, 11}},  // 112,211: quotient 1
  };
  // A sweep of four values gives each case its own point group, so all four layouts lie in one
  // file.
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 3, 4, 0, true));
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    ResultsClass& r = writer.Record();
    SetGrid(r, 3, c.nz, c.nx, c.ny);
    ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["F"], c.nz, c.nx, c.ny, "cm-3"));
    r.isCollected = true;
    const ErrorClass status = Save(i, 0);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    // Each case stores another size under the same name, so the record is emptied before the next
    // one is filled.
    writer.FreeResultData(r);
  }
  const ResultsFileReader file(writer.FileName());
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const std::string path = "/Spatial/Sweep(" + std::to_string(i + 1) + ",1)/F";
    SCOPED_TRACE(path);
    const H5Dataset dataset(H5Dopen2(file.Get(), path.c_str(), H5P_DEFAULT));
    ASSERT_TRUE(dataset.Valid());
    const H5PropertyList creation(H5Dget_create_plist(dataset.Get()));
    // The chunk extents can be asked for only when the layout is chunked, hence the branch.
    EXPECT_EQ(H5Pget_layout(creation.Get()) == H5D_CHUNKED, c.chunked);
    if (c.chunked) {
      std::vector<hsize_t> chunk(3);
      EXPECT_EQ(H5Pget_chunk(creation.Get(), 3, chunk.data()), 3);
      EXPECT_EQ(chunk, c.chunk);
      // Filters run in their listed order on writing. Shuffle has to come before deflate: it puts
      // bytes of equal rank next to each other, which deflate then compresses better.
      ASSERT_EQ(H5Pget_nfilters(creation.Get()), 2);
      unsigned flags = 0;
      std::size_t nValues = 1;
      unsigned level = 0;
      EXPECT_EQ(H5Pget_filter2(creation.Get(), 0, &flags, &nValues, &level, 0, nullptr, nullptr),
                H5Z_FILTER_SHUFFLE);
      // The argument works both ways: it passes in the room in the level array and comes back with
      // the number of values the filter has. The first call has overwritten it, so it is set
      // again.
      nValues = 1;
      EXPECT_EQ(H5Pget_filter2(creation.Get(), 1, &flags, &nValues, &level, 0, nullptr, nullptr),
                H5Z_FILTER_DEFLATE);
      EXPECT_EQ(level, 9u);
    } else {
      // HDF5 applies filters to chunks, so a contiguous dataset has none.
      EXPECT_EQ(H5Pget_nfilters(creation.Get()), 0);
    }
    const std::vector<double> values = file.Doubles(path);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(c.ny * c.nx * c.nz));
    // Last element: iy = ny-1, ix = nx-1, iz = nz-1, stored with the depth fastest.
    EXPECT_EQ(values.back(), 100.0 * (c.ny - 1) + 10.0 * (c.nx - 1) + (c.nz - 1));
    // The next element is one step in depth, value 1, and the element nz places on is one step in
    // x, value 10. Together they fix the storage order, which the last element alone would not.
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[static_cast<std::size_t>(c.nz)], 10.0);
    // The path ends in the one letter "F"; without it the group path and its slash remain, ready
    // for the name of an axis.
    EXPECT_EQ(file.Extents(path.substr(0, path.size() - 1) + "X"),
              (std::vector<hsize_t>{static_cast<hsize_t>(c.nx)}));
    EXPECT_EQ(file.Extents(path.substr(0, path.size() - 1) + "YFace"),
              (std::vector<hsize_t>{static_cast<hsize_t>(c.ny + 1)}));
  }
}

TEST_F(PostProcessingSaveTest, BoundaryFeaturesOfTheFrontSide) {
  struct Case {
    std::int32_t deviceType;
    bool hasJ0;
  };
  // The two device types differ in one dataset: J0 is written for the semiconductor device and
  // left out for the ohmic one. Each needs its own file, so the loop uses local objects in place
  // of the fixture's.
  for (const Case c :
       {Case{SolverSettings::kSemiconductorDevice, true}, Case{SolverSettings::kOhmicDevice, false}}) {
    SCOPED_TRACE(c.deviceType);
    const ScratchDirectory local;
    SettingsClass s;
    ConfigureSettings(s, local.Path("cell.m"), SolverSettings::kLightJV, 2);
    s.deviceType = c.deviceType;
    PostProcessingClass w;
    w.spatialRequested = true;
    ASSERT_FALSE(w.Initialize(s).hasErrors);
    ResultsClass& r = w.Record();
    SetGrid(r, 2, 2, 3, 1);
    // Front: [ny][nx] = [1][3]; a skin under the first two elements, a contact under the first.
    for (int ix = 0; ix < 3; ++ix) {
      // An index of -1 stands for no feature at this node, and index 0 is a real feature. The
      // value 80 is passed for all three nodes, but Rsheet reads 80, 80, 0, because it counts only
      // where there is a skin.
      ASSERT_FALSE(
          r.front.SetNode(3, 1, ix, 0, ix < 2 ? 0 : -1, ix < 2 ? 1 : 0, ix == 0 ? 0 : -1, -1, -1, 80.0, 25.0)
              .hasErrors);
    }
    r.isCollected = true;
    const ErrorClass status = w.SaveSweepPoint(r);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    const ResultsFileReader file(w.FileName());
    // The file holds a mask and not the feature index: index 0 is written as 1, and no feature as
    // 0.
    EXPECT_EQ(file.Doubles("/Spatial/BoundaryFeatures/Front/Skin"), (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(file.Extents("/Spatial/BoundaryFeatures/Front/Skin"), (std::vector<hsize_t>{1, 3}));
    EXPECT_EQ(file.Doubles("/Spatial/BoundaryFeatures/Front/Rsheet"), (std::vector<double>{80, 80, 0}));
    EXPECT_EQ(file.Unit("/Spatial/BoundaryFeatures/Front/Rsheet"), "Omega");
    EXPECT_EQ(file.Unit("/Spatial/BoundaryFeatures/Front/Skin"), " ");
    EXPECT_EQ(file.Doubles("/Spatial/BoundaryFeatures/Front/Contact"), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(file.Exists("/Spatial/BoundaryFeatures/Front/J0"), c.hasJ0);
    EXPECT_FALSE(file.Exists("/Spatial/BoundaryFeatures/Front/Metal"));
    EXPECT_FALSE(file.Exists("/Spatial/BoundaryFeatures/Rear/Skin")) << "a side without features";
    EXPECT_EQ(file.Extents("/Spatial/X"), (std::vector<hsize_t>{3}));
    EXPECT_FALSE(file.Exists("/Spatial/Y")) << "two dimensions";
    w.FreeResultData(r);
    // The flags have to be reset with the data, or the next point would write features it does not
    // have.
    EXPECT_FALSE(r.front.allocated);
    EXPECT_FALSE(r.front.hasSkin);
  }
}

// A field whose block does not match the grid it is written on is refused, never read past.
TEST_F(PostProcessingSaveTest, FieldOfTheWrongSizeIsAnInternalError) {
  ASSERT_NO_FATAL_FAILURE(Start(SolverSettings::kLightJV, 1, 1, 0, true));
  ResultsClass& r = writer.Record();
  SetGrid(r, 1, 4, 1, 1);
  // Three values are set for a grid of four nodes. The message gives the expected slab in storage
  // order, y x x x z.
  ASSERT_NO_FATAL_FAILURE(FillField(r.spatial["Short"], 3, 1, 1, "V"));
  r.isCollected = true;
  EXPECT_EQ(FirstError(Save(0, 0)),
            "internal: spatial field /Spatial/Short holds 3 values for a slab of 1 x 1 x 4");
}

TEST_F(PostProcessingSaveTest, MapsWithAndWithoutTheDissipatedPower) {
  for (const bool dissipated : {false, true}) {
    SCOPED_TRACE(dissipated ? "SaveDissipatedPowerMap = 1" : "SaveDissipatedPowerMap = 0");
    const ScratchDirectory local;
    SettingsClass s;
    // Maps need more than one dimension, and the solution type has to allow them.
    ConfigureSettings(s, local.Path("cell.m"), SolverSettings::kELPL, 2);
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, {std::string("SaveDissipatedPowerMap = ") + (dissipated ? "1" : "0") + ";",
                       "CoordinateOutputUnit = 'mm';"}));
    PostProcessingClass w;
    w.mapsRequested = true;
    ASSERT_FALSE(w.Initialize(s).hasErrors);
    ResultsClass& r = w.Record();
    r.dimensions = 2;
    r.mapNX = 2;
    r.mapNY = 1;
    r.mapX = {0.1, 0.3};
    r.mapXFace = {0.0, 0.2, 0.4};
    r.mapY = {0.5};
    r.mapYFace = {0.0, 1.0};
    // Allocate2D takes the x extent first, but the array is indexed [iy][ix]. Element [0][1] is
    // therefore the second x position and is read back as the second value.
    r.lumiIntensity = Allocate2D(2, 1);
    r.lumiIntensity[0][1] = 5e15;
    r.hasLumiIntensity = true;
    // The power map is filled in both runs, so its absence from the file can come only from the
    // setting.
    r.dissipatedPower = Allocate2D(2, 1);
    r.dissipatedPower[0][0] = 3.0;
    r.hasDissipatedPower = true;
    r.curves["LumiWavelength"] = {"nm", {1000.0, 1100.0, 1200.0}};
    // The arguments are wavelengths, x, y and the indexing is [iy][ix][wavelength]. The three
    // wavelengths match the length of the curve above, and [0][1][2] is the last element in
    // storage, which back() reads.
    r.lumiHyperSpectral = Allocate3D(3, 2, 1);
    r.lumiHyperSpectral[0][1][2] = 7.0;
    r.hasLumiHyperSpectral = true;
    r.isCollected = true;
    const ErrorClass status = w.SaveSweepPoint(r);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    const ResultsFileReader file(w.FileName());
    // The positions are scaled from centimetres to millimetres by 10: 0.1 becomes 1 and 0.3
    // becomes 3. The intensity per square centimetre is not scaled.
    EXPECT_EQ(file.Doubles("/Maps/X"), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(file.Unit("/Maps/X"), "mm");
    EXPECT_EQ(file.Doubles("/Maps/YFace"), (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(file.Doubles("/Maps/LumiIntensity"), (std::vector<double>{0.0, 5e15}));
    EXPECT_EQ(file.Unit("/Maps/LumiIntensity"), "s-1cm-2");
    EXPECT_EQ(file.Exists("/Maps/DissipatedPower"), dissipated);
    EXPECT_EQ(file.Extents("/Maps/LumiHyperSpectral"), (std::vector<hsize_t>{1, 2, 3}));
    EXPECT_EQ(file.Doubles("/Maps/LumiHyperSpectral").back(), 7.0);
    // The unit of this axis is stored with brackets, although the curve in the record gives it as
    // "nm".
    EXPECT_EQ(file.Unit("/Maps/Wavelength"), "[nm]");
    w.FreeResultData(r);
    // Flag and array are cleared together; a flag left set on an emptied array would announce a
    // map that has no data.
    EXPECT_FALSE(r.hasLumiIntensity);
    EXPECT_TRUE(r.lumiHyperSpectral.Empty());
  }
}

}  // namespace
