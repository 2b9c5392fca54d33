#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// The least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The time (us), terminal-voltage (V) and terminal-current (mA/cm2) curves of a transient.
struct TimeCurves {
  std::vector<double> t;
  std::vector<double> vterm;
  std::vector<double> jterm;
  bool SameLength() const { return t.size() == vterm.size() && t.size() == jterm.size(); }
};

TimeCurves ReadTimeCurves(const std::string& results) {
  const ResultsFileReader file(results);
  return TimeCurves{file.Doubles("/Curves/time"), file.Doubles("/Curves/Vterm"),
                    file.Doubles("/Curves/Jterm")};
}

TEST(TransientPhysics, TheDecayAfterAPulseInALowInjectionSlabFollowsItsLifetime) {
  const ExampleRun r = RunSettingsFileWith(KELVOR_SOURCE_DIR "/tests/data/", "TransientSlab1D", {});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> t = file.Doubles("/Curves/time");  // us
  const std::vector<double> deltan = file.Doubles("/Curves/DeltanAvg");
  ASSERT_EQ(t.size(), deltan.size());
  ASSERT_GT(t.size(), 10u);
  EXPECT_DOUBLE_EQ(t.back(), 60.0);
  EXPECT_DOUBLE_EQ(ScalarOf(file, "TransientEndTime"), 60.0);
  // The spreadsheet beside it carries the same curves over time.
  const std::string sheet = ReadWhole(r.results.substr(0, r.results.size() - 3) + ".xls");
  EXPECT_NE(sheet.find("ss:Name=\"Curves\""), std::string::npos);
  EXPECT_NE(sheet.find("<Data ss:Type=\"String\">time</Data>"), std::string::npos);
  EXPECT_NE(sheet.find("<Data ss:Type=\"String\">DeltanAvg</Data>"), std::string::npos);
  // Without surfaces and in low injection the total excess density only recombines in the
  // bulk, d(Dn)/dt = -Dn / tau: ln Dn falls with slope -1/tau. The window starts once the
  // first step's damped start has passed and ends before the density nears equilibrium noise.
  std::vector<double> x, y;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] < 5.0 || t[i] > 50.0) continue;
    ASSERT_GT(deltan[i], 0.0);
    x.push_back(t[i]);
    y.push_back(std::log(deltan[i]));
  }
  ASSERT_GT(x.size(), 5u);
  const double tau = -1.0 / Slope(x, y);  // us
  // The fixed bulk lifetime of 10 us; the 2 % hold the theta scheme's error at the adaptive
  // steps (MaxChange 0.1 of the solver's admissible step).
  EXPECT_NEAR(tau, 10.0, 0.2);
}

TEST(TransientPhysics, TheLongTimeEndStateIsTheSteadyStateOpenCircuit) {
  // The cell of DetailedPn1D, switched on from the dark at open circuit and left for 20 ms, far
  // beyond its effective lifetime; the steady state is the same cell's open-circuit point.
  const std::vector<std::string> dropped = {"Solver.SolutionType", "Solver.JVCurve"};
  const std::vector<std::string> transient = {"Solver.SolutionType='transient'",
                                              "Solver.Transient.TimeSpan=20000",
                                              "Solver.Transient.JVType='Jintern'",
                                              "Solver.Transient.JVInput.Type='const'",
                                              "Solver.Transient.JVInput.Const=0",
                                              "Solver.Transient.StartType='intrinsic'",
                                              "Solver.Transient.GenerationScale.Type='const'",
                                              "Solver.Transient.GenerationScale.Const=1",
                                              "Solver.Illumination.Enable=1"};
  const ExampleRun run = RunExampleWith("DetailedPn1D", transient, "transient", dropped);
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
  const ExampleRun steady = RunExampleWith("DetailedPn1D",
                                           {"Solver.SolutionType='single JV-point'",
                                            "Solver.SingleJVPoint.Type='OC'", "Solver.Illumination.Enable=1"},
                                           "steady", dropped);
  ASSERT_EQ(steady.run.exitStatus, 0) << steady.run.out;

  const TimeCurves curves = ReadTimeCurves(run.results);
  const std::vector<double>& t = curves.t;
  const std::vector<double>& vterm = curves.vterm;
  const std::vector<double>& jterm = curves.jterm;
  ASSERT_GT(vterm.size(), 10u);
  ASSERT_EQ(t.size(), jterm.size());
  const double voc = ScalarOf(ResultsFileReader(steady.results), "Voc");
  ASSERT_TRUE(std::isfinite(voc));
  EXPECT_NEAR(vterm.back(), voc, 1e-3);
  // Held at open circuit, to the current search's tolerance of 1e-10 A/cm2 (1e-7 mA/cm2; the
  // search stops within a few tolerances), once the step reaches nanoseconds. In the first
  // picoseconds after the light is switched on the particle current at the contact has not yet
  // turned (the quasi-static Poisson equation carries no displacement current) and the search
  // ends at its bound of 0 V.
  for (std::size_t i = 1; i < jterm.size(); ++i) {
    if (t[i] > 1e-3) {
      EXPECT_NEAR(jterm[i], 0.0, 1e-6) << "t = " << t[i] << " us";
    }
  }
  // The voltage rises to the open circuit and stays there: never more than 1 mV above it.
  EXPECT_LE(*std::max_element(vterm.begin(), vterm.end()), voc + 1e-3);
}

// The cell of DetailedPn1D as a transient: the solution-type lines of the example dropped, the
// transient's given instead.
ExampleRun RunCellTransient(const std::vector<std::string>& transient, const std::string& tag) {
  const std::vector<std::string> dropped = {"Solver.SolutionType", "Solver.JVCurve"};
  std::vector<std::string> lines = {"Solver.SolutionType='transient'"};
  lines.insert(lines.end(), transient.begin(), transient.end());
  return RunExampleWith("DetailedPn1D", lines, tag, dropped);
}

TEST(TransientPhysics, AVoltageRampOfTwoPointsIsFollowedToItsEnd) {
  // 0 to 0.6 V in the dark over 1 ms, given as the two points a ramp needs.
  const ExampleRun run = RunCellTransient(
      {"Solver.Transient.TimeSpan=1000", "Solver.Transient.JVType='Vintern'",
       "Solver.Transient.JVInput.Type='XY'", "Solver.Transient.JVInput.X=[0 1000]",
       "Solver.Transient.JVInput.Y=[0 0.6]", "Solver.Illumination.Enable=0",
       "Solver.Transient.GenerationScale.Type='const'", "Solver.Transient.GenerationScale.Const=0"},
      "ramp");
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
  const ResultsFileReader file(run.results);
  const std::vector<double> t = file.Doubles("/Curves/time");  // us
  const std::vector<double> vterm = file.Doubles("/Curves/Vterm");
  const std::vector<double> jterm = file.Doubles("/Curves/Jterm");  // mA/cm2
  ASSERT_EQ(t.size(), vterm.size());
  ASSERT_GT(t.size(), 10u);
  EXPECT_DOUBLE_EQ(t.back(), 1000.0);
  for (std::size_t i = 1; i < t.size(); ++i) {
    SCOPED_TRACE(t[i]);
    // Each step applies the ramp at its weighted time t - (1 - theta) dt, theta 0.8 in the first
    // step and 0.55 after it: within the step's length behind the ramp at t.
    const double ramp = 0.6 * t[i] / 1000.0;
    const double behind = 0.6 * (t[i] - t[i - 1]) / 1000.0;
    EXPECT_LE(vterm[i], ramp + 1e-12);
    EXPECT_GE(vterm[i], ramp - behind - 1e-12);
  }
  // Forward bias draws a dark current that grows with the voltage.
  EXPECT_GT(jterm.back(), jterm[jterm.size() / 2]);
  EXPECT_GT(jterm.back(), 0.0);
}

TEST(TransientPhysics, AnImposedCurrentStartsFromTheSteadyStateThatCarriesIt) {
  // The lit cell started at 0 V under a constant imposed current: the run begins in the steady
  // state that carries that current, the single Jterm point of the cell, and stays there.
  struct Case {
    const char* current;  // mA/cm2
    const char* tag;
  };
  for (const Case& c : {Case{"0", "OpenCircuit"}, Case{"-20", "Delivering"}}) {
    SCOPED_TRACE(c.current);
    const ExampleRun run = RunCellTransient(
        {"Solver.Transient.TimeSpan=1", "Solver.Transient.JVType='Jintern'",
         "Solver.Transient.JVInput.Type='const'", std::string("Solver.Transient.JVInput.Const=") + c.current,
         "Solver.Transient.StartType='0V'", "Solver.Transient.GenerationScale.Type='const'",
         "Solver.Transient.GenerationScale.Const=1", "Solver.Illumination.Enable=1"},
        std::string("transient") + c.tag);
    ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
    EXPECT_EQ(run.run.out.find("Warning: transient:"), std::string::npos) << run.run.out;
    const ExampleRun point = RunExampleWith(
        "DetailedPn1D",
        {"Solver.SolutionType='single JV-point'", "Solver.SingleJVPoint.Type='Jterm'",
         std::string("Solver.SingleJVPoint.Jterm=") + c.current, "Solver.Illumination.Enable=1"},
        std::string("point") + c.tag, {"Solver.SolutionType", "Solver.JVCurve"});
    ASSERT_EQ(point.run.exitStatus, 0) << point.run.out;
    const double steady = ScalarOf(ResultsFileReader(point.results), "Vterm");
    ASSERT_TRUE(std::isfinite(steady));

    const TimeCurves curves = ReadTimeCurves(run.results);
    ASSERT_TRUE(curves.SameLength());
    ASSERT_GT(curves.t.size(), 5u);
    EXPECT_EQ(curves.t[0], 0.0);
    const double target = std::stod(c.current);
    for (std::size_t i = 0; i < curves.t.size(); ++i) {
      SCOPED_TRACE(curves.t[i]);
      EXPECT_NEAR(curves.vterm[i], steady, 1e-4);
      EXPECT_NEAR(curves.jterm[i], target, 1e-4);
    }
  }
}

TEST(TransientPhysics, ALaserPulseAtOpenCircuitStartsWhereTheDarkCellSits) {
  // A dark cell at open circuit sits at 0 V: the record at t = 0, before the pulse's carriers
  // move, carries no current at 0 V; the decay of the photovoltage afterwards is the example's.
  const ExampleRun run = RunExampleWith("TransientPhotovoltage1D", {});
  ASSERT_EQ(run.run.exitStatus, 0) << run.run.out;
  const TimeCurves curves = ReadTimeCurves(run.results);
  ASSERT_TRUE(curves.SameLength());
  ASSERT_GT(curves.t.size(), 10u);
  EXPECT_EQ(curves.t[0], 0.0);
  EXPECT_NEAR(curves.vterm[0], 0.0, 1e-6);
  EXPECT_NEAR(curves.jterm[0], 0.0, 1e-6);
  EXPECT_NEAR(curves.vterm.back(), 0.4789, 1e-3);
}

TEST(TransientPhysics, SteadyStateCarriersNeedMovingIons) {
  const ExampleRun run = RunCellTransient(
      {"Solver.Transient.TimeSpan=1", "Solver.Transient.JVType='Vintern'",
       "Solver.Transient.JVInput.Type='const'", "Solver.Transient.JVInput.Const=0",
       "Solver.Transient.SteadyStateSemiconductor=1", "Solver.Illumination.Enable=0",
       "Solver.Transient.GenerationScale.Type='const'", "Solver.Transient.GenerationScale.Const=0"},
      "steady carriers");
  EXPECT_NE(run.run.exitStatus, 0);
  EXPECT_NE(
      run.run.out.find("Error: steady-state semiconductor carrier transport within a transient simulation "
                       "can only be set if ion transport is considered"),
      std::string::npos)
      << run.run.out;
}

// The forward scan's current against the reverse scan's at each voltage both scans applied.
struct ScanComparison {
  double largest = 0.0;  // mA/cm2, largest difference
  int shared = 0;        // voltages met by both scans
};

ScanComparison CompareScans(const ExampleRun& run, double peakTime) {
  const ResultsFileReader file(run.results);
  const std::vector<double> t = file.Doubles("/Curves/time");  // us
  const std::vector<double> v = file.Doubles("/Curves/Vterm");
  const std::vector<double> j = file.Doubles("/Curves/Jterm");  // mA/cm2
  ScanComparison c;
  EXPECT_EQ(t.size(), v.size());
  EXPECT_EQ(t.size(), j.size());
  for (std::size_t f = 1; f < t.size() && t[f] <= peakTime; ++f) {
    for (std::size_t r = f + 1; r < t.size(); ++r) {
      if (t[r] <= peakTime || std::fabs(v[r] - v[f]) > 1e-9) continue;
      c.largest = std::max(c.largest, std::fabs(j[r] - j[f]));
      ++c.shared;
    }
  }
  return c;
}

TEST(TransientPhysics, MobileIonsMakeTheReverseScanDifferFromTheForwardScan) {
  const double peak = 100e6;  // us, end of the forward scan
  const ExampleRun ions = RunExampleWith("PerovskiteHysteresis1D", {}, "ions");
  ASSERT_EQ(ions.run.exitStatus, 0) << ions.run.out;
  const ExampleRun still = RunExampleWith("PerovskiteHysteresis1D", {"Solver.IonModelType='off'"}, "no ions");
  ASSERT_EQ(still.run.exitStatus, 0) << still.run.out;
  const ScanComparison moving = CompareScans(ions, peak);
  const ScanComparison fixed = CompareScans(still, peak);
  // The example's steps of 1 s on each 100 s scan apply both scans at the same voltages.
  EXPECT_GT(fixed.shared, 50);
  EXPECT_GT(moving.shared, 50);
  // Without ions the carriers follow the scan within microseconds: one curve, within 1e-3
  // mA/cm2 even where the forward bias draws a thousand mA/cm2.
  EXPECT_LT(fixed.largest, 1e-3);
  // The ions lag the scan by minutes: the curves part by far more than that.
  EXPECT_GT(moving.largest, 0.1);
}

}  // namespace
