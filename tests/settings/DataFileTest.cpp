// Profile data files: which settings name one, how text and HDF5 data files are read, and how
// the preparation mode archives them into the cloud input file and the HDF5-input mode reads
// them back, each file from a group of its own.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "settings/H5Routines.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

namespace {

using Columns = std::pair<std::vector<double>, std::vector<double>>;

// The parent directories are created first, so "a/b/c.txt" needs no setup of its own, and
// directories that already exist are no error. Binary mode keeps the bytes as given: CRLF stays
// two characters and no newline is added at the end. The stream is a temporary that is closed at
// the semicolon, so the bytes are on disk before the caller reads them. An existing file is
// replaced, not appended to.
void WriteText(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A settings object whose files lie in `dir`, holding the lines given.
void Prepare(SettingsClass& s, const ScratchDirectory& dir, const std::vector<std::string>& lines) {
  // Relative names in the settings are looked up from here. The field is set by hand because the
  // lines are parsed from memory, not from a settings file with a directory.
  s.settingsDir = dir.Dir();
  ParseLines(s, lines);
}

// Runs each text through the whole route from settings to columns. A first line that does not
// begin with a number is skipped as a header; after it, each line must give two numbers. The
// message tells the stage of failure: "having trouble" when the file yields no usable start,
// "unable to read" when a later line breaks off, and "input file ..." when the rows were read but
// a value is refused.
TEST(DataFile, TextFilesWithAndWithoutHeader) {
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<double> x;
    std::vector<double> y;
    // An empty text means that the reading must succeed and give x and y. Otherwise it is the
    // exact first message, and x and y are not looked at.
    std::string error;
  };
  // Value numbers in the messages count data rows from 1, without the header: in "x y\n1 2\n2
  // -inf\n" the infinite Y is on the third line but is reported as value 2. The words nan and inf
  // parse as numbers, so "1 nan" as a first line is a data row with a refused Y, not a header. In
  // the case 3, 1, 3 the equal values are not neighbours, so a comparison with the previous X
  // alone would miss them.
  const Case cases[] = {
      {"comma separated with a header", "x,y\n1,2\n3,4\n", {1, 3}, {2, 4}, ""},
      {"blank separated without a header", "1 2\n3 4", {1, 3}, {2, 4}, ""},
      {"tabs and CRLF line ends", "1\t2\r\n3\t4\r\n", {1, 3}, {2, 4}, ""},
      {"blanks around commas", " 5 , 6\n7,  8\n", {5, 7}, {6, 8}, ""},
      {"a third column is ignored", "1, 2, 3\n4 5 6\n", {1, 4}, {2, 5}, ""},
      {"an overflowing first line is a header", "1e999 2\n3 4\n", {3}, {4}, ""},
      {"a number and a word: the X stays",
       "1 word\n2 3\n",
       {},
       {},
       "having trouble reading ascii file d.txt"},
      {"a word after the header", "x y\n1 2\nbad 3\n", {}, {}, "unable to read ascii file d.txt"},
      {"one number after the header", "x y\n1 2\n3\n", {}, {}, "unable to read ascii file d.txt"},
      {"a blank line after the first", "1 2\n\n3 4\n", {}, {}, "unable to read ascii file d.txt"},
      {"empty", "", {}, {}, "having trouble reading ascii file d.txt"},
      {"a header only", "x,y\n", {}, {}, "having trouble reading ascii file d.txt"},
      {"a repeated X",
       "1 2\n1 3\n",
       {},
       {},
       "input file 'd.txt' of P.File: X value 2 (1) repeats value 1; the X values must be unique"},
      {"a repeated X out of order",
       "3 1\n1 2\n3 4\n",
       {},
       {},
       "input file 'd.txt' of P.File: X value 3 (3) repeats value 1; the X values must be unique"},
      {"an X that is not a number",
       "1 2\nnan 3\n",
       {},
       {},
       "input file 'd.txt' of P.File: X value 2 (nan) is not a finite number"},
      {"an infinite X",
       "1 2\ninf 3\n",
       {},
       {},
       "input file 'd.txt' of P.File: X value 2 (inf) is not a finite number"},
      {"a Y that is not a number",
       "1 nan\n2 3\n",
       {},
       {},
       "input file 'd.txt' of P.File: Y value 1 (nan) is not a finite number"},
      {"an infinite Y",
       "x y\n1 2\n2 -inf\n",
       {},
       {},
       "input file 'd.txt' of P.File: Y value 2 (-inf) is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new directory for each case, so a d.txt of an earlier case can not be read by mistake.
    const ScratchDirectory dir;
    WriteText(dir.Path("d.txt"), c.bytes);
    SettingsClass s;
    // A fatal failure inside a helper ends only the helper; the macro ends the test as well, so
    // nothing goes on with half-prepared settings.
    ASSERT_NO_FATAL_FAILURE(Prepare(s, dir, {"P.Type = 'file';", "P.File = 'd.txt';"}));
    const ErrorClass status = s.ReadDataFileSettings();
    EXPECT_EQ(FirstError(status), c.error);
    if (c.error.empty()) {
      // Asserted before the lookup below, since operator[] would insert an empty entry for a
      // missing "P" and hide that nothing was stored.
      ASSERT_EQ(s.dataFiles.count("P"), 1u);
      EXPECT_EQ(s.dataFiles["P"], Columns(c.x, c.y));
    } else {
      // One faulty file gives exactly one error, and columns read before the fault was found are
      // not kept.
      EXPECT_EQ(status.nErrors, 1);
      EXPECT_TRUE(s.dataFiles.empty());
    }
  }
}

// A data file is read when a key contains ".Type" after its start and its value is exactly the
// text 'file'. Removing the first ".Type" gives the prefix, which is both the key of the dataFiles
// entry and the stem of the ".File" setting: "A.Type.B.Type" becomes "A.B.Type", so the name is
// taken from "A.B.Type.File". Other keys are passed over without an error, even when a ".File"
// setting stands beside them.
TEST(DataFile, OnlyTypeKeysWithTheTextFileNameADataFile) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string prefix;  // empty when no data file is read
    // Empty together with an empty prefix means that the key is passed over silently; a text here
    // means that it does ask for a file but can not get one.
    std::string error;
  };
  const Case cases[] = {
      {"the front spectrum",
       {"Optical.FrontIllumination.Spectrum.Type = 'file';",
        "Optical.FrontIllumination.Spectrum.File = 'd.txt';"},
       "Optical.FrontIllumination.Spectrum",
       ""},
      {"the first '.Type' is removed",
       {"A.Type.B.Type = 'file';", "A.B.Type.File = 'd.txt';"},
       "A.B.Type",
       ""},
      {"a number", {"P.Type = 1;", "P.File = 'd.txt';"}, "", ""},
      {"another letter case", {"P.Type = 'File';"}, "", ""},
      {"'.Type' at the start of the key", {".Type = 'file';"}, "", ""},
      {"no '.Type'", {"PType = 'file';"}, "", ""},
      {"no file name", {"P.Type = 'file';"}, "", "setting for required parameter 'P.File' not found"},
      {"a file name that is a number",
       {"P.Type = 'file';", "P.File = 5;"},
       "",
       "parameter P.File requires a string assignment"},
      {"a missing file",
       {"P.Type = 'file';", "P.File = 'none.txt';"},
       "",
       "having trouble reading ascii file none.txt"},
      {"a spreadsheet",
       {"P.Type = 'file';", "P.File = 'd.xlsx';"},
       "",
       "Kelvor3 does not support import of Excel files"},
      {"an old spreadsheet",
       {"P.Type = 'file';", "P.File = 'd.xls';"},
       "",
       "Kelvor3 does not support import of Excel files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ScratchDirectory dir;
    // One valid row in d.txt, so a case that should read nothing would leave an entry behind if it
    // did read. No d.xls is written: that case expects the spreadsheet message rather than one
    // about a missing file.
    WriteText(dir.Path("d.txt"), "1 2\n");
    WriteText(dir.Path("d.xlsx"), "1 2\n");  // refused by its name, not its contents
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(Prepare(s, dir, c.lines));
    const ErrorClass status = s.ReadDataFileSettings();
    EXPECT_EQ(FirstError(status), c.error);
    if (c.prefix.empty()) {
      EXPECT_TRUE(s.dataFiles.empty());
    } else {
      // The size is asserted first because begin() of an empty map must not be dereferenced.
      ASSERT_EQ(s.dataFiles.size(), 1u);
      EXPECT_EQ(s.dataFiles.begin()->first, c.prefix);
      EXPECT_EQ(s.dataFiles.begin()->second, Columns({1}, {2}));
    }
  }
}

// Two edge cases of turning a setting into a path. The one-letter name is shorter than an
// extension such as ".h5" and must fall through to the text reader. The absolute name must be used
// as it stands, not appended to the settings directory.
TEST(DataFile, ShortNamesAreTextAndAbsoluteNamesStay) {
  const ScratchDirectory dir;
  WriteText(dir.Path("x"), "1 2\n");
  // Also creates the directory "sub", which the changed settings directory below passes through on
  // its way back; without it "sub/../x" might not resolve.
  WriteText(dir.Path("sub/e.txt"), "5 6\n");
  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, dir,
                                  {"A.Type = 'file';", "A.File = 'x';", "B.Type = 'file';",
                                   "B.File = '" + dir.Path("sub/e.txt") + "';"}));
  s.settingsDir = dir.Dir() + "sub/../";  // any settings directory: B is found by its own path
  ASSERT_FALSE(s.ReadDataFileSettings().hasErrors);
  EXPECT_EQ(s.dataFiles["A"], Columns({1}, {2}));
  EXPECT_EQ(s.dataFiles["B"], Columns({5}, {6}));
}

// For an HDF5 file the columns are the datasets "X" and "Y" under the group named by the DataGroup
// setting, so '/g' leads to "/g/X" and "/g/Y". One file holds a good group and several faulty
// ones, and each case picks its group by that setting alone.
TEST(DataFile, Hdf5DataFilesReadXAndYUnderTheirGroup) {
  const ScratchDirectory dir;
  const std::string file = dir.Path("d.h5");
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/g/X", {400, 500, 600}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/g/Y", {0.1, 0.2, 0.3}));
  // Two X values against one Y, for the length check.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/short/X", {1, 2}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/short/Y", {1}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/twice/X", {1, 1}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/twice/Y", {2, 3}));
  // X without Y: the reading gets past the first dataset and must name the second.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/onlyX/X", {1, 2}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/infinite/X", {280, 1450}));
  // Infinity and NaN can be stored in a dataset of doubles, so the check for finite values is
  // needed here as much as for text files.
  ASSERT_NO_FATAL_FAILURE(
      WriteTestVector(file, "/infinite/Y", {0.9, std::numeric_limits<double>::infinity()}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/nan/X", {280, 1450}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(file, "/nan/Y", {std::numeric_limits<double>::quiet_NaN(), 0.9}));

  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, dir, {"P.Type = 'file';", "P.File = 'd.h5';", "P.DataGroup = '/g';"}));
  ErrorClass status = s.ReadDataFileSettings();
  // The message operand is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(s.dataFiles["P"], Columns({400, 500, 600}, {0.1, 0.2, 0.3}));

  struct Case {
    const char* why;
    std::vector<std::string> lines;
    // The complete list of errors, not just the first, so a follow-up error after the first would
    // fail the case.
    std::vector<std::string> errors;
  };
  // X is looked for before Y: the absent group '/h' is reported by its "/h/X" alone, while
  // '/onlyX' is reported by "/onlyX/Y". Messages about the contents use the name as given in the
  // setting, 'd.h5', while the texts from the HDF5 access carry the full path.
  const Case cases[] = {
      {"no data group", {"P.File = 'd.h5';"}, {"setting for required parameter 'P.DataGroup' not found"}},
      {"no file",
       {"P.File = 'none.h5';", "P.DataGroup = '/g';"},
       {"error reading file " + dir.Path("none.h5")}},
      {"no Y",
       {"P.File = 'd.h5';", "P.DataGroup = '/onlyX';"},
       {"unable to read hdf5 file d.h5: dataset '/onlyX/Y' not found in file " + file}},
      {"no group",
       {"P.File = 'd.h5';", "P.DataGroup = '/h';"},
       {"unable to read hdf5 file d.h5: dataset '/h/X' not found in file " + file}},
      {"columns of different lengths",
       {"P.File = 'd.h5';", "P.DataGroup = '/short';"},
       {"unable to read hdf5 file d.h5: the datasets '/short/X' and '/short/Y' of file " + file +
        " must hold equally many values, at least one"}},
      {"a repeated X",
       {"P.File = 'd.h5';", "P.DataGroup = '/twice';"},
       {"input file 'd.h5' of P.File: X value 2 (1) repeats value 1; the X values must be unique"}},
      {"an infinite Y",
       {"P.File = 'd.h5';", "P.DataGroup = '/infinite';"},
       {"input file 'd.h5' of P.File: Y value 2 (inf) is not a finite number"}},
      {"a Y that is not a number",
       {"P.File = 'd.h5';", "P.DataGroup = '/nan';"},
       {"input file 'd.h5' of P.File: Y value 1 (nan) is not a finite number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass bad;
    ASSERT_NO_FATAL_FAILURE(Prepare(bad, dir, c.lines));
    // The type line is common to all cases and is added by a second parse, which keeps the
    // settings of the first.
    ASSERT_NO_FATAL_FAILURE(ParseLines(bad, {"P.Type = 'file';"}));
    status = bad.ReadDataFileSettings();
    EXPECT_EQ(status.errors, c.errors);
    // X may have been read before the error was met; even so no partial entry may remain.
    EXPECT_TRUE(bad.dataFiles.empty());
  }
}

// The preparation mode archives every file once, under its name without "/" (a runner of the
// cloud input file looks there); the HDF5-input mode then reads the same columns without the
// files.
TEST(DataFile, PreparationArchivesAndHdf5InputReadsBack) {
  const ScratchDirectory dir;
  // The archive group is the name as set with each "/" dropped: 'data/d.txt' goes to "/datad.txt"
  // and 'a/b/c.txt' to "/abc.txt".
  WriteText(dir.Path("data/d.txt"), "x y\n1 10\n2 20\n");
  WriteText(dir.Path("a/b/c.txt"), "1 100\n");
  WriteText(dir.Path("c%2Fd.txt"), "1 300\n");
  std::filesystem::create_directories(dir.Path("g"));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("g/t.h5"), "/set/X", {400, 500}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("g/t.h5"), "/set/Y", {0.5, 0.6}));
  // A and B name one text file, D and F one HDF5 file with the same data group. Such pairs share
  // an archive group without a conflict, because the source is the same. E has no file name yet;
  // it is added below.
  const std::vector<std::string> lines = {
      "A.Type = 'file';",      "A.File = 'data/d.txt';", "B.Type = 'file';", "B.File = 'data/d.txt';",
      "C.Type = 'file';",      "C.File = 'a/b/c.txt';",  "D.Type = 'file';", "D.File = 'g/t.h5';",
      "D.DataGroup = '/set';", "E.Type = 'file';",       "F.Type = 'file';", "F.File = 'g/t.h5';",
      "F.DataGroup = '/set';"};
  // "%" begins a comment in a settings line, so the name of E is set directly; it is no escape.
  const std::string percentName = "c%2Fd.txt";

  SettingsClass prepare;
  ASSERT_NO_FATAL_FAILURE(Prepare(prepare, dir, lines));
  // Needed before the reading, since E.Type = 'file' makes E.File a required setting.
  prepare.SetText("E.File", percentName);
  prepare.cloudPreparation = true;
  // The path has to be set before the file is created, and the file has to be there before the
  // reading, which adds the archive groups to it.
  prepare.h5InputFile = dir.Path("CloudInput.h5");
  ASSERT_FALSE(prepare.CreateCloudInputFile().hasErrors);
  ErrorClass status = prepare.ReadDataFileSettings();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(prepare.dataFiles["A"], Columns({1, 2}, {10, 20}));
  EXPECT_EQ(prepare.dataFiles["C"], Columns({1}, {100}));
  EXPECT_EQ(prepare.dataFiles["D"], Columns({400, 500}, {0.5, 0.6}));

  struct Group {
    const char* path;
    std::vector<double> values;
  };
  const std::string cloud = prepare.h5InputFile;
  // Archived columns lie directly under the group of the file name. The data group of the source
  // plays no part in the path: "/set/X" of 'g/t.h5' is found again at "/gt.h5/X".
  for (const Group& g :
       {Group{"/datad.txt/X", {1, 2}}, Group{"/datad.txt/Y", {10, 20}}, Group{"/abc.txt/Y", {100}},
        Group{"/gt.h5/X", {400, 500}}, Group{"/c%2Fd.txt/Y", {300}}}) {
    EXPECT_EQ(ReadTestDataset(cloud, g.path).values, g.values) << g.path;
  }
  // The names that percent escaping would give. "%" itself is not escaped either, so 'c%2Fd.txt'
  // keeps its spelling and "/c%252Fd.txt" must not exist.
  for (const char* escaped : {"/data%2Fd.txt", "/a%2Fb%2Fc.txt", "/c%252Fd.txt"})
    EXPECT_FALSE(TestLinkExists(cloud, escaped)) << escaped;

  // With the sources gone, the second run can get its columns only from the cloud input file. The
  // directory itself stays, as the cloud file lies in it.
  for (const char* name : {"data", "a", "g"}) std::filesystem::remove_all(dir.Path(name));
  std::filesystem::remove(dir.Path(percentName));
  SettingsClass input;
  ASSERT_NO_FATAL_FAILURE(Prepare(input, dir, lines));
  input.SetText("E.File", percentName);
  input.h5InputMode = true;
  input.h5InputFile = cloud;
  status = input.ReadDataFileSettings();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  // Compares the whole map, prefixes as well as columns. This also covers B, E and F, which were
  // not checked one by one above.
  EXPECT_EQ(input.dataFiles, prepare.dataFiles);
}

// Two inputs that lose their "/" alike, or two data groups of one HDF5 file, would share one
// group of the cloud input file: refused, naming both, when the file is prepared and when it is
// read. One file named twice is archived once.
TEST(DataFile, InputsThatWouldShareAnArchiveGroupAreRefused) {
  // Both 'a/b.txt' and 'ab.txt' lead to "/ab.txt". Their Y values differ, 100 and 200, so one
  // silently standing in for the other would give wrong data.
  const ScratchDirectory dir;
  WriteText(dir.Path("a/b.txt"), "1 100\n");
  WriteText(dir.Path("ab.txt"), "1 200\n");
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("t.h5"), "/one/X", {1}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("t.h5"), "/one/Y", {2}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("t.h5"), "/two/X", {3}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(dir.Path("t.h5"), "/two/Y", {4}));
  const std::string input = dir.Path("in.h5");
  // The input file for the reading mode holds both contested groups with valid columns. A refusal
  // there can therefore come only from the clash of names, not from a missing dataset, and the
  // case of one file named twice can succeed.
  for (const char* group : {"/ab.txt", "/t.h5"}) {
    ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, std::string(group) + "/X", {5}));
    ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, std::string(group) + "/Y", {6}));
  }
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;  // with <file> for the cloud or HDF5 input file
  };
  // The first two cases are the same clash with A and B swapped: the message names the inputs in
  // the order in which they are met. For two data groups of one file the file names are equal, so
  // the message adds the data groups to tell them apart.
  const Case cases[] = {
      {"two names meet",
       {"A.Type = 'file';", "A.File = 'a/b.txt';", "B.Type = 'file';", "B.File = 'ab.txt';"},
       "the input files 'a/b.txt' and 'ab.txt' map to the same group '/ab.txt' of the HDF5 input file "
       "<file>: "
       "rename one of them"},
      {"in the other order",
       {"A.Type = 'file';", "A.File = 'ab.txt';", "B.Type = 'file';", "B.File = 'a/b.txt';"},
       "the input files 'ab.txt' and 'a/b.txt' map to the same group '/ab.txt' of the HDF5 input file "
       "<file>: "
       "rename one of them"},
      {"two data groups of one file",
       {"A.Type = 'file';", "A.File = 't.h5';", "A.DataGroup = '/one';", "B.Type = 'file';",
        "B.File = 't.h5';", "B.DataGroup = '/two';"},
       "the input files 't.h5' (data group '/one') and 't.h5' (data group '/two') map to the same group "
       "'/t.h5' of the HDF5 input file <file>: rename one of them"},
      {"one file twice",
       {"A.Type = 'file';", "A.File = 'a/b.txt';", "B.Type = 'file';", "B.File = 'a/b.txt';"},
       ""},
  };
  // Each case runs in both modes and must give the same message; only the path of the HDF5 file in
  // it differs.
  for (const bool preparation : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (preparation ? ", preparing" : ", reading"));
      SettingsClass run;
      ASSERT_NO_FATAL_FAILURE(Prepare(run, dir, c.lines));
      if (preparation) {
        run.cloudPreparation = true;
        run.h5InputFile = dir.Path("CloudInput.h5");
        // Only the preparation creates its file; the reading mode below uses the one written at
        // the start.
        ASSERT_FALSE(run.CreateCloudInputFile().hasErrors);
      } else {
        run.h5InputMode = true;
        run.h5InputFile = input;
      }
      std::string error = c.error;
      const std::size_t slot = error.find("<file>");
      if (slot != std::string::npos) error.replace(slot, 6, run.h5InputFile);
      EXPECT_EQ(FirstError(run.ReadDataFileSettings()), error);
    }
  }
  // Without either mode no group is formed and the two names are just two files.
  SettingsClass plain;
  ASSERT_NO_FATAL_FAILURE(Prepare(plain, dir, cases[0].lines));
  ASSERT_EQ(FirstError(plain.ReadDataFileSettings()), "");
  // B has the 200 of its own file, not the 100 of 'a/b.txt', with the very settings that both
  // modes refuse.
  EXPECT_EQ(plain.dataFiles["B"], Columns({1}, {200}));
}

// The HDF5-input mode reads a file's columns from its name without "/"; a file the input file
// lacks, or no input file, is named.
TEST(DataFile, Hdf5InputReadsTheGroupOfTheNameWithoutSeparators) {
  const ScratchDirectory dir;
  const std::string input = dir.Path("in.h5");
  // No data/d.txt is written to disk, so the columns can come only from "/datad.txt" of the input
  // file.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, "/datad.txt/X", {1, 4}));
  // A hand-made input file is checked like the files it stands for.
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, "/rep.txt/X", {1, 1}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, "/rep.txt/Y", {2, 3}));
  ASSERT_NO_FATAL_FAILURE(WriteTestVector(input, "/datad.txt/Y", {2, 3}));

  SettingsClass s;
  ASSERT_NO_FATAL_FAILURE(Prepare(s, dir, {"P.Type = 'file';", "P.File = 'data/d.txt';"}));
  s.h5InputMode = true;
  s.h5InputFile = input;
  ErrorClass status = s.ReadDataFileSettings();
  ASSERT_FALSE(status.hasErrors) << status.errors[0];
  EXPECT_EQ(s.dataFiles["P"], Columns({1, 4}, {2, 3}));

  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string error;
  };
  // The fault is reported under the name in the setting, 'rep.txt', though the values come from
  // the input file. When the input file itself can not be read, the error names its full path and
  // not the data file.
  const Case cases[] = {
      {"a repeated X in the input file",
       {"A.Type = 'file';", "A.File = 'rep.txt';"},
       "input file 'rep.txt' of A.File: X value 2 (1) repeats value 1; the X values must be unique"},
      {"a file the input file lacks",
       {"A.Type = 'file';", "A.File = 'e.txt';"},
       "dataset 'e.txt/X' not found in file " + input},
      {"no input file",
       {"A.Type = 'file';", "A.File = 'x/e.txt';", "H5inputfile = 'none.h5';"},
       "error reading file " + dir.Path("none.h5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass run;
    ASSERT_NO_FATAL_FAILURE(Prepare(run, dir, c.lines));
    run.h5InputMode = true;
    // The H5inputfile line only marks the case here: the path is put into the field by the test
    // itself, and every other case gets the input file written above.
    run.h5InputFile = run.IsSet("H5inputfile") ? dir.Path("none.h5") : input;
    status = run.ReadDataFileSettings();
    EXPECT_EQ(FirstError(status), c.error);
  }
}

// A file profile that the start-up did not see (written into the map after the data files were
// read) has its file read when the profile is first read, and only then; a profile that can not
// get values is refused, never handed on as a table of nothing.
TEST(DataFile, FileProfileWrittenLaterIsReadWhenFirstRead) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;  // written after the start-up reading
    std::string bytes;               // of d.txt
    bool archiveEmpty;               // HDF5-input mode with empty columns for d.txt
    Columns columns;
    std::string error;
  };
  const Case cases[] = {
      {"a text file", {"P.Type = 'file';", "P.File = 'd.txt';"}, "1 2\n3 4\n", false, {{1, 3}, {2, 4}}, ""},
      {"no file name",
       {"P.Type = 'file';"},
       "1 2\n",
       false,
       {},
       "setting for required parameter 'P.File' not found"},
      {"a file that is not there",
       {"P.Type = 'file';", "P.File = 'none.txt';"},
       "1 2\n",
       false,
       {},
       "having trouble reading ascii file none.txt"},
      {"an archived file of no values",
       {"P.Type = 'file';", "P.File = 'd.txt';"},
       "1 2\n",
       true,
       {},
       "the group '/d.txt' of the HDF5 input file <in.h5> (input file 'd.txt') must hold equally many X and "
       "Y "
       "values, at least one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ScratchDirectory dir;
    WriteText(dir.Path("d.txt"), c.bytes);
    SettingsClass s;
    // A profile that needs no file, so the start-up reading succeeds without storing anything for
    // P.
    ASSERT_NO_FATAL_FAILURE(Prepare(s, dir, {"Q.Type = 'XY';"}));
    ASSERT_FALSE(s.ReadDataFileSettings().hasErrors);
    // The mode is switched on after the start-up reading, so it bears only on the later reading of
    // P. The two datasets exist but hold no values: equal lengths alone would pass, so the check
    // for at least one value is what refuses them, even with a readable d.txt on disk.
    if (c.archiveEmpty) {
      s.h5InputMode = true;
      s.h5InputFile = dir.Path("in.h5");
      ASSERT_NO_FATAL_FAILURE(WriteTestVector(s.h5InputFile, "/d.txt/X", {}));
      ASSERT_NO_FATAL_FAILURE(WriteTestVector(s.h5InputFile, "/d.txt/Y", {}));
    }
    ParseLines(s, c.lines);
    std::string error = c.error;
    const std::size_t input = error.find("<in.h5>");
    // 7 is the length of "<in.h5>"; the directory differs from case to case, so the path can not
    // stand in the table.
    if (input != std::string::npos) error.replace(input, 7, dir.Path("in.h5"));
    ProfileInput profile;
    // P is not among the stored data files at this point, so ReadProfile has to fetch the columns
    // itself, and a failure to do so must come back as its own error.
    EXPECT_EQ(FirstError(s.ReadProfile(profile, "P")), error);
    // A refused profile has no columns to compare; the rest applies to the text file case.
    if (!c.error.empty()) continue;
    EXPECT_EQ(profile.type, ProfileInput::kFile);
    EXPECT_EQ(Columns(profile.x, profile.y), c.columns);
    // Read once: a second reading keeps the columns though the file has changed since.
    WriteText(dir.Path("d.txt"), "7 8\n");
    // A new object, so equal columns can not be left over from the first reading. They must still
    // be {1, 3} and {2, 4} although d.txt now holds "7 8".
    ProfileInput again;
    ASSERT_EQ(FirstError(s.ReadProfile(again, "P")), "");
    EXPECT_EQ(Columns(again.x, again.y), c.columns);
  }
}

}  // namespace
