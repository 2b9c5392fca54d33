// The spatial result fields of a solved operating point: the bulk fields from the finite-volume
// stencil and the detailed fields from the drift-diffusion discretisation, written into the
// named ResultMap entries of a DomainResultsClass. Both re-evaluate the solved state and solve
// nothing.
//
// Frames: the results call the depth Z and the lateral axes X and Y; the meshes call the depth
// X, the Domain.Wx direction Y and the Domain.Wy direction Z. Currents are written in mA/cm2.

#include <petscdmda.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/PetscCheck.h"
#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kMilliampsPerAmp = 1000.0;

// A face current (A) over its face area (cm2) in mA/cm2; a face without area carries none.
double CurrentDensity(double current, double area) {
  return area > 0.0 ? current / area * kMilliampsPerAmp : 0.0;
}

// Writes into the named field, creating it with the extents and unit of this first write.
void Write(SpatialFieldMap& fields, const std::string& name, const std::string& unit, int nz, int nx, int ny,
           int iz, int ix, int iy, double value) {
  static_cast<void>(fields[name].SetValue(nz, nx, ny, iz, ix, iy, value, unit));
}

// True when the recombination record of a node holds a defect whose occupation is an unknown.
bool HasGeneralDefect(const NodeState& node) {
  if (node.recombinationSettings == nullptr) return false;
  for (const SrhDefectSettings& defect : node.recombinationSettings->defects) {
    if (defect.type == SrhDefectSettings::kSigmaEtNtGeneral) return true;
  }
  return false;
}

}  // namespace

void ElectricalSolverClass::CollectSpatialBulk(DomainResultsClass& target, StencilClass& stencil) {
  BulkMeshClass* bulk = stencil.mesh;
  if (bulk == nullptr) return;
  BulkMeshClass& m = *bulk;
  stencil.computeJacobian = false;

  // The locally owned corner; the whole grid when no grid exists (a mesh evaluated by hand).
  PetscInt sx = 0, sy = 0, sz = 0, cx = m.nx, cy = m.ny, cz = m.nz;
  if (dm != nullptr && KELVOR_PETSC_FAILED(DMDAGetCorners(dm, &sx, &sy, &sz, &cx, &cy, &cz), m.status))
    return;
  if (m.dimension <= 2) {
    sz = 0;
    cz = 1;
  }
  if (m.dimension <= 1) {
    sy = 0;
    cy = 1;
  }
  const int startX = static_cast<int>(sx), startY = static_cast<int>(sy), startZ = static_cast<int>(sz);
  const int countX = static_cast<int>(cx), countY = static_cast<int>(cy), countZ = static_cast<int>(cz);
  stencil.localStartX = startX;
  stencil.localStartY = startY;
  stencil.localStartZ = startZ;
  target.localStartZ = startX;
  target.localStartX = startY;
  target.localStartY = startZ;
  target.localCountZ = countX;
  target.localCountX = countY;
  target.localCountY = countZ;

  // With node-dependent physics the stencil reads the conductivities from the store: refresh it
  // at the solved state over the local range and one node around it.
  if (m.nodeDependentPhysics) {
    for (int iz = std::max(startZ - 1, 0); iz < std::min(startZ + countZ + 1, m.nz); ++iz) {
      for (int iy = std::max(startY - 1, 0); iy < std::min(startY + countY + 1, m.ny); ++iy) {
        for (int ix = std::max(startX - 1, 0); ix < std::min(startX + countX + 1, m.nx); ++ix) {
          m.bulkNode.computeDerivatives = stencil.computeJacobian;
          stencil.ix = ix;
          stencil.iy = iy;
          stencil.iz = iz;
          stencil.LoadNodeSolution();
          const ErrorClass statistics = m.bulkNode.UpdateCarrierStatistics();
          m.status.Merge(statistics);
          if (statistics.hasErrors) return;
          m.bulkNode.UpdateMobilities();
          m.StoreConductivities(ix, startX, iy, startY, iz, startZ);
        }
      }
    }
  }

  const bool ohmic = m.electricalModel == MeshClass::kOhmicModel;
  SpatialFieldMap& fields = target.spatial;
  for (int iz = startZ; iz < startZ + countZ; ++iz) {
    for (int iy = startY; iy < startY + countY; ++iy) {
      for (int ix = startX; ix < startX + countX; ++ix) {
        stencil.ix = ix;
        stencil.iy = iy;
        stencil.iz = iz;
        // With the conductivity store the node evaluation only restores conductivities; the
        // carrier densities and the potential of the fields need the node state re-evaluated.
        m.evaluationFlag = true;
        stencil.EvaluateStencil();
        m.evaluationFlag = false;
        if (m.status.hasErrors) return;
        // The node state holds the centre now; the source terms may move it.
        const double deltan = m.bulkNode.quantities.deltan;
        stencil.ComputeFluxTerms();
        if (m.status.hasErrors) return;
        stencil.ComputeSourceTerms();
        if (m.status.hasErrors) return;

        // Face areas from the control widths; a zero width makes the face areas across it the
        // width of the remaining axis (each test on the widths as evaluated).
        const double wDepth = m.controlWidthX[static_cast<std::size_t>(ix)];
        const double wX = m.controlWidthY[static_cast<std::size_t>(iy)];
        const double wY = m.controlWidthZ[static_cast<std::size_t>(iz)];
        double areaDepth = wX * wY;
        double areaX = wDepth * wY;
        double areaY = wDepth * wX;
        if (wDepth == 0.0) {
          areaX = wY;
          areaY = wX;
        }
        if (wX == 0.0) {
          areaDepth = wY;
          areaY = wDepth;
        }
        if (wY == 0.0) {
          areaDepth = wX;
          areaX = wDepth;
        }

        // Local indices in the results' frame: depth, X, Y.
        const int lz = ix - startX;
        const int lx = iy - startY;
        const int ly = iz - startZ;
        const auto node = [&](const std::string& name, const std::string& unit, double value) {
          Write(fields, name, unit, countX, countY, countZ, lz, lx, ly, value);
        };
        // A face current pair of one axis: the lower face at the node's own index, the upper at
        // the next; `axis` 0 depth, 1 X, 2 Y.
        const auto faces = [&](const std::string& name, int axis, int lowerFace, bool hole, double area) {
          const FaceTerm& lower = stencil.flux[static_cast<std::size_t>(lowerFace)];
          const FaceTerm& upper = stencil.flux[static_cast<std::size_t>(lowerFace + 1)];
          const int nz = countX + (axis == 0 ? 1 : 0);
          const int nx = countY + (axis == 1 ? 1 : 0);
          const int ny = countZ + (axis == 2 ? 1 : 0);
          const double down = CurrentDensity(hole ? lower.hole : lower.electron, area);
          const double up = CurrentDensity(hole ? upper.hole : upper.electron, area);
          Write(fields, name, "mA/cm2", nz, nx, ny, lz, lx, ly, down);
          Write(fields, name, "mA/cm2", nz, nx, ny, lz + (axis == 0 ? 1 : 0), lx + (axis == 1 ? 1 : 0),
                ly + (axis == 2 ? 1 : 0), up);
          ResultMap& field = fields[name];
          if (axis == 0) field.faceZ = 1;
          if (axis == 1) field.faceX = 1;
          if (axis == 2) field.faceY = 1;
        };

        if (ohmic) {
          node("ElectrostaticPotential", "V", stencil.centre.qfpElectron);
          faces("JX", 1, StencilClass::kFaceYMinus, false, areaX);
          faces("JY", 2, StencilClass::kFaceZMinus, false, areaY);
          faces("JZ", 0, StencilClass::kFaceXMinus, false, areaDepth);
          continue;
        }
        // The volume rate the source terms evaluated for an interior node; none on skin and
        // metal nodes, whose recombination is a surface term (the node state's rate there would
        // be left over from another node).
        const bool interior = !stencil.centre.onPlane && !stencil.centre.onMetalLayer;
        const double recombination = interior ? m.bulkNode.recombination.total : 0.0;
        node("QFPElectron", "V", stencil.centre.qfpElectron);
        node("QFPHole", "V", stencil.centre.qfpHole);
        if (m.dimension >= 2) {
          faces("JXElectron", 1, StencilClass::kFaceYMinus, false, areaX);
          faces("JXHole", 1, StencilClass::kFaceYMinus, true, areaX);
        }
        if (m.dimension == 3) {
          faces("JYElectron", 2, StencilClass::kFaceZMinus, false, areaY);
          faces("JYHole", 2, StencilClass::kFaceZMinus, true, areaY);
        }
        faces("JZElectron", 0, StencilClass::kFaceXMinus, false, areaDepth);
        faces("JZHole", 0, StencilClass::kFaceXMinus, true, areaDepth);
        node("DeltanBulk", "cm-3", deltan);
        node("ElectrostaticPotential", "V", stencil.centre.electrostaticPotential);
        node("TotalRecombination", "cm-3s-1", recombination);
      }
    }
  }
}

void ElectricalSolverClass::CollectSpatialDetailed(ResultsClass& results, DetailedFDClass& fd) {
  DetailedMeshClass* detailed = fd.mesh;
  if (detailed == nullptr) return;
  DetailedMeshClass& m = *detailed;
  fd.withDerivatives = false;
  ErrorClass evaluation = fd.UpdateNodeStates();
  if (!evaluation.hasErrors) evaluation.Merge(fd.ComputeEdgeTerms());
  if (!evaluation.hasErrors) evaluation.Merge(fd.ComputeNodeTerms());
  if (evaluation.hasErrors) {
    m.status.Merge(evaluation);
    return;
  }

  const int n = static_cast<int>(m.nodes.size());
  const bool ions = m.ionTransport || m.frozenIons;
  SpatialFieldMap& fields = results.spatial;
  for (int i = 0; i < n; ++i) {
    fd.ComputeNodeEquations(i);
    const NodeState& node = m.nodes[static_cast<std::size_t>(i)];
    const CarrierQuantities& q = node.quantities;
    const RecombinationQuantities& r = node.recombination;
    const auto write = [&](const std::string& name, const std::string& unit, double value) {
      Write(fields, name, unit, n, 1, 1, i, 0, 0, value);
    };
    double srhSum = 0.0;
    if (!HasGeneralDefect(node)) {
      for (const double rate : r.srh) srhSum += rate;
    }
    write("QFPElectron", "V", q.qfpElectron);
    write("QFPHole", "V", q.qfpHole);
    write("ElectrostaticPotential", "V", q.electrostaticPotential);
    write("ConductionBandEdge", "eV", q.conductionBandEdge);
    write("ValenceBandEdge", "eV", q.valenceBandEdge);
    write("Deltan", "cm-3", q.deltan);
    write("ElectronConcentration", "cm-3", q.electronConcentration);
    write("HoleConcentration", "cm-3", q.holeConcentration);
    const auto ui = static_cast<std::size_t>(i);
    write("ChargeDensity", "Ascm-3", ui < fd.chargeDensity.size() ? fd.chargeDensity[ui] : 0.0);
    write("EffectiveBandGap", "eV", q.effectiveBandGap);
    write("TotalRecombination", "cm-3s-1", r.total);
    write("AugerRecombination", "cm-3s-1", r.auger);
    write("RadiativeRecombination", "cm-3s-1", r.radiative);
    if (m.trapDynamics) {
      write("GeneralSRHElectron", "cm-3s-1", r.generalSrhElectron);
      write("GeneralSRHHole", "cm-3s-1", r.generalSrhHole);
      write("SimplifiedSRHRecombination", "cm-3s-1", srhSum);
      write("OccupiedTrapDensity", "cm-3", q.trappedElectronDensity);
    } else {
      write("SRHRecombination", "cm-3s-1", srhSum);
      if (r.occupiedTrapDensity != 0.0) write("OccupiedTrapDensity", "cm-3", r.occupiedTrapDensity);
    }
    write("EffectiveIntrinsicCarrierDensity", "cm-3", q.effectiveIntrinsicDensity);
    write("ElectronConductivity", "S/cm", q.electronConductivity);
    write("HoleConductivity", "S/cm", q.holeConductivity);
    write("ElectronMobility", "cm2V-1s-1", q.electronMobility);
    write("HoleMobility", "cm2V-1s-1", q.holeMobility);
    if (ions) {
      write("AnionConcentration", "cm-3", q.anionConcentration);
      write("CationConcentration", "cm-3", q.cationConcentration);
      write("AnionConductivity", "S/cm", q.anionConductivity);
      write("CationConductivity", "S/cm", q.cationConductivity);
      write("PAnion", "V", q.pAnion);
      write("PCation", "V", q.pCation);
      write("PositiveIonicCharge", "Ascm-3",
            (q.cationConcentration - q.anionConcentration) * kElementaryCharge);
      write("NegativeIonicCharge", "Ascm-3",
            (q.anionConcentration - q.cationConcentration) * kElementaryCharge);
    }
    if (fd.solveTraps) write("TrappedElectronDensity", "cm-3", q.trappedElectronDensity);
  }

  // Face k lies before node k; face N at the front end.
  for (int k = 0; k <= n; ++k) {
    const auto face = [&](const std::string& name, const std::string& unit, double value) {
      Write(fields, name, unit, n + 1, 1, 1, k, 0, 0, value);
      fields[name].faceZ = 1;
    };
    const auto e = static_cast<std::size_t>(k);
    face("ElectricFieldX", "V/cm", e < fd.electricField.size() ? fd.electricField[e] : 0.0);
    face("JXHole", "mAcm-2", (e < fd.holeFlux.size() ? fd.holeFlux[e] : 0.0) * kMilliampsPerAmp);
    face("JXElectron", "mAcm-2", (e < fd.electronFlux.size() ? fd.electronFlux[e] : 0.0) * kMilliampsPerAmp);
  }

  // Solved-state band offsets at a metal-insulator-semiconductor contact: the node's band-edge
  // formulas with the interface potential in place of the electrostatic potential.
  const auto misSide = [](BoundaryLayerResults& layer, const NodeState& node, double interfacePotential,
                          double insulatorDrop) {
    const double halfGap = node.bandGap / 2.0;
    layer.MISinterfacePotential = interfacePotential;
    layer.MISEcbound = halfGap - interfacePotential - node.quantities.conductionBandNarrowing;
    layer.MISEvbound = node.quantities.valenceBandNarrowing - (halfGap + interfacePotential);
    layer.MISdeltaEcv = -insulatorDrop;
  };
  if (n == 0) return;
  if (results.frontLayer.isMIS != 0) {
    misSide(results.frontLayer, m.nodes[static_cast<std::size_t>(n - 1)], fd.misInterfacePotentialLast,
            fd.misInsulatorDropLast);
  }
  if (results.rearLayer.isMIS != 0) {
    misSide(results.rearLayer, m.nodes[0], fd.misInterfacePotentialFirst, fd.misInsulatorDropFirst);
  }
}
