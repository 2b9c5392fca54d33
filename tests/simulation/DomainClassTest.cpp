#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/PetscCheck.h"
#include "device/ElectricalModelSettings.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/MeshNodeLimit.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/RunContext.h"
#include "simulation/SweepFixture.h"

namespace {

// Every view and owner of a sweep point is empty after the tear-down.
void ExpectTornDown(const DomainClass& domain) {
  EXPECT_EQ(domain.mainMesh, nullptr);
  EXPECT_EQ(domain.ownedMainMesh, nullptr);
  EXPECT_EQ(domain.electricalSolver, nullptr);
  EXPECT_EQ(domain.ownedElectricalSolver, nullptr);
  EXPECT_TRUE(domain.domainMeshes.empty());
  EXPECT_TRUE(domain.domainSolvers.empty());
  EXPECT_TRUE(domain.skinSolverList.empty());
}

// Reads the shipped one-dimensional wafer with `extra` lines appended, as a run reads it.
void ReadWafer(SettingsClass& s, const std::vector<std::string>& extra = {}) {
  RunContext context;
  ASSERT_NO_FATAL_FAILURE(ReadExample(s, context, extra));
}

// The shipped one-dimensional wafer (180 um, quasi-neutral, a skin and a contact on each side),
// turned into a 2-D or 3-D device by the extra lines.
struct BulkCase {
  const char* name;
  std::vector<std::string> extra;
  int dimension;
  double cellArea;  // cm2
};

// Lateral devices: every feature covers its whole side, metals at one potential.
std::vector<std::string> Lateral(std::vector<std::string> lines) {
  for (const char* feature : {"SkinFeature(1)", "SkinFeature(2)", "ContactFeature(1)", "ContactFeature(2)",
                              "MetalFeature(1)", "MetalFeature(2)"}) {
    lines.push_back(std::string(feature) + ".Geometry.Shape = 'full';");
  }
  lines.emplace_back("Solver.Electrical.MetalModelType = 'constant-potential';");
  return lines;
}

const BulkCase kBulkCases[] = {
    {"1-D", {}, 1, 1.0},
    {"2-D", Lateral({"Domain.Dimensions = 2;", "Domain.Wx = 500;"}), 2, 0.05},
    {"3-D", Lateral({"Domain.Dimensions = 3;", "Domain.Wx = 500;", "Domain.Wy = 300;"}), 3, 0.05 * 0.03},
};

TEST(DomainClassMeshing, BulkDevicesAreMeshedAndTornDownAtEverySweepPoint) {
  for (const BulkCase& c : kBulkCases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ReadWafer(s, c.extra));
    s.electricalEnabled = false;  // the meshing alone, without solvers
    DomainClass domain;
    for (int point = 0; point < 3; ++point) {
      SCOPED_TRACE(point);
      const ErrorClass status = domain.MeshDomain(s);
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      ASSERT_NE(domain.mainMesh, nullptr);
      EXPECT_EQ(domain.mainMesh, domain.ownedMainMesh.get());
      EXPECT_EQ(domain.settings, &s);
      EXPECT_EQ(domain.mainMesh->meshKind, MeshClass::kBulkCell);
      EXPECT_EQ(domain.mainMesh->dimension, c.dimension);
      EXPECT_TRUE(domain.mainMesh->created);
      EXPECT_GT(domain.meshSize, 1);
      EXPECT_EQ(domain.meshSize, domain.mainMesh->nodeCount);
      EXPECT_NEAR(domain.cellArea, c.cellArea, 1e-12 * c.cellArea);
      EXPECT_EQ(domain.electricalSolver, nullptr);
      EXPECT_FALSE(domain.solversCreated);
      domain.Destroy();
      ExpectTornDown(domain);
    }
  }
}

// Memory that runs out in PETSc's own allocation (the factorisation of a solve) is reported with
// the mesh and the settings that sized it; the other lines stay as they are.
TEST(DomainClassMeshing, ExhaustedMemoryNamesTheMeshAndItsSettings) {
  const std::string remedy = "; reduce the domain or choose a coarser Bulk.Mesh.Quality";
  const std::string expected[] = {
      "the memory ran out while solving the mesh of {n} nodes (from Domain.Wz = 180 um with "
      "Bulk.Mesh.Quality "
      "'coarse')",
      "the memory ran out while solving the mesh of {n} nodes ({x} x {y}, from Domain.Wz = 180 um and "
      "Domain.Wx = 500 um with Bulk.Mesh.Quality 'coarse')",
      "the memory ran out while solving the mesh of {n} nodes ({x} x {y} x {z}, from Domain.Wz = 180 um, "
      "Domain.Wx = 500 um and Domain.Wy = 300 um with Bulk.Mesh.Quality 'coarse')",
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const BulkCase& c = kBulkCases[i];
    SCOPED_TRACE(c.name);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ReadWafer(s, c.extra));
    s.electricalEnabled = false;
    DomainClass domain;
    ASSERT_FALSE(domain.MeshDomain(s).hasErrors);
    const MeshClass& mesh = *domain.mainMesh;
    std::string text = expected[i] + remedy;
    for (const auto& [key, value] : {std::pair<std::string, int>{"{n}", mesh.nodeCount},
                                     {"{x}", mesh.nx},
                                     {"{y}", mesh.ny},
                                     {"{z}", mesh.nz}}) {
      const std::size_t at = text.find(key);
      if (at != std::string::npos) {
        text.replace(at, key.size(), value >= 1000 ? NodeCountText(value) : std::to_string(value));
      }
    }
    ErrorClass status;
    status.AddError(kOutOfMemory);
    status.AddError("SNESSolve: error code 10: PetscFreeSpaceGet (in PetscMallocAlign)");
    domain.NameMeshOfMemoryErrors(status);
    EXPECT_EQ(status.errors, (std::vector<std::string>{
                                 text, "SNESSolve: error code 10: PetscFreeSpaceGet (in PetscMallocAlign)"}));
    domain.Destroy();
  }
}

TEST(DomainClassMeshing, ProgressLinesFrameTheMeshing) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadWafer(s));
  s.electricalEnabled = false;
  DomainClass domain;
  domain.progress = true;
  testing::internal::CaptureStdout();
  const ErrorClass status = domain.MeshDomain(s);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const std::string finished =
      "meshing domain ... \nmeshing domain finished, mesh size = " + std::to_string(domain.meshSize) + " (";
  EXPECT_EQ(out.substr(0, finished.size()), finished);
  EXPECT_EQ(out.substr(out.size() - 4), " s)\n");
  domain.Destroy();
}

// The shipped one-dimensional detailed pn cell, as a run reads it. The detailed model runs on one
// process only: its solver refuses a distributed mesh, which makes the solver creation fail.
void ReadDetailedCell(SettingsClass& s) {
  const std::string assignment = "settingsfile='" KELVOR_SOURCE_DIR "/examples/DetailedPn1D.m'";
  const char* argv[] = {"kelvor3", assignment.c_str()};
  s.processIndex = 0;
  s.processCount = 1;
  ErrorClass status = s.ReadCommandLine(2, argv);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  status = s.ReadSettings(2, argv);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
}

TEST(DomainClassMeshing, SolverCreationFailureIsTornDownOnce) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadDetailedCell(s));
  DomainClass domain;
  domain.progress = false;
  domain.parallelMesh = true;
  domain.processRank = 0;
  const ErrorClass status = domain.MeshDomain(s);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(FirstError(status), "parallel mesh not supported in 1D");
  // The solver exists and is handed the run-wide flags; it works on the main mesh.
  ASSERT_NE(domain.electricalSolver, nullptr);
  EXPECT_EQ(domain.electricalSolver, domain.ownedElectricalSolver.get());
  EXPECT_EQ(domain.electricalSolver->mesh, domain.mainMesh);
  EXPECT_TRUE(domain.electricalSolver->parallelMesh);
  EXPECT_TRUE(domain.solversCreated);
  // The light optics of the point come after the solver and were never created: the tear-down,
  // by the domain and again by the sweep driver, has nothing to say about them.
  EXPECT_TRUE(domain.optics);
  EXPECT_FALSE(domain.generationOptics.created);
  testing::internal::CaptureStdout();
  domain.Destroy();
  domain.Destroy();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ExpectTornDown(domain);
}

// A solution type that re-meshes the point (the temperature coefficients) tears the domain down
// and meshes again; when that meshing fails inside a sweep, the sweep driver tears the same point
// down once more. Nothing may be released twice.
TEST(DomainClassMeshing, FailedRemeshingSurvivesTheDriversSecondTearDown) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadDetailedCell(s));
  DomainClass domain;
  s.electricalEnabled = false;
  ASSERT_FALSE(domain.MeshDomain(s).hasErrors);
  domain.Destroy();
  s.electricalEnabled = true;  // the re-meshing fails once the solver exists
  domain.parallelMesh = true;
  ASSERT_TRUE(domain.MeshDomain(s).hasErrors);
  domain.parallelMesh = false;
  domain.Destroy();
  domain.Destroy();
  ExpectTornDown(domain);
  // And the domain meshes again for the next point.
  s.electricalEnabled = false;
  EXPECT_FALSE(domain.MeshDomain(s).hasErrors);
  domain.Destroy();
}

TEST(DomainClassMeshing, TearDownBeforeAnyMeshingIsHarmless) {
  DomainClass domain;
  domain.Destroy();
  ExpectTornDown(domain);
}

// The switches of the point choose the objects: solvers, luminescence optics, generation optics.
TEST(DomainClassMeshing, SwitchesOfThePointChooseTheObjects) {
  struct Case {
    const char* name;
    bool electrical;
    bool illumination;
    bool luminescence;
    bool photonRecycling;
    const char* error;  // "" for a complete meshing
  };
  const Case cases[] = {
      {"mesh only", false, false, false, false, ""},
      {"solver", true, false, false, false, ""},
      {"luminescence", false, true, true, false, ""},
      {"photon recycling means luminescence", false, true, false, true, ""},
      {"generation", false, true, false, false, ""},
  };
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadWafer(s));
  DomainClass domain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.electricalEnabled = c.electrical;
    s.illumination = c.illumination;
    s.luminescence = c.luminescence;
    s.photonRecycling = c.photonRecycling;
    domain.generationStale = false;
    const ErrorClass status = domain.MeshDomain(s);
    EXPECT_EQ(status.hasErrors ? FirstError(status) : std::string(), c.error);
    EXPECT_EQ(domain.optics, c.illumination);
    EXPECT_EQ(domain.luminescence, c.luminescence || c.photonRecycling);
    EXPECT_EQ(domain.photonRecycling, c.photonRecycling);
    EXPECT_EQ(domain.electricalSolution, c.electrical);
    if (!status.hasErrors) {
      EXPECT_EQ(domain.luminescenceOptics.created, c.luminescence || c.photonRecycling);
      EXPECT_EQ(domain.generationOptics.created, c.illumination);
    }
    domain.Destroy();
    ExpectTornDown(domain);
  }
}

TEST(DomainClassMeshing, GenerationOpticsMarkTheGenerationStale) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadWafer(s));
  s.electricalEnabled = false;
  s.illumination = true;
  DomainClass domain;
  domain.progress = true;
  domain.qeMode = true;
  testing::internal::CaptureStdout();
  static_cast<void>(domain.MeshDomain(s));
  static_cast<void>(testing::internal::GetCapturedStdout());
  EXPECT_TRUE(domain.generationStale);
  EXPECT_FALSE(domain.qeMode);
  EXPECT_TRUE(domain.generationOptics.verbose);
  domain.Destroy();
}

TEST(DomainClassMeshing, CloudPreparationCreatesTheMeshOnly) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(ReadWafer(s));
  s.cloudPreparation = true;
  s.illumination = true;  // neither solvers nor optics in this mode
  DomainClass domain;
  const ErrorClass status = domain.MeshDomain(s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ASSERT_NE(domain.mainMesh, nullptr);
  EXPECT_GT(domain.meshSize, 1);
  EXPECT_EQ(domain.electricalSolver, nullptr);
  EXPECT_FALSE(domain.generationStale);
  domain.Destroy();
  ExpectTornDown(domain);
}

// A "semiconductor skin" device: the 1-based feature indices of the skin solution types.
TEST(DomainClassMeshing, SkinDeviceFeatureIndicesAreChecked) {
  struct Case {
    int skin;
    int contact;
    int metal;
    const char* error;
  };
  // The settings name two skin features but hold no feature records: the skin solver refuses
  // to mesh what the settings do not describe.
  const char* const pending = "internal: a SkinSolver needs the index of a skin feature of the settings";
  const Case cases[] = {
      {2, 1, 1, pending},  // the largest indices are accepted
      {2, 0, 0, pending},  // no contact, no metal
      {3, 0, 0, "'Solver.Skin.iSkinFeature' is larger than the largest SkinFeature index"},
      {0, 0, 0, "'Solver.Skin.iSkinFeature' must name a SkinFeature (1 or more)"},
      {-1, 0, 0, "'Solver.Skin.iSkinFeature' must name a SkinFeature (1 or more)"},
      {1, 2, 0, "'Solver.Skin.iContactFeature' is larger than the largest ContactFeature index"},
      {1, -1, 0, "'Solver.Skin.iContactFeature' must be 0 (no contact) or a ContactFeature index"},
      {1, 1, 2, "'Solver.Skin.iMetalFeature' is larger than the largest MetalFeature index"},
      {1, 1, -2, "'Solver.Skin.iMetalFeature' must be 0 (no metal) or a MetalFeature index"},
      // The skin index is checked first.
      {3, 2, 2, "'Solver.Skin.iSkinFeature' is larger than the largest SkinFeature index"},
  };
  SettingsClass s;
  s.deviceType = SolverSettings::kSemiconductorSkin;
  s.electricalEnabled = true;
  s.nSkinFeatures = 2;
  s.nContactFeatures = 1;
  s.nMetalFeatures = 1;
  DomainClass domain;
  domain.parallelMesh = true;
  domain.communicatorChoice = true;
  domain.processRank = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.skin) + " " + std::to_string(c.contact) + " " + std::to_string(c.metal));
    s.skinFeatureIndex = c.skin;
    s.skinContactIndex = c.contact;
    s.skinMetalIndex = c.metal;
    const ErrorClass status = domain.MeshDomain(s);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(status.errors.size(), 1U);
    EXPECT_EQ(FirstError(status), c.error);
    // Nothing but the embedded skin solver is used by a skin device.
    EXPECT_EQ(domain.mainMesh, nullptr);
    EXPECT_EQ(domain.ownedMainMesh, nullptr);
    EXPECT_TRUE(domain.skinDomain.solverParallelMesh);
    EXPECT_TRUE(domain.skinDomain.solverCommunicatorFlag);
    domain.Destroy();
    ExpectTornDown(domain);
  }
}

// The detailed model meshes a detailed one-dimensional cell instead of a bulk mesh; a cell
// without its skins is refused by that mesh, and the tear-down releases it.
TEST(DomainClassMeshing, DetailedModelMeshesADetailedCell) {
  SettingsClass s;
  s.deviceType = SolverSettings::kSemiconductorDevice;
  s.bulkCarrierTransport = ElectricalModelSettings::kFullSemicon;
  s.electricalEnabled = true;
  DomainClass domain;
  domain.cellArea = 0.5;
  const ErrorClass status = domain.MeshDomain(s);
  EXPECT_EQ(FirstError(status), "couldn't mesh 1D detailed cell, front or rear SkinFeauture missing");
  ASSERT_NE(domain.mainMesh, nullptr);
  EXPECT_NE(dynamic_cast<DetailedMeshClass*>(domain.mainMesh), nullptr);
  EXPECT_DOUBLE_EQ(domain.cellArea, 1.0);
  EXPECT_EQ(domain.electricalSolver, nullptr);
  domain.Destroy();
  ExpectTornDown(domain);
}

}  // namespace

namespace {

// The combinations (skin, contact, metal; -1 none) of the coupled examples' detailed emitter.
struct CoupledCase {
  const char* example;
  std::vector<std::array<int, 3>> combinations;  // one skin solver each, in creation order
};

}  // namespace

TEST(DomainClassMeshing, CoupledSkinsGetOneSolverPerCombinationListedOnceForTheOptics) {
  const std::vector<CoupledCase> cases = {
      {"CoupledEmitter1D", {{0, 0, 0}}},
      {"CoupledEmitter2D", {{0, -1, -1}, {0, 0, 0}}},
  };
  for (const CoupledCase& c : cases) {
    SCOPED_TRACE(c.example);
    SettingsClass s;
    RunContext context;
    ASSERT_NO_FATAL_FAILURE(ReadExample(s, context, {}, c.example));
    ASSERT_TRUE(s.multiscaleSkin);
    DomainClass domain;
    const ErrorClass status = domain.MeshDomain(s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    ASSERT_EQ(domain.skinSolverList.size(), c.combinations.size());
    for (std::size_t k = 0; k < c.combinations.size(); ++k) {
      const std::array<int, 3>& t = c.combinations[k];
      SkinSolverClass* solver = domain.skinSolverTable.At(t[0], t[1], t[2]);
      EXPECT_EQ(solver, domain.skinSolverList[k].get());
      EXPECT_TRUE(solver->created);
      EXPECT_EQ(solver->couplingMode, SkinSolverClass::kInjectionDependentCoupling);
      EXPECT_EQ(solver->contactIndex, t[1]);
      EXPECT_TRUE(solver->listedForOptics);
      EXPECT_EQ(solver->generationOptics, &domain.generationOptics);
    }
    // The bulk reaches the solvers through the domain's table; the optics hold each once.
    const auto* bulk = dynamic_cast<const BulkMeshClass*>(domain.mainMesh);
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->skinSolvers, &domain.skinSolverTable);
    // One entry per skin feature: the detailed emitter's solvers, none for the lumped rear skins.
    ASSERT_EQ(domain.generationOptics.skinSolvers.size(), s.skinFeatures.size());
    EXPECT_EQ(domain.generationOptics.skinSolvers[0].size(), c.combinations.size());
    for (std::size_t k = 1; k < s.skinFeatures.size(); ++k)
      EXPECT_TRUE(domain.generationOptics.skinSolvers[k].empty());
    domain.Destroy();
    ExpectTornDown(domain);
  }
}
