#pragma once

#include <ostream>
#include <string>

#include "core/ErrorClass.h"
#include "model/ResultsClass.h"

class DomainClass;

// The part of a sweep point's results that depends on its solution type: the scalars and curves
// that the solution type left in the domain, converted to the output units (mA/cm2, mW/cm2, %,
// us), and its one-line console summary on `console`. Sorts the domain's JV curve for the light
// and the dark JV-curve. The skin solution types are collected by their skin solver instead.
// Returns the small-series-resistance warnings of the Rs types; nothing here fails.
ErrorClass AddSolutionTypeResults(DomainClass& domain, ResultsClass& results, std::ostream& console);

// The texts of the summary lines (without the line end), for the types that print one.
// Light JV-curve: with incident power the efficiency, else the power density in mW/cm2.
std::string LightJVSummaryLine(double voc, double jsc, double ff, double eta, double pin, double pmppOutput);
