#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/BoundaryFeatureMaps.h"
#include "model/BoundaryLayerResults.h"
#include "model/ResultMap.h"

// The results of one domain at one sweep point: its grid, the feature maps of its six sides,
// its named spatial fields and the MIS and transport-layer parameters of its front and rear
// contacts. Filled field by field by the meshes' geometry export and the electrical solver's
// spatial fields, read by the results writer. The axes are named in the settings' frame: "Z"
// is the depth (the meshes' first axis), "X" the Domain.Wx direction, "Y" the Domain.Wy one.
//
// A passive record: it owns its vectors, maps and arrays, which go with it; copies are deep
// and moves keep every array's row pointers valid. The grid integers, extents, polarities and
// local ranges start at 0 until the exporters set them.
class DomainResultsClass {
 public:
  std::vector<double> z;        // cm, node coordinates along the depth. "Z"
  std::vector<double> x;        // cm, along X. "X"
  std::vector<double> y;        // cm, along Y. "Y"
  std::vector<double> zFace;    // cm, face coordinates along the depth (one more than nodes). "ZFace"
  std::vector<double> xFace;    // "XFace"
  std::vector<double> yFace;    // "YFace"
  std::string name;             // the domain's name in a multi-domain run; its group name
  std::int32_t nz = 0;          // node counts, 1 for an absent direction. "Nz"
  std::int32_t nx = 0;          // "Nx"
  std::int32_t ny = 0;          // "Ny"
  std::int32_t dimensions = 0;  // 1, 2 or 3. "Dimensions"
  double wz = 0.0;              // cm, thickness. "Wz"
  double wx = 0.0;              // cm, width along X. "Wx"
  double wy = 0.0;              // cm, width along Y. "Wy"
  std::int32_t frontContactPolarity = 0;  // one-dimensional cells. "FrontContactPolarity"
  std::int32_t rearContactPolarity = 0;   // "RearContactPolarity"
  // Feature maps of the six sides, written under "BoundaryFeatures/Front/...", "Rear", ...
  BoundaryFeatureMaps front;
  BoundaryFeatureMaps rear;
  BoundaryFeatureMaps east;
  BoundaryFeatureMaps west;
  BoundaryFeatureMaps north;
  BoundaryFeatureMaps south;
  SpatialFieldMap spatial;  // one dataset per entry, in name order
  // The part of the grid that this process holds (the hyperslab that the writer writes); with
  // one process the whole grid: starts 0, counts nz, nx, ny.
  std::int32_t localStartZ = 0;
  std::int32_t localStartX = 0;
  std::int32_t localStartY = 0;
  std::int32_t localCountZ = 0;
  std::int32_t localCountX = 0;
  std::int32_t localCountY = 0;
  BoundaryLayerResults frontLayer;  // "Front" attributes
  BoundaryLayerResults rearLayer;   // "Rear" attributes

  // The release after a point is saved: the feature maps of the six sides and the arrays of
  // every spatial field, clearing their flags. The entries, their units, the vectors and the
  // name stay, so that the next point can fill the record again.
  void FreeArrays();
};
