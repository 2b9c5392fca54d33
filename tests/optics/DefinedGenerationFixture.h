#pragma once

// The optics slab under a defined-generation profile, read by the generic reader as a run reads
// it, and the generation the optics then give it.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

constexpr double kProfileSlabW = 0.018;  // cm, a 180 um wafer
inline const std::string kGenerationPrefix = "Optical.DefinedGeneration.Profile";

// The slab lit from `side` (0 front, 1 rear) by the profile of `lines`, a rate or cumulative.
inline ErrorClass ReadProfileGeneration(SettingsClass& s, int side, bool cumulative,
                                        const std::vector<std::string>& lines) {
  Slab(s, 1, kProfileSlabW, 1.0, 1e-4);
  s.solutionType = SolverSettings::kLightJV;
  ParseLines(
      s,
      {"Optical.GenerationModelType = 'defined-generation';", "Optical.DefinedGeneration.Type = 'profile';",
       std::string("Optical.DefinedGeneration.IlluminationSide = '") + (side == 0 ? "front" : "rear") + "';",
       kGenerationPrefix + ".Cumulative = " + (cumulative ? "1" : "0") + ";",
       "Optical.ScaleGeneration = 1;"});
  ParseLines(s, lines);
  ErrorClass status = s.ReadDataFileSettings();
  if (status.hasErrors) return status;
  status.Merge(s.ReadOpticalSettings());
  return status;
}

// The generation of the slab, per cm2 and second, is `total` and makes the current q times it; no
// layer gets less than nothing, and the layers wholly deeper than `end` cm below the lit surface
// get nothing.
inline void ExpectProfileGeneration(SettingsClass& s, double total, double end = kProfileSlabW) {
  BulkMeshClass mesh;
  OpticalSolverClass optics;
  ASSERT_NO_FATAL_FAILURE(MeshAndSolveGeneration(mesh, s, optics));
  const bool front = s.opticalSettings.illuminationSide == OpticalSettings::kFront;
  const double* profile = front ? optics.frontProfiles[0] : optics.rearProfiles[0];
  double sum = 0.0;
  int beyond = 0;
  for (int i = 0; i < mesh.nx; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    EXPECT_GE(profile[i], 0.0) << "node " << i;
    sum += profile[i];
    // The skin nodes at both ends and their neighbours take the skins' depths instead.
    const double shallow = front ? kProfileSlabW - mesh.xFace[k + 1] : mesh.xFace[k];
    if (i >= 2 && i + 2 < mesh.nx && shallow > end) {
      EXPECT_EQ(profile[i], 0.0) << "node " << i << " at " << shallow * 1e4 << " um";
      ++beyond;
    }
  }
  if (end < kProfileSlabW) {
    EXPECT_GT(beyond, 0);
  }
  EXPECT_NEAR(sum, total, 1e-9 * total);
  EXPECT_NEAR(optics.jgen, kElementaryCharge * total, 1e-9 * kElementaryCharge * total);
  optics.Destroy();
}
