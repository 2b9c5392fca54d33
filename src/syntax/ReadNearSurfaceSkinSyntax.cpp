// The "near-surface skin" syntax: a single near-surface layer on the front of a cell, solved on
// its own by the skin solver and reduced to lumped parameters, optionally with a contact and
// its metal. Short prefix-free groups ("DopingProfile.", "Surface.", "Recombination.") stand for
// the full groups of the skin and of the bulk under it.

#include <string>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/DetailedSkinSyntax.h"
#include "syntax/SyntaxFrame.h"

namespace {

// The depth of a skin without a diffusion of its own and without a depth from the user.
constexpr double kDefaultDepthUm = 0.3;

struct Alias {
  const char* simple;
  const char* full;
};

// One "Surface." group serves the contacted and the non-contacted surface alike.
const Alias kAliases[] = {
    {"ActiveProfile.", "SkinFeature(1).Detailed.Electrical.Layer(1).ActiveProfile."},
    {"Mesh.", "SkinFeature(1).Detailed.Mesh."},
    {"Surface.", "SkinFeature(1).Detailed.Electrical.ContactedSurface."},
    {"Surface.", "SkinFeature(1).Detailed.Electrical.NonContactedSurface."},
    {"DopingProfile.", "SkinFeature(1).Detailed.Electrical.Layer(1).DopingProfile."},
    {"Contact.", "ContactFeature(1)."},
    {"Recombination.", "Bulk.Electrical.Recombination."},
    {"BackgroundDoping.", "Bulk.Electrical.BackgroundDoping."},
};

}  // namespace

ErrorClass SettingsClass::ReadNearSurfaceSkinSyntax() {
  ErrorClass status;
  FeatureCounts counts;
  counts.skins = 1;
  counts.contacts = 1;
  counts.metals = 1;
  counts.pads = -1;
  if (Failed(status, AllocateSyntaxFeatures(*this, counts))) return status;
  dimensions = 1;
  deviceType = SolverSettings::kSemiconductorSkin;

  // The bulk material is named before the group readers run, so that the optics read the same
  // material as the material registry.
  std::string material;
  if (Failed(status, GetStringOptional("Material", material, "Si"))) return status;
  bulkMaterial = material;
  SetText("Bulk.Material", material);
  if (Failed(status, ReadCellGroups(*this, false))) return status;
  bulkMaterial = material;

  FeatureGeometry& geometry = skinFeatures[0].geometry;
  if (Failed(status, ReadFeatureDepth("", geometry))) return status;
  if (geometry.depthType != FeatureGeometry::kAutoDepth) SetSkinUserDepth(*this, 0, geometry.depthUser * 1e4);

  for (const Alias& alias : kAliases) static_cast<void>(SetSimpleName(alias.simple, alias.full));

  if (Failed(status, SetDetailedSkin(*this, 0, "skin", FeatureGeometry::kFront, "Front.Lumped.Optical.")))
    return status;
  SetNearSurfaceLayer(*this, 0, "Front");

  std::string dopingType;
  if (Failed(status, GetStringOptional("DopingProfile.DopingType", dopingType, "none"))) return status;
  // A user depth is never replaced.
  if (dopingType == "none" && skinFeatures[0].geometry.depthType == FeatureGeometry::kAutoDepth) {
    SetSkinUserDepth(*this, 0, kDefaultDepthUm);
  }

  contactFeatures[0].name = " contact";
  contactFeatures[0].geometry.plane = FeatureGeometry::kFront;
  MetalFeatureSettings& metal = metalFeatures[0];
  metal.name = "metal";
  metal.geometry.plane = FeatureGeometry::kFront;
  // A skin's metal is at one potential; without a contact it stays n-type and unused.
  metal.polarity = MetalFeatureSettings::kNType;
  metal.rsheet = 0.0;

  bool contact = false;
  if (Failed(status, GetBool("Contact.Enable", contact))) return status;
  if (contact) {
    status.Merge(ReadDetailedSkinMetal(*this, "", 0));
    return status;
  }
  // No contact and no metal for the skin solver, whatever its own settings named.
  skinContactIndex = 0;
  skinMetalIndex = 0;
  return status;
}
