// Whole runs of 1-D quasi-neutral wafers whose bulk lifetime is nanoseconds, started from the
// VocGuess of a good cell (0.68 V, some 200 mV above their open-circuit voltage). Such a cell is
// poor but real: its open-circuit voltage follows the ideal-diode law
// Voc = Vt ln(Jsc / J0 + 1) with J0 = q ni^2 Dn / (NA Ln) + J0 of the front skin, the wafer being
// many diffusion lengths thick (the rear does not reach the junction) and at low injection.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/PhysicalConstants.h"
#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// The wafer of tests/data/RsMppWafer1D.m as a light JV-curve without its external circuit, with a
// fixed ni that the skins' J0 values refer to too, so that the diode law below holds exactly. Its
// VocGuess is that of a good cell on purpose.
constexpr double kAcceptors = 1.5e16;       // cm-3
constexpr double kIntrinsic = 9.65e9;       // cm-3
constexpr double kElectronMobility = 1100;  // cm2/Vs
constexpr double kTemperature = 300.0;      // K
constexpr double kThickness = 160e-4;       // cm
constexpr double kFrontSkinJ0 = 5e-14;      // A/cm2

ExampleRun RunShortLifetimeWafer(const std::string& lifetime, const std::string& tag = "") {
  return RunSettingsFileWith(
      KELVOR_SOURCE_DIR "/tests/data/", "RsMppWafer1D",
      {"Solver.SolutionType='light JV-curve'", "Solver.ExternalCircuit.Enable=0",
       "Material.Si.ni0Model='user-const'", "Material.Si.ni0=9.65e9",
       "Solver.Electrical.SkinJ0nieff.Type='user-const'", "Solver.Electrical.SkinJ0nieff.Const=9.65e9",
       "Bulk.Electrical.Recombination.FixedLifetime=" + lifetime},
      tag);
}

}  // namespace

TEST(ShortLifetimeRun, OpenCircuitVoltageFollowsTheIdealDiodeLaw) {
  const double vt = kBoltzmannOverCharge * kTemperature;
  const double diffusivity = kElectronMobility * vt;
  // Lifetimes in us. The fine mesh resolves a diffusion length of 1.7 um (1 ns) to a J0 some
  // 7 % high, 2 mV of Voc; longer ones agree far closer.
  const struct {
    double lifetime;
    double tolerance;  // V
  } cases[] = {{0.001, 2e-3}, {0.01, 1e-3}, {0.1, 3e-4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lifetime);
    const ExampleRun r = RunShortLifetimeWafer(std::to_string(c.lifetime), std::to_string(c.lifetime));
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
    EXPECT_EQ(r.run.out.find("internal"), std::string::npos) << r.run.out;
    const ResultsFileReader file(r.results);
    ASSERT_TRUE(file.Valid());
    const double voc = ScalarOf(file, "Voc");
    const double jsc = 1e-3 * ScalarOf(file, "Jsc");  // A/cm2
    ASSERT_TRUE(std::isfinite(voc));
    ASSERT_GT(jsc, 0.0);
    const double length = std::sqrt(diffusivity * c.lifetime * 1e-6);
    ASSERT_GT(kThickness, 9.0 * length);
    const double j0 =
        kElementaryCharge * kIntrinsic * kIntrinsic / kAcceptors * diffusivity / length + kFrontSkinJ0;
    // Low injection at the junction: the injected electrons stay far below the doping.
    ASSERT_LT(kIntrinsic * kIntrinsic / kAcceptors * std::exp(voc / vt), 1e-3 * kAcceptors);
    EXPECT_NEAR(voc, vt * std::log1p(jsc / j0), c.tolerance)
        << "Jsc " << jsc << " A/cm2, J0 " << j0 << " A/cm2";
  }
}

// The shipped 1-D example with a bulk lifetime of a nanosecond, beside its intrinsic
// recombination: it runs to its figures, below those of its own millisecond.
TEST(ShortLifetimeRun, ShippedExampleRunsWithANanosecondLifetime) {
  const ExampleRun r = RunExampleWith("LightJV1D", {"Bulk.Electrical.Recombination.FixedLifetime=0.001"});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  const double voc = ScalarOf(file, "Voc");
  const double jsc = ScalarOf(file, "Jsc");
  EXPECT_GT(voc, 0.4);
  EXPECT_LT(voc, 0.55);
  EXPECT_GT(jsc, 10.0);
  EXPECT_LT(jsc, 25.0);
}

// At a lifetime of 10 fs (a diffusion length of 5 nm) the open circuit lies below the range the
// open-circuit search takes from the Voc guess: the run says so, naming the setting to adjust,
// and never ends on an internal error.
TEST(ShortLifetimeRun, AnOpenCircuitBelowTheSearchRangeNamesVocGuess) {
  const ExampleRun r = RunShortLifetimeWafer("1e-8");
  EXPECT_NE(r.run.out.find("Warning: open-circuit search (range 0.5 to 2 Solver.Electrical.VocGuess): the "
                           "voltage searched (Vintern) reached the end of its range"),
            std::string::npos)
      << r.run.out;
  EXPECT_EQ(r.run.out.find("internal"), std::string::npos) << r.run.out;
}
