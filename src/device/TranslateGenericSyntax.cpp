// The generic syntax: the device type, the cell-wide groups (solver, domain, thermal, electrical
// model, optics, materials) and every skin, contact, metal and pad feature named explicitly by
// numbered groups such as SkinFeature(1).Name. The numbers found in the keys decide which
// records exist; gaps are allowed and the records follow the numbers in ascending order.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

using Family = SettingsClass::FeatureFamily;

const char* const kSkinGroup = "SkinFeature(";
const char* const kContactGroup = "ContactFeature(";
const char* const kMetalGroup = "MetalFeature(";
const char* const kPadGroup = "PadFeature(";

const std::vector<SettingChoice> kDeviceTypes = {
    {"semiconductor device", SolverSettings::kSemiconductorDevice},
    {"semiconductor skin", SolverSettings::kSemiconductorSkin},
    {"ohmic device", SolverSettings::kOhmicDevice}};

const std::vector<SettingChoice> kPolarities = {{"n-type", MetalFeatureSettings::kNType},
                                                {"p-type", MetalFeatureSettings::kPType}};

// The feature number of a key of `group`: the decimal integer between the group text and the
// next ")". The number is taken behind the group text itself, so that a key with another group in
// front of it is filed under its own feature; a number that is missing, malformed, out of range
// or not closed is an error naming the key, since the feature's keys are formed from the number
// again and would never find it.
ErrorClass FeatureNumber(const std::string& key, const std::string& group, std::int32_t& id) {
  ErrorClass status;
  const std::size_t begin = key.find(group) + group.size();
  const std::size_t end = key.find(')', begin);
  const std::string text = end == std::string::npos ? std::string() : key.substr(begin, end - begin);
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Only the plain decimal form ("7", "-2"; not "07", "+7" or "7x") is the text the keys are
  // formed with again.
  if (text.empty() || errno == ERANGE || value < INT_MIN || value > INT_MAX ||
      std::to_string(value) != text) {
    status.AddError("the setting '" + key + "' does not give a feature number between '" + group +
                    "' and ')'");
    return status;
  }
  id = static_cast<std::int32_t>(value);
  return status;
}

// Collects the feature numbers of all four families from the keys, sorted and without
// duplicates. A key may add to several families.
ErrorClass DiscoverFeatures(SettingsClass& s) {
  ErrorClass status;
  const std::pair<const char*, std::vector<std::int32_t>*> families[] = {
      {kSkinGroup, &s.skinFeatureIds},
      {kContactGroup, &s.contactFeatureIds},
      {kMetalGroup, &s.metalFeatureIds},
      {kPadGroup, &s.padFeatureIds}};
  for (const auto& entry : s.settings) {
    for (const auto& [group, ids] : families) {
      if (entry.first.find(group) == std::string::npos) continue;
      std::int32_t id = 0;
      status.Merge(FeatureNumber(entry.first, group, id));
      if (status.hasErrors) return status;
      ids->push_back(id);
    }
  }
  for (const auto& family : families) SortUnique(*family.second);
  return status;
}

// The group prefix of feature `id`, ending in ".".
std::string FeaturePrefix(const char* group, std::int32_t id) { return group + std::to_string(id) + ")."; }

// A pass that refills existing arrays relies on each having one record per number of its list.
template <typename Record>
ErrorClass CheckArray(const std::vector<Record>& array, const std::vector<std::int32_t>& ids,
                      const char* group) {
  ErrorClass status;
  if (array.size() != ids.size()) {
    status.AddError(std::string("internal: the ") + group + ") records do not match their feature numbers");
  }
  return status;
}

// Creates the array of a family on a discovering pass and sets its count.
template <typename Record>
ErrorClass PrepareArray(SettingsClass& s, Family family, const std::vector<Record>& array,
                        const std::vector<std::int32_t>& ids, std::int32_t& count, const char* group) {
  if (!s.featuresAllocated) s.AllocateFeatures(family);
  count = static_cast<std::int32_t>(ids.size());
  return CheckArray(array, ids, group);
}

// The name (which becomes part of result paths, hence no "/") and the geometry of a feature.
ErrorClass ReadNameAndGeometry(const SettingsClass& s, const std::string& p, std::string& name,
                               FeatureGeometry& geometry) {
  ErrorClass status;
  status.Merge(s.GetString(p + "Name", name));
  if (status.hasErrors) return status;
  if (name.find('/') != std::string::npos) {
    status.AddError("a feature name must not contain '/'");
    return status;
  }
  status.Merge(s.ReadFeatureGeometry(p + "Geometry.", geometry));
  return status;
}

ErrorClass ReadPolarity(const SettingsClass& s, const std::string& p, const std::string& kind,
                        int& polarity) {
  ErrorClass status;
  std::string text;
  status.Merge(s.GetString(p + "Electrical.Polarity", text));
  if (status.hasErrors) return status;
  status.Merge(SettingsClass::MatchChoice(kind + " feature polarity", text, kPolarities, polarity));
  return status;
}

// Opaque unless the feature says otherwise.
ErrorClass ReadShading(const SettingsClass& s, const std::string& p, double& shadingFraction) {
  const std::string key = p + "Optical.ShadingFraction";
  if (!s.IsSet(key)) {
    shadingFraction = 1.0;
    return ErrorClass();
  }
  ErrorClass status = s.GetDoubleInRange(key, shadingFraction, 0.0, 1.0);
  // Along one dimension a feature covers its whole side, so the light meets no metal edge to
  // shade: the fraction would pass silently for a shaded cell.
  if (!status.hasErrors && s.dimensions == 1 && shadingFraction != 0.0) {
    status.AddWarning(key +
                      " has no effect in a one-dimensional device: metal shades the light in 2-D and 3-D "
                      "only (in 1-D, Optical.ScaleGeneration can take the shading into account)");
  }
  return status;
}

ErrorClass ReadSkins(SettingsClass& s) {
  // The skin array is created with the discovery; its count stays that of the pass that built it.
  ErrorClass status = CheckArray(s.skinFeatures, s.skinFeatureIds, kSkinGroup);
  if (status.hasErrors) return status;
  for (std::size_t i = 0; i < s.skinFeatureIds.size(); ++i) {
    const std::string p = FeaturePrefix(kSkinGroup, s.skinFeatureIds[i]);
    SkinFeatureSettings& skin = s.skinFeatures[i];
    status.Merge(ReadNameAndGeometry(s, p, skin.name, skin.geometry));
    if (status.hasErrors) return status;
    status.Merge(s.ReadSkinFeature(static_cast<int>(i), p));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass ReadContacts(SettingsClass& s) {
  ErrorClass status = PrepareArray(s, Family::kContact, s.contactFeatures, s.contactFeatureIds,
                                   s.nContactFeatures, kContactGroup);
  if (status.hasErrors) return status;
  for (std::size_t i = 0; i < s.contactFeatureIds.size(); ++i) {
    const std::string p = FeaturePrefix(kContactGroup, s.contactFeatureIds[i]);
    ContactFeatureSettings& contact = s.contactFeatures[i];
    status.Merge(ReadNameAndGeometry(s, p, contact.name, contact.geometry));
    if (status.hasErrors) return status;
    status.Merge(s.ReadContactType(p, contact.type));
    if (status.hasErrors) return status;
  }
  return status;
}

// The sheet resistance of a metal solved by finite differences: a value or a map file.
ErrorClass ReadMetalSheet(const SettingsClass& s, const std::string& p, MetalFeatureSettings& metal) {
  ErrorClass status;
  status.Merge(s.GetBoolOptional(p + "Electrical.RsheetMapEnable", metal.rsheetMapEnable, false));
  if (status.hasErrors) return status;
  if (metal.rsheetMapEnable) {
    status.Merge(s.GetString(p + "Electrical.RsheetFile", metal.rsheetFile));
    if (status.hasErrors) return status;
    status.Merge(s.GetString(p + "Electrical.RsheetGroup", metal.rsheetGroup));
  } else {
    status.Merge(s.GetDoubleRecommended(p + "Electrical.Rsheet", metal.rsheet, 0.0, 1.0));
  }
  return status;
}

ErrorClass ReadMetals(SettingsClass& s) {
  ErrorClass status =
      PrepareArray(s, Family::kMetal, s.metalFeatures, s.metalFeatureIds, s.nMetalFeatures, kMetalGroup);
  if (status.hasErrors) return status;
  const bool finiteDifferences = s.metalModelType == ElectricalModelSettings::kFiniteDifferences;
  for (std::size_t i = 0; i < s.metalFeatureIds.size(); ++i) {
    const std::string p = FeaturePrefix(kMetalGroup, s.metalFeatureIds[i]);
    MetalFeatureSettings& metal = s.metalFeatures[i];
    status.Merge(ReadNameAndGeometry(s, p, metal.name, metal.geometry));
    if (status.hasErrors) return status;
    if (finiteDifferences) {
      status.Merge(ReadMetalSheet(s, p, metal));
      if (status.hasErrors) return status;
    }
    // A metal grid of an ohmic device is a resistor network, whose metals carry no polarity.
    if (s.deviceType == SolverSettings::kOhmicDevice && finiteDifferences) {
      metal.polarity = MetalFeatureSettings::kNType;
    } else {
      status.Merge(ReadPolarity(s, p, "metal", metal.polarity));
      if (status.hasErrors) return status;
    }
    status.Merge(ReadShading(s, p, metal.shadingFraction));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass ReadPads(SettingsClass& s) {
  ErrorClass status =
      PrepareArray(s, Family::kPad, s.padFeatures, s.padFeatureIds, s.nPadFeatures, kPadGroup);
  if (status.hasErrors) return status;
  for (std::size_t i = 0; i < s.padFeatureIds.size(); ++i) {
    const std::string p = FeaturePrefix(kPadGroup, s.padFeatureIds[i]);
    MetalFeatureSettings& pad = s.padFeatures[i];
    status.Merge(ReadNameAndGeometry(s, p, pad.name, pad.geometry));
    if (status.hasErrors) return status;
    status.Merge(
        s.GetDoubleRecommended(p + "Electrical.ContactResistivity", pad.contactResistivity, 0.0, 0.1));
    if (status.hasErrors) return status;
    status.Merge(ReadPolarity(s, p, "pad", pad.polarity));
    if (status.hasErrors) return status;
    status.Merge(ReadShading(s, p, pad.shadingFraction));
    if (status.hasErrors) return status;
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::TranslateGenericSyntax() {
  ErrorClass status;
  int type = 0;
  status.Merge(GetChoice("Domain.DeviceType", type, kDeviceTypes));
  if (status.hasErrors) return status;
  deviceType = type;

  // The domain reader sets a skin's single dimension itself and reads nothing else for it; the
  // later readers and the skin geometry need that dimension.
  using Reader = ErrorClass (SettingsClass::*)();
  for (const Reader reader :
       {&SettingsClass::ReadSolverSettings, &SettingsClass::ReadDomain, &SettingsClass::ReadThermalSettings,
        &SettingsClass::ReadElectricalModelSettings, &SettingsClass::ReadOpticalSettings,
        &SettingsClass::ReadMaterials}) {
    status.Merge((this->*reader)());
    if (status.hasErrors) return status;
  }

  j0SkinPresent = false;
  if (!featuresAllocated) {
    status.Merge(DiscoverFeatures(*this));
    if (status.hasErrors) return status;
    AllocateFeatures(Family::kSkin);
  }
  status.Merge(ReadSkins(*this));
  if (status.hasErrors) return status;
  status.Merge(ReadSkinJ0nieff());
  if (status.hasErrors) return status;

  if (!electricalEnabled) return status;
  status.Merge(ReadContacts(*this));
  if (status.hasErrors) return status;
  status.Merge(ReadMetals(*this));
  if (status.hasErrors) return status;
  if (metalModelType == ElectricalModelSettings::kFiniteDifferences) status.Merge(ReadPads(*this));
  return status;
}
