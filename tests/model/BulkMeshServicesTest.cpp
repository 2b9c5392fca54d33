#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// A one-dimensional p-type quasi-neutral cell 180 um thick with full skins, contacts and metals
// on both surfaces (n-type front, p-type rear); `metalNodes` solves the metals by finite
// differences, which gives both surfaces a metal node and needs pads.
void OneDimensionalCell(SettingsClass& s, bool metalNodes) {
  SetDomain(s, 1, 0.018);
  s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
          "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;",
          "Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
          "Bulk.Electrical.Recombination.FixedLifetime = 300;"}));
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstError(materials);
  s.electricalEnabled = true;
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 80.0, 2e-14, 2e-14),
      LumpedSkin(FeatureGeometry::kRear, 2e-4, LumpedSkinElectricalSettings::kPType, 80.0, 3e-14, 3e-14)};
  s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull)),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  s.contactFeatures[0].type.ohmicResistivity = 1e-3;
  s.contactFeatures[1].type.ohmicResistivity = 1e-3;
  s.metalFeatures = {
      MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull)),
      MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
  if (metalNodes) {
    s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
    s.metalFeatures[0].rsheet = 0.01;
    s.metalFeatures[1].rsheet = 0.02;
    s.padFeatures = s.metalFeatures;
  }
}

TEST(BulkMeshServices, RemeshTakesTheAreaWeightedMeanSkinDepth) {
  // An ohmic 2-D bar whose front is covered half by a skin 1 um deep and half by one 3 um deep.
  SettingsClass s;
  SetDomain(s, 2, 0.018, 0.04);
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  s.electricalEnabled = true;
  SkinFeatureSettings west = FullSkin(FeatureGeometry::kFront, 1e-4);
  west.geometry.shape = FeatureGeometry::kRectangle;
  west.geometry.sizeX = 0.04;
  west.geometry.positionX = 0.0;
  west.geometry.sizeY = 10.0;
  SkinFeatureSettings east = west;
  east.geometry.positionX = 0.04;
  east.geometry.depthUser = 3e-4;
  s.skinFeatures = {west, east};
  BulkMeshClass mesh;
  const ErrorClass assigned = CreateAndAssign(mesh, s);
  ASSERT_FALSE(assigned.hasErrors) << FirstError(assigned);
  ASSERT_EQ(mesh.frontSkinArea.size(), 2U);
  EXPECT_NEAR(mesh.frontSkinArea[0], 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(mesh.front.skinDepth, 3e-4);
  const ErrorClass remeshed = mesh.RemeshDepth();
  ASSERT_FALSE(remeshed.hasErrors) << FirstError(remeshed);
  EXPECT_NEAR(mesh.front.skinDepth, 2e-4, 1e-15);
  // The front skin node is the last depth node (no metal node) and as wide as the mean depth.
  ASSERT_EQ(static_cast<int>(mesh.cellWidthX.size()), mesh.nx);
  EXPECT_NEAR(mesh.cellWidthX.back(), 2e-4, 1e-15);
  EXPECT_NEAR(mesh.x.back(), 0.018 - 1e-4, 1e-12);
  EXPECT_NEAR(Sum(mesh.controlWidthX), 0.018, 1e-9);
  EXPECT_EQ(mesh.nodeCount, mesh.nx * mesh.ny * mesh.nz);
  // Everything per node follows the new depth axis, the generation of the optics included.
  EXPECT_EQ(mesh.north.plane.RowLength(), mesh.nx);
  EXPECT_EQ(mesh.east.plane.RowLength(), mesh.nx);
  EXPECT_EQ(mesh.nodeVolume.Inner(), mesh.nx);
  EXPECT_EQ(mesh.generation.Inner(), mesh.nx);
  EXPECT_EQ(mesh.generation.Middle(), mesh.ny);
  // The front and rear planes keep their elements until the next physics assignment.
  EXPECT_EQ(mesh.front.plane[0][mesh.ny - 1].skin, 1);
  const ErrorClass again = mesh.AssignPhysics();
  EXPECT_FALSE(again.hasErrors) << FirstError(again);
  EXPECT_EQ(mesh.front.plane[0][0].skin, 0);
}

TEST(BulkMeshServices, AccessorsWriteTheFrontAndRearElements) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, false));
  BulkMeshClass mesh;
  const ErrorClass assigned = CreateAndAssign(mesh, s);
  ASSERT_FALSE(assigned.hasErrors) << FirstError(assigned);
  BoundaryElement& front = mesh.front.plane[0][0];
  BoundaryElement& rear = mesh.rear.plane[0][0];
  // A weighted mean of the collection efficiency: (0.8 x 1 + 0.4 x 3) / 4.
  EXPECT_FALSE(mesh.AccumulateBoundaryValue(0, 0, 0.8, 1.0, 0, 0).hasErrors);
  EXPECT_FALSE(mesh.AccumulateBoundaryValue(0, 0, 0.4, 3.0, 1, 0).hasErrors);
  EXPECT_DOUBLE_EQ(front.collectionEfficiency, 0.5);
  EXPECT_DOUBLE_EQ(front.accumulatedWeight, 4.0);
  EXPECT_DOUBLE_EQ(rear.collectionEfficiency, 1.0);
  EXPECT_FALSE(mesh.AccumulateBoundaryValue(0, 0, 0.3, 2.0, 0, 1).hasErrors);
  EXPECT_DOUBLE_EQ(rear.collectionEfficiency, 0.3);
  EXPECT_DOUBLE_EQ(rear.accumulatedWeight, 2.0);

  EXPECT_FALSE(mesh.SetBoundaryValue(0, 0, 0.25, 1).hasErrors);
  EXPECT_FALSE(mesh.SetBoundaryValue(0, 0, 0.75, 0).hasErrors);
  EXPECT_FALSE(mesh.SetBoundaryValuePair(0, 0, 0.1, 0.2, 1).hasErrors);
  EXPECT_FALSE(mesh.SetBoundaryValuePair(0, 0, 0.3, 0.4, 0).hasErrors);
  struct Case {
    const char* name;
    double actual;
    double expected;
  };
  const Case cases[] = {
      {"front value B", front.opticalValueB, 0.25},
      {"rear value B", rear.opticalValueB, 0.25},
      {"front value A", front.opticalValueA, 0.75},
      {"rear value A", rear.opticalValueA, 0.75},
      {"front pair A", front.opticalPairA, 0.1},
      {"rear pair A", rear.opticalPairA, 0.2},
      {"front pair B", front.opticalPairB, 0.3},
      {"rear pair B", rear.opticalPairB, 0.4},
      {"front depth", mesh.GetBoundaryValue(0, 0, 0), 1e-4},
      {"rear depth", mesh.GetBoundaryValue(0, 0, 1), 2e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.actual, c.expected);
  }
  // Without metal nodes the skin contact state counts: n-type front metal to the internal
  // terminal, p-type rear metal to ground.
  EXPECT_EQ(mesh.GetContactState(0, 0, 0), BoundaryElement::kInternalTerminal);
  EXPECT_EQ(mesh.GetContactState(0, 0, 1), BoundaryElement::kGroundedTerminal);
}

TEST(BulkMeshServices, MetalNodesReportTheMetalContactState) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, true));
  BulkMeshClass mesh;
  const ErrorClass assigned = CreateAndAssign(mesh, s);
  ASSERT_FALSE(assigned.hasErrors) << FirstError(assigned);
  const BoundaryElement& front = mesh.front.plane[0][0];
  EXPECT_TRUE(front.onMetal);
  EXPECT_DOUBLE_EQ(front.metalSheetConductance, 100.0);
  EXPECT_DOUBLE_EQ(mesh.rear.plane[0][0].metalSheetConductance, 50.0);
  // On a metal node the skin is tied through the node; the pads set the terminals.
  EXPECT_EQ(front.skinContactState, BoundaryElement::kInternalTerminal);
  EXPECT_EQ(mesh.GetContactState(0, 0, 0), BoundaryElement::kInternalTerminal);
  EXPECT_EQ(mesh.GetContactState(0, 0, 1), BoundaryElement::kGroundedTerminal);
  EXPECT_TRUE(mesh.nPadFound);
  EXPECT_TRUE(mesh.pPadFound);
}

TEST(BulkMeshServices, ConductivityStoreUsesLocalIndicesWithOneGhostLayer) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, false));
  BulkMeshClass mesh;
  ASSERT_FALSE(CreateAndAssign(mesh, s).hasErrors);
  ASSERT_GT(mesh.nx, 8);
  ASSERT_FALSE(mesh.InitConductivityStore(3, 1, 1).hasErrors);
  // Three owned nodes and a ghost on each side; the lateral axes are clamped to the grid.
  EXPECT_EQ(mesh.storedElectronConductivity.Inner(), 5);
  EXPECT_EQ(mesh.storedHoleConductivityByQfpHole.Middle(), 1);
  EXPECT_EQ(mesh.storedHoleConductivityByQfpHole.Outer(), 1);
  NodeState& node = mesh.bulkNode;
  const auto load = [&node](double base) {
    node.quantities.electronConductivity = base + 1.0;
    node.quantities.holeConductivity = base + 2.0;
    node.quantityDerivatives[NodeState::kByQfpElectron].electronConductivity = base + 3.0;
    node.quantityDerivatives[NodeState::kByQfpElectron].holeConductivity = base + 4.0;
    node.quantityDerivatives[NodeState::kByQfpHole].electronConductivity = base + 5.0;
    node.quantityDerivatives[NodeState::kByQfpHole].holeConductivity = base + 6.0;
  };
  // A process owning the grid from 0 keeps node 0 at local 0; one starting at 5 keeps node 5 at 1.
  load(10.0);
  mesh.StoreConductivities(0, 0, 0, 0, 0, 0);
  load(20.0);
  mesh.StoreConductivities(5, 5, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(mesh.storedElectronConductivity[0][0][0], 11.0);
  EXPECT_DOUBLE_EQ(mesh.storedElectronConductivity[0][0][1], 21.0);
  load(0.0);
  mesh.RestoreConductivities(0, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(node.quantities.electronConductivity, 11.0);
  EXPECT_DOUBLE_EQ(node.quantities.holeConductivity, 12.0);
  EXPECT_DOUBLE_EQ(node.quantityDerivatives[NodeState::kByQfpElectron].electronConductivity, 13.0);
  EXPECT_DOUBLE_EQ(node.quantityDerivatives[NodeState::kByQfpElectron].holeConductivity, 14.0);
  EXPECT_DOUBLE_EQ(node.quantityDerivatives[NodeState::kByQfpHole].electronConductivity, 15.0);
  EXPECT_DOUBLE_EQ(node.quantityDerivatives[NodeState::kByQfpHole].holeConductivity, 16.0);
  mesh.RestoreConductivities(5, 5, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(node.quantityDerivatives[NodeState::kByQfpHole].holeConductivity, 26.0);
  EXPECT_TRUE(mesh.status.errors.empty());
  mesh.FreeConductivityStore();
  EXPECT_TRUE(mesh.storedElectronConductivity.Empty());
}

TEST(BulkMeshServices, OneDimensionalGeometryExport) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, false));
  BulkMeshClass mesh;
  ASSERT_FALSE(CreateAndAssign(mesh, s).hasErrors);
  ResultsClass results;
  const ErrorClass exported = mesh.ExportGeometry(results);
  ASSERT_FALSE(exported.hasErrors) << FirstError(exported);
  EXPECT_EQ(results.scalars["taubulk(1e15)"].unit, "us");
  EXPECT_NEAR(results.scalars["taubulk(1e15)"].value, 300.0, 1e-9);
  // The record names the depth Z.
  EXPECT_EQ(results.nz, mesh.nx);
  EXPECT_EQ(results.nx, 1);
  EXPECT_EQ(results.ny, 1);
  EXPECT_EQ(results.dimensions, 1);
  EXPECT_DOUBLE_EQ(results.wz, 0.018);
  EXPECT_EQ(results.z, mesh.x);
  EXPECT_EQ(results.zFace, mesh.xFace);
  EXPECT_EQ(results.x, std::vector<double>{0.0});
  EXPECT_EQ(results.xFace, (std::vector<double>{-0.5, 0.5}));
  EXPECT_EQ(results.yFace, (std::vector<double>{-0.5, 0.5}));
  EXPECT_EQ(results.frontContactPolarity, MetalFeatureSettings::kNType);
  EXPECT_EQ(results.rearContactPolarity, MetalFeatureSettings::kPType);
  // Feature maps store index + 1; J0 in fA/cm2.
  ASSERT_TRUE(results.front.allocated);
  EXPECT_DOUBLE_EQ(results.front.skin[0][0], 1.0);
  EXPECT_DOUBLE_EQ(results.front.contact[0][0], 1.0);
  EXPECT_DOUBLE_EQ(results.front.metal[0][0], 1.0);
  EXPECT_DOUBLE_EQ(results.front.pad[0][0], 0.0);
  EXPECT_DOUBLE_EQ(results.front.rsheet[0][0], 80.0);
  EXPECT_NEAR(results.front.j0[0][0], 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(results.rear.skin[0][0], 2.0);
  EXPECT_TRUE(results.front.hasSkin);
  EXPECT_FALSE(results.front.hasPad);
  // Lateral sides: one row per lateral node, one column per depth node; no skin there.
  ASSERT_TRUE(results.east.allocated);
  EXPECT_EQ(results.east.skin.RowLength(), mesh.nx);
  EXPECT_DOUBLE_EQ(results.east.skin[0][mesh.nx / 2], 0.0);
  EXPECT_DOUBLE_EQ(results.east.rsheet[0][mesh.nx / 2], 0.0);
  EXPECT_FALSE(results.east.hasSkin);

  ResultsClass maps;
  EXPECT_FALSE(mesh.ExportLateralGrid(maps).hasErrors);
  EXPECT_EQ(maps.mapX, mesh.y);
  EXPECT_EQ(maps.mapXFace, mesh.yFace);
  EXPECT_EQ(maps.mapNX, 1);
  EXPECT_EQ(maps.mapNY, 1);
}

TEST(BulkMeshServices, MultiDomainExportFillsTheCurrentDomain) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, false));
  BulkMeshClass mesh;
  ASSERT_FALSE(CreateAndAssign(mesh, s).hasErrors);
  ResultsClass results;
  results.isMultiDomain = true;
  results.domains.resize(2);
  results.domainScalars.resize(2);
  results.currentDomain = 1;
  ASSERT_FALSE(mesh.ExportGeometry(results).hasErrors);
  EXPECT_EQ(results.domains[1].nz, mesh.nx);
  EXPECT_EQ(results.domains[0].nz, 0);
  EXPECT_EQ(results.nz, 0);
  EXPECT_EQ(results.domainScalars[1].count("taubulk(1e15)"), 1U);
  EXPECT_TRUE(results.scalars.empty());
  // A domain the record has no entry for is refused, not written past the end.
  results.currentDomain = 2;
  EXPECT_EQ(FirstError(mesh.ExportGeometry(results)), "internal: no result record of domain 2");
}

TEST(BulkMeshServices, DestroyedMeshCanBeCreatedAgain) {
  // Run under the sanitizers: the tear-down releases every array, and a second creation on the
  // same object builds and assigns a complete mesh again.
  for (const bool metalNodes : {false, true}) {
    SCOPED_TRACE(metalNodes);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(OneDimensionalCell(s, metalNodes));
    BulkMeshClass mesh;
    ASSERT_FALSE(CreateAndAssign(mesh, s).hasErrors);
    ASSERT_FALSE(mesh.InitConductivityStore(mesh.nx, 1, 1).hasErrors);
    const int nodes = mesh.nx;
    EXPECT_FALSE(mesh.DestroyMesh().hasErrors);
    EXPECT_FALSE(mesh.created);
    EXPECT_TRUE(mesh.front.plane.Empty());
    EXPECT_TRUE(mesh.generation.Empty());
    EXPECT_TRUE(mesh.controlWidthX.empty());
    EXPECT_FALSE(mesh.nMetalFound);
    // The accessors of a destroyed mesh change nothing and do not fault.
    EXPECT_FALSE(mesh.SetBoundaryValue(0, 0, 0.5, 0).hasErrors);
    EXPECT_DOUBLE_EQ(mesh.GetBoundaryValue(0, 0, 0), 0.0);
    const ErrorClass again = CreateAndAssign(mesh, s);
    ASSERT_FALSE(again.hasErrors) << FirstError(again);
    EXPECT_EQ(mesh.nx, nodes);
    EXPECT_EQ(mesh.front.plane[0][0].skin, 0);
    mesh.FreeConductivityStore();
    EXPECT_FALSE(mesh.DestroyMesh().hasErrors);
  }
}

}  // namespace
