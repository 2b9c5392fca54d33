/*
 * Checks how a full cell is cut down to the part that is simulated: by mirror planes for the half
 * and quarter domain types, or into weighted sub-domains for the multi-domain type. Each test
 * translates a FullCell with a few lines replaced and reads the results from the SettingsClass
 * object. Sub-domains are described by offsets, the lengths in cm cut away from each side of the
 * cell, and by weights, the share of the cell that each one represents. The cuts are only valid
 * where opposite edges are alike, so the refusals and the removal of edge recombination on mirror
 * planes are tested along with them.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "syntax/FrcCellFixture.h"

namespace {

// Side order of the offsets: front, rear, east, west, north, south.
constexpr int kEast = 2;
constexpr int kWest = 3;
constexpr int kNorth = 4;
constexpr int kSouth = 5;

// The 154000 um are the 156 mm cell less an edge distance of 1000 um on both sides. Half the
// busbar pitch is 1.56 cm, which sets the cuts in Y.
TEST(FrcCellDomains, MultiDomainCellOf156mm) {
  SettingsClass s;
  const ErrorClass status = Translate(s, FullCell("multi-domain"));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(s.multiDomain);
  EXPECT_NEAR(s.wx, 15.6, 1e-12);
  EXPECT_NEAR(s.wy, 15.6, 1e-12);
  ASSERT_EQ(s.subDomainCount, 3);
  EXPECT_EQ(s.subDomainNames, (std::vector<std::string>{"inner_domain", "edge_domain_1", "edge_domain_2"}));
  // Index 0 is the inner domain, the reference for the edge losses.
  EXPECT_EQ(s.edgeLossReferenceDomain, 0);
  // g = gcd(100, 40) = 20, W = X0 = 154000 / 20 / 2 = 3850 um, E = 1000 + 3850 = 4850 um.
  const double east[] = {7.8, 15.115, 7.8};
  // What remains of the 15.6 cm cell is the sub-domain. The inner one keeps 15.6 - 7.8 - 7.415 =
  // 0.385 cm in X, which is W, and edge_domain_1 keeps 15.6 - 15.115 = 0.485 cm, which is E. In Y,
  // edge_domain_2 keeps 15.6 - 14.04 = 1.56 cm along the south edge.
  const double west[] = {7.415, 0.0, 7.415};
  const double north[] = {7.8, 7.8, 14.04};
  const double south[] = {6.24, 6.24, 0.0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.domainSideOffsets[kEast][k], east[k], 1e-9);
    EXPECT_NEAR(s.domainSideOffsets[kWest][k], west[k], 1e-9);
    EXPECT_NEAR(s.domainSideOffsets[kNorth][k], north[k], 1e-9);
    EXPECT_NEAR(s.domainSideOffsets[kSouth][k], south[k], 1e-9);
    // Nothing is cut from the front or the rear: every sub-domain has the full thickness.
    EXPECT_EQ(s.domainSideOffsets[0][k], 0.0);
    EXPECT_EQ(s.domainSideOffsets[1][k], 0.0);
  }
  ASSERT_EQ(s.subDomainWeights.size(), 3u);
  EXPECT_NEAR(s.subDomainWeights[0], 0.7502564, 1e-7);
  EXPECT_NEAR(s.subDomainWeights[1], 0.0559615, 1e-7);
  EXPECT_NEAR(s.subDomainWeights[2], 0.1937820, 1e-7);
  // The start value must be 0.0: with a plain 0 the sum would be kept in an int and each weight
  // truncated to zero.
  EXPECT_NEAR(std::accumulate(s.subDomainWeights.begin(), s.subDomainWeights.end(), 0.0), 1.0, 1e-12);
  // The weights are the areas the sub-domains stand for: the inner domain W x BP/2 repeated over
  // the quarter cell less the edge strips.
  const double quarter = 7.8 * 7.8;
  // The corner of 1.56 x 0.485 cm belongs to both edge strips, so each edge domain gets half of
  // it. Here that is 3.0264 + 0.3783 = 3.4047 cm2 of 60.84, or 0.05596.
  EXPECT_NEAR(s.subDomainWeights[1] * quarter, (7.8 - 1.56) * 0.485 + 1.56 * 0.485 / 2, 1e-9);

  // Another translation without multi-domain leaves no sub-domains behind.
  ASSERT_FALSE(s.ParseSettingsLine("FullCellDomainType = 'full';").hasErrors);
  // Runs on the same object on purpose, so that names, offsets and the reference domain of the
  // first pass would show up if they were not reset.
  ASSERT_FALSE(s.TranslateSyntax().hasErrors);
  EXPECT_FALSE(s.multiDomain);
  EXPECT_EQ(s.subDomainCount, 0);
  EXPECT_TRUE(s.domainSideOffsets[kEast].empty());
  EXPECT_EQ(s.edgeLossReferenceDomain, -1);
}

// Shingled cells are not divided in Y, so a single edge domain is enough and the weights depend on
// X alone: 0.485 / 7.8 = 0.06218 for the edge and the rest for the inner domain. No reference
// domain for the edge losses is set.
TEST(FrcCellDomains, ShingledMultiDomainCellHasTwoSubDomains) {
  SettingsClass s;
  const ErrorClass status =
      Translate(s, FullCell("multi-domain", {"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';",
                                             "EdgeDistanceBusbar = 500;", "CellOverlap = 1000;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ASSERT_EQ(s.subDomainCount, 2);
  EXPECT_EQ(s.subDomainNames, (std::vector<std::string>{"inner_domain", "edge_domain"}));
  EXPECT_NEAR(s.subDomainWeights[0], 0.9378205, 1e-7);
  EXPECT_NEAR(s.subDomainWeights[1], 0.0621794, 1e-7);
  EXPECT_EQ(s.edgeLossReferenceDomain, -1);
  EXPECT_NEAR(s.domainSideOffsets[kEast][1], 15.115, 1e-9);
  EXPECT_EQ(s.domainSideOffsets[kNorth][0], 0.0);
}

TEST(FrcCellDomains, EdgeStepAndRefusalsOfTheSubDomainTable) {
  {
    SCOPED_TRACE("g = 60 = Nr - 1: the edge grows in steps of a whole period");
    SettingsClass s;
    ASSERT_FALSE(
        Translate(s, FullCell("multi-domain", {"FrontContactNumber = 121;", "RearContactNumber = 61;"}))
            .hasErrors);
    // gcd(120, 60) = 60, so W = 154000 / 60 / 2 = 1283.3 um and E = 1000 + 2566.7 = 3566.7 um.
    const double w = 154000.0 / 60 / 2;
    const double e = 1000 + 2 * w;  // X0 = 2 W covers the edge distance in one step
    EXPECT_NEAR(s.domainSideOffsets[kEast][1], (156000 - e) * 1e-4, 1e-9);
    EXPECT_NEAR(s.domainSideOffsets[kWest][0], (78000 - w) * 1e-4, 1e-9);
  }
  {
    SCOPED_TRACE("a full front contact: the rear pitch alone");
    SettingsClass s;
    ASSERT_FALSE(
        Translate(s, FullCell("multi-domain", {"FrontContactShape = 'full';", "FrontMetalShape = 'full';"}))
            .hasErrors);
    // The front has no contact lines to share a period with, yet the inner width is again 3850 um.
    EXPECT_NEAR(s.domainSideOffsets[kWest][0], (78000 - 3850) * 1e-4, 1e-9);
  }
  struct Case {
    Lines lines;
    const char* error;
  };
  // 15 and 10 contacts leave gcd(14, 9) = 1, so there is no shorter common period to cut out. In
  // the last case the inner area is (6000 - 3000) x (6000 - 7250) um2, which over the quarter cell
  // of 6000 x 6000 um2 gives the weight of -0.104167.
  const Case cases[] = {
      {{"FrontContactNumber = 15;", "RearContactNumber = 10;"},
       "multi-domain modeling is only sensible for non-odd front and rear contact numbers, i.e. having a "
       "reasonable "
       "large greatest common divisor of Nfront-1 and Nrear-1: (slightly) adjust front and rear contact "
       "numbers"},
      {{"RearEdgeDistanceX = 1200;"},
       "multi-domain modeling with both-side H-pattern metallization only works if 'FrontEdgeDistanceX' and "
       "'RearEdgeDistanceX' are equal"},
      {{"FrontContactShape = 'full';", "FrontMetalShape = 'full';", "RearContactNumber = 1;"},
       "multi-domain modeling needs more than one contact line on the front or the rear side: set "
       "FrontContactNumber or RearContactNumber to 2 or more"},
      // E = 3500 + 1250 * ceil(3500 / 1250) = 7250 um reaches past the centre at 6000 um.
      {{"CellSizeX = 12000;", "CellSizeY = 12000;", "BusbarNumber = 2;", "FrontEdgeDistanceX = 3500;",
        "RearEdgeDistanceX = 3500;", "FrontContactNumber = 5;", "RearContactNumber = 5;"},
       "multi-domain modeling: the sub-domain 'inner_domain' is empty or has a negative area weight "
       "(-0.104167): its "
       "edge width of 7250 um (FrontEdgeDistanceX and whole contact steps) and half busbar pitch of 3000 um "
       "must stay "
       "within half the cell (CellSizeX 12000 um, CellSizeY 12000 um); reduce FrontEdgeDistanceX or the line "
       "spacing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, FullCell("multi-domain", c.lines))), c.error);
  }
}

TEST(FrcCellDomains, SymmetryPlanesNeedEqualEdgeRecombination) {
  // Ends inside an open quote: each case appends the domain type and the closing quote.
  const std::string ns =
      "north- and south-edge recombination properties must be equal due to symmtery assumed by the '";
  const std::string ew =
      "east- and west-edge recombination properties must be equal due to symmtery assumed by the '";
  // Shingled cells are not mirrored in Y, so with these lines a difference between north and south
  // is accepted, while one between east and west is still refused.
  const Lines shingles = {"FrontMetalShape = 'shingle';", "RearMetalShape = 'shingle';",
                          "EdgeDistanceBusbar = 500;", "CellOverlap = 1000;"};
  struct Case {
    std::string type;
    Lines lines;
    std::string error;
  };
  // An empty error means that the translation must succeed. Half symmetry compares east with west,
  // the quarter and the H-pattern multi-domain types also compare north with south, and the full
  // cell compares nothing.
  const Case cases[] = {
      {"half-symmetry", {"EastEdgeSkin.Enable = 1;"}, ew + "half-symmetry' domain type"},
      {"half-symmetry", {"EastEdgeSkin.Enable = 1;", "WestEdgeSkin.Enable = 1;"}, ""},
      {"full", {"EastEdgeSkin.Enable = 1;", "NorthEdgeSkin.Enable = 1;"}, ""},
      {"quarter-symmetry",
       {"FullRearSkin.Lumped.Electrical.NorthEdgeJ02 = 1e-9;"},
       ns + "quarter-symmetry' domain type"},
      {"quarter-symmetry",
       {"FullRearSkin.Lumped.Electrical.NorthEdgeJ02 = 1e-9;",
        "FullRearSkin.Lumped.Electrical.SouthEdgeJ02 = 1e-9;"},
       ""},
      {"quarter-symmetry", {"SouthEdgeSkin.Enable = 1;"}, ns + "quarter-symmetry' domain type"},
      {"half-symmetry",
       {"FullRearSkin.Lumped.Electrical.WestEdgeJ02 = 1e-9;"},
       ew + "half-symmetry' domain type"},
      // Only the rear full-area skin is compared.
      {"half-symmetry", {"FullFrontSkin.Lumped.Electrical.EastEdgeJ02 = 1e-9;"}, ""},
      {"multi-domain",
       {"FullRearSkin.Lumped.Electrical.SouthEdgeJ02 = 1e-9;"},
       ns + "multi-domain' domain type"},
      {"multi-domain", Join(shingles, {"NorthEdgeSkin.Enable = 1;"}), ""},
      {"multi-domain", Join(shingles, {"WestEdgeSkin.Enable = 1;"}), ew + "multi-domain' domain type"},
  };
  for (const Case& c : cases) {
    // Each case needs at least one line, as back() on an empty list is undefined.
    SCOPED_TRACE(c.type + " " + c.lines.back());
    SettingsClass s;
    EXPECT_EQ(FirstError(Translate(s, FullCell(c.type, c.lines))), c.error);
  }
}

// The quarter cell keeps the west and south edges as real ones; east and north become mirror
// planes through the cell centre, where no edge loss may be counted.
TEST(FrcCellDomains, MirrorPlanesCarryNoEdgeRecombination) {
  SettingsClass s;
  // The rear values for north and south are equal because this domain type refuses them otherwise;
  // the front skin is not compared, so its edges can all differ.
  const ErrorClass status =
      Translate(s, FullCell("quarter-symmetry", {"FullFrontSkin.Lumped.Electrical.EastEdgeJ02 = 1e-9;",
                                                 "FullFrontSkin.Lumped.Electrical.WestEdgeJ02 = 2e-9;",
                                                 "FullFrontSkin.Lumped.Electrical.NorthEdgeJ02 = 3e-9;",
                                                 "FullRearSkin.Lumped.Electrical.NorthEdgeJ02 = 4e-9;",
                                                 "FullRearSkin.Lumped.Electrical.SouthEdgeJ02 = 4e-9;"}));
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  // Half of 15.6 cm in both directions.
  EXPECT_NEAR(s.wx, 7.8, 1e-12);
  EXPECT_NEAR(s.wy, 7.8, 1e-12);
  const LumpedSkinElectricalSettings& front = Named(s.skinFeatures, "full area front skin").lumped;
  // East and north are set to zero although values were given, while west and south keep theirs
  // unchanged.
  EXPECT_EQ(front.eastEdgeJ02, 0.0);
  EXPECT_EQ(front.westEdgeJ02, 2e-9);
  EXPECT_EQ(front.northEdgeJ02, 0.0);
  const LumpedSkinElectricalSettings& rear = Named(s.skinFeatures, "full area rear skin").lumped;
  EXPECT_EQ(rear.northEdgeJ02, 0.0);
  EXPECT_EQ(rear.southEdgeJ02, 4e-9);
}

}  // namespace
