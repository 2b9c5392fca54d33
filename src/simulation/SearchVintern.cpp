#include "simulation/SearchVintern.h"

#include "core/NotAvailableYet.h"

ErrorClass SolveAtVterm(DomainClass& /*domain*/) { return NotAvailableYet("SolveAtVterm"); }
ErrorClass SolveAtJterm(DomainClass& /*domain*/) { return NotAvailableYet("SolveAtJterm"); }
ErrorClass FindMPP(DomainClass& /*domain*/) { return NotAvailableYet("FindMPP"); }
ErrorClass FindOpenCircuit(DomainClass& /*domain*/) { return NotAvailableYet("FindOpenCircuit"); }
ErrorClass FindJsc(DomainClass& /*domain*/) { return NotAvailableYet("FindJsc"); }
