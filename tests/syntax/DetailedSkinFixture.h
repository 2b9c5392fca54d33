#pragma once

// Checks shared by the tests of the detailed-skin syntaxes.

#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsClass.h"

// The text of an entry, or "<absent>".
inline std::string EntryText(const SettingsClass& s, const std::string& key) {
  const auto entry = s.settings.find(key);
  return entry == s.settings.end() ? std::string("<absent>") : entry->second.text;
}

// The first skin has a user depth of `depthUm` in its record and its geometry entries, or, with
// `user` false, an automatic depth and no entries.
inline void ExpectFirstSkinDepth(SettingsClass& s, bool user, double depthUm) {
  const FeatureGeometry& g = s.skinFeatures[0].geometry;
  EXPECT_EQ(g.depthType == FeatureGeometry::kUserDepth, user);
  EXPECT_EQ(s.IsSet("SkinFeature(1).Geometry.DepthUser"), user);
  if (!user) return;
  EXPECT_NEAR(g.depthUser, depthUm * 1e-4, 1e-15);
  EXPECT_NEAR(s.settings["SkinFeature(1).Geometry.DepthUser"].number, depthUm, 1e-12);
  EXPECT_EQ(EntryText(s, "SkinFeature(1).Geometry.DepthType"), "user");
}
