#include "settings/PlainTextCheck.h"

#include <cstdio>

namespace {

bool IsForeign(unsigned char c) {
  const bool lineWhiteSpace = c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
  return (c < 0x20 && !lineWhiteSpace) || c == 0x7f;
}

}  // namespace

std::size_t ForeignControlByte(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (IsForeign(static_cast<unsigned char>(line[i]))) return i;
  }
  return std::string::npos;
}

std::string ControlByteName(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(byte));
  return byte == 0 ? std::string(text) + " (NUL)" : std::string(text);
}

bool LooksLikeUtf16(const std::string& firstLine) {
  if (firstLine.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(firstLine[0]);
    const auto b1 = static_cast<unsigned char>(firstLine[1]);
    if ((b0 == 0xff && b1 == 0xfe) || (b0 == 0xfe && b1 == 0xff)) return true;
  }
  // Without the mark: ASCII characters as UTF-16 have a NUL for every other byte, so the NULs
  // fill the even or the odd positions of the line.
  if (firstLine.size() < 2) return false;
  for (const std::size_t parity : {std::size_t{0}, std::size_t{1}}) {
    bool all = true;
    for (std::size_t i = parity; i < firstLine.size() && all; i += 2) all = firstLine[i] == '\0';
    if (all) return true;
  }
  return false;
}

bool StartsWithUtf8Mark(const std::string& firstLine) { return firstLine.rfind("\xEF\xBB\xBF", 0) == 0; }
