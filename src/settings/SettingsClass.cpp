#include "settings/SettingsClass.h"

#include "model/MaterialClass.h"

// Out of line, where MaterialClass is complete, so that the owning map can destroy its objects.
SettingsClass::SettingsClass() = default;

SettingsClass::~SettingsClass() {
  materials.clear();
  FreeFeatures();
}

void SettingsClass::FreeFeatures() {
  if (!featuresAllocated) return;
  // Each record owns what it loaded (its maps among them), so releasing the arrays releases all.
  skinFeatures.clear();
  contactFeatures.clear();
  metalFeatures.clear();
  padFeatures.clear();
  nSkinFeatures = 0;
  nContactFeatures = 0;
  nMetalFeatures = 0;
  nPadFeatures = 0;
  featuresAllocated = false;
}
