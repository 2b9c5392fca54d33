#include "core/NotAvailableYet.h"
#include "simulation/DomainClass.h"

ErrorClass DomainClass::SolveOperatingPoint() { return NotAvailableYet("DomainClass::SolveOperatingPoint"); }

ErrorClass DomainClass::SetGenerationScale(double /*scale*/) {
  return NotAvailableYet("DomainClass::SetGenerationScale");
}
