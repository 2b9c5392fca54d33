#include "electrical/ElectricalSolverClass.h"

#include "core/NotAvailableYet.h"

ElectricalSolverClass::ElectricalSolverClass(MeshClass& solverMesh) : mesh(&solverMesh) {}

ErrorClass ElectricalSolverClass::Create() { return NotAvailableYet("ElectricalSolverClass::Create"); }

ErrorClass ElectricalSolverClass::CreateDetailed() {
  return NotAvailableYet("ElectricalSolverClass::CreateDetailed");
}

ErrorClass ElectricalSolverClass::Recreate() { return NotAvailableYet("ElectricalSolverClass::Recreate"); }

ErrorClass ElectricalSolverClass::Destroy() {
  // Nothing is held before the real solver exists.
  created = false;
  return ErrorClass();
}
