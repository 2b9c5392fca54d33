#include "core/gzstreambuf.h"

#include <algorithm>
#include <cstring>

gzstreambuf::~gzstreambuf() { static_cast<void>(Close()); }

bool gzstreambuf::Open(const char* name, std::ios_base::openmode openMode, std::uint64_t limit) {
  if (opened || name == nullptr) return false;
  const bool reading = (openMode & std::ios_base::in) != 0;
  const bool writing = (openMode & std::ios_base::out) != 0;
  // A gzip file is either decompressed or compressed, never both at once.
  if (reading == writing) return false;
  // Only a regular file of at most the text-file limit is read: a directory, a device or a pipe
  // would fail, never end or block.
  if (reading && !InputFileProblem(name, kTextFileLimit).empty()) return false;
  file = gzopen(name, reading ? "rb" : "wb");
  if (file == nullptr) return false;
  opened = true;
  mode = reading ? std::ios_base::in : std::ios_base::out;
  readLimit = limit;
  readCount = 0;
  limitReached = false;
  char* const data = buffer.data() + kPutbackSize;
  if (reading) {
    setg(data, data, data);  // empty: the first read refills
  } else {
    // One character less than the block, so that overflow can store the character it is handed.
    setp(buffer.data(), buffer.data() + kBufferSize - 1);
  }
  return true;
}

bool gzstreambuf::Close() {
  if (!opened) return false;
  const bool flushed = sync() == 0;
  opened = false;
  const bool closed = gzclose(file) == Z_OK;
  file = nullptr;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  return flushed && closed;
}

gzstreambuf::int_type gzstreambuf::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if ((mode & std::ios_base::in) == 0 || !opened) return traits_type::eof();

  // Keep up to kPutbackSize of the characters already read directly in front of the data area.
  char* const data = buffer.data() + kPutbackSize;
  const int putback = static_cast<int>(std::min<std::ptrdiff_t>(gptr() - eback(), kPutbackSize));
  std::memmove(data - putback, gptr() - putback, static_cast<std::size_t>(putback));

  // Read errors end the stream like the end of the data. One character more than the limit
  // leaves is asked for, so that a file of exactly the limit still reads whole.
  const std::uint64_t left = readLimit - readCount;
  const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(kReadSize, left + 1));
  const int count = gzread(file, data, wanted);
  if (count <= 0) return traits_type::eof();
  if (static_cast<std::uint64_t>(count) > left) {
    limitReached = true;
    return traits_type::eof();
  }
  readCount += static_cast<std::uint64_t>(count);
  setg(data - putback, data, data + count);
  return traits_type::to_int_type(*gptr());
}

bool gzstreambuf::FlushPutArea() {
  const int count = static_cast<int>(pptr() - pbase());
  if (count > 0 && gzwrite(file, pbase(), static_cast<unsigned>(count)) != count) return false;
  pbump(-count);
  return true;
}

gzstreambuf::int_type gzstreambuf::overflow(int_type c) {
  if ((mode & std::ios_base::out) == 0 || !opened) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);  // the place kept free behind the put area
    pbump(1);
  }
  if (!FlushPutArea()) return traits_type::eof();
  return traits_type::not_eof(c);
}

int gzstreambuf::sync() {
  if (pptr() != nullptr && pptr() > pbase() && !FlushPutArea()) return -1;
  return 0;
}
