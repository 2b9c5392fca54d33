// Probe potentials of the bulk model: a probe on a node reads that node, a probe between nodes
// the inverse-distance mean of the node of its cell and the neighbours beside it, metal probes
// see only metal, skin probes the skin node, and the probe's name keys one scalar.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "electrical/ElectricalSolverClass.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/ScalarEntry.h"
#include "settings/SettingsClass.h"

namespace {

// Checks the potentials that EvaluateProbes reports against reference values computed here from
// closed-form node potentials. ProbeGrid holds a small mesh, the solver and a stencil whose
// pointers lead into the grid's own solution array. A test adjusts the mesh flags, passes probes
// to Evaluate and looks up the result by probe name plus the kind of potential. On a node the
// expected value is that node's potential; elsewhere it comes from InverseDistanceMean. The last
// test builds its own three-dimensional ohmic mesh, which stores one potential per node instead of
// two.
constexpr int kDepth = 3;
constexpr int kColumns = 5;

// A two-dimensional quasi-neutral bulk of kDepth x kColumns nodes with a front and a rear plane
// and a solution whose potentials differ at every node.
class ProbeGrid {
 public:
  ProbeGrid() {
    mesh.dimension = 2;
    mesh.nx = kDepth;
    mesh.ny = kColumns;
    mesh.nz = 1;
    mesh.electricalModel = MeshClass::kQuasiNeutralModel;
    // Spacing is uneven, so distance weights differ from a plain average. The inner faces lie
    // midway between nodes: x = 0.3 falls in 0.175 to 0.35, the cell of node 2, and x = 0.4 in the
    // cell of node 3.
    mesh.y = {0.0, 0.1, 0.25, 0.45, 0.7};
    mesh.yFace = {0.0, 0.05, 0.175, 0.35, 0.575, 0.7};
    mesh.z = {0.0};
    mesh.zFace = {-0.5, 0.5};
    mesh.settings = &settings;
    for (SideInfo* side : {&mesh.front, &mesh.rear}) {
      side->hasSkinNode = true;
      side->plane = BulkMeshClass::AllocateSidePlane(kColumns, 1);
    }
    // Each column stores its depth nodes as pairs, PhiN at 2 * ix and PhiP at 2 * ix + 1. The
    // views point into `rows` of this same object, so the grid has to stay where it was built
    // while the stencil is used.
    for (int iy = 0; iy < kColumns; ++iy) {
      for (int ix = 0; ix < kDepth; ++ix) {
        rows[static_cast<std::size_t>(iy)][static_cast<std::size_t>(2 * ix)] = PhiN(ix, iy);
        rows[static_cast<std::size_t>(iy)][static_cast<std::size_t>(2 * ix + 1)] = PhiP(ix, iy);
      }
      views[static_cast<std::size_t>(iy)] = rows[static_cast<std::size_t>(iy)].data();
    }
    stencil.solution2D = views.data();
  }

  // PhiN rises with both indices and PhiP is negative throughout, so a wrong node or the wrong
  // carrier shows up as a different number. At the front node of column 2, PhiN is 0.54 and PhiP
  // is -0.30.
  static double PhiN(int ix, int iy) { return 0.3 + 0.01 * iy * iy + 0.1 * ix; }
  static double PhiP(int ix, int iy) { return -0.2 - 0.02 * iy - 0.03 * ix; }

  ScalarMap Evaluate(const std::vector<ProbeSettings>& probes) {
    settings.probes = probes;
    ScalarMap scalars;
    solver.EvaluateProbes(scalars, stencil);
    return scalars;
  }

  SettingsClass settings;
  // Declared before the solver and the stencil, whose initialisers refer to it.
  BulkMeshClass mesh;
  ElectricalSolverClass solver{mesh};
  std::array<std::array<double, 2 * kDepth>, kColumns> rows{};
  std::array<const double*, kColumns> views{};
  StencilClass stencil{&mesh};
};

// The probe's x runs along the mesh's y axis and its y along the mesh's z axis. Plane 0 is the
// front, plane 1 the rear.
ProbeSettings Probe(const std::string& name, int plane, double x, double y = 0.0) {
  ProbeSettings probe;
  probe.name = name;
  probe.plane = plane;
  probe.x = x;
  probe.y = y;
  return probe;
}

// Inverse-distance mean of (value, distance) pairs.
double InverseDistanceMean(const std::vector<std::pair<double, double>>& samples) {
  // Distances must be nonzero: a sample at distance 0 would turn the quotient into NaN. Tests with
  // a probe on a node therefore compare with the node directly.
  double weighted = 0.0;
  double weights = 0.0;
  for (const auto& s : samples) {
    weighted += s.first / s.second;
    weights += 1.0 / s.second;
  }
  return weighted / weights;
}

TEST(ProbeTest, ProbeOnANodeReadsThatNode) {
  ProbeGrid grid;
  for (int iy = 0; iy < kColumns; ++iy) {
    SCOPED_TRACE(iy);
    const ScalarMap scalars = grid.Evaluate({Probe("P", 0, grid.mesh.y[static_cast<std::size_t>(iy)])});
    ASSERT_EQ(scalars.count("P: skin potential"), 1u);
    const ScalarEntry& entry = scalars.at("P: skin potential");
    EXPECT_EQ(entry.unit, "V");
    EXPECT_DOUBLE_EQ(entry.value, ProbeGrid::PhiN(kDepth - 1, iy));
  }
}

TEST(ProbeTest, ProbeBetweenNodesIsTheMeanOfItsCellAndNeighbours) {
  struct Case {
    const char* why;
    double x;  // cm
    int cell;  // the node whose cell holds the probe
  };
  const Case cases[] = {
      {"inside cell 2, nearer node 2 than node 3", 0.3, 2},
      {"inside cell 3, left of its node", 0.4, 3},
      {"first cell, before any inner face", 0.02, 0},
      {"last cell", 0.65, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProbeGrid grid;
    const ScalarMap scalars = grid.Evaluate({Probe("P", 0, c.x)});
    // At an edge the missing neighbour is clamped to the cell's own node, which then counts twice.
    // For x = 0.02 the samples are 0.50 at 0.02, 0.51 at 0.08 and 0.50 at 0.02 again, giving about
    // 0.5011.
    const int up = std::min(c.cell + 1, kColumns - 1);
    const int down = std::max(c.cell - 1, 0);
    std::vector<std::pair<double, double>> samples;
    for (const int iy : {c.cell, up, down}) {
      samples.emplace_back(ProbeGrid::PhiN(kDepth - 1, iy),
                           std::fabs(c.x - grid.mesh.y[static_cast<std::size_t>(iy)]));
    }
    const double value = scalars.at("P: skin potential").value;
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, InverseDistanceMean(samples), 1e-14);
    // A mean of neighbouring nodes lies between their values.
    EXPECT_GE(value, ProbeGrid::PhiN(kDepth - 1, down) - 1e-15);
    EXPECT_LE(value, ProbeGrid::PhiN(kDepth - 1, up) + 1e-15);
  }
}

TEST(ProbeTest, KindOfProbeSelectsNodeAndCarrier) {
  // Probe at 0.3 cm: cell 2, neighbours 3 and 1.
  const double x = 0.3;
  const auto distance = [&](const ProbeGrid& grid, int iy) {
    return std::fabs(x - grid.mesh.y[static_cast<std::size_t>(iy)]);
  };
  {
    SCOPED_TRACE("metal probe: the metal node, and only neighbours under metal");
    ProbeGrid grid;
    grid.mesh.front.hasMetalNode = true;
    // Node 3 stays without metal and must drop out although it is nearer than node 1. The mean is
    // (0.54 / 0.05 + 0.51 / 0.2) / 25 = 0.534.
    for (const int iy : {1, 2}) grid.mesh.front.plane[0][iy].metal = 0;
    const ScalarMap scalars = grid.Evaluate({Probe("M", 0, x)});
    ASSERT_EQ(scalars.count("M: metal potential"), 1u);
    EXPECT_NEAR(scalars.at("M: metal potential").value,
                InverseDistanceMean({{ProbeGrid::PhiN(kDepth - 1, 2), distance(grid, 2)},
                                     {ProbeGrid::PhiN(kDepth - 1, 1), distance(grid, 1)}}),
                1e-14);
  }
  {
    SCOPED_TRACE("skin probe beside a metal layer: the skin node below it");
    ProbeGrid grid;
    // With a metal node present the last depth index is the metal and the skin moves one inward.
    // Column 2 has no metal assigned, so the probe still reports a skin potential, 0.44 instead of
    // 0.54.
    grid.mesh.front.hasMetalNode = true;
    const ScalarMap scalars = grid.Evaluate({Probe("S", 0, grid.mesh.y[2])});
    EXPECT_DOUBLE_EQ(scalars.at("S: skin potential").value, ProbeGrid::PhiN(kDepth - 2, 2));
  }
  {
    SCOPED_TRACE("skin probe on an element tied to the internal terminal: the hole potential");
    ProbeGrid grid;
    grid.mesh.front.plane[0][2].skinContactState = BoundaryElement::kInternalTerminal;
    const ScalarMap scalars = grid.Evaluate({Probe("S", 0, grid.mesh.y[2])});
    EXPECT_DOUBLE_EQ(scalars.at("S: skin potential").value, ProbeGrid::PhiP(kDepth - 1, 2));
  }
  {
    SCOPED_TRACE("rear probes read the rear nodes");
    ProbeGrid grid;
    // Depth counts from the rear, so the rear skin is index 0, or index 1 once a rear metal node
    // takes index 0.
    const ScalarMap plain = grid.Evaluate({Probe("R", 1, grid.mesh.y[3])});
    EXPECT_DOUBLE_EQ(plain.at("R: skin potential").value, ProbeGrid::PhiN(0, 3));
    grid.mesh.rear.hasMetalNode = true;
    const ScalarMap beside = grid.Evaluate({Probe("R", 1, grid.mesh.y[3])});
    EXPECT_DOUBLE_EQ(beside.at("R: skin potential").value, ProbeGrid::PhiN(1, 3));
  }
}

TEST(ProbeTest, SameNameKeepsTheLaterProbe) {
  ProbeGrid grid;
  // Both probes write the same key, so one entry remains: 0.66 from node 4, not 0.51 from node 1.
  const ScalarMap scalars = grid.Evaluate({Probe("P", 0, grid.mesh.y[1]), Probe("P", 0, grid.mesh.y[4])});
  EXPECT_EQ(scalars.size(), 1u);
  EXPECT_DOUBLE_EQ(scalars.at("P: skin potential").value, ProbeGrid::PhiN(kDepth - 1, 4));
}

TEST(ProbeTest, ThreeDimensionalOhmicProbe) {
  // 2 x 3 x 3 ohmic grid: the four diagonal neighbours enter the mean.
  SettingsClass settings;
  BulkMeshClass mesh;
  mesh.dimension = 3;
  mesh.nx = 2;
  mesh.ny = 3;
  mesh.nz = 3;
  mesh.electricalModel = MeshClass::kOhmicModel;
  mesh.y = {0.0, 0.5, 1.0};
  mesh.yFace = {0.0, 0.25, 0.75, 1.0};
  mesh.z = {0.0, 0.4, 0.8};
  mesh.zFace = {0.0, 0.2, 0.6, 0.8};
  mesh.settings = &settings;
  mesh.front.hasSkinNode = true;
  mesh.front.plane = BulkMeshClass::AllocateSidePlane(3, 3);
  const auto potential = [](int ix, int iy, int iz) { return 0.1 * ix + 0.2 * iy + 0.05 * iz * iz; };
  // Indexed [iz][iy][ix]. The two view levels hold raw pointers into these vectors, so none may be
  // resized before the evaluation.
  std::vector<std::vector<std::vector<double>>> values(
      3, std::vector<std::vector<double>>(3, std::vector<double>(2)));
  std::vector<std::vector<double*>> rowViews(3, std::vector<double*>(3));
  std::vector<double**> planeViews(3);
  for (int iz = 0; iz < 3; ++iz) {
    for (int iy = 0; iy < 3; ++iy) {
      for (int ix = 0; ix < 2; ++ix) values[iz][iy][ix] = potential(ix, iy, iz);
      rowViews[iz][iy] = values[iz][iy].data();
    }
    planeViews[iz] = rowViews[iz].data();
  }
  ElectricalSolverClass solver(mesh);
  StencilClass stencil(&mesh);
  stencil.potential3D = planeViews.data();

  // "on" sits exactly on node (1, 1) and expects 0.35. "off" lies in the same cell, since 0.6 is
  // within 0.25 to 0.75 and 0.3 within 0.2 to 0.6.
  settings.probes = {Probe("on", 0, 0.5, 0.4), Probe("off", 0, 0.6, 0.3)};
  ScalarMap scalars;
  solver.EvaluateProbes(scalars, stencil);
  EXPECT_DOUBLE_EQ(scalars.at("on: skin potential").value, potential(1, 1, 1));
  std::vector<std::pair<double, double>> samples;
  // Pairs are (iy, iz), the cell's node first. The four neighbours sharing a row or column with it
  // are left out of the mean.
  for (const auto& node : std::vector<std::array<int, 2>>{{1, 1}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}) {
    samples.emplace_back(potential(1, node[0], node[1]),
                         std::hypot(0.6 - mesh.y[static_cast<std::size_t>(node[0])],
                                    0.3 - mesh.z[static_cast<std::size_t>(node[1])]));
  }
  EXPECT_NEAR(scalars.at("off: skin potential").value, InverseDistanceMean(samples), 1e-14);
}

}  // namespace
