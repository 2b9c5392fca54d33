#pragma once

// Settings lines of small generic devices for the tests of the syntax translation.

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

inline Lines Join(Lines base, const Lines& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Generic devices in the dark without features: a 1-D wafer 180 um thick, and a 2-D
// cross-section 500 um wide whose metal grid is solved by finite differences.
inline const Lines kDevice1D = {"Syntax = 'generic';",
                                "Domain.DeviceType = 'semiconductor device';",
                                "Domain.Dimensions = 1;",
                                "Domain.Wz = 180;",
                                "Thermal.T = 300;",
                                "Solver.SolutionType = 'dark JV-curve';",
                                "Solver.JVCurve.VtermStepSize = 'coarse';",
                                "Solver.ExternalCircuit.Enable = 0;"};
inline const Lines kDevice2D = {"Syntax = 'generic';",
                                "Domain.DeviceType = 'semiconductor device';",
                                "Domain.Dimensions = 2;",
                                "Domain.Wz = 180;",
                                "Domain.Wx = 500;",
                                "Thermal.T = 300;",
                                "Solver.SolutionType = 'dark JV-curve';",
                                "Solver.JVCurve.VtermStepSize = 'coarse';",
                                "Solver.ExternalCircuit.Enable = 0;",
                                "Solver.Electrical.MetalModelType = 'finite-differences';"};
