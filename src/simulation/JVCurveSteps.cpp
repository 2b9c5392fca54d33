/*
 * Supplies the arithmetic around the JV sweeps: it turns step codes into step sizes and point
 * limits, and recorded points into voltages and figures of merit. The step functions depend on
 * each other in sequence, from factor to voltage step to point limit. The curve functions read
 * vectors recorded by the sweeps, and FinalLightJVValues also relies on jsc and voc having been
 * stored in the domain beforehand.
 */
#include "simulation/JVCurveSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "core/SolveSettings.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SearchVintern.h"

double LightJVStepFactor(const std::int32_t stepType) {
  switch (stepType) {
    case SolverSettings::kStepsStandard:
      return 1.0;
    case SolverSettings::kStepsFine:
      return 3.0;
    case SolverSettings::kStepsVeryFine:
      return 7.0;
    case SolverSettings::kStepsUser:
      return -1.0;
    default:
      return 0.0;  // coarse
  }
}

// Larger than the light factors and used differently: DarkJVVoltageStep divides by the factor plus
// one.
double DarkJVStepFactor(const std::int32_t stepType) {
  switch (stepType) {
    case SolverSettings::kStepsStandard:
      return 3.0;
    case SolverSettings::kStepsFine:
      return 9.0;
    case SolverSettings::kStepsVeryFine:
      return 27.0;
    case SolverSettings::kStepsUser:
      return -1.0;
    default:
      return 0.0;  // coarse
  }
}

// Gives 0.15 V for coarse, 0.15 / 4 = 0.0375 V for standard and 0.15 / 10 = 0.015 V for fine. The
// user factor -1 would divide by zero, so callers must branch off to the user steps first.
double DarkJVVoltageStep(const double stepFactor) {
  return stepFactor == 0.0 ? 0.15 : 0.15 / (stepFactor + 1.0);
}

// The added 1 counts the point at the start voltage itself. With a step of 0.15 V, 4.9 / 0.15 =
// 32.67 gives 32 steps and so 33 points, the last at 4.9 V. The step must be positive.
std::int32_t DarkJVPointLimit(const double voltageStep) {
  // The small margin keeps the last step below the bound despite rounding.
  return static_cast<std::int32_t>(
             std::floor((kDarkJVLargestInternalVoltage - kDarkJVStartVoltage) / voltageStep + 1e-9)) +
         1;
}

ErrorClass DarkJVBoundReached(const double vintern, const std::int32_t points) {
  ErrorClass status;
  std::ostringstream text;
  text << "dark JV-curve: the terminal current density stayed below 100 mA/cm2 up to Vintern = " << vintern
       << " V (" << points
       << " points); check the device, or set Solver.JVCurve.VtermStepSize = 'user' with "
          "Solver.JVCurve.VtermUserSteps";
  status.AddError(text.str());
  return status;
}

ErrorClass InterpolateLinearWithEndSegments(const std::vector<double>& x, const std::vector<double>& y,
                                            const double query, double& out) {
  ErrorClass status;
  if (x.size() != y.size()) {
    status.AddError("spline interpolation error: X and Y data need to have same length");
    return status;
  }
  if (x.empty()) {
    status.AddError("spline: at least one data point is needed");
    return status;
  }
  // Sorts indices rather than the samples, so the caller's vectors stay as they are and each x
  // keeps its y.
  std::vector<std::size_t> order(x.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&x](const std::size_t a, const std::size_t b) { return x[a] < x[b]; });
  // Equal neighbours after sorting would make the division by x1 - x0 below a division by zero.
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (!(x[order[i]] > x[order[i - 1]])) {
      status.AddError("spline: X-values must be unique");
      return status;
    }
  }
  if (order.size() == 1) {
    out = y[order[0]];
    return status;
  }
  // The segment that holds the query, or the end segment on its side.
  std::size_t upper = 1;
  while (upper + 1 < order.size() && x[order[upper]] < query) ++upper;
  // For x = 1, 2, 3 with y = 10, 20, 40, a query of 5 stops at the last segment and gives 20 + 20
  // * 3 = 80; a query of 0 uses the first and gives 10 - 10 = 0.
  const double x0 = x[order[upper - 1]];
  const double x1 = x[order[upper]];
  const double y0 = y[order[upper - 1]];
  const double y1 = y[order[upper]];
  out = y0 + (y1 - y0) * (query - x0) / (x1 - x0);
  return status;
}

// Current is the abscissa here, so two points of equal current are an error. The user-step light
// curve passes internal voltages as `vterm` and gets the internal voltage of the crossing.
ErrorClass VocFromRecordedCurve(const std::vector<double>& vterm, const std::vector<double>& jterm,
                                double& voc) {
  return InterpolateLinearWithEndSegments(jterm, vterm, 0.0, voc);
}

ErrorClass MppFromRecordedPower(DomainClass& domain, double& vinternMpp) {
  ErrorClass status;
  const std::vector<double>& v = domain.vinternCurve;
  const std::vector<double>& p = domain.powerCurve;
  if (v.empty() || v.size() != p.size()) {
    status.AddError("internal: light JV-curve: the power curve does not match the recorded points");
    return status;
  }
  status.Merge(domain.workSpline.Construct(v, p));
  if (status.hasErrors) return status;
  // The first of several equal maxima is taken. The lower limit of 1e-10 below keeps the search
  // range at positive voltages.
  const std::size_t best = static_cast<std::size_t>(std::max_element(p.begin(), p.end()) - p.begin());
  const auto range = std::minmax_element(v.begin(), v.end());
  double x = v[best];
  SolveSettings search;
  search.step = 0.02;
  search.funTolerance = 1e-4;
  search.xTolerance = 0.001;
  search.maxIterations = 100;
  // Outside the recorded voltages the spline only extrapolates, so the search stays within them.
  status.Merge(search.SingleMaximize(SplineValueAt, x, std::max(*range.first, 1e-10),
                                     std::max(*range.second, 1e-10), &domain));
  if (status.hasErrors) return status;
  vinternMpp = x;
  return status;
}

ErrorClass FinalLightJVValues(DomainClass& domain) {
  ErrorClass status;
  // A cell that delivers power has a negative jterm, so the signs are turned to make the figures
  // positive.
  domain.jmpp = -domain.jterm;
  domain.vmpp = domain.vterm;
  domain.vinternMpp = domain.vintern;
  domain.impp = -domain.iterm;
  domain.pmax = domain.jmpp * domain.vmpp;
  // Without incident power, eta keeps its earlier value.
  if (domain.pin > 0.0) domain.eta = domain.pmax / domain.pin;
  // With Jmpp = 0.038 A/cm2, Vmpp = 0.6 V, Jsc = 0.04 A/cm2 and Voc = 0.7 V, this is 0.0228 /
  // 0.028 = 0.81. The negated test below also catches a NaN, as from 0 / 0. All figures are
  // already stored in the domain when the error is raised.
  domain.ff = domain.pmax / domain.jsc / domain.voc;
  // The power of a curve that is one cell's never exceeds Jsc Voc: a fill factor outside 0 to
  // 100 % comes from points that do not belong to one curve (a short-circuit current or an
  // open-circuit voltage that the solve got wrong), and is not a figure of the cell.
  if (!(domain.ff >= 0.0 && domain.ff <= 1.0)) {
    std::ostringstream text;
    text << "light JV-curve: the fill factor " << 100.0 * domain.ff
         << " % lies outside 0 to 100 %, so the curve is not that of one working cell (Voc = " << domain.voc
         << " V, Jsc = " << 1000.0 * domain.jsc << " mA/cm2, maximum power " << 1000.0 * domain.pmax
         << " mW/cm2 at Vterm = " << domain.vmpp << " V); check the warnings of its points";
    status.AddError(text.str());
  }
  return status;
}
