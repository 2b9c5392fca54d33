// The "1D detailed homojunction cell" syntax: a one-dimensional cell that the detailed
// drift-diffusion model solves whole, a bulk between a detailed near-surface skin at the front
// and one at the rear, each with its contact and metal. The user writes the skins' layer, mesh,
// surface and doping groups and the contacts under the short prefixes "Front." and "Rear.".

#include <algorithm>
#include <cmath>
#include <string>

#include "model/MaterialClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/DetailedSkinSyntax.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

// Relative permittivity of silicon, the reference of the default skin depth.
constexpr double kSiliconPermittivity = 11.68;

// One side of the cell: its name in keys and prefixes, its feature number, its plane and how the
// feature names write it.
struct Side {
  const char* name;  // "Front" or "Rear"
  int number;        // feature number of the side's skin, contact and metal
  int plane;
  const char* lower;  // "front" or "rear"
};

// The side's skin mesh follows the bulk quality unless the user chose one for it. An entry that
// a previous pass wrote (not given by the user) is written again, so that a sweep changing
// "Mesh.Quality" reaches the skins at every point.
void SetSkinMeshQuality(SettingsClass& s, const std::string& key, int bulkQuality) {
  const auto entry = s.settings.find(key);
  if (entry != s.settings.end() && entry->second.given) return;
  s.SetText(key, MeshQualitySettings::Name(bulkQuality));
}

ErrorClass BuildSide(SettingsClass& s, const Side& side, double thicknessUm, double permittivity) {
  ErrorClass status;
  const std::string name = side.name;
  const std::string n = std::to_string(side.number);
  const std::size_t index = static_cast<std::size_t>(side.number - 1);
  const std::string skinGroup = "SkinFeature(" + n + ").";

  s.skinFeatures[index].groupName = name;
  if (Failed(status, SetDetailedSkin(s, side.number - 1, std::string(side.lower) + " skin", side.plane,
                                     name + ".Lumped.Optical.")))
    return status;
  SetNearSurfaceLayer(s, side.number - 1, name);

  std::string dopingType;
  if (Failed(status, s.GetStringOptional(name + ".DopingProfile.DopingType", dopingType, "none")))
    return status;
  if (dopingType == "none") {
    // Without a diffusion the skin is a thin slice of bulk: 0.5 um in silicon, scaled with the
    // square root of the permittivity as a Debye length is, and never more than a third of the
    // cell.
    const double depthUm = std::min(thicknessUm / 3.0, 0.5 * std::sqrt(permittivity / kSiliconPermittivity));
    SetSkinUserDepth(s, side.number - 1, depthUm);
  }

  ContactFeatureSettings& contact = s.contactFeatures[index];
  contact.name = std::string(side.lower) + " contact";
  contact.geometry.plane = side.plane;
  MetalFeatureSettings& metal = s.metalFeatures[index];
  metal.name = std::string(side.lower) + " metal";
  metal.geometry.plane = side.plane;

  const std::string layer = skinGroup + "Detailed.Electrical.Layer(1).";
  static_cast<void>(s.SetSimpleName(name + ".ActiveProfile.", layer + "ActiveProfile."));
  static_cast<void>(s.SetSimpleName(name + ".Mesh.", skinGroup + "Detailed.Mesh."));
  static_cast<void>(s.SetSimpleName(name + ".Surface.", skinGroup + "Detailed.Electrical.ContactedSurface."));
  static_cast<void>(s.SetSimpleName(name + ".DopingProfile.", layer + "DopingProfile."));
  static_cast<void>(s.SetSimpleName(name + ".Contact.", "ContactFeature(" + n + ")."));

  // The constant-potential metal of one dimension has no sheet resistance.
  metal.rsheet = 0.0;
  status.Merge(ReadDetailedSkinMetal(s, name + ".", side.number - 1));
  return status;
}

}  // namespace

ErrorClass SettingsClass::Translate1DDetailedCell() {
  ErrorClass status;
  FeatureCounts counts;
  counts.skins = 2;
  counts.contacts = 2;
  counts.metals = 2;
  counts.pads = -1;  // the constant-potential metal of one dimension has no pads
  if (Failed(status, AllocateSyntaxFeatures(*this, counts))) return status;
  dimensions = 1;
  deviceType = SolverSettings::kSemiconductorDevice;

  double thicknessUm = 0.0;
  if (Failed(status, GetDoubleRecommended("CellThickness", thicknessUm, 0.1, 1000.0))) return status;
  wz = thicknessUm * kCm;
  if (Failed(status, ReadMeshQuality("Mesh", bulkMeshQuality, 1))) return status;
  if (Failed(status, ReadCellGroups(*this, false))) return status;

  std::string material;
  if (Failed(status, GetStringOptional("Bulk.Material", material, "Si"))) return status;
  const auto registered = materials.find(material);
  if (registered == materials.end() || !registered->second) {
    status.AddError("Bulk.Material '" + material +
                    "' is not among the materials of the device; name it in a '.Material' setting");
    return status;
  }
  const double permittivity = registered->second->relativePermittivity;

  if (bulkMeshQuality.quality == MeshQualitySettings::kUser) {
    status.AddError("user-defined mesh quality not supported for detailed 1D modeling");
    return status;
  }
  SetSkinMeshQuality(*this, "Front.Mesh.Quality", bulkMeshQuality.quality);
  SetSkinMeshQuality(*this, "Rear.Mesh.Quality", bulkMeshQuality.quality);

  const Side sides[] = {{"Front", 1, FeatureGeometry::kFront, "front"},
                        {"Rear", 2, FeatureGeometry::kRear, "rear"}};
  for (const Side& side : sides) {
    if (Failed(status, BuildSide(*this, side, thicknessUm, permittivity))) return status;
  }
  return status;
}
