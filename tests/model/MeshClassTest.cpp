/*
 * Checks the behaviour that MeshClass gives to every mesh built on it, through a minimal derived
 * class. The central path is the life cycle: dimensions and a settings pointer are set first,
 * Create allocates the generation arrays, ScaleGeneration changes them, and Destroy releases them
 * and resets switches. The `created` flag guards this cycle, so a second Create or a Destroy
 * without Create is refused and leaves the data alone. The remaining tests cover the initial
 * values, the base answers of operations a derived mesh may override, and deletion through a base
 * pointer.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "model/MeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// The smallest concrete mesh: the four operations every mesh must implement, doing nothing.
// `destroyed` reports the run of its destructor.
class PlainMesh : public MeshClass {
 public:
  // The flag is borrowed and written in the destructor, so it must outlive the mesh. Null, the
  // default, means that nothing is reported.
  explicit PlainMesh(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~PlainMesh() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  ErrorClass AssignPhysics() override { return ErrorClass(); }
  ErrorClass ExportGeometry(ResultsClass&) override { return ErrorClass(); }
  // Forwards to the base release, so it returns the base's error when the mesh was not created.
  ErrorClass DestroyMesh() override { return Destroy(); }
  void GetCombinationFeatures(int, int& frontSkin, int& rearSkin, int& frontSlot,
                              int& rearSlot) const override {
    // All four outputs are written whatever combination is asked for, so a caller never reads an
    // unset index.
    frontSkin = rearSkin = frontSlot = rearSlot = -1;
  }

 private:
  bool* destroyed_ = nullptr;
};

// A 3 x 2 x 4 mesh (nx, ny, nz) on the given settings.
void Size(MeshClass& mesh, SettingsClass& settings) {
  // Must run before Create, which takes the array shape from these dimensions and refuses a null
  // settings pointer. The mesh keeps only the pointer, so the settings object has to outlive its
  // use. The product 3 * 2 * 4 gives the 24 nodes expected in the tests below, and three different
  // dimensions reveal a swapped axis.
  mesh.settings = &settings;
  mesh.nx = 3;
  mesh.ny = 2;
  mesh.nz = 4;
}

TEST(MeshClass, FreshMeshHasTheDocumentedDefaults) {
  const PlainMesh mesh;
  EXPECT_EQ(mesh.tolerance, 1e-8);
  EXPECT_EQ(mesh.rearSkinCount, 1);
  EXPECT_EQ(mesh.frontSkinCount, 1);
  EXPECT_EQ(mesh.combinationCount, 1);
  EXPECT_EQ(mesh.continuationLimit, 500.0);
  EXPECT_EQ(mesh.continuationFloor, 5e-13);
  EXPECT_EQ(mesh.snesIteration, -1);
  EXPECT_EQ(mesh.continuationStep, -1);
  EXPECT_EQ(mesh.continuationSteps, 8);
  EXPECT_EQ(mesh.continuationIterations, 1);
  EXPECT_EQ(mesh.totalGeneration, 0.0);
  EXPECT_EQ(mesh.settings, nullptr);
  EXPECT_EQ(mesh.snes, nullptr);
  const bool switches[] = {mesh.created,        mesh.continuation,        mesh.rampIonCharge,
                           mesh.ionTransport,   mesh.frozenIons,          mesh.trapping,
                           mesh.transient,      mesh.poissonOnly,         mesh.steadyStateTraps,
                           mesh.reducedDamping, mesh.nodeDependentPhysics};
  for (const bool on : switches) EXPECT_FALSE(on);
}

// The mesh is neither sized nor created here, so these calls must cope without arrays and without
// a settings pointer in the mesh.
TEST(MeshClass, BaseOperationsAnswerHarmlesslyOrWithTheirInternalFault) {
  PlainMesh mesh;
  SettingsClass settings;
  ResultsClass results;
  struct Case {
    const char* operation;
    ErrorClass status;
    const char* error;  // "" for an empty status
  };
  // The operations run while this array is being filled, in row order and on the same mesh; the
  // loop afterwards only inspects the stored statuses.
  const Case cases[] = {
      {"CreateDetailedSkin", mesh.CreateDetailedSkin(settings, 0, -1, -1), ""},
      {"CreateCell", mesh.CreateCell(settings), ""},
      {"CreateDetailedCell", mesh.CreateDetailedCell(settings),
       "internal: creating detailed cell on BulkMesh"},
      {"SetTopBoundary", mesh.SetTopBoundary(1, 0), "internal: using SetTopBoundary on BulkMesh"},
      {"RemeshDepth", mesh.RemeshDepth(), ""},
      {"ExportLateralGrid", mesh.ExportLateralGrid(results), ""},
      {"SetBoundaryValue", mesh.SetBoundaryValue(3, 7, 0.5, 1), ""},
      {"SetBoundaryValuePair", mesh.SetBoundaryValuePair(3, 7, 0.5, 0.25, 0), ""},
      {"AccumulateBoundaryValue", mesh.AccumulateBoundaryValue(3, 7, 0.5, 2.0, 1, 0), ""},
      {"InitConductivityStore", mesh.InitConductivityStore(4, 4, 4),
       "internal: storing conductivities not supported by detailed mesh type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(FirstError(c.status), c.error);
    // The count separates one reported fault from several, which the first error text alone would
    // not show.
    EXPECT_EQ(c.status.nErrors, std::string(c.error).empty() ? 0 : 1);
    EXPECT_FALSE(c.status.hasWarnings);
  }
  // Queries of any indices on a mesh without planes.
  EXPECT_EQ(mesh.GetSurfaceCombination(5, 9), 0);
  EXPECT_EQ(mesh.GetBoundaryValue(5, 9, 1), 0.0);
  // These calls return no status, so the mesh's own status and its `created` flag are checked
  // afterwards instead.
  mesh.StoreConductivities(0, 0, 0, 0, 0, 0);
  mesh.RestoreConductivities(0, 0, 0, 0, 0, 0);
  mesh.FreeConductivityStore();
  EXPECT_FALSE(mesh.status.hasErrors);
  EXPECT_FALSE(mesh.created);
}

TEST(MeshClass, CreateAllocatesZeroGenerationAndTakesTheTimeout) {
  struct Case {
    bool luminescence;
    const char* why;
  };
  const Case cases[] = {{false, "no splitting map without luminescence"},
                        {true, "the splitting map of the same shape with luminescence"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    settings.luminescence = c.luminescence;
    settings.timeout = 42.0;
    PlainMesh mesh;
    Size(mesh, settings);
    // Set beforehand so that the false expected after Create proves a reset and not just the
    // default.
    mesh.transient = true;
    const ErrorClass status = mesh.Create();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_TRUE(mesh.created);
    EXPECT_FALSE(mesh.transient);
    EXPECT_EQ(mesh.timeout, 42.0);
    // [iz][iy][ix]: Z outer, Y middle, X inner.
    EXPECT_EQ(mesh.generation.Outer(), 4);
    EXPECT_EQ(mesh.generation.Middle(), 2);
    EXPECT_EQ(mesh.generation.Inner(), 3);
    // Data() gives the nodes as one flat block, so a single loop reaches all 24.
    for (std::size_t i = 0; i < mesh.generation.Size(); ++i) EXPECT_EQ(mesh.generation.Data()[i], 0.0);
    // 4 * 2 * 3 = 24 with luminescence; without it the map stays unallocated.
    EXPECT_EQ(mesh.splittingMap.Size(), c.luminescence ? std::size_t{24} : std::size_t{0});
  }
}

TEST(MeshClass, SecondCreateIsRefusedOnceAndKeepsTheArrays) {
  SettingsClass settings;
  PlainMesh mesh;
  Size(mesh, settings);
  ASSERT_FALSE(mesh.Create().hasErrors);
  // The last node in each direction: iz = 3 of 4, iy = 1 of 2, ix = 2 of 3. A marker different
  // from the initial zero shows whether the refused call cleared the array.
  mesh.generation[3][1][2] = 7.0;
  // The address is kept as well, because a new block with copied contents would pass a comparison
  // of values.
  const double* const block = mesh.generation.Data();
  const ErrorClass status = mesh.Create();
  EXPECT_EQ(status.nErrors, 1);
  EXPECT_EQ(FirstError(status), "internal: trying to create already created MeshClass");
  EXPECT_TRUE(mesh.created);
  // The refused call neither replaced nor cleared the generation of the created mesh.
  EXPECT_EQ(mesh.generation.Data(), block);
  EXPECT_EQ(mesh.generation[3][1][2], 7.0);
}

// The settings check comes before `created` is set, so the refused mesh still counts as not
// created.
TEST(MeshClass, CreateWithoutSettingsIsAnInternalFault) {
  PlainMesh mesh;
  const ErrorClass status = mesh.Create();
  EXPECT_EQ(FirstError(status), "internal: MeshClass::Create needs the settings of the run");
  EXPECT_FALSE(mesh.created);
}

TEST(MeshClass, DestroyReleasesAndClearsTheSwitchesOnlyOnce) {
  SettingsClass settings;
  settings.luminescence = true;
  PlainMesh mesh;
  Size(mesh, settings);
  ASSERT_FALSE(mesh.Create().hasErrors);
  // All of these are false on a fresh mesh, so they are switched on first; otherwise the checks
  // after Destroy would pass even if it cleared nothing.
  mesh.ionTransport = mesh.frozenIons = mesh.transient = mesh.poissonOnly = mesh.continuation = true;
  mesh.nodeDependentPhysics = true;
  mesh.sideFlags = {true, true, true, true};
  mesh.trapping = true;  // not an equation switch that Destroy clears
  const ErrorClass first = mesh.Destroy();
  EXPECT_FALSE(first.hasErrors);
  EXPECT_FALSE(mesh.created);
  EXPECT_TRUE(mesh.generation.Empty());
  EXPECT_TRUE(mesh.splittingMap.Empty());
  const bool cleared[] = {mesh.ionTransport, mesh.frozenIons,           mesh.transient,    mesh.poissonOnly,
                          mesh.continuation, mesh.nodeDependentPhysics, mesh.sideFlags[0], mesh.sideFlags[1],
                          mesh.sideFlags[2], mesh.sideFlags[3]};
  for (const bool on : cleared) EXPECT_FALSE(on);
  EXPECT_TRUE(mesh.trapping);
  // The first call reset `created`, so this one is refused in the same way as on a mesh that was
  // never created.
  const ErrorClass second = mesh.Destroy();
  EXPECT_EQ(second.nErrors, 1);
  EXPECT_EQ(FirstError(second), "internal: trying to destroy non-created MeshClass");
}

TEST(MeshClass, DestroyBeforeCreateFreesNothing) {
  SettingsClass settings;
  PlainMesh mesh;
  Size(mesh, settings);
  // Filled by hand without Create, so `created` is still false. Destroy has to decide by that flag
  // and not by whether the array holds data: all 24 values and the continuation switch must
  // survive.
  mesh.generation = Array3D<double>(3, 2, 4, 1.5);
  mesh.continuation = true;
  const ErrorClass status = mesh.Destroy();
  EXPECT_EQ(FirstError(status), "internal: trying to destroy non-created MeshClass");
  EXPECT_EQ(mesh.generation.Size(), std::size_t{24});
  EXPECT_TRUE(mesh.continuation);
}

TEST(MeshClass, CreateAfterDestroyStartsAgain) {
  SettingsClass settings;
  PlainMesh mesh;
  Size(mesh, settings);
  ASSERT_FALSE(mesh.Create().hasErrors);
  ASSERT_FALSE(mesh.Destroy().hasErrors);
  // Size is not called again: the dimensions and the settings pointer survive Destroy, and the
  // cleared `created` flag is what lets Create run a second time.
  const ErrorClass again = mesh.Create();
  EXPECT_FALSE(again.hasErrors) << FirstError(again);
  EXPECT_TRUE(mesh.created);
  EXPECT_EQ(mesh.generation.Size(), std::size_t{24});
}

TEST(MeshClass, ScaleGenerationScalesEveryNodeAndTheTotal) {
  struct Case {
    double factor;
  };
  const Case cases[] = {{0.5}, {1.0}, {0.0}, {3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    SettingsClass settings;
    PlainMesh mesh;
    Size(mesh, settings);
    ASSERT_FALSE(mesh.Create().hasErrors);
    // The nodes get the distinct, non-zero values 1 to 24, so a node that is skipped or scaled
    // twice shows up. With factor 0.5 the last one goes from 24 to 12.
    for (std::size_t i = 0; i < mesh.generation.Size(); ++i)
      mesh.generation.Data()[i] = 1.0 + static_cast<double>(i);
    // Deliberately unrelated to the node sum, which is 300: the total must be multiplied by the
    // factor and not summed again from the nodes.
    mesh.totalGeneration = 0.04;
    const ErrorClass status = mesh.ScaleGeneration(c.factor);
    EXPECT_FALSE(status.hasErrors);
    EXPECT_FALSE(status.hasWarnings);
    // Exact equality holds because the expected value is the same single product of the same two
    // doubles.
    for (std::size_t i = 0; i < mesh.generation.Size(); ++i)
      EXPECT_EQ(mesh.generation.Data()[i], (1.0 + static_cast<double>(i)) * c.factor);
    EXPECT_EQ(mesh.totalGeneration, 0.04 * c.factor);
  }
}

// Owners may hold a mesh as MeshClass, so the base destructor has to be virtual; otherwise
// deleting a derived mesh through it would be undefined behaviour.
TEST(MeshClass, DeletingThroughTheInterfaceRunsTheDerivedDestructor) {
  bool destroyed = false;
  std::unique_ptr<MeshClass> mesh = std::make_unique<PlainMesh>(&destroyed);
  // Deletes the mesh now, since at the end of the scope the destructor would run only after the
  // flag had been checked.
  mesh.reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
