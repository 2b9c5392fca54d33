/*
 * Supplies what the concrete meshes share: defaults for the virtual operations, a text of the mesh
 * size, and the creation, release and scaling of the per-node arrays. A concrete creation has to
 * set the node counts and the settings pointer before it calls Create, which sizes the arrays from
 * them. `created` pairs Create with Destroy: neither runs twice in a row.
 */
#include "model/MeshClass.h"

#include <cstddef>
#include <string>

#include "core/ArrayHelpers.h"
#include "settings/SettingsClass.h"

// The empty record carries no error, so a caller that reaches this default carries on with nothing
// built.
ErrorClass MeshClass::CreateDetailedSkin(SettingsClass&, int, int, int) { return ErrorClass(); }

ErrorClass MeshClass::CreateCell(SettingsClass&) { return ErrorClass(); }

ErrorClass MeshClass::CreateDetailedCell(SettingsClass&) {
  ErrorClass result;
  result.AddError("internal: creating detailed cell on BulkMesh");
  return result;
}

ErrorClass MeshClass::SetTopBoundary(int, int) {
  ErrorClass result;
  result.AddError("internal: using SetTopBoundary on BulkMesh");
  return result;
}

ErrorClass MeshClass::RemeshDepth() { return ErrorClass(); }

ErrorClass MeshClass::ExportLateralGrid(ResultsClass&) { return ErrorClass(); }

int MeshClass::GetSurfaceCombination(int, int) const { return 0; }

ErrorClass MeshClass::SetBoundaryValue(int, int, double, int) { return ErrorClass(); }

ErrorClass MeshClass::SetBoundaryValuePair(int, int, double, double, int) { return ErrorClass(); }

ErrorClass MeshClass::AccumulateBoundaryValue(int, int, double, double, int, int) { return ErrorClass(); }

double MeshClass::GetBoundaryValue(int, int, int) const { return 0.0; }

// Of the four operations of the store only this one can report the lack of support; the three
// below return nothing and do nothing.
ErrorClass MeshClass::InitConductivityStore(int, int, int) {
  ErrorClass result;
  result.AddError("internal: storing conductivities not supported by detailed mesh type");
  return result;
}

void MeshClass::StoreConductivities(int, int, int, int, int, int) {}

void MeshClass::RestoreConductivities(int, int, int, int, int, int) {}

void MeshClass::FreeConductivityStore() {}

// The guard comes before the allocation, so that a second creation neither replaces the arrays
// a solver may be working on nor pretends to have built anything.
std::string MeshClass::SizeDescription() const {
  const std::string nodes = "the mesh of " + NodeCountText(static_cast<double>(nodeCount)) + " nodes";
  std::string axes;
  // `axes` stays empty in one dimension, which the joins below test to leave out the node counts
  // per axis.
  if (dimension >= 2) axes = std::to_string(nx) + " x " + std::to_string(ny);
  if (dimension >= 3) axes += " x " + std::to_string(nz);
  // Without settings the extents and the quality are unknown, and the text ends after the counts.
  if (settings == nullptr) return axes.empty() ? nodes : nodes + " (" + axes + ")";
  std::string text = nodes + " (" + (axes.empty() ? std::string() : axes + ", ") +
                     "from Domain.Wz = " + MicrometreText(settings->wz) + " um";
  if (dimension >= 2) {
    // The separator depends on whether Domain.Wy follows: "Wz and Wx" in two dimensions, "Wz, Wx
    // and Wy" in three.
    text += (dimension >= 3 ? ", " : " and ") + std::string("Domain.Wx = ") + MicrometreText(settings->wx) +
            " um";
  }
  if (dimension >= 3) text += " and Domain.Wy = " + MicrometreText(settings->wy) + " um";
  return text + " with Bulk.Mesh.Quality '" + MeshQualitySettings::Name(settings->bulkMeshQuality.quality) +
         "')";
}

ErrorClass MeshClass::Create() {
  ErrorClass result;
  if (created) {
    result.AddError("internal: trying to create already created MeshClass");
    return result;
  }
  // The luminescence switch and the timeout are read through this pointer, so null is refused
  // before any member changes.
  if (settings == nullptr) {
    result.AddError("internal: MeshClass::Create needs the settings of the run");
    return result;
  }
  generation = Allocate3D(nx, ny, nz);
  if (settings->luminescence) splittingMap = Allocate3D(nx, ny, nz);
  transient = false;
  // Set after the allocations, so that an exception from one of them leaves the mesh marked as not
  // created.
  created = true;
  timeout = settings->timeout;
  return result;
}

ErrorClass MeshClass::Destroy() {
  ErrorClass result;
  if (!created) {
    result.AddError("internal: trying to destroy non-created MeshClass");
    return result;
  }
  // The node counts and the settings pointer are kept, so a later Create would allocate the same
  // sizes again.
  created = false;
  generation.Clear();
  splittingMap.Clear();
  ionTransport = false;
  frozenIons = false;
  transient = false;
  poissonOnly = false;
  continuation = false;
  sideFlags = {false, false, false, false};
  nodeDependentPhysics = false;
  return result;
}

ErrorClass MeshClass::ScaleGeneration(double factor) {
  double* const values = generation.Data();
  for (std::size_t i = 0; i < generation.Size(); ++i) values[i] *= factor;
  // Scaled along with the nodes to keep the total in step with them. Factors compound: two calls
  // with 0.5 leave a quarter.
  totalGeneration *= factor;
  return ErrorClass();
}
