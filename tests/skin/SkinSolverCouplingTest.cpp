// The multiscale coupling of a skin against scripted detailed solves whose lumped values follow
// known laws of the QFPsplit: the order and number of the grid's solves, the splines' answer and
// its slope, the folding of an additional sheet resistance, the bounds on a far-out query and
// the single-point mode's one solve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "settings/SettingsClass.h"
#include "skin/SkinSolverClass.h"

namespace {

// Laws of the scripted skin (a in V): J0 and the vertical resistivity grow with a, the
// contact resistivity and the sheet resistances are linear in it.
double LawJ0(double a) { return 1e-13 * (1.0 + 2.0 * a); }              // A/cm2
double LawRhoSkin(double a) { return 1e-3 * (1.0 + a); }                // ohm cm2
double LawRhoContact(double a) { return 2e-3 * (1.0 + 0.5 * a); }       // ohm cm2
double LawRSheetElectron(double a) { return 100.0 * (1.0 - 0.1 * a); }  // ohm
double LawRSheetHole(double a) { return 1e4 * (1.0 + a); }              // ohm
// The quasi-neutral fraction of the skin's share of the base: the junction's depletion region
// takes less of it as the junction's voltage a rises.
double LawShare(double a) { return 0.4 + 0.5 * a; }
constexpr double kShareNodeWidth = 2e-5;  // cm, the one node of the base's type
constexpr double kShareNet = 1e16;        // cm-3, its net doping

class ScriptedCouplingSkin : public SkinSolverClass {
 public:
  explicit ScriptedCouplingSkin(SettingsClass& s) {
    settings = &s;
    solver = std::make_unique<ElectricalSolverClass>(*this);
    couplingMode = kInjectionDependentCoupling;
    textureMultiplier = 1.0;
    nodes.resize(1);
    controlWidthX.assign(1, kShareNodeWidth);
  }

  // The one node's doping of the base's type under a skin collecting electrons (polarity 1,
  // p-type base) or holes (0, n-type base).
  void SetPolarity(std::int32_t polarity) {
    contactPolarity = polarity;
    nodes[0].acceptors = polarity == 1 ? kShareNet : 0.0;
    nodes[0].donors = polarity == 1 ? 0.0 : kShareNet;
  }

  // V, the QFPsplit of every detailed solve at the resting drop 0 (a grid point) in order, and of
  // every probe of its vertical conductance at a larger drop.
  std::vector<double> solvedAt;
  std::vector<double> probedAt;
  std::vector<bool> freshStarts;
  bool fail = false;

 protected:
  ErrorClass RunSolver() override {
    ErrorClass result;
    const double drop = MeshClass::majorityDrop;
    (drop == 0.0 ? solvedAt : probedAt).push_back(vintern);
    if (drop == 0.0) freshStarts.push_back(solver->initPhase);
    if (fail) {
      result.AddError("did not converge");
      return result;
    }
    ElectricalSolverClass& e = *solver;
    const double a = vintern;
    e.balanceError = 0.0;
    // At rest the skin passes what it recombines; a drop adds the current of its resistivity.
    e.terminalCurrent = 1e-5 + drop / LawRhoSkin(a);
    e.skinTerminalCurrent = e.terminalCurrent;
    e.bulkSideDrop = drop;
    e.skinJ0 = LawJ0(a);
    e.bulkSideResistivity = LawRhoSkin(a);
    e.contactSideResistivity = LawRhoContact(a);
    e.rsheetElectron = LawRSheetElectron(a);
    e.rsheetHole = LawRSheetHole(a);
    nodes[0].quantities.electronConcentration = kShareNet * LawShare(a);
    nodes[0].quantities.holeConcentration = kShareNet * LawShare(a);
    return result;
  }
};

struct SkinSolverCoupling : ::testing::Test {
  SettingsClass settings;
  ScriptedCouplingSkin skin{settings};
};

// The splines of three or more grid points reproduce a law that is linear in a exactly and the
// smooth resistivity laws to far better than this (rounding of the spline coefficients).
constexpr double kSplineTolerance = 1e-9;

TEST_F(SkinSolverCoupling, GridOpensAroundTheFirstQueryAndGrowsByWholeSteps) {
  const double d = skin.qfpStepBase / skin.stencilDivisor;
  struct Step {
    double query;
    std::vector<double> added;
    const char* why;
  };
  const std::vector<Step> steps = {
      {0.6, {0.6 - d, 0.6 + d, 0.6}, "the first query solves below, above, then at the query"},
      {0.6 + 2.5 * d,
       {0.6 + 2.0 * d, 0.6 + 3.0 * d},
       "above the grid: whole steps until the query is covered"},
      {0.605, {}, "inside the grid: the splines answer"},
      {0.6 - 1.5 * d, {0.6 - 2.0 * d}, "below the grid: one step covers it"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    const std::size_t before = skin.solvedAt.size();
    ASSERT_FALSE(skin.GetLumpedParameters(step.query, 0.0, 0.0).hasErrors);
    const std::vector<double> added(skin.solvedAt.begin() + static_cast<std::ptrdiff_t>(before),
                                    skin.solvedAt.end());
    ASSERT_EQ(added.size(), step.added.size());
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_NEAR(added[i], step.added[i], 1e-12);
    EXPECT_NEAR(skin.j0, LawJ0(step.query), kSplineTolerance * LawJ0(step.query));
    EXPECT_NEAR(skin.rSheetElectron, LawRSheetElectron(step.query), kSplineTolerance * 100.0);
    EXPECT_NEAR(skin.rSheetHole, LawRSheetHole(step.query), kSplineTolerance * 1e4);
    EXPECT_NEAR(skin.rhoContact, LawRhoContact(step.query), kSplineTolerance);
    EXPECT_NEAR(skin.rhoTotal, 1.0 / skin.conductance, 1e-15);
    EXPECT_NEAR(skin.conductance, 1.0 / LawRhoSkin(step.query), 1e-4 * skin.conductance);
  }
  // Every grid point's conductance is the slope of a probe one half-width further in drop.
  EXPECT_EQ(skin.probedAt, skin.solvedAt);
  // Only the grid's first point starts from the physics; the others follow the settings'
  // Solver.Electrical.InitPrevious (off: a fresh guess each).
  EXPECT_TRUE(skin.freshStarts.front());
}

TEST_F(SkinSolverCoupling, ConductanceSlopeMatchesFiniteDifferencesOfTheAnswer) {
  for (const bool addSheet : {false, true}) {
    SCOPED_TRACE(addSheet ? "with an additional sheet resistance" : "without");
    ScriptedCouplingSkin s(settings);
    s.noAddSheet = !addSheet;
    ASSERT_FALSE(s.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
    ASSERT_FALSE(s.GetLumpedParameters(0.65, 0.0, 0.0).hasErrors);
    const double a = 0.62;
    const double h = 1e-6;  // V; the spline is smooth on this scale, its curvature error O(h^2)
    ASSERT_FALSE(s.GetLumpedParameters(a + h, 0.0, 0.0).hasErrors);
    const double up = s.conductance;
    ASSERT_FALSE(s.GetLumpedParameters(a - h, 0.0, 0.0).hasErrors);
    const double down = s.conductance;
    ASSERT_FALSE(s.GetLumpedParameters(a, 0.0, 0.0).hasErrors);
    const double fd = (up - down) / (2.0 * h);
    EXPECT_NEAR(s.dConductanceDQfpSplit, fd, 1e-5 * std::fabs(fd));
    EXPECT_EQ(s.dConductanceDDrop, 0.0);
    if (addSheet) {
      // The contact resistivity is folded into the vertical path and leaves the contact.
      EXPECT_EQ(s.rhoContact, 1e-30);
      const double folded = LawRhoSkin(a) + LawRhoContact(a);
      EXPECT_NEAR(s.rhoTotal, folded, 1e-4 * folded);
      EXPECT_NEAR(s.conductance, 1.0 / s.rhoTotal, 1e-12 * s.conductance);
    }
  }
}

// A skin holding a junction and a share of the base beyond it: the carrier its contact collects
// is the minority carrier at its inner end and crosses that share by diffusion, so its current at
// a drop D is G Vt (exp(u) - 1), u = D / Vt for electrons and -D / Vt for holes, G the grid's
// resting slope. Collecting, it saturates at G Vt however large the drop (the short-circuit case
// that the resting slope alone overstates); injecting, it grows exponentially. The share's width
// is that of the junction at a + D (electrons) or a - D (holes), not at a: G scales by the ratio
// of the widths at a and at the junction, below the grid's lowest splitting by the width's slope
// there. A skin whose collected carrier is the majority carrier at its inner end keeps the
// resting slope.
TEST_F(SkinSolverCoupling, MinorityCarrierPathFollowsTheDiffusionLaw) {
  settings.temperature = 300.0;
  const double vt = kBoltzmannOverCharge * 300.0;
  const double a = 0.62;
  struct Case {
    std::int32_t polarity;  // 1: the contact collects electrons
    bool minority;
    double drop;  // V
    const char* why;
  };
  const std::vector<Case> cases = {
      {1, true, -0.4, "electrons collected across a large drop: saturated"},
      {1, true, -0.6, "electrons collected at short circuit: the junction below the grid"},
      {1, true, -0.05, "electrons collected, two Vt"},
      {1, true, -1e-6, "electrons near rest: the resting slope"},
      {1, true, 0.02, "electrons injected into the bulk"},
      {0, true, 0.4, "holes collected across a large drop: saturated"},
      {0, true, -0.02, "holes injected into the bulk"},
      {1, false, -0.4, "majority carrier at the inner end: ohmic"},
      {0, false, 0.05, "majority holes at the inner end: ohmic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedCouplingSkin s(settings);
    s.SetPolarity(c.polarity);
    s.minorityInnerEnd = c.minority;
    ASSERT_FALSE(s.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
    ASSERT_FALSE(s.GetLumpedParameters(0.65, 0.0, 0.0).hasErrors);
    ASSERT_FALSE(s.GetLumpedParameters(a, c.drop, 0.0).hasErrors);
    const double resting = 1.0 / LawRhoSkin(a);
    const double u = (c.polarity == 1 ? 1.0 : -1.0) * c.drop / vt;
    // The junction's voltage; the linear law of the share holds below the grid too.
    const double junction = a + u * vt;
    const double share = LawShare(a) / LawShare(junction);
    const double expected = c.minority ? resting * share * std::expm1(u) / u : resting;
    EXPECT_NEAR(s.conductance, expected, 1e-6 * expected);
    EXPECT_NEAR(s.rhoTotal, 1.0 / s.conductance, 1e-12 * s.rhoTotal);
    const double current = s.conductance * std::fabs(c.drop);
    if (c.minority && u < 0.0) {
      EXPECT_LE(current, share * resting * vt * (1.0 + 1e-6));
      if (u < -10.0) {
        EXPECT_NEAR(current, share * resting * vt, 1e-4 * share * resting * vt);
      }
    }
    if (c.minority && junction < a) {
      // The grid reaches down to the junction, or to its lowest splitting.
      EXPECT_LE(*std::min_element(s.solvedAt.begin(), s.solvedAt.end()),
                std::max(junction, SkinSolverClass::kMinCouplingSplit) + 1e-12);
    }
    // The slopes against central differences of the answer.
    const double h = 1e-7;  // V
    const auto answer = [&](double splitting, double drop) {
      EXPECT_FALSE(s.GetLumpedParameters(splitting, drop, 0.0).hasErrors);
      return s.conductance;
    };
    const double byDrop = (answer(a, c.drop + h) - answer(a, c.drop - h)) / (2.0 * h);
    const double bySplit = (answer(a + h, c.drop) - answer(a - h, c.drop)) / (2.0 * h);
    ASSERT_FALSE(s.GetLumpedParameters(a, c.drop, 0.0).hasErrors);
    EXPECT_NEAR(s.dConductanceDDrop, byDrop, 1e-5 * std::fabs(expected) / vt + 1e-6 * std::fabs(byDrop));
    EXPECT_NEAR(s.dConductanceDQfpSplit, bySplit, 1e-5 * std::fabs(bySplit));
    if (!c.minority) {
      EXPECT_EQ(s.dConductanceDDrop, 0.0);
    }
  }
}

TEST_F(SkinSolverCoupling, TextureMultiplierScalesJ0Only) {
  skin.textureMultiplier = 1.7;
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
  EXPECT_NEAR(skin.j0, 1.7 * LawJ0(0.6), 1e-12 * LawJ0(0.6));
  EXPECT_NEAR(skin.rSheetElectron, LawRSheetElectron(0.6), 1e-9);
}

TEST_F(SkinSolverCoupling, FarOutQueriesAreBounded) {
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
  // A wild Newton iterate at 5 V is answered at the top of the physical range (1 V), with no
  // slope, after the steps that reach that end and no more.
  const std::size_t before = skin.solvedAt.size();
  ASSERT_FALSE(skin.GetLumpedParameters(5.0, 0.0, 0.0).hasErrors);
  EXPECT_EQ(skin.solvedAt.size() - before, 39u);  // 0.62 V to 1.00 V in 10 mV steps
  EXPECT_NEAR(skin.j0, LawJ0(1.0), kSplineTolerance * LawJ0(1.0));
  EXPECT_EQ(skin.dConductanceDQfpSplit, 0.0);
  // Below the range: the low-injection end at 0.1 V.
  ASSERT_FALSE(skin.GetLumpedParameters(-3.0, 0.0, 0.0).hasErrors);
  EXPECT_NEAR(skin.j0, LawJ0(0.1), kSplineTolerance * LawJ0(0.1));

  // A fine grid that would need hundreds of solves for one query is refused before any solve.
  ScriptedCouplingSkin fine(settings);
  fine.stencilDivisor = 10.0;
  ASSERT_FALSE(fine.GetLumpedParameters(0.2, 0.0, 0.0).hasErrors);
  const std::size_t solved = fine.solvedAt.size();
  const ErrorClass far = fine.GetLumpedParameters(5.0, 0.0, 0.0);
  ASSERT_TRUE(far.hasErrors);
  EXPECT_EQ(far.errors.front(),
            "the coupling grid of skin 0 would need 799 detailed solves to reach QFPsplit = 1.000000 V, more "
            "than 100 "
            "in one query; lower Solver.Electrical.MultiScaleQuality");
  EXPECT_EQ(fine.solvedAt.size(), solved);
}

TEST_F(SkinSolverCoupling, SinglePointModeSolvesOnceAndHandsOverItsValues) {
  skin.couplingMode = SkinSolverClass::kSinglePointCoupling;
  ASSERT_FALSE(skin.GetLumpedParameters(0.55, 0.0, 0.0).hasErrors);
  for (const double later : {0.3, 0.7, 0.55}) {
    SCOPED_TRACE(later);
    ASSERT_FALSE(skin.GetLumpedParameters(later, 0.01, 0.0).hasErrors);
    EXPECT_DOUBLE_EQ(skin.j0, LawJ0(0.55));
    EXPECT_NEAR(skin.conductance, 1.0 / LawRhoSkin(0.55), 1e-12 / LawRhoSkin(0.55));  // rounding of dJ / dV
    EXPECT_EQ(skin.dConductanceDQfpSplit, 0.0);
  }
  ASSERT_EQ(skin.solvedAt.size(), 1u);
  EXPECT_DOUBLE_EQ(skin.solvedAt.front(), 0.55);
  EXPECT_EQ(skin.probedAt, skin.solvedAt);
}

TEST_F(SkinSolverCoupling, ErrorsEndTheQuery) {
  struct Case {
    std::int32_t mode;
    bool fail;
    std::string error;
  };
  const std::vector<Case> cases = {
      {SkinSolverClass::kInjectionDependentCoupling, true, "did not converge"},
      {SkinSolverClass::kSinglePointCoupling, true, "did not converge"},
      {SkinSolverClass::kFullCoupling, true, "did not converge"},
      {2, false, "internal: unknown coupling mode 2 of a SkinSolver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ScriptedCouplingSkin s(settings);
    s.couplingMode = c.mode;
    s.fail = c.fail;
    const ErrorClass result = s.GetLumpedParameters(0.6, 0.0, 0.0);
    ASSERT_TRUE(result.hasErrors);
    EXPECT_EQ(result.errors.back(), c.error);
    EXPECT_TRUE(s.qfpGrid.empty());
    EXPECT_EQ(s.j0Table.nRows, 0);
  }
  SkinSolverClass uncreated;
  EXPECT_EQ(uncreated.GetLumpedParameters(0.6, 0.0, 0.0).errors.front(),
            "internal: the lumped parameters of a SkinSolver not created");
}

}  // namespace
