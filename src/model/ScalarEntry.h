#pragma once

#include <map>
#include <string>

// One named number of a sweep point: an entry of the "/Scalars", "/FELA" (power balance,
// "mW/cm2") or "/CLA" (current losses, "mA/cm2") tables. Writers take an entry through the
// map's insert-or-find access (operator[]), which creates it with an empty unit and the value
// 0, then assign the unit and the value.
struct ScalarEntry {
  std::string unit;  // "V", "mA/cm2", "cm-3", " " for a dimensionless count
  double value = 0.0;
};

// Entries in name order (byte order of the names: "Domain: Balance" before
// "Domain: CurrentTransport", "Voc" before "eta"); the results writer and the spreadsheet
// write them in this order.
using ScalarMap = std::map<std::string, ScalarEntry>;
