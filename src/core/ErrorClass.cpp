/*
 * Collects messages in two lists without duplicates and prints them. Merge passes another record's
 * texts through the same add functions, so counters and flags change only when a text was really
 * appended. The print forms without arguments forward to the stream versions, which write warnings
 * before errors.
 */
#include "core/ErrorClass.h"

#include <algorithm>
#include <iostream>

namespace {

// Returns true when the text was new and has been appended.
bool AppendUnique(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) != list.end()) return false;
  list.push_back(text);
  return true;
}

}  // namespace

void ErrorClass::AddError(const std::string& text) {
  // Adding "x" twice leaves nErrors at 1.
  if (!AppendUnique(errors, text)) return;
  nErrors = static_cast<int>(errors.size());
  hasErrors = true;
}

void ErrorClass::AddWarning(const std::string& text) {
  if (!AppendUnique(warnings, text)) return;
  nWarnings = static_cast<int>(warnings.size());
  hasWarnings = true;
}

void ErrorClass::Merge(const ErrorClass& other) {
  for (int i = 0; i < other.nWarnings; ++i) AddWarning(other.warnings[i]);
  for (int i = 0; i < other.nErrors; ++i) AddError(other.errors[i]);
}

void ErrorClass::Print() const { Print(std::cout, std::cerr); }

void ErrorClass::Print(std::ostream& out, std::ostream& err) const {
  // Standard error is written even without errors, so a reader of the streaming mode always
  // finds the marker.
  if (fatalOutput) err << "KELVOR_ERROR: " << std::flush;
  PrintWarnings(out);
  for (int i = 0; i < nErrors; ++i) {
    if (fatalOutput) {
      // The marker is written once without a line break: errors A and B give "KELVOR_ERROR: A",
      // then "B" on its own line.
      err << errors[i] << std::endl;
    } else {
      out << "Error: " << errors[i] << std::endl;
    }
  }
}

void ErrorClass::PrintWarnings() const { PrintWarnings(std::cout); }

void ErrorClass::PrintWarnings(std::ostream& out) const {
  for (int i = 0; i < nWarnings; ++i) out << "Warning: " << warnings[i] << std::endl;
}

void ErrorClass::ClearWarnings() {
  warnings.clear();
  nWarnings = 0;
  hasWarnings = false;
}

void ErrorClass::Reset() {
  // The assignment below replaces every field, this flag included, so it is saved first.
  const bool keepFatal = fatalOutput;
  *this = ErrorClass();
  fatalOutput = keepFatal;
}
