#pragma once

#include <functional>
#include <string>

// The thread count of OpenBLAS. OpenBLAS starts a pool of one thread per core when it is loaded;
// on a loaded machine that pool slows the small products of this program down, and the order of
// a threaded sum depends on the core count, which changed results in their last digits. The
// program therefore runs BLAS on one thread unless the user asked for a count through the
// environment variables OpenBLAS itself reads at load time (OPENBLAS_NUM_THREADS,
// GOTO_NUM_THREADS, OMP_NUM_THREADS), in which case that count stands.

// The variable lookup: the value of the named variable, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The name of the first of those variables that holds a positive whole number, empty when none
// does (OpenBLAS ignores the others too).
std::string BlasThreadRequest(const EnvironmentLookup& lookup);

// Sets one BLAS thread unless the environment asks for a count; returns the count in force.
int LimitBlasThreads(const EnvironmentLookup& lookup);
// The same with the process environment; the first call of the program's entry.
int LimitBlasThreads();
