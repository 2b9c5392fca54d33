/*
 * Checks the records that hold the settings of skins, contacts, metals and pads, first alone and
 * then in the arrays of a SettingsClass. The tests of single records compare members with their
 * initial values through tables. The array tests work in rounds: set the id lists, allocate, check
 * counts and fresh records, then fill the records with other values so that a leftover shows after
 * the next allocation. The id lists must be set before the allocation, because the array lengths
 * follow from them. The last test changes copies and then looks at the originals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/ContactFeatureSettings.h"
#include "settings/ContactTypeSettings.h"
#include "settings/FeatureGeometry.h"
#include "settings/LumpedSkinElectricalSettings.h"
#include "settings/MetalFeatureSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SkinFeatureSettings.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

// One member of a fresh record and the value it must start with. Every initial value is exact,
// so the comparison is exact.
struct InitialValue {
  // Shown in the trace of a failing row, since the comparison itself prints only two numbers.
  const char* member;
  double actual;
  double expected;
};

// Uses EXPECT, so one run reports each wrong member rather than stopping at the first.
void ExpectInitialValues(const std::vector<InitialValue>& table) {
  for (const InitialValue& row : table) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(row.actual, row.expected);
  }
}

// Ints and bools of the tables go in as doubles.
template <typename T>
double V(T value) {
  // The cast has to be explicit: the rows are built with braces, where an implicit conversion of a
  // non-constant int, bool or size to double is a narrowing error.
  return static_cast<double>(value);
}

// One repetition per axis means a single shape; 0 would mean no shape at all. The table gives the
// depth type as the number 1, while ExpectFreshSkin uses the name kAutoDepth, so together they
// also fix the number behind the name.
TEST(FeatureRecordsTest, GeometryStartsAsOneAutomaticDepthShapeAtTheOrigin) {
  const FeatureGeometry g;
  ExpectInitialValues({
      {"inverse", V(g.inverse), 0},
      {"sizeZ", g.sizeZ, 0},
      {"sizeX", g.sizeX, 0},
      {"sizeY", g.sizeY, 0},
      {"positionZ", g.positionZ, 0},
      {"positionX", g.positionX, 0},
      {"positionY", g.positionY, 0},
      {"repetitionsZ", V(g.repetitionsZ), 1},
      {"repetitionsX", V(g.repetitionsX), 1},
      {"repetitionsY", V(g.repetitionsY), 1},
      {"pitchZ", g.pitchZ, 0},
      {"pitchX", g.pitchX, 0},
      {"pitchY", g.pitchY, 0},
      {"depthType", V(g.depthType), 1},
      {"depthUser", g.depthUser, 0},
  });
}

// Type 1 is kOhmic, the name that ExpectAllFresh checks for. The effective mass is the one number
// here that does not start at 0.
TEST(FeatureRecordsTest, ContactTypeStartsOhmicWithUnitEffectiveMass) {
  const ContactTypeSettings t;
  ExpectInitialValues({
      {"enable", V(t.enable), 0},
      {"type", V(t.type), 1},
      {"ohmicResistivity", t.ohmicResistivity, 0},
      {"schottkyBarrier", t.schottkyBarrier, 0},
      {"tunnelBarrier", t.tunnelBarrier, 0},
      {"tunnellingProbability", t.tunnellingProbability, 0},
      {"tunnelThickness", t.tunnelThickness, 0},
      {"effectiveMass", t.effectiveMass, 1.0},
  });
}

// Model type 4 is kNotGiven, so a record that was never filled in differs from one with a chosen
// model. The sample rows add the lengths of x and y: sizes are not negative, so a sum of 0 proves
// both empty.
TEST(FeatureRecordsTest, SurfaceRecombinationStartsWithNoModelChosen) {
  const SurfaceRecombinationSettings r;
  ExpectInitialValues({
      {"modelType", V(r.modelType), 4},
      {"j0", r.j0, 0},
      {"j02", r.j02, 0},
      {"seff", r.seff, 0},
      {"j0ImageEnable", V(r.j0ImageEnable), 0},
      {"seffDeltanSpline built", V(r.seffDeltanSpline.Built()), 0},
      {"j0VSpline built", V(r.j0VSpline.Built()), 0},
      {"j0V samples", V(r.j0V.x.size() + r.j0V.y.size()), 0},
      {"seffDeltan samples", V(r.seffDeltan.x.size() + r.seffDeltan.y.size()), 0},
  });
}

// The nested records must keep their own initial values inside this one, hence the rows for model
// type 4, contact type 1 and effective mass 1.0. The edge ideality of 2.0 and the collection of
// 1.0 are the plain numbers that do not start at 0.
TEST(FeatureRecordsTest, LumpedSkinStartsNonConductingWithFullCollection) {
  const LumpedSkinElectricalSettings l;
  ExpectInitialValues({
      {"conductionType", V(l.conductionType), 3},
      {"rsheetEnable", V(l.rsheetEnable), 0},
      {"rsheetImageEnable", V(l.rsheetImageEnable), 0},
      {"j0ImageEnable", V(l.j0ImageEnable), 0},
      {"rsheetMapEnable", V(l.rsheetMapEnable), 0},
      {"rsheet", l.rsheet, 0},
      {"rsheetPixelSize", l.rsheetPixelSize, 0},
      {"j0PixelSize", l.j0PixelSize, 0},
      {"eastEdgeJ02", l.eastEdgeJ02, 0},
      {"westEdgeJ02", l.westEdgeJ02, 0},
      {"northEdgeJ02", l.northEdgeJ02, 0},
      {"southEdgeJ02", l.southEdgeJ02, 0},
      {"edgeIdeality", l.edgeIdeality, 2.0},
      {"contactedRecombination.modelType", V(l.contactedRecombination.modelType), 4},
      {"nonContactedRecombination.modelType", V(l.nonContactedRecombination.modelType), 4},
      {"verticalResistivity.enable", V(l.verticalResistivity.enable), 0},
      {"verticalResistivity.type", V(l.verticalResistivity.type), 1},
      {"verticalResistivity.effectiveMass", l.verticalResistivity.effectiveMass, 1.0},
      {"etaColl.type", V(l.etaColl.type), ProfileInput::kConst},
      {"etaColl.constant", l.etaColl.constant, 1.0},
      {"contactResistivity", l.contactResistivity, 0},
      {"rsheetData elements", V(l.rsheetData.Size()), 0},
      {"j0Data elements", V(l.j0Data.Size()), 0},
  });
  // The constant profile carries its value as a sample as well: x and y each hold the single
  // element 1.0 and are not empty.
  EXPECT_EQ(l.etaColl.x, std::vector<double>{1.0});
  EXPECT_EQ(l.etaColl.y, std::vector<double>{1.0});
  EXPECT_EQ(l.rsheetFile, "");
  EXPECT_EQ(l.j0File, "");
  EXPECT_EQ(l.rsheetGroup, "");
  EXPECT_EQ(l.j0Group, "");
}

// The luminescence values start at -1, which marks them as not given; a start at 0 could not be
// told from a real zero. Of the nested geometry and lumped records only a few members are sampled,
// as their full tables stand in the tests above.
TEST(FeatureRecordsTest, SkinStartsLumpedWithLuminescenceValuesNotGiven) {
  const SkinFeatureSettings s;
  ExpectInitialValues({
      {"electricalModel", V(s.electricalModel), 0},
      {"opticalModel", V(s.opticalModel), 0},
      {"geometry.repetitionsX", V(s.geometry.repetitionsX), 1},
      {"geometry.depthType", V(s.geometry.depthType), 1},
      {"lumped.edgeIdeality", s.lumped.edgeIdeality, 2.0},
      {"lumped.contactedRecombination.modelType", V(s.lumped.contactedRecombination.modelType), 4},
      {"text samples", V(s.text.x.size() + s.text.y.size()), 0},
      {"facetAngle", s.facetAngle, 0},
      {"luminescenceValues[0]", s.luminescenceValues[0], -1.0},
      {"luminescenceValues[1]", s.luminescenceValues[1], -1.0},
      {"luminescenceValues[2]", s.luminescenceValues[2], -1.0},
      {"luminescenceValues[3]", s.luminescenceValues[3], -1.0},
      {"luminescenceValues[4]", s.luminescenceValues[4], -1.0},
      {"luminescenceValues[5]", s.luminescenceValues[5], -1.0},
      {"multiscaleModel", V(s.multiscaleModel), 0},
      {"addRsheetEnable", V(s.addRsheetEnable), 0},
      {"addRsheet", s.addRsheet, 0},
      {"majoritySign", V(s.majoritySign), 0},
      {"grooveEnable", V(s.grooveEnable), 0},
      {"grooveRecombToOppositeSide", V(s.grooveRecombToOppositeSide), 0},
      {"grooveDepth", s.grooveDepth, 0},
  });
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.groupName, "");
}

// Samples the nested geometry and type records and checks that names, file, group and sheet
// resistance map start empty.
TEST(FeatureRecordsTest, ContactAndMetalStartEmptyWithDefaultParts) {
  const ContactFeatureSettings c;
  const MetalFeatureSettings m;
  ExpectInitialValues({
      {"contact geometry.repetitionsY", V(c.geometry.repetitionsY), 1},
      {"contact geometry.depthType", V(c.geometry.depthType), 1},
      {"contact type.type", V(c.type.type), 1},
      {"contact type.effectiveMass", c.type.effectiveMass, 1.0},
      {"contact type.ohmicResistivity", c.type.ohmicResistivity, 0},
      {"metal geometry.repetitionsZ", V(m.geometry.repetitionsZ), 1},
      {"metal polarity", V(m.polarity), 0},
      {"metal contactResistivity", m.contactResistivity, 0},
      {"metal rsheet", m.rsheet, 0},
      {"metal rsheetMapEnable", V(m.rsheetMapEnable), 0},
      {"metal shadingFraction", m.shadingFraction, 0},
      {"metal rsheetData elements", V(m.rsheetData.Size()), 0},
  });
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(m.name, "");
  EXPECT_EQ(m.rsheetFile, "");
  EXPECT_EQ(m.rsheetGroup, "");
}

// A skin as a translation and the input loading leave it: texts, built splines, profiles and
// both loaded maps, so that anything surviving a rebuild shows.
SkinFeatureSettings LoadedSkin(const std::string& name) {
  SkinFeatureSettings skin;
  skin.name = name;
  skin.groupName = "SkinFeature(1)";
  // The values set from here on differ from the initial ones on purpose; a value equal to its
  // default could not reveal a record that was kept.
  skin.electricalModel = SkinFeatureSettings::kDetailed;
  skin.geometry.depthType = FeatureGeometry::kUserDepth;
  skin.geometry.depthUser = 1e-4;
  skin.text.x = {300, 1200};
  skin.luminescenceValues[2] = 0.5;
  skin.lumped.rsheetImageEnable = true;
  skin.lumped.j0ImageEnable = true;
  skin.lumped.rsheetFile = "rsheet.h5";
  // Allocate2D takes the row length first and the number of rows second, so (3, 2) gives two rows
  // of three and [1][2] is the last element. In the same way (4, 5) gives five rows of four, with
  // [4][3] the last.
  skin.lumped.rsheetData = Allocate2D(3, 2);
  skin.lumped.rsheetData[1][2] = 120.0;
  skin.lumped.j0Data = Allocate2D(4, 5);
  skin.lumped.j0Data[4][3] = 1e-14;
  SurfaceRecombinationSettings& r = skin.lumped.contactedRecombination;
  r.modelType = SurfaceRecombinationSettings::kJ0OfV;
  r.j0V.x = {0.0, 0.3, 0.6};
  r.j0V.y = {1e-14, 2e-14, 5e-14};
  // EXPECT and not ASSERT, because the fatal macros return without a value and so can not be used
  // in a function that returns one.
  EXPECT_FALSE(ConstructSpline(r.j0VSpline, r.j0V.x, r.j0V.y).hasErrors);
  return skin;
}

// The counterpart of LoadedSkin: it looks at members which that function moves away from their
// initial values. A member newly set there needs a check here, or its survival goes unnoticed.
void ExpectFreshSkin(const SkinFeatureSettings& skin) {
  EXPECT_EQ(skin.name, "");
  EXPECT_EQ(skin.groupName, "");
  EXPECT_EQ(skin.electricalModel, SkinFeatureSettings::kLumped);
  EXPECT_EQ(skin.geometry.depthType, FeatureGeometry::kAutoDepth);
  EXPECT_EQ(skin.geometry.depthUser, 0.0);
  EXPECT_TRUE(skin.text.x.empty());
  EXPECT_EQ(skin.luminescenceValues[2], -1.0);
  EXPECT_FALSE(skin.lumped.rsheetImageEnable);
  EXPECT_FALSE(skin.lumped.j0ImageEnable);
  EXPECT_EQ(skin.lumped.rsheetFile, "");
  EXPECT_TRUE(skin.lumped.rsheetData.Empty());
  EXPECT_TRUE(skin.lumped.j0Data.Empty());
  EXPECT_EQ(skin.lumped.contactedRecombination.modelType, SurfaceRecombinationSettings::kNotGiven);
  EXPECT_TRUE(skin.lumped.contactedRecombination.j0V.x.empty());
  // The spline is stored apart from its samples, so empty samples alone do not show that it was
  // reset too.
  EXPECT_FALSE(skin.lumped.contactedRecombination.j0VSpline.Built());
}

// Serves for pads as well, which use the same record type as metals.
MetalFeatureSettings LoadedMetal(const std::string& name) {
  MetalFeatureSettings metal;
  metal.name = name;
  metal.polarity = MetalFeatureSettings::kPType;
  metal.rsheetMapEnable = true;
  metal.rsheetGroup = "/Rs";
  metal.rsheetData = Allocate2D(6, 7);
  // The last element of seven rows of six, so a write here relies on the full size of the map.
  metal.rsheetData[6][5] = 0.02;
  metal.shadingFraction = 1.0;
  return metal;
}

// Looks at the members LoadedMetal sets, with the polarity back at kNType.
void ExpectFreshMetal(const MetalFeatureSettings& metal) {
  EXPECT_EQ(metal.name, "");
  EXPECT_EQ(metal.polarity, MetalFeatureSettings::kNType);
  EXPECT_FALSE(metal.rsheetMapEnable);
  EXPECT_EQ(metal.rsheetGroup, "");
  EXPECT_TRUE(metal.rsheetData.Empty());
  EXPECT_EQ(metal.shadingFraction, 0.0);
}

// One pass of a translation: id lists as the discovery leaves them, then the arrays.
struct FeatureIds {
  // The numbers are feature ids, not positions or counts: {1, 3, 7} stands for three skins.
  std::vector<std::int32_t> skins;
  std::vector<std::int32_t> contacts;
  std::vector<std::int32_t> metals;
  std::vector<std::int32_t> pads;
};

// The ids go in first, since each allocation sizes its array by the list of its own family. The
// featuresAllocated flag is not touched here; a caller that wants it set does so itself.
void AllocateAll(SettingsClass& s, const FeatureIds& ids) {
  s.skinFeatureIds = ids.skins;
  s.contactFeatureIds = ids.contacts;
  s.metalFeatureIds = ids.metals;
  s.padFeatureIds = ids.pads;
  s.AllocateFeatures(SettingsClass::FeatureFamily::kSkin);
  s.AllocateFeatures(SettingsClass::FeatureFamily::kContact);
  s.AllocateFeatures(SettingsClass::FeatureFamily::kMetal);
  s.AllocateFeatures(SettingsClass::FeatureFamily::kPad);
}

// The counters are stored apart from the arrays, so both are checked against the id lists; either
// one could go stale alone.
void ExpectCounts(const SettingsClass& s, const FeatureIds& ids) {
  EXPECT_EQ(s.nSkinFeatures, static_cast<std::int32_t>(ids.skins.size()));
  EXPECT_EQ(s.nContactFeatures, static_cast<std::int32_t>(ids.contacts.size()));
  EXPECT_EQ(s.nMetalFeatures, static_cast<std::int32_t>(ids.metals.size()));
  EXPECT_EQ(s.nPadFeatures, static_cast<std::int32_t>(ids.pads.size()));
  EXPECT_EQ(s.skinFeatures.size(), ids.skins.size());
  EXPECT_EQ(s.contactFeatures.size(), ids.contacts.size());
  EXPECT_EQ(s.metalFeatures.size(), ids.metals.size());
  EXPECT_EQ(s.padFeatures.size(), ids.pads.size());
}

void Fill(SettingsClass& s) {
  // Each skin gets its index in its name, so a failing name check tells which old record survived.
  for (std::size_t i = 0; i < s.skinFeatures.size(); ++i)
    s.skinFeatures[i] = LoadedSkin("skin " + std::to_string(i));
  for (ContactFeatureSettings& contact : s.contactFeatures) {
    contact.name = "contact";
    contact.type.type = ContactTypeSettings::kMisSimple;
    // A value other than the initial 0, so a kept contact type shows in ExpectAllFresh.
    contact.type.ohmicResistivity = ContactTypeSettings::kNoOhmicPath;
  }
  for (MetalFeatureSettings& metal : s.metalFeatures) metal = LoadedMetal("metal");
  for (MetalFeatureSettings& pad : s.padFeatures) pad = LoadedMetal("pad");
}

// The loops pass trivially on empty arrays, so the counts have to be checked before this is
// called.
void ExpectAllFresh(const SettingsClass& s) {
  for (const SkinFeatureSettings& skin : s.skinFeatures) ExpectFreshSkin(skin);
  for (const ContactFeatureSettings& contact : s.contactFeatures) {
    EXPECT_EQ(contact.name, "");
    EXPECT_EQ(contact.type.type, ContactTypeSettings::kOhmic);
    EXPECT_EQ(contact.type.ohmicResistivity, 0.0);
  }
  for (const MetalFeatureSettings& metal : s.metalFeatures) ExpectFreshMetal(metal);
  for (const MetalFeatureSettings& pad : s.padFeatures) ExpectFreshMetal(pad);
}

// Start-up, then sweep points: each point frees the arrays and the translation rebuilds them
// from the feature numbers of its own keys. Numbers have gaps; a family may be empty, and one
// empty at one point may be populated at the next.
TEST(FeatureRecordsTest, EachPassRebuildsTheArraysFromItsIdsWithoutStaleRecords) {
  // The four passes take skins through 3, 2, 0 and 8 records and pads through 0, 1, 0 and 2, so
  // arrays shrink, empty out and grow again. The id 10 in a list of two must give two records, not
  // eleven, and the id 0 is a valid feature number.
  const std::vector<FeatureIds> passes = {
      {{1, 3, 7}, {2}, {4, 9}, {}},
      {{2, 10}, {1, 5, 6}, {}, {3}},
      {{}, {}, {}, {}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, {12}, {1, 100}, {2, 4}},
  };
  // One object serves all passes; with a new one for each pass nothing could be carried over and
  // the test would prove nothing.
  SettingsClass s;
  for (std::size_t pass = 0; pass < passes.size(); ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    AllocateAll(s, passes[pass]);
    ExpectCounts(s, passes[pass]);
    ExpectAllFresh(s);
    // Done after the check for fresh records, so that the next pass would find these values if a
    // record outlived the freeing.
    Fill(s);
    s.featuresAllocated = true;  // as a complete reading or sweep point leaves it

    s.FreeFeatures();
    EXPECT_FALSE(s.featuresAllocated);
    // An empty FeatureIds stands for zero everywhere: freeing must reset the counters as well as
    // empty the arrays.
    ExpectCounts(s, FeatureIds{});
    s.FreeFeatures();  // a second call finds nothing to free
    EXPECT_FALSE(s.featuresAllocated);
  }
}

// A translation that failed after creating its arrays leaves them with the flag clear; the next
// allocation must replace them rather than keep or add to them.
TEST(FeatureRecordsTest, AllocatingOverAnUnfreedArrayReplacesIt) {
  SettingsClass s;
  AllocateAll(s, {{1, 2, 3}, {1, 2}, {5}, {6}});
  Fill(s);
  // Confirms the starting state: the arrays are filled, yet the flag is clear, because allocating
  // alone does not set it.
  ASSERT_FALSE(s.featuresAllocated);

  // Each family changes in its own way: skins shrink from 3 to 1, contacts grow from 2 to 3,
  // metals stay at 1 and pads go from 1 to 0. The metal case matters most for the records, as an
  // array of unchanged length could keep its old contents without the counts showing it.
  const FeatureIds next = {{4}, {8, 9, 11}, {5}, {}};
  AllocateAll(s, next);
  ExpectCounts(s, next);
  ExpectAllFresh(s);
}

// The arrays are copied (a mesh keeps copies of geometries; records move when an array grows):
// a copy owns its own maps, splines and profiles.
TEST(FeatureRecordsTest, CopiesOfARecordAreDeepAndIndependent) {
  SkinFeatureSettings original = LoadedSkin("front");
  SkinFeatureSettings copy = original;
  // Four kinds of change to the copy: one map element, a whole map replaced, one profile sample
  // and a rebuilt spline. Sharing in any of these members would show in the original.
  copy.lumped.rsheetData[1][2] = 1.0;
  copy.lumped.j0Data = Allocate2D(1, 1);
  copy.lumped.contactedRecombination.j0V.y[0] = 7.0;
  ASSERT_FALSE(
      ConstructSpline(copy.lumped.contactedRecombination.j0VSpline, {0.0, 1.0}, {0.0, 1.0}).hasErrors);

  EXPECT_EQ(original.lumped.rsheetData[1][2], 120.0);
  // Still five rows of four, although the copy now holds a map of one element.
  EXPECT_EQ(original.lumped.j0Data.Rows(), 5);
  EXPECT_EQ(original.lumped.j0Data.RowLength(), 4);
  EXPECT_EQ(original.lumped.j0Data[4][3], 1e-14);
  EXPECT_EQ(original.lumped.contactedRecombination.j0V.y[0], 1e-14);
  // The original spline still interpolates its own samples: 2e-14 at 0.3 V.
  EXPECT_DOUBLE_EQ(original.lumped.contactedRecombination.j0VSpline.Evaluate(0.3), 2e-14);

  std::vector<MetalFeatureSettings> metals(1, LoadedMetal("finger"));
  // push_back has to cope with an argument from inside the same vector, even when it reallocates,
  // so passing front() is allowed. The loop leaves 21 records.
  for (int i = 0; i < 20; ++i) metals.push_back(metals.front());  // growth moves the records
  metals.back().rsheetData[6][5] = 3.0;
  // The first record was the source of the copies and [10] is another copy; both must keep 0.02
  // when only the last one is changed to 3.0.
  EXPECT_EQ(metals.front().rsheetData[6][5], 0.02);
  EXPECT_EQ(metals[10].rsheetData[6][5], 0.02);
}

}  // namespace
