#include "simulation/SunsVocCurve.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "core/SolveSettings.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SearchVintern.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

// The open circuit at the present illumination: a search for a terminal current density of 0
// over the internal voltage for a contacted device, one operating point for a sample without
// contacts (which is at open circuit by itself). The record's history is cleared afterwards, so
// that the next search starts afresh.
ErrorClass OpenCircuitAtPresentLight(DomainClass& domain, SolveSettings& record, double lower, double upper) {
  ErrorClass status;
  if (domain.mainMesh->contacted) {
    double x = domain.vintern;
    status.Merge(InUserTerms(record.SingleSolve(JtermAtVintern, x, 0.0, lower, upper, &domain), record,
                             "open-circuit search of the suns-Voc curve", 0.0, 1000.0, "mA/cm2"));
    record.xHistory.clear();
    record.fHistory.clear();
    record.dfHistory.clear();
  } else {
    status.Merge(domain.SolveOperatingPoint());
  }
  return status;
}

// The pseudo maximum power point from the swept levels: the maximum of a spline of the pseudo
// power over the open-circuit voltage. SplineValueAt leaves the voltage and power of its last
// evaluation in the domain's terminal voltage and maximum power density.
ErrorClass PseudoMppFromSweep(DomainClass& domain, SolveSettings& record) {
  ErrorClass status;
  record.verbose = false;
  const std::vector<double>& voltages = domain.sunsVocOpenCircuitVoltages;
  std::vector<double> powers;
  for (std::size_t i = 0; i < voltages.size() && i < domain.sunsVocPseudoJterm.size(); ++i) {
    powers.push_back(-voltages[i] * domain.sunsVocPseudoJterm[i]);
  }
  std::vector<double> x;
  std::vector<double> y;
  int merged = 0;
  MergeEqualVoltages(voltages, powers, x, y, merged);
  if (merged > 0) {
    status.AddWarning("sunsVoc-curve: " + std::to_string(merged) +
                      " illumination level(s) reached the open-circuit voltage of another level; the "
                      "pseudo-MPP spline keeps the larger pseudo power of each voltage");
  }
  if (Failed(status, domain.workSpline.Construct(x, y))) return status;
  record.step = 0.02;
  record.funTolerance = 1e-4;
  record.xTolerance = 1e-3;
  // The sampled voltage of the largest pseudo power, the first among equal maxima.
  double start = 0.0;
  double best = 0.0;
  for (std::size_t i = 0; i < powers.size(); ++i) {
    if (powers[i] > best) {
      best = powers[i];
      start = voltages[i];
    }
  }
  if (!(best > 0.0)) {
    // Only levels at or above one sun: the pseudo power is nowhere positive and has no maximum.
    status.AddError(
        "not possible to find the pseudo-MPP of the sunsVoc-curve: no illumination level below 1 sun "
        "(Solver.SunsVocCurve.SunsUserSteps)");
    return status;
  }
  double v = start;
  if (Failed(status, record.SingleMaximize(SplineValueAt, v, 1e-10, 2.0, &domain))) return status;
  domain.pVmpp = domain.vterm;
  return status;
}

// The pseudo maximum power point found directly, by maximising the pseudo power over the
// illumination level; each evaluation finds the open circuit at its level.
ErrorClass PseudoMppByMaximisation(DomainClass& domain, SolveSettings& record) {
  ErrorClass status;
  if (domain.progress) std::cout << "iterating to find pseudo-MPP ..." << std::endl;
  record.verbose = domain.progress;
  domain.vintern = 0.9 * domain.voc;
  record.step = 0.01;
  record.absoluteStep = true;
  record.funTolerance = 3e-4;
  record.xTolerance = 3e-3;
  domain.initialisation = true;
  double suns = 0.04;
  if (Failed(status, record.SingleMaximize(SunsVocPseudoPower, suns, 1e-10, 1.0, &domain))) return status;
  domain.pVmpp = domain.vterm;
  domain.pmax = -domain.pVmpp * domain.pseudoJterm;
  return status;
}

}  // namespace

void MergeEqualVoltages(const std::vector<double>& voltages, const std::vector<double>& powers,
                        std::vector<double>& x, std::vector<double>& y, int& merged) {
  x.clear();
  y.clear();
  merged = 0;
  const std::size_t n = std::min(voltages.size(), powers.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto same = std::find(x.begin(), x.end(), voltages[i]);
    if (same != x.end()) {
      double& kept = y[static_cast<std::size_t>(same - x.begin())];
      kept = std::max(kept, powers[i]);
      ++merged;
      continue;
    }
    x.push_back(voltages[i]);
    y.push_back(powers[i]);
  }
}

ErrorClass SolveSunsVocCurve(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  MeshClass& mesh = *domain.mainMesh;
  SolveSettings record;

  // One sun.
  if (Failed(status, domain.SetGenerationScale(1.0))) return status;
  if (Failed(status, SolveGeneration(domain))) return status;
  domain.initialisation = true;
  domain.solverProgress = false;
  record.verbose = domain.progress;
  if (domain.totalGenerationCurrent == 0.0) {
    status.AddError("not possible to solve sunsVoc-curve: optical modeling resulted in zero generation");
    return status;
  }

  // Open circuit at one sun.
  const double vocGuess = s.vocGuess;
  domain.vintern = 0.975 * vocGuess;
  domain.initialisation = true;
  record.funTolerance = 0.001 * domain.totalGenerationCurrent;
  record.toleranceOf = OpenCircuitTolerance;
  record.acceptStartOnValue = false;
  record.xTolerance = 1e-4;
  record.step = 0.04;
  record.inverseSpline = true;
  record.maxIterations = 15;
  record.maxStep = 0.07 * vocGuess;
  if (mesh.contacted && domain.progress) std::cout << "iterating to find Voc at 1 sun ..." << std::endl;
  if (Failed(status, OpenCircuitAtPresentLight(domain, record, 0.1 * vocGuess, 5.0 * vocGuess)))
    return status;
  // The levels of the sweep keep tolerances of their own; their starts, the open circuit of the
  // level before, are bracketed as well.
  record.toleranceOf = nullptr;
  domain.voc = domain.vterm;
  domain.generationStale = false;
  domain.initialisation = true;
  domain.solverProgress = false;

  // Short circuit at one sun; a sample without contacts has no terminals, and its generation
  // current stands in for Jsc.
  double v0 = domain.voc;
  if (mesh.contacted) {
    if (Failed(status, StoreAllSolutions(domain))) return status;
    domain.solveCounter = 0;
    if (Failed(status, FindJsc(domain))) return status;
    if (Failed(status, LoadAllSolutions(domain))) return status;
  } else {
    domain.jsc = domain.totalGenerationCurrent;
    domain.isc = domain.cellArea * domain.jsc;
    v0 = domain.vterm;
  }

  const bool pffOnly = s.sunsStepType == SolverSettings::kStepsPFFOnly;
  if (!pffOnly) {
    domain.vintern = v0;
    domain.initialisation = true;
    if (domain.progress) std::cout << "sweeping suns ..." << std::endl;
    // The bulk thickness over which the generation spreads, for the effective lifetime.
    const double w = mesh.innerWx;
    const std::size_t n = s.sunsSteps.size();
    for (std::size_t j = 0; j < n; ++j) {
      const double suns = s.sunsSteps[j];
      if (Failed(status, domain.SetGenerationScale(suns))) return status;
      record.verbose = domain.progress;
      record.funTolerance = 1e-4 * suns;
      record.xTolerance = 1e-4;
      record.inverseSpline = true;
      if (Failed(status, OpenCircuitAtPresentLight(domain, record, 1e-10, domain.vintern + 1.0)))
        return status;
      // tau_eff = dn / G, with G = Jgen / q / W the average generation rate (cm-3 s-1).
      domain.sunsVocDeltan.push_back(domain.deltanAvg);
      domain.sunsVocLifetimes.push_back(domain.deltanAvg /
                                        (domain.totalGenerationCurrent / kElementaryCharge / w));
      domain.pseudoJterm = (suns - 1.0) * domain.jsc;
      domain.sunsVocPseudoJterm.push_back(domain.pseudoJterm);
      domain.sunsVocOpenCircuitVoltages.push_back(domain.vterm);
      if (domain.luminescence) domain.sunsVocLuminescence.push_back(domain.luminescenceIntensity);
      if (domain.progress) {
        std::cout << "finished " << 100.0 * static_cast<double>(j + 1) / static_cast<double>(n)
                  << " %, suns = " << suns << std::endl;
      }
      domain.initialisation = true;
    }
    if (Failed(status, PseudoMppFromSweep(domain, record))) return status;
  } else {
    if (Failed(status, PseudoMppByMaximisation(domain, record))) return status;
  }

  // Pmax in W/cm2: pseudo efficiency, pseudo fill factor and the current factor of the pseudo MPP.
  const double pmax = domain.pmax;
  if (domain.pin > 0.0) domain.peta = pmax / domain.pin;
  domain.pff = pmax / (domain.jsc * domain.voc);
  domain.pseudoMppCurrentFactor = pmax / (domain.pVmpp * domain.jsc);
  return status;
}
