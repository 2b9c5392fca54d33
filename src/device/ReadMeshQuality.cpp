// One mesh-quality group: a preset level, or the user's own steps, resolution and inflation.
// Steps are entered in micrometres and stored in cm.

#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

const std::vector<SettingChoice> kQualities = {{"coarse", MeshQualitySettings::kCoarse},
                                               {"standard", MeshQualitySettings::kStandard},
                                               {"fine", MeshQualitySettings::kFine},
                                               {"very-fine", MeshQualitySettings::kVeryFine},
                                               {"user", MeshQualitySettings::kUser}};

// The user steps, in the order they are read, with the fewest dimensions that read each.
struct UserStep {
  const char* name;
  double lower;  // recommended range, micrometres
  double upper;
  int minimumDimensions;
  double MeshQualitySettings::*member;
};
const UserStep kUserSteps[] = {{"dzmin", 0.001, 1.0, 1, &MeshQualitySettings::dzmin},
                               {"dzmax", 0.1, 1e10, 1, &MeshQualitySettings::dzmax},
                               {"dxmin", 0.1, 500.0, 2, &MeshQualitySettings::dxmin},
                               {"dxmax", 1.0, 1e10, 2, &MeshQualitySettings::dxmax},
                               {"dymin", 0.1, 500.0, 3, &MeshQualitySettings::dymin},
                               {"dymax", 1.0, 1e10, 3, &MeshQualitySettings::dymax}};

}  // namespace

ErrorClass SettingsClass::ReadMeshQuality(std::string prefix, MeshQualitySettings& record,
                                          int dimensionCount) const {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  std::string text;
  status.Merge(GetStringOptional(prefix + ".Quality", text, "coarse"));
  if (status.hasErrors) return status;
  bool known = false;
  for (const SettingChoice& choice : kQualities) {
    if (choice.text == text) {
      record.quality = choice.code;
      known = true;
    }
  }
  if (!known) {
    status.AddError("mesh quality '" + text + "' not supported");
    return status;
  }
  // The preset levels take the meshes' own steps; the record's numbers stay as they are.
  if (record.quality != MeshQualitySettings::kUser) return status;

  for (const UserStep& step : kUserSteps) {
    if (dimensionCount < step.minimumDimensions) continue;
    double value = 0.0;
    const std::string key = prefix + "." + step.name;
    status.Merge(GetDoubleRecommended(key, value, step.lower, step.upper));
    if (status.hasErrors) return status;
    // Below the recommended range only warns, but a step of zero never reaches the end of an
    // axis.
    if (!(value > 0.0)) {
      status.AddError(key + " must be greater than zero (a mesh step in um)");
      return status;
    }
    record.*step.member = value * kCmPerMicrometre;
  }
  double inflation = 0.0;
  status.Merge(GetDoubleInRange(prefix + ".inflation", inflation, 1.0, 4.0));
  if (status.hasErrors) return status;
  record.inflation = inflation;
  double resolution = 0.0;
  status.Merge(GetDoubleInRange(prefix + ".resolution", resolution, 3.0, 1e10));
  if (status.hasErrors) return status;
  record.resolution = resolution;
  return status;
}
