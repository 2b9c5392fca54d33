#pragma once

#include <vector>

// The illumination of one side (front or rear) as one optical solver sees it: the spectrum on
// its wavelength grid with the bulk's optical constants at those wavelengths, and the loss
// channels of the last generation solve.
struct IlluminationSide {
  bool enabled = false;
  int wavelengthCount = 0;
  int lastBelow900 = 0;                // index of the last wavelength below 900 nm (0 if none)
  int significantCount = 0;            // 1 + index of the last wavelength the bulk absorbs noticeably
  std::vector<double> wavelength;      // nm
  std::vector<double> photonFlux;      // cm-2 s-1 per wavelength bin
  std::vector<double> alphaReference;  // 1/cm, table value without the temperature law
  std::vector<double> alpha;           // 1/cm, at the device temperature
  std::vector<double> refractiveIndex;
  std::vector<double> extinction;  // k = alpha lambda / (4 pi)
  double powerDensity = 0.0;       // W/cm2; 0 for a spectrum that carries no power value
  double reflectionLoss = 0.0;     // A/cm2, lost to the external transmission
  double escapeLoss = 0.0;         // A/cm2, lost by imperfect light trapping
  double incidentCurrent = 0.0;    // A/cm2, q times the incident flux of the significant wavelengths
};
