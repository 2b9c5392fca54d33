/*
 * Checks that a ResultsClass record can be filled, released, refilled, copied and moved without
 * losing or sharing its arrays. FilledRecord supplies the common starting point, and the later
 * tests look up the distinctive values it plants. Releasing drops array contents and their flags
 * but keeps table entries and coordinates, so one record can serve successive points with
 * different grids. The remaining tests cover the default state, the name order of the tables and
 * access through the DomainResultsClass part.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "model/ResultsClass.h"

namespace {

// Collects the keys in iteration order without sorting them, so comparing the result with a list
// tests both the order and the absence of extra entries.
template <typename Map>
std::vector<std::string> Keys(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

// A record as a finished 1-D point leaves it: grid, one side's features, spatial fields,
// lateral maps, tables and one domain of a multi-domain run.
ResultsClass FilledRecord() {
  ResultsClass r;
  r.nz = 3;
  r.z = {0.0, 1e-4, 2e-4};
  // Three nodes have four faces, each half a step of 1e-4 away from its neighbouring nodes; JZ
  // below therefore gets four depth values where NA gets three.
  r.zFace = {-0.5e-4, 0.5e-4, 1.5e-4, 2.5e-4};
  r.name = "Cell";
  // EXPECT is used throughout this function because the ASSERT macros of GoogleTest return without
  // a value and so do not compile in a function that returns a record. Column 1 of row 0 gets skin
  // index 0, stored as 1 in skin[0][1].
  EXPECT_FALSE(r.front.SetNode(2, 2, 1, 0, 0, 1, 0, -1, -1, 100.0, 20.0).hasErrors);
  // Fills NA with 1e16, 2e16 and 3e16. These are exactly representable as doubles, so the tests
  // can compare them with plain equality.
  for (int iz = 0; iz < 3; ++iz)
    EXPECT_FALSE(r.spatial["NA"].SetValue(3, 1, 1, iz, 0, 0, 1e16 * (iz + 1), "cm-3").hasErrors);
  EXPECT_FALSE(r.spatial["JZ"].SetValue(4, 1, 1, 3, 0, 0, 35.0, "mA/cm2").hasErrors);
  // Marked only after the write has created the field; the release test relies on this 1 to see
  // that freeing resets it to 0.
  r.spatial["JZ"].faceZ = 1;
  r.lumiIntensity = Allocate2D(2, 2);
  r.lumiIntensity[1][0] = 5e15;
  r.hasLumiIntensity = true;
  // The first argument is the extent of the last, innermost index: 4 here allows [1][1][3] on the
  // next line.
  r.lumiHyperSpectral = Allocate3D(4, 2, 2);
  r.lumiHyperSpectral[1][1][3] = 2.0;
  r.hasLumiHyperSpectral = true;
  r.scalars["Voc"] = {"V", 0.7};
  r.fela["Domain: Balance"] = {"mW/cm2", 1e-9};
  r.curves["Vterm"] = {"V", {0.0, 0.5}};
  r.domains.resize(1);
  EXPECT_FALSE(r.domains[0].spatial["Generation"].SetValue(2, 1, 1, 1, 0, 0, 4e20, "cm-3s-1").hasErrors);
  return r;
}

TEST(ResultsClass, StartsEmptyWithItsLayerBlocksAtTheirDefaults) {
  // A const record rules out accidental insertion by operator[] while the defaults are being read.
  const ResultsClass r;
  EXPECT_TRUE(r.scalars.empty() && r.fela.empty() && r.cla.empty() && r.curves.empty() && r.spatial.empty());
  EXPECT_TRUE(r.domains.empty() && r.domainScalars.empty() && r.domainFELA.empty() && r.domainCLA.empty());
  EXPECT_TRUE(r.z.empty() && r.zFace.empty() && r.mapX.empty() && r.mapYFace.empty() && r.name.empty());
  const bool flags[] = {r.isMultiDomain,    r.saveMaps,          r.saveSpatial,     r.hasCurves,
                        r.exportGeometry,   r.isCollected,       r.curvesAsScatter, r.hasLumiHyperSpectral,
                        r.hasLumiIntensity, r.hasDissipatedPower};
  for (const bool flag : flags) EXPECT_FALSE(flag);
  for (const BoundaryFeatureMaps* side : {&r.front, &r.rear, &r.east, &r.west, &r.north, &r.south})
    EXPECT_FALSE(side->hasSkin || side->hasContact || side->hasMetal || side->hasPad || side->allocated);
  EXPECT_TRUE(r.lumiIntensity.Empty() && r.lumiHyperSpectral.Empty() && r.dissipatedPower.Empty());

  for (const BoundaryLayerResults* layer : {&r.frontLayer, &r.rearLayer}) {
    // The sum checks all four settings in one comparison.
    EXPECT_EQ(layer->isMIS + layer->hasElectronBarrier + layer->hasHoleBarrier + layer->isTL, 0);
    EXPECT_EQ(layer->MISthickness, 0.0);
    // The sixteen transport-layer doubles in their order.
    const TransportLayerSettings& t = layer->transportLayer;
    // The two lists are matched by position, so a new or moved field needs the same change in
    // both. The non-zero defaults are the second to fourth values and the electron affinity at
    // 1.0, and the mobility at 1e10.
    const double values[] = {
        t.thickness,           t.relPermittivity,  t.densityOfStates,      t.dopingDensity,
        t.debyeLength,         t.fermiOffset,      t.debyeFactor,          t.electronAffinity,
        t.fermiLevel,          t.mobility,         t.verticalResistance,   t.bandGap,
        t.surfaceDisplacement, t.chargeTableValue, t.conductionBandOffset, t.electronBarrier};
    const double defaults[] = {0, 1.0, 1.0, 1.0, 0, 0, 0, 1.0, 0, 1e10, 0, 0, 0, 0, 0, 0};
    // Sixteen doubles take 128 bytes on the usual platforms. Adding a field to the struct stops
    // compilation here, so that it cannot be left out of the lists unnoticed.
    static_assert(sizeof(TransportLayerSettings) == sizeof(defaults),
                  "the record holds exactly sixteen doubles");
    for (int k = 0; k < 16; ++k) EXPECT_EQ(values[k], defaults[k]) << "transport-layer value " << k + 1;
  }
}

TEST(ResultsClass, TablesIterateInNameOrderWhateverTheWritingOrder) {
  // Byte order of the names: capitals before lower case, a blank before letters.
  const std::vector<std::string> written = {
      "eta",          "Voc", "Domain: CurrentTransport", "FF", "Domain: Balance", "Jsc", "Domain:Balance",
      "taubulk(1e15)"};
  // "Domain: Balance" comes before "Domain:Balance" because after the colon a blank (32) sorts
  // below B (66). "Voc" precedes "eta" for the same reason: V (86) is below e (101).
  const std::vector<std::string> expected = {
      "Domain: Balance", "Domain: CurrentTransport", "Domain:Balance", "FF", "Jsc", "Voc", "eta",
      "taubulk(1e15)"};
  ResultsClass r;
  for (const std::string& name : written) {
    // Each table is written through operator[] in the same scrambled order, and each write touches
    // a different member, so entries come into being by assignment, by addition and by append
    // alike.
    r.scalars[name] = {"V", 1.0};
    r.fela[name].value += 2.0;
    r.cla[name].unit = "mA/cm2";
    r.curves[name].values.push_back(3.0);
    EXPECT_FALSE(r.spatial[name].SetValue(1, 1, 1, 0, 0, 0, 4.0, "V").hasErrors);
  }
  EXPECT_EQ(Keys(r.scalars), expected);
  EXPECT_EQ(Keys(r.fela), expected);
  EXPECT_EQ(Keys(r.cla), expected);
  EXPECT_EQ(Keys(r.curves), expected);
  EXPECT_EQ(Keys(r.spatial), expected);

  // Insert-or-find: a new name starts with an empty unit and 0; an existing one is found, not doubled.
  EXPECT_EQ(r.fela["eta"].value, 2.0);
  // Only the value was written for this name in the loop, so its unit must still be the empty
  // default.
  EXPECT_TRUE(r.fela["eta"].unit.empty());
  r.fela["eta"].value += 2.0;
  EXPECT_EQ(r.fela["eta"].value, 4.0);
  EXPECT_EQ(r.fela.size(), expected.size());
}

TEST(ResultsClass, ReleaseAfterSavingKeepsEntriesAndTheNextPointFillsThemAgain) {
  ResultsClass r = FilledRecord();
  r.FreeMapArrays();
  r.FreeArrays();
  // Each domain's arrays are released by their own call here; the Generation check below depends
  // on it.
  for (DomainResultsClass& d : r.domains) d.FreeArrays();

  EXPECT_TRUE(r.lumiIntensity.Empty() && r.lumiHyperSpectral.Empty());
  EXPECT_FALSE(r.hasLumiIntensity || r.hasLumiHyperSpectral || r.hasDissipatedPower);
  EXPECT_FALSE(r.front.allocated || r.front.hasSkin || r.front.hasContact);
  // Entries, units, coordinates and tables stay for the record's lifetime.
  EXPECT_EQ(Keys(r.spatial), (std::vector<std::string>{"JZ", "NA"}));
  // The key list must be compared before these lookups: operator[] would insert a missing name,
  // and the fresh entry would also report allocated as false, hiding a lost entry.
  EXPECT_FALSE(r.spatial["NA"].allocated);
  EXPECT_FALSE(r.domains[0].spatial["Generation"].allocated);
  EXPECT_EQ(r.spatial["JZ"].faceZ, 0);
  EXPECT_EQ(r.z.size(), 3u);
  EXPECT_EQ(r.name, "Cell");
  EXPECT_EQ(r.scalars["Voc"].value, 0.7);
  EXPECT_EQ(r.curves["Vterm"].values.size(), 2u);

  // A second release finds nothing to free; the next point's writes start fresh, on another grid.
  r.FreeArrays();
  r.FreeMapArrays();
  // Five depth nodes replace the earlier three, and only the last is written. Element 0 must read
  // 0, since a leftover 1e16 would mean the old contents had survived the release.
  ASSERT_FALSE(r.spatial["NA"].SetValue(5, 1, 1, 4, 0, 0, 2e16, "cm-3").hasErrors);
  EXPECT_EQ(r.spatial["NA"].nz, 5);
  EXPECT_EQ(r.spatial["NA"].values[0][0][0], 0.0);
  ASSERT_FALSE(r.front.SetNode(1, 1, 0, 0, -1, 0, 0, -1, -1, 0.0, 0.0).hasErrors);
  EXPECT_TRUE(r.front.hasContact);
  // The earlier record had a skin on this side. This write passes skin -1 and contact 0, so only
  // the contact flag may come back.
  EXPECT_FALSE(r.front.hasSkin);
  // Destruction after the release must not free anything a second time (checked under ASan).
}

TEST(ResultsClass, CopiesAreDeepAndIndependent) {
  // Kept const so that nothing below can alter it directly; any change seen in it must have come
  // through the copy. Const access is also why its tables are read with at().
  const ResultsClass original = FilledRecord();
  ResultsClass copy = original;
  ASSERT_TRUE(copy.spatial.at("NA").allocated);
  EXPECT_EQ(copy.spatial.at("NA").values[0][0][2], 3e16);
  EXPECT_EQ(copy.spatial.at("JZ").faceZ, 1);
  EXPECT_EQ(copy.front.skin[0][1], 1.0);
  EXPECT_EQ(copy.lumiIntensity[1][0], 5e15);
  EXPECT_EQ(copy.lumiHyperSpectral[1][1][3], 2.0);
  EXPECT_EQ(copy.domains.at(0).spatial.at("Generation").values[0][0][1], 4e20);

  // The copy's row pointers lead into its own blocks: writing through them leaves the original alone.
  copy.spatial["NA"].values[0][0][2] = -1.0;
  copy.front.rsheet[0][1] = -1.0;
  copy.lumiIntensity[1][0] = -1.0;
  copy.lumiHyperSpectral[1][1][3] = -1.0;
  copy.domains[0].spatial["Generation"].values[0][0][1] = -1.0;
  copy.scalars["Voc"].value = -1.0;
  EXPECT_EQ(original.spatial.at("NA").values[0][0][2], 3e16);
  EXPECT_EQ(original.front.rsheet[0][1], 100.0);
  EXPECT_EQ(original.lumiIntensity[1][0], 5e15);
  EXPECT_EQ(original.lumiHyperSpectral[1][1][3], 2.0);
  EXPECT_EQ(original.domains.at(0).spatial.at("Generation").values[0][0][1], 4e20);
  EXPECT_EQ(original.scalars.at("Voc").value, 0.7);

  // Assigning over a record with other, larger arrays replaces them completely.
  ResultsClass target;
  // The target starts with 50 x 4 x 2 = 400 values in volts and must end with exactly the 3 values
  // of the original.
  ASSERT_FALSE(target.spatial["NA"].SetValue(50, 4, 2, 49, 3, 1, 1.0, "V").hasErrors);
  target.lumiIntensity = Allocate2D(10, 10);
  target = original;
  EXPECT_EQ(target.spatial.at("NA").nz, 3);
  EXPECT_EQ(target.spatial.at("NA").values.Size(), 3u);
  EXPECT_EQ(target.spatial.at("NA").values[0][0][1], 2e16);
  EXPECT_EQ(target.lumiIntensity.Rows(), 2);
  EXPECT_EQ(target.lumiIntensity[1][0], 5e15);
}

TEST(ResultsClass, MovesKeepTheArraysInPlace) {
  ResultsClass source = FilledRecord();
  // The addresses are taken before the move. Finding the same ones afterwards shows that the
  // blocks changed owner instead of being copied; the source is not read again.
  const double* fieldData = source.spatial["NA"].values.Data();
  const double* skinData = source.front.skin.Data();
  const double* lumiData = source.lumiIntensity.Data();

  ResultsClass moved = std::move(source);
  EXPECT_EQ(moved.spatial["NA"].values.Data(), fieldData);
  EXPECT_EQ(moved.front.skin.Data(), skinData);
  EXPECT_EQ(moved.lumiIntensity.Data(), lumiData);
  // Reading through the row pointers after the move (a dangling pointer would show under ASan).
  EXPECT_EQ(moved.spatial["NA"].values[0][0][2], 3e16);
  EXPECT_EQ(moved.front.skin[0][1], 1.0);
  EXPECT_EQ(moved.lumiIntensity[1][0], 5e15);

  ResultsClass assigned;
  // Move assignment takes a different path from the move construction above, so the data are read
  // again here, including those of the nested domain.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.spatial["NA"].values[0][0][0], 1e16);
  EXPECT_EQ(assigned.domains.at(0).spatial.at("Generation").values[0][0][1], 4e20);

  // Growing the per-domain vector moves its records; their arrays must stay readable.
  assigned.domains.resize(8);
  // Checks the value and not the address, so the test holds whether the vector moves or copies its
  // records while growing.
  EXPECT_EQ(assigned.domains[0].spatial.at("Generation").values[0][0][1], 4e20);
}

TEST(ResultsClass, TheWriterReadsTheRecordThroughItsDomainPart) {
  ResultsClass r = FilledRecord();
  r.dimensions = 1;
  // Binds a reference to the base part without copying. The address comparison at the end proves
  // that both names reach the same front maps, which would fail if ResultsClass declared a second
  // front of its own.
  const DomainResultsClass& part = r;
  EXPECT_EQ(part.dimensions, 1);
  EXPECT_EQ(part.spatial.at("NA").values[0][0][0], 1e16);
  EXPECT_EQ(&part.front, &r.front);
}

}  // namespace
