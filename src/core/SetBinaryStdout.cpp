#include "core/SetBinaryStdout.h"

void SetBinaryStdout() {
  // Linux: standard output already passes every byte through unchanged.
}
