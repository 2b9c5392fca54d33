#include "core/NotAvailableYet.h"
#include "electrical/ElectricalSolverClass.h"

ErrorClass ElectricalSolverClass::StoreSolution() { return NotAvailableYet("ElectricalSolverClass::StoreSolution"); }

ErrorClass ElectricalSolverClass::LoadSolution() { return NotAvailableYet("ElectricalSolverClass::LoadSolution"); }

ErrorClass ElectricalSolverClass::ComputeIonTotals() { return ErrorClass(); }

ErrorClass ElectricalSolverClass::EvaluateBalance() { return NotAvailableYet("ElectricalSolverClass::EvaluateBalance"); }

ErrorClass ElectricalSolverClass::StoreQFPSplitting() {
  return NotAvailableYet("ElectricalSolverClass::StoreQFPSplitting");
}

ErrorClass ElectricalSolverClass::EvaluateResults(ResultsClass&) {
  return NotAvailableYet("ElectricalSolverClass::EvaluateResults");
}

void ElectricalSolverClass::CollectSpatialBulk(DomainResultsClass&, StencilClass&) {}

void ElectricalSolverClass::CollectSpatialDetailed(ResultsClass&, DetailedFDClass&) {}
