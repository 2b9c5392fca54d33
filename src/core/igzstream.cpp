#include "core/igzstream.h"

igzstream::igzstream(const std::string& name, std::uint64_t readLimit) : std::istream(&buf) {
  // Opened only after the std::istream base is built: its construction resets the stream state,
  // which would clear a fail state set any earlier.
  if (!buf.Open(name.c_str(), std::ios_base::in, readLimit)) setstate(std::ios_base::failbit);
}
