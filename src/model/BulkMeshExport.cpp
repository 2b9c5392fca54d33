// The geometry of the bulk mesh in the result records: the bulk lifetime, the axes named in the
// settings' frame (the mesh's depth X is the record's Z) and the feature maps of the six sides.

#include "model/BulkMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"

ErrorClass BulkMeshClass::ExportGeometry(ResultsClass& results) {
  ErrorClass result;
  const bool perDomain = results.isMultiDomain;
  const int index = results.currentDomain;
  // Two lists are indexed below, the domain records and their scalars, so the index has to fit
  // both.
  if (perDomain && (index < 0 || index >= static_cast<int>(results.domains.size()) ||
                    index >= static_cast<int>(results.domainScalars.size()))) {
    result.AddError("internal: no result record of domain " + std::to_string(index));
    return result;
  }
  DomainResultsClass& target = perDomain ? results.domains[index] : results;
  ScalarMap& scalars = perDomain ? results.domainScalars[index] : results.scalars;
  ScalarEntry& lifetime = scalars["taubulk(1e15)"];
  // From seconds to microseconds: 2e-4 s is stored as 200.
  lifetime.value = bulkLifetimeAt1e15 * 1e6;
  lifetime.unit = "us";
  // The axes are rotated as a set: depth x becomes z, y becomes x and z becomes y. Counts, widths,
  // nodes and faces must all follow the same rotation, or the record contradicts itself.
  target.nz = nx;
  target.nx = ny;
  target.ny = nz;
  target.dimensions = dimension;
  target.wz = wx;
  target.wx = wy;
  target.wy = wz;
  target.z = x;
  target.x = y;
  target.y = z;
  target.zFace = xFace;
  target.xFace = yFace;
  target.yFace = zFace;
  // In one dimension a single element stands for each surface, so its metal gives the contact
  // polarity.
  if (dimension == 1 && !front.plane.Empty() && !rear.plane.Empty()) {
    target.frontContactPolarity = front.plane[0][0].metalPolarity;
    target.rearContactPolarity = rear.plane[0][0].metalPolarity;
  }
  // The polarity a skin solver recorded in the element's skin feature; 0 without one.
  const auto polarityOf = [this](const BoundaryElement& element) {
    if (element.skin < 0 || element.skin >= static_cast<int>(settings->skinFeatures.size())) return 0;
    return settings->skinFeatures[element.skin].majoritySign;
  };
  // An error ends only this lambda, which is why each later call below tests the shared result
  // first.
  const auto exportPlane = [&](const SideInfo& side, BoundaryFeatureMaps& maps) {
    const Array2D<BoundaryElement>& plane = side.plane;
    for (int row = 0; row < plane.Rows(); ++row) {
      for (int column = 0; column < plane.RowLength(); ++column) {
        const BoundaryElement& element = plane[row][column];
        // J0 is scaled from A/cm2 to fA/cm2, so 1e-13 is stored as 100.
        result.Merge(maps.SetNode(plane.RowLength(), plane.Rows(), column, row, element.skin,
                                  polarityOf(element), element.contact, element.metal, element.pad,
                                  element.rsheet, element.j0 * 1e15));
        if (result.hasErrors) return;
      }
    }
  };
  exportPlane(front, target.front);
  if (!result.hasErrors) exportPlane(rear, target.rear);
  if (!result.hasErrors) exportPlane(east, target.east);
  if (!result.hasErrors) exportPlane(west, target.west);
  if (!result.hasErrors) exportPlane(north, target.north);
  if (!result.hasErrors) exportPlane(south, target.south);
  return result;
}

// The lateral maps use the same naming as ExportGeometry, with y as the horizontal axis and z as
// the vertical one. It writes to the top-level record even if there are several domains.
ErrorClass BulkMeshClass::ExportLateralGrid(ResultsClass& results) {
  results.dimensions = dimension;
  results.mapX = y;
  results.mapY = z;
  results.mapXFace = yFace;
  results.mapYFace = zFace;
  results.mapNX = ny;
  results.mapNY = nz;
  return ErrorClass();
}
