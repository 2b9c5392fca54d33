#pragma once

// Settings lines of small front and rear contact cells for the tests of their translation: a
// dark run with the constant-potential metal model, so that only the lumped skins need keys of
// their own, and helpers that translate a cell and look up its features by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GenericSyntaxFixture.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"

// The two keys a lumped skin without a sheet or recombination of its own needs, under `prefix`.
inline Lines LumpedSkin(const std::string& prefix) {
  return {prefix + ".ElectricalModelType = 'lumped';", prefix + ".Lumped.Electrical.RsheetEnable = 0;"};
}

// Every skin group the cells can create, so that any switch combination finds its keys.
inline Lines AllSkins() {
  Lines lines;
  for (const char* side : {"Front", "Rear"}) {
    for (const std::string kind : {"Full", "Local", "Gap"}) {
      lines = Join(lines, LumpedSkin(kind + side + "Skin"));
    }
    lines = Join(lines, LumpedSkin(std::string("Local") + side + "ContactSkin"));
    lines = Join(lines, LumpedSkin(std::string("Local") + side + "BusbarSkin"));
  }
  for (const char* edge : {"South", "North", "East", "West"})
    lines = Join(lines, LumpedSkin(std::string(edge) + "EdgeSkin"));
  return lines;
}

inline const Lines kDarkRun = {
    "Thermal.T = 300;", "Solver.SolutionType = 'dark JV-curve';", "Solver.JVCurve.VtermStepSize = 'coarse';",
    "Solver.ExternalCircuit.Enable = 0;", "Solver.Electrical.MetalModelType = 'constant-potential';"};

// A standard unit cell with line contacts on both sides: front H-pattern fingers, full rear metal.
inline Lines UnitCell(const Lines& more = {}) {
  return Join(
      Join(Join(kDarkRun, AllSkins()),
           {"Syntax = 'front and rear contact unit cell';", "UnitCellType = 'standard';",
            "FrontMetalPolarity = 'n-type';", "RearMetalPolarity = 'p-type';", "CellThickness = 180;",
            "FrontContactShape = 'line';", "FrontMetalShape = 'H-pattern';", "FrontContactPitch = 1000;",
            "FrontContactWidth = 30;", "FrontFingerWidth = 40;", "RearContactShape = 'line';",
            "RearMetalShape = 'full';", "RearContactPitch = 500;", "RearContactWidth = 60;"}),
      more);
}

// A 156 mm full cell with H-pattern front and rear lines: 101 front and 41 rear lines, five
// busbars, 1 mm edge distances.
inline Lines FullCell(const std::string& domainType, const Lines& more = {}) {
  return Join(Join(Join(kDarkRun, AllSkins()), {"Syntax = 'front and rear contact full cell';",
                                                "FullCellDomainType = '" + domainType + "';",
                                                "FrontMetalPolarity = 'n-type';",
                                                "RearMetalPolarity = 'p-type';",
                                                "CellThickness = 180;",
                                                "CellSizeX = 156000;",
                                                "CellSizeY = 156000;",
                                                "FrontEdgeDistanceX = 1000;",
                                                "RearEdgeDistanceX = 1000;",
                                                "FrontEdgeDistanceY = 1000;",
                                                "RearEdgeDistanceY = 1000;",
                                                "RedundantLineEnable = 0;",
                                                "FrontBusbarWidth = 1000;",
                                                "RearBusbarWidth = 1000;",
                                                "FrontBusbarContactEnable = 0;",
                                                "RearBusbarContactEnable = 0;",
                                                "FrontContactShape = 'line';",
                                                "RearContactShape = 'line';",
                                                "FrontMetalShape = 'H-pattern';",
                                                "RearMetalShape = 'H-pattern';",
                                                "BusbarNumber = 5;",
                                                "FrontContactNumber = 101;",
                                                "RearContactNumber = 41;",
                                                "FrontContactWidth = 30;",
                                                "RearContactWidth = 60;",
                                                "FrontFingerWidth = 40;",
                                                "RearFingerWidth = 80;"}),
              more);
}

// Lines with the later assignment of a key replacing an earlier one, as in a settings file.
inline ErrorClass Translate(SettingsClass& s, const Lines& lines) {
  for (const std::string& line : lines) {
    const ErrorClass parsed = s.ParseSettingsLine(line);
    if (parsed.hasErrors) return parsed;
  }
  return s.TranslateSyntax();
}

// The names of an array's records, in order.
template <typename Record>
std::vector<std::string> Names(const std::vector<Record>& records) {
  std::vector<std::string> names;
  for (const Record& r : records) names.push_back(r.name);
  return names;
}

// The first record of that name; fails the test when there is none.
template <typename Record>
const Record& Named(const std::vector<Record>& records, const std::string& name) {
  for (const Record& r : records) {
    if (r.name == name) return r;
  }
  ADD_FAILURE() << "no feature named '" << name << "'";
  static const Record kNone{};
  return kNone;
}
