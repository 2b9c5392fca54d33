// The results files of a run are never half-written, shared or stale: they are written under
// working names and take their final names only when complete or marked as incomplete, a failed
// run that saved nothing leaves an earlier pair as it was, the lock file goes with the run, a symbolic link
// is replaced rather than written through, a second writer of the same results is refused, a full disk is an
// error that leaves the HDF5 library sound, and a sweep point whose solution failed never reads as a result.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The text between `open` and the next `close` from `from` on; `from` moves past it. Empty with
// `from` at npos when there is none.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t& from) {
  const std::size_t start = text.find(open, from);
  const std::size_t end = start == std::string::npos ? start : text.find(close, start + open.size());
  if (end == std::string::npos) {
    from = std::string::npos;
    return std::string();
  }
  from = end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

// The cells of every row of the spreadsheet's first worksheet, as "Type:text". Plain searches,
// not std::regex, which GCC 12 warns about in the sanitizer build.
std::vector<std::vector<std::string>> FirstSheetRows(const std::string& xls) {
  const std::string sheet = xls.substr(0, xls.find("</Worksheet>"));
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r != std::string::npos;) {
    const std::string body = Between(sheet, "<Row>", "</Row>", r);
    if (r == std::string::npos) break;
    std::vector<std::string> cells;
    for (std::size_t c = 0; c != std::string::npos;) {
      const std::string type = Between(body, "<Data ss:Type=\"", "\">", c);
      if (c == std::string::npos) break;
      const std::size_t textEnd = body.find("</Data>", c);
      if (textEnd == std::string::npos) break;
      cells.push_back(type + ":" + body.substr(c, textEnd - c));
      c = textEnd;
    }
    rows.push_back(cells);
  }
  return rows;
}

class ResultsFileSafetyTest : public ::testing::Test {
 protected:
  std::string Results() const { return scratch.Path("cell_results.h5"); }
  std::string Xls() const { return scratch.Path("cell_results.xls"); }
  std::string Part(const std::string& path) const { return path + ".part"; }

  // A writer of the run's settings, staged as the program's start-up sets it.
  void Start(PostProcessingClass& writer, int nA = 1, bool staged = true) {
    ConfigureSettings(settings, scratch.Path("cell.m"));
    if (nA > 1) ConfigureSweep(settings, nA, 0);
    writer.stageFiles = staged;
    const ErrorClass status = writer.Initialize(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
  }
  static ErrorClass Save(PostProcessingClass& writer, int iA, double voc, std::size_t curveLength = 2) {
    writer.iA = iA;
    writer.iB = 0;
    writer.pointIndex = iA;
    ResultsClass& record = writer.Record();
    record.scalars["Voc"].unit = "V";
    record.scalars["Voc"].value = voc;
    record.curves["J"] = {"mA/cm2", std::vector<double>(curveLength, -40.0)};
    record.hasCurves = true;
    record.isCollected = true;
    ErrorClass status = writer.SaveSweepPoint(record);
    writer.FreeResultData(record);
    return status;
  }
  void WriteEarlierPair() {
    WriteText(Results(), "earlier results");
    WriteText(Xls(), "earlier spreadsheet");
  }
  void ExpectEarlierPair() {
    EXPECT_EQ(ReadText(Results()), "earlier results");
    EXPECT_EQ(ReadText(Xls()), "earlier spreadsheet");
  }

  ScratchDirectory scratch;
  SettingsClass settings;
};

// Until the run's last step the final names keep what an earlier run left; the last step puts
// the complete files in place and leaves no working file behind.
TEST_F(ResultsFileSafetyTest, FilesTakeTheirNamesOnlyWhenComplete) {
  struct Case {
    const char* why;
    bool streaming;
  };
  for (const Case& c : {Case{"spreadsheet", false}, Case{"streaming", true}}) {
    SCOPED_TRACE(c.why);
    WriteEarlierPair();
    PostProcessingClass writer;
    ASSERT_NO_FATAL_FAILURE(Start(writer));
    EXPECT_TRUE(Exists(Part(Results())));
    EXPECT_TRUE(Exists(Results() + ".lock"));
    ASSERT_FALSE(Save(writer, 0, 0.7).hasErrors);
    ExpectEarlierPair();

    ErrorClass status;
    if (c.streaming) {
      ::testing::internal::CaptureStdout();
      status = writer.StreamResultsToStdout();
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.size(), ReadText(Results()).size() + 22);
    } else {
      status = writer.WriteXlsResults(settings);
    }
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_FALSE(Exists(Part(Results())));
    EXPECT_FALSE(Exists(Part(Xls())));
    EXPECT_FALSE(Exists(Results() + ".lock"));
    const ResultsFileReader file(Results());
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 1);
    EXPECT_FALSE(file.HasAttribute("/", "StoppedAt"));
    EXPECT_TRUE(SameValues(file.Doubles("/Scalars/Voc"), {0.7}));
    if (c.streaming) {
      // No spreadsheet in this mode, and the earlier one would not tell these results.
      EXPECT_FALSE(Exists(Xls()));
    } else {
      EXPECT_NE(ReadText(Xls()).find("<Data ss:Type=\"String\">Voc</Data>"), std::string::npos);
      EXPECT_TRUE(file.Exists("/XML"));
    }
    writer.DestroyResults();
  }
}

// A run that began its own results and can not keep them removes its working files and the
// earlier files too, since they would stand for this run's results, and says which it removed.
TEST_F(ResultsFileSafetyTest, AnAbandonedRunRemovesTheEarlierFilesAndSaysSo) {
  const std::string notSaved = "the results of this run were not saved";
  struct Case {
    const char* why;
    bool earlierResults;
    bool earlierXls;
    std::string note;
  };
  const Case cases[] = {
      {"no earlier files", false, false, notSaved},
      {"an earlier results file", true, false,
       notSaved + "; the earlier results file " + Results() +
           " is removed, since it does not hold this run's results"},
      {"an earlier spreadsheet", false, true,
       notSaved + "; the earlier spreadsheet " + Xls() +
           " is removed, since it does not hold this run's results"},
      {"an earlier pair", true, true,
       notSaved + "; the earlier results file " + Results() + " and spreadsheet " + Xls() +
           " are removed, since they do not hold this run's results"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(Results());
    std::filesystem::remove(Xls());
    if (c.earlierResults) WriteText(Results(), "earlier results");
    if (c.earlierXls) WriteText(Xls(), "earlier spreadsheet");
    PostProcessingClass writer;
    ASSERT_NO_FATAL_FAILURE(Start(writer));
    ASSERT_FALSE(Save(writer, 0, 0.7).hasErrors);
    EXPECT_EQ(writer.AbandonFiles(), c.note);
    EXPECT_FALSE(Exists(Part(Results())));
    EXPECT_FALSE(Exists(Part(Xls())));
    EXPECT_FALSE(Exists(Results()));
    EXPECT_FALSE(Exists(Xls()));
    // Abandoning again, or after nothing was begun, has nothing to say.
    EXPECT_EQ(writer.AbandonFiles(), "");
  }
  PostProcessingClass idle;
  EXPECT_EQ(idle.AbandonFiles(), "");
}

// An existing results path that is a symbolic link is replaced by the file itself; the link's
// target is never written.
TEST_F(ResultsFileSafetyTest, ASymbolicLinkIsReplacedNotWrittenThrough) {
  for (const bool staged : {true, false}) {
    SCOPED_TRACE(staged ? "staged" : "in place");
    const std::string target = scratch.Path("target.txt");
    WriteText(target, "keep me");
    std::filesystem::remove(Results());
    std::filesystem::remove(Xls());
    std::filesystem::create_symlink(target, Results());
    std::filesystem::create_symlink(target, Xls());
    PostProcessingClass writer;
    ASSERT_NO_FATAL_FAILURE(Start(writer, 1, staged));
    ASSERT_FALSE(Save(writer, 0, 0.7).hasErrors);
    const ErrorClass status = writer.WriteXlsResults(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    EXPECT_EQ(ReadText(target), "keep me");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Results())));
    EXPECT_TRUE(ResultsFileReader(Results()).Valid());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Xls())));
    writer.DestroyResults();
  }
}

// Two runs that would write the same results at once: the second is refused before it touches
// anything, and the results file is free again once the first has finished.
TEST_F(ResultsFileSafetyTest, ASecondWriterOfTheSameResultsIsRefused) {
  PostProcessingClass first;
  ASSERT_NO_FATAL_FAILURE(Start(first));
  ASSERT_FALSE(Save(first, 0, 0.7).hasErrors);
  const std::string working = ReadText(Part(Results()));

  PostProcessingClass second;
  second.stageFiles = true;
  const ErrorClass refused = second.Initialize(settings);
  ASSERT_TRUE(refused.hasErrors);
  EXPECT_EQ(refused.errors.front(), "results file " + Results() +
                                        " is in use by another run (its lock file " + Results() +
                                        ".lock is held); wait until that run has ended, or run a copy " +
                                        "of the settings file under another name");
  EXPECT_EQ(second.AbandonFiles(), "") << "the refused writer owns nothing";
  EXPECT_EQ(ReadText(Part(Results())), working);

  ASSERT_FALSE(first.WriteXlsResults(settings).hasErrors);
  PostProcessingClass third;
  ASSERT_NO_FATAL_FAILURE(Start(third));
  EXPECT_EQ(third.AbandonFiles(), "the results of this run were not saved; the earlier results file " +
                                      Results() + " and spreadsheet " + Xls() +
                                      " are removed, since they do not hold this run's results");
}

// A disk that fills up (here: the file size limit, the same failed write to the library) is an
// error naming the file; no HDF5 object stays open, the failed write is undone whole, and the
// run's end keeps what the file held before it: the saved points, marked as incomplete, or the
// complete results file alone when only its spreadsheet could not be written.
TEST_F(ResultsFileSafetyTest, AFullDiskIsAnErrorThatKeepsWhatWasSaved) {
  struct Case {
    const char* why;
    bool atSpreadsheet;
    int saved;
  };
  // Writes past the limit fail with EFBIG instead of ending the process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  for (const Case& c : {Case{"saving the first point", false, 0}, Case{"saving the second point", false, 1},
                        Case{"writing the spreadsheet", true, 1}}) {
    SCOPED_TRACE(c.why);
    WriteEarlierPair();
    PostProcessingClass writer;
    ASSERT_NO_FATAL_FAILURE(Start(writer, 2));
    for (int point = 0; point < c.saved; ++point) ASSERT_FALSE(Save(writer, point, 0.7).hasErrors);
    const std::string before = ReadText(Part(Results()));
    // No file may grow past what the working file holds now.
    rlimit full = original;
    full.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const ErrorClass status =
        c.atSpreadsheet ? writer.WriteXlsResults(settings) : Save(writer, c.saved, 0.6, 100000);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), 0);
    if (c.atSpreadsheet) {
      EXPECT_EQ(status.errors.front(), "the spreadsheet " + Xls() +
                                           " could not be written (error writing results file " + Results() +
                                           ": File too large); the results file " + Results() +
                                           " is complete, without it");
      EXPECT_EQ(writer.FinishIncompleteRun("the disk is full", false), "");
      const ResultsFileReader file(Results());
      ASSERT_TRUE(file.Valid());
      EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 1);
      EXPECT_FALSE(file.HasAttribute("/", "StopError"));
      EXPECT_FALSE(Exists(Xls())) << "an earlier spreadsheet does not tell these results";
    } else {
      EXPECT_EQ(status.errors.front(), "error writing results file " + Results() + ": File too large");
      // Undone byte for byte.
      EXPECT_EQ(ReadText(Part(Results())), before);
      EXPECT_NE(writer.FinishIncompleteRun("the disk is full", false).find("marked as incomplete"),
                std::string::npos);
      const ResultsFileReader file(Results());
      ASSERT_TRUE(file.Valid());
      EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
      EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), c.saved);
      EXPECT_EQ(file.TextAttribute("/", "StopError"), "the disk is full");
      EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"),
                             c.saved == 0 ? std::vector<double>{0, 0} : std::vector<double>{1, 0}));
      EXPECT_FALSE(file.Exists("/Curves/Sweep(" + std::to_string(c.saved + 1) + ",1)/J"));
    }
    EXPECT_FALSE(Exists(Results() + ".lock"));
    EXPECT_FALSE(Exists(Part(Results())));
    EXPECT_FALSE(Exists(Part(Xls())));
  }
  // The library is sound: a complete run afterwards writes its files.
  PostProcessingClass later;
  ASSERT_NO_FATAL_FAILURE(Start(later));
  ASSERT_FALSE(Save(later, 0, 0.6).hasErrors);
  ASSERT_FALSE(later.WriteXlsResults(settings).hasErrors);
  EXPECT_TRUE(SameValues(ResultsFileReader(Results()).Doubles("/Scalars/Voc"), {0.6}));
  std::signal(SIGXFSZ, previousHandler);
}

// Where the kept file can not take its final name (here a directory that appeared there during
// the run), it stays under its working name, sound and marked, and the line names that file.
TEST_F(ResultsFileSafetyTest, AKeptFileThatCanNotTakeItsNameIsNamedWhereItIs) {
  PostProcessingClass writer;
  ASSERT_NO_FATAL_FAILURE(Start(writer, 2));
  ASSERT_FALSE(Save(writer, 0, 0.7).hasErrors);
  std::filesystem::create_directory(Results());
  const std::string note = writer.FinishIncompleteRun("the run was ended by SIGTERM", true);
  EXPECT_EQ(
      note.rfind("this run is incomplete: 1 of 2 points were saved; they are kept in the file " +
                     Part(Results()) + ", marked as incomplete, which could not take its name " + Results() +
                     " (error moving results file " + Part(Results()) + " into place as " + Results() + ": ",
                 0),
      0u)
      << note;
  const ResultsFileReader file(Part(Results()));
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
  EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), 1);
  EXPECT_EQ(file.TextAttribute("/", "StopError"), "the run was ended by SIGTERM");
  EXPECT_TRUE(SameValues(file.Doubles("/Scalars/Voc"), {0.7, kNoResult}));
  EXPECT_FALSE(Exists(Results() + ".lock"));
  std::filesystem::remove(Results());
}

// A sweep point whose solution failed: NaN in every scalar, -1 as its status with its errors on
// its curve group, and empty cells in the spreadsheet, while its sweep values stay.
TEST_F(ResultsFileSafetyTest, AFailedPointNeverReadsAsAResult) {
  PostProcessingClass writer;
  ASSERT_NO_FATAL_FAILURE(Start(writer, 3, false));
  ASSERT_FALSE(Save(writer, 0, 0.7).hasErrors);
  writer.iA = 1;
  writer.pointIndex = 1;
  ASSERT_FALSE(writer.MarkPointFailed({"first error", "second error"}).hasErrors);
  ASSERT_FALSE(Save(writer, 2, 0.6).hasErrors);
  ASSERT_FALSE(writer.WriteXlsResults(settings).hasErrors);

  const ResultsFileReader file(Results());
  ASSERT_TRUE(file.Valid());
  EXPECT_TRUE(SameValues(file.Doubles("/Scalars/Voc"), {0.7, kNoResult, 0.6}));
  EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"), {1, -1, 1}));
  EXPECT_EQ(file.TextAttribute("/PointStatus", "Legend"), kPointStatusLegend);
  EXPECT_EQ(file.TextAttribute("/Curves/Sweep(2,1)", "Error"), "first error\nsecond error");
  EXPECT_FALSE(file.HasAttribute("/Curves/Sweep(1,1)", "Error"));
  EXPECT_FALSE(file.Exists("/Curves/Sweep(2,1)/J"));

  const std::vector<std::vector<std::string>> rows = FirstSheetRows(ReadText(Xls()));
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"String:Thermal.T", "String:Voc"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Number:290", "Number:0.7"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Number:300", "String:"}));
  EXPECT_EQ(rows[4], (std::vector<std::string>{"Number:310", "Number:0.6"}));
}

// A run that ends early (an error, a signal) with points saved: the results file takes its name
// with the incomplete mark, the point it stopped at and the reason, the spreadsheet of the saved
// points begins with the same statement, and the returned line says how many points were kept
// and where. With no point saved the run's own file still takes the place of the earlier pair,
// which would not tell this run. The streaming mode writes no spreadsheet, and the earlier one goes.
TEST_F(ResultsFileSafetyTest, AnIncompleteRunKeepsItsSavedPoints) {
  struct Case {
    const char* why;
    std::vector<int> saved;  // the points saved, in order
    int failed;              // a point marked failed after them, or -1
    bool streaming;
    std::string stoppedAt;  // "" for none kept
    std::vector<double> status;
  };
  const Case cases[] = {
      {"no point saved", {}, -1, false, "Sweep(1,1)", {0, 0, 0}},
      {"only a failed point", {}, 0, false, "Sweep(2,1)", {-1, 0, 0}},
      {"one point saved", {0}, -1, false, "Sweep(2,1)", {1, 0, 0}},
      {"a point saved, then one failed", {0}, 1, false, "Sweep(3,1)", {1, -1, 0}},
      {"streaming", {0, 1}, -1, true, "Sweep(3,1)", {1, 1, 0}},
      {"every point saved", {0, 1, 2}, -1, false, kStoppedAfterLastPoint, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteEarlierPair();
    PostProcessingClass writer;
    ASSERT_NO_FATAL_FAILURE(Start(writer, 3));
    for (const int point : c.saved) ASSERT_FALSE(Save(writer, point, 0.7 - 0.01 * point).hasErrors);
    if (c.failed >= 0) {
      writer.iA = c.failed;
      writer.pointIndex = c.failed;
      ASSERT_FALSE(writer.MarkPointFailed({"no convergence"}).hasErrors);
    }
    const std::string note = writer.FinishIncompleteRun("the run was ended by SIGTERM", c.streaming);
    EXPECT_FALSE(Exists(Part(Results())));
    EXPECT_FALSE(Exists(Part(Xls())));
    EXPECT_FALSE(Exists(Results() + ".lock"));
    const std::string saved = std::to_string(c.saved.size()) + " of 3 points were saved";
    if (c.saved.empty()) {
      // The run's own file, with nothing saved, takes the place of the earlier pair.
      EXPECT_EQ(note, "this run saved no point; its results file " + Results() + " and spreadsheet " + Xls() +
                          " take the place of the earlier results, marked as incomplete with its error");
    } else {
      EXPECT_EQ(note, "this run is incomplete: " + saved + "; they are kept in the results file " +
                          Results() + (c.streaming ? "" : " and the spreadsheet " + Xls()) +
                          ", marked as incomplete");
    }
    const ResultsFileReader file(Results());
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.IntAttribute("/", kRunCompleteAttribute), 0);
    EXPECT_EQ(file.IntAttribute("/", "PointsSaved"), static_cast<int>(c.saved.size()));
    EXPECT_EQ(file.TextAttribute("/", "StoppedAt"), c.stoppedAt);
    EXPECT_EQ(file.TextAttribute("/", "StopError"), "the run was ended by SIGTERM");
    EXPECT_TRUE(SameValues(file.Doubles("/PointStatus"), c.status));
    if (c.streaming) {
      EXPECT_FALSE(Exists(Xls()));
      EXPECT_FALSE(file.Exists("/XML"));
      continue;
    }
    const std::string where = c.stoppedAt == kStoppedAfterLastPoint ? std::string(kStoppedAfterLastPoint)
                                                                    : "at sweep point " + c.stoppedAt;
    const std::string xls = ReadText(Xls());
    EXPECT_EQ(xls.find("<Worksheet "),
              xls.find(std::string("<Worksheet ss:Name=\"") + kIncompleteSheet + "\""));
    EXPECT_EQ(FirstSheetRows(xls),
              (std::vector<std::vector<std::string>>{
                  {"String:This run is incomplete: it stopped " + where + "."},
                  {"String:Error: the run was ended by SIGTERM"},
                  {"String:" + saved + "; the cells of the points without a result are empty."}}));
    EXPECT_EQ(xls.find("<Data ss:Type=\"Number\">0.7</Data>") != std::string::npos, !c.saved.empty());
    EXPECT_TRUE(file.Exists("/XML"));
    // A second end has nothing more to do.
    EXPECT_EQ(writer.FinishIncompleteRun("again", false), "");
  }
}

// Many writers of the same results taking turns as fast as they can: the lock file goes with
// every run that held it, yet never do two of them hold the results at once.
TEST_F(ResultsFileSafetyTest, TheLockFileGoesWithTheRunButStillExcludes) {
  ConfigureSettings(settings, scratch.Path("cell.m"));
  const std::string inside = scratch.Path("inside");
  std::filesystem::remove(inside);
  constexpr int kWriters = 4;
  constexpr int kTurns = 60;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    if (child == 0) {
      int held = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (held < kTurns && std::chrono::steady_clock::now() < end) {
        PostProcessingClass writer;
        writer.stageFiles = true;
        if (writer.Initialize(settings).hasErrors) {
          // Refused: the others' turn; a pause of its own keeps one writer from starving.
          ::usleep(static_cast<useconds_t>(100 + 137 * w));
          continue;
        }
        // Only the holder of the results may be inside.
        const int marker = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (marker < 0) _exit(2);
        ::close(marker);
        ::unlink(inside.c_str());
        static_cast<void>(writer.AbandonFiles());
        ++held;
      }
      _exit(held > 0 ? 0 : 3);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: two writers held the results at once; 3: one never held them";
  }
  EXPECT_FALSE(Exists(Results() + ".lock"));
}

// A run removes only the lock file it holds: one that took its place meanwhile (another run's)
// stays.
TEST_F(ResultsFileSafetyTest, ARunRemovesOnlyItsOwnLockFile) {
  PostProcessingClass writer;
  ASSERT_NO_FATAL_FAILURE(Start(writer));
  const std::string lock = Results() + ".lock";
  const std::string other = scratch.Path("other.lock");
  WriteText(other, "");
  ASSERT_EQ(std::rename(other.c_str(), lock.c_str()), 0);
  static_cast<void>(writer.AbandonFiles());
  EXPECT_TRUE(Exists(lock));
  // Once it is gone, the next run locks and removes its own.
  std::filesystem::remove(lock);
  PostProcessingClass next;
  ASSERT_NO_FATAL_FAILURE(Start(next));
  EXPECT_TRUE(Exists(lock));
  static_cast<void>(next.AbandonFiles());
  EXPECT_FALSE(Exists(lock));
}

}  // namespace
