// The acceptor and donor densities of a background doping given as a resistivity: the single-type
// doping whose equilibrium resistivity rho = 1 / (q (mu_n n0 + mu_p p0)) matches the given value,
// found on log10 of the density, where the resistivity is nearly linear.

#include <cmath>
#include <sstream>

#include "core/SolveSettings.h"
#include "device/DopingSettings.h"
#include "device/RecombinationSettings.h"
#include "device/TrappingSettings.h"
#include "model/MeshClass.h"
#include "model/NodeState.h"

double MeshClass::ResistivityAtLogDoping(double logDoping, void* node, ErrorClass& searchStatus) {
  NodeState& state = *static_cast<NodeState*>(node);
  double resistivity = 1.0;
  searchStatus.Merge(state.SetDoping(std::pow(10.0, logDoping), resistivity));
  return std::log10(resistivity);
}

ErrorClass MeshClass::DopingFromResistivity(DopingSettings& doping, const std::string& materialName) const {
  ErrorClass result;
  if (settings == nullptr) {
    result.AddError("internal: DopingFromResistivity needs the settings of the run");
    return result;
  }
  // The logarithm of the target must exist; the reader lets a resistivity of 0 through.
  if (!(doping.resistivity > 0.0) || !std::isfinite(doping.resistivity)) {
    std::ostringstream text;
    text << "a background doping given as a resistivity needs a positive resistivity, not "
         << doping.resistivity << " ohm cm";
    result.AddError(text.str());
    return result;
  }
  // A temporary quasi-neutral node of the material, without recombination or trapping.
  const RecombinationSettings noRecombination;
  const TrappingSettings noTrapping;
  NodeState node;
  result.Merge(
      node.SetMaterial(materialName, NodeState::kQuasiNeutral, &noRecombination, &noTrapping, settings));
  if (result.hasErrors) return result;
  // The majority dopant.
  node.pType = doping.dopingType == DopingSettings::kPType ? 1 : 0;
  // log10 of the density between 1 and 22, from 16.
  SolveSettings solver;
  solver.step = 0.02;
  solver.maxIterations = 100;
  double logDoping = 16.0;
  result.Merge(solver.SingleSolve(&ResistivityAtLogDoping, logDoping, std::log10(doping.resistivity), 1.0,
                                  22.0, &node));
  if (result.hasErrors) return result;
  // The root finder ends on its newest point, so the node holds the doping found (or that of
  // the bound it stopped at, with its warning).
  doping.NA = node.ionizedAcceptors;
  doping.ND = node.ionizedDonors;
  return result;
}
