#include "electrical/StencilClass.h"

#include <algorithm>
#include <cmath>

#include "core/PhysicalConstants.h"
#include "core/SpecialFunctions.h"
#include "core/WallClockTime.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"

StencilClass::StencilClass(BulkMeshClass* bulkMesh) : mesh(bulkMesh) {}

StencilClass::StencilClass(MeshClass* anyMesh) : mesh(dynamic_cast<BulkMeshClass*>(anyMesh)) {}

namespace {

// Smallest cell width of a lateral sheet conductance: a metal or skin cell may have zero width.
constexpr double kMinSheetWidth = 1e-11;  // cm
// S, the conductance of an ideal contact or conductor.
constexpr double kIdealConductance = 1e30;

void ZeroDerivatives(NodeConductance& g) {
  g.dElectronByElectron.fill(0.0);
  g.dHoleByElectron.fill(0.0);
  g.dElectronByHole.fill(0.0);
  g.dHoleByHole.fill(0.0);
}

void ZeroConductances(NodeConductance& g) {
  g.electron.fill(0.0);
  g.hole.fill(0.0);
  ZeroDerivatives(g);
}

// Logarithmic mean (a - b) / ln(a / b) of two positive values and its partial derivatives. A
// carrier density that follows its quasi-Fermi potential exponentially varies between two nodes
// so that the face carries the logarithmic mean of the two node conductivities: the diffusion
// current q D (n2 - n1) / L exactly, where a series of half cells would take the smaller one.
double LogarithmicMean(double a, double b, double& byA, double& byB) {
  const double u = std::log(a / b);
  if (std::fabs(u) < 1e-3) {
    // (a + b) / 2 * tanh(u/2) / (u/2) = (a + b) / 2 * (1 - u^2/12 + ...)
    const double mean = 0.5 * (a + b);
    const double f = 1.0 - u * u / 12.0;
    const double byU = -u / 6.0;
    byA = 0.5 * f + mean * byU / a;
    byB = 0.5 * f - mean * byU / b;
    return mean * f;
  }
  const double value = (a - b) / u;
  byA = (1.0 - value / a) / u;
  byB = (value / b - 1.0) / u;
  return value;
}

}  // namespace

void StencilClass::EvaluateNode(int nodeX, int nodeY, int nodeZ, NodeConductance& nodeConductance,
                                NodeSample& sample) {
  onEdge = false;
  onPlane = false;
  onMetalLayer = false;
  surfaceRecombinationCurrent = 0.0;
  volumeRecombinationCurrent = 0.0;
  totalRecombinationCurrent = 0.0;
  sample = NodeSample{};
  if (mesh == nullptr) return;
  BulkMeshClass& m = *mesh;
  model = m.electricalModel == MeshClass::kOhmicModel ? 0 : 1;
  const auto ux = static_cast<std::size_t>(nodeX);
  const auto uy = static_cast<std::size_t>(nodeY);
  const auto uz = static_cast<std::size_t>(nodeZ);
  dx = m.controlWidthX[ux];
  dy = m.controlWidthY[uy];
  dz = m.controlWidthZ[uz];
  areaX = dy * dz;
  areaY = dx * dz;
  areaZ = dx * dy;
  const std::array<double, 3> width = {dx, dy, dz};
  const std::array<double, 3> area = {areaX, areaY, areaZ};
  NodeConductance& g = nodeConductance;
  g = NodeConductance{};

  // Unknowns from the views of the local solution.
  double phiN = 0.0;
  double phiP = 0.0;
  ReadUnknowns(nodeX, nodeY, nodeZ, phiN, phiP);
  sample.qfpElectron = phiN;

  NodeState& node = m.bulkNode;
  if (model == 0) {
    // One resistivity for the whole bulk: the node state is not re-evaluated. An axis of zero
    // width (a metal node along the depth) has no conductance of its own.
    for (std::size_t a = 0; a < 3; ++a)
      g.electron[a] = width[a] > 0.0 ? area[a] / (node.eqResistivity * width[a]) : 0.0;
  } else {
    sample.qfpHole = phiP;
    node.quantities.qfpElectron = phiN;
    node.quantities.qfpHole = phiP;
    node.computeDerivatives = computeJacobian;
    if (m.nodeDependentPhysics && !m.storedElectronConductivity.Empty()) {
      m.RestoreConductivities(nodeX, localStartX, nodeY, localStartY, nodeZ, localStartZ);
      if (m.evaluationFlag) {
        const ErrorClass statistics = node.UpdateCarrierStatistics();
        m.status.Merge(statistics);
        if (statistics.hasErrors) return;
      }
    } else {
      const ErrorClass statistics = node.UpdateCarrierStatistics();
      m.status.Merge(statistics);
      if (statistics.hasErrors) return;
      node.UpdateMobilities();
    }
    sample.electrostaticPotential = node.quantities.electrostaticPotential;
    const CarrierQuantities& byN = node.quantityDerivatives[NodeState::kByQfpElectron];
    const CarrierQuantities& byP = node.quantityDerivatives[NodeState::kByQfpHole];
    for (std::size_t a = 0; a < 3; ++a) {
      if (!(width[a] > 0.0)) continue;  // zero width: no conductance rather than an infinite one
      const double shape = area[a] / width[a];
      g.electron[a] = node.quantities.electronConductivity * shape;
      g.hole[a] = node.quantities.holeConductivity * shape;
      if (computeJacobian) {
        g.dElectronByElectron[a] = byN.electronConductivity * shape;
        g.dHoleByElectron[a] = byN.holeConductivity * shape;
        g.dElectronByHole[a] = byP.electronConductivity * shape;
        g.dHoleByHole[a] = byP.holeConductivity * shape;
      }
    }
  }

  // Side indices of the front and rear planes and metal layers along the depth.
  const bool rearMetal = m.rear.hasMetalNode;
  const bool frontMetal = m.front.hasMetalNode;
  const int rearPlaneX = rearMetal ? 1 : 0;
  const int frontPlaneX = frontMetal ? m.nx - 2 : m.nx - 1;
  const bool hasRearPlane = m.rear.hasSkinNode && m.rear.plane.Rows() > 0;
  const bool hasFrontPlane = m.front.hasSkinNode && m.front.plane.Rows() > 0;

  // A node inside a groove of the rear or front skin is cut out of the grid.
  const double depth = m.x[ux];
  const bool inRearGroove =
      hasRearPlane && m.rear.plane[nodeZ][nodeY].groove && m.rear.plane[nodeZ][nodeY].grooveDepth > depth;
  const bool inFrontGroove = hasFrontPlane && m.front.plane[nodeZ][nodeY].groove &&
                             m.front.plane[nodeZ][nodeY].grooveDepth > m.wx - depth;
  if (inRearGroove || inFrontGroove) {
    ZeroConductances(g);
    if (model != 0) {
      node.quantities.qfpElectron = 0.0;
      node.quantities.qfpHole = 0.0;
      const ErrorClass statistics = node.UpdateCarrierStatistics();
      m.status.Merge(statistics);
      if (statistics.hasErrors) return;
    }
  }

  // Skin planes: the in-plane axes take the element's sheet conductances, the normal axis its
  // coupling to the node below, unless an earlier plane already set it (an edge node).
  bool onLateralPlane = false;
  bool onYPlane = false;
  // The rear (0) or front (1) element of a skin simulated in detail whose coupling derivatives
  // this node carries.
  const BoundaryElement* detailedElement = nullptr;
  int detailedEntry = 0;
  const auto applyPlane = [&](const BoundaryElement& element, std::size_t normal, bool earlierPlane) {
    onPlane = true;
    for (std::size_t a = 0; a < 3; ++a) {
      if (a == normal) continue;
      const std::size_t b = 3 - normal - a;
      const double shape = width[b] / std::max(kMinSheetWidth, width[a]);
      g.electron[a] = element.electronSheetConductance * shape;
      g.hole[a] = element.holeSheetConductance * shape;
    }
    if (earlierPlane) {
      onEdge = true;
    } else {
      g.electron[normal] = element.couplingConductanceB * area[normal] * element.areaWeight;
      g.hole[normal] = element.couplingConductanceA * area[normal] * element.areaWeight;
    }
  };
  if (m.west.hasSkinNode && nodeY == 0 && m.west.plane.Rows() > 0) {
    applyPlane(m.west.plane[nodeZ][nodeX], MeshClass::kAxisY, false);
    onYPlane = true;
  }
  if (m.east.hasSkinNode && nodeY == m.ny - 1 && m.east.plane.Rows() > 0) {
    applyPlane(m.east.plane[nodeZ][nodeX], MeshClass::kAxisY, onYPlane);
    onYPlane = true;
  }
  onLateralPlane = onYPlane;
  bool onZPlane = false;
  if (m.south.hasSkinNode && nodeZ == 0 && m.south.plane.Rows() > 0) {
    applyPlane(m.south.plane[nodeY][nodeX], MeshClass::kAxisZ, onYPlane);
    onZPlane = true;
  }
  if (m.north.hasSkinNode && nodeZ == m.nz - 1 && m.north.plane.Rows() > 0) {
    applyPlane(m.north.plane[nodeY][nodeX], MeshClass::kAxisZ, onYPlane || onZPlane);
    onZPlane = true;
  }
  onLateralPlane = onLateralPlane || onZPlane;
  const bool onRearPlane = hasRearPlane && nodeX == rearPlaneX;
  if (onRearPlane) {
    const BoundaryElement& element = m.rear.plane[nodeZ][nodeY];
    applyPlane(element, MeshClass::kAxisX, onLateralPlane);
    if (element.skinModel == 1 && !onLateralPlane) {
      detailedElement = &element;
      detailedEntry = 0;
    }
  }
  if (hasFrontPlane && nodeX == frontPlaneX) {
    const BoundaryElement& element = m.front.plane[nodeZ][nodeY];
    const bool earlier = onLateralPlane || onRearPlane;
    applyPlane(element, MeshClass::kAxisX, earlier);
    if (element.skinModel == 1 && !earlier) {
      detailedElement = &element;
      detailedEntry = 1;
    }
  }
  if (onEdge) detailedElement = nullptr;
  bool detailedPlane = false;
  if (onRearPlane && m.rear.plane[nodeZ][nodeY].skinModel == 1) detailedPlane = true;
  if (hasFrontPlane && nodeX == frontPlaneX && m.front.plane[nodeZ][nodeY].skinModel == 1)
    detailedPlane = true;

  // Metal layers outside the front and rear planes. The metal conducts along its sheet for the
  // carrier of its polarity; without metal at this column the metal node is disconnected.
  const auto applyMetal = [&](const BoundaryElement& element) {
    onMetalLayer = true;
    if (!element.onMetal) {
      ZeroConductances(g);
      return;
    }
    const bool holes = model != 0 && element.metalPolarity == BoundaryElement::kPType;
    // Finite: the meshing refuses a metal node without sheet resistance.
    const double sheet = element.metalSheetConductance;
    for (std::size_t a = 1; a < 3; ++a) {
      const std::size_t b = 3 - a;
      const double value = sheet * width[b] / std::max(kMinSheetWidth, width[a]);
      g.electron[a] = holes ? 0.0 : value;
      g.hole[a] = holes ? value : 0.0;
    }
  };
  if (rearMetal && nodeX == 0 && m.rear.plane.Rows() > 0) applyMetal(m.rear.plane[nodeZ][nodeY]);
  if (frontMetal && nodeX == m.nx - 1 && m.front.plane.Rows() > 0) applyMetal(m.front.plane[nodeZ][nodeY]);

  // Plane and metal conductances are constants, except the coupling of a skin simulated in
  // detail, whose derivatives the skin coupling provides.
  if ((onPlane || onMetalLayer) && computeJacobian && !detailedPlane) ZeroDerivatives(g);
  if (detailedPlane && computeJacobian) {
    ZeroDerivatives(g);
    if (detailedElement != nullptr && !(inRearGroove || inFrontGroove)) {
      const std::array<double, 8>& d = detailedElement->couplingDerivatives;
      const auto e = static_cast<std::size_t>(detailedEntry);
      const double weightedArea = areaX * detailedElement->areaWeight;
      g.dHoleByElectron[0] = d[kCouplingHoleBySkinElectron] * weightedArea;
      g.dHoleByHole[0] = d[kCouplingHoleBySkinHole] * weightedArea;
      g.dElectronByElectron[0] = d[kCouplingElectronBySkinElectron] * weightedArea;
      g.dElectronByHole[0] = d[kCouplingElectronBySkinHole] * weightedArea;
      g.remote[0][e] = d[kCouplingElectronByBulkElectron] * weightedArea;
      g.remote[1][e] = d[kCouplingElectronByBulkHole] * weightedArea;
      g.remote[2][e] = d[kCouplingHoleByBulkElectron] * weightedArea;
      g.remote[3][e] = d[kCouplingHoleByBulkHole] * weightedArea;
    }
  }
  sample.onPlane = onPlane;
  sample.onMetalLayer = onMetalLayer;
}

void StencilClass::ReadUnknowns(int nodeX, int nodeY, int nodeZ, double& phiN, double& phiP) const {
  phiN = 0.0;
  phiP = 0.0;
  if (mesh == nullptr) return;
  const BulkMeshClass& m = *mesh;
  int sx = nodeX;
  int sy = nodeY;
  int sz = nodeZ;
  // Every unknown is read at its master node.
  if (m.linkedNodesPresent && !m.nodeLinked.Empty() && m.nodeLinked[nodeZ][nodeY][nodeX] != 0) {
    sx = m.masterNodeX[nodeZ][nodeY][nodeX];
    sy = m.masterNodeY[nodeZ][nodeY][nodeX];
    sz = m.masterNodeZ[nodeZ][nodeY][nodeX];
  }
  const auto ux = static_cast<std::size_t>(sx);
  const auto uy = static_cast<std::size_t>(sy);
  const auto uz = static_cast<std::size_t>(sz);
  const std::size_t pair = 2 * ux;
  const bool ohmic = m.electricalModel == MeshClass::kOhmicModel;
  if (ohmic) {
    if (m.dimension == 3 && potential3D != nullptr)
      phiN = potential3D[uz][uy][ux];
    else if (potential2D != nullptr)
      phiN = potential2D[uy][ux];
  } else if (m.dimension == 3 && solution3D != nullptr) {
    phiN = solution3D[uz][uy][pair];
    phiP = solution3D[uz][uy][pair + 1];
  } else if (m.dimension == 2 && solution2D != nullptr) {
    phiN = solution2D[uy][pair];
    phiP = solution2D[uy][pair + 1];
  } else if (solution1D != nullptr) {
    phiN = solution1D[pair];
    phiP = solution1D[pair + 1];
  }
}
void StencilClass::EvaluateStencil() {
  if (mesh == nullptr) return;
  const BulkMeshClass& m = *mesh;
  const auto evaluate = [this](int face, int nodeX, int nodeY, int nodeZ) {
    EvaluateNode(nodeX, nodeY, nodeZ, conductance[static_cast<std::size_t>(face + 1)],
                 neighbours[static_cast<std::size_t>(NeighbourSlot(face))]);
    return !mesh->status.hasErrors;
  };
  const int centreX = ix;
  const int centreY = iy;
  const int centreZ = iz;
  if (centreZ > 0 && !evaluate(kFaceZMinus, centreX, centreY, centreZ - 1)) return;
  if (centreZ < m.nz - 1 && !evaluate(kFaceZPlus, centreX, centreY, centreZ + 1)) return;
  if (centreY > 0 && !evaluate(kFaceYMinus, centreX, centreY - 1, centreZ)) return;
  if (centreY < m.ny - 1 && !evaluate(kFaceYPlus, centreX, centreY + 1, centreZ)) return;
  if (centreX > 0 && !evaluate(kFaceXMinus, centreX - 1, centreY, centreZ)) return;
  if (centreX < m.nx - 1 && !evaluate(kFaceXPlus, centreX + 1, centreY, centreZ)) return;
  EvaluateNode(centreX, centreY, centreZ, conductance[0], centre);
  if (m.status.hasErrors) return;

  // A missing neighbour, or one on a skin plane, contributes no gradient of the electrostatic
  // potential.
  const int rearPlaneX = m.rear.hasMetalNode ? 1 : 0;
  const int frontPlaneX = m.nx - 2 - (m.front.hasMetalNode ? 1 : 0);
  const auto mirror = [this](int face, bool condition) {
    if (condition)
      neighbours[static_cast<std::size_t>(NeighbourSlot(face))].electrostaticPotential =
          centre.electrostaticPotential;
  };
  mirror(kFaceZMinus, centreZ == 0 || (centreZ == 1 && m.south.hasSkinNode));
  mirror(kFaceZPlus, centreZ == m.nz - 1 || (centreZ == m.nz - 2 && m.north.hasSkinNode));
  mirror(kFaceYMinus, centreY == 0 || (centreY == 1 && m.west.hasSkinNode));
  mirror(kFaceYPlus, centreY == m.ny - 1 || (centreY == m.ny - 2 && m.east.hasSkinNode));
  mirror(kFaceXMinus, centreX == 0 || (centreX == rearPlaneX + 1 && m.rear.hasSkinNode));
  mirror(kFaceXPlus, centreX == m.nx - 1 || (centreX == frontPlaneX && m.front.hasSkinNode));
}

void StencilClass::ComputeFluxTerms() {
  if (mesh == nullptr) return;
  BulkMeshClass& m = *mesh;
  terminalVoltage = m.vintern;
  halfCellFactorElectron.fill(1.0);
  halfCellFactorHole.fill(1.0);
  // The side record of each face and the element of the node in its plane.
  const auto elementAt = [&](SideInfo& side, int row, int column) -> BoundaryElement* {
    if (row < 0 || row >= side.plane.Rows() || column < 0 || column >= side.plane.RowLength()) return nullptr;
    return &side.plane[row][column];
  };
  // Per face in evaluation order: whether the neighbour exists, the side and the element's row
  // and column in the side's plane.
  struct OuterFace {
    int face;
    bool exists;
    SideInfo& side;
    int row;
    int column;
  };
  const OuterFace faces[6] = {
      {kFaceZMinus, iz > 0, m.south, iy, ix}, {kFaceZPlus, iz < m.nz - 1, m.north, iy, ix},
      {kFaceYMinus, iy > 0, m.west, iz, ix},  {kFaceYPlus, iy < m.ny - 1, m.east, iz, ix},
      {kFaceXMinus, ix > 0, m.rear, iz, iy},  {kFaceXPlus, ix < m.nx - 1, m.front, iz, iy},
  };
  for (const OuterFace& entry : faces) {
    const int face = entry.face;
    const bool exists = entry.exists;
    const SideInfo* side = &entry.side;
    BoundaryElement* element = exists ? nullptr : elementAt(entry.side, entry.row, entry.column);
    if (exists) {
      NeighbourFlux(face);
    } else {
      ContactFlux(face, side->hasMetalNode, element);
    }
    if (m.status.hasErrors) return;
  }
}

void StencilClass::ContactFlux(int face, bool metalSelector, BoundaryElement* element) {
  const auto fs = static_cast<std::size_t>(face);
  FaceTerm& f = flux[fs];
  FaceTerm& c = coupling[fs];
  f = FaceTerm{};
  c = FaceTerm{};
  if (mesh == nullptr) return;
  const BulkMeshClass& m = *mesh;
  const int axis = face / 2;
  const double s = FaceSign(face);
  const std::array<double, 3> area = {areaX, areaY, areaZ};
  // The element stands for its weighted share of the face.
  const double a = area[static_cast<std::size_t>(axis)] * (element != nullptr ? element->areaWeight : 1.0);
  const int state = element == nullptr
                        ? BoundaryElement::kNotContacted
                        : (metalSelector ? element->metalContactState : element->skinContactState);

  if (state != BoundaryElement::kGroundedTerminal && state != BoundaryElement::kInternalTerminal) {
    // Without any contact the hole potential still needs a reference: tie it to 0 at the rear
    // corner node through a small resistance.
    if (!m.contacted && ix == 0 && iy == 0 && iz == 0 && face == kFaceXMinus && model != 0) {
      const double r = 1e-6 / areaX;
      f.hole = -(0.0 - centre.qfpHole) / r;
      if (computeJacobian) f.dHoleByCentreHole = 1.0 / r;
      c.hole = 1.0 / r;
    }
    return;
  }
  contactPotential = state == BoundaryElement::kGroundedTerminal ? 0.0 : terminalVoltage;
  if (a == 0.0) return;

  // One carrier through resistance r: the potential in the ohmic model. `dConductance` is the
  // derivative of 1/r by the node's own potential of that carrier.
  const auto contactOne = [&](bool holes, double r, double dConductance) {
    if (!(r > 0.0) || std::isinf(r)) return;
    if (holes && model != 0) {
      f.hole = s * (contactPotential - centre.qfpHole) / r;
      c.hole = 1.0 / r;
      if (computeJacobian) {
        f.dHoleByCentreHole = -s / r + s * (contactPotential - centre.qfpHole) * dConductance;
        c.dHoleByCentreHole = dConductance;
      }
    } else {
      f.electron = s * (contactPotential - centre.qfpElectron) / r;
      c.electron = 1.0 / r;
      if (computeJacobian) {
        f.dElectronByCentreElectron = -s / r + s * (contactPotential - centre.qfpElectron) * dConductance;
        c.dElectronByCentreElectron = dConductance;
      }
    }
  };
  if (metalSelector) {
    contactOne(element->metalPolarity == BoundaryElement::kPType, element->padResistivity / a, 0.0);
    return;
  }
  double dConductance = 0.0;
  if (axis == 0 && element->skinPolarity != BoundaryElement::kNoPolarity) {
    // The contact type of the element refreshes its contact resistivity at the present drop.
    const bool holes = model != 0 && element->skinPolarity == BoundaryElement::kPType;
    const double outer = holes ? contactPotential : -contactPotential;
    const double inner = holes ? centre.qfpHole : -centre.qfpElectron;
    double value = 0.0;
    double byOuter = 0.0;
    double byInner = 0.0;
    if (ContactConductance(*element, kContactMode, kIdealConductance, a, outer, inner, value, byOuter,
                           byInner)) {
      dConductance = (holes ? 1.0 : -1.0) * byInner;
    }
  }
  const double r = element->contactResistivity / a;
  if (element->skinPolarity == BoundaryElement::kNType) {
    contactOne(false, r, dConductance);
  } else if (element->skinPolarity == BoundaryElement::kPType) {
    contactOne(true, r, dConductance);
  } else if (element->skinPolarity == BoundaryElement::kNoPolarity) {
    // A contact without a skin: through the contact and half of the node's cell.
    const auto ua = static_cast<std::size_t>(axis);
    const double ge = conductance[0].electron[ua];
    if (ge > 0.0) contactOne(false, r + 1.0 / (2.0 * ge), 0.0);
    const double gh = conductance[0].hole[ua];
    if (model != 0 && gh > 0.0) contactOne(true, r + 1.0 / (2.0 * gh), 0.0);
  }
}

double StencilClass::SeriesConductance(double t, double o, double gn, double gc, double dNeighbour,
                                       double dCentre, double& derivative) {
  derivative = 0.0;
  if (gn == 0.0 || gc == 0.0) return 0.0;
  const double g = 1.0 / (t / gn + o / gc);
  // d(1/(t/gn + o/gc)) = g^2 (t dgn/gn^2 + o dgc/gc^2)
  derivative = g * g * (t * dNeighbour / (gn * gn) + o * dCentre / (gc * gc));
  return g;
}

// The carrier that a skin simulated in detail collects may be the minority carrier at the skin's
// inner end: from the first bulk node it diffuses across the half cell, then across the skin's
// share of the base, its density falling by exp(u) along the whole path, u = D / Vt for electrons
// and -D / Vt for holes, D = phiMaj(plane node) - phiMaj(bulk node). The skin's coupling answers
// for its own part at that drop; the half cell, a piece of the same diffusion path, takes the
// logarithmic mean of the conductivities at its two ends as the bulk's own faces do, its resting
// conductance times (exp(u) - 1) / u. Taken at its resting value, as between two ohmic nodes, it
// would let the bulk node's carriers reach the skin as if the half cell were not there: at short
// circuit, with D of some hundred mV, the skin would collect from one half cell deeper.
void StencilClass::MinorityPathHalfCell(int face, double& gnElectron, double& gcElectron, double& gnHole,
                                        double& gcHole, std::array<double, 4>& dNeighbourE,
                                        std::array<double, 4>& dCentreE, std::array<double, 4>& dNeighbourH,
                                        std::array<double, 4>& dCentreH) {
  const BulkMeshClass& m = *mesh;
  const int rearPlaneX = m.rear.hasMetalNode ? 1 : 0;
  const int frontPlaneX = m.nx - 1 - (m.front.hasMetalNode ? 1 : 0);
  const int otherX = face == kFaceXPlus ? ix + 1 : ix - 1;
  const bool planeIsCentre = centre.onPlane;
  const int planeX = planeIsCentre ? ix : otherX;
  if (planeX != rearPlaneX && planeX != frontPlaneX) return;
  const SideInfo& side = planeX == frontPlaneX ? m.front : m.rear;
  if (side.plane.Rows() <= iz || side.plane.RowLength() <= iy) return;
  const BoundaryElement& element = side.plane[iz][iy];
  if (element.skinModel != 1 || !element.minorityInnerEnd || element.hasEdgeJ02) return;
  const NodeSample& plane =
      planeIsCentre ? centre : neighbours[static_cast<std::size_t>(NeighbourSlot(face))];
  const NodeSample& bulk = planeIsCentre ? neighbours[static_cast<std::size_t>(NeighbourSlot(face))] : centre;
  const bool holes = element.skinPolarity == BoundaryElement::kPType;
  const double vt =
      kBoltzmannOverCharge *
      (m.settings != nullptr && m.settings->temperature > 0.0 ? m.settings->temperature : 300.0);
  const double sign = holes ? -1.0 : 1.0;
  const double drop = holes ? plane.qfpHole - bulk.qfpHole : plane.qfpElectron - bulk.qfpElectron;
  double byU = 0.0;
  const double factor = RelativeExpm1(sign * drop / vt, byU);
  double& g = holes ? (planeIsCentre ? gnHole : gcHole) : (planeIsCentre ? gnElectron : gcElectron);
  std::array<double, 4>& d =
      holes ? (planeIsCentre ? dNeighbourH : dCentreH) : (planeIsCentre ? dNeighbourE : dCentreE);
  const double byDrop = g * byU * sign / vt;
  for (double& entry : d) entry *= factor;
  // The unknowns of the face: centre phiN, centre phiP, neighbour phiN, neighbour phiP.
  const std::size_t planeSlot = (planeIsCentre ? 0 : 2) + (holes ? 1 : 0);
  const std::size_t bulkSlot = (planeIsCentre ? 2 : 0) + (holes ? 1 : 0);
  d[planeSlot] += byDrop;
  d[bulkSlot] -= byDrop;
  g *= factor;
  (holes ? halfCellFactorHole : halfCellFactorElectron)[static_cast<std::size_t>(face)] = factor;
}

void StencilClass::NeighbourFlux(int face) {
  const int axis = face / 2;
  const auto a = static_cast<std::size_t>(axis);
  const double s = FaceSign(face);
  const NodeSample& other = neighbours[static_cast<std::size_t>(NeighbourSlot(face))];
  NodeConductance& gc = conductance[0];
  NodeConductance& gn = conductance[static_cast<std::size_t>(face + 1)];
  FaceTerm& c = coupling[static_cast<std::size_t>(face)];
  FaceTerm& f = flux[static_cast<std::size_t>(face)];
  c = FaceTerm{};
  f = FaceTerm{};
  halfCellFactorElectron[static_cast<std::size_t>(face)] = 1.0;
  halfCellFactorHole[static_cast<std::size_t>(face)] = 1.0;

  // Derivatives of the centre's and the neighbour's conductance of each carrier by the four
  // unknowns of the face: centre phiN, centre phiP, neighbour phiN, neighbour phiP.
  std::array<double, 4> dCentreE = {gc.dElectronByElectron[a], gc.dElectronByHole[a], 0.0, 0.0};
  std::array<double, 4> dCentreH = {gc.dHoleByElectron[a], gc.dHoleByHole[a], 0.0, 0.0};
  std::array<double, 4> dNeighbourE = {0.0, 0.0, gn.dElectronByElectron[a], gn.dElectronByHole[a]};
  std::array<double, 4> dNeighbourH = {0.0, 0.0, gn.dHoleByElectron[a], gn.dHoleByHole[a]};

  if (axis == 0 && mesh != nullptr) {
    BulkMeshClass& m = *mesh;
    const int rearPlaneX = m.rear.hasMetalNode ? 1 : 0;
    const int frontPlaneX = m.nx - 1 - (m.front.hasMetalNode ? 1 : 0);
    const int otherX = face == kFaceXPlus ? ix + 1 : ix - 1;
    // The coupling of a skin simulated in detail depends on the bulk node next to its plane.
    const auto addRemote = [&](const NodeConductance& plane, std::size_t entry, std::array<double, 4>& dE,
                               std::array<double, 4>& dH, std::size_t offset) {
      dE[offset] += plane.remote[0][entry];
      dE[offset + 1] += plane.remote[1][entry];
      dH[offset] += plane.remote[2][entry];
      dH[offset + 1] += plane.remote[3][entry];
    };
    if (centre.onPlane && !other.onPlane) {
      if (ix == rearPlaneX && face == kFaceXPlus) addRemote(gc, 0, dCentreE, dCentreH, 2);
      if (ix == frontPlaneX && face == kFaceXMinus) addRemote(gc, 1, dCentreE, dCentreH, 2);
    } else if (other.onPlane && !centre.onPlane) {
      if (otherX == rearPlaneX && face == kFaceXMinus) addRemote(gn, 0, dNeighbourE, dNeighbourH, 0);
      if (otherX == frontPlaneX && face == kFaceXPlus) addRemote(gn, 1, dNeighbourE, dNeighbourH, 0);
    }

    // The contact conductances of metal and skin-plane nodes along the depth replace the
    // conductance of the contacted carrier before the series sum. `outerIsCentre`: the metal or
    // plane node is the centre.
    const auto applyContact = [&](int mode, bool outerIsCentre) {
      // The metal or plane node lies towards larger ix: the front element.
      const bool towardsFront = outerIsCentre ? face == kFaceXMinus : face == kFaceXPlus;
      BoundaryElement* element = SideElement(towardsFront ? 0 : 1, ix, iy, iz);
      if (element == nullptr) return;
      const bool holes = model != 0 && element->skinPolarity == BoundaryElement::kPType;
      NodeConductance& outerRecord = outerIsCentre ? gc : gn;
      const double elementArea = areaX * element->areaWeight;
      if (element->skinModel == 1) {
        // A skin simulated in detail: its coupling gives the plane's conductance, and the
        // contact between metal and skin is the lumped contact resistivity that the skin coupling
        // last wrote (the contact feature's ohmic part included), at the QFPsplit of that
        // evaluation; its slope by the QFPsplit is not carried.
        if (mode != kMetalMode) return;
        if (!(element->contactResistivity > 0.0) ||
            element->skinContactState == BoundaryElement::kNotContacted)
          return;
        (holes ? outerRecord.hole : outerRecord.electron)[0] = elementArea / element->contactResistivity;
        std::array<double, 4>& d =
            outerIsCentre ? (holes ? dCentreH : dCentreE) : (holes ? dNeighbourH : dNeighbourE);
        d.fill(0.0);
        return;
      }
      const NodeConductance& innerRecord = outerIsCentre ? gn : gc;
      const NodeSample& outerSample = outerIsCentre ? centre : other;
      const NodeSample& innerSample = outerIsCentre ? other : centre;
      const double majoritySign = holes ? 1.0 : -1.0;
      const double outerPotential = holes ? outerSample.qfpHole : -outerSample.qfpElectron;
      const double innerPotential = holes ? innerSample.qfpHole : -innerSample.qfpElectron;
      const double otherConductance = holes ? innerRecord.hole[0] : innerRecord.electron[0];
      double value = 0.0;
      double byOuter = 0.0;
      double byInner = 0.0;
      if (!ContactConductance(*element, mode, otherConductance, elementArea, outerPotential, innerPotential,
                              value, byOuter, byInner))
        return;
      (holes ? outerRecord.hole : outerRecord.electron)[0] = value;
      // The contact conductance depends on the majority potentials of the two nodes only.
      std::array<double, 4>& d =
          outerIsCentre ? (holes ? dCentreH : dCentreE) : (holes ? dNeighbourH : dNeighbourE);
      d.fill(0.0);
      const std::size_t outerSlot = (outerIsCentre ? 0 : 2) + (holes ? 1 : 0);
      const std::size_t innerSlot = (outerIsCentre ? 2 : 0) + (holes ? 1 : 0);
      if (computeJacobian) {
        d[outerSlot] = majoritySign * byOuter;
        d[innerSlot] = majoritySign * byInner;
      }
    };
    if (centre.onMetalLayer != other.onMetalLayer) {
      applyContact(kMetalMode, centre.onMetalLayer);
    } else if (!centre.onMetalLayer && !other.onMetalLayer && centre.onPlane != other.onPlane) {
      const bool centreOnXPlane = ix == rearPlaneX || ix == frontPlaneX;
      const bool otherOnXPlane = otherX == rearPlaneX || otherX == frontPlaneX;
      if (centre.onPlane ? centreOnXPlane : otherOnXPlane) applyContact(kPlaneMode, centre.onPlane);
    }
    if (m.status.hasErrors) return;
  }

  // A plane node's conductance is a junction conductance and counts whole; a volume node counts
  // with half its cell; a metal node's conductance is the contact and counts alone.
  double t = 0.5;
  double o = 0.5;
  if (centre.onMetalLayer && !other.onMetalLayer) {
    t = 0.0;
    o = 1.0;
  } else if (!centre.onMetalLayer && other.onMetalLayer) {
    t = 1.0;
    o = 0.0;
  } else if (other.onPlane && !centre.onPlane) {
    t = 1.0;
  } else if (centre.onPlane && !other.onPlane) {
    o = 1.0;
  }

  // Between two volume nodes of the quasi-neutral model the face takes the logarithmic mean of the
  // carrier conductivities over the distance of the two half cells:
  // G = LM(gc wc, gn wn) / ((wc + wn) / 2). The ohmic model's single conductivity needs no mean.
  const bool volumeFace =
      model != 0 && !centre.onPlane && !other.onPlane && !centre.onMetalLayer && !other.onMetalLayer;
  double centreWidth = 0.0;
  double neighbourWidth = 0.0;
  if (volumeFace && mesh != nullptr) {
    const std::vector<double>& widths =
        axis == 0 ? mesh->controlWidthX : (axis == 1 ? mesh->controlWidthY : mesh->controlWidthZ);
    const int index = axis == 0 ? ix : (axis == 1 ? iy : iz);
    const int otherIndex = index + (s > 0.0 ? 1 : -1);
    if (index >= 0 && otherIndex >= 0 && static_cast<std::size_t>(index) < widths.size() &&
        static_cast<std::size_t>(otherIndex) < widths.size()) {
      centreWidth = widths[static_cast<std::size_t>(index)];
      neighbourWidth = widths[static_cast<std::size_t>(otherIndex)];
    }
  }
  const bool logarithmic = volumeFace && centreWidth > 0.0 && neighbourWidth > 0.0;

  // G = 1 / (t/gn + o/gc) and dG = G^2 (t dgn/gn^2 + o dgc/gc^2) by each of the four unknowns.
  const auto series = [&](double gnValue, double gcValue, const std::array<double, 4>& dN,
                          const std::array<double, 4>& dC, std::array<double, 4>& dG) {
    dG.fill(0.0);
    if (gnValue == 0.0 || gcValue == 0.0) return 0.0;
    if (logarithmic && gnValue > 0.0 && gcValue > 0.0) {
      const double distance = 0.5 * (centreWidth + neighbourWidth);
      double byCentre = 0.0;
      double byNeighbour = 0.0;
      const double g =
          LogarithmicMean(gcValue * centreWidth, gnValue * neighbourWidth, byCentre, byNeighbour) / distance;
      if (computeJacobian) {
        const double kc = byCentre * centreWidth / distance;
        const double kn = byNeighbour * neighbourWidth / distance;
        for (std::size_t k = 0; k < 4; ++k) dG[k] = kc * dC[k] + kn * dN[k];
      }
      return g;
    }
    const double g = 1.0 / (t / gnValue + o / gcValue);
    if (computeJacobian) {
      for (std::size_t k = 0; k < 4; ++k)
        dG[k] = g * g * (t * dN[k] / (gnValue * gnValue) + o * dC[k] / (gcValue * gcValue));
    }
    return g;
  };
  double gnElectron = gn.electron[a];
  double gcElectron = gc.electron[a];
  double gnHole = gn.hole[a];
  double gcHole = gc.hole[a];
  if (axis == 0 && mesh != nullptr && model != 0 && centre.onPlane != other.onPlane && !centre.onMetalLayer &&
      !other.onMetalLayer) {
    MinorityPathHalfCell(face, gnElectron, gcElectron, gnHole, gcHole, dNeighbourE, dCentreE, dNeighbourH,
                         dCentreH);
  }
  std::array<double, 4> dE{};
  c.electron = series(gnElectron, gcElectron, dNeighbourE, dCentreE, dE);
  c.dElectronByCentreElectron = dE[0];
  c.dElectronByCentreHole = dE[1];
  c.dElectronByNeighbourElectron = dE[2];
  c.dElectronByNeighbourHole = dE[3];
  const double deltaN = other.qfpElectron - centre.qfpElectron;
  f.electron = s * deltaN * c.electron;
  if (computeJacobian) {
    f.dElectronByCentreElectron = s * deltaN * c.dElectronByCentreElectron - s * c.electron;
    f.dElectronByNeighbourElectron = s * deltaN * c.dElectronByNeighbourElectron + s * c.electron;
    f.dElectronByCentreHole = s * deltaN * c.dElectronByCentreHole;
    f.dElectronByNeighbourHole = s * deltaN * c.dElectronByNeighbourHole;
  }
  if (model == 0) return;

  std::array<double, 4> dH{};
  c.hole = series(gnHole, gcHole, dNeighbourH, dCentreH, dH);
  c.dHoleByCentreElectron = dH[0];
  c.dHoleByCentreHole = dH[1];
  c.dHoleByNeighbourElectron = dH[2];
  c.dHoleByNeighbourHole = dH[3];
  const double deltaP = other.qfpHole - centre.qfpHole;
  f.hole = s * deltaP * c.hole;
  if (computeJacobian) {
    f.dHoleByCentreHole = s * deltaP * c.dHoleByCentreHole - s * c.hole;
    f.dHoleByNeighbourHole = s * deltaP * c.dHoleByNeighbourHole + s * c.hole;
    f.dHoleByCentreElectron = s * deltaP * c.dHoleByCentreElectron;
    f.dHoleByNeighbourElectron = s * deltaP * c.dHoleByNeighbourElectron;
  }
}

// Which members of the face records make up one carrier's row.
struct CarrierRow {
  double FaceTerm::*value;
  double FaceTerm::*byCentreElectron;
  double FaceTerm::*byCentreHole;
  double FaceTerm::*byNeighbourElectron;
  double FaceTerm::*byNeighbourHole;
};

static constexpr CarrierRow kElectronRow = {
    &FaceTerm::electron, &FaceTerm::dElectronByCentreElectron, &FaceTerm::dElectronByCentreHole,
    &FaceTerm::dElectronByNeighbourElectron, &FaceTerm::dElectronByNeighbourHole};
static constexpr CarrierRow kHoleRow = {&FaceTerm::hole, &FaceTerm::dHoleByCentreElectron,
                                        &FaceTerm::dHoleByCentreHole, &FaceTerm::dHoleByNeighbourElectron,
                                        &FaceTerm::dHoleByNeighbourHole};

bool StencilClass::AssembleRow(const CarrierRow& row, double sourceSign, bool scaleDerivative,
                               double& residual, std::array<double, 14>& jacobian, double& scale) const {
  jacobian.fill(0.0);
  bool disconnected = true;
  double sum = 0.0;
  for (const FaceTerm& c : coupling) {
    if (!(c.*row.value == 0.0)) disconnected = false;  // a NaN counts as connected
    sum += c.*row.value;
  }
  if (disconnected) {
    scale = 0.0;
    return false;
  }
  // Scale so that the face terms contribute -6 to the diagonal of every row.
  const double sigma = 6.0 / sum;
  double g = sourceSign * source;
  for (int k = 0; k < kFaceCount; ++k) g += FaceSign(k) * flux[static_cast<std::size_t>(k)].*row.value;
  residual = sigma * g;
  scale = sigma;
  if (!computeJacobian) return true;
  // d(sigma g) = sigma dg + g dsigma, dsigma = -sigma^2 / 6 d(sum of face conductances).
  const double dSigmaFactor = scaleDerivative ? -sigma * sigma / 6.0 : 0.0;
  double dgCentreN = sourceSign * dSourceByElectron;
  double dgCentreP = sourceSign * dSourceByHole;
  double dSumCentreN = 0.0;
  double dSumCentreP = 0.0;
  for (int k = 0; k < kFaceCount; ++k) {
    const auto ks = static_cast<std::size_t>(k);
    const double sign = FaceSign(k);
    const auto slot = static_cast<std::size_t>(NeighbourSlot(k));
    dgCentreN += sign * flux[ks].*row.byCentreElectron;
    dgCentreP += sign * flux[ks].*row.byCentreHole;
    dSumCentreN += coupling[ks].*row.byCentreElectron;
    dSumCentreP += coupling[ks].*row.byCentreHole;
    const double dgN =
        sign * flux[ks].*row.byNeighbourElectron + sourceSign * dSourceByNeighbourElectron[slot];
    const double dgP = sign * flux[ks].*row.byNeighbourHole + sourceSign * dSourceByNeighbourHole[slot];
    jacobian[1 + slot] = sigma * dgN + g * dSigmaFactor * coupling[ks].*row.byNeighbourElectron;
    jacobian[8 + slot] = sigma * dgP + g * dSigmaFactor * coupling[ks].*row.byNeighbourHole;
  }
  jacobian[0] = sigma * dgCentreN + g * dSigmaFactor * dSumCentreN;
  jacobian[7] = sigma * dgCentreP + g * dSigmaFactor * dSumCentreP;
  return true;
}

void StencilClass::AssembleResidual() {
  if (mesh == nullptr) return;
  const bool quasiNeutral = model != 0;

  // Electron row (the potential's row in the ohmic model, whose conductances do not depend on
  // the potential: no derivative of its scale). A node no current can reach is pinned to the
  // terminal voltage.
  if (!AssembleRow(kElectronRow, 1.0, quasiNeutral, residualElectron, jacobianElectron, scaleElectron)) {
    residualElectron = centre.qfpElectron - mesh->vintern;
    jacobianElectron[0] = 1.0;
  }
  for (std::size_t k = 0; k < ohmicJacobian.size(); ++k)
    ohmicJacobian[k] = quasiNeutral ? 0.0 : jacobianElectron[k];
  if (!quasiNeutral) jacobianElectron.fill(0.0);

  // Hole row of the quasi-neutral model, with the negative source; pinned to 0.
  jacobianHole.fill(0.0);
  residualHole = 0.0;
  if (quasiNeutral && !AssembleRow(kHoleRow, -1.0, true, residualHole, jacobianHole, scaleHole)) {
    residualHole = centre.qfpHole;
    jacobianHole[7] = 1.0;
  }

  if (std::isnan(residualElectron) || std::isnan(residualHole) || std::isinf(residualElectron) ||
      std::isinf(residualHole)) {
    mesh->status.AddError(
        "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf "
        "residual detected)");
  } else if (mesh->timeout > 0.0 && GetWallClockTime() - mesh->solveStartTime > mesh->timeout) {
    mesh->status.AddError("aborted as simulation time exceeded Solver.Timeout");
  }
}
