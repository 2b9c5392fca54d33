#include "simulation/DomainTransientDevice.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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

// The search for the internal voltage of a current-controlled step: the first step may have to
// travel far from the starting state, the later ones stay near the last voltage.
constexpr std::int32_t kFirstStepIterations = 500;
constexpr std::int32_t kStepIterations = 15;
constexpr double kFirstStepLargestMove = 0.02;   // V
constexpr double kStepCurrentTolerance = 1e-10;  // A/cm2
// A step whose search stopped at a limit within this many tolerances of the imposed current is
// at that current for every use of the curves.
constexpr double kMissTolerances = 10.0;

}  // namespace

DomainTransientDevice::DomainTransientDevice(DomainClass& domain) : domain_(domain) {}

ErrorClass DomainTransientDevice::EnterTransientMode() {
  ErrorClass status;
  const SettingsClass& s = *domain_.settings;
  MeshClass& mesh = *domain_.mainMesh;
  ElectricalSolverClass& solver = *domain_.electricalSolver;
  mesh.steadyStateSemiconductor = s.transientSteadyStateSemiconductor;
  mesh.steadyStateTraps = s.transientSteadyStateTraps;
  if (s.ionModelType == SolverSettings::kIonsFull ||
      s.ionModelType == SolverSettings::kIonsFixedStartPlusFull) {
    // The moving ions are unknowns of the transient solver only: the solver is made anew with
    // them, and starts from the present state.
    if (Failed(status, solver.Destroy())) return status;
    mesh.transient = true;
    mesh.ionTransport = true;
    mesh.frozenIons = false;
    if (Failed(status, solver.CreateDetailed())) return status;
    if (Failed(status, solver.SetValuesFromPhysics())) return status;
  } else {
    mesh.transient = true;
    if (mesh.steadyStateSemiconductor) {
      status.AddError(
          "steady-state semiconductor carrier transport within a transient simulation can only be set if ion "
          "transport is considered");
      return status;
    }
    if (s.ionModelType == SolverSettings::kIonsPreBias) {
      mesh.ionTransport = false;
      mesh.frozenIons = true;
    }
  }
  solver.initPhase = false;
  solver.verbose = false;
  mesh.theta = 1.0;
  return status;
}

ErrorClass DomainTransientDevice::ApplyFirstGenerationScale(double firstScale) {
  ErrorClass status;
  const SettingsClass& s = *domain_.settings;
  if (firstScale == s.opticalSettings.scaleGeneration) return status;
  if (s.operatingPointType == SolverSettings::kIntrinsic) {
    // The intrinsic start only scaled the generation to 0; it was never computed.
    MeshClass& mesh = *domain_.mainMesh;
    OpticalSolverClass& optics = domain_.generationOptics;
    optics.generationScale = firstScale;
    if (Failed(status, optics.SolveGeneration(mesh))) return status;
    optics.SetGenerationOnMesh(mesh, false);
    domain_.totalGenerationCurrent = optics.jgen;
    return status;
  }
  status.Merge(domain_.SetGenerationScale(firstScale));
  return status;
}

ErrorClass DomainTransientDevice::StartFromLaserPulse() {
  ErrorClass status;
  OpticalSolverClass& optics = domain_.generationOptics;
  optics.verbose = false;
  // The pulse's generation (pulse-integrated) becomes the excess carriers of the first state;
  // afterwards the light is off.
  if (Failed(status, optics.SolveGeneration(*domain_.mainMesh))) return status;
  if (Failed(status, domain_.SetGenerationScale(1.0))) return status;
  if (Failed(status, domain_.electricalSolver->SetStateFromDensities())) return status;
  if (Failed(status, domain_.SetGenerationScale(0.0))) return status;
  // The internal voltage stays that of the state the pulse struck: the imposed one, or under an
  // imposed current the steady state's, where the first step's search starts.
  return status;
}

ErrorClass DomainTransientDevice::SolveSteadyStateAtCurrent(double jterm) {
  ErrorClass status;
  DomainClass& d = domain_;
  // The search's trials are no time levels: the point vectors that the transient keeps are put
  // back to their lengths, and those it reports are emptied after this call.
  std::vector<std::vector<double>*> kept = {&d.itermCurve, &d.cellCurrentCurve, &d.meshGenerationCurve,
                                            &d.referencePowerCurve, &d.powerCurve};
  std::vector<std::size_t> sizes;
  for (const std::vector<double>* v : kept) sizes.push_back(v->size());
  const double target = d.targetCurrentDensity;
  d.targetCurrentDensity = jterm;
  status.Merge(SolveAtJterm(d));
  d.targetCurrentDensity = target;
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i]->resize(std::min(kept[i]->size(), sizes[i]));
  return status;
}

ErrorClass DomainTransientDevice::Prepare(std::optional<double> firstJV, std::optional<double> firstScale) {
  ErrorClass status;
  DomainClass& d = domain_;
  const SettingsClass& s = *d.settings;
  MeshClass& mesh = *d.mainMesh;
  if (d.optics && firstScale && Failed(status, ApplyFirstGenerationScale(*firstScale))) return status;
  // Under an imposed current the run starts where the cell is at t = 0: in the steady state that
  // carries that current under the first illumination, as a single Jterm point finds it (the
  // operating point left before may sit at any voltage). The intrinsic and laser-pulse starts
  // begin at equilibrium by definition, the change coming with the first step.
  const bool imposedCurrent = mesh.contacted && firstJV && s.transientJinternInput;
  const bool fromEquilibrium = s.transientStartType == SolverSettings::kStartIntrinsic ||
                               s.transientStartType == SolverSettings::kStartLaserPulse;
  if (imposedCurrent && !fromEquilibrium && Failed(status, SolveSteadyStateAtCurrent(*firstJV)))
    return status;

  // The terminal-current and cell-current curves are neither emptied nor extended here.
  for (std::vector<double>* curve :
       {&d.vinternCurve, &d.vtermCurve, &d.jinternCurve, &d.jtermCurve, &d.timeCurve, &d.luminescenceCurve,
        &d.generationScaleCurve, &d.deltanAvgCurve, &d.recombinationRateCurve, &d.qfSplitAvgCurve,
        &d.qfSplitMaxCurve}) {
    curve->clear();
  }
  if (Failed(status, EnterTransientMode())) return status;

  if (!mesh.contacted || !firstJV) {
    // Nothing flows out of a device without contacts.
    currentControl_ = true;
    mesh.jtermImposed = 0.0;
  } else if (imposedCurrent) {
    currentControl_ = true;
    mesh.jtermImposed = *firstJV;
  } else {
    currentControl_ = false;
    mesh.vintern = *firstJV;
    d.vintern = *firstJV;
  }
  mesh.currentControlled = currentControl_;
  startGeneration_ = mesh.totalGeneration;

  if (s.transientStartType == SolverSettings::kStartLaserPulse && Failed(status, StartFromLaserPulse())) {
    return status;
  }
  status.Merge(d.electricalSolver->InitializeTransient());
  return status;
}

double DomainTransientDevice::AdmissibleStep() const { return domain_.mainMesh->maxTimeStep; }

double DomainTransientDevice::GenerationScale() const { return domain_.generationOptics.generationScale; }

ErrorClass DomainTransientDevice::BeginStep(bool first, double theta, double dt) {
  ErrorClass status;
  MeshClass& mesh = *domain_.mainMesh;
  domain_.totalGenerationCurrent = mesh.totalGeneration;
  domain_.firstStep = first;
  mesh.theta = theta;
  if (first) {
    // Carriers held in steady state jump with the generation at once: a new voltage estimate from
    // the diode law keeps the current search near its root.
    if (currentControl_ && mesh.totalGeneration != startGeneration_ && mesh.steadyStateSemiconductor) {
      const SettingsClass& s = *domain_.settings;
      JtermSearchStart start;
      if (Failed(status, EstimateJtermSearchStart(domain_.deviceType == SolverSettings::kOhmicDevice,
                                                  s.vocGuess, ThermalVoltage(s.temperature),
                                                  mesh.totalGeneration, mesh.jtermImposed, start))) {
        return status;
      }
      domain_.vintern = start.start;
    }
  } else {
    domain_.electricalSolver->initPhase = false;
  }
  mesh.timeStep = dt;
  return status;
}

ErrorClass DomainTransientDevice::ApplyInputs(std::optional<double> jv, std::optional<double> scale) {
  ErrorClass status;
  MeshClass& mesh = *domain_.mainMesh;
  if (jv && mesh.contacted) {
    if (currentControl_) {
      mesh.jtermImposed = *jv;
    } else {
      mesh.vintern = *jv;
      domain_.vintern = *jv;
    }
  }
  if (scale && domain_.optics && *scale != domain_.generationOptics.generationScale) {
    status.Merge(domain_.SetGenerationScale(*scale));
  }
  return status;
}

ErrorClass DomainTransientDevice::SolveStep(bool first) {
  ErrorClass status;
  MeshClass& mesh = *domain_.mainMesh;
  if (!currentControl_) {
    mesh.vintern = domain_.vintern;
    if (Failed(status, SolveWithPhotonRecycling(domain_))) return status;
    domain_.vintern = mesh.vintern;
    return status;
  }
  // Current control: the internal voltage at which the step's terminal current meets the target.
  mesh.currentControlled = false;
  SolveSettings record;
  record.absoluteStep = true;
  record.step = 0.001;  // V
  record.funTolerance = kStepCurrentTolerance;
  record.xTolerance = 1e-4;
  record.inverseSpline = true;
  record.verbose = false;
  record.maxIterations = first ? kFirstStepIterations : kStepIterations;
  if (first) record.maxStep = kFirstStepLargestMove;
  double x = domain_.vintern;
  const ErrorClass search = record.SingleSolve(JtermAtVintern, x, mesh.jtermImposed, 0.0,
                                               5.0 * domain_.settings->vocGuess, &domain_);
  // A search that ended on its range or iteration limit is reported once for the whole run, in
  // the user's terms (MissedCurrentWarning); the solves' own warnings pass.
  bool missed = false;
  for (const std::string& warning : search.warnings) {
    if (warning == kSingleSolveBoundWarning || warning == kSingleSolveLimitWarning) {
      missed = true;
    } else {
      status.AddWarning(warning);
    }
  }
  for (const std::string& error : search.errors) status.AddError(error);
  const double miss = record.fHistory.empty() ? 0.0 : std::fabs(record.fHistory.back() - mesh.jtermImposed);
  stepMiss_ = missed && miss > kMissTolerances * kStepCurrentTolerance ? miss : 0.0;
  return status;
}

ErrorClass DomainTransientDevice::MissedCurrentWarning() const {
  ErrorClass status;
  if (missedSteps_ == 0) return status;
  const double vocGuess = domain_.settings->vocGuess;
  std::ostringstream text;
  text << "transient: in " << missedSteps_ << " of " << recordedSteps_
       << " time steps (t = " << firstMissTime_ << " s to " << lastMissTime_
       << " s) no voltage between 0 V and 5 Solver.Electrical.VocGuess (" << 5.0 * vocGuess
       << " V) was found that carries the imposed terminal current density of "
       << "Solver.Transient.JVInput (off by up to " << 1000.0 * largestMiss_
       << " mA/cm2): the voltages recorded at those times are not at that current; leave them out of an "
       << "evaluation of the curves";
  status.AddWarning(text.str());
  return status;
}

bool DomainTransientDevice::StepFailed() const { return domain_.electricalSolver->transientStepFailed; }

ErrorClass DomainTransientDevice::AcceptStep() { return domain_.electricalSolver->PrepareTimeStep(); }

ErrorClass DomainTransientDevice::Record(double t) {
  ErrorClass status;
  DomainClass& d = domain_;
  ElectricalSolverClass& solver = *d.electricalSolver;
  if (d.luminescence) {
    if (Failed(status, solver.StoreQFPSplitting())) return status;
    if (Failed(status, d.luminescenceOptics.SolveLuminescence(*d.mainMesh, false))) return status;
    d.luminescenceIntensity = d.luminescenceOptics.lumiTotal;
    d.luminescenceCurve.push_back(d.luminescenceIntensity);
  }
  if (d.optics) d.generationScaleCurve.push_back(d.generationOptics.generationScale);
  d.cellCurrent = solver.terminalCurrent;
  d.ApplyExternalCircuit();
  d.timeCurve.push_back(t);
  d.vinternCurve.push_back(d.vintern);
  d.vtermCurve.push_back(d.vterm);
  d.jinternCurve.push_back(d.jintern);
  d.jtermCurve.push_back(d.jterm);
  d.deltanAvgCurve.push_back(solver.deltanAvg);
  d.recombinationRateCurve.push_back(solver.recombinationAvg);
  d.qfSplitAvgCurve.push_back(solver.qfpSplitAvg);
  d.qfSplitMaxCurve.push_back(solver.qfpSplitMax);
  if (t > 0.0) ++recordedSteps_;
  if (stepMiss_ > 0.0) {
    if (missedSteps_ == 0) firstMissTime_ = t;
    lastMissTime_ = t;
    largestMiss_ = std::max(largestMiss_, stepMiss_);
    ++missedSteps_;
    stepMiss_ = 0.0;
  }
  return status;
}
