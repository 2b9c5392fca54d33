/*
 * Feeds settings lines to ReadRecombination and checks the record it fills, the first error and
 * the collected warnings. ReadGroup parses the lines into a SettingsClass and then reads one group
 * over a record prepared by UsedRecord, so that leftovers of an earlier read would show. Lifetimes
 * are entered in microseconds and lengths in micrometres, and they are expected in seconds and
 * centimetres, except for the floor of the lifetime images, which stays in microseconds. The
 * temperature has to be in the settings before the read, because the default thermal velocity of a
 * defect depends on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "device/RecombinationSettings.h"
#include "device/SrhDefectSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

// Both prefixes stand without a final point, and the keys continue them with ".Type" and the like.
// The layer prefix serves the cases where it matters that the group is not the bulk, and the alias
// test.
const char* const kBulk = "Bulk.Electrical.Recombination";
const char* const kLayer = "SkinFeature(1).Detailed.Electrical.Layer(1).Recombination";

// A record that already holds a defect and a general defect, as one read earlier would leave it.
RecombinationSettings UsedRecord() {
  RecombinationSettings record;
  // The -7 is a mark. A test that still finds it after the read knows that the field was not
  // written, which a zero could not tell apart from a field that was reset.
  record.type = -7;
  record.fixedLifetime = -7.0;
  // The list, its count and the index 2 of its last entry agree with one another, so the record is
  // consistent before the read. A reader that appended without clearing would end with more than
  // three entries.
  record.defects.assign(3, SrhDefectSettings());
  record.defectCount = 3;
  record.generalDefectIndex = 2;
  record.hasGeneralDefect = true;
  return record;
}

// Status and record come back together, so a test can also check what had been written by the time
// a read failed.
struct Read {
  ErrorClass status;
  RecombinationSettings record;
};

// Works on the caller's settings because some results, such as the pixel size and the floor of the
// lifetime images, are stored there and not in the record. Whatever the test presets in the
// settings must be in place before this call.
Read ReadGroup(SettingsClass& settings, const std::vector<std::string>& lines, const char* prefix = kBulk) {
  ParseLines(settings, lines);
  Read read{ErrorClass(), UsedRecord()};
  read.status = settings.ReadRecombination(prefix, read.record);
  return read;
}

// For tests that look only at the record: the settings are local and end with the call, so nothing
// carries over from one read to the next. At the default of 300 K the thermal velocity is 2e7
// cm/s.
Read ReadGroup(const std::vector<std::string>& lines, double temperature = 300.0) {
  SettingsClass settings;
  settings.temperature = temperature;
  return ReadGroup(settings, lines);
}

// A fixed lifetime of -7 in a case means that its type does not read FixedLifetime, or that the
// read ended before storing it, as it does for the entry of -1.
TEST(ReadRecombinationTest, TypesAndTheirChannels) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
    std::string warnings;
    int type;
    double fixedLifetime;
  };
  // 100 us become 1e-4 s and 2000 us become 2e-3 s. The range is checked in the entered unit: 2e10
  // lies above the limit of 1e10, gives a warning and is still stored, as 2e4 s. An unsupported
  // type leaves the old code of -7, while a missing or negative lifetime is found after a type
  // code has been written, so the code alone does not tell that a read succeeded.
  const Case cases[] = {
      {"off", {"Bulk.Electrical.Recombination.Type = 'off';"}, "", "", RecombinationSettings::kOff, -7.0},
      {"intrinsic",
       {"Bulk.Electrical.Recombination.Type = 'intrinsic';"},
       "",
       "",
       RecombinationSettings::kIntrinsic,
       -7.0},
      {"intrinsic plus SRH without any defect",
       {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';"},
       "",
       "",
       RecombinationSettings::kIntrinsicPlusSrh,
       -7.0},
      {"a fixed lifetime of 100 us",
       {"Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
        "Bulk.Electrical.Recombination.FixedLifetime = 100;"},
       "",
       "",
       RecombinationSettings::kFixedLifetime,
       1e-4},
      {"intrinsic plus a fixed lifetime",
       {"Bulk.Electrical.Recombination.Type = 'intrinsic plus fixed-lifetime';",
        "Bulk.Electrical.Recombination.FixedLifetime = 2000;"},
       "",
       "",
       RecombinationSettings::kIntrinsicPlusFixedLifetime,
       2e-3},
      {"all reads the fixed lifetime and warns once outside its range",
       {"Bulk.Electrical.Recombination.Type = 'all';", "Bulk.Electrical.Recombination.FixedLifetime = 2e10;"},
       "",
       "Bulk.Electrical.Recombination.FixedLifetime outside recommended value range (0.000000e+00 to "
       "1.000000e+10)",
       RecombinationSettings::kAll,
       2e4},
      {"all needs the fixed lifetime",
       {"Bulk.Electrical.Recombination.Type = 'all';"},
       "setting for required parameter 'Bulk.Electrical.Recombination.FixedLifetime' not found",
       "",
       RecombinationSettings::kFixedLifetime,
       -7.0},
      {"a negative fixed lifetime",
       {"Bulk.Electrical.Recombination.Type = 'fixed-lifetime';",
        "Bulk.Electrical.Recombination.FixedLifetime = -1;"},
       "Bulk.Electrical.Recombination.FixedLifetime must be greater than zero",
       "",
       RecombinationSettings::kFixedLifetime,
       -7.0},
      {"an unknown type",
       {"Bulk.Electrical.Recombination.Type = 'SRH';"},
       "recombination type 'SRH' not supported",
       "",
       -7,
       -7.0},
      {"the type is required",
       {},
       "setting for required parameter 'Bulk.Electrical.Recombination.Type' not found",
       "",
       -7,
       -7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Read read = ReadGroup(c.lines);
    // An empty string stands for no error or no warning, so good and bad input go through the same
    // checks, and an unexpected message fails the case as well.
    EXPECT_EQ(FirstError(read.status), c.error);
    EXPECT_EQ(AllWarnings(read.status), c.warnings);
    EXPECT_EQ(read.record.type, c.type);
    EXPECT_DOUBLE_EQ(read.record.fixedLifetime, c.fixedLifetime);
    // Without a type the read ends early and the defects of the used record are not required to be
    // gone. Only the message about the missing type contains this key, so the unsupported type
    // 'SRH' still has to pass the checks below.
    if (c.error.find("'Bulk.Electrical.Recombination.Type'") != std::string::npos) continue;
    // The defect list of the earlier read is gone whatever the type.
    EXPECT_TRUE(read.record.defects.empty());
    // The count and the flag are stored beside the list, so they have to be reset together with
    // it; a count left at 3 over an empty list would lead a loop past its end.
    EXPECT_EQ(read.record.defectCount, 0);
    EXPECT_FALSE(read.record.hasGeneralDefect);
  }
}

// The groups are numbered from 1 and the list from 0, so SRH(1) lands in defects[0].
TEST(ReadRecombinationTest, DefectsAreTheConsecutiveSrhGroups) {
  // SRH(3) follows a gap and is not read, so its invalid type gives no error.
  const Read read = ReadGroup({"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';",
                               "Bulk.Electrical.Recombination.SRH(1).Type = 'tau-Et';",
                               "Bulk.Electrical.Recombination.SRH(1).taun = 1000;",
                               "Bulk.Electrical.Recombination.SRH(1).taup = 10;",
                               "Bulk.Electrical.Recombination.SRH(1).Et_Ei = -0.3;",
                               "Bulk.Electrical.Recombination.SRH(3).Type = 'none';"});
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_EQ(read.record.type, RecombinationSettings::kIntrinsicPlusSrh);
  // A failed ASSERT leaves the test at once, which keeps the access to defects[0] below from
  // running on an empty list.
  ASSERT_EQ(read.record.defects.size(), 1u);
  EXPECT_EQ(read.record.defectCount, 1);
  const SrhDefectSettings& defect = read.record.defects[0];
  EXPECT_EQ(defect.type, SrhDefectSettings::kTauEt);
  EXPECT_DOUBLE_EQ(defect.taun, 1e-3);  // microseconds to seconds
  EXPECT_DOUBLE_EQ(defect.taup, 1e-5);
  // The level is stored as entered, so it is compared exactly. The lifetimes above went through a
  // unit factor and get the small tolerance of EXPECT_DOUBLE_EQ.
  EXPECT_EQ(defect.Et_Ei, -0.3);
  EXPECT_EQ(defect.Nt, 0.0);  // a new entry is all zero; tau-Et writes no density
}

TEST(ReadRecombinationTest, SrhLifetimesFollowFromTheCaptureParameters) {
  // tau = 1 / (vth sigma Nt), with vth = 2e7 sqrt(T / 300) cm/s unless given: 1e12 cm-3 of
  // defects with sigma = 1e-15 cm2 give 50 us at 300 K and 25 us at 1200 K.
  struct Case {
    const char* why;
    double temperature;
    std::vector<std::string> extra;
    double tauN;  // s
    double tauP;
  };
  // At 1200 K the factor sqrt(1200 / 300) = 2 gives vth = 4e7 cm/s, and 1 / (4e7 * 1e-15 * 1e12)
  // is 25 us. The last case stays at 1200 K: its vth of 1e7 gives 100 us, which shows that an
  // entered velocity is not scaled with the temperature. sigmap is ten times sigman, so tauP must
  // be a tenth of tauN, and an exchange of the two would be noticed.
  const Case cases[] = {
      {"300 K", 300.0, {}, 50e-6, 5e-6},
      {"1200 K doubles the thermal velocity", 1200.0, {}, 25e-6, 2.5e-6},
      {"a given thermal velocity",
       1200.0,
       {"Bulk.Electrical.Recombination.SRH(1).vth = 1e7;"},
       100e-6,
       10e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> lines = {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';",
                                      "Bulk.Electrical.Recombination.SRH(1).Type = 'sigma-Et-Nt';",
                                      "Bulk.Electrical.Recombination.SRH(1).Nt = 1e12;",
                                      "Bulk.Electrical.Recombination.SRH(1).sigman = 1e-15;",
                                      "Bulk.Electrical.Recombination.SRH(1).sigmap = 1e-14;",
                                      "Bulk.Electrical.Recombination.SRH(1).Et_Ei = 0;"};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const Read read = ReadGroup(lines, c.temperature);
    ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
    EXPECT_FALSE(read.status.hasWarnings);
    ASSERT_EQ(read.record.defects.size(), 1u);
    const SrhDefectSettings& d = read.record.defects[0];
    EXPECT_EQ(d.type, SrhDefectSettings::kSigmaEtNt);
    // The lifetimes below are formed with d.Nt, which holds the density only when there is no
    // profile; with a profile it stays 0.
    EXPECT_FALSE(d.hasNtProfile);
    // The test forms the lifetime itself from the stored parameters. The tolerance is a fraction
    // of the expected value, so it is equally strict for 2.5 us and for 100 us.
    EXPECT_NEAR(1.0 / (d.vth * d.sigman * d.Nt), c.tauN, 1e-12 * c.tauN);
    EXPECT_NEAR(1.0 / (d.vth * d.sigmap * d.Nt), c.tauP, 1e-12 * c.tauP);
  }
}

// The cases list the SRH lines alone, and the loop puts the recombination type in front of them.
// Without a type that includes defects these groups would not be looked at.
TEST(ReadRecombinationTest, DefectMessages) {
  struct Case {
    const char* why;
    std::vector<std::string> defects;
    std::string error;
    std::string warnings;
  };
  const std::string d1 = "Bulk.Electrical.Recombination.SRH(1)";
  const std::string d2 = "Bulk.Electrical.Recombination.SRH(2)";
  // The first general defect is complete, so the error has to come from the second one. SRH(2)
  // gets nothing but its type: the refusal of a second general defect comes before any complaint
  // about its missing Nt.
  const std::vector<std::string> general1 = {d1 + ".Type = 'sigma-Et-Nt-general';", d1 + ".Nt = 1e12;",
                                             d1 + ".sigman = 1e-15;", d1 + ".sigmap = 1e-15;",
                                             d1 + ".Et_Ei = 0;"};
  std::vector<std::string> twoGeneral = general1;
  twoGeneral.push_back(d2 + ".Type = 'sigma-Et-Nt-general';");
  // Leaving a range does not have the same effect for all parameters. For taun, Et_Ei and vth it
  // is a warning and the read goes on, while a BO_DeactivationFraction of 1.5 is an error,
  // although the messages are worded alike.
  const Case cases[] = {
      {"an unknown defect type", {d1 + ".Type = 'donor';"}, "invalid setting 'donor' for SRH type", ""},
      {"impurities are not supported",
       {d1 + ".Type = 'impurity';"},
       "impurity type SRH not supported yet",
       ""},
      {"only one general defect", twoGeneral, "general SRH modeling can only applied to one defect", ""},
      {"a tau-Et defect needs taup",
       {d1 + ".Type = 'tau-Et';", d1 + ".taun = 1;"},
       "setting for required parameter 'Bulk.Electrical.Recombination.SRH(1).taup' not found",
       ""},
      {"a capture time below its range warns",
       {d1 + ".Type = 'tau-Et';", d1 + ".taun = 1e-12;", d1 + ".taup = 1;", d1 + ".Et_Ei = 0;"},
       "",
       "Bulk.Electrical.Recombination.SRH(1).taun outside recommended value range (1.000000e-10 to "
       "1.000000e+06)"},
      {"a level outside the gap's middle warns",
       {d1 + ".Type = 'tau-Et';", d1 + ".taun = 1;", d1 + ".taup = 1;", d1 + ".Et_Ei = 1.5;"},
       "",
       "Bulk.Electrical.Recombination.SRH(1).Et_Ei outside recommended value range (-1.000000e+00 to "
       "1.000000e+00)"},
      {"a deactivated fraction above 1",
       {d1 + ".Type = 'BO-Altermatt2011';", d1 + ".BO_Oi = 1e17;", d1 + ".BO_DeactivationFraction = 1.5;"},
       "Bulk.Electrical.Recombination.SRH(1).BO_DeactivationFraction outside recommended value range "
       "(0.000000e+00 to 1.000000e+00)",
       ""},
      {"a thermal velocity below its range warns",
       {d1 + ".Type = 'sigma-Et-Nt';", d1 + ".Nt = 1e12;", d1 + ".sigman = 1e-15;", d1 + ".sigmap = 1e-15;",
        d1 + ".Et_Ei = 0;", d1 + ".vth = 1e4;"},
       "",
       "Bulk.Electrical.Recombination.SRH(1).vth outside recommended value range (1.000000e+05 to "
       "1.000000e+09)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> lines = {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';"};
    lines.insert(lines.end(), c.defects.begin(), c.defects.end());
    const Read read = ReadGroup(lines);
    EXPECT_EQ(FirstError(read.status), c.error);
    EXPECT_EQ(AllWarnings(read.status), c.warnings);
  }
}

// The general defect stands second, behind one of another kind. The expected index 1 therefore
// differs both from the 2 of the used record and from the 0 that a reset would leave, and it shows
// that the index counts from 0.
TEST(ReadRecombinationTest, GeneralDefectIsMarkedByItsIndex) {
  const std::string d1 = "Bulk.Electrical.Recombination.SRH(1)";
  const std::string d2 = "Bulk.Electrical.Recombination.SRH(2)";
  // The type 'all' reads the fixed lifetime and the defects in one go. The first defect consists
  // of its type alone, which is enough because its parameters have defaults.
  const Read read = ReadGroup(
      {"Bulk.Electrical.Recombination.Type = 'all';", "Bulk.Electrical.Recombination.FixedLifetime = 1000;",
       d1 + ".Type = 'Ph-precipitates';", d2 + ".Type = 'sigma-Et-Nt-general';", d2 + ".Nt = 1e12;",
       d2 + ".sigman = 1e-15;", d2 + ".sigmap = 1e-15;", d2 + ".Et_Ei = 0;"});
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_EQ(read.record.type, RecombinationSettings::kAll);
  EXPECT_DOUBLE_EQ(read.record.fixedLifetime, 1e-3);
  ASSERT_EQ(read.record.defectCount, 2);
  EXPECT_TRUE(read.record.hasGeneralDefect);
  EXPECT_EQ(read.record.generalDefectIndex, 1);
  EXPECT_EQ(read.record.defects[0].type, SrhDefectSettings::kPhosphorusPrecipitates);
  EXPECT_EQ(read.record.defects[0].sigmap, 7.5e-18);  // the default of the precipitates
  EXPECT_EQ(read.record.defects[1].type, SrhDefectSettings::kSigmaEtNtGeneral);
  // No vth is entered, so this is the default at 300 K: 2e7 * sqrt(300 / 300).
  EXPECT_DOUBLE_EQ(read.record.defects[1].vth, 2e7);
}

// BO_m is optional with a default of 2. The second read uses the same lines plus the one for BO_m,
// so the change to 3.5 can come from that key alone.
TEST(ReadRecombinationTest, BoronOxygenDefect) {
  const std::string d1 = "Bulk.Electrical.Recombination.SRH(1)";
  const std::vector<std::string> base = {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';",
                                         d1 + ".Type = 'BO-Altermatt2011';", d1 + ".BO_Oi = 5e17;",
                                         d1 + ".BO_DeactivationFraction = 0.25;"};
  const Read defaults = ReadGroup(base);
  ASSERT_FALSE(defaults.status.hasErrors) << FirstError(defaults.status);
  const SrhDefectSettings& d = defaults.record.defects[0];
  EXPECT_EQ(d.type, SrhDefectSettings::kBoronOxygen);
  EXPECT_EQ(d.BO_Oi, 5e17);
  EXPECT_EQ(d.BO_m, 2.0);
  EXPECT_EQ(d.BO_DeactivationFraction, 0.25);

  std::vector<std::string> withM = base;
  withM.push_back(d1 + ".BO_m = 3.5;");
  const Read given = ReadGroup(withM);
  ASSERT_FALSE(given.status.hasErrors) << FirstError(given.status);
  EXPECT_EQ(given.record.defects[0].BO_m, 3.5);
}

TEST(ReadRecombinationTest, DefectDensityProfile) {
  struct Case {
    const char* why;
    const char* type;
    std::vector<std::string> extra;
    std::vector<double> y;
    std::string warnings;
  };
  const std::string d1 = "Bulk.Electrical.Recombination.SRH(1)";
  // The samples 1e12 and 2e12 with a scale of 2 become 2e12 and 4e12 for the plain defect. The
  // general defect keeps the samples as entered and gives no warning about the scale. In the last
  // case the entered Nt of 5e12 leaves no trace but the warning.
  const Case cases[] = {
      {"a plain defect scales its profile", "sigma-Et-Nt", {d1 + ".NtProfile.Scale = 2;"}, {2e12, 4e12}, ""},
      {"a general defect does not", "sigma-Et-Nt-general", {d1 + ".NtProfile.Scale = 2;"}, {1e12, 2e12}, ""},
      {"a profile replaces Nt, with a warning",
       "sigma-Et-Nt",
       {d1 + ".Nt = 5e12;"},
       {1e12, 2e12},
       "ignoring parameterBulk.Electrical.Recombination.SRH(1).Nt as NtProfile is defined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> lines = {"Bulk.Electrical.Recombination.Type = 'intrinsic plus SRH';",
                                      d1 + ".Type = '" + c.type + "';",
                                      d1 + ".NtProfile.Type = 'XY';",
                                      d1 + ".NtProfile.X = [0 2];",
                                      d1 + ".NtProfile.Y = [1e12 2e12];",
                                      d1 + ".sigman = 1e-15;",
                                      d1 + ".sigmap = 1e-15;",
                                      d1 + ".Et_Ei = 0;"};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const Read read = ReadGroup(lines);
    ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
    EXPECT_EQ(AllWarnings(read.status), c.warnings);
    const SrhDefectSettings& d = read.record.defects[0];
    EXPECT_TRUE(d.hasNtProfile);
    // Nt keeps the zero of a new entry even if the key was given, so code that needs the density
    // has to ask hasNtProfile first.
    EXPECT_EQ(d.Nt, 0.0);
    ASSERT_EQ(d.NtProfile.x.size(), 2u);
    EXPECT_DOUBLE_EQ(d.NtProfile.x[1], 2e-4);  // micrometres to centimetres
    // An exact comparison is possible here, since doubling a floating-point number causes no
    // rounding.
    EXPECT_EQ(d.NtProfile.y, c.y);
  }
}

// The unit factor applies to the lifetimes on the Y axis and not to the densities on the X axis:
// 1000 and 200 us become 1e-3 and 2e-4 s, while 1e14 and 1e16 stay.
TEST(ReadRecombinationTest, LifetimeCurveIsKeptInSeconds) {
  const Read table = ReadGroup({"Bulk.Electrical.Recombination.Type = 'lifetime-curve';",
                                "Bulk.Electrical.Recombination.LifetimeCurve.Type = 'XY';",
                                "Bulk.Electrical.Recombination.LifetimeCurve.X = [1e14 1e16];",
                                "Bulk.Electrical.Recombination.LifetimeCurve.Y = [1000 200];"});
  ASSERT_FALSE(table.status.hasErrors) << FirstError(table.status);
  EXPECT_EQ(table.record.type, RecombinationSettings::kLifetimeCurve);
  EXPECT_EQ(table.record.lifetimeCurve.x, (std::vector<double>{1e14, 1e16}));  // excess densities as entered
  ASSERT_EQ(table.record.lifetimeCurve.y.size(), 2u);
  EXPECT_DOUBLE_EQ(table.record.lifetimeCurve.y[0], 1e-3);
  EXPECT_DOUBLE_EQ(table.record.lifetimeCurve.y[1], 2e-4);

  // A constant curve keeps its constant in the same unit as its samples.
  const Read constant = ReadGroup({"Bulk.Electrical.Recombination.Type = 'lifetime-curve';",
                                   "Bulk.Electrical.Recombination.LifetimeCurve.Type = 'const';",
                                   "Bulk.Electrical.Recombination.LifetimeCurve.Const = 500;"});
  ASSERT_FALSE(constant.status.hasErrors) << FirstError(constant.status);
  // The value of 500 us is held twice, as the constant and as a single sample, and both must read
  // 5e-4 s. If one of them missed the factor, two users of the same curve would see lifetimes that
  // differ by a million.
  EXPECT_DOUBLE_EQ(constant.record.lifetimeCurve.constant, 5e-4);
  ASSERT_EQ(constant.record.lifetimeCurve.y.size(), 1u);
  EXPECT_DOUBLE_EQ(constant.record.lifetimeCurve.y[0], 5e-4);
}

// The values of this type go to the settings and not to the record, so the test keeps its own
// SettingsClass and marks the two fields with -7 to see whether the read wrote them.
TEST(ReadRecombinationTest, LifetimeFileOnlyForTheBulk) {
  struct Case {
    const char* why;
    const char* prefix;
    std::vector<std::string> extra;
    std::string error;
    double pixelSize;  // cm
    double minimumUs;
  };
  const std::string type = "Type = 'lifetime-file';";
  // A pixel of 10 um becomes 1e-3 cm and one of 150 um becomes 1.5e-2 cm. Where the pixel size is
  // missing or the group is a layer, both fields keep their mark, so the default floor of 1 us is
  // not written by a failed read either.
  const Case cases[] = {
      {"the bulk without a minimum lifetime floors at 1 us",
       kBulk,
       {"Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 10;"},
       "",
       1e-3,
       1.0},
      // The images are in microseconds; the floor must be the value entered, not a millionth of it.
      {"a minimum lifetime of 0.5 us",
       kBulk,
       {"Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 150;",
        "Bulk.Electrical.Recombination.LifetimeFile.MinimumLifetime = 0.5;"},
       "",
       1.5e-2,
       0.5},
      {"the pixel size is required",
       kBulk,
       {},
       "setting for required parameter 'Bulk.Electrical.Recombination.LifetimeFile.PixelSize' not found",
       -7.0,
       -7.0},
      {"a layer can not take an image",
       kLayer,
       {"Bulk.Electrical.Recombination.LifetimeFile.PixelSize = 10;"},
       "'lifetime-file' recombination type is only possible for the bulk, i.e. for "
       "Bulk.Electrical.Recombination.Type",
       -7.0,
       -7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass settings;
    settings.lifetimePixelSize = -7.0;
    settings.lifetimeMinimumUs = -7.0;
    // The type line is built from the prefix of the case, so the layer gets its type in its own
    // group and the refusal concerns the layer, not a missing type.
    std::vector<std::string> lines = {std::string(c.prefix) + "." + type};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const Read read = ReadGroup(settings, lines, c.prefix);
    EXPECT_EQ(FirstError(read.status), c.error);
    // The type code is stored before the checks for the bulk and the pixel size, so it is expected
    // in the failing cases too.
    EXPECT_EQ(read.record.type, RecombinationSettings::kLifetimeFile);
    EXPECT_DOUBLE_EQ(settings.lifetimePixelSize, c.pixelSize);
    EXPECT_DOUBLE_EQ(settings.lifetimeMinimumUs, c.minimumUs);
  }
}

// The layer's own group holds nothing but the alias, so the type and the 10 us, stored as 1e-5 s,
// can only have come from the group that the alias names.
TEST(ReadRecombinationTest, ReadsTheGroupThatTheAliasNames) {
  SettingsClass settings;
  settings.temperature = 300.0;
  const Read read = ReadGroup(
      settings,
      {std::string(kLayer) + ".simplename = 'Emitter.Recombination';",
       "Emitter.Recombination.Type = 'fixed-lifetime';", "Emitter.Recombination.FixedLifetime = 10;"},
      kLayer);
  ASSERT_FALSE(read.status.hasErrors) << FirstError(read.status);
  EXPECT_EQ(read.record.type, RecombinationSettings::kFixedLifetime);
  EXPECT_DOUBLE_EQ(read.record.fixedLifetime, 1e-5);
}

TEST(ReadRecombinationTest, CopiesAreIndependentAndSelfAssignmentKeepsTheDefects) {
  RecombinationSettings source;
  source.type = RecombinationSettings::kIntrinsicPlusSrh;
  source.defects.assign(2, SrhDefectSettings());
  source.defects[1].NtProfile.y = {1.0, 2.0};
  source.defectCount = 2;
  source.lifetimeCurve.y = {3.0};

  // Declared first and assigned afterwards, because an initialisation from source would call the
  // copy constructor and not the assignment that is tested here.
  RecombinationSettings copy;
  copy = source;
  // The changes go into vectors nested inside the record. If the copy shared their storage with
  // the source, the 9 would appear in it.
  source.defects[1].NtProfile.y[0] = 9.0;
  source.lifetimeCurve.y[0] = 9.0;
  EXPECT_EQ(copy.defects[1].NtProfile.y, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(copy.lifetimeCurve.y, (std::vector<double>{3.0}));
  EXPECT_EQ(copy.defectCount, 2);

  // An assignment that emptied its target before copying would lose both defects here, as source
  // and target are the same object.
  const RecombinationSettings& same = copy;
  copy = same;
  ASSERT_EQ(copy.defects.size(), 2u);
  EXPECT_EQ(copy.defects[1].NtProfile.y, (std::vector<double>{1.0, 2.0}));
}

}  // namespace
