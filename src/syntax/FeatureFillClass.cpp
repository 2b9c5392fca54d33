/*
 * Numbers features in the order they are requested by keeping one running counter per kind.
 * Requests go through the Next template, which picks the array slot, and the two filling methods
 * build on it to write the values that metals and pads have in common. Once the last feature is
 * built, the counters are compared with the counts in the settings.
 */
#include "syntax/FeatureFillClass.h"

#include <cstddef>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

template <typename Record>
Record* Next(std::vector<Record>& array, int& counter, int& index) {
  // The counter advances before the bounds check. With an array of 2, the third request sets index
  // to 2, returns nullptr and leaves the counter at 3, so the surplus shows up in the final
  // comparison.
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

namespace {

void Fill(MetalFeatureSettings& m, const std::string& name, const FeatureGeometry& geometry, int polarity,
          double rsheet, double contactResistivity, double shading) {
  m.name = name;
  m.geometry = geometry;
  m.polarity = polarity;
  m.rsheet = rsheet;
  m.contactResistivity = contactResistivity;
  m.shadingFraction = shading;
  m.rsheetMapEnable = false;
}

}  // namespace

MetalFeatureSettings* FeatureFillClass::FillMetal(int& index, const std::string& name,
                                                  const FeatureGeometry& geometry, int polarity,
                                                  double rsheet, double shading) {
  MetalFeatureSettings* metal = NextMetal(index);
  // Metals pass zero contact resistivity, whereas pads pass zero sheet resistance.
  if (metal != nullptr) Fill(*metal, name, geometry, polarity, rsheet, 0.0, shading);
  return metal;
}

MetalFeatureSettings* FeatureFillClass::FillPad(const std::string& name, const FeatureGeometry& geometry,
                                                int polarity, double contactResistivity, double shading) {
  int index = 0;
  MetalFeatureSettings* pad = NextPad(index);
  if (pad != nullptr) Fill(*pad, name, geometry, polarity, 0.0, contactResistivity, shading);
  return pad;
}

// Pads are not compared: a cell without a pad array has the count -1, which a counter starting at
// 0 can never equal.
bool FeatureFillClass::SkinsContactsMetalsMatch() const {
  return skins_ == settings_.nSkinFeatures && contacts_ == settings_.nContactFeatures &&
         metals_ == settings_.nMetalFeatures;
}
