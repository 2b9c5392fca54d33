#pragma once

// Devices for the optical solver tests: an ohmic silicon slab of one or two dimensions with full
// lumped skins on both surfaces, its optics filled into the settings' records as the readers leave
// them, the meshing and physics done, and the shipped n&k and AM1.5g tables of the build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "optics/OpticalSolverClass.h"
#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

inline std::string OpticalTablePath() { return std::string(KELVOR_BIN_DIR) + "/optical_data.h5"; }

// The silicon n&k tables, the transmission integral and the AM1.5g spectrum as the input loader
// fills them.
inline void LoadSiliconTables(SettingsClass& s) {
  const std::string table = OpticalTablePath();
  NkTable& nk = s.opticalSettings.bulkNk;
  const std::string group = "/nk/Si_Green08_Schinke2015/";
  const struct {
    std::string path;
    std::vector<double>& into;
  } datasets[] = {{group + "lambda", nk.alphaLambda},
                  {group + "lambda", nk.nLambda},
                  {group + "alpha", nk.alpha},
                  {group + "alpha300K", nk.alpha300K},
                  {group + "n", nk.n},
                  {group + "CTalpha", nk.CTalpha},
                  {group + "CTn", nk.CTn},
                  {"/TransmissionIntegral/aW", nk.transmissionIntegralAW},
                  {"/TransmissionIntegral/Y", nk.transmissionIntegralY},
                  {"/Spectra/AM1.5G_5nm/lambda", s.opticalSettings.frontSpectrum.x},
                  {"/Spectra/AM1.5G_5nm/I", s.opticalSettings.frontSpectrum.y}};
  for (const auto& dataset : datasets) {
    const ErrorClass read = ReadH5DatasetVector(table, dataset.path, dataset.into);
    ASSERT_FALSE(read.hasErrors) << dataset.path << ": " << FirstError(read);
  }
  s.opticalSettings.frontSpectrum.type = ProfileInput::kAM15g;
}

// A skin that lets every photon in, on a planar surface.
inline SkinFeatureSettings TransparentSkin(int plane, double depth) {
  SkinFeatureSettings skin = FullSkin(plane, depth);
  skin.text.type = ProfileInput::kConst;
  skin.text.constant = 1.0;
  skin.text.x = {0.0};
  skin.text.y = {1.0};
  skin.facetAngle = 0.0;
  return skin;
}

// An ohmic p-type slab `w` cm thick (and `wx` cm wide in two dimensions) with full skins of
// `skinDepth` cm on both surfaces, SkinFeature(1) on the front and SkinFeature(2) on the rear;
// lit from the front under the Text-Z model with AM1.5g, Z = 1 (no light trapping), at 295 K.
inline void Slab(SettingsClass& s, int dimensions, double w, double wx = 1.0, double skinDepth = 1e-5) {
  SetDomain(s, dimensions, w, wx);
  s.temperature = 295.0;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  s.electricalEnabled = true;
  s.illumination = true;
  s.skinFeatures = {TransparentSkin(FeatureGeometry::kFront, skinDepth),
                    TransparentSkin(FeatureGeometry::kRear, skinDepth)};
  s.skinFeatureIds = {1, 2};
  s.skinFeatures[0].groupName = "SkinFeature(1)";
  s.skinFeatures[1].groupName = "SkinFeature(2)";
  OpticalSettings& o = s.opticalSettings;
  o.generationModelType = OpticalSettings::kTextZ;
  o.frontEnabled = true;
  o.frontScale = 1.0;
  o.frontShape = OpticalSettings::kFull;
  o.frontZType = OpticalSettings::kZGlobalUser;
  o.frontZ.type = ProfileInput::kConst;
  o.frontZ.constant = 1.0;
  o.frontZ.x = {0.0};
  o.frontZ.y = {1.0};
  o.scaleGeneration = 1.0;
  ASSERT_NO_FATAL_FAILURE(LoadSiliconTables(s));
}

// Switches the slab to a defined generation lit from `side` (0 front, 1 rear).
inline void DefinedGeneration(SettingsClass& s, std::int32_t type, int side) {
  OpticalSettings& o = s.opticalSettings;
  o.generationModelType = OpticalSettings::kDefinedGeneration;
  o.definedGenerationType = type;
  o.illuminationSide = side;
  o.illuminationIntensity = 0.1;
}

inline ErrorClass MeshSlab(BulkMeshClass& mesh, SettingsClass& s) { return CreateAndAssign(mesh, s); }

// Creation, optical properties and the generation solve of a generation solver.
inline ErrorClass SolveGenerationOf(OpticalSolverClass& optics, MeshClass& mesh) {
  ErrorClass status = optics.CreateGeneration(mesh);
  if (status.hasErrors) return status;
  status.Merge(optics.SetOpticalProperties(mesh));
  if (status.hasErrors) return status;
  status.Merge(optics.SolveGeneration(mesh));
  return status;
}

// Meshes the slab and solves its generation, failing the calling test (call it inside
// ASSERT_NO_FATAL_FAILURE) on an error of either.
inline void MeshAndSolveGeneration(BulkMeshClass& mesh, SettingsClass& s, OpticalSolverClass& optics) {
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
}
