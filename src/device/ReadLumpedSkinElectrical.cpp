// The lumped electrical model of a skin: collection efficiency, vertical resistivity towards the
// contacts, sheet resistance (a value, or an image or map file), conduction type, a J0 image,
// and the recombination where the skin is contacted and where it is not.

#include <cstddef>
#include <cstdio>
#include <string>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
constexpr double kMaxPixelSize = 1e5;  // um, recommended upper bound of image pixel sizes

// The collection efficiency, full collection unless the group gives one.
ErrorClass ReadCollectionEfficiency(SettingsClass& s, const std::string& l, SkinFeatureSettings& skin) {
  ErrorClass status;
  LumpedSkinElectricalSettings& lumped = skin.lumped;
  if (!s.IsSet(l + "EtaColl.Type")) {
    lumped.etaColl = LumpedSkinElectricalSettings::UnitCollectionEfficiency();
    return status;
  }
  lumped.etaColl.constant = 1.0;
  status.Merge(s.ReadProfile(lumped.etaColl, l + "EtaColl"));
  if (status.hasErrors) return status;
  status.Merge(s.CheckProfileRange(lumped.etaColl, l + "EtaColl", 0.0, 1.0, "a collection efficiency"));
  if (status.hasErrors) return status;
  // The efficiency applies to the carriers generated within the skin's depth.
  if (skin.geometry.depthType == FeatureGeometry::kAutoDepth) {
    status.AddError("skin depth input missing, required when using a lumped collection efficiency");
    return status;
  }
  if (lumped.etaColl.type != ProfileInput::kConst &&
      s.opticalSettings.generationModelType == OpticalSettings::kDefinedGeneration) {
    status.AddError(
        "a spectrally variable collection efficiency only works with spectrally resolved optical modeling, "
        "and "
        "is not compatible with defined generation type");
  }
  return status;
}

// The vertical resistivity: the deprecated pair of keys, or the group of its own, which wins.
ErrorClass ReadVerticalResistivity(SettingsClass& s, const std::string& l, ContactTypeSettings& v) {
  ErrorClass status;
  const std::string oldEnable = l + "VerticalResistivityEnable";
  const std::string newEnable = l + "VerticalResistivity.Enable";
  if (s.IsSet(oldEnable)) {
    if (s.IsSet(newEnable)) {
      status.AddWarning("ignoring deprecated '" + oldEnable + "' and '" + l +
                        "VerticalResistivity' settings, as '" + l + "VerticalResistivity. group is defined");
    } else {
      status.AddWarning(
          "Parameters 'VerticalResistivityEnable' and 'VerticalResistivity' will be deprecated soon, use new "
          "VerticalResistivity. group inputs instead");
      status.Merge(s.GetBool(oldEnable, v.enable));
      if (status.hasErrors) return status;
      if (v.enable) {
        status.Merge(s.GetDoubleRecommended(l + "VerticalResistivity", v.ohmicResistivity, 0.0, 0.3));
        if (status.hasErrors) return status;
        v.type = ContactTypeSettings::kOhmic;
      }
    }
  }
  if (s.IsSet(newEnable)) {
    status.Merge(s.GetBool(newEnable, v.enable));
    if (status.hasErrors) return status;
    if (v.enable) status.Merge(s.ReadContactType(l + "VerticalResistivity.", v));
  }
  return status;
}

// The sheet resistance: a value, or an image (with its pixel size) or a map on the device's own
// lateral grid. A malformed image or map switch is an error: leaving the file unread would run a
// different skin without a word.
ErrorClass ReadSheetResistance(const SettingsClass& s, const std::string& l,
                               LumpedSkinElectricalSettings& lumped) {
  ErrorClass status;
  bool image = false;
  bool map = false;
  status.Merge(s.GetBoolOptional(l + "RsheetImageEnable", image, false));
  if (status.hasErrors) return status;
  status.Merge(s.GetBoolOptional(l + "RsheetMapEnable", map, false));
  if (status.hasErrors) return status;
  lumped.rsheetImageEnable = image || map;
  lumped.rsheetMapEnable = map;
  if (!lumped.rsheetImageEnable) {
    status.Merge(s.GetDoubleRecommended(l + "Rsheet", lumped.rsheet, 0.0, 1e10));
    return status;
  }
  status.Merge(s.GetString(l + "RsheetFile", lumped.rsheetFile));
  if (status.hasErrors) return status;
  status.Merge(s.GetString(l + "RsheetGroup", lumped.rsheetGroup));
  if (status.hasErrors || map) return status;
  double pixel = 0.0;  // um
  status.Merge(s.GetDoubleRecommended(l + "RsheetPixelsize", pixel, 0.0, kMaxPixelSize));
  if (!status.hasErrors) lumped.rsheetPixelSize = pixel * kCmPerMicrometre;
  return status;
}

// A J0 a thousand times that of an unpassivated, fully metallised surface: no cell has a
// voltage left there, and the solver meets currents it can not represent long before 1e308.
constexpr double kLargestSkinJ0 = 1e-6;  // A/cm2

}  // namespace

ErrorClass SettingsClass::ReadSkinJ0(const std::string& key, double& out, double upper) const {
  double value = 0.0;
  ErrorClass status = GetDoubleRecommended(key, value, 0.0, upper);
  if (status.hasErrors) return status;
  if (value > kLargestSkinJ0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  " = %g A/cm2 is above %g A/cm2, far beyond the recombination of any surface; the "
                  "recommended range is 0 to %g A/cm2",
                  value, kLargestSkinJ0, upper);
    status.ClearWarnings();
    status.AddError(key + text);
    return status;
  }
  out = value;
  return status;
}

namespace {

ErrorClass ReadJ02IfSet(const SettingsClass& s, const std::string& r, SurfaceRecombinationSettings& part) {
  if (!s.IsSet(r + "J02")) {
    part.j02 = 0.0;
    return ErrorClass();
  }
  return s.GetDoubleRecommended(r + "J02", part.j02, 0.0, 0.001);
}

// One recombination part of the skin, from the group `r`; `l` is the skin's lumped group, which
// holds the J0 image that a "J0" part may take its values from.
ErrorClass ReadRecombinationPart(SettingsClass& s, const std::string& l, const std::string& r,
                                 SurfaceRecombinationSettings& part) {
  ErrorClass status;
  std::string model;
  status.Merge(s.GetString(r + "ModelType", model));
  if (status.hasErrors) return status;
  if (model == "J0") {
    part.modelType = SurfaceRecombinationSettings::kJ0;
    s.j0SkinPresent = true;
    // As for the sheet-resistance switches, a malformed image switch is an error.
    status.Merge(s.GetBoolOptional(r + "J0ImageEnable", part.j0ImageEnable, false));
    if (status.hasErrors) return status;
    if (!part.j0ImageEnable) {
      status.Merge(s.ReadSkinJ0(r + "J0", part.j0, 1e-9));
    } else if (!s.IsSet(l + "J0File")) {
      std::string file;
      status.Merge(s.GetString(l + "J0File", file));  // the required-key message
    }
    if (status.hasErrors) return status;
    status.Merge(ReadJ02IfSet(s, r, part));
  } else if (model == "Seff") {
    part.modelType = SurfaceRecombinationSettings::kSeff;
    status.Merge(s.GetDoubleRecommended(r + "Seff", part.seff, 0.0, 3e7));
  } else if (model == "J0(V)") {
    part.modelType = SurfaceRecombinationSettings::kJ0OfV;
    s.j0SkinPresent = true;
    status.Merge(s.ReadProfile(part.j0V, r + "J0(V)"));
    if (status.hasErrors) return status;
    status.Merge(ConstructSpline(part.j0VSpline, part.j0V.x, part.j0V.y));
    if (status.hasErrors) return status;
    status.Merge(ReadJ02IfSet(s, r, part));
  } else if (model == "Seff(deltan)") {
    part.modelType = SurfaceRecombinationSettings::kSeffOfDeltan;
    status.Merge(s.ReadProfile(part.seffDeltan, r + "Seff(deltan)"));
    if (status.hasErrors) return status;
    status.Merge(ConstructSpline(part.seffDeltanSpline, part.seffDeltan.x, part.seffDeltan.y));
  } else if (model == "off") {
    part.modelType = SurfaceRecombinationSettings::kSeff;
    part.seff = 0.0;
  } else {
    status.AddError("lumped recombination type '" + model + "' not supported");
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::FindSkinForReader(int skinIndex, std::string& prefix, SkinFeatureSettings*& skin) {
  ErrorClass status;
  if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= skinFeatures.size()) {
    status.AddError("internal: skin feature index " + std::to_string(skinIndex) + " out of range for " +
                    prefix);
    return status;
  }
  status.Merge(ResolveSimpleName(prefix));
  if (status.hasErrors) return status;
  skin = &skinFeatures[static_cast<std::size_t>(skinIndex)];
  return status;
}

ErrorClass SettingsClass::ReadLumpedSkinElectrical(int skinIndex, std::string prefix) {
  ErrorClass status;
  SkinFeatureSettings* found = nullptr;
  status.Merge(FindSkinForReader(skinIndex, prefix, found));
  if (status.hasErrors) return status;
  const std::string& l = prefix;
  SkinFeatureSettings& skin = *found;
  LumpedSkinElectricalSettings& lumped = skin.lumped;
  skin.majoritySign = 0;

  status.Merge(ReadCollectionEfficiency(*this, l, skin));
  if (status.hasErrors) return status;
  status.Merge(ReadVerticalResistivity(*this, l, lumped.verticalResistivity));
  if (status.hasErrors) return status;
  status.Merge(GetBool(l + "RsheetEnable", lumped.rsheetEnable));
  if (status.hasErrors) return status;
  // The vertical resistance leads into the sheet, which must then conduct.
  if (lumped.verticalResistivity.enable && !lumped.rsheetEnable) {
    status.AddError(
        "a vertical resististivity can only be set for a skin for which the sheet resistance is enabled");
    return status;
  }
  if (lumped.rsheetEnable) {
    status.Merge(ReadSheetResistance(*this, l, lumped));
    if (status.hasErrors) return status;
  } else {
    lumped.conductionType = LumpedSkinElectricalSettings::kNoSheetConduction;
  }

  // The ohmic model conducts through the sheet alone and has no carriers to recombine.
  if (bulkCarrierTransport == ElectricalModelSettings::kOhmic) {
    if (lumped.rsheetEnable) {
      lumped.conductionType = LumpedSkinElectricalSettings::kNType;
      skin.majoritySign = 1;
    }
    for (SurfaceRecombinationSettings* part :
         {&lumped.contactedRecombination, &lumped.nonContactedRecombination}) {
      part->modelType = SurfaceRecombinationSettings::kSeff;
      part->seff = 0.0;
    }
    return status;
  }

  if (lumped.rsheetEnable) {
    std::string text;
    status.Merge(GetString(l + "ConductionType", text));
    if (status.hasErrors) return status;
    if (text == "n-type") {
      lumped.conductionType = LumpedSkinElectricalSettings::kNType;
      skin.majoritySign = 1;
    } else if (text == "p-type") {
      lumped.conductionType = LumpedSkinElectricalSettings::kPType;
      skin.majoritySign = -1;
    } else {
      status.AddError("invalid setting '" + text + "' for skin feature conduction type");
      return status;
    }
  }

  if (IsSet(l + "J0File")) {
    lumped.j0ImageEnable = true;
    status.Merge(GetString(l + "J0File", lumped.j0File));
    if (status.hasErrors) return status;
    status.Merge(GetString(l + "J0Group", lumped.j0Group));
    if (status.hasErrors) return status;
    double pixel = 0.0;  // um
    status.Merge(GetDoubleRecommended(l + "J0Pixelsize", pixel, 0.0, kMaxPixelSize));
    if (status.hasErrors) return status;
    lumped.j0PixelSize = pixel * kCmPerMicrometre;
  }

  const std::string contacted = l + "ContactedRecombination.";
  if (IsSet(contacted + "ModelType")) {
    status.Merge(ReadRecombinationPart(*this, l, contacted, lumped.contactedRecombination));
    if (status.hasErrors) return status;
  }
  const std::string nonContacted = l + "NonContactedRecombination.";
  if (IsSet(nonContacted + "ModelType")) {
    status.Merge(ReadRecombinationPart(*this, l, nonContacted, lumped.nonContactedRecombination));
  }
  return status;
}
