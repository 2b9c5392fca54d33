// The Text and facet angle of one lumped skin: its own, when the side's transmission is local,
// or a copy of the side's global one. Luminescence detected on the skin's side needs them too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/SettingsClass.h"

namespace {

// The skin's own keys prefix + "Text" and prefix + "FacetAngle".
ErrorClass ReadOwnText(SettingsClass& s, const std::string& prefix, ProfileInput& text, double& facetAngle) {
  ErrorClass status = s.ReadProfile(text, prefix + "Text");
  if (status.hasErrors) return status;
  status.Merge(s.CheckProfileRange(text, prefix + "Text", 0.0, 1.0, "a transmission"));
  if (status.hasErrors) return status;
  status.Merge(s.ReadFacetAngle(prefix + "FacetAngle", facetAngle));
  return status;
}

void CopyGlobalText(const TextSettings& side, ProfileInput& text, double& facetAngle) {
  text = side.global;
  facetAngle = side.facetAngle;
}

// The Text of a skin on a lit side.
ErrorClass ReadLitSideText(SettingsClass& s, const TextSettings& side, const std::string& prefix,
                           ProfileInput& text, double& facetAngle) {
  if (side.type == TextSettings::kLocalLumped) return ReadOwnText(s, prefix, text, facetAngle);
  if (side.type == TextSettings::kGlobalLumped) CopyGlobalText(side, text, facetAngle);
  return ErrorClass();
}

// The Text of a skin on the side the luminescence is detected from, lit or not: the side's
// transmission group is read here when the illumination did not read it.
ErrorClass ReadDetectionSideText(SettingsClass& s, TextSettings& side, bool imported,
                                 const std::string& group, const std::string& prefix, ProfileInput& text,
                                 double& facetAngle) {
  ErrorClass status;
  if (s.opticalSettings.raylumeDefined && imported) {
    side.type = TextSettings::kGlobalLumped;
    CopyGlobalText(side, text, facetAngle);
    return status;
  }
  if (s.IsSet(group + ".Type")) {
    status.Merge(s.ReadTextSettings(side, group));
    if (status.hasErrors) return status;
  } else {
    side.type = TextSettings::kLocalLumped;
  }
  if (side.type == TextSettings::kGlobalLumped) {
    CopyGlobalText(side, text, facetAngle);
    return status;
  }
  status.Merge(ReadOwnText(s, prefix, text, facetAngle));
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadLumpedSkinOptical(int skinIndex, std::string prefix) {
  ErrorClass status;
  SkinFeatureSettings* found = nullptr;
  status.Merge(FindSkinForReader(skinIndex, prefix, found));
  if (status.hasErrors) return status;
  SkinFeatureSettings& skin = *found;
  const int plane = skin.geometry.plane;
  OpticalSettings& o = opticalSettings;
  if (luminescence && LuminescenceSettings::IsRaytracingType(o.luminescenceSettings.type)) {
    status.AddError("raytracing requires detailed optical skin properties");
    return status;
  }
  if (plane == FeatureGeometry::kFront && o.frontEnabled) {
    status.Merge(ReadLitSideText(*this, o.frontText, prefix, skin.text, skin.facetAngle));
    if (status.hasErrors) return status;
  }
  if (plane == FeatureGeometry::kRear && o.rearEnabled) {
    status.Merge(ReadLitSideText(*this, o.rearText, prefix, skin.text, skin.facetAngle));
    if (status.hasErrors) return status;
  }
  if (!luminescence) return status;
  const std::int32_t detectionSide = o.luminescenceSettings.detectionSide;
  if (detectionSide == LuminescenceSettings::kFront && plane == FeatureGeometry::kFront) {
    status.Merge(ReadDetectionSideText(*this, o.frontText, o.importedTextZFront, "Optical.TextZ.FrontText",
                                       prefix, skin.text, skin.facetAngle));
  } else if (detectionSide == LuminescenceSettings::kRear && plane == FeatureGeometry::kRear) {
    status.Merge(ReadDetectionSideText(*this, o.rearText, o.importedTextZRear, "Optical.TextZ.RearText",
                                       prefix, skin.text, skin.facetAngle));
  }
  return status;
}
