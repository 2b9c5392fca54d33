// The optical entries of a sweep point's record against their physics: on a silicon slab under
// AM1.5g the incident photon current splits into shading, surface transmission, imperfect light
// trapping and the generation; the spatial generation rate integrates to Jgen; a dark point gives
// zeros, never NaN; and the luminescence goes to the scalars, curves and maps its flags allow.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/ResultsClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kQ = 1.602176e-19;
constexpr double kHc = 1.9864458241717584e-23;
constexpr double kSlabThickness = 0.03;  // cm, 300 um
constexpr double kSkinDepth = 1e-5;      // cm
constexpr double kWx = 0.01;             // cm, width of the two-dimensional slab

const char* const kFrontChannels[] = {
    "Front illumination: incident photon flux", "Front illumination: shading",
    "Front illumination: front surface transmission", "Front illumination: imperfect light trapping"};
const char* const kRearChannels[] = {"Rear illumination: incident photon flux", "Rear illumination: shading",
                                     "Rear illumination: rear surface transmission",
                                     "Rear illumination: imperfect light trapping"};

double Lerp(const std::vector<double>& x, const std::vector<double>& y, double at) {
  if (at <= x.front()) return y.front();
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (at <= x[i]) return y[i - 1] + (y[i] - y[i - 1]) * (at - x[i - 1]) / (x[i] - x[i - 1]);
  }
  return y.back();
}

struct SpectrumCurrents {
  double incident = 0.0;     // A/cm2, q flux of every bin the slab absorbs noticeably
  double beerLambert = 0.0;  // A/cm2, q flux (1 - exp(-alpha W)) of those bins
};

// From the tables alone: the photon flux of every bin of the AM1.5g irradiance and the silicon
// absorption at 295 K, where the temperature law leaves the table's alpha.
SpectrumCurrents FromTables(const SettingsClass& s, double w, double innerW) {
  const NkTable& nk = s.opticalSettings.bulkNk;
  const std::vector<double>& l = s.opticalSettings.frontSpectrum.x;
  const std::vector<double>& irradiance = s.opticalSettings.frontSpectrum.y;
  const std::size_t n = l.size();
  SpectrumCurrents currents;
  for (std::size_t i = 0; i < n; ++i) {
    const double width = i == 0       ? l[1] - l[0]
                         : i + 1 == n ? l[n - 1] - l[n - 2]
                                      : (l[i + 1] - l[i - 1]) / 2.0;
    const double flux = irradiance[i] * width / (kHc / (l[i] * 1e-7));
    const double alpha = Lerp(nk.alphaLambda, nk.alpha, l[i]);
    if (alpha * innerW <= 1e-3) continue;
    currents.incident += kQ * flux;
    currents.beerLambert += kQ * flux * (1.0 - std::exp(-alpha * w));
  }
  return currents;
}

// The entry `name` of `map` in mA/cm2; a missing entry or another unit fails the test.
double Current(const ScalarMap& map, const std::string& name) {
  const auto found = map.find(name);
  if (found == map.end()) {
    ADD_FAILURE() << "missing entry \"" << name << "\"";
    return std::nan("");
  }
  EXPECT_EQ(found->second.unit, "mA/cm2") << name;
  return found->second.value;
}

std::set<std::string> Names(const ScalarMap& map) {
  std::set<std::string> names;
  for (const auto& entry : map) names.insert(entry.first);
  return names;
}

std::set<std::string> Expected(bool textZ, bool frontLit, bool rearLit, bool lightTrapping = true) {
  std::set<std::string> names = {"Jgen"};
  if (!textZ) return names;
  names.insert("Total generation");
  for (int k = 0; k < 4; ++k) {
    if (k == 3 && !lightTrapping) continue;
    if (frontLit) names.insert(kFrontChannels[k]);
    if (rearLit) names.insert(kRearChannels[k]);
  }
  return names;
}

// incident - shading - transmission - light trapping of one side, mA/cm2.
double Remainder(const ScalarMap& cla, const char* const channels[4]) {
  return Current(cla, channels[0]) - Current(cla, channels[1]) - Current(cla, channels[2]) -
         Current(cla, channels[3]);
}

// The generated current of the spatial "Generation" field (A): the rate times the node volume
// of the mesh, summed.
double SpatialCurrent(const ResultMap& field, const MeshClass& mesh) {
  double sum = 0.0;
  for (int iy = 0; iy < mesh.nz; ++iy) {
    for (int ix = 0; ix < mesh.ny; ++ix) {
      for (int iz = 0; iz < mesh.nx; ++iz) {
        sum += field.values[iy][ix][iz] * mesh.columnArea[iy][ix] *
               mesh.controlWidthX[static_cast<std::size_t>(iz)] * kQ;
      }
    }
  }
  return sum;
}

ResultsClass ResultsOf(OpticalSolverClass& optics, MeshClass& mesh, bool spatial) {
  ResultsClass results;
  results.saveSpatial = spatial;
  const ErrorClass added = optics.AddOpticalResults(mesh, results);
  EXPECT_FALSE(added.hasErrors) << FirstError(added);
  EXPECT_FALSE(added.hasWarnings) << "the optical results report nothing";
  return results;
}

// The front side of the slab lets 90 % of every wavelength in.
void PartlyReflectingSlab(SettingsClass& s, int dimensions) {
  ASSERT_NO_FATAL_FAILURE(Slab(s, dimensions, kSlabThickness, kWx, kSkinDepth));
  s.skinFeatures[0].text.constant = 0.9;
  s.skinFeatures[0].text.y = {0.9};
}

void LightTheRear(SettingsClass& s, double scale) {
  OpticalSettings& o = s.opticalSettings;
  o.rearEnabled = true;
  o.rearSpectrum = o.frontSpectrum;
  o.rearScale = scale;
  o.rearShape = OpticalSettings::kFull;
  o.rearZType = OpticalSettings::kZGlobalUser;
  o.rearZ = o.frontZ;
}

TEST(OpticsResults, PlanarSlabEntriesAgainstTheirDefinitions) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const ResultsClass r = ResultsOf(optics, mesh, true);

  EXPECT_EQ(Names(r.cla), Expected(true, true, false));
  EXPECT_TRUE(r.scalars.empty());
  EXPECT_TRUE(r.curves.empty());
  const double jgen = Current(r.cla, "Jgen");
  EXPECT_DOUBLE_EQ(jgen, optics.jgen * 1000.0);
  EXPECT_DOUBLE_EQ(Current(r.cla, "Total generation"), jgen);

  // The incident photon current of the absorbable spectrum, from the tables alone; a 300 um slab
  // behind a 90 % transmission absorbs 90 % of the single-pass Beer-Lambert current.
  const SpectrumCurrents tables = FromTables(s, kSlabThickness, mesh.innerWx);
  const double incident = Current(r.cla, kFrontChannels[0]);
  EXPECT_NEAR(incident, tables.incident * 1000.0, 0.005 * tables.incident * 1000.0);
  EXPECT_NEAR(jgen, 0.9 * tables.beerLambert * 1000.0, 0.005 * jgen);
  // A one-dimensional device has no metal shading; the surface transmission loses 10 %.
  EXPECT_EQ(Current(r.cla, kFrontChannels[1]), 0.0);
  EXPECT_NEAR(Current(r.cla, kFrontChannels[2]), 0.1 * incident, 1e-9 * incident);
  EXPECT_GT(Current(r.cla, kFrontChannels[3]), 0.0);  // light leaves through the rear
  // Every incident photon is reflected, escapes or generates.
  EXPECT_NEAR(Remainder(r.cla, kFrontChannels), jgen, 1e-9 * incident);

  // The generation rate per volume integrates to Jgen, and most of it lies near the front
  // (the mesh's last depth node).
  const auto field = r.spatial.find("Generation");
  ASSERT_NE(field, r.spatial.end());
  EXPECT_EQ(field->second.unit, "cm-3s-1");
  EXPECT_EQ(field->second.nz, mesh.nx);
  EXPECT_EQ(field->second.nx, 1);
  EXPECT_EQ(field->second.ny, 1);
  EXPECT_NEAR(SpatialCurrent(field->second, mesh) * 1000.0, jgen, 1e-9 * jgen);
  for (int iz = 0; iz < mesh.nx; ++iz) EXPECT_GE(field->second.values[0][0][iz], 0.0) << iz;
  EXPECT_GT(field->second.values[0][0][mesh.nx - 2], 10.0 * field->second.values[0][0][1]);
  optics.Destroy();
}

struct ScaleCase {
  const char* name;
  double scale;  // Optical.FrontIllumination.Scale
};

class OpticsResultsScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(OpticsResultsScaleTest, IlluminationScaleScalesEveryChannelAndTheBalanceCloses) {
  const ScaleCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  s.opticalSettings.frontScale = c.scale;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const ResultsClass r = ResultsOf(optics, mesh, true);

  const double unscaled = optics.front.incidentCurrent * 1000.0;
  EXPECT_NEAR(Current(r.cla, kFrontChannels[0]), c.scale * unscaled, 1e-12 * unscaled);
  EXPECT_NEAR(Current(r.cla, kFrontChannels[2]), c.scale * 0.1 * unscaled, 1e-9 * unscaled);
  EXPECT_NEAR(Remainder(r.cla, kFrontChannels), Current(r.cla, "Total generation"), 1e-9 * unscaled);
  const ResultMap& field = r.spatial.at("Generation");
  EXPECT_NEAR(SpatialCurrent(field, mesh) * 1000.0, Current(r.cla, "Jgen"), 1e-9 * unscaled);
  for (const auto& entry : r.cla) EXPECT_TRUE(std::isfinite(entry.second.value)) << entry.first;
  optics.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Results, OpticsResultsScaleTest,
                         ::testing::Values(ScaleCase{"OneSun", 1.0}, ScaleCase{"HalfSun", 0.5},
                                           ScaleCase{"DarkByScale", 0.0}),
                         [](const ::testing::TestParamInfo<ScaleCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(OpticsResults, BothSidesLitAddTheirRatesAndEachSideBalances) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  LightTheRear(s, 0.3);  // an albedo of 30 %
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass both;
  const ErrorClass solved = SolveGenerationOf(both, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const ResultsClass r = ResultsOf(both, mesh, true);
  EXPECT_EQ(Names(r.cla), Expected(true, true, true));
  EXPECT_NEAR(Remainder(r.cla, kFrontChannels), both.jgenFront * 1000.0, 1e-9 * both.jgen * 1000.0);
  EXPECT_NEAR(Remainder(r.cla, kRearChannels), both.jgenRear * 1000.0, 1e-9 * both.jgen * 1000.0);
  EXPECT_NEAR(Current(r.cla, kRearChannels[0]), 0.3 * Current(r.cla, kFrontChannels[0]),
              1e-9 * Current(r.cla, kFrontChannels[0]));
  EXPECT_EQ(Current(r.cla, kRearChannels[2]), 0.0);  // the rear skin lets everything in

  // The same slab lit from one side at a time: the rates of the two add up node by node.
  s.opticalSettings.rearEnabled = false;
  OpticalSolverClass frontOnly;
  ASSERT_FALSE(SolveGenerationOf(frontOnly, mesh).hasErrors);
  s.opticalSettings.rearEnabled = true;
  s.opticalSettings.frontEnabled = false;
  OpticalSolverClass rearOnly;
  ASSERT_FALSE(SolveGenerationOf(rearOnly, mesh).hasErrors);
  const ResultsClass f = ResultsOf(frontOnly, mesh, true);
  const ResultsClass b = ResultsOf(rearOnly, mesh, true);
  EXPECT_EQ(Names(b.cla), Expected(true, false, true));
  const ResultMap& sum = r.spatial.at("Generation");
  const ResultMap& front = f.spatial.at("Generation");
  const ResultMap& rear = b.spatial.at("Generation");
  for (int iz = 0; iz < mesh.nx; ++iz) {
    const double expected = front.values[0][0][iz] + rear.values[0][0][iz];
    EXPECT_NEAR(sum.values[0][0][iz], expected, 1e-12 * expected) << iz;
  }
  // Light from the rear generates most near the rear (depth node 0 side).
  EXPECT_GT(rear.values[0][0][1], rear.values[0][0][mesh.nx - 2]);
  both.Destroy();
  frontOnly.Destroy();
  rearOnly.Destroy();
}

TEST(OpticsResults, ShadedTwoDimensionalSlabLosesTheShadedFraction) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 2));
  // An opaque finger 20 um wide centred on the west edge: 10 um of the 100 um lie in the device.
  MetalFeatureSettings finger = MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle));
  finger.geometry.positionX = 0.0;
  finger.geometry.sizeX = 0.002;
  finger.geometry.positionY = 0.0;
  finger.geometry.sizeY = 1.0;
  finger.shadingFraction = 1.0;
  s.metalFeatures = {finger};
  BulkMeshClass mesh;
  const ErrorClass meshed = MeshSlab(mesh, s);
  ASSERT_FALSE(meshed.hasErrors) << FirstError(meshed);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  ASSERT_NEAR(optics.frontShadedFraction, 0.1, 1e-12);
  const ResultsClass r = ResultsOf(optics, mesh, true);

  EXPECT_EQ(Names(r.cla), Expected(true, true, false));
  const double incident = Current(r.cla, kFrontChannels[0]);
  EXPECT_NEAR(incident, optics.front.incidentCurrent * 1000.0, 1e-12 * incident);  // fully lit
  EXPECT_NEAR(Current(r.cla, kFrontChannels[1]), 0.1 * incident, 1e-12 * incident);
  EXPECT_NEAR(Current(r.cla, kFrontChannels[2]), 0.9 * 0.1 * incident, 1e-9 * incident);
  EXPECT_NEAR(Remainder(r.cla, kFrontChannels), Current(r.cla, "Total generation"), 1e-9 * incident);
  // The field holds every lateral cell; its current over the device area is Jgen.
  const ResultMap& field = r.spatial.at("Generation");
  EXPECT_EQ(field.nx, mesh.ny);
  EXPECT_EQ(field.nz, mesh.nx);
  EXPECT_NEAR(SpatialCurrent(field, mesh) / (mesh.wy * mesh.wz) * 1000.0, Current(r.cla, "Jgen"),
              1e-9 * incident);
  optics.Destroy();
}

TEST(OpticsResults, DefinedGenerationWritesOnlyJgen) {
  constexpr double kRate = 1e19;  // cm-3 s-1
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, 1, kSlabThickness));
  DefinedGeneration(s, OpticalSettings::kUniformGeneration, 0);
  s.opticalSettings.uniformG = kRate;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  const ErrorClass solved = SolveGenerationOf(optics, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const ResultsClass r = ResultsOf(optics, mesh, true);
  EXPECT_EQ(Names(r.cla), Expected(false, true, false));
  const double expected = kQ * kRate * kSlabThickness * 1000.0;
  EXPECT_NEAR(Current(r.cla, "Jgen"), expected, 1e-9 * expected);
  const ResultMap& field = r.spatial.at("Generation");
  // The rate of the bulk nodes is the defined one.
  for (int iz = 1; iz + 1 < mesh.nx; ++iz) EXPECT_NEAR(field.values[0][0][iz], kRate, 1e-9 * kRate) << iz;
  EXPECT_NEAR(SpatialCurrent(field, mesh) * 1000.0, expected, 1e-9 * expected);
  // Without spatial output no field is made.
  EXPECT_TRUE(ResultsOf(optics, mesh, false).spatial.empty());
  optics.Destroy();
}

TEST(OpticsResults, DarkPointGivesZerosAndNoNaN) {
  // Neither side lit: the generation is 0 and no loss channel is written.
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  s.opticalSettings.frontEnabled = false;
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass dark;
  const ErrorClass solved = SolveGenerationOf(dark, mesh);
  ASSERT_FALSE(solved.hasErrors) << FirstError(solved);
  const ResultsClass r = ResultsOf(dark, mesh, true);
  EXPECT_EQ(Names(r.cla), Expected(true, false, false));
  EXPECT_EQ(Current(r.cla, "Jgen"), 0.0);
  EXPECT_EQ(Current(r.cla, "Total generation"), 0.0);
  const ResultMap& field = r.spatial.at("Generation");
  for (int iz = 0; iz < mesh.nx; ++iz) EXPECT_EQ(field.values[0][0][iz], 0.0) << iz;
  dark.Destroy();

  // An illumination rectangle beside a two-dimensional device: no illuminated area, so nothing
  // is incident on the device (not a division by 0).
  SettingsClass t;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(t, 2));
  OpticalSettings& o = t.opticalSettings;
  o.frontShape = OpticalSettings::kRectangle;
  o.frontPositionX = 1.0;
  o.frontSizeX = kWx;
  o.frontPositionY = 0.0;
  o.frontSizeY = 1.0;
  BulkMeshClass wide;
  ASSERT_FALSE(MeshSlab(wide, t).hasErrors);
  OpticalSolverClass missed;
  ASSERT_FALSE(SolveGenerationOf(missed, wide).hasErrors);
  ASSERT_EQ(missed.frontIlluminatedArea, 0.0);
  const ResultsClass m = ResultsOf(missed, wide, true);
  EXPECT_EQ(Current(m.cla, "Jgen"), 0.0);
  EXPECT_EQ(Current(m.cla, kFrontChannels[0]), 0.0);
  EXPECT_EQ(Current(m.cla, kFrontChannels[1]), 0.0);
  for (const auto& entry : m.cla) EXPECT_TRUE(std::isfinite(entry.second.value)) << entry.first;
  const ResultMap& spread = m.spatial.at("Generation");
  for (std::size_t i = 0; i < spread.values.Size(); ++i) ASSERT_EQ(spread.values.Data()[i], 0.0) << i;
  missed.Destroy();
}

TEST(OpticsResults, SkinMeshHasNoLightTrappingEntry) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(SolveGenerationOf(optics, mesh).hasErrors);
  mesh.meshKind = MeshClass::kDetailedSkin;  // the results of a skin's own domain
  const ResultsClass r = ResultsOf(optics, mesh, false);
  mesh.meshKind = MeshClass::kBulkCell;
  EXPECT_EQ(Names(r.cla), Expected(true, true, false, false));
  optics.Destroy();
}

TEST(OpticsResults, MultiDomainEntriesGoToTheCurrentDomain) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(PartlyReflectingSlab(s, 1));
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass optics;
  ASSERT_FALSE(SolveGenerationOf(optics, mesh).hasErrors);
  ResultsClass r;
  r.isMultiDomain = true;
  r.saveSpatial = true;
  r.domainCount = 2;
  r.domains.resize(2);
  r.domainScalars.resize(2);
  r.domainFELA.resize(2);
  r.domainCLA.resize(2);
  r.currentDomain = 1;
  const ErrorClass added = optics.AddOpticalResults(mesh, r);
  ASSERT_FALSE(added.hasErrors) << FirstError(added);
  EXPECT_EQ(Names(r.domainCLA[1]), Expected(true, true, false));
  EXPECT_DOUBLE_EQ(Current(r.domainCLA[1], "Jgen"), optics.jgen * 1000.0);
  EXPECT_TRUE(r.domainCLA[0].empty());
  EXPECT_TRUE(r.cla.empty());
  EXPECT_EQ(r.domains[1].spatial.count("Generation"), 1U);
  EXPECT_TRUE(r.domains[0].spatial.empty());
  EXPECT_TRUE(r.spatial.empty());

  // A domain index without its tables is an internal error, not a write past the tables.
  r.currentDomain = 2;
  const ErrorClass outside = optics.AddOpticalResults(mesh, r);
  EXPECT_TRUE(outside.hasErrors);
  optics.Destroy();
}

struct LuminescenceCase {
  const char* name;
  int dimensions;
  bool maps;   // map output on
  bool multi;  // multi-domain record
  bool dark;   // nothing detected
};

class OpticsResultsLuminescenceTest : public ::testing::TestWithParam<LuminescenceCase> {};

TEST_P(OpticsResultsLuminescenceTest, ScalarCurvesAndMapsAsTheFlagsAllow) {
  const LuminescenceCase& c = GetParam();
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Slab(s, c.dimensions, kSlabThickness, kWx));
  s.opticalSettings.luminescenceSettings.wavelengthRange = {900.0, 1000.0, 1100.0, 1200.0};
  BulkMeshClass mesh;
  ASSERT_FALSE(MeshSlab(mesh, s).hasErrors);
  OpticalSolverClass lumi;
  ASSERT_FALSE(lumi.CreateLuminescence(mesh).hasErrors);
  // A detected signal as the luminescence solve leaves it, distinct in every cell.
  const double spectrum[] = {1e12, 4e12, 2e12, 0.0};
  for (int j = 0; j < 4; ++j) lumi.lumiSpectrum[static_cast<std::size_t>(j)] = c.dark ? 0.0 : spectrum[j];
  lumi.lumiTotal = c.dark ? 0.0 : 7e14;
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      lumi.lumiIntensity[iz][iy] = c.dark ? 0.0 : 1e14 + iy;
      for (int j = 0; j < 4; ++j) lumi.lumiSpectra[iz][iy][j] = c.dark ? 0.0 : spectrum[j] + iy;
    }
  }

  ResultsClass r;
  r.saveMaps = c.maps;
  r.isMultiDomain = c.multi;
  if (c.multi) {
    r.domainScalars.resize(1);
    r.domainCLA.resize(1);
  }
  const ErrorClass added = lumi.AddOpticalResults(mesh, r);
  ASSERT_FALSE(added.hasErrors) << FirstError(added);
  const ScalarMap& scalars = c.multi ? r.domainScalars[0] : r.scalars;
  ASSERT_EQ(scalars.count("LumiIntensity"), 1U);
  EXPECT_EQ(scalars.at("LumiIntensity").unit, "s-1cm-2");
  EXPECT_EQ(scalars.at("LumiIntensity").value, lumi.lumiTotal);
  EXPECT_TRUE(r.hasCurves);
  EXPECT_TRUE(r.cla.empty());
  EXPECT_TRUE(r.spatial.empty());

  if (c.multi) {
    EXPECT_TRUE(r.scalars.empty());
    EXPECT_TRUE(r.curves.empty());
  } else {
    ASSERT_EQ(r.curves.size(), 3U);
    EXPECT_EQ(r.curves.at("LumiWavelength").unit, "nm");
    EXPECT_EQ(r.curves.at("LumiWavelength").values, lumi.lumiWavelength);
    EXPECT_EQ(r.curves.at("LumiSpectrum").unit, "s-1cm-2nm-1");
    EXPECT_EQ(r.curves.at("LumiSpectrum").values, lumi.lumiSpectrum);
    EXPECT_EQ(r.curves.at("LumiSpectrumNormalized").unit, "a.u.");
    // Normalised to the peak; a spectrum that detects nothing gives zeros, not 0/0.
    const std::vector<double> normalized =
        c.dark ? std::vector<double>{0.0, 0.0, 0.0, 0.0} : std::vector<double>{0.25, 1.0, 0.5, 0.0};
    EXPECT_EQ(r.curves.at("LumiSpectrumNormalized").values, normalized);
  }

  const bool maps = c.maps && !c.multi && c.dimensions >= 2;
  EXPECT_EQ(r.hasLumiIntensity, maps);
  EXPECT_EQ(r.hasLumiHyperSpectral, maps);
  if (maps) {
    ASSERT_EQ(r.lumiIntensity.Rows(), mesh.nz);
    ASSERT_EQ(r.lumiIntensity.RowLength(), mesh.ny);
    ASSERT_EQ(r.lumiHyperSpectral.Inner(), 4);
    for (int iy = 0; iy < mesh.ny; ++iy) {
      EXPECT_EQ(r.lumiIntensity[0][iy], lumi.lumiIntensity[0][iy]);
      for (int j = 0; j < 4; ++j) EXPECT_EQ(r.lumiHyperSpectral[0][iy][j], lumi.lumiSpectra[0][iy][j]);
    }
  } else {
    EXPECT_TRUE(r.lumiIntensity.Empty());
    EXPECT_TRUE(r.lumiHyperSpectral.Empty());
  }
  lumi.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Results, OpticsResultsLuminescenceTest,
                         ::testing::Values(LuminescenceCase{"OneDimensionalNoMaps", 1, true, false, false},
                                           LuminescenceCase{"TwoDimensionalWithMaps", 2, true, false, false},
                                           LuminescenceCase{"TwoDimensionalMapsOff", 2, false, false, false},
                                           LuminescenceCase{"MultiDomainScalarOnly", 2, true, true, false},
                                           LuminescenceCase{"NothingDetected", 2, true, false, true}),
                         [](const ::testing::TestParamInfo<LuminescenceCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
