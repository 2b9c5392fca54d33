// One skin feature, a near-surface layer on one side of the device: its settings group, groove,
// depth, electrical model (lumped, or detailed on a mesh of its own with the coupling of the
// multiscale model) and lumped optics.

#include <cstddef>
#include <string>
#include <utility>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
constexpr double kMaxGrooveDepth = 1e6;  // um, recommended upper bound
constexpr double kMaxEdgeJ02 = 1e-7;     // recommended upper bound of the edge recombination

bool OnFrontOrRear(const FeatureGeometry& g) {
  return g.plane == FeatureGeometry::kFront || g.plane == FeatureGeometry::kRear;
}

// A key of its own recommended range when set; otherwise `out` keeps its value.
ErrorClass ReadIfSet(const SettingsClass& s, const std::string& key, double lower, double upper,
                     double& out) {
  if (!s.IsSet(key)) return ErrorClass();
  return s.GetDoubleRecommended(key, out, lower, upper);
}

ErrorClass ReadGroove(SettingsClass& s, const std::string& p, SkinFeatureSettings& skin) {
  ErrorClass status;
  status.Merge(s.GetBoolOptional(p + "Groove.Enable", skin.grooveEnable, false));
  if (status.hasErrors) return status;
  status.Merge(s.GetBoolOptional(p + "Groove.RecombToOppositeSide", skin.grooveRecombToOppositeSide, false));
  if (status.hasErrors || !skin.grooveEnable) return status;
  if (!OnFrontOrRear(skin.geometry)) {
    status.AddError("grooves are only supported from front or rear side");
    return status;
  }
  double depth = 0.0;  // um
  status.Merge(s.GetDoubleRecommended(p + "Groove.Depth", depth, 0.0, kMaxGrooveDepth));
  if (status.hasErrors) return status;
  skin.grooveDepth = depth * kCmPerMicrometre;
  if (skin.grooveDepth >= s.wz) {
    status.AddError("groove depth must be smaller than device thickness");
    return status;
  }
  // The bulk mesh places the groove bottom by its height above the rear side.
  s.grooveCount += 1;
  s.grooveDepths.push_back(skin.geometry.plane == FeatureGeometry::kRear ? skin.grooveDepth
                                                                         : s.wz - skin.grooveDepth);
  return status;
}

// Second-diode recombination at the skin's lateral edges, from its lumped group.
ErrorClass ReadEdgeRecombination(SettingsClass& s, const std::string& p, SkinFeatureSettings& skin) {
  LumpedSkinElectricalSettings& l = skin.lumped;
  l.eastEdgeJ02 = 0.0;
  l.westEdgeJ02 = 0.0;
  l.northEdgeJ02 = 0.0;
  l.southEdgeJ02 = 0.0;
  std::string group = p + "Lumped.Electrical.";
  ErrorClass status = s.ResolveSimpleName(group);
  if (status.hasErrors) return status;
  const std::pair<const char*, double*> edges[] = {{"EastEdgeJ02", &l.eastEdgeJ02},
                                                   {"WestEdgeJ02", &l.westEdgeJ02},
                                                   {"NorthEdgeJ02", &l.northEdgeJ02},
                                                   {"SouthEdgeJ02", &l.southEdgeJ02}};
  for (const auto& [suffix, member] : edges) {
    status.Merge(ReadIfSet(s, group + suffix, 0.0, kMaxEdgeJ02, *member));
    if (status.hasErrors) return status;
  }
  if (l.eastEdgeJ02 + l.westEdgeJ02 + l.northEdgeJ02 + l.southEdgeJ02 > 0.0 &&
      !OnFrontOrRear(skin.geometry)) {
    status.AddError("J02 edge recombination is currently only supported for front or rear side skins");
    return status;
  }
  l.edgeIdeality = 2.0;
  status.Merge(ReadIfSet(s, group + "EdgeIdeality", 1.0, 3.0, l.edgeIdeality));
  return status;
}

// How a detailed skin is coupled into the quasi-neutral bulk model.
ErrorClass ReadMultiscaleCoupling(SettingsClass& s, const std::string& p, SkinFeatureSettings& skin) {
  ErrorClass status;
  const std::string oldKey = p + "Detailed.Electrical.MultiscaleModelType";
  std::string text;
  if (s.IsSet(oldKey)) {
    status.Merge(s.GetString(oldKey, text));
    status.AddWarning(
        "detailed skin setting .MultiscaleModelType will be deprecated, use .Multiscale.ModelType instead");
  } else {
    status.Merge(s.GetString(p + "Detailed.Electrical.Multiscale.ModelType", text));
  }
  if (status.hasErrors) return status;

  if (text == "single point") {
    skin.multiscaleModel = SkinFeatureSettings::kSinglePoint;
  } else if (text == "injection dependent recombination") {
    skin.multiscaleModel = SkinFeatureSettings::kInjectionDependentRecombination;
  } else if (text == "injection dependent recombination - presolve" || text == "full coupling - presolve") {
    skin.multiscaleModel = text == "full coupling - presolve"
                               ? SkinFeatureSettings::kFullCouplingPresolve
                               : SkinFeatureSettings::kInjectionDependentRecombinationPresolve;
    status.AddError("'" + text +
                    "' coupling of a detailed skin within multiscale modeling is currently not supported");
    return status;
  } else if (text == "full coupling") {
    skin.multiscaleModel = SkinFeatureSettings::kFullCoupling;
  } else {
    // The older key names the setting whichever key held it.
    status.AddError("invalid setting '" + text + "' for " + oldKey);
    return status;
  }

  status.Merge(
      s.GetBoolOptional(p + "Detailed.Electrical.Multiscale.AddRsheetEnable", skin.addRsheetEnable, false));
  if (status.hasErrors || !skin.addRsheetEnable) return status;
  status.Merge(s.GetDouble(p + "Detailed.Electrical.Multiscale.AddRsheet", skin.addRsheet));
  return status;
}

ErrorClass ReadElectricalModel(SettingsClass& s, int skinIndex, const std::string& p,
                               SkinFeatureSettings& skin) {
  ErrorClass status;
  status.Merge(s.ReadFeatureDepth(p + "Geometry.", skin.geometry));
  if (status.hasErrors) return status;

  // The ohmic bulk model knows lumped skins only.
  std::string model = "lumped";
  if (s.bulkCarrierTransport != ElectricalModelSettings::kOhmic) {
    status.Merge(s.GetString(p + "ElectricalModelType", model));
    if (status.hasErrors) return status;
    status.Merge(ReadEdgeRecombination(s, p, skin));
    if (status.hasErrors) return status;
  }

  if (model == "lumped") {
    skin.electricalModel = SkinFeatureSettings::kLumped;
    status.Merge(s.ReadLumpedSkinElectrical(skinIndex, p + "Lumped.Electrical."));
  } else if (model == "detailed") {
    if (skin.grooveEnable) {
      status.AddError("a groove can not be modelled by detailed inputs");
      return status;
    }
    skin.electricalModel = SkinFeatureSettings::kDetailed;
    if (s.bulkCarrierTransport == ElectricalModelSettings::kQuasiNeutral) {
      s.multiscaleSkin = true;
      status.Merge(ReadMultiscaleCoupling(s, p, skin));
    }
  } else {
    status.AddError("electrical model type '" + model + "' not supported");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadSkinFeature(int skinIndex, std::string prefix) {
  ErrorClass status;
  if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= skinFeatures.size() ||
      static_cast<std::size_t>(skinIndex) >= skinFeatureIds.size()) {
    status.AddError("internal: skin feature index " + std::to_string(skinIndex) + " out of range for " +
                    prefix);
    return status;
  }
  SkinFeatureSettings& skin = skinFeatures[static_cast<std::size_t>(skinIndex)];
  const std::string ownGroup =
      "SkinFeature(" + std::to_string(skinFeatureIds[static_cast<std::size_t>(skinIndex)]) + ")";

  // An alias of the whole group, written with its own point after the prefix's.
  const std::string entryAlias = prefix + ".simplename";
  if (IsSet(entryAlias)) {
    status.Merge(GetString(entryAlias, prefix));
    if (status.hasErrors) return status;
    // Keys are formed by appending to the prefix, which therefore keeps its final point.
    if (prefix.empty() || prefix.back() != '.') prefix += '.';
  }

  // The skin's own group leads its sub-group readers (the detailed skin mesh) to this group.
  skin.groupName = prefix;
  if (prefix != ownGroup) {
    const std::string group =
        !prefix.empty() && prefix.back() == '.' ? prefix.substr(0, prefix.size() - 1) : prefix;
    SetText(ownGroup + ".simplename", group);
    skin.groupName = group;
  }

  status.Merge(ReadGroove(*this, prefix, skin));
  if (status.hasErrors) return status;

  if (electricalEnabled) {
    status.Merge(ReadElectricalModel(*this, skinIndex, prefix, skin));
    if (status.hasErrors) return status;
  }

  if ((illumination || luminescence) && OnFrontOrRear(skin.geometry)) {
    skin.opticalModel = SkinFeatureSettings::kLumpedOptics;
    status.Merge(ReadLumpedSkinOptical(skinIndex, prefix + "Lumped.Optical."));
  }
  return status;
}
