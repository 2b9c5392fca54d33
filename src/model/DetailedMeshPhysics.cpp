// Physics of a detailed mesh: one node state per node with its material, doping, recombination,
// trapping and ions, the ion summary, and the transport-layer values and barrier heights of the
// contacts at the two ends.

#include <cmath>
#include <cstddef>
#include <string>

#include "core/SplineClass.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// Fills the node states of a created mesh in one upward pass and then derives the contacts from
// the two end nodes. AssignPhysics builds a layer's depth tables on entering it, evaluates doping,
// defects and ion densities at each node's depth, and hands material and recombination record to
// the node. AssignContact comes last, because it takes thermal voltage, band gap and material from
// the finished end nodes. The tables serve all nodes of a layer, while the layer's doping and
// defect records are overwritten as the pass moves on.
bool IsTable(const ProfileInput& profile) {
  return profile.type == ProfileInput::kXY || profile.type == ProfileInput::kFile;
}

// A doping or defect table: the first sample's value in front of it, and 1 cm-3 (no dopant to
// speak of, but still positive for the logarithms of the statistics) behind its last sample.
double ProfileTableAt(const SplineClass& table, double d) {
  if (d < table.XMin()) return table.YAtMin();
  // The table ends in a step: with samples from 0 to 5e-5 cm, a depth of 6e-5 gives 1.0 even if
  // the last sample is 1e17.
  if (d > table.XMax()) return 1.0;
  return table.EvaluateLinear(d);
}

// A background or ion table: the end values continue beyond both ends.
double ClampedTableAt(const SplineClass& table, double d) {
  if (d < table.XMin()) return table.YAtMin();
  if (d > table.XMax()) return table.YAtMax();
  return table.EvaluateLinear(d);
}

// Reused from layer to layer. A table the present layer does not need may still hold an earlier
// layer's samples, so a layer table is read only under the condition that built it.
struct LayerTables {
  SplineClass active;
  SplineClass total;
  SplineClass acceptor;
  SplineClass donor;
  SplineClass scratch;
};

// The surface states of a "Dit-sigma-general" boundary as one more defect of the boundary
// node's record, spread over the node's control width.
void AddSurfaceDefect(RecombinationSettings& record, const SurfaceSettings& surface, double controlWidth) {
  // An existing general defect keeps its place in the list and has its values replaced by those of
  // the surface. Otherwise a copy of the last defect is appended, so fields not set below carry
  // over from it.
  if (!record.hasGeneralDefect) {
    record.hasExplicitTrapStates = true;
    // A record without defects gets a zero defect that only the surface values fill.
    record.defects.push_back(record.defects.empty() ? SrhDefectSettings() : record.defects.back());
    record.defectCount = static_cast<std::int32_t>(record.defects.size());
    record.generalDefectIndex = record.defectCount - 1;
    record.hasGeneralDefect = true;
  }
  record.type = RecombinationSettings::kIntrinsicPlusSrh;
  SrhDefectSettings& defect = record.defects[static_cast<std::size_t>(record.generalDefectIndex)];
  defect.type = SrhDefectSettings::kSigmaEtNtGeneral;
  // Dit counts states per area; spread over the width it becomes a volume density. 1e11 cm-2 over
  // 1e-7 cm gives 1e18 cm-3.
  defect.Nt = surface.Dit / controlWidth;
  defect.Et_Ei = surface.Et_Ei;
  defect.sigman = surface.sigmanA;
  defect.sigmap = surface.sigmapA;
  defect.vth = surface.vth;
}

// The initial ion density of a layer at background depth d: a constant or a table; any other
// form keeps `value` (the material's).
double InitialIonDensity(const ProfileInput& profile, double d, SplineClass& scratch, double value,
                         ErrorClass& result) {
  if (profile.type == ProfileInput::kConst) return profile.constant;
  if (!IsTable(profile)) return value;
  result.Merge(scratch.Construct(profile.x, profile.y));
  if (result.hasErrors) return value;
  const double density = ClampedTableAt(scratch, d);
  scratch.Clear();
  return density;
}

}  // namespace

// Needs the node positions, faces, control widths and per-layer data in place. Once the states are
// reset, an error ends the pass at once and the nodes not yet reached stay in their default state.
ErrorClass DetailedMeshClass::AssignPhysics() {
  ErrorClass result;
  const std::size_t n = static_cast<std::size_t>(nodeCount);
  if (settings == nullptr || nLayers <= 0 || layerLastNode.size() != static_cast<std::size_t>(nLayers) ||
      n == 0 || x.size() != n || xFace.size() != n + 1 || controlWidthX.size() != n) {
    result.AddError("internal: AssignPhysics needs a created detailed mesh");
    return result;
  }
  currentControlled = false;
  nodes.assign(n, NodeState());
  bothIonsMobile = false;
  meanAnionDensity = 0.0;
  meanCationDensity = 0.0;
  const double thickness = xFace[n];

  LayerTables tables;
  std::size_t layer = 0;
  bool entered = false;
  double ionStart = 0.0;
  double ionEnd = 0.0;
  bool ionRegion = false;
  double anionSum = 0.0;
  double cationSum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // Entering a layer builds its tables.
    while (!entered || static_cast<int>(k) > layerLastNode[layer]) {
      // The loop also steps over layers without nodes, whose last index lies below k. With last
      // nodes 9, 9 and 20, node 10 moves from layer 0 through layer 1 to layer 2.
      if (entered) ++layer;
      entered = true;
      if (layer >= static_cast<std::size_t>(nLayers)) {
        result.AddError("internal: the layers of the detailed mesh end before its last node");
        return result;
      }
      const ProfileInput& active = layerActiveProfile[layer];
      const DopingSettings& doping = layerDoping[layer];
      if (IsTable(active)) {
        result.Merge(tables.active.Construct(active.x, active.y));
        if (result.hasErrors) return result;
      }
      if (layerSeparateActive[layer]) {
        result.Merge(tables.total.Construct(layerDopingProfile[layer].x, layerDopingProfile[layer].y));
        if (result.hasErrors) return result;
      }
      if (doping.hasNAProfile) {
        result.Merge(tables.acceptor.Construct(doping.NAProfile.x, doping.NAProfile.y));
        if (result.hasErrors) return result;
        if (layer > 0) result.Merge(ValidateProfileData(doping.NAProfile, "BackgroundDoping: NAProfile"));
        if (result.hasErrors) return result;
      }
      if (doping.hasNDProfile) {
        result.Merge(tables.donor.Construct(doping.NDProfile.x, doping.NDProfile.y));
        if (result.hasErrors) return result;
        if (layer > 0) result.Merge(ValidateProfileData(doping.NDProfile, "BackgroundDoping: NDProfile"));
        if (result.hasErrors) return result;
      }
    }
    const int L = static_cast<int>(layer);
    const std::size_t firstNode = layer == 0 ? 0 : static_cast<std::size_t>(layerLastNode[layer - 1] + 1);
    // Reference for the depth below. In a layer from 0 to 1e-4 cm, a node at 2e-5 has depth 2e-5
    // from the lower face but 8e-5 from the upper one.
    const double lowerFace = xFace[firstNode];
    NodeState& node = nodes[k];
    const double xk = x[k];

    // Profiles hang from the layer's outer face; rear-skin and bulk layers of a cell are
    // measured from their face towards the rear.
    const double d = L > bulkLayerIndex ? layerThickness[layer] - (xk - lowerFace) : xk - lowerFace;
    double activeAcceptors = 0.0;
    double activeDonors = 0.0;
    double totalAcceptors = 0.0;
    double totalDonors = 0.0;
    const ProfileInput& active = layerActiveProfile[layer];
    if (active.polarity != ProfileInput::kOff) {
      // A separate active profile states the ionized part directly, so the node's ionization is
      // marked as fixed.
      node.fixedIonization = layerSeparateActive[layer];
      double a = 0.0;
      double t = 0.0;
      switch (active.type) {
        case ProfileInput::kXY:
        case ProfileInput::kFile:
          a = ProfileTableAt(tables.active, d);
          t = layerSeparateActive[layer] ? ProfileTableAt(tables.total, d) : a;
          // Samples inside the table can lie below 1 cm-3 as well, so the lower limit is applied
          // again here.
          a = a > 1.0 ? a : 1.0;
          t = t > 1.0 ? t : 1.0;
          break;
        case ProfileInput::kBox:
          // The box excludes its end: at d equal to the depth the doping is already zero, without
          // the lower limit the tables have.
          a = d < active.depth ? active.peak : 0.0;
          t = a;
          break;
        case ProfileInput::kGauss:
          // One depth away from the offset the profile has fallen to 1/e of its peak, so 1e20
          // becomes about 3.7e19.
          a = active.peak *
              std::exp(-(d - active.offset) * (d - active.offset) / (active.depth * active.depth));
          t = a;
          break;
        case ProfileInput::kErfc:
          // At the offset erfc is 1 and gives the peak; in front of it the value rises above the
          // peak, towards twice as much.
          a = active.peak * std::erfc((d - active.offset) / active.depth);
          t = a;
          break;
        default:
          break;
      }
      if (active.polarity == ProfileInput::kPType) {
        activeAcceptors = a;
        totalAcceptors = t;
      } else {
        activeDonors = a;
        totalDonors = t;
      }
    }

    double db = d;
    // Background, defect and ion tables have their own depth axis. A zero origin measures down
    // from the top face. Otherwise the top face itself lies at depth profileOrigin, so an origin
    // of 0.018 and a thickness of 1e-4 put the bottom face at 0.0179.
    if (useProfileOrigin) {
      db = profileOrigin == 0.0 ? thickness - xk : profileOrigin - thickness + xk;
    } else if (meshKind == kDetailedCell && L >= bulkLayerIndex - 1 && L <= bulkLayerIndex + 1) {
      // The bulk layer of a cell and its direct neighbours share one axis from the mesh's bottom
      // face, so a table runs on across their interfaces.
      db = xk;
    }
    DopingSettings& doping = layerDoping[layer];
    // The table value replaces the layer's constant, so the record holds the concentration of the
    // node at hand.
    if (doping.hasNAProfile) doping.NA = ClampedTableAt(tables.acceptor, db);
    if (doping.hasNDProfile) doping.ND = ClampedTableAt(tables.donor, db);
    // The background enters the ionized and the total sums with the same value; only the profile
    // can differ between them.
    node.ionizedAcceptors = activeAcceptors + doping.NA;
    node.ionizedDonors = activeDonors + doping.ND;
    node.acceptors = totalAcceptors + doping.NA;
    node.donors = totalDonors + doping.ND;
    node.mobileIons = layerIons[layer];

    // Must run before the record is chosen below, since the boundary copies and SetMaterial have
    // to see the density at this node's depth.
    for (SrhDefectSettings& defect : layerRecombination[layer].defects) {
      if (!defect.hasNtProfile) continue;
      result.Merge(ValidateProfileData(defect.NtProfile, "SRH: NtProfile"));
      if (result.hasErrors) return result;
      // A constant profile has a single sample at 0, behind which the table rule would give 1.
      if (defect.NtProfile.type == ProfileInput::kConst) {
        defect.Nt = defect.NtProfile.constant;
        continue;
      }
      result.Merge(tables.scratch.Construct(defect.NtProfile.x, defect.NtProfile.y));
      if (result.hasErrors) return result;
      defect.Nt = ProfileTableAt(tables.scratch, db);
      tables.scratch.Clear();
    }

    const RecombinationSettings* record = &layerRecombination[layer];
    // The surface states go into a copy of the layer's record, which keeps them out of the layer's
    // other nodes. The bottom test comes first, so a column of a single node takes the bottom
    // surface's states.
    if (k == 0 && bottomBoundary.surface.recombinationModel == SurfaceSettings::kDitSigmaGeneral) {
      bottomDefectRecombination = layerRecombination[layer];
      AddSurfaceDefect(bottomDefectRecombination, bottomBoundary.surface, controlWidthX[k]);
      record = &bottomDefectRecombination;
    } else if (k + 1 == n && topBoundary.surface.recombinationModel == SurfaceSettings::kDitSigmaGeneral) {
      topDefectRecombination = layerRecombination[layer];
      AddSurfaceDefect(topDefectRecombination, topBoundary.surface, controlWidthX[k]);
      record = &topDefectRecombination;
    }
    result.Merge(node.SetMaterial(layerMaterial[layer], NodeState::kDriftDiffusion, record,
                                  &layerTrapping[layer], settings));
    if (result.hasErrors) return result;

    if (layerIons[layer]) {
      if (node.material->mobileAnions && node.material->mobileCations) bothIonsMobile = true;
      // The region reaches from the lower face of the first ion node to the upper face of the
      // latest one, which presumes that the ion nodes are adjacent.
      if (!ionRegion) ionStart = xFace[k];
      ionRegion = true;
      ionEnd = xFace[k + 1];
      node.anionBackground =
          InitialIonDensity(layerAnionInitial[layer], db, tables.scratch, node.material->N0Anion, result);
      if (result.hasErrors) return result;
      node.cationBackground =
          InitialIonDensity(layerCationInitial[layer], db, tables.scratch, node.material->N0Cation, result);
      if (result.hasErrors) return result;
      anionSum += controlWidthX[k] * node.anionBackground;
      cationSum += controlWidthX[k] * node.cationBackground;
    }
  }

  if (ionRegion) {
    ionLayerThickness = ionEnd - ionStart;
    // Weighted by control width: widths 1e-5 and 3e-5 cm with densities 1e18 and 2e18 sum to 7e13
    // cm-2, and over 4e-5 cm the mean is 1.75e18 cm-3.
    meanAnionDensity = anionSum / ionLayerThickness;
    meanCationDensity = cationSum / ionLayerThickness;
    for (NodeState& node : nodes) {
      if (!node.mobileIons && !node.fixedIons) continue;
      // All ion nodes get the same mean here, whereas their backgrounds keep the dependence on
      // depth.
      node.N0Anion = meanAnionDensity;
      node.N0Cation = meanCationDensity;
    }
  }

  // Set for contacts without a barrier too, because the geometry export reports this value for
  // both sides.
  topBoundary.surface.thermalVoltage = nodes[n - 1].thermalVoltage;
  bottomBoundary.surface.thermalVoltage = nodes[0].thermalVoltage;
  // The comparison relies on the order of the model values: kBarrier and those after it need the
  // contact data.
  if (topBoundary.surface.currentTransportModel >= SurfaceSettings::kBarrier) {
    result.Merge(AssignContact(topBoundary, nodes[n - 1], 0.5 * controlWidthX[n - 1]));
    if (result.hasErrors) return result;
  }
  if (bottomBoundary.surface.currentTransportModel >= SurfaceSettings::kBarrier) {
    result.Merge(AssignContact(bottomBoundary, nodes[0], 0.5 * controlWidthX[0]));
    if (result.hasErrors) return result;
  }

  // Starting from the previous point's solution does not carry over with tunnel contacts.
  if (settings->tunnelContact && meshKind == kDetailedCell) settings->initPrevious = false;
  if (checkIonModel && settings->ionModelType != SolverSettings::kIonsOff && !ionTransport) {
    result.AddError("ion transport enabled in solver settings, but not in any material layer");
  }
  return result;
}

// Writes to the boundary only, and needs a node that already has its material and thermal voltage.
// Boundaries that are neither electron nor hole contacts keep their barrier heights.
ErrorClass DetailedMeshClass::AssignContact(DetailedBoundary& boundary, const NodeState& node,
                                            double halfWidth) const {
  ErrorClass result;
  const double vt = node.thermalVoltage;
  const double chi = node.material->electronAffinity;
  const double gap = node.bandGap;
  const double eps = node.material->relativePermittivity;
  SurfaceSettings& surface = boundary.surface;
  TransportLayerSettings& layer = surface.transportLayer;
  // Both values depend on temperature through vt, so they are derived from the node: with vt =
  // 0.025 V a fermiLevel of 4 becomes an offset of 0.1 V.
  layer.debyeLength = std::sqrt(vt) * layer.debyeFactor;
  layer.fermiOffset = vt * layer.fermiLevel;

  if (surface.hasTransportLayer) {
    // Charge in the transport layer's space-charge region for a band bending psi (the
    // one-dimensional Poisson-Boltzmann solution), tabulated as the potential drop over the
    // field value the boundary node sees.
    double a = (layer.bandGap / 2.0 - layer.fermiOffset) / vt;
    // The sign mirrors the space charge between the two contact types. A layer gap of 1.1, an
    // offset of 0.1 and vt = 0.025 give a = 18 for a hole contact and -18 otherwise.
    if (boundary.type != DetailedBoundary::kHoleContact) a = -a;
    std::vector<double> field(100, 0.0);
    std::vector<double> drop(100, 0.0);
    for (std::size_t k = 0; k < 100; ++k) {
      // A hundred samples from -0.7 to 0.7 V. Zero itself is not hit: samples 49 and 50 lie at
      // about -0.007 and 0.007 V.
      const double psi = static_cast<double>(k) * 0.01414141414141414 - 0.7;
      const double u = psi / vt;
      // The expression and its slope vanish at psi = 0, its minimum. Rounding can push it slightly
      // below zero there, which the clamp in front of the square root catches.
      const double radicand = std::cosh(u + a) / std::cosh(a) - std::tanh(a) * u - 1.0;
      // The root loses the direction of the bending. With the sign restored the field rises
      // steadily with psi, so each field value belongs to one drop.
      const double sign = psi < 0.0 ? -1.0 : 1.0;
      const double s =
          sign * std::sqrt(2.0) * (vt / layer.debyeLength) * std::sqrt(radicand > 0.0 ? radicand : 0.0);
      // The permittivity ratio carries the layer's field over to the node's side by continuity of
      // the displacement; the second term is the drop psi over the half width.
      field[k] = (layer.relPermittivity / eps) * s + psi / halfWidth;
      drop[k] = psi;
    }
    result.Merge(ConstructSpline(boundary.chargeTable, field, drop));
    if (result.hasErrors) return result;
  }

  if (boundary.type == DetailedBoundary::kElectronContact) {
    switch (surface.barrierHeightType) {
      case SurfaceSettings::kBarrierFromWorkFunction:
        // A work function of 4.3 and an affinity of 4.05 give an electron barrier of 0.25; with a
        // gap of 1.12 the hole barrier below becomes 0.87.
        boundary.electronBarrier = boundary.workFunction - chi;
        break;
      case SurfaceSettings::kBarrierFromTransportLayer:
        boundary.electronBarrier = layer.electronAffinity - chi;
        break;
      default:
        boundary.electronBarrier = surface.barrierHeightUser;
        break;
    }
    boundary.holeBarrier = gap - boundary.electronBarrier;
  } else if (boundary.type == DetailedBoundary::kHoleContact) {
    switch (surface.barrierHeightType) {
      case SurfaceSettings::kBarrierFromWorkFunction:
        // The hole barrier is counted from the valence band: work function 5.0, affinity 4.05 and
        // gap 1.12 give 0.17, which leaves 0.95 for electrons.
        boundary.holeBarrier = gap - (boundary.workFunction - chi);
        break;
      case SurfaceSettings::kBarrierFromTransportLayer:
        // Distance between the two valence band edges, each being affinity plus gap. It turns
        // negative when the transport layer's edge lies deeper, and is not limited.
        boundary.holeBarrier = chi + gap - (layer.bandGap + layer.electronAffinity);
        break;
      default:
        boundary.holeBarrier = surface.barrierHeightUser;
        break;
    }
    boundary.electronBarrier = gap - boundary.holeBarrier;
  }
  return result;
}
