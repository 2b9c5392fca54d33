#pragma once

#include <string>

#include "settings/ContactTypeSettings.h"
#include "settings/FeatureGeometry.h"

// One contact feature: where a contact touches the device and how current crosses it. Its ohmic
// resistivity is that of its type record (-1 there takes the resistivity of the skin under the
// contact).
struct ContactFeatureSettings {
  std::string name;          // feature name
  FeatureGeometry geometry;  // where the contact lies
  ContactTypeSettings type;  // contact type and its resistivity or tunnelling data
};
