#include "output/StreamingResults.h"

#include <array>
#include <fstream>
#include <iostream>

#include "core/SetBinaryStdout.h"
#include "output/PostProcessingClass.h"
#include "output/ResultsFileH5.h"

ErrorClass StreamFileBetweenMarkers(const std::string& path, std::ostream& out) {
  ErrorClass status;
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    status.AddError("error reading results file " + path + " for streaming it to standard output");
    return status;
  }
  out << '\n' << std::flush;
  out << "START_HDF5\n" << std::flush;
  std::array<char, 65536> buffer{};
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize count = file.gcount();
    if (count > 0) out.write(buffer.data(), count);
  }
  const bool readFailed = file.bad();
  out << '\n' << std::flush;
  out << "END_HDF5\n" << std::flush;
  if (readFailed) {
    status.AddError("error reading results file " + path + " for streaming it to standard output");
  } else if (!out) {
    status.AddError("error writing results file " + path + " to standard output");
  }
  return status;
}

ErrorClass PostProcessingClass::StreamResultsToStdout() {
  // The file is complete: it takes its final name first, so that a reader that goes away part
  // way through the stream costs the run nothing on disk. No spreadsheet is written in this
  // mode, and one of an earlier run would not tell these results: it goes.
  ErrorClass status = WriteInOpenFile([&]() { return WriteCompleteMark(); });
  if (!status.hasErrors) status.Merge(PublishFiles(false));
  if (status.hasErrors) return status;
  // The console text so far and the file's bytes share one stream, which keeps their order.
  SetBinaryStdout();
  status.Merge(StreamFileBetweenMarkers(fileName_, std::cout));
  return status;
}
