#pragma once

// Puts standard output into binary mode, so that the bytes of a streamed results file reach
// the reader unchanged. POSIX streams make no difference between text and binary, so on Linux
// this changes nothing; the call marks the one place where another platform would switch.
void SetBinaryStdout();
