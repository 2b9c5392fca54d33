/*
 * Checks which environment variable counts as a request for BLAS threads, and that the start-up
 * falls back to one thread without such a request. The variables come from a map the test
 * supplies, while the thread count is OpenBLAS's own, shared by the whole process.
 */
#include <cblas.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/BlasThreads.h"

namespace {

// The lambda keeps its own copy of the map, so a temporary may be passed in and the returned
// pointers last as long as that copy. An unset variable gives null, as getenv does.
EnvironmentLookup Environment(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

TEST(BlasThreads, OneThreadUnlessTheUserAsksForACount) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string request;  // the variable that stands, empty when none
    const char* why;
  };
  const Case cases[] = {
      {{}, "", "nothing asked: one thread"},
      {{{"OPENBLAS_NUM_THREADS", "4"}}, "OPENBLAS_NUM_THREADS", "OpenBLAS's own variable"},
      {{{"OMP_NUM_THREADS", "2"}}, "OMP_NUM_THREADS", "the OpenMP variable OpenBLAS reads too"},
      {{{"GOTO_NUM_THREADS", "3"}}, "GOTO_NUM_THREADS", "the old GotoBLAS variable"},
      {{{"OPENBLAS_NUM_THREADS", "0"}}, "", "0 means all cores to OpenBLAS: no request"},
      {{{"OPENBLAS_NUM_THREADS", "many"}}, "", "not a number"},
      {{{"OPENBLAS_NUM_THREADS", ""}, {"OMP_NUM_THREADS", "2"}}, "OMP_NUM_THREADS", "the first valid one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(BlasThreadRequest(Environment(c.variables)), c.request);
  }
}

TEST(BlasThreads, TheStartUpSetsOneThreadAndLeavesTheUsersCount) {
  // A pool of several threads, as OpenBLAS starts it on a machine of several cores.
  openblas_set_num_threads(3);
  // Read back instead of assuming 3, since OpenBLAS may cap the count.
  const int before = openblas_get_num_threads();
  EXPECT_EQ(LimitBlasThreads(Environment({{"OMP_NUM_THREADS", "3"}})), before) << "the user's count stands";
  // Must follow the check of the user's count, because it shrinks the pool that check expects
  // untouched.
  EXPECT_EQ(LimitBlasThreads(Environment({})), 1);
  EXPECT_EQ(openblas_get_num_threads(), 1);
}

}  // namespace
