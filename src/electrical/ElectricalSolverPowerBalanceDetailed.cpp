// The power balance of a solved one-dimensional detailed mesh (a cell or one skin): where the
// power delivered by the generation at the local quasi-Fermi-level splitting goes (recombination
// by channel and layer, transport in every layer and at the contacts, the terminal), the relative
// balance error the nonlinear solve converges on, and the lumped parameters a skin hands to the
// skin solver.
//
// Units: powers in mW/cm2 ("FELA", powerTerms), the same losses as currents in mA/cm2 ("CLA",
// currentTerms), currents in A/cm2, potentials in V.
//
// The discrete identity behind the balance: with the continuity rows Jn(k+1) - Jn(k) = -src and
// Jp(k+1) - Jp(k) = src of every node, summing s = phiN - phiP times the source by parts gives
// generation - recombination = transport (sum of dphi J over the interior edges) + the end terms;
// the end terms are the contact losses and the terminal power, so G - L + f vanishes at a
// converged solution.

#include <petscdmcomposite.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/PetscCheck.h"
#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr const char* kTrapWarning =
    "the occupied trap density was detected to not be small compared to the excess carrier density; consider "
    "using general SRH instead of simplified SRH to prevent model inaccuracies";
// mW/cm2: the smallest denominator of the relative balance error.
constexpr double kDetailedBalanceFloor = 1e-10;

// Read access to the member vectors of the detailed solution, in the composite's order (qfp,
// psi, ions, traps; the members the equation set does not use are absent). Every array taken is
// given back by Release or, on an early return, by the destructor.
class DetailedSolutionView {
 public:
  DetailedSolutionView() = default;
  DetailedSolutionView(const DetailedSolutionView&) = delete;
  DetailedSolutionView& operator=(const DetailedSolutionView&) = delete;
  ~DetailedSolutionView() {
    const ErrorClass ignored = Release();
    (void)ignored;
  }

  // `present` flags the qfp, psi, ion and trap members; `dof` their unknowns per node.
  ErrorClass Take(DM composite, Vec solution, const std::array<bool, 4>& present, std::size_t nodes) {
    ErrorClass status;
    constexpr std::array<PetscInt, 4> kDof = {2, 1, 2, 1};
    PetscInt members = 0;
    if (composite == nullptr || solution == nullptr) {
      AddPetscError(status, "DMCompositeGetNumberDM",
                    composite == nullptr ? "no composite grid" : "no solution vector");
      return status;
    }
    if (KELVOR_PETSC_FAILED(DMCompositeGetNumberDM(composite, &members), status)) return status;
    for (std::size_t k = 0; k < 4; ++k) {
      if (!present[k]) continue;
      slot_[static_cast<std::size_t>(count_)] = k;
      ++count_;
    }
    if (members != count_) {
      status.AddError("internal: the detailed solution does not hold the unknowns of the mesh's equations");
      count_ = 0;
      return status;
    }
    std::array<PetscInt, 4> wanted = {0, 1, 2, 3};
    if (KELVOR_PETSC_FAILED(
            DMCompositeGetAccessArray(composite, solution, count_, wanted.data(), parts_.data()), status)) {
      count_ = 0;
      return status;
    }
    composite_ = composite;
    solution_ = solution;
    accessed_ = true;
    for (PetscInt m = 0; m < count_; ++m) {
      const std::size_t k = slot_[static_cast<std::size_t>(m)];
      PetscInt size = 0;
      if (KELVOR_PETSC_FAILED(VecGetLocalSize(parts_[static_cast<std::size_t>(m)], &size), status)) {
        return status;
      }
      if (static_cast<std::size_t>(size) != nodes * static_cast<std::size_t>(kDof[k])) {
        status.AddError("internal: the detailed solution does not match the node count of the mesh");
        return status;
      }
      const PetscScalar* values = nullptr;
      if (KELVOR_PETSC_FAILED(VecGetArrayRead(parts_[static_cast<std::size_t>(m)], &values), status)) {
        return status;
      }
      arrays_[k] = values;
    }
    return status;
  }

  ErrorClass Release() {
    ErrorClass status;
    if (!accessed_) return status;
    for (PetscInt m = 0; m < count_; ++m) {
      const std::size_t k = slot_[static_cast<std::size_t>(m)];
      if (arrays_[k] != nullptr) {
        Vec part = parts_[static_cast<std::size_t>(m)];
        static_cast<void>(KELVOR_PETSC_FAILED(VecRestoreArrayRead(part, &arrays_[k]), status));
      }
      arrays_[k] = nullptr;
    }
    std::array<PetscInt, 4> wanted = {0, 1, 2, 3};
    static_cast<void>(KELVOR_PETSC_FAILED(
        DMCompositeRestoreAccessArray(composite_, solution_, count_, wanted.data(), parts_.data()), status));
    accessed_ = false;
    return status;
  }

  const double* Values(std::size_t member) const { return arrays_[member]; }

 private:
  DM composite_ = nullptr;
  Vec solution_ = nullptr;
  PetscInt count_ = 0;
  bool accessed_ = false;
  std::array<std::size_t, 4> slot_{};
  std::array<Vec, 4> parts_{};
  std::array<const PetscScalar*, 4> arrays_{};
};

// numerator / denominator where it is defined; `previous` where the denominator is 0 or the
// quotient is not finite.
double DefinedQuotient(double numerator, double denominator, double previous) {
  if (denominator == 0.0) return previous;
  const double value = numerator / denominator;
  return std::isfinite(value) ? value : previous;
}

std::string FeatureName(const SettingsClass* settings, int skin, const char* fallback) {
  if (settings == nullptr || skin < 0 || static_cast<std::size_t>(skin) >= settings->skinFeatures.size())
    return fallback;
  return settings->skinFeatures[static_cast<std::size_t>(skin)].name;
}

std::string ContactName(const SettingsClass* settings, int contact, const std::string& skinName) {
  if (settings == nullptr || contact < 0 ||
      static_cast<std::size_t>(contact) >= settings->contactFeatures.size())
    return skinName;
  return settings->contactFeatures[static_cast<std::size_t>(contact)].name;
}

// The relative balance error |G - L + f| / D with D = G when G is at least max(|f|, floor), else
// max(|f|, floor).
double RelativeBalanceError(double generated, double losses, double terminal, double floor) {
  const double p = std::max(std::fabs(terminal), floor);
  const double denominator = generated >= p ? generated : p;
  return std::fabs(generated - losses + terminal) / denominator;
}

}  // namespace

ErrorClass ElectricalSolverClass::PowerBalanceDetailed(bool writeEntries) {
  ErrorClass status;
  auto* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) {
    status.AddError("internal: detailed power balance on a mesh that is not detailed");
    return status;
  }
  DetailedMeshClass& m = *detailed;
  const std::size_t n = m.nodes.size();
  if (n == 0 || m.controlWidthX.size() < n) {
    status.AddError("internal: detailed power balance on a mesh without nodes");
    return status;
  }

  // Set-up.
  if (writeEntries) {
    for (auto& entry : powerTerms) entry.second = 0.0;
    for (auto& entry : currentTerms) entry.second = 0.0;
    powerTerms.emplace("Domain: GeneratedPower", 0.0);
    powerTerms.emplace("Domain: Recombination", 0.0);
  }
  deltanAvg = 0.0;
  qfpSplitAvg = 0.0;
  qfpSplitMax = 0.0;
  recombinationAvg = 0.0;
  recombinationCurrent = 0.0;
  electronSheetConductance = 0.0;
  holeSheetConductance = 0.0;
  generationCurrent = 0.0;
  bool trapWarning = false;

  DetailedFDClass fd(detailed);
  fd.withDerivatives = false;
  fd.transientNodes = &m.transientNodes;
  const bool ionsSolved = fd.solveIons && m.transient;
  DetailedSolutionView view;
  DM composite =
      detailedContext != nullptr && detailedContext->composite != nullptr ? detailedContext->composite : dm;
  status.Merge(view.Take(composite, solution, {fd.solveCarriers, fd.solvePsi, ionsSolved, fd.solveTraps}, n));
  if (status.hasErrors) return status;
  fd.qfpValues = view.Values(0);
  fd.psiValues = view.Values(1);
  fd.ionValues = view.Values(2);
  fd.trapValues = view.Values(3);
  {
    // The boundary edges report into the mesh's status; only what this evaluation adds counts.
    const int errorsBefore = m.status.nErrors;
    ErrorClass evaluation = fd.UpdateNodeStates();
    if (!evaluation.hasErrors) evaluation.Merge(fd.ComputeEdgeTerms());
    if (!evaluation.hasErrors) evaluation.Merge(fd.ComputeNodeTerms());
    for (std::size_t k = static_cast<std::size_t>(errorsBefore); k < m.status.errors.size(); ++k)
      evaluation.AddError(m.status.errors[k]);
    if (evaluation.hasErrors) {
      status.Merge(evaluation);
      status.Merge(view.Release());
      return status;
    }
    for (const std::string& warning : evaluation.warnings) status.AddWarning(warning);
  }

  // A Poisson-only evaluation carries no current, generation or recombination.
  const bool carriers = fd.solveCarriers;
  const std::vector<double> noCurrent(n + 1, 0.0);
  const std::vector<double>& jn = carriers ? fd.electronFlux : noCurrent;
  const std::vector<double>& jp = carriers ? fd.holeFlux : noCurrent;
  const std::vector<double>& surface = carriers ? fd.surfaceRecombination : noCurrent;
  const double q = kElementaryCharge;
  const double V = m.vintern;
  const std::int32_t frontPolarity = m.topBoundary.type;
  const bool skinMesh = m.meshKind == MeshClass::kDetailedSkin;

  terminalCurrent = carriers ? (frontPolarity == 1 ? 1.0 : -1.0) * (jn[0] + jp[0]) : 0.0;

  double contactPotentialFront = m.topBoundary.contactPotential;
  double innerEnd = 0.0;
  if (frontPolarity == 1) {
    contactPotentialFront = V / 2.0;
    innerEnd = -m.majorityDrop;
    contactPolarityCode = 0;
  } else if (frontPolarity != 0) {
    contactPolarityCode = 3;
  } else {
    contactPotentialFront = -V / 2.0;
    innerEnd = m.majorityDrop;
    contactPolarityCode = 1;
  }
  if (m.currentControlled) contactPotentialFront = m.floatingContactPotential;
  m.topBoundary.contactPotential = contactPotentialFront;

  const SettingsClass* settings = m.settings;
  const std::string frontSkinName = FeatureName(settings, m.topBoundary.skinFeature, "Front");
  const std::string rearSkinName = FeatureName(settings, m.bottomBoundary.skinFeature, "Rear");

  double generated = 0.0;
  double losses = 0.0;
  // Adds a transport loss to the running sum and, with the entries, to its entry and the domain.
  const auto transport = [&](const std::string& name, double value) {
    losses += value;
    if (!writeEntries) return;
    powerTerms[name] += value;
    powerTerms["Domain: CurrentTransport"] += value;
  };

  // Contact and end terms. The loss between the boundary node and its contact is counted for
  // every contact, whatever its transport model: an ideal contact still passes its current
  // through the boundary node's half cell, and leaving that out would leave the balance open.
  const auto isContact = [](const DetailedBoundary& b) {
    return b.type == DetailedBoundary::kHoleContact || b.type == DetailedBoundary::kElectronContact;
  };
  const NodeState& first = m.nodes.front();
  const NodeState& last = m.nodes.back();
  if (carriers && isContact(m.topBoundary)) {
    const double value = 1000.0 * (std::fabs((contactPotentialFront - last.quantities.qfpElectron) * jn[n]) +
                                   std::fabs((contactPotentialFront - last.quantities.qfpHole) * jp[n]));
    transport(writeEntries
                  ? ContactName(settings, m.topBoundary.contactFeature, frontSkinName) + ": CurrentTransport"
                  : std::string(),
              value);
  }
  if (carriers && !skinMesh && isContact(m.bottomBoundary)) {
    const double rearPotential = m.bottomBoundary.type != 0 ? V / 2.0 : -V / 2.0;
    const double value = 1000.0 * (std::fabs((rearPotential - first.quantities.qfpElectron) * jn[0]) +
                                   std::fabs((rearPotential - first.quantities.qfpHole) * jp[0]));
    transport(writeEntries ? ContactName(settings, m.bottomBoundary.contactFeature, rearSkinName) +
                                 ": CurrentTransport"
                           : std::string(),
              value);
  }
  if (carriers && m.bottomBoundary.type == DetailedBoundary::kInnerEnd) {
    const std::string prefix =
        writeEntries ? frontSkinName + ", " + (m.layerName.empty() ? std::string() : m.layerName.front())
                     : std::string();
    transport(prefix + ": ElectronTransport", 1000.0 * std::fabs((innerEnd - fd.qfpValues[0]) * jn[0]));
    transport(prefix + ": HoleTransport", 1000.0 * std::fabs((innerEnd - fd.qfpValues[1]) * jp[0]));
  }

  // Entry prefix of every layer.
  std::vector<std::string> layerPrefix;
  if (writeEntries) {
    for (std::size_t a = 0; a < m.layerName.size(); ++a) {
      const int index = static_cast<int>(a);
      if (index == m.bulkLayerIndex) {
        layerPrefix.push_back(m.layerName[a]);
      } else if (m.bulkLayerIndex >= 0 && index < m.bulkLayerIndex) {
        layerPrefix.push_back(rearSkinName + ", " + m.layerName[a]);
      } else {
        layerPrefix.push_back(frontSkinName + ", " + m.layerName[a]);
      }
    }
  }
  double thickness = m.wx;
  if (!(thickness > 0.0)) {
    thickness = 0.0;
    for (std::size_t j = 0; j < n; ++j) thickness += m.controlWidthX[j];
  }
  if (!(thickness > 0.0)) thickness = 1.0;
  const bool light = settings != nullptr && settings->illumination;
  const double* generation = m.generation.Size() >= n ? m.generation.Data() : nullptr;
  double maxElectronConductivity = -1.0;
  double maxHoleConductivity = -1.0;
  bool haveReference = false;
  double eqElectron = 0.0;
  double eqHole = 0.0;
  double eqIntrinsic = 0.0;

  std::size_t layer = 0;
  for (std::size_t j = 0; j < n; ++j) {
    while (layer + 1 < m.layerLastNode.size() && static_cast<int>(j) > m.layerLastNode[layer]) ++layer;
    const NodeState& node = m.nodes[j];
    const CarrierQuantities& s = node.quantities;
    const RecombinationQuantities& r = node.recombination;
    const double w = m.controlWidthX[j];
    const double split = s.qfpElectron - s.qfpHole;
    static const std::string kNoPrefix;
    const std::string& prefix = layer < layerPrefix.size() ? layerPrefix[layer] : kNoPrefix;
    const auto entry = [&](const char* channel, double power, double current) {
      powerTerms[prefix + channel] += power;
      currentTerms[prefix + channel] += current;
    };

    deltanAvg += w * s.deltan / thickness;
    qfpSplitAvg += w * split / thickness;
    qfpSplitMax = j == 0 ? split : std::max(qfpSplitMax, split);

    if (carriers && light && generation != nullptr) {
      const double g = generation[j];
      generated += split * g * 1000.0;
      if (writeEntries) powerTerms["Domain: GeneratedPower"] += split * g * 1000.0;
      generationCurrent += g;
    }
    if (carriers && j + 1 < n) {
      const CarrierQuantities& next = m.nodes[j + 1].quantities;
      transport(writeEntries ? prefix + ": ElectronTransport" : kNoPrefix,
                1000.0 * (next.qfpElectron - s.qfpElectron) * jn[j + 1]);
      transport(writeEntries ? prefix + ": HoleTransport" : kNoPrefix,
                1000.0 * (next.qfpHole - s.qfpHole) * jp[j + 1]);
    }
    if (carriers) {
      // Recombination: the channels are entries only, the total counts into the balance. The
      // current forms are taken without dividing by the splitting, which is 0 in equilibrium.
      const double perRate = 1000.0 * q * w;
      if (writeEntries) {
        entry(": AugerRecombination", perRate * r.auger * split, perRate * r.auger);
        entry(": RadiativeRecombination", perRate * r.radiative * split, perRate * r.radiative);
        if (perRate * r.simplifiedSrh * split > 0.0)
          entry(": FixedRecombination", perRate * r.simplifiedSrh * split, perRate * r.simplifiedSrh);
        for (std::size_t k = 0; k < r.srh.size(); ++k) {
          if (!(perRate * r.srh[k] * split > 0.0)) continue;
          const std::string name = prefix + ": SRH(" + std::to_string(k + 1) + ")";
          powerTerms[name] += perRate * r.srh[k] * split;
          currentTerms[name] += perRate * r.srh[k];
        }
      }
      const double rate = r.total + std::min(r.generalSrhElectron, r.generalSrhHole);
      const double recombined = perRate * rate * split;
      losses += recombined;
      if (writeEntries) {
        entry(": TotalRecombination", recombined, perRate * rate);
        powerTerms["Domain: Recombination"] += recombined;
        currentTerms["Domain: Recombination"] += perRate * rate;
      }
      recombinationAvg += w * rate / thickness;
      recombinationCurrent += q * w * rate;

      if (writeEntries && !m.trapDynamics && r.occupiedTrapDensity > 0.1 * s.deltan) trapWarning = true;

      const double interface = 1000.0 * split * surface[j];
      losses += interface;
      if (writeEntries && interface > 0.0) {
        entry(": InterfaceRecombination", interface, 1000.0 * surface[j]);
        entry(": TotalRecombination", interface, 1000.0 * surface[j]);
        powerTerms["Domain: Recombination"] += interface;
        currentTerms["Domain: Recombination"] += 1000.0 * surface[j];
      }
      recombinationCurrent += surface[j];
    }

    electronSheetConductance += w * s.electronConductivity;
    holeSheetConductance += w * s.holeConductivity;
    if (s.electronConductivity > maxElectronConductivity) {
      maxElectronConductivity = s.electronConductivity;
      qfpElectronAtMaxConductivity = s.qfpElectron;
    }
    if (s.holeConductivity > maxHoleConductivity) {
      maxHoleConductivity = s.holeConductivity;
      qfpHoleAtMaxConductivity = s.qfpHole;
    }
    if (static_cast<int>(layer) == m.bulkLayerIndex) {
      haveReference = true;
      eqElectron = node.eqElectronConcentration;
      eqHole = node.eqHoleConcentration;
      eqIntrinsic = node.eqIntrinsicDensity;
    }
  }

  // End.
  m.previousVintern = V;
  if (!skinMesh && m.currentControlled)
    m.previousVintern =
        frontPolarity == 1 ? V / 2.0 + m.floatingContactPotential : V / 2.0 - m.floatingContactPotential;
  const double temperature =
      settings != nullptr && settings->temperature > 0.0 ? settings->temperature : first.temperature;
  const double Vt = temperature * kBoltzmannConstant / kElementaryCharge;
  double terminal = 0.0;
  if (!skinMesh) {
    terminal = 1000.0 * m.previousVintern * terminalCurrent;
  } else {
    skinNieff = first.quantities.effectiveIntrinsicDensity;
    lumpedNieff = skinNieff;
    skinElectronCurrent = jn[0];
    skinHoleCurrent = jp[0];
    skinSeff = DefinedQuotient(recombinationCurrent, first.quantities.deltan * q, skinSeff);
    skinQFPsplit = V;
    rsheetElectron = DefinedQuotient(1.0, electronSheetConductance, rsheetElectron);
    rsheetHole = DefinedQuotient(1.0, holeSheetConductance, rsheetHole);
    skinTerminalCurrent = terminalCurrent;
    double recombined = 0.0;
    if (frontPolarity == DetailedBoundary::kNonContacted) {
      recombined = recombinationCurrent;
      skinPolarity = electronSheetConductance > holeSheetConductance ? 0 : 1;
      terminal = -1000.0 * V * skinElectronCurrent;
    } else if (frontPolarity == DetailedBoundary::kElectronContact) {
      const double reference = V / 2.0 - m.majorityDrop;
      majorityPotentialDrop = contactPotentialFront - reference;
      bulkSideDrop = qfpElectronAtMaxConductivity - reference;
      contactSideDrop = contactPotentialFront - qfpElectronAtMaxConductivity;
      bulkSideResistivity = DefinedQuotient(bulkSideDrop, terminalCurrent, bulkSideResistivity);
      contactSideResistivity = DefinedQuotient(contactSideDrop, jn[n], contactSideResistivity);
      skinPolarity = 0;
      recombined = generationCurrent + skinHoleCurrent;
      terminal = 1000.0 * (majorityPotentialDrop * terminalCurrent + V * skinHoleCurrent);
    } else {
      const double reference = m.majorityDrop - V / 2.0;
      majorityPotentialDrop = contactPotentialFront - reference;
      bulkSideDrop = -(qfpHoleAtMaxConductivity - reference);
      contactSideDrop = -(contactPotentialFront - qfpHoleAtMaxConductivity);
      bulkSideResistivity = DefinedQuotient(bulkSideDrop, terminalCurrent, bulkSideResistivity);
      contactSideResistivity = DefinedQuotient(-contactSideDrop, jp[n], contactSideResistivity);
      skinPolarity = 1;
      recombined = generationCurrent - skinElectronCurrent;
      terminal = -1000.0 * (terminalCurrent * majorityPotentialDrop + V * skinElectronCurrent);
    }
    skinRecombinationCurrent = recombined;
    // J0 from one point: undefined at a splitting of 0 V (0/0); expm1 keeps small splittings exact.
    skinJ0 = DefinedQuotient(recombined, std::expm1(V / Vt), skinJ0);
  }

  status.Merge(view.Release());
  if (status.hasErrors) return status;
  if (trapWarning) status.AddWarning(kTrapWarning);
  if (writeEntries) {
    powerTerms["Domain: Balance"] = powerTerms["Domain: GeneratedPower"] -
                                    powerTerms["Domain: Recombination"] -
                                    powerTerms["Domain: CurrentTransport"] + terminal;
  }
  balanceError = RelativeBalanceError(generated, losses, terminal, kDetailedBalanceFloor);
  epsFELA = balanceError;

  // Without a contact the internal voltage is an outcome: the implied voltage of the mean excess
  // density in the bulk layer. A skin has no bulk layer, so its implied voltage stays V.
  if (!m.contacted && haveReference && eqIntrinsic > 0.0) {
    const double product = (deltanAvg + eqElectron) * (deltanAvg + eqHole);
    if (product > 0.0) m.previousVintern = Vt * std::log(product / (eqIntrinsic * eqIntrinsic));
  }
  return status;
}
