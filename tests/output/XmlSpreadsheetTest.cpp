// The spreadsheet written at the end of a run: saved points read back from the results file,
// parsed by a strict well-formedness checker of the test's own (and by xmllint and LibreOffice
// when they are installed), and its copy "/XML" in the results file.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "output/PostProcessingClass.h"
#include "output/ResultsFileReader.h"
#include "output/SpreadsheetWriter.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// ---- A strict XML 1.0 well-formedness checker with a small element tree ----

struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<XmlNode> children;
  std::string text;  // character data directly inside, references decoded
};

// Recursive descent over one position, `pos_`, which each step moves past what it has read. A step
// that fails returns false at once, so `pos_` still points near the trouble when Parse builds the
// message. Doctypes, CDATA sections and processing instructions inside the document are refused,
// since a name must follow '<'.
class StrictXmlParser {
 public:
  explicit StrictXmlParser(const std::string& text) : s_(text) {}

  // True for a well-formed document; `error` tells where it failed otherwise.
  bool Parse(XmlNode& root, std::string& error) {
    // Checked for the whole text first, so that the later steps can go byte by byte without
    // thinking of multi-byte characters.
    if (!CheckCharacters(error)) return false;
    if (s_.compare(0, 5, "<?xml") == 0) {
      const std::size_t end = s_.find("?>");
      if (end == std::string::npos) return Fail("unterminated declaration", error);
      pos_ = end + 2;
    }
    SkipMisc();
    if (!Element(root)) return Fail(error_, error);
    SkipMisc();
    // Catches a second root: in "<a></a><b></b>" the first element ends at byte 7 of 14, and
    // SkipMisc does not move past the '<'.
    if (pos_ != s_.size()) return Fail("content after the root element", error);
    return true;
  }

 private:
  // Adds the position and writes to the caller's string, whereas Error just keeps the reason in
  // `error_` for Parse to pass on here. Both return false so that a caller can return them
  // directly.
  bool Fail(const std::string& what, std::string& error) const {
    error = what + " at byte " + std::to_string(pos_);
    return false;
  }
  bool Error(const std::string& what) {
    error_ = what;
    return false;
  }

  // Every byte sequence is UTF-8 of a character that XML 1.0 allows.
  bool CheckCharacters(std::string& error) {
    for (pos_ = 0; pos_ < s_.size();) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      unsigned long code = 0;
      std::size_t length = 1;
      if (c < 0x80) {
        code = c;
      } else if ((c & 0xE0) == 0xC0) {
        // The lead byte gives its low bits and each following byte six more. For CE A9: 0xCE &
        // 0x1F = 0x0E, then (0x0E << 6) | 0x29 = 0x3A9.
        code = c & 0x1F;
        length = 2;
      } else if ((c & 0xF0) == 0xE0) {
        code = c & 0x0F;
        length = 3;
      } else if ((c & 0xF8) == 0xF0) {
        code = c & 0x07;
        length = 4;
      } else {
        return Fail("a byte that starts no UTF-8 character", error);
      }
      // Must come before the loop below, which reads up to `length` - 1 bytes further on.
      if (pos_ + length > s_.size()) return Fail("a cut UTF-8 character", error);
      for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(s_[pos_ + k]);
        if ((next & 0xC0) != 0x80) return Fail("a broken UTF-8 character", error);
        code = (code << 6) | (next & 0x3F);
      }
      // Indexed by the length in bytes, entry 0 being a filler. A code below its entry would have
      // fitted a shorter form: C0 80 decodes to 0, which is less than 0x80, and is refused.
      const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (code < smallest[length]) return Fail("an overlong UTF-8 form", error);
      if (!Allowed(code)) return Fail("a character XML does not allow", error);
      pos_ += length;
    }
    // The parse proper starts from the beginning again; on a failure above, `pos_` is left at the
    // bad character for the message.
    pos_ = 0;
    return true;
  }
  // Leaves out the control characters other than tab, line feed and carriage return, the
  // surrogates D800 to DFFF, and FFFE and FFFF.
  static bool Allowed(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  }

  // At the end of the text the comparison is with an empty rest, so the answer is false for the
  // non-empty strings asked for here and no bound check is needed.
  bool At(const char* text) const {
    return s_.compare(pos_, std::char_traits<char>::length(text), text) == 0;
  }
  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void SkipSpace() {
    while (pos_ < s_.size() && Space(s_[pos_])) ++pos_;
  }
  // Passes white space and comments in any mixture. An unterminated comment is left in place and
  // has no message of its own: the caller then stumbles over its '<'.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (At("<!--")) {
        const std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string::npos) return;
        pos_ = end + 3;
      } else {
        return;
      }
    }
  }
  bool Name(std::string& name) {
    const auto first = [](char c) {
      // The cast matters: a plain char above 0x7F may be negative, and the character functions are
      // undefined for that. Names are thereby limited to ASCII letters in the default locale.
      return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
    };
    const auto other = [&](char c) {
      return first(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    };
    if (pos_ >= s_.size() || !first(s_[pos_])) return Error("a name expected");
    const std::size_t start = pos_;
    while (pos_ < s_.size() && other(s_[pos_])) ++pos_;
    name = s_.substr(start, pos_ - start);
    return true;
  }
  // Expects `pos_` on the '&', appends the decoded character to `out` and leaves `pos_` after the
  // ';'.
  bool Reference(std::string& out) {
    const std::size_t end = s_.find(';', pos_);
    // A ';' far away belongs to later text, not to this '&'. The limit leaves at most 11
    // characters between the two, hence no more than 9 hexadecimal or 10 decimal digits for the
    // conversion below, which a 64-bit unsigned long holds.
    if (end == std::string::npos || end - pos_ > 12) return Error("a bare '&'");
    const std::string entity = s_.substr(pos_ + 1, end - pos_ - 1);
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    const auto found = named.find(entity);
    if (found != named.end()) {
      out += found->second;
    } else if (entity.size() > 1 && entity[0] == '#') {
      // XML takes a lower-case x alone: "&#X41;" is read as decimal and fails at the 'X'.
      const bool hex = entity[1] == 'x';
      const std::string digits = entity.substr(hex ? 2 : 1);
      if (digits.empty() ||
          digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
        return Error("a bad character reference");
      }
      const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
      // A reference is no way round the character rules: "&#1;" is as wrong as the raw byte 0x01,
      // which CheckCharacters can not see in this form.
      if (!Allowed(code)) return Error("a reference to a character XML does not allow");
      if (code >= 0x80) return Error("a non-ASCII character reference (not decoded here)");
      out += static_cast<char>(code);
    } else {
      return Error("an unknown entity &" + entity + ";");
    }
    pos_ = end + 1;
    return true;
  }
  bool AttributeValue(std::string& value) {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Error("a quoted value expected");
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
    const char quote = s_[pos_++];
    while (pos_ < s_.size() && s_[pos_] != quote) {
      if (s_[pos_] == '<') return Error("'<' in an attribute value");
      if (s_[pos_] == '&') {
        if (!Reference(value)) return false;
      } else {
        value += s_[pos_++];
      }
    }
    if (pos_ >= s_.size()) return Error("an unterminated attribute value");
    ++pos_;
    return true;
  }
  // Expects `pos_` on the '<' and leaves it behind the closing tag or the "/>". The children are
  // read by recursion, so the nesting of the document is the depth of the call stack.
  bool Element(XmlNode& node) {
    if (!At("<")) return Error("'<' expected");
    ++pos_;
    if (!Name(node.name)) return false;
    for (;;) {
      // Remembered to tell whether any space was skipped. In x="say "hi"" the value ends after
      // "say ", the h follows without a space, and the element is refused. The two tag ends are
      // tested first because they need no space.
      const std::size_t before = pos_;
      SkipSpace();
      if (At("/>")) {
        pos_ += 2;
        return true;
      }
      if (At(">")) {
        ++pos_;
        break;
      }
      if (pos_ == before) return Error("space expected before an attribute");
      std::string name;
      if (!Name(name)) return false;
      SkipSpace();
      if (!At("=")) return Error("'=' expected");
      ++pos_;
      SkipSpace();
      std::string value;
      if (!AttributeValue(value)) return false;
      // emplace does not overwrite, so its false result is the sign of a repeated attribute.
      if (!node.attributes.emplace(name, value).second) return Error("attribute " + name + " given twice");
    }
    for (;;) {
      if (pos_ >= s_.size()) return Error("element " + node.name + " not closed");
      // The order of the tests counts: "</" and "<!--" also begin with '<' and would otherwise be
      // taken for a child element.
      if (At("</")) {
        pos_ += 2;
        std::string name;
        if (!Name(name)) return false;
        // Crossed elements end here: in "<a><b></a></b>" the inner call for b meets "</a>".
        if (name != node.name) return Error("</" + name + "> closes <" + node.name + ">");
        SkipSpace();
        if (!At(">")) return Error("'>' expected");
        ++pos_;
        return true;
      }
      if (At("<!--")) {
        const std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string::npos) return Error("an unterminated comment");
        pos_ = end + 3;
      } else if (At("<")) {
        // The child is filled in place. The recursion adds to the child's own vector and not to
        // this one, so the reference stays valid throughout.
        node.children.emplace_back();
        if (!Element(node.children.back())) return false;
      } else if (At("&")) {
        if (!Reference(node.text)) return false;
      } else {
        if (At("]]>")) return Error("']]>' in character data");
        // Text before, between and after children runs together in one string, including the line
        // breaks and indentation of the layout.
        node.text += s_[pos_++];
      }
    }
  }

  // A reference and no copy: the string has to outlive the parser.
  const std::string& s_;
  std::size_t pos_ = 0;
  std::string error_;
};

// One spreadsheet cell as the tests compare it: the value of its ss:Type attribute and its text
// after decoding. Numbers stay text, so the notation is compared too.
struct Cell {
  std::string type;
  std::string text;
  bool operator==(const Cell& other) const { return type == other.type && text == other.text; }
};
using Rows = std::vector<std::vector<Cell>>;

// Lets a failed comparison print cells as type:text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Cell& cell) { return out << cell.type << ":" << cell.text; }

// The worksheets of a parsed workbook in file order: name and rows of cells.
std::vector<std::pair<std::string, Rows>> Worksheets(const XmlNode& workbook) {
  std::vector<std::pair<std::string, Rows>> sheets;
  for (const XmlNode& sheet : workbook.children) {
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. A wrong
    // name is therefore reported and the walk goes on.
    EXPECT_EQ(sheet.name, "Worksheet");
    Rows rows;
    for (const XmlNode& table : sheet.children) {
      EXPECT_EQ(table.name, "Table");
      for (const XmlNode& row : table.children) {
        EXPECT_EQ(row.name, "Row");
        // Added before its cells are read, so a row without cells stays as an empty entry; the
        // expected tables end in such a `{}`.
        rows.emplace_back();
        for (const XmlNode& cell : row.children) {
          EXPECT_EQ(cell.name, "Cell");
          EXPECT_EQ(cell.children.size(), 1u);
          // The failed expectation above does not stop the function, and front() on an empty
          // vector would be undefined.
          if (cell.children.empty()) continue;
          const XmlNode& data = cell.children.front();
          EXPECT_EQ(data.name, "Data");
          const auto type = data.attributes.find("ss:Type");
          rows.back().push_back({type != data.attributes.end() ? type->second : "", data.text});
        }
      }
    }
    const auto name = sheet.attributes.find("ss:Name");
    sheets.emplace_back(name != sheet.attributes.end() ? name->second : "", rows);
  }
  return sheets;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Cell S(const std::string& text) { return {"String", text}; }
Cell N(const std::string& text) { return {"Number", text}; }
// What a value that is no finite number reads back as; the tests expect it for NaN and for
// infinity.
const Cell kNA{"Error", "#N/A"};

// Creates the entry if the name is new and overwrites unit and value if it is there.
void SetEntry(ScalarMap& map, const std::string& name, const std::string& unit, double value) {
  map[name].unit = unit;
  map[name].value = value;
}

// Each test gets its own directory, settings and writer. The order is Start, then filling the
// record and Save for each point, then Write. `scratch` is declared first and so destroyed last,
// after the writer that has its file in there.
class XmlSpreadsheetTest : public ::testing::Test {
 protected:
  void Start(int nA, int nB, std::int32_t dimensions = 1, bool spatial = false) {
    ConfigureSettings(settings, scratch.Path("cell.m"), SolverSettings::kLightJV, dimensions);
    // Start(1, 0) is a run without a sweep. With nB = 0 and nA above 1 there is group A alone.
    if (nA > 1 || nB > 0) {
      ConfigureSweep(settings, nA, nB);
      // Two values for each group whatever the counts, which fits the nA = 2 and nB = 2 of the
      // tests.
      settings.sweepValues[0][0] = {1.0, 2.0};
      if (nB > 0) settings.sweepValues[1][0] = {5.0, 6.0};
    }
    // Set before Initialize, as in the test that has a writer of its own.
    writer.spatialRequested = spatial;
    const ErrorClass status = writer.Initialize(settings);
    // A fatal failure leaves just this helper, not the test that called it; hence the
    // ASSERT_NO_FATAL_FAILURE around the calls.
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
  }
  void Save(int iA, int iB) {
    writer.iA = iA;
    writer.iB = iB;
    // Group A runs fastest: with NA() = 2 the point (1, 1) has the index 1 + 2 * 1 = 3.
    writer.pointIndex = iA + writer.NA() * iB;
    writer.Record().isCollected = true;
    const ErrorClass status = writer.SaveSweepPoint(writer.Record());
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    // Empties the record, so values that later turn up in the spreadsheet must have been read from
    // the results file. It also gives the next point a clean start.
    writer.FreeResultData(writer.Record());
  }
  // Writes the spreadsheet and parses it.
  void Write(std::vector<std::pair<std::string, Rows>>& sheets) {
    const ErrorClass status = writer.WriteXlsResults(settings);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    xlsText = ReadWhole(XlsPath());
    XmlNode root;
    std::string error;
    ASSERT_TRUE(StrictXmlParser(xlsText).Parse(root, error)) << error;
    EXPECT_EQ(root.name, "Workbook");
    // The parser does not resolve namespaces; the prefix is simply part of the attribute's name.
    EXPECT_EQ(root.attributes["xmlns"], "urn:schemas-microsoft-com:office:spreadsheet");
    EXPECT_EQ(root.attributes["xmlns:ss"], "urn:schemas-microsoft-com:office:spreadsheet");
    sheets = Worksheets(root);
  }
  std::string XlsPath() const { return scratch.Path("cell_results.xls"); }
  static std::vector<std::string> Names(const std::vector<std::pair<std::string, Rows>>& sheets) {
    std::vector<std::string> names;
    for (const auto& sheet : sheets) names.push_back(sheet.first);
    return names;
  }

  ScratchDirectory scratch;
  SettingsClass settings;
  PostProcessingClass writer;
  // Kept after the parse for the tests that compare bytes: the line layout and the "/XML" copy.
  std::string xlsText;
};

// The checker must refuse what spreadsheet programs refuse, or the tests below prove nothing.
TEST(StrictXmlChecker, RefusesTheFaultsOfUnescapedNames) {
  struct Case {
    std::string text;
    bool wellFormed;
    const char* why;
  };
  // One fault per text, so that a refusal can be traced to one rule. The first entry must pass, or
  // a checker that refuses everything would do.
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<a x=\"1\"><b>t &amp; &lt;u&gt;</b><c/></a>\n", true, "a good document"},
      {"<a>R&D</a>", false, "a bare ampersand"},
      {"<a>x < y</a>", false, "a bare '<'"},
      {"<a><b></a></b>", false, "crossed elements"},
      {"<a x=\"say \"hi\"\"/>", false, "a quote inside a quoted value"},
      {"<a>\x01</a>", false, "a control character"},
      {"<a>\xff</a>", false, "a byte that is not UTF-8"},
      {"<a>&nbsp;</a>", false, "an entity XML does not define"},
      {"<a></a><b></b>", false, "two root elements"},
      {"<a>", false, "an unclosed element"},
  };
  for (const Case& c : cases) {
    XmlNode root;
    std::string error;
    EXPECT_EQ(StrictXmlParser(c.text).Parse(root, error), c.wellFormed) << c.why << ": " << error;
  }
}

TEST(SpreadsheetWriter, NumbersInTheDefaultStreamNotation) {
  struct Case {
    double value;
    const char* text;
  };
  // Six significant digits. Fixed notation holds for decimal exponents from -4 to 5, so 123456 and
  // -0.0001 stay as they are while 1234567 and 0.0000123 turn to exponents.
  const Case cases[] = {
      {0.5, "0.5"},         {1234567.0, "1.23457e+06"}, {0.0000123, "1.23e-05"}, {100.0, "100"},
      {-0.0001, "-0.0001"}, {123456.0, "123456"},       {1e-300, "1e-300"},      {0.0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(SpreadsheetWriter::FormatNumber(c.value), c.text) << c.value;
}

TEST(SpreadsheetWriter, NamesAreEscapedToCharacterData) {
  struct Case {
    std::string name;
    std::string escaped;
    const char* why;
  };
  // Replacement goes by bytes: the three bytes of a surrogate give three question marks, and a
  // lead byte cut off at the end gives one. Some literals are split because a hexadecimal escape
  // would swallow a following b as another digit.
  const Case cases[] = {
      {"Voc", "Voc", "plain"},
      {"A&B <x> \"q\" 'a'", "A&amp;B &lt;x&gt; &quot;q&quot; &apos;a&apos;", "the markup characters"},
      {"a\x01"
       "b\tc",
       "a?b\tc", "a control character XML forbids; tab stays"},
      {"\xff"
       "x\xc3",
       "?x?", "bytes that are not UTF-8"},
      {"\xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "UTF-8 passes"},
      {"\xed\xa0\x80", "???", "an encoded surrogate"},
      {"\xef\xbf\xbe", "???", "the non-character U+FFFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpreadsheetWriter::Escape(c.name), c.escaped) << c.why;
}

TEST(SpreadsheetWriter, FileNameReplacesTheFinalExtension) {
  EXPECT_EQ(PostProcessingClass::SpreadsheetFileName("cell_results.h5"), "cell_results.xls");
  EXPECT_EQ(PostProcessingClass::SpreadsheetFileName("cell_results_light JV-curve.h5"),
            "cell_results_light JV-curve.xls");
  // The ".h5" in the directory name must survive; a plain search for the first match would change
  // it.
  EXPECT_EQ(PostProcessingClass::SpreadsheetFileName("runs/v1.h5/cell_results.h5"),
            "runs/v1.h5/cell_results.xls");
}

TEST_F(XmlSpreadsheetTest, SinglePointGivesOneValueRowPerSheetAndTheCurves) {
  ASSERT_NO_FATAL_FAILURE(Start(1, 0));
  ResultsClass& r = writer.Record();
  // Entered as Voc, eta, Jsc but expected as Jsc, Voc, eta: the columns follow the byte order of
  // the names, where capitals come before small letters.
  SetEntry(r.scalars, "Voc", "V", 0.6875);
  SetEntry(r.scalars, "eta", "%", std::numeric_limits<double>::quiet_NaN());
  SetEntry(r.scalars, "Jsc", "mA/cm2", 1234567.0);
  SetEntry(r.fela, "Domain: Balance", "mW/cm2", 0.0000123);
  SetEntry(r.cla, "Shading", "mA/cm2", 100.0);
  // Lengths 5 and 3 on purpose, to see how the table fills up the shorter column. The infinity is
  // the last value of the shorter one, so an error cell and an empty cell follow each other.
  r.curves["Vterm"] = {"V", {0.0, 0.1, 0.2, 0.3, 0.4}};
  r.curves["Jterm"] = {"mA/cm2", {-40.0, -39.5, std::numeric_limits<double>::infinity()}};
  r.hasCurves = true;
  ASSERT_NO_FATAL_FAILURE(Save(0, 0));
  ASSERT_TRUE(writer.Record().scalars.empty()) << "the record is emptied after the save";

  std::vector<std::pair<std::string, Rows>> sheets;
  ASSERT_NO_FATAL_FAILURE(Write(sheets));
  ASSERT_EQ(Names(sheets), (std::vector<std::string>{"Scalars", "FELA", "CLA", "Curves"}));
  EXPECT_EQ(sheets[0].second, (Rows{{S("Jsc"), S("Voc"), S("eta")},
                                    {S("mA/cm2"), S("V"), S("%")},
                                    {N("1.23457e+06"), N("0.6875"), kNA},
                                    {}}));
  EXPECT_EQ(sheets[1].second, (Rows{{S("Domain: Balance")}, {S("mW/cm2")}, {N("1.23e-05")}, {}}));
  EXPECT_EQ(sheets[2].second, (Rows{{S("Shading")}, {S("mA/cm2")}, {N("100")}, {}}));
  // No label row without a sweep; the shorter curve ends in empty text cells.
  EXPECT_EQ(sheets[3].second, (Rows{{S("Jterm"), S("Vterm")},
                                    {S("mA/cm2"), S("V")},
                                    {N("-40"), N("0")},
                                    {N("-39.5"), N("0.1")},
                                    {kNA, N("0.2")},
                                    {S(""), N("0.3")},
                                    {S(""), N("0.4")},
                                    {}}));
  // Line layout: one element per line, indented as spreadsheet programs write it.
  EXPECT_EQ(xlsText.rfind(
                "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n",
                0),
            0u);
  EXPECT_NE(xlsText.find("\n <Worksheet ss:Name=\"Scalars\">\n  <Table>\n   <Row>\n    <Cell><Data "
                         "ss:Type=\"String\">Jsc</Data></Cell>\n"),
            std::string::npos);
  // The 11 characters of the closing tag and one newline, with nothing after them.
  EXPECT_EQ(xlsText.substr(xlsText.size() - 12), "</Workbook>\n");
}

TEST_F(XmlSpreadsheetTest, SweepColumnsAndPointLabels) {
  ASSERT_NO_FATAL_FAILURE(Start(2, 2));
  for (int iB = 0; iB < 2; ++iB) {
    for (int iA = 0; iA < 2; ++iA) {
      ResultsClass& r = writer.Record();
      // A different value at each point, 0.6 to 0.63, so that rows in the wrong order would show.
      SetEntry(r.scalars, "Voc", "V", 0.6 + 0.01 * (iA + 2 * iB));
      r.curves["Vterm"] = {"V", {static_cast<double>(iA), static_cast<double>(iB)}};
      r.hasCurves = true;
      ASSERT_NO_FATAL_FAILURE(Save(iA, iB));
    }
  }
  std::vector<std::pair<std::string, Rows>> sheets;
  ASSERT_NO_FATAL_FAILURE(Write(sheets));
  ASSERT_EQ(Names(sheets), (std::vector<std::string>{"Scalars", "FELA", "CLA", "Curves"}));
  // Group A outer in the value lists, inner in the point order: 1, 2, 1, 2 and 5, 5, 6, 6.
  EXPECT_EQ(sheets[0].second, (Rows{{S("Thermal.T"), S("Domain.Wz"), S("Voc")},
                                    {S(""), S(""), S("V")},
                                    {N("1"), N("5"), N("0.6")},
                                    {N("2"), N("5"), N("0.61")},
                                    {N("1"), N("6"), N("0.62")},
                                    {N("2"), N("6"), N("0.63")},
                                    {}}));
  // A sheet without entries still carries the sweep columns.
  EXPECT_EQ(sheets[1].second[0], (std::vector<Cell>{S("Thermal.T"), S("Domain.Wz")}));
  const Rows& curves = sheets[3].second;
  // Six rows for each of the four points: label, names, units, two values and an empty row. Point
  // p therefore starts at row 6 * p, and its values are at 6 * p + 3 and 6 * p + 4.
  ASSERT_EQ(curves.size(), 4u * 6u);
  EXPECT_EQ(curves[0], (std::vector<Cell>{S("Sweep point ia = 1, ib = 1:")}));
  EXPECT_EQ(curves[1], (std::vector<Cell>{S("Vterm")}));
  EXPECT_EQ(curves[3], (std::vector<Cell>{N("0")}));
  EXPECT_EQ(curves[6], (std::vector<Cell>{S("Sweep point ia = 2, ib = 1:")}));
  EXPECT_EQ(curves[9], (std::vector<Cell>{N("1")}));
  EXPECT_EQ(curves[18], (std::vector<Cell>{S("Sweep point ia = 2, ib = 2:")}));
  // Row 18 + 4 is the second value of the last point, its iB of 1; row 9 above is the first value
  // of the second point, its iA of 1.
  EXPECT_EQ(curves[22], (std::vector<Cell>{N("1")}));
}

TEST_F(XmlSpreadsheetTest, SpatialSheetOnlyForOneDimensionalRuns) {
  for (const std::int32_t dimensions : {1, 2}) {
    SCOPED_TRACE(dimensions);
    // A directory for each pass, since both write files of the same names.
    const ScratchDirectory local;
    SettingsClass s;
    ConfigureSettings(s, local.Path("cell.m"), SolverSettings::kSingleJVPoint, dimensions);
    PostProcessingClass w;
    w.spatialRequested = true;
    ASSERT_FALSE(w.Initialize(s).hasErrors);
    ResultsClass& r = w.Record();
    r.dimensions = dimensions;
    r.nz = 3;
    r.nx = dimensions == 1 ? 1 : 2;
    r.ny = 1;
    r.z = {1e-4, 2e-4, 3e-4};
    // Four faces around three cell centres. The face column is thus one longer, which gives the
    // last row of the expected table its empty cells under Z and Potential.
    r.zFace = {0.0, 1.5e-4, 2.5e-4, 4e-4};
    if (dimensions == 2) {
      r.x = {0.0, 1.0};
      r.xFace = {0.0, 0.5, 1.0};
    }
    // The local counts equal the full grid: this one process holds all of it.
    r.localCountZ = r.nz;
    r.localCountX = r.nx;
    r.localCountY = 1;
    for (int iz = 0; iz < 3; ++iz) {
      for (int ix = 0; ix < r.nx; ++ix) {
        ASSERT_FALSE(r.spatial["Potential"].SetValue(3, r.nx, 1, iz, ix, 0, 0.1 * iz, "V").hasErrors);
      }
    }
    r.isCollected = true;
    const ErrorClass saved = w.SaveSweepPoint(r);
    ASSERT_FALSE(saved.hasErrors) << saved.errors.front();
    const ErrorClass status = w.WriteXlsResults(s);
    ASSERT_FALSE(status.hasErrors) << status.errors.front();
    const std::string text = ReadWhole(local.Path("cell_results.xls"));
    XmlNode root;
    std::string error;
    ASSERT_TRUE(StrictXmlParser(text).Parse(root, error)) << error;
    const auto sheets = Worksheets(root);
    if (dimensions == 2) {
      // The data was requested and set in this pass as well, so the number of dimensions alone
      // makes the sheet go. Neither pass sets curves, hence no Curves sheet.
      EXPECT_EQ(Names(sheets), (std::vector<std::string>{"Scalars", "FELA", "CLA"}));
      continue;
    }
    ASSERT_EQ(Names(sheets), (std::vector<std::string>{"Scalars", "FELA", "CLA", "Spatial"}));
    EXPECT_EQ(sheets[3].second, (Rows{{S("Z"), S("ZFace"), S("Potential")},
                                      {S("cm"), S("cm"), S("V")},
                                      {N("0.0001"), N("0"), N("0")},
                                      {N("0.0002"), N("0.00015"), N("0.1")},
                                      {N("0.0003"), N("0.00025"), N("0.2")},
                                      {S(""), N("0.0004"), S("")},
                                      {}}));
  }
}

TEST_F(XmlSpreadsheetTest, SpecialCharactersInNamesGiveAValidFile) {
  ASSERT_NO_FATAL_FAILURE(Start(2, 0));
  // Changed after Start has run Initialize, so the heading has to come from the settings as they
  // stand later on.
  settings.sweepParameterNames[0][0] = "SkinFeature(1).Name<&>";
  const std::string name = "R&D <front> \"emitter\" 'A'\x01\xff";
  const std::string unit = "mA/cm2 & <>";
  for (int iA = 0; iA < 2; ++iA) {
    SetEntry(writer.Record().scalars, name, unit, 1.5 + iA);
    ASSERT_NO_FATAL_FAILURE(Save(iA, 0));
  }
  std::vector<std::pair<std::string, Rows>> sheets;
  ASSERT_NO_FATAL_FAILURE(Write(sheets));
  // The parser decodes the references: the cells read back as written, the two bytes that XML
  // can not carry as "?".
  EXPECT_EQ(sheets[0].second[0],
            (std::vector<Cell>{S("SkinFeature(1).Name<&>"), S("R&D <front> \"emitter\" 'A'??")}));
  EXPECT_EQ(sheets[0].second[1], (std::vector<Cell>{S(""), S(unit)}));
  // Row 3 is the second point, after names, units and the first point: sweep value 2 and 1.5 + 1 =
  // 2.5.
  EXPECT_EQ(sheets[0].second[3], (std::vector<Cell>{N("2"), N("2.5")}));

  // The installed XML tools agree, where there are any.
  if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + XlsPath() + "'").c_str()), 0);
  }
}

TEST_F(XmlSpreadsheetTest, TextIsKeptInTheResultsFileCompressed) {
  ASSERT_NO_FATAL_FAILURE(Start(1, 0));
  SetEntry(writer.Record().scalars, "Voc", "V", 0.7);
  ASSERT_NO_FATAL_FAILURE(Save(0, 0));
  std::vector<std::pair<std::string, Rows>> sheets;
  ASSERT_NO_FATAL_FAILURE(Write(sheets));

  const ResultsFileReader file(writer.FileName());
  ASSERT_TRUE(file.Exists("/XML"));
  const H5Dataset dataset(H5Dopen2(file.Get(), "/XML", H5P_DEFAULT));
  const H5Type type(H5Dget_type(dataset.Get()));
  const H5Space space(H5Dget_space(dataset.Get()));
  ASSERT_EQ(H5Tget_class(type.Get()), H5T_STRING);
  EXPECT_EQ(H5Sget_simple_extent_npoints(space.Get()), 1);
  // A fixed-length string type has its length as its size, so a stored terminator would make it
  // one byte longer.
  ASSERT_EQ(H5Tget_size(type.Get()), xlsText.size()) << "the text's length, no terminator";
  std::string stored(xlsText.size(), '\0');
  // The file's own type serves as the memory type, so HDF5 converts and pads nothing and fills
  // exactly the bytes reserved above.
  ASSERT_GE(H5Dread(dataset.Get(), type.Get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, stored.data()), 0);
  EXPECT_EQ(stored, xlsText);
  EXPECT_FALSE(file.HasAttribute("/XML", "Unit"));
  const H5PropertyList properties(H5Dget_create_plist(dataset.Get()));
  hsize_t chunk = 0;
  EXPECT_EQ(H5Pget_chunk(properties.Get(), 1, &chunk), 1);
  // HDF5 filters work on chunked datasets. The whole text is a single element of the string type,
  // so a chunk of one element holds all of it.
  EXPECT_EQ(chunk, 1u);
  unsigned flags = 0;
  // Says on input how many filter parameters fit in `level`. Deflate has one, its compression
  // level, and 9 is the highest.
  std::size_t count = 1;
  unsigned level = 0;
  EXPECT_GE(
      H5Pget_filter_by_id2(properties.Get(), H5Z_FILTER_DEFLATE, &flags, &count, &level, 0, nullptr, nullptr),
      0);
  EXPECT_EQ(level, 9u);
}

TEST_F(XmlSpreadsheetTest, UnwritableSpreadsheetIsAnErrorAfterBoundedRetries) {
  ASSERT_NO_FATAL_FAILURE(Start(1, 0));
  SetEntry(writer.Record().scalars, "Voc", "V", 0.7);
  // The point is saved before the way is blocked, so the error below can come from the spreadsheet
  // alone.
  ASSERT_NO_FATAL_FAILURE(Save(0, 0));
  // A directory of the spreadsheet's name can never be opened as a file.
  std::filesystem::create_directory(XlsPath());
  // Few attempts and a short delay keep the test quick while still going through the retries.
  writer.xlsOpenAttempts = 3;
  writer.xlsRetryDelayMs = 10;
  ::testing::internal::CaptureStdout();
  const ErrorClass status = writer.WriteXlsResults(settings);
  // The capture ends before the first ASSERT; a failure there would otherwise leave standard
  // output redirected.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(status.hasErrors);
  EXPECT_EQ(status.errors.front(), "unable to write spreadsheet file '" + XlsPath() +
                                       "': it could not be opened for writing in 3 attempts");
  const std::string message = "results file '" + XlsPath() +
                              "' seems to be opened by another program, close it for Kelvor to continue "
                              "saving xls results";
  EXPECT_EQ(out, message + "\n") << "told once";
  const ResultsFileReader file(writer.FileName());
  // A spreadsheet that could not be written leaves no copy in the results file either.
  EXPECT_FALSE(file.Exists("/XML"));
}

TEST_F(XmlSpreadsheetTest, LibreOfficeReadsTheCells) {
  // LibreOffice is a test dependency (scripts/install-deps.sh --tests): missing, the test fails.
  ASSERT_EQ(std::system("command -v soffice > /dev/null 2>&1"), 0)
      << "LibreOffice (soffice) is not installed";
  ASSERT_NO_FATAL_FAILURE(Start(1, 0));
  // The markup characters have to come back decoded from a foreign reader, and 0.6875 has few
  // enough digits to pass through the number format unrounded.
  SetEntry(writer.Record().scalars, "A&B <Voc>", "V", 0.6875);
  ASSERT_NO_FATAL_FAILURE(Save(0, 0));
  std::vector<std::pair<std::string, Rows>> sheets;
  ASSERT_NO_FATAL_FAILURE(Write(sheets));
  // A profile of its own inside the scratch directory keeps the conversion apart from the user's
  // settings and from a LibreOffice that is already running.
  const std::string profile = "file://" + scratch.Path("profile");
  const std::string command = "soffice -env:UserInstallation=" + profile +
                              " --headless --convert-to csv --outdir '" + scratch.Dir() + "' '" + XlsPath() +
                              "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The first worksheet: names, units, the value.
  const std::string csv = ReadWhole(scratch.Path("cell_results.csv"));
  // A search and not a comparison of the whole text, so the test does not hang on how the export
  // quotes and separates fields.
  EXPECT_NE(csv.find("A&B <Voc>"), std::string::npos) << csv;
  EXPECT_NE(csv.find("0.6875"), std::string::npos) << csv;
}

}  // namespace
