#include "simulation/JVCurves.h"

#include "core/NotAvailableYet.h"

ErrorClass SolveDarkJVCurve(DomainClass& /*domain*/) { return NotAvailableYet("SolveDarkJVCurve"); }
ErrorClass SolveLightJVCurve(DomainClass& /*domain*/) { return NotAvailableYet("SolveLightJVCurve"); }
