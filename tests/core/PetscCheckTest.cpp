// The report of a failing PETSc call ("Petsc error", then the call and PETSc's own text) and the
// owners of PETSc objects: genuine failures provoked with objects of the wrong size or layout.

#include <gtest/gtest.h>
#include <petscmat.h>
#include <petscvec.h>

#include <functional>
#include <string>
#include <utility>

#include "core/PetscCheck.h"
#include "core/PetscOwners.h"

namespace {

OwnedVec SizedVec(PetscInt size) {
  OwnedVec v;
  EXPECT_EQ(VecCreateSeq(PETSC_COMM_SELF, size, v.Out()), 0);
  return v;
}

PetscInt References(PetscObject object) {
  PetscInt count = -1;
  EXPECT_EQ(PetscObjectGetReference(object, &count), 0);
  return count;
}

TEST(PetscCheckTest, FailingCallNamesTheFunctionAndPetscsText) {
  const OwnedVec three = SizedVec(3);
  const OwnedVec four = SizedVec(4);
  OwnedMat square;
  ASSERT_EQ(MatCreateSeqAIJ(PETSC_COMM_SELF, 3, 3, 1, nullptr, square.Out()), 0);
  ASSERT_EQ(MatAssemblyBegin(square, MAT_FINAL_ASSEMBLY), 0);
  ASSERT_EQ(MatAssemblyEnd(square, MAT_FINAL_ASSEMBLY), 0);
  struct Case {
    const char* why;
    std::function<bool(ErrorClass&)> call;
    std::string secondLineStart;
  };
  const Case cases[] = {
      {"vectors of different sizes",
       [&](ErrorClass& s) { return KELVOR_PETSC_FAILED(VecCopy(three, four), s); },
       "VecCopy: Arguments are incompatible: Incompatible vector "},
      {"a vector that does not fit the matrix layout",
       [&](ErrorClass& s) { return KELVOR_PETSC_FAILED(MatMult(square, four, three), s); },
       "MatMult: Nonconforming object sizes: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ErrorClass status;
    // PETSc's traceback stays off the console: the status carries the report.
    testing::internal::CaptureStderr();
    const bool failed = c.call(status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(failed);
    ASSERT_EQ(status.nErrors, 2);
    EXPECT_EQ(status.errors[0], "Petsc error");
    EXPECT_EQ(status.errors[1].rfind(c.secondLineStart, 0), 0u) << status.errors[1];
    // PETSc's specific message follows the generic text of the code.
    EXPECT_GT(status.errors[1].size(), c.secondLineStart.size() + 5) << status.errors[1];
  }
  // The handler is popped again: the next good call reports nothing, the next failure its own text.
  ErrorClass status;
  EXPECT_FALSE(KELVOR_PETSC_FAILED(VecCopy(three, three), status));
  EXPECT_FALSE(status.hasErrors);
}

TEST(PetscCheckTest, CodeAloneGivesTheGenericText) {
  struct Case {
    PetscErrorCode code;
    const char* function;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {0, "VecCopy", {}},
      // Exhausted memory is said as such; the run's top level names the mesh behind it.
      {PETSC_ERR_MEM, "PetscMalloc", {"the memory ran out", "PetscMalloc: Out of memory"}},
      // A callback's own code lies outside PETSc's range.
      {-1, "SNESSolve", {"Petsc error", "SNESSolve: error code -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    ErrorClass status;
    EXPECT_EQ(PetscFailed(c.code, c.function, status), c.code != 0);
    EXPECT_EQ(status.errors, c.errors);
  }
}

// An allocation PETSc can not make, raised as PETSc's allocator raises it and passed up through
// the wrapped call as through a solve: the report says that the memory ran out, not "Petsc
// error". PETSc's allocator is named in the first report even where the code that reaches the
// caller is another one (a factorisation's own); the error is raised, not provoked, so that the
// test holds under the sanitizers, which end a process whose allocation fails.
TEST(PetscCheckTest, AnAllocationBeyondTheMemoryIsReportedAsSuch) {
  struct Case {
    PetscErrorCode code;
    const char* routine;
    const char* first;
    const char* why;
  };
  const Case cases[] = {
      {PETSC_ERR_MEM, "PetscMallocAlign", kOutOfMemory, "PETSc's memory code"},
      {PETSC_ERR_PLIB, "PetscMallocAlign", kOutOfMemory, "another code from the allocator"},
      {PETSC_ERR_PLIB, "PetscFreeSpaceGet", kOutOfMemory, "the factorisation's space for its fill"},
      {PETSC_ERR_PLIB, "MatLUFactorNumeric_SeqAIJ", kPetscError, "a failure that is not an allocation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ErrorClass status;
    const auto raise = [&c]() -> PetscErrorCode {
      return PetscError(PETSC_COMM_SELF, __LINE__, c.routine, __FILE__, c.code, PETSC_ERROR_INITIAL,
                        "requested 1e+12 bytes");
    };
    testing::internal::CaptureStderr();
    const bool failed = KELVOR_PETSC_FAILED(raise(), status);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    ASSERT_EQ(status.nErrors, 2);
    EXPECT_EQ(status.errors[0], c.first);
    EXPECT_NE(status.errors[1].find(std::string("(in ") + c.routine + ")"), std::string::npos)
        << status.errors[1];
  }
}

TEST(PetscCheckTest, FunctionNameIsTheCallsOwnText) {
  EXPECT_EQ(PetscFunctionOf("VecCopy(a, b)"), "VecCopy");
  EXPECT_EQ(PetscFunctionOf("DMDACreate1d (PETSC_COMM_SELF, x)"), "DMDACreate1d");
  EXPECT_EQ(PetscFunctionOf("SNESSolve"), "SNESSolve");
}

TEST(PetscOwnerTest, ReleasesOnDestroyMoveAndReset) {
  Vec raw = nullptr;
  ASSERT_EQ(VecCreateSeq(PETSC_COMM_SELF, 2, &raw), 0);
  // A second reference of the test's own shows every release the owners make.
  ASSERT_EQ(PetscObjectReference(reinterpret_cast<PetscObject>(raw)), 0);
  const auto object = reinterpret_cast<PetscObject>(raw);
  {
    OwnedVec first(raw);
    OwnedVec second(std::move(first));
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(References(object), 2);  // moving takes no reference and releases none
  }
  EXPECT_EQ(References(object), 1);  // the owner's reference went with it, once

  ASSERT_EQ(PetscObjectReference(object), 0);
  OwnedVec held(raw);
  OwnedVec other = SizedVec(5);
  Vec otherRaw = other.Get();
  const auto otherObject = reinterpret_cast<PetscObject>(otherRaw);
  ASSERT_EQ(PetscObjectReference(otherObject), 0);
  // Move assignment releases what the target held.
  other = std::move(held);
  EXPECT_EQ(References(otherObject), 1);
  EXPECT_EQ(other.Get(), raw);
  EXPECT_EQ(other.Reset(), 0);
  EXPECT_EQ(other.Get(), nullptr);
  EXPECT_EQ(References(object), 1);
  EXPECT_EQ(other.Reset(), 0);  // nothing held: nothing destroyed

  // Release hands the object back without destroying it.
  OwnedVec released(raw);
  EXPECT_EQ(released.Release(), raw);
  EXPECT_EQ(References(object), 1);
  ASSERT_EQ(VecDestroy(&raw), 0);
  ASSERT_EQ(VecDestroy(&otherRaw), 0);
}

// A destroy function that fails after releasing: the owner is empty afterwards, so the failure is
// reported once and not repeated by the destructor.
int failingDestroys = 0;
PetscErrorCode FailingDestroy(Vec* v) {
  ++failingDestroys;
  static_cast<void>(VecDestroy(v));
  return PETSC_ERR_ARG_WRONGSTATE;
}

TEST(PetscOwnerTest, FailedDestroyIsReportedOnceAndLeavesTheOwnerEmpty) {
  failingDestroys = 0;
  {
    PetscOwner<Vec, FailingDestroy> owner;
    ASSERT_EQ(VecCreateSeq(PETSC_COMM_SELF, 2, owner.Out()), 0);
    ErrorClass status;
    EXPECT_TRUE(PetscCallFailed(
        "VecDestroy", [&owner]() { return owner.Reset(); }, status));
    EXPECT_EQ(status.errors,
              (std::vector<std::string>{"Petsc error", "VecDestroy: Object is in wrong state"}));
    EXPECT_EQ(owner.Get(), nullptr);
  }
  EXPECT_EQ(failingDestroys, 1);
}

}  // namespace
