// The Text-Z model against the physics of a silicon slab under AM1.5g: a single pass without
// light trapping is Beer-Lambert absorption, a Lambertian rear traps more light but never more
// than the spectrum offers, and photons are conserved between absorption, reflection and escape.

#include <gtest/gtest.h>

#include <cmath>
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
constexpr double kHc = 1.9864458241717584e-23;
constexpr double kSlabThickness = 0.03;  // cm, 300 um

// Linear interpolation of the table (x ascending) at `at`.
double Lerp(const std::vector<double>& x, const std::vector<double>& y, double at) {
  if (at <= x.front()) return y.front();
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (at <= x[i]) return y[i - 1] + (y[i] - y[i - 1]) * (at - x[i - 1]) / (x[i] - x[i - 1]);
  }
  return y.back();
}

// Photon flux of every bin of the spectrum (cm-2 s-1): the irradiance (W cm-2 nm-1) times the bin
// width over the photon energy.
std::vector<double> BinFluxes(const ProfileInput& spectrum) {
  const std::vector<double>& l = spectrum.x;
  const std::size_t n = l.size();
  std::vector<double> flux(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double width = i == 0       ? l[1] - l[0]
                         : i + 1 == n ? l[n - 1] - l[n - 2]
                                      : (l[i + 1] - l[i - 1]) / 2.0;
    flux[i] = spectrum.y[i] * width / (kHc / (l[i] * 1e-7));
  }
  return flux;
}

// q times the incident flux of the wavelengths the Text-Z model handles (A/cm2).
double HandledIncidentCurrent(const IlluminationSide& side) {
  double current = 0.0;
  for (int i = 0; i < side.significantCount; ++i)
    current += kQ * side.photonFlux[static_cast<std::size_t>(i)];
  return current;
}

struct SlabCurrents {
  double beerLambert = 0.0;  // A/cm2, q flux (1 - exp(-alpha W)) summed over the spectrum
  double absorbable = 0.0;   // A/cm2, q flux of every bin the slab absorbs noticeably
};

// Computed from the tables alone, at 295 K where the absorption law gives the table's alpha.
SlabCurrents ExpectedCurrents(const SettingsClass& s, double w) {
  const NkTable& nk = s.opticalSettings.bulkNk;
  const ProfileInput& spectrum = s.opticalSettings.frontSpectrum;
  const std::vector<double> flux = BinFluxes(spectrum);
  SlabCurrents currents;
  for (std::size_t i = 0; i < flux.size(); ++i) {
    const double alpha = Lerp(nk.alphaLambda, nk.alpha, spectrum.x[i]);
    currents.beerLambert += kQ * flux[i] * (1.0 - std::exp(-alpha * w));
    if (alpha * w > 1e-3) currents.absorbable += kQ * flux[i];
  }
  return currents;
}

TEST(OpticsTextZ, PlanarSlabWithoutTrappingAbsorbsAsBeerLambert) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);

  const SlabCurrents expected = ExpectedCurrents(s, kSlabThickness);
  EXPECT_GT(expected.beerLambert, 0.03);  // a 300 um slab absorbs well over 30 mA/cm2
  EXPECT_NEAR(optics.jgen, expected.beerLambert, 0.005 * expected.beerLambert);
  // The generation in the cells adds up to the same current density.
  double cells = 0.0;
  for (std::size_t i = 0; i < optics.frontGeneration.Size(); ++i) cells += optics.frontGeneration.Data()[i];
  EXPECT_NEAR(cells, optics.jgen, 1e-12 * optics.jgen);
  EXPECT_DOUBLE_EQ(optics.incidentPower, 0.1);  // AM1.5g
  // Nothing is reflected by a transmission of 1; what is not absorbed leaves through the rear.
  EXPECT_NEAR(optics.front.reflectionLoss, 0.0, 1e-15);
  const double incident = HandledIncidentCurrent(optics.front);
  EXPECT_NEAR(optics.jgen + optics.front.escapeLoss, incident, 1e-9 * incident);
  // Most light is absorbed close to the front: the front half of the slab takes the larger part.
  double frontHalf = 0.0;
  for (int ix = 0; ix < mesh.nx; ++ix) {
    if (mesh.x[static_cast<std::size_t>(ix)] > kSlabThickness / 2.0)
      frontHalf += optics.frontGeneration[0][0][ix];
  }
  EXPECT_GT(frontHalf, 0.5 * optics.jgen);
  optics.Destroy();
}

TEST(OpticsTextZ, LambertianRearTrapsMoreButNoMoreThanTheSpectrumOffers) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass planar;
  ASSERT_FALSE(SolveGenerationOf(planar, mesh).hasErrors);

  // The same slab with a fully diffusing, highly reflecting rear and the front's internal reflection.
  s.opticalSettings.frontZType = OpticalSettings::kZLocalLumped;
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"SkinFeature(1).Lumped.Optical.Internal.AverageReflectance = 0.92;",
                                         "SkinFeature(2).Lumped.Optical.Internal.AverageReflectance = 0.95;",
                                         "SkinFeature(2).Lumped.Optical.Internal.LambertianFraction = 1;"}));
  OpticalSolverClass lambertian;
  const ErrorClass solved = SolveGenerationOf(lambertian, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);

  const SlabCurrents expected = ExpectedCurrents(s, kSlabThickness);
  EXPECT_GT(lambertian.jgen, planar.jgen * 1.02);
  EXPECT_LT(lambertian.jgen, expected.absorbable);
  // Photons are conserved: absorbed, reflected at the surface or escaped after trapping.
  const double incident = HandledIncidentCurrent(lambertian.front);
  EXPECT_NEAR(lambertian.jgen + lambertian.front.escapeLoss + lambertian.front.reflectionLoss, incident,
              1e-9 * incident);
  planar.Destroy();
  lambertian.Destroy();
}

TEST(OpticsTextZ, StrongAbsorptionGivesTheSinglePassPath) {
  // alpha W above 10: Z is the first-pass path 1 / cos(theta1), whatever the reflectances.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  s.opticalSettings.frontZType = OpticalSettings::kZLocalLumped;
  s.skinFeatures[0].text.constant = 0.9;
  s.skinFeatures[0].text.y = {0.9};
  s.skinFeatures[0].facetAngle = 54.74;
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"SkinFeature(1).Lumped.Optical.Internal.AverageReflectance = 0.3;",
                     "SkinFeature(2).Lumped.Optical.Internal.AverageReflectance = 0.7;",
                     "SkinFeature(2).Lumped.Optical.Internal.LambertianFraction = 0.5;"}));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  const ErrorClass set = optics.SetOpticalProperties(mesh);
  ASSERT_FALSE(set.hasErrors) << FirstError(set);
  const double phi = 54.74 * 3.14159265359 / 180.0;
  for (std::size_t i = 0; i < optics.front.alpha.size(); ++i) {
    const double alpha = optics.front.alpha[i];
    if (alpha * mesh.wx <= 10.0) continue;
    const double n = optics.front.refractiveIndex[i];
    const double theta1 = phi - std::asin(std::sin(phi) / n);
    EXPECT_NEAR(optics.frontZSplines[0].Evaluate(std::log(alpha)), 1.0 / std::cos(theta1), 1e-6) << i;
  }
  // The reflection loss of a transmission of 0.9 is a tenth of the incident photons.
  ASSERT_FALSE(optics.SolveGeneration(mesh).hasErrors);
  const double incident = HandledIncidentCurrent(optics.front);
  EXPECT_NEAR(optics.front.reflectionLoss, 0.1 * incident, 1e-9 * incident);
  EXPECT_DOUBLE_EQ(optics.lastTransmission, 0.9);
  EXPECT_DOUBLE_EQ(optics.frontTransmission, 0.9);
  optics.Destroy();
}

TEST(OpticsTextZ, SkinMetInSeveralCombinationsCountsOnce) {
  // One front skin over two rear skins: two combinations share the front skin, whose area enters
  // the transmission and the reflection loss once; its collection efficiency reaches every front
  // boundary element.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 2, kSlabThickness, 0.04));
  SkinFeatureSettings& front = s.skinFeatures[0];
  front.text.constant = 0.9;
  front.text.y = {0.9};
  front.lumped.etaColl.type = ProfileInput::kConst;
  front.lumped.etaColl.constant = 0.5;
  SkinFeatureSettings west = s.skinFeatures[1];
  west.geometry.shape = FeatureGeometry::kRectangle;
  west.geometry.sizeX = 0.04;
  west.geometry.positionX = 0.0;
  west.geometry.sizeY = 10.0;
  SkinFeatureSettings east = west;
  east.geometry.positionX = 0.04;
  s.skinFeatures = {front, west, east};
  s.skinFeatureIds = {1, 2, 3};
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  ASSERT_EQ(mesh.combinationCount, 2);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const double incident = HandledIncidentCurrent(optics.front);
  EXPECT_DOUBLE_EQ(optics.frontTransmission, 0.9);
  EXPECT_NEAR(optics.front.reflectionLoss, 0.1 * incident, 1e-9 * incident);
  EXPECT_NEAR(optics.jgen + optics.front.escapeLoss + optics.front.reflectionLoss, incident, 1e-9 * incident);
  for (int iy = 0; iy < mesh.ny; ++iy)
    EXPECT_DOUBLE_EQ(mesh.front.plane[0][iy].collectionEfficiency, 0.5) << iy;
  optics.Destroy();
}

TEST(OpticsTextZ, SpectrumBinsAndPowerDensity) {
  // Three wavelengths: the end bins are as wide as their neighbour interval, the middle one is the
  // mean of its two intervals; a user spectrum carries no power value.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  ProfileInput& spectrum = s.opticalSettings.frontSpectrum;
  spectrum.type = ProfileInput::kXY;
  spectrum.x = {500.0, 600.0, 800.0};
  spectrum.y = {1e-4, 2e-4, 3e-4};
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  ASSERT_EQ(optics.front.wavelengthCount, 3);
  const double widths[] = {100.0, 150.0, 200.0};
  for (int i = 0; i < 3; ++i) {
    const double expected = widths[i] * spectrum.y[i] / kHc * spectrum.x[i] * 1e-7;
    EXPECT_NEAR(optics.front.photonFlux[i], expected, 1e-12 * expected) << i;
  }
  EXPECT_EQ(optics.front.powerDensity, 0.0);
  EXPECT_EQ(optics.incidentPower, 0.0);
  optics.Destroy();
}

struct RangeCase {
  const char* name;
  bool rear;
  std::vector<double> wavelengths;  // nm
  std::string error;                // empty: accepted
};

class OpticsSpectrumRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OpticsSpectrumRangeTest, SpectrumMustLieInsideTheBulkTables) {
  const RangeCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  OpticalSettings& o = s.opticalSettings;
  ProfileInput user;
  user.type = ProfileInput::kXY;
  user.x = c.wavelengths;
  user.y.assign(c.wavelengths.size(), 1e-4);
  if (c.rear) {
    o.frontEnabled = false;
    o.rearEnabled = true;
    o.rearSpectrum = user;
    o.rearScale = 1.0;
    o.rearShape = OpticalSettings::kFull;
    o.rearZType = OpticalSettings::kZGlobal4n2Limit;
  } else {
    o.frontSpectrum = user;
  }
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  const ErrorClass set = optics.SetOpticalProperties(mesh);
  EXPECT_EQ(FirstError(set), c.error);
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    OpticalProperties, OpticsSpectrumRangeTest,
    ::testing::Values(
        RangeCase{"FrontInside", false, {300.0, 800.0, 1400.0}, ""},
        RangeCase{
            "FrontBelow",
            false,
            {200.0, 800.0, 1400.0},
            "front illumination spectrum used for optical modeling exceeds wavelength range for bulk n&k "
            "properties"},
        RangeCase{
            "FrontBeyond",
            false,
            {300.0, 800.0, 1600.0},
            "front illumination spectrum used for optical modeling exceeds wavelength range for bulk n&k "
            "properties"},
        RangeCase{
            "RearBeyond",
            true,
            {300.0, 800.0, 4000.0},
            "rear illumination spectrum used for optical modeling exceeds wavelength range for bulk n&k "
            "properties"}),
    [](const ::testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

}  // namespace
