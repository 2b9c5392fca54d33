#pragma once

#include <string>

#include "settings/ContactFeatureSettings.h"
#include "settings/MetalFeatureSettings.h"
#include "settings/SkinFeatureSettings.h"

class SettingsClass;

// Hands out the records of the feature arrays in the order a simplified syntax builds its
// features: the k-th feature of a kind built goes to index k - 1, whose feature number is k. It
// counts every feature asked for, also past the end of an array that was counted too short (it
// then hands out no record), so that the translator's final check can compare what it built
// with what it counted. It points into the arrays of the settings object, which must outlive it
// and keep its arrays while it is used.
class FeatureFillClass {
 public:
  explicit FeatureFillClass(SettingsClass& settings) : settings_(settings) {}

  // The next record of its kind and its index in the array, or nullptr past the array's end.
  SkinFeatureSettings* NextSkin(int& index);
  ContactFeatureSettings* NextContact(int& index);
  MetalFeatureSettings* NextMetal(int& index);
  MetalFeatureSettings* NextPad(int& index);
  // The next metal or pad, filled: name, place, polarity, sheet resistance (metals), contact
  // resistivity (pads) and shading; no sheet-resistance map. nullptr past the array's end.
  MetalFeatureSettings* FillMetal(int& index, const std::string& name, const FeatureGeometry& geometry,
                                  int polarity, double rsheet, double shading);
  MetalFeatureSettings* FillPad(const std::string& name, const FeatureGeometry& geometry, int polarity,
                                double contactResistivity, double shading);

  int skins() const { return skins_; }
  int contacts() const { return contacts_; }
  int metals() const { return metals_; }
  int pads() const { return pads_; }
  // The skins, contacts and metals built are exactly the counted ones.
  bool SkinsContactsMetalsMatch() const;

 private:
  SettingsClass& settings_;
  int skins_ = 0;
  int contacts_ = 0;
  int metals_ = 0;
  int pads_ = 0;
};
