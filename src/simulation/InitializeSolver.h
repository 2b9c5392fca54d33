#pragma once

#include "core/ErrorClass.h"

class DomainClass;

// Prepares the meshed domain for a new solution type: the start time, empty curve vectors, the
// checks of a transient request and of a non-contacted device, the transient start point, the
// optical properties of the generation and luminescence optics, the treatment of mobile ions
// and the generation scale. Stops at the first error.
ErrorClass InitializeSolver(DomainClass& domain);
