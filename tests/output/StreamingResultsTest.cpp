// The streaming mode: the results file's bytes between the two marker lines, unchanged, and no
// spreadsheet beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "output/StreamingResults.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// Binary mode keeps CR LF and other bytes as they are on disk. A file that can not be opened gives
// an empty string, which is why the caller below checks the size before it compares contents.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The newlines on both sides belong to the marker: 1 + 10 + 1 = 12 bytes here and 1 + 8 + 1 = 10
// for the end marker, together the 22 added in the size checks.
const std::string kStart = "\nSTART_HDF5\n";
const std::string kEnd = "\nEND_HDF5\n";

TEST(StreamingResults, BytesPassUnchangedBetweenTheMarkers) {
  const ScratchDirectory scratch;
  struct Case {
    std::string bytes;
    const char* why;
  };
  // The first payload is built with an explicit length of 10, because a string made from the bare
  // literal would stop at the NUL and lose the last two bytes.
  const Case cases[] = {
      {std::string("ab\r\ncd\n\r\0\xff", 10), "CR LF, a lone CR, a NUL and a high byte"},
      {std::string(), "an empty file"},
      {std::string(200000, '\x0d'), "longer than one copy buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = scratch.Path("payload.h5");
    {
      // The inner block closes the file, and so flushes it, before it is streamed; truncation
      // clears the bytes of an earlier run.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    std::ostringstream out;
    const ErrorClass status = StreamFileBetweenMarkers(path, out);
    EXPECT_FALSE(status.hasErrors);
    const std::string written = out.str();
    EXPECT_EQ(written.size(), c.bytes.size() + 22);
    EXPECT_EQ(written, kStart + c.bytes + kEnd);
  }
}

TEST(StreamingResults, MissingFileIsAnErrorAndWritesNothing) {
  const ScratchDirectory scratch;
  const std::string path = scratch.Path("missing_results.h5");
  std::ostringstream out;
  const ErrorClass status = StreamFileBetweenMarkers(path, out);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors.front(),
            "error reading results file " + path + " for streaming it to standard output");
  EXPECT_TRUE(out.str().empty()) << "no markers around nothing";
}

// The writer's results file on standard output after the console text, and neither a
// spreadsheet nor its "/XML" copy.
TEST(StreamingResults, ResultsFileOnStandardOutputWithoutSpreadsheet) {
  const ScratchDirectory scratch;
  SettingsClass settings;
  ConfigureSettings(settings, scratch.Path("cell.m"));
  settings.streamingMode = true;
  PostProcessingClass writer;
  ASSERT_FALSE(writer.Initialize(settings).hasErrors);
  writer.Record().scalars["Voc"] = {"V", 0.7};
  writer.Record().isCollected = true;
  ASSERT_FALSE(writer.SaveSweepPoint(writer.Record()).hasErrors);

  ::testing::internal::CaptureStdout();
  // Printed inside the capture, so the test sees that the first marker comes after the console
  // text and not before it.
  std::cout << "all finished!" << std::endl;
  const ErrorClass status = writer.StreamResultsToStdout();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(status.hasErrors);

  // Read back after the streaming, so the comparison is with the bytes the file holds at that
  // moment. An empty file would make the checks below prove little.
  const std::string file = ReadWhole(writer.FileName());
  ASSERT_GT(file.size(), 0u);
  const std::string console = "all finished!\n";
  ASSERT_EQ(out.size(), console.size() + file.size() + 22);
  EXPECT_EQ(out.substr(0, console.size() + kStart.size()), console + kStart);
  EXPECT_EQ(out.substr(console.size() + kStart.size(), file.size()), file);
  EXPECT_EQ(out.substr(out.size() - kEnd.size()), kEnd);

  // Saving a point and streaming the file must not leave a spreadsheet behind as a side effect.
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("cell_results.xls")));
  const ResultsFileReader results(writer.FileName());
  EXPECT_FALSE(results.Exists("/XML"));
}

}  // namespace
