// Construction of the bulk mesh: the grid, the side planes and per-node arrays, the maps of the
// lumped skins and metals and the surface combinations.

#include "model/BulkMeshClass.h"

#include <cstddef>
#include <string>

#include "core/ArrayHelpers.h"
#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"

BulkMeshClass::BulkMeshClass() = default;

BulkMeshClass::~BulkMeshClass() = default;

ErrorClass BulkMeshClass::CreateCell(SettingsClass& settingsObject) {
  ErrorClass result;
  // A created mesh may be in use by a solver: it is not rebuilt under it.
  if (created) {
    result.AddError("internal: trying to create already created MeshClass");
    return result;
  }
  // The kind of mesh and its continuation defaults.
  settings = &settingsObject;
  nodeDependentPhysics = true;
  meshKind = kBulkCell;
  continuationSteps = 13;
  continuationLimit = 500.0;
  electricalModel = settingsObject.bulkCarrierTransport;
  // The feature geometries and the six side records, from fresh records.
  BuildFeatureList();
  axisMeshed = {true, false, false};
  for (int plane = FeatureGeometry::kFront; plane <= FeatureGeometry::kSouth; ++plane) {
    Side(plane) = SideInfo();
    result.Merge(InitSideInfo(plane, Side(plane)));
    if (result.hasErrors) return result;
  }
  // Extents less the multi-domain offsets; an axis the dimension does not use is 1 cm wide.
  wx = settingsObject.wz - rear.offset - front.offset;
  wy = 1.0;
  wz = 1.0;
  dimension = settingsObject.dimensions;
  nodeLimit = MeshNodeLimit::OfProcess(electricalModel, dimension);
  if (dimension >= 2) {
    axisMeshed[kAxisY] = true;
    wy = settingsObject.wx - west.offset - east.offset;
  }
  if (dimension >= 3) {
    axisMeshed[kAxisZ] = true;
    wz = settingsObject.wy - south.offset - north.offset;
  }
  // A contact counts where a metal lies on the same side; the quasi-neutral model needs skins
  // on both surfaces.
  contacted = false;
  for (int plane = FeatureGeometry::kFront; plane <= FeatureGeometry::kSouth; ++plane) {
    if (Side(plane).hasContact && Side(plane).hasMetal) contacted = true;
  }
  if (electricalModel == kQuasiNeutralModel && (!front.hasSkin || !rear.hasSkin)) {
    result.AddError("the qn-bulk solver requires skins to be defined both at the front and the rear side");
    return result;
  }
  // Mesh quality and the three axes.
  result.Merge(SetMeshQuality());
  if (result.hasErrors) return result;
  nx = 1;
  ny = 1;
  nz = 1;
  sideFlags = {front.hasSkinNode, rear.hasSkinNode, front.hasMetalNode, rear.hasMetalNode};
  for (const char axis : {'X', 'Y', 'Z'}) {
    const bool meshed = axis == 'X' || (axis == 'Y' ? axisMeshed[kAxisY] : axisMeshed[kAxisZ]);
    if (meshed) {
      result.Merge(BuildAxis(axis));
      if (result.hasErrors) return result;
      continue;
    }
    // One node at 0 with a control width of 1, so that areas and volumes keep their form.
    std::vector<double>& coordinates = axis == 'Y' ? y : z;
    std::vector<double>& faces = axis == 'Y' ? yFace : zFace;
    coordinates = {0.0};
    faces = {-0.5, 0.5};
    (axis == 'Y' ? controlWidthY : controlWidthZ) = {1.0};
    (axis == 'Y' ? cellWidthY : cellWidthZ).clear();
  }
  // Every axis fits alone; their product, in floating point so that it cannot overflow, must fit
  // before the per-node arrays are allocated.
  const double total = static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz);
  result.Merge(CheckNodeCount(total,
                              "the bulk mesh of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                                  std::to_string(nz) +
                                  " nodes (from Domain.Wz, Domain.Wx and Domain.Wy with Bulk.Mesh.Quality)",
                              "reduce the domain or choose a coarser Bulk.Mesh.Quality"));
  if (result.hasErrors) return result;
  nodeCount = nx * ny * nz;
  result.Merge(CheckAxisSums());
  if (result.hasErrors) return result;
  // The cloud-input preparation needs the node counts only.
  if (settingsObject.cloudPreparation) return result;
  // The bulk between the skin nodes, the planes and the per-node arrays.
  innerWx = wx - rear.skinDepth - front.skinDepth;
  innerWy = wy - west.skinDepth - east.skinDepth;
  innerWz = wz - south.skinDepth - north.skinDepth;
  AllocateNodeArrays();
  // Bulk recombination, for the defect profiles and the lifetime file. Its warnings are dropped:
  // the physics assignment reads the group again and reports them then.
  if (electricalModel != kOhmicModel) {
    result.Merge(settingsObject.ReadRecombination("Bulk.Electrical.Recombination", bulkRecombination));
    if (result.hasErrors) return result;
  }
  result.ClearWarnings();
  // Depth profiles of the defects, the lifetime file and the lateral maps.
  if (settingsObject.electricalEnabled) {
    if (electricalModel == kQuasiNeutralModel) {
      result.Merge(BuildDefectProfiles());
      if (result.hasErrors) return result;
      if (bulkRecombination.type == RecombinationSettings::kLifetimeFile) {
        result.Merge(ImportLifetimeFile());
        if (result.hasErrors) return result;
      }
    }
    result.Merge(BuildFeatureMaps());
    if (result.hasErrors) return result;
  }
  // Surface combinations, the multiscale presence table and the base part.
  BuildSurfaceCombinations();
  if (settingsObject.multiscaleSkin) {
    skinSolverTable.Allocate(static_cast<int>(settingsObject.skinFeatures.size()),
                             static_cast<int>(settingsObject.contactFeatures.size()),
                             static_cast<int>(settingsObject.metalFeatures.size()), 0);
  }
  result.Merge(Create());
  return result;
}

// Cell widths of the quality presets: the depth axis from fixed first cells and the thickness,
// the lateral axes from the Y width; "user" takes the record's steps. The meshes grow cells by
// half the preset's excess over 1 of its inflation.
ErrorClass BulkMeshClass::SetMeshQuality() {
  ErrorClass result;
  const MeshQualitySettings& quality = settings->bulkMeshQuality;
  const double depth = wx;
  double given = 1.0;
  switch (quality.quality) {
    case MeshQualitySettings::kCoarse:
      firstCellWidth = 1e-4;
      maxCellWidth = 1.0;
      minWidthY = wy / 20.0;
      minWidthZ = wy / 20.0;
      maxWidthY = 1.0;
      maxWidthZ = 1.0;
      minCellsPerLayer = 3;
      given = 3.8;
      break;
    case MeshQualitySettings::kStandard:
      firstCellWidth = 6e-5;
      maxCellWidth = depth / 15.0;
      minWidthY = wy / 40.0;
      minWidthZ = wy / 40.0;
      maxWidthY = wy / 15.0;
      maxWidthZ = wz / 15.0;
      minCellsPerLayer = 5;
      given = 3.2;
      break;
    case MeshQualitySettings::kFine:
      firstCellWidth = 3e-5;
      maxCellWidth = depth / 25.0;
      minWidthY = std::min(wy / 80.0, 5e-4);
      minWidthZ = minWidthY;
      maxWidthY = wy / 30.0;
      maxWidthZ = wz / 25.0;
      minCellsPerLayer = 8;
      given = 2.63;
      break;
    case MeshQualitySettings::kVeryFine:
      firstCellWidth = 1.5e-5;
      maxCellWidth = depth / 40.0;
      minWidthY = std::min(wy / 160.0, 1.5e-4);
      minWidthZ = minWidthY;
      maxWidthY = wy / 40.0;
      maxWidthZ = wz / 40.0;
      minCellsPerLayer = 12;
      given = 2.23;
      break;
    case MeshQualitySettings::kUser:
      firstCellWidth = quality.dzmin;
      maxCellWidth = quality.dzmax;
      if (dimension >= 2) {
        minWidthY = quality.dxmin;
        maxWidthY = quality.dxmax;
      }
      if (dimension >= 3) {
        minWidthZ = quality.dymin;
        maxWidthZ = quality.dymax;
      }
      minCellsPerLayer = CountSetting(quality.resolution);
      given = quality.inflation;
      break;
    default:
      result.AddError("internal: unknown bulk mesh quality code " + std::to_string(quality.quality));
      return result;
  }
  inflation = (given - 1.0) * 0.5 + 1.0;
  return result;
}

// The side planes, the per-node arrays of every node (its own master, its control-volume sizes
// and volume), the column areas and the lateral power map.
void BulkMeshClass::AllocateNodeArrays() {
  front.plane = AllocateSidePlane(ny, nz);
  rear.plane = AllocateSidePlane(ny, nz);
  east.plane = AllocateSidePlane(nx, nz);
  west.plane = AllocateSidePlane(nx, nz);
  north.plane = AllocateSidePlane(nx, ny);
  south.plane = AllocateSidePlane(nx, ny);
  nodeLinked = Allocate3DBool(nx, ny, nz);
  nodeVolume = Allocate3D(nx, ny, nz);
  cvSizeX = Allocate3D(nx, ny, nz);
  cvSizeY = Allocate3D(nx, ny, nz);
  cvSizeZ = Allocate3D(nx, ny, nz);
  masterNodeX = Array3D<std::int32_t>(nx, ny, nz, 0);
  masterNodeY = Array3D<std::int32_t>(nx, ny, nz, 0);
  masterNodeZ = Array3D<std::int32_t>(nx, ny, nz, 0);
  columnArea = Allocate2D(ny, nz);
  for (int iz = 0; iz < nz; ++iz) {
    for (int iy = 0; iy < ny; ++iy) {
      columnArea[iz][iy] = controlWidthZ[iz] * controlWidthY[iy];
      for (int ix = 0; ix < nx; ++ix) {
        masterNodeX[iz][iy][ix] = ix;
        masterNodeY[iz][iy][ix] = iy;
        masterNodeZ[iz][iy][ix] = iz;
        cvSizeX[iz][iy][ix] = controlWidthX[ix];
        cvSizeY[iz][iy][ix] = controlWidthY[iy];
        cvSizeZ[iz][iy][ix] = controlWidthZ[iz];
        nodeVolume[iz][iy][ix] = controlWidthX[ix] * controlWidthY[iy] * controlWidthZ[iz];
      }
    }
  }
  lateralPowerMap = Allocate2D(ny, nz);
}

// Nt of every SRH defect with a depth profile, at every depth node.
ErrorClass BulkMeshClass::BuildDefectProfiles() {
  ErrorClass result;
  defectDensityProfiles.clear();
  for (std::size_t i = 0; i < bulkRecombination.defects.size(); ++i) {
    const SrhDefectSettings& defect = bulkRecombination.defects[i];
    if (!defect.hasNtProfile) continue;
    SplineClass profile;
    result.Merge(profile.Construct(defect.NtProfile.x, defect.NtProfile.y));
    if (result.hasErrors) return result;
    defectDensityProfiles.resize(i + 1);
    std::vector<double>& values = defectDensityProfiles[i];
    values.resize(x.size());
    for (std::size_t ix = 0; ix < x.size(); ++ix) values[ix] = profile.Evaluate(x[ix]);
  }
  return result;
}

// Sheet-resistance maps of the metals, sheet-resistance and J0 maps of the lumped skins, on the
// lateral nodes. Maps come on the mesh's own lateral grid; images are interpolated onto it.
ErrorClass BulkMeshClass::BuildFeatureMaps() {
  ErrorClass result;
  metalRsheetMaps.clear();
  metalMapIndex.assign(settings->metalFeatures.size(), -1);
  for (std::size_t m = 0; m < settings->metalFeatures.size(); ++m) {
    const MetalFeatureSettings& metal = settings->metalFeatures[m];
    if (settings->metalModelType != ElectricalModelSettings::kFiniteDifferences || !metal.rsheetMapEnable)
      continue;
    metalMapIndex[m] = static_cast<int>(metalRsheetMaps.size());
    metalRsheetMaps.push_back(Allocate2D(ny, nz));
    if (metal.rsheetData.RowLength() != ny || metal.rsheetData.Rows() != nz) {
      result.AddError("metal Rsheet map input dimensions do not match mesh dimensions");
      return result;
    }
    CopyMap(ny, nz, metal.rsheetData, metalRsheetMaps.back());
  }
  skinRsheetMaps.clear();
  skinJ0Maps.clear();
  skinRsheetMapIndex.assign(settings->skinFeatures.size(), -1);
  skinJ0MapIndex.assign(settings->skinFeatures.size(), -1);
  for (std::size_t k = 0; k < settings->skinFeatures.size(); ++k) {
    const SkinFeatureSettings& skin = settings->skinFeatures[k];
    if (skin.electricalModel != SkinFeatureSettings::kLumped) continue;
    const LumpedSkinElectricalSettings& lumped = skin.lumped;
    const bool frontOrRear =
        skin.geometry.plane == FeatureGeometry::kFront || skin.geometry.plane == FeatureGeometry::kRear;
    if (lumped.rsheetImageEnable || lumped.rsheetMapEnable) {
      if (!frontOrRear) {
        result.AddError("spatially varying Rsheet input only possible at front and rear planes");
        return result;
      }
      skinRsheetMapIndex[k] = static_cast<int>(skinRsheetMaps.size());
      skinRsheetMaps.push_back(Allocate2D(ny, nz));
      if (lumped.rsheetMapEnable) {
        if (lumped.rsheetData.RowLength() != ny || lumped.rsheetData.Rows() != nz) {
          result.AddError("Rsheet map input dimensions do not match mesh dimensions");
          return result;
        }
        CopyMap(ny, nz, lumped.rsheetData, skinRsheetMaps.back());
      } else {
        result.Merge(InterpolateMap(lumped.rsheetPixelSize, lumped.rsheetData.RowLength(),
                                    lumped.rsheetData.Rows(), lumped.rsheetData, skinRsheetMaps.back()));
        if (result.hasErrors) return result;
      }
    }
    if (lumped.j0ImageEnable) {
      if (!frontOrRear) {
        result.AddError("spatially varying J0 input only possible at front and rear planes");
        return result;
      }
      skinJ0MapIndex[k] = static_cast<int>(skinJ0Maps.size());
      skinJ0Maps.push_back(Allocate2D(ny, nz));
      result.Merge(InterpolateMap(lumped.j0PixelSize, lumped.j0Data.RowLength(), lumped.j0Data.Rows(),
                                  lumped.j0Data, skinJ0Maps.back()));
      if (result.hasErrors) return result;
    }
  }
  return result;
}

void BulkMeshClass::CopyMap(int columns, int rows, const Array2D<double>& source, Array2D<double>& target) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) target[r][c] = source[r][c];
  }
}

int BulkMeshClass::GetSurfaceCombination(int iy, int iz) const {
  if (front.plane.Empty() || rear.plane.Empty()) return -1;
  const int frontSkin = front.plane[iz][iy].skin;
  const int rearSkin = rear.plane[iz][iy].skin;
  if (frontSkin < 0 || rearSkin < 0) return -1;
  return combinationIndex[frontSkin][rearSkin];
}

void BulkMeshClass::GetCombinationFeatures(int combination, int& frontSkin, int& rearSkin, int& frontSlot,
                                           int& rearSlot) const {
  frontSkin = -1;
  rearSkin = -1;
  frontSlot = -1;
  rearSlot = -1;
  if (combination < 0 || combination >= static_cast<int>(combinationFrontSkin.size())) return;
  frontSkin = combinationFrontSkin[combination];
  rearSkin = combinationRearSkin[combination];
  frontSlot = frontSkinSlot[frontSkin];
  rearSlot = rearSkinSlot[rearSkin];
}

double BulkMeshClass::GetBoundaryValue(int iy, int iz, int side) const {
  const SideInfo& record = side != 0 ? rear : front;
  if (record.plane.Empty()) return 0.0;
  return record.plane[iz][iy].skinDepth;
}

void BulkMeshClass::FreeConductivityStore() {
  storedElectronConductivity.Clear();
  storedHoleConductivity.Clear();
  storedElectronConductivityByQfpElectron.Clear();
  storedElectronConductivityByQfpHole.Clear();
  storedHoleConductivityByQfpElectron.Clear();
  storedHoleConductivityByQfpHole.Clear();
}
