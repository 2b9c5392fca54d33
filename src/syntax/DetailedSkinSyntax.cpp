/*
 * Writes the settings of a detailed skin and of the metal on its contact. Values go into the
 * records of the settings object, into numbered text and number entries, or into both, since the
 * skin mesh looks some of them up by key. Records are indexed from 0 and keys from 1, and the
 * feature arrays must already hold the indexed record when a function here is called.
 */
#include "syntax/DetailedSkinSyntax.h"

#include <cstddef>

#include "settings/SettingsClass.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

std::string SkinGroup(int index) { return "SkinFeature(" + std::to_string(index + 1) + ")."; }

}  // namespace

ErrorClass SetDetailedSkin(SettingsClass& settings, int index, const std::string& name, int plane,
                           const std::string& opticsPrefix) {
  SkinFeatureSettings& skin = settings.skinFeatures[static_cast<std::size_t>(index)];
  skin.opticalModel = SkinFeatureSettings::kLumpedOptics;
  skin.name = name;
  skin.geometry.plane = plane;
  const ErrorClass status = settings.ReadLumpedSkinOptical(index, opticsPrefix);
  // On an error the electrical model is not switched, although name, plane and optical model are
  // already written.
  if (status.hasErrors) return status;
  // Set after the optics, which read a lumped skin's texture.
  skin.electricalModel = SkinFeatureSettings::kDetailed;
  return status;
}

void SetNearSurfaceLayer(SettingsClass& settings, int index, const std::string& layerName) {
  settings.SetText(SkinGroup(index) + "Detailed.Layer(1).Name", layerName);
  settings.SetText(SkinGroup(index) + "Detailed.Layer(1).Type", "near-surface");
}

void SetSkinUserDepth(SettingsClass& settings, int index, double depthUm) {
  FeatureGeometry& g = settings.skinFeatures[static_cast<std::size_t>(index)].geometry;
  g.depthType = FeatureGeometry::kUserDepth;
  // The record holds centimetres while the entry below keeps micrometres: a depth of 5 um is
  // stored as 5e-4 here and as 5 there.
  g.depthUser = depthUm * kCm;
  settings.SetText(SkinGroup(index) + "Geometry.DepthType", "user");
  settings.SetNumber(SkinGroup(index) + "Geometry.DepthUser", depthUm);
}

ErrorClass ReadDetailedSkinMetal(SettingsClass& settings, const std::string& prefix, int index) {
  ErrorClass status;
  const std::string polarityKey = prefix + "MetalPolarity";
  std::string polarity;
  if (Failed(status, settings.GetString(polarityKey, polarity))) return status;
  MetalFeatureSettings& metal = settings.metalFeatures[static_cast<std::size_t>(index)];
  if (polarity == "n-type") {
    metal.polarity = MetalFeatureSettings::kNType;
  } else if (polarity == "p-type") {
    metal.polarity = MetalFeatureSettings::kPType;
  } else {
    // The comparison is exact, so a spelling such as "N-type" ends here and leaves the polarity of
    // the record untouched.
    status.AddError("invalid setting '" + polarity + "' for " + polarityKey);
    return status;
  }
  std::string barrier;
  if (Failed(status, settings.GetStringOptional(prefix + "Contact.BarrierHeightType", barrier, "user")))
    return status;
  // With another barrier type, including the default "user", no work function is read and no entry
  // is written.
  if (barrier != "from workfunction") return status;
  double workFunction = 0.0;
  if (Failed(status, settings.GetDoubleRecommended(prefix + "MetalWorkFunction", workFunction, 0.0, 10.0)))
    return status;
  settings.SetNumber("MetalFeature(" + std::to_string(index + 1) + ").Electrical.WorkFunction", workFunction);
  return status;
}
