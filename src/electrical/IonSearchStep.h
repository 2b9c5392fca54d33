#pragma once

#include <algorithm>
#include <cmath>

// Largest change of a Boltzmann constant of the ions in one step of their search (V).
inline constexpr double kIonSearchLargestStep = 0.25;

// The step of an ion potential that brings a mean density `total` to `target` when the density
// follows exp(P/Vt): Vt ln(target/total), limited to the largest step. A cation density follows
// exp(-P/Vt), so its potential takes the negated step.
inline double IonSearchStep(double target, double total, double Vt) {
  return std::clamp(Vt * std::log(target / total), -kIonSearchLargestStep, kIonSearchLargestStep);
}
