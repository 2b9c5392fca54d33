#pragma once

// A two-dimensional cell of the generic syntax that asks for every kind of input data: lit from
// the front with the AM1.5g spectrum under the Text-Z model with a Z file, a bulk lifetime image,
// a metal whose sheet resistance is a map, a second metal with a constant sheet resistance, and a
// lumped front skin with sheet-resistance and J0 maps and a collection efficiency over
// wavelength. The tests read it as the program does, from a settings file in a scratch directory.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "settings/H5TestFiles.h"
#include "settings/SettingsClass.h"

inline std::vector<std::string> LitDeviceLines() {
  return {
      "Syntax = 'generic';",
      "Domain.DeviceType = 'semiconductor device';",
      "Domain.Dimensions = 2;",
      "Domain.Wz = 180;",
      "Domain.Wx = 100;",
      "Thermal.T = 300;",
      "Solver.SolutionType = 'light JV-curve';",
      "Solver.JVCurve.VtermStepSize = 'standard';",
      "Solver.ExternalCircuit.Enable = 0;",
      "Solver.Electrical.MetalModelType = 'finite-differences';",
      "Optical.GenerationModelType = 'Text-Z';",
      "Optical.FrontIllumination.Spectrum.Type = 'AM1.5g';",
      "Optical.TextZ.FrontText.Type = 'local-lumped';",
      "Optical.TextZ.FrontZ.Type = 'global-user';",
      "Optical.TextZ.FrontZ.Global.Type = 'file';",
      "Optical.TextZ.FrontZ.Global.File = 'optics/z.txt';",
      "Optical.TextZ.FrontZ.Global.XType = 'absorption coefficient';",
      "Optical.ScaleGeneration = 1;",
      "Bulk.Electrical.Recombination.Type = 'lifetime-file';",
      "Bulk.Electrical.Recombination.LifetimeFile.Filename = 'tau/lifetime.h5';",
      "Bulk.Electrical.Recombination.LifetimeFile.GenerationRate = [1e18 2e18];",
      "MetalFeature(1).Name = 'finger';",
      "MetalFeature(1).Geometry.Plane = 'front';",
      "MetalFeature(1).Geometry.Shape = 'full';",
      "MetalFeature(1).Electrical.Polarity = 'n-type';",
      "MetalFeature(1).Electrical.RsheetMapEnable = 1;",
      "MetalFeature(1).Electrical.RsheetFile = 'maps/metal.h5';",
      "MetalFeature(1).Electrical.RsheetGroup = '/Rs';",
      "MetalFeature(2).Name = 'busbar';",
      "MetalFeature(2).Geometry.Plane = 'rear';",
      "MetalFeature(2).Geometry.Shape = 'full';",
      "MetalFeature(2).Electrical.Polarity = 'p-type';",
      "MetalFeature(2).Electrical.Rsheet = 0.1;",
      "SkinFeature(1).Name = 'emitter';",
      "SkinFeature(1).Geometry.Plane = 'front';",
      "SkinFeature(1).Geometry.Shape = 'full';",
      "SkinFeature(1).Geometry.DepthType = 'user';",
      "SkinFeature(1).Geometry.DepthUser = 1;",
      "SkinFeature(1).ElectricalModelType = 'lumped';",
      "SkinFeature(1).Lumped.Electrical.EtaColl.Type = 'file';",
      "SkinFeature(1).Lumped.Electrical.EtaColl.File = 'optics/eta.txt';",
      "SkinFeature(1).Lumped.Electrical.EtaColl.XType = 'wavelength';",
      "SkinFeature(1).Lumped.Electrical.RsheetEnable = 1;",
      "SkinFeature(1).Lumped.Electrical.RsheetImageEnable = 1;",
      "SkinFeature(1).Lumped.Electrical.RsheetFile = 'skin.h5';",
      "SkinFeature(1).Lumped.Electrical.RsheetGroup = '/Rs';",
      "SkinFeature(1).Lumped.Electrical.RsheetPixelsize = 10;",
      "SkinFeature(1).Lumped.Electrical.ConductionType = 'n-type';",
      "SkinFeature(1).Lumped.Electrical.J0File = 'skin.h5';",
      "SkinFeature(1).Lumped.Electrical.J0Group = '/J0';",
      "SkinFeature(1).Lumped.Electrical.J0Pixelsize = 10;",
      "SkinFeature(1).Lumped.Optical.Text.Type = 'const';",
      "SkinFeature(1).Lumped.Optical.Text.Const = 0.95;",
      "SkinFeature(1).Lumped.Optical.FacetAngle = 54.74;",
  };
}

// The input files the lines name, below the settings directory.
inline void WriteLitDeviceInputs(const ScratchDirectory& dir) {
  std::filesystem::create_directories(dir.Path("optics"));
  std::ofstream(dir.Path("optics/z.txt")) << "alpha Z\n1 1.5\n1e4 1.2\n";
  std::ofstream(dir.Path("optics/eta.txt")) << "lambda,eta\n400,0.9\n800,0.8\n1000,0.5\n";
  WriteTestDataset(dir.Path("tau/lifetime.h5"), "/Lifetime", {2, 2, 3},
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  WriteTestDataset(dir.Path("maps/metal.h5"), "/Rs", {2, 3}, {1, 2, 3, 4, 5, 6});
  WriteTestDataset(dir.Path("skin.h5"), "/Rs", {1, 2}, {100, 200});
  WriteTestDataset(dir.Path("skin.h5"), "/J0", {2, 1}, {1e-13, 2e-13});
}

// Writes the lines as the settings file a.m of `dir` and reads the settings as the program
// does: the command line (the settings file and `arguments`), then the whole reading. What the
// reading prints is swallowed.
inline ErrorClass ReadLitDevice(SettingsClass& s, const ScratchDirectory& dir,
                                const std::vector<std::string>& lines,
                                const std::vector<std::string>& arguments = {}) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  std::ofstream(dir.Path("a.m"), std::ios::binary) << bytes;
  std::vector<std::string> args = {"kelvor3", "settingsfile='" + dir.Path("a.m") + "'"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const int argc = static_cast<int>(argv.size());
  ErrorClass status = s.ReadCommandLine(argc, argv.data());
  if (status.hasErrors) return status;
  ::testing::internal::CaptureStdout();
  status.Merge(s.ReadSettings(argc, argv.data()));
  ::testing::internal::GetCapturedStdout();
  return status;
}

inline std::vector<double> Values(const Array2D<double>& map) {
  return std::vector<double>(map.Data(), map.Data() + map.Size());
}
