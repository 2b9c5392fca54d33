// Tests of the detailed mesh: skin and cell layer stacks and their node columns, the depth of
// doping profiles, the boundary records, the node physics, the geometry export and the
// tear-down. Settings come as the settings file would give them; the feature records are filled
// as the feature readers leave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/DetailedMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

using Lines = std::vector<std::string>;

// The left operand is taken by value and returned, so a chain of sums keeps its lines in written
// order. A bare braced list can't be an operand of +, which is why the tests spell out Lines{...}
// in such sums.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One standard layer of skin feature `id`, `micrometres` thick, on a uniform NA-ND background.
Lines StandardLayer(int id, int layer, double micrometres, double na, double nd, bool interface = false) {
  // Three key prefixes are needed because one layer is spread over three groups: its geometry
  // under Layer(n), its doping and recombination under Electrical.Layer(n), and its interface
  // under Electrical.Interface(n). Interface n is the one between layers n-1 and n, so enabling it
  // for layer 2 refines the mesh where layers 1 and 2 meet.
  const std::string p = "SkinFeature(" + std::to_string(id) + ").Detailed.";
  const std::string l = p + "Layer(" + std::to_string(layer) + ").";
  const std::string e = p + "Electrical.Layer(" + std::to_string(layer) + ").";
  // std::to_string writes a double with six decimals and no exponent: 0.02 becomes 0.020000 and
  // 1e16 becomes 10000000000000000.000000. A thickness below about 5e-7 um would therefore reach
  // the settings as zero.
  return {l + "Name = 'layer" + std::to_string(layer) + "';",
          l + "Type = 'standard';",
          l + "Material = 'Si';",
          l + "Thickness = " + std::to_string(micrometres) + ";",
          p + "Electrical.Interface(" + std::to_string(layer) + ").Enable = " + (interface ? "1" : "0") + ";",
          e + "BackgroundDoping.SettingType = 'NA-ND';",
          e + "BackgroundDoping.NA = " + std::to_string(na) + ";",
          e + "BackgroundDoping.ND = " + std::to_string(nd) + ";",
          e + "Recombination.Type = 'intrinsic';",
          p + "Electrical.Interface(" + std::to_string(layer) + ").RecombinationModel = 'off';"};
}

// The doping profile of layer `layer` of skin `id` in the settings' form (lengths in um).
Lines Profile(int id, int layer, const std::string& type, const std::string& dopingType,
              const Lines& fields) {
  // Entries of `fields` are complete assignments without their prefix, such as "Depth = 0.2;",
  // semicolon included. The prefix is the same Electrical.Layer(n) group that StandardLayer fills,
  // so a profile comes on top of that layer's background.
  const std::string e = "SkinFeature(" + std::to_string(id) + ").Detailed.Electrical.Layer(" +
                        std::to_string(layer) + ").DopingProfile.";
  Lines lines = {e + "Type = '" + type + "';", e + "DopingType = '" + dopingType + "';"};
  for (const std::string& field : fields) lines.push_back(e + field);
  return lines;
}

// Mesh.Quality is set here and not in StandardLayer, so a skin built without these lines has to
// get its quality elsewhere; FrontContact and CellLines do this for contacted skins.
Lines NonContacted(int id, const std::string& quality = "standard") {
  const std::string p = "SkinFeature(" + std::to_string(id) + ").Detailed.";
  return {p + "Electrical.NonContactedSurface.RecombinationModel = 'off';",
          p + "Mesh.Quality = '" + quality + "';"};
}

// Device puts these lines in front of those of the test, so a test needs no material lines of its
// own unless it is about the material.
const Lines kPlainSilicon = {"Material.Si.BGNModel = 'off';", "Material.Si.MobilityModel = 'user-const';",
                             "Material.Si.ElectronMobility = 1200;", "Material.Si.HoleMobility = 450;"};

// A settings object with the lines parsed, silicon in the registry and the feature records.
class Device {
 public:
  // A constructor can't return early, which the ASSERT macros do, so a failed material read is
  // recorded with EXPECT and the test runs on. The temperature is set after parsing and therefore
  // holds whatever the lines say.
  explicit Device(const Lines& lines) {
    ParseLines(s, kPlainSilicon + lines);
    s.temperature = 300.0;
    const ErrorClass status = s.ReadMaterials();
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
  }
  // `id` is the number in the settings keys, SkinFeature(id), while the result is the zero-based
  // position in skinFeatures, which the mesh calls take. The two differ: with skin 2 added before
  // skin 1, skin 1 gets position 1. Records and ids are parallel vectors and must grow together,
  // and the separate count has to follow them.
  int AddSkin(int id, int plane, const std::string& name = "skin") {
    SkinFeatureSettings skin;
    skin.name = name;
    skin.electricalModel = SkinFeatureSettings::kDetailed;
    skin.geometry.plane = plane;
    skin.geometry.shape = FeatureGeometry::kFull;
    s.skinFeatures.push_back(skin);
    s.skinFeatureIds.push_back(id);
    s.nSkinFeatures = static_cast<int>(s.skinFeatures.size());
    return s.nSkinFeatures - 1;
  }
  // As with the skins, the result is a position and not the id. The plane matters when the mesh
  // looks for the contact itself, since it takes the one on the side of the skin.
  int AddContact(int id, int plane) {
    ContactFeatureSettings contact;
    contact.name = "contact";
    contact.geometry.plane = plane;
    contact.geometry.shape = FeatureGeometry::kFull;
    s.contactFeatures.push_back(contact);
    s.contactFeatureIds.push_back(id);
    return static_cast<int>(s.contactFeatures.size()) - 1;
  }
  // The polarity given here decides the kind of contact the mesh records: an n-type metal makes an
  // electron contact, a p-type metal a hole contact.
  int AddMetal(int id, int plane, int polarity) {
    MetalFeatureSettings metal;
    metal.name = "metal";
    metal.geometry.plane = plane;
    metal.polarity = polarity;
    s.metalFeatures.push_back(metal);
    s.metalFeatureIds.push_back(id);
    return static_cast<int>(s.metalFeatures.size()) - 1;
  }
  // Public, so that tests can change the records between parsing and meshing. Mesh creation also
  // writes to it, for example the depth found for a near-surface layer, so the state after a
  // creation is not the one that was parsed.
  SettingsClass s;
};

double Sum(const std::vector<double>& values) {
  double total = 0.0;
  for (const double v : values) total += v;
  return total;
}

// Checks the invariants of a created column of total thickness `thickness` (cm).
void ExpectConsistentColumn(const DetailedMeshClass& mesh, double thickness) {
  // The size checks come first and are fatal because the loops below index by node. A failed
  // ASSERT leaves just this helper; the calling test goes on with its next statement.
  const std::size_t n = static_cast<std::size_t>(mesh.nodeCount);
  ASSERT_GT(n, 0u);
  ASSERT_EQ(mesh.x.size(), n);
  ASSERT_EQ(mesh.xFace.size(), n + 1);
  // The summed widths may carry rounding from many cells, hence an absolute tolerance of 1e-12 cm.
  // The last face gets the much tighter four-ULP comparison further down, so it has to end on the
  // layer stack's thickness without accumulated error.
  EXPECT_NEAR(Sum(mesh.controlWidthX), thickness, 1e-12);
  EXPECT_NEAR(mesh.xFace.front(), 0.0, 1e-18);
  EXPECT_DOUBLE_EQ(mesh.xFace.back(), thickness);
  // The two strict inequalities together make faces and nodes strictly ascending and every cell
  // wider than zero, with node i inside the cell bounded by faces i and i+1.
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_LT(mesh.xFace[i], mesh.x[i]) << i;
    EXPECT_LT(mesh.x[i], mesh.xFace[i + 1]) << i;
  }
  // One entry per layer, holding the index of that layer's uppermost node. Strictly rising entries
  // mean that no layer after the first is without a node, and the final entry must close the
  // column.
  ASSERT_EQ(mesh.layerLastNode.size(), static_cast<std::size_t>(mesh.nLayers));
  for (std::size_t l = 1; l < mesh.layerLastNode.size(); ++l)
    EXPECT_LT(mesh.layerLastNode[l - 1], mesh.layerLastNode[l]);
  EXPECT_EQ(mesh.layerLastNode.back(), mesh.nodeCount - 1);
}

// With no faces the result stays at 1e300, which fails an upper-bound check instead of passing
// unnoticed.
double NearestFaceDistance(const DetailedMeshClass& mesh, double position) {
  double best = 1e300;
  for (const double f : mesh.xFace) best = std::min(best, std::fabs(f - position));
  return best;
}

}  // namespace

TEST(DetailedMeshSkinTest, LayerStacksAreMeshedConsistently) {
  struct Case {
    const char* name;
    Lines lines;
    int layers;
    double thickness;  // cm
  };
  // Thicknesses are given to StandardLayer in um and expected in cm, with 1 um = 1e-4 cm. The
  // third stack is 0.5 + 0.1 + 0.01 = 0.61 um, so 0.61e-4 cm.
  const Case cases[] = {
      {"one layer, no interface", StandardLayer(1, 1, 2.0, 1e16, 0.0), 1, 2e-4},
      {"two layers with an interface",
       StandardLayer(1, 1, 1.0, 1e16, 0.0) + StandardLayer(1, 2, 0.02, 0, 1e19, true), 2, 1.02e-4},
      {"three layers",
       StandardLayer(1, 1, 0.5, 1e16, 0) + StandardLayer(1, 2, 0.1, 1e15, 0) +
           StandardLayer(1, 3, 0.01, 0, 1e19, true),
       3, 0.61e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(c.lines + NonContacted(1));
    const int skin = device.AddSkin(1, FeatureGeometry::kFront);
    DetailedMeshClass mesh;
    // The two last arguments are positions of a contact and a metal feature. -1 stands for none,
    // in contrast to -2, which asks the mesh to choose one.
    const ErrorClass status = mesh.CreateDetailedSkin(device.s, skin, -1, -1);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(mesh.nLayers, c.layers);
    EXPECT_EQ(mesh.meshKind, MeshClass::kDetailedSkin);
    EXPECT_DOUBLE_EQ(mesh.wx, c.thickness);
    ExpectConsistentColumn(mesh, c.thickness);
    EXPECT_EQ(mesh.nx, mesh.nodeCount);
    EXPECT_TRUE(mesh.created);
    // The outer surface gets the finest cell: the minimum width of "standard", at most t/r.
    const double lastThickness = mesh.layerThickness.back();
    // The thin top layers decide which bound applies. At 2 um, t/30 is 6.7e-6 cm and the preset
    // minimum of 5e-8 cm wins; at 0.02 um it is 6.7e-8 and the minimum still wins; at 0.01 um it
    // is 3.3e-8, so the layer thickness sets the cell.
    EXPECT_NEAR(mesh.cellWidthX.back(), std::min(5e-8, lastThickness / 30.0), 1e-15);
  }
}

// Both layers are thick enough that t/30 (3.3e-6 and 1e-6 cm) exceeds the preset minimum, so the
// expected width at the interface is 5e-8 cm on either side.
TEST(DetailedMeshSkinTest, EnabledInterfaceIsRefinedOnBothSides) {
  Device device(StandardLayer(1, 1, 1.0, 1e16, 0) + StandardLayer(1, 2, 0.3, 1e16, 0, true) +
                NonContacted(1));
  DetailedMeshClass mesh;
  // AddSkin runs as an argument and thus before the body of the call. The settings are passed by
  // reference, so the mesh sees the new record whichever argument is evaluated first.
  ASSERT_FALSE(
      mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1).hasErrors);
  // Cell i has faces i and i+1. The upper face of the first layer's last cell is therefore also
  // the lower face of the second layer's first cell, and that shared face is the interface.
  const int last0 = mesh.layerLastNode[0];
  const std::size_t below = static_cast<std::size_t>(last0);
  // The interface at 1 um is a face; both cells touching it are at most the carried width
  // min(wmin, t/r) of "standard", far below the largest width of the stack.
  EXPECT_NEAR(mesh.xFace[below + 1], 1e-4, 1e-15);
  EXPECT_LE(mesh.cellWidthX[below], 5e-8 + 1e-15);
  EXPECT_LE(mesh.cellWidthX[below + 1], 5e-8 + 1e-15);
  // Without this check a uniformly fine column would pass as well. A cell wider than 5e-7 cm
  // somewhere shows that the refinement is local to the interface and the surface.
  EXPECT_GT(*std::max_element(mesh.cellWidthX.begin(), mesh.cellWidthX.end()), 10 * 5e-8);
}

TEST(DetailedMeshSkinTest, JunctionDepthOfShapedEmitters) {
  // These two values have to match the settings text below, where the background is passed in but
  // the peak is written out as 1e20. Their ratio of 1e-4 fixes where the profile meets the
  // background.
  const double nb = 1e16;
  const double npeak = 1e20;
  struct Case {
    const char* name;
    std::string type;
    double depthUm;
    double offsetUm;
  };
  // Depths and offsets are in um. For the first case the junction lies at 0.3 * sqrt(ln(1e4)) =
  // 0.3 * 3.035 = 0.91 um; for the deepest, erfc with 0.5 um, at 0.5 * 2.751 + 0.02 = 1.40 um.
  const Case cases[] = {{"gauss", "gauss", 0.3, 0.0},
                        {"gauss with offset", "gauss", 0.2, 0.05},
                        {"erfc shallow", "erfc", 0.1, 0.0},
                        {"erfc deep", "erfc", 0.5, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exceed the deepest junction of the cases, about 1.4 um. Otherwise the profile would not
    // meet the background inside the layer and no junction could be checked.
    const double thicknessUm = 3.0;
    Device device(StandardLayer(1, 1, thicknessUm, nb, 0) +
                  Profile(1, 1, c.type, "n-type",
                          {"Depth = " + std::to_string(c.depthUm) + ";", "Npeak = 1e20;",
                           "Offset = " + std::to_string(c.offsetUm) + ";"}) +
                  NonContacted(1));
    DetailedMeshClass mesh;
    const ErrorClass status =
        mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    const double depth = c.depthUm * 1e-4;
    const double offset = c.offsetUm * 1e-4;
    // layerBeyondProfile is the part of the layer left below the profile, counted from the inner
    // end. Subtracting it from the thickness gives the junction depth below the outer surface, the
    // direction in which profiles are defined.
    const double d = thicknessUm * 1e-4 - mesh.layerBeyondProfile[0];
    // The junction lies where the profile equals the background.
    if (c.type == "gauss") {
      // The closed solution of npeak * exp(-((d - offset) / depth)^2) = nb for d.
      EXPECT_NEAR(d, depth * std::sqrt(-std::log(nb / npeak)) + offset, 1e-15);
    } else {
      // The standard library has no inverse of erfc, so the depth is put back into the profile
      // instead: the doping there, divided by the background, must be 1.
      EXPECT_NEAR(npeak * std::erfc((d - offset) / depth) / nb, 1.0, 1e-9);
    }
    // The junction is refined: a face lies within the narrow width q of it.
    EXPECT_LT(NearestFaceDistance(mesh, 3e-4 - d), std::min(1e-5, 4.5e-5 / 30.0 / 2.0) + 1e-15);
  }
}

TEST(DetailedMeshSkinTest, NearSurfaceLayerTakesItsDepthFromTheProfile) {
  const std::string p = "SkinFeature(1).Detailed.";
  // A near-surface layer is part of the bulk material, so its background doping and recombination
  // are set in the Bulk group. It has no thickness here either; finding one is what the cases
  // test.
  const Lines nearSurface = {p + "Layer(1).Name = 'emitter';",
                             p + "Layer(1).Type = 'near-surface';",
                             "Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
                             "Bulk.Electrical.BackgroundDoping.NA = 1e16;",
                             "Bulk.Electrical.BackgroundDoping.ND = 0;",
                             "Bulk.Electrical.Recombination.Type = 'intrinsic';"};
  struct Case {
    const char* name;
    Lines lines;
    double expected;  // cm
    std::string warning;
  };
  // 0.1 um is 1e-5 cm, and 1e-4 is the background over the peak, 1e16 / 1e20. The junction comes
  // out at about 2.75e-5 cm, and with the added 4.5e-5 cm the layer is 7.25e-5 cm thick.
  const double erfcDepth = 1e-5 * DetailedMeshClass::InverseErfc(1e-4);
  // An automatic depth is the profile depth plus a margin of 4.5e-5 cm, halved when the profile
  // has the type of the background. The p-type box on p-type bulk thus gives 2e-5 + 2.25e-5 =
  // 4.25e-5 cm. The table never falls to 1e16, so its last sample at 0.25 um counts as its depth.
  // A user depth is taken as it is, with no margin, and wins over Thickness.
  const Case cases[] = {
      {"erfc junction, auto depth",
       Profile(1, 1, "erfc", "n-type", {"Depth = 0.1;", "Npeak = 1e20;", "Offset = 0;"}), erfcDepth + 4.5e-5,
       ""},
      {"box high-low, auto depth", Profile(1, 1, "box", "p-type", {"Depth = 0.2;", "Npeak = 1e19;"}),
       0.2e-4 + 4.5e-5 / 2.0, ""},
      {"XY all above the background",
       Profile(1, 1, "XY", "n-type", {"X = [0 0.1 0.25];", "Y = [1e20 1e19 1e18];"}), 0.25e-4 + 4.5e-5, ""},
      {"user depth with a Thickness key",
       Profile(1, 1, "box", "n-type", {"Depth = 0.2;", "Npeak = 1e19;"}) +
           Lines{p + "Layer(1).Thickness = 5;", "SkinFeature(1).Geometry.DepthType = 'user';",
                 "SkinFeature(1).Geometry.DepthUser = 0.7;"},
       0.7e-4, "ignoring Thickness setting for near-surface layer 'emitter'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(nearSurface + c.lines + NonContacted(1));
    const int skin = device.AddSkin(1, FeatureGeometry::kFront);
    DetailedMeshClass mesh;
    const ErrorClass status = mesh.CreateDetailedSkin(device.s, skin, -1, -1);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_NEAR(mesh.layerThickness[0], c.expected, 1e-15);
    EXPECT_TRUE(mesh.topBoundary.nearSurfaceLayer);
    EXPECT_EQ(AllWarnings(status), c.warning);
    // The depth is also written back to the skin's record, in cm. This holds for automatic depths
    // and for the user depth, which the settings gave as 0.7 in um.
    EXPECT_NEAR(device.s.skinFeatures[0].geometry.depthUser, c.expected, 1e-15);
    ExpectConsistentColumn(mesh, c.expected);
  }
}

TEST(DetailedMeshSkinTest, ProfileDepthOfTables) {
  // The profile is filled by hand here, so its lengths are in cm already, unlike those in the
  // settings text.
  ProfileInput xy;
  xy.type = ProfileInput::kXY;
  xy.x = {0.0, 1e-5, 2e-5};
  xy.y = {1e20, 1e18, 1e14};
  // Crossing of 1e16 between the second and third sample, on the straight line through them.
  EXPECT_NEAR(DetailedMeshClass::ProfileDepth(xy, 1e16), 1e-5 + (1e16 - 1e18) * 1e-5 / (1e14 - 1e18), 1e-18);
  // Levels outside the range of the table: one below the last sample is never reached, so the
  // depth is the last position; one above the first sample is undercut from the start, so the
  // depth is 0.
  EXPECT_DOUBLE_EQ(DetailedMeshClass::ProfileDepth(xy, 1e13), 2e-5);
  EXPECT_DOUBLE_EQ(DetailedMeshClass::ProfileDepth(xy, 1e21), 0.0);
  ProfileInput empty;
  empty.type = ProfileInput::kXY;
  // -1 means that the profile has no depth, as distinct from a depth of 0. A table without samples
  // gives it, and so does a default-constructed profile.
  EXPECT_DOUBLE_EQ(DetailedMeshClass::ProfileDepth(empty, 1e16), -1.0);
  ProfileInput constant;
  EXPECT_DOUBLE_EQ(DetailedMeshClass::ProfileDepth(constant, 1e16), -1.0);
}

TEST(DetailedMeshSkinTest, CreationErrors) {
  const std::string p = "SkinFeature(1).Detailed.";
  struct Case {
    const char* name;
    Lines lines;
    std::string error;
  };
  // Messages are compared whole, so a change of wording in the mesh code has to be repeated here.
  // The slash and unknown-type cases define no more than a name and a type, so their errors must
  // be found from these two alone. The case with a user depth of 0 sets the depth type explicitly
  // to keep out of the automatic branch, which the undoped case covers.
  const Case cases[] = {
      {"only layer 2", StandardLayer(1, 2, 1.0, 1e16, 0),
       "detailed skin SkinFeature(1).Detailed. is missing some layer settings; define at least the "
       "SkinFeature(1).Detailed.Layer(1). group"},
      {"near-surface as layer 2",
       StandardLayer(1, 1, 1.0, 1e16, 0) +
           Lines{p + "Layer(2).Name = 'n';", p + "Layer(2).Type = 'near-surface';"},
       "only the first layer of a SkinFeature can be of type 'near-surface'"},
      {"slash in a name", Lines{p + "Layer(1).Name = 'a/b';", p + "Layer(1).Type = 'standard';"},
       "a layer name must not contain '/'"},
      {"unknown type", Lines{p + "Layer(1).Name = 'a';", p + "Layer(1).Type = 'thick';"},
       "invalid setting 'thick' for a SkinFeature's layer type"},
      {"auto depth on an undoped near-surface layer",
       Lines{p + "Layer(1).Name = 'a';", p + "Layer(1).Type = 'near-surface';",
             "Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
             "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;",
             "Bulk.Electrical.Recombination.Type = 'intrinsic';"},
       "'auto' skin depth can currently not be used for undoped surfaces, define skin depth or use "
       "'standard' layer "
       "type"},
      {"user depth 0",
       Lines{p + "Layer(1).Name = 'a';", p + "Layer(1).Type = 'near-surface';",
             "SkinFeature(1).Geometry.DepthType = 'user';", "SkinFeature(1).Geometry.DepthUser = 0;",
             "Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
             "Bulk.Electrical.BackgroundDoping.NA = 1e16;", "Bulk.Electrical.BackgroundDoping.ND = 0;",
             "Bulk.Electrical.Recombination.Type = 'intrinsic';"},
       "skin depth can not be 0 if it contains a detailed 'near-surface' type layer"},
      {"ions in two layers",
       StandardLayer(1, 1, 1.0, 1e16, 0) + StandardLayer(1, 2, 1.0, 1e16, 0) +
           Lines{p + "Layer(1).EnableIons = 1;", p + "Layer(2).EnableIons = 1;"},
       "currently only a single material layer (including near-surface layers of bulk material) can have ion "
       "transport"},
      {"active profile only",
       StandardLayer(1, 1, 1.0, 1e16, 0) +
           Lines{p + "Electrical.Layer(1).ActiveProfile.Type = 'box';",
                 p + "Electrical.Layer(1).ActiveProfile.DopingType = 'n-type';",
                 p + "Electrical.Layer(1).ActiveProfile.Depth = 0.1;",
                 p + "Electrical.Layer(1).ActiveProfile.Npeak = 1e19;"},
       "setting an active doping profile only is not supported; set a (total) doping profile an switch off "
       "incomplete "
       "ionization model instead"},
      {"negative doping table",
       StandardLayer(1, 1, 1.0, 1e16, 0) + Profile(1, 1, "XY", "n-type", {"X = [0 0.1];", "Y = [1e19 -1];"}),
       "negative values detected in user-provided data for SkinFeature(1): DopingProfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The surface and quality lines are added to each case so that the first error reported is the
    // one the case provokes.
    Device device(c.lines + NonContacted(1));
    DetailedMeshClass mesh;
    const ErrorClass status =
        mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1);
    EXPECT_EQ(FirstError(status), c.error);
    // Creation may stop after some members are filled. The mesh must then not count as created,
    // and tearing it down has to work from that partial state.
    EXPECT_FALSE(mesh.created);
    EXPECT_EQ(mesh.DestroyMesh().hasErrors, false);
  }
}

namespace {

// A hole contact of `model` ("MS" ...) on the front of skin 1, with a p-type metal.
Lines FrontContact(const std::string& model, const Lines& more = {}) {
  // Takes the place of NonContacted for a skin with a contact: it configures the contacted surface
  // and sets the mesh quality. The polarity is not in these lines; it comes from the metal record,
  // so the same lines also serve electron contacts.
  Lines lines = {"SkinFeature(1).Detailed.Electrical.ContactedSurface.RecombinationModel = 'off';",
                 "SkinFeature(1).Detailed.Mesh.Quality = 'standard';",
                 "ContactFeature(1).CurrentTransportModel = '" + model + "';"};
  return lines + more;
}

}  // namespace

TEST(DetailedMeshBoundaryTest, ContactedAndNonContactedEnds) {
  struct Case {
    const char* name;
    Lines lines;
    bool contact;
    int metalPolarity;
    int type;
    int model;
    bool fine;
  };
  // The transport model and the polarity are independent. The metal fixes electron or hole
  // contact, while the current transport setting fixes the model: 'ohmic' gives the ideal one and
  // 'MS' the barrier one. Of the three cases, the barrier contact alone asks for the fine surface
  // mesh.
  const Case cases[] = {
      {"non-contacted", NonContacted(1), false, 0, DetailedBoundary::kNonContacted, SurfaceSettings::kIdeal,
       false},
      {"ohmic electron contact", FrontContact("ohmic"), true, MetalFeatureSettings::kNType,
       DetailedBoundary::kElectronContact, SurfaceSettings::kIdeal, false},
      {"MS hole contact",
       FrontContact("MS", {"ContactFeature(1).BarrierHeightType = 'user';",
                           "ContactFeature(1).BarrierHeightUser = 0.3;"}),
       true, MetalFeatureSettings::kPType, DetailedBoundary::kHoleContact, SurfaceSettings::kBarrier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(StandardLayer(1, 1, 1.0, 1e16, 0) + c.lines);
    const int skin = device.AddSkin(1, FeatureGeometry::kFront);
    // Both stay at -1 for the case without a contact, and the checks on the boundary record below
    // expect that same -1 back.
    int contact = -1;
    int metal = -1;
    if (c.contact) {
      contact = device.AddContact(1, FeatureGeometry::kFront);
      metal = device.AddMetal(1, FeatureGeometry::kFront, c.metalPolarity);
    }
    DetailedMeshClass mesh;
    const ErrorClass status = mesh.CreateDetailedSkin(device.s, skin, contact, metal);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(mesh.topBoundary.type, c.type);
    EXPECT_EQ(mesh.topBoundary.surface.currentTransportModel, c.model);
    EXPECT_EQ(mesh.topBoundary.needsFineMesh, c.fine);
    EXPECT_EQ(mesh.contacted, c.contact);
    EXPECT_EQ(mesh.topBoundary.contactFeature, contact);
    EXPECT_EQ(mesh.topBoundary.metalFeature, metal);
    // In a single skin the top is the outer surface and the bottom is where the skin would join
    // the bulk. The bottom therefore never takes the contact, and its recombination is off even if
    // the top has a contact.
    EXPECT_EQ(mesh.bottomBoundary.type, DetailedBoundary::kInnerEnd);
    EXPECT_EQ(mesh.bottomBoundary.surface.recombinationModel, SurfaceSettings::kOff);
    EXPECT_EQ(mesh.bottomBoundary.contactFeature, -1);
    // A barrier contact is meshed ten times finer at the surface.
    EXPECT_NEAR(mesh.cellWidthX.back(), c.fine ? 5e-9 : 5e-8, 1e-16);
    if (c.contact) {
      // The test's lines give no contact resistivity. After creation the device's own contact
      // record must hold at least 1e-10, so creation can't leave it at zero.
      EXPECT_GE(device.s.contactFeatures[0].type.ohmicResistivity, 1e-10);
    }
  }
}

TEST(DetailedMeshBoundaryTest, AutomaticContactAndMissingMetal) {
  Device device(StandardLayer(1, 1, 1.0, 1e16, 0) + FrontContact("ohmic"));
  const int skin = device.AddSkin(1, FeatureGeometry::kFront);
  // The rear contact is added first so that position 0 is the wrong answer. A search that ignored
  // the plane would pick it instead of the front contact at position 1.
  device.AddContact(1, FeatureGeometry::kRear);
  const int front = device.AddContact(2, FeatureGeometry::kFront);
  // No metal lies on the front: the contact has no polarity, whether chosen or given.
  for (const int given : {-2, front}) {
    // A fresh mesh for both ways of naming the contact: -2 lets the mesh choose it, `front` names
    // it. The metal is left to the search in both, which finds none on this side.
    DetailedMeshClass withoutMetal;
    EXPECT_EQ(FirstError(withoutMetal.CreateDetailedSkin(device.s, skin, given, -2)),
              "contact feature 'contact' of a detailed skin needs a metal feature on the same side");
  }
  // The same settings object is used on after two failed creations. Adding the metal record is
  // enough for the next creation to succeed, as the features are looked up at creation time.
  device.AddMetal(1, FeatureGeometry::kFront, MetalFeatureSettings::kPType);
  DetailedMeshClass chosen;
  ASSERT_FALSE(chosen.CreateDetailedSkin(device.s, skin, -2, -2).hasErrors);
  EXPECT_EQ(chosen.topBoundary.contactFeature, front);
  EXPECT_EQ(chosen.topBoundary.metalFeature, 0);
  EXPECT_EQ(chosen.topBoundary.type, DetailedBoundary::kHoleContact);
}

TEST(DetailedMeshPhysicsTest, BarrierHeightsOfAContact) {
  struct Case {
    const char* name;
    int polarity;
  };
  // Run with both polarities at one work function, since the barrier seen by holes and the one
  // seen by electrons are two views of the same contact.
  for (const Case& c : {Case{"hole contact", MetalFeatureSettings::kPType},
                        Case{"electron contact", MetalFeatureSettings::kNType}}) {
    SCOPED_TRACE(c.name);
    Device device(StandardLayer(1, 1, 1.0, 1e16, 0) +
                  FrontContact("MS", {"ContactFeature(1).BarrierHeightType = 'from workfunction';",
                                      "MetalFeature(1).Electrical.WorkFunction = 5.0;"}));
    const int skin = device.AddSkin(1, FeatureGeometry::kFront);
    DetailedMeshClass mesh;
    // AddContact and AddMetal may be evaluated in either order. They append to different vectors,
    // so the positions they return don't depend on it.
    ASSERT_FALSE(mesh.CreateDetailedSkin(device.s, skin, device.AddContact(1, FeatureGeometry::kFront),
                                         device.AddMetal(1, FeatureGeometry::kFront, c.polarity))
                     .hasErrors);
    // The barriers need the electron affinity and band gap of the semiconductor at the contact, so
    // they are read after AssignPhysics has filled the nodes and not straight after creation.
    const ErrorClass status = mesh.AssignPhysics();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    // The top boundary touches the last node, so this node's material and gap enter the barrier
    // heights.
    const NodeState& last = mesh.nodes.back();
    const double chi = last.material->electronAffinity;
    const double gap = last.bandGap;
    EXPECT_DOUBLE_EQ(mesh.topBoundary.workFunction, 5.0);
    // The electron barrier is the work function minus the affinity, and the hole barrier is the
    // rest of the gap. With an affinity of 4.05 eV and a gap of 1.12 eV, say, a work function of
    // 5.0 eV gives 0.95 eV and 0.17 eV, which add up to the gap.
    if (c.polarity == MetalFeatureSettings::kPType) {
      EXPECT_NEAR(mesh.topBoundary.holeBarrier, gap - (5.0 - chi), 1e-12);
    } else {
      EXPECT_NEAR(mesh.topBoundary.electronBarrier, 5.0 - chi, 1e-12);
    }
    EXPECT_NEAR(mesh.topBoundary.holeBarrier + mesh.topBoundary.electronBarrier, gap, 1e-12);
    EXPECT_DOUBLE_EQ(mesh.topBoundary.surface.thermalVoltage, last.thermalVoltage);
  }
}

TEST(DetailedMeshPhysicsTest, NodeDopingFollowsTheProfile) {
  const double nb = 1e16;
  struct Case {
    const char* name;
    Lines profile;
  };
  // The parameters are repeated as literals in the loop below, where lengths are in cm: a depth of
  // 0.2 um here is 0.2e-4 there. Both places have to change together.
  const Case cases[] = {
      {"gauss", Profile(1, 1, "gauss", "n-type", {"Depth = 0.2;", "Npeak = 1e20;", "Offset = 0;"})},
      {"erfc", Profile(1, 1, "erfc", "n-type", {"Depth = 0.1;", "Npeak = 1e20;", "Offset = 0.05;"})},
      {"box", Profile(1, 1, "box", "p-type", {"Depth = 0.3;", "Npeak = 1e19;"})},
      {"XY", Profile(1, 1, "XY", "n-type", {"X = [0 0.2 0.4];", "Y = [1e20 1e18 1e17];"})},
      {"off", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(StandardLayer(1, 1, 1.0, nb, 0) + c.profile + NonContacted(1));
    DetailedMeshClass mesh;
    ASSERT_FALSE(
        mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1).hasErrors);
    const ErrorClass status = mesh.AssignPhysics();
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    ASSERT_EQ(mesh.nodes.size(), static_cast<std::size_t>(mesh.nodeCount));
    const std::string name = c.name;
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
      // x starts at the inner end and the layer is 1 um thick, so the distance from the outer
      // surface is 1e-4 cm minus x.
      const double d = 1e-4 - mesh.x[i];  // below the outer surface
      // The expected values start from the background of 1e16 acceptors. An n-type profile brings
      // in donors and leaves the acceptors alone, while the p-type box adds to the background.
      double donors = 0.0;
      double acceptors = nb;
      if (name == "gauss") donors = 1e20 * std::exp(-d * d / (0.2e-4 * 0.2e-4));
      // Nothing is clamped above the offset. At the surface the argument is -0.5 and erfc is 1.52,
      // so the expected density there rises to about 1.5e20, above Npeak.
      if (name == "erfc") donors = 1e20 * std::erfc((d - 0.05e-4) / 0.1e-4);
      if (name == "box") acceptors += d < 0.3e-4 ? 1e19 : 0.0;
      if (name == "XY") {
        // Linear between the samples, 1 cm-3 beyond the last one.
        if (d <= 0.2e-4) {
          // Linear in the density itself, not in its logarithm: at 0.1 um, halfway between 1e20
          // and 1e18, this gives 5.05e19.
          donors = 1e20 + (1e18 - 1e20) * d / 0.2e-4;
        } else if (d <= 0.4e-4) {
          donors = 1e18 + (1e17 - 1e18) * (d - 0.2e-4) / 0.2e-4;
        } else {
          donors = 1.0;
        }
      }
      const NodeState& node = mesh.nodes[i];
      // The tolerance is relative to the density but based on at least 1 cm-3. Without that floor
      // it would shrink to zero where no donors are expected, as in the box and off cases.
      EXPECT_NEAR(node.donors, donors, 1e-9 * std::max(donors, 1.0)) << i;
      EXPECT_NEAR(node.acceptors, acceptors, 1e-9 * acceptors) << i;
      // No incomplete ionization is set up in these lines, so ionized and total donors must agree.
      EXPECT_DOUBLE_EQ(node.ionizedDonors, node.donors) << i;
      EXPECT_FALSE(node.fixedIonization);
      EXPECT_EQ(node.carrierModel, NodeState::kDriftDiffusion);
    }
  }
}

TEST(DetailedMeshPhysicsTest, DitSigmaGeneralSurfaceAddsADefectAtTheLastNodeOnly) {
  const std::string s = "SkinFeature(1).Detailed.Electrical.NonContactedSurface.";
  // The surface lines are written out here because NonContacted would turn the surface
  // recombination off.
  Device device(StandardLayer(1, 1, 1.0, 1e16, 0) +
                Lines{s + "RecombinationModel = 'Dit-sigma-general';", s + "Dit = 1e10;", s + "Et_Ei = 0.1;",
                      s + "sigman = 1e-15;", s + "sigmap = 1e-16;",
                      "SkinFeature(1).Detailed.Mesh.Quality = 'standard';"});
  DetailedMeshClass mesh;
  ASSERT_FALSE(
      mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1).hasErrors);
  // Set during creation already, before any node physics is assigned, so it follows from the
  // surface settings alone.
  EXPECT_TRUE(mesh.trapDynamics);
  const ErrorClass status = mesh.AssignPhysics();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  const RecombinationSettings& top = mesh.topDefectRecombination;
  // Checked before generalDefectIndex is used as an index further down, so that a missing defect
  // ends the test instead of reading outside the vector.
  ASSERT_TRUE(top.hasGeneralDefect);
  ASSERT_EQ(top.defects.size(), 1u);
  const SrhDefectSettings& defect = top.defects[static_cast<std::size_t>(top.generalDefectIndex)];
  EXPECT_EQ(defect.type, SrhDefectSettings::kSigmaEtNtGeneral);
  // The surface density in cm-2 is spread over the control width of the last node to become a
  // volume density. With a width of 5e-8 cm, 1e10 cm-2 would turn into 2e17 cm-3. The tolerance is
  // relative, as the value depends on the mesh.
  EXPECT_NEAR(defect.Nt, 1e10 / mesh.controlWidthX.back(), 1e-6 * defect.Nt);
  EXPECT_DOUBLE_EQ(defect.Et_Ei, 0.1);
  EXPECT_EQ(top.type, RecombinationSettings::kIntrinsicPlusSrh);
  // Addresses are compared, not contents: nodes point at recombination settings held by the mesh.
  // The last node refers to the separate top record and the first to that of its layer. If the
  // defect were added to the layer's record, each node sharing it would get the surface defect
  // too.
  EXPECT_EQ(mesh.nodes.back().recombinationSettings, &top);
  EXPECT_EQ(mesh.nodes.front().recombinationSettings, &mesh.layerRecombination[0]);
  EXPECT_TRUE(mesh.layerRecombination[0].defects.empty());
}

TEST(DetailedMeshPhysicsTest, IonModelWithoutIonLayerIsRefused) {
  Device device(StandardLayer(1, 1, 1.0, 1e16, 0) + NonContacted(1));
  // The ion model is a solver setting and is changed on the record after parsing. Creating the
  // mesh still succeeds; the conflict with a stack that has no ion layer is reported when physics
  // is assigned.
  device.s.ionModelType = SolverSettings::kIonsFull;
  DetailedMeshClass mesh;
  ASSERT_FALSE(
      mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1).hasErrors);
  EXPECT_EQ(FirstError(mesh.AssignPhysics()),
            "ion transport enabled in solver settings, but not in any material layer");
}

namespace {

// A 1-D cell of `wz` um: a front and a rear skin of one standard layer each, both contacted.
Lines CellLines(const std::string& bulkQuality = "coarse") {
  // Skin 1 is the n-type front and skin 2 the p-type rear. The cell thickness is not among these
  // lines; the tests set it on the settings object, in cm.
  const std::string rear = "SkinFeature(2).Detailed.";
  return StandardLayer(1, 1, 0.5, 0, 1e19) + StandardLayer(2, 1, 0.3, 1e19, 0) +
         Lines{"SkinFeature(1).Detailed.Electrical.ContactedSurface.RecombinationModel = 'off';",
               "SkinFeature(1).Detailed.Mesh.Quality = 'coarse';",
               rear + "Electrical.ContactedSurface.RecombinationModel = 'off';",
               rear + "Mesh.Quality = 'coarse';",
               "ContactFeature(1).CurrentTransportModel = 'ohmic';",
               "ContactFeature(2).CurrentTransportModel = 'ohmic';",
               "Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
               "Bulk.Electrical.BackgroundDoping.NA = 1e15;",
               "Bulk.Electrical.BackgroundDoping.ND = 0;",
               "Bulk.Electrical.Recombination.Type = 'intrinsic';",
               "Bulk.Mesh.Quality = '" + bulkQuality + "';"};
}

// Skins, contacts and metals are added front first, so position 0 is the front and position 1 the
// rear in all three lists. The bulk quality is also set on the record, and it is this value that
// decides the bulk mesh, whatever the Bulk.Mesh.Quality line says.
void AddCellFeatures(Device& device, double wzCm) {
  device.s.wz = wzCm;
  device.s.bulkMeshQuality.quality = MeshQualitySettings::kCoarse;
  device.AddSkin(1, FeatureGeometry::kFront, "front");
  device.AddSkin(2, FeatureGeometry::kRear, "rear");
  device.AddContact(1, FeatureGeometry::kFront);
  device.AddContact(2, FeatureGeometry::kRear);
  device.AddMetal(1, FeatureGeometry::kFront, MetalFeatureSettings::kNType);
  device.AddMetal(2, FeatureGeometry::kRear, MetalFeatureSettings::kPType);
}

}  // namespace

TEST(DetailedMeshCellTest, AssemblesRearBulkAndFront) {
  Device device(CellLines());
  AddCellFeatures(device, 0.018);
  DetailedMeshClass front;
  DetailedMeshClass rear;
  // The two skins are also meshed on their own as a reference. The cell is expected to contain the
  // same columns, so their node counts tell where its layers begin and end.
  ASSERT_FALSE(front.CreateDetailedSkin(device.s, 0, 0, 0).hasErrors);
  ASSERT_FALSE(rear.CreateDetailedSkin(device.s, 1, 1, 1).hasErrors);
  DetailedMeshClass cell;
  const ErrorClass status = cell.CreateDetailedCell(device.s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(cell.meshKind, MeshClass::kDetailedCell);
  ASSERT_EQ(cell.nLayers, 3);
  ExpectConsistentColumn(cell, 0.018);
  const int nRear = rear.nodeCount;
  const int nFront = front.nodeCount;
  // The bulk has no mesh of its own to compare with, so its node count is what remains after the
  // two skins.
  const int nBulk = cell.nodeCount - nRear - nFront;
  // Layers run from rear to front: the rear skin, then the bulk, then the front skin, with x = 0
  // at the rear surface.
  EXPECT_EQ(cell.layerLastNode, (std::vector<int>{nRear - 1, nRear + nBulk - 1, cell.nodeCount - 1}));
  EXPECT_EQ(cell.bulkLayerIndex, 1);
  EXPECT_EQ(cell.layerName[1], "Bulk");
  // The bulk gets what the skins leave of the wafer: 0.018 - 0.8e-4 = 0.01792 cm.
  EXPECT_NEAR(cell.layerThickness[1], 0.018 - 0.5e-4 - 0.3e-4, 1e-15);
  // The rear skin is mirrored: its outer surface is the cell's node 0.
  for (int k = 0; k < nRear; ++k) {
    // A skin meshed alone counts x from its inner end outwards, so in the cell both the node order
    // and the positions are reversed. For k = 0 this takes the skin's last node, the one nearest
    // its outer surface.
    EXPECT_NEAR(cell.x[static_cast<std::size_t>(k)], 0.3e-4 - rear.x[static_cast<std::size_t>(nRear - 1 - k)],
                1e-15);
  }
  // The bottom of the cell is the rear side with its p-type metal, the top the front side with the
  // n-type metal.
  EXPECT_EQ(cell.bottomBoundary.type, DetailedBoundary::kHoleContact);
  EXPECT_EQ(cell.topBoundary.type, DetailedBoundary::kElectronContact);
  EXPECT_TRUE(cell.contacted);
  // "coarse": the bulk node distance grows to the preset's largest width, 5e-4 cm; the cells
  // that close each half stay below twice that.
  for (int k = nRear; k + 1 < nRear + nBulk; ++k) {
    EXPECT_LT(cell.x[static_cast<std::size_t>(k + 1)] - cell.x[static_cast<std::size_t>(k)], 1e-3) << k;
  }
  EXPECT_EQ(cell.frontSkins, std::vector<int>{0});
  EXPECT_EQ(cell.rearSkins, std::vector<int>{1});
  // One entry per skin feature, as a fraction of the cell area; in one dimension a contacted skin
  // is contacted over its whole area.
  EXPECT_EQ(cell.contactedSkinArea, (std::vector<double>{1.0, 1.0}));
  ASSERT_FALSE(cell.AssignPhysics().hasErrors);
  // The three nodes sample the rear skin, the middle of the bulk and the front skin. This shows
  // that the layers keep their own doping after the mirroring and joining.
  EXPECT_NEAR(cell.nodes.front().acceptors, 1e19, 1e10);
  EXPECT_NEAR(cell.nodes[static_cast<std::size_t>(nRear + nBulk / 2)].acceptors, 1e15, 1e3);
  EXPECT_NEAR(cell.nodes.back().donors, 1e19, 1e10);
}

// A higher bulk quality never gives a coarser bulk: over a 180 um wafer, with the skins held at
// one quality, the bulk gets more nodes and no wider node distance at every step up, and the
// node distance is set by the preset's largest width.
TEST(DetailedMeshCellTest, BulkPresetsRefineWithTheirQuality) {
  struct Case {
    int quality;
    double maxWidth;  // cm
  };
  // Ordered from coarse to fine, as the loop compares each preset with the one before it.
  const Case cases[] = {
      {MeshQualitySettings::kCoarse, 5e-4},
      {MeshQualitySettings::kStandard, 2e-4},
      {MeshQualitySettings::kFine, 1e-4},
      {MeshQualitySettings::kVeryFine, 3e-5},
  };
  int previousNodes = 0;
  // Wider than the whole 0.018 cm wafer, so the comparison with a previous preset can't fail on
  // the first pass.
  double previousWidest = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    Device device(CellLines());
    AddCellFeatures(device, 0.018);
    // Replaces the coarse quality that AddCellFeatures has just set, so it has to come after that
    // call. The skins keep their quality from the settings lines.
    device.s.bulkMeshQuality.quality = c.quality;
    DetailedMeshClass cell;
    const ErrorClass status = cell.CreateDetailedCell(device.s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    ExpectConsistentColumn(cell, 0.018);
    ASSERT_EQ(cell.bulkLayerIndex, 1);
    // The bulk nodes lie between the last node of the rear skin and the bulk layer's last node.
    const int first = cell.layerLastNode[0] + 1;
    const int last = cell.layerLastNode[1];
    const int bulkNodes = last - first + 1;
    double widest = 0.0;
    // Stops before the last bulk node, so the distances measured lie inside the bulk and the steps
    // across to the skins don't count.
    for (int k = first; k < last; ++k) {
      widest =
          std::max(widest, cell.x[static_cast<std::size_t>(k + 1)] - cell.x[static_cast<std::size_t>(k)]);
    }
    // The steps grow to the largest width; only the two equal cells that close each half may
    // leave their nodes further apart, by less than that width again.
    EXPECT_GE(widest, c.maxWidth - 1e-12);
    // With the lower bound this brackets the widest distance between one and two preset widths:
    // 2e-4 to 4e-4 cm for standard, 5e-4 to 1e-3 cm for coarse.
    EXPECT_LT(widest, 2.0 * c.maxWidth);
    EXPECT_GT(bulkNodes, previousNodes);
    EXPECT_LE(widest, previousWidest);
    previousNodes = bulkNodes;
    previousWidest = widest;
  }
}

// The cell has one pair of facing skins, whichever places they hold among the skin features: the
// whole area belongs to that [front][rear] pair, which the optics reads for the escape loss.
TEST(DetailedMeshCellTest, TheWholeAreaIsTheCombinationOfItsFrontAndRearSkin) {
  struct Skin {
    int id;
    int plane;
  };
  struct Case {
    const char* why;
    std::vector<Skin> skins;  // in settings order
    int front;                // index of the skin the cell takes at the front
    int rear;
  };
  // Front and rear are expected as positions in the list, not as ids. In the last case skin 3 has
  // no detailed settings at all, so the cell must pass over it and use the later front skin at
  // position 1.
  const Case cases[] = {
      {"front skin first", {{1, FeatureGeometry::kFront}, {2, FeatureGeometry::kRear}}, 0, 1},
      {"rear skin first", {{2, FeatureGeometry::kRear}, {1, FeatureGeometry::kFront}}, 1, 0},
      {"the last of two front skins",
       {{3, FeatureGeometry::kFront}, {1, FeatureGeometry::kFront}, {2, FeatureGeometry::kRear}},
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Device device(CellLines());
    device.s.wz = 0.018;
    device.s.bulkMeshQuality.quality = MeshQualitySettings::kCoarse;
    for (const Skin& skin : c.skins) device.AddSkin(skin.id, skin.plane);
    device.AddContact(1, FeatureGeometry::kFront);
    device.AddContact(2, FeatureGeometry::kRear);
    device.AddMetal(1, FeatureGeometry::kFront, MetalFeatureSettings::kNType);
    device.AddMetal(2, FeatureGeometry::kRear, MetalFeatureSettings::kPType);
    DetailedMeshClass cell;
    const ErrorClass status = cell.CreateDetailedCell(device.s);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(cell.frontSkins, std::vector<int>{c.front});
    EXPECT_EQ(cell.rearSkins, std::vector<int>{c.rear});
    const int n = static_cast<int>(c.skins.size());
    // The table is square over all skin features, with the front skin as row and the rear skin as
    // column, whether or not a skin takes part in the cell.
    ASSERT_EQ(cell.combinationArea.Rows(), n);
    ASSERT_EQ(cell.combinationArea.RowLength(), n);
    for (int f = 0; f < n; ++f) {
      for (int r = 0; r < n; ++r) {
        // The whole table is checked, so the area can't also appear in the transposed place. With
        // three skins, entry [1][2] is 1 and the other eight are 0. Exact comparison is fine, as
        // no arithmetic is expected in these values.
        EXPECT_EQ(cell.combinationArea[f][r], f == c.front && r == c.rear ? 1.0 : 0.0) << f << ", " << r;
      }
    }
    EXPECT_FALSE(cell.DestroyMesh().hasErrors);
  }
}

TEST(DetailedMeshCellTest, MissingSkinAndNonContactedEnds) {
  Device missing(CellLines());
  missing.s.wz = 0.018;
  // The settings lines still describe skin 2, but no record for it is added. The cell goes by the
  // feature records, so it reports the rear skin as missing.
  missing.AddSkin(1, FeatureGeometry::kFront);
  DetailedMeshClass cell;
  EXPECT_EQ(FirstError(cell.CreateDetailedCell(missing.s)),
            "couldn't mesh 1D detailed cell, front or rear SkinFeauture missing");
  EXPECT_EQ(cell.DestroyMesh().hasErrors, false);

  // The rear skin gets settings for a non-contacted surface and has no contact or metal record.
  // The ContactFeature(2) line from CellLines stays in the text without effect on the boundary.
  Device open(CellLines() + NonContacted(2, "coarse"));
  open.s.wz = 0.018;
  open.AddSkin(1, FeatureGeometry::kFront);
  open.AddSkin(2, FeatureGeometry::kRear);
  open.AddContact(1, FeatureGeometry::kFront);
  open.AddMetal(1, FeatureGeometry::kFront, MetalFeatureSettings::kNType);
  DetailedMeshClass openCell;
  const ErrorClass status = openCell.CreateDetailedCell(open.s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // One contacted end is not enough for the cell to count as contacted. The cell is still meshed,
  // and the condition is reported as a warning instead of an error.
  EXPECT_FALSE(openCell.contacted);
  EXPECT_EQ(openCell.bottomBoundary.type, DetailedBoundary::kNonContacted);
  EXPECT_EQ(AllWarnings(status),
            "directly simulating a non-contacted device with the detailed 1D solver is numerically "
            "challanging; it is "
            "recommended to define (virtual) contacts of both polarities and simulate open-circuit instead");
  // The areas are kept per skin, so the front keeps its full contact even though the cell as a
  // whole counts as non-contacted.
  EXPECT_EQ(openCell.contactedSkinArea, (std::vector<double>{1.0, 0.0}));
}

TEST(DetailedMeshCellTest, IonsOnlyInTheBulkAreAccepted) {
  Device device(CellLines() + Lines{"Bulk.Electrical.EnableIons = 1;"});
  AddCellFeatures(device, 0.018);
  device.s.ionModelType = SolverSettings::kIonsFull;
  DetailedMeshClass cell;
  const ErrorClass status = cell.CreateDetailedCell(device.s);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(cell.ionTransport);
  // In layer order, so the middle entry is the bulk. Because an ion layer exists, the full ion
  // model set above has something to act on.
  EXPECT_EQ(cell.layerIons, (std::vector<bool>{false, true, false}));
  // Ions are enabled without an initial profile; the layer's record then carries a marker type for
  // the omission instead of looking like a profile the user gave.
  EXPECT_EQ(cell.layerAnionInitial[1].type, ProfileInput::kOmittedIonProfile);
}

TEST(DetailedMeshServicesTest, ExportOfACell) {
  Device device(CellLines());
  AddCellFeatures(device, 0.018);
  DetailedMeshClass cell;
  ASSERT_FALSE(cell.CreateDetailedCell(device.s).hasErrors);
  // Needed before the export, since the doping maps are compared with the node states that this
  // call fills.
  ASSERT_FALSE(cell.AssignPhysics().hasErrors);
  ResultsClass results;
  ASSERT_FALSE(cell.ExportGeometry(results).hasErrors);
  EXPECT_EQ(results.nz, cell.nodeCount);
  EXPECT_EQ(results.dimensions, 1);
  EXPECT_DOUBLE_EQ(results.wz, 0.018);
  // The mesh column runs along x, but the results store depth as z, so the mesh's x and xFace must
  // arrive unchanged as z and zFace.
  EXPECT_EQ(results.z, cell.x);
  EXPECT_EQ(results.zFace, cell.xFace);
  EXPECT_EQ(results.frontContactPolarity, DetailedBoundary::kElectronContact);
  EXPECT_EQ(results.rearContactPolarity, DetailedBoundary::kHoleContact);
  EXPECT_EQ(results.frontLayer.isMIS, 0);
  for (const char* field : {"NA", "ND", "NAtot", "NDtot"}) {
    SCOPED_TRACE(field);
    // at() throws for a missing name, so an absent map fails the test instead of being created
    // empty, as operator[] would do.
    const ResultMap& map = results.spatial.at(field);
    EXPECT_EQ(map.nz, cell.nodeCount);
    EXPECT_EQ(map.unit, "cm-3");
  }
  // The last index is the depth; the two others are 0 because a cell has a single column. The last
  // depth node is the front surface.
  EXPECT_DOUBLE_EQ(results.spatial.at("NDtot").values[0][0][static_cast<std::size_t>(cell.nodeCount - 1)],
                   cell.nodes.back().donors);
  int frontSkin = 0;
  int rearSkin = 0;
  // Both slots start at 1, so the zeros expected below have to be written by the call.
  int frontSlot = 1;
  int rearSlot = 1;
  // A detailed cell has one pair of skins, so different combination numbers must all lead to front
  // skin 0 and rear skin 1.
  for (int combination : {0, 3}) {
    cell.GetCombinationFeatures(combination, frontSkin, rearSkin, frontSlot, rearSlot);
    EXPECT_EQ(frontSkin, 0);
    EXPECT_EQ(rearSkin, 1);
    EXPECT_EQ(frontSlot + rearSlot, 0);
  }
}

TEST(DetailedMeshServicesTest, TopBoundaryOfASkinExportsAnOhmicHoleContact) {
  Device device(StandardLayer(1, 1, 1.0, 1e16, 0) + NonContacted(1));
  DetailedMeshClass mesh;
  ASSERT_FALSE(
      mesh.CreateDetailedSkin(device.s, device.AddSkin(1, FeatureGeometry::kFront), -1, -1).hasErrors);
  // Replaces the non-contacted boundary after creation and before the physics is assigned. No
  // contact or metal feature is involved, so the exported polarity has to come from the boundary
  // record itself.
  ASSERT_FALSE(mesh.SetTopBoundary(DetailedBoundary::kHoleContact, SurfaceSettings::kIdeal).hasErrors);
  ASSERT_FALSE(mesh.AssignPhysics().hasErrors);
  ResultsClass results;
  ASSERT_FALSE(mesh.ExportGeometry(results).hasErrors);
  EXPECT_EQ(results.frontContactPolarity, 0);
  EXPECT_EQ(results.frontLayer.isMIS, 0);
}

TEST(DetailedMeshServicesTest, TeardownAndSecondCreation) {
  Device device(CellLines());
  AddCellFeatures(device, 0.018);
  DetailedMeshClass cell;
  ASSERT_FALSE(cell.CreateDetailedCell(device.s).hasErrors);
  ASSERT_FALSE(cell.AssignPhysics().hasErrors);
  // Saved before the tear-down, which empties the column that the second creation is compared
  // with.
  const int firstCount = cell.nodeCount;
  EXPECT_FALSE(cell.DestroyMesh().hasErrors);
  EXPECT_FALSE(cell.created);
  EXPECT_TRUE(cell.controlWidthX.empty());
  // Either form of an empty table is accepted: no storage at all, or storage of size zero.
  EXPECT_TRUE(cell.combinationArea.Data() == nullptr || cell.combinationArea.Size() == 0);
  // The same object meshed again gives the same column; node states are made anew.
  const ErrorClass again = cell.CreateDetailedCell(device.s);
  ASSERT_FALSE(again.hasErrors) << FirstError(again);
  ASSERT_FALSE(cell.AssignPhysics().hasErrors);
  EXPECT_EQ(cell.nodeCount, firstCount);
  ExpectConsistentColumn(cell, 0.018);
  // Copies of node states own separate materials.
  std::vector<NodeState> copies = cell.nodes;
  // A copied node must hold its own material object, so that changing the copy leaves the mesh's
  // node as it was.
  EXPECT_NE(copies.front().material.get(), cell.nodes.front().material.get());
  // The copies are still alive here. As their materials are separate objects, tearing down the
  // mesh and destroying the copies later don't release the same material twice.
  EXPECT_FALSE(cell.DestroyMesh().hasErrors);
}
