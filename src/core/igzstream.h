#pragma once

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
class igzstream : public gzstreambase, public std::istream {
 public:
  explicit igzstream(const std::string& name);
  igzstream(const igzstream&) = delete;
  igzstream& operator=(const igzstream&) = delete;
};
