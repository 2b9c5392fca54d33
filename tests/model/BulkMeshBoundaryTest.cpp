/*
 * Exercises how a bulk mesh maps features onto the six sides of a device, from a point lookup up
 * to area fractions of whole surfaces. The lookup and side-summary tests need no mesh: they point
 * the mesh's settings at a local record and call FindFeatureAt or InitSideInfo directly. The
 * remaining checks run CreateCell first and read the axes, boundary planes and skin tables it
 * leaves behind. Mesh x runs through the depth of the device, so the settings' X axis, along which
 * shapes are placed on the front and rear, appears here as mesh y. An index of -1 means that no
 * feature, slot or combination applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// In-plane placement of a shape on a side, along the side's first and second lookup axes
// (settings X and Y on the front and rear, Z and Y on east and west, Z and X on north and south).
struct Placement {
  // Positions are centres and sizes are full extents. Along one axis, position 1.0, size 0.5, two
  // repetitions and pitch 1.0 give the intervals [0.75, 1.25] and [1.75, 2.25]. The defaults
  // describe a single shape with no pitch.
  double position1 = 0.0;
  double size1 = 0.0;
  int repetitions1 = 1;
  double pitch1 = 0.0;
  double position2 = 0.0;
  double size2 = 0.0;
  int repetitions2 = 1;
  double pitch2 = 0.0;
};

// Lets one Placement be reused on any side: it starts from the fixture's Geometry and overwrites
// only the two axes that lie in the side's plane. The axis normal to the side keeps whatever
// Geometry gave it. With inverse set, the feature covers everything outside the shape.
FeatureGeometry OnSide(int side, int shape, const Placement& p, bool inverse = false) {
  FeatureGeometry g = Geometry(side, shape);
  g.inverse = inverse;
  // The references let one helper write the four fields of whichever axis is passed. The values
  // come in the order size, position, repetitions, pitch, which differs from the field order of
  // Placement.
  const auto set = [](double& size, double& position, int& repetitions, double& pitch, double s, double x,
                      int n, double d) {
    size = s;
    position = x;
    repetitions = n;
    pitch = d;
  };
  // The last branch takes any side that is not front, rear, east or west, so north and south need
  // no test of their own. Both of them, like east and west, use Z as the first axis.
  if (side == FeatureGeometry::kFront || side == FeatureGeometry::kRear) {
    set(g.sizeX, g.positionX, g.repetitionsX, g.pitchX, p.size1, p.position1, p.repetitions1, p.pitch1);
    set(g.sizeY, g.positionY, g.repetitionsY, g.pitchY, p.size2, p.position2, p.repetitions2, p.pitch2);
  } else if (side == FeatureGeometry::kEast || side == FeatureGeometry::kWest) {
    set(g.sizeZ, g.positionZ, g.repetitionsZ, g.pitchZ, p.size1, p.position1, p.repetitions1, p.pitch1);
    set(g.sizeY, g.positionY, g.repetitionsY, g.pitchY, p.size2, p.position2, p.repetitions2, p.pitch2);
  } else {
    set(g.sizeZ, g.positionZ, g.repetitionsZ, g.pitchZ, p.size1, p.position1, p.repetitions1, p.pitch1);
    set(g.sizeX, g.positionX, g.repetitionsX, g.pitchX, p.size2, p.position2, p.repetitions2, p.pitch2);
  }
  return g;
}

// Runs one table of points against equivalent features on each side, so a side that swaps its two
// axes or reads the wrong one fails under its own trace.
TEST(BulkMeshFindFeatureAt, EverySideFindsItsShapes) {
  // Binary-exact sizes, so that the points on the borders lie exactly on them. On each side:
  // skin 0 full, skin 1 two rectangles (centres 1 and 2 along the first axis, 2 along the
  // second, half sizes 0.25 and 0.375), skin 2 the complement of the same rectangles; contact 0
  // the same rectangles, contact 1 a circle of radius 0.25 at (3, 2); metal 0 the complement of
  // that circle; pad 0 full. A full contact on the next side must never be found here.
  const Placement rectangles{1.0, 0.5, 2, 1.0, 2.0, 0.75, 1, 0.0};
  // For a circle both sizes are the diameter. The point (3.2, 2.2) lies 0.2 from the centre along
  // each axis, inside the bounding square, but about 0.283 away in total, which is more than the
  // radius of 0.25.
  const Placement circle{3.0, 0.5, 1, 0.0, 2.0, 0.5, 1, 0.0};
  // One lookup: u and v are coordinates along the side's first and second axes, and the integers
  // are the expected indices into the settings' feature lists.
  struct Point {
    double u;
    double v;
    int skin;
    int contact;
    int metal;
    int pad;
    const char* why;
  };
  // The full skin 0 covers all of these points but is never the answer, because a later skin that
  // also covers the point takes precedence. The border points fix the edge rules: a rectangle's
  // edge belongs to the skin but not to the contact, while a circle's edge does belong to its
  // contact. A point on the border of an inverted shape counts as inside the shape, so the
  // complement does not claim it.
  const Point points[] = {
      {1.0, 2.0, 1, 0, 0, 0, "centre of the first rectangle"},
      {2.1, 1.7, 1, 0, 0, 0, "inside the second repetition"},
      {1.25, 2.375, 1, -1, 0, 0, "a rectangle's corner: a skin's, not a contact's"},
      {1.25, 2.0, 1, -1, 0, 0, "a rectangle's side"},
      {1.5, 2.0, 2, -1, 0, 0, "between the repetitions: the complement"},
      {3.1, 2.1, 2, 1, -1, 0, "inside the circle, which the metal's complement leaves out"},
      {3.25, 2.0, 2, 1, -1, 0, "on the circle"},
      {3.2, 2.2, 2, -1, 0, 0, "beside the circle, within its bounding square"},
      {9.0, 9.0, 2, -1, 0, 0, "far away"},
  };
  // Walks the side constants as consecutive integers. The modulo further down relies on the same
  // numbering to wrap from the last side back to the first.
  for (int side = FeatureGeometry::kFront; side <= FeatureGeometry::kSouth; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    SettingsClass s;
    SkinFeatureSettings full = FullSkin(side, 1e-4);
    SkinFeatureSettings local = full;
    local.geometry = OnSide(side, FeatureGeometry::kRectangle, rectangles);
    SkinFeatureSettings complement = full;
    complement.geometry = OnSide(side, FeatureGeometry::kRectangle, rectangles, true);
    s.skinFeatures = {full, local, complement};
    // The order fixes the expected indices: 0 for the rectangles, 1 for the circle. The full
    // contact on the neighbouring side has index 2, so a lookup that ignored the side would return
    // 2 at every point and fail.
    s.contactFeatures = {ContactOn(OnSide(side, FeatureGeometry::kRectangle, rectangles)),
                         ContactOn(OnSide(side, FeatureGeometry::kCircle, circle)),
                         ContactOn(Geometry((side + 1) % 6, FeatureGeometry::kFull))};
    s.metalFeatures = {MetalOn(OnSide(side, FeatureGeometry::kCircle, circle, true))};
    s.padFeatures = {MetalOn(Geometry(side, FeatureGeometry::kFull))};
    // A fresh mesh for each side keeps the innerBoundary flag set at the end of one pass out of
    // the next. The settings record is declared before the mesh, so it outlives the pointer the
    // mesh holds.
    BulkMeshClass mesh;
    mesh.settings = &s;
    for (const Point& p : points) {
      SCOPED_TRACE(p.why);
      // No expected value is 9, so an output that FindFeatureAt leaves unwritten shows up as a
      // failure instead of passing by chance.
      int skin = 9;
      int contact = 9;
      int metal = 9;
      int pad = 9;
      mesh.FindFeatureAt(side, p.u, p.v, skin, contact, metal, pad);
      EXPECT_EQ(skin, p.skin);
      EXPECT_EQ(contact, p.contact);
      EXPECT_EQ(metal, p.metal);
      EXPECT_EQ(pad, p.pad);
    }
    // An inner side of a multi-domain run carries no feature at all.
    mesh.Side(side).innerBoundary = true;
    // The lookup repeats the first point of the table, which gave skin 1 and contact, metal and
    // pad 0 a moment ago. Only the flag has changed, so the -1 results come from it alone.
    int skin = 9;
    int contact = 9;
    int metal = 9;
    int pad = 9;
    mesh.FindFeatureAt(side, 1.0, 2.0, skin, contact, metal, pad);
    EXPECT_EQ(skin, -1);
    EXPECT_EQ(contact, -1);
    EXPECT_EQ(metal, -1);
    EXPECT_EQ(pad, -1);
  }
}

TEST(BulkMeshInitSideInfo, SummarisesTheFeaturesOfASide) {
  // A row holds a function that adds features to a prepared domain, then the summary expected for
  // one side. The prepare lambdas capture nothing, which is what lets them convert to a plain
  // function pointer.
  struct Case {
    const char* why;
    int side;
    void (*prepare)(SettingsClass&);
    double skinDepth;
    int skinCount;
    bool hasSkin;
    bool hasContact;
    bool hasMetal;
    bool hasMetalNode;
    bool hasFrontRearMetal;
    bool bare;
    const char* error;
  };
  const Case cases[] = {
      {"nothing on the side", FeatureGeometry::kRear, [](SettingsClass&) {}, 0.0, 0, false, false, false,
       false, false, true, ""},
      {"the deepest of two skins", FeatureGeometry::kFront,
       [](SettingsClass& s) {
         // The rear skin is the deepest in the list but lies on another side. The front therefore
         // counts two skins and takes 3e-4, the larger of 1e-4 and 3e-4.
         s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 9e-4),
                           FullSkin(FeatureGeometry::kFront, 3e-4)};
       },
       3e-4, 2, true, false, false, false, false, false, ""},
      {"a skin without a positive depth", FeatureGeometry::kFront,
       [](SettingsClass& s) { s.skinFeatures = {FullSkin(FeatureGeometry::kFront, -2e-4)}; }, 0.0, 1, true,
       false, false, false, false, false, ""},
      {"one full contact of an ohmic device needs no refinement", FeatureGeometry::kRear,
       [](SettingsClass& s) {
         // The side stays bare although it has a contact: bare tells whether the surface needs
         // refinement, not whether it is empty. The next three rows change one condition each, and
         // each of them clears the flag.
         s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
       },
       0.0, 0, false, true, false, false, false, true, ""},
      {"one full contact of a quasi-neutral bulk does", FeatureGeometry::kRear,
       [](SettingsClass& s) {
         s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
         s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
       },
       0.0, 0, false, true, false, false, false, false, ""},
      {"a local contact of an ohmic device does", FeatureGeometry::kRear,
       [](SettingsClass& s) {
         s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kRectangle))};
       },
       0.0, 0, false, true, false, false, false, false, ""},
      {"a full contact on a skin does", FeatureGeometry::kRear,
       [](SettingsClass& s) {
         s.skinFeatures = {FullSkin(FeatureGeometry::kRear, 1e-4)};
         s.contactFeatures = {ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
       },
       1e-4, 1, true, true, false, false, false, false, ""},
      {"a front metal solved by finite differences", FeatureGeometry::kFront,
       [](SettingsClass& s) {
         // A metal node needs both a metal on the side and the finite-difference model. The later
         // row with a metal at one potential leaves the model at its default and gets hasMetal
         // without hasMetalNode.
         s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
         s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4)};
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle))};
       },
       1e-4, 1, true, false, true, true, true, false, ""},
      {"an east metal solved by finite differences: no depth node", FeatureGeometry::kEast,
       [](SettingsClass& s) {
         // Differs from the front case in hasFrontRearMetal only: the side still gets its metal
         // node, but the extra node along the depth axis belongs to front and rear metals.
         s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
         s.skinFeatures = {FullSkin(FeatureGeometry::kEast, 1e-4)};
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kEast, FeatureGeometry::kFull))};
       },
       1e-4, 1, true, false, true, true, false, false, ""},
      {"a metal at one potential", FeatureGeometry::kFront,
       [](SettingsClass& s) {
         s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4)};
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kFront, FeatureGeometry::kFull))};
       },
       1e-4, 1, true, false, true, false, false, false, ""},
      {"a pad is no metal", FeatureGeometry::kNorth,
       [](SettingsClass& s) {
         s.padFeatures = {MetalOn(Geometry(FeatureGeometry::kNorth, FeatureGeometry::kFull))};
       },
       0.0, 0, false, false, false, false, false, true, ""},
      {"a metal without a skin", FeatureGeometry::kNorth,
       [](SettingsClass& s) {
         // The summary is filled in even though the call reports an error, so hasMetal is expected
         // to be true here as well.
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kNorth, FeatureGeometry::kFull))};
       },
       0.0, 0, false, false, true, false, false, true,
       "MetalFeatures are defined on a side where no SkinFeatures are defined"},
      {"a metal without a skin on an ohmic device", FeatureGeometry::kNorth,
       [](SettingsClass& s) {
         // The same metal without a skin is accepted once the device type is ohmic; the summary is
         // identical and only the error goes away.
         s.deviceType = SolverSettings::kOhmicDevice;
         s.metalFeatures = {MetalOn(Geometry(FeatureGeometry::kNorth, FeatureGeometry::kFull))};
       },
       0.0, 0, false, false, true, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    SetDomain(s, 3, 0.018, 0.05, 0.03);
    c.prepare(s);
    BulkMeshClass mesh;
    mesh.settings = &s;
    SideInfo info;
    info.hasMetalNode = true;  // every flag starts again
    info.innerBoundary = true;
    // The result goes into the caller's SideInfo, and the features are read through mesh.settings,
    // which therefore has to be set before the call.
    const ErrorClass status = mesh.InitSideInfo(c.side, info);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(info.skinDepth, c.skinDepth);
    EXPECT_EQ(info.skinCount, c.skinCount);
    EXPECT_EQ(info.hasSkin, c.hasSkin);
    // A skin node follows from the presence of a skin, not from its depth: the row with depth
    // -2e-4 expects the node together with a skin depth of 0.
    EXPECT_EQ(info.hasSkinNode, c.hasSkin);
    EXPECT_EQ(info.hasContact, c.hasContact);
    EXPECT_EQ(info.hasMetal, c.hasMetal);
    EXPECT_EQ(info.hasMetalNode, c.hasMetalNode);
    EXPECT_EQ(info.hasFrontRearMetal, c.hasFrontRearMetal);
    EXPECT_EQ(info.bare, c.bare);
    EXPECT_FALSE(info.innerBoundary);
    EXPECT_EQ(info.offset, 0.0);
  }
}

TEST(BulkMeshInitSideInfo, MultiDomainInnerSidesIgnoreTheirFeatures) {
  SettingsClass s;
  SetDomain(s, 3, 0.018, 0.05, 0.03);
  // The offsets are indexed by side and then by domain, so domain 1 reads 0.02 from the third
  // list, the east one. An offset of zero marks an outer side.
  s.multiDomain = true;
  // Domain 1 has an inner east side at 0.02 cm; its other sides are outer ones.
  s.domainSideOffsets = {
      std::vector<double>{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.02}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  // The two depths differ so that each result can be traced to its skin: the east one must vanish
  // at the inner boundary, while the west one must survive with its 2e-4.
  s.skinFeatures = {FullSkin(FeatureGeometry::kEast, 1e-4), FullSkin(FeatureGeometry::kWest, 2e-4)};
  BulkMeshClass mesh;
  mesh.settings = &s;
  mesh.domainIndex = 1;
  SideInfo east;
  ASSERT_FALSE(mesh.InitSideInfo(FeatureGeometry::kEast, east).hasErrors);
  EXPECT_TRUE(east.innerBoundary);
  EXPECT_TRUE(east.bare);
  EXPECT_EQ(east.offset, 0.02);
  EXPECT_FALSE(east.hasSkin);
  EXPECT_EQ(east.skinDepth, 0.0);
  SideInfo west;
  ASSERT_FALSE(mesh.InitSideInfo(FeatureGeometry::kWest, west).hasErrors);
  EXPECT_FALSE(west.innerBoundary);
  EXPECT_TRUE(west.hasSkin);
  EXPECT_EQ(west.skinDepth, 2e-4);
  // A domain beyond the lists.
  mesh.domainIndex = 2;
  // Each list holds two entries, for domains 0 and 1, so index 2 must produce an error before the
  // lists are read.
  SideInfo beyond;
  EXPECT_EQ(FirstError(mesh.InitSideInfo(FeatureGeometry::kEast, beyond)),
            "internal: the multi-domain side offsets hold no entry for domain 2");
  // The offsets shift and shorten the axes of the sub-domain.
  mesh.domainIndex = 1;
  // CreateCell keeps the domain index set beforehand. The east offset lies along mesh y, so the
  // width becomes 0.05 - 0.02 = 0.03 cm; that this equals the device's extent along Z is a
  // coincidence. The faces are counted from the sub-domain's own west side, hence the first one at
  // 0.
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  EXPECT_NEAR(mesh.wy, 0.03, 1e-15);
  EXPECT_NEAR(Sum(mesh.controlWidthY), 0.03, 1e-12);
  EXPECT_EQ(mesh.yFace.front(), 0.0);
  EXPECT_NEAR(mesh.yFace.back(), 0.03, 1e-15);
}

// Uses three dimensions so that all six planes have elements to check.
TEST(BulkMeshPlanes, ElementsStartWithTheirDefaults) {
  SettingsClass s;
  SetDomain(s, 3, 0.018, 0.05, 0.03);
  s.skinFeatures = {FullSkin(FeatureGeometry::kFront, 1e-4), FullSkin(FeatureGeometry::kRear, 1e-4)};
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  for (int side = FeatureGeometry::kFront; side <= FeatureGeometry::kSouth; ++side) {
    SCOPED_TRACE(side);
    const Array2D<BoundaryElement>& plane = mesh.Side(side).plane;
    ASSERT_FALSE(plane.Empty());
    // Size and Data walk the plane as one flat array, so the check does not depend on which axes
    // form its rows.
    for (std::size_t i = 0; i < plane.Size(); ++i) {
      const BoundaryElement& e = plane.Data()[i];
      // The indices stay at -1 even on the fully covered front and rear, because CreateCell builds
      // the planes without assigning features to their elements.
      EXPECT_EQ(e.skin, -1);
      EXPECT_EQ(e.contact, -1);
      EXPECT_EQ(e.metal, -1);
      EXPECT_EQ(e.pad, -1);
      EXPECT_EQ(e.padResistivity, 1.0);
      EXPECT_EQ(e.collectionEfficiency, 1.0);
      EXPECT_EQ(e.opticalValueA, 1.0);
      EXPECT_EQ(e.opticalValueB, 1.0);
      EXPECT_EQ(e.opticalPairA, 0.0);
      EXPECT_EQ(e.edgeIdeality, 2.0);
      EXPECT_EQ(e.j0, 0.0);
      EXPECT_EQ(e.couplingConductanceA, 0.0);
      EXPECT_EQ(e.metalPolarity, BoundaryElement::kNoPolarity);
      EXPECT_EQ(e.skinPolarity, BoundaryElement::kNoPolarity);
      EXPECT_EQ(e.metalContactState, BoundaryElement::kNotContacted);
      EXPECT_EQ(e.verticalContact.type, ContactTypeSettings::kOhmic);
      EXPECT_FALSE(e.verticalContact.enable);
      EXPECT_EQ(e.contactType.effectiveMass, 1.0);
      EXPECT_EQ(e.j0vTable, nullptr);
    }
  }
}

// Two front skins that share the front (a 100 um window and its complement), a full rear skin;
// a front contact on the complement, a rear contact 50 um wide at the west side. Rectangles of a
// two-dimensional device are 1 cm long along Y, as the readers make them.
void SharedFront(SettingsClass& s) {
  // The result is laid out along 0.05 cm. The window covers 0.01 cm of it, a fraction of 0.2, and
  // the complement the other 0.8. The front contact spans 0.02 to 0.03 cm, wholly on the
  // complement, for 0.2. Half of the rear contact lies outside the device, which leaves 0.005 cm,
  // or 0.1.
  SetDomain(s, 2, 0.018, 0.05);
  SkinFeatureSettings window = FullSkin(FeatureGeometry::kFront, 1e-4);
  window.geometry.shape = FeatureGeometry::kRectangle;
  window.geometry.sizeX = 0.02;  // centred on the west side: [0, 100 um] lies in the device
  window.geometry.sizeY = 1.0;
  // Copied only after the window's geometry is complete, so both skins share the same edge and
  // together cover the front without gap or overlap.
  SkinFeatureSettings rest = window;
  rest.geometry.inverse = true;
  s.skinFeatures = {window, rest, FullSkin(FeatureGeometry::kRear, 1e-4)};
  FeatureGeometry frontContact = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  frontContact.positionX = 0.025;
  frontContact.sizeX = 0.01;
  frontContact.sizeY = 1.0;
  FeatureGeometry rearContact = Geometry(FeatureGeometry::kRear, FeatureGeometry::kRectangle);
  rearContact.sizeX = 0.01;
  rearContact.sizeY = 1.0;
  s.contactFeatures = {ContactOn(frontContact), ContactOn(rearContact)};
}

TEST(BulkMeshSurfaceCombinations, AreaFractionsOfSkinsAndTheirPairs) {
  SettingsClass s;
  SharedFront(s);
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  // Area fractions are sums of control widths, which end at the faces next to the edges (to
  // within 1e-8 cm of 500 um).
  const double tol = 1e-8 / 0.05;
  // The area arrays are indexed by skin feature, not by side, so the rear skin 2 has an entry of
  // exactly 0 among the front areas.
  EXPECT_NEAR(mesh.frontSkinArea[0], 0.2, tol);
  EXPECT_NEAR(mesh.frontSkinArea[1], 0.8, tol);
  EXPECT_EQ(mesh.frontSkinArea[2], 0.0);
  EXPECT_EQ(mesh.rearSkinArea[0], 0.0);
  EXPECT_NEAR(mesh.rearSkinArea[2], 1.0, 1e-12);
  // The first index is the front skin and the second the rear skin. The full rear skin lies under
  // both front skins, so each pair takes the area of its front skin.
  EXPECT_NEAR(mesh.combinationArea[0][2], 0.2, tol);
  EXPECT_NEAR(mesh.combinationArea[1][2], 0.8, tol);
  EXPECT_EQ(mesh.combinationArea[2][2], 0.0);
  // Contacted areas are fractions of the whole side, not of the skin: the front contact gives 0.2,
  // although it covers a quarter of skin 1.
  EXPECT_NEAR(mesh.contactedSkinArea[0], 0.0, tol);
  EXPECT_NEAR(mesh.contactedSkinArea[1], 0.2, tol);
  EXPECT_NEAR(mesh.contactedSkinArea[2], 0.1, tol);
  EXPECT_EQ(mesh.frontSkinCount, 2);
  EXPECT_EQ(mesh.rearSkinCount, 1);
  EXPECT_EQ(mesh.combinationCount, 2);
  // The skin lists map a slot to a feature index and the slot arrays map back, with -1 for a skin
  // on the other side. Skin 2 is thus rear slot 0.
  EXPECT_EQ(mesh.frontSkins, (std::vector<int>{0, 1}));
  EXPECT_EQ(mesh.rearSkins, (std::vector<int>{2}));
  EXPECT_EQ(mesh.frontSkinSlot, (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(mesh.rearSkinSlot, (std::vector<int>{-1, -1, 0}));
  EXPECT_EQ(mesh.combinationIndex[0][2], 0);
  EXPECT_EQ(mesh.combinationIndex[1][2], 1);
  EXPECT_EQ(mesh.combinationIndex[2][0], -1);
  struct Case {
    int combination;
    int frontSkin;
    int rearSkin;
    int frontSlot;
    int rearSlot;
  };
  // The last two rows are one past the highest combination and one below the lowest; both must
  // overwrite all four outputs with -1.
  const Case cases[] = {{0, 0, 2, 0, 0}, {1, 1, 2, 1, 0}, {2, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combination);
    int frontSkin = 9;
    int rearSkin = 9;
    int frontSlot = 9;
    int rearSlot = 9;
    mesh.GetCombinationFeatures(c.combination, frontSkin, rearSkin, frontSlot, rearSlot);
    EXPECT_EQ(frontSkin, c.frontSkin);
    EXPECT_EQ(rearSkin, c.rearSkin);
    EXPECT_EQ(frontSlot, c.frontSlot);
    EXPECT_EQ(rearSlot, c.rearSlot);
  }
  // The elements learn their skins with the physics assignment; until then no column has a
  // combination and no element a skin depth.
  EXPECT_EQ(mesh.GetSurfaceCombination(0, 0), -1);
  EXPECT_EQ(mesh.GetBoundaryValue(0, 0, 1), 0.0);
}

// A contact adds to a skin's contacted area only where the two overlap, and a front without a skin
// belongs to no combination.
TEST(BulkMeshSurfaceCombinations, AContactBesideTheSkinsContactsNothing) {
  SettingsClass s;
  SharedFront(s);
  // Removing the second entry moves the rear skin from index 2 to 1, which is why the checks below
  // look for it there.
  s.skinFeatures.erase(s.skinFeatures.begin() + 1);  // the front is only covered by the window
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  const double tol = 1e-8 / 0.05;
  EXPECT_NEAR(mesh.frontSkinArea[0], 0.2, tol);
  // The contact starts at 0.02 cm and the window ends at 0.01 cm, so no column is shared and the
  // sum is exactly zero, without a tolerance.
  EXPECT_EQ(mesh.contactedSkinArea[0], 0.0);
  EXPECT_NEAR(mesh.contactedSkinArea[1], 0.1, tol);
  EXPECT_EQ(mesh.combinationCount, 1);
  EXPECT_NEAR(mesh.combinationArea[0][1], 0.2, tol);
}

}  // namespace
