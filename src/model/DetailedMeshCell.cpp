// Creation of a whole one-dimensional detailed cell from its rear skin (mirrored), the bulk and
// its front skin. The two skins are meshed on temporary skin meshes and then taken over.

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/ArrayHelpers.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;

// The last feature (in settings order) whose geometry lies on `plane`, -1 when none.
template <typename Feature>
int LastOnPlane(const std::vector<Feature>& features, int plane) {
  int found = -1;
  for (std::size_t k = 0; k < features.size(); ++k) {
    if (features[k].geometry.plane == plane) found = static_cast<int>(k);
  }
  return found;
}

// The two temporary skin meshes of a cell; their arrays go on every way out of the creation.
struct TemporarySkins {
  DetailedMeshClass front;
  DetailedMeshClass rear;
  TemporarySkins() = default;
  TemporarySkins(const TemporarySkins&) = delete;
  TemporarySkins& operator=(const TemporarySkins&) = delete;
  ~TemporarySkins() {
    static_cast<void>(front.DestroyMesh());
    static_cast<void>(rear.DestroyMesh());
  }
};

}  // namespace

ErrorClass DetailedMeshClass::CreateDetailedCell(SettingsClass& s) {
  ErrorClass result;
  settings = &s;
  meshKind = kDetailedCell;
  electricalModel = kDetailedModel;
  sideFlags = {false, false, false, false};
  axisMeshed = {true, false, false};
  dimension = 1;
  nodeLimit = MeshNodeLimit::OfProcess(electricalModel, dimension);
  wy = 1.0;
  wz = 1.0;
  frontSkins = {-1};
  rearSkins = {-1};

  const int frontSkin = LastOnPlane(s.skinFeatures, FeatureGeometry::kFront);
  const int rearSkin = LastOnPlane(s.skinFeatures, FeatureGeometry::kRear);
  const int frontContact = LastOnPlane(s.contactFeatures, FeatureGeometry::kFront);
  const int rearContact = LastOnPlane(s.contactFeatures, FeatureGeometry::kRear);
  const int frontMetal = LastOnPlane(s.metalFeatures, FeatureGeometry::kFront);
  const int rearMetal = LastOnPlane(s.metalFeatures, FeatureGeometry::kRear);
  if (frontSkin < 0 || rearSkin < 0) {
    result.AddError("couldn't mesh 1D detailed cell, front or rear SkinFeauture missing");
    return result;
  }

  TemporarySkins skins;
  DetailedMeshClass& front = skins.front;
  DetailedMeshClass& rear = skins.rear;
  result.Merge(front.CreateDetailedSkin(s, frontSkin, frontContact, frontMetal));
  if (result.hasErrors) return result;
  result.Merge(rear.CreateDetailedSkin(s, rearSkin, rearContact, rearMetal));
  if (result.hasErrors) return result;
  frontSkins = {frontSkin};
  rearSkins = {rearSkin};
  trapDynamics = front.trapDynamics || rear.trapDynamics;
  topBoundary = front.topBoundary;
  bottomBoundary = rear.topBoundary;
  if (topBoundary.type == DetailedBoundary::kNonContacted ||
      bottomBoundary.type == DetailedBoundary::kNonContacted) {
    contacted = false;
    result.AddWarning(
        "directly simulating a non-contacted device with the detailed 1D solver is numerically challanging; "
        "it is "
        "recommended to define (virtual) contacts of both polarities and simulate open-circuit instead");
  } else {
    contacted = true;
  }

  const double thickness = s.wz;
  const double frontDepth = front.wx;
  const double rearDepth = rear.wx;
  const double bulk = thickness - frontDepth - rearDepth;
  if (!(bulk > 0.0)) {
    result.AddError(
        "the detailed skins of the 1D cell are together at least as thick as the device (Domain.Wz)");
    return result;
  }

  const SkinMeshParameters mesh = BulkMeshPreset(s.bulkMeshQuality);
  ApplyMeshParameters(mesh);

  // The bulk is refined towards both skins, each half starting at the width of the skin's node
  // next to the bulk.
  const double resolutionWidth = bulk / static_cast<double>(mesh.resolution);
  std::vector<double> bulkPositions;
  std::vector<double> bulkWidths;
  const double rearFirst = std::min({mesh.minWidth, rear.controlWidthX.front(), resolutionWidth});
  const double frontFirst = std::min({mesh.minWidth, front.controlWidthX.front(), resolutionWidth});
  // Both halves are estimated before either is placed, so that a bulk too thick for the machine
  // is refused before its node vectors exist.
  result.Merge(CheckNodeCount(static_cast<double>(rear.nodeCount) + static_cast<double>(front.nodeCount) +
                                  SegmentNodeEstimate(bulk / 2.0, rearFirst, mesh.maxWidth) +
                                  SegmentNodeEstimate(bulk / 2.0, frontFirst, mesh.maxWidth),
                              "the detailed mesh of Domain.Wz (" + MicrometreText(thickness) + " um)",
                              "reduce Domain.Wz or choose a coarser Bulk.Mesh.Quality"));
  if (result.hasErrors) return result;
  result.Merge(MeshSegmentAxis(rearDepth, rearDepth + bulk / 2.0, rearFirst, mesh.maxWidth, bulkPositions,
                               bulkWidths));
  if (result.hasErrors) return result;
  result.Merge(MeshSegmentAxis(rearDepth + bulk, rearDepth + bulk / 2.0, frontFirst, mesh.maxWidth,
                               bulkPositions, bulkWidths));
  if (result.hasErrors) return result;

  const int rearCount = rear.nodeCount;
  const int bulkCount = static_cast<int>(bulkPositions.size());
  nodePositions.clear();
  nodeWidths.clear();
  for (int k = rearCount - 1; k >= 0; --k) {
    nodePositions.push_back(rearDepth - rear.x[static_cast<std::size_t>(k)]);
    nodeWidths.push_back(rear.cellWidthX[static_cast<std::size_t>(k)]);
  }
  nodePositions.insert(nodePositions.end(), bulkPositions.begin(), bulkPositions.end());
  nodeWidths.insert(nodeWidths.end(), bulkWidths.begin(), bulkWidths.end());
  for (int k = 0; k < front.nodeCount; ++k) {
    nodePositions.push_back(rearDepth + bulk + front.x[static_cast<std::size_t>(k)]);
    nodeWidths.push_back(front.cellWidthX[static_cast<std::size_t>(k)]);
  }
  wx = thickness;
  FillGeometry(thickness);
  if (s.cloudPreparation) return result;

  // The temporary skins need their own physics only for the values the cell takes over; the
  // ion-model check belongs to the cell, whose bulk layer may be the only one with ions.
  front.checkIonModel = false;
  rear.checkIonModel = false;
  result.Merge(front.AssignPhysics());
  if (result.hasErrors) return result;
  result.Merge(rear.AssignPhysics());
  if (result.hasErrors) return result;

  const int rearLayers = rear.nLayers;
  SizeLayers(front.nLayers + rearLayers + 1);
  for (int j = 0; j < rearLayers; ++j) {
    const int k = rearLayers - 1 - j;
    TakeLayer(rear, k, j);
    // The interface at the skin layer's inner face lies at the mirrored layer's upper face.
    layerInterface[static_cast<std::size_t>(j + 1)] = rear.layerInterface[static_cast<std::size_t>(k)];
    const int firstSkinNode = k == 0 ? 0 : rear.layerLastNode[static_cast<std::size_t>(k - 1)] + 1;
    layerLastNode[static_cast<std::size_t>(j)] = rearCount - 1 - firstSkinNode;
  }
  bulkLayerIndex = rearLayers;
  layerThickness[static_cast<std::size_t>(bulkLayerIndex)] = bulk;
  layerLastNode[static_cast<std::size_t>(bulkLayerIndex)] = rearCount + bulkCount - 1;
  result.Merge(ReadBulkLayer(s, bulkLayerIndex, front, rear));
  if (result.hasErrors) return result;
  for (int j = 0; j < front.nLayers; ++j) {
    const std::size_t to = static_cast<std::size_t>(rearLayers + 1 + j);
    TakeLayer(front, j, static_cast<int>(to));
    layerInterface[to] = front.layerInterface[static_cast<std::size_t>(j)];
    layerLastNode[to] = rearCount + bulkCount - 1 + front.layerLastNode[static_cast<std::size_t>(j)] + 1;
  }
  ionTransport = std::find(layerIons.begin(), layerIons.end(), true) != layerIons.end();
  trapping = std::find(layerTrappingOn.begin(), layerTrappingOn.end(), true) != layerTrappingOn.end();

  result.Merge(FinishColumn(thickness, 0.0));
  if (result.hasErrors) return result;
  // The cell is built from the rear-plane skin, so that skin is the one its rear tables name.
  const std::size_t skinCount = s.skinFeatures.size();
  combinationArea = Allocate2D(static_cast<int>(skinCount), static_cast<int>(skinCount));
  // The one combination of the cell, indexed [front skin][rear skin] as the optics reads it.
  combinationArea[frontSkin][rearSkin] = 1.0;
  frontSkinArea[static_cast<std::size_t>(frontSkin)] = 1.0;
  if (topBoundary.type != DetailedBoundary::kNonContacted)
    contactedSkinArea[static_cast<std::size_t>(frontSkin)] = 1.0;
  rearSkinArea[static_cast<std::size_t>(rearSkin)] = 1.0;
  if (bottomBoundary.type != DetailedBoundary::kNonContacted)
    contactedSkinArea[static_cast<std::size_t>(rearSkin)] = 1.0;
  result.Merge(Create());
  return result;
}

ErrorClass DetailedMeshClass::ReadBulkLayer(SettingsClass& s, int index, const DetailedMeshClass& frontSkin,
                                            const DetailedMeshClass& rearSkin) {
  ErrorClass result;
  const std::size_t b = static_cast<std::size_t>(index);
  result.Merge(s.GetStringOptional("Bulk.Material", layerMaterial[b], "Si"));
  if (result.hasErrors) return result;
  layerName[b] = "Bulk";
  result.Merge(s.ReadRecombination("Bulk.Electrical.Recombination", layerRecombination[b]));
  if (result.hasErrors) return result;
  if (layerRecombination[b].hasGeneralDefect) trapDynamics = true;
  result.Merge(s.ReadTrapping("Bulk.Electrical.Trapping", layerTrapping[b]));
  if (result.hasErrors) return result;
  layerTrappingOn[b] = layerTrapping[b].enable;
  result.Merge(s.ReadBackgroundDoping("Bulk.Electrical.BackgroundDoping", layerDoping[b]));
  if (result.hasErrors) return result;
  if (layerDoping[b].settingType == DopingSettings::kDopingTypeResistivity) {
    result.Merge(DopingFromResistivity(layerDoping[b], layerMaterial[b]));
    if (result.hasErrors) return result;
  }
  // The bulk carries no doping profile of its own; its background may have NA or ND profiles.
  layerActiveProfile[b].polarity = ProfileInput::kOff;
  layerDopingProfile[b].polarity = ProfileInput::kOff;

  bool ions = false;
  result.Merge(s.GetBoolOptional("Bulk.Electrical.EnableIons", ions, false));
  if (result.hasErrors) return result;
  layerIons[b] = ions;
  if (!ions) return result;
  // A near-surface first layer is bulk material, so it may share the bulk's ions.
  for (const DetailedMeshClass* skin : {&frontSkin, &rearSkin}) {
    for (std::size_t k = 0; k < skin->layerIons.size(); ++k) {
      if (skin->layerIons[k] && !(k == 0 && skin->topBoundary.nearSurfaceLayer)) {
        result.AddError(
            "currently only a single material layer (including near-surface layers of bulk material) can "
            "have ion "
            "transport");
        return result;
      }
    }
  }
  struct IonProfile {
    ProfileInput* profile;
    std::string key;
  };
  for (const IonProfile& ion : {IonProfile{&layerAnionInitial[b], "Bulk.Electrical.CanInitial"},
                                IonProfile{&layerCationInitial[b], "Bulk.Electrical.CcatInitial"}}) {
    if (!s.IsSet(ion.key + ".Type")) {
      ion.profile->type = ProfileInput::kOmittedIonProfile;
      continue;
    }
    result.Merge(s.ReadProfile(*ion.profile, ion.key));
    if (result.hasErrors) return result;
    ion.profile->x = ScaleVector(std::move(ion.profile->x), kCmPerMicrometre);
    ionInitialGiven = true;
  }
  return result;
}
