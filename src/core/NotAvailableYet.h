#pragma once

#include <string>

#include "core/ErrorClass.h"

// The error of an operation that is not built yet: "internal: <what> is not available yet".
inline ErrorClass NotAvailableYet(const std::string& what) {
  ErrorClass status;
  status.AddError("internal: " + what + " is not available yet");
  return status;
}
