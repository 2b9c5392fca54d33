/*
 * Turns a path's stat result, or an exceeded decompression limit, into a phrase that says what is
 * wrong with the file.
 */
#include "core/InputFileCheck.h"

#include <sys/stat.h>

namespace {

constexpr std::uint64_t kMebibyte = 1024 * 1024;

}  // namespace

std::string InputFileProblem(const std::string& path, std::uint64_t maxBytes) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::string();
  if (S_ISDIR(info.st_mode)) return "is a directory, not a regular file";
  if (!S_ISREG(info.st_mode)) return "is not a regular file (a device, a pipe or a socket)";
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A size equal to maxBytes passes; one byte above 256 MiB gives 256 + 1 and reads as 257 MiB.
  if (size > maxBytes) {
    // Rounded up, so that a file just above the limit never reads as the limit itself.
    return "is " + std::to_string(size / kMebibyte + (size % kMebibyte != 0 ? 1 : 0)) +
           " MiB, larger than the " + std::to_string(maxBytes / kMebibyte) + " MiB allowed";
  }
  return std::string();
}

std::string ExpandedSizeProblem(std::uint64_t maxBytes) {
  // Whole MiB only: a limit under 1 MiB would read as 0.
  return "decompresses to more than the " + std::to_string(maxBytes / kMebibyte) + " MiB allowed";
}
