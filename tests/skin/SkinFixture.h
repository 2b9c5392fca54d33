#pragma once

// Skins for the skin-solver tests: a "semiconductor skin" device read from assignment lines as
// the program reads a settings file (tables beside the test binary included), by default one
// uniformly doped standard silicon layer whose outer surface recombines with a given velocity.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "simulation/SweepFixture.h"

struct UniformSkin {
  double thickness = 1.0;  // um
  double na = 1.0;         // cm-3
  double nd = 1e16;        // cm-3
  double lifetime = 1e9;   // us, of the fixed-lifetime recombination
  double s = 1000.0;       // cm/s, of the outer surface (electrons and holes)
  std::string quality = "standard";
};

inline std::string Number(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

// The device lines of a skin solution type on skin feature 1 without contact and metal.
inline std::vector<std::string> SkinDeviceLines(const std::string& solutionType) {
  return {"Syntax = 'generic';",
          "Domain.DeviceType = 'semiconductor skin';",
          "Thermal.T = 300;",
          "Bulk.Material = 'Si';",
          "Solver.SolutionType = '" + solutionType + "';",
          "Solver.Illumination.Enable = 0;",
          "Solver.Skin.QFPsplit = 0.5;",
          "Solver.Skin.Jterm = 0;",
          "Solver.Skin.iSkinFeature = 1;",
          "Solver.Skin.iContactFeature = 0;",
          "Solver.Skin.iMetalFeature = 0;",
          "SkinFeature(1).Name = 'skin';",
          "SkinFeature(1).Geometry.Plane = 'front';",
          "SkinFeature(1).ElectricalModelType = 'detailed';"};
}

// The layer of a uniform skin, its background doping given as NA and ND.
inline std::vector<std::string> UniformLayerLines(const UniformSkin& u) {
  const std::string p = "SkinFeature(1).Detailed.";
  return {p + "Mesh.Quality = '" + u.quality + "';",
          p + "Layer(1).Name = 'layer';",
          p + "Layer(1).Type = 'standard';",
          p + "Layer(1).Material = 'Si';",
          p + "Layer(1).Thickness = " + Number(u.thickness) + ";",
          p + "Electrical.Interface(1).Enable = 0;",
          p + "Electrical.Layer(1).BackgroundDoping.SettingType = 'NA-ND';",
          p + "Electrical.Layer(1).BackgroundDoping.NA = " + Number(u.na) + ";",
          p + "Electrical.Layer(1).BackgroundDoping.ND = " + Number(u.nd) + ";",
          p + "Electrical.Layer(1).Recombination.Type = 'fixed-lifetime';",
          p + "Electrical.Layer(1).Recombination.FixedLifetime = " + Number(u.lifetime) + ";",
          p + "Electrical.NonContactedSurface.RecombinationModel = 'S';",
          p + "Electrical.NonContactedSurface.Sn = " + Number(u.s) + ";",
          p + "Electrical.NonContactedSurface.Sp = " + Number(u.s) + ";",
          p + "Electrical.NonContactedSurface.Et_Ei = 0;"};
}

inline std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads `lines` as a settings file of the test's own (CTest runs tests side by side).
inline void ReadSkinSettings(SettingsClass& settings, const std::vector<std::string>& lines) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string path = ::testing::TempDir() + "skin_" + test + ".m";
  {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) file << line << '\n';
  }
  ASSERT_NO_FATAL_FAILURE(ReadSettingsFile(settings, path));
}
