// The two ends of the detailed node column: the field and the carrier fluxes on the outer faces
// (contacts, surfaces, the inner end of a skin) and the recombination through surface states.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "model/DetailedMeshClass.h"
#include "model/NodeState.h"

namespace {

// Position 0, 1, 2 stands for u_n, u_p, psi. ResistiveFlux and ComputeSurfaceRecombination both
// loop over it, and ResistiveFlux also uses the position as the slot pair in EdgeDerivatives, so
// the order must match both structures.
constexpr std::size_t kCarrierBy[3] = {NodeState::kByQfpElectron, NodeState::kByQfpHole,
                                       NodeState::kByPotential};

// J = b (target - value) / R with R = h / sigma + rho, and its derivatives by u_n, u_p, psi into
// the upper-node slots; `own` is the variable of `value` (-1 when the value is not an unknown).
double ResistiveFlux(double b, double target, double value, double h, double rho, const NodeState& node,
                     double CarrierQuantities::*conductivity, int own, EdgeDerivatives* derivatives) {
  const double sigma = node.quantities.*conductivity;
  // The half cell between node and face lies in series with the contact. With h = 1e-5 cm, sigma =
  // 0.1 S/cm and rho = 1e-3 ohm cm2, R = 1e-4 + 1e-3 = 1.1e-3 ohm cm2, and a difference of 0.011 V
  // drives 10 A/cm2.
  const double resistance = h / sigma + rho;
  const double flux = b * (target - value) / resistance;
  if (derivatives != nullptr) {
    // dJ/dsigma: R falls by h / sigma^2 per unit of sigma, and J goes as 1 / R, hence the division
    // by R squared.
    const double bySigma = b * (target - value) / (resistance * resistance) * h / (sigma * sigma);
    for (std::size_t v = 0; v < 3; ++v) {
      double d = bySigma * (node.quantityDerivatives[kCarrierBy[v]].*conductivity);
      // The value changes one to one with its own unknown, which adds -b / R to the part that
      // comes through the conductivity.
      if (static_cast<int>(v) == own) d -= b / resistance;
      // Adds to the slot rather than setting it, so the caller must have cleared the edge first.
      derivatives->d[2 * v] += d;
    }
  }
  return flux;
}

// Tunnelling exponent of a barrier of `height` eV through `thickness` cm of insulator for a
// carrier of relative mass `mass`. A barrier pulled below zero by the insulator voltage no longer
// hinders the carrier: the exponent is that of a transparent layer, 0.
double TunnelExponent(double mass, double height, double thickness) {
  // The factor 0.01 turns cm into m for the SI constants. The division by the reduced Planck
  // constant is left to the caller, which multiplies by 2 pi / h. For mass 1, 1 eV and 1e-7 cm the
  // finished exponent is about -10.2.
  return std::sqrt(kTwiceElectronMassTimesCharge * mass * std::max(height, 0.0)) * thickness * (-2.0) * 0.01;
}

// Both ends are computed as if their node lay above the edge. At the last edge the node lies below
// it, so each even (upper) entry moves to the odd (lower) one behind it, and the upper one is
// cleared because no node exists there.
void MoveToLowerSlots(EdgeDerivatives& e) {
  for (std::size_t v = 0; v < 5; ++v) {
    e.d[2 * v + 1] = e.d[2 * v];
    e.d[2 * v] = 0.0;
  }
}

}  // namespace

// Fills the outermost edge of one end: edge 0 beside node 0, or edge n beside node n - 1. The
// field must come before the carrier fluxes, because BoundaryField yields the insulator drop and
// may replace the contact potential that the fluxes then use.
void DetailedFDClass::ComputeBoundaryEdge(DetailedBoundary& boundary, End end) {
  const std::size_t n = mesh->nodes.size();
  const bool first = end == End::kFirst;
  const std::size_t edge = first ? 0 : n;
  const int c = first ? 0 : static_cast<int>(n) - 1;
  // Sign of the outward direction along the node index. The formulas below are written for the
  // outward direction and multiplied by b, so one set serves both ends.
  const double b = first ? -1.0 : 1.0;
  if (withDerivatives) {
    // Cleared before anything else: the flux code adds to these entries, and the branches that
    // impose a current or pass none return without writing them.
    if (solveCarriers) {
      electronFluxDerivatives[edge] = EdgeDerivatives{};
      holeFluxDerivatives[edge] = EdgeDerivatives{};
    }
    if (solvePsi) fieldDerivatives[edge] = EdgeDerivatives{};
  }
  if (solveIons && mesh->transient) {
    // Ions never leave the column.
    anionFlux[edge] = 0.0;
    cationFlux[edge] = 0.0;
    if (withDerivatives) {
      anionFluxDerivatives[edge] = EdgeDerivatives{};
      cationFluxDerivatives[edge] = EdgeDerivatives{};
    }
  }
  // The internal voltage is split evenly about zero: vintern = 0.6 V puts an electron contact at
  // +0.3 V and a hole contact at -0.3 V.
  double contactPotential =
      boundary.type == DetailedBoundary::kElectronContact ? mesh->vintern / 2.0 : -mesh->vintern / 2.0;
  // Both stay 0 unless BoundaryField treats a contact with the barrier model, so the emission
  // barriers are then not shifted.
  double insulatorDrop = 0.0;
  double insulatorDropByPsi = 0.0;
  if (solvePsi) BoundaryField(boundary, edge, c, b, contactPotential, insulatorDrop, insulatorDropByPsi);
  if (solveCarriers)
    BoundaryCarrierFluxes(boundary, edge, c, b, contactPotential, insulatorDrop, insulatorDropByPsi);
  if (!first && withDerivatives) {
    if (solveCarriers) {
      MoveToLowerSlots(electronFluxDerivatives[edge]);
      MoveToLowerSlots(holeFluxDerivatives[edge]);
    }
    if (solvePsi) MoveToLowerSlots(fieldDerivatives[edge]);
  }
}

void DetailedFDClass::BoundaryField(DetailedBoundary& boundary, std::size_t edge, int c, double b,
                                    double& contactPotential, double& insulatorDrop,
                                    double& insulatorDropByPsi) {
  const NodeState& node = mesh->nodes[static_cast<std::size_t>(c)];
  SurfaceSettings& surface = boundary.surface;
  // Distance from the node to the outer face, half of its control width.
  const double h = mesh->controlWidthX[static_cast<std::size_t>(c)] / 2.0;
  const double epsR = node.material->relativePermittivity;
  const double psiC = node.quantities.electrostaticPotential;
  // Gauss's law for a sheet of surface charge, counted in elementary charges per area. For 1e12
  // cm-2 and a relative permittivity of 11.7 this is about -1.5e5 V/cm.
  const double chargeField = -kElementaryCharge * surface.charge / (kVacuumPermittivity * epsR);
  double field = 0.0;
  double byPsi = 0.0;
  const bool contact =
      boundary.type == DetailedBoundary::kHoleContact || boundary.type == DetailedBoundary::kElectronContact;
  // Without the barrier model the surface charge alone sets the field, so it does not depend on
  // psi and byPsi stays 0.
  if (contact && surface.currentTransportModel != SurfaceSettings::kBarrier) {
    field = b * chargeField;
  } else if (contact) {
    // Metal-insulator-semiconductor: the gate voltage divides between the insulator and the
    // semiconductor's surface as their capacitances.
    if (mesh->currentControlled && b > 0.0) contactPotential = mesh->floatingContactPotential;
    const double fermiOffset = surface.hasTransportLayer ? surface.transportLayer.fermiOffset : 0.0;
    const double gap = node.bandGap;
    const double narrowing = node.quantities.conductionBandNarrowing;
    // The two cases mirror each other except for the narrowing, which lowers both. With a gap of
    // 1.12 eV, a barrier of 0.2 eV, vintern = 0.6 V and no narrowing or offset, the hole contact
    // gives 0.2 - (0.56 - 0.3) = -0.06 and the electron contact 0.56 - 0.3 - 0.2 = 0.06.
    const double gate =
        boundary.type == DetailedBoundary::kHoleContact
            ? boundary.holeBarrier - (gap / 2.0 + contactPotential + narrowing) + fermiOffset
            : gap / 2.0 - contactPotential - narrowing - boundary.electronBarrier - fermiOffset;
    misGatePotential = gate;
    const TunnelLayerSettings& insulator = surface.tunnelLayer;
    // Capacitance of the half cell over that of the insulator. With epsR = 11.7, h = 1e-7 cm,
    // insulator permittivity 3.9 and thickness 1e-7 cm, v = 3. For psiC = 0 and gate = 0.4 V the
    // interface is then at 0.1 V and the insulator drops 0.3 V. A thickness of 0 gives v = 0 and
    // no drop.
    const double v = (epsR / h) / insulator.relPermittivity * insulator.thickness;
    const double interface = (v * psiC + gate) / (v + 1.0);
    insulatorDrop = gate - interface;
    insulatorDropByPsi = -v / (v + 1.0);
    const double fieldTerm = chargeField - (interface - psiC) / h;
    boundary.transportLayerTerms = {fieldTerm, node.thermalVoltage, h, epsR};
    double tableValue = 0.0;
    double tableFactor = 1.0;
    if (surface.hasTransportLayer) {
      // The table has to exist before the first evaluation; the failure is recorded in the mesh's
      // status and no field is stored.
      if (!boundary.chargeTable.Built()) {
        mesh->status.AddError(
            "internal: the charge table of a transport-layer contact is evaluated before the mesh physics "
            "built it");
        return;
      }
      tableValue = boundary.chargeTable.Evaluate(-fieldTerm);
      // Chain rule for tableValue / h + fieldTerm: the table is read at -fieldTerm, which turns
      // the sign of its slope. Without a transport layer the factor stays 1.
      tableFactor = 1.0 - boundary.chargeTable.EvaluateDerivative(-fieldTerm) / h;
      field = b * (tableValue / h + fieldTerm);
    } else {
      field = b * fieldTerm;
    }
    TransportLayerSettings& layer = surface.transportLayer;
    // The field already carries b, so the second b cancels it and the stored displacement counts
    // along the outward direction at either end.
    layer.surfaceDisplacement = field * kVacuumPermittivity * epsR * b;
    layer.chargeTableValue = tableValue;
    layer.conductionBandOffset = layer.electronAffinity - node.material->electronAffinity;
    layer.electronBarrier = boundary.electronBarrier;
    // The interface follows psiC by v / (v + 1) only, so the bracket is -1 / (v + 1) and the field
    // changes by b / ((v + 1) h). With v = 3 that is a quarter of b / h.
    byPsi = b * (v / (v + 1.0) - 1.0) / (-h) * tableFactor;
    if (b > 0.0) {
      misInterfacePotentialLast = interface;
      misInsulatorDropLast = insulatorDrop;
    } else {
      misInterfacePotentialFirst = interface;
      misInsulatorDropFirst = insulatorDrop;
    }
  } else if (boundary.type == DetailedBoundary::kNonContacted) {
    // With a fine mesh the surface barrier acts as a potential step across the half cell: 0.1 over
    // h = 1e-6 cm takes off 1e5 V/cm.
    field = b * (chargeField - (boundary.needsFineMesh ? boundary.electronBarrier / h : 0.0));
  } else {
    // Inner end of a skin: held at the bulk's potential half a control width away.
    field = b * (mesh->bottomBoundary.boundaryPotential - psiC) / (-h);
    byPsi = b / h;
  }
  electricField[edge] = field;
  if (withDerivatives) fieldDerivatives[edge].d[EdgeDerivatives::kPsiUpper] = byPsi;
}

// Sets both carrier fluxes of the edge from the boundary type and the transport model. Under
// current control it instead imposes the flux and works out the contact potential that floats with
// it.
void DetailedFDClass::BoundaryCarrierFluxes(DetailedBoundary& boundary, std::size_t edge, int c, double b,
                                            double contactPotential, double insulatorDrop,
                                            double insulatorDropByPsi) {
  const std::size_t i = static_cast<std::size_t>(c);
  const NodeState& node = mesh->nodes[i];
  const SurfaceSettings& surface = boundary.surface;
  const double h = mesh->controlWidthX[i] / 2.0;
  // The unknowns are interleaved, two per node: node 3 has u_n at 6 and u_p at 7.
  const double un = qfpValues[2 * i];
  const double up = qfpValues[2 * i + 1];
  const double phiN = node.quantities.qfpElectron;
  const double phiP = node.quantities.qfpHole;
  const double sigmaN = node.quantities.electronConductivity;
  const double sigmaP = node.quantities.holeConductivity;
  const double J = mesh->jtermImposed;
  // Only the last edge can carry an imposed current; the first keeps its voltage condition and
  // serves as the reference.
  const bool currentControl = mesh->currentControlled && b > 0.0;
  EdgeDerivatives* dn = withDerivatives ? &electronFluxDerivatives[edge] : nullptr;
  EdgeDerivatives* dp = withDerivatives ? &holeFluxDerivatives[edge] : nullptr;
  double& jn = electronFlux[edge];
  double& jp = holeFlux[edge];
  // Both start at 0, so a branch that returns early, or sets just one carrier, leaves a blocked
  // flux for the other.
  jn = 0.0;
  jp = 0.0;
  constexpr int kOwnElectron = static_cast<int>(JacobianRow::kElectron);
  constexpr int kOwnHole = static_cast<int>(JacobianRow::kHole);
  const bool electronContact = boundary.type == DetailedBoundary::kElectronContact;
  const bool holeContact = boundary.type == DetailedBoundary::kHoleContact;

  // No carrier passes a surface without a contact. The exception is the last edge of a column
  // without contacts, where u_p is tied to 0 to give the potentials a reference level.
  if (boundary.type == DetailedBoundary::kNonContacted) {
    if (b > 0.0 && !mesh->contacted)
      jp = ResistiveFlux(1.0, 0.0, up, h, 0.0, node, &CarrierQuantities::holeConductivity, kOwnHole, dp);
    return;
  }
  // Both carriers are drawn to the same target, shifted by the majority drop according to the
  // contact on top: a drop of 0.01 V gives -0.01 V under an electron contact, +0.01 V under a hole
  // contact and 0 otherwise.
  if (boundary.type == DetailedBoundary::kInnerEnd) {
    const std::int32_t topType = mesh->topBoundary.type;
    const double f = topType == DetailedBoundary::kElectronContact ? mesh->majorityDrop
                     : topType == DetailedBoundary::kHoleContact   ? -mesh->majorityDrop
                                                                   : 0.0;
    jn = ResistiveFlux(b, -f, un, h, 0.0, node, &CarrierQuantities::electronConductivity, kOwnElectron, dn);
    jp = ResistiveFlux(b, -f, up, h, 0.0, node, &CarrierQuantities::holeConductivity, kOwnHole, dp);
    return;
  }
  if (!electronContact && !holeContact) return;
  const double rhoN = surface.ohmicElectronResistivity;
  const double rhoP = surface.ohmicHoleResistivity;

  if (surface.currentTransportModel == SurfaceSettings::kIdeal) {
    if (currentControl) {
      // The current is ramped with the continuation: at lambda = 0.25 half of J is imposed, at
      // lambda = 1 all of it. An imposed flux depends on no unknown, so its derivatives stay 0.
      const double s = std::sqrt(mesh->continuationLambda);
      if (electronContact) {
        jn = s * J;
        mesh->floatingContactPotential = (h / sigmaN * J + phiN) * s;
      } else {
        jp = -s * J;
        mesh->floatingContactPotential = (phiP - h / sigmaP * J) * s;
      }
      return;
    }
    // A selective contact: it passes only its own carrier and holds that unknown at 0.
    if (electronContact) {
      jn =
          ResistiveFlux(b, 0.0, un, h, 0.0, node, &CarrierQuantities::electronConductivity, kOwnElectron, dn);
    } else {
      jp = ResistiveFlux(b, 0.0, up, h, 0.0, node, &CarrierQuantities::holeConductivity, kOwnHole, dp);
    }
    return;
  }
  if (surface.currentTransportModel == SurfaceSettings::kResistive) {
    if (currentControl && electronContact) {
      jn = b * J;
      // ResistiveFlux solved for its target at a known current: the half cell and the contact
      // resistance each add their drop to phiN.
      mesh->floatingContactPotential = (h / sigmaN + rhoN) * J + phiN;
      return;
    }
    // The derivative of phi by its own unknown u is 1 (phi = u +- V/2).
    jn = ResistiveFlux(b, contactPotential, phiN, h, rhoN, node, &CarrierQuantities::electronConductivity,
                       kOwnElectron, dn);
    jp = ResistiveFlux(b, contactPotential, phiP, h, rhoP, node, &CarrierQuantities::holeConductivity,
                       kOwnHole, dp);
    return;
  }

  // Thermionic emission through a tunnelling insulator, beside an optional ohmic path.
  const double Vt = node.thermalVoltage;
  const double T = node.temperature;
  const TunnelLayerSettings& insulator = surface.tunnelLayer;
  // These shifts turn the unknowns into distances from the contact potential. At a hole contact
  // phiN - (-V/2) = (u_n + V/2) + V/2 = u_n + V, while at an electron contact the halves cancel.
  // For holes the roles swap.
  const double shiftN = holeContact ? mesh->vintern : 0.0;
  const double shiftP = holeContact ? 0.0 : -mesh->vintern;
  // The voltage tilts the barrier across the insulator, and its mean height counts: a drop of 0.2
  // V makes an electron barrier of 3.0 eV act as 2.9 and a hole barrier of 4.5 eV as 4.6.
  const double ke = TunnelExponent(insulator.electronEffectiveMass,
                                   insulator.electronBarrier - insulatorDrop / 2.0, insulator.thickness);
  const double kh = TunnelExponent(insulator.holeEffectiveMass, insulator.holeBarrier + insulatorDrop / 2.0,
                                   insulator.thickness);
  const double emission = surface.contactFraction * kRichardsonConstant * T * T;
  // Multiplying by 2 pi / h completes the tunnelling exponent. Without insulator thickness the
  // factor is 1 and plain thermionic emission remains.
  double C = std::exp(2.0 * ke * kPi / kPlanckConstant) * emission;
  double D = std::exp(2.0 * kh * kPi / kPlanckConstant) * emission;
  // Switches off only the emission of the minority carrier; its ohmic path, added further down,
  // stays.
  if (!surface.minorityThermionicEmission) {
    if (holeContact) C = 0.0;
    if (electronContact) D = 0.0;
  }
  const double Eb = boundary.electronBarrier + surface.electronBarrierOffset + insulatorDrop;
  const double Fb = boundary.holeBarrier + surface.holeBarrierOffset - insulatorDrop;
  if (currentControl) {
    // The contact potential that carries J: the saturation current J_s = C exp(-Eb/Vt) bounds
    // what an electron contact can take in reverse (J > -J_s), likewise for a hole contact.
    const double saturation = electronContact ? C * std::exp(-Eb / Vt) : D * std::exp(-Fb / Vt);
    const double ratio = electronContact ? J / saturation : -J / saturation;
    // Written as a negation so that a NaN fails as well; the finite check catches a saturation
    // current of 0. With J_s = 0.05 A/cm2 an electron contact accepts J = -0.04 (ratio -0.8) but
    // not -0.06 (ratio -1.2), where the logarithm below has no value.
    if (!(ratio > -1.0) || !std::isfinite(ratio)) {
      std::ostringstream text;
      text << "imposed current " << J << " A/cm2 exceeds the saturation current " << saturation
           << " A/cm2 of the thermionic-tunnelling " << (electronContact ? "electron" : "hole") << " contact";
      mesh->status.AddError(text.str());
      return;
    }
    if (electronContact) {
      jn = J;
      mesh->floatingContactPotential = Vt * std::log1p(ratio) + phiN;
    } else {
      jp = -J;
      mesh->floatingContactPotential = Vt * std::log1p(ratio) + phiP;
    }
    return;
  }
  const double an = C * std::exp(-Eb / Vt);
  const double ap = D * std::exp(-Fb / Vt);
  const double xn = (un + shiftN) / Vt;
  const double xp = (-up - shiftP) / Vt;
  // Emission vanishes when the quasi-Fermi potential equals the contact potential (xn = 0), and
  // expm1 keeps its precision near that point. ResistiveFlux writes its own derivatives into dn,
  // so the emission terms below must add to them.
  jn = -b * an * std::expm1(xn) + ResistiveFlux(b, contactPotential, phiN, h, rhoN, node,
                                                &CarrierQuantities::electronConductivity, kOwnElectron, dn);
  jp = b * ap * std::expm1(xp) + ResistiveFlux(b, contactPotential, phiP, h, rhoP, node,
                                               &CarrierQuantities::holeConductivity, kOwnHole, dp);
  if (withDerivatives) {
    // The exponential factors of C and D also vary with the insulator drop; that part is left out.
    dn->d[EdgeDerivatives::kElectronUpper] -= b * an * std::exp(xn) / Vt;
    // A larger insulator drop raises Eb and so lowers an. For holes the drop lowers Fb instead,
    // but the flux has the opposite sign too, so both psi terms come out with a plus.
    dn->d[EdgeDerivatives::kPsiUpper] += b * an * std::expm1(xn) / Vt * insulatorDropByPsi;
    dp->d[EdgeDerivatives::kHoleUpper] -= b * ap * std::exp(xp) / Vt;
    dp->d[EdgeDerivatives::kPsiUpper] += b * ap * std::expm1(xp) / Vt * insulatorDropByPsi;
  }
}

// Chooses the two surface velocities, ramps them, and takes the resulting recombination out of the
// node's carrier source along with its derivatives. A model not listed in the switch, or two
// velocities of 0, leaves everything untouched.
void DetailedFDClass::ComputeSurfaceRecombination(const SurfaceSettings& surface, int node) {
  const std::size_t j = static_cast<std::size_t>(node);
  const NodeState& state = mesh->nodes[j];
  double Sn = 0.0;
  double Sp = 0.0;
  const double x = state.donors / 1e19;
  switch (surface.recombinationModel) {
    case SurfaceSettings::kS:
      Sn = surface.SnA;
      Sp = surface.SpA;
      break;
    case SurfaceSettings::kSiSiNxMin2014:
      // A fit in the donor density relative to 1e19 cm-3: at 1e19 it gives 1091.6 cm/s, at 1e20
      // about 3e4 cm/s, and the cap holds it at 1.56e7.
      Sp = std::min(1091.0 * std::pow(x, 1.37) + 0.6 * std::pow(x, 3.84), 1.56e7);
      // So large that, at an n-type surface, the supply of holes through Sp limits the rate.
      Sn = 1e7;
      break;
    case SurfaceSettings::kSiSiO2Altermatt2002: {
      const auto fit = [](double N) {
        return std::min(200.0 * std::pow(N / 1e19, 0.2) + 130.0 * std::pow(N / 1e19, 2.4), 1e7);
      };
      // The larger of the two fits serves both carriers, so the more heavily doped type decides:
      // 1e19 cm-3 gives 200 + 130 = 330 cm/s.
      Sn = Sp = std::max(fit(state.ionizedDonors), fit(state.ionizedAcceptors));
      break;
    }
    case SurfaceSettings::kSiKimmerle2016:
      Sp = surface.kimmerleC1 * std::pow(x, surface.kimmerleC3) +
           surface.kimmerleC2 * std::pow(x, surface.kimmerleC4);
      Sn = 1e7;
      break;
    default:
      return;
  }
  // During continuation large velocities start small and grow, never below the limit.
  const double lambda = mesh->continuationLambda;
  // The fourth power starts very gently, and the floor keeps the factor above zero. For S = 1e7
  // and a limit of 1e3, lambda = 0.5 gives 6.25e5 and lambda = 0.1 gives 1e3; a velocity at or
  // below the limit is not ramped.
  const double ramp = std::max(1e-10, lambda * lambda * lambda * lambda);
  const double limit = mesh->continuationLimit;
  if (Sn > limit) Sn = std::max(limit, ramp * Sn);
  if (Sp > limit) Sp = std::max(limit, ramp * Sp);

  const CarrierQuantities& s = state.quantities;
  const double Vt = state.thermalVoltage;
  const double ni = s.effectiveIntrinsicDensity;
  // Densities with the Fermi level at the trap level; their product is ni squared whatever Et_Ei
  // is, and at Et_Ei = 0 both equal ni.
  const double nt = ni * std::exp(surface.Et_Ei / Vt);
  const double pt = ni * std::exp(-surface.Et_Ei / Vt);
  // Sn Sp (np - ni^2) / (Sp (p + pt) + Sn (n + nt)): written without dividing by a velocity,
  // which may be 0 (a surface that passes no carrier of one type recombines nothing).
  const double denominator = Sp * (pt + s.holeConcentration) + Sn * (nt + s.electronConcentration);
  if (!(denominator > 0.0)) return;
  // Negative when the carriers are depleted below equilibrium; the surface then generates, and the
  // source below grows.
  const double excess = s.npProduct - ni * ni;
  const double velocities = Sn * Sp;
  const double rate = velocities * excess / denominator;
  const double q = kElementaryCharge;
  surfaceRecombination[j] = q * rate;
  carrierSource[j] -= q * rate;
  if (!withDerivatives) return;
  std::vector<double>* sources[3] = {&dCarrierSourceDQfpElectron, &dCarrierSourceDQfpHole,
                                     &dCarrierSourceDPsi};
  // Quotient rule on excess / denominator with the velocities held fixed; the sign follows the
  // subtraction from the carrier source.
  for (std::size_t v = 0; v < 3; ++v) {
    const CarrierQuantities& d = state.quantityDerivatives[kCarrierBy[v]];
    (*sources[v])[j] -=
        q * velocities *
        (d.npProduct / denominator -
         excess / (denominator * denominator) * (Sp * d.holeConcentration + Sn * d.electronConcentration));
  }
}
