// Checks the shipped optical tables against the CSV tables they are built from and against
// known physical values, and checks that the table tool refuses malformed input without
// leaving any table behind.

#include <gtest/gtest.h>
#include <hdf5.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/H5Handle.h"

namespace fs = std::filesystem;

namespace {

// Both helpers prefix a macro that must expand to a string literal fixed at compile time: CSVs are
// looked up in the source tree, tables in the binary directory.
std::string CsvPath(const std::string& name) { return std::string(KELVOR_SOURCE_DIR) + "/data/" + name; }

std::string TablePath(const std::string& name) { return std::string(KELVOR_BIN_DIR) + "/" + name; }

// Fields are kept exactly as written, without trimming or quoting. An empty field in the middle
// survives, but one after a last comma is dropped: "a,,b" gives three fields and "a,b," gives two.
// An empty line gives none.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  return fields;
}

// One column of a CSV, chosen by header name; empty when the file or column is missing.
std::vector<double> CsvColumn(const std::string& csv, const std::string& column) {
  std::ifstream in(CsvPath(csv));
  std::string line;
  // A file that failed to open fails this first read too, so a missing file and an empty one take
  // the same way out.
  if (!std::getline(in, line)) return {};
  const std::vector<std::string> header = Split(line);
  // The header must match in full: asking for "alpha300K" does not find "alpha300K_cm-1".
  const auto found = std::find(header.begin(), header.end(), column);
  if (found == header.end()) return {};
  const std::size_t index = static_cast<std::size_t>(found - header.begin());
  // A row too short to hold the column makes at() throw std::out_of_range, so a short or blank
  // line ends the test instead of shifting the later rows.
  std::vector<double> values;
  while (std::getline(in, line)) values.push_back(std::strtod(Split(line).at(index).c_str(), nullptr));
  return values;
}

// What the test needs to know about one dataset; found stays false when it cannot be opened.
struct DatasetContents {
  // The members are filled in this order and reading stops at the first failure. A rank of -1
  // therefore means that the dataspace was never asked, and values stay empty unless the rank is 1
  // and the read succeeded.
  bool found = false;
  int rank = -1;
  bool littleEndianDouble = false;
  std::vector<double> values;
};

DatasetContents ReadDataset(const std::string& fileName, const std::string& path) {
  DatasetContents contents;
  // HDF5 would otherwise print its error stack for a file or dataset that is merely absent; here
  // absence is reported through found. The setting outlasts this call.
  if (H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) return contents;
  H5File file(H5Fopen(TablePath(fileName).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
  if (!file.Valid()) return contents;
  H5Dataset dataset(H5Dopen2(file.Get(), path.c_str(), H5P_DEFAULT));
  if (!dataset.Valid()) return contents;
  contents.found = true;
  H5Type type(H5Dget_type(dataset.Get()));
  // H5Tequal is positive for equal, zero for different and negative on failure, so only a positive
  // result counts. The stored type has to be tested here because H5Dread below converts to the
  // native double and would hide a float or big-endian dataset.
  contents.littleEndianDouble = type.Valid() && H5Tequal(type.Get(), H5T_IEEE_F64LE) > 0;
  H5Space space(H5Dget_space(dataset.Get()));
  if (!space.Valid()) return contents;
  contents.rank = H5Sget_simple_extent_ndims(space.Get());
  // The next call writes one extent per dimension and there is room for one only, so any other
  // rank must leave before it.
  if (contents.rank != 1) return contents;
  hsize_t size = 0;
  if (H5Sget_simple_extent_dims(space.Get(), &size, nullptr) < 0) return contents;
  // H5Dread fills the whole dataset into this buffer, which must have its full size first. After a
  // failed read it is emptied, so that partly filled values are never compared.
  contents.values.resize(size);
  if (H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, contents.values.data()) < 0)
    contents.values.clear();
  return contents;
}

// The physics checks need only the values: shape and type are checked for every dataset by
// the dataset cases.
std::vector<double> Values(const std::string& fileName, const std::string& path) {
  // A dataset that cannot be read comes back as an empty vector, so callers must check for that
  // before using front() or back().
  return ReadDataset(fileName, path).values;
}

// Pairs one dataset of a table file with the CSV column that it must reproduce.
struct DatasetCase {
  const char* file;
  const char* dataset;
  const char* csv;
  const char* column;
};

// This list serves two tests: each row is one parameter of the column comparison, and the rows per
// group are the link counts that GroupsHoldOnlyTheListedDatasets expects. A dataset added to a
// table needs a row here or that test fails.
const DatasetCase kDatasetCases[] = {
    {"optical_data.h5", "/Spectra/AM1.5G_5nm/lambda", "spectrum_am15g_5nm.csv", "lambda_nm"},
    {"optical_data.h5", "/Spectra/AM1.5G_5nm/I", "spectrum_am15g_5nm.csv", "I_W_cm2_nm"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/lambda", "nk_si.csv", "lambda_nm"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/n", "nk_si.csv", "n"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/alpha", "nk_si.csv", "alpha_cm-1"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/alpha300K", "nk_si.csv", "alpha300K_cm-1"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/CTn", "nk_si.csv", "CTn_per_K"},
    {"optical_data.h5", "/nk/Si_Green08_Schinke2015/CTalpha", "nk_si.csv", "CTalpha_per_K"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/lambda", "nk_mapbi3.csv", "lambda_nm"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/n", "nk_mapbi3.csv", "n"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/alpha", "nk_mapbi3.csv", "alpha_cm-1"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/alpha300K", "nk_mapbi3.csv", "alpha300K_cm-1"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/CTn", "nk_mapbi3.csv", "CTn_per_K"},
    {"optical_data_PSC.h5", "/nk/Perovskite_Leguy/CTalpha", "nk_mapbi3.csv", "CTalpha_per_K"},
    {"optical_data.h5", "/TransmissionIntegral/aW", "transmission_integral.csv", "aW"},
    {"optical_data.h5", "/TransmissionIntegral/Y", "transmission_integral.csv", "Y"},
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter;
// without it the struct would appear as raw bytes.
void PrintTo(const DatasetCase& c, std::ostream* out) { *out << c.file << ":" << c.dataset; }

class OpticalTablesDatasetTest : public testing::TestWithParam<DatasetCase> {};

// Values are compared with != and no tolerance, so the table has to hold the very double that
// strtod yields for the CSV text.
TEST_P(OpticalTablesDatasetTest, HoldsTheCsvColumnExactly) {
  const DatasetCase& c = GetParam();
  const std::vector<double> expected = CsvColumn(c.csv, c.column);
  // Without this check a misspelt column would give no expected values and could match an empty
  // dataset.
  ASSERT_FALSE(expected.empty()) << "no column " << c.column << " in " << c.csv;

  const DatasetContents contents = ReadDataset(c.file, c.dataset);
  ASSERT_TRUE(contents.found) << c.file << ":" << c.dataset << " is missing";
  EXPECT_TRUE(contents.littleEndianDouble);
  ASSERT_EQ(contents.rank, 1);
  // Equal sizes are a precondition of the loop, which indexes both vectors with the same i.
  ASSERT_EQ(contents.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (contents.values[i] != expected[i]) {
      // Rows are counted from 1 without the header, so i = 0 is row 1, the second line of the CSV.
      // Only the first difference is reported, since one wrong column could otherwise print a
      // message for each row.
      ADD_FAILURE() << "row " << i + 1 << ": " << contents.values[i] << " in the table, " << expected[i]
                    << " in the CSV";
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllDatasets, OpticalTablesDatasetTest, testing::ValuesIn(kDatasetCases),
                         [](const testing::TestParamInfo<DatasetCase>& param) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, hence file and dataset together: "optical_data.h5" with
                           // "/TransmissionIntegral/aW" becomes
                           // "optical_data_h5_TransmissionIntegral_aW". The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::string name = std::string(param.param.file) + param.param.dataset;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Nothing beyond the listed datasets is written (the MAPbI3 source column stays in the CSV).
TEST(OpticalTablesTest, GroupsHoldOnlyTheListedDatasets) {
  std::map<std::pair<std::string, std::string>, hsize_t> expected;
  for (const DatasetCase& c : kDatasetCases) {
    const std::string dataset = c.dataset;
    // Cutting at the last slash leaves the group, so "/TransmissionIntegral/aW" counts for
    // "/TransmissionIntegral". A new key starts at zero; the list gives 2 for the spectrum, 6 for
    // each n,k group and 2 for the integral.
    ++expected[{c.file, dataset.substr(0, dataset.rfind('/'))}];
  }
  ASSERT_GE(H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr), 0);
  for (const auto& [where, count] : expected) {
    H5File file(H5Fopen(TablePath(where.first).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    ASSERT_TRUE(file.Valid()) << where.first;
    H5Group group(H5Gopen2(file.Get(), where.second.c_str(), H5P_DEFAULT));
    ASSERT_TRUE(group.Valid()) << where.first << ":" << where.second;
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(group.Get(), &info), 0);
    // nlinks counts every link of the group, so an extra subgroup fails the test just as an extra
    // dataset does.
    EXPECT_EQ(info.nlinks, count) << where.first << ":" << where.second;
  }
}

// Value at an exact grid point; NaN when the point is not on the grid.
double At(const std::vector<double>& grid, const std::vector<double>& values, double x) {
  // The tolerance is relative above 1 and absolute below: 1e-6 at x = 1000 but 1e-9 at x = 0.5.
  // The NaN for a missing point makes EXPECT_NEAR fail, so a test needs no separate check that the
  // point exists.
  for (std::size_t i = 0; i < grid.size() && i < values.size(); ++i)
    if (std::fabs(grid[i] - x) <= 1e-9 * std::max(1.0, std::fabs(x))) return values[i];
  return std::nan("");
}

TEST(OpticalTablesTest, SiliconMatchesGreenAtKnownWavelengths) {
  const std::string group = "/nk/Si_Green08_Schinke2015/";
  const std::vector<double> lambda = Values("optical_data.h5", group + "lambda");
  // Green's 300 K absorption at 1000 nm is 64.0 /cm; the Schinke data carried to 300 K give 64.41.
  EXPECT_NEAR(At(lambda, Values("optical_data.h5", group + "alpha300K"), 1000.0), 64.0, 0.64);
  // The tolerance is 0.5 %, about 0.02 on an index of 3.94; the absorption above is allowed 1 %.
  EXPECT_NEAR(At(lambda, Values("optical_data.h5", group + "n"), 600.0), 3.94, 3.94 * 0.005);
}

TEST(OpticalTablesTest, SpectrumIsTheAm15gCutOn5nmBins) {
  const std::vector<double> lambda = Values("optical_data.h5", "/Spectra/AM1.5G_5nm/lambda");
  const std::vector<double> irradiance = Values("optical_data.h5", "/Spectra/AM1.5G_5nm/I");
  // front() and back() are undefined on an empty vector, so a missing dataset has to stop the test
  // here.
  ASSERT_FALSE(lambda.empty());
  ASSERT_EQ(lambda.size(), irradiance.size());
  // Together with the 5 nm spacing these exact ends fix the grid at (1450 - 280) / 5 + 1 = 235
  // points.
  EXPECT_EQ(lambda.front(), 280.0);
  EXPECT_EQ(lambda.back(), 1450.0);
  // The optics sums bins of a fixed 5 nm width, end bins counted in full.
  for (std::size_t i = 1; i < lambda.size(); ++i)
    ASSERT_NEAR(lambda[i] - lambda[i - 1], 5.0, 1e-9) << "at " << lambda[i] << " nm";
  double power = 0.0;
  for (double value : irradiance) power += value * 5.0;
  // In W cm-2 nm-1: 892 W/m2 of the standard spectrum lies in 280-1450 nm.
  EXPECT_NEAR(power, 0.0892, 0.0892 * 0.005);
}

TEST(OpticalTablesTest, TransmissionIntegralIsTwiceE3) {
  const std::vector<double> aW = Values("optical_data.h5", "/TransmissionIntegral/aW");
  const std::vector<double> y = Values("optical_data.h5", "/TransmissionIntegral/Y");
  ASSERT_GE(aW.size(), 2u);
  ASSERT_EQ(aW.size(), y.size());
  // E3(0) is 1/2, so twice E3 starts at exactly 1 and falls from there. The strict comparisons
  // below also refuse repeated grid points.
  EXPECT_EQ(aW.front(), 0.0);
  EXPECT_EQ(y.front(), 1.0);
  for (std::size_t i = 1; i < aW.size(); ++i) {
    ASSERT_GT(aW[i], aW[i - 1]) << "row " << i + 1;
    ASSERT_LT(y[i], y[i - 1]) << "row " << i + 1;
  }
  // aW = 1 is a grid point (25 per decade from 1e-6); 2 E3(1) = 0.21938393.
  EXPECT_NEAR(At(aW, y, 1.0), 0.21938393, 0.21938393 * 1e-6);
}

// The program refuses a spectrum reaching outside the bulk n,k table, so the shipped spectrum
// has to fit inside both shipped n,k tables.
TEST(OpticalTablesTest, SpectrumLiesInsideBothNkTables) {
  const std::vector<double> spectrum = Values("optical_data.h5", "/Spectra/AM1.5G_5nm/lambda");
  const std::vector<double> silicon = Values("optical_data.h5", "/nk/Si_Green08_Schinke2015/lambda");
  const std::vector<double> perovskite = Values("optical_data_PSC.h5", "/nk/Perovskite_Leguy/lambda");
  ASSERT_FALSE(spectrum.empty());
  ASSERT_FALSE(silicon.empty());
  ASSERT_FALSE(perovskite.empty());
  // The ends of the perovskite table are pinned exactly; silicon only has to enclose the spectrum.
  EXPECT_EQ(perovskite.front(), 249.0);
  EXPECT_EQ(perovskite.back(), 1450.0);
  for (const std::vector<double>* table : {&silicon, &perovskite}) {
    // The first and last entries are the table's limits only when it is sorted, which gives the
    // two comparisons below their meaning.
    EXPECT_TRUE(std::is_sorted(table->begin(), table->end()));
    EXPECT_GE(spectrum.front(), table->front());
    EXPECT_LE(spectrum.back(), table->back());
  }
}

// One corrupted field (or header name) and the part of the message that must locate it.
struct MalformedCase {
  // Becomes both the test's name and part of its scratch directory, so it must be unique and hold
  // letters, digits or underscores only.
  const char* name;
  const char* csv;
  int line;  // 1 is the header
  int field;
  const char* replacement;
  const char* message;
};

const MalformedCase kMalformedCases[] = {
    {"TrailingLetter", "nk_si.csv", 5, 1, "1.8x", "nk_si.csv line 5, column \"n\""},
    {"EmptyField", "spectrum_am15g_5nm.csv", 10, 1, "", "spectrum_am15g_5nm.csv line 10"},
    {"NotANumber", "transmission_integral.csv", 3, 1, "nan", "transmission_integral.csv line 3"},
    {"Overflow", "transmission_integral.csv", 4, 0, "1e999", "transmission_integral.csv line 4"},
    {"TrailingSpace", "nk_mapbi3.csv", 683, 2, "4.2 ", "nk_mapbi3.csv line 683"},
    {"ExtraField", "nk_si.csv", 7, 3, "1,2", "nk_si.csv line 7"},
    {"MissingColumn", "nk_mapbi3.csv", 1, 3, "alpha300K", "no column \"alpha300K_cm-1\""},
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class OpticalTablesToolTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(OpticalTablesToolTest, RefusesMalformedCsvAndLeavesNoTable) {
  const MalformedCase& c = GetParam();
  // The process id and the case name keep test processes that run at the same time out of each
  // other's directories.
  const fs::path root =
      fs::path(testing::TempDir()) / ("kelvor_optical_" + std::to_string(getpid()) + "_" + c.name);
  const fs::path csvDir = root / "csv";
  const fs::path outDir = root / "out";
  fs::remove_all(root);
  fs::create_directories(csvDir);
  fs::create_directories(outDir);
  // The tool takes a whole directory, so all four CSVs are copied and only the named one is
  // altered.
  for (const char* name :
       {"nk_mapbi3.csv", "nk_si.csv", "spectrum_am15g_5nm.csv", "transmission_integral.csv"}) {
    std::ifstream in(CsvPath(name));
    std::ofstream out(csvDir / name);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // Converting one side to std::string compares the text; two char pointers would be compared
      // by address.
      if (name == std::string(c.csv) && number == c.line) {
        std::vector<std::string> fields = Split(line);
        fields.at(static_cast<std::size_t>(c.field)) = c.replacement;
        line.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
      }
      out << line << '\n';
    }
  }
  // A table from an earlier run no longer matches its CSV and must not survive either.
  std::ofstream(outDir / "optical_data.h5") << "stale";

  const fs::path log = root / "stderr.txt";
  // The quotes keep paths with spaces whole for the shell, and standard error goes to a file so
  // that the message can be read back.
  const std::string command = "\"" KELVOR_BIN_DIR "/make_optical_tables\" \"" + csvDir.string() + "\" \"" +
                              outDir.string() + "\" 2> \"" + log.string() + "\"";
  EXPECT_NE(std::system(command.c_str()), 0);

  std::ifstream logIn(log);
  std::string message;
  for (std::string line; std::getline(logIn, line);) message += line + '\n';
  EXPECT_NE(message.find("make_optical_tables: "), std::string::npos) << message;
  // A program that could not be started also gives a nonzero status; the located message shows
  // that the malformed field was the reason for the refusal.
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  // The whole directory must be empty, which covers the stale table, the other table and any
  // temporary file.
  EXPECT_TRUE(fs::is_empty(outDir)) << "the tool left files in " << outDir;
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpticalTablesToolTest, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
