#pragma once

#include <petscsys.h>

#include <exception>
#include <string>
#include <utility>

#include "core/ErrorClass.h"

// The error of an exception caught in a callback: the solve reports it as it reports any other
// unexpected failure, with a second line naming the callback and the exception.
inline constexpr const char* kCallbackException =
    "unexpected problem detected in electrical solver; sanity check your settings and report bug";

// The return value of a callback that left its error in the mesh's status record.
inline constexpr PetscErrorCode kCallbackStatusError = -1;

// Adds the two lines of an exception caught in `callback`. Recording can itself run out of
// memory; the callback's code still tells SNES that the evaluation failed.
inline void RecordCallbackException(ErrorClass& status, const char* callback, const char* what) noexcept {
  try {
    status.AddError(kCallbackException);
    status.AddError(std::string(callback) + ": exception: " + what);
  } catch (...) {
  }
}

// Runs the body of a residual or Jacobian callback. PETSc calls the callbacks from C frames, which
// an exception must never cross: any exception is caught here, described in `status` (the
// record the solve reads after SNESSolve) and turned into kCallbackStatusError.
template <typename Body>
PetscErrorCode GuardCallback(ErrorClass& status, const char* callback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    RecordCallbackException(status, callback, error.what());
  } catch (...) {
    RecordCallbackException(status, callback, "unknown exception");
  }
  return kCallbackStatusError;
}
