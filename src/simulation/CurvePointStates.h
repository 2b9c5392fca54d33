#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/ErrorClass.h"
#include "core/PetscOwners.h"

class DomainClass;

// The solved states of chosen points of a curve (the electrical solution of every solver of the
// domain, with its internal voltage), so that a search after the curve starts from the solved
// point nearest to what it looks for instead of from a guess built from the physics: a light
// curve's open circuit from its point of least current, its short circuit from its point of
// least terminal voltage. A slot holds one point at a time; keeping another replaces it.
//
// Ownership: the copies are owned here and released with the object or by Release, which must
// come before PETSc is finalized (the owners skip the destroy after it).
class CurvePointStates {
 public:
  enum Slot : std::size_t { kLeastCurrent = 0, kLeastVoltage = 1, kSlotCount = 2 };

  // Keeps the domain's present solution in `slot` when the slot is empty or `measure` (the
  // point's distance from what the slot looks for, compared by magnitude) is smaller than that
  // of the point it holds.
  ErrorClass KeepIfNearer(DomainClass& domain, Slot slot, double measure);
  // Writes the state of `slot` back into the domain's solvers, as their solution of the slot's
  // internal voltage, which becomes the domain's; the next solve starts from it when the domain's
  // initialisation flag is clear. `restored` is false, and nothing is written, when the slot is
  // empty or a solver's unknowns no longer have the kept layout (a cell with mobile ions rebuilds
  // its equation set between points).
  ErrorClass Restore(DomainClass& domain, Slot slot, bool& restored) const;
  bool Holds(Slot slot) const { return points_[slot].held; }
  ErrorClass Release();

 private:
  struct Point {
    std::vector<OwnedVec> solutions;  // one per solver, in the domain's order
    std::vector<double> vinterns;     // V, the solved internal voltage of each
    double measure = 0.0;
    bool held = false;
  };
  std::array<Point, kSlotCount> points_;
};
