// The steady state of the mobile ions: two Boltzmann constants, P_an and P_cat (the mesh's
// anionBoundaryParameter and cationBoundaryParameter), over all ion layers, found so that the
// mean anion and cation densities keep the amounts the layers were given. With both species
// mobile the two are fitted together; with one, each is stepped in logarithmic space. The first
// search of a device relaxes the ions on the electrostatics alone and then searches again on the
// full model.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CurveFitClass.h"
#include "core/PetscCheck.h"
#include "core/PetscOwners.h"
#include "core/SplineClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/IonSearchStep.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"

namespace {

// Steps of one logarithmic search. A search converges in a few tens of steps; one that has not
// converged after this many does not approach its target (a target no distribution reaches), and
// without a limit it would run for ever when Solver.Timeout is 0.
constexpr int kMostLogSteps = 200;
constexpr double kFallbackRatio = 1e-3;   // a first ionic mean below this share of its target
constexpr double kHighIonDensity = 2e18;  // cm-3, sum of the two means
constexpr double kFarFromTarget = 1e17;   // cm-3
constexpr double kFitFirstDamping = 0.2;

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The model of the fit: both means over their targets at the two potentials.
ErrorClass IonSteadyStateResidual(std::vector<double> params, std::vector<double>& x, std::vector<double>& y,
                                  void* userData) {
  ElectricalSolverClass& solver = *static_cast<ElectricalSolverClass*>(userData);
  auto& mesh = static_cast<DetailedMeshClass&>(*solver.mesh);
  ErrorClass status;
  mesh.anionBoundaryParameter = params[0];
  mesh.cationBoundaryParameter = params[1];
  x.assign({1.0, 2.0});
  y.assign(2, 0.0);
  status.Merge(solver.Solve());
  if (status.hasErrors) return status;
  status.Merge(solver.ComputeIonTotals());
  if (status.hasErrors) return status;
  if (solver.verbose)
    std::cout << "Can = " << solver.anionTotal << ", Ccat = " << solver.cationTotal << std::endl;
  y[0] = solver.anionTotal / solver.anionTarget;
  y[1] = solver.cationTotal / solver.cationTarget;
  solver.initPhase = false;
  return status;
}

// Which species move in the ion layers of the mesh.
void MobileSpecies(const DetailedMeshClass& m, bool& anions, bool& cations) {
  anions = cations = false;
  std::size_t layer = 0;
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    while (layer + 1 < m.layerLastNode.size() && static_cast<int>(i) > m.layerLastNode[layer]) ++layer;
    if (layer >= m.layerIons.size() || !m.layerIons[layer] || !m.nodes[i].material) continue;
    anions = anions || m.nodes[i].material->mobileAnions;
    cations = cations || m.nodes[i].material->mobileCations;
  }
}

// A settled state of the ion search to go back to: the solution, the ions' boundary parameters
// and the voltage they were found at.
struct SettledIonState {
  OwnedVec solution;
  double anionParameter = 0.0;
  double cationParameter = 0.0;
  double vintern = 0.0;  // V
};

ErrorClass Keep(const ElectricalSolverClass& solver, double vintern, SettledIonState& state) {
  ErrorClass status;
  const auto& m = static_cast<const DetailedMeshClass&>(*solver.mesh);
  if (state.solution == nullptr &&
      KELVOR_PETSC_FAILED(VecDuplicate(solver.solution, state.solution.Out()), status)) {
    return status;
  }
  if (KELVOR_PETSC_FAILED(VecCopy(solver.solution, state.solution), status)) return status;
  state.anionParameter = m.anionBoundaryParameter;
  state.cationParameter = m.cationBoundaryParameter;
  state.vintern = vintern;
  return status;
}

ErrorClass GoBack(ElectricalSolverClass& solver, const SettledIonState& state) {
  ErrorClass status;
  auto& m = static_cast<DetailedMeshClass&>(*solver.mesh);
  if (KELVOR_PETSC_FAILED(VecCopy(state.solution, solver.solution), status)) return status;
  m.anionBoundaryParameter = state.anionParameter;
  m.cationBoundaryParameter = state.cationParameter;
  m.vintern = state.vintern;
  solver.solvedVintern = state.vintern;
  return status;
}

// Halvings of the voltage step before the approach gives up: down to 1/32 of the step, 2 mV of
// the 66 mV steps of a standard sweep of a 1.1 V cell.
constexpr int kMostStepHalvings = 5;

// Approaches `target` from the settled state in steps of half the distance, each searched from
// the state settled before it; a failed step is taken again from there at half its length. The
// solver is left at the target's solution, or after a failure at the last settled state.
template <typename Search>
ErrorClass ApproachInSmallerSteps(ElectricalSolverClass& solver, SettledIonState& settled, double target,
                                  Search&& search) {
  ErrorClass status;
  double step = 0.5 * (target - settled.vintern);
  for (int halvings = 1;;) {
    status.Merge(GoBack(solver, settled));
    if (status.hasErrors) return status;
    const bool last = std::fabs(target - settled.vintern) <= std::fabs(step);
    solver.mesh->vintern = last ? target : settled.vintern + step;
    solver.initPhase = false;
    const ErrorClass searched = search();
    if (!searched.hasErrors) {
      status.Merge(searched);
      if (last) return status;
      status.Merge(Keep(solver, solver.mesh->vintern, settled));
      if (status.hasErrors) return status;
      continue;
    }
    if (!solver.created || halvings == kMostStepHalvings) {
      status.Merge(searched);
      status.AddError("the steady state of the mobile ions at Vintern = " + Number(target) +
                      " V was not reached from the solved point at " + Number(settled.vintern) +
                      " V either, in steps down to " + Number(std::fabs(step)) + " V");
      if (solver.created) status.Merge(GoBack(solver, settled));
      solver.mesh->vintern = target;
      return status;
    }
    step *= 0.5;
    ++halvings;
  }
}

}  // namespace

ErrorClass ElectricalSolverClass::RebuildModel(bool poissonOnly, bool ions, bool trapping,
                                               bool trapDynamics) {
  mesh->poissonOnly = poissonOnly;
  mesh->ionTransport = ions;
  mesh->frozenIons = false;
  mesh->trapping = trapping;
  mesh->trapDynamics = trapDynamics;
  // The layout changes with the model: Recreate drops a stored solution that no longer fits.
  return created ? Recreate() : CreateDetailed();
}

ErrorClass ElectricalSolverClass::FindSteadyStateIons() {
  ErrorClass status;
  auto* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr || !created) {
    status.AddError("internal: the steady-state ion search needs a created detailed electrical solver");
    return status;
  }
  bool anions = false;
  bool cations = false;
  MobileSpecies(*detailed, anions, cations);
  // The relative errors divide by the targets: a species without ions has no distribution to
  // find (the default N0an and N0cat are 0).
  const struct {
    bool mobile;
    double mean;
    const char* name;
    const char* key;
  } species[] = {{anions, detailed->meanAnionDensity, "anion", "Material.MAPbI3.N0an"},
                 {cations, detailed->meanCationDensity, "cation", "Material.MAPbI3.N0cat"}};
  for (const auto& s : species) {
    if (s.mobile && !(s.mean > 0.0)) {
      status.AddError(std::string("mobile ") + s.name + "s need a positive mean " + s.name +
                      " density in the ion layers, not " + Number(s.mean) + " cm-3 (set " + s.key +
                      " or an initial " + s.name + " profile)");
      return status;
    }
  }

  // The switches the search leaves: the full model with mobile ions, as on entry.
  const bool trapping = mesh->trapping;
  const bool trapDynamics = mesh->trapDynamics;
  auto search = [&]() {
    ErrorClass searched = SearchSteadyStateIons(anions, cations);
    if (searched.hasErrors &&
        (mesh->poissonOnly || mesh->trapping != trapping || mesh->trapDynamics != trapDynamics ||
         !mesh->ionTransport || mesh->frozenIons || !created)) {
      // A failure in the middle of the sequence leaves the solver of an intermediate model; the
      // next point must find the one it was given.
      ErrorClass restored = RebuildModel(false, true, trapping, trapDynamics);
      for (const std::string& error : restored.errors) searched.AddError(error);
    }
    return searched;
  };

  // From a settled neighbour at another voltage the search can fail where the step in voltage
  // moves the ions too far for one search (a thick absorber, whose ions screen most of the
  // field, 66 mV below a solved point); a fresh start would rebuild the model and drop the
  // stored solutions. The point is then approached from the neighbour in smaller steps.
  const double target = mesh->vintern;
  const bool fromNeighbour = !initPhase && ionsSettled && solvedVintern != target;
  SettledIonState settled;
  if (fromNeighbour) {
    status.Merge(Keep(*this, solvedVintern, settled));
    if (status.hasErrors) return status;
  }
  ErrorClass searched = search();
  if (searched.hasErrors && fromNeighbour && created) {
    const ErrorClass approached = ApproachInSmallerSteps(*this, settled, target, search);
    if (approached.hasErrors) {
      searched.Merge(approached);
    } else {
      searched = approached;
    }
  }
  status.Merge(searched);
  if (!status.hasErrors) solvedVintern = mesh->vintern;
  static_cast<void>(PetscCallFailed(
      "VecDestroy", [&settled]() { return settled.solution.Reset(); }, status));
  initPhase = false;
  return status;
}

ErrorClass ElectricalSolverClass::SearchSteadyStateIons(bool anions, bool cations) {
  ErrorClass status;
  auto& m = static_cast<DetailedMeshClass&>(*mesh);
  std::vector<double> params = {0.0, 0.0};
  const std::vector<double> upper = {1.0, 1.0};
  const std::vector<double> lower = {-1.0, -1.0};
  const std::vector<double> abscissae = {1.0, 2.0};
  const std::vector<double> targets = {1.0, 1.0};
  const bool trapping = m.trapping;
  const bool trapDynamics = m.trapDynamics;
  auto setPotentials = [&](double an, double cat) {
    params = {an, cat};
    m.anionBoundaryParameter = an;
    m.cationBoundaryParameter = cat;
  };
  auto solveAndCount = [&]() {
    status.Merge(Solve());
    if (!status.hasErrors) status.Merge(ComputeIonTotals());
    return !status.hasErrors;
  };
  // Relative errors of a species that moves; one that does not has nothing to find.
  auto anionError = [&]() { return anions ? std::fabs(anionTotal / anionTarget - 1.0) : 0.0; };
  auto cationError = [&]() { return cations ? std::fabs(cationTotal / cationTarget - 1.0) : 0.0; };
  // From the Poisson-only model to the full one, keeping the ion distribution found.
  auto toFullModel = [&]() {
    status.Merge(RebuildModel(false, true, trapping, trapDynamics));
    if (!status.hasErrors) status.Merge(InitializeTrapOccupation());
    if (!status.hasErrors) status.Merge(SetValuesFromPhysics());
    return !status.hasErrors;
  };

  // The potential alone, without ions, and then the solver of the potential with the ions,
  // started from it. (Only Solve here: the totals of a solve without ions would clear the ion
  // backgrounds.)
  auto electrostaticsFirst = [&]() {
    status.Merge(RebuildModel(true, false, false, false));
    if (!status.hasErrors) status.Merge(SetInitialGuess());
    if (!status.hasErrors) status.Merge(Solve());
    if (!status.hasErrors) status.Merge(RebuildModel(true, true, false, false));
    if (!status.hasErrors) status.Merge(SetValuesFromPhysics());
    return !status.hasErrors;
  };

  if (initPhase) {
    // A.
    if (!electrostaticsFirst()) return status;
    initPhase = true;
    if (verbose) std::cout << "initializing to find steady-state ion concentrations" << std::endl;
    setPotentials(-0.5, 0.5);
    if (!solveAndCount()) return status;
    if ((cations && cationTotal / cationTarget < kFallbackRatio) ||
        (anions && anionTotal / anionTarget < kFallbackRatio)) {
      // The first potentials put (nearly) all ions of a species out of the layers: start from 0.
      if (!electrostaticsFirst()) return status;
      initPhase = false;
      setPotentials(0.0, 0.0);
      status.Merge(SetValuesFromPhysics());
      if (status.hasErrors || !solveAndCount()) return status;
    }
  } else {
    // B. From the potentials of the last point.
    anionTarget = m.meanAnionDensity;
    cationTarget = m.meanCationDensity;
    setPotentials(m.anionBoundaryParameter, m.cationBoundaryParameter);
    if (!solveAndCount()) return status;
  }

  // C.
  // Solver.Electrical.SteadyStateIonConcentrationTolerance, 1e-4 unless given.
  ionTolerance = m.settings != nullptr && m.settings->ionConcentrationTolerance > 0.0
                     ? m.settings->ionConcentrationTolerance
                     : 1e-4;

  if (m.bothIonsMobile) {
    // D. Both potentials at once.
    CurveFitClass fitter;
    fitter.verbose = false;
    fitter.tolerance = std::pow(std::log(1.0 - ionTolerance), 2);
    fitter.initialDamping = kFitFirstDamping;
    fitter.finalDamping = 1.0;
    // The fitter's own warnings (a singular normal matrix) are not the search's: the result is
    // judged below.
    // The last model call may have been a difference probe of the Jacobian: the solution is made
    // that of the parameters found.
    auto fit = [&]() {
      const ErrorClass fitted =
          fitter.nlsqfit(&IonSteadyStateResidual, params, upper, lower, abscissae, targets, this);
      if (fitted.hasErrors) {
        status.Merge(fitted);
        return false;
      }
      if (fitter.params.size() == 2 &&
          (fitter.params[0] != m.anionBoundaryParameter || fitter.params[1] != m.cationBoundaryParameter)) {
        setPotentials(fitter.params[0], fitter.params[1]);
        return solveAndCount();
      }
      return true;
    };
    if (!fit()) return status;
    if (m.poissonOnly) {
      setPotentials(m.anionBoundaryParameter, m.cationBoundaryParameter);
      if (!toFullModel()) return status;
      ionsSettled = true;
      if (!fit()) return status;
    }
    ionsSettled = true;
    // Where the two species screen each other the normal matrix of the fit is nearly singular
    // and the fit stops short of the tolerance; the logarithmic iteration takes it from there.
    if (anionError() <= ionTolerance && cationError() <= ionTolerance) return status;
  }

  // E. Each potential in logarithmic space.
  const double Vt = m.nodes.empty() ? 0.0 : m.nodes[0].thermalVoltage;
  SplineClass spline;
  auto iterate = [&](const char* progressText) {
    std::vector<double> anionLogs, cationLogs, anionHistory, cationHistory;
    for (int step = 1;; ++step) {
      const double eAn = anionError();
      const double eCat = cationError();
      if (eAn <= ionTolerance && eCat <= ionTolerance) return true;
      if (step > kMostLogSteps) {
        status.AddError("steady-state ion concentrations not found within " + std::to_string(kMostLogSteps) +
                        " steps: anion mean " + Number(anionTotal) + " cm-3 for " + Number(anionTarget) +
                        ", cation mean " + Number(cationTotal) + " cm-3 for " + Number(cationTarget));
        return false;
      }
      initPhase = anionTotal + cationTotal > kHighIonDensity &&
                  (std::fabs(anionTotal - anionTarget) > kFarFromTarget ||
                   std::fabs(cationTotal - cationTarget) > kFarFromTarget);
      anionLogs.push_back(std::log(anionTotal / anionTarget));
      cationLogs.push_back(std::log(cationTotal / cationTarget));
      anionHistory.push_back(m.anionBoundaryParameter);
      cationHistory.push_back(m.cationBoundaryParameter);
      if (verbose) std::cout << progressText << step << std::endl;
      // The next potential where the history of the ratio crosses 0; while the history is too
      // short, or its interpolation fails (two steps gave the same ratio), the logarithmic step.
      auto next = [&](const std::vector<double>& logs, const std::vector<double>& history, double logStep) {
        if (step <= 2) return logStep;
        double value = 0.0;
        const ErrorClass interpolated = InterpolateSplineAt(spline, logs, history, 0.0, value);
        if (interpolated.hasErrors || !std::isfinite(value)) return logStep;
        return std::clamp(value - history.back(), -kIonSearchLargestStep, kIonSearchLargestStep);
      };
      if (anions && (step <= 2 || eAn > ionTolerance)) {
        const double s = next(anionLogs, anionHistory, IonSearchStep(anionTarget, anionTotal, Vt));
        m.ionSearchValueA = s;
        m.anionBoundaryParameter += s;
      }
      if (cations && (step <= 2 || eCat > ionTolerance)) {
        const double s = next(cationLogs, cationHistory, -IonSearchStep(cationTarget, cationTotal, Vt));
        m.ionSearchValueB = s;
        m.cationBoundaryParameter += s;
      }
      if (!solveAndCount()) return false;
      if (verbose) std::cout << "Can = " << anionTotal << ", Ccat = " << cationTotal << std::endl;
    }
  };
  if (!iterate("iterating to find steady-state ion concentrations, step ")) return status;
  if (m.poissonOnly) {
    if (!toFullModel()) return status;
    initPhase = true;
    if (!solveAndCount()) return status;
    initPhase = false;
    ionsSettled = true;
    if (!iterate("second-time iterating to find steady-state ion concentrations, step ")) return status;
  }
  ionsSettled = true;
  return status;
}
