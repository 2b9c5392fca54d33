#pragma once

#include <petscsys.h>

#include <string>
#include <utility>

#include "core/ErrorClass.h"

// How a failing PETSc call is reported: the error "Petsc error" (callers match this line), then
// a second error line "<PETSc function>: <PETSc's own text>" saying which call failed and why.
//
// The text comes from PETSc itself. Where the call can be wrapped (KELVOR_PETSC_FAILED), an error
// handler is pushed around it that keeps the message of the routine that raised the error (for
// example "VecCopy: Nonconforming object sizes: Incompatible vector global lengths ...");
// elsewhere (PetscFailed) only the code is known and its generic text is used. The pushed handler
// also keeps PETSc's traceback off the console: the status record carries the report.

inline constexpr const char* kPetscError = "Petsc error";
// The first line instead when the call failed for want of memory (PETSC_ERR_MEM, or PETSc's
// allocator named in the report): the run's top level names the mesh behind it (DomainClass).
inline constexpr const char* kOutOfMemory = "the memory ran out";

// Adds "Petsc error" (or kOutOfMemory when `outOfMemory`) and "<function>: <detail>" to `status`.
void AddPetscError(ErrorClass& status, const std::string& function, const std::string& detail,
                   bool outOfMemory = false);

// PETSc's generic text of an error code ("Out of memory", ...), or "error code <n>" for a code
// outside PETSc's range (a callback's -1).
std::string PetscCodeText(PetscErrorCode code);

// For a call that already ran: adds the two lines for a non-zero `code` (the code's generic text
// as detail); true when it failed.
bool PetscFailed(PetscErrorCode code, const char* function, ErrorClass& status);

// Keeps the first error PETSc reports while the capture lives: pushes a handler on construction
// and pops it on destruction. Nested captures are fine (PETSc's handlers form a stack). Not for
// use before PetscInitialize or after PetscFinalize.
class PetscErrorCapture {
 public:
  PetscErrorCapture();
  ~PetscErrorCapture();
  PetscErrorCapture(const PetscErrorCapture&) = delete;
  PetscErrorCapture& operator=(const PetscErrorCapture&) = delete;

  // "<text of the code>: <message>" of the first report, naming the routine that raised it when
  // that is not `function`; the code's text alone when PETSc reported nothing.
  std::string Describe(PetscErrorCode code, const std::string& function) const;
  // Whether the failure of `code` was an allocation: PETSc's memory code, or a first report raised
  // by or naming PETSc's allocator (an allocation deep in a factorisation reaches the caller with
  // other codes).
  bool OutOfMemory(PetscErrorCode code) const;

 private:
  static PetscErrorCode Handler(MPI_Comm comm, int line, const char* routine, const char* file,
                                PetscErrorCode code, PetscErrorType type, const char* message, void* self);
  bool pushed_ = false;
  bool reported_ = false;
  std::string routine_;
  std::string message_;
};

// The function name of a call's source text: "VecCopy(a, b)" gives "VecCopy".
std::string PetscFunctionOf(const char* callText);

// Runs `call` (returning a PetscErrorCode) with a capture pushed; on failure adds "Petsc error"
// and "<function>: <PETSc's message>" to `status` and returns true.
template <typename Call>
bool PetscCallFailed(const char* callText, Call&& call, ErrorClass& status) {
  PetscErrorCapture capture;
  const PetscErrorCode code = std::forward<Call>(call)();
  if (code == 0) return false;
  const std::string function = PetscFunctionOf(callText);
  AddPetscError(status, function, capture.Describe(code, function), capture.OutOfMemory(code));
  return true;
}

// `if (KELVOR_PETSC_FAILED(VecCopy(a, b), status)) return status;` — the call's own text names
// the function in the report.
#define KELVOR_PETSC_FAILED(call, status) \
  PetscCallFailed(                        \
      #call, [&]() -> PetscErrorCode { return (call); }, (status))
