#pragma once

#include <string>

// The full path of the running executable, which the program needs to find the data tables
// shipped beside it. Linux names it in /proc/self/exe; where that link can not be read the
// path the process was started with (argv[0]) is taken instead, and an empty text when that
// is missing too.
std::string ExecutablePath(const char* argv0);
