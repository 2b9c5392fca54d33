/*
 * Decides whether OpenBLAS keeps its thread count or is set to one, reading the environment
 * through a lookup the caller can replace.
 */
#include "core/BlasThreads.h"

#include <cblas.h>

#include <cstdlib>

std::string BlasThreadRequest(const EnvironmentLookup& lookup) {
  for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
    const char* value = lookup(name);
    if (value == nullptr) continue;
    char* end = nullptr;
    const long count = std::strtol(value, &end, 10);
    // Text after the digits is accepted, so "4,2" counts as 4, while "abc" or "0" moves on to the
    // next name.
    if (end != value && count > 0) return name;
  }
  return std::string();
}

int LimitBlasThreads(const EnvironmentLookup& lookup) {
  if (BlasThreadRequest(lookup).empty()) openblas_set_num_threads(1);
  return openblas_get_num_threads();
}

int LimitBlasThreads() {
  return LimitBlasThreads([](const char* name) -> const char* { return std::getenv(name); });
}
