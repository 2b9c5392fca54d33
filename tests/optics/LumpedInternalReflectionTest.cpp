// The local-lumped path-length enhancement against its closed-form limits: without internal
// reflection the light crosses once at the first-pass angle; with a perfectly reflecting
// Lambertian rear and weak absorption the path approaches 3 + 4 R / (1 - R) thicknesses, one
// straight pass plus the Lambertian light that escapes through the front with probability 1 - R
// per return (4 n^2 - 1 for the escape cone of a planar front, R = 1 - 1/n^2).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kW = 0.03;  // cm

struct ReflectionCase {
  const char* name;
  double wavelength;  // nm, monochromatic
  double facetAngle;  // degrees
  double frontAverage;
  double rearAverage;
  double rearLambertian;
  // Z expected from the reflectances and the first-pass angle (radians).
  double (*expected)(double frontAverage, double theta1);
  double tolerance;  // relative
};

double SinglePass(double /*frontAverage*/, double theta1) { return 1.0 / std::cos(theta1); }

double WeakLambertianLimit(double frontAverage, double /*theta1*/) {
  return 3.0 + 4.0 * frontAverage / (1.0 - frontAverage);
}

class OpticsLumpedInternalReflectionTest : public ::testing::TestWithParam<ReflectionCase> {};

TEST_P(OpticsLumpedInternalReflectionTest, PathLengthEnhancement) {
  const ReflectionCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  OpticalSettings& o = s.opticalSettings;
  o.frontSpectrum.type = ProfileInput::kMonochromatic;
  o.frontSpectrum.x = {c.wavelength};
  o.frontSpectrum.y = {1e17};
  o.frontZType = OpticalSettings::kZLocalLumped;
  s.skinFeatures[0].facetAngle = c.facetAngle;
  s.SetNumber("SkinFeature(1).Lumped.Optical.Internal.AverageReflectance", c.frontAverage);
  s.SetNumber("SkinFeature(2).Lumped.Optical.Internal.AverageReflectance", c.rearAverage);
  s.SetNumber("SkinFeature(2).Lumped.Optical.Internal.LambertianFraction", c.rearLambertian);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  const ErrorClass set = optics.SetOpticalProperties(mesh);
  ASSERT_FALSE(set.hasErrors) << FirstError(set);
  const double alpha = optics.front.alpha[0];
  const double n = optics.front.refractiveIndex[0];
  const double phi = c.facetAngle * 3.14159265359 / 180.0;
  const double theta1 = phi - std::asin(std::sin(phi) / n);
  const double z = optics.frontZSplines[0].Evaluate(std::log(alpha));
  const double expected = c.expected(c.frontAverage, theta1);
  EXPECT_NEAR(z, expected, c.tolerance * expected) << "alpha W = " << alpha * kW;
  EXPECT_TRUE(std::isfinite(z));
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    OpticalProperties, OpticsLumpedInternalReflectionTest,
    ::testing::Values(
        // Nothing comes back from either surface: one pass, weak or strong absorption, textured or not.
        ReflectionCase{"NoReflectionWeak", 1250.0, 0.0, 0.0, 0.0, 0.0, SinglePass, 1e-9},
        ReflectionCase{"NoReflectionTextured", 1000.0, 54.74, 0.0, 0.0, 0.0, SinglePass, 1e-9},
        ReflectionCase{"NoReflectionLambertianFar", 1100.0, 54.74, 0.0, 0.0, 1.0, SinglePass, 1e-9},
        // alpha W of about 2e-5: the weak-absorption limit of a Lambertian trap.
        ReflectionCase{"EscapeConeOfSilicon", 1250.0, 0.0, 1.0 - 1.0 / (3.511 * 3.511), 1.0, 1.0,
                       WeakLambertianLimit, 5e-3},
        ReflectionCase{"LeakyFront", 1250.0, 0.0, 0.5, 1.0, 1.0, WeakLambertianLimit, 1e-3}),
    [](const ::testing::TestParamInfo<ReflectionCase>& param) { return std::string(param.param.name); });

}  // namespace
