// The operating point of the domain: DomainClass::SolveOperatingPoint with the external circuit,
// the generation it rests on, the photon-recycling solve and the kept solutions.

#include "simulation/SolveOperatingPoint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/WallClockTime.h"
#include "device/OpticalSettings.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "model/SubDomainTable.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/PhotonRecyclingLoop.h"

namespace {

// The monochromatic generation of the QE point at the domain's wavelength, and the six values of
// it that the QE curve reads.
ErrorClass SolveQEGeneration(DomainClass& domain) {
  ErrorClass status;
  OpticalSolverClass& qe = domain.qeOptics;
  MeshClass& mesh = *domain.mainMesh;
  qe.qeWavelength = domain.qeWavelength;
  status.Merge(qe.SetOpticalProperties(mesh));
  if (status.hasErrors) return status;
  status.Merge(qe.SolveGeneration(mesh));
  if (status.hasErrors) return status;
  domain.qePhotonFlux = qe.qeScale;
  domain.qeFrontShaded = qe.frontShadedFraction;
  domain.qeRearShaded = qe.rearShadedFraction;
  domain.qeFrontTransmission = qe.frontTransmission;
  domain.qeRearTransmission = qe.rearTransmission;
  domain.qeJgen = qe.jgen;
  return status;
}

// The generation of the optical solution at the optics' present scale: the user's Jgen
// correction, then shading and the illumination shape; both run whatever the first reported.
ErrorClass RescaleGeneration(OpticalSolverClass& optics, MeshClass& mesh) {
  ErrorClass status = optics.ApplyUserJgenCorrection(mesh);
  status.Merge(optics.ApplyShadingAndIlluminationShape(mesh));
  return status;
}

// Merges `step` into `status` and tells whether the operation must stop.
bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

// The lateral area (cm2) of a sub-domain mesh: its two lateral widths.
double LateralArea(const MeshClass& mesh) { return mesh.wy * mesh.wz; }

// The cell area from the illuminated areas of the generation optics.
void UpdateCellArea(DomainClass& domain) {
  const SettingsClass& s = *domain.settings;
  if (!domain.optics || s.opticalSettings.generationModelType == OpticalSettings::kDefinedGeneration) return;
  if (!domain.multiDomain) {
    domain.cellArea =
        std::max(domain.generationOptics.frontIlluminatedArea, domain.generationOptics.rearIlluminatedArea);
    return;
  }
  // Each sub-domain stands for its weight of the whole device.
  double frontSum = 0.0;
  double rearSum = 0.0;
  for (std::size_t i = 0; i < domain.domainMeshes.size(); ++i) {
    const BulkMeshClass& mesh = *domain.domainMeshes[i];
    const OpticalSolverClass& optics = *domain.domainGenerationOptics.at(i);
    const double scale = mesh.domainWeight * DeviceLateralArea(s) / LateralArea(mesh);
    frontSum += optics.frontIlluminatedArea * scale;
    rearSum += optics.rearIlluminatedArea * scale;
  }
  domain.cellArea = std::max(frontSum, rearSum);
}

// The generation on the mesh in the QE mode: the monochromatic light alone, or on top of the
// bias light.
void SetQEGenerationOnMesh(DomainClass& domain) {
  MeshClass& mesh = *domain.mainMesh;
  if (domain.settings->qeBiasType == 1) {
    domain.qeOptics.SetGenerationOnMesh(mesh, false);
    return;
  }
  domain.generationOptics.SetGenerationOnMesh(mesh, false);
  domain.qeOptics.SetGenerationOnMesh(mesh, true);
}

// The electrical solve of a single domain, and the solver's values of the point.
ErrorClass SolveSingleDomain(DomainClass& domain, double& recombinationAvg) {
  ErrorClass status;
  MeshClass& mesh = *domain.mainMesh;
  ElectricalSolverClass& solver = *domain.electricalSolver;
  mesh.vintern = domain.vintern;
  solver.initPhase = domain.initialisation;
  solver.verbose = domain.solverProgress;
  if (Failed(status, SolveWithPhotonRecycling(domain))) return status;
  domain.vintern = mesh.vintern;
  domain.cellCurrent = solver.terminalCurrent;
  domain.largestBalanceError = solver.balanceError;
  domain.deltanAvg = solver.deltanAvg;
  domain.qfSplitMax = solver.qfpSplitMax;
  domain.qfSplitAvg = solver.qfpSplitAvg;
  recombinationAvg = solver.recombinationAvg;
  return status;
}

// The electrical solve of every sub-domain at the same internal voltage, summed with the
// sub-domains' weights into the values of the whole device.
ErrorClass SolveMultiDomain(DomainClass& domain, double& recombinationAvg) {
  ErrorClass status;
  const double deviceArea = DeviceLateralArea(*domain.settings);
  domain.cellCurrent = 0.0;
  domain.deltanAvg = 0.0;
  domain.largestBalanceError = 0.0;
  domain.qfSplitAvg = 0.0;
  domain.qfSplitMax = 0.0;
  recombinationAvg = 0.0;
  for (std::size_t i = 0; i < domain.domainMeshes.size(); ++i) {
    BulkMeshClass& mesh = *domain.domainMeshes[i];
    ElectricalSolverClass& solver = *domain.domainSolvers.at(i);
    mesh.vintern = domain.vintern;
    solver.initPhase = domain.initialisation;
    solver.verbose = domain.solverProgress;
    if (Failed(status, solver.SolveCarrierTransport())) return status;
    const double weight = mesh.domainWeight;
    // Each sub-domain's current density stands for its weight of the device's area.
    domain.cellCurrent += solver.terminalCurrent / LateralArea(mesh) * weight * deviceArea;
    domain.largestBalanceError = std::max(domain.largestBalanceError, solver.balanceError);
    domain.deltanAvg += weight * solver.deltanAvg;
    domain.qfSplitAvg += weight * solver.qfpSplitAvg;
    domain.qfSplitMax = std::max(domain.qfSplitMax, solver.qfpSplitMax);
    recombinationAvg += weight * solver.recombinationAvg;
  }
  return status;
}

// The luminescence of the solved point: its splitting, the detected signal (summed over the
// sub-domains without weights).
ErrorClass SolvePointLuminescence(DomainClass& domain) {
  ErrorClass status;
  if (!domain.multiDomain) {
    if (Failed(status, domain.electricalSolver->StoreQFPSplitting())) return status;
    if (Failed(status, domain.luminescenceOptics.SolveLuminescence(*domain.mainMesh, false))) return status;
    domain.luminescenceIntensity = domain.luminescenceOptics.lumiTotal;
    return status;
  }
  domain.luminescenceIntensity = 0.0;
  for (std::size_t i = 0; i < domain.domainMeshes.size(); ++i) {
    if (Failed(status, domain.domainSolvers.at(i)->StoreQFPSplitting())) return status;
    OpticalSolverClass& optics = *domain.domainLuminescenceOptics.at(i);
    if (Failed(status, optics.SolveLuminescence(*domain.domainMeshes[i], false))) return status;
    domain.luminescenceIntensity += optics.lumiTotal;
  }
  return status;
}

// Appends the solved point to the curve vectors, in the order in which they are reported.
void AppendCurvePoint(DomainClass& domain, double recombinationAvg) {
  domain.vinternCurve.push_back(domain.vintern);
  domain.vtermCurve.push_back(domain.vterm);
  domain.jinternCurve.push_back(domain.jintern);
  // The terminal current density is the abscissa of later interpolations: two equal values in a
  // row are made distinct.
  double jterm = domain.jterm;
  if (!domain.jtermCurve.empty() && domain.jtermCurve.back() == jterm) jterm *= 1.00001;
  domain.jtermCurve.push_back(jterm);
  domain.cellCurrentCurve.push_back(domain.cellCurrent);
  domain.itermCurve.push_back(domain.iterm);
  domain.deltanAvgCurve.push_back(domain.deltanAvg);
  domain.meshGenerationCurve.push_back(domain.mainMesh->totalGeneration);
  domain.qfSplitAvgCurve.push_back(domain.qfSplitAvg);
  domain.qfSplitMaxCurve.push_back(domain.qfSplitMax);
  // The power the edge-loss reference sub-domain delivers (W/cm2, positive when it delivers):
  // the edge loss compares its maximum with that of the whole device.
  const std::int32_t reference = domain.settings->edgeLossReferenceDomain;
  if (domain.multiDomain && reference != -1) {
    domain.referencePowerCurve.push_back(
        -0.001 * domain.domainSolvers.at(static_cast<std::size_t>(reference))->terminalPower);
  }
  domain.recombinationRateCurve.push_back(recombinationAvg);
}

}  // namespace

double ThermalVoltage(double temperature) { return temperature * kBoltzmannConstant / kElementaryCharge; }

ErrorClass InaccuracyWarning(double balanceError, double vintern) {
  ErrorClass status;
  char voltage[64];
  std::snprintf(voltage, sizeof(voltage), "%f", vintern);
  if (balanceError > 0.05) {
    status.AddWarning(std::string("very high solution inaccuracy detected at Vintern = ") + voltage +
                      " V; sanity check settings, or report bug");
  } else if (balanceError > 0.005) {
    status.AddWarning(std::string("moderate solution inaccuracy detected at Vintern = ") + voltage + " V");
  }
  return status;
}

ErrorClass SolveGeneration(DomainClass& domain) {
  ErrorClass status;
  if (!domain.generationStale) return status;
  const SettingsClass& s = *domain.settings;
  if (!domain.multiDomain) {
    OpticalSolverClass& optics = domain.generationOptics;
    MeshClass& mesh = *domain.mainMesh;
    // A dark point (scale 0) prints no generation lines.
    optics.verbose = s.opticalSettings.scaleGeneration != 0.0 && domain.progress;
    if (Failed(status, optics.SolveGeneration(mesh))) return status;
    domain.totalGenerationCurrent = optics.jgen;
    domain.pin = optics.incidentPower;
    if (domain.electricalSolution) optics.SetGenerationOnMesh(mesh, false);
  } else {
    domain.totalGenerationCurrent = 0.0;
    for (std::size_t i = 0; i < domain.domainMeshes.size(); ++i) {
      OpticalSolverClass& optics = *domain.domainGenerationOptics.at(i);
      BulkMeshClass& mesh = *domain.domainMeshes[i];
      if (Failed(status, optics.SolveGeneration(mesh))) return status;
      domain.totalGenerationCurrent += mesh.domainWeight * optics.jgen;
      domain.pin = optics.incidentPower;
      if (domain.electricalSolution) optics.SetGenerationOnMesh(mesh, false);
    }
    if (domain.progress) {
      std::cout << "solving generation finished, total generation current = "
                << domain.totalGenerationCurrent * 1000.0 << " mA/cm2"
                << " (" << GetWallClockTime() - domain.startTime << " s)" << std::endl;
    }
  }
  domain.generationStale = false;
  return status;
}

ErrorClass DomainClass::SetGenerationScale(double scale) {
  // Every step runs, whatever the one before reported; the optical solution itself is kept.
  ErrorClass status;
  if (!optics) return status;  // no optics, no generation to scale
  if (!multiDomain) {
    generationOptics.generationScale = scale;
    status.Merge(RescaleGeneration(generationOptics, *mainMesh));
    generationOptics.SetGenerationOnMesh(*mainMesh, false);
    totalGenerationCurrent = generationOptics.jgen;
    return status;
  }
  totalGenerationCurrent = 0.0;
  for (std::size_t i = 0; i < domainMeshes.size(); ++i) {
    OpticalSolverClass& domainOptics = *domainGenerationOptics.at(i);
    BulkMeshClass& mesh = *domainMeshes[i];
    domainOptics.generationScale = scale;
    status.Merge(RescaleGeneration(domainOptics, mesh));
    domainOptics.SetGenerationOnMesh(mesh, false);
    totalGenerationCurrent += mesh.domainWeight * domainOptics.jgen;
  }
  return status;
}

ErrorClass SolveWithPhotonRecycling(DomainClass& domain) {
  ErrorClass status;
  ElectricalSolverClass& solver = *domain.electricalSolver;
  MeshClass& mesh = *domain.mainMesh;
  if (Failed(status, solver.SolveCarrierTransport())) return status;
  if (!domain.photonRecycling) return status;
  OpticalSolverClass& luminescence = domain.luminescenceOptics;
  PhotonRecyclingLoop loop(domain.settings->photonRecyclingIterations);
  while (loop.NeedsPass()) {
    if (Failed(status, solver.StoreQFPSplitting())) return status;
    if (Failed(status, luminescence.SolveLuminescence(mesh, true))) return status;
    // The re-absorbed generation on top of the generation of the illumination, or alone.
    if (domain.optics) {
      domain.generationOptics.SetGenerationOnMesh(mesh, false);
      luminescence.SetGenerationOnMesh(mesh, true);
    } else {
      luminescence.SetGenerationOnMesh(mesh, false);
    }
    loop.Record(luminescence.recycledCurrent);
    if (Failed(status, solver.SolveCarrierTransport())) return status;
  }
  status.Merge(loop.Outcome());
  return status;
}

double DomainClass::ApplyExternalCircuit() {
  jintern = cellCurrent / cellArea;
  const SettingsClass& s = *settings;
  if (s.externalCircuit) {
    const double vt = ThermalVoltage(s.temperature);
    diodeCurrentDensity = s.DiodeJ0 * (std::exp(vintern / (s.DiodeIdeality * vt)) - 1.0);
    jterm = vintern / s.Rshunt + jintern + diodeCurrentDensity;
    vterm = jterm * s.Rseries + vintern;
  } else {
    vterm = vintern;
    jterm = jintern;
  }
  iterm = cellArea * jterm;
  return iterm;
}

ErrorClass DomainClass::SolveOperatingPoint() {
  ErrorClass status;
  if (optics && Failed(status, SolveGeneration(*this))) return status;
  if (qeMode && Failed(status, SolveQEGeneration(*this))) return status;
  UpdateCellArea(*this);
  if (mainMesh != nullptr) mainMesh->cellArea = cellArea;
  if (!electricalSolution || !solversCreated) return status;

  if (qeMode) {
    SetQEGenerationOnMesh(*this);
    if (settings->multiscaleSkin) {
      for (const std::unique_ptr<SkinSolverClass>& skinSolver : skinSolverList) {
        if (Failed(status, skinSolver->UpdateCollectionEfficiency())) return status;
      }
    }
  }

  double recombinationAvg = 0.0;
  if (Failed(status, multiDomain ? SolveMultiDomain(*this, recombinationAvg)
                                 : SolveSingleDomain(*this, recombinationAvg))) {
    return status;
  }
  status.Merge(InaccuracyWarning(largestBalanceError, vintern));
  if (luminescence) {
    if (Failed(status, SolvePointLuminescence(*this))) return status;
    luminescenceCurve.push_back(luminescenceIntensity);
  }
  ApplyExternalCircuit();
  AppendCurvePoint(*this, recombinationAvg);
  return status;
}

ErrorClass StoreAllSolutions(DomainClass& domain) {
  ErrorClass status;
  if (!domain.multiDomain) {
    status.Merge(domain.electricalSolver->StoreSolution());
    return status;
  }
  for (const auto& solver : domain.domainSolvers) {
    if (Failed(status, solver->StoreSolution())) return status;
  }
  return status;
}

ErrorClass LoadAllSolutions(DomainClass& domain) {
  ErrorClass status;
  if (!domain.multiDomain) {
    if (Failed(status, domain.electricalSolver->LoadSolution())) return status;
    domain.vintern = domain.mainMesh->vintern;
    return status;
  }
  for (std::size_t i = 0; i < domain.domainSolvers.size(); ++i) {
    if (Failed(status, domain.domainSolvers[i]->LoadSolution())) return status;
    domain.vintern = domain.domainMeshes.at(i)->vintern;
  }
  return status;
}
