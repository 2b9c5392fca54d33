// The built program on the shipped examples, run as a child process the way a user runs it: bad
// input ends the run with its own message and exit status -1 (255 to the shell) and leaves no
// results that claim a solved point; the default example's figures of merit are checked against
// the physics of the cell. A run that stops at an operation that is not built yet fails them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"

namespace {

// A scratch directory of the test's own: CTest runs the tests of this file side by side.
std::string ScratchDir() {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string dir = ::testing::TempDir() + "kelvor3_e2e_" + test + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Copies the shipped example `stem`.m into `dir`, replacing each `from` line text by `to`.
std::string WriteExample(const std::string& dir, const std::string& stem, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& edits = {}) {
  std::string text = ReadWhole(KELVOR_SOURCE_DIR "/examples/" + stem + ".m");
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  std::ofstream(dir + name, std::ios::binary) << text;
  return name;
}

// Runs the program in `dir` on the settings file `name` with extra command-line assignments.
ProcessRun RunProgram(const std::string& dir, const std::string& name,
                      const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments = {"settingsfile='" + name + "'"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunProgramIn(dir, arguments);
}

std::vector<std::string> ErrorLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Error: ", 0) == 0) lines.push_back(line.substr(7));
  }
  return lines;
}

TEST(EndToEnd, BadInputEndsTheRunWithItsErrorAndNoClaimOfResults) {
  struct Case {
    const char* why;
    std::string from;
    std::string to;
    std::string error;
  };
  const Case cases[] = {
      {"unknown solution type", "Solver.SolutionType = 'light JV-curve';",
       "Solver.SolutionType = 'light JV curve';", "solution type 'light JV curve' not supported"},
      {"negative thickness", "Domain.Wz = 180;", "Domain.Wz = -180;", "Domain.Wz must be greater than zero"},
      {"missing required key", "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';", "",
       "setting for required parameter 'Bulk.Electrical.BackgroundDoping.DopingType' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string dir = ScratchDir();
    const ProcessRun run = RunProgram(dir, WriteExample(dir, "LightJV1D", "bad.m", {{c.from, c.to}}));
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(ErrorLines(run.out), std::vector<std::string>{c.error}) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("all finished!"), std::string::npos);
    // A results file may exist (the start-up creates it before the meshing), but it must not
    // hold a saved point.
    const std::string results = dir + "bad_results.h5";
    if (std::filesystem::exists(results)) {
      const ResultsFileReader file(results);
      ASSERT_TRUE(file.Valid());
      EXPECT_FALSE(file.Exists("/Scalars/MeshSize"));
      EXPECT_FALSE(file.Exists("/Scalars/Voc"));
    }
  }
}

// The default example under a uniform generation of 40 mA/cm2 and 100 mW/cm2, with nothing
// shaded.
const std::vector<std::string> kUniformLight = {
    "Optical.GenerationModelType='defined-generation'",
    "Optical.DefinedGeneration.Type='uniform-Jgen'",
    "Optical.DefinedGeneration.UniformJgen=40",
    "MetalFeature(1).Optical.ShadingFraction=0",
    "Bulk.Electrical.Recombination.Type='fixed-lifetime'",
    "Bulk.Electrical.Recombination.FixedLifetime=1e5",
};

// ... made a textbook diode: a bulk doped enough (0.2 Ohm cm) to stay in low injection up to
// open circuit (ideality 1), a bulk lifetime too long to matter, and a rear skin that hardly
// recombines, so that at short circuit (where the rear holds some 1e14 cm-3 excess carriers
// under uniform generation) nearly all of the generation is collected.
std::vector<std::string> TextbookDiode() {
  std::vector<std::string> lines = kUniformLight;
  lines.emplace_back("Bulk.Electrical.BackgroundDoping.Resistivity=0.2");
  lines.emplace_back("SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0=1e-16");
  lines.emplace_back("SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0=1e-16");
  return lines;
}

struct LightRun {
  ProcessRun run;
  double voc = 0.0;   // V
  double jsc = 0.0;   // mA/cm2
  double ff = 0.0;    // %
  double eta = 0.0;   // %
  double pmpp = 0.0;  // mW/cm2
  double vmpp = 0.0;  // V
  double jmpp = 0.0;  // mA/cm2
  std::vector<double> vterm;
  std::vector<double> jterm;  // mA/cm2
};

LightRun RunLightExample(const std::string& stem, const std::vector<std::string>& extra) {
  const std::string dir = ScratchDir();
  LightRun r;
  r.run = RunProgram(dir, WriteExample(dir, stem, stem + ".m"), extra);
  if (r.run.exitStatus != 0) return r;
  const ResultsFileReader file(dir + stem + "_results.h5");
  EXPECT_TRUE(file.Valid());
  if (!file.Valid()) return r;
  const auto scalar = [&file](const char* name) {
    const std::vector<double> values = file.Doubles(std::string("/Scalars/") + name);
    EXPECT_EQ(values.size(), 1u) << name;
    return values.empty() ? std::nan("") : values[0];
  };
  r.voc = scalar("Voc");
  r.jsc = scalar("Jsc");
  r.ff = scalar("FF");
  r.eta = scalar("eta");
  r.pmpp = scalar("pmpp");
  r.vmpp = scalar("Vmpp");
  r.jmpp = scalar("Jmpp");
  r.vterm = file.Doubles("/Curves/Vterm");
  r.jterm = file.Doubles("/Curves/Jterm");
  return r;
}

TEST(EndToEnd, DefaultExampleReportsConsistentFiguresOfMerit) {
  const LightRun r = RunLightExample("LightJV1D", TextbookDiode());
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;

  // The summary line states the values of the results file.
  std::ostringstream line;
  line << "Voc = " << r.voc << " V, Jsc = " << r.jsc << " mA/cm2, FF = " << r.ff << " %, eta = " << r.eta
       << " %\n";
  EXPECT_NE(r.run.out.find(line.str()), std::string::npos) << r.run.out;

  // Short circuit: the generation minus what recombines there, which this cell keeps below
  // 0.5 % (about 0.05 % in the rear skin, nothing to speak of in the bulk).
  EXPECT_LE(r.jsc, 40.0 * (1.0 + 1e-6));
  EXPECT_GE(r.jsc, 40.0 * 0.995);
  // Power: eta = pmpp / Pin with Pin = 100 mW/cm2, and FF = pmpp / (Voc Jsc).
  EXPECT_NEAR(r.eta, r.pmpp, 1e-9 * r.pmpp);
  EXPECT_NEAR(r.pmpp, r.vmpp * r.jmpp, 1e-9 * r.pmpp);
  EXPECT_NEAR(r.ff, 100.0 * r.pmpp / (r.voc * r.jsc), 1e-6);

  // The ideal diode: its saturation current follows from Voc and Jsc, and then its fill factor
  // from Voc alone (Green's expression, good to 1e-4 at these voltages); the lumped contact
  // and sheet resistances (a few mOhm cm2) cost less than 0.5 % absolute.
  const double vt = 1.38065e-23 * 298.15 / 1.602176e-19;
  const double vocN = r.voc / vt;
  const double ffIdeal = 100.0 * (vocN - std::log(vocN + 0.72)) / (vocN + 1.0);
  EXPECT_NEAR(r.ff, ffIdeal, 0.5);
  EXPECT_GT(r.voc, 0.6);
  EXPECT_LT(r.voc, 0.8);
}

// Superposition, which a diode in low injection obeys: the same device in the dark, held at the
// open-circuit voltage of the lit run, passes the short-circuit current of the lit run.
TEST(EndToEnd, DarkCurrentAtTheOpenCircuitVoltageIsTheShortCircuitCurrent) {
  const LightRun lit = RunLightExample("LightJV1D", TextbookDiode());
  ASSERT_EQ(lit.run.exitStatus, 0) << lit.run.out;
  std::vector<std::string> dark = TextbookDiode();
  std::ostringstream voc;
  voc << std::setprecision(12) << lit.voc;
  for (const std::string line : {"Solver.SolutionType='single JV-point'",
                                 "Solver.SingleJVPoint.Type='Vintern'", "Solver.Illumination.Enable=0"}) {
    dark.push_back(line);
  }
  dark.push_back("Solver.SingleJVPoint.Vintern=" + voc.str());
  const std::string dir = ScratchDir();
  const ProcessRun run = RunProgram(dir, WriteExample(dir, "LightJV1D", "dark.m"), dark);
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  const std::string key = "Jterm = ";
  const std::size_t at = run.out.rfind(key);
  ASSERT_NE(at, std::string::npos) << run.out;
  const double jterm = std::stod(run.out.substr(at + key.size()));
  // The lumped contact and sheet resistances (a few mOhm cm2) shift the two operating points by
  // well under a millivolt: a few tenths of a percent of the current.
  EXPECT_NEAR(jterm, lit.jsc, 0.01 * lit.jsc) << std::setprecision(9) << jterm << " vs " << lit.jsc;
}

TEST(EndToEnd, LightCurveIsMonotonicWithItsMaximumPowerPointOnIt) {
  const LightRun r = RunLightExample("LightJV1D", kUniformLight);
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  ASSERT_EQ(r.vterm.size(), r.jterm.size());
  ASSERT_GE(r.vterm.size(), 5u);
  // Sorted by voltage, the current density rises with the voltage.
  for (std::size_t i = 1; i < r.vterm.size(); ++i) {
    EXPECT_GE(r.vterm[i], r.vterm[i - 1]);
    EXPECT_GE(r.jterm[i], r.jterm[i - 1]) << "at " << r.vterm[i] << " V";
  }
  // From short circuit to open circuit.
  EXPECT_LE(r.vterm.front(), 0.8 * r.voc);
  EXPECT_GE(r.vterm.back(), r.voc - 1e-3);
  // The maximum power point is one of the solved points, and none delivers more.
  double best = 0.0;
  bool found = false;
  for (std::size_t i = 0; i < r.vterm.size(); ++i) {
    best = std::max(best, -r.vterm[i] * r.jterm[i]);
    if (std::fabs(r.vterm[i] - r.vmpp) < 1e-9 && std::fabs(-r.jterm[i] - r.jmpp) < 1e-6) found = true;
  }
  EXPECT_TRUE(found) << "Vmpp = " << r.vmpp << " V, Jmpp = " << r.jmpp << " mA/cm2";
  // The maximiser stops within its voltage tolerance, where the power is flat: a trial it passed
  // on the way may deliver a few parts per million more.
  EXPECT_LE(best, r.pmpp * (1.0 + 1e-5)) << std::setprecision(12) << best << " vs " << r.pmpp;
}

TEST(EndToEnd, DetailedAndQuasiNeutralModelsAgreeOnTheOpenCircuitVoltage) {
  // Both cells limited by the same bulk (5 us): the diffusions' own recombination is a small
  // part of the whole, so the two models must agree within 10 mV.
  std::vector<std::string> bulkLimited = kUniformLight;
  bulkLimited.back() = "Bulk.Electrical.Recombination.FixedLifetime=5";
  std::vector<std::string> quasiNeutral = bulkLimited;
  for (const char* skin : {"SkinFeature(1)", "SkinFeature(2)"}) {
    for (const char* kind : {"ContactedRecombination", "NonContactedRecombination"}) {
      quasiNeutral.push_back(std::string(skin) + ".Lumped.Electrical." + kind + ".J0=1e-15");
    }
  }
  const LightRun qn = RunLightExample("LightJV1D", quasiNeutral);
  const LightRun detailed = RunLightExample("DetailedPn1D", bulkLimited);
  ASSERT_EQ(qn.run.exitStatus, 0) << qn.run.out;
  ASSERT_EQ(detailed.run.exitStatus, 0) << detailed.run.out;
  EXPECT_NEAR(detailed.voc, qn.voc, 0.010);
}

}  // namespace
