// The record of the detailed mesh: construction, the mesh presets, the depth of a doping
// profile and the node geometry shared by the skin and the cell creation.

#include "model/DetailedMeshClass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"

DetailedMeshClass::DetailedMeshClass() = default;

DetailedMeshClass::SkinMeshParameters DetailedMeshClass::SkinMeshPreset(const MeshQualitySettings& quality,
                                                                        bool fineSurface) {
  SkinMeshParameters p;
  switch (quality.quality) {
    case MeshQualitySettings::kCoarse:
      p = {1.5e-7, 3e-5, 1.83, 15, 4e-5};
      break;
    case MeshQualitySettings::kStandard:
      p = {5e-8, 1e-5, 1.37, 30, 4.5e-5};
      break;
    case MeshQualitySettings::kFine:
      p = {2e-8, 3e-6, 1.29, 60, 5e-5};
      break;
    case MeshQualitySettings::kVeryFine:
      p = {5e-9, 1e-7, 1.21, 120, 5e-5};
      break;
    default:
      return {quality.dzmin, quality.dzmax, quality.inflation, CountSetting(quality.resolution), 4.5e-5};
  }
  // A barrier contact or a charged surface bends the bands within nanometres of the surface.
  if (fineSurface) p.minWidth /= 10.0;
  return p;
}

DetailedMeshClass::SkinMeshParameters DetailedMeshClass::BulkMeshPreset(const MeshQualitySettings& quality) {
  switch (quality.quality) {
    case MeshQualitySettings::kCoarse:
      // The largest width is ten times the smallest, as in the finer presets; equal to the
      // smallest it would mesh the bulk finer than "standard" does.
      return {5e-5, 5e-4, 2.83, 25, 0.0};
    case MeshQualitySettings::kStandard:
      return {2e-5, 2e-4, 2.43, 50, 0.0};
    case MeshQualitySettings::kFine:
      return {1e-5, 1e-4, 2.03, 100, 0.0};
    case MeshQualitySettings::kVeryFine:
      return {3e-6, 3e-5, 1.73, 200, 0.0};
    default:
      return {quality.dzmin, quality.dzmax, quality.inflation, CountSetting(quality.resolution), 0.0};
  }
}

// erfc falls monotonically from 1 at 0 to 0, so bisection on [0, 27] (erfc(27) is below the
// smallest double) converges for every ratio a double can hold.
double DetailedMeshClass::InverseErfc(double ratio) {
  double low = 0.0;
  double high = 27.0;
  for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
    const double middle = 0.5 * (low + high);
    if (std::erfc(middle) > ratio) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return 0.5 * (low + high);
}

double DetailedMeshClass::ProfileDepth(const ProfileInput& active, double background) {
  const double ratio = active.peak > 0.0 ? background / active.peak : 0.0;
  switch (active.type) {
    case ProfileInput::kBox:
      return active.depth;
    case ProfileInput::kGauss:
      // A shape that never rises above the background, or a background of zero that it never
      // reaches, has no crossing.
      if (!(ratio > 0.0 && ratio < 1.0)) return -1.0;
      return active.depth * std::sqrt(-std::log(ratio)) + active.offset;
    case ProfileInput::kErfc:
      if (!(ratio > 0.0 && ratio < 1.0)) return -1.0;
      return active.depth * InverseErfc(ratio) + active.offset;
    case ProfileInput::kXY:
    case ProfileInput::kFile: {
      const std::size_t count = std::min(active.x.size(), active.y.size());
      if (count == 0) return -1.0;
      for (std::size_t k = 0; k < count; ++k) {
        if (active.y[k] > background) continue;
        // Already at the background at the first sample: the profile ends there.
        if (k == 0) return active.x[0];
        const double x0 = active.x[k - 1];
        const double y0 = active.y[k - 1];
        return x0 + (background - y0) * (active.x[k] - x0) / (active.y[k] - y0);
      }
      return active.x[count - 1];
    }
    default:
      return -1.0;
  }
}

void DetailedMeshClass::FillGeometry(double thickness) {
  const std::size_t n = nodePositions.size();
  nx = static_cast<std::int32_t>(n);
  nodeCount = nx;
  columnArea = Allocate2D(1, 1);
  columnArea[0][0] = 1.0;
  x = nodePositions;
  cellWidthX = nodeWidths;
  xFace.assign(n + 1, 0.0);
  controlWidthX.assign(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const double left = j == 0 ? nodeWidths[j] : x[j] - x[j - 1];
    const double right = j + 1 == n ? nodeWidths[j] : x[j + 1] - x[j];
    controlWidthX[j] = 0.5 * (left + right);
    xFace[j] = x[j] - 0.5 * left;
  }
  xFace[n] = thickness;
}

ErrorClass DetailedMeshClass::CheckControlWidths(double thickness) const {
  ErrorClass result;
  double sum = 0.0;
  for (const double w : controlWidthX) sum += w;
  if (std::fabs(sum - thickness) > tolerance) {
    std::cout << "Wx = " << thickness << " sum = " << sum << "\n";
    result.AddError("(internal meshing bug:) inconsistent inflation");
  }
  return result;
}

ErrorClass DetailedMeshClass::FinishColumn(double thickness, double skinAreaFill) {
  ErrorClass result = CheckControlWidths(thickness);
  if (result.hasErrors) return result;
  innerWx = wx;
  innerWy = wy;
  innerWz = wz;
  const std::size_t skinCount = settings->skinFeatures.size();
  frontSkinArea.assign(skinCount, skinAreaFill);
  rearSkinArea.assign(skinCount, skinAreaFill);
  contactedSkinArea.assign(skinCount, skinAreaFill);
  frontSkinCount = 1;
  rearSkinCount = 1;
  return result;
}

void DetailedMeshClass::ApplyMeshParameters(const SkinMeshParameters& mesh) {
  firstCellWidth = mesh.minWidth;
  maxCellWidth = mesh.maxWidth;
  inflation = (mesh.inflation - 1.0) * 0.5 + 1.0;
  minCellsPerLayer = mesh.resolution;
  nx = 1;
  ny = 1;
  nz = 1;
}

void DetailedMeshClass::SizeLayers(int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  // Node states point at the layer records; they go before the records are replaced.
  nodes.clear();
  nLayers = count;
  layerRecombination.assign(n, RecombinationSettings());
  layerTrapping.assign(n, TrappingSettings());
  layerDoping.assign(n, DopingSettings());
  layerInterface.assign(n, SurfaceSettings());
  layerActiveProfile.assign(n, ProfileInput());
  layerDopingProfile.assign(n, ProfileInput());
  layerAnionInitial.assign(n, ProfileInput());
  layerCationInitial.assign(n, ProfileInput());
  layerThickness.assign(n, 0.0);
  layerMaterial.assign(n, std::string());
  layerName.assign(n, std::string());
  layerBeyondProfile.assign(n, -1.0);
  layerLastNode.assign(n, 0);
  layerIons.assign(n, false);
  layerTrappingOn.assign(n, false);
  layerSeparateActive.assign(n, false);
}

void DetailedMeshClass::TakeLayer(const DetailedMeshClass& skin, int from, int to) {
  const std::size_t f = static_cast<std::size_t>(from);
  const std::size_t t = static_cast<std::size_t>(to);
  layerThickness[t] = skin.layerThickness[f];
  layerMaterial[t] = skin.layerMaterial[f];
  layerName[t] = skin.layerName[f];
  layerRecombination[t] = skin.layerRecombination[f];
  layerTrapping[t] = skin.layerTrapping[f];
  layerDoping[t] = skin.layerDoping[f];
  layerActiveProfile[t] = skin.layerActiveProfile[f];
  layerDopingProfile[t] = skin.layerDopingProfile[f];
  layerAnionInitial[t] = skin.layerAnionInitial[f];
  layerCationInitial[t] = skin.layerCationInitial[f];
  layerBeyondProfile[t] = skin.layerBeyondProfile[f];
  layerIons[t] = skin.layerIons[f];
  layerTrappingOn[t] = skin.layerTrappingOn[f];
  layerSeparateActive[t] = skin.layerSeparateActive[f];
}
