// The sweep definition and the sweep points: which keys define the groups, the errors of a
// malformed definition, the values each point writes into the map in the driver's visiting
// order, and the model description rebuilt at every point with the inputs loaded at start-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "settings/H5TestFiles.h"
#include "settings/LitDeviceFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// The sweep lines of `lines` read by ReadSweepSettings alone.
ErrorClass ReadSweep(SettingsClass& s, const std::vector<std::string>& lines) {
  // The lines must be parsed first, because the reader takes its keys from the settings they leave
  // in s.
  ParseLines(s, lines);
  return s.ReadSweepSettings();
}

// With the sweep off, both value counts are 1 rather than 0, so a loop over iB and iA like the one
// further down still runs exactly once. The group keys are skipped: the case that sets
// Sweep.NGroups to a text reports no error.
TEST(ReadSweep, WithoutASweepOnlyTheParallelTypeIsRead) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    // -1 here means that the reader refused the input and left the field at its preset value.
    std::int32_t parallelType;
    std::string error;
  };
  // The parallel type is matched with its case: 'mesh' gives 0, while 'Mesh' is refused. Without
  // the key the result is 3, the same as for 'auto'. The malformed switch ends the read before
  // that default is set, so its case expects -1 and not 3.
  const Case cases[] = {
      {"nothing set", {}, 3, ""},
      {"switched off, sweep keys not read",
       {"Solver.Sweep.Enable = 0;", "Sweep.NGroups = 'x';", "Solver.Sweep.InitPrevious = 'x';"},
       3,
       ""},
      {"mesh", {"Solver.ParallelType = 'mesh';"}, 0, ""},
      {"sweep", {"Solver.ParallelType = 'sweep';"}, 1, ""},
      {"auto", {"Solver.ParallelType = 'auto';"}, 3, ""},
      {"solver", {"Solver.ParallelType = 'solver';"}, -1, "the 'solver' parallel type is not yet supported"},
      {"another text",
       {"Solver.ParallelType = 'Mesh';"},
       -1,
       "invalid setting 'Mesh' for Solver.ParallelType"},
      {"a number",
       {"Solver.ParallelType = 1;"},
       -1,
       "parameter Solver.ParallelType requires a string assignment"},
      {"a malformed switch",
       {"Solver.Sweep.Enable = 2;"},
       -1,
       "parameter Solver.Sweep.Enable must be 1 or 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // No accepted case yields -1, so finding it afterwards proves that the field was not written.
    s.parallelType = -1;
    const ErrorClass status = ReadSweep(s, c.lines);
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(s.parallelType, c.parallelType);
    EXPECT_FALSE(s.sweepEnabled);
    EXPECT_EQ(s.sweepValueCount[0], 1);
    EXPECT_EQ(s.sweepValueCount[1], 1);
  }
}

TEST(ReadSweep, GroupsAndTheirParameters) {
  SettingsClass s;
  // Keys count from 1 and the tables from 0: GroupA(2) lands in sweepParameterNames[0][1], where
  // the first index is 0 for group A and 1 for group B.
  ErrorClass status =
      ReadSweep(s, {"Solver.Sweep.Enable = 1;", "Solver.Sweep.InitPrevious = 1;", "Sweep.NGroups = 2;",
                    "Sweep.GroupA(1).Parameter = 'Domain.Wz';", "Sweep.GroupA(1).Values = [100 150 200];",
                    "Sweep.GroupA(2).Parameter = 'Thermal. T ';", "Sweep.GroupA(2).Values = [1 2 3];",
                    // The numbering stops at the first gap.
                    "Sweep.GroupA(4).Parameter = 'x';", "Sweep.GroupA(4).Values = [1];",
                    "Sweep.GroupB(1).Parameter = 'y';", "Sweep.GroupB(1).Values = [5 6];"});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_TRUE(s.sweepEnabled);
  EXPECT_TRUE(s.sweepInitPrevious);
  EXPECT_EQ(s.sweepGroupCount, 2);
  // GroupA(4) is passed over since there is no GroupA(3). Had it been read, its one value against
  // the three of the others would have been an error.
  EXPECT_EQ(s.sweepParameterCount[0], 2);
  EXPECT_EQ(s.sweepParameterCount[1], 1);
  EXPECT_EQ(s.sweepValueCount[0], 3);
  EXPECT_EQ(s.sweepValueCount[1], 2);
  EXPECT_EQ(s.sweepParameterNames[0][0], "Domain.Wz");
  // The name is kept exactly as written between the quotes.
  EXPECT_EQ(s.sweepParameterNames[0][1], "Thermal. T ");
  // The slot after the last parameter read stays empty, so nothing of GroupA(4) was stored there.
  EXPECT_EQ(s.sweepParameterNames[0][2], "");
  EXPECT_EQ(s.sweepParameterNames[1][0], "y");
  EXPECT_EQ(s.sweepValues[0][0], (std::vector<double>{100, 150, 200}));
  EXPECT_EQ(s.sweepValues[1][0], (std::vector<double>{5, 6}));
  EXPECT_EQ(s.parallelType, 3);

  // With one group, group B keys are not read and B has one value.
  SettingsClass one;
  // The number given as GroupB(1).Parameter would raise the error for a missing string assignment
  // if it were read, so a clean status shows that group B was skipped.
  status =
      ReadSweep(one, {"Solver.Sweep.Enable = 1;", "Sweep.NGroups = 1;", "Sweep.GroupA(1).Parameter = 'a';",
                      "Sweep.GroupA(1).Values = [1 2];", "Sweep.GroupB(1).Parameter = 5;"});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_FALSE(one.sweepInitPrevious);
  EXPECT_EQ(one.sweepValueCount[0], 2);
  EXPECT_EQ(one.sweepValueCount[1], 1);
  EXPECT_EQ(one.sweepParameterCount[1], 0);
}

// Each case departs from a valid definition in one place and expects exactly that one error, so a
// fault must not trigger follow-up messages.
TEST(ReadSweep, MalformedDefinitions) {
  // Together with Sweep.NGroups = 1, these three lines form the smallest complete definition, to
  // which the cases add or from which they leave out a line.
  const std::string on = "Solver.Sweep.Enable = 1;";
  const std::string a1 = "Sweep.GroupA(1).Parameter = 'a';";
  const std::string a1Values = "Sweep.GroupA(1).Values = [1 2];";
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
  };
  // A vector needs its brackets: Values = 1 is refused as a scalar, whereas [1] passes as a vector
  // of length one and fails only when its length differs from that of its neighbour. Lengths are
  // compared within a group, so A and B may differ, as 3 and 2 do in the test above.
  const Case cases[] = {
      {"no group count", {on, a1, a1Values}, "setting for required parameter 'Sweep.NGroups' not found"},
      {"three groups", {on, "Sweep.NGroups = 3;", a1, a1Values}, "Sweep.NGroups must be at maximum 2"},
      {"no group A", {on, "Sweep.NGroups = 1;"}, "missing settings for Sweep.GroupA(..."},
      {"group A begins at 2",
       {on, "Sweep.NGroups = 1;", "Sweep.GroupA(2).Parameter = 'a';", "Sweep.GroupA(2).Values = [1];"},
       "missing settings for Sweep.GroupA(..."},
      {"no values",
       {on, "Sweep.NGroups = 1;", a1},
       "setting for required parameter 'Sweep.GroupA(1).Values' not found"},
      {"values that are one number",
       {on, "Sweep.NGroups = 1;", a1, "Sweep.GroupA(1).Values = 1;"},
       "parameter Sweep.GroupA(1).Values requires a vector assignment"},
      {"a parameter that is a number",
       {on, "Sweep.NGroups = 1;", "Sweep.GroupA(1).Parameter = 1;"},
       "parameter Sweep.GroupA(1).Parameter requires a string assignment"},
      {"unequal values in A",
       {on, "Sweep.NGroups = 1;", a1, a1Values, "Sweep.GroupA(2).Parameter = 'b';",
        "Sweep.GroupA(2).Values = [1];"},
       "number of sweep values within Sweep.GroupA are not equal"},
      {"no group B", {on, "Sweep.NGroups = 2;", a1, a1Values}, "missing settings for Sweep.GroupB(..."},
      {"unequal values in B",
       {on, "Sweep.NGroups = 2;", a1, a1Values, "Sweep.GroupB(1).Parameter = 'b';",
        "Sweep.GroupB(1).Values = [1];", "Sweep.GroupB(2).Parameter = 'c';",
        "Sweep.GroupB(2).Values = [1 2];"},
       "number of sweep values within Sweep.GroupB are not equal"},
      {"the parallel type after the groups",
       {on, "Sweep.NGroups = 1;", a1, a1Values, "Solver.ParallelType = 'x';"},
       "invalid setting 'x' for Solver.ParallelType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    const ErrorClass status = ReadSweep(s, c.lines);
    EXPECT_EQ(status.nErrors, 1);
    EXPECT_EQ(FirstError(status), c.error);
  }
}

// The tables hold 200 parameters per group; a 201st is refused rather than written past them.
TEST(ReadSweep, AtMostTwoHundredParametersPerGroup) {
  // Both sides of the limit are tried: 200 fills the table to its last slot and 201 is the first
  // count refused.
  for (const int count : {200, 201}) {
    SCOPED_TRACE(count);
    SettingsClass s;
    std::vector<std::string> lines = {"Solver.Sweep.Enable = 1;", "Sweep.NGroups = 1;"};
    // The numbers run from 1 without a gap, as the reader would otherwise stop early and not reach
    // the limit. Two values for each parameter keep the check for equal lengths satisfied.
    for (int n = 1; n <= count; ++n) {
      const std::string group = "Sweep.GroupA(" + std::to_string(n) + ")";
      lines.push_back(group + ".Parameter = 'p" + std::to_string(n) + "';");
      lines.push_back(group + ".Values = [1 2];");
    }
    const ErrorClass status = ReadSweep(s, lines);
    if (count == 200) {
      ASSERT_FALSE(status.hasErrors) << status.errors[0];
      EXPECT_EQ(s.sweepParameterCount[0], 200);
      // Parameter 200 sits at index 199, the last one of the table.
      EXPECT_EQ(s.sweepParameterNames[0][199], "p200");
    } else {
      EXPECT_EQ(FirstError(status), "too many sweep parameters within Sweep.GroupA (at most 200)");
    }
  }
}

// The lit cell with its input files, read with a sweep definition added.
class SweepPointTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so a test may delete the input files without
  // affecting the next one.
  void SetUp() override { WriteLitDeviceInputs(dir_); }

  // Switches the sweep on after the lines of the lit cell and appends the caller's lines, so that
  // a test lists just its group keys and whatever else it needs in the map.
  ErrorClass Read(SettingsClass& s, const std::vector<std::string>& sweep) const {
    std::vector<std::string> lines = LitDeviceLines();
    lines.push_back("Solver.Sweep.Enable = 1;");
    lines.insert(lines.end(), sweep.begin(), sweep.end());
    return ReadLitDevice(s, dir_, lines);
  }

  ScratchDirectory dir_;
};

// Two groups, three values in A and two in B: six points, B outer and A inner, each writing its
// values into the map and rebuilding the features with the maps of start-up.
TEST_F(SweepPointTest, TwoGroupsVisitTheGridAndRebuildTheFeatures) {
  SettingsClass s;
  ErrorClass status =
      Read(s, {"Sweep.NGroups = 2;", "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
               "Sweep.GroupA(1).Values = [100 150 200];", "Sweep.GroupA(2).Parameter = 'Domain.Wx';",
               "Sweep.GroupA(2).Values = [10 20 30];",
               "Sweep.GroupB(1).Parameter = 'MetalFeature(2).Electrical.Rsheet';",
               "Sweep.GroupB(1).Values = [0.5 0.7];"});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  ASSERT_TRUE(s.featuresAllocated);
  // The sizes are asserted, not just expected, because the lines below index into these vectors.
  ASSERT_EQ(s.metalFeatures.size(), 2u);
  ASSERT_EQ(s.skinFeatures.size(), 1u);
  // This map and the two vectors below are copies taken before the first point. SetSweepPoint
  // rebuilds the features, so a reference into s would be compared with itself or be left
  // dangling.
  const std::vector<double> metalMap = Values(s.metalFeatures[0].rsheetData);
  EXPECT_EQ(metalMap, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // The collection efficiency was given over wavelength and is now over alpha(300 K) of silicon,
  // which falls with the wavelength: 400, 800 and 1000 nm lie near 1e5, 1e3 and 60 per cm.
  const std::vector<double> etaX = s.skinFeatures[0].lumped.etaColl.x;
  ASSERT_EQ(etaX.size(), 3u);
  EXPECT_GT(etaX[0], 1e4);
  EXPECT_LT(etaX[2], 100.0);
  const std::vector<double> spectrum = s.opticalSettings.frontSpectrum.y;
  EXPECT_GT(spectrum.size(), 100u);
  // Nothing is read from the files again.
  std::filesystem::remove_all(dir_.Dir());

  // The widths are the swept values times 1e-4, so 100 in the map becomes 0.0100 cm. The sheet
  // resistance arrives unscaled.
  struct Point {
    int iA;
    int iB;
    double wz;  // cm
    double wx;  // cm
    double rsheet;
  };
  // Parameters of one group advance together: iA = 1 picks 150 and 20 at once. The grid therefore
  // has 3 x 2 = 6 points and not 3 x 3 x 2 = 18.
  const Point expected[] = {{0, 0, 0.0100, 0.0010, 0.5}, {1, 0, 0.0150, 0.0020, 0.5},
                            {2, 0, 0.0200, 0.0030, 0.5}, {0, 1, 0.0100, 0.0010, 0.7},
                            {1, 1, 0.0150, 0.0020, 0.7}, {2, 1, 0.0200, 0.0030, 0.7}};
  std::size_t number = 0;
  for (int iB = 0; iB < s.sweepValueCount[1]; ++iB) {
    for (int iA = 0; iA < s.sweepValueCount[0]; ++iA, ++number) {
      SCOPED_TRACE(number);
      // Guards the access to expected below if the grid turns out larger than the table.
      ASSERT_LT(number, std::size(expected));
      const Point& p = expected[number];
      // The running number of a point follows from its indices: (1, 1) gives 1 + 1 * 3 = 4, the
      // fifth row of the table.
      EXPECT_EQ(iA + iB * s.sweepValueCount[0], static_cast<int>(number));
      EXPECT_EQ(iA, p.iA);
      EXPECT_EQ(iB, p.iB);
      status = s.SetSweepPoint(iA, iB);
      ASSERT_FALSE(status.hasErrors) << status.errors[0];
      EXPECT_TRUE(s.featuresAllocated);
      // The point stores a single number under the key, not the vector of the group.
      EXPECT_EQ(s.settings["Domain.Wz"].kind, SettingValueClass::kNumber);
      EXPECT_NEAR(s.wz, p.wz, 1e-15);
      EXPECT_NEAR(s.wx, p.wx, 1e-15);
      ASSERT_EQ(s.metalFeatures.size(), 2u);
      EXPECT_EQ(s.metalFeatures[1].rsheet, p.rsheet);
      // Every point computes with the maps of start-up.
      EXPECT_EQ(Values(s.metalFeatures[0].rsheetData), metalMap);
      // Values gives a flat list, so the row length is checked on its own to tell two rows of
      // three from another shape of the same six numbers.
      EXPECT_EQ(s.metalFeatures[0].rsheetData.RowLength(), 3);
      ASSERT_EQ(s.skinFeatures.size(), 1u);
      EXPECT_EQ(Values(s.skinFeatures[0].lumped.rsheetData), (std::vector<double>{100, 200}));
      EXPECT_EQ(Values(s.skinFeatures[0].lumped.j0Data), (std::vector<double>{1e-13, 2e-13}));
      // Exact equality matters here: the axis was already converted from wavelength to absorption
      // at start-up, and a second conversion during a rebuild would treat those absorption values
      // as wavelengths.
      EXPECT_EQ(s.skinFeatures[0].lumped.etaColl.x, etaX);
      EXPECT_EQ(s.skinFeatures[0].lumped.etaColl.y, (std::vector<double>{0.9, 0.8, 0.5}));
      EXPECT_EQ(s.opticalSettings.frontSpectrum.y, spectrum);
      EXPECT_EQ(s.opticalSettings.frontZ.xType, 1);
      EXPECT_EQ(s.opticalSettings.frontZ.x, (std::vector<double>{1, 1e4}));
    }
  }
  // The assertion inside the loop catches too many points; this one catches too few.
  EXPECT_EQ(number, std::size(expected));
}

TEST_F(SweepPointTest, OneGroupAndValuesThatStayInTheMap) {
  SettingsClass s;
  // DetailedSkinOutput is set to 0 so that the map holds the key, which a sweep parameter needs.
  ErrorClass status =
      Read(s, {"Sweep.NGroups = 1;", "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
               "Sweep.GroupA(1).Values = [120 140];",
               "Sweep.GroupA(2).Parameter = 'Solver.Electrical.DetailedSkinOutput';",
               "Sweep.GroupA(2).Values = [1 0];", "Solver.Electrical.DetailedSkinOutput = 0;"});
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(s.sweepValueCount[1], 1);
  // The second point is set before the first, which shows that points do not depend on the
  // visiting order. The switch goes to 0 here and then back to 1, so both directions are seen.
  status = s.SetSweepPoint(1, 0);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_NEAR(s.wz, 0.014, 1e-15);
  // A switch read only with the optional getter can be swept.
  EXPECT_FALSE(s.detailedSkinOutput);
  status = s.SetSweepPoint(0, 0);
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_NEAR(s.wz, 0.012, 1e-15);
  EXPECT_TRUE(s.detailedSkinOutput);

  // Valid indices are 0 and 1 for iA and 0 alone for iB. The pairs lie just past the end of A,
  // below zero, and just past the single value of B.
  for (const auto& [iA, iB] : std::vector<std::pair<int, int>>{{2, 0}, {-1, 0}, {0, 1}}) {
    SCOPED_TRACE(std::to_string(iA) + ", " + std::to_string(iB));
    EXPECT_EQ(FirstError(s.SetSweepPoint(iA, iB)), "internal: sweep point (" + std::to_string(iA) + ", " +
                                                       std::to_string(iB) + ") lies outside the sweep grid");
  }
}

// Parameters are checked at the first point, not at start-up.
TEST_F(SweepPointTest, ParametersTheMapDoesNotHoldOrThatAreSwitches) {
  struct Case {
    const char* why;
    std::string parameter;
    std::string error;
  };
  // InitPrevious is set to 1 in the lines of all cases, so the last case is refused for being a
  // switch and not for being absent from the map.
  const Case cases[] = {
      {"not set", "Domain.Wy", "invalid sweep parameter name 'Domain.Wy'"},
      {"white space is part of the name", "Domain. Wz", "invalid sweep parameter name 'Domain. Wz'"},
      // The reader of the electrical model requires this switch when it is set.
      {"a required switch", "Solver.Electrical.InitPrevious",
       "switch settings ('1' or '0') can not be a sweep parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    ErrorClass status =
        Read(s, {"Sweep.NGroups = 1;", "Sweep.GroupA(1).Parameter = 'Domain.Wz';",
                 "Sweep.GroupA(1).Values = [120 140];", "Sweep.GroupA(2).Parameter = '" + c.parameter + "';",
                 "Sweep.GroupA(2).Values = [1 0];", "Solver.Electrical.InitPrevious = 1;"});
    // Start-up accepts the definition even with an unusable name; the error appears with
    // SetSweepPoint below.
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    status = s.SetSweepPoint(0, 0);
    EXPECT_EQ(status.nErrors, 1);
    EXPECT_EQ(FirstError(status), c.error);
  }
}

}  // namespace
