// Services of a detailed mesh called through the mesh interface: the skin solver's choice of
// the top boundary, the geometry export into a sweep point's results, the combination query of
// the optics and the release of the arrays.

#include <cstddef>

#include "core/PhysicalConstants.h"
#include "model/DetailedMeshClass.h"
#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"

namespace {

// Serves callers that see the detailed mesh only through the mesh interface. The column's x axis
// is handed out as the z axis of a one-dimensional result, and ExportSide adds the contact data of
// each end. Barriers, Debye length and doping are filled in by AssignPhysics or the settings, so
// the export reflects whatever state the mesh has reached.
constexpr double kNanometrePerCm = 1e7;

void ExportSide(const DetailedBoundary& boundary, const std::string& prefix, BoundaryLayerResults& side,
                ScalarMap& scalars) {
  const SurfaceSettings& surface = boundary.surface;
  side.Vt = surface.thermalVoltage;
  // Results of other transport models keep the side's flags as they were; the transport-layer
  // entries further down are likewise reached only with a barrier contact.
  if (surface.currentTransportModel != SurfaceSettings::kBarrier) return;
  side.isMIS = 1;
  side.MISthickness = surface.tunnelLayer.thickness;
  // A tunnel layer of zero thickness is still reported as present, but without barriers. The
  // minority carrier's barrier appears only if its thermionic emission is enabled.
  if (surface.tunnelLayer.thickness > 0.0) {
    if (boundary.type == DetailedBoundary::kHoleContact || surface.minorityThermionicEmission) {
      side.hasHoleBarrier = 1;
      side.MIShBarrier = surface.tunnelLayer.holeBarrier;
    }
    if (boundary.type == DetailedBoundary::kElectronContact || surface.minorityThermionicEmission) {
      side.hasElectronBarrier = 1;
      side.MISeBarrier = surface.tunnelLayer.electronBarrier;
    }
  }
  if (!surface.hasTransportLayer) return;
  side.transportLayer = surface.transportLayer;
  side.isTL = 1;
  ScalarEntry& charge = scalars[prefix + "TLCharge"];
  // Charge per area over the elementary charge gives a number per area: 1.6e-7 C/cm2 is about 1e12
  // cm-2.
  charge.value = surface.transportLayer.surfaceDisplacement / kElementaryCharge;
  charge.unit = "cm-2";
  ScalarEntry& debye = scalars[prefix + "TLDebyeLength"];
  debye.value = surface.transportLayer.debyeLength * kNanometrePerCm;
  debye.unit = "nm";
}

}  // namespace

// Barrier heights are not updated here. AssignPhysics derives them from type and model, so it has
// to run after this call for them to match.
ErrorClass DetailedMeshClass::SetTopBoundary(int boundaryType, int model) {
  topBoundary.type = boundaryType;
  topBoundary.surface.currentTransportModel = model;
  return ErrorClass();
}

ErrorClass DetailedMeshClass::ExportGeometry(ResultsClass& results) {
  ErrorClass result;
  const std::int32_t n = nodeCount;
  results.nz = n;
  results.nx = 1;
  results.ny = 1;
  results.dimensions = 1;
  // The only meshed direction changes its name here: x of the mesh becomes z of the results, and
  // the other two get unit width and one cell.
  results.wz = wx;
  results.wx = 1.0;
  results.wy = 1.0;
  results.z = x;
  results.zFace = xFace;
  results.localStartZ = 0;
  results.localStartX = 0;
  results.localStartY = 0;
  results.localCountZ = n;
  results.localCountX = 1;
  results.localCountY = 1;
  results.frontContactPolarity = topBoundary.type;
  results.rearContactPolarity = bottomBoundary.type;
  ExportSide(topBoundary, "Front", results.frontLayer, results.scalars);
  ExportSide(bottomBoundary, "Rear", results.rearLayer, results.scalars);
  // The node states exist only after AssignPhysics; without them there are no doping fields.
  if (nodes.size() != static_cast<std::size_t>(n)) return result;
  for (std::int32_t i = 0; i < n; ++i) {
    const NodeState& node = nodes[static_cast<std::size_t>(i)];
    // NA and ND take the ionized concentrations, the entries with "tot" the full ones. An error is
    // collected and the loop goes on.
    result.Merge(results.spatial["NA"].SetValue(n, 1, 1, i, 0, 0, node.ionizedAcceptors, "cm-3"));
    result.Merge(results.spatial["ND"].SetValue(n, 1, 1, i, 0, 0, node.ionizedDonors, "cm-3"));
    result.Merge(results.spatial["NAtot"].SetValue(n, 1, 1, i, 0, 0, node.acceptors, "cm-3"));
    result.Merge(results.spatial["NDtot"].SetValue(n, 1, 1, i, 0, 0, node.donors, "cm-3"));
  }
  return result;
}

void DetailedMeshClass::GetCombinationFeatures(int, int& frontSkin, int& rearSkin, int& frontSlot,
                                               int& rearSlot) const {
  // The combination index is ignored, as the answer is the same for each; -1 means no skin on that
  // side.
  frontSkin = frontSkins.empty() ? -1 : frontSkins.front();
  rearSkin = rearSkins.empty() ? -1 : rearSkins.front();
  frontSlot = 0;
  rearSlot = 0;
}

ErrorClass DetailedMeshClass::DestroyMesh() {
  // A mesh made for cloud preparation skips Create, so there is nothing to destroy. Without
  // settings the mesh counts as a normal one.
  const bool cloud = settings != nullptr && settings->cloudPreparation;
  if (!cloud) {
    // A mesh whose creation failed was never created; its complaint is of no use here.
    static_cast<void>(Destroy());
    frontSkinArea.clear();
    rearSkinArea.clear();
    contactedSkinArea.clear();
    if (meshKind == kDetailedCell) combinationArea.Clear();
  }
  controlWidthX.clear();
  cellWidthX.clear();
  columnArea.Clear();
  return ErrorClass();
}
