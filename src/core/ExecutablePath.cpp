#include "core/ExecutablePath.h"

#include <unistd.h>

#include <cstddef>
#include <vector>

namespace {

// Paths can be longer than any fixed buffer; readlink fills the buffer without telling the
// full length, so a result that fills it is read again with a larger one.
constexpr std::size_t kFirstBufferSize = 256;
constexpr std::size_t kLargestBufferSize = 65536;

}  // namespace

std::string ExecutablePath(const char* argv0) {
  for (std::size_t size = kFirstBufferSize; size <= kLargestBufferSize; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) break;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
  }
  return argv0 == nullptr ? std::string() : std::string(argv0);
}
