#include "core/NotAvailableYet.h"
#include "electrical/ElectricalSolverClass.h"

ErrorClass ElectricalSolverClass::SolveCarrierTransport() {
  return NotAvailableYet("ElectricalSolverClass::SolveCarrierTransport");
}

ErrorClass ElectricalSolverClass::Solve() { return NotAvailableYet("ElectricalSolverClass::Solve"); }
