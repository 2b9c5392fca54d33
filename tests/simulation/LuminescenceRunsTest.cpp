// The luminescence examples run by the built program, against the physics of the cell: at open
// circuit the photoluminescence follows exp(Voc / kT), and photon recycling raises the Voc of an
// intrinsically limited cell by what its re-absorbed light adds to the generation, with the
// device's balances still closing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

constexpr double kThermalVoltage = 1.38065e-23 * 298.15 / 1.602176e-19;  // V, at the examples' 298.15 K

// The one value of a dataset of `group`, NaN when it is missing.
double EntryOf(const ResultsFileReader& file, const std::string& group, const std::string& name) {
  const std::vector<double> values = file.Doubles("/" + group + "/" + name);
  return values.size() == 1 ? values[0] : std::nan("");
}

TEST(LuminescenceRuns, PhotoluminescenceAtOpenCircuitFollowsTheBoltzmannFactorOfVoc) {
  const ExampleRun r = RunExampleWith("PL1D", {});
  ASSERT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  ASSERT_TRUE(file.Valid());
  const std::vector<double> voc = file.Doubles("/Curves/Voc");
  const std::vector<double> signal = file.Doubles("/Curves/LumiIntensity");
  ASSERT_EQ(voc.size(), 10U);
  ASSERT_EQ(signal.size(), voc.size());
  for (std::size_t i = 0; i + 1 < voc.size(); ++i) {
    SCOPED_TRACE("levels " + std::to_string(i) + " and " + std::to_string(i + 1));
    ASSERT_GT(voc[i] - voc[i + 1], 0.01) << "the levels are a factor 3.3 apart";
    // The splitting in the wafer equals Voc but for the small drop across the skins, which grows
    // with the injection: 1 % at 5 suns, far less at low light.
    const double slope = std::log(signal[i] / signal[i + 1]) / ((voc[i] - voc[i + 1]) / kThermalVoltage);
    EXPECT_NEAR(slope, 1.0, 0.01);
  }
}

struct OpenCircuit {
  double voc = 0.0;            // V
  double jgen = 0.0;           // mA/cm2, the generation of the light
  double recombination = 0.0;  // mA/cm2, all of the device's
  double radiative = 0.0;      // mA/cm2, of the bulk
  double balance = 0.0;        // power balance over the generated power
};

OpenCircuit RunOpenCircuit(bool recycling) {
  OpenCircuit point;
  const ExampleRun r = RunExampleWith(
      "PhotonRecycling1D", {std::string("Solver.PhotonRecycling.Enable=") + (recycling ? "1" : "0")},
      recycling ? "on" : "off");
  EXPECT_EQ(r.run.exitStatus, 0) << r.run.out;
  const ResultsFileReader file(r.results);
  EXPECT_TRUE(file.Valid());
  point.voc = EntryOf(file, "Scalars", "Voc");
  point.jgen = EntryOf(file, "CLA", "Jgen");
  point.recombination = EntryOf(file, "CLA", "Domain: Recombination");
  point.radiative = EntryOf(file, "CLA", "Bulk: RadiativeRecombination");
  point.balance = EntryOf(file, "FELA", "Domain: Balance") / EntryOf(file, "FELA", "Domain: GeneratedPower");
  return point;
}

TEST(LuminescenceRuns, PhotonRecyclingRaisesVocByItsReabsorbedGenerationAndClosesTheBalance) {
  const OpenCircuit off = RunOpenCircuit(false);
  const OpenCircuit on = RunOpenCircuit(true);
  // The same light; without recycling the device recombines just that at open circuit.
  EXPECT_DOUBLE_EQ(on.jgen, off.jgen);
  EXPECT_NEAR(off.recombination / off.jgen, 1.0, 1e-4);
  // With it the device recombines the light's generation plus the light it absorbs again, which
  // is a part of what it emits: more than nothing, less than its radiative recombination.
  const double recycled = on.recombination - on.jgen;
  EXPECT_GT(recycled, 0.01 * on.radiative);
  EXPECT_LT(recycled, on.radiative);
  // Both balances close to the solver's tolerance: the recycled generation is generation like
  // the light's.
  EXPECT_LT(std::fabs(off.balance), 1e-4);
  EXPECT_LT(std::fabs(on.balance), 1e-4);
  // The recombination of the same cell grows as exp(V / (n kT)), with n between 2/3 (Auger in high
  // injection) and 1 (low injection): to recombine Jgen + recycled instead of Jgen, Voc rises by
  // n kT ln((Jgen + recycled) / Jgen).
  const double rise = kThermalVoltage * std::log(on.recombination / on.jgen);
  EXPECT_GT(on.voc - off.voc, 2.0 / 3.0 * rise * 0.95);
  EXPECT_LT(on.voc - off.voc, rise);
}

}  // namespace
