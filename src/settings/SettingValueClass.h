#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One value of the settings map. Only the field that belongs to `kind` is meaningful; readers
// test `kind` before they read a field.
class SettingValueClass {
 public:
  static constexpr std::int32_t kNumber = 0;
  static constexpr std::int32_t kText = 1;
  static constexpr std::int32_t kVector = 2;
  static constexpr std::int32_t kUnparsed = 3;

  std::int32_t kind = kNumber;
  double number = 0.0;
  // Of a text entry the text between the quotes; of any other entry the value text exactly as
  // it stood after the "=" of its line.
  std::string text;
  std::vector<double> values;
  // Set once the entry has been read as a required 0/1 switch; a switch can not be swept.
  bool isSwitch = false;
  // The entry came from the settings file or the command line, not from the program.
  bool given = false;
  // Some reader asked for the entry. Readers hold the map as const, so asking marks it through
  // a mutable flag; a given entry that no reader asked for is reported as probably misspelled.
  mutable bool asked = false;
};
