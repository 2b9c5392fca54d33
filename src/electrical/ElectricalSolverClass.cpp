#include "electrical/ElectricalSolverClass.h"

#include <string>

namespace {

ErrorClass NotAvailable(const char* operation) {
  ErrorClass status;
  status.AddError(std::string("internal: ") + operation + " is not available yet");
  return status;
}

}  // namespace

ElectricalSolverClass::ElectricalSolverClass(MeshClass& solverMesh) : mesh(solverMesh) {}

ErrorClass ElectricalSolverClass::Create() { return NotAvailable("ElectricalSolverClass::Create"); }

ErrorClass ElectricalSolverClass::CreateDetailed() {
  return NotAvailable("ElectricalSolverClass::CreateDetailed");
}

ErrorClass ElectricalSolverClass::SolveCarrierTransport() {
  return NotAvailable("ElectricalSolverClass::SolveCarrierTransport");
}

ErrorClass ElectricalSolverClass::Destroy() {
  // Nothing is held before the real solver exists.
  created = false;
  return ErrorClass();
}
