#pragma once

// A detailed node column built by hand: silicon node states on given coordinates and doping, the
// unknown arrays of the solver's vectors, the previous-step records of a transient, and helpers
// that run one evaluation of DetailedFDClass and compare its Jacobian rows with central finite
// differences of its own residuals.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "electrical/DetailedFDClass.h"
#include "model/DetailedMeshClass.h"
#include "model/NodeState.h"
#include "model/NodeStateFixture.h"

// Residuals and Jacobian rows of every node of one evaluation, rows in DetailedFDClass order.
struct ColumnEvaluation {
  ErrorClass status;
  std::vector<std::array<double, 6>> residuals;
  std::vector<std::array<JacobianRow, 6>> rows;
};

class DetailedColumn {
 public:
  explicit DetailedColumn(const std::vector<std::string>& lines = kPlainSilicon) : setup(lines) {}

  // Nodes at `x` (cm) with the given donor and acceptor densities, in equilibrium; u = 0 and psi
  // at each node's neutral potential; both ends non-contacted and without recombination.
  void Build(const std::vector<double>& x, const std::vector<double>& donors,
             const std::vector<double>& acceptors) {
    const std::size_t n = x.size();
    mesh.nx = static_cast<int>(n);
    mesh.ny = mesh.nz = 1;
    mesh.nodeCount = mesh.nx;
    mesh.dimension = 1;
    mesh.x = x;
    mesh.controlWidthX.assign(n, 0.0);
    for (std::size_t i = 0; i < n && n > 1; ++i) {
      const double below = i > 0 ? x[i] - x[i - 1] : x[1] - x[0];
      const double above = i + 1 < n ? x[i + 1] - x[i] : x[n - 1] - x[n - 2];
      mesh.controlWidthX[i] = (below + above) / 2.0;
    }
    if (n == 1) mesh.controlWidthX[0] = 1e-4;
    mesh.settings = &setup.settings;
    mesh.generation = Allocate3D(mesh.nx, 1, 1);
    mesh.nodes.clear();
    mesh.nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const ErrorClass status =
          setup.Make(mesh.nodes[i], NodeState::kDriftDiffusion, donors[i], acceptors[i]);
      EXPECT_FALSE(status.hasErrors) << (status.errors.empty() ? "" : status.errors[0]);
    }
    for (DetailedBoundary* end : {&mesh.bottomBoundary, &mesh.topBoundary}) {
      end->type = DetailedBoundary::kNonContacted;
      end->surface.recombinationModel = SurfaceSettings::kOff;
    }
    qfp.assign(2 * n, 0.0);
    ion.assign(2 * n, 0.0);
    trap.assign(n, 0.0);
    psi.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) psi[i] = mesh.nodes[i].eqFermiLevel;
    previous.assign(n, TransientNodeRecord{});
  }

  // Runs the evaluation steps in their order on `fd`, stopping at the first error.
  ErrorClass Run(DetailedFDClass& fd, bool derivatives) {
    mesh.floatingContactPotential = floatingPotential;
    fd.withDerivatives = derivatives;
    fd.qfpValues = qfp.data();
    fd.psiValues = psi.data();
    fd.ionValues = ion.data();
    fd.trapValues = trap.data();
    fd.transientNodes = &previous;
    ErrorClass status = fd.UpdateNodeStates();
    if (status.hasErrors) return status;
    status.Merge(fd.ComputeEdgeTerms());
    status.Merge(fd.ComputeNodeTerms());
    return status;
  }

  ColumnEvaluation Evaluate(bool derivatives) {
    ColumnEvaluation result;
    mesh.status.Reset();
    DetailedFDClass fd(&mesh);
    result.status = Run(fd, derivatives);
    if (result.status.hasErrors) return result;
    for (int c = 0; c < mesh.nx; ++c) {
      fd.ComputeNodeEquations(c);
      result.residuals.push_back(
          {fd.resElectron, fd.resHole, fd.resPsi, fd.resAnion, fd.resCation, fd.resTrap});
      result.rows.push_back(fd.jacobianRows);
    }
    result.status.Merge(mesh.status);
    return result;
  }

  // The unknown of `variable` (JacobianRow order; 5 the trap) at node i.
  double& Unknown(std::size_t variable, std::size_t i) {
    switch (variable) {
      case 0:
        return qfp[2 * i];
      case 1:
        return qfp[2 * i + 1];
      case 2:
        return psi[i];
      case 3:
        return ion[2 * i];
      case 4:
        return ion[2 * i + 1];
      default:
        return trap[i];
    }
  }

  // Random unknowns about the present ones: psi and u within +-spread volts.
  void Randomise(unsigned seed, double spread, bool carriers = true) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> offset(-spread, spread);
    for (std::size_t i = 0; i < psi.size(); ++i) {
      psi[i] += offset(generator);
      if (carriers) {
        qfp[2 * i] += offset(generator);
        qfp[2 * i + 1] += offset(generator);
      }
    }
  }

  // Compares every Jacobian entry of the active rows and variables with central differences of
  // the residuals (step `h` volts).
  void CheckJacobian(double h = 1e-6, double tolerance = 1e-5) {
    DetailedFDClass flags(&mesh);
    const bool ionRows = flags.solveIons && mesh.transient;
    std::vector<std::size_t> rowsActive = {DetailedFDClass::kRowPsi};
    std::vector<std::size_t> variables = {JacobianRow::kPsi};
    if (flags.solveCarriers) {
      rowsActive.insert(rowsActive.end(), {DetailedFDClass::kRowElectron, DetailedFDClass::kRowHole});
      variables.insert(variables.end(), {JacobianRow::kElectron, JacobianRow::kHole});
    }
    if (ionRows) {
      rowsActive.insert(rowsActive.end(), {DetailedFDClass::kRowAnion, DetailedFDClass::kRowCation});
      variables.insert(variables.end(), {JacobianRow::kAnion, JacobianRow::kCation});
    }
    if (flags.solveTraps) {
      rowsActive.push_back(DetailedFDClass::kRowTrap);
      variables.push_back(5);
    }
    const ColumnEvaluation base = Evaluate(true);
    ASSERT_FALSE(base.status.hasErrors) << base.status.errors[0];
    const std::size_t n = mesh.nodes.size();
    const int offsets[3] = {0, 1, -1};
    for (std::size_t c = 0; c < n; ++c) {
      for (const std::size_t r : rowsActive) {
        // Entries of the row: analytic and by differences, then compared at the row's scale.
        std::vector<std::array<double, 3>> entries;  // analytic, difference, variable*3+slot
        double scale = 0.0;
        for (const std::size_t v : variables) {
          for (std::size_t slot = 0; slot < 3; ++slot) {
            if (v == 5 && slot > 0) continue;
            const long neighbour = static_cast<long>(c) + offsets[slot];
            if (neighbour < 0 || neighbour >= static_cast<long>(n)) continue;
            const std::size_t node = static_cast<std::size_t>(neighbour);
            const JacobianRow& row = base.rows[c][r];
            const double analytic = v == 5      ? row.Trap()
                                    : slot == 0 ? row.Centre(v)
                                    : slot == 1 ? row.Upper(v)
                                                : row.Lower(v);
            double& unknown = Unknown(v, node);
            const double saved = unknown;
            unknown = saved + h;
            const ColumnEvaluation plus = Evaluate(false);
            unknown = saved - h;
            const ColumnEvaluation minus = Evaluate(false);
            unknown = saved;
            EXPECT_FALSE(plus.status.hasErrors || minus.status.hasErrors);
            if (plus.status.hasErrors || minus.status.hasErrors) return;
            const double difference = (plus.residuals[c][r] - minus.residuals[c][r]) / (2.0 * h);
            entries.push_back({analytic, difference, static_cast<double>(v * 3 + slot)});
            scale = std::max({scale, std::fabs(analytic), std::fabs(difference)});
          }
        }
        for (const auto& e : entries) {
          EXPECT_NEAR(e[0], e[1], tolerance * scale + 1e-300)
              << "node " << c << " row " << r << " variable " << static_cast<int>(e[2]) / 3 << " slot "
              << static_cast<int>(e[2]) % 3;
        }
      }
    }
  }

  NodeSetup setup;
  DetailedMeshClass mesh;
  std::vector<double> qfp;
  std::vector<double> psi;
  std::vector<double> ion;
  std::vector<double> trap;
  std::vector<TransientNodeRecord> previous;
  double floatingPotential = 0.0;  // restored before every evaluation
};

// A short pn column, non-uniform, with `n` nodes over `length` cm.
inline void BuildJunction(DetailedColumn& column, std::size_t n, double length, double donors,
                          double acceptors) {
  std::vector<double> x(n);
  std::vector<double> nd(n);
  std::vector<double> na(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / static_cast<double>(n - 1);
    x[i] = length * s * (0.7 + 0.3 * s);  // cells grow toward the top
    nd[i] = s >= 0.5 ? donors : 1.0;
    na[i] = s < 0.5 ? acceptors : 1.0;
  }
  column.Build(x, nd, na);
}
