// The full coupling of a skin against scripted detailed solves: a skin whose resistivity and J0
// follow known laws of the QFPsplit a and the skin drop x, in series with a contact of known
// resistivity. The rows and points the tables gain per query, the answer and its slopes, the
// contact tables, and the bound on a far-out query.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "skin/SkinSolverClass.h"

namespace {

// Laws (a, x in V): bilinear, so that the tables' row splines and the cubic across three rows
// reproduce them to rounding.
double LawRhoSkin(double a, double x) { return 1e-3 * (1.0 + a) * (1.0 + 20.0 * x); }    // ohm cm2
double LawJ0(double a, double x) { return 1e-13 * (1.0 + 2.0 * a) * (1.0 + 10.0 * x); }  // A/cm2
constexpr double kRhoContact = 2e-3;                                                     // ohm cm2

class ScriptedFullCouplingSkin : public SkinSolverClass {
 public:
  explicit ScriptedFullCouplingSkin(SettingsClass& s, bool withContact = false) {
    settings = &s;
    solver = std::make_unique<ElectricalSolverClass>(*this);
    couplingMode = kFullCoupling;
    textureMultiplier = 1.0;
    // An electron-collecting skin: the scripted drops are its own and the bulk's alike.
    contactPolarity = 1;
    if (withContact) contactIndex = 0;
  }

  struct Solve {
    double a;      // V
    double total;  // V, the majority drop imposed on the skin
  };
  std::vector<Solve> solves;
  int failFrom = -1;  // the solves from this count on fail; -1 none

 protected:
  // The total drop D splits into the skin drop x and the contact drop J rhoC with J = x / rho(x).
  // With a contact, rho is taken at x = 0 so that the split stays explicit: x = D rho / (rho + rhoC).
  ErrorClass RunSolver() override {
    ErrorClass result;
    const double a = vintern;
    const double total = MeshClass::majorityDrop;
    solves.push_back({a, total});
    if (failFrom >= 0 && static_cast<int>(solves.size()) > failFrom) {
      result.AddError("did not converge");
      return result;
    }
    ElectricalSolverClass& e = *solver;
    double skinDrop = total;
    double rho = LawRhoSkin(a, skinDrop);
    double contactDrop = 0.0;
    if (contactIndex >= 0) {
      rho = LawRhoSkin(a, 0.0);
      skinDrop = total * rho / (rho + kRhoContact);
      contactDrop = total - skinDrop;
    }
    e.balanceError = 0.0;
    e.terminalCurrent = skinDrop / rho;
    e.skinTerminalCurrent = skinDrop / rho;
    e.bulkSideDrop = skinDrop;
    e.contactSideDrop = contactDrop;
    e.bulkSideResistivity = rho;  // the quotient at x = 0
    e.contactSideResistivity = contactIndex >= 0 ? kRhoContact : 0.0;
    e.skinJ0 = LawJ0(a, skinDrop);
    e.rsheetElectron = 100.0 * (1.0 + skinDrop);
    e.rsheetHole = 1e4;
    return result;
  }
};

// A skin whose current saturates at kSaturation as its collecting drop grows, as a skin that
// holds a share of the base does (the minority carrier's diffusion across it), in series with a
// contact of resistivity kRhoContact: once saturated, its contact drop J rhoC repeats to the last
// digit from one point to the next.
constexpr double kSaturation = 0.05;  // A/cm2

class SaturatingFullCouplingSkin : public ScriptedFullCouplingSkin {
 public:
  explicit SaturatingFullCouplingSkin(SettingsClass& s) : ScriptedFullCouplingSkin(s, true) {}

 protected:
  ErrorClass RunSolver() override {
    const double a = vintern;
    const double total = MeshClass::majorityDrop;
    solves.push_back({a, total});
    const double rho = LawRhoSkin(a, 0.0);
    const double current = std::max(total / (rho + kRhoContact), -kSaturation);
    const double contactDrop = current * kRhoContact;
    const double skinDrop = total - contactDrop;
    ElectricalSolverClass& e = *solver;
    e.balanceError = 0.0;
    e.terminalCurrent = current;
    e.skinTerminalCurrent = current;
    e.bulkSideDrop = skinDrop;
    e.contactSideDrop = contactDrop;
    e.bulkSideResistivity = current != 0.0 ? skinDrop / current : rho;
    e.contactSideResistivity = kRhoContact;
    e.skinJ0 = LawJ0(a, 0.0);
    e.rsheetElectron = 100.0;
    e.rsheetHole = 1e4;
    return {};
  }
};

struct SkinSolverFullCoupling : ::testing::Test {
  SettingsClass settings;
  void SetUp() override {
    settings.contactFeatures.resize(1);
    settings.contactFeatures[0].type.type = ContactTypeSettings::kOhmic;
    settings.contactFeatures[0].type.ohmicResistivity = 0.0;
  }
};

// Rounding of the spline coefficients on laws they reproduce exactly.
constexpr double kTableTolerance = 1e-9;

TEST_F(SkinSolverFullCoupling, RowsAndPointsGrowOnlyWhereAQueryLeavesTheTables) {
  ScriptedFullCouplingSkin skin(settings);
  const double d = skin.qfpStepBase / skin.stencilDivisor;
  const double h = skin.StencilHalfWidth(LawRhoSkin(0.6, 0.0));  // 1e-4 V: the floor of the half-width
  struct Step {
    double a, drop;
    std::size_t solves;
    std::vector<double> keys;
    const char* why;
  };
  const std::vector<Step> steps = {
      {0.6, 0.0, 9, {0.6 - d, 0.6, 0.6 + d}, "three rows of three-point stencils around the first query"},
      {0.605, 0.5 * h, 0, {0.6 - d, 0.6, 0.6 + d}, "inside the three rows: nothing is solved"},
      {0.6, 0.0, 0, {0.6 - d, 0.6, 0.6 + d}, "a splitting equal to a key uses rows 0, 1 and 2"},
      {0.6,
       2.5 * h,
       6,
       {0.6 - d, 0.6, 0.6 + d},
       "a larger drop: two points, by h and 2 h, in each of the three rows"},
      {0.6 + 2.5 * d,
       0.0,
       6,
       {0.6 - d, 0.6, 0.6 + d, 0.6 + 2 * d, 0.6 + 3 * d},
       "above the rows: two rows, the three chosen ones already cover the drop"},
      {0.6 - 1.5 * d,
       0.0,
       3,
       {0.6 - 2 * d, 0.6 - d, 0.6, 0.6 + d, 0.6 + 2 * d, 0.6 + 3 * d},
       "one row below"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    const std::size_t before = skin.solves.size();
    ASSERT_FALSE(skin.GetLumpedParameters(step.a, step.drop, 0.0).hasErrors);
    EXPECT_EQ(skin.solves.size() - before, step.solves);
    ASSERT_EQ(skin.qfpGrid.size(), step.keys.size());
    for (std::size_t i = 0; i < step.keys.size(); ++i) EXPECT_NEAR(skin.qfpGrid[i], step.keys[i], 1e-12);
    EXPECT_NEAR(skin.j0, LawJ0(step.a, step.drop), kTableTolerance * LawJ0(step.a, step.drop));
    EXPECT_NEAR(skin.rhoTotal, LawRhoSkin(step.a, step.drop), kTableTolerance * skin.rhoTotal);
    EXPECT_NEAR(skin.conductance, 1.0 / skin.rhoTotal, 1e-12 * skin.conductance);
    EXPECT_NEAR(skin.rSheetElectron, 100.0 * (1.0 + step.drop), 1e-9);
    EXPECT_EQ(skin.rhoContact, 1e-30);  // no contact feature
  }
  // The row at 0.6 V: its stencil, then the two points of the larger drop, the step doubling
  // with each point of one extension.
  const std::vector<double>& row = skin.j0Table.rowX[2];
  const std::vector<double> expected = {-h, 0.0, h, 2 * h, 4 * h};
  ASSERT_EQ(row.size(), expected.size());
  for (std::size_t k = 0; k < row.size(); ++k) EXPECT_NEAR(row[k], expected[k], 1e-15) << k;
  // The stencil of the first row: the centre, then centre - h, then centre + h.
  ASSERT_GE(skin.solves.size(), 3u);
  EXPECT_DOUBLE_EQ(skin.solves[0].total, 0.0);
  EXPECT_DOUBLE_EQ(skin.solves[1].total, -h);
  EXPECT_DOUBLE_EQ(skin.solves[2].total, h);
  EXPECT_NEAR(skin.solves[0].a, 0.6 - d, 1e-12);
}

TEST_F(SkinSolverFullCoupling, ConductanceSlopesAreThoseOfTheResistivityLaw) {
  ScriptedFullCouplingSkin skin(settings);
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
  const double a = 0.603;
  const double x = 4e-5;
  ASSERT_FALSE(skin.GetLumpedParameters(a, x, 0.0).hasErrors);
  // G = 1 / rho(a, x): dG/da = -rho_a / rho^2, dG/dx = -rho_x / rho^2.
  const double rho = LawRhoSkin(a, x);
  const double byA = -1e-3 * (1.0 + 20.0 * x) / (rho * rho);
  const double byX = -1e-3 * (1.0 + a) * 20.0 / (rho * rho);
  EXPECT_NEAR(skin.dConductanceDQfpSplit, byA, 1e-6 * std::fabs(byA));
  EXPECT_NEAR(skin.dConductanceDDrop, byX, 1e-6 * std::fabs(byX));
}

// The bulk hands over its drops in the collected carrier's potential, skin node less bulk node
// and contact less skin node; a skin's own drop is its inner end's potential less its contact's
// in the electron potential and the reverse in the hole potential. A hole-collecting skin queried
// at D and C is therefore solved, and answers, as the electron-collecting skin at -D and -C, its
// slopes by the drop turned.
TEST_F(SkinSolverFullCoupling, AHoleCollectingSkinIsSolvedAtTheBulksDropsNegated) {
  struct Query {
    double drop;     // V
    double contact;  // V
  };
  // Without a contact the law's resistivity moves with the drop, so the turned slope is seen;
  // with one the contact drop is turned too.
  for (const bool withContact : {false, true}) {
    SCOPED_TRACE(withContact);
    ScriptedFullCouplingSkin electrons(settings, withContact);
    ScriptedFullCouplingSkin holes(settings, withContact);
    holes.contactPolarity = 0;
    for (const Query q : {Query{0.0, 0.0}, Query{4e-5, 1e-5}, Query{3e-3, 1e-3}, Query{-2e-3, -5e-4}}) {
      SCOPED_TRACE(q.drop);
      ASSERT_FALSE(electrons.GetLumpedParameters(0.603, -q.drop, -q.contact).hasErrors);
      ASSERT_FALSE(holes.GetLumpedParameters(0.603, q.drop, q.contact).hasErrors);
      EXPECT_EQ(holes.conductance, electrons.conductance);
      EXPECT_EQ(holes.rhoTotal, electrons.rhoTotal);
      EXPECT_EQ(holes.rhoContact, electrons.rhoContact);
      EXPECT_EQ(holes.j0, electrons.j0);
      EXPECT_EQ(holes.collectionEfficiency, electrons.collectionEfficiency);
      EXPECT_EQ(holes.rSheetElectron, electrons.rSheetElectron);
      EXPECT_EQ(holes.dConductanceDQfpSplit, electrons.dConductanceDQfpSplit);
      EXPECT_EQ(holes.dJ0DQfpSplit, electrons.dJ0DQfpSplit);
      EXPECT_EQ(holes.dConductanceDDrop, -electrons.dConductanceDDrop);
      EXPECT_EQ(holes.dRhoDDrop, -electrons.dRhoDDrop);
      EXPECT_EQ(holes.dJ0DDrop, -electrons.dJ0DDrop);
      EXPECT_EQ(holes.dCeDDrop, -electrons.dCeDDrop);
      if (!withContact && q.drop != 0.0) {
        EXPECT_NE(holes.dConductanceDDrop, 0.0);
      }
    }
    ASSERT_EQ(holes.solves.size(), electrons.solves.size());
    for (std::size_t k = 0; k < holes.solves.size(); ++k) {
      EXPECT_EQ(holes.solves[k].a, electrons.solves[k].a) << k;
      EXPECT_EQ(holes.solves[k].total, electrons.solves[k].total) << k;
    }
    // The last query, D < 0 in the bulk's terms, drives holes into the base: its solves imposed
    // the skin's own drop, of the other sign.
    EXPECT_GT(holes.solves.back().total, 0.0);
  }
}

TEST_F(SkinSolverFullCoupling, ContactTablesWithAndWithoutAnOhmicResistivity) {
  struct Case {
    double rhoF;  // ohm cm2
    const char* why;
  };
  const Case cases[] = {
      {0.0, "no ohmic resistivity: the contact abscissa is the contact drop"},
      {1e-3, "an ohmic resistivity: C = dVcont (1 + rhoF / rhoC), and rhoF joins the answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    settings.contactFeatures[0].type.ohmicResistivity = c.rhoF;
    ScriptedFullCouplingSkin skin(settings, true);
    const double total = 3e-5;  // V: 1e-5 V across the skin, 2e-5 V across the contact at 0.6 V
    ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, total).hasErrors);
    ASSERT_EQ(skin.contactDropTable.nRows, 3);
    for (int row = 0; row < 3; ++row) {
      const auto r = static_cast<std::size_t>(row);
      ASSERT_EQ(skin.contactDropTable.rowX[r].size(), skin.contactDropTable.rowY[r].size());
      for (std::size_t k = 0; k < skin.contactDropTable.rowX[r].size(); ++k) {
        const double dVcont = skin.contactDropTable.rowY[r][k];
        EXPECT_NEAR(skin.contactDropTable.rowX[r][k], dVcont * (1.0 + c.rhoF / kRhoContact), 1e-18);
      }
    }
    EXPECT_NEAR(skin.rhoContact, kRhoContact + c.rhoF, 1e-9);
    EXPECT_NEAR(skin.rhoTotal, LawRhoSkin(0.6, 0.0), kTableTolerance * skin.rhoTotal);
  }
}

TEST_F(SkinSolverFullCoupling, AdditionalSheetResistanceFoldsTheContactIntoTheVerticalPath) {
  ScriptedFullCouplingSkin skin(settings, true);
  skin.noAddSheet = false;
  settings.contactFeatures[0].type.ohmicResistivity = 1e-3;
  const double total = 3e-5;  // V
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, total, 0.0).hasErrors);
  const double folded = LawRhoSkin(0.6, 0.0) + kRhoContact;
  EXPECT_NEAR(skin.rhoTotal, folded, 1e-6 * folded);
  EXPECT_NEAR(skin.conductance, 1.0 / skin.rhoTotal, 1e-12 * skin.conductance);
  EXPECT_DOUBLE_EQ(skin.rhoContact, 1e-3);  // only the ohmic part stays a contact
}

TEST_F(SkinSolverFullCoupling, AFailureWhileOpeningTheTablesLeavesThemToBeOpenedAgain) {
  ScriptedFullCouplingSkin skin(settings, true);
  skin.failFrom = 4;  // a solve of the second row
  const ErrorClass failed = skin.GetLumpedParameters(0.6, 0.0, 0.0);
  ASSERT_TRUE(failed.hasErrors);
  EXPECT_EQ(failed.errors.back(), "did not converge");
  EXPECT_TRUE(skin.qfpGrid.empty());
  for (const SplineTable2DClass* table : {&skin.j0Table, &skin.skinRhoTable, &skin.contactDropTable})
    EXPECT_EQ(table->nRows, 0);
  skin.failFrom = -1;
  const std::size_t before = skin.solves.size();
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
  EXPECT_EQ(skin.solves.size() - before, 9u);
  EXPECT_EQ(skin.contactDropTable.nRows, 3);
}

TEST_F(SkinSolverFullCoupling, FarOutQueriesEndWithABoundedError) {
  ScriptedFullCouplingSkin skin(settings);
  ASSERT_FALSE(skin.GetLumpedParameters(0.6, 0.0, 0.0).hasErrors);
  const std::size_t opened = skin.solves.size();
  // A wild splitting of 5 V is held to 1 V, which still needs 39 rows: refused before a solve.
  const ErrorClass rows = skin.GetLumpedParameters(5.0, 0.0, 0.0);
  ASSERT_TRUE(rows.hasErrors);
  EXPECT_EQ(
      rows.errors.front(),
      "the full-coupling tables of skin 0 would need 39 rows to reach QFPsplit = 1.000000 V, more than 33 in "
      "one query; lower Solver.Electrical.MultiScaleQuality");
  EXPECT_EQ(skin.solves.size(), opened);
  // A wild drop of 5 V would need thousands of points by 0.1 mV: the query stops at its budget.
  const ErrorClass points = skin.GetLumpedParameters(0.6, 5.0, 0.0);
  ASSERT_TRUE(points.hasErrors);
  EXPECT_EQ(
      points.errors.front().rfind("the full-coupling tables of skin 0 would need more than 100 detailed "
                                  "solves in one query (QFPsplit = ",
                                  0),
      0u);
  EXPECT_EQ(skin.solves.size(), opened + 100);
}

// Queries ever further into the saturated range extend the rows again and again with points of
// one and the same contact drop: each table keeps one sample per abscissa, its rows strictly
// ascending, and the answer stays that of the saturated skin.
TEST_F(SkinSolverFullCoupling, RowsOfASaturatedContactDropKeepOneSamplePerAbscissa) {
  SaturatingFullCouplingSkin skin(settings);
  const double contactDrop = -kSaturation * kRhoContact;
  for (const double drop : {0.0, -0.002, -0.004, -0.01, -0.02, -0.05, -0.1}) {
    SCOPED_TRACE(drop);
    const ErrorClass status = skin.GetLumpedParameters(0.6, drop, drop < -1e-3 ? contactDrop : 0.0);
    ASSERT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors.front());
    for (const SplineTable2DClass* table :
         {&skin.j0Table, &skin.skinRhoTable, &skin.ceTable, &skin.totalRhoTable, &skin.skinDropTable,
          &skin.contactRhoTable, &skin.contactDropTable}) {
      for (const std::vector<double>& row : table->rowX) {
        for (std::size_t k = 1; k < row.size(); ++k) ASSERT_LT(row[k - 1], row[k]) << k;
      }
    }
    if (drop < -1e-3) {
      // Saturated: the skin passes kSaturation across its drop.
      EXPECT_NEAR(skin.rhoTotal, -drop / kSaturation, 1e-6 * skin.rhoTotal);
      EXPECT_NEAR(skin.rhoContact, kRhoContact, 1e-9);
    }
  }
}

}  // namespace
