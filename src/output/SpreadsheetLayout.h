#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ResultsClass;

// The names and units of the spreadsheet's columns, taken from the last saved sweep point's
// record. The record is emptied after every save, so the results writer keeps this copy for
// the spreadsheet written at the end of the run; the values come from the results file.
struct SpreadsheetLayout {
  struct Column {
    std::string name;
    std::string unit;
  };
  // Each list in name order, as the record's maps hold them.
  std::vector<Column> scalars;
  std::vector<Column> fela;
  std::vector<Column> cla;
  std::vector<Column> curves;
  std::vector<Column> spatial;  // the fields of the record's own domain part
  bool hasCurves = false;       // the "Curves" worksheet is written
  bool spatialOutput = false;   // spatial output was on
  std::int32_t dimensions = 0;  // of the record's own domain part
  bool taken = false;           // a saved record has filled it

  static SpreadsheetLayout Of(const ResultsClass& record);
};
