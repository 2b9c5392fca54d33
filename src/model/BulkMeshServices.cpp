// Services of the bulk mesh: the depth remesh with the mean skin depths, the accessors of the
// front and rear boundary elements, the conductivity store of the bulk callbacks and the
// tear-down.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/ArrayHelpers.h"
#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"

ErrorClass BulkMeshClass::RemeshDepth() {
  ErrorClass result;
  cellWidthX.clear();
  controlWidthX.clear();
  // The skin nodes take the area-weighted mean depth of the skins of their surface.
  double frontDepth = 0.0;
  double rearDepth = 0.0;
  for (std::size_t k = 0; k < settings->skinFeatures.size(); ++k) {
    const double depth = settings->skinFeatures[k].geometry.depthUser;
    if (k < frontSkinArea.size()) frontDepth += depth * frontSkinArea[k];
    if (k < rearSkinArea.size()) rearDepth += depth * rearSkinArea[k];
  }
  front.skinDepth = frontDepth;
  rear.skinDepth = rearDepth;
  result.Merge(BuildAxis('X'));
  if (result.hasErrors) return result;
  nodeCount = nx * ny * nz;
  result.Merge(CheckAxisSums());
  if (result.hasErrors) return result;
  if (settings->cloudPreparation) return result;
  innerWx = wx - rear.skinDepth - front.skinDepth;
  innerWy = wy - west.skinDepth - east.skinDepth;
  innerWz = wz - south.skinDepth - north.skinDepth;
  // The front and rear planes keep their elements; the lateral planes follow the new depth axis.
  Array2D<BoundaryElement> frontPlane = std::move(front.plane);
  Array2D<BoundaryElement> rearPlane = std::move(rear.plane);
  AllocateNodeArrays();
  front.plane = std::move(frontPlane);
  rear.plane = std::move(rearPlane);
  // Everything per node follows the new depth axis: the optics fills NX x NY x NZ generation
  // values and the stencil reads the defect profiles at the new depth nodes.
  ResizeGenerationArrays();
  if (electricalModel == kQuasiNeutralModel && settings->electricalEnabled)
    result.Merge(BuildDefectProfiles());
  return result;
}

void BulkMeshClass::ResizeGenerationArrays() {
  if (!created) return;
  generation = Allocate3D(nx, ny, nz);
  totalGeneration = 0.0;
  if (!splittingMap.Empty()) splittingMap = Allocate3D(nx, ny, nz);
}

// The accessors check no indices (the callers keep them within the grid), only that the planes
// exist: a destroyed mesh ignores them.
ErrorClass BulkMeshClass::SetBoundaryValue(int iy, int iz, double value, int selector) {
  if (front.plane.Empty() || rear.plane.Empty()) return ErrorClass();
  BoundaryElement& frontElement = front.plane[iz][iy];
  BoundaryElement& rearElement = rear.plane[iz][iy];
  if (selector != 0) {
    frontElement.opticalValueB = value;
    rearElement.opticalValueB = value;
  } else {
    frontElement.opticalValueA = value;
    rearElement.opticalValueA = value;
  }
  return ErrorClass();
}

ErrorClass BulkMeshClass::SetBoundaryValuePair(int iy, int iz, double frontValue, double rearValue,
                                               int selector) {
  if (front.plane.Empty() || rear.plane.Empty()) return ErrorClass();
  BoundaryElement& frontElement = front.plane[iz][iy];
  BoundaryElement& rearElement = rear.plane[iz][iy];
  if (selector != 0) {
    frontElement.opticalPairA = frontValue;
    rearElement.opticalPairA = rearValue;
  } else {
    frontElement.opticalPairB = frontValue;
    rearElement.opticalPairB = rearValue;
  }
  return ErrorClass();
}

// The collection efficiency of an element as a weighted mean over the optics' contributions.
ErrorClass BulkMeshClass::AccumulateBoundaryValue(int iy, int iz, double value, double weight, int mode,
                                                  int side) {
  if ((side != 0 ? rear : front).plane.Empty()) return ErrorClass();
  BoundaryElement& element = side != 0 ? rear.plane[iz][iy] : front.plane[iz][iy];
  if (mode == 0) {
    element.accumulatedWeight = weight;
    element.collectionEfficiency = value;
    return ErrorClass();
  }
  const double total = element.accumulatedWeight + weight;
  // A zero total weight has no mean to form; the element keeps its value.
  if (total != 0.0)
    element.collectionEfficiency =
        (element.accumulatedWeight * element.collectionEfficiency + value * weight) / total;
  element.accumulatedWeight = total;
  return ErrorClass();
}

// The store covers the solver's local grid with one ghost layer on each side, clamped to the grid.
ErrorClass BulkMeshClass::InitConductivityStore(int localCountX, int localCountY, int localCountZ) {
  const int inner = std::min(nx, localCountX + 2);
  const int middle = std::min(ny, localCountY + 2);
  const int outer = std::min(nz, localCountZ + 2);
  storedElectronConductivity = Allocate3D(inner, middle, outer);
  storedHoleConductivity = Allocate3D(inner, middle, outer);
  storedElectronConductivityByQfpElectron = Allocate3D(inner, middle, outer);
  storedElectronConductivityByQfpHole = Allocate3D(inner, middle, outer);
  storedHoleConductivityByQfpElectron = Allocate3D(inner, middle, outer);
  storedHoleConductivityByQfpHole = Allocate3D(inner, middle, outer);
  return ErrorClass();
}

void BulkMeshClass::StoreConductivities(int ix, int startX, int iy, int startY, int iz, int startZ) {
  if (storedElectronConductivity.Empty()) return;
  const int lx = ix - std::max(startX - 1, 0);
  const int ly = iy - std::max(startY - 1, 0);
  const int lz = iz - std::max(startZ - 1, 0);
  const CarrierQuantities& q = bulkNode.quantities;
  const CarrierQuantities& byElectron = bulkNode.quantityDerivatives[NodeState::kByQfpElectron];
  const CarrierQuantities& byHole = bulkNode.quantityDerivatives[NodeState::kByQfpHole];
  storedElectronConductivity[lz][ly][lx] = q.electronConductivity;
  storedHoleConductivity[lz][ly][lx] = q.holeConductivity;
  storedElectronConductivityByQfpElectron[lz][ly][lx] = byElectron.electronConductivity;
  storedHoleConductivityByQfpElectron[lz][ly][lx] = byElectron.holeConductivity;
  storedElectronConductivityByQfpHole[lz][ly][lx] = byHole.electronConductivity;
  storedHoleConductivityByQfpHole[lz][ly][lx] = byHole.holeConductivity;
}

void BulkMeshClass::RestoreConductivities(int ix, int startX, int iy, int startY, int iz, int startZ) {
  if (storedElectronConductivity.Empty()) return;
  const int lx = ix - std::max(startX - 1, 0);
  const int ly = iy - std::max(startY - 1, 0);
  const int lz = iz - std::max(startZ - 1, 0);
  CarrierQuantities& q = bulkNode.quantities;
  CarrierQuantities& byElectron = bulkNode.quantityDerivatives[NodeState::kByQfpElectron];
  CarrierQuantities& byHole = bulkNode.quantityDerivatives[NodeState::kByQfpHole];
  q.electronConductivity = storedElectronConductivity[lz][ly][lx];
  q.holeConductivity = storedHoleConductivity[lz][ly][lx];
  byElectron.electronConductivity = storedElectronConductivityByQfpElectron[lz][ly][lx];
  byElectron.holeConductivity = storedHoleConductivityByQfpElectron[lz][ly][lx];
  byHole.electronConductivity = storedElectronConductivityByQfpHole[lz][ly][lx];
  byHole.holeConductivity = storedHoleConductivityByQfpHole[lz][ly][lx];
}

// Releases what the creation and the physics assignment built; the mesh may be created again.
ErrorClass BulkMeshClass::DestroyMesh() {
  if (settings == nullptr || !settings->cloudPreparation) {
    if (created) {
      const ErrorClass dropped = Destroy();
      (void)dropped;
    }
    skinSolverTable.Clear();
    lateralPowerMap.Clear();
    lifetimeMap.Clear();
    lifetimeImageMap1.Clear();
    lifetimeImageMap2.Clear();
    electronLifetimeMap.Clear();
    holeLifetimeMap.Clear();
    lifetimeCurves.clear();
    lifetimeCurveDensities.clear();
    lifetimeCurveLifetimes.clear();
    metalRsheetMaps.clear();
    skinRsheetMaps.clear();
    skinJ0Maps.clear();
    columnArea.Clear();
    nodeLinked.Clear();
    nodeVolume.Clear();
    cvSizeX.Clear();
    cvSizeY.Clear();
    cvSizeZ.Clear();
    masterNodeX.Clear();
    masterNodeY.Clear();
    masterNodeZ.Clear();
    frontSkinArea.clear();
    rearSkinArea.clear();
    contactedSkinArea.clear();
    combinationArea.Clear();
    frontSkinSlot.clear();
    rearSkinSlot.clear();
    combinationIndex.Clear();
    for (int plane = FeatureGeometry::kFront; plane <= FeatureGeometry::kSouth; ++plane)
      Side(plane).plane.Clear();
  }
  features.clear();
  featureCount = 0;
  controlWidthX.clear();
  controlWidthY.clear();
  controlWidthZ.clear();
  cellWidthX.clear();
  cellWidthY.clear();
  cellWidthZ.clear();
  nMetalFound = false;
  pMetalFound = false;
  nPadFound = false;
  pPadFound = false;
  evaluationFlag = false;
  return ErrorClass();
}
