#include "simulation/SeriesResistance.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "core/SolveSettings.h"
#include "core/SplineClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/JVCurves.h"
#include "simulation/SearchVintern.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

// The fraction by which the double-light method raises the illumination.
constexpr double kExtraLight = 0.005;
// Terminal-current tolerance of the searches (A/cm2), far below the 0.005 Jsc they resolve.
constexpr double kCurrentTolerance = 3e-8;

bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

// A light JV-curve on the coarse steps, whose final state is kept for the return.
ErrorClass CoarseLightJVCurve(DomainClass& domain) {
  ErrorClass status;
  domain.settings->jvStepType = SolverSettings::kStepsCoarse;
  if (Failed(status, SolveLightJVCurve(domain))) return status;
  status.Merge(StoreAllSolutions(domain));
  return status;
}

// The terminal voltage (V) at which the device carries the terminal current density `target`
// (A/cm2) under the present illumination, searched over the internal voltage from `start`.
ErrorClass VtermAtJterm(DomainClass& domain, SolveSettings record, double start, double target,
                        double& vterm) {
  ErrorClass status;
  double x = start;
  const double upper = domain.vintern + 1.0;
  if (Failed(status, InUserTerms(record.SingleSolve(JtermAtVintern, x, target, 1e-10, upper, &domain), record,
                                 "series-resistance search for the voltage at " +
                                     std::to_string(1000.0 * target) + " mA/cm2",
                                 target, 1000.0, "mA/cm2"))) {
    return status;
  }
  vterm = domain.vterm;
  return status;
}

// The search record of the MPP searches, which print their iterations only with progress.
SolveSettings MppSearchRecord(const DomainClass& domain) {
  SolveSettings record;
  record.inverseSpline = true;
  record.verbose = domain.progress;
  record.funTolerance = kCurrentTolerance;
  record.accuracy = JtermAccuracy;
  record.maxIterations = 15;
  return record;
}

// Back at one sun in the stored light-JV state.
ErrorClass ReturnToLightJV(DomainClass& domain) {
  ErrorClass status;
  if (Failed(status, LoadAllSolutions(domain))) return status;
  status.Merge(domain.SetGenerationScale(1.0));
  return status;
}

// The internal voltages of the Rs-curve's steps.
ErrorClass RsCurveSteps(const DomainClass& domain, std::vector<double>& steps) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  if (s.rsStepType == SolverSettings::kStepsUser) {
    // The user's terminal voltages, taken to internal ones along the light JV-curve.
    SplineClass curve;
    status.Merge(InterpolateSpline(curve, domain.vtermCurve, domain.vinternCurve, s.rsUserSteps, steps));
    return status;
  }
  const int counts[] = {4, 8, 16, 32};
  if (s.rsStepType < 0 || s.rsStepType > SolverSettings::kStepsVeryFine) {
    status.AddError("internal: unknown Rs-curve step table " + std::to_string(s.rsStepType));
    return status;
  }
  steps = SpacedVector(0.95 * domain.vinternMpp, 1.03 * domain.vinternOc, counts[s.rsStepType], "linear");
  return status;
}

}  // namespace

ErrorClass SolveRsCurve(DomainClass& domain) {
  ErrorClass status;
  if (Failed(status, CoarseLightJVCurve(domain))) return status;
  const double dj = kExtraLight * domain.jsc;
  domain.rsCurve.clear();
  std::vector<double> vterms;
  std::vector<double> steps;
  if (Failed(status, RsCurveSteps(domain, steps))) return status;

  domain.initialisation = true;
  domain.solverProgress = false;
  if (domain.progress) std::cout << "sweeping Rs curve ..." << std::endl;
  const std::size_t n = steps.size();
  for (std::size_t k = 0; k < n; ++k) {
    // The one-sun point at this internal voltage.
    domain.vintern = steps[k];
    if (Failed(status, domain.SetGenerationScale(1.0))) return status;
    if (Failed(status, domain.SolveOperatingPoint())) return status;
    domain.initialisation = false;
    const double v1 = domain.vterm;
    const double j1 = domain.jterm;
    if (domain.progress) {
      std::cout << "step " << k + 1 << " of " << n << ", Vterm = " << v1 << " V ..." << std::endl;
    }
    vterms.push_back(v1);
    // The brighter device carrying the one-sun current minus the extra photocurrent.
    if (Failed(status, domain.SetGenerationScale(1.0 + kExtraLight))) return status;
    SolveSettings record;
    // Beyond open circuit the current is steep in the voltage and an electrical solve
    // reproduces it only to some 1e-6 A/cm2, so a tolerance of 3e-8 A/cm2 would never be met
    // and the search would end at its iteration limit on whatever point it visited last. A
    // current error of 0.5 % of dJ moves Rs by 0.5 % of the differential resistance.
    record.funTolerance = std::max(kCurrentTolerance, 0.005 * dj);
    record.accuracy = JtermAccuracy;
    record.inverseSpline = true;
    record.verbose = true;
    record.step = 0.01;
    double v2 = 0.0;
    if (Failed(status, VtermAtJterm(domain, record, domain.vintern, j1 - dj, v2))) return status;
    // Rs = (V1 - V2) / dJ, in Ohm cm2.
    const double rs = (v1 - v2) / dj;
    if (domain.progress) std::cout << "Rs = " << rs << " Ohm.cm2" << std::endl;
    domain.rsCurve.push_back(rs);
    domain.initialisation = !domain.settings->initPrevious;
  }

  // The refined value at the MPP, from the stored light-JV state under the brighter light.
  if (domain.progress) std::cout << "refining at MPP ..." << std::endl;
  domain.solveCounter = 0;
  if (Failed(status, LoadAllSolutions(domain))) return status;
  double v = 0.0;
  if (Failed(status, VtermAtJterm(domain, MppSearchRecord(domain), domain.vmpp, -domain.jmpp - dj, v))) {
    return status;
  }
  domain.rsDLM = (domain.vmpp - v) / dj;
  if (domain.progress) std::cout << "Rs = " << domain.rsDLM << " Ohm.cm2" << std::endl;
  vterms.push_back(v);
  domain.rsCurve.push_back(domain.rsDLM);
  domain.vtermCurve = vterms;
  status.Merge(ReturnToLightJV(domain));
  return status;
}

ErrorClass SolveRsMPP(DomainClass& domain) {
  ErrorClass status;
  if (Failed(status, CoarseLightJVCurve(domain))) return status;
  const double voc0 = domain.voc;
  const double jsc = domain.jsc;
  const double jmpp = domain.jmpp;
  const double vmpp = domain.vmpp;

  // Double light: at 1.005 suns, where the MPP current plus the extra photocurrent flows.
  if (Failed(status, domain.SetGenerationScale(1.0 + kExtraLight))) return status;
  if (domain.progress) std::cout << "DLM" << std::endl;
  double v = 0.0;
  if (Failed(status, VtermAtJterm(domain, MppSearchRecord(domain), vmpp, -(kExtraLight * jsc + jmpp), v))) {
    return status;
  }
  domain.rsDLM = (vmpp - v) / (kExtraLight * jsc);

  // Suns-Voc against light JV: at the illumination whose short-circuit current is the one-sun
  // cell's current at the MPP, the open-circuit voltage is the MPP voltage without the Rs drop.
  if (Failed(status, domain.SetGenerationScale((jsc - jmpp) / jsc))) return status;
  if (domain.progress) std::cout << "suns-Voc light-JV" << std::endl;
  if (Failed(status, FindOpenCircuit(domain))) return status;
  domain.rsSunsVocLightJV = (domain.voc - vmpp) / jmpp;

  // Dark JV against light JV: the dark cell forward-biased to carry Jsc - Jmpp and Jsc; the
  // second point corrects the first for the part of the shift that is not resistive.
  if (Failed(status, domain.SetGenerationScale(0.0))) return status;
  if (domain.progress) std::cout << "dark-JV light-JV" << std::endl;
  double vd1 = 0.0;
  double vd2 = 0.0;
  if (Failed(status, VtermAtJterm(domain, MppSearchRecord(domain), vmpp, jsc - jmpp, vd1))) return status;
  if (Failed(status, VtermAtJterm(domain, MppSearchRecord(domain), voc0, jsc, vd2))) return status;
  domain.rsDarkLightJV = ((vd1 - vmpp) - (jsc - jmpp) * (vd2 - voc0) / jsc) / jmpp;
  // The light JV-curve's Voc, which the suns-Voc search overwrote.
  domain.voc = voc0;
  status.Merge(ReturnToLightJV(domain));
  return status;
}
