#include "optics/OpticalSolverClass.h"

#include <string>

namespace {

ErrorClass OpticsNotAvailable(const char* operation) {
  ErrorClass status;
  status.AddError(std::string("internal: OpticalSolverClass::") + operation + " is not available yet");
  return status;
}

}  // namespace

ErrorClass OpticalSolverClass::CreateGeneration(MeshClass& /*mesh*/) {
  return OpticsNotAvailable("CreateGeneration");
}

ErrorClass OpticalSolverClass::CreateQE(MeshClass& /*mesh*/) { return OpticsNotAvailable("CreateQE"); }

ErrorClass OpticalSolverClass::CreateLuminescence(MeshClass& /*mesh*/) {
  return OpticsNotAvailable("CreateLuminescence");
}

ErrorClass OpticalSolverClass::SetOpticalProperties(MeshClass& /*mesh*/) {
  return OpticsNotAvailable("SetOpticalProperties");
}

ErrorClass OpticalSolverClass::SolveGeneration(MeshClass& /*mesh*/) {
  return OpticsNotAvailable("SolveGeneration");
}

void OpticalSolverClass::SetGenerationOnMesh(MeshClass& /*mesh*/, bool /*add*/) {
  // No generation exists to be written before the real solver does.
}

void OpticalSolverClass::Destroy() {
  // Nothing of a sweep point is held before the real solver exists.
}
