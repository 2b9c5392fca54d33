#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/ErrorClass.h"

// Every table of a profile becomes an interpolation over its X values: each value of both
// columns must be a finite number and no X may repeat, or the interpolation fails far from the
// input with a message that names neither. `xName` and `yName` say where the columns came from
// ("P.X", or "input file 'd.txt' of P.File: X"); the messages are "<xName> value 2 (nan) is not a
// finite number" and "<xName> value 3 (1) repeats value 1; the X values must be unique".
ErrorClass CheckTableValues(const std::string& xName, const std::string& yName, const std::vector<double>& x,
                            const std::vector<double>& y);

// No value of `values` may repeat another: "<name> value 3 (1) repeats value 1; <rule>".
ErrorClass CheckValuesUnique(const std::string& name, const std::vector<double>& values,
                             const std::string& rule);

// A number as the messages show it ("%g"), and one value of a table column as they name it:
// "<column> value 2 (nan)", counting from 1.
std::string ShownNumber(double value);
std::string TableValue(const std::string& column, std::size_t index, double value);
