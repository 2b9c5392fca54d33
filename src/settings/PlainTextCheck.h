#pragma once

#include <cstddef>
#include <string>

// Settings lines are plain text. A control byte in one (a NUL that an editor or a copy left
// behind) would cut the value short in silence, since numbers are read up to the first byte
// that is not part of them, and printing the line back would put the raw byte on the console.

// The index of the first byte of `line` that plain text never holds: a control character other
// than the white space of a line (tab, vertical tab, form feed, carriage return), or DEL; npos
// when there is none.
std::size_t ForeignControlByte(const std::string& line);

// How a message names such a byte: "0x00 (NUL)", "0x1b".
std::string ControlByteName(unsigned char byte);

// Whether the start of a file, up to its first line feed, is UTF-16 text: it begins with the
// UTF-16 byte-order mark, or every second byte of it is a NUL (ASCII written as UTF-16 without
// the mark).
bool LooksLikeUtf16(const std::string& firstLine);

// The UTF-8 byte-order mark that some editors write at the start of a plain text file.
bool StartsWithUtf8Mark(const std::string& firstLine);
constexpr std::size_t kUtf8MarkLength = 3;
