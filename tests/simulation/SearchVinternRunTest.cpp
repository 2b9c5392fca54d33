// The searches over the internal voltage on shipped examples changed into cells where a search
// used to end in a spline error, at its iteration limit or on a failed solve: each run must
// finish with figures that hold against the physics, and say nothing of the program's internals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// Whether a line of the console names an internal check.
bool PrintsInternal(const std::string& out) { return out.find("internal") != std::string::npos; }

// The run's console lines that start with "Warning: ".
std::vector<std::string> Warnings(const std::string& out) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Warning: ", 0) == 0) found.push_back(line);
  }
  return found;
}

// The warning the perovskite example prints of its own, about its ions.
const char* const kOneMobileIon =
    "Warning: defining only one ion type mobile is not advisable: theoretical considerations suggest they "
    "always "
    "occur in pairs, and a single ion results in worse numerical robustness; consider setting the other ion "
    "to a "
    "very low mobility instead";

// A run that ends normally, with no warning but those its example prints anyway.
void ExpectCleanRun(const ExampleRun& run, const std::vector<std::string>& exampleWarnings = {}) {
  EXPECT_EQ(run.run.exitStatus, 0) << run.run.out;
  EXPECT_FALSE(PrintsInternal(run.run.out)) << run.run.out;
  EXPECT_EQ(Warnings(run.run.out), exampleWarnings) << run.run.out;
}

TEST(SearchVinternRun, FlatMaximumOfAThickPerovskiteIsItsMaximumPowerPoint) {
  // With a 2 um absorber the power near its maximum is flat to the solves' accuracy: the
  // maximiser's spline steps led onto a visited voltage ("spline: X-values must be unique").
  const ExampleRun run = RunExampleWith("PerovskitePin1D", {"Domain.Wz=2"});
  ExpectCleanRun(run, {kOneMobileIon});
  ASSERT_EQ(run.run.exitStatus, 0);
  const ResultsFileReader file(run.results);
  const double vmpp = ScalarOf(file, "Vmpp");
  const double jmpp = ScalarOf(file, "Jmpp");  // mA/cm2, positive
  const double voc = ScalarOf(file, "Voc");
  const double jsc = ScalarOf(file, "Jsc");
  const double ff = ScalarOf(file, "FF");  // %
  ASSERT_TRUE(std::isfinite(vmpp) && std::isfinite(jmpp));
  EXPECT_GT(vmpp, 0.0);
  EXPECT_LT(vmpp, voc);
  // The maximum is no less than the power of any point the sweep solved, to the maximiser's
  // tolerance of 1 mW/cm2 (the solves scatter the flat top by some 3e-3 mW/cm2).
  const std::vector<double> vterm = file.Doubles("/Curves/Vterm");
  const std::vector<double> jterm = file.Doubles("/Curves/Jterm");
  ASSERT_EQ(vterm.size(), jterm.size());
  ASSERT_GT(vterm.size(), 5u);
  double swept = 0.0;
  for (std::size_t i = 0; i < vterm.size(); ++i) swept = std::max(swept, -vterm[i] * jterm[i]);
  EXPECT_GE(vmpp * jmpp, swept - 1.0);
  EXPECT_NEAR(ff / 100.0 * voc * jsc, vmpp * jmpp, 1e-6 * vmpp * jmpp);
}

TEST(SearchVinternRun, ContactedSurfaceWithoutHoleRecombinationSolves) {
  // A velocity of 0 made the surface recombination's Jacobian NaN and every linear solve fail.
  // The cell is physical: it is the limit of small velocities, and its figures are those of
  // 1e-3 cm/s to far below their tolerances.
  const std::string sp = "SkinFeature(1).Detailed.Electrical.ContactedSurface.Sp=";
  const ExampleRun none = RunExampleWith("PerovskitePin1D", {sp + "0"}, "none");
  const ExampleRun small = RunExampleWith("PerovskitePin1D", {sp + "1e-3"}, "small");
  ExpectCleanRun(none, {kOneMobileIon});
  ASSERT_EQ(none.run.exitStatus, 0);
  ASSERT_EQ(small.run.exitStatus, 0) << small.run.out;
  const ResultsFileReader a(none.results);
  const ResultsFileReader b(small.results);
  EXPECT_NEAR(ScalarOf(a, "Voc"), ScalarOf(b, "Voc"), 1e-4);
  EXPECT_NEAR(ScalarOf(a, "Jsc"), ScalarOf(b, "Jsc"), 1e-3);
  EXPECT_NEAR(ScalarOf(a, "eta"), ScalarOf(b, "eta"), 1e-3);
}

TEST(SearchVinternRun, ContactResistanceAppearsInEveryMppSeriesResistance) {
  // 0.2 Ohm cm2 on the front contact: the current searches stalled at their iteration limit on
  // currents finer than the solves resolve. The added 0.199 Ohm cm2 must appear, to 1 %, in each
  // of the three series resistances at the maximum power point.
  const ExampleRun base = RunExampleWith("RsMPP1D", {}, "base");
  const ExampleRun raised = RunExampleWith("RsMPP1D", {"ContactFeature(1).OhmicResistivity=0.2"}, "raised");
  ExpectCleanRun(raised);
  ASSERT_EQ(base.run.exitStatus, 0) << base.run.out;
  ASSERT_EQ(raised.run.exitStatus, 0);
  const ResultsFileReader a(base.results);
  const ResultsFileReader b(raised.results);
  for (const char* name : {"RsDLM", "RsDarkLightJV", "RsSunsVocLightJV"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(ScalarOf(b, name) - ScalarOf(a, name), 0.199, 0.01 * 0.199);
  }
}

TEST(SearchVinternRun, TransientNamesTheStepsThatMissTheOpenCircuit) {
  // Right after the laser pulse no voltage within the search's range carries zero current in
  // femtosecond steps. The run says so once, in the user's terms, and every recorded point off
  // open circuit lies inside the time range it names; the later points are at open circuit.
  const ExampleRun run = RunExampleWith("TransientPhotovoltage1D", {});
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
  EXPECT_FALSE(PrintsInternal(run.run.out)) << run.run.out;
  const std::vector<std::string> warnings = Warnings(run.run.out);
  ASSERT_EQ(warnings.size(), 1u) << run.run.out;
  const std::string& w = warnings[0];
  EXPECT_NE(w.find("Solver.Electrical.VocGuess"), std::string::npos) << w;
  EXPECT_NE(w.find("Solver.Transient.JVInput"), std::string::npos) << w;
  const std::size_t to = w.find(" s to ");
  const std::size_t end = w.find(" s)", to);
  ASSERT_NE(to, std::string::npos) << w;
  ASSERT_NE(end, std::string::npos) << w;
  const double lastMiss = std::stod(w.substr(to + 6, end - to - 6)) * 1e6;  // us
  EXPECT_LT(lastMiss, 1e-6);                                                // within the first picosecond

  const ResultsFileReader file(run.results);
  const std::vector<double> t = file.Doubles("/Curves/time");       // us
  const std::vector<double> jterm = file.Doubles("/Curves/Jterm");  // mA/cm2
  ASSERT_EQ(t.size(), jterm.size());
  ASSERT_GT(t.size(), 50u);
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i] > lastMiss * (1.0 + 1e-6)) {
      EXPECT_NEAR(jterm[i], 0.0, 1e-5) << "t = " << t[i] << " us";
    }
  }
}

// The 1-D wafer of the series-resistance grid with settings of its own.
ExampleRun RunWafer(const std::vector<std::string>& extra, const std::string& tag) {
  return RunSettingsFileWith(KELVOR_SOURCE_DIR "/tests/data/", "RsMppWafer1D", extra, tag);
}

// A dark run reads none of the optics: those are its only warnings.
void ExpectOnlyUnreadSettings(const ExampleRun& run) {
  EXPECT_EQ(run.run.exitStatus, 0) << run.run.out;
  EXPECT_FALSE(PrintsInternal(run.run.out)) << run.run.out;
  for (const std::string& w : Warnings(run.run.out)) {
    EXPECT_NE(w.find("was never read"), std::string::npos) << w;
  }
}

TEST(SearchVinternRun, DarkCurveRisesAtEveryStepAndItsPointIsTheSinglePoint) {
  // Points 1e-5 V apart, whose starts from their neighbours already met the solves' absolute
  // tolerance, reported the neighbour's current; the search of a single point then ended on a
  // bound. Each step's current must exceed the one before, the diode's rise from 0.4949 V to
  // 0.5 V (exp(0.0051 V / kT/q) = 1.22 at ideality 1) must show, and the single point at 0.4949 V
  // must carry the curve's current there.
  const std::vector<std::string> cell = {"ExternalCircuit.Rseries=0.045", "Domain.Wz=160",
                                         "Bulk.Electrical.BackgroundDoping.NA=5e+15",
                                         "ExternalCircuit.DiodeIdeality=1"};
  std::vector<std::string> curve = cell;
  curve.insert(curve.end(),
               {"Solver.SolutionType='dark JV-curve'", "Solver.JVCurve.VtermStepSize='user'",
                "Solver.JVCurve.VtermUserSteps=[0.45 0.4949 0.5 0.6126 0.61261 0.61262 0.61263]"});
  std::vector<std::string> point = cell;
  point.insert(point.end(), {"Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='Vterm'",
                             "Solver.SingleJVPoint.Vterm=0.4949", "Solver.Illumination.Enable=0"});
  const ExampleRun c = RunWafer(curve, "curve");
  const ExampleRun p = RunWafer(point, "point");
  ExpectOnlyUnreadSettings(c);
  ExpectOnlyUnreadSettings(p);
  const ResultsFileReader curveFile(c.results);
  const std::vector<double> vterm = curveFile.Doubles("/Curves/Vterm");
  const std::vector<double> jterm = curveFile.Doubles("/Curves/Jterm");
  ASSERT_EQ(vterm.size(), 7u);
  ASSERT_EQ(jterm.size(), 7u);
  for (std::size_t i = 1; i < jterm.size(); ++i)
    EXPECT_GT(jterm[i], jterm[i - 1]) << "at " << vterm[i] << " V";
  EXPECT_NEAR(jterm[2] / jterm[1], std::exp(0.0051 / 0.025852), 0.02);
  const ResultsFileReader pointFile(p.results);
  EXPECT_NEAR(ScalarOf(pointFile, "Vterm"), 0.4949, 1e-6);
  EXPECT_NEAR(ScalarOf(pointFile, "Jterm"), jterm[1], 1e-4 * jterm[1]);
}

TEST(SearchVinternRun, TerminalVoltagePointsAcrossALargeSeriesDropAreFound) {
  // Lit, the internal voltage lies a series-resistance drop above the terminal voltage (0.11 V at
  // 2.641 Ohm cm2), beyond the reach of the walk's first ten steps from 0.0953 V; at 0.4444 V the
  // point was found to 4e-11 V but reported as missed. Both end on their voltage without a
  // warning, delivering less than the generation current.
  struct Case {
    const char* rseries;
    const char* ideality;
    double vterm;
  };
  for (const Case& c : {Case{"2.641", "2", 0.0953}, Case{"2.509", "1", 0.4444}}) {
    SCOPED_TRACE(c.vterm);
    std::ostringstream target;
    target << "Solver.SingleJVPoint.Vterm=" << c.vterm;
    const ExampleRun run =
        RunWafer({"Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='Vterm'", target.str(),
                  "Solver.Illumination.Enable=1", std::string("ExternalCircuit.Rseries=") + c.rseries,
                  std::string("ExternalCircuit.DiodeIdeality=") + c.ideality},
                 c.rseries);
    ExpectCleanRun(run);
    const ResultsFileReader file(run.results);
    EXPECT_NEAR(ScalarOf(file, "Vterm"), c.vterm, 1e-6);
    EXPECT_LT(ScalarOf(file, "Jterm"), 0.0);
    EXPECT_GT(ScalarOf(file, "Jterm"), -42.8);  // mA/cm2, the generation current
  }
}

TEST(SearchVinternRun, OpenCircuitVoltageDoesNotDependOnTheContactResistance) {
  // No current flows at open circuit, so a contact resistance cannot move Voc. A cell limited by
  // 1e3 Ohm cm2 delivers 0.03 mA/cm2 at the search's start, within a tolerance made for its
  // 40 mA/cm2 of generation: the start was taken as Voc, 33 mV low.
  const ExampleRun reference = RunExampleWith("LightJV1D", {}, "reference");
  ASSERT_EQ(reference.run.exitStatus, 0) << reference.run.out;
  const double voc = ScalarOf(ResultsFileReader(reference.results), "Voc");
  for (const char* resistivity : {"1e-3", "1e3", "1e4"}) {
    SCOPED_TRACE(resistivity);
    const ExampleRun run = RunExampleWith(
        "LightJV1D", {std::string("ContactFeature(1).OhmicResistivity=") + resistivity}, resistivity);
    ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
    EXPECT_FALSE(PrintsInternal(run.run.out)) << run.run.out;
    EXPECT_EQ(run.run.out.find("Equation solved at initial point"), std::string::npos) << run.run.out;
    EXPECT_NEAR(ScalarOf(ResultsFileReader(run.results), "Voc"), voc, 1e-4);
  }
}

TEST(SearchVinternRun, PseudoCurveDoesNotDependOnTheContactResistance) {
  // The suns-Voc curve is a curve of open circuits: a contact of 1e3 Ohm cm2, which limits the
  // current to under 1 mA/cm2, leaves its Voc and pseudo fill factor as they are. Each level's
  // search used to take its start, the open circuit of the level before, as its answer.
  const ExampleRun reference = RunExampleWith("SunsVoc1D", {}, "reference");
  const ExampleRun limited =
      RunExampleWith("SunsVoc1D", {"ContactFeature(1).OhmicResistivity=1e3"}, "limited");
  ASSERT_EQ(reference.run.exitStatus, 0) << reference.run.out;
  ASSERT_EQ(limited.run.exitStatus, 0) << limited.run.out;
  EXPECT_EQ(limited.run.out.find("Equation solved at initial point"), std::string::npos) << limited.run.out;
  const ResultsFileReader a(reference.results);
  const ResultsFileReader b(limited.results);
  EXPECT_NEAR(ScalarOf(b, "Voc"), ScalarOf(a, "Voc"), 1e-4);
  EXPECT_NEAR(ScalarOf(b, "pFF"), ScalarOf(a, "pFF"), 0.01);
}

}  // namespace
