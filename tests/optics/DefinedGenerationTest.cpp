// The defined generation against its definitions: a uniform rate or current density and a depth
// profile (rate or cumulative count) integrate to the generation current they define, from
// either side, in one and two dimensions, and whatever the skin depths of the combinations.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kQ = 1.602176e-19;
constexpr double kW = 0.018;  // cm

struct DefinedCase {
  const char* name;
  int dimensions;
  int side;  // 0 front, 1 rear
  std::int32_t type;
  // Fills the definition into the optical settings and returns the current it defines (A/cm2).
  double (*define)(OpticalSettings& o);
};

double UniformRate(OpticalSettings& o) {
  o.uniformG = 1e19;
  return kQ * 1e19 * kW;
}

// "uniform-Jgen" as the settings reader stores it: the rate of 35 mA/cm2 over Domain.Wz.
double UniformJgenAsRead(OpticalSettings& o) {
  o.uniformJgen = 35.0;
  o.uniformG = 35e-3 / kW / kQ;
  return 35e-3;
}

double UniformJgenCode(OpticalSettings& o) {
  o.uniformJgen = 35.0;
  return 35e-3;
}

// A rate falling linearly from 4e20 at the lit surface to 0 at the other one.
double LinearProfile(OpticalSettings& o) {
  o.generationProfile.type = ProfileInput::kXY;
  o.generationProfile.x = {0.0, kW};
  o.generationProfile.y = {4e20, 0.0};
  o.generationProfile.cumulative = false;
  return kQ * 4e20 * kW / 2.0;
}

// 2.2e17 photons per cm2 absorbed in all, half of them in the first half of the depth.
double CumulativeProfile(OpticalSettings& o) {
  o.generationProfile.type = ProfileInput::kXY;
  o.generationProfile.x = {kW / 2.0, kW};
  o.generationProfile.y = {1.1e17, 2.2e17};
  o.generationProfile.cumulative = true;
  return kQ * 2.2e17;
}

class OpticsDefinedGenerationTest : public ::testing::TestWithParam<DefinedCase> {};

TEST_P(OpticsDefinedGenerationTest, IntegratesToTheDefinedCurrent) {
  const DefinedCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, c.dimensions, kW, 0.01, 1e-4));
  DefinedGeneration(s, c.type, c.side);
  const double expected = c.define(s.opticalSettings);
  const std::vector<double> storedX = s.opticalSettings.generationProfile.x;
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  EXPECT_NEAR(optics.jgen, expected, 1e-6 * expected);
  EXPECT_DOUBLE_EQ(optics.incidentPower, 0.1);
  EXPECT_EQ(c.side == 0, optics.front.enabled);
  EXPECT_EQ(c.side == 1, optics.rear.enabled);
  // A second solve gives the same generation and leaves the stored definition as it was.
  const double first = optics.jgen;
  ASSERT_FALSE(optics.SolveGeneration(mesh).hasErrors);
  EXPECT_DOUBLE_EQ(optics.jgen, first);
  EXPECT_EQ(s.opticalSettings.generationProfile.x, storedX);
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Generation, OpticsDefinedGenerationTest,
    ::testing::Values(
        DefinedCase{"UniformRate1D", 1, 0, OpticalSettings::kUniformGeneration, UniformRate},
        DefinedCase{"UniformJgenAsRead1D", 1, 0, OpticalSettings::kUniformGeneration, UniformJgenAsRead},
        DefinedCase{"UniformJgenAsRead2DRear", 2, 1, OpticalSettings::kUniformGeneration, UniformJgenAsRead},
        DefinedCase{"UniformJgenCode2D", 2, 0, 1, UniformJgenCode},
        DefinedCase{"LinearProfileFront1D", 1, 0, OpticalSettings::kProfileGeneration, LinearProfile},
        DefinedCase{"LinearProfileRear2D", 2, 1, OpticalSettings::kProfileGeneration, LinearProfile},
        DefinedCase{"CumulativeFront1D", 1, 0, OpticalSettings::kProfileGeneration, CumulativeProfile},
        DefinedCase{"CumulativeRear1D", 1, 1, OpticalSettings::kProfileGeneration, CumulativeProfile}),
    [](const ::testing::TestParamInfo<DefinedCase>& param) { return std::string(param.param.name); });

TEST(OpticsDefinedGeneration, ProfileIsMeasuredFromTheLitSurface) {
  for (const int side : {0, 1}) {
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW, 1.0, 1e-4));
    DefinedGeneration(s, OpticalSettings::kProfileGeneration, side);
    LinearProfile(s.opticalSettings);
    BulkMeshClass mesh;
    ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
    OpticalSolverClass optics;
    ASSERT_FALSE(SolveGenerationOf(optics, mesh).hasErrors);
    const double* profile = side == 0 ? optics.frontProfiles[0] : optics.rearProfiles[0];
    // Per unit depth, the node next to the lit surface generates most, the far one least.
    const std::size_t last = static_cast<std::size_t>(mesh.nx - 1);
    const double atFront = profile[last] / mesh.controlWidthX[last];
    const double atRear = profile[0] / mesh.controlWidthX[0];
    if (side == 0) {
      EXPECT_GT(atFront, 10.0 * atRear);
    } else {
      EXPECT_GT(atRear, 10.0 * atFront);
    }
    optics.Destroy();
  }
}

TEST(OpticsDefinedGeneration, SkinDeeperThanItsNodeCarriesTheWidthInwards) {
  // Half the front is a shallow skin, half a deep one; after the remesh the skin node has the mean
  // depth, so the deep skin's node reaches beyond the node next to it.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kW, 0.04, 1e-5));
  SkinFeatureSettings shallow = s.skinFeatures[0];
  shallow.geometry.shape = FeatureGeometry::kRectangle;
  shallow.geometry.sizeX = 0.04;
  shallow.geometry.positionX = 0.0;
  shallow.geometry.sizeY = 10.0;
  SkinFeatureSettings deep = shallow;
  deep.geometry.positionX = 0.04;
  deep.geometry.depthUser = 2e-3;
  s.skinFeatures = {shallow, deep, s.skinFeatures[1]};
  s.skinFeatureIds = {1, 2, 3};
  DefinedGeneration(s, OpticalSettings::kUniformGeneration, 0);
  const double expected = UniformRate(s.opticalSettings);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  ASSERT_FALSE(mesh.RemeshDepth().hasErrors);
  ASSERT_EQ(mesh.combinationCount, 2);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  EXPECT_NEAR(optics.jgen, expected, 1e-9 * expected);
  // The widths of the last combination (the deep skin) stay non-negative and add up to W.
  double sum = 0.0;
  for (const double width : optics.depthWidths) {
    EXPECT_GE(width, 0.0);
    sum += width;
  }
  EXPECT_NEAR(sum, kW, 1e-12);
  const std::size_t frontNode = optics.depthWidths.size() - 1;
  EXPECT_DOUBLE_EQ(optics.depthWidths[frontNode], 2e-3);
  EXPECT_EQ(optics.depthWidths[frontNode - 1], 0.0);
  // Each combination's profile holds the whole rate over the whole depth, the skin nodes their depth.
  for (int c = 0; c < 2; ++c) {
    double column = 0.0;
    for (int ix = 0; ix < mesh.nx; ++ix) column += optics.frontProfiles[c][ix];
    EXPECT_NEAR(column, 1e19 * kW, 1e-9 * 1e19 * kW) << c;
  }
  EXPECT_NEAR(optics.combinationTotals[0].frontSkinGenerationFrontLight, kQ * 1e19 * 1e-5, 1e-20);
  EXPECT_NEAR(optics.combinationTotals[1].frontSkinGenerationFrontLight, kQ * 1e19 * 2e-3, 1e-18);
  optics.Destroy();
}

TEST(OpticsDefinedGeneration, NeedsNoSurfaceRecords) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  DefinedGeneration(s, OpticalSettings::kUniformGeneration, 1);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  EXPECT_TRUE(optics.frontSurfaceOptics.empty());
  EXPECT_TRUE(optics.rearZSplines.empty());
  EXPECT_TRUE(optics.frontGeneration.Empty());
  EXPECT_FALSE(optics.rearGeneration.Empty());
  optics.Destroy();
  EXPECT_TRUE(optics.rearGeneration.Empty());
  EXPECT_TRUE(optics.rearProfiles.Empty());
}

}  // namespace

namespace {

// The rate of a table (depths and rates) followed piecewise linearly, its first rate above its
// first depth and nothing below its deepest one.
double TableRate(const std::vector<double>& depth, const std::vector<double>& rate, double z) {
  if (z <= depth.front()) return rate.front();
  for (std::size_t i = 1; i < depth.size(); ++i) {
    if (z <= depth[i])
      return rate[i - 1] + (rate[i] - rate[i - 1]) * (z - depth[i - 1]) / (depth[i] - depth[i - 1]);
  }
  return 0.0;
}

// Its integral from lo to hi by the trapezoid rule on the table's own break points, exact for it.
double TableIntegral(const std::vector<double>& depth, const std::vector<double>& rate, double lo,
                     double hi) {
  std::vector<double> points = {lo};
  for (const double d : depth) {
    if (d > lo && d < hi) points.push_back(d);
  }
  points.push_back(hi);
  double sum = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Just inside each piece, so that the step at the deepest depth falls on the right side.
    const double a = TableRate(depth, rate, points[i - 1] + 1e-12 * (points[i] - points[i - 1]));
    const double b = TableRate(depth, rate, points[i] - 1e-12 * (points[i] - points[i - 1]));
    sum += 0.5 * (a + b) * (points[i] - points[i - 1]);
  }
  return sum;
}

}  // namespace

// A rate table of four points falling over three decades, which a cubic overshoots below zero:
// every node generates the piecewise-linear integral of the table over its depth, so that no
// node's rate leaves the range of the two table points around it, whether the table starts at
// the surface or deeper (its first rate holds above) and ends at the rear or before it.
TEST(OpticsDefinedGeneration, RateTableGeneratesItsPiecewiseLinearIntegral) {
  const struct {
    const char* why;
    std::vector<double> depth;  // cm
    std::vector<double> rate;   // cm-3 s-1
  } cases[] = {
      {"from the surface to the rear", {0.0, 5e-4, 50e-4, kW}, {1e20, 1e19, 1e18, 1e17}},
      {"starting 10 um deep", {10e-4, 50e-4, kW}, {1e20, 1e18, 1e17}},
      {"ending at 100 um", {0.0, 5e-4, 100e-4}, {1e20, 1e19, 1e18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW, 1.0, 1e-4));
    DefinedGeneration(s, OpticalSettings::kProfileGeneration, 0);
    ProfileInput& p = s.opticalSettings.generationProfile;
    p.type = ProfileInput::kXY;
    p.x = c.depth;
    p.y = c.rate;
    p.cumulative = false;
    BulkMeshClass mesh;
    OpticalSolverClass optics;
    ASSERT_NO_FATAL_FAILURE(MeshAndSolveGeneration(mesh, s, optics));
    const double* profile = optics.frontProfiles[0];
    double total = 0.0;
    for (int i = 0; i < mesh.nx; ++i) total += profile[i];
    const double expected = TableIntegral(c.depth, c.rate, 0.0, kW);
    EXPECT_NEAR(total, expected, 1e-9 * expected);
    // The inner nodes (the skin nodes at both ends carry widths of their own), from the front.
    for (int i = 2; i + 2 < mesh.nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      const double lo = kW - mesh.xFace[k + 1];
      const double hi = kW - mesh.xFace[k];
      const double node = TableIntegral(c.depth, c.rate, lo, hi);
      EXPECT_NEAR(profile[i], node, 1e-9 * node + 1e-30) << "node " << i;
      EXPECT_GE(profile[i], 0.0) << "node " << i;
    }
    optics.Destroy();
  }
}
