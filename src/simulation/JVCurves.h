#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// The dark and the light current-voltage curves of the domain.
ErrorClass SolveDarkJVCurve(DomainClass& domain);
ErrorClass SolveLightJVCurve(DomainClass& domain);
