// The source terms of the quasi-neutral bulk stencil: generation, the recombination of the skins
// at their planes or at the bulk node next to them, and the volume recombination.

#include <algorithm>
#include <cmath>

#include "core/PhysicalConstants.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

// Coupling conductances (S/cm2) at or above which the skin-to-bulk junction is ideal.
constexpr double kIdealCoupling = 1e20;
// Returned by SubsurfaceRecombination when it does nothing.
constexpr double kNoSubsurfaceTerm = 1e20;

// Decides which node carries the skin's recombination: true sends it to SurfaceRecombination at
// the skin node, false to SubsurfaceRecombination at the bulk node beside it. Both conductances
// must reach the limit. ApplySkinCoupling sets the minority one to 1e30, so there a finite
// majority conductance alone makes the junction non-ideal, unless hasEdgeJ02 overrides it.
bool IdealJunction(const BoundaryElement& element) {
  return (element.couplingConductanceA >= kIdealCoupling && element.couplingConductanceB >= kIdealCoupling) ||
         element.hasEdgeJ02;
}

bool IsJ0Model(int model) {
  return model == SurfaceRecombinationSettings::kJ0 || model == SurfaceRecombinationSettings::kJ0OfV;
}

bool IsSeffModel(int model) {
  return model == SurfaceRecombinationSettings::kSeff || model == SurfaceRecombinationSettings::kSeffOfDeltan;
}

}  // namespace

// Sets model and puts the unknowns of node (ix, iy, iz) into the shared bulkNode.
// ComputeSourceTerms reads model, so this has to run before it.
void StencilClass::LoadNodeSolution() {
  if (mesh == nullptr) return;
  BulkMeshClass& m = *mesh;
  model = m.electricalModel == MeshClass::kOhmicModel ? 0 : 1;
  double phiN = 0.0;
  double phiP = 0.0;
  ReadUnknowns(ix, iy, iz, phiN, phiP);
  NodeState& node = m.bulkNode;
  node.quantities.qfpElectron = phiN;
  // The ohmic model has one potential only, held in qfpElectron; the hole entry is not written
  // here.
  if (model != 0) node.quantities.qfpHole = phiP;
  // A node inside a groove of the rear or front skin is not part of the device.
  const auto ux = static_cast<std::size_t>(ix);
  const bool hasRearPlane = m.rear.hasSkinNode && m.rear.plane.Rows() > 0;
  const bool hasFrontPlane = m.front.hasSkinNode && m.front.plane.Rows() > 0;
  // The plane is indexed only after its Rows() check has passed, so the order of the conditions
  // matters. Depth counts from x = 0 at the rear and from x = wx at the front: with wx = 0.02 and
  // x = 0.0195, a front groove 0.001 deep contains the node, since 0.0005 < 0.001.
  const bool inRearGroove =
      hasRearPlane && m.rear.plane[iz][iy].groove && m.rear.plane[iz][iy].grooveDepth > m.x[ux];
  const bool inFrontGroove =
      hasFrontPlane && m.front.plane[iz][iy].groove && m.front.plane[iz][iy].grooveDepth > m.wx - m.x[ux];
  if (inRearGroove || inFrontGroove) {
    node.quantities.qfpElectron = 0.0;
    node.quantities.qfpHole = 0.0;
  }
}

// Diode current of one element at the given splitting, in A: a J0 term if the model is a J0 one,
// plus the j02 term whenever j02 is not zero. For a Seff model only the j02 term can appear, and
// the caller adds the velocity term. dBySplitting is filled even when no Jacobian is wanted; dByJ0
// may be null.
double StencilClass::JunctionRecombination(const BoundaryElement& element, double area, double splitting,
                                           double& dBySplitting, double* dByJ0) const {
  dBySplitting = 0.0;
  if (dByJ0 != nullptr) *dByJ0 = 0.0;
  const BulkMeshClass& m = *mesh;
  const NodeState& node = m.bulkNode;
  const double vt = node.thermalVoltage;
  const bool j0Model = IsJ0Model(element.recombinationModel);
  // The J0 inputs of a lumped skin refer to an intrinsic density of their own.
  double nieffScale = 1.0;
  const int nieffType = m.settings != nullptr ? m.settings->skinJ0nieffType : 0;
  // The ratio is taken only with a positive reference, which avoids a division by zero. Example: a
  // node density of 9e9 against nieffSquared = 1e20 gives 8.1e19 / 1e20 = 0.81.
  if ((nieffType == 1 || nieffType == 2) && element.skinModel == 0 && m.nieffSquared > 0.0)
    nieffScale = node.eqIntrinsicDensity * node.eqIntrinsicDensity / m.nieffSquared;
  double current = 0.0;
  if (j0Model) {
    double j0 = element.j0;
    double dJ0 = 0.0;
    // With a table, J0 itself depends on the splitting and adds its own slope to dBySplitting.
    // Without one, the fixed j0 of the element is used and dJ0 stays 0.
    if (element.recombinationModel == SurfaceRecombinationSettings::kJ0OfV && element.j0vTable != nullptr) {
      j0 = element.j0vTable->Evaluate(splitting);
      dJ0 = element.j0vTable->EvaluateDerivative(splitting);
    }
    j0 *= nieffScale;
    dJ0 *= nieffScale;
    // d(effective j0) / d(element's j0): the scale, and the continuation's ramp.
    double byElementJ0 =
        element.recombinationModel == SurfaceRecombinationSettings::kJ0OfV ? 0.0 : nieffScale;
    if (m.continuation) {
      // Small saturation currents stay; large ones ramp from the floor.
      const double floor = std::min(m.continuationFloor, j0);
      if (floor < j0) {
        dJ0 *= m.continuationLambda;
        byElementJ0 *= m.continuationLambda;
      } else {
        byElementJ0 = 0.0;
      }
      // At lambda = 1 the full J0 is back, at lambda = 0 only the floor is left. Example: j0 =
      // 1e-13, floor = 1e-15 and lambda = 0.5 give 9.9e-14 * 0.5 + 1e-15 = 5.05e-14.
      j0 = (j0 - floor) * m.continuationLambda + floor;
    }
    // expm1 keeps its precision at small splittings, where exp(x) - 1 would cancel, and gives
    // exactly zero current at zero splitting.
    const double e = std::expm1(splitting / vt);
    current = area * j0 * e;
    // area * j0 + current equals area * j0 * exp(splitting / vt), so the exponential is not
    // computed again. At zero splitting the slope is area * j0 / vt, not zero. The last term is
    // the product rule for a J0 that varies with the splitting.
    dBySplitting = (area * j0 + current) / vt + area * dJ0 * e;
    if (dByJ0 != nullptr) *dByJ0 = area * e * byElementJ0;
  }
  // Second diode.
  if (element.j02 != 0.0) {
    double j02 = element.j02;
    if (m.continuation) j02 *= m.continuationLambda;
    if (j0Model) j02 *= nieffScale;
    // edgeIdeality stretches the thermal voltage of this diode, so both its exponent and its slope
    // have to use n2vt instead of vt.
    const double n2vt = vt * element.edgeIdeality;
    const double second = area * j02 * std::expm1(splitting / n2vt);
    current += second;
    dBySplitting += (area * j02 + second) / n2vt;
  }
  return current;
}

// Returns the surface recombination velocity at excess density deltan and, in dByDeltan, its
// slope. The slope stays 0 for a constant seff, and also when the spline has not been built, in
// which case element.seff is used.
double StencilClass::SurfaceVelocity(const BoundaryElement& element, double deltan, double& dByDeltan) const {
  dByDeltan = 0.0;
  double seff = element.seff;
  if (element.recombinationModel == SurfaceRecombinationSettings::kSeffOfDeltan &&
      element.seffDeltanSettings != nullptr && element.seffDeltanSettings->seffDeltanSpline.Built()) {
    seff = element.seffDeltanSettings->seffDeltanSpline.Evaluate(deltan);
    dByDeltan = element.seffDeltanSettings->seffDeltanSpline.EvaluateDerivative(deltan);
  }
  const BulkMeshClass& m = *mesh;
  const double limit = m.continuationLimit;
  if (m.continuation && seff > limit) {
    // L + (sqrt(S - L) lambda)^2: large velocities ramp from the limit.
    const double root = std::sqrt(seff - limit) * m.continuationLambda;
    // Example: limit 100, seff 10100 and lambda 0.5 give root = 100 * 0.5 = 50 and seff = 100 +
    // 2500 = 2600. The excess over the limit thus scales with lambda squared, and the slope below
    // takes the same factor.
    seff = limit + root * root;
    dByDeltan *= m.continuationLambda * m.continuationLambda;
  }
  return seff;
}

// Adds the Jacobian part that arises because J0 or the collection efficiency of a skin depends on
// the potentials of both the skin node and the bulk node. d holds the derivatives by the skin's
// phiN and phiP, then the bulk's; byValue is the derivative of the recombination current by the
// quantity d describes. atSkinNode tells which of the two nodes is being evaluated, and face leads
// from it to the other.
void StencilClass::AddSkinSlopeTerms(const BoundaryElement& element, const std::array<double, 4>& d,
                                     double byValue, bool atSkinNode, int face) {
  // A negative face marks a side without a partner node along X; it must be rejected before
  // NeighbourSlot turns it into an array index.
  if (element.skinModel != 1 || byValue == 0.0 || face < 0) return;
  const double ownN = d[atSkinNode ? kJ0BySkinElectron : kJ0ByBulkElectron];
  const double ownP = d[atSkinNode ? kJ0BySkinHole : kJ0ByBulkHole];
  const double otherN = d[atSkinNode ? kJ0ByBulkElectron : kJ0BySkinElectron];
  const double otherP = d[atSkinNode ? kJ0ByBulkHole : kJ0BySkinHole];
  const auto slot = static_cast<std::size_t>(NeighbourSlot(face));
  dSurfaceByElectron += byValue * ownN;
  dSurfaceByHole += byValue * ownP;
  // Recombination is subtracted from the source, so each derivative enters the source with the
  // opposite sign to the surface term. The neighbour's share goes only into the source, as the
  // surface current keeps derivatives by the node's own potentials alone.
  dSourceByElectron -= byValue * ownN;
  dSourceByHole -= byValue * ownP;
  dSourceByNeighbourElectron[slot] -= byValue * otherN;
  dSourceByNeighbourHole[slot] -= byValue * otherP;
}

// Terms of one element at its skin node. The recombination current is taken here only for an ideal
// junction; otherwise the bulk node takes it in SubsurfaceRecombination. The loss of uncollected
// generation is booked here in both cases.
void StencilClass::SurfaceRecombination(const BoundaryElement& element, double area, int inwardFace) {
  if (mesh == nullptr) return;
  BulkMeshClass& m = *mesh;
  NodeState& node = m.bulkNode;
  if (IdealJunction(element)) {
    const double phiN = centre.qfpElectron;
    const double phiP = centre.qfpHole;
    double dBySplitting = 0.0;
    double byJ0 = 0.0;
    // For a Seff model this returns just the j02 part and leaves byJ0 at 0, so the later call for
    // the J0 slopes has no effect.
    double current = JunctionRecombination(element, area, phiN - phiP, dBySplitting, &byJ0);
    double byN = dBySplitting;
    double byP = -dBySplitting;
    if (IsSeffModel(element.recombinationModel)) {
      // The node state at the node's own potentials gives the excess density.
      node.quantities.qfpElectron = phiN;
      node.quantities.qfpHole = phiP;
      node.computeDerivatives = computeJacobian;
      const ErrorClass statistics = node.UpdateCarrierStatistics();
      m.status.Merge(statistics);
      if (statistics.hasErrors) return;
      const double deltan = node.quantities.deltan;
      double dSeff = 0.0;
      const double seff = SurfaceVelocity(element, deltan, dSeff);
      current += seff * deltan * area * kElementaryCharge;
      if (computeJacobian) {
        // Product rule for seff(deltan) * deltan. The chain to phiN and phiP then goes through the
        // derivatives of deltan, which exist only because computeDerivatives was set before the
        // statistics update.
        const double byDeltan = (seff + dSeff * deltan) * area * kElementaryCharge;
        byN += byDeltan * node.quantityDerivatives[NodeState::kByQfpElectron].deltan;
        byP += byDeltan * node.quantityDerivatives[NodeState::kByQfpHole].deltan;
      }
    }
    surfaceRecombinationCurrent += current;
    totalRecombinationCurrent += current;
    source -= current;
    if (computeJacobian) {
      dSurfaceByElectron += byN;
      dSurfaceByHole += byP;
      dSourceByElectron -= byN;
      dSourceByHole -= byP;
      AddSkinSlopeTerms(element, element.j0Derivatives, byJ0, true, inwardFace);
    }
  }
  // The part of the skin's generation that its collection efficiency does not collect.
  if (m.settings != nullptr && m.settings->illumination && !m.generation.Empty()) {
    // The source already holds the node's full generation, so only the lost share is taken off.
    // With an efficiency of 0.9 and 10 mA generated, 1 mA is lost and 9 mA stay. The derivative of
    // this loss by the efficiency is minus the generation, which is the factor passed on below.
    const double lost = (1.0 - element.collectionEfficiency) * m.generation[iz][iy][ix];
    surfaceRecombinationCurrent += lost;
    source -= lost;
    if (computeJacobian)
      AddSkinSlopeTerms(element, element.ceDerivatives, -m.generation[iz][iy][ix], true, inwardFace);
  }
}

// Recombination of a non-ideal skin, booked at the bulk node next to it. The potentials are
// extrapolated from the node to its cell face, the current is evaluated there, and its derivatives
// are chained back to the centre and the neighbour across the face. flux, conductance[0] and
// centre must already belong to this node. bulkNode is left in the surface state, so the caller
// has to restore its potentials.
double StencilClass::SubsurfaceRecombination(const BoundaryElement& element, double area, int face,
                                             double twoGn, double twoGp, double sign, double distance) {
  if (mesh == nullptr) return kNoSubsurfaceTerm;
  // SurfaceRecombination has already counted an ideal element at the skin node; going on here
  // would count it twice.
  if (IdealJunction(element)) return kNoSubsurfaceTerm;
  const int kind = element.recombinationModel;
  if (kind < SurfaceRecombinationSettings::kJ0 || kind > SurfaceRecombinationSettings::kSeffOfDeltan)
    return kNoSubsurfaceTerm;
  BulkMeshClass& m = *mesh;
  NodeState& node = m.bulkNode;
  const FaceTerm& f = flux[static_cast<std::size_t>(face)];
  // Faces come in pairs per axis, so halving the face index gives the axis: 0 and 1 are X, 2 and 3
  // are Y, 4 and 5 are Z.
  const auto axis = static_cast<std::size_t>(face / 2);
  const NodeConductance& g = conductance[0];
  const std::size_t slot = static_cast<std::size_t>(NeighbourSlot(face));

  // Surface potentials through half the node's cell, phi_s = phi + s F / 2G, and their
  // derivatives by the centre's (C) and the neighbour's (N) potentials.
  struct Extrapolated {
    double value = 0.0;
    double byCentreN = 0.0;
    double byCentreP = 0.0;
    double byNeighbourN = 0.0;
    double byNeighbourP = 0.0;
  };
  const auto extrapolate = [&](double phi, double current, double twoG, double dTwoGByN, double dTwoGByP,
                               double dFByCentreN, double dFByCentreP, double dFByNeighbourN,
                               double dFByNeighbourP, bool holes) {
    Extrapolated e;
    e.value = phi;
    if (holes)
      e.byCentreP = 1.0;
    else
      e.byCentreN = 1.0;
    // Without a conductance there is no finite drop to compute, so the surface takes the node's
    // own potential, with slope 1 by it and none by the neighbour.
    if (!(twoG > 0.0)) return e;
    // The conductances span the full control width, so half the cell conducts twice as well.
    // Example: a current of 0.02 A through 2G = 10 S shifts the potential by 2 mV, with the
    // direction given by sign.
    e.value += sign * current / twoG;
    const double q = sign / twoG;
    const double r = sign * current / (twoG * twoG);
    // Quotient rule for sign * F / 2G: q carries the change of the current, r that of the
    // conductance. The += keeps the 1 set above for the carrier's own potential.
    e.byCentreN += q * dFByCentreN - r * dTwoGByN;
    e.byCentreP += q * dFByCentreP - r * dTwoGByP;
    e.byNeighbourN = q * dFByNeighbourN;
    e.byNeighbourP = q * dFByNeighbourP;
    return e;
  };
  const Extrapolated sn =
      extrapolate(centre.qfpElectron, f.electron, twoGn, 2.0 * g.dElectronByElectron[axis],
                  2.0 * g.dElectronByHole[axis], f.dElectronByCentreElectron, f.dElectronByCentreHole,
                  f.dElectronByNeighbourElectron, f.dElectronByNeighbourHole, false);
  const Extrapolated sp = extrapolate(centre.qfpHole, f.hole, twoGp, 2.0 * g.dHoleByElectron[axis],
                                      2.0 * g.dHoleByHole[axis], f.dHoleByCentreElectron, f.dHoleByCentreHole,
                                      f.dHoleByNeighbourElectron, f.dHoleByNeighbourHole, true);
  node.quantities.qfpElectron = sn.value;
  node.quantities.qfpHole = sp.value;

  // The current and its derivatives by the two surface potentials.
  double byN = 0.0;
  double byP = 0.0;
  double current = 0.0;
  double byJ0 = 0.0;
  if (IsJ0Model(kind)) {
    double dBySplitting = 0.0;
    current = JunctionRecombination(element, area, sn.value - sp.value, dBySplitting, &byJ0);
    byN = dBySplitting;
    byP = -dBySplitting;
  } else {
    node.computeDerivatives = computeJacobian;
    const ErrorClass statistics = node.UpdateCarrierStatistics();
    m.status.Merge(statistics);
    // The callers see the error in the mesh's status; the half-evaluated node gives no term.
    if (statistics.hasErrors) return kNoSubsurfaceTerm;
    // Follows the statistics update so that the diffusivity below refers to the carriers at the
    // surface potentials, not to those at the node centre.
    node.UpdateMobilities();
    const CarrierQuantities& q = node.quantities;
    const CarrierQuantities& qn = node.quantityDerivatives[NodeState::kByQfpElectron];
    const CarrierQuantities& qp = node.quantityDerivatives[NodeState::kByQfpHole];
    const double vt = node.thermalVoltage;
    // Diffusion of the minority carriers over the distance to the surface, in series with the
    // surface itself.
    const bool nType = node.eqElectronConcentration > node.eqHoleConcentration;
    // Einstein relation, D = mobility * vt. The minority carrier is chosen by the equilibrium
    // concentrations, so the choice does not flip at high injection.
    const double diffusivity = (nType ? q.holeMobility : q.electronMobility) * vt;
    const double dDByN = (nType ? qn.holeMobility : qn.electronMobility) * vt;
    const double dDByP = (nType ? qp.holeMobility : qp.electronMobility) * vt;
    double dSeff = 0.0;
    const double seff = SurfaceVelocity(element, q.deltan, dSeff);
    // Both values are divisors below. With a zero velocity or diffusivity the current and its
    // derivatives stay 0.
    if (seff > 0.0 && diffusivity > 0.0) {
      // The two resistances add up, so the slower step limits. Example: distance 1e-3 cm and D =
      // 10 cm2/s give 1e-4 s/cm; with seff = 1e4 cm/s, another 1e-4 s/cm, the effective velocity
      // is 5000 cm/s.
      const double velocity = 1.0 / (distance / diffusivity + 1.0 / seff);
      current = velocity * q.deltan * area * kElementaryCharge;
      if (computeJacobian) {
        // dS'/dD = S'^2 d/D^2, dS'/dSeff = S'^2/Seff^2.
        const double byD = velocity * velocity * distance / (diffusivity * diffusivity);
        const double bySeff = velocity * velocity / (seff * seff);
        const double dVelocityByN = byD * dDByN + bySeff * dSeff * qn.deltan;
        const double dVelocityByP = byD * dDByP + bySeff * dSeff * qp.deltan;
        byN = (velocity * qn.deltan + dVelocityByN * q.deltan) * area * kElementaryCharge;
        byP = (velocity * qp.deltan + dVelocityByP * q.deltan) * area * kElementaryCharge;
      }
    }
  }
  surfaceRecombinationCurrent += current;
  totalRecombinationCurrent += current;
  source -= current;
  if (computeJacobian) {
    // Each surface potential can depend on both centre potentials, because flux and conductance
    // may do so; hence the two products in each sum.
    const double byCentreN = byN * sn.byCentreN + byP * sp.byCentreN;
    const double byCentreP = byN * sn.byCentreP + byP * sp.byCentreP;
    dSurfaceByElectron += byCentreN;
    dSurfaceByHole += byCentreP;
    dSourceByElectron -= byCentreN;
    dSourceByHole -= byCentreP;
    dSourceByNeighbourElectron[slot] -= byN * sn.byNeighbourN + byP * sp.byNeighbourN;
    dSourceByNeighbourHole[slot] -= byN * sn.byNeighbourP + byP * sp.byNeighbourP;
    // Here the evaluated node is the bulk node, so the bulk entries of j0Derivatives are its own
    // and the skin entries go to the neighbour. In the Seff branch byJ0 is 0 and the call adds
    // nothing.
    AddSkinSlopeTerms(element, element.j0Derivatives, byJ0, false, face);
  }
  return current;
}

// Builds the net source of the current node, generation minus recombination, and its derivatives.
// Metal nodes get none, skin nodes get surface terms, and other nodes get the non-ideal skins
// beside them plus the volume term. Everything is cleared first, so an early return leaves no
// values of the previous node behind.
void StencilClass::ComputeSourceTerms() {
  source = 0.0;
  dSourceByElectron = 0.0;
  dSourceByHole = 0.0;
  dSourceByNeighbourElectron.fill(0.0);
  dSourceByNeighbourHole.fill(0.0);
  surfaceRecombinationCurrent = 0.0;
  volumeRecombinationCurrent = 0.0;
  totalRecombinationCurrent = 0.0;
  dSurfaceByElectron = 0.0;
  dSurfaceByHole = 0.0;
  dVolumeByElectron = 0.0;
  dVolumeByHole = 0.0;
  if (mesh == nullptr || model == 0) return;
  BulkMeshClass& m = *mesh;
  const auto ux = static_cast<std::size_t>(ix);
  const auto uy = static_cast<std::size_t>(iy);
  const auto uz = static_cast<std::size_t>(iz);
  const bool illuminated = m.settings != nullptr && m.settings->illumination && !m.generation.Empty();
  if (illuminated) source = m.generation[iz][iy][ix];

  // Metal nodes carry no source: their generation is dropped.
  const bool rearMetal = m.rear.hasMetalNode;
  const bool frontMetal = m.front.hasMetalNode;
  if ((rearMetal && ix == 0) || (frontMetal && ix == m.nx - 1)) {
    source = 0.0;
    m.outerLayerTieOff = true;
    return;
  }

  // A metal layer occupies the outermost node and moves the skin plane one node inwards. With nx =
  // 50 and metal on both sides the planes are nodes 1 and 48, and the bulk nodes next to them 2
  // and 47.
  const int rearPlaneX = rearMetal ? 1 : 0;
  const int frontPlaneX = m.nx - 1 - (frontMetal ? 1 : 0);
  // Sides in the order front, rear, east (Y+), west (Y-), north (Z+), south (Z-).
  struct Side {
    int code;
    const SideInfo& info;
    bool onPlane;
    bool nextToPlane;
    double area;
    int face;
    std::size_t axis;
    double distance;
  };
  // Distance from the node to its control-volume face on each side, the diffusion path used in
  // SubsurfaceRecombination. It is 0 where the index has no such face.
  const double distanceFront = ix + 1 < static_cast<int>(m.xFace.size()) ? m.xFace[ux + 1] - m.x[ux] : 0.0;
  const double distanceRear = ux < m.xFace.size() ? m.x[ux] - m.xFace[ux] : 0.0;
  const double distanceEast = uy + 1 < m.yFace.size() ? m.yFace[uy + 1] - m.y[uy] : 0.0;
  const double distanceWest = uy < m.yFace.size() && uy < m.y.size() ? m.y[uy] - m.yFace[uy] : 0.0;
  const double distanceNorth = uz + 1 < m.zFace.size() ? m.zFace[uz + 1] - m.z[uz] : 0.0;
  const double distanceSouth = uz < m.zFace.size() && uz < m.z.size() ? m.z[uz] - m.zFace[uz] : 0.0;
  const Side sides[6] = {
      {0, m.front, ix == frontPlaneX, ix == frontPlaneX - 1, areaX, kFaceXPlus, 0, distanceFront},
      {1, m.rear, ix == rearPlaneX, ix == rearPlaneX + 1, areaX, kFaceXMinus, 0, distanceRear},
      {2, m.east, iy == m.ny - 1, iy == m.ny - 2, areaY, kFaceYPlus, 1, distanceEast},
      {3, m.west, iy == 0, iy == 1, areaY, kFaceYMinus, 1, distanceWest},
      {4, m.north, iz == m.nz - 1, iz == m.nz - 2, areaZ, kFaceZPlus, 2, distanceNorth},
      {5, m.south, iz == 0, iz == 1, areaZ, kFaceZMinus, 2, distanceSouth},
  };
  const bool skinNode = onPlane;
  if (skinNode) {
    // Surface terms of the skin node; an edge node gets none.
    if (onEdge) return;
    for (const Side& side : sides) {
      if (!side.info.hasSkinNode || !side.onPlane) continue;
      const BoundaryElement* element = SideElement(side.code, ix, iy, iz);
      // The bulk node below a front or rear skin node lies across the opposite X face.
      const int inward = side.code == 0 ? kFaceXMinus : (side.code == 1 ? kFaceXPlus : -1);
      // Only front and rear sides have an inward face; the others pass -1, which switches off the
      // skin slope terms.
      if (element != nullptr) SurfaceRecombination(*element, side.area * element->areaWeight, inward);
    }
    // Skin nodes end here and therefore get no volume recombination.
    return;
  }

  // The terms of non-ideal skin junctions next to this node. A node state that fails there has put
  // its error into the mesh's status, and the node goes no further.
  const int errorsBefore = m.status.nErrors;
  // A node can lie next to several planes at once and then gets one term for each. Every call
  // extrapolates from centre, not from the state left by the previous side, so the order of the
  // sides does not alter the terms.
  for (const Side& side : sides) {
    if (!side.info.hasSkinNode || !side.nextToPlane) continue;
    const BoundaryElement* element = SideElement(side.code, ix, iy, iz);
    if (element == nullptr) continue;
    (void)SubsurfaceRecombination(*element, side.area * element->areaWeight, side.face,
                                  2.0 * conductance[0].electron[side.axis],
                                  2.0 * conductance[0].hole[side.axis], FaceSign(side.face), side.distance);
  }
  // Error counts are compared because the status belongs to the whole mesh and may already hold
  // errors from before this node.
  if (m.status.nErrors > errorsBefore) return;

  // Volume recombination at the centre's own potentials.
  NodeState& node = m.bulkNode;
  // The side terms may have left bulkNode at surface potentials. Without this reset the volume
  // rate would be evaluated at the surface state.
  node.quantities.qfpElectron = centre.qfpElectron;
  node.quantities.qfpHole = centre.qfpHole;
  node.computeDerivatives = computeJacobian;
  const ErrorClass statistics = node.UpdateCarrierStatistics();
  m.status.Merge(statistics);
  if (statistics.hasErrors) return;
  node.lifetimeSlope = 0.0;
  if (m.bulkRecombination.type == RecombinationSettings::kLifetimeFile) {
    if (node.lifetimeMode == 1 && !m.lifetimeMap.Empty()) {
      node.lifetime = m.lifetimeMap[iz][iy] * 1e-6;  // the map is in microseconds
    } else if (node.lifetimeMode == 2 && !m.electronLifetimeMap.Empty() && !m.holeLifetimeMap.Empty()) {
      node.lifetimeN = m.electronLifetimeMap[iz][iy];
      node.lifetimeP = m.holeLifetimeMap[iz][iy];
    } else if (uz < m.lifetimeCurves.size() && uy < m.lifetimeCurves[uz].size() &&
               m.lifetimeCurves[uz][uy].Built()) {
      const SplineClass& curve = m.lifetimeCurves[uz][uy];
      // Keeps the lookup inside the curve's range: an excess density beyond either end takes the
      // lifetime of that end instead of an extrapolated one.
      const double level = std::clamp(node.quantities.deltan, curve.XMin(), curve.XMax());
      node.lifetime = curve.Evaluate(level);
    }
  }
  // Defects whose density varies with depth take it at this node.
  for (std::size_t k = 0; k < m.defectDensityProfiles.size(); ++k) {
    const std::vector<double>& profile = m.defectDensityProfiles[k];
    if (profile.empty() || ux >= profile.size()) continue;
    // The density goes both to the mesh-wide defect list and to the node's working copy. It must
    // be in place before UpdateRecombination computes the rate.
    if (k < m.bulkRecombination.defects.size()) m.bulkRecombination.defects[k].Nt = profile[ux];
    if (k < node.recombination.defectDensities.size()) node.recombination.defectDensities[k] = profile[ux];
  }
  node.UpdateRecombination();
  // The stored node volume takes precedence; the plain box dx * dy * dz serves only when no
  // volumes are stored.
  const double volume = m.nodeVolume.Empty() ? dx * dy * dz : m.nodeVolume[iz][iy][ix];
  const double rate = node.recombination.total;
  const double current = volume * rate * kElementaryCharge;
  source -= current;
  volumeRecombinationCurrent = current;
  totalRecombinationCurrent += current;
  if (computeJacobian) {
    dVolumeByElectron =
        volume * kElementaryCharge * node.recombinationDerivatives[NodeState::kRateByQfpElectron].total;
    dVolumeByHole =
        volume * kElementaryCharge * node.recombinationDerivatives[NodeState::kRateByQfpHole].total;
    dSourceByElectron -= dVolumeByElectron;
    dSourceByHole -= dVolumeByHole;
  }
}
