#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "core/gzstreambuf.h"

// Holds the stream buffer of a gzip stream. As a base listed before the standard stream it is
// constructed first, so the buffer exists before the stream is attached to it.
class gzstreambase : virtual public std::ios {
 protected:
  gzstreambuf buf;
};

// An input stream over a file that may be gzip-compressed; a plain file reads as it is. Any
// reader of a standard input stream (for example the JSON parser) reads through it. A file that
// can not be opened leaves the stream in the fail state; readers test the stream state. The
// stream owns its buffer, which closes the file when the stream is destroyed.
//
// At most `readLimit` characters are read (decompressed; the text-file limit unless given): the
// stream ends there and LimitReached() says so, so that a small compressed file of gigabytes
// is refused as soon as it passes the limit instead of filling the memory.
class igzstream : public gzstreambase, public std::istream {
 public:
  explicit igzstream(const std::string& name, std::uint64_t readLimit = kTextFileLimit);
  bool LimitReached() const { return buf.ReadLimitReached(); }
  igzstream(const igzstream&) = delete;
  igzstream& operator=(const igzstream&) = delete;
};
