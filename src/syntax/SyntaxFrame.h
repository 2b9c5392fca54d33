#pragma once

// What the translators of the simplified syntaxes share: the settings lines they generate, the
// order in which they run the cell-wide group readers, and the count-allocate pattern of their
// feature arrays. A translator expands a few cell-level keys into exactly what the generic syntax
// would have read, so the readers and meshes downstream need not know which syntax was used.

#include <string>

#include "core/ErrorClass.h"
#include "settings/FeatureGeometry.h"
#include "syntax/FeatureCounts.h"

class SettingsClass;

// Merges `step` into `status` and tells whether the translation must stop there.
inline bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return status.hasErrors;
}

// Generated settings lines: one assignment, handed to the settings parser as if it stood in the
// settings file, so that a user's own assignment of the key is replaced without the duplicate
// warning. Numbers are written with "%f" (lengths in micrometres, as a user writes them), feature
// numbers and dimensions as plain integers, and texts only from a list of choices the translator
// has already validated. A line the parser refuses (a non-finite number, a text that would break
// the line) is an internal error naming the line. The entry is not marked as given by the user,
// so an entry that no feature reads is not reported as a misspelled setting.
ErrorClass GenerateNumberLine(SettingsClass& settings, const std::string& key, double value);
ErrorClass GenerateIntegerLine(SettingsClass& settings, const std::string& key, int value);
ErrorClass GenerateChoiceLine(SettingsClass& settings, const std::string& key, const std::string& choice);

// The cell-wide group readers in the order every simplified syntax runs them, once per pass:
// the domain (only for the syntaxes that generate "Domain." lines), the solver, the thermal, the
// electrical-model and the optical settings, and the materials. Stops at the first error.
ErrorClass ReadCellGroups(SettingsClass& settings, bool readDomain);

// Sets the four feature counts and, when the arrays of the previous pass were freed, allocates
// every array with freshly constructed records and the id lists 1, 2, ..., count (an empty pad
// list with count -1). Arrays that still exist must have exactly the counted sizes, since the
// translator fills them by index: otherwise an internal error.
ErrorClass AllocateSyntaxFeatures(SettingsClass& settings, const FeatureCounts& counts);

// The ohmic and legacy syntaxes number their features from 0: renumbers the id lists that the
// allocation above made, when it made them (the arrays of this pass were freed before it).
void NumberFeaturesFromZero(SettingsClass& settings);

// A geometry on `plane` of `shape`, every other field at the record's defaults.
FeatureGeometry Shaped(int plane, int shape);

// Lets every metal of a side read its group under the side's short names: "<side>Metal." and
// "<side>Metal.Electrical." for the metal at array index `index`.
void SetMetalAliases(SettingsClass& settings, const std::string& side, int index);
