// The guard every residual and Jacobian callback runs its body in: codes pass through, and any
// exception becomes the callback error with its description in the status record.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "electrical/CallbackGuard.h"

namespace {

// A table of bodies runs through GuardCallback, each with a fresh status record, and both the
// returned code and the error list are compared. A returned code, zero or a PETSc error, leaves
// the record empty. A throw gives -1 and two messages: this fixed text, then the callback's name
// with the exception's description.
constexpr const char* kUnexpected =
    "unexpected problem detected in electrical solver; sanity check your settings and report bug";

TEST(CallbackGuardTest, CodesPassAndExceptionsBecomeTheCallbackError) {
  struct Case {
    const char* why;
    std::function<PetscErrorCode()> body;
    PetscErrorCode code;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"a good evaluation", []() { return PetscErrorCode(0); }, 0, {}},
      {"a PETSc code passes on as it is",
       []() { return PetscErrorCode(PETSC_ERR_ARG_SIZ); },
       PETSC_ERR_ARG_SIZ,
       {}},
      {"a standard exception",
       []() -> PetscErrorCode { throw std::runtime_error("table missing"); },
       -1,
       {kUnexpected, "FormFunctionLocalQN2D: exception: table missing"}},
      {"out of memory",
       []() -> PetscErrorCode { throw std::bad_alloc(); },
       -1,
       {kUnexpected, "FormFunctionLocalQN2D: exception: std::bad_alloc"}},
      {"anything else thrown",
       []() -> PetscErrorCode { throw 3; },
       -1,
       {kUnexpected, "FormFunctionLocalQN2D: exception: unknown exception"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ErrorClass status;
    EXPECT_EQ(GuardCallback(status, "FormFunctionLocalQN2D", c.body), c.code);
    // The whole list is compared, so a missing message, an extra one or a changed order fails the
    // case.
    EXPECT_EQ(status.errors, c.errors);
  }
}

}  // namespace
