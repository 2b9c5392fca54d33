// make_optical_tables <csv-dir> <out-dir>
//
// Writes the shipped optical tables optical_data.h5 and optical_data_PSC.h5 into <out-dir>
// from the CSV tables in <csv-dir> (see data/SOURCES.md for where the numbers come from).
// Each file is written under a temporary name and renamed into place only when complete; on
// any failure the tool removes what it wrote, prints one message and exits with status 1, so
// the build stops instead of shipping a partial table.

#include <hdf5.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/H5Handle.h"

namespace fs = std::filesystem;

namespace {

struct ColumnMap {
  const char* column;   // header name in the CSV
  const char* dataset;  // dataset name inside the group
};

struct TableMap {
  const char* csv;
  const char* group;
  std::vector<ColumnMap> columns;
};

struct FileMap {
  const char* name;
  std::vector<TableMap> tables;
};

const std::vector<ColumnMap> kNkColumns = {{"lambda_nm", "lambda"}, {"n", "n"},
                                           {"alpha_cm-1", "alpha"}, {"alpha300K_cm-1", "alpha300K"},
                                           {"CTn_per_K", "CTn"},    {"CTalpha_per_K", "CTalpha"}};

const std::vector<FileMap> kFiles = {
    {"optical_data.h5",
     {{"spectrum_am15g_5nm.csv", "/Spectra/AM1.5G_5nm", {{"lambda_nm", "lambda"}, {"I_W_cm2_nm", "I"}}},
      {"nk_si.csv", "/nk/Si_Green08_Schinke2015", kNkColumns},
      {"transmission_integral.csv", "/TransmissionIntegral", {{"aW", "aW"}, {"Y", "Y"}}}}},
    {"optical_data_PSC.h5", {{"nk_mapbi3.csv", "/nk/Perovskite_Leguy", kNkColumns}}}};

bool Fail(const std::string& message) {
  std::cerr << "make_optical_tables: " << message << '\n';
  return false;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Reads the wanted columns, chosen by header name, into columns (one vector per wanted column,
// in the order of wanted). Other columns are ignored but every line must have the header's
// field count, so a stray or missing comma cannot shift values into the wrong column.
bool ReadColumns(const fs::path& path, const std::vector<ColumnMap>& wanted,
                 std::vector<std::vector<double>>& columns) {
  std::ifstream in(path);
  if (!in) return Fail("cannot open " + path.string());
  std::string line;
  if (!std::getline(in, line)) return Fail(path.string() + ": no header line");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> header = SplitFields(line);

  std::vector<std::size_t> index;
  for (const ColumnMap& column : wanted) {
    std::size_t found = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] != column.column) continue;
      if (found != header.size())
        return Fail(path.string() + ": column \"" + column.column + "\" appears twice");
      found = i;
    }
    if (found == header.size())
      return Fail(path.string() + ": no column \"" + column.column + "\" in the header");
    index.push_back(found);
  }

  columns.assign(wanted.size(), {});
  for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = SplitFields(line);
    const std::string where = path.string() + " line " + std::to_string(lineNumber);
    if (fields.size() != header.size())
      return Fail(where + ": " + std::to_string(fields.size()) + " fields, the header has " +
                  std::to_string(header.size()));
    for (std::size_t c = 0; c < wanted.size(); ++c) {
      const std::string& text = fields[index[c]];
      char* end = nullptr;
      errno = 0;
      const double value = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return Fail(where + ", column \"" + wanted[c].column + "\": \"" + text + "\" is not a finite number");
      columns[c].push_back(value);
    }
  }
  if (in.bad()) return Fail("cannot read " + path.string());
  if (columns.front().empty()) return Fail(path.string() + ": no data rows");
  return true;
}

bool WriteDataset(hid_t group, const std::string& name, const std::string& what,
                  const std::vector<double>& values) {
  const hsize_t size = values.size();
  H5Space space(H5Screate_simple(1, &size, nullptr));
  if (!space.Valid()) return Fail(what + ": cannot create the dataspace");
  H5Dataset dataset(
      H5Dcreate2(group, name.c_str(), H5T_IEEE_F64LE, space.Get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!dataset.Valid()) return Fail(what + ": cannot create the dataset");
  if (H5Dwrite(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
    return Fail(what + ": cannot write the dataset");
  if (dataset.Close() < 0) return Fail(what + ": cannot close the dataset");
  return true;
}

bool WriteFile(const fs::path& path, const FileMap& file, const fs::path& csvDir) {
  H5File out(H5Fcreate(path.string().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
  if (!out.Valid()) return Fail("cannot create " + path.string());
  // Groups such as /nk/Si_... are created in one call together with their parents.
  H5PropertyList linkCreation(H5Pcreate(H5P_LINK_CREATE));
  if (!linkCreation.Valid() || H5Pset_create_intermediate_group(linkCreation.Get(), 1) < 0)
    return Fail(path.string() + ": cannot set up group creation");

  for (const TableMap& table : file.tables) {
    std::vector<std::vector<double>> columns;
    if (!ReadColumns(csvDir / table.csv, table.columns, columns)) return false;
    const std::string groupWhat = std::string(file.name) + ": group " + table.group;
    H5Group group(H5Gcreate2(out.Get(), table.group, linkCreation.Get(), H5P_DEFAULT, H5P_DEFAULT));
    if (!group.Valid()) return Fail(groupWhat + ": cannot create the group");
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const std::string name = table.columns[c].dataset;
      const std::string what = std::string(file.name) + ": dataset " + table.group + "/" + name;
      if (!WriteDataset(group.Get(), name, what, columns[c])) return false;
    }
    if (group.Close() < 0) return Fail(groupWhat + ": cannot close the group");
  }
  if (linkCreation.Close() < 0) return Fail(path.string() + ": cannot close a property list");
  // Closing flushes the file; only a clean close makes it fit to be renamed into place.
  if (out.Close() < 0) return Fail("cannot close " + path.string());
  return true;
}

fs::path TemporaryPath(const fs::path& outDir, const FileMap& file) {
  return outDir / (std::string(file.name) + ".part");
}

bool WriteAll(const fs::path& csvDir, const fs::path& outDir) {
  // Library messages would only repeat, less clearly, what Fail reports.
  if (H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) return Fail("cannot turn off the HDF5 error printing");
  // Both files are complete before either is renamed, so a failure leaves neither behind.
  for (const FileMap& file : kFiles)
    if (!WriteFile(TemporaryPath(outDir, file), file, csvDir)) return false;
  for (const FileMap& file : kFiles) {
    std::error_code error;
    fs::rename(TemporaryPath(outDir, file), outDir / file.name, error);
    if (error)
      return Fail("cannot rename " + TemporaryPath(outDir, file).string() + " to " + file.name + ": " +
                  error.message());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_optical_tables <csv-dir> <out-dir>\n";
    return 1;
  }
  const fs::path csvDir = argv[1];
  const fs::path outDir = argv[2];
  if (WriteAll(csvDir, outDir)) return 0;
  // Tables from an earlier run no longer match the CSVs, so they go too: no table at all is
  // safer than one that looks current.
  for (const FileMap& file : kFiles) {
    std::error_code ignored;
    fs::remove(TemporaryPath(outDir, file), ignored);
    fs::remove(outDir / file.name, ignored);
  }
  return 1;
}
