// The bulk finite-volume stencil against physics: the resistance of a uniform bar from its face
// currents, zero currents in equilibrium, the series rules of skin-plane and metal nodes, the
// pinning of disconnected nodes, and the Jacobian rows against central finite differences.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/PhysicalConstants.h"
#include "core/WallClockTime.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/NodeStateFixture.h"
#include "settings/SurfaceRecombinationSettings.h"

namespace {

bool HasMessage(const ErrorClass& status, const std::string& text) {
  for (const std::string& message : status.errors) {
    if (message == text) return true;
  }
  return false;
}

// Central difference of `f` by unknown k of `u`.
template <typename Function, std::size_t N>
double CentralDifference(const Function& f, std::array<double, N> u, std::size_t k) {
  const double h = 1e-6;
  u[k] += h;
  const double up = f(u);
  u[k] -= 2.0 * h;
  return (up - f(u)) / (2.0 * h);
}

// Full-cell conductance sigma * area / width along every axis of a cube-shaped cell.
NodeConductance UniformConductance(double conductivity, double width, double area) {
  NodeConductance g;
  for (std::size_t a = 0; a < 3; ++a) {
    g.electron[a] = conductivity * area / width;
    g.hole[a] = 0.5 * conductivity * area / width;
  }
  return g;
}

// A chain of cells along X with cell widths `widths`, cross-section `area`, resistivity `rho`
// and the potential rising linearly in depth by `field` (V/cm); the node sits at its cell's
// centre. Returns the X+ face current of every node but the last.
std::vector<double> ChainCurrents(BulkMeshClass& mesh, const std::vector<double>& widths, double area,
                                  double rho, double field, std::vector<double>& centres) {
  centres.assign(widths.size(), 0.0);
  double face = 0.0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    centres[i] = face + 0.5 * widths[i];
    face += widths[i];
  }
  std::vector<double> currents;
  for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
    StencilClass stencil(&mesh);
    stencil.model = 0;
    stencil.conductance[0] = UniformConductance(1.0 / rho, widths[i], area);
    stencil.conductance[1 + StencilClass::kFaceXPlus] = UniformConductance(1.0 / rho, widths[i + 1], area);
    stencil.centre.qfpElectron = field * centres[i];
    stencil.neighbours[static_cast<std::size_t>(StencilClass::NeighbourSlot(StencilClass::kFaceXPlus))]
        .qfpElectron = field * centres[i + 1];
    stencil.NeighbourFlux(StencilClass::kFaceXPlus);
    currents.push_back(stencil.flux[StencilClass::kFaceXPlus].electron);
  }
  return currents;
}

TEST(StencilClassTest, UniformBarResistanceFromFaceCurrents) {
  BulkMeshClass mesh;
  const double rho = 2.5;    // ohm cm
  const double area = 0.04;  // cm2
  const double field = 0.3;  // V/cm
  // Unequal cells: the half-cell series sum must still give rho * distance / area.
  const std::vector<double> widths = {0.01, 0.03, 0.02, 0.05, 0.005};
  std::vector<double> centres;
  const std::vector<double> currents = ChainCurrents(mesh, widths, area, rho, field, centres);
  const double expectedCurrent = field * area / rho;  // Ohm's law, J = E / rho
  for (std::size_t i = 0; i < currents.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(currents[i], expectedCurrent, 1e-12 * expectedCurrent);
  }
  // Resistance between the first and the last node centre.
  const double drop = field * (centres.back() - centres.front());
  const double length = centres.back() - centres.front();
  EXPECT_NEAR(drop / currents.front(), rho * length / area, 1e-9 * rho * length / area);
  EXPECT_FALSE(mesh.status.hasErrors);
}

// An interior node of a slab with all six neighbours present.
struct InteriorNode {
  BulkMeshClass mesh;
  StencilClass stencil{&mesh};

  explicit InteriorNode(int model) {
    stencil.model = model;
    stencil.computeJacobian = true;
    const std::array<double, 7> conductivities = {1.0, 2.0, 0.5, 1.5, 3.0, 0.7, 1.1};  // S/cm
    for (std::size_t k = 0; k < 7; ++k)
      stencil.conductance[k] = UniformConductance(conductivities[k], 0.01, 1e-4);
  }

  void Run() {
    for (int face = 0; face < StencilClass::kFaceCount; ++face) stencil.NeighbourFlux(face);
    stencil.AssembleResidual();
  }
};

TEST(StencilClassTest, EquilibriumHasNoCurrentAndUnitScaledRow) {
  for (const int model : {0, 1}) {
    SCOPED_TRACE(model);
    InteriorNode node(model);
    node.stencil.centre.qfpElectron = 0.2;
    node.stencil.centre.qfpHole = -0.1;
    for (NodeSample& n : node.stencil.neighbours) {
      n.qfpElectron = 0.2;
      n.qfpHole = -0.1;
    }
    node.Run();
    for (const FaceTerm& f : node.stencil.flux) {
      EXPECT_EQ(f.electron, 0.0);
      EXPECT_EQ(f.hole, 0.0);
    }
    EXPECT_EQ(node.stencil.residualElectron, 0.0);
    EXPECT_EQ(node.stencil.residualHole, 0.0);
    double sumG = 0.0;
    for (const FaceTerm& c : node.stencil.coupling) sumG += c.electron;
    const std::array<double, 14>& row = node.stencil.jacobianElectron;
    const double diagonal = model == 0 ? node.stencil.ohmicJacobian[0] : row[0];
    EXPECT_NEAR(diagonal, -6.0, 1e-12);
    double neighbourSum = 0.0;
    for (int face = 0; face < StencilClass::kFaceCount; ++face) {
      const auto slot = static_cast<std::size_t>(1 + StencilClass::NeighbourSlot(face));
      const double entry = model == 0 ? node.stencil.ohmicJacobian[slot] : row[slot];
      EXPECT_NEAR(entry, 6.0 * node.stencil.coupling[static_cast<std::size_t>(face)].electron / sumG, 1e-12);
      neighbourSum += entry;
    }
    EXPECT_NEAR(neighbourSum, 6.0, 1e-12);
    EXPECT_FALSE(node.mesh.status.hasErrors);
  }
}

// Series rules of a lateral face between nodes that may be skin-plane or metal nodes.
TEST(StencilClassTest, PlaneAndMetalSeriesRules) {
  struct Case {
    const char* name;
    bool centrePlane;
    bool centreMetal;
    bool neighbourPlane;
    bool neighbourMetal;
    double t;  // weight of the neighbour's conductance
    double o;  // weight of the centre's
  };
  const Case cases[] = {
      {"volume-volume", false, false, false, false, 0.5, 0.5},
      {"plane-plane", true, false, true, false, 0.5, 0.5},
      {"neighbour plane", false, false, true, false, 1.0, 0.5},
      {"centre plane", true, false, false, false, 0.5, 1.0},
      {"centre metal", false, true, true, false, 0.0, 1.0},
      {"neighbour metal", true, false, false, true, 1.0, 0.0},
  };
  const double gc = 3.0;
  const double gn = 0.8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulkMeshClass mesh;
    StencilClass stencil(&mesh);
    stencil.model = 1;
    stencil.conductance[0].electron[1] = gc;
    stencil.conductance[0].hole[1] = gc;
    stencil.conductance[1 + StencilClass::kFaceYPlus].electron[1] = gn;
    stencil.conductance[1 + StencilClass::kFaceYPlus].hole[1] = gn;
    stencil.centre.onPlane = c.centrePlane;
    stencil.centre.onMetalLayer = c.centreMetal;
    NodeSample& other =
        stencil.neighbours[static_cast<std::size_t>(StencilClass::NeighbourSlot(StencilClass::kFaceYPlus))];
    other.onPlane = c.neighbourPlane;
    other.onMetalLayer = c.neighbourMetal;
    other.qfpElectron = 0.01;
    other.qfpHole = -0.02;
    stencil.NeighbourFlux(StencilClass::kFaceYPlus);
    const double expected = 1.0 / (c.t / gn + c.o / gc);
    EXPECT_NEAR(stencil.coupling[StencilClass::kFaceYPlus].electron, expected, 1e-14);
    EXPECT_NEAR(stencil.flux[StencilClass::kFaceYPlus].electron, 0.01 * expected, 1e-14);
    EXPECT_NEAR(stencil.flux[StencilClass::kFaceYPlus].hole, -0.02 * expected, 1e-14);
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

TEST(StencilClassTest, ZeroConductanceFaceCarriesNoCurrent) {
  BulkMeshClass mesh;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  stencil.computeJacobian = true;
  stencil.conductance[0] = UniformConductance(1.0, 0.01, 1e-4);
  stencil.neighbours[0].qfpElectron = 1.0;  // X+ neighbour, a node without conductance
  stencil.NeighbourFlux(StencilClass::kFaceXPlus);
  const FaceTerm& f = stencil.flux[StencilClass::kFaceXPlus];
  EXPECT_EQ(f.electron, 0.0);
  EXPECT_EQ(f.dElectronByCentreElectron, 0.0);
  EXPECT_EQ(f.dElectronByNeighbourElectron, 0.0);
  EXPECT_EQ(stencil.coupling[StencilClass::kFaceXPlus].electron, 0.0);
}

TEST(StencilClassTest, DisconnectedNodeIsPinned) {
  for (const int model : {0, 1}) {
    SCOPED_TRACE(model);
    BulkMeshClass mesh;
    mesh.vintern = 0.6;
    StencilClass stencil(&mesh);
    stencil.model = model;
    stencil.computeJacobian = true;
    stencil.centre.qfpElectron = 0.25;
    stencil.centre.qfpHole = -0.05;
    stencil.source = 1e-3;  // a source cannot drive a node that no current can leave
    stencil.AssembleResidual();
    EXPECT_DOUBLE_EQ(stencil.residualElectron, 0.25 - 0.6);
    if (model == 0) {
      EXPECT_EQ(stencil.ohmicJacobian, (std::array<double, 7>{1, 0, 0, 0, 0, 0, 0}));
    } else {
      EXPECT_DOUBLE_EQ(stencil.residualHole, -0.05);
      for (std::size_t k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(stencil.jacobianElectron[k], k == 0 ? 1.0 : 0.0);
        EXPECT_EQ(stencil.jacobianHole[k], k == 7 ? 1.0 : 0.0);
      }
    }
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

TEST(StencilClassTest, OneDimensionalNodeScalesByItsDepthFacesOnly) {
  BulkMeshClass mesh;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  stencil.conductance[0] = UniformConductance(1.0, 0.01, 1.0);
  stencil.conductance[1 + StencilClass::kFaceXMinus] = UniformConductance(1.0, 0.01, 1.0);
  stencil.conductance[1 + StencilClass::kFaceXPlus] = UniformConductance(1.0, 0.01, 1.0);
  stencil.neighbours[0].qfpElectron = 0.01;  // X+
  stencil.NeighbourFlux(StencilClass::kFaceXMinus);
  stencil.NeighbourFlux(StencilClass::kFaceXPlus);
  stencil.AssembleResidual();
  const double g = 100.0;  // S, both depth faces; the lateral faces carry nothing
  EXPECT_NEAR(stencil.scaleElectron, 6.0 / (2.0 * g), 1e-15);
  EXPECT_NEAR(stencil.residualElectron, 6.0 / (2.0 * g) * 0.01 * g, 1e-12);
}

// Conductances that depend on each node's own quasi-Fermi potentials, as the carrier densities
// of a quasi-neutral bulk do, and a source that couples the centre and its neighbours.
struct AnalyticNode {
  // unknowns: phiN of centre, X+, X-, Y+, Y-, Z+, Z-, then phiP in the same order.
  static void Evaluate(const std::array<double, 14>& u, StencilClass& stencil) {
    const std::array<double, 7> base = {1.0, 2.0, 0.5, 1.5, 3.0, 0.7, 1.1};
    for (std::size_t k = 0; k < 7; ++k) {
      // conductance slot k: centre, X-, X+, Y-, Y+, Z-, Z+; unknown slot: centre, X+, X-, ...
      const std::size_t unknown =
          k == 0 ? 0 : 1 + static_cast<std::size_t>(StencilClass::NeighbourSlot(static_cast<int>(k) - 1));
      const double phiN = u[unknown];
      const double phiP = u[7 + unknown];
      NodeConductance& g = stencil.conductance[k];
      for (std::size_t a = 0; a < 3; ++a) {
        const double scale = base[k] * (1.0 + 0.3 * static_cast<double>(a));
        const double e = scale * std::exp(2.0 * phiN - 0.5 * phiP);
        const double h = 0.4 * scale * std::exp(-1.5 * phiN + 3.0 * phiP);
        g.electron[a] = e;
        g.hole[a] = h;
        g.dElectronByElectron[a] = 2.0 * e;
        g.dElectronByHole[a] = -0.5 * e;
        g.dHoleByElectron[a] = -1.5 * h;
        g.dHoleByHole[a] = 3.0 * h;
      }
      NodeSample& sample = k == 0 ? stencil.centre : stencil.neighbours[unknown - 1];
      sample.qfpElectron = phiN;
      sample.qfpHole = phiP;
    }
    // S = 0.2 sinh(phiP - phiN) + 0.05 phiN(X+) - 0.03 phiP(Z-)
    const double d = u[7] - u[0];
    stencil.source = 0.2 * std::sinh(d) + 0.05 * u[1] - 0.03 * u[13];
    stencil.dSourceByElectron = -0.2 * std::cosh(d);
    stencil.dSourceByHole = 0.2 * std::cosh(d);
    stencil.dSourceByNeighbourElectron.fill(0.0);
    stencil.dSourceByNeighbourHole.fill(0.0);
    stencil.dSourceByNeighbourElectron[0] = 0.05;
    stencil.dSourceByNeighbourHole[5] = -0.03;
    for (int face = 0; face < StencilClass::kFaceCount; ++face) stencil.NeighbourFlux(face);
    stencil.AssembleResidual();
  }
};

TEST(StencilClassTest, QuasiNeutralJacobianMatchesCentralDifferences) {
  const std::array<double, 14> u0 = {0.10,  0.13,  0.07,  0.12,  0.08,  0.15,  0.05,
                                     -0.20, -0.18, -0.25, -0.21, -0.16, -0.23, -0.19};
  BulkMeshClass mesh;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  stencil.computeJacobian = true;
  AnalyticNode::Evaluate(u0, stencil);
  const std::array<double, 14> electronRow = stencil.jacobianElectron;
  const std::array<double, 14> holeRow = stencil.jacobianHole;
  const auto electronResidual = [&mesh](const std::array<double, 14>& u) {
    StencilClass probe(&mesh);
    probe.model = 1;
    AnalyticNode::Evaluate(u, probe);
    return probe.residualElectron;
  };
  const auto holeResidual = [&mesh](const std::array<double, 14>& u) {
    StencilClass probe(&mesh);
    probe.model = 1;
    AnalyticNode::Evaluate(u, probe);
    return probe.residualHole;
  };
  for (std::size_t k = 0; k < 14; ++k) {
    SCOPED_TRACE(k);
    const double fdElectron = CentralDifference(electronResidual, u0, k);
    const double fdHole = CentralDifference(holeResidual, u0, k);
    EXPECT_NEAR(electronRow[k], fdElectron, 1e-6 * (1.0 + std::fabs(fdElectron)));
    EXPECT_NEAR(holeRow[k], fdHole, 1e-6 * (1.0 + std::fabs(fdHole)));
  }
  EXPECT_FALSE(mesh.status.hasErrors);
}

TEST(StencilClassTest, OhmicJacobianMatchesCentralDifferences) {
  const std::array<double, 7> v0 = {0.3, 0.35, 0.22, 0.31, 0.28, 0.4, 0.1};
  auto evaluate = [](const std::array<double, 7>& v, BulkMeshClass& m, bool jacobian) {
    StencilClass s(&m);
    s.model = 0;
    s.computeJacobian = jacobian;
    const std::array<double, 7> conductivities = {1.0, 2.0, 0.5, 1.5, 3.0, 0.7, 1.1};
    for (std::size_t k = 0; k < 7; ++k) s.conductance[k] = UniformConductance(conductivities[k], 0.02, 4e-4);
    s.centre.qfpElectron = v[0];
    for (std::size_t n = 0; n < 6; ++n) s.neighbours[n].qfpElectron = v[1 + n];
    for (int face = 0; face < StencilClass::kFaceCount; ++face) s.NeighbourFlux(face);
    s.AssembleResidual();
    return std::make_pair(s.residualElectron, s.ohmicJacobian);
  };
  BulkMeshClass mesh;
  const std::array<double, 7> row = evaluate(v0, mesh, true).second;
  const auto residual = [&mesh, &evaluate](const std::array<double, 7>& v) {
    return evaluate(v, mesh, false).first;
  };
  for (std::size_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    const double fd = CentralDifference(residual, v0, k);
    EXPECT_NEAR(row[k], fd, 1e-7 * (1.0 + std::fabs(fd)));
  }
}

TEST(StencilClassTest, NonFiniteResidualAndTimeoutAreReported) {
  const std::string nanMessage =
      "Electrical solver didn't converge, sanity check settings or report bug (internal: NaN or Inf residual "
      "detected)";
  {
    BulkMeshClass mesh;
    InteriorNode node(1);
    node.stencil.mesh = &mesh;
    node.stencil.centre.qfpElectron = std::numeric_limits<double>::quiet_NaN();
    node.Run();
    EXPECT_TRUE(HasMessage(mesh.status, nanMessage));
  }
  {
    BulkMeshClass mesh;
    InteriorNode node(0);
    node.stencil.mesh = &mesh;
    node.stencil.source = std::numeric_limits<double>::infinity();
    node.Run();
    EXPECT_TRUE(HasMessage(mesh.status, nanMessage));
  }
  {
    BulkMeshClass mesh;
    mesh.timeout = 1.0;
    mesh.solveStartTime = GetWallClockTime() - 10.0;
    InteriorNode node(1);
    node.stencil.mesh = &mesh;
    node.Run();
    EXPECT_TRUE(HasMessage(mesh.status, "aborted as simulation time exceeded Solver.Timeout"));
  }
  {
    BulkMeshClass mesh;
    mesh.timeout = 0.0;  // no limit
    mesh.solveStartTime = GetWallClockTime() - 1e6;
    InteriorNode node(1);
    node.stencil.mesh = &mesh;
    node.Run();
    EXPECT_FALSE(mesh.status.hasErrors);
  }
}

// The Seff models evaluate the bulk node state at the skin (an ideal junction) or at the surface
// potentials extrapolated from the node next to it (a non-ideal one); a node state that can not be
// evaluated there is an error of the mesh, and adds no recombination.
TEST(StencilClassTest, SurfaceVelocityNodeStateFailureIsReported) {
  struct Case {
    const char* why;
    bool idealJunction;
  };
  const Case cases[] = {{"at the skin node", true}, {"below a non-ideal junction", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NodeSetup setup;  // silicon with its band-gap narrowing, which a NaN potential defeats
    BulkMeshClass mesh;
    mesh.electricalModel = MeshClass::kQuasiNeutralModel;
    ASSERT_FALSE(setup.Make(mesh.bulkNode, NodeState::kQuasiNeutral, 0.0, 1e16).hasErrors);
    BoundaryElement element;
    element.recombinationModel = SurfaceRecombinationSettings::kSeff;
    element.seff = 100.0;
    element.couplingConductanceA = element.couplingConductanceB = c.idealJunction ? 1e20 : 1.0;
    StencilClass stencil(&mesh);
    stencil.model = 1;
    stencil.centre.qfpElectron = std::numeric_limits<double>::quiet_NaN();
    stencil.centre.qfpHole = 0.0;
    if (c.idealJunction) {
      stencil.SurfaceRecombination(element, 1.0);
    } else {
      static_cast<void>(
          stencil.SubsurfaceRecombination(element, 1.0, StencilClass::kFaceXPlus, 0.0, 0.0, 1.0, 1e-4));
    }
    ASSERT_EQ(mesh.status.nErrors, 1);
    EXPECT_EQ(mesh.status.errors[0], "error solving carrier statistics (try switching off BGN)");
    EXPECT_EQ(stencil.surfaceRecombinationCurrent, 0.0);
  }
}

// A two-dimensional ohmic mesh (depth X by lateral Y, Z unmeshed with a width of 1 cm) with
// cell-centred nodes and no planes.
struct OhmicSheet {
  BulkMeshClass mesh;
  std::vector<double> potential;  // [iy][ix], nx fastest
  std::vector<const double*> rows;

  OhmicSheet(const std::vector<double>& widthsX, const std::vector<double>& widthsY, double rho) {
    mesh.dimension = 2;
    mesh.electricalModel = MeshClass::kOhmicModel;
    mesh.nx = static_cast<int>(widthsX.size());
    mesh.ny = static_cast<int>(widthsY.size());
    mesh.nz = 1;
    mesh.controlWidthX = widthsX;
    mesh.controlWidthY = widthsY;
    mesh.controlWidthZ = {1.0};
    double face = 0.0;
    for (const double w : widthsX) {
      mesh.x.push_back(face + 0.5 * w);
      face += w;
    }
    mesh.wx = face;
    mesh.bulkNode.eqResistivity = rho;
    potential.assign(widthsX.size() * widthsY.size(), 0.0);
  }

  const double* const* View() {
    rows.clear();
    for (std::size_t j = 0; j < mesh.controlWidthY.size(); ++j)
      rows.push_back(potential.data() + j * mesh.controlWidthX.size());
    return rows.data();
  }
};

TEST(StencilClassTest, OhmicNodeConductanceIsConductivityTimesAreaOverWidth) {
  const double rho = 4.0;
  OhmicSheet sheet({0.01, 0.02, 0.04}, {0.1, 0.3, 0.2}, rho);
  StencilClass stencil(&sheet.mesh);
  stencil.potential2D = sheet.View();
  sheet.potential[1 * 3 + 1] = 0.42;
  NodeConductance g;
  NodeSample sample;
  stencil.EvaluateNode(1, 1, 0, g, sample);
  EXPECT_EQ(stencil.model, 0);
  EXPECT_DOUBLE_EQ(sample.qfpElectron, 0.42);
  EXPECT_NEAR(g.electron[0], 0.3 * 1.0 / (rho * 0.02), 1e-12);
  EXPECT_NEAR(g.electron[1], 0.02 * 1.0 / (rho * 0.3), 1e-12);
  EXPECT_NEAR(g.electron[2], 0.02 * 0.3 / (rho * 1.0), 1e-12);
  EXPECT_EQ(g.hole, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_FALSE(sample.onPlane);
  EXPECT_FALSE(sample.onMetalLayer);
}

TEST(StencilClassTest, EvaluatedBarHasOhmicResistance) {
  // A bar along Y of unequal cells; a linear potential drives one current through every face.
  const double rho = 1.5;
  const std::vector<double> widthsY = {0.02, 0.05, 0.01, 0.03};
  OhmicSheet sheet({0.01}, widthsY, rho);
  std::vector<double> centres;
  double face = 0.0;
  for (const double w : widthsY) {
    centres.push_back(face + 0.5 * w);
    face += w;
  }
  const double field = 0.8;  // V/cm
  for (std::size_t j = 0; j < widthsY.size(); ++j) sheet.potential[j] = field * centres[j];
  const double area = 0.01 * 1.0;  // dx dz
  for (int j = 0; j + 1 < static_cast<int>(widthsY.size()); ++j) {
    SCOPED_TRACE(j);
    StencilClass stencil(&sheet.mesh);
    stencil.potential2D = sheet.View();
    stencil.EvaluateNode(
        0, j + 1, 0, stencil.conductance[1 + StencilClass::kFaceYPlus],
        stencil.neighbours[static_cast<std::size_t>(StencilClass::NeighbourSlot(StencilClass::kFaceYPlus))]);
    stencil.EvaluateNode(0, j, 0, stencil.conductance[0], stencil.centre);
    stencil.NeighbourFlux(StencilClass::kFaceYPlus);
    EXPECT_NEAR(stencil.flux[StencilClass::kFaceYPlus].electron, field * area / rho, 1e-12);
  }
  EXPECT_FALSE(sheet.mesh.status.hasErrors);
}

TEST(StencilClassTest, SkinPlaneNodeTakesSheetAndCouplingConductances) {
  OhmicSheet sheet({0.01, 0.02, 0.0}, {0.1, 0.3}, 2.0);
  sheet.mesh.west.hasSkinNode = true;
  sheet.mesh.west.plane = BulkMeshClass::AllocateSidePlane(3, 1);  // [iz][ix]
  for (int i = 0; i < 3; ++i) {
    sheet.mesh.west.plane[0][i].electronSheetConductance = 0.01;  // 100 ohm per square
    sheet.mesh.west.plane[0][i].couplingConductanceB = 50.0;      // S/cm2
  }
  StencilClass stencil(&sheet.mesh);
  stencil.potential2D = sheet.View();
  NodeConductance g;
  NodeSample sample;
  stencil.EvaluateNode(1, 0, 0, g, sample);
  EXPECT_TRUE(sample.onPlane);
  EXPECT_FALSE(stencil.onEdge);
  // Sheet conductance along the in-plane axes: Gsheet * (width across) / (width along).
  EXPECT_NEAR(g.electron[0], 0.01 * 1.0 / 0.02, 1e-12);
  EXPECT_NEAR(g.electron[2], 0.01 * 0.02 / 1.0, 1e-12);
  // Junction to the bulk below: coupling per area times the face area.
  EXPECT_NEAR(g.electron[1], 50.0 * 0.02 * 1.0, 1e-12);
  // A cell of zero width along the sheet uses the floor width instead of dividing by zero.
  stencil.EvaluateNode(2, 0, 0, g, sample);
  EXPECT_NEAR(g.electron[0], 0.01 * 1.0 / 1e-11, 1e-3);
  EXPECT_TRUE(std::isfinite(g.electron[2]));
}

TEST(StencilClassTest, MetalNodeWithoutMetalIsDisconnectedAndPinned) {
  OhmicSheet sheet({0.0, 0.02, 0.02}, {0.1}, 2.0);
  sheet.mesh.rear.hasMetalNode = true;
  sheet.mesh.rear.plane = BulkMeshClass::AllocateSidePlane(1, 1);  // [iz][iy]
  sheet.mesh.rear.plane[0][0].onMetal = false;
  sheet.mesh.vintern = 0.7;
  sheet.potential[0] = 0.2;
  StencilClass stencil(&sheet.mesh);
  stencil.potential2D = sheet.View();
  stencil.EvaluateNode(0, 0, 0, stencil.conductance[0], stencil.centre);
  EXPECT_TRUE(stencil.centre.onMetalLayer);
  EXPECT_EQ(stencil.conductance[0].electron, (std::array<double, 3>{0.0, 0.0, 0.0}));
  stencil.AssembleResidual();
  EXPECT_DOUBLE_EQ(stencil.residualElectron, 0.2 - 0.7);
  EXPECT_EQ(stencil.ohmicJacobian[0], 1.0);
}

TEST(StencilClassTest, NodeInsideGrooveHasNoConductance) {
  OhmicSheet sheet({0.01, 0.01, 0.01}, {0.1}, 2.0);
  sheet.mesh.front.hasSkinNode = true;
  sheet.mesh.front.plane = BulkMeshClass::AllocateSidePlane(1, 1);
  sheet.mesh.front.plane[0][0].groove = true;
  sheet.mesh.front.plane[0][0].grooveDepth = 0.02;  // reaches past the node at 0.015 from the front
  StencilClass stencil(&sheet.mesh);
  stencil.potential2D = sheet.View();
  NodeConductance g;
  NodeSample sample;
  stencil.EvaluateNode(1, 0, 0, g, sample);
  EXPECT_EQ(g.electron, (std::array<double, 3>{0.0, 0.0, 0.0}));
  stencil.EvaluateNode(0, 0, 0, g, sample);  // 0.025 from the front: outside the groove
  EXPECT_GT(g.electron[0], 0.0);
}

TEST(StencilClassTest, ContactedBarCarriesOhmsLawCurrentThroughEveryFace) {
  // A bar along Y between a grounded contact (west) and one at the terminal voltage (east),
  // both without skin: R = 2 rho_c / A + rho L / A, and the exact linear potential makes every
  // node's residual vanish.
  const double rho = 1.5;    // ohm cm
  const double rhoC = 0.02;  // ohm cm2
  const std::vector<double> widthsY = {0.02, 0.05, 0.01, 0.03};
  OhmicSheet sheet({0.01}, widthsY, rho);
  BulkMeshClass& mesh = sheet.mesh;
  mesh.contacted = true;
  mesh.west.plane = BulkMeshClass::AllocateSidePlane(1, 1);
  mesh.east.plane = BulkMeshClass::AllocateSidePlane(1, 1);
  mesh.west.plane[0][0].skinContactState = BoundaryElement::kGroundedTerminal;
  mesh.east.plane[0][0].skinContactState = BoundaryElement::kInternalTerminal;
  mesh.west.plane[0][0].contactResistivity = rhoC;
  mesh.east.plane[0][0].contactResistivity = rhoC;
  const double area = 0.01 * 1.0;
  double length = 0.0;
  std::vector<double> centres;
  for (const double w : widthsY) {
    centres.push_back(length + 0.5 * w);
    length += w;
  }
  const double current = 0.05;  // A
  mesh.vintern = current * (2.0 * rhoC + rho * length) / area;
  for (std::size_t j = 0; j < widthsY.size(); ++j)
    sheet.potential[j] = current * (rhoC + rho * centres[j]) / area;
  for (int j = 0; j < static_cast<int>(widthsY.size()); ++j) {
    SCOPED_TRACE(j);
    StencilClass stencil(&mesh);
    stencil.potential2D = sheet.View();
    stencil.iy = j;
    stencil.EvaluateStencil();
    stencil.ComputeFluxTerms();
    stencil.AssembleResidual();
    EXPECT_NEAR(stencil.flux[StencilClass::kFaceYMinus].electron, current, 1e-10);
    EXPECT_NEAR(stencil.flux[StencilClass::kFaceYPlus].electron, current, 1e-10);
    EXPECT_NEAR(stencil.residualElectron, 0.0, 1e-10);
    for (const int face : {StencilClass::kFaceXMinus, StencilClass::kFaceXPlus, StencilClass::kFaceZMinus,
                           StencilClass::kFaceZPlus}) {
      EXPECT_EQ(stencil.flux[static_cast<std::size_t>(face)].electron, 0.0);
    }
  }
  EXPECT_FALSE(mesh.status.hasErrors);
}

TEST(StencilClassTest, OuterFaceTermsOfPadAndHoleReference) {
  BulkMeshClass mesh;
  mesh.vintern = 0.6;
  StencilClass stencil(&mesh);
  stencil.model = 1;
  stencil.computeJacobian = true;
  stencil.areaX = 0.04;
  stencil.centre.qfpElectron = 0.5;
  stencil.centre.qfpHole = 0.1;
  stencil.terminalVoltage = 0.6;
  // An n-type pad at the terminal voltage on the front: one electron current through the pad.
  BoundaryElement pad;
  pad.metalContactState = BoundaryElement::kInternalTerminal;
  pad.metalPolarity = BoundaryElement::kNType;
  pad.padResistivity = 0.5;
  stencil.ContactFlux(StencilClass::kFaceXPlus, true, &pad);
  const double r = 0.5 / 0.04;
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXPlus].electron, (0.6 - 0.5) / r, 1e-14);
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXPlus].dElectronByCentreElectron, -1.0 / r, 1e-14);
  EXPECT_NEAR(stencil.coupling[StencilClass::kFaceXPlus].electron, 1.0 / r, 1e-14);
  EXPECT_EQ(stencil.flux[StencilClass::kFaceXPlus].hole, 0.0);
  // An element that stands for 80 % of its face conducts through 80 % of it.
  pad.areaWeight = 0.8;
  stencil.ContactFlux(StencilClass::kFaceXPlus, true, &pad);
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXPlus].electron, 0.8 * (0.6 - 0.5) / r, 1e-14);
  EXPECT_NEAR(stencil.coupling[StencilClass::kFaceXPlus].electron, 0.8 / r, 1e-14);
  // A mesh without contacts ties the holes of its rear corner node to 0.
  mesh.contacted = false;
  stencil.ContactFlux(StencilClass::kFaceXMinus, false, nullptr);
  const double reference = 1e-6 / 0.04;
  EXPECT_NEAR(stencil.flux[StencilClass::kFaceXMinus].hole, 0.1 / reference, 1e-9);
  EXPECT_NEAR(stencil.coupling[StencilClass::kFaceXMinus].hole, 1.0 / reference, 1e-6);
  EXPECT_EQ(stencil.flux[StencilClass::kFaceXMinus].electron, 0.0);
  EXPECT_FALSE(mesh.status.hasErrors);
}

TEST(StencilClassTest, GenericMeshConstructorKeepsOnlyBulkMeshes) {
  BulkMeshClass bulk;
  MeshClass* asBase = &bulk;
  const StencilClass stencil(asBase);
  EXPECT_EQ(stencil.mesh, &bulk);
}

}  // namespace

namespace {

// The face between the first bulk node (the centre, ix 0) and the front plane node of a detailed
// skin (ix 1) whose collected carrier is the minority carrier at its inner end.
struct MinorityPathFace {
  BulkMeshClass mesh;
  MinorityPathFace(bool minority, bool holes) {
    mesh.nx = 2;
    mesh.front.hasSkinNode = true;
    mesh.front.plane = Array2D<BoundaryElement>(1, 1, BoundaryElement{});
    BoundaryElement& e = mesh.front.plane[0][0];
    e.skinModel = 1;
    e.minorityInnerEnd = minority;
    e.skinPolarity = holes ? BoundaryElement::kPType : BoundaryElement::kNType;
  }
  // The face's current of the collected carrier at the unknowns (centre phiN, centre phiP, plane
  // phiN, plane phiP), with the conductance derivatives of the face records.
  FaceTerm Flux(const std::array<double, 4>& u, bool jacobian, double& conductance) {
    StencilClass s(&mesh);
    s.model = 1;
    s.computeJacobian = jacobian;
    s.ix = 0;
    const std::size_t a = 0;
    s.conductance[0].electron[a] = 0.8;  // S: the bulk node's half cell carries half of this weight
    s.conductance[0].hole[a] = 2.5;
    s.conductance[1 + StencilClass::kFaceXPlus].electron[a] = 0.05;  // the skin's coupling
    s.conductance[1 + StencilClass::kFaceXPlus].hole[a] = 0.07;
    s.centre.qfpElectron = u[0];
    s.centre.qfpHole = u[1];
    NodeSample& plane =
        s.neighbours[static_cast<std::size_t>(StencilClass::NeighbourSlot(StencilClass::kFaceXPlus))];
    plane.onPlane = true;
    plane.qfpElectron = u[2];
    plane.qfpHole = u[3];
    s.NeighbourFlux(StencilClass::kFaceXPlus);
    const bool holes = mesh.front.plane[0][0].skinPolarity == BoundaryElement::kPType;
    conductance =
        holes ? s.coupling[StencilClass::kFaceXPlus].hole : s.coupling[StencilClass::kFaceXPlus].electron;
    return s.flux[StencilClass::kFaceXPlus];
  }
};

}  // namespace

// The half cell of the bulk node in front of such a skin is a piece of the carrier's diffusion
// path: its conductance is the logarithmic mean of the conductivities at its two ends, the
// resting one times (exp(u) - 1) / u, u = D / Vt for electrons and -D / Vt for holes with D the
// plane node's minus the bulk node's potential of that carrier; the face's Jacobian follows it.
// A skin whose collected carrier is the majority carrier at its inner end keeps the plain series.
TEST(StencilClassTest, MinorityPathHalfCellIsDiffusive) {
  const double vt = kBoltzmannOverCharge * 300.0;  // the mesh has no settings: 300 K
  struct Case {
    bool minority;
    bool holes;
    std::array<double, 4> u;
    const char* why;
  };
  const Case cases[] = {
      {true, false, {0.40, -0.01, 0.0, -0.01}, "electrons collected across 0.4 V"},
      {true, false, {0.30, 0.0, 0.31, 0.0}, "electrons injected"},
      {true, true, {0.0, -0.40, 0.0, 0.0}, "holes collected across 0.4 V"},
      {false, false, {0.40, -0.01, 0.0, -0.01}, "majority carrier at the inner end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MinorityPathFace face(c.minority, c.holes);
    double g = 0.0;
    const FaceTerm f = face.Flux(c.u, true, g);
    const double drop = c.holes ? c.u[3] - c.u[1] : c.u[2] - c.u[0];
    const double x = (c.holes ? -drop : drop) / vt;
    const double resting = c.holes ? 2.5 : 0.8;
    const double halfCell = c.minority ? resting * std::expm1(x) / x : resting;
    const double skin = c.holes ? 0.07 : 0.05;
    EXPECT_NEAR(g, 1.0 / (1.0 / skin + 0.5 / halfCell), 1e-12 * g);
    const std::array<double, 4> analytic =
        c.holes ? std::array<double, 4>{f.dHoleByCentreElectron, f.dHoleByCentreHole,
                                        f.dHoleByNeighbourElectron, f.dHoleByNeighbourHole}
                : std::array<double, 4>{f.dElectronByCentreElectron, f.dElectronByCentreHole,
                                        f.dElectronByNeighbourElectron, f.dElectronByNeighbourHole};
    for (std::size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const auto current = [&](const std::array<double, 4>& v) {
        double unused = 0.0;
        const FaceTerm t = face.Flux(v, false, unused);
        return c.holes ? t.hole : t.electron;
      };
      const double fd = CentralDifference(current, c.u, k);
      EXPECT_NEAR(analytic[k], fd, 1e-6 * (1.0 + std::fabs(fd)));
    }
    EXPECT_FALSE(face.mesh.status.hasErrors);
  }
}
