#include "simulation/SolveSolutionType.h"

ErrorClass SolveSolutionType() {
  ErrorClass status;
  status.AddError("internal: the solution types are not available yet");
  return status;
}
