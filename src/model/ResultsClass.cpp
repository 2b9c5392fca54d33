/*
 * Clears map arrays and flags together, so no flag outlasts its array.
 */
#include "model/ResultsClass.h"

void ResultsClass::FreeMapArrays() {
  lumiHyperSpectral.Clear();
  lumiIntensity.Clear();
  dissipatedPower.Clear();
  hasLumiHyperSpectral = false;
  hasLumiIntensity = false;
  hasDissipatedPower = false;
}
