#include "electrical/StencilClass.h"

#include <algorithm>
#include <cmath>

#include "core/WallClockTime.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"

StencilClass::StencilClass(BulkMeshClass* bulkMesh) : mesh(bulkMesh) {}

StencilClass::StencilClass(MeshClass* anyMesh) : mesh(dynamic_cast<BulkMeshClass*>(anyMesh)) {}

namespace {

// Smallest cell width of a lateral sheet conductance: a metal or skin cell may have zero width.
constexpr double kMinSheetWidth = 1e-11;  // cm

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
  const std::size_t pair = 2 * ux;
  if (model == 0) {
    if (m.dimension == 3 && potential3D != nullptr) phiN = potential3D[uz][uy][ux];
    else if (potential2D != nullptr) phiN = potential2D[uy][ux];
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
  sample.qfpElectron = phiN;

  NodeState& node = m.bulkNode;
  if (model == 0) {
    // One resistivity for the whole bulk: the node state is not re-evaluated.
    for (std::size_t a = 0; a < 3; ++a) g.electron[a] = area[a] / (node.eqResistivity * width[a]);
  } else {
    sample.qfpHole = phiP;
    node.quantities.qfpElectron = phiN;
    node.quantities.qfpHole = phiP;
    node.computeDerivatives = computeJacobian;
    if (m.nodeDependentPhysics) {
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
  const bool inRearGroove = hasRearPlane && m.rear.plane[nodeZ][nodeY].groove && m.rear.plane[nodeZ][nodeY].grooveDepth > depth;
  const bool inFrontGroove =
      hasFrontPlane && m.front.plane[nodeZ][nodeY].groove && m.front.plane[nodeZ][nodeY].grooveDepth > m.wx - depth;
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
      g.electron[normal] = element.couplingConductanceB * area[normal];
      g.hole[normal] = element.couplingConductanceA * area[normal];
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
  if (hasRearPlane && nodeX == rearPlaneX) {
    applyPlane(m.rear.plane[nodeZ][nodeY], MeshClass::kAxisX, onLateralPlane);
  }
  if (hasFrontPlane && nodeX == frontPlaneX) {
    applyPlane(m.front.plane[nodeZ][nodeY], MeshClass::kAxisX, onLateralPlane || (hasRearPlane && nodeX == rearPlaneX));
  }

  // Metal layers outside the front and rear planes; without metal at this column the metal node
  // is disconnected.
  if (rearMetal && nodeX == 0 && m.rear.plane.Rows() > 0) {
    onMetalLayer = true;
    if (!m.rear.plane[nodeZ][nodeY].onMetal) ZeroConductances(g);
  }
  if (frontMetal && nodeX == m.nx - 1 && m.front.plane.Rows() > 0) {
    onMetalLayer = true;
    if (!m.front.plane[nodeZ][nodeY].onMetal) ZeroConductances(g);
  }

  // Plane and metal conductances are constants. The derivatives of a skin simulated in detail
  // come from the skin coupling, which is not wired in yet; they are treated as constants too.
  if ((onPlane || onMetalLayer) && computeJacobian) {
    ZeroDerivatives(g);
  }
  sample.onPlane = onPlane;
  sample.onMetalLayer = onMetalLayer;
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
    if (condition) neighbours[static_cast<std::size_t>(NeighbourSlot(face))].electrostaticPotential = centre.electrostaticPotential;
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
  // The side record of each face and the element of the node in its plane.
  const auto elementAt = [&](const SideInfo& side, int row, int column) -> const BoundaryElement* {
    if (row < 0 || row >= side.plane.Rows() || column < 0 || column >= side.plane.RowLength()) return nullptr;
    return &side.plane[row][column];
  };
  // Per face in evaluation order: whether the neighbour exists, the side and the element's row
  // and column in the side's plane.
  struct OuterFace {
    int face;
    bool exists;
    const SideInfo& side;
    int row;
    int column;
  };
  const OuterFace faces[6] = {
      {kFaceZMinus, iz > 0, m.south, iy, ix},      {kFaceZPlus, iz < m.nz - 1, m.north, iy, ix},
      {kFaceYMinus, iy > 0, m.west, iz, ix},       {kFaceYPlus, iy < m.ny - 1, m.east, iz, ix},
      {kFaceXMinus, ix > 0, m.rear, iz, iy},       {kFaceXPlus, ix < m.nx - 1, m.front, iz, iy},
  };
  for (const OuterFace& entry : faces) {
    const int face = entry.face;
    const bool exists = entry.exists;
    const SideInfo* side = &entry.side;
    const BoundaryElement* element = exists ? nullptr : elementAt(entry.side, entry.row, entry.column);
    if (exists) {
      NeighbourFlux(face);
    } else {
      ContactFlux(face, side->hasMetalNode, element);
    }
    if (m.status.hasErrors) return;
  }
}

void StencilClass::ContactFlux(int face, bool metalSelector, const BoundaryElement* element) {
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
  const double a = area[static_cast<std::size_t>(axis)];
  const int state = element == nullptr ? BoundaryElement::kNotContacted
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

  // One carrier through resistance r: the potential in the ohmic model.
  const auto contactOne = [&](bool holes, double r) {
    if (!(r > 0.0) || std::isinf(r)) return;
    if (holes && model != 0) {
      f.hole = s * (contactPotential - centre.qfpHole) / r;
      if (computeJacobian) f.dHoleByCentreHole = -s / r;
      c.hole = 1.0 / r;
    } else {
      f.electron = s * (contactPotential - centre.qfpElectron) / r;
      if (computeJacobian) f.dElectronByCentreElectron = -s / r;
      c.electron = 1.0 / r;
    }
  };
  if (metalSelector) {
    contactOne(element->metalPolarity == BoundaryElement::kPType, element->padResistivity / a);
    return;
  }
  if (axis == 0 && element->skinPolarity != BoundaryElement::kNoPolarity) {
    mesh->status.AddError("internal: bulk contact conductances are not available yet");
    return;
  }
  const double r = element->contactResistivity / a;
  if (element->skinPolarity == BoundaryElement::kNType) {
    contactOne(false, r);
  } else if (element->skinPolarity == BoundaryElement::kPType) {
    contactOne(true, r);
  } else if (element->skinPolarity == BoundaryElement::kNoPolarity) {
    // A contact without a skin: through the contact and half of the node's cell.
    const auto ua = static_cast<std::size_t>(axis);
    const double ge = conductance[0].electron[ua];
    if (ge > 0.0) contactOne(false, r + 1.0 / (2.0 * ge));
    const double gh = conductance[0].hole[ua];
    if (model != 0 && gh > 0.0) contactOne(true, r + 1.0 / (2.0 * gh));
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

void StencilClass::NeighbourFlux(int face) {
  const int axis = face / 2;
  const double s = FaceSign(face);
  const NodeSample& other = neighbours[static_cast<std::size_t>(NeighbourSlot(face))];
  const NodeConductance& gc = conductance[0];
  const NodeConductance& gn = conductance[static_cast<std::size_t>(face + 1)];
  FaceTerm& c = coupling[static_cast<std::size_t>(face)];
  FaceTerm& f = flux[static_cast<std::size_t>(face)];
  c = FaceTerm{};
  f = FaceTerm{};

  // The contact conductances of metal and skin-plane nodes along the depth replace the
  // half-cell conductances before the series sum.
  if (axis == 0 && mesh != nullptr &&
      ((centre.onMetalLayer != other.onMetalLayer) ||
       (!centre.onMetalLayer && !other.onMetalLayer && centre.onPlane != other.onPlane))) {
    mesh->status.AddError("internal: bulk contact conductances are not available yet");
    return;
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

  const auto a = static_cast<std::size_t>(axis);
  c.electron = SeriesConductance(t, o, gn.electron[a], gc.electron[a], 0.0, gc.dElectronByElectron[a],
                                 c.dElectronByCentreElectron);
  if (c.electron != 0.0) {
    SeriesConductance(t, o, gn.electron[a], gc.electron[a], 0.0, gc.dElectronByHole[a], c.dElectronByCentreHole);
    SeriesConductance(t, o, gn.electron[a], gc.electron[a], gn.dElectronByElectron[a], 0.0,
                      c.dElectronByNeighbourElectron);
    SeriesConductance(t, o, gn.electron[a], gc.electron[a], gn.dElectronByHole[a], 0.0,
                      c.dElectronByNeighbourHole);
  }
  const double deltaN = other.qfpElectron - centre.qfpElectron;
  f.electron = s * deltaN * c.electron;
  if (computeJacobian) {
    f.dElectronByCentreElectron = s * deltaN * c.dElectronByCentreElectron - s * c.electron;
    f.dElectronByNeighbourElectron = s * deltaN * c.dElectronByNeighbourElectron + s * c.electron;
    f.dElectronByCentreHole = s * deltaN * c.dElectronByCentreHole;
    f.dElectronByNeighbourHole = s * deltaN * c.dElectronByNeighbourHole;
  }
  if (model == 0) return;

  c.hole = SeriesConductance(t, o, gn.hole[a], gc.hole[a], 0.0, gc.dHoleByHole[a], c.dHoleByCentreHole);
  if (c.hole != 0.0) {
    SeriesConductance(t, o, gn.hole[a], gc.hole[a], 0.0, gc.dHoleByElectron[a], c.dHoleByCentreElectron);
    SeriesConductance(t, o, gn.hole[a], gc.hole[a], gn.dHoleByHole[a], 0.0, c.dHoleByNeighbourHole);
    SeriesConductance(t, o, gn.hole[a], gc.hole[a], gn.dHoleByElectron[a], 0.0, c.dHoleByNeighbourElectron);
  }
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

static constexpr CarrierRow kElectronRow = {&FaceTerm::electron, &FaceTerm::dElectronByCentreElectron,
                                     &FaceTerm::dElectronByCentreHole, &FaceTerm::dElectronByNeighbourElectron,
                                     &FaceTerm::dElectronByNeighbourHole};
static constexpr CarrierRow kHoleRow = {&FaceTerm::hole, &FaceTerm::dHoleByCentreElectron, &FaceTerm::dHoleByCentreHole,
                                 &FaceTerm::dHoleByNeighbourElectron, &FaceTerm::dHoleByNeighbourHole};

bool StencilClass::AssembleRow(const CarrierRow& row, double sourceSign, bool scaleDerivative, double& residual,
                               std::array<double, 14>& jacobian, double& scale) const {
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
    const double dgN = sign * flux[ks].*row.byNeighbourElectron + sourceSign * dSourceByNeighbourElectron[slot];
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
  for (std::size_t k = 0; k < ohmicJacobian.size(); ++k) ohmicJacobian[k] = quasiNeutral ? 0.0 : jacobianElectron[k];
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
