#include "syntax/FeatureFillClass.h"

#include <cstddef>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

template <typename Record>
Record* Next(std::vector<Record>& array, int& counter, int& index) {
  index = counter++;
  return static_cast<std::size_t>(index) < array.size() ? &array[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

SkinFeatureSettings* FeatureFillClass::NextSkin(int& index) {
  return Next(settings_.skinFeatures, skins_, index);
}

ContactFeatureSettings* FeatureFillClass::NextContact(int& index) {
  return Next(settings_.contactFeatures, contacts_, index);
}

MetalFeatureSettings* FeatureFillClass::NextMetal(int& index) {
  return Next(settings_.metalFeatures, metals_, index);
}

MetalFeatureSettings* FeatureFillClass::NextPad(int& index) {
  return Next(settings_.padFeatures, pads_, index);
}

bool FeatureFillClass::SkinsContactsMetalsMatch() const {
  return skins_ == settings_.nSkinFeatures && contacts_ == settings_.nContactFeatures &&
         metals_ == settings_.nMetalFeatures;
}
