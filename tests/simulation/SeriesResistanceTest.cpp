// The series-resistance solution types against a known resistance: a cell whose skins and
// contacts carry no resistance to speak of, with 1 Ohm cm2 in its external circuit, must show
// 1 Ohm cm2 by each method.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// The example cell under uniform light (40 mA/cm2, nothing shaded) with skins of 1 Ohm/sq and
// contacts of 1 uOhm cm2; `rseries` in Ohm cm2 is then all but the 1 Ohm cm wafer's 18 mOhm cm2
// of the series resistance.
std::vector<std::string> KnownResistance(const std::string& rseries) {
  return {"Optical.GenerationModelType='defined-generation'",
          "Optical.DefinedGeneration.Type='uniform-Jgen'",
          "Optical.DefinedGeneration.UniformJgen=40",
          "MetalFeature(1).Optical.ShadingFraction=0",
          "SkinFeature(1).Lumped.Electrical.Rsheet=1",
          "SkinFeature(2).Lumped.Electrical.Rsheet=1",
          "ContactFeature(1).OhmicResistivity=1e-6",
          "ContactFeature(2).OhmicResistivity=1e-6",
          "ExternalCircuit.Rseries=" + rseries};
}

constexpr const char* kSmallRs =
    "Warning: very small Rs detected: Rs values (except from ohmic losses) are possibly dominated by "
    "extraction "
    "algorithm artifacts";

TEST(SeriesResistance, EachMethodAtTheMppFindsTheAddedResistance) {
  const ExampleRun r = RunExampleWith("RsMPP1D", KnownResistance("1"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  // Within 5 %: the cell adds its own 18 mOhm cm2 of wafer (2 %) and a little of its skins, each
  // method reads Rs off differences of solved points, and the double-light method sees the
  // diode's own slope change over 0.5 % more light; a resistance lost or counted twice, or one
  // read in the wrong unit, lies far outside.
  for (const char* name : {"RsDLM", "RsSunsVocLightJV", "RsDarkLightJV", "RsLoss"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(ScalarOf(file, name), 1.0, 0.05);
  }
  EXPECT_EQ(r.run.out.find(kSmallRs), std::string::npos);
}

TEST(SeriesResistance, CurveFromMppToOpenCircuitFindsTheAddedResistance) {
  const ExampleRun r = RunExampleWith("RsCurve1D", KnownResistance("1"));
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> rs = file.Doubles("/Curves/Rs");
  const std::vector<double> vterm = file.Doubles("/Curves/Vterm");
  // "coarse": 4 steps and the MPP refinement.
  ASSERT_EQ(rs.size(), 5u);
  ASSERT_EQ(vterm.size(), 5u);
  for (std::size_t i = 0; i < rs.size(); ++i) EXPECT_NEAR(rs[i], 1.0, 0.05) << "point " << i;
  const double rsDlm = ScalarOf(file, "RsDLM");
  EXPECT_DOUBLE_EQ(rs.back(), rsDlm);
  // The last voltage is that of the 1.005-sun solve, Vmpp - RsDLM dJ with dJ = 0.005 Jsc, some
  // 0.2 mV below Vmpp; Jsc is 40 mA/cm2 less what the skins recombine at short circuit (under
  // 2.5 %), which moves the expected voltage by less than 1e-5 V.
  EXPECT_NEAR(vterm.back(), ScalarOf(file, "Vmpp") - rsDlm * 0.005 * 0.040, 1e-5);
  EXPECT_EQ(r.run.out.find(kSmallRs), std::string::npos);
}

TEST(SeriesResistance, UserTerminalVoltagesAreTheCurvesVoltages) {
  std::vector<std::string> lines = KnownResistance("1");
  lines.emplace_back("Solver.RsCurve.VtermStepSize='user'");
  lines.emplace_back("Solver.RsCurve.VtermUserSteps=[0.5 0.55]");
  const ExampleRun r = RunExampleWith("RsCurve1D", lines);
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  const std::vector<double> vterm = file.Doubles("/Curves/Vterm");
  ASSERT_EQ(vterm.size(), 3u);
  // Reached through a cubic of the light JV-curve's internal over its terminal voltages.
  EXPECT_NEAR(vterm[0], 0.5, 0.002);
  EXPECT_NEAR(vterm[1], 0.55, 0.002);
}

TEST(SeriesResistance, NoAddedResistanceWarnsOfExtractionArtifacts) {
  struct Case {
    const char* example;
    const char* why;
  };
  for (const Case& c : {Case{"RsCurve1D", "RsDLM below 0.1"}, Case{"RsMPP1D", "RsLoss below 0.1"}}) {
    SCOPED_TRACE(c.why);
    const ExampleRun r = RunExampleWith(c.example, KnownResistance("0"), c.example);
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    EXPECT_NE(r.run.out.find(kSmallRs), std::string::npos) << r.run.out;
    const ResultsFileReader file(r.results);
    EXPECT_LT(std::fabs(ScalarOf(file, "RsDLM")), 0.05);
  }
}

TEST(SeriesResistance, MethodsAgreeOverAGridOfWafers) {
  // A 1-D wafer with an external series resistance: the three methods read the same
  // resistance, within 2 % of each other, and the resistance of the ohmic losses (the external
  // one plus the cell's own skins and contacts) within 5 %. A search that ends on a stale or a
  // bound point gives figures off by orders of magnitude.
  struct Case {
    const char* rseries;  // Ohm cm2
    const char* ideality;
    const char* wz;  // um
  };
  const Case cases[] = {{"0.9", "2", "160"}, {"0.3", "1", "100"}, {"0.3", "2", "250"},
                        {"2.5", "1", "250"}, {"2.5", "2", "100"}, {"1.4", "1", "160"}};
  for (const Case& c : cases) {
    const std::string tag = std::string(c.rseries) + "_" + c.ideality + "_" + c.wz;
    SCOPED_TRACE(tag);
    const ExampleRun r = RunSettingsFileWith(
        KELVOR_SOURCE_DIR "/tests/data/", "RsMppWafer1D",
        {std::string("ExternalCircuit.Rseries=") + c.rseries,
         std::string("ExternalCircuit.DiodeIdeality=") + c.ideality, std::string("Domain.Wz=") + c.wz},
        tag);
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    const ResultsFileReader file(r.results);
    ASSERT_TRUE(file.Valid());
    const double loss = ScalarOf(file, "RsLoss");
    const double methods[] = {ScalarOf(file, "RsDLM"), ScalarOf(file, "RsDarkLightJV"),
                              ScalarOf(file, "RsSunsVocLightJV")};
    for (const double rs : methods) {
      EXPECT_NEAR(rs, loss, 0.05 * loss);
      for (const double other : methods) EXPECT_NEAR(rs, other, 0.02 * other);
    }
  }
}

}  // namespace
