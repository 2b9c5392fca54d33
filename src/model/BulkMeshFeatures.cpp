// What lies on the sides of the bulk mesh: the list of feature geometries that shape the axes,
// the side records, the feature lookup at a point of a side and the surface combinations of
// front and rear skins over the lateral columns.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "model/BulkMeshExtent.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// The side's two settings axes, in the order of the lookup coordinates (u, v): X and Y on the
// front and rear, Z and Y on east and west, Z and X on north and south.
void ExtentsOnSide(const FeatureGeometry& g, int side, FeatureExtent& first, FeatureExtent& second) {
  const bool frontOrRear = side == FeatureGeometry::kFront || side == FeatureGeometry::kRear;
  const bool eastOrWest = side == FeatureGeometry::kEast || side == FeatureGeometry::kWest;
  first = ExtentAlongSettingsAxis(g, frontOrRear ? 'X' : 'Z');
  second = ExtentAlongSettingsAxis(g, frontOrRear || eastOrWest ? 'Y' : 'X');
}

// Whether some repetition of the shape covers (u, v). A circle's radius is half its first size.
// `inclusive` takes the rectangle's border as covered (skins) or not (contacts, metals, pads).
bool ShapeCovers(const FeatureGeometry& g, int side, double u, double v, bool inclusive) {
  FeatureExtent first;
  FeatureExtent second;
  ExtentsOnSide(g, side, first, second);
  for (int i = 0; i < first.repetitions; ++i) {
    const double du = std::fabs(u - (first.position + i * first.pitch));
    for (int j = 0; j < second.repetitions; ++j) {
      const double dv = std::fabs(v - (second.position + j * second.pitch));
      if (g.shape == FeatureGeometry::kCircle) {
        if (std::hypot(du, dv) <= first.size / 2.0) return true;
      } else if (inclusive) {
        if (du <= first.size / 2.0 && dv <= second.size / 2.0) return true;
      } else if (du < first.size / 2.0 && dv < second.size / 2.0) {
        return true;
      }
    }
  }
  return false;
}

// The last feature of one kind on the side that covers the point (or, when inverted, does not).
template <typename Feature>
int FindOfKind(const std::vector<Feature>& kind, int side, double u, double v, bool inclusive) {
  int found = -1;
  for (std::size_t i = 0; i < kind.size(); ++i) {
    const FeatureGeometry& g = kind[i].geometry;
    if (g.plane != side) continue;
    if (g.shape == FeatureGeometry::kFull || ShapeCovers(g, side, u, v, inclusive) != g.inverse)
      found = static_cast<int>(i);
  }
  return found;
}

// The side record of a plane code, for the const and the mutable mesh alike.
template <typename Mesh>
auto SideOf(Mesh& mesh, int plane) -> decltype((mesh.front)) {
  switch (plane) {
    case FeatureGeometry::kFront:
      return mesh.front;
    case FeatureGeometry::kRear:
      return mesh.rear;
    case FeatureGeometry::kEast:
      return mesh.east;
    case FeatureGeometry::kWest:
      return mesh.west;
    case FeatureGeometry::kNorth:
      return mesh.north;
    default:
      return mesh.south;
  }
}

}  // namespace

SideInfo& BulkMeshClass::Side(int plane) { return SideOf(*this, plane); }

const SideInfo& BulkMeshClass::Side(int plane) const { return SideOf(*this, plane); }

Array2D<BoundaryElement> BulkMeshClass::AllocateSidePlane(int elementsPerRow, int rows) {
  return Array2D<BoundaryElement>(elementsPerRow, rows, BoundaryElement());
}

void BulkMeshClass::BuildFeatureList() {
  features.clear();
  for (const SkinFeatureSettings& skin : settings->skinFeatures) features.push_back(skin.geometry);
  for (const ContactFeatureSettings& contact : settings->contactFeatures)
    features.push_back(contact.geometry);
  if (settings->metalModelType == ElectricalModelSettings::kFiniteDifferences) {
    for (const MetalFeatureSettings& metal : settings->metalFeatures) features.push_back(metal.geometry);
    for (const MetalFeatureSettings& pad : settings->padFeatures) features.push_back(pad.geometry);
  }
  // A groove only adds its bottom as an edge of the depth axis: a north-plane rectangle centred
  // on the rear surface, twice as deep as the groove's height and twice as wide as the device.
  for (const double depth : settings->grooveDepths) {
    FeatureGeometry groove;
    groove.plane = FeatureGeometry::kNorth;
    groove.shape = FeatureGeometry::kRectangle;
    groove.inverse = false;
    groove.positionZ = 0.0;
    groove.positionX = 0.0;
    groove.sizeZ = 2.0 * depth;
    groove.sizeX = 2.0 * settings->wx;
    groove.depthUser = 0.0;
    features.push_back(groove);
  }
  featureCount = static_cast<std::int32_t>(features.size());
}

ErrorClass BulkMeshClass::InitSideInfo(int side, SideInfo& info) {
  ErrorClass result;
  // The flags start clear; depth, offset and count keep their values.
  info.hasSkinNode = false;
  info.hasMetalNode = false;
  info.bare = false;
  info.hasContact = false;
  info.hasSkin = false;
  info.hasMetal = false;
  info.hasFrontRearMetal = false;
  info.innerBoundary = false;
  // An inner side of a multi-domain run carries no feature.
  if (settings->multiDomain) {
    const std::vector<double>& offsets = settings->domainSideOffsets[static_cast<std::size_t>(side)];
    if (domainIndex < 0 || static_cast<std::size_t>(domainIndex) >= offsets.size()) {
      result.AddError("internal: the multi-domain side offsets hold no entry for domain " +
                      std::to_string(domainIndex));
      return result;
    }
    const double offset = offsets[static_cast<std::size_t>(domainIndex)];
    if (offset != 0.0) {
      info.innerBoundary = true;
      info.offset = offset;
      info.bare = true;
      return result;
    }
  }
  // Skins: the side's skin node is as deep as its deepest skin.
  int skins = 0;
  for (const SkinFeatureSettings& skin : settings->skinFeatures) {
    if (skin.geometry.plane != side) continue;
    ++skins;
    info.hasSkin = true;
    info.skinDepth = std::max(info.skinDepth, skin.geometry.depthUser);
    if (!(info.skinDepth > 0.0)) info.skinDepth = 0.0;
  }
  if (skins > 0) {
    info.hasSkinNode = true;
    info.skinCount = skins;
  }
  // Contacts; a side needs no refinement without skins and contacts, or when its only
  // skin or contact is one full contact of an ohmic device (no edge, no recombination).
  int contacts = 0;
  int fullContacts = 0;
  for (const ContactFeatureSettings& contact : settings->contactFeatures) {
    if (contact.geometry.plane != side) continue;
    ++contacts;
    info.hasContact = true;
    if (contact.geometry.shape == FeatureGeometry::kFull) ++fullContacts;
  }
  const bool onlyFullContact = skins == 0 && contacts == 1 && fullContacts == 1 &&
                               settings->bulkCarrierTransport == ElectricalModelSettings::kOhmic;
  info.bare = (skins == 0 && contacts == 0) || onlyFullContact;
  // Metals; pads do not count.
  for (const MetalFeatureSettings& metal : settings->metalFeatures) {
    if (metal.geometry.plane == side) info.hasMetal = true;
  }
  info.hasMetalNode =
      info.hasMetal && settings->metalModelType == ElectricalModelSettings::kFiniteDifferences;
  info.hasFrontRearMetal =
      info.hasMetalNode && (side == FeatureGeometry::kFront || side == FeatureGeometry::kRear);
  // Outside an ohmic device a metal needs a skin to contact through.
  if (info.hasMetal && !info.hasSkin && settings->deviceType != SolverSettings::kOhmicDevice)
    result.AddError("MetalFeatures are defined on a side where no SkinFeatures are defined");
  return result;
}

void BulkMeshClass::FindFeatureAt(int side, double u, double v, int& skin, int& contact, int& metal,
                                  int& pad) const {
  skin = -1;
  contact = -1;
  metal = -1;
  pad = -1;
  if (Side(side).innerBoundary) return;
  skin = FindOfKind(settings->skinFeatures, side, u, v, true);
  contact = FindOfKind(settings->contactFeatures, side, u, v, false);
  metal = FindOfKind(settings->metalFeatures, side, u, v, false);
  pad = FindOfKind(settings->padFeatures, side, u, v, false);
}

// Area fractions of the skins on the front and rear and of their pairs over the lateral
// columns, with the part of each skin's area that carries a contact.
void BulkMeshClass::BuildSurfaceCombinations() {
  const int skinCount = static_cast<int>(settings->skinFeatures.size());
  frontSkinSlot.assign(skinCount, -1);
  rearSkinSlot.assign(skinCount, -1);
  combinationIndex = Array2D<std::int32_t>(skinCount, skinCount, -1);
  frontSkinArea.assign(skinCount, 0.0);
  rearSkinArea.assign(skinCount, 0.0);
  contactedSkinArea.assign(skinCount, 0.0);
  combinationArea = Array2D<double>(skinCount, skinCount, 0.0);
  frontSkinCount = 0;
  rearSkinCount = 0;
  combinationCount = 0;
  frontSkins.clear();
  rearSkins.clear();
  combinationFrontSkin.clear();
  combinationRearSkin.clear();
  for (int iz = 0; iz < nz; ++iz) {
    for (int iy = 0; iy < ny; ++iy) {
      int f = -1;
      int cf = -1;
      int r = -1;
      int cr = -1;
      int metal = -1;
      int pad = -1;
      FindFeatureAt(FeatureGeometry::kFront, y[iy], z[iz], f, cf, metal, pad);
      FindFeatureAt(FeatureGeometry::kRear, y[iy], z[iz], r, cr, metal, pad);
      const double a = controlWidthZ[iz] * controlWidthY[iy] / (wz * wy);
      if (f >= 0) {
        frontSkinArea[f] += a;
        if (frontSkinSlot[f] < 0) {
          frontSkinSlot[f] = frontSkinCount++;
          frontSkins.push_back(f);
        }
      }
      if (r >= 0) {
        rearSkinArea[r] += a;
        if (rearSkinSlot[r] < 0) {
          rearSkinSlot[r] = rearSkinCount++;
          rearSkins.push_back(r);
        }
      }
      if (f >= 0 && r >= 0) {
        combinationArea[f][r] += a;
        if (combinationIndex[f][r] < 0) {
          combinationIndex[f][r] = combinationCount++;
          combinationFrontSkin.push_back(f);
          combinationRearSkin.push_back(r);
        }
      }
      if (cf >= 0 && f >= 0) contactedSkinArea[f] += a;
      if (cr >= 0 && r >= 0) contactedSkinArea[r] += a;
    }
  }
}
