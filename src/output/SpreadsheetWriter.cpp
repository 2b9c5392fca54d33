/*
 * Turns lists of columns into the rows and cells of an XML workbook. A caller writes the header,
 * then worksheets, then the footer. For each row block it clears the lists, adds columns and
 * writes the rows, and one worksheet may hold several blocks. Text cells and worksheet names pass
 * through the escaping, and all output goes through one line function. Write failures are not
 * reported here: they stay in the stream's state for the caller to test.
 */
#include "output/SpreadsheetWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// The length of the well-formed UTF-8 sequence that starts at `i`, 0 when none starts there.
// Surrogates, overlong forms and the two non-characters U+FFFE and U+FFFF are not accepted:
// XML 1.0 does not allow them in a document.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  // The unsigned cast matters: with a signed char, bytes from 0x80 up would compare as negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The lead byte can narrow the range of the second byte. After 0xE0 it starts at 0xA0, which
    // shuts out overlong forms; after 0xED it ends at 0x9F, which shuts out surrogates such as ED
    // A0 80 (U+D800).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Likewise 0xF0 shuts out overlong forms, and 0xF4 stops at U+10FFFF, the last code point.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its later bytes are read.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  // EF BF BE and EF BF BF encode U+FFFE and U+FFFF.
  if (length == 3 && lead == 0xEF && byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE) return 0;
  return length;
}

}  // namespace

std::string SpreadsheetWriter::Escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        escaped += '?';
        ++i;
      } else {
        escaped.append(text, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Tab, line feed and carriage return are the only control characters XML allows.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          escaped += '?';
        } else {
          escaped += static_cast<char>(c);
        }
    }
    ++i;
  }
  return escaped;
}

std::string SpreadsheetWriter::FormatNumber(const double value) {
  std::ostringstream text;
  // Without the classic locale, a global locale with a decimal comma or digit grouping would
  // change the number's text. For example, 1234567 is written as 1.23457e+06.
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

void SpreadsheetWriter::Line(const std::string& text) { out_ << text << '\n' << std::flush; }

void SpreadsheetWriter::TextCell(const std::string& text) {
  Line("    <Cell><Data ss:Type=\"String\">" + Escape(text) + "</Data></Cell>");
}

// Writing a block does not empty the lists, so this must come before the next block is built or
// the old columns are written again.
void SpreadsheetWriter::ClearColumns() {
  sheetNames.clear();
  sheetUnits.clear();
  sheetColumns.clear();
  sheetBlanks.clear();
}

void SpreadsheetWriter::AddColumn(const std::string& name, const std::string& unit,
                                  std::vector<double> values) {
  sheetNames.push_back(name);
  sheetUnits.push_back(unit);
  sheetColumns.push_back(std::move(values));
  // Keeps the four lists parallel by index; a caller can then set the new column's blank rows
  // through the last element.
  sheetBlanks.emplace_back();
}

void SpreadsheetWriter::WriteHeader() {
  Line("<?xml version=\"1.0\"?>");
  Line("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"");
  Line(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"");
  Line(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"");
  Line(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"");
  Line(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">");
}

void SpreadsheetWriter::BeginWorksheet(const std::string& name) {
  Line(" <Worksheet ss:Name=\"" + Escape(name) + "\">");
  Line("  <Table>");
}

void SpreadsheetWriter::EndWorksheet() {
  Line("  </Table>");
  Line(" </Worksheet>");
}

void SpreadsheetWriter::WriteWorksheetRows() {
  Line("   <Row>");
  for (const std::string& name : sheetNames) TextCell(name);
  Line("   </Row>");
  Line("   <Row>");
  for (const std::string& unit : sheetUnits) TextCell(unit);
  Line("   </Row>");
  // The longest column sets the row count: columns of 3 and 1 values give three value rows, the
  // last two with an empty second cell.
  std::size_t longest = 0;
  for (const std::vector<double>& column : sheetColumns) longest = std::max(longest, column.size());
  for (std::size_t row = 0; row < longest; ++row) {
    Line("   <Row>");
    for (std::size_t c = 0; c < sheetColumns.size(); ++c) {
      const std::vector<double>& column = sheetColumns[c];
      // Both bounds are tested before the flag is read, since the blank list may be shorter than
      // the column.
      const bool blank = c < sheetBlanks.size() && row < sheetBlanks[c].size() && sheetBlanks[c][row];
      // Every column gets a cell in every row, because cells are placed by order and a skipped one
      // would shift those after it. Blank rows are tested before the value, so a NaN there gives
      // an empty cell, not an error cell.
      if (row >= column.size() || blank) {
        Line("    <Cell><Data ss:Type=\"String\"></Data></Cell>");
      } else if (!std::isfinite(column[row])) {
        Line("    <Cell><Data ss:Type=\"Error\">#N/A</Data></Cell>");
      } else {
        Line("    <Cell><Data ss:Type=\"Number\">" + FormatNumber(column[row]) + "</Data></Cell>");
      }
    }
    Line("   </Row>");
  }
  // The empty row separates this block from the next one on the same worksheet.
  Line("   <Row>");
  Line("   </Row>");
}

void SpreadsheetWriter::WriteWorksheet(const std::string& name) {
  BeginWorksheet(name);
  WriteWorksheetRows();
  EndWorksheet();
}

void SpreadsheetWriter::WriteLabelRow(const std::string& text) {
  Line("   <Row>");
  TextCell(text);
  Line("   </Row>");
}

void SpreadsheetWriter::WriteFooter() { Line("</Workbook>"); }
