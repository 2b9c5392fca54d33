/*
 * Creates a result field on its first write, checks each index against the stored extents, and
 * releases the array so that the next write starts again; the allocated flag decides which path a
 * write takes.
 */
#include "model/ResultMap.h"

#include <utility>

#include "core/ArrayHelpers.h"

namespace {

std::string Triple(std::int32_t a, std::int32_t b, std::int32_t c) {
  return "(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ")";
}

}  // namespace

ErrorClass ResultMap::SetValue(std::int32_t nzFirst, std::int32_t nxFirst, std::int32_t nyFirst,
                               std::int32_t iz, std::int32_t ix, std::int32_t iy, double value,
                               std::string unitText) {
  ErrorClass status;
  if (!allocated) {
    if (nzFirst < 1 || nxFirst < 1 || nyFirst < 1) {
      status.AddError("internal: result field extents " + Triple(nzFirst, nxFirst, nyFirst) +
                      " (depth, X, Y) must be at least 1");
      return status;
    }
    nz = nzFirst;
    nx = nxFirst;
    ny = nyFirst;
    values = Allocate3D(nz, nx, ny);
    unit = std::move(unitText);
    allocated = true;
  }
  // Tested against the stored extents, not the ones passed in, and after creation: a first write
  // with a bad index returns an error yet leaves the field allocated.
  if (iz < 0 || iz >= nz || ix < 0 || ix >= nx || iy < 0 || iy >= ny) {
    status.AddError("internal: result field index " + Triple(iz, ix, iy) + " outside its extents " +
                    Triple(nz, nx, ny) + " (depth, X, Y)");
    return status;
  }
  values[iy][ix][iz] = value;
  return status;
}

void ResultMap::Free() {
  Free3D(values);
  allocated = false;
  nz = nx = ny = 0;
  faceZ = faceX = faceY = 0;
}
