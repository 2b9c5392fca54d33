/*
 * Checks how SettingsClass::ReadProbes turns parsed "Probe(n).Key = value;" lines into its probe
 * list, its enabled flag, and errors or warnings. A typical test sets the domain first, feeds text
 * through ParseLines, calls ReadProbes, and then inspects both the returned ErrorClass and the
 * fields left on the settings object. Positions are written in micrometres and expected back
 * multiplied by 1e-4, the same factor that scales the domain widths. Helpers build the input
 * lines, so a test spells out by hand just the keys that are unusual for its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

// The keys of one complete probe; positions in micrometres.
std::vector<std::string> Probe(int id, const std::string& name, const std::string& plane, double xUm,
                               double yUm = 0.0) {
  // std::to_string on a double writes six decimals, so 250 becomes "250.000000" in the setting
  // text.
  const std::string g = "Probe(" + std::to_string(id) + ").";
  // PositionY is written even for 2-D probes, where it defaults to 0.
  return {g + "Name = '" + name + "';", g + "Plane = '" + plane + "';",
          g + "PositionX = " + std::to_string(xUm) + ";", g + "PositionY = " + std::to_string(yUm) + ";"};
}

// Keeps the order of the groups and of the lines inside them. Taking nested vectors lets a call
// mix Probe() results with hand-written brace lists.
std::vector<std::string> Join(std::vector<std::vector<std::string>> groups) {
  std::vector<std::string> all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}

// A 2-D device 1000 um wide (3-D: and 2000 um deep along Y).
void SetDomain(SettingsClass& s, int dimensions) {
  s.deviceType = SolverSettings::kSemiconductorDevice;
  s.dimensions = dimensions;
  s.wz = 0.018;
  // 1000 um becomes 0.1, the upper limit that PositionX is held against; in 3-D the Y limit is
  // 0.2.
  s.wx = 1000 * 1e-4;
  s.wy = dimensions == 3 ? 2000 * 1e-4 : 0.0;
}

TEST(ReadProbes, NumbersSortAsNumbersAndFillTheirElements) {
  SettingsClass s;
  SetDomain(s, 2);
  // Map order puts "Probe(10)" before "Probe(2)"; the list is in numeric order.
  ParseLines(s, Join({Probe(10, "ten", "rear", 250), Probe(2, "two", "front", 500)}));
  const ErrorClass status = s.ReadProbes();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_TRUE(s.probesEnabled);
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(s.probes.size(), 2u);
  EXPECT_EQ(s.probes[0].name, "two");
  EXPECT_EQ(s.probes[0].plane, 0);
  // 500 um * 1e-4 = 0.05; probe 2 comes first although its lines were given last.
  EXPECT_DOUBLE_EQ(s.probes[0].x, 0.05);
  EXPECT_DOUBLE_EQ(s.probes[0].y, 0.0);  // PositionY is read in 3-D only
  EXPECT_EQ(s.probes[1].name, "ten");
  EXPECT_EQ(s.probes[1].plane, 1);
  EXPECT_DOUBLE_EQ(s.probes[1].x, 0.025);
  // z is 0 even for this rear probe, while the domain has wz = 0.018; the side is carried by
  // plane, 0 for front and 1 for rear.
  EXPECT_DOUBLE_EQ(s.probes[1].z, 0.0);
}

// The number is taken from "Probe(" wherever it stands in the key. "X(7).Probe(3).Note" therefore
// belongs to probe 3, not 7, and the two extra keys add no second element.
TEST(ReadProbes, KeysThatMentionAProbeElsewhereCountUnderTheProbesNumber) {
  SettingsClass s;
  SetDomain(s, 3);
  ParseLines(s, Join({Probe(3, "p", "front", 10, 20),
                      {"Output.Probe(3).Comment = 'x';", "X(7).Probe(3).Note = 1;"}}));
  const ErrorClass status = s.ReadProbes();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  ASSERT_EQ(s.probes.size(), 1u);
  EXPECT_DOUBLE_EQ(s.probes[0].y, 20e-4);
}

struct ProbeCase {
  const char* why;
  int dimensions;
  std::vector<std::string> lines;
  // Exact text expected from FirstError; an empty string marks a case that must be accepted.
  std::string error;
};

TEST(ReadProbes, PlacementErrors) {
  // The limits are inclusive: 1000 um gives 0.1, equal to wx, and passes, while 1001 um gives
  // 0.1001 and fails. The oversized number has eleven digits, beyond a 32-bit int's 2147483647,
  // and must be reported like a non-numeric one instead of wrapping to some other probe.
  const ProbeCase cases[] = {
      {"at the width itself", 2, Probe(1, "P1", "front", 1000), ""},
      {"one micrometre beyond the width", 2, Probe(1, "P1", "front", 1001),
       "Probe P1 is positioned outside of the solution domain"},
      {"before the domain", 2, Probe(1, "P1", "rear", -1),
       "Probe P1 is positioned outside of the solution domain"},
      {"beyond the Y width in 3-D", 3, Probe(1, "P1", "rear", 10, 2001),
       "Probe P1 is positioned outside of the solution domain"},
      {"a lateral side", 3, Probe(1, "P1", "east", 10, 10),
       "currently probes can only be placed at the front and rear side"},
      {"an unknown side", 2, Probe(1, "P1", "top", 10), "invalid setting 'top' for Probe(1).Plane"},
      {"the name is required",
       2,
       {"Probe(1).Plane = 'front';", "Probe(1).PositionX = 1;"},
       "setting for required parameter 'Probe(1).Name' not found"},
      {"a key without a probe number", 2, Join({Probe(1, "P1", "front", 10), {"Probe(x).Name = 'bad';"}}),
       "the setting 'Probe(x).Name' does not give a probe number after 'Probe('"},
      {"a probe number beyond the int range",
       2,
       {"Probe(99999999999).Name = 'big';"},
       "the setting 'Probe(99999999999).Name' does not give a probe number after 'Probe('"},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh object for each case keeps keys and probes of one row from reaching the next.
    SettingsClass s;
    SetDomain(s, c.dimensions);
    ParseLines(s, c.lines);
    EXPECT_EQ(FirstError(s.ReadProbes()), c.error);
  }
}

// The rows also fix the precedence when several conditions hold at once: multi-domain wins over
// skin, and skin wins over 1-D. The last row meets all three conditions yet expects a single
// warning.
TEST(ReadProbes, UnsupportedDomainsWarnAndKeepBlankProbes) {
  struct {
    const char* why;
    int dimensions;
    int deviceType;
    bool multiDomain;
    std::string warning;
  } const cases[] = {
      {"one dimension", 1, SolverSettings::kSemiconductorDevice, false,
       "probes are not supported for 1D simulations"},
      {"a skin", 1, SolverSettings::kSemiconductorSkin, false,
       "probes are not supported within a skin domain"},
      {"several domains come first", 1, SolverSettings::kSemiconductorSkin, true,
       "probes are not supported within a multi-domain simulation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    SetDomain(s, c.dimensions);
    // Must follow SetDomain, which would otherwise overwrite it with the semiconductor device
    // type.
    s.deviceType = c.deviceType;
    s.multiDomain = c.multiDomain;
    // The name key alone: the probes are not read, so nothing else is needed.
    ParseLines(s, {"Probe(4).Name = 'a';", "Probe(5).Name = 'b';"});
    const ErrorClass status = s.ReadProbes();
    EXPECT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_FALSE(s.probesEnabled);
    // The list is still sized from the two probe numbers found, but its elements stay unfilled, so
    // the name is blank despite the Name keys.
    ASSERT_EQ(s.probes.size(), 2u);
    EXPECT_EQ(s.probes[0].name, "");
  }
}

TEST(ReadProbes, AllocatedFeaturesKeepTheProbesOfTheirPass) {
  SettingsClass s;
  SetDomain(s, 2);
  ParseLines(s, Probe(1, "kept", "front", 10));
  ASSERT_FALSE(s.ReadProbes().hasErrors);
  // Set only after the first read, so that pass can fill the list and the next one finds it
  // frozen.
  s.featuresAllocated = true;
  ParseLines(s, Join({Probe(1, "new", "front", 20), Probe(2, "more", "front", 30)}));
  ASSERT_FALSE(s.ReadProbes().hasErrors);
  // The second pass offers a new name for probe 1 and an additional probe 2; neither is taken
  // over, and no error is raised.
  ASSERT_EQ(s.probes.size(), 1u);
  EXPECT_EQ(s.probes[0].name, "kept");
}

TEST(ReadProbes, NoProbeKeysLeaveTheFlagAlone) {
  SettingsClass s;
  // One dimension would bring a warning if any probe key were present; without keys the domain is
  // not complained about.
  SetDomain(s, 1);
  s.probesEnabled = true;  // set by an earlier pass; never cleared
  const ErrorClass status = s.ReadProbes();
  EXPECT_FALSE(status.hasErrors);
  EXPECT_FALSE(status.hasWarnings);
  EXPECT_TRUE(s.probesEnabled);
  EXPECT_TRUE(s.probes.empty());
}

}  // namespace
