// Creation and release of the three kinds of optical solver, and the monochromatic and QE
// wavelength of a side.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "model/BulkMeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kQ = 1.602176e-19;
// Planck's constant times the speed of light in J cm, so wavelengths in nm need the factor 1e-7
// before dividing.
constexpr double kHc = 1.9864458241717584e-23;
// Slab thickness in cm, 180 um.
constexpr double kW = 0.018;

TEST(OpticsSolverLifecycle, SecondCreateIsRefusedAndSecondDestroyPrintsOnce) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  EXPECT_TRUE(optics.created);
  // Kept to show that the refused second creation leaves the data of the first untouched.
  const double flux = optics.front.photonFlux[10];
  const ErrorClass again = optics.CreateGeneration(mesh);
  EXPECT_EQ(FirstError(again), "internal: trying to create an optical solver already created");
  EXPECT_TRUE(optics.created);
  EXPECT_EQ(optics.front.photonFlux[10], flux);

  // Each Destroy gets its own capture, because reading the captured text also ends the capture.
  // The first release must be silent and the second must print.
  testing::internal::CaptureStdout();
  optics.Destroy();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(optics.created);
  EXPECT_TRUE(optics.frontGeneration.Empty());
  EXPECT_TRUE(optics.frontZSplines.empty());
  testing::internal::CaptureStdout();
  optics.Destroy();
  // The second release reports on stdout and returns normally; the text is compared verbatim,
  // including the line break.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: internal: trying to destry an already destroyed optical solver\n");
  // A destroyed solver can be created again for the next sweep point.
  EXPECT_FALSE(optics.CreateGeneration(mesh).hasErrors);
  optics.Destroy();
}

// The QE side and the illumination settings are separate: the rear carries the QE light while the
// front illumination setting stays on, which decides which arrays exist.
TEST(OpticsSolverLifecycle, RearQESolverKeepsTheFrontDisabled) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  s.qeRearSide = true;
  s.qeJgenMonochromatic = 1e-3;
  s.opticalSettings.rearZType = OpticalSettings::kZGlobal4n2Limit;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass qe;
  ASSERT_FALSE(qe.CreateQE(mesh).hasErrors);
  EXPECT_TRUE(qe.isQE);
  EXPECT_EQ(qe.qeSide, 1);
  EXPECT_FALSE(qe.front.enabled);
  EXPECT_TRUE(qe.rear.enabled);
  // Allocated although front.enabled is false, so an empty array cannot be inferred from a
  // disabled side.
  EXPECT_FALSE(qe.frontGeneration.Empty());  // front illumination is on
  EXPECT_EQ(qe.frontZSplines.size(), 1U);
  EXPECT_TRUE(qe.frontProfiles.Empty());
  EXPECT_EQ(qe.rear.wavelengthCount, 1);

  // One photon per cm2 and second at 800 nm, normalised to the monochromatic Jgen.
  qe.qeWavelength = 800.0;
  // The wavelength is read here, not in CreateQE, so it must be set between the two calls.
  const ErrorClass set = qe.SetOpticalProperties(mesh);
  ASSERT_FALSE(set.hasErrors) << FirstError(set);
  EXPECT_EQ(qe.rear.wavelength[0], 800.0);
  EXPECT_EQ(qe.rear.photonFlux[0], 1.0);
  // The power of one photon per second: 1.986e-23 / 8e-5 cm gives about 2.48e-19 W/cm2.
  EXPECT_DOUBLE_EQ(qe.rear.powerDensity, kHc / 800e-7);
  EXPECT_DOUBLE_EQ(qe.rear.incidentCurrent, kQ);
  const ErrorClass solved = qe.SolveGeneration(mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  // A single photon could generate at most about 1.6e-19 A/cm2, so reaching 1e-3 shows that the
  // result was scaled to qeJgenMonochromatic.
  EXPECT_NEAR(qe.jgen, 1e-3, 1e-12);
  qe.Destroy();
  EXPECT_TRUE(qe.frontGeneration.Empty());
}

TEST(OpticsSolverLifecycle, MonochromaticSideHasOneWavelength) {
  // Absorbed at 600 nm, not at 1400 nm: the incident current counts only absorbed light.
  for (const double lambda : {600.0, 1400.0}) {
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
    ProfileInput& spectrum = s.opticalSettings.frontSpectrum;
    spectrum.type = ProfileInput::kMonochromatic;
    spectrum.x = {lambda};
    // For a monochromatic spectrum y is a photon flux, not an irradiance; the power density
    // expected below multiplies it by the photon energy.
    spectrum.y = {1e17};
    BulkMeshClass mesh;
    ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
    OpticalSolverClass optics;
    ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
    ASSERT_FALSE(optics.SetOpticalProperties(mesh).hasErrors);
    EXPECT_EQ(optics.front.wavelengthCount, 1);
    // Counts the light whether absorbed or not: about 0.033 W/cm2 at 600 nm and 0.014 at 1400 nm.
    EXPECT_DOUBLE_EQ(optics.front.powerDensity, 1e17 * kHc / (lambda * 1e-7));
    // Repeats the solver's criterion for noticeable absorption: alpha times the inner thickness
    // above 0.001.
    const bool absorbed = optics.front.alpha[0] * mesh.innerWx > 0.001;
    // Makes sure that the two wavelengths really fall on opposite sides of the threshold, so both
    // outcomes below are tested.
    EXPECT_EQ(absorbed, lambda < 1000.0);
    // The absorbed case gives 1.602e-19 * 1e17, about 0.016 A/cm2.
    EXPECT_DOUBLE_EQ(optics.front.incidentCurrent, absorbed ? kQ * 1e17 : 0.0);
    optics.Destroy();
  }
}

TEST(OpticsSolverLifecycle, TemperatureLawOfTheBulkTables) {
  // At 295 K alpha is the table's, at 300 K n is; elsewhere both follow their power laws.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  ProfileInput& spectrum = s.opticalSettings.frontSpectrum;
  spectrum.type = ProfileInput::kMonochromatic;
  spectrum.x = {1000.0};
  spectrum.y = {1e17};
  const NkTable& nk = s.opticalSettings.bulkNk;
  std::size_t row = 0;
  while (nk.alphaLambda[row] < 1000.0) ++row;
  // The wavelength must be a row of the table, so the expected values need no interpolation.
  ASSERT_EQ(nk.alphaLambda[row], 1000.0);
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  for (const double t : {295.0, 300.0, 320.0}) {
    // The mesh is not rebuilt, so the new temperature has to reach the solver through the settings
    // behind the mesh. A fresh solver is created for each value.
    s.temperature = t;
    OpticalSolverClass optics;
    ASSERT_FALSE(optics.CreateGeneration(mesh).hasErrors);
    ASSERT_FALSE(optics.SetOpticalProperties(mesh).hasErrors);
    // The factor 295 in the exponent makes CTalpha the relative change per kelvin at 295 K. At t =
    // 295 the base is 1 and the table value remains.
    const double alpha = nk.alpha[row] * std::pow(t / 295.0, 295.0 * nk.CTalpha[row]);
    const double n = nk.n[row] * std::pow(t / 300.0, 300.0 * nk.CTn[row]);
    EXPECT_NEAR(optics.front.alpha[0], alpha, 1e-12 * alpha) << t;
    EXPECT_NEAR(optics.front.refractiveIndex[0], n, 1e-12 * n) << t;
    // The reference stays at the table value for all three temperatures; only alpha itself follows
    // the law.
    EXPECT_DOUBLE_EQ(optics.front.alphaReference[0], nk.alpha[row]);
    // The extinction coefficient is alpha * lambda / (4 pi), with lambda in cm and the alpha
    // already corrected for temperature.
    EXPECT_NEAR(optics.front.extinction[0], 1000e-7 * 0.25 / 3.14159265359 * alpha, 1e-12 * alpha);
    optics.Destroy();
  }
}

TEST(OpticsSolverLifecycle, LuminescenceSolverArrays) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kW));
  // Has to be set before CreateLuminescence, which allocates the recycled generation checked
  // below.
  s.photonRecycling = true;
  s.opticalSettings.luminescenceSettings.wavelengthRange = {900.0, 1000.0, 1100.0, 1200.0};
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass lumi;
  ASSERT_FALSE(lumi.CreateLuminescence(mesh).hasErrors);
  EXPECT_EQ(lumi.mode, OpticalSolverClass::kLuminescenceMode);
  EXPECT_EQ(lumi.lumiCount, 4);
  EXPECT_EQ(lumi.lumiSpectra.Inner(), 4);
  // The middle index of the escape array runs over the depth nodes, so its size follows the mesh
  // and not the four wavelengths.
  EXPECT_EQ(lumi.lumiEscape.Middle(), mesh.nx);
  EXPECT_TRUE(lumi.photonRecycling);
  EXPECT_FALSE(lumi.recycledGeneration.Empty());
  // A luminescence solver has no illumination, so both sides stay disabled although the slab's
  // settings light the front.
  EXPECT_FALSE(lumi.front.enabled);
  EXPECT_FALSE(lumi.rear.enabled);
  lumi.Destroy();
  EXPECT_TRUE(lumi.recycledGeneration.Empty());
}

}  // namespace
