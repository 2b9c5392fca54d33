#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/MeshClass.h"
#include "model/ResultsClass.h"
#include "settings/ProfileInput.h"
#include "settings/SettingsFixture.h"

namespace {

// A mesh with only what the segmentation reads: the growth factor and the length tolerance.
class SegmentMesh : public MeshClass {
 public:
  explicit SegmentMesh(double growth) { inflation = growth; }
  ErrorClass AssignPhysics() override { return ErrorClass(); }
  ErrorClass ExportGeometry(ResultsClass&) override { return ErrorClass(); }
  ErrorClass DestroyMesh() override { return ErrorClass(); }
  void GetCombinationFeatures(int, int&, int&, int&, int&) const override {}
};

struct Segment {
  std::vector<double> positions;
  std::vector<double> widths;
};

Segment Mesh(double growth, double start, double end, double first, double largest) {
  const SegmentMesh mesh(growth);
  Segment s;
  const ErrorClass status = mesh.MeshSegmentAxis(start, end, first, largest, s.positions, s.widths);
  EXPECT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_FALSE(status.hasWarnings);
  return s;
}

// The cells tile the interval: each ends where the next begins, the first at the lower end, the
// last at the upper one; every node lies at the centre of its cell.
void ExpectTiles(const Segment& s, double lower, double upper) {
  ASSERT_EQ(s.positions.size(), s.widths.size());
  ASSERT_FALSE(s.positions.empty());
  const double scale = std::fabs(upper - lower);
  double face = lower;
  for (std::size_t i = 0; i < s.positions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(s.widths[i], 0.0);
    EXPECT_NEAR(s.positions[i] - s.widths[i] / 2.0, face, 1e-12 * scale);
    face = s.positions[i] + s.widths[i] / 2.0;
  }
  EXPECT_NEAR(face, upper, 1e-12 * scale);
}

TEST(MeshSegmentAxis, FewCellsAtTheThresholds) {
  // e = 1e-4 cm and the tolerance 1e-8 cm: one cell up to 1.33 e, two up to 2.5 e (the first of
  // e), three up to 3.66 e (the first of e, two equal ones).
  struct Case {
    double length;
    std::vector<double> widths;
  };
  const Case cases[] = {
      {1.0e-4, {1.0e-4}},
      {1.33e-4, {1.33e-4}},
      {1.33e-4 + 0.5e-8, {1.33e-4 + 0.5e-8}},
      {1.34e-4, {1e-4, 0.34e-4}},
      {2.5e-4, {1e-4, 1.5e-4}},
      {2.6e-4, {1e-4, 0.8e-4, 0.8e-4}},
      {3.66e-4, {1e-4, 1.33e-4, 1.33e-4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Segment s = Mesh(2.0, 0.0, c.length, 1e-4, 1.0);
    ASSERT_EQ(s.widths.size(), c.widths.size());
    for (std::size_t i = 0; i < c.widths.size(); ++i) EXPECT_NEAR(s.widths[i], c.widths[i], 1e-15);
    ExpectTiles(s, 0.0, c.length);
  }
}

TEST(MeshSegmentAxis, GrowingCellsDoubleUntilTheLastTwoShareTheRest) {
  // Growth 2 from a first cell of 1 over 20: 1, 2 and 4 fit (7 in all); the next, 8, would leave
  // 5 behind it, less than itself, so the 13 behind the cell of 4 become two cells of 6.5.
  const Segment s = Mesh(2.0, 0.0, 20.0, 1.0, 100.0);
  const std::vector<double> expected = {1.0, 2.0, 4.0, 6.5, 6.5};
  ASSERT_EQ(s.widths.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(s.widths[i], expected[i], 1e-12);
  ExpectTiles(s, 0.0, 20.0);
}

TEST(MeshSegmentAxis, TheLargestWidthCapsTheNodeDistance) {
  const Segment s = Mesh(2.0, 0.0, 30.0, 1.0, 3.0);
  ExpectTiles(s, 0.0, 30.0);
  for (std::size_t i = 1; i < s.positions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(s.positions[i] - s.positions[i - 1], 3.0 + 1e-12);
  }
}

TEST(MeshSegmentAxis, FromTheUpperEndTheOutputStillAscends) {
  const Segment down = Mesh(2.0, 10.0, 0.0, 1.0, 100.0);
  const Segment up = Mesh(2.0, 0.0, 10.0, 1.0, 100.0);
  ASSERT_EQ(down.widths.size(), up.widths.size());
  ExpectTiles(down, 0.0, 10.0);
  // The mirror image: the finest cell at 10, the coarsest at 0.
  const std::size_t n = up.widths.size();
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(down.widths[i], up.widths[n - 1 - i], 1e-12);
    EXPECT_NEAR(down.positions[i], 10.0 - up.positions[n - 1 - i], 1e-12);
  }
  EXPECT_EQ(down.widths.back(), 1.0);
}

TEST(MeshSegmentAxis, AppendsToWhatTheVectorsHold) {
  const SegmentMesh mesh(2.0);
  std::vector<double> positions = {-1.0};
  std::vector<double> widths = {2.0};
  ASSERT_FALSE(mesh.MeshSegmentAxis(0.0, 2.0e-4, 1e-4, 1.0, positions, widths).hasErrors);
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], -1.0);
  EXPECT_EQ(widths[0], 2.0);
}

TEST(MeshSegmentAxis, PropertiesOverManyIntervals) {
  // Every combination tiles its interval, starts with the first width, keeps its node distances
  // within the largest width (the last two cells excepted, which share a remainder), and never
  // leaves a sliver: no cell is narrower than a quarter of the first one.
  const double lengths[] = {5e-4, 1.7e-3, 0.018, 0.0183, 0.1, 1.0, 3.3};
  const double firsts[] = {1e-5, 3e-5, 1e-4, 6e-5};
  const double growths[] = {1.0, 1.1, 1.615, 2.1, 2.4};
  const double largestFractions[] = {0.01, 0.07, 1.0};
  for (const double length : lengths) {
    for (const double first : firsts) {
      for (const double growth : growths) {
        for (const double fraction : largestFractions) {
          // Equal cells (growth 1) over long intervals add nothing but time.
          if (growth == 1.0 && length > 2000.0 * first) continue;
          const double largest = std::max(fraction * length, first);
          SCOPED_TRACE("L " + std::to_string(length) + " e " + std::to_string(first) + " f " +
                       std::to_string(growth) + " d " + std::to_string(largest));
          const Segment s = Mesh(growth, 0.0, length, first, largest);
          ExpectTiles(s, 0.0, length);
          if (length <= 3.66 * first + 1e-8) continue;
          EXPECT_DOUBLE_EQ(s.widths.front(), first);
          const std::size_t n = s.widths.size();
          for (std::size_t i = 0; i < n; ++i) EXPECT_GE(s.widths[i], first / 4.0);
          // Node distances before the shared remainder stay within the largest width; without a
          // cap that binds, cell widths form the geometric series e f^i.
          for (std::size_t i = 1; i + 2 < n; ++i)
            EXPECT_LE(s.positions[i] - s.positions[i - 1], largest * (1.0 + 1e-12));
          for (std::size_t i = 1; i + 2 < n && largest >= length; ++i)
            EXPECT_NEAR(s.widths[i] / s.widths[i - 1], growth, 1e-9);
        }
      }
    }
  }
}

TEST(MeshSegmentAxis, WidthsThatCouldNeverReachTheEndAreAnInternalFault) {
  struct Case {
    double growth;
    double first;
    double largest;
  };
  const Case cases[] = {{2.0, 0.0, 1.0}, {2.0, -1e-4, 1.0}, {2.0, 1e-4, 0.0}, {0.9, 1e-4, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.growth) + " " + std::to_string(c.first) + " " + std::to_string(c.largest));
    const SegmentMesh mesh(c.growth);
    std::vector<double> positions;
    std::vector<double> widths;
    const ErrorClass status = mesh.MeshSegmentAxis(0.0, 1.0, c.first, c.largest, positions, widths);
    EXPECT_EQ(
        FirstError(status),
        "internal: MeshSegmentAxis needs positive first and largest widths and an inflation of at least 1");
    EXPECT_TRUE(positions.empty());
  }
}

TEST(ValidateProfileData, RefusesNegativeUserValuesOnly) {
  struct Case {
    int type;
    std::vector<double> x;
    std::vector<double> y;
    double constant;
    bool refused;
    const char* why;
  };
  const Case cases[] = {
      {ProfileInput::kXY, {0, 1, 2}, {1, -2, 3}, 0.0, true, "a negative XY value"},
      {ProfileInput::kFile, {0, 1}, {-1e-30, 3}, 0.0, true, "a negative file value"},
      {ProfileInput::kXY, {0, 1, 2}, {1, 0, 3}, 0.0, false, "zero is allowed"},
      {ProfileInput::kXY, {0, 1}, {1, 2, -3}, 0.0, false, "a Y value beyond the X list is no data point"},
      {ProfileInput::kXY, {0, 1, 2}, {1}, 0.0, false, "a short Y list is not read beyond its end"},
      {ProfileInput::kXY, {}, {-1}, 0.0, false, "no X values, nothing to test"},
      {ProfileInput::kConst, {}, {}, -5.0, false, "a negative constant passes"},
      {ProfileInput::kGauss, {0}, {-1}, 0.0, false, "a shape is not user data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProfileInput profile;
    profile.type = c.type;
    profile.x = c.x;
    profile.y = c.y;
    profile.constant = c.constant;
    const ErrorClass status = MeshClass::ValidateProfileData(profile, "Layer(2).NAProfile");
    EXPECT_EQ(FirstError(status),
              c.refused ? "negative values detected in user-provided data for Layer(2).NAProfile" : "");
  }
}

}  // namespace
