#pragma once

// Solved detailed columns for the power balance: a DetailedColumn (DetailedFDFixture.h) turned
// into a cell or a skin mesh, driven to a converged operating point by a dense Newton iteration
// over the discretisation's own residuals and Jacobian rows, and the PETSc composite solution
// (qfp and psi members) that the solver's balance reads, filled with that state.

#include <gtest/gtest.h>
#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/PhysicalConstants.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/DetailedFDFixture.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/SharedReference.h"
#include "model/DetailedMeshClass.h"
#include "settings/ContactFeatureSettings.h"
#include "settings/SkinFeatureSettings.h"

// Solves A x = b in place (dense, partial pivoting); false when A is singular.
inline bool SolveDense(std::vector<double>& a, std::vector<double>& b, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < m; ++i)
      if (std::fabs(a[i * m + k]) > std::fabs(a[pivot * m + k])) pivot = i;
    if (a[pivot * m + k] == 0.0) return false;
    if (pivot != k) {
      for (std::size_t j = 0; j < m; ++j) std::swap(a[k * m + j], a[pivot * m + j]);
      std::swap(b[k], b[pivot]);
    }
    for (std::size_t i = k + 1; i < m; ++i) {
      const double f = a[i * m + k] / a[k * m + k];
      if (f == 0.0) continue;
      for (std::size_t j = k; j < m; ++j) a[i * m + j] -= f * a[k * m + j];
      b[i] -= f * b[k];
    }
  }
  for (std::size_t k = m; k-- > 0;) {
    double sum = b[k];
    for (std::size_t j = k + 1; j < m; ++j) sum -= a[k * m + j] * b[j];
    b[k] = sum / a[k * m + k];
  }
  return true;
}

// Newton on (u_n, u_p, psi) of every node with the column's analytic Jacobian rows; each step is
// scaled down to at most 0.1 V. Returns the size of the last step (V), 1 on a failure.
inline double SolveColumn(DetailedColumn& column, int iterations = 200) {
  const std::size_t n = column.psi.size();
  const std::size_t m = 3 * n;
  double largest = 1.0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const ColumnEvaluation e = column.Evaluate(true);
    EXPECT_FALSE(e.status.hasErrors) << (e.status.errors.empty() ? "" : e.status.errors[0]);
    if (e.status.hasErrors) return 1.0;
    std::vector<double> a(m * m, 0.0);
    std::vector<double> b(m, 0.0);
    for (std::size_t c = 0; c < n; ++c) {
      for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t row = 3 * c + r;
        b[row] = -e.residuals[c][r];
        const JacobianRow& jr = e.rows[c][r];
        for (std::size_t v = 0; v < 3; ++v) {
          a[row * m + 3 * c + v] = jr.Centre(v);
          if (c + 1 < n) a[row * m + 3 * (c + 1) + v] = jr.Upper(v);
          if (c > 0) a[row * m + 3 * (c - 1) + v] = jr.Lower(v);
        }
      }
    }
    if (!SolveDense(a, b, m)) {
      ADD_FAILURE() << "singular Newton system";
      return 1.0;
    }
    largest = 0.0;
    for (const double step : b) largest = std::max(largest, std::fabs(step));
    const double factor = largest > 0.1 ? 0.1 / largest : 1.0;
    for (std::size_t c = 0; c < n; ++c) {
      column.qfp[2 * c] += factor * b[3 * c];
      column.qfp[2 * c + 1] += factor * b[3 * c + 1];
      column.psi[c] += factor * b[3 * c + 2];
    }
    if (largest < 1e-13) break;
  }
  return largest;
}

// The composite solution of a qfp and a psi member on one process, owned here.
class CompositeSolution {
 public:
  CompositeSolution() = default;
  CompositeSolution(const CompositeSolution&) = delete;
  CompositeSolution& operator=(const CompositeSolution&) = delete;
  ~CompositeSolution() {
    VecDestroy(&solution);
    DMDestroy(&qfpGrid);
    DMDestroy(&psiGrid);
    DMDestroy(&composite);
  }

  // `withCarriers` false: the psi member alone (a Poisson-only mesh).
  void Create(PetscInt nodes, bool withCarriers = true) {
    ASSERT_EQ(DMCompositeCreate(PETSC_COMM_SELF, &composite), 0);
    if (withCarriers) {
      ASSERT_EQ(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, nodes, 2, 1, nullptr, &qfpGrid), 0);
      ASSERT_EQ(DMSetUp(qfpGrid), 0);
      ASSERT_EQ(DMCompositeAddDM(composite, qfpGrid), 0);
    }
    ASSERT_EQ(DMDACreate1d(PETSC_COMM_SELF, DM_BOUNDARY_NONE, nodes, 1, 1, nullptr, &psiGrid), 0);
    ASSERT_EQ(DMSetUp(psiGrid), 0);
    ASSERT_EQ(DMCompositeAddDM(composite, psiGrid), 0);
    ASSERT_EQ(DMCreateGlobalVector(composite, &solution), 0);
  }

  // Copies the column's unknowns into the members.
  void Fill(const DetailedColumn& column) {
    std::vector<Vec> parts(qfpGrid != nullptr ? 2 : 1, nullptr);
    ASSERT_EQ(DMCompositeGetAccessArray(composite, solution, static_cast<PetscInt>(parts.size()), nullptr,
                                        parts.data()),
              0);
    std::size_t member = 0;
    if (qfpGrid != nullptr) Copy(parts[member++], column.qfp);
    Copy(parts[member], column.psi);
    ASSERT_EQ(DMCompositeRestoreAccessArray(composite, solution, static_cast<PetscInt>(parts.size()), nullptr,
                                            parts.data()),
              0);
  }

  // Hands the composite to `solver` as CreateDetailed would; Detach takes it back.
  void Attach(ElectricalSolverClass& solver, DetailedMeshClass& mesh) {
    context.composite = composite;
    context.qfpGrid = qfpGrid;
    context.psiGrid = psiGrid;
    context.mesh = &mesh;
    solver.detailedContext = &context;
    solver.dm = OwnedDM(SharedReference(composite));
    solver.solution = OwnedVec(SharedReference(solution));
  }
  static void Detach(ElectricalSolverClass& solver) {
    solver.detailedContext = nullptr;
    EXPECT_EQ(solver.dm.Reset(), 0);
    EXPECT_EQ(solver.solution.Reset(), 0);
  }

  DM composite = nullptr;
  DM qfpGrid = nullptr;
  DM psiGrid = nullptr;
  Vec solution = nullptr;
  DetailedContext context;

 private:
  static void Copy(Vec part, const std::vector<double>& values) {
    PetscScalar* array = nullptr;
    ASSERT_EQ(VecGetArray(part, &array), 0);
    for (std::size_t i = 0; i < values.size(); ++i) array[i] = values[i];
    ASSERT_EQ(VecRestoreArray(part, &array), 0);
  }
};

// A solved detailed mesh with its solver: the column, the composite and the solver object
// pointing at both.
class SolvedDetailed {
 public:
  explicit SolvedDetailed(const std::vector<std::string>& lines = kPlainSilicon) : column(lines) {}
  ~SolvedDetailed() { CompositeSolution::Detach(solver); }

  // Names of the features the entries are made of.
  void NameFeatures(const std::string& frontSkin, const std::string& rearSkin,
                    const std::string& frontContact) {
    SettingsClass& s = column.setup.settings;
    s.skinFeatures.resize(2);
    s.skinFeatures[0].name = frontSkin;
    s.skinFeatures[1].name = rearSkin;
    s.contactFeatures.resize(1);
    s.contactFeatures[0].name = frontContact;
    column.mesh.topBoundary.skinFeature = 0;
    column.mesh.topBoundary.contactFeature = 0;
    column.mesh.bottomBoundary.skinFeature = 1;
  }

  // Layers by their last node; the layer `bulk` is the bulk layer (-1 none, a skin).
  void Layers(const std::vector<std::string>& names, const std::vector<int>& lastNodes, int bulk) {
    DetailedMeshClass& m = column.mesh;
    m.nLayers = static_cast<std::int32_t>(names.size());
    m.layerName = names;
    m.layerLastNode = lastNodes;
    m.bulkLayerIndex = bulk;
  }

  // Uniform generation `rate` (cm-3 s-1) as the optics stores it (A/cm2 per node).
  void Illuminate(double rate) {
    column.setup.settings.illumination = rate > 0.0;
    for (std::size_t j = 0; j < column.psi.size(); ++j)
      column.mesh.generation[0][0][static_cast<int>(j)] =
          kElementaryCharge * rate * column.mesh.controlWidthX[j];
  }

  // Solves at the internal voltage `V`, coming from the present state in steps of at most 0.05 V,
  // and hands the solution to the solver.
  void SolveAt(double V) {
    double present = column.mesh.vintern;
    do {
      const double next = std::fabs(V - present) > 0.05 ? present + (V > present ? 0.05 : -0.05) : V;
      column.mesh.vintern = next;
      present = next;
      ASSERT_LT(SolveColumn(column), 1e-12) << "at " << next << " V";
    } while (present != V);
    if (composite.composite == nullptr) composite.Create(static_cast<PetscInt>(column.psi.size()));
    composite.Fill(column);
    composite.Attach(solver, column.mesh);
  }

  // The sum of the transport and contact entries, and of the total recombination entries.
  double Sum(const std::string& suffix) const {
    double sum = 0.0;
    for (const auto& entry : solver.powerTerms) {
      const std::string& name = entry.first;
      if (name.rfind("Domain: ", 0) == 0) continue;
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        sum += entry.second;
    }
    return sum;
  }

  DetailedColumn column;
  CompositeSolution composite;
  ElectricalSolverClass solver{column.mesh};
};

// Node positions over [0, length], fine at both ends (cm).
inline std::vector<double> GradedPositions(std::size_t n, double length) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / static_cast<double>(n - 1);
    x[i] = length * (s * s * (3.0 - 2.0 * s) * 0.7 + 0.3 * s);
  }
  return x;
}

// A pn cell: p-type base (rear, bulk layer) and n-type emitter (front layer), an ideal hole
// contact at the rear and an electron contact at the front, SRH recombination of one defect with
// the intrinsic channels.
inline void BuildPnCell(SolvedDetailed& cell, std::int32_t frontModel = SurfaceSettings::kIdeal) {
  DetailedColumn& column = cell.column;
  SrhDefectSettings defect;
  defect.type = SrhDefectSettings::kTauEt;
  defect.taun = 2e-6;
  defect.taup = 2e-6;
  column.setup.recombination.type = RecombinationSettings::kIntrinsicPlusSrh;
  column.setup.recombination.defects = {defect};
  column.setup.recombination.defectCount = 1;
  const std::size_t n = 41;
  const double length = 20e-4;
  const std::vector<double> x = GradedPositions(n, length);
  std::vector<double> donors(n, 1.0);
  std::vector<double> acceptors(n, 1.0);
  const std::size_t junction = 30;  // first emitter node
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= junction)
      donors[i] = 5e17;
    else
      acceptors[i] = 1e16;
  }
  column.Build(x, donors, acceptors);
  DetailedMeshClass& m = column.mesh;
  m.meshKind = MeshClass::kDetailedCell;
  m.electricalModel = MeshClass::kDetailedModel;
  m.contacted = true;
  m.wx = 0.0;
  for (const double w : m.controlWidthX) m.wx += w;
  m.bottomBoundary.type = DetailedBoundary::kHoleContact;
  m.bottomBoundary.surface.currentTransportModel = SurfaceSettings::kIdeal;
  m.topBoundary.type = DetailedBoundary::kElectronContact;
  m.topBoundary.surface.currentTransportModel = frontModel;
  m.topBoundary.surface.ohmicElectronResistivity = 0.02;
  cell.Layers({"Base", "Emitter"}, {static_cast<int>(junction) - 1, static_cast<int>(n) - 1}, 0);
  cell.NameFeatures("Emitter skin", "Rear skin", "Front contact");
  // Start from the equilibrium of the junction.
  ASSERT_LT(SolveColumn(column), 1e-12);
}
