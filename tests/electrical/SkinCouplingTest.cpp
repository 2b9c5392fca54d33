// The coupling of detailed skins into the quasi-neutral bulk: the state handed to the skin
// solver (splitting of the first bulk node, majority drop, contact drop) and the lumped element
// written back, against a skin solver that returns known lumped parameters.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "electrical/FormFunctionsForPETSC.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SkinFeatureSettings.h"
#include "skin/SkinSolverClass.h"

namespace {

// A skin solver that answers every query with fixed lumped parameters and records the query.
class FixedSkinSolver : public SkinSolverClass {
 public:
  ErrorClass GetLumpedParameters(double splitting, double drop, double contactDrop) override {
    ++calls;
    lastSplitting = splitting;
    lastMajorityDrop = drop;
    lastContactDrop = contactDrop;
    derivativesAsked = derivativesWanted;
    ErrorClass query;
    if (fail) {
      query.AddError("skin solve failed");
      return query;
    }
    j0 = 2.5e-14;
    collectionEfficiency = 0.93;
    rSheetElectron = 120.0;
    rSheetHole = 900.0;
    addSheetConductance = 2e-3;
    conductance = 35.0;
    dConductanceDQfpSplit = 4.5;
    dConductanceDDrop = -1.5;
    jElectron = 1.0;
    jHole = 2.0;
    rhoTotal = 3.0;
    deltaVSkin = 4.0;
    deltaVContact = 5.0;
    qfpSplit = 6.0;
    return query;
  }

  int calls = 0;
  bool fail = false;
  bool derivativesAsked = false;
  double lastSplitting = 0.0;
  double lastMajorityDrop = 0.0;
  double lastContactDrop = 0.0;
};

constexpr int kNodes = 6;
constexpr double kVintern = 0.6;  // V

// A one-dimensional bulk column of kNodes nodes with a rear and a front skin plane, both
// elements detailed skins with contact 0 and metal 0 (skin 0 on the rear, skin 1 on the front),
// and a solution whose potentials differ at every node.
class SkinColumn {
 public:
  SkinColumn() {
    mesh.nx = kNodes;
    mesh.ny = mesh.nz = 1;
    mesh.dimension = 1;
    mesh.vintern = kVintern;
    mesh.electricalModel = MeshClass::kQuasiNeutralModel;
    for (SideInfo* side : {&mesh.rear, &mesh.front}) {
      side->hasSkinNode = true;
      side->plane = BulkMeshClass::AllocateSidePlane(1, 1);
    }
    Rear() = Detailed(0);
    Front() = Detailed(1);
    solvers.Allocate(2, 1, 1, nullptr);
    for (int contact = -1; contact < 1; ++contact) {
      for (int metal = -1; metal < 1; ++metal) {
        solvers.At(0, contact, metal) = &rearSolver;
        solvers.At(1, contact, metal) = &frontSolver;
      }
    }
    mesh.skinSolvers = &solvers;
    for (int i = 0; i < kNodes; ++i) {
      solution[static_cast<std::size_t>(2 * i)] = 0.1 * i + 0.01 * i * i;         // phiN
      solution[static_cast<std::size_t>(2 * i + 1)] = -0.05 * i - 0.003 * i * i;  // phiP
    }
    stencil.solution1D = solution.data();
  }

  static BoundaryElement Detailed(int skin) {
    BoundaryElement element;
    element.skin = skin;
    element.contact = 0;
    element.metal = 0;
    element.skinModel = SkinFeatureSettings::kDetailed;
    element.skinContactState = BoundaryElement::kGroundedTerminal;
    return element;
  }

  BoundaryElement& Rear() { return mesh.rear.plane[0][0]; }
  BoundaryElement& Front() { return mesh.front.plane[0][0]; }
  double PhiN(int i) const { return solution[static_cast<std::size_t>(2 * i)]; }
  double PhiP(int i) const { return solution[static_cast<std::size_t>(2 * i + 1)]; }

  BulkMeshClass mesh;
  FixedSkinSolver rearSolver;
  FixedSkinSolver frontSolver;
  MultiscaleSkinTable<SkinSolverClass*> solvers;
  std::array<double, 2 * kNodes> solution{};
  StencilClass stencil{&mesh};
};

TEST(SkinCouplingTest, ElementTakesTheLumpedParameters) {
  struct Case {
    const char* why;
    int polarity;        // the skin solver's contact polarity
    int metal;           // the element's metal feature
    bool edgeJ02;        // the element carries an edge J02
    double rhoContact;   // ohm cm2, the skin solver's
    double expectedRho;  // ohm cm2, the element's
  };
  const Case cases[] = {
      {"n-type skin under metal", 1, 0, false, 3e-3, 3e-3},
      {"p-type skin under metal", 0, 0, false, 3e-3, 3e-3},
      {"contact resistivity floored under metal", 1, 0, false, 1e-12, 1e-8},
      {"no metal feature: the floor whatever the skin says", 0, -1, false, 3e-3, 1e-8},
      {"edge J02 forces ideal coupling", 1, 0, true, 3e-3, 3e-3},
      {"edge J02 on a p-type skin", 0, 0, true, 3e-3, 3e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SkinColumn column;
    for (FixedSkinSolver* solver : {&column.rearSolver, &column.frontSolver}) {
      solver->contactPolarity = c.polarity;
      solver->rhoContact = c.rhoContact;
    }
    column.Rear().metal = column.Front().metal = c.metal;
    column.Rear().hasEdgeJ02 = column.Front().hasEdgeJ02 = c.edgeJ02;
    column.stencil.computeJacobian = true;
    column.stencil.ApplySkinCoupling();
    ASSERT_FALSE(column.mesh.status.hasErrors) << column.mesh.status.errors[0];

    const bool nType = c.polarity == 1;
    const double sheet = 1.0 / (nType ? 120.0 : 900.0) + 2e-3;
    for (const bool rear : {true, false}) {
      SCOPED_TRACE(rear ? "rear" : "front");
      const BoundaryElement& e = rear ? column.Rear() : column.Front();
      EXPECT_EQ(e.skinPolarity, nType ? BoundaryElement::kNType : BoundaryElement::kPType);
      EXPECT_EQ(e.sign, nType ? 1 : -1);
      EXPECT_DOUBLE_EQ(e.electronSheetConductance, nType ? sheet : 0.0);
      EXPECT_DOUBLE_EQ(e.holeSheetConductance, nType ? 0.0 : sheet);
      EXPECT_DOUBLE_EQ(e.contactResistivity, c.expectedRho);
      EXPECT_DOUBLE_EQ(e.j0, 2.5e-14);
      EXPECT_DOUBLE_EQ(e.collectionEfficiency, 0.93);
      // The majority carrier passes through the skin's vertical conductance, the minority
      // ideally; with an edge J02 both pass ideally and nothing depends on the state.
      std::array<double, 8> derivatives{};
      double electronCoupling = 1e30;
      double holeCoupling = 1e30;
      if (!c.edgeJ02 && nType) {
        electronCoupling = 35.0;
        derivatives[StencilClass::kCouplingElectronByBulkElectron] = 4.5 - (-1.5);
        derivatives[StencilClass::kCouplingElectronByBulkHole] = -4.5;
        derivatives[StencilClass::kCouplingElectronBySkinElectron] = -1.5;
      } else if (!c.edgeJ02) {
        holeCoupling = 35.0;
        derivatives[StencilClass::kCouplingHoleByBulkElectron] = 4.5;
        derivatives[StencilClass::kCouplingHoleByBulkHole] = -4.5 - (-1.5);
        derivatives[StencilClass::kCouplingHoleBySkinHole] = -1.5;
      }
      EXPECT_DOUBLE_EQ(e.couplingConductanceB, electronCoupling);
      EXPECT_DOUBLE_EQ(e.couplingConductanceA, holeCoupling);
      for (std::size_t k = 0; k < derivatives.size(); ++k) {
        EXPECT_DOUBLE_EQ(e.couplingDerivatives[k], derivatives[k]) << "slot " << k;
      }
    }
    // Only the front elements carry the skin solver's further values.
    const std::array<double, 6> none{};
    const std::array<double, 6> carried = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    EXPECT_EQ(column.Rear().skinSolverValues, none);
    EXPECT_EQ(column.Front().skinSolverValues, carried);
    EXPECT_TRUE(column.rearSolver.derivativesAsked);
  }
}

// The derivatives of the coupling conductance are the chain rule of G_v(V, D) with
// V = phiN(b) - phiP(b) and D = phiMaj(s) - phiMaj(b): compare them with differences of the
// conductance that a skin solver G_v = a + b V + c D + d V D returns.
class BilinearSkinSolver : public SkinSolverClass {
 public:
  ErrorClass GetLumpedParameters(double splitting, double drop, double) override {
    conductance = 10.0 + 3.0 * splitting - 2.0 * drop + 5.0 * splitting * drop;
    dConductanceDQfpSplit = 3.0 + 5.0 * drop;
    dConductanceDDrop = -2.0 + 5.0 * splitting;
    j0 = 1e-13 * (1.0 + 4.0 * splitting - 7.0 * drop + 2.0 * splitting * drop);
    dJ0DQfpSplit = 1e-13 * (4.0 + 2.0 * drop);
    dJ0DDrop = 1e-13 * (-7.0 + 2.0 * splitting);
    collectionEfficiency = 0.9 - 0.1 * splitting + 0.3 * drop + 0.2 * splitting * drop;
    dCeDQfpSplit = -0.1 + 0.2 * drop;
    dCeDDrop = 0.3 + 0.2 * splitting;
    rSheetElectron = rSheetHole = 100.0;
    return ErrorClass();
  }
};

TEST(SkinCouplingTest, CouplingDerivativesMatchDifferences) {
  for (const int polarity : {1, 0}) {
    SCOPED_TRACE(polarity == 1 ? "electron majority" : "hole majority");
    SkinColumn column;
    BilinearSkinSolver solver;
    solver.contactPolarity = polarity;
    for (int contact = -1; contact < 1; ++contact) {
      for (int metal = -1; metal < 1; ++metal) column.solvers.At(1, contact, metal) = &solver;
    }
    column.Rear().skinModel = SkinFeatureSettings::kLumped;
    const auto conductance = [&](std::array<double, 2 * kNodes> u) {
      column.solution = u;
      column.stencil.computeJacobian = false;
      column.stencil.ApplySkinCoupling();
      const BoundaryElement& e = column.Front();
      return polarity == 1 ? e.couplingConductanceB : e.couplingConductanceA;
    };
    // The element's J0 or collection efficiency at the solution u.
    const auto lumped = [&](std::array<double, 2 * kNodes> u, bool ce) {
      column.solution = u;
      column.stencil.computeJacobian = false;
      column.stencil.ApplySkinCoupling();
      return ce ? column.Front().collectionEfficiency : column.Front().j0;
    };
    const std::array<double, 2 * kNodes> base = column.solution;
    column.stencil.computeJacobian = true;
    column.stencil.ApplySkinCoupling();
    const std::array<double, 8> analytic = column.Front().couplingDerivatives;
    // J0 and the collection efficiency by phiN, phiP of the skin node s = 5 and of the bulk node
    // b = 4, by the same chain rule; central differences of bilinear laws are exact to rounding.
    const std::array<double, 4> analyticJ0 = column.Front().j0Derivatives;
    const std::array<double, 4> analyticCe = column.Front().ceDerivatives;
    const std::array<std::size_t, 4> unknowns = {10, 11, 8, 9};
    for (const bool ce : {false, true}) {
      for (std::size_t k = 0; k < 4; ++k) {
        const double h = 1e-6;
        std::array<double, 2 * kNodes> up = base;
        std::array<double, 2 * kNodes> down = base;
        up[unknowns[k]] += h;
        down[unknowns[k]] -= h;
        const double difference = (lumped(up, ce) - lumped(down, ce)) / (2.0 * h);
        EXPECT_NEAR(ce ? analyticCe[k] : analyticJ0[k], difference, ce ? 1e-8 : 1e-19)
            << (ce ? "CE" : "J0") << " slot " << k;
      }
    }
    const bool n = polarity == 1;
    // (slot, unknown index): skin node s = 5, bulk node b = 4.
    const std::array<std::array<std::size_t, 2>, 4> slots = {{
        {n ? StencilClass::kCouplingElectronBySkinElectron : StencilClass::kCouplingHoleBySkinElectron, 10},
        {n ? StencilClass::kCouplingElectronBySkinHole : StencilClass::kCouplingHoleBySkinHole, 11},
        {n ? StencilClass::kCouplingElectronByBulkElectron : StencilClass::kCouplingHoleByBulkElectron, 8},
        {n ? StencilClass::kCouplingElectronByBulkHole : StencilClass::kCouplingHoleByBulkHole, 9},
    }};
    for (const auto& slot : slots) {
      const double h = 1e-6;
      std::array<double, 2 * kNodes> up = base;
      std::array<double, 2 * kNodes> down = base;
      up[slot[1]] += h;
      down[slot[1]] -= h;
      const double difference = (conductance(up) - conductance(down)) / (2.0 * h);
      // Central differences of a bilinear function are exact up to rounding of ~1e-9.
      EXPECT_NEAR(analytic[slot[0]], difference, 1e-6) << "slot " << slot[0];
    }
  }
}

TEST(SkinCouplingTest, QueryStateFollowsTheColumn) {
  struct Case {
    const char* why;
    int polarity;
    bool frontMetalLayer;
    int contact;           // both elements
    int rearContactState;  // the rear element's skinContactState
  };
  const Case cases[] = {
      {"electron majority, contact at the internal voltage on the front", 1, false, 0,
       BoundaryElement::kGroundedTerminal},
      {"hole majority, grounded contact on the front", 0, false, 0, BoundaryElement::kInternalTerminal},
      {"front metal layer: the metal node is the contact", 1, true, 0, BoundaryElement::kGroundedTerminal},
      {"no contact feature: no contact drop", 0, false, -1, BoundaryElement::kGroundedTerminal},
      {"rear contact tied to no terminal: no contact drop", 1, false, 0, BoundaryElement::kNotContacted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SkinColumn column;
    column.rearSolver.contactPolarity = column.frontSolver.contactPolarity = c.polarity;
    column.mesh.front.hasMetalNode = c.frontMetalLayer;
    column.Rear().contact = column.Front().contact = c.contact;
    column.Rear().skinContactState = c.rearContactState;
    column.stencil.ApplySkinCoupling();
    ASSERT_FALSE(column.mesh.status.hasErrors) << column.mesh.status.errors[0];
    EXPECT_FALSE(column.frontSolver.derivativesAsked);

    const bool n = c.polarity == 1;
    const auto majority = [&](int i) { return n ? column.PhiN(i) : column.PhiP(i); };
    // Rear: skin node 0, bulk node 1; contact potential by the element's contact state.
    double rearContact = 0.0;
    if (c.rearContactState == BoundaryElement::kInternalTerminal) rearContact = kVintern;
    const bool rearDrop = c.contact != -1 && c.rearContactState != BoundaryElement::kNotContacted;
    EXPECT_EQ(column.rearSolver.calls, 1);
    EXPECT_DOUBLE_EQ(column.rearSolver.lastSplitting, column.PhiN(1) - column.PhiP(1));
    EXPECT_DOUBLE_EQ(column.rearSolver.lastMajorityDrop, majority(0) - majority(1));
    EXPECT_DOUBLE_EQ(column.rearSolver.lastContactDrop, rearDrop ? rearContact - majority(0) : 0.0);
    // Front: skin node nx-1 (nx-2 under a metal layer), bulk node below it; the contact is the
    // metal node, or the terminal of the skin's contact polarity.
    const int s = c.frontMetalLayer ? kNodes - 2 : kNodes - 1;
    const double frontContact = c.frontMetalLayer ? majority(kNodes - 1) : (n ? kVintern : 0.0);
    EXPECT_DOUBLE_EQ(column.frontSolver.lastSplitting, column.PhiN(s - 1) - column.PhiP(s - 1));
    EXPECT_DOUBLE_EQ(column.frontSolver.lastMajorityDrop, majority(s) - majority(s - 1));
    EXPECT_DOUBLE_EQ(column.frontSolver.lastContactDrop, c.contact == -1 ? 0.0 : frontContact - majority(s));
  }
}

TEST(SkinCouplingTest, LumpedElementsAndKeptDerivativesAreUntouched) {
  SkinColumn column;
  BoundaryElement lumped = SkinColumn::Detailed(0);
  lumped.skinModel = SkinFeatureSettings::kLumped;
  lumped.couplingConductanceA = 7.0;
  lumped.electronSheetConductance = 0.25;
  lumped.j0 = 1e-13;
  column.Rear() = lumped;
  column.Front().couplingDerivatives.fill(42.0);
  column.frontSolver.contactPolarity = 1;
  column.stencil.computeJacobian = false;
  column.stencil.ApplySkinCoupling();
  ASSERT_FALSE(column.mesh.status.hasErrors);
  EXPECT_EQ(column.rearSolver.calls, 0);
  EXPECT_DOUBLE_EQ(column.Rear().couplingConductanceA, 7.0);
  EXPECT_DOUBLE_EQ(column.Rear().electronSheetConductance, 0.25);
  EXPECT_DOUBLE_EQ(column.Rear().j0, 1e-13);
  // A residual evaluation refreshes the values but not the derivatives.
  EXPECT_DOUBLE_EQ(column.Front().couplingConductanceB, 35.0);
  for (const double d : column.Front().couplingDerivatives) EXPECT_DOUBLE_EQ(d, 42.0);
}

TEST(SkinCouplingTest, FailedRearQueryStopsTheColumn) {
  SkinColumn column;
  column.rearSolver.fail = true;
  column.rearSolver.contactPolarity = 1;
  column.Rear().skinPolarity = BoundaryElement::kNoPolarity;
  column.Rear().couplingConductanceB = 11.0;
  column.Rear().j0 = 3e-15;
  column.stencil.ApplySkinCoupling();
  ASSERT_TRUE(column.mesh.status.hasErrors);
  EXPECT_EQ(column.mesh.status.errors[0], "skin solve failed");
  EXPECT_EQ(column.frontSolver.calls, 0);
  // Only the polarity, set before the query, has changed.
  EXPECT_EQ(column.Rear().skinPolarity, BoundaryElement::kNType);
  EXPECT_DOUBLE_EQ(column.Rear().couplingConductanceB, 11.0);
  EXPECT_DOUBLE_EQ(column.Rear().j0, 3e-15);
}

TEST(SkinCouplingTest, MissingSkinSolverAndUnbuiltSkinSolver) {
  {
    SkinColumn column;
    column.mesh.skinSolvers = nullptr;
    column.stencil.ApplySkinCoupling();
    ASSERT_TRUE(column.mesh.status.hasErrors);
    EXPECT_EQ(column.mesh.status.errors[0],
              "internal: no skin solver for a detailed skin coupled into the bulk");
  }
  SkinSolverClass plain;
  const ErrorClass status = plain.GetLumpedParameters(0.5, 0.0, 0.0);
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors[0], "internal: the lumped parameters of a SkinSolver not created");
}

// A skin solver whose lumped parameters are those of a lumped skin element.
class LumpedSkinSolver : public SkinSolverClass {
 public:
  explicit LumpedSkinSolver(const BoundaryElement& element) : reference(element) {}
  ErrorClass GetLumpedParameters(double, double, double) override {
    contactPolarity = 1;
    j0 = reference.j0;
    collectionEfficiency = reference.collectionEfficiency;
    rSheetElectron = 1.0 / reference.electronSheetConductance;
    rSheetHole = 1e30;
    addSheetConductance = 0.0;
    conductance = reference.couplingConductanceB;
    rhoContact = reference.contactResistivity;
    return ErrorClass();
  }
  BoundaryElement reference;
};

TEST(SkinCouplingTest, CoupledLumpedJ0GivesTheLumpedDarkCurrent) {
  // One p-type quasi-neutral column with J0 skins on both surfaces; in the second copy the
  // front skin is "simulated in detail" by a skin solver that returns the lumped skin's J0 and
  // conductances. At the same state the bulk residuals, and so the dark current, agree.
  SettingsClass s;
  SetDomain(s, 1, 0.018);
  ASSERT_NO_FATAL_FAILURE(SetQuasiNeutral(s));
  ASSERT_NO_FATAL_FAILURE(ParseLines(
      s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
          "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;"}));
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstError(materials);
  s.electricalEnabled = true;
  const double j0 = 2e-13;  // A/cm2
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 80.0, j0, j0),
      LumpedSkin(FeatureGeometry::kRear, 1e-4, LumpedSkinElectricalSettings::kPType, 80.0, 3e-14, 3e-14)};
  BulkMeshClass lumped;
  BulkMeshClass coupled;
  for (BulkMeshClass* mesh : {&lumped, &coupled}) {
    const ErrorClass created = CreateAndAssign(*mesh, s);
    ASSERT_FALSE(created.hasErrors) << FirstError(created);
    ASSERT_FALSE(mesh->nodeDependentPhysics && mesh->InitConductivityStore(mesh->nx, 1, 1).hasErrors);
  }
  s.multiscaleSkin = true;
  BoundaryElement& front = coupled.front.plane[0][0];
  ASSERT_DOUBLE_EQ(front.j0, j0);
  LumpedSkinSolver solver(front);
  // What the coupling must supply is wiped from the element.
  front.skinModel = SkinFeatureSettings::kDetailed;
  front.j0 = 0.0;
  front.couplingConductanceB = 0.0;
  front.electronSheetConductance = 0.0;
  MultiscaleSkinTable<SkinSolverClass*> solvers;
  solvers.Allocate(2, 0, 0, &solver);
  coupled.skinSolvers = &solvers;

  // A uniform splitting of 0.55 V: the current leaving the column is the recombination.
  const double splitting = 0.55;  // V
  const int n = lumped.nx;
  std::vector<double> x(2 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[2 * static_cast<std::size_t>(i)] = splitting;
  std::vector<std::vector<double>> residuals;
  for (BulkMeshClass* mesh : {&lumped, &coupled}) {
    DMDALocalInfo info{};
    info.dim = 1;
    info.dof = 2;
    info.mx = n;
    info.xs = info.gxs = 0;
    info.xm = info.gxm = n;
    info.ym = info.zm = info.gym = info.gzm = info.my = info.mz = 1;
    std::vector<double> f(x.size(), 0.0);
    mesh->status.Reset();
    ASSERT_EQ(FormFunctionLocalQN1D(&info, x.data(), f.data(), mesh), 0) << FirstError(mesh->status);
    residuals.push_back(f);
  }
  EXPECT_DOUBLE_EQ(front.j0, j0);
  EXPECT_EQ(front.couplingConductanceB, lumped.front.plane[0][0].couplingConductanceB);
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_NEAR(residuals[1][k], residuals[0][k], 1e-12 * (std::fabs(residuals[0][k]) + 1e-30))
        << "entry " << k;
  }
  // The front skin node recombines as an ideal diode of saturation current J0.
  StencilClass stencil(&coupled);
  stencil.solution1D = x.data();
  stencil.ix = n - 1;
  stencil.EvaluateStencil();
  stencil.ComputeFluxTerms();
  stencil.ComputeSourceTerms();
  ASSERT_FALSE(coupled.status.hasErrors);
  const double vt = coupled.bulkNode.thermalVoltage;
  const double diode = j0 * std::expm1(splitting / vt) * stencil.areaX;
  EXPECT_NEAR(stencil.surfaceRecombinationCurrent, diode, 1e-6 * diode);
}

}  // namespace
