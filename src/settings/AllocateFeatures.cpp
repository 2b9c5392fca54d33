#include <cstdint>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

// A new array of default-constructed records, one per id, moved over the old one: whatever the
// old records owned (texts, profiles, splines, loaded maps) goes with them.
template <typename Record>
void RebuildArray(std::vector<Record>& array, std::int32_t& count, const std::vector<std::int32_t>& ids) {
  array = std::vector<Record>(ids.size());
  count = static_cast<std::int32_t>(ids.size());
}

}  // namespace

void SettingsClass::AllocateFeatures(const FeatureFamily family) {
  switch (family) {
    case FeatureFamily::kSkin:
      RebuildArray(skinFeatures, nSkinFeatures, skinFeatureIds);
      return;
    case FeatureFamily::kContact:
      RebuildArray(contactFeatures, nContactFeatures, contactFeatureIds);
      return;
    case FeatureFamily::kMetal:
      RebuildArray(metalFeatures, nMetalFeatures, metalFeatureIds);
      return;
    case FeatureFamily::kPad:
      RebuildArray(padFeatures, nPadFeatures, padFeatureIds);
      return;
  }
}
