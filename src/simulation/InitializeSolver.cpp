/*
 * Brings a meshed domain from whatever an earlier solve left behind to a defined start for the
 * next one. Control enters at InitializeSolver; the helpers hand their results on through the
 * domain, through the settings object it points to and through an ErrorClass merged upwards. The
 * order of the steps matters: the transient start rewrites settings that the contact check and the
 * final generation scale read, and the optics are set up before the ion step, which may already
 * solve an operating point. A domain without mobile ions returns before that step.
 */
#include "simulation/InitializeSolver.h"

#include <cstddef>
#include <iostream>
#include <vector>

#include "core/WallClockTime.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SearchVintern.h"

namespace {

// The curve vectors that hold the solved operating points of one solution type; emptied before
// it starts and again after a pre-bias, so that the results hold none of its points.
void ClearOperatingPointCurves(DomainClass& domain) {
  // The sweeps pair entries of these vectors by index, so they are emptied together.
  domain.jtermCurve.clear();
  domain.vtermCurve.clear();
  domain.vinternCurve.clear();
  domain.jinternCurve.clear();
  domain.itermCurve.clear();
  domain.cellCurrentCurve.clear();
  domain.luminescenceCurve.clear();
  // Far above the limit at which the automatic light sweep stops (0.003 of the generation
  // current), so a distance left by an earlier curve cannot end a new sweep.
  domain.distanceFromJsc = 100000.0;
  domain.solveCounter = 0;
}

// The full reset at the start of a solution type. The operating-point part is a function of its
// own because the ion path has to repeat just that part after its pre-bias.
void ClearCurves(DomainClass& domain) {
  ClearOperatingPointCurves(domain);
  domain.eqe.clear();
  domain.iqe.clear();
  domain.ce.clear();
  domain.teff.clear();
  domain.sunsVocOpenCircuitVoltages.clear();
  domain.sunsVocDeltan.clear();
  domain.sunsVocLuminescence.clear();
  domain.sunsVocLifetimes.clear();
  domain.deltanAvgCurve.clear();
  domain.recombinationRateCurve.clear();
  domain.powerCurve.clear();
  domain.sunsVocPseudoJterm.clear();
  domain.referencePowerCurve.clear();
}

// An empty input gives false, so an input that was not given does not count as starting at zero.
// The comparison is exact.
bool StartsAtZero(const std::vector<double>& values) { return !values.empty() && values.front() == 0.0; }

// The single point that precedes a transient, rewritten by the start type.
ErrorClass ApplyTransientStart(SettingsClass& s, const bool optics) {
  ErrorClass status;
  const std::vector<double>& jvInput = s.transientJVInput.y;
  const std::vector<double>& generationScale = s.transientGenerationScale.y;
  const int startType = s.transientStartType;
  // The first JVInput value becomes the operating point that precedes the transient: with a fixed
  // Vintern and the inputs 0.3 and 0.5, the run starts from 0.3 V. Other operating point types
  // keep their own settings, and an empty JVInput changes nothing.
  if (startType == SolverSettings::kStartStandard) {
    if (!jvInput.empty()) {
      if (s.operatingPointType == SolverSettings::kFixedVintern) s.fixedVintern = jvInput.front();
      if (s.operatingPointType == SolverSettings::kFixedJintern) s.fixedJterm = jvInput.front();
    }
  }
  // Both inputs must be given and begin with 0 for this to apply. It is a warning only: the start
  // type is still carried out below.
  if ((startType == SolverSettings::kStartStandard || startType == SolverSettings::kStartIntrinsic) &&
      StartsAtZero(jvInput) && StartsAtZero(generationScale)) {
    status.AddWarning(
        "intrinsic conditions (0 voltage / current and 0 generation) are defined as the first point of "
        "JVInput "
        "and GenerationScale; such a smooth change away from intrinsic conditions will likely lead to "
        "numerical "
        "problems; you may want to set Solver.Transient.StartType='intrinsic' and a non-intrinsic first "
        "point "
        "instead to represent a sudden transient change from intrinsic conditions.");
  }
  if (startType == SolverSettings::kStartStandard) {
    // Without optics or without a GenerationScale input, the configured scale stays.
    if (optics && !generationScale.empty()) s.opticalSettings.scaleGeneration = generationScale.front();
  } else if (startType == SolverSettings::kStartIntrinsic || startType == SolverSettings::kStartLaserPulse) {
    // The transient starts from equilibrium in the dark.
    s.operatingPointType = SolverSettings::kIntrinsic;
    s.fixedVintern = 0.0;
    s.fixedJterm = 0.0;
    s.opticalSettings.scaleGeneration = 0.0;
  } else if (startType == SolverSettings::kStart0V) {
    // Unlike the intrinsic start, this one leaves the generation scale alone, so the device can be
    // illuminated while it is held at 0 V.
    s.operatingPointType = SolverSettings::kFixedVintern;
    s.fixedVintern = 0.0;
    s.fixedJterm = 0.0;
  }
  return status;
}

// Whether a device without contacts of both polarities can run the solution type: only where
// no terminal current has to flow.
bool NonContactedAllowed(const SettingsClass& s) {
  // Runs after ApplyTransientStart may have replaced operatingPointType; a transient single point
  // or EL-PL run passes whatever type it now holds. Solution types not named here are refused
  // unless the device is a semiconductor skin.
  const int code = s.solutionType;
  if (code == SolverSettings::kMeshingOnly || code == SolverSettings::kSunsVoc) return true;
  if (s.deviceType == SolverSettings::kSemiconductorSkin) return true;
  if (code == SolverSettings::kSingleJVPoint || code == SolverSettings::kELPL) {
    return s.operatingPointType == SolverSettings::kOpenCircuit || s.transient;
  }
  return false;
}

void Say(const DomainClass& domain, const char* line) {
  if (domain.progress) std::cout << line << std::endl;
}

// The main solver made anew for the ion switches given; a detailed mesh is the only kind with
// mobile ions.
ErrorClass RecreateForIons(DomainClass& domain, bool ionTransport, bool fixedIons) {
  ErrorClass status;
  ElectricalSolverClass* solver = domain.electricalSolver;
  if (solver == nullptr) {
    status.AddError("internal: the domain has no electrical solver to set up for its ions");
    return status;
  }
  // A failed Destroy returns before the mesh flags change. The flags are set ahead of
  // CreateDetailed so that the new solver is created with the mesh already in its new ion state.
  if (solver->created) status.Merge(solver->Destroy());
  if (status.hasErrors) return status;
  domain.mainMesh->ionTransport = ionTransport;
  domain.mainMesh->frozenIons = fixedIons;
  status.Merge(solver->CreateDetailed());
  return status;
}

// The operating point whose ion distribution the solution type keeps.
ErrorClass SolveIonPreBias(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  domain.solverProgress = domain.progress;
  if (domain.optics) {
    // A pre-bias scale of -1 keeps the present generation scale. The generation is marked stale in
    // either case.
    if (s.ionPreBiasScaleGeneration != -1.0)
      domain.generationOptics.generationScale = s.ionPreBiasScaleGeneration;
    domain.generationStale = true;
  }
  switch (s.ionPreBiasType) {
    case SolverSettings::kFixedVintern:
      Say(domain, "simulating ion pre-bias at a fixed Vintern ...");
      // Starts from the physics guess instead of an earlier solution.
      domain.initialisation = true;
      domain.vintern = s.ionPreBiasVintern;
      status.Merge(domain.SolveOperatingPoint());
      break;
    case SolverSettings::kFixedVterm:
      Say(domain, "simulating ion pre-bias at a fixed Vterm ...");
      // The terminal voltage wanted is handed over in vintern, whereas the fixed-Jterm case below
      // uses targetCurrentDensity.
      domain.vintern = s.ionPreBiasVterm;
      status.Merge(SolveAtVterm(domain));
      break;
    case SolverSettings::kFixedJterm:
      Say(domain, "simulating ion pre-bias at a fixed Jterm ...");
      domain.targetCurrentDensity = s.ionPreBiasJterm;
      status.Merge(SolveAtJterm(domain));
      break;
    case SolverSettings::kMaximumPower:
      Say(domain, "simulating ion pre-bias at maximum power point ...");
      status.Merge(FindMPP(domain));
      break;
    case SolverSettings::kOpenCircuit:
      Say(domain, domain.mainMesh->contacted
                      ? "simulating ion pre-bias at open circuit conditions ..."
                      : "simulating ion pre-bias at non-contacted (open circuit) conditions ...");
      status.Merge(FindOpenCircuit(domain));
      break;
    case SolverSettings::kShortCircuit:
      Say(domain, "simulating ion pre-bias at Jsc conditions ...");
      domain.initialisation = true;
      status.Merge(FindJsc(domain));
      break;
    case SolverSettings::kIntrinsic:
      if (domain.mainMesh->electricalModel == MeshClass::kQuasiNeutralModel) {
        status.AddError("'intrinsic' single JV-point is not supported for the qn-bulk solver");
        return status;
      }
      Say(domain, "simulating ion pre-bias for intrinsic conditions ...");
      domain.initialisation = true;
      domain.vintern = 0.0;
      // Intrinsic conditions are dark, so this overrides a pre-bias scale set above. With optics,
      // InitializeSolver restores the configured scale afterwards.
      domain.generationOptics.generationScale = 0.0;
      status.Merge(domain.SolveOperatingPoint());
      break;
    default:
      // Types without an operating point of their own solve nothing.
      break;
  }
  if (status.hasErrors) return status;
  Say(domain, "ion pre-bias solving finished");
  return status;
}

// Puts a device with mobile ions into the state its ion model asks for; "full" keeps the solver.
ErrorClass ApplyIonModel(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  // The same object whose flags RecreateForIons changes through the domain, so the ionTransport
  // test after the switch sees the new value.
  MeshClass& mesh = *domain.mainMesh;
  auto* detailed = dynamic_cast<DetailedMeshClass*>(&mesh);
  switch (s.ionModelType) {
    case SolverSettings::kIonsOff:
      status.Merge(RecreateForIons(domain, false, false));
      break;
    case SolverSettings::kIonsFixed:
    case SolverSettings::kIonsFixedStartPlusFull:
      status.Merge(RecreateForIons(domain, false, true));
      if (status.hasErrors) return status;
      if (detailed != nullptr) {
        for (NodeState& node : detailed->nodes) {
          // No pre-bias is solved for these two models, so each node takes its background
          // densities as its ion distribution.
          node.quantities.anionConcentration = node.anionBackground;
          node.quantities.cationConcentration = node.cationBackground;
        }
      }
      break;
    case SolverSettings::kIonsPreBias:
      // A failed pre-bias leaves the solver with its mobile ions.
      status.Merge(SolveIonPreBias(domain));
      if (status.hasErrors) return status;
      // Must follow the pre-bias: the ions have to be mobile while that point is solved, and are
      // frozen only once they have reached their distribution.
      status.Merge(RecreateForIons(domain, false, true));
      break;
    default:
      break;
  }
  if (status.hasErrors) return status;
  // Holds after each re-creation above, since all of them switch ionTransport off. The "full"
  // model keeps it on, and its nodes stay mobile.
  if (!mesh.ionTransport && detailed != nullptr) {
    // The ion densities reached so far stay as fixed charges.
    for (NodeState& node : detailed->nodes) {
      node.mobileIons = false;
      node.fixedIons = true;
    }
  }
  return status;
}

}  // namespace

ErrorClass InitializeSolver(DomainClass& domain) {
  ErrorClass status;
  if (domain.mainMesh == nullptr || domain.settings == nullptr) {
    status.AddError("internal: initializing the solver of a domain that is not meshed");
    return status;
  }
  // Not const, because ApplyTransientStart writes into it. The settings belong to the domain's
  // pointer, so these changes outlast this call.
  SettingsClass& s = *domain.settings;
  MeshClass& mesh = *domain.mainMesh;
  domain.startTime = GetWallClockTime();
  ClearCurves(domain);

  if (s.transient) {
    // Both refusals come before ApplyTransientStart, so a rejected transient request leaves the
    // settings unchanged.
    if (mesh.meshKind == MeshClass::kBulkCell) {
      status.AddError("the transient solver does not (yet) work with the qn-bulk solver");
      return status;
    }
    if (domain.deviceType == SolverSettings::kSemiconductorSkin) {
      status.AddError("the transient solver does not work for a 'semiconductor skin' domain type");
      return status;
    }
    status.Merge(ApplyTransientStart(s, domain.optics));
  }

  // Optical properties on the wavelength grid, at the temperature of this point.
  if (domain.multiDomain) {
    // Counts in the domain's own domainLoopIndex, so the current index is visible to whatever
    // reads the domain during the loop. After an error it stays at the domain that failed; after a
    // full pass it equals domainCount.
    for (domain.domainLoopIndex = 0; domain.domainLoopIndex < domain.domainCount; ++domain.domainLoopIndex) {
      const auto index = static_cast<std::size_t>(domain.domainLoopIndex);
      MeshClass& domainMesh = *domain.domainMeshes.at(index);
      if (domain.optics)
        status.Merge(domain.domainGenerationOptics.at(index)->SetOpticalProperties(domainMesh));
      if (status.hasErrors) return status;
      if (domain.luminescence) {
        status.Merge(domain.domainLuminescenceOptics.at(index)->SetOpticalProperties(domainMesh));
      }
      if (status.hasErrors) return status;
    }
  } else {
    if (domain.optics) status.Merge(domain.generationOptics.SetOpticalProperties(mesh));
    if (status.hasErrors) return status;
    if (domain.luminescence) status.Merge(domain.luminescenceOptics.SetOpticalProperties(mesh));
    if (status.hasErrors) return status;
  }

  // Stops here, before the ion step, so a device that cannot run the solution type never starts a
  // pre-bias solve.
  if (!mesh.contacted && !NonContactedAllowed(s)) {
    status.AddError(
        "you defined a non-contacted device which is only supported with the following solution types: "
        "'single "
        "JV-point' with 'OC' type, 'EL-PL' with 'PL' type, or 'sunsVoc-curve'");
    return status;
  }

  // The status returned here can still carry the transient warning from above.
  if (!mesh.ionTransport) return status;
  // Mobile ions: every model but "full" re-creates the solver for its ion state.
  status.Merge(ApplyIonModel(domain));
  if (status.hasErrors) return status;
  // The pre-bias may have left its own scale in the optics. With a configured scale of 1 and a
  // pre-bias at 0.5, the optics go back to 1 and the generation is marked stale, so that the 0.5
  // is not carried into the real solve. After an intrinsic or laser-pulse start the configured
  // scale is 0, and that is what gets restored.
  if (domain.optics && s.opticalSettings.scaleGeneration != domain.generationOptics.generationScale) {
    domain.generationOptics.generationScale = s.opticalSettings.scaleGeneration;
    domain.generationStale = true;
  }
  // Takes the pre-bias points off these vectors and resets the solve counter and the distance from
  // Jsc along with them.
  ClearOperatingPointCurves(domain);
  return status;
}
