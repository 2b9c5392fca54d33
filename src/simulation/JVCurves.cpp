#include "simulation/JVCurves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/SolveSettings.h"
#include "core/SplineClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/CurvePointStates.h"
#include "simulation/DomainClass.h"
#include "simulation/JVCurveSteps.h"
#include "simulation/SearchVintern.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

// V: a user step whose terminal voltage is this close to 0 is the short-circuit point (the
// tolerance of the user-step search).
constexpr double kShortCircuitVtermTolerance = 1e-7;

// The automatic light sweep normally ends within a few dozen steps; a sweep that stalls (each
// step estimated a hair below the last) ends with an error instead of running on.
constexpr std::int32_t kLightJVMaxSweepSteps = 10000;

// The curve vectors that keep one entry per reported point, in the order of their rows.
std::vector<std::vector<double>*> ReportedCurveVectors(DomainClass& domain) {
  std::vector<std::vector<double>*> vectors = {
      &domain.jtermCurve,       &domain.itermCurve,   &domain.vtermCurve,     &domain.jinternCurve,
      &domain.cellCurrentCurve, &domain.vinternCurve, &domain.deltanAvgCurve, &domain.recombinationRateCurve};
  if (domain.luminescence) vectors.push_back(&domain.luminescenceCurve);
  return vectors;
}

// Removes the rows [first, last) that a search appended before its final evaluation.
void RemoveRows(DomainClass& domain, const std::size_t first, const std::size_t last) {
  if (last <= first) return;
  for (std::vector<double>* vector : ReportedCurveVectors(domain)) {
    if (vector->size() < last) continue;
    vector->erase(vector->begin() + static_cast<std::ptrdiff_t>(first),
                  vector->begin() + static_cast<std::ptrdiff_t>(last));
  }
}

// The user-step loop shared by both curves: one operating point per terminal voltage of the
// user steps, each found by a root search over the internal voltage.
// The point just solved becomes the best one seen when it delivers more power: its solutions are
// stored, so that the maximum-power search starts from them.
ErrorClass KeepBestPowerPoint(DomainClass& domain, const double power) {
  ErrorClass status;
  if (power > domain.pmax) {
    status.Merge(StoreAllSolutions(domain));
    if (status.hasErrors) return status;
    domain.pmax = power;
    domain.vinternMpp = domain.vintern;
  }
  return status;
}

// `states` (light curves only, or null) keeps the solved states that the searches after the
// curve start from.
ErrorClass SweepUserSteps(DomainClass& domain, const bool light, CurvePointStates* states) {
  ErrorClass status;
  if (light) {
    domain.lowestJintern = 1e20;
    domain.powerCurve.clear();
    domain.pmax = 0.0;
  }
  if (domain.progress) {
    std::cout << (light ? "started sweeping JV-curve with user-defined steps ..."
                        : "started sweeping dark JV-curve with user-defined steps ...")
              << std::endl;
  }
  for (std::size_t k = 0; k < domain.vtermUserSteps.size(); ++k) {
    const double step = domain.vtermUserSteps[k];
    double x = step;
    if (k >= 2) {
      status.Merge(InterpolateSplineAt(domain.workSpline, domain.vtermCurve, domain.vinternCurve, step, x));
      if (status.hasErrors) return status;
    }
    if (domain.progress) std::cout << "solving at Vterm = " << step << " V ..." << std::endl;
    domain.solveCounter = 0;
    const std::size_t before = domain.vtermCurve.size();
    SolveSettings search;
    search.inverseSpline = true;
    status.Merge(InUserTerms(search.SingleSolve(VtermAtVintern, x, step, 1e-10, x + 10.0, &domain), search,
                             "JV-curve user step at Vterm = " + std::to_string(step) + " V", step, 1.0, "V"));
    if (status.hasErrors) return status;
    search.xHistory.clear();
    search.fHistory.clear();
    const std::size_t after = domain.vtermCurve.size();
    if (after > before + 1) RemoveRows(domain, before, after - 1);
    if (light) {
      const double power = -domain.vterm * domain.jterm;
      status.Merge(KeepBestPowerPoint(domain, power));
      if (status.hasErrors) return status;
      domain.powerCurve.push_back(power);
      if (states != nullptr) {
        status.Merge(states->KeepIfNearer(domain, CurvePointStates::kLeastCurrent, domain.jterm));
        if (status.hasErrors) return status;
        status.Merge(states->KeepIfNearer(domain, CurvePointStates::kLeastVoltage, domain.vterm));
        if (status.hasErrors) return status;
      }
      if (domain.jintern < domain.lowestJintern) {
        domain.lowestJintern = domain.jintern;
        domain.vinternAtLowestJintern = domain.vintern;
      }
    }
  }
  return status;
}

// Makes the internal voltages usable as an interpolation abscissa: an entry equal to an earlier
// one is moved up by 0.01 %.
void SeparateEqualVoltages(std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      if (v[j] == v[i]) v[j] *= 1.0001;
    }
  }
}

// The open-circuit search of the light curve from the internal voltage `start`.
ErrorClass FindLightOpenCircuit(DomainClass& domain, SolveSettings& search, const double start) {
  ErrorClass status;
  const double vocGuess = domain.settings->vocGuess;
  const double jgen = domain.totalGenerationCurrent;
  if (domain.progress) std::cout << "iterating to find open circuit ..." << std::endl;
  search.step = 0.05;
  search.funTolerance = 0.001 * jgen;
  search.xTolerance = 1e-4;
  search.maxIterations = 15;
  search.maxStep = 0.07 * vocGuess;
  search.inverseSpline = true;
  search.verbose = domain.progress;
  double x = start;
  status.Merge(
      InUserTerms(search.SingleSolve(JtermAtVintern, x, 0.0, 0.5 * vocGuess, 2.0 * vocGuess, &domain), search,
                  "open-circuit search (range 0.5 to 2 Solver.Electrical.VocGuess)", 0.0, 1000.0, "mA/cm2"));
  if (status.hasErrors) {
    status.AddError("during Voc finding");
    return status;
  }
  if (search.iterations == search.maxIterations) {
    status.AddError("OC finding not successfull: try adjusting Solver.Electrical.VocGuess");
    return status;
  }
  domain.voc = domain.vterm;
  domain.vinternOc = domain.vintern;
  if (domain.progress)
    std::cout << "open circuit finding finished, Voc = " << domain.voc << " V" << std::endl;
  return status;
}

// One step of the automatic sweep towards short circuit (its steps 4 to 12).
ErrorClass SweepStep(DomainClass& domain) {
  ErrorClass status;
  std::vector<double>& jterm = domain.jtermCurve;
  const std::size_t n = jterm.size();
  if (n >= 2 && jterm[n - 1] == jterm[n - 2]) jterm[n - 1] *= 1.00001;

  const double target = domain.jterm - domain.totalGenerationCurrent / 7.0 / domain.stepFactor;
  status.Merge(InterpolateSplineAt(domain.workSpline, domain.jtermCurve, domain.vinternCurve, target,
                                   domain.interpolatedVintern));
  if (status.hasErrors) return status;
  double next = domain.vintern - domain.largestVinternStep;
  if (domain.interpolatedVintern < domain.vintern && domain.interpolatedVintern > next) {
    next = domain.interpolatedVintern;
  }
  domain.vintern = next;
  status.Merge(domain.SolveOperatingPoint());
  if (status.hasErrors) return status;

  status.Merge(KeepBestPowerPoint(domain, -domain.vterm * domain.jterm));
  if (status.hasErrors) return status;
  SeparateEqualVoltages(domain.vinternCurve);

  double jinternAtZero = 0.0;
  status.Merge(
      InterpolateLinearWithEndSegments(domain.vinternCurve, domain.jinternCurve, 0.0, jinternAtZero));
  if (status.hasErrors) return status;
  domain.distanceFromJsc = domain.jintern - jinternAtZero;

  if (domain.jintern >= domain.lowestJintern) {
    domain.jintern = domain.lowestJintern;
    domain.cellCurrent = domain.cellArea * domain.jintern;
    static_cast<void>(domain.ApplyExternalCircuit());
    if (!domain.jinternCurve.empty()) domain.jinternCurve.back() = domain.jintern;
    if (!domain.jtermCurve.empty()) domain.jtermCurve.back() = domain.jterm;
    if (!domain.cellCurrentCurve.empty()) domain.cellCurrentCurve.back() = domain.cellCurrent;
    if (!domain.itermCurve.empty()) domain.itermCurve.back() = domain.iterm;
  } else {
    domain.lowestJintern = domain.jintern;
    domain.vinternAtLowestJintern = domain.vintern;
  }
  if (domain.progress) {
    std::cout << " Vterm = " << domain.vterm << " V, Jterm = " << domain.jterm * 1000.0 << " mA/cm2"
              << std::endl;
  }
  return status;
}

ErrorClass AutomaticLightSweep(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  SolveSettings search;
  if (domain.progress) std::cout << "automatic light-JV-curve sweep started ..." << std::endl;
  status.Merge(FindLightOpenCircuit(domain, search, 0.975 * s.vocGuess));
  if (status.hasErrors) return status;

  if (domain.stepFactor == 0.0) {
    domain.vintern /= 1.03;
    domain.stepFactor = 1.0;
    domain.initialisation = !s.initPrevious;
  }
  domain.largestVinternStep = 0.06 * s.vocGuess / domain.stepFactor;
  domain.lowestJintern = domain.jintern;
  domain.distanceFromJsc = 100000.0;
  domain.pmax = 0.0;
  const double jgen = domain.totalGenerationCurrent;
  for (std::int32_t c = 1;; ++c) {
    domain.solveCounter = c;
    if ((domain.distanceFromJsc <= 0.003 * jgen || domain.vintern <= 0.05) &&
        domain.vintern <= 0.8 * domain.voc) {
      break;
    }
    if (c > kLightJVMaxSweepSteps) {
      status.AddError("light JV-curve: no short circuit reached after " +
                      std::to_string(kLightJVMaxSweepSteps) + " sweep steps");
      return status;
    }
    if (domain.progress) std::cout << "sweeping towards Jsc, step " << c << " ..." << std::endl;
    status.Merge(SweepStep(domain));
    if (status.hasErrors) return status;
  }

  status.Merge(FindJscWithExternalCircuit(domain));
  if (status.hasErrors) return status;
  if (domain.progress) std::cout << "sweep finished, Jsc = " << domain.jsc * 1000.0 << " mA/cm2" << std::endl;

  // The sweep's points of positive output power start the maximiser.
  search.xHistory.clear();
  search.fHistory.clear();
  search.dfHistory.clear();
  const std::size_t n = domain.vtermCurve.size();
  for (std::size_t i = 0; i < n && i < domain.jtermCurve.size() && i < domain.vinternCurve.size(); ++i) {
    const double power = -domain.vtermCurve[i] * domain.jtermCurve[i];
    if (power > 0.0) {
      search.xHistory.push_back(domain.vinternCurve[i]);
      search.fHistory.push_back(power);
    }
  }
  if (search.xHistory.size() < 3) {
    search.xHistory.clear();
    search.fHistory.clear();
  }
  domain.solveCounter = 0;
  if (domain.progress) std::cout << "iterating to find maximum power point ..." << std::endl;
  status.Merge(LoadAllSolutions(domain));
  if (status.hasErrors && !(domain.pmax > 0.0)) {
    // No point of the sweep delivered power, so none was kept to start the search from.
    ErrorClass powerless;
    powerless.AddError("light JV-curve: no point of the sweep from Voc = " + std::to_string(domain.voc) +
                       " V to Jsc = " + std::to_string(domain.jsc * 1000.0) +
                       " mA/cm2 delivers power, so there is no maximum power point; the cell's open circuit "
                       "may lie outside the open-circuit search's range of 0.5 to 2 "
                       "Solver.Electrical.VocGuess");
    return powerless;
  }
  if (status.hasErrors) return status;
  search.funTolerance = 0.001;
  search.xTolerance = 3e-4;
  double x = domain.vinternMpp;
  status.Merge(search.SingleMaximize(OutputPowerAtVintern, x, 1e-10, domain.vintern + 1.0, &domain));
  if (status.hasErrors) {
    status.AddError("during MPP refinement");
    return status;
  }
  search.xHistory.clear();
  search.fHistory.clear();
  return status;
}

// Sets the domain to start its next solve from the state kept in `slot`, or, when the slot holds
// none or the user asked for fresh starts (Solver.Electrical.InitPrevious = 0), from the physics
// guess.
ErrorClass StartFromKeptPoint(DomainClass& domain, const CurvePointStates& states,
                              CurvePointStates::Slot slot) {
  domain.initialisation = true;
  if (!domain.settings->initPrevious || !states.Holds(slot)) return ErrorClass();
  bool restored = false;
  ErrorClass status = states.Restore(domain, slot, restored);
  if (!status.hasErrors && restored) domain.initialisation = false;
  return status;
}

// Whether every solver of the domain holds the solution stored at the best point of the curve
// (a cell with mobile ions drops it when its equation set is rebuilt with another layout).
bool HoldsStoredSolutions(const DomainClass& domain) {
  if (!domain.multiDomain)
    return domain.electricalSolver != nullptr && domain.electricalSolver->hasStoredSolution;
  for (const auto& solver : domain.domainSolvers) {
    if (!solver->hasStoredSolution) return false;
  }
  return !domain.domainSolvers.empty();
}

// Runs a search as the domain is set to start it. A search started from a kept solution that fails
// is no verdict on what it looks for (a step too far for the solver, as from the steps near 0 V
// of a cell with mobile ions to its open circuit): it runs again from the physics guess, and both
// failures are reported if that fails too.
template <typename Search>
ErrorClass RunFromKeptStart(DomainClass& domain, Search&& search) {
  const bool fromKept = !domain.initialisation;
  ErrorClass first = search();
  if (!first.hasErrors || !fromKept) return first;
  domain.initialisation = true;
  ErrorClass again = search();
  if (!again.hasErrors) return again;
  first.Merge(again);
  return first;
}

// Every per-point vector that SolveOperatingPoint appends to, so that the points solved for the
// figures of a user-step curve can be taken off again.
std::vector<std::vector<double>*> AllPointVectors(DomainClass& domain) {
  std::vector<std::vector<double>*> vectors = ReportedCurveVectors(domain);
  if (!domain.luminescence) vectors.push_back(&domain.luminescenceCurve);
  for (std::vector<double>* v : {&domain.meshGenerationCurve, &domain.qfSplitAvgCurve,
                                 &domain.qfSplitMaxCurve, &domain.referencePowerCurve}) {
    vectors.push_back(v);
  }
  return vectors;
}

// The figures of a user-step light curve, found with the searches of the automatic sweep rather
// than read off the given steps (coarse steps would put Voc and the maximum power point
// anywhere on a chord of the curve): the open circuit by the same root search, started from
// the recorded crossing of zero current when the steps bracket it; the short circuit at the
// point of terminal voltage 0, taken from the steps when one of them is that point; the maximum
// power point by the same maximisation, started from the stored solution of the best step with
// the steps as its history. The points solved here are taken off the curve again, which keeps
// one point per user step. Each search starts from the solved step nearest to what it looks for
// (`states`: the step of least current for the open circuit, of least terminal voltage for the
// short circuit, the best step for the maximum power point): a fresh start from the physics
// guess costs the hundreds of Newton iterations of a first point, and from the open circuit a
// start at 0 V is too far for Newton's method.
ErrorClass UserStepLightFigures(DomainClass& domain, const CurvePointStates& states) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  std::vector<std::size_t> sizes;
  for (const std::vector<double>* v : AllPointVectors(domain)) sizes.push_back(v->size());
  const std::vector<double> vterm = domain.vtermCurve;
  const std::vector<double> jterm = domain.jtermCurve;
  const std::vector<double> vintern = domain.vinternCurve;

  // Open circuit.
  double start = 0.975 * s.vocGuess;
  const bool bracketed = !jterm.empty() && *std::min_element(jterm.begin(), jterm.end()) < 0.0 &&
                         *std::max_element(jterm.begin(), jterm.end()) > 0.0;
  double crossing = 0.0;
  if (bracketed && !VocFromRecordedCurve(vintern, jterm, crossing).hasErrors && crossing > 0.5 * s.vocGuess &&
      crossing < 2.0 * s.vocGuess) {
    start = crossing;
  }
  SolveSettings search;
  status.Merge(StartFromKeptPoint(domain, states, CurvePointStates::kLeastCurrent));
  if (status.hasErrors) return status;
  status.Merge(RunFromKeptStart(domain, [&]() {
    search = SolveSettings();
    return FindLightOpenCircuit(domain, search, start);
  }));
  if (status.hasErrors) return status;

  // Short circuit.
  std::size_t atZero = vterm.size();
  for (std::size_t i = 0; i < vterm.size(); ++i) {
    if (std::fabs(vterm[i]) <= kShortCircuitVtermTolerance) atZero = i;
  }
  if (atZero < vterm.size()) {
    domain.jsc = -jterm[atZero];
  } else {
    status.Merge(StartFromKeptPoint(domain, states, CurvePointStates::kLeastVoltage));
    if (status.hasErrors) return status;
    status.Merge(RunFromKeptStart(domain, [&domain]() {
      domain.vintern = 0.0;
      return domain.initialisation ? SolveAtVterm(domain) : SolveAtVtermFromPresentSolution(domain);
    }));
    if (status.hasErrors) {
      status.AddError("light JV-curve: during Jsc finding");
      return status;
    }
    domain.jsc = -domain.jterm;
  }
  domain.isc = domain.jsc * domain.cellArea;

  // Maximum power point. The steps start the maximiser only when they bracket the maximum (a
  // step of lower power on either side of the best one, in voltage): otherwise the spline through
  // them would only extrapolate, and the maximiser walks from 0.85 Voc instead.
  search.xHistory.clear();
  search.fHistory.clear();
  search.dfHistory.clear();
  bool below = false;
  bool above = false;
  for (std::size_t i = 0; i < vterm.size(); ++i) {
    const double power = -vterm[i] * jterm[i];
    if (domain.pmax > 0.0 && power < domain.pmax) {
      below = below || vintern[i] < domain.vinternMpp;
      above = above || vintern[i] > domain.vinternMpp;
    }
    if (power > 0.0) {
      search.xHistory.push_back(vintern[i]);
      search.fHistory.push_back(power);
    }
  }
  const bool bracketsMpp = below && above && search.xHistory.size() >= 3;
  double x = 0.85 * domain.voc;
  // The best step's solution starts the search, also the walk from 0.85 Voc without the bracket;
  // without it, the physics guess.
  if (!bracketsMpp) {
    search.xHistory.clear();
    search.fHistory.clear();
  }
  if (domain.pmax > 0.0 && HoldsStoredSolutions(domain)) {
    status.Merge(LoadAllSolutions(domain));
    if (status.hasErrors) return status;
    domain.initialisation = !s.initPrevious;
  } else {
    domain.initialisation = true;
  }
  if (bracketsMpp) x = domain.vinternMpp;
  domain.solveCounter = 0;
  if (domain.progress) std::cout << "iterating to find maximum power point ..." << std::endl;
  search.funTolerance = 0.001;
  search.xTolerance = 3e-4;
  const SolveSettings seeded = search;
  const double mppStart = x;
  status.Merge(RunFromKeptStart(domain, [&]() {
    search = seeded;
    x = mppStart;
    return search.SingleMaximize(OutputPowerAtVintern, x, 1e-10, x + 1.0, &domain);
  }));
  if (status.hasErrors) {
    status.AddError("during MPP refinement");
    return status;
  }
  search.xHistory.clear();
  search.fHistory.clear();

  const std::vector<std::vector<double>*> vectors = AllPointVectors(domain);
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    if (vectors[k]->size() > sizes[k]) vectors[k]->resize(sizes[k]);
  }
  return status;
}

}  // namespace

ErrorClass SolveLightJVCurve(DomainClass& domain) {
  ErrorClass status = SolveGeneration(domain);
  if (status.hasErrors) return status;
  const SettingsClass& s = *domain.settings;
  domain.initialisation = true;
  domain.solverProgress = false;
  if (domain.totalGenerationCurrent == 0.0) {
    status.AddError("not possible to solve light JV-curve: optical modeling resulted in zero generation");
    return status;
  }
  domain.stepFactor = LightJVStepFactor(s.jvStepType);
  // A fresh copy at every call, so that no curve sees the steps of an earlier one.
  domain.vtermUserSteps = s.jvStepType == SolverSettings::kStepsUser ? s.jvUserSteps : std::vector<double>();

  if (domain.stepFactor >= 0.0) {
    status.Merge(AutomaticLightSweep(domain));
  } else {
    CurvePointStates states;
    status.Merge(SweepUserSteps(domain, true, &states));
    if (!status.hasErrors) status.Merge(UserStepLightFigures(domain, states));
    status.Merge(states.Release());
  }
  if (status.hasErrors) return status;

  FinalLightJVValues(domain);
  if (domain.multiDomain) status.Merge(ComputeEdgeLoss(domain));
  return status;
}

ErrorClass SolveDarkJVCurve(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  domain.initialisation = true;
  domain.solverProgress = false;
  domain.stepFactor = DarkJVStepFactor(s.jvStepType);
  domain.vtermUserSteps = s.jvStepType == SolverSettings::kStepsUser ? s.jvUserSteps : std::vector<double>();
  if (domain.stepFactor < 0.0) return SweepUserSteps(domain, false, nullptr);

  if (domain.progress) {
    std::cout << "automatic dark JV-curve sweep from 0.1 V towards 100mA/cm2 started ..." << std::endl;
  }
  const double step = DarkJVVoltageStep(domain.stepFactor);
  const std::int32_t limit = DarkJVPointLimit(step);
  domain.vintern = kDarkJVStartVoltage - step;
  domain.jterm = 0.0;
  domain.initialisation = true;
  for (std::int32_t points = 1;; ++points) {
    ++domain.solveCounter;
    domain.vintern += step;
    status.Merge(domain.SolveOperatingPoint());
    if (status.hasErrors) return status;
    if (domain.progress) {
      std::cout << "sweeping dark JV-curve, step " << domain.solveCounter
                << ", Jterm = " << domain.jterm * 1000.0 << " mA/cm2 ..." << std::endl;
    }
    domain.initialisation = !s.initPrevious;
    if (domain.jterm * 1000.0 >= 100.0) break;
    if (points >= limit) {
      status.Merge(DarkJVBoundReached(domain.vintern, points));
      return status;
    }
  }
  return status;
}
