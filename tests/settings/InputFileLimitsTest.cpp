// Input files are read only when they are regular files within their size limit: a directory, a
// device, a pipe or a huge file gives an error naming the file instead of a hang, an endless read
// or an exhausted memory.

#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/InputFileCheck.h"
#include "core/igzstream.h"
#include "settings/H5Routines.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// The files of the table in one scratch directory: a small regular file, a directory, a pipe
// without a writer (opening it for reading would block) and a sparse file just beyond the text
// limit (no disk space taken).
struct HostileFiles {
  ScratchDirectory dir;
  std::string regular = dir.Path("small.txt");
  std::string directory = dir.Path("folder");
  std::string fifo = dir.Path("pipe");
  std::string sparse = dir.Path("huge.txt");
  std::string missing = dir.Path("missing.txt");

  HostileFiles() {
    std::ofstream(regular, std::ios::binary) << "1 2\n3 4\n";
    std::filesystem::create_directories(directory);
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(sparse, std::ios::binary).close();
    std::filesystem::resize_file(sparse, kTextFileLimit + 1);
  }
};

TEST(InputFileCheck, RefusesAllButRegularFilesWithinTheLimit) {
  const HostileFiles files;
  struct Case {
    std::string path;
    std::uint64_t limit;
    std::string problem;
    const char* why;
  };
  const Case cases[] = {
      {files.regular, kTextFileLimit, "", "a small text file"},
      {files.missing, kTextFileLimit, "", "a missing file is left to the opening's own message"},
      {files.directory, kTextFileLimit, "is a directory, not a regular file", "a directory"},
      {"/dev/zero", kTextFileLimit, "is not a regular file (a device, a pipe or a socket)",
       "an endless device"},
      {files.fifo, kTextFileLimit, "is not a regular file (a device, a pipe or a socket)", "a pipe"},
      {files.sparse, kTextFileLimit, "is 257 MiB, larger than the 256 MiB allowed",
       "one byte beyond the limit"},
      {files.sparse, kNoSizeLimit, "", "HDF5 files have no size limit"},
      {files.directory, kNoSizeLimit, "is a directory, not a regular file", "but must be regular files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(InputFileProblem(c.path, c.limit), c.problem);
  }
}

TEST(InputFileCheck, SettingsFilesDataFilesAndHdf5FilesNameTheFile) {
  const HostileFiles files;
  struct Case {
    std::string path;
    std::string problem;
    const char* why;
  };
  const Case cases[] = {
      {files.directory, "is a directory, not a regular file", "a directory"},
      {"/dev/zero", "is not a regular file (a device, a pipe or a socket)", "an endless device"},
      {files.fifo, "is not a regular file (a device, a pipe or a socket)", "a pipe: the open would block"},
      {files.sparse, "is 257 MiB, larger than the 256 MiB allowed", "a text file beyond the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    settings.settingsFile = c.path;
    EXPECT_EQ(FirstError(settings.ReadSettingsFile()), "settings file " + c.path + " " + c.problem);

    SettingsClass data;
    ASSERT_NO_FATAL_FAILURE(ParseLines(data, {"P.Type = 'file';", "P.File = '" + c.path + "';"}));
    EXPECT_EQ(FirstError(data.ReadDataFileSettings()), "data file " + c.path + " " + c.problem);

    // A gzip stream fails to open on them.
    igzstream in(c.path);
    EXPECT_TRUE(in.fail());
  }
  // HDF5 files only need to be regular files.
  std::vector<double> values;
  EXPECT_EQ(FirstError(ReadH5DatasetVector(files.fifo, "/X", values)),
            "HDF5 file " + files.fifo + " is not a regular file (a device, a pipe or a socket)");
  EXPECT_EQ(FirstError(ReadH5DatasetVector(files.directory, "/X", values)),
            "HDF5 file " + files.directory + " is a directory, not a regular file");
  SettingsClass settings;
  settings.settingsFile = files.regular;
  settings.h5InputMode = true;
  settings.h5InputFile = files.directory;
  EXPECT_EQ(FirstError(settings.ReadSettingsFile()),
            "HDF5 input file " + files.directory + " is a directory, not a regular file");
}

// A dataset's extents may lie far beyond its file: unwritten chunks read as fill values. Its
// values are counted before anything is allocated for them.
TEST(InputFileCheck, RefusesADatasetBeyondTheValueLimit) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("sparse.h5");
  {
    const H5File f = OpenForWriting(file);
    ASSERT_TRUE(f.Valid());
    const hsize_t dims[1] = {kDatasetValueLimit + 1};
    const hsize_t chunk[1] = {1024};
    const H5Space space(H5Screate_simple(1, dims, nullptr));
    const H5PropertyList layout(H5Pcreate(H5P_DATASET_CREATE));
    ASSERT_GE(H5Pset_chunk(layout.Get(), 1, chunk), 0);
    const H5Dataset dataset(
        H5Dcreate2(f.Get(), "/X", H5T_IEEE_F64LE, space.Get(), H5P_DEFAULT, layout.Get(), H5P_DEFAULT));
    ASSERT_TRUE(dataset.Valid());
  }
  EXPECT_LT(std::filesystem::file_size(file), 1u << 20) << "the file itself stays small";
  std::vector<double> values;
  EXPECT_EQ(FirstError(ReadH5DatasetVector(file, "/X", values)),
            "dataset '/X' of file " + file + " holds 134217729 values, more than the 134217728 allowed");
  EXPECT_TRUE(values.empty());
}

}  // namespace
