// Solving a skin: the retry and warning rules of one solve against scripted solver outcomes, the
// drop search's interval and steps, and against physics a uniformly doped skin's J0, sheet
// resistance and collection efficiency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "settings/SettingsClass.h"
#include "skin/SkinFixture.h"
#include "skin/SkinSolverClass.h"

namespace {

// A skin solver whose electrical solves are scripted: each run returns the next outcome and
// records whether it started from a fresh guess and the boundary it was given.
class ScriptedSkin : public SkinSolverClass {
 public:
  struct Outcome {
    bool fails = false;
    double eps = 0.0;    // relative balance error
    double jterm = 0.0;  // A/cm2
    double jrec = 0.0;   // A/cm2, the recombination current of the lumped record
  };

  explicit ScriptedSkin(SettingsClass& s) {
    settings = &s;
    solver = std::make_unique<ElectricalSolverClass>(*this);
    qfpSplit = 0.6;
  }

  std::vector<Outcome> script;
  std::vector<bool> freshStarts;
  std::vector<double> drops;  // the mesh's majority drop of every run
  // With a current law set, the terminal current follows the drop instead of the script.
  double (*law)(double drop) = nullptr;

 protected:
  ErrorClass RunSolver() override {
    ErrorClass result;
    freshStarts.push_back(solver->initPhase);
    drops.push_back(MeshClass::majorityDrop);
    EXPECT_EQ(cellArea, 1.0);
    EXPECT_EQ(vintern, qfpSplit);
    result.AddWarning("attempt " + std::to_string(freshStarts.size()));
    if (law != nullptr) {
      solver->balanceError = 0.0;
      solver->terminalCurrent = law(MeshClass::majorityDrop);
      return result;
    }
    const Outcome o = script.at(freshStarts.size() - 1);
    if (o.fails) {
      result.AddError("did not converge");
      return result;
    }
    solver->balanceError = o.eps;
    solver->terminalCurrent = o.jterm;
    solver->skinRecombinationCurrent = o.jrec;
    return result;
  }
};

const char* const kVeryHigh =
    "very high solution inaccuracy of Skin(0) detected at QFPsplit = 0.600000 V; sanity check settings, try "
    "finer mesh or report bug";
const char* const kModerate =
    "moderate solution inaccuracy of Skin(0) detected at QFPsplit = 0.600000 V; try finer mesh";

TEST(SkinSolverSolve, RetryFromAFreshGuessOnlyWhenItCanHelp) {
  using O = ScriptedSkin::Outcome;
  struct Case {
    const char* name;
    bool startFresh;
    std::vector<O> script;
    std::vector<bool> freshStarts;
    std::vector<std::string> warnings;
    std::string error;
    double jterm;  // A/cm2 afterwards
  };
  const Case cases[] = {
      {"0.005 is accurate enough", false, {{false, 0.005, 1.0}}, {false}, {"attempt 1"}, "", 1.0},
      {"0.0051 is retried once",
       false,
       {{false, 0.0051, 1.0}, {false, 0.001, 2.0}},
       {false, true},
       {"attempt 1", "attempt 2"},
       "",
       2.0},
      {"0.06 after the retry: the very high warning only",
       false,
       {{false, 0.06, 1.0}, {false, 0.06, 2.0}},
       {false, true},
       {"attempt 1", "attempt 2", kVeryHigh},
       "",
       2.0},
      {"0.01 after the retry: the moderate warning",
       false,
       {{false, 0.06, 1.0}, {false, 0.01, 2.0}},
       {false, true},
       {"attempt 1", "attempt 2", kModerate},
       "",
       2.0},
      {"a failure is retried, its errors dropped and its warnings kept",
       false,
       {{true}, {false, 0.0, 3.0}},
       {false, true},
       {"attempt 1", "attempt 2"},
       "",
       3.0},
      {"a fresh start is not retried", true, {{true}}, {true}, {"attempt 1"}, "did not converge", 7.0},
      {"a fresh start is warned, not retried",
       true,
       {{false, 0.02, 4.0}},
       {true},
       {"attempt 1", kModerate},
       "",
       4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    ScriptedSkin skin(s);
    skin.script = c.script;
    skin.jTerm = 7.0;
    skin.solver->initPhase = c.startFresh;
    const ErrorClass status = skin.SolveOnce();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(status.warnings, c.warnings);
    EXPECT_EQ(skin.freshStarts, c.freshStarts);
    EXPECT_EQ(skin.jTerm, c.jterm);
  }
}

TEST(SkinSolverSolve, NextSolveStartsAsInitPreviousSays) {
  for (const bool previous : {false, true}) {
    SCOPED_TRACE(previous);
    SettingsClass s;
    s.initPrevious = previous;
    ScriptedSkin skin(s);
    skin.script = {{false, 0.0, 1.0}, {false, 0.0, 1.0}};
    skin.solver->initPhase = true;
    ASSERT_FALSE(skin.SolveOnce().hasErrors);
    EXPECT_EQ(skin.solver->initPhase, !previous);
    ASSERT_FALSE(skin.SolveOnce().hasErrors);
    EXPECT_EQ(skin.freshStarts, (std::vector<bool>{true, !previous}));
  }
}

// The drop search stays within [-QFPsplit, 2 - QFPsplit] with steps of at most QFPsplit / 50,
// and ends at the drop of the target current; the extra drop adds to the boundary.
TEST(SkinSolverSolve, TerminalCurrentSearchStaysInItsIntervalWithSmallSteps) {
  SettingsClass s;
  s.initPrevious = true;
  ScriptedSkin skin(s);
  skin.qfpSplit = 0.5;
  skin.extraDrop = 0.01;
  // An ohmic skin of 2 ohm cm2 between drop and current.
  skin.law = [](double drop) { return drop / 2.0; };
  skin.solver->initPhase = true;
  const ErrorClass status = skin.SolveAtTerminalCurrent(0.1);
  ASSERT_FALSE(status.hasErrors) << status.errors.front();
  ASSERT_GT(skin.drops.size(), 2U);
  for (std::size_t i = 0; i < skin.drops.size(); ++i) {
    const double drop = skin.drops[i] - skin.extraDrop;
    EXPECT_GE(drop, -0.5);
    EXPECT_LE(drop, 1.5);
    // 1e-12: the rounding of adding and removing the extra drop.
    if (i > 0) {
      EXPECT_LE(std::fabs(skin.drops[i] - skin.drops[i - 1]), 0.01 + 1e-12);
    }
  }
  EXPECT_NEAR(skin.jTerm, 0.1, 1e-10);
  EXPECT_NEAR(skin.majorityDrop + skin.extraDrop, 0.2, 1e-9);
  // Only the warnings of the last evaluation are kept.
  EXPECT_EQ(status.warnings.size(), 1U);
}

TEST(SkinSolverSolve, TerminalCurrentSearchNeedsAPositiveSplitting) {
  SettingsClass s;
  ScriptedSkin skin(s);
  skin.qfpSplit = 0.0;
  EXPECT_EQ(FirstError(skin.SolveAtTerminalCurrent(0.0)),
            "internal: a skin's terminal-current search needs a positive QFPsplit, not 0.000000");
  EXPECT_TRUE(skin.drops.empty());
}

// The collection efficiency of a coupling point, (Jgen - (Jrec,light - Jrec,dark)) / Jgen, is
// clamped into [0, 1] within 0.01 of it and an internal error beyond.
TEST(SkinSolverSolve, CouplingPointCollectionEfficiencyIsCheckedAndClamped) {
  struct Case {
    double darkRecombination;  // A/cm2, under 1 A/cm2 of generation and 0.5 A/cm2 of light recombination
    double ce;
    const char* error;
  };
  const Case cases[] = {
      {0.2, 0.7, ""},
      {0.505, 1.0, ""},   // 1.005, clamped
      {-0.505, 0.0, ""},  // -0.005, clamped
      {0.52, 1.02, "internal: non-sensible collection efficiency during full coupling, please report bug"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.darkRecombination);
    SettingsClass s;
    ScriptedSkin skin(s);
    skin.totalGeneration = 1.0;
    skin.script = {{false, 0.0, 0.1, 0.5}, {false, 0.0, 0.1, c.darkRecombination}};
    const ErrorClass status = skin.SolveCouplingPoint();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_NEAR(skin.collectionEfficiency, c.ce, 1e-12);
    // With the previous solution not asked for, the dark solve starts afresh; the generation is
    // back.
    EXPECT_EQ(skin.freshStarts.back(), true);
    EXPECT_EQ(skin.totalGeneration, 1.0);
  }
}

// A created skin of the given uniform layer.
struct SolvedSkin {
  SettingsClass s;
  SkinSolverClass skin;
  explicit SolvedSkin(const UniformSkin& u) {
    ReadSkinSettings(s, Joined(SkinDeviceLines("skin single-point"), UniformLayerLines(u)));
    const ErrorClass status = skin.Create(s, 0, -1, -1);
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
  }
};

// J0 of an n-type layer of thickness t and doping N between the bulk and a surface of
// recombination velocity S, with the holes' diffusion length L = sqrt(D tau) (low injection):
// J0 = q ni^2 D / (N L) (S L / D + tanh(t / L)) / (1 + S L / D tanh(t / L)),
// which is q ni^2 S / N for a thin, transparent layer and q ni^2 D / (N L) for a thick one.
TEST(SkinSolverSolve, SaturationCurrentOfAUniformSkinIsItsClosedForm) {
  struct Case {
    const char* name;
    double thickness;  // um
    double lifetime;   // us
    double s;          // cm/s
    bool thin;
  };
  const Case cases[] = {
      {"thin and transparent: surface-limited", 1.0, 1e9, 1000.0, true},
      {"thick: diffusion-limited", 30.0, 0.01, 1000.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniformSkin u;
    u.thickness = c.thickness;
    u.lifetime = c.lifetime;
    u.s = c.s;
    u.quality = "coarse";
    SolvedSkin solved(u);
    SkinSolverClass& skin = solved.skin;
    ASSERT_TRUE(skin.created);
    skin.qfpSplit = 0.5;
    const ErrorClass status = skin.SolveAtTerminalCurrent(0.0);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    const SkinLumpedRecord r = skin.LastRecord();
    const NodeState& mid = skin.nodes[skin.nodes.size() / 2];
    const double vt = kBoltzmannOverCharge * 300.0;
    const double d = vt * mid.quantities.holeMobility;
    const double l = std::sqrt(d * c.lifetime * 1e-6);
    const double t = c.thickness * 1e-4;
    const double x = c.s * l / d;
    const double th = std::tanh(t / l);
    const double scale = kElementaryCharge * r.nieff * r.nieff / u.nd;
    const double expected = scale * d / l * (x + th) / (1.0 + x * th);
    // A few per cent: the discretisation of the diffusion profile on the coarse mesh (the two
    // cases land within 0.3 %).
    EXPECT_NEAR(r.j0 / expected, 1.0, 0.03);
    const double limit = c.thin ? scale * c.s : scale * d / l;
    EXPECT_NEAR(r.j0 / limit, 1.0, 0.05);
  }
}

// The majority sheet conductance of a uniform layer is q mu N t.
TEST(SkinSolverSolve, SheetResistanceOfAUniformSkin) {
  for (const double nd : {1e16, 1e18}) {
    SCOPED_TRACE(nd);
    UniformSkin u;
    u.nd = nd;
    u.thickness = 2.0;
    SolvedSkin solved(u);
    SkinSolverClass& skin = solved.skin;
    ASSERT_TRUE(skin.created);
    skin.qfpSplit = 0.4;
    ASSERT_FALSE(skin.SolveAtTerminalCurrent(0.0).hasErrors);
    const double mu = skin.nodes[skin.nodes.size() / 2].quantities.electronMobility;
    const double expected = 1.0 / (kElementaryCharge * mu * nd * 2e-4);
    // 1e-3: the majority density is the doping to well within that in low injection.
    EXPECT_NEAR(skin.LastRecord().rSheetElectron / expected, 1.0, 1e-3);
    EXPECT_EQ(skin.LastRecord().polarity, SkinLumpedRecord::kNType);
    EXPECT_GT(skin.LastRecord().rSheetHole, 1e3 * skin.LastRecord().rSheetElectron);
  }
}

// Without generation nothing is lost: the collection efficiency is exactly 1. Under uniform
// generation some carriers recombine in the skin, and the generation comes back unchanged.
TEST(SkinSolverSolve, CouplingPointCollectionEfficiency) {
  UniformSkin u;
  u.lifetime = 1.0;  // us: a skin that loses part of what is generated in it
  SolvedSkin solved(u);
  SkinSolverClass& skin = solved.skin;
  ASSERT_TRUE(skin.created);
  skin.qfpSplit = 0.5;
  skin.majorityDrop = 0.0;
  ASSERT_FALSE(skin.SolveCouplingPoint().hasErrors);
  EXPECT_EQ(skin.collectionEfficiency, 1.0);
  EXPECT_GT(skin.j0, 0.0);

  // The solver counts the generation only under illumination.
  solved.s.illumination = true;
  double total = 0.0;
  for (int i = 0; i < skin.nx; ++i) {
    skin.generation[0][0][i] = kElementaryCharge * 1e21 * skin.controlWidthX[static_cast<std::size_t>(i)];
    total += skin.generation[0][0][i];
  }
  skin.totalGeneration = total;
  std::vector<double> before(skin.generation[0][0], skin.generation[0][0] + skin.nx);
  ASSERT_FALSE(skin.SolveCouplingPoint().hasErrors);
  // Of the holes generated within a 1 um skin of 1 us lifetime and S = 1000 cm/s nearly all reach
  // the bulk: the loss is the surface's, S G t^2 / (2 D) / (G t) ~ 4e-3.
  EXPECT_GT(skin.collectionEfficiency, 0.99);
  EXPECT_LT(skin.collectionEfficiency, 0.9999);
  EXPECT_EQ(std::vector<double>(skin.generation[0][0], skin.generation[0][0] + skin.nx), before);
  EXPECT_EQ(skin.totalGeneration, total);
  EXPECT_EQ(skin.jGen, total);
}

// A skin solver that records, for every electrical solve, whether it starts from the guess built
// from the physics.
class RecordingSkin : public SkinSolverClass {
 public:
  std::vector<bool> freshStarts;

 protected:
  ErrorClass RunSolver() override {
    freshStarts.push_back(solver->initPhase);
    return SkinSolverClass::RunSolver();
  }
};

// A coupling point is the point whatever its solves started from: a path of points under
// generation solved with every solve from the one before it (the solves without generation from
// their own previous one) gives the lumped values of the same points each solved from the guess
// built from the physics, and only the path's first solve starts from that guess.
TEST(SkinSolverSolve, CouplingPointsFromTheirNeighboursAreThoseFromTheGuess) {
  struct Point {
    double split;  // V
    double drop;   // V
  };
  const Point path[] = {{0.55, 0.0}, {0.55, 1e-3}, {0.5, 1e-3}, {0.45, -2e-3}, {0.4, -5e-3}, {0.6, 0.0}};
  struct Values {
    double j0, ce, conductance, rSheet, jTerm;
  };
  std::vector<Values> results[2];
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "chained" : "fresh");
    UniformSkin u;
    u.lifetime = 1.0;  // us: a skin that loses part of what is generated in it
    SettingsClass s;
    ReadSkinSettings(s, Joined(SkinDeviceLines("skin single-point"), UniformLayerLines(u)));
    s.initPrevious = chained;
    s.illumination = true;
    RecordingSkin skin;
    const ErrorClass created = skin.Create(s, 0, -1, -1);
    ASSERT_FALSE(created.hasErrors) << FirstError(created);
    double total = 0.0;
    for (int i = 0; i < skin.nx; ++i) {
      skin.generation[0][0][i] = kElementaryCharge * 1e21 * skin.controlWidthX[static_cast<std::size_t>(i)];
      total += skin.generation[0][0][i];
    }
    skin.totalGeneration = total;
    for (const Point& p : path) {
      SCOPED_TRACE(p.split);
      skin.qfpSplit = p.split;
      skin.majorityDrop = p.drop;
      const ErrorClass status = skin.SolveCouplingPoint();
      ASSERT_FALSE(status.hasErrors) << FirstError(status);
      results[chained ? 1 : 0].push_back(
          {skin.j0, skin.collectionEfficiency, skin.conductance, skin.rSheetElectron, skin.jTerm});
    }
    EXPECT_EQ(skin.freshStarts.size(), 2 * std::size(path));
    for (std::size_t k = 0; k < skin.freshStarts.size(); ++k)
      EXPECT_EQ(skin.freshStarts[k], !chained || k == 0) << "solve " << k;
    EXPECT_EQ(skin.totalGeneration, total);
    ASSERT_FALSE(skin.Destroy().hasErrors);
  }
  for (std::size_t k = 0; k < std::size(path); ++k) {
    SCOPED_TRACE(path[k].split);
    const Values& fresh = results[0][k];
    const Values& chained = results[1][k];
    EXPECT_NEAR(chained.j0 / fresh.j0, 1.0, 1e-6);
    EXPECT_NEAR(chained.ce, fresh.ce, 1e-7);
    EXPECT_NEAR(chained.conductance / fresh.conductance, 1.0, 1e-6);
    EXPECT_NEAR(chained.rSheet / fresh.rSheet, 1.0, 1e-6);
    EXPECT_NEAR(chained.jTerm, fresh.jTerm, 1e-6 * std::fabs(fresh.jTerm) + 1e-12);
  }
}

}  // namespace
