#pragma once

#include <ostream>
#include <string>

#include "core/ErrorClass.h"

// The streaming mode hands the finished results file to the program that runs the simulator:
// a line feed, the line "START_HDF5", the file byte for byte, a line feed and the line
// "END_HDF5" (n + 22 bytes for a file of n bytes), the stream flushed after each of the four
// line feeds. The file is read in binary mode. A file that can not be opened is an error naming
// it, and nothing is written; a read that fails part way is an error after the end marker, so
// that the reader never takes a short copy for the file.
ErrorClass StreamFileBetweenMarkers(const std::string& path, std::ostream& out);
