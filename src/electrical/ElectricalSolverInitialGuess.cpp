#include "core/NotAvailableYet.h"
#include "electrical/ElectricalSolverClass.h"

ErrorClass ElectricalSolverClass::SetInitialGuess() { return NotAvailableYet("ElectricalSolverClass::SetInitialGuess"); }

ErrorClass ElectricalSolverClass::ScaleGuessToVoltage() {
  return NotAvailableYet("ElectricalSolverClass::ScaleGuessToVoltage");
}

ErrorClass ElectricalSolverClass::InitializeTrapOccupation() {
  return NotAvailableYet("ElectricalSolverClass::InitializeTrapOccupation");
}
