// Shading by metal and pad features, the illuminated area, the user Jgen correction and the
// hand-over of the generation to the mesh, on a two-dimensional slab 100 um wide under a
// uniform defined generation, and under Text-Z light for the depth profile of shaded columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kQ = 1.602176e-19;
constexpr double kW = 0.018;    // cm
constexpr double kWx = 0.01;    // cm
constexpr double kRate = 1e19;  // cm-3 s-1
const double kUnshadedJgen = kQ * kRate * kW;

// A finger on the front plane `width` cm wide centred at `position` (cm along Domain.Wx).
MetalFeatureSettings Finger(double position, double width, double shadingFraction,
                            int plane = FeatureGeometry::kFront) {
  MetalFeatureSettings metal = MetalOn(Geometry(plane, FeatureGeometry::kRectangle));
  metal.geometry.positionX = position;
  metal.geometry.sizeX = width;
  metal.geometry.positionY = 0.0;
  metal.geometry.sizeY = 1.0;
  metal.shadingFraction = shadingFraction;
  return metal;
}

void UniformSlab(SettingsClass& s) {
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kW, kWx, 1e-4));
  DefinedGeneration(s, OpticalSettings::kUniformGeneration, 0);
  s.opticalSettings.uniformG = kRate;
}

struct ShadingCase {
  const char* name;
  std::vector<MetalFeatureSettings> metals;
  std::vector<MetalFeatureSettings> pads;
  bool finiteDifferences;  // metal model of the shading (pads shade only with it)
  double shadedFraction;   // of the front
};

class OpticsShadingTest : public ::testing::TestWithParam<ShadingCase> {};

TEST_P(OpticsShadingTest, MetalFractionReducesTheGenerationByItsShading) {
  const ShadingCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(UniformSlab(s));
  s.metalFeatures = c.metals;
  s.padFeatures = c.pads;
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  // The metal model decides only which features shade; the mesh does not depend on it here.
  if (c.finiteDifferences) s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  EXPECT_NEAR(optics.frontShadedFraction, c.shadedFraction, 1e-12);
  EXPECT_NEAR(optics.jgen, (1.0 - c.shadedFraction) * kUnshadedJgen, 1e-9 * kUnshadedJgen);
  EXPECT_NEAR(optics.frontIlluminatedArea, kWx, 1e-15);
  // Every column keeps its uniform profile: the generation in proportion to the node widths.
  for (int iy = 0; iy < mesh.ny; ++iy) {
    const double* column = optics.frontGeneration[0][iy];
    for (int ix = 1; ix < mesh.nx; ++ix) {
      const double a = column[ix] / mesh.controlWidthX[static_cast<std::size_t>(ix)];
      const double b = column[1] / mesh.controlWidthX[1];
      if (mesh.controlWidthX[static_cast<std::size_t>(ix)] > 0.0) {
        EXPECT_NEAR(a, b, 1e-9 * b) << iy << " " << ix;
      }
    }
  }
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Shading, OpticsShadingTest,
    ::testing::Values(
        ShadingCase{"NoMetal", {}, {}, false, 0.0},
        // 20 um centred on the west edge: 10 um of the 100 um lie in the device.
        ShadingCase{"OpaqueFinger", {Finger(0.0, 0.002, 1.0)}, {}, false, 0.1},
        ShadingCase{"HalfTransparentFinger", {Finger(0.0, 0.002, 0.5)}, {}, false, 0.05},
        ShadingCase{"FingerInTheMiddle", {Finger(0.005, 0.003, 1.0)}, {}, false, 0.3},
        // Overlapping fingers shade the larger overlap, not the sum: 15 um, not 25 um.
        ShadingCase{
            "OverlappingFingers", {Finger(0.0, 0.002, 1.0), Finger(0.0, 0.003, 1.0)}, {}, false, 0.15},
        ShadingCase{"RearMetalDoesNotShadeTheFront",
                    {Finger(0.0, 0.002, 1.0, FeatureGeometry::kRear)},
                    {},
                    false,
                    0.0},
        ShadingCase{"PadWithConstantPotential", {}, {Finger(0.005, 0.002, 1.0)}, false, 0.0},
        ShadingCase{"PadWithFiniteDifferences", {}, {Finger(0.005, 0.002, 1.0)}, true, 0.2},
        ShadingCase{"RepeatedFingers",
                    {[] {
                      MetalFeatureSettings m = Finger(0.001, 0.001, 1.0);
                      m.geometry.repetitionsX = 3;
                      m.geometry.pitchX = 0.004;
                      return m;
                    }()},
                    {},
                    false,
                    0.3}),
    [](const ::testing::TestParamInfo<ShadingCase>& param) { return std::string(param.param.name); });

// The share of the cell [y0, y1] (cm along Domain.Wx) that a finger of `width` centred on the
// west edge covers.
double CoveredShare(double width, double y0, double y1) {
  const double covered = std::max(0.0, std::min(y1, width / 2.0) - std::max(y0, -width / 2.0));
  return covered / (y1 - y0);
}

struct ProfileCase {
  const char* name;
  double width;            // cm, of a front finger centred on the west edge; 0: full-width metal
  double shadingFraction;  // of that metal
};

class OpticsShadedProfileTest : public ::testing::TestWithParam<ProfileCase> {};

// Under Text-Z light the generation falls steeply with depth. The light beside a finger, and what
// a partly transparent cover lets through, is absorbed as in an unshaded column: every node keeps
// its unshaded value times its column's unshaded share, and the generation lost is the shaded
// share of it.
TEST_P(OpticsShadedProfileTest, ShadedColumnsKeepTheirDepthProfile) {
  const ProfileCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kW, kWx, 1e-4));
  BulkMeshClass mesh;
  OpticalSolverClass unshaded;
  ASSERT_NO_FATAL_FAILURE(MeshAndSolveGeneration(mesh, s, unshaded));
  MetalFeatureSettings metal = Finger(0.0, c.width, c.shadingFraction);
  if (c.width == 0.0) metal = MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull));
  metal.shadingFraction = c.shadingFraction;
  s.metalFeatures = {metal};
  OpticalSolverClass shaded;
  const ErrorClass solved = SolveGenerationOf(shaded, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);

  double expectedShare = 0.0;  // of the front, area-weighted
  for (int iy = 0; iy < mesh.ny; ++iy) {
    const double y0 = mesh.yFace[static_cast<std::size_t>(iy)];
    const double y1 = mesh.yFace[static_cast<std::size_t>(iy) + 1];
    const double covered = c.width == 0.0 ? 1.0 : CoveredShare(c.width, y0, y1);
    const double kept = 1.0 - c.shadingFraction * covered;
    expectedShare += c.shadingFraction * covered * (y1 - y0) / kWx;
    const double* before = unshaded.frontGeneration[0][iy];
    const double* after = shaded.frontGeneration[0][iy];
    for (int ix = 0; ix < mesh.nx; ++ix)
      EXPECT_NEAR(after[ix], kept * before[ix], 1e-12 * before[ix]) << "column " << iy << " node " << ix;
  }
  EXPECT_NEAR(shaded.frontShadedFraction, expectedShare, 1e-12);
  // The generation is conserved: what is not shaded is generated.
  EXPECT_NEAR(shaded.jgen, unshaded.jgen * (1.0 - shaded.frontShadedFraction), 1e-12 * unshaded.jgen);
  unshaded.Destroy();
  shaded.Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Shading, OpticsShadedProfileTest,
    ::testing::Values(ProfileCase{"FullWidthThreePercent", 0.0, 0.03},
                      ProfileCase{"FullWidthOnePpm", 0.0, 1e-6}, ProfileCase{"FullWidthOpaque", 0.0, 1.0},
                      // Edges inside lateral cells: the cells beside them are partly covered.
                      ProfileCase{"OpaqueFingerEdgeInACell", 0.00231, 1.0},
                      ProfileCase{"HalfTransparentFinger", 0.00231, 0.5},
                      ProfileCase{"AlmostTransparentFinger", 0.00757, 1e-6}),
    [](const ::testing::TestParamInfo<ProfileCase>& param) { return std::string(param.param.name); });

TEST(OpticsShading, GenerationIsContinuousInAFingerEdge) {
  // A finger edge a nanometre either side of a lateral face: no node's generation may jump, and
  // the generation of every node changes by the covered nanometres only.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kW, kWx, 1e-4));
  BulkMeshClass mesh;
  OpticalSolverClass unshaded;
  ASSERT_NO_FATAL_FAILURE(MeshAndSolveGeneration(mesh, s, unshaded));
  ASSERT_GE(mesh.ny, 3);
  const std::size_t k = static_cast<std::size_t>(mesh.ny / 2);
  const double face = mesh.yFace[k];
  const double step = 1e-7;  // cm
  OpticalSolverClass west;
  OpticalSolverClass east;
  s.metalFeatures = {Finger(0.0, 2.0 * (face - step), 1.0)};
  ASSERT_FALSE(SolveGenerationOf(west, mesh).hasErrors);
  s.metalFeatures = {Finger(0.0, 2.0 * (face + step), 1.0)};
  ASSERT_FALSE(SolveGenerationOf(east, mesh).hasErrors);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    const double width =
        mesh.yFace[static_cast<std::size_t>(iy) + 1] - mesh.yFace[static_cast<std::size_t>(iy)];
    for (int ix = 0; ix < mesh.nx; ++ix) {
      const double reference = unshaded.frontGeneration[0][iy][ix];
      const double moved = std::fabs(east.frontGeneration[0][iy][ix] - west.frontGeneration[0][iy][ix]);
      EXPECT_LE(moved, (step / width) * reference * (1.0 + 1e-9) + 1e-30)
          << "column " << iy << " node " << ix;
    }
  }
  EXPECT_NEAR(west.jgen - east.jgen, 2.0 * step / kWx * unshaded.jgen, 1e-9 * unshaded.jgen);
  unshaded.Destroy();
  west.Destroy();
  east.Destroy();
}

TEST(OpticsShading, IlluminationRectangleLightsOnlyItsCells) {
  // Text-Z light on the western half only: the cells of the eastern half get nothing, and the
  // generation per illuminated area is that of the fully lit slab.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kW, kWx, 1e-4));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass full;
  ASSERT_FALSE(SolveGenerationOf(full, mesh).hasErrors);

  OpticalSettings& o = s.opticalSettings;
  o.frontShape = OpticalSettings::kRectangle;
  o.frontPositionX = 0.0;
  o.frontSizeX = kWx;  // reaches from the west edge to the middle
  o.frontPositionY = 0.0;
  o.frontSizeY = 1.0;
  OpticalSolverClass half;
  ASSERT_FALSE(SolveGenerationOf(half, mesh).hasErrors);
  EXPECT_NEAR(half.frontIlluminatedArea, kWx / 2.0, 1e-15);
  EXPECT_NEAR(half.jgen, full.jgen, 1e-9 * full.jgen);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    if (mesh.yFace[static_cast<std::size_t>(iy)] < kWx / 2.0 - 1e-12) continue;
    for (int ix = 0; ix < mesh.nx; ++ix) EXPECT_EQ(half.frontGeneration[0][iy][ix], 0.0) << iy;
  }

  // A rectangle beside the device lights nothing and shades nothing: no generation, no NaN.
  o.frontPositionX = 1.0;
  OpticalSolverClass missed;
  const ErrorClass solved = SolveGenerationOf(missed, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  EXPECT_EQ(missed.frontIlluminatedArea, 0.0);
  EXPECT_EQ(missed.jgen, 0.0);
  EXPECT_EQ(missed.frontShadedFraction, 0.0);
  full.Destroy();
  half.Destroy();
  missed.Destroy();
}

struct CorrectionCase {
  const char* name;
  double factor;  // known Jgen over the generated one
  bool warning;
};

class OpticsJgenCorrectionTest : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(OpticsJgenCorrectionTest, ScalesToTheKnownJgen) {
  const CorrectionCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(UniformSlab(s));
  s.opticalSettings.correctToKnownJgen = true;
  s.opticalSettings.knownJgen = c.factor * kUnshadedJgen;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  EXPECT_NEAR(optics.jgen, c.factor * kUnshadedJgen, 1e-9 * kUnshadedJgen);
  EXPECT_EQ(solved.hasWarnings, c.warning);
  if (c.warning) {
    EXPECT_EQ(
        AllWarnings(solved),
        "user Jgen correction resulted in generation scaling > 10%, this shouldn't be the case for numerical "
        "error correction only. Make sure that Jgen correction is sensible, and that Jgen is given excluding "
        "any scaling and shading effects");
  }
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Shading, OpticsJgenCorrectionTest,
                         ::testing::Values(CorrectionCase{"FivePercent", 1.05, false},
                                           CorrectionCase{"ElevenPercent", 1.11, true},
                                           CorrectionCase{"NinetyPercentLess", 0.1, true}),
                         [](const ::testing::TestParamInfo<CorrectionCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(OpticsShading, GenerationScaleAndSetGenerationOnMesh) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(UniformSlab(s));
  s.opticalSettings.scaleGeneration = 0.5;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(SolveGenerationOf(optics, mesh).hasErrors);
  EXPECT_NEAR(optics.jgen, 0.5 * kUnshadedJgen, 1e-9 * kUnshadedJgen);
  EXPECT_DOUBLE_EQ(optics.incidentPower, 0.05);

  optics.SetGenerationOnMesh(mesh, false);
  EXPECT_DOUBLE_EQ(mesh.totalGeneration, optics.jgen);
  ASSERT_EQ(mesh.generation.Size(), optics.frontGeneration.Size());
  for (std::size_t i = 0; i < mesh.generation.Size(); ++i)
    EXPECT_EQ(mesh.generation.Data()[i], optics.frontGeneration.Data()[i]);
  // Adding puts a second generation on top of the one the mesh holds (the biased QE does so).
  optics.SetGenerationOnMesh(mesh, true);
  EXPECT_DOUBLE_EQ(mesh.totalGeneration, 2.0 * optics.jgen);
  for (std::size_t i = 0; i < mesh.generation.Size(); ++i)
    EXPECT_EQ(mesh.generation.Data()[i], 2.0 * optics.frontGeneration.Data()[i]);
  optics.Destroy();
}

}  // namespace
