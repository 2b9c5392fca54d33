#pragma once

// The dark quasi-neutral bulk cell of the solver tests, in two or three dimensions: a front skin
// with a finger, a rear skin with full-area metal.

#include <gtest/gtest.h>

#include "electrical/ElectricalSolverFixture.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

// A two-dimensional quasi-neutral cell: 180 um of p-type bulk (NA = 1e16 cm-3, fixed lifetime)
// with an n-type front skin contacted by a finger at the west side and a fully contacted p-type
// rear skin.
inline void DarkBulkCell(SettingsClass& s) {
  SetDomain(s, 2, 0.018, 0.05);
  s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
          "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;",
          "Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
          "Bulk.Electrical.Recombination.FixedLifetime = 300;"}));
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstMessage(materials);
  s.electricalEnabled = true;
  FeatureGeometry finger = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  finger.sizeX = 0.005;
  finger.positionX = 0.0;
  finger.sizeY = 10.0;
  finger.positionY = 0.0;
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 1e-14, 1e-12),
      LumpedSkin(FeatureGeometry::kRear, 2e-4, LumpedSkinElectricalSettings::kPType, 50.0, 2e-14, 5e-13)};
  s.contactFeatures = {ContactOn(finger),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  s.contactFeatures[0].type.ohmicResistivity = 1e-3;
  s.contactFeatures[1].type.ohmicResistivity = 2e-3;
  s.metalFeatures = {MetalOn(finger), MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull),
                                              MetalFeatureSettings::kPType)};
}

// The same cell in three dimensions, 300 um deep in Z. With `metalNodes` the metal is solved by
// finite differences as in the shipped 3-D example: each surface then has a metal node as well
// as its skin node along every depth line, the metals carry the example's sheet resistances
// (finger 4 mohm/sq, rear 1 mohm/sq), and each metal leaves the cell through a pad over its
// whole area (1e-4 ohm cm2, as in the example).
inline void DarkBulkCell3D(SettingsClass& s, bool metalNodes) {
  ASSERT_NO_FATAL_FAILURE(DarkBulkCell(s));
  s.dimensions = 3;
  s.wy = 0.03;
  if (!metalNodes) return;
  s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
  s.metalFeatures[0].rsheet = 0.004;
  s.metalFeatures[1].rsheet = 0.001;
  s.padFeatures = s.metalFeatures;
  for (MetalFeatureSettings& pad : s.padFeatures) pad.contactResistivity = 1e-4;
}
