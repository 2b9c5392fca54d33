// The 1D detailed homojunction cell end to end: the built program runs the shipped example's
// light JV curve, and its figures obey the physics of a lit pn junction.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ChildProcess.h"
#include "syntax/MeshExample.h"

namespace {

TEST(DetailedCell1DRun, LightCurveObeysTheJunctionPhysics) {
  ProcessRun run;
  const std::string dir = RunExample("DetailedCell1DSyntax", {}, run);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  ResultsFileReader file(dir + "cell_results.h5");
  ASSERT_TRUE(file.Valid());
  const std::vector<double> jsc = file.Doubles("/Scalars/Jsc");
  const std::vector<double> jgen = file.Doubles("/CLA/Jgen");
  const std::vector<double> voc = file.Doubles("/Scalars/Voc");
  ASSERT_EQ(jsc.size(), 1u);
  ASSERT_EQ(jgen.size(), 1u);
  ASSERT_EQ(voc.size(), 1u);
  // No junction collects more carriers than the light generates; a good one most of them.
  EXPECT_LE(jsc[0], jgen[0]);
  EXPECT_GT(jsc[0], 0.8 * jgen[0]);
  // Silicon under one sun: above what a poor junction gives, below the radiative limit of about
  // 0.76 V for a thick wafer.
  EXPECT_GT(voc[0], 0.55);
  EXPECT_LT(voc[0], 0.76);
  std::filesystem::remove_all(dir);
}

}  // namespace
