#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// Operating points found by searching over the internal voltage of the domain.
ErrorClass SolveAtVterm(DomainClass& domain);
ErrorClass SolveAtJterm(DomainClass& domain);
ErrorClass FindMPP(DomainClass& domain);
ErrorClass FindOpenCircuit(DomainClass& domain);
ErrorClass FindJsc(DomainClass& domain);
