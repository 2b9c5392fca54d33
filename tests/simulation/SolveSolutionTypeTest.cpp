/*
 * Runs SolveSolutionType and InitializeSolver for the solution-type codes and checks the console
 * lines, the first error and the values left in the domain and its settings. Most tests use a bare
 * Point, which has a mesh kind and settings but no solver, so a branch is recognised by its first
 * line and by the check that stops it. SolvedWafer and PerovskiteCell are meshed from settings
 * lines and solved, which lets their tests compare physical results. RunSolutionType turns a run
 * into an Outcome, while the InitializeSolver tests call that function directly and read back what
 * it rewrote. Settings reach the code through a pointer in the domain, so a test fills them in
 * before the call and finds them changed afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/PerovskiteCell.h"
#include "simulation/RunContext.h"
#include "simulation/SolveSolutionType.h"
#include "simulation/SweepFixture.h"

namespace {

using Codes = SolverSettings;

// A meshed domain as the solution types find it: a contacted main mesh of the given kind and
// model, the settings of the point, progress lines on. The point has no solver and no optics, so
// a branch shows itself by its first lines and, where its operation is not built yet, by the name
// of that operation; a built operation stops on such a point at a check of its own (no
// generation, no temperature), and runs to its result on the meshed wafer further down.
struct Point {
  // Declared before domain, which keeps a pointer to it: members are destroyed in reverse order,
  // so the settings outlive the domain.
  SettingsClass s;
  DomainClass domain;

  // Sets tags only; no nodes are created. Passing false gives the quasi-neutral bulk cell, which
  // the tests of the refused combinations need: a transient and the intrinsic point both reject
  // it.
  explicit Point(const bool detailed = true) {
    if (detailed) {
      domain.ownedMainMesh = std::make_unique<DetailedMeshClass>();
      domain.ownedMainMesh->meshKind = MeshClass::kDetailedCell;
      domain.ownedMainMesh->electricalModel = MeshClass::kDetailedModel;
    } else {
      domain.ownedMainMesh = std::make_unique<BulkMeshClass>();
      domain.ownedMainMesh->meshKind = MeshClass::kBulkCell;
      domain.ownedMainMesh->electricalModel = MeshClass::kQuasiNeutralModel;
    }
    // A plain pointer to the mesh that ownedMainMesh owns, so it is taken after the mesh exists
    // and becomes invalid if that mesh is replaced.
    domain.mainMesh = domain.ownedMainMesh.get();
    // Without contacts InitializeSolver refuses most solution types, so the flag is on by default
    // and the test of non-contacted devices turns it off.
    domain.mainMesh->contacted = true;
    // Points at the member, not at a copy: tests change point.s after construction and the next
    // run sees the change.
    domain.settings = &s;
    // Needed by RunSolutionType: with progress off there are no branch lines and no closing line
    // to recognise.
    domain.progress = true;
  }
};

// What a run shows from outside. Success and finished are separate: the "meshing only" code
// returns no error and yet prints no closing line, and neither does a run with progress off.
struct Outcome {
  std::vector<std::string> lines;  // console lines without the closing "simulation finished!"
  bool finished = false;           // the closing line was printed
  std::string error;               // the first error, "" on success
};

// Captures standard output around exactly one call. GoogleTest allows one capture of stdout at a
// time, so a caller must have ended its own before calling this.
Outcome RunSolutionType(DomainClass& domain) {
  testing::internal::CaptureStdout();
  const ErrorClass status = SolveSolutionType(domain);
  // Fetching the text also ends the capture, so it is done right after the run, before anything
  // else can print or fail.
  std::istringstream out(testing::internal::GetCapturedStdout());
  Outcome outcome;
  const std::string closing = "simulation finished! (";
  for (std::string line; std::getline(out, line);) {
    // The elapsed time varies, so the closing line is matched by its start and its " s)" end. The
    // start has 22 characters, so the line must be longer than 25: "simulation finished! (0.1 s)"
    // with 28 counts as closing, while one with nothing between the bracket and " s)" is kept as
    // an ordinary line.
    if (line.compare(0, closing.size(), closing) == 0 && line.size() > closing.size() + 3 &&
        line.compare(line.size() - 3, 3, " s)") == 0) {
      outcome.finished = true;
    } else {
      // Warnings and empty lines are kept too, in the order printed; tests that look for a branch
      // line must allow for them.
      outcome.lines.push_back(line);
    }
  }
  // Success becomes an empty string, so a table row can state its expected error, or none, in one
  // field.
  outcome.error = status.hasErrors ? FirstError(status) : "";
  return outcome;
}

// The bare point has no electrical solver for the transient to drive.
const char* const kNoTransientSolver = "internal: a transient needs the electrical solver of a detailed cell";

// The bare point's embedded skin solver was never created: the skin types reach it and stop.
const char* const kSkinNotCreated = "internal: simulating a SkinSolver not created";

// The checks where the built operations stop on the bare point: it has no generation and a
// temperature of zero.
std::string NoGeneration(const std::string& what) {
  // The caller supplies the preposition where the message has one: "for Jsc" gives "not possible
  // to solve for Jsc: ...", "light JV-curve" goes in as it is. The text also shows which step
  // stopped a composite type: the QE curve expects the message of its short-circuit point, and
  // both Rs types that of the light JV-curve.
  return "not possible to solve " + what + ": optical modeling resulted in zero generation";
}
// Expected for the fixed Jterm and the fixed Jintern points alike, and for a resistance at a fixed
// Jterm.
const std::string kNoTemperature = "the device temperature Thermal.T must be positive for the Jterm search";
// On the bare point the sweep ends at its voltage limit instead of its current limit. The whole
// text is compared, so a change to the limits or to the number of points must be repeated here.
const std::string kDarkSweepUnbounded =
    "dark JV-curve: the terminal current density stayed below 100 mA/cm2 up to Vintern = 4.9 V (33 "
    "points); check the device, or set Solver.JVCurve.VtermStepSize = 'user' with "
    "Solver.JVCurve.VtermUserSteps";
// Expected-line lists are the first lines of the branch; a built operation prints more.
void ExpectLinesStartWith(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // Guards the iterator arithmetic below, which would run past the end if fewer lines were printed
  // than expected. A failure leaves this helper only; the calling test goes on with its other
  // checks.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())),
      expected);
}

// One row of the dispatch table. A non-empty lines list is a required beginning of the output,
// whereas an empty one demands that nothing but the closing line is printed.
struct DispatchCase {
  const char* name;
  int solutionType;
  int pointType;
  std::vector<std::string> lines;
  std::string error;
  bool finished;
};

// Pins the mapping from code to branch. EL-PL and the resistance lead on to the single-point
// branches, the resistance after a line of its own and for fixed points only: with the maximum
// power point it prints that line, solves nothing and still succeeds. Codes 8, 10 and 12 succeed
// silently, while codes outside the known range, such as 19 and -1, are internal errors that name
// the code.
TEST(SolveSolutionType, EachCodeReachesItsBranch) {
  const DispatchCase cases[] = {
      {"Tc light JV",
       Codes::kTcLightJV,
       0,
       {"simulating temperature coefficients of light JV-parameters ..."},
       "Solver.Tc.DeltaT must not be 0: the temperature coefficients are differences over a temperature step "
       "(recommended -10 to 10 K)",
       false},
      {"dark JV", Codes::kDarkJV, 0, {"simulating a dark JV-curve ..."}, kDarkSweepUnbounded, false},
      {"light JV",
       Codes::kLightJV,
       0,
       {"simulating a light JV-curve ..."},
       NoGeneration("light JV-curve"),
       false},
      {"suns-Voc",
       Codes::kSunsVoc,
       0,
       {"simulating a suns-Voc curve ..."},
       NoGeneration("sunsVoc-curve"),
       false},
      {"QE",
       Codes::kQECurve,
       0,
       {"simulating a quantum efficiency curve ..."},
       NoGeneration("for Jsc"),
       false},
      {"Rs-curve", Codes::kRsCurve, 0, {"simulating an Rs-curve ..."}, NoGeneration("light JV-curve"), false},
      {"Rs-MPP",
       Codes::kRsMPP,
       0,
       {"simulating Rs at maximum power point ..."},
       NoGeneration("light JV-curve"),
       false},
      {"Vintern",
       Codes::kSingleJVPoint,
       Codes::kFixedVintern,
       {"simulating at a fixed Vintern ..."},
       "",
       true},
      {"Vterm", Codes::kSingleJVPoint, Codes::kFixedVterm, {"simulating at a fixed Vterm ..."}, "", true},
      {"Jterm",
       Codes::kSingleJVPoint,
       Codes::kFixedJterm,
       {"simulating at a fixed Jterm ..."},
       kNoTemperature,
       false},
      {"Jintern",
       Codes::kSingleJVPoint,
       Codes::kFixedJintern,
       {"simulating at a fixed Jintern ..."},
       kNoTemperature,
       false},
      {"MPP",
       Codes::kSingleJVPoint,
       Codes::kMaximumPower,
       {"simulating at maximum power point ..."},
       NoGeneration("for MPP"),
       false},
      {"OC",
       Codes::kSingleJVPoint,
       Codes::kOpenCircuit,
       {"simulating open circuit conditions ..."},
       NoGeneration("for open circuit"),
       false},
      {"Jsc",
       Codes::kSingleJVPoint,
       Codes::kShortCircuit,
       {"simulating at Jsc conditions ..."},
       NoGeneration("for Jsc"),
       false},
      {"no point", Codes::kSingleJVPoint, Codes::kNoPoint, {}, "", true},
      {"intrinsic",
       Codes::kSingleJVPoint,
       Codes::kIntrinsic,
       {"simulating at intrinsic conditions ..."},
       "",
       true},
      {"EL-PL as PL",
       Codes::kELPL,
       Codes::kOpenCircuit,
       {"simulating open circuit conditions ..."},
       NoGeneration("for open circuit"),
       false},
      {"resistance at Vintern",
       Codes::kResistance,
       Codes::kFixedVintern,
       {"Simulating the resistance of an ohmic test structure ...", "simulating at a fixed Vintern ..."},
       "",
       true},
      {"resistance at Jterm",
       Codes::kResistance,
       Codes::kFixedJterm,
       {"Simulating the resistance of an ohmic test structure ...", "simulating at a fixed Jterm ..."},
       kNoTemperature,
       false},
      {"resistance solves only fixed points",
       Codes::kResistance,
       Codes::kMaximumPower,
       {"Simulating the resistance of an ohmic test structure ..."},
       "",
       true},
      {"skin single point", Codes::kSkinSinglePoint, 0, {}, kSkinNotCreated, false},
      {"skin Jterm variation", Codes::kSkinQFPsplitJtermVariation, 0, {}, kSkinNotCreated, false},
      {"skin QFPsplit variation", Codes::kSkinQFPsplitVariation, 0, {}, kSkinNotCreated, false},
      {"skin QE", Codes::kSkinQECurve, 0, {}, kSkinNotCreated, false},
      {"skin optical", Codes::kSkinOptical, 0, {}, "", true},
      {"code 8", 8, 0, {}, "", true},
      {"code 10", 10, 0, {}, "", true},
      {"code 12", 12, 0, {}, "", true},
      {"meshing only", Codes::kMeshingOnly, 0, {}, "", false},
      {"unknown code", 19, 0, {}, "internal: unknown solution-type code 19", false},
      {"negative code", -1, 0, {}, "internal: unknown solution-type code -1", false},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Point for each row, because a run writes to the domain and may rewrite the settings; a
    // shared one would make the rows depend on their order.
    Point point;
    point.s.solutionType = c.solutionType;
    point.s.operatingPointType = c.pointType;
    const Outcome outcome = RunSolutionType(point.domain);
    // Checked apart, since a comparison of beginnings with an empty list would pass whatever was
    // printed.
    if (c.lines.empty()) {
      EXPECT_TRUE(outcome.lines.empty());
    } else {
      ExpectLinesStartWith(outcome.lines, c.lines);
    }
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.finished, c.finished);
  }
}

// The solution types that run, on the shipped dark wafer meshed as the program meshes it (one
// dimension, 16 nodes), lit where the type needs light by a uniform generation of 40 mA/cm2:
// each type ends with its own result.
constexpr double kJgen = 0.04;  // A/cm2

// A wafer with a real mesh and solver, together with the outcome of its one run. Solve fills the
// members in the order settings, mesh, result, and the test reads the domain afterwards.
struct SolvedWafer {
  SettingsClass s;
  DomainClass domain;
  Outcome outcome;

  // Has to be spelled out: declaring the copy constructor below, even as deleted, removes the
  // implicit default constructor.
  SolvedWafer() = default;
  // A copied domain would still refer to the settings of the first wafer, and both destructors
  // would call Destroy.
  SolvedWafer(const SolvedWafer&) = delete;
  SolvedWafer& operator=(const SolvedWafer&) = delete;
  // The body runs before the members are destroyed, so the settings the domain was meshed with
  // still exist while it is taken down.
  ~SolvedWafer() { domain.Destroy(); }

  // Takes the settings lines of the solution type and adds those of a uniform generation if lit.
  // It uses ASSERT macros, which return from this function alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void Solve(const std::vector<std::string>& type, const bool lit) {
    std::vector<std::string> lines = type;
    if (lit) {
      for (const char* line :
           {"Optical.GenerationModelType = 'defined-generation';",
            "Optical.DefinedGeneration.Type = 'uniform-Jgen';", "Optical.DefinedGeneration.UniformJgen = 40;",
            "Optical.ScaleGeneration = 1;", "Solver.Electrical.VocGuess = 0.65;"}) {
        lines.emplace_back(line);
      }
    }
    RunContext context;
    // A fatal failure inside ReadExample would otherwise only end that helper, and the mesh would
    // be built from settings read halfway.
    ASSERT_NO_FATAL_FAILURE(ReadExample(s, context, lines));
    // Keeps the output of the meshing out of the test log and out of the lines that are compared.
    // This capture has to end before RunSolutionType starts its own.
    testing::internal::CaptureStdout();
    const ErrorClass meshed = domain.MeshDomain(s);
    static_cast<void>(testing::internal::GetCapturedStdout());
    // Tested after the capture has ended: returning with it still open would make the next capture
    // in the program fail.
    ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
    domain.progress = true;
    outcome = RunSolutionType(domain);
  }
};

// Runs a new wafer per row and hands the domain to the row's own check. Settings give currents in
// mA/cm2 while the domain holds A/cm2, so the 40 of the generation is kJgen = 0.04. Terminal
// currents are negative when the cell delivers power, but jsc and jmpp are given as positive
// numbers.
TEST(SolveSolutionType, EachTypeThatRunsEndsWithItsOwnResult) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool lit;
    std::string firstLine;  // the first line that is not a warning
    // Returns void because the checks use ASSERT macros, which leave by a plain return; such a
    // failure ends the check but not the loop over the rows.
    std::function<void(const DomainClass&)> expectResult;
  };
  const Case cases[] = {
      {"dark JV",
       {},
       false,
       "simulating a dark JV-curve ...",
       [](const DomainClass& d) {
         // The user steps [0:0.05:0.7], each solved, the current rising from zero at 0 V.
         ASSERT_EQ(d.vtermCurve.size(), 14u);
         // Both sizes are asserted, not just expected, because front(), back() and the indexing
         // below need filled curves of equal length. Fourteen points from 0 V in steps of 0.05 V
         // end at 13 x 0.05 = 0.65 V.
         ASSERT_EQ(d.jtermCurve.size(), 14u);
         EXPECT_NEAR(d.vtermCurve.back(), 0.65, 1e-9);
         EXPECT_NEAR(d.jtermCurve.front(), 0.0, 1e-12);
         for (std::size_t i = 1; i < d.jtermCurve.size(); ++i)
           EXPECT_GT(d.jtermCurve[i], d.jtermCurve[i - 1]);
       }},
      {"light JV",
       {"Solver.SolutionType = 'light JV-curve';", "Solver.JVCurve.VtermStepSize = 'standard';"},
       true,
       "simulating a light JV-curve ...",
       [](const DomainClass& d) {
         // The rear skin (J0 1e-13 A/cm2 in front of a contact) recombines a few percent of the
         // generation at short circuit.
         EXPECT_GT(d.jsc, 0.95 * kJgen);
         // A collected current can not exceed the generation; the margin of one part in a million,
         // 0.04 to 0.04000004 A/cm2, leaves room for numerical error.
         EXPECT_LE(d.jsc, kJgen * (1.0 + 1e-6));
         EXPECT_GT(d.voc, 0.6);
         EXPECT_LT(d.voc, 0.75);
         // Loose bounds that hold for a sound diode curve: with an open-circuit voltage of 0.70 V
         // the maximum power point must lie between 0.56 and 0.70 V.
         EXPECT_GT(d.vmpp, 0.8 * d.voc);
         EXPECT_LT(d.vmpp, d.voc);
         // The tolerance scales with the power itself, so it stays a relative one of 1e-6. It ties
         // the three figures to the same point of the curve.
         EXPECT_NEAR(d.pmax, d.vmpp * d.jmpp, 1e-6 * d.pmax);
         EXPECT_GE(d.vtermCurve.size(), 5u);
       }},
      {"Vintern in the dark",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'Vintern';",
        "Solver.SingleJVPoint.Vintern = 0.5;", "Solver.Illumination.Enable = 0;"},
       false,
       "simulating at a fixed Vintern ...",
       [](const DomainClass& d) {
         // Compared to the last digits because the internal voltage is imposed directly; the
         // terminal quantities in the rows below come from a search and get a tolerance.
         EXPECT_DOUBLE_EQ(d.vintern, 0.5);
         EXPECT_GT(d.jterm, 0.0);  // a forward-biased diode in the dark
         // A single point leaves a curve of one entry, not an empty one.
         EXPECT_EQ(d.vtermCurve.size(), 1u);
       }},
      {"Vterm under light",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'Vterm';",
        "Solver.SingleJVPoint.Vterm = 0.55;", "Solver.Illumination.Enable = 1;"},
       true,
       "simulating at a fixed Vterm ...",
       [](const DomainClass& d) {
         EXPECT_NEAR(d.vterm, 0.55, 1e-6);
         // The bound is -0.9 x 0.04 = -0.036 A/cm2.
         EXPECT_LT(d.jterm, -0.9 * kJgen);  // well below open circuit: nearly all collected
       }},
      {"Jterm under light",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'Jterm';",
        "Solver.SingleJVPoint.Jterm = -20;", "Solver.Illumination.Enable = 1;"},
       true,
       "simulating at a fixed Jterm ...",
       [](const DomainClass& d) {
         // The setting of -20 mA/cm2 arrives as -0.02 A/cm2. That is half of the generation, so
         // the voltage must lie beyond the maximum power point but still below open circuit.
         EXPECT_NEAR(d.jterm, -0.02, 1e-6);
         EXPECT_GT(d.vterm, 0.5);
         EXPECT_LT(d.vterm, 0.75);
       }},
      {"MPP",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'MPP';"},
       true,
       "simulating at maximum power point ...",
       [](const DomainClass& d) {
         EXPECT_GT(d.vmpp, 0.5);
         EXPECT_LT(d.vmpp, 0.7);
         // Positive, although the terminal current at this point is negative: the bound is 0.036
         // A/cm2 delivered.
         EXPECT_GT(d.jmpp, 0.9 * kJgen);
         EXPECT_NEAR(d.pmax, d.vmpp * d.jmpp, 1e-6 * d.pmax);
       }},
      {"OC",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'OC';"},
       true,
       "simulating open circuit conditions ...",
       [](const DomainClass& d) {
         // Within the search's current tolerance of 0.001 Jgen.
         EXPECT_NEAR(d.jterm, 0.0, 0.001 * kJgen);
         // The reported value is the terminal voltage of the point the search ended on, not one
         // interpolated between points, so the two must agree exactly even though the current is
         // only near zero.
         EXPECT_DOUBLE_EQ(d.voc, d.vterm);
         EXPECT_GT(d.voc, 0.6);
         EXPECT_LT(d.voc, 0.75);
       }},
      {"Jsc",
       {"Solver.SolutionType = 'single JV-point';", "Solver.SingleJVPoint.Type = 'Jsc';"},
       true,
       "simulating at Jsc conditions ...",
       [](const DomainClass& d) {
         EXPECT_GT(d.jsc, 0.95 * kJgen);
         EXPECT_LE(d.jsc, kJgen * (1.0 + 1e-6));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolvedWafer wafer;
    // Without a solved wafer the checks below would read an empty outcome and domain, so a failure
    // here ends the test.
    ASSERT_NO_FATAL_FAILURE(wafer.Solve(c.lines, c.lit));
    EXPECT_EQ(wafer.outcome.error, "");
    std::string first;
    for (const std::string& line : wafer.outcome.lines) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // test for a prefix. Warnings may come before the line of the branch and are passed over.
      if (line.rfind("Warning: ", 0) != 0) {
        first = line;
        break;
      }
    }
    // If there were nothing but warnings, first is still empty and the comparison fails.
    EXPECT_EQ(first, c.firstLine);
    EXPECT_TRUE(wafer.outcome.finished);
    c.expectResult(wafer.domain);
  }
}

// Reuses one Point for several runs and looks at what each left in the domain. The outcomes are
// dropped on purpose: the Jintern run stops with an error for lack of a temperature, but only
// after its target has been stored.
TEST(SolveSolutionType, SinglePointsTakeTheirTargets) {
  Point point;
  point.s.solutionType = Codes::kSingleJVPoint;
  point.s.fixedVintern = 0.61;
  point.s.fixedVterm = 0.55;
  point.s.fixedJterm = -0.035;
  // Both flags start as false so that finding them true afterwards shows the run itself switched
  // them on.
  point.domain.initialisation = false;
  point.domain.solverProgress = false;
  point.s.operatingPointType = Codes::kFixedVintern;
  static_cast<void>(RunSolutionType(point.domain));
  EXPECT_DOUBLE_EQ(point.domain.vintern, 0.61);
  EXPECT_TRUE(point.domain.initialisation);
  EXPECT_TRUE(point.domain.solverProgress);
  // The fixed Vterm is the target of a search over the internal voltage, which needs a solved
  // device (the operating-point tests check it); the bare point can not show it.
  point.s.operatingPointType = Codes::kFixedJintern;
  static_cast<void>(RunSolutionType(point.domain));
  // The Jintern point has no target setting of its own here: it takes fixedJterm, whose -0.035
  // must turn up unchanged.
  EXPECT_DOUBLE_EQ(point.domain.targetCurrentDensity, -0.035);
  // A value other than zero beforehand, so that the zero found below proves the intrinsic point
  // reset the voltage.
  point.domain.vintern = 0.3;
  point.s.operatingPointType = Codes::kIntrinsic;
  static_cast<void>(RunSolutionType(point.domain));
  EXPECT_DOUBLE_EQ(point.domain.vintern, 0.0);
}

// The refusal comes before the progress line of the branch, hence the empty list of lines beside
// the error.
TEST(SolveSolutionType, IntrinsicPointIsRefusedForTheQuasiNeutralBulk) {
  Point point(false);
  point.s.solutionType = Codes::kSingleJVPoint;
  point.s.operatingPointType = Codes::kIntrinsic;
  const Outcome outcome = RunSolutionType(point.domain);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(outcome.error, "'intrinsic' single JV-point is not supported for the qn-bulk solver");
}

// With illumination on, the optical properties are brought up to date before any branch. A
// multi-domain point without sub-domains has none to update, so there the branch itself shows:
// the resistance refuses light before its line, the skin types compute the generation first.
TEST(SolveSolutionType, IlluminationIsHandledBeforeTheBranch) {
  struct Case {
    const char* name;
    int solutionType;
    // True for a single domain, whose missing optical solver is reported at once. False makes the
    // point a multi-domain one with no sub-domains, which passes that step and reaches the branch.
    bool updatesOptics;
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {"optical properties first",
       Codes::kLightJV,
       true,
       {},
       "internal: setting the optical properties of an optical solver that is not created"},
      {"resistance",
       Codes::kResistance,
       false,
       {},
       "Optical modeling not sensible for a 'resistance' solution type"},
      {"skin type",
       Codes::kSkinSinglePoint,
       false,
       {},
       "internal: solving the generation of an optical solver that is not a created generation solver"},
      {"light JV",
       Codes::kLightJV,
       false,
       {"simulating a light JV-curve ..."},
       NoGeneration("light JV-curve")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point point;
    point.s.solutionType = c.solutionType;
    point.s.operatingPointType = Codes::kFixedVintern;
    point.domain.optics = true;
    point.domain.multiDomain = !c.updatesOptics;
    point.domain.domainCount = 0;
    const Outcome outcome = RunSolutionType(point.domain);
    // The full list is compared here, unlike in the dispatch test, because an extra line would
    // mean the branch had started before the optics were handled.
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// The progress flag governs printing alone. The closing line disappears with the others, so
// finished is false even for the run that succeeds, while the dark JV-curve still returns the same
// error as with progress on.
TEST(SolveSolutionType, WithoutProgressNothingIsPrintedButEverythingRuns) {
  Point point;
  point.domain.progress = false;
  point.s.solutionType = Codes::kSingleJVPoint;
  point.s.operatingPointType = Codes::kNoPoint;
  Outcome outcome = RunSolutionType(point.domain);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.error, "");
  point.s.solutionType = Codes::kDarkJV;
  outcome = RunSolutionType(point.domain);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(outcome.error, kDarkSweepUnbounded);
}

// The transient runs after the single point of the same solution type, and the printed lines tell
// whether that point was solved first. Both runs then stop at the missing solver, so the error
// alone would not tell them apart.
TEST(SolveSolutionType, TransientFollowsTheSinglePoint) {
  Point point;
  point.s.solutionType = Codes::kSingleJVPoint;
  point.s.transient = true;
  point.s.transientStartType = Codes::kStart0V;
  point.s.operatingPointType = Codes::kNoPoint;
  // The "0V" start turns the preceding point into a fixed Vintern of 0 V (on the bare point it
  // solves nothing and succeeds), which the transient follows.
  Outcome outcome = RunSolutionType(point.domain);
  EXPECT_EQ(outcome.lines, std::vector<std::string>{"simulating at a fixed Vintern ..."});
  EXPECT_EQ(outcome.error, kNoTransientSolver);
  // A standard start keeps "no point": the transient alone runs.
  point.s.transientStartType = Codes::kStartStandard;
  // Has to be set again: the first run changed this setting in place to a fixed Vintern, and left
  // like that the second run would print the line of that point.
  point.s.operatingPointType = Codes::kNoPoint;
  outcome = RunSolutionType(point.domain);
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(outcome.error, kNoTransientSolver);
}

// Both refusals come from InitializeSolver itself, before a transient is attempted: one for the
// model of the mesh, the other for the device type, on a mesh that would otherwise do.
TEST(InitializeSolver, TransientNeedsTheDetailedModelOfADevice) {
  Point bulk(false);
  bulk.s.transient = true;
  EXPECT_EQ(FirstError(InitializeSolver(bulk.domain)),
            "the transient solver does not (yet) work with the qn-bulk solver");
  Point skin;
  skin.s.transient = true;
  skin.domain.deviceType = Codes::kSemiconductorSkin;
  EXPECT_EQ(FirstError(InitializeSolver(skin.domain)),
            "the transient solver does not work for a 'semiconductor skin' domain type");
}

// The start type decides what the point before the transient becomes. A standard start keeps its
// type and copies the first JVInput value to the matching target: 0.4 of {0.4, 0.5} to
// fixedVintern, or -0.03 to fixedJterm for a Jintern point; the maximum power point has no target
// and keeps both. The intrinsic and laser-pulse starts turn it into an intrinsic point with
// voltage, current and generation scale zero. The 0V start gives a fixed Vintern of zero and
// leaves the scale alone.
TEST(InitializeSolver, TransientStartRewritesThePrecedingPoint) {
  // Expected only when the first JVInput value and the first generation scale are both zero: 0.1
  // with a scale of 0 does not warn. The laser-pulse and 0V rows have two zeros and must stay
  // silent as well, so the start type counts too.
  const std::string warning =
      "intrinsic conditions (0 voltage / current and 0 generation) are defined as the first point of JVInput "
      "and "
      "GenerationScale; such a smooth change away from intrinsic conditions will likely lead to numerical "
      "problems; "
      "you may want to set Solver.Transient.StartType='intrinsic' and a non-intrinsic first point instead to "
      "represent a sudden transient change from intrinsic conditions.";
  struct Case {
    const char* name;
    int startType;
    int pointType;
    std::vector<double> jvInput;
    std::vector<double> generationScale;
    int expectedType;
    double vintern;
    double jterm;
    double scale;  // the current generation scale afterwards (0.7 before)
    bool warned;
  };
  const Case cases[] = {
      {"standard Vintern",
       Codes::kStartStandard,
       Codes::kFixedVintern,
       {0.4, 0.5},
       {1.0},
       Codes::kFixedVintern,
       0.4,
       0.02,
       0.7,
       false},
      {"standard Jintern",
       Codes::kStartStandard,
       Codes::kFixedJintern,
       {-0.03},
       {1.0},
       Codes::kFixedJintern,
       0.6,
       -0.03,
       0.7,
       false},
      {"standard MPP keeps its values",
       Codes::kStartStandard,
       Codes::kMaximumPower,
       {0.4},
       {1.0},
       Codes::kMaximumPower,
       0.6,
       0.02,
       0.7,
       false},
      {"standard from intrinsic conditions",
       Codes::kStartStandard,
       Codes::kFixedVintern,
       {0.0},
       {0.0},
       Codes::kFixedVintern,
       0.0,
       0.02,
       0.7,
       true},
      {"intrinsic",
       Codes::kStartIntrinsic,
       Codes::kFixedVterm,
       {0.0},
       {0.0},
       Codes::kIntrinsic,
       0.0,
       0.0,
       0.0,
       true},
      {"intrinsic without warning",
       Codes::kStartIntrinsic,
       Codes::kFixedVterm,
       {0.1},
       {0.0},
       Codes::kIntrinsic,
       0.0,
       0.0,
       0.0,
       false},
      {"laser pulse",
       Codes::kStartLaserPulse,
       Codes::kMaximumPower,
       {0.0},
       {0.0},
       Codes::kIntrinsic,
       0.0,
       0.0,
       0.0,
       false},
      {"0V", Codes::kStart0V, Codes::kShortCircuit, {0.0}, {0.0}, Codes::kFixedVintern, 0.0, 0.0, 0.7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point point;
    point.s.transient = true;
    point.s.solutionType = Codes::kSingleJVPoint;
    point.s.transientStartType = c.startType;
    point.s.operatingPointType = c.pointType;
    // The values before the call, 0.6 V, 0.02 A/cm2 and a scale of 0.7, differ from those the
    // start types write, so a kept value can be told from a rewritten one.
    point.s.fixedVintern = 0.6;
    point.s.fixedJterm = 0.02;
    point.s.transientJVInput.y = c.jvInput;
    point.s.transientGenerationScale.y = c.generationScale;
    point.s.opticalSettings.scaleGeneration = 0.7;
    const ErrorClass status = InitializeSolver(point.domain);
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    // Compares the text of all warnings together, so a second or unrelated warning fails the row
    // too.
    EXPECT_EQ(AllWarnings(status), c.warned ? warning : "");
    EXPECT_EQ(point.s.operatingPointType, c.expectedType);
    EXPECT_DOUBLE_EQ(point.s.fixedVintern, c.vintern);
    EXPECT_DOUBLE_EQ(point.s.fixedJterm, c.jterm);
    EXPECT_DOUBLE_EQ(point.s.opticalSettings.scaleGeneration, c.scale);
  }
}

// The counterpart of the table above, where the optics are off and a standard start leaves the
// scale at 0.7. With the optics on, the first entry, 0.25, replaces the 1.0 set before.
TEST(InitializeSolver, StandardStartUnderLightTakesTheFirstGenerationScale) {
  Point point;
  point.s.transient = true;
  point.s.transientStartType = Codes::kStartStandard;
  point.s.transientGenerationScale.y = {0.25, 1.0};
  point.s.opticalSettings.scaleGeneration = 1.0;
  point.domain.optics = true;
  // The optics of the point were never created, which the optical properties that follow report;
  // the start is applied before them.
  EXPECT_EQ(FirstError(InitializeSolver(point.domain)),
            "internal: setting the optical properties of an optical solver that is not created");
  EXPECT_DOUBLE_EQ(point.s.opticalSettings.scaleGeneration, 0.25);
}

// A device without contacts can carry no terminal current, so the accepted device types of
// solution are those at open circuit and those that solve none. The rows pair the same solution
// type with different points: EL-PL passes as PL at open circuit and is refused as EL at a fixed
// Vterm. A transient passes with whatever point, and so does a skin device.
TEST(InitializeSolver, NonContactedDevicesRunOnlyWithoutTerminalCurrent) {
  const std::string refused =
      "you defined a non-contacted device which is only supported with the following solution types: 'single "
      "JV-point' with 'OC' type, 'EL-PL' with 'PL' type, or 'sunsVoc-curve'";
  struct Case {
    const char* name;
    int solutionType;
    int pointType;
    bool transient;
    int deviceType;
    bool accepted;
  };
  const Case cases[] = {
      {"meshing only", Codes::kMeshingOnly, 0, false, Codes::kSemiconductorDevice, true},
      {"suns-Voc", Codes::kSunsVoc, 0, false, Codes::kSemiconductorDevice, true},
      {"OC", Codes::kSingleJVPoint, Codes::kOpenCircuit, false, Codes::kSemiconductorDevice, true},
      {"PL", Codes::kELPL, Codes::kOpenCircuit, false, Codes::kSemiconductorDevice, true},
      {"transient, any point", Codes::kSingleJVPoint, Codes::kNoPoint, true, Codes::kSemiconductorDevice,
       true},
      {"skin device", Codes::kSkinSinglePoint, 0, false, Codes::kSemiconductorSkin, true},
      {"Vintern", Codes::kSingleJVPoint, Codes::kFixedVintern, false, Codes::kSemiconductorDevice, false},
      {"EL", Codes::kELPL, Codes::kFixedVterm, false, Codes::kSemiconductorDevice, false},
      {"light JV", Codes::kLightJV, 0, false, Codes::kSemiconductorDevice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point point;
    point.domain.mainMesh->contacted = false;
    point.s.solutionType = c.solutionType;
    point.s.operatingPointType = c.pointType;
    point.s.transient = c.transient;
    // The standard start leaves the operating-point type of the row as it is; another start type
    // would rewrite it during the call.
    point.s.transientStartType = Codes::kStartStandard;
    point.s.deviceType = c.deviceType;
    const ErrorClass status = InitializeSolver(point.domain);
    EXPECT_EQ(status.hasErrors ? FirstError(status) : "", c.accepted ? "" : refused);
  }
}

// Pins which curves a new solution type starts without and which survive the call. A curve that
// InitializeSolver begins to clear, or stops clearing, has to move between the two lists.
TEST(InitializeSolver, EmptiesTheCurvesOfTheLastSolutionType) {
  Point point;
  DomainClass& d = point.domain;
  std::vector<double>* const emptied[] = {&d.jtermCurve,
                                          &d.vtermCurve,
                                          &d.jinternCurve,
                                          &d.vinternCurve,
                                          &d.itermCurve,
                                          &d.cellCurrentCurve,
                                          &d.luminescenceCurve,
                                          &d.eqe,
                                          &d.iqe,
                                          &d.ce,
                                          &d.teff,
                                          &d.sunsVocOpenCircuitVoltages,
                                          &d.sunsVocDeltan,
                                          &d.sunsVocLuminescence,
                                          &d.sunsVocLifetimes,
                                          &d.deltanAvgCurve,
                                          &d.recombinationRateCurve,
                                          &d.powerCurve,
                                          &d.sunsVocPseudoJterm,
                                          &d.referencePowerCurve};
  std::vector<double>* const kept[] = {
      &d.vtermUserSteps, &d.meshGenerationCurve, &d.qfSplitAvgCurve,     &d.qfSplitMaxCurve,
      &d.rsCurve,        &d.timeCurve,           &d.generationScaleCurve};
  // Two entries in each curve, so that a cleared curve, an untouched one and one that was given a
  // single point have different sizes.
  for (std::vector<double>* curve : emptied) *curve = {1.0, 2.0};
  for (std::vector<double>* curve : kept) *curve = {1.0, 2.0};
  d.solveCounter = 5;
  d.distanceFromJsc = 1.0;
  // Set below zero so that the check needs no knowledge of the clock: a start time taken during
  // the call is greater.
  d.startTime = -1.0;
  const ErrorClass status = InitializeSolver(d);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  for (std::vector<double>* curve : emptied) EXPECT_TRUE(curve->empty());
  for (std::vector<double>* curve : kept) EXPECT_EQ(curve->size(), 2U);
  EXPECT_EQ(d.solveCounter, 0);
  EXPECT_DOUBLE_EQ(d.distanceFromJsc, 100000.0);
  EXPECT_GT(d.startTime, -1.0);
}

// The ion models on the perovskite cell of the example: every model but "full" re-creates the
// solver without mobile ions, the ion densities becoming fixed charges: the initial (flat)
// backgrounds for "fixed", the Boltzmann distribution of the pre-bias point for "pre-bias".
TEST(InitializeSolver, MobileIonModels) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    bool ionsMobile, ionsFixed;
    bool distributed;  // the fixed anions follow the potential of a solved point
  };
  const Case cases[] = {
      {"off", {"Solver.IonModelType = 'off';"}, false, false, false},
      {"fixed", {"Solver.IonModelType = 'fixed';"}, false, true, false},
      {"pre-bias at 0.5 V",
       {"Solver.IonModelType = 'pre-bias';", "Solver.IonPreBias.Type = 'Vintern';",
        "Solver.IonPreBias.Vintern = 0.5;"},
       false,
       true,
       true},
      {"full", {"Solver.IonModelType = 'full';"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PerovskiteCell cell;
    ASSERT_TRUE(cell.Mesh(c.lines));
    // A leftover entry that must be gone afterwards. With "pre-bias" a point is solved inside the
    // call, so the check also covers whatever that point adds to the curve.
    cell.domain.jtermCurve = {1.0};
    const ErrorClass status = InitializeSolver(cell.domain);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_TRUE(cell.domain.jtermCurve.empty()) << "the pre-bias point is not a result";
    // Mobile and fixed are two separate flags: "off" has neither, the other models exactly one of
    // them.
    EXPECT_EQ(cell.mesh->ionTransport, c.ionsMobile);
    EXPECT_EQ(cell.mesh->frozenIons, c.ionsFixed);
    EXPECT_TRUE(cell.solver->created);
    // Start values beyond the densities that occur, so the first node with anions replaces both.
    double lowest = 1e30;
    double highest = 0.0;
    for (const NodeState& node : cell.mesh->nodes) {
      EXPECT_EQ(node.mobileIons, c.ionsMobile);
      if (!c.ionsMobile) {
        EXPECT_TRUE(node.fixedIons);
      }
      // A node without anions would bring the lowest value to zero and make the ratio below
      // meaningless.
      if (node.anionBackground <= 0.0) continue;
      if (c.ionsFixed) {
        // Exact equality is intended: a fixed ion density is the stored background itself, not a
        // solved value close to it.
        EXPECT_EQ(node.quantities.anionConcentration, node.anionBackground);
      }
      lowest = std::min(lowest, node.anionBackground);
      highest = std::max(highest, node.anionBackground);
    }
    // Only fixed ions have a known distribution to compare. A flat background gives a ratio of 1
    // and counts as not distributed; the pre-bias must spread the densities by more than a factor
    // of 10.
    if (c.ionsFixed) {
      // Flat at the given 1e17 cm-3, or piled up by the field of the pre-bias.
      EXPECT_EQ(highest / lowest > 10.0, c.distributed) << lowest << " to " << highest;
    }
    // The solver solves a point of the solution type with the ions as they were left.
    cell.domain.initialisation = true;
    // Differs from the 0.5 V of the pre-bias, so that row shows the solver can reach a new voltage
    // while the ions stay where the earlier point left them.
    cell.domain.vintern = 0.8;
    const ErrorClass point = cell.domain.SolveOperatingPoint();
    EXPECT_FALSE(point.hasErrors) << FirstError(point);
  }
}

// A default-constructed domain has neither mesh nor settings attached, so this check must come
// before InitializeSolver uses either of them.
TEST(InitializeSolver, UnmeshedDomainIsAnInternalError) {
  DomainClass domain;
  EXPECT_EQ(FirstError(InitializeSolver(domain)),
            "internal: initializing the solver of a domain that is not meshed");
}

}  // namespace
