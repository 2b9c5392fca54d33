/*
 * Turns a failing PETSc call into two error lines, built either from its return code alone or from
 * the first report that a handler pushed around the call has stored. PETSc holds the capture's own
 * address as the handler's context, so the capture must outlive the call it watches.
 */
#include "core/PetscCheck.h"

#include <cctype>

void AddPetscError(ErrorClass& status, const std::string& function, const std::string& detail,
                   const bool outOfMemory) {
  status.AddError(outOfMemory ? kOutOfMemory : kPetscError);
  status.AddError(function + ": " + detail);
}

std::string PetscCodeText(const PetscErrorCode code) {
  const char* text = nullptr;
  // PetscErrorMessage leaves the text null for a code outside PETSc's range.
  if (PetscErrorMessage(code, &text, nullptr) == 0 && text != nullptr && text[0] != '\0') return text;
  return "error code " + std::to_string(static_cast<int>(code));
}

bool PetscFailed(const PetscErrorCode code, const char* function, ErrorClass& status) {
  if (code == 0) return false;
  // The name becomes a std::string here, so on a failure it must not be null.
  AddPetscError(status, function, PetscCodeText(code), code == PETSC_ERR_MEM);
  return true;
}

PetscErrorCapture::PetscErrorCapture() {
  // If the push is skipped or fails, nothing is popped later and Describe has only the code's
  // text.
  pushed_ = PetscInitializeCalled && !PetscFinalizeCalled && PetscPushErrorHandler(Handler, this) == 0;
}

PetscErrorCapture::~PetscErrorCapture() {
  // The pop removes the topmost handler, so captures must end in reverse order of construction.
  if (pushed_) static_cast<void>(PetscPopErrorHandler());
}

PetscErrorCode PetscErrorCapture::Handler(MPI_Comm, int, const char* routine, const char*,
                                          const PetscErrorCode code, PetscErrorType, const char* message,
                                          void* self) {
  auto* capture = static_cast<PetscErrorCapture*>(self);
  // The first report is the one nearest the cause; the calls it passes through repeat it.
  if (!capture->reported_) {
    capture->reported_ = true;
    // A std::string must not be assigned a null pointer, hence the empty text.
    capture->routine_ = routine != nullptr ? routine : "";
    capture->message_ = message != nullptr ? message : "";
  }
  // The code goes back unchanged so that the failing call still returns it.
  return code;
}

std::string PetscErrorCapture::Describe(const PetscErrorCode code, const std::string& function) const {
  std::string text = PetscCodeText(code);
  std::string message = message_;
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.front()))) message.erase(0, 1);
  // Code text "T", message "bad size\n", routine "VecAXPY" and function "VecCopy" give "T: bad
  // size (in VecAXPY)".
  if (!message.empty()) text += ": " + message;
  if (reported_ && !routine_.empty() && routine_ != function) text += " (in " + routine_ + ")";
  return text;
}

bool PetscErrorCapture::OutOfMemory(const PetscErrorCode code) const {
  if (code == PETSC_ERR_MEM) return true;
  if (!reported_) return false;
  for (const char* allocator :
       {"PetscMallocAlign", "PetscTrMallocDefault", "PetscFreeSpaceGet", "Out of memory"}) {
    if (routine_.find(allocator) != std::string::npos || message_.find(allocator) != std::string::npos)
      return true;
  }
  return false;
}

std::string PetscFunctionOf(const char* callText) {
  std::string name;
  // Text without a parenthesis is taken whole; " VecNorm (x)" gives "VecNorm".
  for (const char* c = callText; *c != '\0' && *c != '('; ++c) {
    if (!std::isspace(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}
