#include "simulation/SolveSolutionType.h"

#include <iostream>
#include <string>

#include "core/WallClockTime.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/JVCurves.h"
#include "simulation/QECurve.h"
#include "simulation/SearchVintern.h"
#include "simulation/SeriesResistance.h"
#include "simulation/SolveTransient.h"
#include "simulation/SunsVocCurve.h"
#include "simulation/TemperatureCoefficients.h"

namespace {

// Console lines of the solution types, only with the domain's progress flag.
void Say(const DomainClass& domain, const char* line) {
  if (domain.progress) std::cout << line << std::endl;
}

// The single operating point of the single JV-point type. `fixedOnly` limits it to the three
// fixed-value types (the "Resistance" solution type); other types then solve nothing.
ErrorClass SolveSinglePoint(DomainClass& domain, const bool fixedOnly) {
  ErrorClass status;
  SettingsClass& s = *domain.settings;
  const int type = s.operatingPointType;
  if (fixedOnly && type != SolverSettings::kFixedVintern && type != SolverSettings::kFixedVterm &&
      type != SolverSettings::kFixedJterm) {
    return status;
  }
  switch (type) {
    case SolverSettings::kFixedVintern:
      Say(domain, "simulating at a fixed Vintern ...");
      domain.initialisation = true;
      domain.solverProgress = domain.progress;
      domain.vintern = s.fixedVintern;
      return domain.SolveOperatingPoint();
    case SolverSettings::kFixedVterm:
      Say(domain, "simulating at a fixed Vterm ...");
      domain.vintern = s.fixedVterm;
      return SolveAtVterm(domain);
    case SolverSettings::kFixedJterm:
    case SolverSettings::kFixedJintern:
      Say(domain, type == SolverSettings::kFixedJterm ? "simulating at a fixed Jterm ..."
                                                      : "simulating at a fixed Jintern ...");
      domain.targetCurrentDensity = s.fixedJterm;
      return SolveAtJterm(domain);
    case SolverSettings::kMaximumPower:
      Say(domain, "simulating at maximum power point ...");
      return FindMPP(domain);
    case SolverSettings::kOpenCircuit:
      Say(domain, domain.mainMesh->contacted ? "simulating open circuit conditions ..."
                                             : "simulating non-contacted (open circuit) conditions ...");
      return FindOpenCircuit(domain);
    case SolverSettings::kShortCircuit:
      Say(domain, "simulating at Jsc conditions ...");
      domain.initialisation = true;
      return FindJsc(domain);
    case SolverSettings::kIntrinsic:
      if (domain.mainMesh->electricalModel == MeshClass::kQuasiNeutralModel) {
        status.AddError("'intrinsic' single JV-point is not supported for the qn-bulk solver");
        return status;
      }
      Say(domain, "simulating at intrinsic conditions ...");
      if (domain.optics) {
        // The generation is only scaled to zero, not computed.
        domain.generationStale = false;
        status.Merge(domain.SetGenerationScale(0.0));
        if (status.hasErrors) return status;
      }
      domain.initialisation = true;
      domain.solverProgress = domain.progress;
      domain.vintern = 0.0;
      status.Merge(domain.SolveOperatingPoint());
      return status;
    default:
      // Type 7 (no point): the transient alone, or nothing.
      return status;
  }
}

// The skin solution types run on the skin-domain solver, under the generation of its optics.
ErrorClass SolveSkinType(DomainClass& domain) {
  ErrorClass status;
  if (domain.optics) {
    status.Merge(domain.generationOptics.SolveGeneration(*domain.mainMesh));
    if (status.hasErrors) return status;
    domain.generationOptics.SetGenerationOnMesh(*domain.mainMesh, false);
    domain.generationStale = false;
  }
  status.Merge(domain.skinDomain.Simulate());
  return status;
}

ErrorClass Dispatch(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  switch (s.solutionType) {
    case SolverSettings::kTcLightJV:
      Say(domain, "simulating temperature coefficients of light JV-parameters ...");
      return SolveTcLightJV(domain);
    case SolverSettings::kSingleJVPoint:
    case SolverSettings::kELPL:
      status.Merge(SolveSinglePoint(domain, false));
      if (!status.hasErrors && s.transient) status.Merge(SolveTransient(domain));
      return status;
    case SolverSettings::kDarkJV:
      Say(domain, "simulating a dark JV-curve ...");
      return SolveDarkJVCurve(domain);
    case SolverSettings::kLightJV:
      Say(domain, "simulating a light JV-curve ...");
      status.Merge(SolveLightJVCurve(domain));
      // A light curve with the transient flag ends with the transient.
      if (!status.hasErrors && s.transient) status.Merge(SolveTransient(domain));
      return status;
    case SolverSettings::kSunsVoc:
      Say(domain, "simulating a suns-Voc curve ...");
      return SolveSunsVocCurve(domain);
    case SolverSettings::kQECurve:
      Say(domain, "simulating a quantum efficiency curve ...");
      return SolveQECurve(domain);
    case SolverSettings::kRsCurve:
      Say(domain, "simulating an Rs-curve ...");
      return SolveRsCurve(domain);
    case SolverSettings::kRsMPP:
      Say(domain, "simulating Rs at maximum power point ...");
      return SolveRsMPP(domain);
    case SolverSettings::kResistance:
      if (domain.optics) {
        status.AddError("Optical modeling not sensible for a 'resistance' solution type");
        return status;
      }
      Say(domain, "Simulating the resistance of an ohmic test structure ...");
      return SolveSinglePoint(domain, true);
    case SolverSettings::kSkinSinglePoint:
    case SolverSettings::kSkinQFPsplitJtermVariation:
    case SolverSettings::kSkinQFPsplitVariation:
    case SolverSettings::kSkinQECurve:
      return SolveSkinType(domain);
    case 8:
    case 10:
    case 12:
    case SolverSettings::kSkinOptical:
    case SolverSettings::kMeshingOnly:
      // "skin optical", "meshing only" and the codes the reader never stores: nothing to solve.
      return status;
    default:
      // The reader stores no other code: a silent success would hide the fault.
      status.AddError("internal: unknown solution-type code " + std::to_string(s.solutionType));
      return status;
  }
}

}  // namespace

ErrorClass SolveSolutionType(DomainClass& domain) {
  ErrorClass status = InitializeSolver(domain);
  if (status.hasErrors) return status;
  // With the first point's solver initialised every reader of the settings has run: a setting
  // still unread now is reported before the long computation starts, not after it.
  // "meshing only" and "skin optical" run none of the solver's readers, so they report nothing.
  SettingsClass& s = *domain.settings;
  const bool solves =
      s.solutionType != SolverSettings::kMeshingOnly && s.solutionType != SolverSettings::kSkinOptical;
  if (solves && !s.unreadSettingsReported) {
    s.unreadSettingsReported = true;
    s.UnreadSettingsWarnings().PrintWarnings();
  }
  status.Merge(Dispatch(domain));
  if (status.hasErrors) return status;
  if (domain.progress && domain.settings->solutionType != SolverSettings::kMeshingOnly) {
    domain.finishTime = GetWallClockTime();
    std::cout << "simulation finished! (" << domain.finishTime - domain.startTime << " s)" << std::endl;
  }
  return status;
}

ErrorClass SolveSolutionType() { return SolveSolutionType(GlobalDomain()); }
