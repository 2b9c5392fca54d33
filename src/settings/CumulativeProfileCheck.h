#pragma once

#include <string>
#include <vector>

#include "core/ErrorClass.h"

// A cumulative generation profile gives, at each depth below the illuminated surface, the
// generation per unit area above that depth. The depths (in um, as entered) are therefore not
// negative, the value at depth 0 is 0 (the optics supply that point when the table starts
// deeper), and no value lies below the one at a smaller depth, or a layer would have a negative
// generation. `xName` and `yName` say where the columns came from ("P.X", or "input file 'g.txt'
// of P.File: X"); the messages are "<yName> value 1 (5e+15) at depth 0 um is not 0: ..." and
// "<yName> value 3 (1e+16) at depth 90 um is below value 2 (2e+16) at depth 10 um: ...".
ErrorClass CheckCumulativeProfile(const std::string& xName, const std::string& yName,
                                  const std::vector<double>& depth, const std::vector<double>& cumulative);

// A profile of generation rates: the depths (in um, as entered) are not negative, and no rate is
// negative. "<yName> value 2 (-1e+18) at depth 5 um is a negative generation rate: ...".
ErrorClass CheckGenerationRateProfile(const std::string& xName, const std::string& yName,
                                      const std::vector<double>& depth, const std::vector<double>& rate);
