// The features of the legacy cell syntax, option by option: the front contact's shapes, the
// rear-contact positions in three dimensions, the shading metal, the boundary skins with their
// shapes, collection efficiencies, recombination and ranges, the internal reflectances that
// reach the luminescence optics; and the data files of the syntax, read once, kept for every
// sweep point, archived in and read back from the cloud input file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "device/GenericSyntaxFixture.h"
#include "device/LegacyCellFixture.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

constexpr double kCm = 1e-4;         // cm per micrometre
constexpr double kUnbounded = 1e10;  // cm

// Three dimensions: a 400 um wide unit cell along Y; the shipped half pitches of 500 um.
const Lines k3D = {"geom.dimensions = 3;", "geom.Wy = 400;"};

struct Extent {
  int shape;
  double positionX, positionY;  // um
  double sizeX, sizeY;          // um, or kUnbounded (cm)
};

void ExpectExtent(const FeatureGeometry& g, const Extent& e) {
  EXPECT_EQ(g.shape, e.shape);
  EXPECT_NEAR(g.positionX, e.positionX * kCm, 1e-12);
  EXPECT_NEAR(g.positionY, e.positionY * kCm, 1e-12);
  EXPECT_NEAR(g.sizeX, e.sizeX == kUnbounded ? kUnbounded : e.sizeX * kCm, 1e-12);
  EXPECT_NEAR(g.sizeY, e.sizeY == kUnbounded ? kUnbounded : e.sizeY * kCm, 1e-12);
}

const int kRectangle = FeatureGeometry::kRectangle;
const int kCircle = FeatureGeometry::kCircle;
const int kFull = FeatureGeometry::kFull;

// The front contact: a line is unbounded along Y, a circle as wide as it is long, a rectangle
// of its own length in three dimensions; half widths are entered.
TEST(LegacyFeatures, FrontContactShapes) {
  struct Case {
    const char* why;
    Lines more;
    Extent contact;
  };
  const Case cases[] = {
      {"the shipped line", {}, {kRectangle, 0, 0, 40, kUnbounded}},
      {"a circle", Join(k3D, {"geom.frontcont.shape = 'circle';"}), {kCircle, 0, 0, 40, 40}},
      {"a rectangle",
       Join(k3D, {"geom.frontcont.shape = 'rectangle';", "geom.frontcont.wy = 70;"}),
       {kRectangle, 0, 0, 40, 140}},
      {"a rectangle in two dimensions is square",
       {"geom.frontcont.shape = 'rectangle';"},
       {kRectangle, 0, 0, 40, 40}},
      {"a full front", {"geom.frontcont.shape = 'full';"}, {kFull, 0, 0, kUnbounded, kUnbounded}},
      {"any shape in one dimension is full", {"geom.dimensions = 1;"}, {kFull, 0, 0, 40, kUnbounded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_EQ(FirstError(TranslateLegacyCell(s, c.more)), "");
    ExpectExtent(s.contactFeatures[0].geometry, c.contact);
    // The front metal lies exactly on the contact, and so does a conducting front skin of
    // shape 'contact'.
    EXPECT_EQ(s.metalFeatures[0].geometry.sizeX, s.contactFeatures[0].geometry.sizeX);
    EXPECT_EQ(s.metalFeatures[0].geometry.shape, s.contactFeatures[0].geometry.shape);
    EXPECT_EQ(s.metalFeatures[0].shadingFraction, 0.0);
  }
}

// The four rear-contact positions of a three-dimensional cell (Wy = 400 um, rear half pitch
// 500 um, a contact half width of 30 um and half length of 40 um).
TEST(LegacyFeatures, RearContactPositionsInThreeDimensions) {
  struct Case {
    const char* shape;
    std::vector<Extent> positions;  // codes 1 to 4
  };
  const Case cases[] = {
      {"line",
       {{kRectangle, 0, 0, 60, kUnbounded},
        {kRectangle, 0, 500, kUnbounded, 60},
        {kRectangle, 500, 400, 60, kUnbounded},
        {kRectangle, 0, 400, kUnbounded, 60}}},
      {"rectangle",
       {{kRectangle, 0, 0, 60, 80},
        {kRectangle, 0, 500, 60, 80},
        {kRectangle, 500, 400, 60, 80},
        {kRectangle, 0, 400, 60, 80}}},
      {"circle",
       {{kCircle, 0, 0, 60, 60},
        {kCircle, 0, 500, 60, 60},
        {kCircle, 500, 400, 60, 60},
        {kCircle, 0, 400, 60, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    SettingsClass s;
    ASSERT_EQ(FirstError(TranslateLegacyCell(
                  s, Join(k3D, {"geom.rearcont.shape = '" + std::string(c.shape) + "';",
                                "geom.rearcont.position = [1 2 3 4];", "geom.rearcont.wy = 40;"}))),
              "");
    ASSERT_EQ(s.contactFeatures.size(), 5U);
    for (std::size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k + 1);
      const FeatureGeometry& g = s.contactFeatures[k + 1].geometry;
      ExpectExtent(g, c.positions[k]);
      EXPECT_EQ(g.plane, FeatureGeometry::kRear);
      EXPECT_EQ(g.repetitionsX, 1);
      EXPECT_NEAR(g.pitchX, 1000.0 * kCm, 1e-12);
      // Each rear metal covers its contact; the rear boundary has one skin per position.
      ExpectExtent(s.metalFeatures[k + 1].geometry, c.positions[k]);
      ExpectExtent(s.skinFeatures[2 + k].geometry, c.positions[k]);
    }
  }
}

// The shading metal: on the lit side, of the lit side's pitch and polarity, half the given
// width either side of its line, at the side's half pitch when it is on the right.
TEST(LegacyFeatures, ShadingMetal) {
  struct Case {
    const char* why;
    Lines more;
    int plane;
    double positionX;  // um
    double sizeY;      // cm
    bool pType;        // polarity of the metal
  };
  const Case cases[] = {
      {"lit from the front", {}, FeatureGeometry::kFront, 0.0, 1.0, false},
      {"on the right", {"generation.shading_side = 'right';"}, FeatureGeometry::kFront, 500.0, 1.0, false},
      {"on the left", {"generation.shading_side = 'left';"}, FeatureGeometry::kFront, 0.0, 1.0, false},
      {"lit from the rear",
       {"generation.illum_side = 'rear';", "generation.shading_side = 'right';"},
       FeatureGeometry::kRear,
       500.0,
       1.0,
       true},
      {"three dimensions", k3D, FeatureGeometry::kFront, 0.0, 800.0 * kCm, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_EQ(FirstError(TranslateLegacyCell(s, c.more)), "");
    const MetalFeatureSettings& m = s.metalFeatures.back();
    EXPECT_EQ(m.name, "metal (for shading)");
    EXPECT_EQ(m.geometry.plane, c.plane);
    EXPECT_EQ(m.geometry.shape, kRectangle);
    EXPECT_NEAR(m.geometry.positionX, c.positionX * kCm, 1e-12);
    EXPECT_EQ(m.geometry.positionY, 0.0);
    EXPECT_NEAR(m.geometry.sizeX, 40.0 * kCm, 1e-12);
    EXPECT_NEAR(m.geometry.sizeY, c.sizeY, 1e-12);
    EXPECT_EQ(m.geometry.repetitionsX, 1);
    EXPECT_NEAR(m.geometry.pitchX, 1000.0 * kCm, 1e-12);
    EXPECT_EQ(m.geometry.pitchY, 0.0);
    EXPECT_EQ(m.contactResistivity, -1.0);
    EXPECT_EQ(m.shadingFraction, 1.0);
    EXPECT_EQ(m.polarity, c.pType ? MetalFeatureSettings::kPType : MetalFeatureSettings::kNType);
  }
}

// The boundary skins option by option, with the exact warnings: a rear contacted Seff above
// 1e6 cm/s and a rear sheet resistance above 1e4 Ohm/sq only warn, and only on the rear.
TEST(LegacyFeatures, BoundarySkins) {
  const ScratchDirectory dir;
  std::ofstream(dir.Path("eta.txt"), std::ios::binary) << "400 0.95\n800 0.9\n1100 0.6\n";
  using Check = std::function<void(const SettingsClass&)>;
  struct Case {
    const char* why;
    Lines more;
    std::vector<std::string> warnings;
    Check check;
  };
  const Case cases[] = {
      {"the shipped skins",
       {},
       {},
       [](const SettingsClass& s) {
         ASSERT_EQ(s.nSkinFeatures, 3);
         // The passivation first, then the boundaries in their order.
         const SkinFeatureSettings& passivation = s.skinFeatures[0];
         EXPECT_EQ(passivation.name, "bound.nonconduct{1}");
         EXPECT_EQ(passivation.geometry.plane, FeatureGeometry::kRear);
         EXPECT_EQ(passivation.geometry.shape, kFull);
         EXPECT_EQ(passivation.geometry.depthType, FeatureGeometry::kAutoDepth);
         EXPECT_EQ(passivation.geometry.depthUser, 0.0);
         EXPECT_EQ(passivation.electricalModel, SkinFeatureSettings::kLumped);
         EXPECT_FALSE(passivation.lumped.rsheetEnable);
         EXPECT_EQ(passivation.lumped.etaColl.y, std::vector<double>{1.0});
         EXPECT_EQ(passivation.lumped.nonContactedRecombination.modelType,
                   SurfaceRecombinationSettings::kSeff);
         EXPECT_EQ(passivation.lumped.nonContactedRecombination.seff, 10.0);
         const SkinFeatureSettings& emitter = s.skinFeatures[1];
         EXPECT_EQ(emitter.name, "bound.conduct{1}");
         EXPECT_EQ(emitter.geometry.plane, FeatureGeometry::kFront);
         EXPECT_EQ(emitter.geometry.shape, kFull);
         EXPECT_EQ(emitter.geometry.depthType, FeatureGeometry::kAutoDepth);
         EXPECT_TRUE(emitter.lumped.rsheetEnable);
         EXPECT_EQ(emitter.lumped.rsheet, 100.0);
         EXPECT_EQ(emitter.lumped.conductionType, LumpedSkinElectricalSettings::kNType);
         EXPECT_EQ(emitter.lumped.etaColl.type, ProfileInput::kConst);
         EXPECT_EQ(emitter.lumped.etaColl.constant, 1.0);
         EXPECT_EQ(emitter.lumped.nonContactedRecombination.modelType, SurfaceRecombinationSettings::kJ0);
         EXPECT_EQ(emitter.lumped.nonContactedRecombination.j0, 2e-14);
         EXPECT_EQ(emitter.lumped.nonContactedRecombination.j02, 0.0);
         EXPECT_EQ(emitter.lumped.contactedRecombination.j0, 1e-12);
         EXPECT_EQ(emitter.lumped.contactResistivity, 1e-3);
         // Under Text-Z every skin is lumped in the optics, with the legacy transmission.
         EXPECT_EQ(emitter.opticalModel, SkinFeatureSettings::kLumpedOptics);
         EXPECT_EQ(emitter.facetAngle, 54.7);
         EXPECT_EQ(emitter.text.constant, 0.96);
         const SkinFeatureSettings& field = s.skinFeatures[2];
         EXPECT_EQ(field.lumped.conductionType, LumpedSkinElectricalSettings::kPType);
         ExpectExtent(field.geometry, {kRectangle, 0, 0, 60, 60});  // the rear contact line's
       }},
      {"a fixed collection efficiency sets the junction depth",
       {"bound.conduct{1}.colleff = 'fixed';", "bound.conduct{1}.colleff_value = 0.8;",
        "bound.conduct{1}.jctdepth = 0.5;"},
       {},
       [](const SettingsClass& s) {
         const SkinFeatureSettings& emitter = s.skinFeatures[1];
         EXPECT_EQ(emitter.lumped.etaColl.type, ProfileInput::kConst);
         EXPECT_EQ(emitter.lumped.etaColl.constant, 0.8);
         EXPECT_EQ(emitter.lumped.etaColl.x, std::vector<double>{0.0});
         EXPECT_EQ(emitter.lumped.etaColl.y, std::vector<double>{0.8});
         EXPECT_EQ(emitter.geometry.depthType, FeatureGeometry::kUserDepth);
         EXPECT_NEAR(emitter.geometry.depthUser, 0.5 * kCm, 1e-15);
       }},
      {"a collection efficiency from a file",
       {"bound.conduct{1}.colleff = 'ext_file';",
        "bound.conduct{1}.colleff_filename = '" + dir.Path("eta.txt") + "';",
        "bound.conduct{1}.jctdepth = 0.3;"},
       {},
       [](const SettingsClass& s) {
         const SkinFeatureSettings& emitter = s.skinFeatures[1];
         EXPECT_EQ(emitter.lumped.etaColl.type, ProfileInput::kFile);
         EXPECT_EQ(emitter.lumped.etaColl.x, (std::vector<double>{400.0, 800.0, 1100.0}));
         EXPECT_EQ(emitter.lumped.etaColl.y, (std::vector<double>{0.95, 0.9, 0.6}));
         EXPECT_NEAR(emitter.geometry.depthUser, 0.3 * kCm, 1e-15);
         // Over wavelength, under the key the input data look for.
         EXPECT_EQ(s.settings.at("SkinFeature(1).Lumped.Electrical.EtaColl.XType").text, "wavelength");
       }},
      {"shapes of the front boundary",
       Join(k3D, {"bound.conduct{1}.shape = 'rectangle';", "bound.conduct{1}.wx = 100;",
                  "bound.conduct{1}.wy = 50;", "bound.conduct{3}.location = 'front';",
                  "bound.conduct{3}.shape = 'circle';", "bound.conduct{3}.wx = 10;",
                  "bound.conduct{3}.Rsheet = 80;", "bound.conduct{4}.location = 'front';",
                  "bound.conduct{4}.shape = 'line';", "bound.conduct{4}.wx = 20;",
                  "bound.conduct{4}.Rsheet = 20000;", "bound.conduct{5}.location = 'front';",
                  "bound.conduct{5}.shape = 'contact';", "bound.conduct{5}.Rsheet = 60;"}),
       {},
       [](const SettingsClass& s) {
         ASSERT_EQ(s.nSkinFeatures, 6);
         ExpectExtent(s.skinFeatures[1].geometry, {kRectangle, 0, 0, 200, 100});
         ExpectExtent(s.skinFeatures[3].geometry, {kCircle, 0, 0, 20, 20});
         ExpectExtent(s.skinFeatures[4].geometry, {kRectangle, 0, 0, 40, kUnbounded});
         ExpectExtent(s.skinFeatures[5].geometry, {kRectangle, 0, 0, 40, kUnbounded});
         EXPECT_EQ(s.skinFeatures[4].lumped.rsheet, 20000.0);  // up to 1e10 on the front
         for (int k : {3, 4, 5})
           EXPECT_EQ(s.skinFeatures[static_cast<std::size_t>(k)].geometry.repetitionsX, 1);
       }},
      {"a boundary of shape 'none' is skipped, the scan goes on",
       {"bound.conduct{2}.shape = 'none';", "bound.conduct{3}.location = 'rear';",
        "bound.conduct{3}.shape = 'full';", "bound.conduct{3}.Rsheet = 20000;",
        "bound.conduct{3}.cont.rec = 'S';", "bound.conduct{3}.cont.rc = 1e-3;",
        "bound.conduct{3}.cont.S = 5e6;", "bound.conduct{3}.noncont.rec = 'J0';",
        "bound.conduct{3}.noncont.J0 = 1e-14;", "bound.conduct{3}.noncont.J02 = 1e-9;",
        "bound.nonconduct{2}.location = 'front';"},
       {OutsideRecommended("bound.conduct{3}.Rsheet", 0.0, 10000.0),
        OutsideRecommended("bound.conduct{3}.cont.S", 0.0, 1e6)},
       [](const SettingsClass& s) {
         ASSERT_EQ(s.nSkinFeatures, 4);
         EXPECT_EQ(s.skinFeatures[0].name, "bound.nonconduct{1}");
         EXPECT_EQ(s.skinFeatures[1].name, "bound.nonconduct{2}");
         EXPECT_EQ(s.skinFeatures[1].geometry.plane, FeatureGeometry::kFront);
         EXPECT_EQ(s.skinFeatures[2].name, "bound.conduct{1}");
         const SkinFeatureSettings& rear = s.skinFeatures[3];
         EXPECT_EQ(rear.name, "bound.conduct{3}");
         EXPECT_EQ(rear.geometry.plane, FeatureGeometry::kRear);
         EXPECT_EQ(rear.geometry.shape, kFull);
         EXPECT_EQ(rear.lumped.rsheet, 20000.0);
         EXPECT_EQ(rear.lumped.contactedRecombination.modelType, SurfaceRecombinationSettings::kSeff);
         EXPECT_EQ(rear.lumped.contactedRecombination.seff, 5e6);
         EXPECT_EQ(rear.lumped.nonContactedRecombination.j0, 1e-14);
         EXPECT_EQ(rear.lumped.nonContactedRecombination.j02, 1e-9);
       }},
      {"a front Seff and sheet resistance within the front's ranges",
       {"bound.conduct{1}.cont.rec = 'S';", "bound.conduct{1}.cont.S = 5e6;",
        "bound.conduct{1}.Rsheet = 20000;"},
       {},
       [](const SettingsClass& s) { EXPECT_EQ(s.skinFeatures[1].lumped.contactedRecombination.seff, 5e6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = TranslateLegacyCell(s, c.more);
    ASSERT_EQ(FirstError(status), "");
    EXPECT_EQ(status.warnings, c.warnings);
    c.check(s);
  }
}

// The luminescence reflectances of each skin reach the optics as its internal reflectances:
// the detection side's average and specular reflectance, the opposite side's reflectance and
// Lambertian fraction.
TEST(LegacyFeatures, LuminescenceReflectancesBecomeTheInternalReflectances) {
  SettingsClass s;
  ASSERT_EQ(
      FirstError(TranslateLegacyCell(
          s, {"circuit.terminal = 'OC';", "lumi.enable = 1;", "lumi.scale = 1;",
              "lumi.detection_side = 'illuminated';", "lumi.filter = 'none';", "lumi.sensor_EQE = 'unity';",
              "lumi.emission_function = 3;", "lumi.general.facet_angle = 54.7;",
              "lumi.general.refRear = 0.9;", "lumi.general.refFrontS = 0.7;", "lumi.general.refFrontN = 0.6;",
              "lumi.general.lambertian_factor = 0.5;"})),
      "");
  const auto number = [&s](int skin, const char* name) {
    const auto entry =
        s.settings.find("SkinFeature(" + std::to_string(skin) + ").Lumped.Optical.Internal." + name);
    return entry == s.settings.end() ? -1.0 : entry->second.number;
  };
  // Skin 1 is the front emitter on the detection side; skins 0 and 2 lie on the rear.
  EXPECT_EQ(number(1, "AverageReflectance"), 0.7);
  EXPECT_EQ(number(1, "SpecularReflectance"), 0.6);
  EXPECT_EQ(number(1, "LambertianFraction"), -1.0);  // not given on the detection side
  for (int rear : {0, 2}) {
    EXPECT_EQ(number(rear, "AverageReflectance"), 0.9);
    EXPECT_EQ(number(rear, "SpecularReflectance"), 0.9);
    EXPECT_EQ(number(rear, "LambertianFraction"), 0.5);
  }
}

// The syntax's data files are read at the first translation; a sweep point translates again
// from the columns kept then, without the files, and a file name that changes is read anew.
TEST(LegacyFeatures, DataFilesAreReadOnceForEverySweepPoint) {
  const ScratchDirectory dir;
  std::ofstream(dir.Path("z.txt"), std::ios::binary) << "400 30\n1200 50\n";
  std::ofstream(dir.Path("eta.txt"), std::ios::binary) << "400 0.9\n1200 0.7\n";
  std::ofstream(dir.Path("z2.txt"), std::ios::binary) << "400 20\n1200 25\n";
  const Lines files = {"generation.Z = 'ext_file';", "generation.Z_filename = '" + dir.Path("z.txt") + "';",
                       "bound.conduct{1}.colleff = 'ext_file';",
                       "bound.conduct{1}.colleff_filename = '" + dir.Path("eta.txt") + "';",
                       "bound.conduct{1}.jctdepth = 0.3;"};
  SettingsClass s;
  ASSERT_EQ(FirstError(TranslateLegacyCell(s, files)), "");
  EXPECT_EQ(s.dataFiles.at("Optical.TextZ.FrontZ.Global").second, (std::vector<double>{30.0, 50.0}));
  EXPECT_EQ(s.dataFiles.at("Optical.TextZ.RearZ.Global").second, (std::vector<double>{30.0, 50.0}));
  std::filesystem::remove(dir.Path("z.txt"));
  std::filesystem::remove(dir.Path("eta.txt"));
  s.featuresAllocated = true;
  s.FreeFeatures();
  ASSERT_EQ(FirstError(s.TranslateSyntax()), "");
  EXPECT_EQ(s.opticalSettings.frontZ.y, (std::vector<double>{30.0, 50.0}));
  EXPECT_EQ(s.skinFeatures[1].lumped.etaColl.y, (std::vector<double>{0.9, 0.7}));

  s.SetText("generation.Z_filename", dir.Path("z2.txt"));
  s.FreeFeatures();
  ASSERT_EQ(FirstError(s.TranslateSyntax()), "");
  EXPECT_EQ(s.opticalSettings.frontZ.y, (std::vector<double>{20.0, 25.0}));
  EXPECT_EQ(s.opticalSettings.rearZ.y, (std::vector<double>{20.0, 25.0}));
}

// The preparation mode archives the syntax's data files in the cloud input file under their
// names without "/", and a run that reads that file finds the same columns without the files.
TEST(LegacyFeatures, CloudInputHoldsTheDataFiles) {
  const ScratchDirectory dir;
  std::filesystem::create_directories(dir.Path("in"));
  std::ofstream(dir.Path("in/g.txt"), std::ios::binary) << "0 2e19\n180 1e19\n";
  std::ofstream(dir.Path("in/f.txt"), std::ios::binary) << "800 0.5\n1300 0.7\n";
  const Lines files = {"generation.type = 'ext_file';",
                       "generation.ext_file = '" + dir.Path("in/g.txt") + "';",
                       "circuit.terminal = 'Vterm';",
                       "circuit.Vterm.value = 0.6;",
                       "lumi.enable = 1;",
                       "lumi.scale = 1;",
                       "lumi.detection_side = 'illuminated';",
                       "lumi.filter = 'ext_file';",
                       "lumi.filter_filename = '" + dir.Path("in/f.txt") + "';",
                       "lumi.sensor_EQE = 'unity';",
                       "lumi.emission_function = 1;",
                       "lumi.general.refRear = 0.9;",
                       "lumi.general.refFrontS = 0.7;",
                       "generation.facet_angle = 0;"};
  SettingsClass prepare;
  prepare.cloudPreparation = true;
  prepare.h5InputFile = dir.Path("CloudInput.h5");
  ASSERT_FALSE(prepare.CreateCloudInputFile().hasErrors);
  ASSERT_EQ(FirstError(TranslateLegacyCell(prepare, files)), "");
  std::string group = dir.Path("in/f.txt");
  group = "/" + RemoveCharacters(group, "/");
  EXPECT_EQ(ReadTestDataset(prepare.h5InputFile, group + "/Y").values, (std::vector<double>{0.5, 0.7}));

  std::filesystem::remove_all(dir.Path("in"));
  SettingsClass input;
  input.h5InputMode = true;
  input.h5InputFile = prepare.h5InputFile;
  ASSERT_EQ(FirstError(TranslateLegacyCell(input, files)), "");
  EXPECT_EQ(input.dataFiles, prepare.dataFiles);
  EXPECT_EQ(input.opticalSettings.luminescenceSettings.opticsTransmission.y, (std::vector<double>{0.5, 0.7}));
  EXPECT_EQ(input.opticalSettings.generationProfile.y, (std::vector<double>{2e19, 1e19}));
}

}  // namespace
