#pragma once

#include <ostream>
#include <string>
#include <vector>

// The status record every operation returns by value. Callers merge it into their own record
// and stop at the first error; warnings travel the same way and never stop anything.
//
// Invariants: nErrors == errors.size(), nWarnings == warnings.size(), hasErrors == (nErrors > 0),
// hasWarnings == (nWarnings > 0); no text appears twice in one list. The fields are public for
// reading; change them only through the member functions, which keep the invariants.
class [[nodiscard]] ErrorClass {
 public:
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  bool hasErrors = false;
  bool hasWarnings = false;
  int nErrors = 0;
  int nWarnings = 0;
  // Set only by the entry function in the streaming mode, so that errors reach standard error
  // while standard output carries the results file. Never merged.
  bool fatalOutput = false;

  // Appends the text unless an equal text (byte for byte) is already listed.
  void AddError(const std::string& text);
  void AddWarning(const std::string& text);

  // Adds the other record's warnings first, then its errors; fatalOutput stays as it is.
  void Merge(const ErrorClass& other);

  // Console forms: "Warning: " lines on standard output, then "Error: " lines on standard
  // output, or with fatalOutput "KELVOR_ERROR: " and the bare errors on standard error.
  void Print() const;
  void Print(std::ostream& out, std::ostream& err) const;
  void PrintWarnings() const;
  void PrintWarnings(std::ostream& out) const;

  void ClearWarnings();
  // Empties both lists for a holder that goes on after a reported failure; keeps fatalOutput.
  void Reset();
};
