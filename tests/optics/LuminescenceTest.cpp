// The luminescence solve against the physics of emission and re-absorption in a silicon slab:
// at zero splitting a node emits the thermal (Planck) rate, the signal of two splittings differs
// by exp(ddmu / kT), the ideal escape ignores the surfaces, an opaque or perfectly mirrored slab
// re-absorbs all it emits and a bare one what the Lambertian transmission 2 E3(alpha W) leaves,
// and detection on the rear reads the rear surface and measures depth from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// The constants the emission law is defined with: k and q to the 6 and 7 digits of the model
// (the exact values would move exp(E / kT) by 2e-5 at E / kT = 44), h c and c exact.
constexpr double kQ = 1.602176e-19;             // C
constexpr double kHc = 1.9864458241717584e-23;  // J cm
constexpr double kC = 2.99792458e10;            // cm/s
constexpr double kBoltzmann = 1.38065e-23;      // J/K
constexpr double kPiExact = 3.14159265358979323846;
constexpr double kT = 295.0;  // K, the slab's temperature
constexpr double kW = 0.03;   // cm, slab thickness
constexpr double kFullSphere = 4.0 * kPiExact;

double ThermalVoltage() { return kBoltzmann * kT / kQ; }

// Photons emitted per cm3, s and nm at `lambda` (nm) by the generalised Planck law.
double PlanckRate(double lambda, double alpha, double n, double splitting) {
  const double l = lambda * 1e-7;
  const double energy = kHc / l / kQ;  // eV
  return alpha * 8.0 * kPiExact * kC * n * n / std::pow(l, 4) /
         std::expm1((energy - splitting) / ThermalVoltage()) * 1e-7;
}

// 2 E3(x), the transmission of Lambertian light through a slab of optical thickness x: twice the
// integral of mu exp(-x / mu) over mu from 0 to 1 (Simpson's rule).
double LambertianTransmission(double x) {
  const int n = 20000;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double mu = static_cast<double>(i) / n;
    const double f = mu > 0.0 ? mu * std::exp(-x / mu) : 0.0;
    sum += f * (i == 0 || i == n ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0));
  }
  return 2.0 * sum / (3.0 * n);
}

struct Surfaces {
  double frontText = 1.0;
  double rearText = 1.0;
  double frontReflectance = 0.9;
  double rearReflectance = 0.9;
  double lambertianFraction = 1.0;
};

// A lumped-skin slab that luminesces into an ideal sensor over the whole sphere.
void LuminescentSlab(SettingsClass& s, int dimensions, const std::vector<double>& wavelengths,
                     const Surfaces& surfaces = Surfaces(), bool recycling = false) {
  ASSERT_NO_FATAL_FAILURE(Slab(s, dimensions, kW, 0.01));
  s.temperature = kT;
  s.luminescence = true;
  s.photonRecycling = recycling;
  s.skinFeatures[0].text.constant = surfaces.frontText;
  s.skinFeatures[0].text.y = {surfaces.frontText};
  s.skinFeatures[1].text.constant = surfaces.rearText;
  s.skinFeatures[1].text.y = {surfaces.rearText};
  LuminescenceSettings& l = s.opticalSettings.luminescenceSettings;
  l.type = LuminescenceSettings::kLocalLumped;
  l.scale = 1.0;
  l.acceptanceAngle = kFullSphere;
  l.opticsTransmission.type = ProfileInput::kConst;
  l.opticsTransmission.constant = 1.0;
  l.sensorEQE.type = ProfileInput::kConst;
  l.sensorEQE.constant = 1.0;
  l.detectionSide = LuminescenceSettings::kFront;
  l.wavelengthRange = wavelengths;
  l.globalMetalShadingFraction = 1.0;
  const std::string lambertian = std::to_string(surfaces.lambertianFraction);
  const std::string front = "SkinFeature(1).Lumped.Optical.Internal.";
  const std::string rear = "SkinFeature(2).Lumped.Optical.Internal.";
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {front + "AverageReflectance = " + std::to_string(surfaces.frontReflectance) + ";",
                     front + "LambertianFraction = " + lambertian + ";",
                     rear + "AverageReflectance = " + std::to_string(surfaces.rearReflectance) + ";",
                     rear + "LambertianFraction = " + lambertian + ";"}));
}

void SetSplitting(MeshClass& mesh, double (*splitting)(double z)) {
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      for (int ix = 0; ix < mesh.nx; ++ix) {
        mesh.splittingMap[iz][iy][ix] = splitting(mesh.x[static_cast<std::size_t>(ix)]);
      }
    }
  }
}

void Uniform(MeshClass& mesh, double splitting) {
  for (std::size_t i = 0; i < mesh.splittingMap.Size(); ++i) mesh.splittingMap.Data()[i] = splitting;
}

// Meshes the slab and creates its luminescence solver with the optical properties set.
void Prepare(SettingsClass& s, BulkMeshClass& mesh, OpticalSolverClass& lumi) {
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  ASSERT_FALSE(mesh.splittingMap.Empty());
  const ErrorClass created = lumi.CreateLuminescence(mesh);
  ASSERT_FALSE(created.hasErrors) << FirstError(created);
  const ErrorClass properties = lumi.SetOpticalProperties(mesh);
  ASSERT_FALSE(properties.hasErrors) << FirstError(properties);
}

double DepthSum(const MeshClass& mesh) {
  double sum = 0.0;
  for (const double width : mesh.controlWidthX) sum += width;
  return sum;
}

TEST(Luminescence, ZeroSplittingEmitsThePlanckRateIntoTheIdealEscape) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 1, {1100.0}));
  s.opticalSettings.luminescenceSettings.enableIdealEscape = true;
  BulkMeshClass mesh;
  OpticalSolverClass lumi;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
  Uniform(mesh, 0.0);
  const ErrorClass solved = lumi.SolveLuminescence(mesh, false);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);

  const double n = lumi.lumiIndex[0];
  const double escape = kFullSphere / (4.0 * kPiExact * n * n);
  const double thermal = PlanckRate(1100.0, lumi.lumiAlpha[0], n, 0.0);
  ASSERT_GT(thermal, 0.0) << "thermal emission is not zero";
  // Every node emits the same thermal rate; the signal is its sum over the depth. The model's pi
  // and 8 pi c carry 12 digits.
  EXPECT_NEAR(lumi.lumiSpectra[0][0][0] / (thermal * escape * DepthSum(mesh)), 1.0, 1e-10);
  // A single wavelength is the signal of a 1 nm band.
  EXPECT_DOUBLE_EQ(lumi.lumiIntensity[0][0], lumi.lumiSpectra[0][0][0] * 1.0);
  EXPECT_DOUBLE_EQ(lumi.lumiTotal, lumi.lumiIntensity[0][0]);
  EXPECT_DOUBLE_EQ(lumi.lumiSpectrum[0], lumi.lumiSpectra[0][0][0]);
  lumi.Destroy();
}

TEST(Luminescence, SignalOfTwoSplittingsDiffersByTheBoltzmannFactor) {
  const struct {
    double high;
    double low;
    int dimensions;
  } cases[] = {{0.60, 0.55, 1}, {0.65, 0.40, 2}, {0.45, 0.44, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.high) + " eV against " + std::to_string(c.low) + " eV");
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(
        LuminescentSlab(s, c.dimensions, {950.0, 1000.0, 1050.0, 1100.0, 1150.0, 1200.0}));
    BulkMeshClass mesh;
    OpticalSolverClass lumi;
    ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
    Uniform(mesh, c.high);
    ASSERT_FALSE(lumi.SolveLuminescence(mesh, false).hasErrors);
    const double high = lumi.lumiTotal;
    const std::vector<double> highSpectrum = lumi.lumiSpectrum;
    Uniform(mesh, c.low);
    ASSERT_FALSE(lumi.SolveLuminescence(mesh, false).hasErrors);
    ASSERT_GT(lumi.lumiTotal, 0.0);
    // 1 / (exp((E - dmu) / kT) - 1) is exp((dmu - E) / kT) to 3e-7 for E - dmu of 0.38 eV and
    // more (dmu 0.65 eV at 1200 nm), so the two signals differ by the Boltzmann factor to 1e-6.
    const double boltzmann = std::exp((c.high - c.low) / ThermalVoltage());
    EXPECT_NEAR(high / lumi.lumiTotal / boltzmann, 1.0, 1e-6);
    for (std::size_t j = 0; j < highSpectrum.size(); ++j) {
      EXPECT_NEAR(highSpectrum[j] / lumi.lumiSpectrum[j] / boltzmann, 1.0, 1e-6) << lumi.lumiWavelength[j];
    }
    lumi.Destroy();
  }
}

TEST(Luminescence, IdealEscapeIgnoresTheSurfacesAndScalesWithTheAcceptance) {
  const Surfaces surfaceSets[] = {{1.0, 1.0, 0.9, 0.9, 1.0}, {0.5, 0.8, 0.2, 0.99, 0.3}};
  std::vector<double> lumped;
  for (const Surfaces& surfaces : surfaceSets) {
    for (const bool ideal : {true, false}) {
      SettingsClass s;
      ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 1, {900.0, 1050.0, 1200.0}, surfaces));
      s.opticalSettings.luminescenceSettings.enableIdealEscape = ideal;
      s.opticalSettings.luminescenceSettings.acceptanceAngle = ideal ? kFullSphere / 2.0 : kFullSphere;
      BulkMeshClass mesh;
      OpticalSolverClass lumi;
      ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
      Uniform(mesh, 0.5);
      ASSERT_FALSE(lumi.SolveLuminescence(mesh, false).hasErrors);
      for (int j = 0; j < lumi.lumiCount; ++j) {
        const double n = lumi.lumiIndex[static_cast<std::size_t>(j)];
        for (int k = 0; k < mesh.nx; ++k) {
          if (ideal) {
            // Half the sphere takes half of the 1 / n^2 of all directions, at every depth.
            EXPECT_NEAR(lumi.lumiEscape[0][k][j], 0.5 / (n * n), 1e-12);
          } else {
            lumped.push_back(lumi.lumiEscape[0][k][j]);
          }
        }
      }
      lumi.Destroy();
    }
  }
  // The lumped escape does see the surfaces: the two sets give other probabilities.
  ASSERT_EQ(lumped.size() % 2, 0U);
  const std::size_t half = lumped.size() / 2;
  double largestChange = 0.0;
  for (std::size_t i = 0; i < half; ++i) {
    largestChange = std::max(largestChange, std::fabs(lumped[i] / lumped[half + i] - 1.0));
  }
  EXPECT_GT(largestChange, 0.1);
}

struct ReabsorptionCase {
  const char* why;
  double lambda;  // nm
  double frontReflectance;
  double rearReflectance;
  bool bareSlab;  // expected fraction 1 - T_L instead of 1
};

TEST(Luminescence, RecycledGenerationIsTheReabsorbedEmissionSpreadUniformly) {
  const ReabsorptionCase cases[] = {
      {"opaque slab (T_L = 0): everything emitted is absorbed again", 800.0, 0.3, 0.6, false},
      {"two perfect mirrors: the light is absorbed in the end", 1150.0, 1.0, 1.0, false},
      {"no reflection: what one Lambertian pass does not absorb leaves", 1150.0, 0.0, 0.0, true},
  };
  for (const ReabsorptionCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    Surfaces surfaces;
    surfaces.frontReflectance = c.frontReflectance;
    surfaces.rearReflectance = c.rearReflectance;
    ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 1, {c.lambda}, surfaces, true));
    BulkMeshClass mesh;
    OpticalSolverClass lumi;
    ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
    const double splitting = 0.6;
    Uniform(mesh, splitting);
    const ErrorClass solved = lumi.SolveLuminescence(mesh, true);
    ASSERT_FALSE(solved.hasErrors) << FirstError(solved);

    const double alpha = lumi.lumiAlpha[0];
    const double fraction = c.bareSlab ? 1.0 - LambertianTransmission(alpha * mesh.wx) : 1.0;
    if (c.bareSlab) {
      ASSERT_LT(fraction, 0.9) << "the wavelength must pass the slab noticeably";
    }
    // Emitted photons per cm2 and s in the 1 nm band of the single wavelength.
    const double emitted = PlanckRate(c.lambda, alpha, lumi.lumiIndex[0], splitting) * DepthSum(mesh);
    double current = 0.0;
    for (int k = 0; k < mesh.nx; ++k) {
      const double perDepth =
          lumi.recycledGeneration[0][0][k] / mesh.controlWidthX[static_cast<std::size_t>(k)];
      EXPECT_NEAR(perDepth / (lumi.recycledGeneration[0][0][0] / mesh.controlWidthX[0]), 1.0, 1e-12)
          << "uniform in depth, node " << k;
      current += lumi.recycledGeneration[0][0][k];
    }
    // The uniform spread keeps the current the column absorbs (the depth widths sum to W). The
    // fractions of 1 are exact; the solver interpolates 2 E3 in its table, which meets the
    // integral to some 1e-6 of 1 - T_L here.
    EXPECT_NEAR(current / (kQ * emitted * fraction * DepthSum(mesh) / mesh.wx), 1.0,
                c.bareSlab ? 1e-5 : 1e-10);
    // The mesh receives it with the generation and counts it as the recycled current.
    lumi.SetGenerationOnMesh(mesh, false);
    EXPECT_NEAR(lumi.recycledCurrent / current, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(mesh.generation[0][0][mesh.nx / 2], lumi.recycledGeneration[0][0][mesh.nx / 2]);
    lumi.Destroy();
  }
}

// Higher splitting near the rear surface than near the front.
double RisingToTheRear(double z) { return 0.62 - 0.1 * z / kW; }

TEST(Luminescence, RearDetectionReadsTheRearSurfaceAndTheDepthFromIt) {
  const struct {
    const char* why;
    int detectionSide;
    double frontText;
    double rearText;
  } cases[] = {{"front, both surfaces open", LuminescenceSettings::kFront, 1.0, 1.0},
               {"front, the rear lets half out", LuminescenceSettings::kFront, 1.0, 0.5},
               {"rear, both surfaces open", LuminescenceSettings::kRear, 1.0, 1.0},
               {"rear, the rear lets half out", LuminescenceSettings::kRear, 1.0, 0.5},
               {"rear, the front lets half out", LuminescenceSettings::kRear, 0.5, 1.0}};
  std::vector<double> signals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    Surfaces surfaces;
    surfaces.frontText = c.frontText;
    surfaces.rearText = c.rearText;
    // 850 nm is absorbed within some 20 um: the detected light comes from near the detection side.
    ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 1, {850.0}, surfaces));
    s.opticalSettings.luminescenceSettings.detectionSide = c.detectionSide;
    BulkMeshClass mesh;
    OpticalSolverClass lumi;
    ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
    SetSplitting(mesh, RisingToTheRear);
    ASSERT_FALSE(lumi.SolveLuminescence(mesh, false).hasErrors);
    signals.push_back(lumi.lumiTotal);
    lumi.Destroy();
  }
  // Only the detection side's transmission passes the light out.
  EXPECT_DOUBLE_EQ(signals[1], signals[0]);
  EXPECT_NEAR(signals[3] / signals[2], 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(signals[4], signals[2]);
  // The rear sees the rear's higher splitting: about exp(0.1 eV / kT) more than the front.
  EXPECT_GT(signals[2] / signals[0], 10.0);
}

TEST(Luminescence, CellsOfATwoDimensionalSlabAverageIntoTheDetectedSpectrum) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 2, {1000.0, 1100.0}));
  BulkMeshClass mesh;
  OpticalSolverClass lumi;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
  ASSERT_GT(mesh.ny, 2);
  // A splitting that grows along the width: every column emits its own signal.
  for (int iy = 0; iy < mesh.ny; ++iy) {
    for (int ix = 0; ix < mesh.nx; ++ix) mesh.splittingMap[0][iy][ix] = 0.5 + 0.001 * iy;
  }
  ASSERT_FALSE(lumi.SolveLuminescence(mesh, false).hasErrors);
  double total = 0.0;
  std::vector<double> spectrum(2, 0.0);
  for (int iy = 0; iy < mesh.ny; ++iy) {
    const double share = mesh.columnArea[0][iy] / (mesh.wy * mesh.wz);
    total += lumi.lumiIntensity[0][iy] * share;
    for (int j = 0; j < 2; ++j) spectrum[static_cast<std::size_t>(j)] += lumi.lumiSpectra[0][iy][j] * share;
    // The two wavelengths are 100 nm apart, the first taking the second's width.
    EXPECT_NEAR(lumi.lumiIntensity[0][iy], 100.0 * (lumi.lumiSpectra[0][iy][0] + lumi.lumiSpectra[0][iy][1]),
                1e-12 * lumi.lumiIntensity[0][iy]);
    if (iy > 0) {
      EXPECT_GT(lumi.lumiIntensity[0][iy], lumi.lumiIntensity[0][iy - 1]);
    }
  }
  EXPECT_NEAR(lumi.lumiTotal / total, 1.0, 1e-12);
  for (int j = 0; j < 2; ++j) {
    EXPECT_NEAR(lumi.lumiSpectrum[static_cast<std::size_t>(j)] / spectrum[static_cast<std::size_t>(j)], 1.0,
                1e-12);
  }
  lumi.Destroy();
}

TEST(Luminescence, RefusalsNameWhatIsMissing) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(LuminescentSlab(s, 1, {1000.0, 1200.0}));
  BulkMeshClass mesh;
  OpticalSolverClass lumi;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, mesh, lumi));
  // h c / (1200 nm) = 1.0332 eV; 1.04 eV is the photon energy of h c / 1.04 eV = 1192.16 nm.
  Uniform(mesh, 1.04);
  EXPECT_EQ(
      FirstError(lumi.SolveLuminescence(mesh, false)),
      "the quasi-Fermi-level splitting of 1.04 eV reaches the photon energy (1.0332 eV) of the luminescence "
      "wavelength 1200 nm, where the generalised Planck law does not hold: "
      "Optical.Luminescence.WavelengthRange must stay below 1192.16 nm");
  Uniform(mesh, 0.5);
  EXPECT_EQ(FirstError(lumi.SolveLuminescence(mesh, true)),
            "internal: the re-absorbed luminescence asked of a solver created without photon recycling");
  // The ray-traced types need the escape of a ray tracer.
  s.opticalSettings.luminescenceSettings.type = LuminescenceSettings::kLocalRaytracing;
  EXPECT_EQ(FirstError(lumi.SolveLuminescence(mesh, false)),
            "ray tracing is not yet implemented: Optical.Luminescence.Type must be 'local-lumped' or "
            "'local-lumped global-convolution'");
  lumi.Destroy();
  EXPECT_EQ(
      FirstError(lumi.SolveLuminescence(mesh, false)),
      "internal: solving the luminescence of an optical solver that is not a created luminescence solver");
}

}  // namespace
