// A generation profile taken from the ray tracer's export file drives the solved cell exactly as
// the same profile given in the settings as a defined generation.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "output/ResultsFileReader.h"
#include "simulation/ExampleRun.h"

namespace {

// A rate falling off from the lit front, steeply for the blue light and slowly for the red:
// about 40 mA/cm2 in a 180 um wafer. Depths in um.
const std::vector<double> kDepth = {0, 1, 2, 5, 10, 20, 50, 100, 180};
std::vector<double> Rates() {
  std::vector<double> rates;
  for (const double z : kDepth) rates.push_back(5e20 * std::exp(-z / 2.0) + 2.6e19 * std::exp(-z / 60.0));
  return rates;
}

std::string List(const std::vector<double>& values) {
  std::ostringstream out;
  out.precision(17);
  out << "[";
  for (const double v : values) out << " " << v;
  out << " ]";
  return out.str();
}

// The export of the current format with the profile only, written gzip-compressed.
void WriteExport(const std::string& path) {
  std::ostringstream json;
  json.precision(17);
  json << R"({"filetype": "Raylume", "version": 0.4, "data": [{
    "isZDataEnabled_Front": false, "isZDataEnabled_Rear": false, "isGenerationProfilesEnabled": true,
    "temperature": 298.15, "Wcell": 0.018,
    "genProfile": {"zeta": [)";
  for (std::size_t i = 0; i < kDepth.size(); ++i) json << (i ? ", " : "") << kDepth[i];
  json << R"(], "generationRateZeta": [)";
  const std::vector<double> rates = Rates();
  for (std::size_t i = 0; i < rates.size(); ++i) json << (i ? ", " : "") << rates[i];
  json << R"(]},
    "front": {"isMetalEnabled": false, "Jgen": 40, "usedAM15G": true, "usedAM0": false, "scalingFactor": 1,
              "zenith": 0, "azimuth": 0, "isIsotropic": false, "textureHeight": 0},
    "rear": {"isMetalEnabled": false, "Jgen": 0, "textureHeight": 0}}]})";
  const std::string text = json.str();
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

TEST(ImportedProfileRun, SameJscAsTheDefinedGenerationProfile) {
  const std::string exportFile = ::testing::TempDir() + "kelvor3_imported_profile.json.gz";
  ASSERT_NO_FATAL_FAILURE(WriteExport(exportFile));
  // The shipped light JV-curve cell with its Optical keys replaced.
  const std::vector<std::string> dropped = {"Optical."};
  const ExampleRun imported =
      RunExampleWith("LightJV1D",
                     {"Optical.GenerationModelType='Raylume'", "Optical.Raylume.File='" + exportFile + "'",
                      "Optical.Raylume.InputType='generation-profile'", "Optical.ScaleGeneration=1"},
                     "imported", dropped);
  const ExampleRun defined = RunExampleWith(
      "LightJV1D",
      {"Optical.GenerationModelType='defined-generation'", "Optical.DefinedGeneration.Type='profile'",
       "Optical.DefinedGeneration.Profile.Type='XY'", "Optical.DefinedGeneration.Profile.X=" + List(kDepth),
       "Optical.DefinedGeneration.Profile.Y=" + List(Rates()),
       "Optical.DefinedGeneration.Profile.Cumulative=0", "Optical.ScaleGeneration=1"},
      "defined", dropped);
  ASSERT_EQ(imported.run.exitStatus, 0) << imported.run.out;
  ASSERT_EQ(defined.run.exitStatus, 0) << defined.run.out;
  const ResultsFileReader a(imported.results);
  const ResultsFileReader b(defined.results);
  const double jsc = ScalarOf(b, "Jsc");
  // The table followed piecewise linearly generates 42.56 mA/cm2 (its exponentials 40.8), most of
  // it collected.
  EXPECT_GT(jsc, 35.0);
  EXPECT_LT(jsc, 42.56);
  // The same profile through the same optics: only the reading differs, so the solves agree to
  // far better than their own tolerance.
  EXPECT_NEAR(ScalarOf(a, "Jsc"), jsc, 1e-6 * jsc);
  EXPECT_NEAR(ScalarOf(a, "Voc"), ScalarOf(b, "Voc"), 1e-6 * ScalarOf(b, "Voc"));
}

}  // namespace
