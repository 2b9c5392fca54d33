// The services of the electrical solver on a solved operating point: the stored copy of the
// solution, the mean ion densities, the per-node quasi-Fermi-level splitting, and the evaluation
// of the point into its result record (power balance tables, scalars, spatial fields, probes).

#include <petscdmcomposite.h>
#include <petscdmda.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/PetscCheck.h"
#include "core/PhysicalConstants.h"
#include "electrical/DetailedCompositeMembers.h"
#include "electrical/DetailedFDClass.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"

namespace {

// One array view of a structured-grid vector, restored when the guard goes out of scope (a
// failing restore is reported through `status`, which must outlive the guard).
class ArrayView {
 public:
  // `wanted` false: no view is taken (a part the equation set does not use).
  ArrayView(DM grid, Vec vector, ErrorClass& status, bool wanted = true)
      : grid_(grid), vector_(vector), status_(status) {
    // An unwanted part leaves view_ null and records no error, so Get() returns null and the
    // destructor has nothing to restore.
    if (!wanted) return;
    if (grid_ == nullptr || vector_ == nullptr) {
      AddPetscError(status_, "DMDAVecGetArray", grid_ == nullptr ? "no grid" : "no vector");
    } else if (KELVOR_PETSC_FAILED(DMDAVecGetArray(grid_, vector_, &view_), status_)) {
      // A null view marks that nothing is held, so the destructor does not restore an array that
      // was never taken.
      view_ = nullptr;
    }
  }
  // A copy would restore the same array a second time, so one guard stands for one view.
  ArrayView(const ArrayView&) = delete;
  ArrayView& operator=(const ArrayView&) = delete;
  ~ArrayView() {
    if (view_ == nullptr) return;
    static_cast<void>(KELVOR_PETSC_FAILED(DMDAVecRestoreArray(grid_, vector_, &view_), status_));
  }
  void* Get() const { return view_; }

 private:
  DM grid_;
  Vec vector_;
  ErrorClass& status_;
  void* view_ = nullptr;
};

// Locally owned corner of the grid; the axes the mesh does not use count as start 0, width 1.
struct LocalRange {
  PetscInt startX = 0, startY = 0, startZ = 0;
  PetscInt countX = 1, countY = 1, countZ = 1;
};

// Returns false with the error in `status` and leaves `range` untouched on failure. The mesh
// dimension, not the grid, decides which axes count: on a 1-D mesh the y and z loops of a caller
// run exactly once, at index 0.
bool GetLocalRange(DM grid, int dimension, LocalRange& range, ErrorClass& status) {
  PetscInt sx = 0, sy = 0, sz = 0, cx = 1, cy = 1, cz = 1;
  if (grid == nullptr) {
    AddPetscError(status, "DMDAGetCorners", "no grid");
    return false;
  }
  if (KELVOR_PETSC_FAILED(DMDAGetCorners(grid, &sx, &sy, &sz, &cx, &cy, &cz), status)) return false;
  range.startX = sx;
  range.countX = cx;
  range.startY = dimension >= 2 ? sy : 0;
  range.countY = dimension >= 2 ? cy : 1;
  range.startZ = dimension >= 3 ? sz : 0;
  range.countZ = dimension >= 3 ? cz : 1;
  return true;
}

// Hands the view of a bulk solution to the stencil by model and dimension.
void AttachView(StencilClass& stencil, const BulkMeshClass& mesh, void* view) {
  // The pointer type must match the dimension of the grid, because PETSc hands out one level of
  // indirection per axis with x innermost. The ohmic model has one unknown per node, indexed
  // [iz][iy][ix]; otherwise two unknowns are interleaved along x. The stencil only borrows the
  // view and must not be read after the guard has restored it.
  const bool ohmic = mesh.electricalModel == MeshClass::kOhmicModel;
  if (mesh.dimension == 3) {
    if (ohmic)
      stencil.potential3D = static_cast<double***>(view);
    else
      stencil.solution3D = static_cast<double***>(view);
  } else if (mesh.dimension == 2) {
    if (ohmic)
      stencil.potential2D = static_cast<double**>(view);
    else
      stencil.solution2D = static_cast<double**>(view);
  } else if (!ohmic) {
    stencil.solution1D = static_cast<double*>(view);
  }
}

// Distances below this count as "on the node" (cm).
constexpr double kOnNodeDistance = 1e-12;
// Distance given to a node that a metal probe must not see.
constexpr double kIgnoredDistance = 1e30;

// The cell of a probe coordinate along an axis with `count` nodes and faces[0..count]: the last
// cell whose lower face does not lie above the coordinate, the first cell below the axis.
int ContainingCell(double coordinate, const std::vector<double>& faces, int count) {
  // The faces must ascend. With faces {0, 1, 3} and count 2, coordinate 1 gives cell 1 (a face
  // belongs to the cell above it), 5 also gives cell 1, and -1 stays at cell 0.
  int cell = 0;
  for (int i = 0; i < count && static_cast<std::size_t>(i) < faces.size(); ++i) {
    if (coordinate >= faces[static_cast<std::size_t>(i)]) cell = i;
  }
  return cell;
}

}  // namespace

// Keeps one copy of the solution together with its voltage. The vector is created at the first
// store and reused by later ones, which relies on the layout of `solution` staying the same.
ErrorClass ElectricalSolverClass::StoreSolution() {
  ErrorClass status;
  DM grid = dm;
  // On a detailed mesh the solution packs several fields, so the copy must take its layout from
  // the composite, not from the plain grid.
  if (detailedContext != nullptr && detailedContext->composite != nullptr) grid = detailedContext->composite;
  if (!hasStoredSolution) {
    // A vector left from a failed store may have another layout: start afresh.
    if (PetscCallFailed(
            "VecDestroy", [this]() { return storedSolution.Reset(); }, status))
      return status;
    if (grid == nullptr) {
      AddPetscError(status, "DMCreateGlobalVector", "no grid");
      return status;
    }
    if (KELVOR_PETSC_FAILED(DMCreateGlobalVector(grid, storedSolution.Out()), status)) return status;
  }
  storedVintern = solvedVintern;
  if (solution == nullptr) {
    AddPetscError(status, "VecCopy", "no solution vector");
    return status;
  }
  if (KELVOR_PETSC_FAILED(VecCopy(solution, storedSolution), status)) return status;
  // Set only after a successful copy: until then LoadSolution refuses to load, and the next store
  // discards the vector and creates a new one.
  hasStoredSolution = true;
  return status;
}

// Puts back the stored solution and its voltage, both as solvedVintern and on the mesh, so that
// the next solve scales its guess from the voltage the vector belongs to. The record in
// solvedInputs is not changed; SolveCarrierTransport compares its voltage and solution norm with
// the present ones before it treats a point as already solved.
ErrorClass ElectricalSolverClass::LoadSolution() {
  ErrorClass status;
  if (!hasStoredSolution) {
    status.AddError("internal electrical solver: no stored solution to load");
    return status;
  }
  solvedVintern = storedVintern;
  if (mesh != nullptr) mesh->vintern = storedVintern;
  if (solution == nullptr) {
    AddPetscError(status, "VecCopy", "no solution vector");
    return status;
  }
  static_cast<void>(KELVOR_PETSC_FAILED(VecCopy(storedSolution, solution), status));
  return status;
}

// Despite their names the totals are means over the ion layers: each node adds its concentration
// times its share of the layer thickness. Widths 2 and 1 over a thickness of 3, with 3e17 and
// 6e17, give 2e17 + 2e17 = 4e17. The call also overwrites the ion background of the nodes, so it
// is more than a query. Any mesh that is not detailed ends with both totals at zero and no error.
ErrorClass ElectricalSolverClass::ComputeIonTotals() {
  anionTotal = 0.0;
  cationTotal = 0.0;
  auto* detailed = dynamic_cast<DetailedMeshClass*>(mesh);
  if (detailed == nullptr) return ErrorClass();
  DetailedMeshClass& m = *detailed;
  // A node belongs to the first layer whose last node it does not pass, so that the first node
  // of every layer counts for its own layer.
  std::size_t layer = 0;
  // The layer index only moves forward, which needs the nodes and layerLastNode in ascending
  // order. With last nodes {10, 20}, node 10 still belongs to layer 0 and node 11 to layer 1;
  // nodes beyond 20 stay in the last layer.
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    while (layer + 1 < m.layerLastNode.size() && static_cast<int>(i) > m.layerLastNode[layer]) ++layer;
    if (layer >= m.layerIons.size() || !m.layerIons[layer]) continue;
    NodeState& node = m.nodes[i];
    const bool anions = node.material && node.material->mobileAnions;
    const bool cations = node.material && node.material->mobileCations;
    // The fixed ion charge follows the present distribution.
    if (anions) node.anionBackground = node.quantities.anionConcentration;
    if (cations) node.cationBackground = node.quantities.cationConcentration;
    // Tested after the backgrounds are updated, so these follow the distribution even where no
    // mean can be formed. A zero thickness would otherwise divide by zero.
    if (m.ionLayerThickness <= 0.0 || i >= m.controlWidthX.size()) continue;
    const double weight = m.controlWidthX[i] / m.ionLayerThickness;
    if (anions) anionTotal += node.quantities.anionConcentration * weight;
    if (cations) cationTotal += node.quantities.cationConcentration * weight;
  }
  return ErrorClass();
}

// Recomputes the balance of the present solution with node-dependent physics switched off for the
// duration of the call. Solve calls the same balance functions without touching that flag, and
// passes false to the detailed one.
ErrorClass ElectricalSolverClass::EvaluateBalance() {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError("internal electrical solver: no mesh");
    return status;
  }
  // The flag belongs to the mesh and outlives this call, so no return may come between here and
  // the line that puts it back; errors are merged into the status instead.
  const bool nodeDependent = mesh->nodeDependentPhysics;
  mesh->nodeDependentPhysics = false;
  if (mesh->meshKind != MeshClass::kBulkCell) {
    status.Merge(PowerBalanceDetailed(true));
  } else {
    status.Merge(PowerBalanceBulk());
  }
  mesh->nodeDependentPhysics = nodeDependent;
  return status;
}

// Writes electron minus hole quasi-Fermi level into the mesh's map, indexed [z][y][x]. A detailed
// mesh already holds the levels in its nodes; on a bulk mesh they are rebuilt node by node from
// the local solution vector.
ErrorClass ElectricalSolverClass::StoreQFPSplitting() {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError("internal electrical solver: no mesh");
    return status;
  }
  Array3D<double>& map = mesh->splittingMap;
  // A map larger than the mesh is accepted and its surplus entries keep their values; only one
  // that is too small is refused.
  if (map.Empty() || map.Inner() < mesh->nx || map.Middle() < mesh->ny || map.Outer() < mesh->nz) {
    status.AddError(
        "internal electrical solver: no splitting map to store the quasi-Fermi-level splitting in");
    return status;
  }
  if (auto* detailed = dynamic_cast<DetailedMeshClass*>(mesh)) {
    // The node states hold the last evaluation of the solution.
    for (std::size_t i = 0; i < detailed->nodes.size() && static_cast<int>(i) < map.Inner(); ++i) {
      const CarrierQuantities& q = detailed->nodes[i].quantities;
      map[0][0][i] = q.qfpElectron - q.qfpHole;
    }
    return status;
  }
  auto* bulk = dynamic_cast<BulkMeshClass*>(mesh);
  if (bulk == nullptr) return status;
  LocalRange range;
  if (!GetLocalRange(dm, bulk->dimension, range, status)) return status;
  {
    // The values come from localSolution as it stands, since nothing here refreshes it from the
    // global solution. The enclosing block ends before the final return so that a failing restore
    // still reaches the returned status.
    const ArrayView view(dm, localSolution, status);
    if (view.Get() == nullptr) return status;
    StencilClass stencil(bulk);
    AttachView(stencil, *bulk, view.Get());
    // The indices are global ones, but only locally owned nodes are visited; with several
    // processes the rest of the map is left unchanged here.
    for (PetscInt iz = range.startZ; iz < range.startZ + range.countZ; ++iz) {
      for (PetscInt iy = range.startY; iy < range.startY + range.countY; ++iy) {
        for (PetscInt ix = range.startX; ix < range.startX + range.countX; ++ix) {
          stencil.ix = static_cast<int>(ix);
          stencil.iy = static_cast<int>(iy);
          stencil.iz = static_cast<int>(iz);
          // Fills the single bulkNode shared by all positions from the indices just set, so its
          // quantities must be read before the next node is loaded.
          stencil.LoadNodeSolution();
          const CarrierQuantities& q = bulk->bulkNode.quantities;
          map[static_cast<int>(iz)][static_cast<int>(iy)][ix] = q.qfpElectron - q.qfpHole;
        }
      }
    }
  }
  return status;
}

// Interpolates the potential under each probe from nearby nodes of one depth plane and adds it to
// `scalars`. Missing settings, coordinates or side data are no error: the probe concerned simply
// gets no entry. The stencil must still hold a valid view.
void ElectricalSolverClass::EvaluateProbes(ScalarMap& scalars, const StencilClass& stencil) const {
  const auto* bulk = dynamic_cast<const BulkMeshClass*>(mesh);
  if (bulk == nullptr || bulk->settings == nullptr) return;
  const BulkMeshClass& m = *bulk;
  if (m.y.size() < static_cast<std::size_t>(m.ny) || m.z.size() < static_cast<std::size_t>(m.nz)) return;
  const bool ohmic = m.electricalModel == MeshClass::kOhmicModel;
  // The unknown `hole` (0 phiN or the potential, 1 phiP) of node (ix, iy, iz).
  const auto unknown = [&](int ix, int iy, int iz, int hole) {
    if (ohmic) {
      if (m.dimension == 3 && stencil.potential3D != nullptr) return stencil.potential3D[iz][iy][ix];
      if (stencil.potential2D != nullptr) return stencil.potential2D[iy][ix];
      return 0.0;
    }
    // The two levels of a node lie next to each other: node 3 has phiN at index 6 and phiP at
    // index 7.
    const int k = 2 * ix + hole;
    if (m.dimension == 3 && stencil.solution3D != nullptr) return stencil.solution3D[iz][iy][k];
    if (m.dimension == 2 && stencil.solution2D != nullptr) return stencil.solution2D[iy][k];
    if (stencil.solution1D != nullptr) return stencil.solution1D[k];
    return 0.0;
  };
  for (const ProbeSettings& probe : m.settings->probes) {
    // The node whose cell holds the probe and its four diagonal neighbours.
    const int c = ContainingCell(probe.x, m.yFace, m.ny);
    const int r = ContainingCell(probe.y, m.zFace, m.nz);
    // At the edge of the mesh a neighbour index falls back to the edge node itself, which keeps
    // every index in range.
    const int cPlus = std::min(c + 1, m.ny - 1);
    const int cMinus = std::max(c - 1, 0);
    const int rPlus = std::min(r + 1, m.nz - 1);
    const int rMinus = std::max(r - 1, 0);
    const std::array<std::array<int, 2>, 5> nodes = {
        {{c, r}, {cPlus, rPlus}, {cPlus, rMinus}, {cMinus, rPlus}, {cMinus, rMinus}}};
    const bool rearSide = probe.plane == 1;
    const SideInfo& side = rearSide ? m.rear : m.front;
    if (side.plane.Rows() <= r || side.plane.RowLength() <= c) continue;
    const BoundaryElement& centre = side.plane[r][c];
    const bool metalProbe = centre.metal != -1 && side.hasMetalNode;
    std::array<double, 5> distance{};
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const int iy = nodes[k][0];
      const int iz = nodes[k][1];
      distance[k] = std::hypot(probe.x - m.y[static_cast<std::size_t>(iy)],
                               probe.y - m.z[static_cast<std::size_t>(iz)]);
      // A metal probe averages over metal nodes only. A distance of 1e30 reduces the weight of the
      // others to practically nothing without changing the list; the centre needs no test, being
      // metal already.
      if (metalProbe && k > 0 && side.plane[iz][iy].metal == -1) distance[k] = kIgnoredDistance;
    }
    // Where a side has metal nodes, its outermost depth plane holds the metal and the skin lies
    // one plane further in. With nx = 50 a front metal probe reads plane 49 and a skin probe 48;
    // at the rear these are 0 and 1.
    const bool skinOnMetalSide = !metalProbe && side.hasMetalNode;
    const int depth = rearSide ? (skinOnMetalSide ? 1 : 0) : (skinOnMetalSide ? m.nx - 2 : m.nx - 1);
    const int hole =
        (!ohmic && !metalProbe && centre.skinContactState == BoundaryElement::kInternalTerminal) ? 1 : 0;
    // Inverse-distance mean; a probe on a node takes that node's value.
    const std::vector<std::size_t> used =
        m.dimension == 3 ? std::vector<std::size_t>{0, 1, 2, 3, 4} : std::vector<std::size_t>{0, 1, 3};
    double weighted = 0.0;
    double weights = 0.0;
    bool onNode = false;
    double value = 0.0;
    for (const std::size_t k : used) {
      const double v = unknown(depth, nodes[k][0], nodes[k][1], hole);
      // Also keeps the division below away from zero. Off the nodes, values 0.6 and 0.4 at
      // distances 1 and 3 give (0.6 + 0.1333) / 1.3333 = 0.55.
      if (distance[k] < kOnNodeDistance) {
        value = v;
        onNode = true;
        break;
      }
      weighted += v / distance[k];
      weights += 1.0 / distance[k];
    }
    if (!onNode) value = weighted / weights;
    ScalarEntry& entry = scalars[probe.name + (metalProbe ? ": metal potential" : ": skin potential")];
    entry.unit = "V";
    entry.value = value;
  }
}

// Fills the result record in stages: balance tables and scalars first, then, only if asked for,
// the spatial fields and probes. A failure in a later stage leaves the entries already written in
// place.
ErrorClass ElectricalSolverClass::EvaluateResults(ResultsClass& results) {
  ErrorClass status;
  if (mesh == nullptr) {
    status.AddError("internal electrical solver: no mesh");
    return status;
  }
  ScalarMap* scalars = &results.scalars;
  ScalarMap* fela = &results.fela;
  ScalarMap* cla = &results.cla;
  if (results.isMultiDomain) {
    const auto d = static_cast<std::size_t>(results.currentDomain);
    // All three tables are checked before any is written, so a bad domain index leaves the record
    // unchanged.
    if (results.currentDomain < 0 || d >= results.domainScalars.size() || d >= results.domainFELA.size() ||
        d >= results.domainCLA.size()) {
      status.AddError("internal electrical solver: result tables of the current domain missing");
      return status;
    }
    scalars = &results.domainScalars[d];
    fela = &results.domainFELA[d];
    cla = &results.domainCLA[d];
  }

  // Must come first: the terms read below belong to this evaluation, and a failed balance must not
  // reach the tables.
  status.Merge(EvaluateBalance());
  if (status.hasErrors) return status;

  for (const auto& term : powerTerms) {
    ScalarEntry& entry = (*fela)[term.first];
    entry.unit = "mW/cm2";
    entry.value = term.second;
  }
  for (const auto& term : currentTerms) {
    ScalarEntry& entry = (*cla)[term.first];
    entry.unit = "mA/cm2";
    entry.value = term.second;
  }
  ScalarEntry& deltan = (*scalars)["DeltanAvg"];
  deltan.unit = "cm-3";
  deltan.value = deltanAvg;
  const SettingsClass* settings = mesh->settings;
  if (settings != nullptr && settings->illumination && mesh->innerWx > 0.0) {
    ScalarEntry& generation = (*scalars)["Gavg"];
    generation.unit = "cm-3s-1";
    // Turns a generation given as a current density into a volume rate: 0.04 A/cm2 over a width of
    // 0.018 cm is about 1.39e19 per cm3 and second.
    generation.value = mesh->totalGeneration / kElementaryCharge / mesh->innerWx;
  }

  const bool probes = settings != nullptr && !settings->probes.empty();
  // The rest needs array views of the solution, so a plain scalar evaluation ends here. DeltanBulk
  // below is thus written only when fields or probes are requested.
  if (!results.saveSpatial && !probes) return status;

  if (auto* detailed = dynamic_cast<DetailedMeshClass*>(mesh)) {
    DetailedFDClass fd(detailed);
    // After a transient the node equations hold the time terms of the last step.
    fd.transientNodes = &detailed->transientNodes;
    if (detailed->bottomBoundary.type == DetailedBoundary::kInnerEnd && !detailed->nodes.empty()) {
      ScalarEntry& bulk = (*scalars)["DeltanBulk"];
      bulk.unit = "cm-3";
      bulk.value = detailed->nodes[0].quantities.deltan;
    }
    if (!results.saveSpatial) return status;
    if (detailedContext == nullptr || detailedContext->composite == nullptr || solution == nullptr) {
      AddPetscError(status, "DMCompositeScatterArray",
                    solution == nullptr ? "no solution vector" : "no grid");
      return status;
    }
    DetailedContext& context = *detailedContext;
    // The composite's parts in their order: qfp and psi (psi alone on a Poisson-only mesh), then
    // the ions when they are unknowns, then the traps.
    const bool ionsSolved = fd.solveIons && mesh->transient;
    // Every member of the composite receives its part, whether or not the fields read it.
    DetailedCompositeMembers members = PresentMembers(context);
    for (int m = 0; m < members.count; ++m) {
      // PETSc passes over a null entry without complaint, which would leave that part's values out
      // of date, so it is reported here.
      if (members.local[m] == nullptr) {
        AddPetscError(status, "DMCompositeScatterArray", "no local vector of a composite member");
        return status;
      }
    }
    // Unlike the bulk branch, this one refreshes its local vectors from the global solution before
    // reading them.
    if (KELVOR_PETSC_FAILED(DMCompositeScatterArray(context.composite, solution, members.local), status)) {
      return status;
    }
    {
      const ArrayView psi(context.psiGrid, context.psiLocal, status);
      const ArrayView qfp(context.qfpGrid, context.qfpLocal, status, !mesh->poissonOnly);
      const ArrayView ion(context.ionGrid, context.ionLocal, status, ionsSolved);
      const ArrayView trap(context.trapGrid, context.trapLocal, status, fd.solveTraps);
      // The guards of the views already taken restore them on this return too. Views that were not
      // wanted are null without an error, so fd must not read them.
      if (status.hasErrors) return status;
      fd.psiValues = static_cast<const double*>(psi.Get());
      fd.qfpValues = static_cast<const double*>(qfp.Get());
      fd.ionValues = static_cast<const double*>(ion.Get());
      fd.trapValues = static_cast<const double*>(trap.Get());
      // The collection reports through the mesh's status. The earlier status is set aside and
      // cleared so that only errors of this step are merged into the result, then put back as it
      // was.
      const ErrorClass before = mesh->status;
      mesh->status.Reset();
      CollectSpatialDetailed(results, fd);
      const ErrorClass spatial = mesh->status;
      mesh->status = before;
      status.Merge(spatial);
    }
    return status;
  }

  auto* bulk = dynamic_cast<BulkMeshClass*>(mesh);
  if (bulk == nullptr) return status;
  StencilClass stencil(bulk);
  if (results.saveMaps && bulk->dimension > 1) {
    results.hasDissipatedPower = true;
    // Rows run along z and columns along y. Starting from zeros covers nodes for which the lateral
    // power map has no entry.
    results.dissipatedPower = Array2D<double>(bulk->ny, bulk->nz, 0.0);
    const Array2D<double>& power = bulk->lateralPowerMap;
    for (int iz = 0; iz < bulk->nz && iz < power.Rows(); ++iz) {
      for (int iy = 0; iy < bulk->ny && iy < power.RowLength(); ++iy)
        results.dissipatedPower[iz][iy] = power[iz][iy];
    }
  }
  {
    const ArrayView view(dm, localSolution, status);
    if (view.Get() == nullptr) return status;
    AttachView(stencil, *bulk, view.Get());
    if (results.saveSpatial) {
      const auto d = static_cast<std::size_t>(results.currentDomain);
      // The domain records are a separate list from the tables checked at the start, so the index
      // is tested again. A missing record skips the fields but not the probes.
      if (results.isMultiDomain && (results.currentDomain < 0 || d >= results.domains.size())) {
        status.AddError("internal electrical solver: result record of the current domain missing");
      } else {
        DomainResultsClass& target = results.isMultiDomain ? results.domains[d] : results;
        const ErrorClass before = mesh->status;
        mesh->status.Reset();
        CollectSpatialBulk(target, stencil);
        const ErrorClass spatial = mesh->status;
        mesh->status = before;
        status.Merge(spatial);
      }
    }
    // Has to stay inside this block, because the stencil reads the array that the guard gives back
    // at its end. For a multi-domain result the entries go to the current domain's scalars.
    if (probes) EvaluateProbes(*scalars, stencil);
  }
  return status;
}
