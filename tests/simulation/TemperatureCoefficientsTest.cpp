// The temperature coefficients against the physics of a silicon cell: Voc falls by some 2 mV/K
// near room temperature (dVoc/dT = (Voc - Eg0/q - gamma Vt) / T with Eg0 about 1.2 eV), a step
// up and a step down give the same slope, and the run ends at the base temperature.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

TEST(TemperatureCoefficients, SiliconVocFallsByAboutTwoMillivoltsPerKelvinEitherWay) {
  const ExampleRun up = RunExampleWith("TcLightJV1D", {"Solver.Tc.DeltaT=5"}, "up");
  const ExampleRun down = RunExampleWith("TcLightJV1D", {"Solver.Tc.DeltaT=-5"}, "down");
  const ExampleRun base = RunExampleWith("LightJV1D", {}, "base");
  ASSERT_EQ(up.run.exitStatus, 0) << up.run.out;
  ASSERT_EQ(down.run.exitStatus, 0) << down.run.out;
  ASSERT_EQ(base.run.exitStatus, 0) << base.run.out;
  const ResultsFileReader u(up.results);
  const ResultsFileReader d(down.results);
  const ResultsFileReader b(base.results);
  const double tcUp = ScalarOf(u, "TcVoc");
  const double tcDown = ScalarOf(d, "TcVoc");
  // (0.696 V - 1.206 V - 3 x 0.0257 V) / 298 K is -1.97 mV/K; the bounds allow for the
  // temperature dependence of the lifetimes and the skins.
  EXPECT_GT(tcUp, -2.5e-3);
  EXPECT_LT(tcUp, -1.5e-3);
  // Forward differences over +5 K and -5 K straddle T: the curvature of Voc(T) is small.
  EXPECT_NEAR(tcDown, tcUp, 0.05 * std::fabs(tcUp));
  // The efficiency follows the power: Tceta = Tcpmpp / Pin with Pin = 100 mW/cm2.
  EXPECT_NEAR(ScalarOf(u, "Tceta"), ScalarOf(u, "Tcpmpp"), 1e-3 * std::fabs(ScalarOf(u, "Tcpmpp")));

  // The run ends on the base-temperature curve: its figures are those of a plain light JV-curve
  // of the cell, to the searches' tolerances.
  struct Figure {
    const char* name;
    double tolerance;
  };
  for (const Figure& f :
       {Figure{"Voc", 1e-4}, Figure{"Jsc", 0.005}, Figure{"FF", 0.01}, Figure{"eta", 0.005}}) {
    SCOPED_TRACE(f.name);
    EXPECT_NEAR(ScalarOf(u, f.name), ScalarOf(b, f.name), f.tolerance);
    EXPECT_NEAR(ScalarOf(d, f.name), ScalarOf(b, f.name), f.tolerance);
  }
}

// The Tc run's two curves are those of cell runs at the two temperatures: whatever the settings
// derive from the temperature (materials, dopings from resistivity, default thermal velocities,
// intrinsic recombination, optics) follows the temperature step.
struct TcCell {
  const char* name;
  std::vector<std::string> settings;
  double base;    // K
  double deltaT;  // K
};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void ExpectTcRunEqualsCellRuns(const TcCell& cell) {
  SCOPED_TRACE(cell.name);
  const std::string tag = cell.name;
  const ExampleRun tcRun = RunExampleWith(
      "TcLightJV1D",
      With(cell.settings,
           {"Thermal.T=" + std::to_string(cell.base), "Solver.Tc.DeltaT=" + std::to_string(cell.deltaT)}),
      tag + "Tc");
  ASSERT_EQ(tcRun.run.exitStatus, 0) << tcRun.run.out;
  const ResultsFileReader t(tcRun.results);

  struct Figure {
    const char* name;
    const char* coefficient;
    double tolerance;  // Voc in V, the others relative
    bool relative;
  };
  // 0.01 mV and 0.01 %.
  const Figure figures[] = {Figure{"Voc", "TcVoc", 1e-5, false}, Figure{"Jsc", "TcJsc", 1e-4, true},
                            Figure{"FF", "TcFF", 1e-4, true}, Figure{"eta", "Tceta", 1e-4, true}};
  for (const bool hot : {false, true}) {
    const double temperature = cell.base + (hot ? cell.deltaT : 0.0);
    const ExampleRun cellRun = RunExampleWith(
        "TcLightJV1D",
        With(cell.settings,
             {"Solver.SolutionType='light JV-curve'", "Thermal.T=" + std::to_string(temperature)}),
        tag + (hot ? "Hot" : "Base"));
    ASSERT_EQ(cellRun.run.exitStatus, 0) << cellRun.run.out;
    const ResultsFileReader c(cellRun.results);
    for (const Figure& f : figures) {
      SCOPED_TRACE(std::string(f.name) + (hot ? " at the raised temperature" : " at the base temperature"));
      // The hot figure is the base one plus its coefficient times the step.
      const double tcFigure = ScalarOf(t, f.name) + (hot ? ScalarOf(t, f.coefficient) * cell.deltaT : 0.0);
      const double cellFigure = ScalarOf(c, f.name);
      EXPECT_NEAR(tcFigure, cellFigure, f.relative ? f.tolerance * std::fabs(cellFigure) : f.tolerance);
    }
  }
}

// The Tc run's two curves are those of cell runs at the two temperatures: whatever the settings
// derive from the temperature (materials, dopings from resistivity, default thermal velocities,
// intrinsic recombination, optics) follows the temperature step.
TEST(TemperatureCoefficients, HotAndBaseFiguresAreThoseOfCellRunsAtThoseTemperatures) {
  const std::vector<std::string> faintSkins = {
      "SkinFeature(1).Lumped.Electrical.ContactedRecombination.J0=1e-17",
      "SkinFeature(1).Lumped.Electrical.NonContactedRecombination.J0=1e-17",
      "SkinFeature(2).Lumped.Electrical.ContactedRecombination.J0=1e-17",
      "SkinFeature(2).Lumped.Electrical.NonContactedRecombination.J0=1e-17"};
  const TcCell cells[] = {
      TcCell{"ShippedCell", {}, 298.15, 5.0},
      TcCell{"IntrinsicBulkFaintSkins", With({"Bulk.Electrical.Recombination.Type='intrinsic'"}, faintSkins),
             298.15, 5.0},
      TcCell{"StepDownFromAWarmerBase", {}, 303.15, -5.0},
      TcCell{
          "DopingDensitiesAndSrhDefect",
          {"Bulk.Electrical.BackgroundDoping.SettingType='NA-ND'", "Bulk.Electrical.BackgroundDoping.NA=5e15",
           "Bulk.Electrical.BackgroundDoping.ND=0", "Bulk.Electrical.Recombination.Type='intrinsic plus SRH'",
           "Bulk.Electrical.Recombination.SRH(1).Type='sigma-Et-Nt'",
           "Bulk.Electrical.Recombination.SRH(1).Nt=1e11",
           "Bulk.Electrical.Recombination.SRH(1).sigman=1e-14",
           "Bulk.Electrical.Recombination.SRH(1).sigmap=1e-15",
           "Bulk.Electrical.Recombination.SRH(1).Et_Ei=0.1"},
          300.0,
          8.0},
  };
  for (const TcCell& cell : cells) ExpectTcRunEqualsCellRuns(cell);
}

TEST(TemperatureCoefficients, WithoutIncidentPowerThereIsNoEfficiencyCoefficient) {
  // A defined generation whose illumination carries no power.
  const ExampleRun r = RunExampleWith(
      "TcLightJV1D",
      {"Optical.GenerationModelType='defined-generation'", "Optical.DefinedGeneration.Type='uniform-Jgen'",
       "Optical.DefinedGeneration.UniformJgen=40", "Optical.DefinedGeneration.IlluminationIntensity=0"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  EXPECT_FALSE(file.Exists("/Scalars/Tceta"));
  EXPECT_FALSE(file.Exists("/Scalars/eta"));
  EXPECT_TRUE(file.Exists("/Scalars/Tcpmpp"));
  EXPECT_NE(r.run.out.find(" %/K, Tc power = "), std::string::npos) << r.run.out;
}

TEST(TemperatureCoefficients, ARaisedTemperatureTheModelsRefuseNamesTheStep) {
  const ExampleRun r = RunExampleWith("TcLightJV1D", {"Thermal.T=595", "Solver.Tc.DeltaT=10"});
  EXPECT_EQ(r.run.exitStatus, 255);
  EXPECT_EQ(
      FirstErrorLine(r.run.out),
      "Solver.Tc.DeltaT = 10 K takes the device to 605 K: Thermal.T = 605 K is above 600 K, the highest "
      "temperature the material models are used at");
}

TEST(TemperatureCoefficients, StepOfZeroIsRefusedNamingTheSetting) {
  const ExampleRun r = RunExampleWith("TcLightJV1D", {"Solver.Tc.DeltaT=0"});
  EXPECT_EQ(r.run.exitStatus, 255);
  EXPECT_EQ(
      FirstErrorLine(r.run.out),
      "Solver.Tc.DeltaT must not be 0: the temperature coefficients are differences over a temperature step "
      "(recommended -10 to 10 K)");
}

}  // namespace
