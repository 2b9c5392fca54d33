#pragma once

// Shared by the tests of the solver group: the keys each device type needs besides the ones a
// test is about, and one call that builds the settings and reads the group.

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace solver_test {

using Codes = SolverSettings;
using Lines = std::vector<std::string>;

constexpr int kDevice = Codes::kSemiconductorDevice;
constexpr int kSkin = Codes::kSemiconductorSkin;
constexpr int kOhmic = Codes::kOhmicDevice;

// What every device type needs besides its solution type: the external-circuit switch (not for
// a skin), and for a skin its illumination and operating point.
inline Lines BaseLines(int deviceType) {
  if (deviceType == kSkin) {
    return {"Solver.Illumination.Enable = 1;", "Solver.Skin.QFPsplit = 0.6;", "Solver.Skin.Jterm = -30;"};
  }
  return {"Solver.ExternalCircuit.Enable = 0;"};
}

// Builds the settings of one case (base lines first, so a case may override them) and reads
// the solver group.
inline ErrorClass ReadSolver(SettingsClass& s, int deviceType, const Lines& lines) {
  s.deviceType = deviceType;
  Lines all = BaseLines(deviceType);
  all.insert(all.end(), lines.begin(), lines.end());
  ParseLines(s, all);
  return s.ReadSolverSettings();
}

}  // namespace solver_test
