#include "simulation/InitializeSolver.h"

#include <cstddef>
#include <vector>

#include "core/WallClockTime.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"

namespace {

// The curve vectors that hold the solved operating points of one solution type; emptied before
// it starts and again after a pre-bias, so that the results hold none of its points.
void ClearOperatingPointCurves(DomainClass& domain) {
  domain.jtermCurve.clear();
  domain.vtermCurve.clear();
  domain.vinternCurve.clear();
  domain.jinternCurve.clear();
  domain.itermCurve.clear();
  domain.cellCurrentCurve.clear();
  domain.luminescenceCurve.clear();
  domain.distanceFromJsc = 100000.0;
  domain.solveCounter = 0;
}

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

bool StartsAtZero(const std::vector<double>& values) { return !values.empty() && values.front() == 0.0; }

// The single point that precedes a transient, rewritten by the start type.
ErrorClass ApplyTransientStart(SettingsClass& s, const bool optics) {
  ErrorClass status;
  const std::vector<double>& jvInput = s.transientJVInput.y;
  const std::vector<double>& generationScale = s.transientGenerationScale.y;
  const int startType = s.transientStartType;
  if (startType == SolverSettings::kStartStandard) {
    if (!jvInput.empty()) {
      if (s.operatingPointType == SolverSettings::kFixedVintern) s.fixedVintern = jvInput.front();
      if (s.operatingPointType == SolverSettings::kFixedJintern) s.fixedJterm = jvInput.front();
    }
  }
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
    if (optics && !generationScale.empty()) s.opticalSettings.scaleGeneration = generationScale.front();
  } else if (startType == SolverSettings::kStartIntrinsic || startType == SolverSettings::kStartLaserPulse) {
    // The transient starts from equilibrium in the dark.
    s.operatingPointType = SolverSettings::kIntrinsic;
    s.fixedVintern = 0.0;
    s.fixedJterm = 0.0;
    s.opticalSettings.scaleGeneration = 0.0;
  } else if (startType == SolverSettings::kStart0V) {
    s.operatingPointType = SolverSettings::kFixedVintern;
    s.fixedVintern = 0.0;
    s.fixedJterm = 0.0;
  }
  return status;
}

// Whether a device without contacts of both polarities can run the solution type: only where
// no terminal current has to flow.
bool NonContactedAllowed(const SettingsClass& s) {
  const int code = s.solutionType;
  if (code == SolverSettings::kMeshingOnly || code == SolverSettings::kSunsVoc) return true;
  if (s.deviceType == SolverSettings::kSemiconductorSkin) return true;
  if (code == SolverSettings::kSingleJVPoint || code == SolverSettings::kELPL) {
    return s.operatingPointType == SolverSettings::kOpenCircuit || s.transient;
  }
  return false;
}

}  // namespace

ErrorClass InitializeSolver(DomainClass& domain) {
  ErrorClass status;
  if (domain.mainMesh == nullptr || domain.settings == nullptr) {
    status.AddError("internal: initializing the solver of a domain that is not meshed");
    return status;
  }
  SettingsClass& s = *domain.settings;
  MeshClass& mesh = *domain.mainMesh;
  domain.startTime = GetWallClockTime();
  ClearCurves(domain);

  if (s.transient) {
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

  if (!mesh.contacted && !NonContactedAllowed(s)) {
    status.AddError(
        "you defined a non-contacted device which is only supported with the following solution types: "
        "'single "
        "JV-point' with 'OC' type, 'EL-PL' with 'PL' type, or 'sunsVoc-curve'");
    return status;
  }

  if (!mesh.ionTransport) return status;
  // Mobile ions: every model but "full" re-creates the solver for its ion state.
  if (s.ionModelType != SolverSettings::kIonsFull) {
    status.AddError("internal: the mobile-ion models of the solver initialisation are not available yet");
    return status;
  }
  if (domain.optics && s.opticalSettings.scaleGeneration != domain.generationOptics.generationScale) {
    domain.generationOptics.generationScale = s.opticalSettings.scaleGeneration;
    domain.generationStale = true;
  }
  ClearOperatingPointCurves(domain);
  return status;
}
