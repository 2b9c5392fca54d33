/*
 * Builds small devices in the settings, lets a bulk mesh create its cell and assign its physics,
 * and checks the resulting node, boundary and lifetime fields or the first error text. Most tests
 * start from the two-dimensional cell below and change settings before the mesh sees them.
 * Creation has to come before the assignment; CreateAndAssign runs both and stops at a creation
 * error, while some tests call the steps apart to show which one reports a fault or to repeat the
 * assignment. Lengths are in cm and image lifetimes in microseconds, but bulkLifetimeAt1e15 is in
 * seconds. Feature indices start at 0, the numbers in messages at 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshFixture.h"
#include "model/BulkMeshPhysicsFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Enters the expected Seff and thermal voltage, which are compared almost to rounding (1e-12
// relative for Seff), so it has to agree with the constant the mesh computes with in every digit
// given here.
constexpr double kCharge = 1.602176e-19;  // C

// A front finger stripe of `width` cm centred on the west side (mesh Y = 0) of a 2-D cell.
FeatureGeometry FrontStripe(double width) {
  // Centred at 0, the stripe lies half outside the cell: a width of 0.005 cm covers 0 to 0.0025 cm
  // (25 um) of the 0.05 cm width.
  FeatureGeometry g = Geometry(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  g.sizeX = width;
  g.positionX = 0.0;
  // A length of 10 cm reaches from -5 to 5 cm and so spans the whole 1 cm depth that SetDomain
  // gives a 2-D device by default.
  g.sizeY = 10.0;
  g.positionY = 0.0;
  return g;
}

// A two-dimensional p-type quasi-neutral cell 180 um thick and 500 um wide: an n-type front skin
// contacted by an n-type finger of 50 um at the west side, a p-type rear skin fully contacted by a
// p-type metal; the bulk at NA = 1e16 cm-3 with `recombinationLines`.
void TwoDimensionalCell(SettingsClass& s, const std::vector<std::string>& recombinationLines) {
  // Uses fatal assertions, which need a void function and leave only this function when they fail.
  // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a
  // half-filled cell.
  SetDomain(s, 2, 0.018, 0.05);
  s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  // Acceptors and donors are given apart, so the net doping is 1e16 - 0 = 1e16 cm-3, p-type. The
  // majority density in the expected Seff values rests on this number.
  std::vector<std::string> lines = {"Bulk.Electrical.BackgroundDoping.SettingType = 'NA-ND';",
                                    "Bulk.Electrical.BackgroundDoping.NA = 1e16;",
                                    "Bulk.Electrical.BackgroundDoping.ND = 0;"};
  lines.insert(lines.end(), recombinationLines.begin(), recombinationLines.end());
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, lines));
  const ErrorClass materials = s.ReadMaterials();
  ASSERT_FALSE(materials.hasErrors) << FirstError(materials);
  s.electricalEnabled = true;
  // Index 0 is the front and index 1 the rear in the skin, contact and metal lists alike. The
  // tests change features by these indices, so the order must stay the same in the three lists.
  s.skinFeatures = {
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 1e-14, 1e-12),
      LumpedSkin(FeatureGeometry::kRear, 2e-4, LumpedSkinElectricalSettings::kPType, 50.0, 2e-14, 5e-13)};
  // The front contact and the front metal share one stripe, so the metal just covers the contact.
  // Moving either one alone uncovers it, which is an error unless the run only meshes.
  s.contactFeatures = {ContactOn(FrontStripe(0.005)),
                       ContactOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull))};
  // The two resistivities differ, as do the sheet resistances, J0 values and depths of the skins,
  // so that a mix-up of front and rear shows in the checks.
  s.contactFeatures[0].type.ohmicResistivity = 1e-3;
  s.contactFeatures[1].type.ohmicResistivity = 2e-3;
  s.metalFeatures = {
      MetalOn(FrontStripe(0.005)),
      MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kPType)};
}

// The lifetime is in microseconds: 100 here is the 100e-6 s that bounds bulkLifetimeAt1e15 in the
// first test.
const std::vector<std::string> kIntrinsicPlusFixed = {
    "Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';",
    "Bulk.Electrical.Recombination.FixedLifetime = 100;"};

TEST(BulkMeshPhysics, TwoDimensionalCellGetsItsDopingSkinsAndContacts) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  // The bulk node: p-type at the given doping.
  EXPECT_DOUBLE_EQ(mesh.bulkNode.ionizedAcceptors, 1e16);
  EXPECT_DOUBLE_EQ(mesh.bulkNode.acceptors, 1e16);
  EXPECT_DOUBLE_EQ(mesh.bulkNode.ionizedDonors, 0.0);
  EXPECT_EQ(mesh.bulkNode.pType, 1);
  // The quasi-neutral bulk gives physics that vary from node to node; the ohmic bar further down
  // expects false here.
  EXPECT_TRUE(mesh.nodeDependentPhysics);
  EXPECT_TRUE(mesh.bulkNode.useMobilityTables);
  // At 1e15 cm-3 the fixed lifetime and the intrinsic rate add as rates.
  EXPECT_GT(mesh.bulkLifetimeAt1e15, 0.0);
  // Rates add as 1/tau = 1/100 us + 1/tau_intrinsic, so the result must be below 100 us. Staying
  // above 50 us means that the intrinsic lifetime alone is longer than 100 us.
  EXPECT_LT(mesh.bulkLifetimeAt1e15, 100e-6);
  EXPECT_GT(mesh.bulkLifetimeAt1e15, 50e-6);

  const double majority = 1e16;
  // Planes are indexed [iz][iy], and the 2-D cell uses row 0. Column 0 lies under the finger at Y
  // = 0, the last column at the far side is open, and the rear may be read at any column because
  // its contact is full.
  const BoundaryElement& contacted = mesh.front.plane[0][0];
  const BoundaryElement& open = mesh.front.plane[0][mesh.ny - 1];
  const BoundaryElement& rear = mesh.rear.plane[0][mesh.ny / 2];
  // Expected values of one boundary element. The skin, contact and metal are indices into the
  // settings' lists, with -1 for none; an n-type skin has polarity 0 and sign 1, a p-type skin
  // polarity 1 and sign -1.
  struct Case {
    const char* name;
    const BoundaryElement* element;
    int skin, contact, metal, skinPolarity, sign, contactState;
    double j0, electronConductance, holeConductance, resistivity, depth;
  };
  // Sheet conductances are the reciprocals of the skins' Rsheet, and only the carrier of the
  // skin's own type conducts: 1/100 = 0.01 S for electrons at the front, 1/50 = 0.02 S for holes
  // at the rear. The J0 is the contacted one under a contact and the open one elsewhere.
  const Case cases[] = {
      {"front under the finger", &contacted, 0, 0, 0, 0, 1, BoundaryElement::kInternalTerminal, 1e-12, 0.01,
       0.0, 1e-3, 1e-4},
      {"front between fingers", &open, 0, -1, -1, 0, 1, BoundaryElement::kNotContacted, 1e-14, 0.01, 0.0, 0.0,
       1e-4},
      {"rear", &rear, 1, 1, 1, 1, -1, BoundaryElement::kGroundedTerminal, 5e-13, 0.0, 0.02, 2e-3, 2e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundaryElement& e = *c.element;
    EXPECT_EQ(e.skin, c.skin);
    EXPECT_EQ(e.contact, c.contact);
    EXPECT_EQ(e.metal, c.metal);
    EXPECT_EQ(e.skinPolarity, c.skinPolarity);
    EXPECT_EQ(e.sign, c.sign);
    EXPECT_EQ(e.skinContactState, c.contactState);
    EXPECT_TRUE(e.conductive);
    EXPECT_DOUBLE_EQ(e.j0, c.j0);
    // J0 and Seff agree at the reference ni^2 of 1e20 cm-6: Seff = J0 N / (q ni^2).
    EXPECT_NEAR(e.seff, c.j0 * majority / (kCharge * 1e20), 1e-12 * e.seff);
    EXPECT_DOUBLE_EQ(e.electronSheetConductance, c.electronConductance);
    EXPECT_DOUBLE_EQ(e.holeSheetConductance, c.holeConductance);
    EXPECT_DOUBLE_EQ(e.couplingConductanceA, mesh.largeConductance);
    EXPECT_DOUBLE_EQ(e.skinDepth, c.depth);
    // The open element has no contact, so the 0.0 in its row is a filler that is not compared.
    if (c.contact >= 0) {
      EXPECT_DOUBLE_EQ(e.contactResistivity, c.resistivity);
    }
  }
  // Seff of the contacted front (1e-12 A/cm2) exceeds 500 cm/s: the solve ramps it.
  EXPECT_TRUE(mesh.continuation);
  EXPECT_TRUE(mesh.nMetalFound);
  EXPECT_TRUE(mesh.pMetalFound);
  // Both contacts are ohmic here; the table is expected once a contact is of the simple MIS type,
  // as in the Lambert test.
  EXPECT_FALSE(mesh.lambertTableBuilt);
}

TEST(BulkMeshPhysics, FixedLifetimeAloneIsTheBulkLifetime) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, {"Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
                                                 "Bulk.Electrical.Recombination.FixedLifetime = 250;"}));
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  // Without an intrinsic part no second rate is added, so the 250 us come back unchanged apart
  // from rounding and the conversion to seconds.
  EXPECT_NEAR(mesh.bulkLifetimeAt1e15, 250e-6, 1e-15);
}

TEST(BulkMeshPhysics, OhmicBulkGivenByResistivityKeepsOnlyItsResistivity) {
  SettingsClass s;
  // SetDomain leaves the bulk ohmic, and neither materials nor features are set up. The node thus
  // gets its resistivity, temperature and thermal voltage (300 K gives about 0.02585 V), but no
  // material.
  SetDomain(s, 1, 0.018);
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 2.5;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  EXPECT_DOUBLE_EQ(mesh.bulkNode.eqResistivity, 2.5);
  EXPECT_FALSE(mesh.nodeDependentPhysics);
  EXPECT_DOUBLE_EQ(mesh.bulkNode.temperature, 300.0);
  EXPECT_NEAR(mesh.bulkNode.thermalVoltage, 300.0 * 1.38065e-23 / kCharge, 1e-15);
  EXPECT_FALSE(mesh.bulkNode.material);
}

// Each case changes one thing of the two-dimensional cell and names the fault it must report.
TEST(BulkMeshPhysics, UnsolvableDevicesNameTheirFault) {
  // The change is a plain function pointer, so the lambdas below must not capture anything; they
  // act only on the settings they are handed.
  struct Case {
    const char* name;
    void (*change)(SettingsClass&);
    const char* error;
  };
  const Case cases[] = {
      {"contact type without resistivity",
       [](SettingsClass& s) {
         s.contactFeatures[0].type.ohmicResistivity = ContactTypeSettings::kNoResistivity;
       },
       "inputs for 'ContactFeature(1)' missing; define either 'ContactFeature(1).OhmicResistivity', or "
       "'ContactFeature(1).Type' etc."},
      {"contact beside the metal", [](SettingsClass& s) { s.metalFeatures[0].geometry.positionX = 0.05; },
       "some contact regions are not covered by metal"},
      {"contacted skin without sheet conduction",
       [](SettingsClass& s) { s.skinFeatures[0].lumped.rsheetEnable = false; },
       "a contacted skin feauture must be conductive, i.e. must have its sheet resistance enabled. Set "
       "Rsheet very "
       "high (e.g. 1e10) to effectively disable lateral conductance"},
      {"no contacted surface model",
       [](SettingsClass& s) {
         s.skinFeatures[0].lumped.contactedRecombination.modelType = SurfaceRecombinationSettings::kNotGiven;
       },
       "contacted recombination settings of SkinFeature(1) required"},
      {"no open surface model",
       [](SettingsClass& s) {
         // The full rear contact leaves no open element that would need this model, so the contact
         // is also narrowed to a stripe. The rear metal stays full and still covers it.
         s.skinFeatures[1].lumped.nonContactedRecombination.modelType =
             SurfaceRecombinationSettings::kNotGiven;
         s.contactFeatures[1].geometry = FrontStripe(0.005);
         // FrontStripe puts the geometry on the front plane, so the plane has to be set to the
         // rear after the assignment, which would otherwise overwrite it.
         s.contactFeatures[1].geometry.plane = FeatureGeometry::kRear;
       },
       "non-contacted recombination settings of SkinFeature(2) required"},
      {"n-type finger on a p-type skin",
       [](SettingsClass& s) {
         s.skinFeatures[0].lumped.conductionType = LumpedSkinElectricalSettings::kPType;
       },
       "a skin feature has contact to a metal feature with opposite (initial) polarity"},
      {"no p-type metal",
       [](SettingsClass& s) {
         // Skin and metal are turned n-type together. With the metal alone changed, the rear would
         // pair an n-type metal with a p-type skin, which is the fault of the case before.
         s.metalFeatures[1].polarity = MetalFeatureSettings::kNType;
         s.skinFeatures[1].lumped.conductionType = LumpedSkinElectricalSettings::kNType;
       },
       "required (initial) p-type metal feature missing in solution domain; check feature geometries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
    // The change comes after the cell is filled, since the filling replaces the feature lists, and
    // before the mesh reads the settings.
    c.change(s);
    BulkMeshClass mesh;
    // The whole text is compared, so a case also fails if another fault is reported first. The
    // message may come from the creation or from the assignment.
    EXPECT_EQ(FirstError(CreateAndAssign(mesh, s)), c.error);
  }
}

TEST(BulkMeshPhysics, MeshingOnlyAcceptsAContactWithoutMetal) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
  // The same shift that gives the error 'some contact regions are not covered by metal' in the
  // table above; here the solution type turns it into an accepted device.
  s.metalFeatures[0].geometry.positionX = 0.05;
  s.solutionType = SolverSettings::kMeshingOnly;
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  EXPECT_FALSE(result.hasErrors) << FirstError(result);
}

TEST(BulkMeshPhysics, SkinSentinelTakesTheSkinsContactResistivity) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
  // The sentinel is no resistivity itself but asks for the value of the skin under the contact.
  // Both the element's contactResistivity and the copy in its contactType must hold the 4e-3 in
  // its place.
  s.contactFeatures[0].type.ohmicResistivity = ContactTypeSettings::kSkinContactResistivity;
  // The transport type does not survive: with the sentinel the element's contact is expected to
  // end up ohmic.
  s.contactFeatures[0].type.type = ContactTypeSettings::kTransportModel;
  s.skinFeatures[0].lumped.contactResistivity = 4e-3;
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  const BoundaryElement& e = mesh.front.plane[0][0];
  EXPECT_DOUBLE_EQ(e.contactResistivity, 4e-3);
  EXPECT_DOUBLE_EQ(e.contactType.ohmicResistivity, 4e-3);
  EXPECT_EQ(e.contactType.type, ContactTypeSettings::kOhmic);
}

TEST(BulkMeshPhysics, PadPolarityAgainstTheMetalFollowsTheSetting) {
  // The code is the value of the pad setting: 0 refuses the opposite polarity, 1 accepts it with a
  // flag and a warning and grounds the metal, 2 accepts it without the flag and leaves the metal
  // not contacted.
  struct Case {
    int code;
    const char* error;
    bool flagged;
    int state;
  };
  const Case cases[] = {
      {0,
       "a pad has contact to a metal feature with opposite polarity; you can adjust "
       "'Solver.Electrical.NPMetalPadContact' to allow this",
       false, BoundaryElement::kInternalTerminal},
      {1, "", true, BoundaryElement::kGroundedTerminal},
      {2, "", false, BoundaryElement::kNotContacted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
    // Finite-difference metals with a p-type pad on the n-type finger and one on the rear metal.
    s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
    // Finite-difference metals need a positive sheet resistance; left without one they would stop
    // the assignment with a different error from the one tested.
    s.metalFeatures[0].rsheet = 0.004;
    s.metalFeatures[1].rsheet = 0.001;
    // Both pads oppose the metal they lie on: p-type on the n-type finger and n-type on the p-type
    // rear metal.
    s.padFeatures = {
        MetalOn(FrontStripe(0.005), MetalFeatureSettings::kPType),
        MetalOn(Geometry(FeatureGeometry::kRear, FeatureGeometry::kFull), MetalFeatureSettings::kNType)};
    s.padFeatures[0].contactResistivity = 0.3;
    s.npMetalPadContact = c.code;
    BulkMeshClass mesh;
    const ErrorClass result = CreateAndAssign(mesh, s);
    EXPECT_EQ(FirstError(result), c.error);
    // The refused case ends here, since after an error the mesh need not hold the fields read
    // below. The state in its row is therefore not compared.
    if (result.hasErrors) continue;
    EXPECT_EQ(mesh.oppositeMetalPadContact, c.flagged);
    const BoundaryElement& e = mesh.front.plane[0][0];
    EXPECT_TRUE(e.onMetal);
    EXPECT_EQ(e.metalContactState, c.state);
    // Checked for both accepted codes: the element keeps the pad's resistivity even where the
    // metal counts as not contacted.
    EXPECT_DOUBLE_EQ(e.padResistivity, 0.3);
    if (c.flagged) {
      EXPECT_NE(
          AllWarnings(result).find("you defined contact between opposite polarity metal and pad features"),
          std::string::npos);
    }
  }
}

// A metal node conducts along its sheet only, so a finite-difference metal without sheet
// resistance would leave the metal's potential undetermined: the meshing refuses it, naming the
// metal and the setting, unless it only meshes. Each metal is checked on its own.
TEST(BulkMeshPhysics, FiniteDifferenceMetalNeedsASheetResistance) {
  struct Case {
    const char* why;
    double fingerRsheet;  // ohm/sq
    double rearRsheet;    // ohm/sq
    int solutionType;
    const char* error;
  };
  // Starts with the closing quote of the metal's name, so that a name put in front completes the
  // message.
  const std::string needs =
      "' has no positive sheet resistance; the finite-difference metal model "
      "('Solver.Electrical.MetalModelType' = 'finite-differences') needs a positive '.Electrical.Rsheet' "
      "(or sheet-resistance map) of every metal feature, use 'constant-potential' for metal at one "
      "potential";
  // These strings must outlive the table, which keeps only their c_str() pointers; a temporary in
  // the table itself would leave the pointers dangling.
  const std::string fingerError = "metal feature 'finger" + needs;
  const std::string rearError = "metal feature 'rear metal" + needs;
  const Case cases[] = {
      {"both metals resistive", 0.004, 0.001, SolverSettings::kDarkJV, ""},
      {"finger without sheet resistance", 0.0, 0.001, SolverSettings::kDarkJV, fingerError.c_str()},
      {"rear metal without sheet resistance", 0.004, 0.0, SolverSettings::kDarkJV, rearError.c_str()},
      {"negative sheet resistance", -0.004, 0.001, SolverSettings::kDarkJV, fingerError.c_str()},
      {"meshing only", 0.0, 0.0, SolverSettings::kMeshingOnly, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
    s.metalModelType = ElectricalModelSettings::kFiniteDifferences;
    s.solutionType = c.solutionType;
    s.metalFeatures[0].name = "finger";
    s.metalFeatures[1].name = "rear metal";
    s.metalFeatures[0].rsheet = c.fingerRsheet;
    s.metalFeatures[1].rsheet = c.rearRsheet;
    // The pads are copied after the names and sheet resistances are set. They also take over the
    // metals' polarities, so no pad opposes its metal and the pad polarity error can not get in
    // the way.
    s.padFeatures = s.metalFeatures;
    for (MetalFeatureSettings& pad : s.padFeatures) pad.contactResistivity = 1e-4;
    BulkMeshClass mesh;
    const ErrorClass result = CreateAndAssign(mesh, s);
    EXPECT_EQ(FirstError(result), c.error);
    // The meshing-only case has sheet resistances of 0, for which the reciprocals below would be
    // infinite.
    if (result.hasErrors || c.solutionType == SolverSettings::kMeshingOnly) continue;
    // The conductance is the reciprocal of the sheet resistance: 1/0.004 = 250 S for the finger
    // and 1/0.001 = 1000 S for the rear metal.
    EXPECT_DOUBLE_EQ(mesh.front.plane[0][0].metalSheetConductance, 1.0 / c.fingerRsheet);
    EXPECT_DOUBLE_EQ(mesh.rear.plane[0][0].metalSheetConductance, 1.0 / c.rearRsheet);
  }
}

// The inverse of x = u exp(u), checked against its definition over the tabulated range.
TEST(BulkMeshPhysics, LambertTableInvertsUExpU) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kIntrinsicPlusFixed));
  // One contact of this type is enough to have the table built during CreateAndAssign.
  s.contactFeatures[0].type.type = ContactTypeSettings::kMisSimple;
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  ASSERT_TRUE(mesh.lambertTableBuilt);
  // u exp(u) has its minimum at u = -1 and has two inverses just above it, so the check starts at
  // -0.9 on the upper branch. The arguments run from about -0.37 to 1.5e7.
  for (double u = -0.9; u < 13.9; u += 0.137) {
    SCOPED_TRACE(u);
    // The tolerance is 1e-4 absolute up to |u| = 1 and relative beyond, as a purely relative one
    // would shrink to nothing near u = 0.
    EXPECT_NEAR(mesh.lambertTable.Evaluate(u * std::exp(u)), u, 1e-4 * std::fmax(1.0, std::fabs(u)));
  }
}

// One lifetime image (microseconds, [row][column]) in the settings; the pixel size is read from
// the settings lines.
void SetLifetimeImage(SettingsClass& s, const std::vector<std::vector<double>>& image) {
  // The image must have at least one row, and its rows must be as long as the first, whose size is
  // taken as the column count.
  const int rows = static_cast<int>(image.size());
  const int columns = static_cast<int>(image[0].size());
  // The sizes go in as columns, rows, images, while the result is indexed the other way round,
  // [image][row][column].
  s.lifetimeImages = Allocate3D(columns, rows, 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) s.lifetimeImages[0][r][c] = image[r][c];
  }
  s.lifetimeColumnCount = columns;
  s.lifetimeRowCount = rows;
  s.lifetimeImageCount = 1;
  s.lifetimeLoaded = true;
}

// A pixel of 250 um is 0.025 cm, so two pixels span the 500 um width of the cell.
const std::vector<std::string> kLifetimeFile = {
    "Bulk.Electrical.Recombination.Type = 'lifetime-file';",
    "Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 250;"};

TEST(BulkMeshPhysics, UniformLifetimeImageMatchesTheFixedLifetime) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kLifetimeFile));
  // One pixel covers half of the width; the nodes beyond it are expected to take its value as
  // well. The map keeps the unit of the image, microseconds.
  SetLifetimeImage(s, {{100.0}});
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  for (int iy = 0; iy < mesh.ny; ++iy) EXPECT_DOUBLE_EQ(mesh.lifetimeMap[0][iy], 100.0);
  // The same node with the fixed lifetime of the image: the same rate at 1e15 cm-3.
  SettingsClass fixed;
  // The reference adds the intrinsic rate to its fixed lifetime, so the match shows that an image
  // lifetime is combined with the intrinsic rate too.
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(fixed, kIntrinsicPlusFixed));
  BulkMeshClass reference;
  ASSERT_FALSE(CreateAndAssign(reference, fixed).hasErrors);
  EXPECT_NEAR(mesh.bulkLifetimeAt1e15, reference.bulkLifetimeAt1e15, 1e-9 * reference.bulkLifetimeAt1e15);
}

// Two pixels of 10 and 40 us across the 500 um width (pixel size 250 um): samples at Y = 0 and
// 250 um. Each node takes the inverse-distance mean of the reciprocals of its neighbouring
// samples (its rates), or the nearest sample.
TEST(BulkMeshPhysics, LifetimeImageIsMappedOntoTheLateralGrid) {
  // Interpolation by distance is the default; the nearest sample has to be asked for by the extra
  // settings line.
  for (const bool nearest : {false, true}) {
    SCOPED_TRACE(nearest);
    SettingsClass s;
    std::vector<std::string> lines = kLifetimeFile;
    if (nearest) lines.push_back("Bulk.Electrical.Recombination.LifetimeFile.InterpNearest = 1;");
    ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, lines));
    SetLifetimeImage(s, {{10.0, 40.0}});
    BulkMeshClass mesh;
    const ErrorClass result = CreateAndAssign(mesh, s);
    ASSERT_FALSE(result.hasErrors) << FirstError(result);
    // Makes sure that there are several nodes to compare across the two pixels.
    ASSERT_GT(mesh.ny, 4);
    const double h = 0.025;
    // Mesh Z is not meshed (node at 0, extent 1): every sample lies 0.5 - h/2 off in Z.
    const double dz = 0.5 - h / 2.0;
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const double yNode = mesh.y[iy];
      double expected = 0.0;
      // From the last sample on the value is 40, with no blending. Just before it the distance
      // mean is still near 16, so the expected map jumps at Y = 0.025 cm.
      if (yNode >= h) {
        expected = 40.0;  // beyond the last sample: clamped to it
      } else if (nearest) {
        expected = yNode < h / 2.0 ? 10.0 : 40.0;
      } else {
        // Midway both distances are equal and the mean is 2 / (1/10 + 1/40) = 16 us. Even at Y =
        // 0, right at the first sample, it is about 15.99 and not 10, because the offset in Z
        // outweighs that in Y.
        const double d1 = std::fmax(std::hypot(yNode, dz), 1e-20);
        const double d2 = std::fmax(std::hypot(yNode - h, dz), 1e-20);
        expected = (1.0 / d1 + 1.0 / d2) / (1.0 / (10.0 * d1) + 1.0 / (40.0 * d2));
      }
      EXPECT_NEAR(mesh.lifetimeMap[0][iy], expected, 1e-9 * expected) << "at Y = " << yNode;
    }
  }
}

TEST(BulkMeshPhysics, LifetimeInterpolationSwitchMustBeAValidSwitch) {
  // The value is pasted into the settings line as it stands, so the inner quotes of 'yes' make it
  // a string there.
  struct Case {
    const char* value;
    const char* error;
  };
  const std::string key = "Bulk.Electrical.Recombination.LifetimeFile.InterpNearest";
  const Case cases[] = {
      {"2", "parameter Bulk.Electrical.Recombination.LifetimeFile.InterpNearest must be 1 or 0"},
      {"'yes'",
       "parameter Bulk.Electrical.Recombination.LifetimeFile.InterpNearest requires a scalar (single "
       "numerical value) assignment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SettingsClass s;
    std::vector<std::string> lines = kLifetimeFile;
    lines.push_back(key + " = " + c.value + ";");
    ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, lines));
    SetLifetimeImage(s, {{10.0, 40.0}});
    BulkMeshClass mesh;
    // Only the cell is created: the switch has to be refused in this step, before any physics is
    // assigned.
    EXPECT_EQ(FirstError(mesh.CreateCell(s)), c.error);
  }
}

// Three images give every lateral node a lifetime curve over the injection level; a curve that can
// not be built would leave the nodes a lifetime of 0 instead of an error.
TEST(BulkMeshPhysics, LifetimeCurveThatCanNotBeBuiltIsReported) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kLifetimeFile));
  s.lifetimeImages = Allocate3D(1, 1, 3);
  for (int k = 0; k < 3; ++k) s.lifetimeImages[k][0][0] = 100.0;
  s.lifetimeColumnCount = 1;
  s.lifetimeRowCount = 1;
  s.lifetimeImageCount = 3;
  // One generation rate per image. The injection level is rate times lifetime, so 100 us at 1e18,
  // 1e19 and 1e20 give rising levels of 1e14, 1e15 and 1e16 cm-3.
  s.lifetimeGenerationRates = {1e18, 1e19, 1e20};
  s.lifetimeLoaded = true;
  BulkMeshClass built;
  const ErrorClass result = CreateAndAssign(built, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  EXPECT_TRUE(built.lifetimeCurves[0][0].Built());
  EXPECT_GT(built.bulkLifetimeAt1e15, 0.0);

  // A second mesh is taken through the steps one by one: the creation fills the densities of the
  // curve and the assignment builds the spline from them, which leaves room to spoil a density in
  // between.
  BulkMeshClass mesh;
  ASSERT_FALSE(mesh.CreateCell(s).hasErrors);
  ASSERT_EQ(mesh.lifetimeCurveDensities[0][0].size(), 3u);
  // The size was asserted just before, so index 1 exists. A NaN in the middle of the X-values is
  // what the spline refuses, and its own message must appear inside the reported one.
  mesh.lifetimeCurveDensities[0][0][1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FirstError(mesh.AssignPhysics()),
            "the lifetime-file images give no lifetime curve over the injection level (spline: X-values must "
            "not be NaN); check Bulk.Electrical.Recombination.LifetimeFile.GenerationRate");
}

TEST(BulkMeshPhysics, LifetimeFileIsRefusedInMultiDomainRuns) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kLifetimeFile));
  SetLifetimeImage(s, {{100.0}});
  s.multiDomain = true;
  // Gives each side's list a single offset of zero, so that the lifetime file is the fault
  // reported.
  for (std::vector<double>& offsets : s.domainSideOffsets) offsets = {0.0};
  BulkMeshClass mesh;
  EXPECT_EQ(FirstError(mesh.CreateCell(s)),
            "import of a lifetime-file for bulk recombination not possible within multi-domain modeling");
}

// An ohmic 3-D bar with a conducting front skin that recombines at its west and south edges
// (A/cm); no lateral side has a skin.
void EdgeRecombinationBar(SettingsClass& s) {
  SetDomain(s, 3, 0.018, 0.02, 0.03);
  ASSERT_NO_FATAL_FAILURE(
      ParseLines(s, {"Bulk.Electrical.BackgroundDoping.SettingType = 'dopingtype-resistivity';",
                     "Bulk.Electrical.BackgroundDoping.Resistivity = 1;",
                     "Bulk.Electrical.BackgroundDoping.DopingType = 'p-type';"}));
  // The open and contacted J0 are equal, and the bar has neither contacts nor metals, so the edge
  // terms are what differs between the elements of the front.
  SkinFeatureSettings skin =
      LumpedSkin(FeatureGeometry::kFront, 1e-4, LumpedSkinElectricalSettings::kNType, 100.0, 1e-14, 1e-14);
  // Only west and south are given. The corner at the last Y and Z indices is the east and north
  // one and must stay without an edge term.
  skin.lumped.westEdgeJ02 = 2e-9;
  skin.lumped.southEdgeJ02 = 3e-9;
  skin.lumped.edgeIdeality = 1.8;
  s.skinFeatures = {skin};
}

TEST(BulkMeshPhysics, EdgeJ02IsSpreadOverTheEdgeCells) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(EdgeRecombinationBar(s));
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  // With more than two nodes a middle index is neither the first nor the last, so the middle cases
  // below really lie off the edges.
  ASSERT_GT(mesh.ny, 2);
  ASSERT_GT(mesh.nz, 2);
  // A current per edge length divided by the width of the edge cell (cm) gives a density per area.
  // Spread over that cell it adds up to the given A/cm again, whatever the width of the cell.
  const double west = 2e-9 / mesh.controlWidthY[0];
  const double south = 3e-9 / mesh.controlWidthZ[0];
  struct Case {
    int iy, iz;
    double j02;
    bool edge;
  };
  // The first corner belongs to both edges and gets the sum of their terms; elements off the two
  // edges get 0 and keep the ideality of 2.0 in place of 1.8.
  const Case cases[] = {
      {0, 0, west + south, true},
      {0, mesh.nz / 2, west, true},
      {mesh.ny / 2, 0, south, true},
      {mesh.ny / 2, mesh.nz / 2, 0.0, false},
      {mesh.ny - 1, mesh.nz - 1, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iy) + ", " + std::to_string(c.iz));
    const BoundaryElement& e = mesh.front.plane[c.iz][c.iy];
    // The tolerance is scaled by the west term and not by the expected value, which is 0 for some
    // cases.
    EXPECT_NEAR(e.j02, c.j02, 1e-12 * west);
    EXPECT_EQ(e.hasEdgeJ02, c.edge);
    EXPECT_DOUBLE_EQ(e.edgeIdeality, c.edge ? 1.8 : 2.0);
  }
  // Neither lateral side carries a skin of opposite type at the edge.
  const std::string warnings = AllWarnings(result);
  EXPECT_NE(warnings.find(
                "when defining an edge-J02 at the front - west edge, for numerical reasons at the west edge "
                "a skin with opposite conduction type to the front skin should be defined (you may set "
                "Rsheet very high to model a non-conductive skin)"),
            std::string::npos);
  EXPECT_NE(warnings.find("at the front - south edge"), std::string::npos);
  // The east edge has no J02, so the missing skin on that side gives no warning.
  EXPECT_EQ(warnings.find("at the front - east edge"), std::string::npos);
  // A second assignment (after a remesh) gives the same edge terms, not twice them.
  ASSERT_FALSE(mesh.AssignPhysics().hasErrors);
  EXPECT_NEAR(mesh.front.plane[0][0].j02, west + south, 1e-12 * west);
}

TEST(BulkMeshPhysics, EdgeJ02NeedsAConductingSkin) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(EdgeRecombinationBar(s));
  // The edge values stay in the settings; switching off the sheet resistance alone must bring the
  // error.
  s.skinFeatures[0].lumped.rsheetEnable = false;
  BulkMeshClass mesh;
  EXPECT_EQ(FirstError(CreateAndAssign(mesh, s)),
            "for an edge-J02 definition the sheet resistance of the respective skin must be enabled");
}

// Two lifetime images taken at two generation rates, made forward from known electron and hole
// lifetimes of a mid-gap level: at each injection level the generation balances the intrinsic
// rate plus n p / (taup n + taun p). The assignment must give the two lifetimes back.
TEST(BulkMeshPhysics, TwoLifetimeImagesGiveBackTheElectronAndHoleLifetimes) {
  SettingsClass reference;
  ASSERT_NO_FATAL_FAILURE(
      TwoDimensionalCell(reference, {"Bulk.Electrical.Recombination.Type = 'intrinsic';"}));
  BulkMeshClass intrinsic;
  ASSERT_FALSE(CreateAndAssign(intrinsic, reference).hasErrors);
  // A copy of the node, so that the injection levels set below do not touch the mesh it came from.
  NodeState node = intrinsic.bulkNode;
  // In the 1e16 cm-3 p-type bulk the lifetime of this level is tauN + tauP n/p. That is about 1000
  // us at 1e13 cm-3 and 1027 us at 1e15 cm-3, so tauP shows only in the small difference between
  // the two images.
  const double tauN = 1e-3;
  const double tauP = 3e-4;
  const double levels[2] = {1e13, 1e15};
  double rates[2] = {0.0, 0.0};
  double imageUs[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    const double n = node.eqElectronConcentration + levels[k];
    const double p = node.eqHoleConcentration + levels[k];
    // The densities and their product must be in place before UpdateRecombination, which works out
    // the Auger and radiative rates from the node's state.
    node.quantities.deltan = levels[k];
    node.quantities.electronConcentration = n;
    node.quantities.holeConcentration = p;
    node.quantities.npProduct = n * p;
    node.UpdateRecombination();
    rates[k] = node.recombination.auger + node.recombination.radiative + n * p / (tauP * n + tauN * p);
    // Steady state: lifetime = injection level / generation rate, with 1e6 for microseconds. The
    // mesh can get the level back as the product of image and rate, which is why the same rates
    // are passed on below.
    imageUs[k] = levels[k] / rates[k] * 1e6;
  }
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kLifetimeFile));
  s.lifetimeImages = Allocate3D(1, 1, 2);
  s.lifetimeImages[0][0][0] = imageUs[0];
  s.lifetimeImages[1][0][0] = imageUs[1];
  s.lifetimeColumnCount = 1;
  s.lifetimeRowCount = 1;
  s.lifetimeImageCount = 2;
  // The order of the rates must follow that of the images, as each pair stands for one injection
  // level.
  s.lifetimeGenerationRates = {rates[0], rates[1]};
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  // The step of ny - 1 visits the first and the last node only. It needs ny above 1, as a step of
  // 0 would never end the loop.
  for (int iy = 0; iy < mesh.ny; iy += mesh.ny - 1) {
    EXPECT_NEAR(mesh.electronLifetimeMap[0][iy], tauN, 1e-6 * tauN);
    EXPECT_NEAR(mesh.holeLifetimeMap[0][iy], tauP, 1e-6 * tauP);
  }
  // The node's mode for separate electron and hole lifetimes, as two images give them.
  EXPECT_EQ(mesh.bulkNode.lifetimeMode, 2);
  EXPECT_GT(mesh.bulkLifetimeAt1e15, 0.0);
}

// Images at equal injection levels leave the two balances dependent: both carriers get the one
// effective lifetime instead of a division by zero.
TEST(BulkMeshPhysics, TwoImagesAtOneInjectionLevelStayFinite) {
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(TwoDimensionalCell(s, kLifetimeFile));
  s.lifetimeImages = Allocate3D(1, 1, 2);
  s.lifetimeImages[0][0][0] = 100.0;
  s.lifetimeImages[1][0][0] = 100.0;
  s.lifetimeColumnCount = 1;
  s.lifetimeRowCount = 1;
  s.lifetimeImageCount = 2;
  // Equal rates and equal lifetimes put both images at 1e19 * 100e-6 = 1e15 cm-3, so the two
  // balances are one and the same equation and can not fix two unknowns.
  s.lifetimeGenerationRates = {1e19, 1e19};
  BulkMeshClass mesh;
  const ErrorClass result = CreateAndAssign(mesh, s);
  ASSERT_FALSE(result.hasErrors) << FirstError(result);
  EXPECT_TRUE(std::isfinite(mesh.electronLifetimeMap[0][0]));
  EXPECT_TRUE(std::isfinite(mesh.holeLifetimeMap[0][0]));
  // Being finite is not enough: both carriers must hold the same lifetime.
  EXPECT_DOUBLE_EQ(mesh.electronLifetimeMap[0][0], mesh.holeLifetimeMap[0][0]);
  EXPECT_TRUE(std::isfinite(mesh.bulkLifetimeAt1e15));
}

}  // namespace
