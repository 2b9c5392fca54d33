#pragma once

#include <vector>

#include "core/ErrorClass.h"

class DomainClass;

// The suns-Voc curve: the open-circuit voltage over a list of illumination levels, read as a
// pseudo JV-curve free of series resistance (at s suns the current density (s - 1) Jsc flows at
// Voc(s)), with its pseudo maximum power point, pseudo fill factor and pseudo efficiency.
ErrorClass SolveSunsVocCurve(DomainClass& domain);

// The samples (voltage, power) of the pseudo power curve with one sample per voltage: of levels
// that reached the same open-circuit voltage the one with the larger pseudo power stands, since
// the maximum is what the curve is built for. `merged` counts the samples dropped.
void MergeEqualVoltages(const std::vector<double>& voltages, const std::vector<double>& powers,
                        std::vector<double>& x, std::vector<double>& y, int& merged);
