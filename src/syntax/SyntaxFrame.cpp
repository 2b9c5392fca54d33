// The shared frame of the simplified syntaxes: generated settings lines, the group reader order
// and the feature arrays.

#include "syntax/SyntaxFrame.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// Keys are dotted CamelCase paths with 1-based group numbers in parentheses.
bool IsPlainKey(const std::string& key) {
  // The test looks at single characters, not at structure: "SkinFeature(1).Mesh" passes, a key
  // with a blank or a quote does not. An empty key needs its own refusal because the loop would
  // find nothing wrong with it.
  if (key.empty()) return false;
  for (const char c : key) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '.' && c != '(' && c != ')' && c != '_') return false;
  }
  return true;
}

// A choice text from the translator's own lists: letters, digits, blanks and the few marks the
// choices use. Quotes, ";", "%", "=" and "[" would change what the line means.
bool IsPlainChoice(const std::string& text) {
  // An empty text passes, since the loop has nothing to object to. The explicit ranges refuse any
  // letter outside ASCII.
  for (const char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != ' ' && c != '-' && c != '_' && c != '.' && c != '/' && c != '(' &&
        c != ')') {
      return false;
    }
  }
  return true;
}

// The returned status always holds an error, so callers can return it directly.
ErrorClass Refused(const std::string& line, const std::string& why) {
  ErrorClass status;
  status.AddError("internal: the generated settings line '" + line + "' " + why);
  return status;
}

// Parses one generated line. The parser's duplicate warning (the user's own assignment, or the
// previous pass) is dropped; its error is not, since a value the translator meant to set that
// did not arrive would silently leave the user's value or none in place.
ErrorClass ParseGeneratedLine(SettingsClass& s, const std::string& key, const std::string& line) {
  // The flag is read before parsing and written back afterwards: a key the user assigned stays
  // marked as given, and a key that first appears here stays unmarked.
  const auto before = s.settings.find(key);
  const bool givenBefore = before != s.settings.end() && before->second.given;
  const std::int32_t assignments = s.assignmentCount;
  const ErrorClass parsed = s.ParseSettingsLine(line);
  // Restored before the error test, so a generated line leaves the count unchanged whether or not
  // it parsed.
  s.assignmentCount = assignments;
  if (parsed.hasErrors) return Refused(line, "can not be parsed: " + parsed.errors.front());
  // Looked up anew because parsing may have inserted the entry. A line that parsed without leaving
  // an entry under exactly this key is also an error.
  const auto after = s.settings.find(key);
  if (after == s.settings.end()) return Refused(line, "did not set '" + key + "'");
  after->second.given = givenBefore;
  return ErrorClass();
}

}  // namespace

ErrorClass GenerateNumberLine(SettingsClass& settings, const std::string& key, double value) {
  char number[64];
  // "%f" keeps six decimals, so 0.12345678 is written as 0.123457. The line is built before the
  // checks so that a refusal can quote it, even for an infinite value or a NaN.
  std::snprintf(number, sizeof number, "%f", value);
  const std::string line = key + " = " + number + ";";
  if (!IsPlainKey(key)) return Refused(line, "has a malformed key");
  if (!std::isfinite(value)) return Refused(line, "holds no finite number");
  const ErrorClass status = ParseGeneratedLine(settings, key, line);
  if (status.hasErrors) return status;
  // The subscript can't insert an empty entry here, since a successful parse has already proved
  // that the key exists.
  if (settings.settings[key].kind != SettingValueClass::kNumber)
    return Refused(line, "did not give a number");
  return status;
}

ErrorClass GenerateIntegerLine(SettingsClass& settings, const std::string& key, int value) {
  // Writes 2 as "2", where GenerateNumberLine would write "2.000000". An int is always finite, so
  // that check is not needed.
  const std::string line = key + " = " + std::to_string(value) + ";";
  if (!IsPlainKey(key)) return Refused(line, "has a malformed key");
  const ErrorClass status = ParseGeneratedLine(settings, key, line);
  if (status.hasErrors) return status;
  if (settings.settings[key].kind != SettingValueClass::kNumber)
    return Refused(line, "did not give a number");
  return status;
}

ErrorClass GenerateChoiceLine(SettingsClass& settings, const std::string& key, const std::string& choice) {
  const std::string line = key + " = '" + choice + "';";
  if (!IsPlainKey(key)) return Refused(line, "has a malformed key");
  if (!IsPlainChoice(choice)) return Refused(line, "holds a text that is no plain choice");
  const ErrorClass status = ParseGeneratedLine(settings, key, line);
  if (status.hasErrors) return status;
  const SettingValueClass& entry = settings.settings[key];
  // The stored text must equal the choice exactly, so any change made on the way through the
  // parser is reported instead of being passed on.
  if (entry.kind != SettingValueClass::kText || entry.text != choice) {
    return Refused(line, "did not give the text '" + choice + "'");
  }
  return status;
}

ErrorClass ReadCellGroups(SettingsClass& settings, bool readDomain) {
  ErrorClass status;
  if (readDomain) {
    status.Merge(settings.ReadDomain());
    if (status.hasErrors) return status;
  }
  using Reader = ErrorClass (SettingsClass::*)();
  // The order of this list is the order of execution. Warnings of earlier readers stay in the
  // merged status when a later one fails.
  for (const Reader reader : {&SettingsClass::ReadSolverSettings, &SettingsClass::ReadThermalSettings,
                              &SettingsClass::ReadElectricalModelSettings,
                              &SettingsClass::ReadOpticalSettings, &SettingsClass::ReadMaterials}) {
    status.Merge((settings.*reader)());
    if (status.hasErrors) return status;
  }
  return status;
}

namespace {

// A count of 3 gives 1, 2, 3. Counts of 0 and -1 both give an empty list; without the clamp, -1
// would become a huge unsigned size.
void NumberFromOne(std::vector<std::int32_t>& ids, std::int32_t count) {
  ids.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0);
  std::iota(ids.begin(), ids.end(), 1);
}

template <typename Record>
bool HasSize(const std::vector<Record>& array, std::int32_t count) {
  // Uses the same clamp as NumberFromOne, so a pad count of -1 matches an empty array.
  return array.size() == static_cast<std::size_t>(count > 0 ? count : 0);
}

}  // namespace

ErrorClass AllocateSyntaxFeatures(SettingsClass& settings, const FeatureCounts& counts) {
  ErrorClass status;
  // Only pads may be -1. The test comes before any change, so refused counts leave the settings
  // untouched.
  if (counts.skins < 0 || counts.contacts < 0 || counts.metals < 0 || counts.pads < -1) {
    status.AddError("internal: negative feature count in the simplified syntax");
    return status;
  }
  using Family = SettingsClass::FeatureFamily;
  // The id lists are filled first because AllocateFeatures is handed only the family, not a count.
  // When the arrays already exist, the id lists are left as they are.
  if (!settings.featuresAllocated) {
    NumberFromOne(settings.skinFeatureIds, counts.skins);
    NumberFromOne(settings.contactFeatureIds, counts.contacts);
    NumberFromOne(settings.metalFeatureIds, counts.metals);
    NumberFromOne(settings.padFeatureIds, counts.pads);
    settings.AllocateFeatures(Family::kSkin);
    settings.AllocateFeatures(Family::kContact);
    settings.AllocateFeatures(Family::kMetal);
    settings.AllocateFeatures(Family::kPad);
  } else if (!HasSize(settings.skinFeatures, counts.skins) ||
             !HasSize(settings.contactFeatures, counts.contacts) ||
             !HasSize(settings.metalFeatures, counts.metals) || !HasSize(settings.padFeatures, counts.pads)) {
    status.AddError(
        "internal: the feature arrays of the previous pass do not match the features of this pass");
    return status;
  }
  // Reached on both paths. The counts are stored unclamped, so nPadFeatures can be -1 while the
  // pad id list is empty.
  settings.nSkinFeatures = counts.skins;
  settings.nContactFeatures = counts.contacts;
  settings.nMetalFeatures = counts.metals;
  settings.nPadFeatures = counts.pads;
  return status;
}

// Turns 1, 2, 3 into 0, 1, 2 and leaves an empty list empty. On a pass that keeps its arrays
// nothing is done, since AllocateSyntaxFeatures did not rebuild the lists either.
void NumberFeaturesFromZero(SettingsClass& settings) {
  if (settings.featuresAllocated) return;
  for (auto* ids : {&settings.skinFeatureIds, &settings.contactFeatureIds, &settings.metalFeatureIds,
                    &settings.padFeatureIds}) {
    std::iota(ids->begin(), ids->end(), 0);
  }
}

FeatureGeometry Shaped(int plane, int shape) {
  FeatureGeometry g;
  g.plane = plane;
  g.shape = shape;
  return g;
}

// The index counts from 0 and the group from 1: side "Front" with index 1 maps "FrontMetal." to
// "MetalFeature(2).".
void SetMetalAliases(SettingsClass& settings, const std::string& side, int index) {
  const std::string group = "MetalFeature(" + std::to_string(index + 1) + ").";
  static_cast<void>(settings.SetSimpleName(side + "Metal.", group));
  static_cast<void>(settings.SetSimpleName(side + "Metal.Electrical.", group + "Electrical."));
}
