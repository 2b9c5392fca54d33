#pragma once

#include <ostream>
#include <string>
#include <vector>

// The text of an XML Spreadsheet 2003 workbook, written line by line to a stream: the
// declaration and the Workbook start with its namespaces, worksheets of row blocks, and the
// Workbook end. A row block is built in the three lists (column names, column units, one list
// of values per column, which may differ in length) and then written by WriteWorksheetRows.
//
// Names, units and labels are character data: they are escaped, so that a name holding "&",
// "<", ">" or a quote, a control character or bytes that are not UTF-8 still gives a file that
// spreadsheet programs accept. Every line is flushed when written.
//
// The stream is not owned; it must outlive the writer's use.
class SpreadsheetWriter {
 public:
  explicit SpreadsheetWriter(std::ostream& out) : out_(out) {}
  SpreadsheetWriter(const SpreadsheetWriter&) = delete;
  SpreadsheetWriter& operator=(const SpreadsheetWriter&) = delete;

  // The lists of the row block being built.
  std::vector<std::string> sheetNames;
  std::vector<std::string> sheetUnits;
  std::vector<std::vector<double>> sheetColumns;
  // Per column, the rows whose cell is left empty whatever the value (a sweep point without a
  // result); shorter than the column, or empty, for none.
  std::vector<std::vector<bool>> sheetBlanks;

  // Empties the three lists.
  void ClearColumns();
  // Appends one column, without blank rows.
  void AddColumn(const std::string& name, const std::string& unit, std::vector<double> values);

  // The XML declaration and the start tag of the Workbook with its namespaces.
  void WriteHeader();
  void BeginWorksheet(const std::string& name);
  void EndWorksheet();
  // The names row, the units row, one value row per entry of the longest column and an empty
  // row. Past a column's end a cell holds an empty text; an infinite or not-a-number value is
  // the error cell "#N/A".
  void WriteWorksheetRows();
  // BeginWorksheet, WriteWorksheetRows, EndWorksheet.
  void WriteWorksheet(const std::string& name);
  // A row of one text cell, the label above a sweep point's row block.
  void WriteLabelRow(const std::string& text);
  void WriteFooter();

  // Character data of a name: the five markup characters as entities, control characters
  // that XML 1.0 does not allow and bytes that are not UTF-8 as "?".
  static std::string Escape(const std::string& text);
  // A number in the default notation of a text stream (six significant digits, trailing
  // zeros dropped), whatever locale the program runs in.
  static std::string FormatNumber(double value);

 private:
  void Line(const std::string& text);
  void TextCell(const std::string& text);

  std::ostream& out_;
};
