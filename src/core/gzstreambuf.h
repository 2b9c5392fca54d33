#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <ios>
#include <streambuf>

#include "core/InputFileCheck.h"

// A character stream buffer over one zlib gzip file handle. zlib's reader passes files that are
// not gzip-compressed through unchanged, so one buffer reads both forms. Reads go through a
// 303-character block: its first 4 characters keep the tail of the previous block so that up to
// 4 characters can be put back after a refill, and each refill reads up to 299 characters
// behind them. A file opened for output is written through the same block.
//
// What a file read decompresses to is bounded as well as the file itself: a few megabytes of
// gzip can expand to gigabytes, which a reader that keeps what it reads (the JSON parser) would
// hold whole. Beyond `readLimit` characters the stream ends as if the data ended there, and
// ReadLimitReached() tells the reader that it was the bound, not the end of the file.
//
// Ownership: the buffer owns the gzFile it opened and closes it (after writing pending output)
// in Close() or in its destructor. Not copyable: two owners would close the handle twice.
class gzstreambuf : public std::streambuf {
 public:
  static constexpr int kPutbackSize = 4;
  static constexpr int kBufferSize = 303;
  static constexpr int kReadSize = kBufferSize - kPutbackSize;  // 299 characters per refill

  gzstreambuf() = default;
  ~gzstreambuf() override;
  gzstreambuf(const gzstreambuf&) = delete;
  gzstreambuf& operator=(const gzstreambuf&) = delete;

  // Opens the named file for reading (openMode with std::ios::in, gzopen mode "rb") or for
  // writing (std::ios::out, "wb"). Returns false, and changes nothing, when a file is already
  // open, when the mode asks for both directions or neither, when a file to read is not a regular
  // file of at most kTextFileLimit bytes (InputFileCheck.h), or when gzopen fails. A file read
  // delivers at most `readLimit` characters (decompressed).
  bool Open(const char* name, std::ios_base::openmode openMode, std::uint64_t readLimit = kTextFileLimit);
  // Writes pending output and closes the file; false when nothing was open or gzclose failed.
  bool Close();
  bool IsOpen() const { return opened; }
  // Whether the file held more than the read limit: the stream ended at the limit.
  bool ReadLimitReached() const { return limitReached; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes the put area with gzwrite; false on a short write.
  bool FlushPutArea();

  gzFile file = nullptr;
  std::array<char, kBufferSize> buffer{};
  bool opened = false;
  std::ios_base::openmode mode = std::ios_base::in;
  std::uint64_t readLimit = 0;
  std::uint64_t readCount = 0;  // characters delivered so far
  bool limitReached = false;
};
