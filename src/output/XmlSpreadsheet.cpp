// The spreadsheet written at the end of a run: an XML Spreadsheet 2003 file beside the results
// file with the worksheets "Scalars", "FELA", "CLA", "Curves" and "Spatial", and its text kept
// in the results file as "/XML".

#include <hdf5.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileH5.h"
#include "output/SpreadsheetWriter.h"
#include "settings/SettingsClass.h"

namespace {

constexpr unsigned kXmlDeflateLevel = 9;

// Opens the spreadsheet for writing, replacing its contents. A spreadsheet program that holds
// the file open makes the open fail for a while: the user is told once and the open is tried
// again, a bounded number of times, so that a file that can never be written (a directory of
// that name, a read-only directory) ends the run with an error instead of hanging it.
ErrorClass OpenSpreadsheet(const std::string& name, const int attempts, const int delayMs,
                           std::ofstream& stream) {
  ErrorClass status;
  const int tries = attempts > 0 ? attempts : 1;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    stream.open(name, std::ios::out | std::ios::trunc);
    if (stream.is_open()) {
      if (attempt > 1) std::cout << std::endl;
      return status;
    }
    stream.clear();
    if (attempt == 1) {
      std::cout << "results file '" << name
                << "' seems to be opened by another program, close it for Kelvor to continue saving xls "
                   "results"
                << std::flush;
    }
    if (attempt < tries) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs > 0 ? delayMs : 0));
  }
  std::cout << std::endl;
  status.AddError("unable to write spreadsheet file '" + name + "': it could not be opened for writing in " +
                  std::to_string(tries) + " attempts");
  return status;
}

std::string PointLabel(int iA, int iB) {
  return "Sweep point ia = " + std::to_string(iA + 1) + ", ib = " + std::to_string(iB + 1) + ":";
}

}  // namespace

std::string PostProcessingClass::SpreadsheetFileName(const std::string& resultsFile) {
  const std::string extension = ".h5";
  if (resultsFile.size() >= extension.size() &&
      resultsFile.compare(resultsFile.size() - extension.size(), extension.size(), extension) == 0) {
    return resultsFile.substr(0, resultsFile.size() - extension.size()) + ".xls";
  }
  return resultsFile + ".xls";
}

ErrorClass PostProcessingClass::ReadResultDataset(const std::string& path,
                                                  std::vector<double>& values) const {
  ErrorClass status;
  values.clear();
  if (!LinkExists(file_.Get(), path)) return status;
  const H5Dataset dataset(H5Dopen2(file_.Get(), path.c_str(), H5P_DEFAULT));
  const H5Space space(dataset.Valid() ? H5Dget_space(dataset.Get()) : -1);
  const hssize_t count = space.Valid() ? H5Sget_simple_extent_npoints(space.Get()) : -1;
  if (count < 0) {
    status.AddError("error reading dataset " + path + " of results file " + fileName_);
    return status;
  }
  std::vector<double> read(static_cast<std::size_t>(count));
  if (count > 0 &&
      H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, read.data()) < 0) {
    status.AddError("error reading dataset " + path + " of results file " + fileName_);
    return status;
  }
  values = std::move(read);
  return status;
}

ErrorClass PostProcessingClass::WriteXmlDataset(const std::string& text) {
  ErrorClass status;
  const hid_t file = file_.Get();
  // A second spreadsheet of the same run replaces the first one's text.
  if (LinkExists(file, "/XML") && H5Ldelete(file, "/XML", H5P_DEFAULT) < 0) {
    status.AddError(WriteError("dataset", "/XML"));
    return status;
  }
  // One element of a text type exactly as long as the text; the chunked layout lets the text
  // be compressed.
  const hsize_t one = 1;
  const H5Type type(H5Tcopy(H5T_C_S1));
  const H5Space space(CreateVectorSpace(1));
  const H5PropertyList properties(H5Pcreate(H5P_DATASET_CREATE));
  if (text.empty() || !type.Valid() || H5Tset_size(type.Get(), text.size()) < 0 || !space.Valid() ||
      !properties.Valid() || H5Pset_chunk(properties.Get(), 1, &one) < 0 ||
      H5Pset_deflate(properties.Get(), kXmlDeflateLevel) < 0) {
    status.AddError(WriteError("dataset", "/XML"));
    return status;
  }
  const H5Dataset dataset(
      H5Dcreate2(file, "/XML", type.Get(), space.Get(), H5P_DEFAULT, properties.Get(), H5P_DEFAULT));
  if (!dataset.Valid() ||
      H5Dwrite(dataset.Get(), type.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data()) < 0) {
    status.AddError(WriteError("dataset", "/XML"));
  }
  return status;
}

ErrorClass PostProcessingClass::WriteXlsResults(const SettingsClass& settings) {
  ErrorClass status;
  if (!initialized_) {
    status.AddError("internal: the results writer writes the spreadsheet before it is initialised");
    return status;
  }
  TakeSweepColumns(settings);
  // Each step lands whole or is undone: a file that stays marked as incomplete is kept as such
  // by the error's way.
  status.Merge(WriteInOpenFile([&]() { return WriteCompleteMark(); }));
  if (status.hasErrors) return status;
  const ErrorClass sheet = WriteInOpenFile([&]() { return WriteSpreadsheet({}); });
  if (!sheet.hasErrors) {
    // Both files are complete: they take their final names.
    status.Merge(PublishFiles(true));
    return status;
  }
  // A spreadsheet that can not be written never takes the results file with it.
  static_cast<void>(::unlink(WorkingSpreadsheetName().c_str()));
  status.Merge(PublishFiles(false));
  status.AddError(published_ ? "the spreadsheet " + SpreadsheetFileName(fileName_) +
                                   " could not be written (" + sheet.errors.front() + "); the results file " +
                                   fileName_ + " is complete, without it"
                             : sheet.errors.front());
  return status;
}

ErrorClass PostProcessingClass::WriteSpreadsheet(const std::vector<std::string>& statement) {
  ErrorClass status;
  // Written under its working name; put in place together with the results file.
  const std::string xlsName = WorkingSpreadsheetName();
  std::ofstream stream;
  // An existing file is replaced, a symbolic link as a link: its target is never written.
  // Whatever can not be removed (a directory) is reported by the opening below.
  static_cast<void>(::unlink(xlsName.c_str()));
  status.Merge(OpenSpreadsheet(xlsName, xlsOpenAttempts, xlsRetryDelayMs, stream));
  if (status.hasErrors) return status;
  SpreadsheetWriter sheet(stream);
  sheet.WriteHeader();
  // An incomplete run says so on the sheet that a spreadsheet program shows first.
  if (!statement.empty()) {
    sheet.BeginWorksheet(kIncompleteSheet);
    for (const std::string& line : statement) sheet.WriteLabelRow(line);
    sheet.EndWorksheet();
  }

  // Reads one column; a failed read ends the spreadsheet.
  auto addColumn = [&](const SpreadsheetLayout::Column& column, const std::string& path) {
    std::vector<double> values;
    status.Merge(ReadResultDataset(path, values));
    sheet.AddColumn(column.name, column.unit, std::move(values));
  };

  // The points without a result (failed, or never computed) give empty cells, never a value.
  std::vector<double> pointStatus;
  status.Merge(ReadResultDataset("/PointStatus", pointStatus));
  std::vector<bool> noResult(pointStatus.size());
  for (std::size_t i = 0; i < pointStatus.size(); ++i) noResult[i] = pointStatus[i] != 1.0;
  const SpreadsheetLayout& layout = xlsLayout_;
  struct Table {
    const char* sheetName;
    const std::vector<SpreadsheetLayout::Column>& columns;
  };
  for (const Table& table :
       {Table{"Scalars", layout.scalars}, Table{"FELA", layout.fela}, Table{"CLA", layout.cla}}) {
    sheet.ClearColumns();
    if (nPoints_ >= 2) {
      // The sweep columns: each parameter's value at every point, group B outer, group A inner.
      for (const SweepColumn& sweep : sweepColumns_) {
        std::vector<double> column;
        for (int b = 0; b < nB_; ++b) {
          for (int a = 0; a < nA_; ++a) {
            const std::size_t index = static_cast<std::size_t>(sweep.group == 0 ? a : b);
            column.push_back(index < sweep.values.size() ? sweep.values[index]
                                                         : std::numeric_limits<double>::quiet_NaN());
          }
        }
        sheet.AddColumn(sweep.name, "", std::move(column));
      }
    }
    for (const SpreadsheetLayout::Column& column : table.columns) {
      addColumn(column, "/" + std::string(table.sheetName) + "/" + column.name);
      sheet.sheetBlanks.back() = noResult;
    }
    if (status.hasErrors) break;
    sheet.WriteWorksheet(table.sheetName);
  }

  // Worksheets of one row block per point, each under its label in a sweep.
  auto writePointSheet = [&](const char* sheetName, auto addPointColumns) {
    sheet.BeginWorksheet(sheetName);
    for (int b = 0; b < nB_ && !status.hasErrors; ++b) {
      for (int a = 0; a < nA_ && !status.hasErrors; ++a) {
        pointPrefix_ = nPoints_ < 2 ? std::string()
                                    : "Sweep(" + std::to_string(a + 1) + "," + std::to_string(b + 1) + ")/";
        if (nPoints_ >= 2) sheet.WriteLabelRow(PointLabel(a, b));
        sheet.ClearColumns();
        addPointColumns();
        if (!status.hasErrors) sheet.WriteWorksheetRows();
      }
    }
    sheet.EndWorksheet();
  };
  if (!status.hasErrors && layout.hasCurves) {
    writePointSheet("Curves", [&]() {
      for (const SpreadsheetLayout::Column& column : layout.curves) {
        addColumn(column, "/Curves/" + pointPrefix_ + column.name);
      }
    });
  }
  if (!status.hasErrors && layout.spatialOutput && layout.dimensions == 1) {
    writePointSheet("Spatial", [&]() {
      addColumn({"Z", coordinateUnit_}, "/Spatial/" + pointPrefix_ + "Z");
      addColumn({"ZFace", coordinateUnit_}, "/Spatial/" + pointPrefix_ + "ZFace");
      for (const SpreadsheetLayout::Column& column : layout.spatial) {
        addColumn(column, "/Spatial/" + pointPrefix_ + column.name);
      }
    });
  }
  if (status.hasErrors) return status;
  sheet.WriteFooter();
  stream.close();
  if (stream.fail()) {
    status.AddError("error writing spreadsheet file '" + xlsName + "'");
    return status;
  }

  // The text as a reader of the file sees it.
  std::ifstream back(xlsName);
  std::ostringstream whole;
  if (back.is_open()) whole << back.rdbuf();
  const std::string text = whole.str();
  if (!back.is_open() || back.bad()) {
    status.AddError("error reading spreadsheet file '" + xlsName + "'");
    return status;
  }
  status.Merge(WriteXmlDataset(text));
  return status;
}
