#pragma once

#include <cstdint>

#include "core/Array3D.h"

// One entry per combination of skin feature, contact feature (or none) and metal feature (or
// none) that a boundary element of the bulk mesh can carry. The bulk mesh keeps a presence
// table of these (`MultiscaleSkinTable<std::uint8_t>`: which combinations of a detailed skin
// occur and need a skin solver); the domain keeps a table of the skin solvers themselves
// (`MultiscaleSkinTable<SkinSolverClass*>`, several slots may point to one solver, the pointers
// are not owned by the table), which the skin coupling of the bulk model reads.
//
// Index order, the one used everywhere: entries are addressed as At(skin, contact, metal) with
// the zero-based feature indices of the boundary element, -1 standing for "no contact" and "no
// metal". The storage is [skin][contact + 1][metal + 1], the metal slot running fastest; slot 0
// of the contact and metal levels holds the combinations without that feature. Callers never
// form the raw indices themselves.
//
// At() does not check its indices (the callers take them from the boundary elements of a mesh
// built with the same feature counts); Contains() tells whether a triple lies in the table.
template <typename T>
class MultiscaleSkinTable {
 public:
  // Every entry `value`; a count of 0 skin features gives an empty table.
  void Allocate(int skinCount, int contactCount, int metalCount, const T& value) {
    entries_ = Array3D<T>(metalCount + 1, contactCount + 1, skinCount, value);
  }
  void Clear() { entries_.Clear(); }
  bool Empty() const { return entries_.Empty(); }

  int SkinCount() const { return entries_.Outer(); }
  int ContactCount() const { return entries_.Middle() - 1; }
  int MetalCount() const { return entries_.Inner() - 1; }

  bool Contains(int skin, int contact, int metal) const {
    return !entries_.Empty() && skin >= 0 && skin < SkinCount() && contact >= -1 &&
           contact < ContactCount() && metal >= -1 && metal < MetalCount();
  }

  T& At(int skin, int contact, int metal) { return entries_[skin][contact + 1][metal + 1]; }
  const T& At(int skin, int contact, int metal) const { return entries_[skin][contact + 1][metal + 1]; }

 private:
  Array3D<T> entries_;  // [skin][contact + 1][metal + 1]
};
