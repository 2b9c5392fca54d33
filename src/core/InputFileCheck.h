#pragma once

#include <cstdint>
#include <string>

// The checks every input file passes before it is opened: it must be a regular file (a
// directory, a device such as /dev/zero, a pipe or a socket would read forever, block or fail
// half-way) and no larger than its kind's limit, so that a wrong path never exhausts the memory.
// stat() follows symbolic links and never blocks, also on a pipe without a writer.
//
// Text files (the settings file and the profile data files) are read whole into memory: at most
// kTextFileLimit bytes. HDF5 files are not limited as files, since only the datasets asked for are
// read; each dataset read is limited to kDatasetValueLimit values instead.
constexpr std::uint64_t kTextFileLimit = std::uint64_t{256} * 1024 * 1024;
constexpr std::uint64_t kDatasetValueLimit = std::uint64_t{128} * 1024 * 1024;  // 1 GiB of doubles
constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

// Why `path` can not be read as an input file of at most `maxBytes` bytes: "is a directory, not a
// regular file", "is not a regular file (a device, a pipe or a socket)" or "is 300 MiB, larger
// than the 256 MiB allowed"; empty when it passes. A path that does not exist (or can not be
// examined) also passes: the opening reports it with its own message.
std::string InputFileProblem(const std::string& path, std::uint64_t maxBytes);

// Why a compressed file that decompresses to more than `maxBytes` can not be read, in the form of
// InputFileProblem: "decompresses to more than the 256 MiB allowed".
std::string ExpandedSizeProblem(std::uint64_t maxBytes);
