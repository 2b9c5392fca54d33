// The checks of the user's optical curves when they are brought onto the wavelength grid: the
// unit guess of wavelength inputs, the bounds of the transmission and the collection efficiency
// at their end points, and the required internal reflectances of the local-lumped Z.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Compared with the whole message, not a part of it, so any change to the solver's wording must be
// repeated here character for character.
const char* const kTextUnit =
    "wavelength values for user Text definition are too low, double check unit [nm]?";
// Serves two opposite checks: the front Z case must give exactly this message, and the rear Z test
// must not.
const char* const kZUnit = "wavelength values for user Z definition are too low, double check unit [nm]?";

// Replaces the whole transmission table of the front skin. The skin at index 0 has to exist
// already, so call this only after Slab has filled the settings.
void FrontText(SettingsClass& s, std::vector<double> x, std::vector<double> y) {
  s.skinFeatures[0].text = XYProfile(std::move(x), std::move(y));
}

// The abscissa is the absorption coefficient, not a wavelength, so the unit guess has no bearing
// on these tables; only their sign and bounds matter.
void FrontCollection(SettingsClass& s, std::vector<double> alpha, std::vector<double> eta) {
  s.skinFeatures[0].lumped.etaColl = XYProfile(std::move(alpha), std::move(eta));
}

// Light from the rear only, with a user Z over wavelength in micrometres.
void RearZInMicrometres(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  // With the front off, an error about the unit could come only from the rear curve.
  o.frontEnabled = false;
  o.rearEnabled = true;
  // Copies the spectrum that Slab put on the front, so Slab has to run first.
  o.rearSpectrum = o.frontSpectrum;
  o.rearScale = 1.0;
  o.rearShape = OpticalSettings::kFull;
  o.rearZType = OpticalSettings::kZGlobalUser;
  // The same three points that are refused as a front Z. Three are needed because a two-point
  // table is exempt from the unit guess.
  o.rearZ = XYProfile({0.3, 0.6, 1.0}, {1.0, 2.0, 3.0});
}

// One row of the table below: a change to an otherwise valid slab and the message it must provoke.
struct CurveCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*change)(SettingsClass& s);
  std::string error;  // the first error; empty when accepted
};

class OpticsCurveChecksTest : public ::testing::TestWithParam<CurveCase> {};

// The change is made before meshing and creation, so both see the altered curve. Both must still
// succeed: a bad curve is reported by SetOpticalProperties and not earlier.
TEST_P(OpticsCurveChecksTest, FirstErrorOfSetOpticalProperties) {
  const CurveCase& c = GetParam();
  SettingsClass s;
  // A fatal assertion inside a helper returns only from that helper; this wrapper also stops the
  // test, so it never goes on with a half-filled slab.
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, 0.018));
  c.change(s);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  const ErrorClass set = optics.SetOpticalProperties(mesh);
  // Only the first error is compared, so each case should break a single rule; otherwise the
  // result depends on the order of the solver's checks.
  EXPECT_EQ(FirstError(set), c.error);
  // EXPECT_EQ above does not return on a mismatch, so the solver is released in that case too.
  optics.Destroy();
}

// The last argument names each case after its row. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so no spaces or dots.
INSTANTIATE_TEST_SUITE_P(
    OpticalProperties, OpticsCurveChecksTest,
    ::testing::Values(
        // The unit guess needs more than two points.
        CurveCase{"TextInMicrometresTwoPoints",
                  [](SettingsClass& s) {
                    // Both wavelengths are far too low for nanometres, yet the table is accepted
                    // because it has only two points.
                    FrontText(s, {0.3, 1.2}, {0.9, 0.9});
                  },
                  ""},
        CurveCase{"TextInMicrometresThreePoints",
                  [](SettingsClass& s) {
                    // The same range with 0.6 added. The transmission stays at 0.9, within its
                    // bounds, so only the wavelengths can be refused.
                    FrontText(s, {0.3, 0.6, 1.2}, {0.9, 0.9, 0.9});
                  },
                  kTextUnit},
        CurveCase{"TextAboveOneAtTheLongestWavelength",
                  [](SettingsClass& s) {
                    // An excess of 0.01 at the last point is enough: the bound has no tolerance of
                    // that size.
                    FrontText(s, {300.0, 600.0, 1200.0}, {0.9, 0.9, 1.01});
                  },
                  "user-definedText values > 1 detected"},
        // A value inside the table counts as much as one at its ends: above 1 it creates light.
        CurveCase{"TextAboveOneInside",
                  [](SettingsClass& s) {
                    // Both ends are 0.9, so a check of the end points alone would let this table
                    // pass.
                    FrontText(s, {300.0, 600.0, 1200.0}, {0.9, 1.2, 0.9});
                  },
                  "user-definedText values > 1 detected"},
        CurveCase{"TextAboveOneAtTheShortestWavelength",
                  [](SettingsClass& s) {
                    // Two points escape the unit guess but not the bounds: 1.5 at 280 nm is still
                    // found.
                    FrontText(s, {280.0, 1450.0}, {1.5, 0.96});
                  },
                  "user-definedText values > 1 detected"},
        CurveCase{"CollectionNegativeInside",
                  [](SettingsClass& s) {
                    // The negative counterpart of the inside case: the ends are 1.0 and only the
                    // middle value breaks the lower bound.
                    FrontCollection(s, {10.0, 1e3, 1e5}, {1.0, -0.2, 1.0});
                  },
                  "user-definedskin collection efficiency values < 0 detected"},
        CurveCase{"TextNegativeAtTheShortestWavelength",
                  [](SettingsClass& s) {
                    FrontText(s, {300.0, 600.0, 1200.0}, {-0.1, 0.9, 0.9});
                  },
                  "user-definedText values < 0 detected"},
        CurveCase{"CollectionAboveOneAtTheLargestAlpha",
                  [](SettingsClass& s) {
                    FrontCollection(s, {10.0, 1e3, 1e5}, {1.0, 1.0, 1.1});
                  },
                  "user-defined skin collection efficiency values > 1 detected"},
        CurveCase{"CollectionNegativeAtTheSmallestAlpha",
                  [](SettingsClass& s) {
                    FrontCollection(s, {10.0, 1e3, 1e5}, {-0.1, 1.0, 1.0});
                  },
                  "user-definedskin collection efficiency values < 0 detected"},
        CurveCase{
            "CollectionAtZeroAlpha",
            [](SettingsClass& s) {
              // Every efficiency is a valid 1.0, so the zero abscissa is the sole reason for
              // refusal. The message counts skins from 1, so SkinFeature(1) is skinFeatures[0].
              FrontCollection(s, {0.0, 1e3, 1e5}, {1.0, 1.0, 1.0});
            },
            "user-defined skin collection efficiency of SkinFeature(1) must be given at positive absorption "
            "coefficients"},
        CurveCase{"FrontZInMicrometres",
                  [](SettingsClass& s) {
                    s.opticalSettings.frontZ = XYProfile({0.3, 0.6, 1.0}, {1.0, 2.0, 3.0});
                  },
                  kZUnit},
        CurveCase{"FrontZOverAbsorption",
                  [](SettingsClass& s) {
                    // Starts at 1.0, which would be very low as a wavelength in nanometres, but is
                    // accepted because of the axis type set next.
                    s.opticalSettings.frontZ = XYProfile({1.0, 1e2, 1e4}, {30.0, 10.0, 1.0});
                    // Must follow the assignment above, which replaces the whole profile including
                    // its xType.
                    s.opticalSettings.frontZ.xType = 1;
                  },
                  ""},
        CurveCase{"LocalLumpedNeedsItsReflectances",
                  [](SettingsClass& s) { s.opticalSettings.frontZType = OpticalSettings::kZLocalLumped; },
                  "setting for required parameter "
                  "'SkinFeature(1).Lumped.Optical.Internal.AverageReflectance' not found"}),
    [](const ::testing::TestParamInfo<CurveCase>& param) { return std::string(param.param.name); });

// Shows that the unit guess applied to the front Z is not applied to the rear one: the table
// refused there does not give the unit message here.
TEST(OpticsCurveChecks, RearZInMicrometresPassesTheUnitCheck) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, 0.018));
  RearZInMicrometres(s);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  // Rules out the unit message alone; the test makes no claim about other errors.
  EXPECT_NE(FirstError(optics.SetOpticalProperties(mesh)), kZUnit);
  optics.Destroy();
}

TEST(OpticsCurveChecks, InternalRearTakesTheSpecularAsTheAverage) {
  // The specular reflectance is read only for the surface in the front role.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, 0.018));
  // The rear average (0.9) and specular (0.1) differ widely on purpose, so the value found later
  // tells which entry was used.
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"SkinFeature(1).Lumped.Optical.Internal.AverageReflectance = 0.8;",
                     "SkinFeature(1).Lumped.Optical.Internal.SpecularReflectance = 0.6;",
                     "SkinFeature(2).Lumped.Optical.Internal.AverageReflectance = 0.9;",
                     "SkinFeature(2).Lumped.Optical.Internal.SpecularReflectance = 0.1;",
                     "SkinFeature(2).Lumped.Optical.Internal.LambertianFraction = 0.4;"}));
  // Selects the model that requires the internal reflectances; without the lines parsed above,
  // SetOpticalProperties would stop at the missing average.
  s.opticalSettings.frontZType = OpticalSettings::kZLocalLumped;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  const ErrorClass set = optics.SetOpticalProperties(mesh);
  ASSERT_FALSE(set.hasErrors) << FirstError(set);
  EXPECT_DOUBLE_EQ(optics.frontSurfaceOptics[0].AverageReflectance, 0.8);
  // The front keeps its own specular entry: 0.6, not its average of 0.8.
  EXPECT_DOUBLE_EQ(optics.frontSurfaceOptics[0].SpecularReflectance, 0.6);
  EXPECT_DOUBLE_EQ(optics.rearSurfaceOptics[0].AverageReflectance, 0.9);
  // The parsed 0.1 is ignored and the average of 0.9 takes its place.
  EXPECT_DOUBLE_EQ(optics.rearSurfaceOptics[0].SpecularReflectance, 0.9);
  // Unlike the specular value, the Lambertian fraction of the rear is taken as entered.
  EXPECT_DOUBLE_EQ(optics.rearSurfaceOptics[0].LambertianFraction, 0.4);
  // The averages over the side weigh each skin with its area (one full skin here).
  EXPECT_DOUBLE_EQ(optics.rearAverageOptics.LambertianFraction, 0.4);
  // With a single skin the area weight is 1, so the side's average equals that skin's 0.6.
  EXPECT_DOUBLE_EQ(optics.frontAverageOptics.SpecularReflectance, 0.6);
  optics.Destroy();
}

}  // namespace
