// The settings language: one assignment line "key = value;" becomes one entry of the settings
// map. Values are numbers (strtod rules), texts in single quotes, or vectors in square brackets
// with start:step:end ranges, lin[a b n] / log[a b n] spacing and a trailing "*factor".

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "settings/ReadNumber.h"
#include "settings/SettingsClass.h"

namespace {

// A vector longer than this is refused: no setting needs it, and a range such as [0:1e-9:1e6]
// would otherwise fill the memory before it ends.
constexpr std::size_t kMaxVectorElements = 1000000;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string TooLongMessage(const std::string& key) {
  return "the vector of setting '" + key + "' has more than " + std::to_string(kMaxVectorElements) +
         " elements";
}

// Step 9.1: the numbers after the first "[", each followed by at most one separator.
std::vector<double> ScanVector(const std::string& valueText) {
  std::vector<double> values;
  const char* rest = valueText.c_str() + valueText.find('[') + 1;
  while (*rest != ']') {
    double v = 0.0;
    std::size_t consumed = 0;
    if (!ReadNumber(rest, v, consumed)) break;
    values.push_back(v);
    rest += consumed;
    if (*rest == ' ' || *rest == ',' || *rest == ';' || *rest == ':') ++rest;
  }
  return values;
}

// Step 9.2: start, start + step, ... by repeated addition (so the end value is reached or
// missed as the rounding of the additions falls) while the element does not pass `end`.
ErrorClass ExpandRange(const std::string& key, double start, double step, double end,
                       std::vector<double>& out) {
  ErrorClass status;
  const bool rising = step > 0.0;
  if (rising && !(start < end)) {
    status.AddError(
        "for a vector with positive increment, the start value must be smaller than the end value");
    return status;
  }
  if (step < 0.0 && !(start > end)) {
    status.AddError(
        "for a vector with negative increment, the start value must be larger than the end value");
    return status;
  }
  if (!rising && !(step < 0.0)) {
    status.AddError("the increment of a vector value can not be 0");
    return status;
  }
  if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(end)) {
    status.AddError("the range of setting '" + key + "' must have finite start, increment and end values");
    return status;
  }
  out.clear();
  for (double v = start; rising ? v <= end : v >= end;) {
    if (out.size() >= kMaxVectorElements) {
      status.AddError(TooLongMessage(key));
      return status;
    }
    out.push_back(v);
    const double next = v + step;
    if (next == v) {
      status.AddError("the increment of setting '" + key + "' is too small to change the vector values");
      return status;
    }
    v = next;
  }
  return status;
}

// Step 9.3: lin[a b n] and log[a b n].
ErrorClass ExpandSpacing(const std::string& key, const std::string& valueText, std::vector<double>& values) {
  ErrorClass status;
  if (values.size() != 3) {
    status.AddError("lin[..] and log[..] vector syntax requires exactly 3 values");
    return status;
  }
  const double count = values[2];
  if (!std::isfinite(count) || std::floor(count) != count) {
    status.AddError("the third value in the lin[..] and log[..] vector syntax must be an integer");
    return status;
  }
  if (count > static_cast<double>(kMaxVectorElements)) {
    status.AddError(TooLongMessage(key));
    return status;
  }
  // A count of 0 or less gives the empty vector, which the caller refuses.
  const int n = count < 1.0 ? 0 : static_cast<int>(count);
  values = SpacedVector(values[0], values[1], n, Contains(valueText, "lin") ? "lin" : "log");
  return status;
}

// Step 9: the vector forms. `isVector` tells whether any number was read after "[".
ErrorClass ParseVector(const std::string& key, const std::string& valueText, const std::string& trimmedLine,
                       const std::string& rawLine, std::vector<double>& values, bool& isVector) {
  ErrorClass status;
  values = ScanVector(valueText);
  isVector = !values.empty();
  if (!isVector) return status;

  if (!Contains(valueText, "lin") && !Contains(valueText, "log")) {
    if (Contains(valueText, ":") && values.size() == 3) {
      std::vector<double> range;
      status = ExpandRange(key, values[0], values[1], values[2], range);
      if (status.hasErrors) return status;
      values = std::move(range);
    }
  } else {
    status = ExpandSpacing(key, valueText, values);
    if (status.hasErrors) return status;
  }

  const std::size_t star = valueText.find('*');
  if (star != std::string::npos) {
    double factor = 0.0;
    if (!ReadNumber(valueText.substr(star + 1), factor)) {
      status.AddError("the factor after '*' in the setting '" + trimmedLine +
                      "' can not be read as a number");
      return status;
    }
    values = ScaleVector(std::move(values), factor);
  }

  if (values.empty()) status.AddError("the setting '" + rawLine + "' defines an empty vector");
  return status;
}

}  // namespace

ErrorClass SettingsClass::ParseSettingsLine(std::string line) {
  ErrorClass status;
  // Step 1: lines without an assignment and comment lines.
  if (line.find('=') == std::string::npos || (!line.empty() && line[0] == '%')) return status;
  // Step 2: the empty-vector message quotes the line as received.
  const std::string rawLine = line;

  // Step 3: cut at the first ";" or "%"; quotes are not looked at.
  const std::size_t cut = line.find_first_of(";%");
  // One assignment per line: a second one after the ";" would be dropped without a word.
  bool secondAssignment = false;
  if (cut != std::string::npos && line[cut] == ';') {
    const std::string after = line.substr(cut + 1, line.find('%', cut) - cut - 1);
    const std::size_t equals = after.find('=');
    secondAssignment = equals != std::string::npos && after.find_first_not_of(" \t") < equals;
  }
  if (cut != std::string::npos) line.erase(cut);
  if (line.empty()) return status;
  secondAssignment = secondAssignment && line.find('=') != std::string::npos;

  // Step 4: blanks (spaces only), then double quotes, first leading, then trailing.
  const auto trimFront = [&line](char c) { line.erase(0, line.find_first_not_of(c)); };
  const auto trimBack = [&line](char c) {
    const std::size_t last = line.find_last_not_of(c);
    line.erase(last == std::string::npos ? 0 : last + 1);
  };
  trimFront(' ');
  if (line.empty()) return status;
  trimBack(' ');
  if (line.empty()) return status;
  trimFront('"');
  if (line.empty()) return status;
  trimBack('"');
  if (line.empty()) return status;
  const std::string& trimmedLine = line;

  ++assignmentCount;
  if (secondAssignment) {
    status.AddWarning("assignment of line " + std::to_string(assignmentCount) +
                      " holds a further assignment after its ';', which is not read (one assignment per "
                      "line):\n" +
                      rawLine);
  }

  // Step 7: white space anywhere in the key is dropped; the value keeps everything after the
  // first "=", further "=" included.
  const std::size_t equals = line.find('=');
  std::string key = line.substr(0, equals);
  RemoveCharacters(key, " \t\n\r\v\f");
  const std::string valueText = equals == std::string::npos ? std::string() : line.substr(equals + 1);

  // Step 8.
  auto found = settings.find(key);
  if (found != settings.end()) {
    status.AddWarning("Parameter '" + key + "' defined more than once in settingsfile");
  } else {
    found = settings.emplace(key, SettingValueClass()).first;
  }
  SettingValueClass& entry = found->second;
  entry.kind = SettingValueClass::kUnparsed;
  entry.text = valueText;
  entry.given = true;

  // Step 9.
  std::vector<double> vector;
  if (Contains(valueText, "[")) {
    bool isVector = false;
    status.Merge(ParseVector(key, valueText, trimmedLine, rawLine, vector, isVector));
    if (status.hasErrors) return status;
    if (isVector) entry.kind = SettingValueClass::kVector;
  }

  // Step 10: a value text that begins with a number is that number, whatever follows it.
  double number = 0.0;
  std::string value = valueText;
  if (ReadNumber(valueText, number)) {
    entry.kind = SettingValueClass::kNumber;
    entry.number = number;
  } else {
    value.erase(0, value.find_first_not_of(' '));
  }

  // Step 11.
  if (entry.kind == SettingValueClass::kVector) {
    entry.values = std::move(vector);
  } else if (entry.kind == SettingValueClass::kUnparsed && !value.empty() && value.front() == '\'') {
    value.erase(0, 1);
    if (!value.empty() && value.back() == '\'') {
      value.pop_back();
      entry.kind = SettingValueClass::kText;
      entry.text = value;
    }
  }

  // Step 12.
  if (entry.kind == SettingValueClass::kUnparsed) {
    status.AddError("mistake detected in assignment of line " + std::to_string(assignmentCount) +
                    " (quotes / semicolon missing?):\n" + trimmedLine);
  }
  return status;
}
