#pragma once

#include <cstddef>
#include <string>

// Reads a number the way the settings language does everywhere: strtod rules in the "C"
// locale (leading white space skipped, the longest numeric prefix taken, hexadecimal floats and
// the words for infinity and not-a-number accepted, the rest ignored). A text without such a
// prefix, or a number the conversion reports as out of range (overflow and also underflow), is
// not a number. On success `value` is set and `consumed` is the count of characters read,
// leading white space included; on failure both are left alone.
bool ReadNumber(const char* text, double& value, std::size_t& consumed);
bool ReadNumber(const std::string& text, double& value);
