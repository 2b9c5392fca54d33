// The input data tables: lifetime images, the optical tables shipped beside the executable, the X
// type of Z files, feature maps and collection efficiencies, in their three modes (individual
// files, the HDF5 input file, and the preparation of that file), and the feature inputs put back
// into records that a later translation rebuilt.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "settings/H5TestFiles.h"
#include "settings/LitDeviceFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

using Family = SettingsClass::FeatureFamily;

std::string BinDir() { return std::string(KELVOR_BIN_DIR) + "/"; }

// The Text-Z model lit from the front with the AM1.5g spectrum, on a bulk material with its
// default n and k, as the optical readers leave it.
void LightTextZ(SettingsClass& s, const std::string& material = "Si") {
  s.programDir = BinDir();
  s.illumination = true;
  OpticalSettings& o = s.opticalSettings;
  o.generationModelType = OpticalSettings::kTextZ;
  o.frontEnabled = true;
  o.frontSpectrum.type = ProfileInput::kAM15g;
  s.bulkMaterial = material;
  o.bulkNk.nkModelDefault = true;
}

// What a translation builds of the features that carry loaded inputs: one metal with a map and
// one lumped skin (id 1, on the front) with sheet-resistance and J0 maps and, when the profile
// prefix is given, a collection efficiency read from the data files.
struct Features {
  std::string metalFile = "maps.h5";
  std::string metalGroup = "/Rs";
  std::string skinRsheetGroup = "/Rs";
  std::string skinJ0Group = "/J0";
  bool metalMap = true;
  bool skinRsheet = true;
  bool skinJ0 = true;
};

void Translate(SettingsClass& s, const Features& f) {
  s.electricalEnabled = true;
  s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
  s.metalFeatureIds = {4};
  s.skinFeatureIds = {1};
  s.AllocateFeatures(Family::kMetal);
  s.AllocateFeatures(Family::kSkin);
  MetalFeatureSettings& metal = s.metalFeatures[0];
  metal.rsheetMapEnable = f.metalMap;
  metal.rsheetFile = f.metalFile;
  metal.rsheetGroup = f.metalGroup;
  SkinFeatureSettings& skin = s.skinFeatures[0];
  skin.groupName = "SkinFeature(1)";
  skin.lumped.rsheetEnable = true;
  skin.lumped.rsheetImageEnable = f.skinRsheet;
  skin.lumped.rsheetFile = "skin.h5";
  skin.lumped.rsheetGroup = f.skinRsheetGroup;
  skin.lumped.j0ImageEnable = f.skinJ0;
  skin.lumped.j0File = "skin.h5";
  skin.lumped.j0Group = f.skinJ0Group;
  const auto eta = s.dataFiles.find("SkinFeature(1).Lumped.Electrical.EtaColl");
  if (eta != s.dataFiles.end()) {
    skin.lumped.etaColl.type = ProfileInput::kFile;
    skin.lumped.etaColl.x = eta->second.first;
    skin.lumped.etaColl.y = eta->second.second;
  }
}

// The map and lifetime files of the features above.
void WriteFeatureFiles(const ScratchDirectory& dir) {
  WriteTestDataset(dir.Path("maps.h5"), "/Rs", {2, 3}, {1, 2, 3, 4, 5, 6});
  WriteTestDataset(dir.Path("skin.h5"), "/Rs", {1, 2}, {100, 200});
  WriteTestDataset(dir.Path("skin.h5"), "/J0", {2, 1}, {1e-13, 2e-13});
}

// The value of the shipped Si table at a wavelength that is one of its samples.
double TableValueAt(const std::vector<double>& lambda, const std::vector<double>& values, double wavelength) {
  for (std::size_t i = 0; i < lambda.size(); ++i) {
    if (lambda[i] == wavelength) return values[i];
  }
  ADD_FAILURE() << wavelength << " nm is not a sample of the table";
  return 0.0;
}

TEST(LoadInputData, LifetimeImages) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(
      WriteTestDataset(dir.Path("one.h5"), "/Lifetime", {100, 200}, std::vector<double>(100 * 200, 150.0)));
  std::vector<double> three(3 * 2 * 4);
  for (std::size_t k = 0; k < three.size(); ++k) three[k] = 10.0 + static_cast<double>(k);
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(dir.Path("three.h5"), "/Lifetime", {3, 2, 4}, three));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("other.h5"), "/Tau", {1}));
  const std::string file = "Bulk.Electrical.Recombination.LifetimeFile.Filename";
  const std::string rates = "Bulk.Electrical.Recombination.LifetimeFile.GenerationRate";

  // One image: no generation rates are read, not even a malformed one.
  SettingsClass one;
  one.settingsDir = dir.Dir();
  one.electricalEnabled = true;
  one.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  ASSERT_NO_FATAL_FAILURE(ParseLines(one, {"Bulk.Electrical.Recombination.Type = 'lifetime-file';",
                                           file + " = 'one.h5';", rates + " = 'x';"}));
  ErrorClass status = one.LoadInputData();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_TRUE(one.lifetimeLoaded);
  EXPECT_EQ(one.lifetimeFileName, "one.h5");
  EXPECT_EQ(one.lifetimeColumnCount, 200);
  EXPECT_EQ(one.lifetimeRowCount, 100);
  EXPECT_EQ(one.lifetimeImageCount, 1);
  EXPECT_TRUE(one.lifetimeGenerationRates.empty());
  EXPECT_EQ(one.lifetimeImages[0][99][199], 150.0);

  struct Case {
    const char* why;
    std::vector<std::string> lines;
    bool electrical;
    std::int32_t transport;
    std::string error;  // "-" when nothing is loaded and nothing fails
  };
  const std::int32_t qn = ElectricalModelSettings::kQuasiNeutral;
  const std::string type = "Bulk.Electrical.Recombination.Type = 'lifetime-file';";
  const Case cases[] = {
      {"three images, three rates",
       {type, file + " = 'three.h5';", rates + " = [1e17 1e18 1e19];"},
       true,
       qn,
       ""},
      {"three images, two rates",
       {type, file + " = 'three.h5';", rates + " = [1e17 1e18];"},
       true,
       qn,
       "Number of images in lifetime input file is different to number of generation rates"},
      {"three images, no rates",
       {type, file + " = 'three.h5';"},
       true,
       qn,
       "setting for required parameter '" + rates + "' not found"},
      {"no file name", {type}, true, qn, "setting for required parameter '" + file + "' not found"},
      {"no file", {type, file + " = 'none.h5';"}, true, qn, "error reading file " + dir.Path("none.h5")},
      {"no lifetime dataset",
       {type, file + " = 'other.h5';"},
       true,
       qn,
       "dataset '/Lifetime' not found in file " + dir.Path("other.h5")},
      {"electrical model off", {type, file + " = 'none.h5';"}, false, qn, "-"},
      {"ohmic bulk", {type, file + " = 'none.h5';"}, true, ElectricalModelSettings::kOhmic, "-"},
      {"another recombination type", {"Bulk.Electrical.Recombination.Type = 'intrinsic';"}, true, qn, "-"},
      {"no recombination type", {file + " = 'none.h5';"}, true, qn, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.settingsDir = dir.Dir();
    s.electricalEnabled = c.electrical;
    s.bulkCarrierTransport = c.transport;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    status = s.LoadInputData();
    EXPECT_EQ(FirstError(status), c.error == "-" ? "" : c.error);
    EXPECT_EQ(s.lifetimeLoaded, c.error.empty());
    if (c.error.empty()) {
      EXPECT_EQ(s.lifetimeImageCount, 3);
      EXPECT_EQ(s.lifetimeRowCount, 2);
      EXPECT_EQ(s.lifetimeColumnCount, 4);
      EXPECT_EQ(s.lifetimeImages[2][1][3], 10.0 + 23.0);
      EXPECT_EQ(s.lifetimeGenerationRates, (std::vector<double>{1e17, 1e18, 1e19}));
    }
  }
}

TEST(LoadInputData, ShippedTablesOfSiliconAndTheSpectrum) {
  SettingsClass s;
  LightTextZ(s);
  s.opticalSettings.rearSpectrum.type = ProfileInput::kAM15g;  // the rear is not lit
  const ErrorClass status = s.LoadInputData();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  const NkTable& nk = s.opticalSettings.bulkNk;

  ASSERT_FALSE(nk.transmissionIntegralAW.empty());
  ASSERT_EQ(nk.transmissionIntegralAW.size(), nk.transmissionIntegralY.size());
  // A slab of no absorption transmits everything: Y(0) = 2 E3(0) = 1.
  EXPECT_EQ(nk.transmissionIntegralAW.front(), 0.0);
  EXPECT_DOUBLE_EQ(nk.transmissionIntegralY.front(), 1.0);

  // Both wavelength lists come from the one "lambda" dataset; every list matches them.
  ASSERT_GT(nk.nLambda.size(), 10u);
  EXPECT_EQ(nk.alphaLambda, nk.nLambda);
  for (const std::vector<double>* list : {&nk.n, &nk.alpha, &nk.alpha300K, &nk.CTn, &nk.CTalpha}) {
    EXPECT_EQ(list->size(), nk.nLambda.size());
  }
  // Crystalline silicon at 300 K: n(600 nm) near 3.94; alpha(1000 nm) near 64/cm (Green 2008).
  EXPECT_NEAR(TableValueAt(nk.nLambda, nk.n, 600.0), 3.94, 0.02);
  EXPECT_NEAR(TableValueAt(nk.alphaLambda, nk.alpha300K, 1000.0), 64.0, 6.0);

  const ProfileInput& spectrum = s.opticalSettings.frontSpectrum;
  ASSERT_GT(spectrum.x.size(), 100u);
  ASSERT_EQ(spectrum.x.size(), spectrum.y.size());
  // 5 nm bins of W cm-2 nm-1 over 280-1450 nm carry about 0.089 W/cm2 of the 0.1 W/cm2 of AM1.5g.
  double power = 0.0;
  for (const double bin : spectrum.y) power += bin * 5.0;
  EXPECT_NEAR(power, 0.0892, 0.002);
  EXPECT_EQ(spectrum.x.front(), 280.0);
  EXPECT_TRUE(s.opticalSettings.rearSpectrum.x.empty());
}

TEST(LoadInputData, ShippedTablesByMaterialAndModel) {
  struct Case {
    const char* why;
    std::string material;
    std::string model;  // empty: the default
    bool illumination;
    std::int32_t generationModel;
    bool luminescence;
    std::string error;
    bool loaded;
  };
  const std::int32_t textZ = OpticalSettings::kTextZ;
  const std::int32_t defined = OpticalSettings::kDefinedGeneration;
  const Case cases[] = {
      {"Si by name", "Si", "Si-Schinke2015-Green2008", true, textZ, false, "", true},
      {"luminescence alone needs them", "Si", "", false, defined, true, "", true},
      {"perovskite", "MAPbI3", "", true, textZ, false, "", true},
      {"perovskite by name", "MAPbI3", "MAPbI3-Leguy2016", true, textZ, false, "", true},
      {"another Si model", "Si", "Green2008", true, textZ, false,
       "invalid setting 'Green2008' for Material.Si.nkModel", false},
      {"another perovskite model", "MAPbI3", "Si-Schinke2015-Green2008", true, textZ, false,
       "invalid setting 'Si-Schinke2015-Green2008' for Material.MAPbI3.nkModel", false},
      {"defined generation does not look", "Si", "Green2008", true, defined, false, "", false},
      {"no light does not look", "Si", "Green2008", false, textZ, false, "", false},
      {"another material has no tables", "GaAs", "", true, textZ, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    LightTextZ(s, c.material);
    s.illumination = c.illumination;
    s.luminescence = c.luminescence;
    s.opticalSettings.frontEnabled = c.illumination;
    s.opticalSettings.generationModelType = c.generationModel;
    NkTable& nk = s.opticalSettings.bulkNk;
    nk.nkModelDefault = c.model.empty();
    nk.nkModel = c.model;
    EXPECT_EQ(FirstError(s.LoadInputData()), c.error);
    EXPECT_EQ(!nk.n.empty(), c.loaded);
    if (c.loaded && c.material == "MAPbI3") {
      // The perovskite absorbs strongly above its gap: alpha(500 nm) about 1e5/cm (Leguy 2015).
      EXPECT_NEAR(std::log10(TableValueAt(nk.alphaLambda, nk.alpha, 500.0)), 5.0, 0.3);
    }
  }
}

TEST(LoadInputData, TablesComeOnlyFromTheProgramDirectoryAndWhenNeeded) {
  const ScratchDirectory dir;
  // Defined generation reads no table, not even for an AM1.5g spectrum.
  SettingsClass defined;
  LightTextZ(defined);
  defined.programDir = dir.Dir();
  defined.opticalSettings.generationModelType = OpticalSettings::kDefinedGeneration;
  EXPECT_FALSE(defined.LoadInputData().hasErrors);
  EXPECT_TRUE(defined.opticalSettings.frontSpectrum.x.empty());

  SettingsClass missing;
  LightTextZ(missing);
  missing.programDir = dir.Dir();
  EXPECT_EQ(FirstError(missing.LoadInputData()), "error reading file " + dir.Path("optical_data.h5"));

  // The user's own n and k are left alone.
  SettingsClass user;
  LightTextZ(user);
  NkTable& nk = user.opticalSettings.bulkNk;
  nk.userNkLoaded = true;
  nk.nkModelDefault = false;
  nk.nkModel = "user";
  nk.n = {3.5};
  ASSERT_FALSE(user.LoadInputData().hasErrors);
  EXPECT_EQ(nk.n, std::vector<double>{3.5});
  EXPECT_FALSE(nk.transmissionIntegralY.empty());
}

TEST(LoadInputData, XTypeOfZFiles) {
  struct Case {
    const char* why;
    std::string line;
    std::int32_t xType;
    std::string error;
    std::string warning;
  };
  const std::string key = "Optical.TextZ.FrontZ.Global.XType";
  const Case cases[] = {
      {"wavelength", key + " = 'wavelength';", 0, "",
       "Z is given as Z(lambda); for better consistency and a sensible temperature dependence input Z(alpha) "
       "instead"},
      {"absorption coefficient", key + " = 'absorption coefficient';", 1, "", ""},
      {"another text", key + " = 'alpha';", 7, "invalid setting 'alpha' for XType of Z-File", ""},
      {"a number", key + " = 1;", 7, "parameter " + key + " requires a string assignment", ""},
      {"missing", "x = 1;", 7, "setting for required parameter '" + key + "' not found", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    LightTextZ(s);
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, {c.line, "Optical.TextZ.RearZ.Global.XType = 'nonsense';"}));
    OpticalSettings& o = s.opticalSettings;
    o.frontZType = OpticalSettings::kZGlobalUser;
    o.frontZ.type = ProfileInput::kFile;
    o.frontZ.xType = 7;
    // The rear is not lit, so its X type is not read.
    o.rearZType = OpticalSettings::kZGlobalUser;
    o.rearZ.type = ProfileInput::kFile;
    const ErrorClass status = s.LoadInputData();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_EQ(o.frontZ.xType, c.xType);
  }

  // Only a global user Z from a file has an X type.
  SettingsClass constant;
  LightTextZ(constant);
  constant.opticalSettings.frontZType = OpticalSettings::kZGlobalUser;
  constant.opticalSettings.frontZ.type = ProfileInput::kConst;
  EXPECT_FALSE(constant.LoadInputData().hasErrors);
  SettingsClass limit;
  LightTextZ(limit);
  limit.opticalSettings.frontZType = OpticalSettings::kZGlobal4n2Limit;
  limit.opticalSettings.frontZ.type = ProfileInput::kFile;
  EXPECT_FALSE(limit.LoadInputData().hasErrors);
}

TEST(LoadInputData, FeatureMapsFromTheirFiles) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteFeatureFiles(dir));
  SettingsClass s;
  s.settingsDir = dir.Dir();
  Translate(s, Features());
  const ErrorClass status = s.LoadInputData();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  const Array2D<double>& metal = s.metalFeatures[0].rsheetData;
  EXPECT_EQ(metal.Rows(), 2);
  EXPECT_EQ(metal.RowLength(), 3);
  EXPECT_EQ(metal[1][0], 4.0);
  EXPECT_EQ(Values(s.skinFeatures[0].lumped.rsheetData), (std::vector<double>{100, 200}));
  EXPECT_EQ(s.skinFeatures[0].lumped.rsheetData.RowLength(), 2);
  EXPECT_EQ(Values(s.skinFeatures[0].lumped.j0Data), (std::vector<double>{1e-13, 2e-13}));
  EXPECT_EQ(s.skinFeatures[0].lumped.j0Data.Rows(), 2);
}

TEST(LoadInputData, FeatureMapsThatAreRefusedOrNotNeeded) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteFeatureFiles(dir));
  struct Case {
    const char* why;
    Features features;
    std::int32_t metalModel;
    bool electrical;
    bool detailedSkin;
    std::string error;
  };
  const std::int32_t fd = ElectricalModelSettings::kFiniteDifferences;
  Features relativeMetal;
  relativeMetal.metalGroup = "Rs";
  Features relativeSkin;
  relativeSkin.skinRsheetGroup = "Rs";
  Features relativeJ0;
  relativeJ0.skinJ0Group = "J0";
  Features missingMap;
  missingMap.metalGroup = "/Rsheet";
  Features missingFile;
  missingFile.metalFile = "none.h5";
  // A sheet resistance or J0 that is no number would reach the solver as a NaN residual.
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(dir.Path("maps.h5"), "/RsNaN", {2, 2},
                                           {1, 2, std::numeric_limits<double>::quiet_NaN(), 4}));
  ASSERT_NO_FATAL_FAILURE(WriteTestDataset(dir.Path("skin.h5"), "/J0inf", {1, 2},
                                           {1e-13, std::numeric_limits<double>::infinity()}));
  Features nanMetal;
  nanMetal.metalGroup = "/RsNaN";
  Features infiniteJ0;
  infiniteJ0.skinJ0Group = "/J0inf";
  const Case cases[] = {
      {"a metal map holding NaN", nanMetal, fd, true, false,
       "the map '/RsNaN' of input file 'maps.h5' holds a value that is not a finite number (nan in row 2, "
       "column "
       "1)"},
      {"a J0 map holding inf", infiniteJ0, fd, true, false,
       "the map '/J0inf' of input file 'skin.h5' holds a value that is not a finite number (inf in row 1, "
       "column "
       "2)"},
      {"metal group without '/'", relativeMetal, fd, true, false,
       "group names for hdf5 input data must begin with '/' (Rs)"},
      {"skin group without '/'", relativeSkin, fd, true, false,
       "group names for hdf5 input data must begin with '/' (Rs)"},
      {"J0 group without '/'", relativeJ0, fd, true, false,
       "group names for hdf5 input data must begin with '/' (J0)"},
      {"no such map", missingMap, fd, true, false,
       "dataset '/Rsheet' not found in file " + dir.Path("maps.h5")},
      {"no map file", missingFile, fd, true, false, "error reading file " + dir.Path("none.h5")},
      {"one potential for all metal", missingFile, ElectricalModelSettings::kConstantPotential, true, false,
       ""},
      {"electrical model off", missingFile, fd, false, false, ""},
      {"a detailed skin has no maps", relativeSkin, ElectricalModelSettings::kConstantPotential, true, true,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.settingsDir = dir.Dir();
    Translate(s, c.features);
    s.metalModelType = c.metalModel;
    s.electricalEnabled = c.electrical;
    if (c.detailedSkin) s.skinFeatures[0].electricalModel = SkinFeatureSettings::kDetailed;
    EXPECT_EQ(FirstError(s.LoadInputData()), c.error);
  }
}

TEST(LoadInputData, CollectionEfficiencyOverWavelengthBecomesOneOverAbsorption) {
  const std::string etaColl = "SkinFeature(1).Lumped.Electrical.EtaColl";
  const std::string lambdaWarning =
      "Z is given as Z(lambda); for better and consistency and a sensible temperature dependence use "
      "Z(alpha) "
      "instead";
  const std::string etaWarning =
      "collection efficiency is given as eta(lambda); for better consistency and a sensible temperature "
      "dependence input eta(alpha) instead";
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    bool converted;
    std::int32_t xType;
    std::string warnings;
    std::string error;
  };
  const Case cases[] = {
      {"wavelength", {etaColl + ".XType = 'wavelength';"}, true, 0, lambdaWarning + "\n" + etaWarning, ""},
      {"absorption coefficient", {etaColl + ".XType = 'absorption coefficient';"}, false, 1, "", ""},
      {"another text keeps the X type", {etaColl + ".XType = 'alpha';"}, true, 0, etaWarning, ""},
      {"through the skin's aliases",
       {"SkinFeature(1).Lumped.Electrical.simplename = 'Front.Electrical';",
        "Front.Electrical.EtaColl.simplename = 'Eta';", "Eta.XType = 'absorption coefficient';"},
       false,
       1,
       "",
       ""},
      {"no X type", {}, false, 0, "", "setting for required parameter '" + etaColl + ".XType' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    LightTextZ(s);
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, c.lines));
    s.dataFiles[etaColl] = {{400, 800, 1000}, {0.9, 0.8, 0.5}};
    Features features;
    features.metalMap = features.skinRsheet = features.skinJ0 = false;
    Translate(s, features);
    const ErrorClass status = s.LoadInputData();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    if (status.hasErrors) continue;
    const ProfileInput& eta = s.skinFeatures[0].lumped.etaColl;
    const NkTable& nk = s.opticalSettings.bulkNk;
    EXPECT_EQ(eta.xType, c.xType);
    EXPECT_EQ(eta.y, (std::vector<double>{0.9, 0.8, 0.5}));
    ASSERT_EQ(eta.x.size(), 3u);
    if (!c.converted) {
      EXPECT_EQ(eta.x, (std::vector<double>{400, 800, 1000}));
      continue;
    }
    // The spline passes through the samples of the table: X is alpha(300 K) at each wavelength.
    for (std::size_t k = 0; k < 3; ++k) {
      const double wavelength = std::vector<double>{400, 800, 1000}[k];
      const double alpha = TableValueAt(nk.alphaLambda, nk.alpha300K, wavelength);
      EXPECT_NEAR(eta.x[k], alpha, 1e-9 * alpha) << wavelength;
    }
  }
}

// The preparation mode copies every input into the cloud input file; a run that takes that file
// as its HDF5 input file, without any of the individual files, loads the same arrays.
TEST(LoadInputData, PreparedInputFileLoadsTheSameArraysAsTheFiles) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteLitDeviceInputs(dir));
  SettingsClass files;
  // As the preparation mode sets them before the reading.
  files.cloudPreparation = true;
  files.h5InputFile = "CloudInput.h5";
  ErrorClass status = ReadLitDevice(files, dir, LitDeviceLines());
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  const std::string cloud = dir.Path("CloudInput.h5");
  EXPECT_EQ(files.h5InputFile, cloud);
  for (const char* path : {"/Lifetime", "/MetalRsheet0/Rs", "/SkinRsheet0/Rs", "/SkinJ00/Rs",
                           "/opticsz.txt/X", "/opticseta.txt/Y"}) {
    EXPECT_TRUE(ReadTestDataset(cloud, path).found) << path;
  }
  // The J0 map lies under the skin's sheet-resistance group, not under its J0 group.
  EXPECT_FALSE(TestLinkExists(cloud, "/SkinJ00/J0"));

  for (const char* name : {"maps", "skin.h5", "tau", "optics"}) std::filesystem::remove_all(dir.Path(name));
  SettingsClass input;
  status = ReadLitDevice(input, dir, LitDeviceLines(), {"H5inputfile='CloudInput.h5'"});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_TRUE(input.h5InputMode);

  EXPECT_EQ(input.dataFiles, files.dataFiles);
  EXPECT_EQ(input.dataFiles["SkinFeature(1).Lumped.Electrical.EtaColl"].second,
            (std::vector<double>{0.9, 0.8, 0.5}));
  EXPECT_EQ(input.opticalSettings.frontZ.x, (std::vector<double>{1, 1e4}));
  EXPECT_EQ(input.opticalSettings.frontZ.xType, 1);
  ASSERT_TRUE(input.lifetimeLoaded);
  EXPECT_EQ(input.lifetimeImageCount, 2);
  EXPECT_EQ(input.lifetimeRowCount, 2);
  EXPECT_EQ(input.lifetimeColumnCount, 3);
  EXPECT_EQ(std::vector<double>(input.lifetimeImages.Data(), input.lifetimeImages.Data() + 12),
            std::vector<double>(files.lifetimeImages.Data(), files.lifetimeImages.Data() + 12));
  EXPECT_EQ(input.lifetimeGenerationRates, (std::vector<double>{1e18, 2e18}));
  ASSERT_EQ(input.metalFeatures.size(), 2u);
  EXPECT_EQ(Values(input.metalFeatures[0].rsheetData), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(input.metalFeatures[0].rsheetData.Rows(), 2);
  ASSERT_EQ(input.skinFeatures.size(), 1u);
  EXPECT_EQ(Values(input.skinFeatures[0].lumped.rsheetData), (std::vector<double>{100, 200}));
  EXPECT_EQ(Values(input.skinFeatures[0].lumped.j0Data), (std::vector<double>{1e-13, 2e-13}));
  EXPECT_EQ(input.skinFeatures[0].lumped.etaColl.x, files.skinFeatures[0].lumped.etaColl.x);
}

// A sweep point frees the feature records with their maps and translates again without loading
// the inputs again: the inputs loaded at start-up must reach the new records unchanged.
TEST(LoadInputData, RebuiltRecordsGetTheInputsOfStartUp) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteFeatureFiles(dir));
  SettingsClass s;
  s.settingsDir = dir.Dir();
  LightTextZ(s);
  const std::string etaColl = "SkinFeature(1).Lumped.Electrical.EtaColl";
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {etaColl + ".XType = 'wavelength';"}));
  s.dataFiles[etaColl] = {{500, 1000}, {0.9, 0.5}};
  Translate(s, Features());
  ASSERT_FALSE(s.LoadInputData().hasErrors);
  s.featuresAllocated = true;
  const SkinFeatureSettings first = s.skinFeatures[0];
  const std::vector<double> metal = Values(s.metalFeatures[0].rsheetData);
  ASSERT_EQ(metal.size(), 6u);
  std::filesystem::remove_all(dir.Dir());  // nothing may be read again

  for (int point = 1; point <= 2; ++point) {
    SCOPED_TRACE(point);
    s.FreeFeatures();
    Translate(s, Features());
    EXPECT_TRUE(s.skinFeatures[0].lumped.rsheetData.Empty());
    const ErrorClass status = s.AttachLoadedFeatureInputs();
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    s.featuresAllocated = true;
    EXPECT_EQ(Values(s.metalFeatures[0].rsheetData), metal);
    EXPECT_EQ(s.metalFeatures[0].rsheetData.RowLength(), 3);
    const LumpedSkinElectricalSettings& lumped = s.skinFeatures[0].lumped;
    EXPECT_EQ(Values(lumped.rsheetData), Values(first.lumped.rsheetData));
    EXPECT_EQ(Values(lumped.j0Data), Values(first.lumped.j0Data));
    // Absorption coefficients, not the wavelengths the data file holds.
    EXPECT_EQ(lumped.etaColl.x, first.lumped.etaColl.x);
    EXPECT_LT(lumped.etaColl.x[1], 100.0);
  }

  // A point that asks for a map start-up did not load can not compute with it.
  s.FreeFeatures();
  Features changed;
  changed.metalGroup = "/Other";
  Translate(s, changed);
  EXPECT_EQ(
      FirstError(s.AttachLoadedFeatureInputs()),
      "the map /MetalRsheet0/Other was not loaded at start-up; a sweep point can not switch on a map or "
      "change its data group");
}

// A copy that does not reach the cloud input file fails the preparation, which would otherwise
// leave an incomplete HDF5 input file behind.
TEST(LoadInputData, PreparationReportsAFailedCopy) {
  const ScratchDirectory dir;
  ASSERT_NO_FATAL_FAILURE(WriteFeatureFiles(dir));
  SettingsClass s;
  s.settingsDir = dir.Dir();
  s.cloudPreparation = true;
  s.h5InputFile = dir.Path("CloudInput.h5");  // never created
  Translate(s, Features());
  EXPECT_EQ(FirstError(s.LoadInputData()), "internal: error opening file " + s.h5InputFile);

  // The same map archived twice: the second copy finds its target taken.
  ASSERT_FALSE(s.CreateCloudInputFile().hasErrors);
  ASSERT_FALSE(s.LoadInputData().hasErrors);
  EXPECT_EQ(FirstError(s.LoadInputData()), "error copying '/Rs' of file " + dir.Path("maps.h5") +
                                               " to '/MetalRsheet0/Rs' of file " + s.h5InputFile);
}

TEST(LoadInputData, LegacyTransmissionFileReachesTheLitSkins) {
  const ScratchDirectory dir;
  std::ofstream(dir.Path("t.txt")) << "300 0.9\n1200 0.95\n";
  SettingsClass s;
  s.settingsDir = dir.Dir();
  LightTextZ(s);
  s.syntax = "Kelvor 2.2.5 FRC";
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"generation.transmission = 'ext_file';"}));
  s.legacyTransmission.type = ProfileInput::kFile;
  s.legacyTransmission.fileName = "t.txt";
  s.skinFeatureIds = {0, 1, 2};
  s.AllocateFeatures(Family::kSkin);
  s.skinFeatures[1].geometry.plane = FeatureGeometry::kRear;  // the rear is not lit
  s.skinFeatures[2].geometry.plane = FeatureGeometry::kFront;
  // The legacy translation gives every skin the legacy transmission; skin 2 has its own.
  for (SkinFeatureSettings& skin : s.skinFeatures) skin.text = s.legacyTransmission;
  s.skinFeatures[2].text.type = ProfileInput::kConst;
  ASSERT_FALSE(s.LoadInputData().hasErrors);
  EXPECT_EQ(s.legacyTransmission.x, (std::vector<double>{300, 1200}));
  EXPECT_EQ(s.skinFeatures[0].text.y, (std::vector<double>{0.9, 0.95}));
  EXPECT_TRUE(s.skinFeatures[1].text.y.empty());
  EXPECT_TRUE(s.skinFeatures[2].text.y.empty());
}

}  // namespace
