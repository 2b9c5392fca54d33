#pragma once

#include <zlib.h>

#include <array>
#include <ios>
#include <streambuf>

// A character stream buffer over one zlib gzip file handle. zlib's reader passes files that are
// not gzip-compressed through unchanged, so one buffer reads both forms. Reads go through a
// 303-character block: its first 4 characters keep the tail of the previous block so that up to
// 4 characters can be put back after a refill, and each refill reads up to 299 characters
// behind them. A file opened for output is written through the same block.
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
  // file of at most kTextFileLimit bytes (InputFileCheck.h), or when gzopen fails.
  bool Open(const char* name, std::ios_base::openmode openMode);
  // Writes pending output and closes the file; false when nothing was open or gzclose failed.
  bool Close();
  bool IsOpen() const { return opened; }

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
};
