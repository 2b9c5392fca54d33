/*
 * Answers both power balance calls with what NotAvailableYet returns for the method's qualified
 * name, computing no balance terms.
 */
#include "core/NotAvailableYet.h"
#include "electrical/ElectricalSolverClass.h"

ErrorClass ElectricalSolverClass::PowerBalanceBulk() { return NotAvailableYet("ElectricalSolverClass::PowerBalanceBulk"); }

// The unnamed flag has no effect on the result.
ErrorClass ElectricalSolverClass::PowerBalanceDetailed(bool) {
  return NotAvailableYet("ElectricalSolverClass::PowerBalanceDetailed");
}
