// The features of the front and rear contact cell: per side the gap and full-area skins, the
// redundant lines, the contact rows with their local skins, the fingers, the busbar with its
// contact, skin and pad, and the edge skins of the full cell. Each feature gets its name and
// geometry here and its electrical and optical parameters from the generic readers under a fixed
// user-facing prefix ("FullFrontSkin.", "FrontContact.", "FrontMetal."). The order of building is
// the order of the feature numbers, which results, aliases and the skin solver refer to.

#include <string>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "syntax/FeatureFillClass.h"
#include "syntax/FrcCellStages.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre

// The pads of the finite-differences metal model sit on the busbars with a negligible contact
// resistivity and shade nothing of their own (the busbar shades).
constexpr double kPadContactResistivity = 1e-6;  // ohm cm2

// Which symmetry rule a skin follows once read.
enum class EdgeRule { kNone, kFrontOrGap, kRearFullArea };

struct Builder {
  SettingsClass& s;
  FrcCellValues& cell;
  FeatureFillClass fill;
  FrcEdgeMismatch mismatch;
};

int PlaneOf(const FrcSideValues& side) {
  return side.name == "Front" ? FeatureGeometry::kFront : FeatureGeometry::kRear;
}

// "front" or "rear", as the feature names write the side.
std::string Lower(const FrcSideValues& side) { return side.name == "Front" ? "front" : "rear"; }

ErrorClass AddSkin(Builder& b, const std::string& name, const FeatureGeometry& geometry,
                   const std::string& prefix, EdgeRule rule = EdgeRule::kNone) {
  int index = 0;
  SkinFeatureSettings* skin = b.fill.NextSkin(index);
  // Past the counted end nothing is read; the final count check reports it.
  if (skin == nullptr) return ErrorClass();
  skin->name = name;
  skin->geometry = geometry;
  ErrorClass status = b.s.ReadSkinFeature(index, prefix);
  if (status.hasErrors) return status;
  if (rule != EdgeRule::kNone)
    ApplyFrcSymmetryEdges(b.cell, rule == EdgeRule::kRearFullArea, *skin, b.mismatch);
  return status;
}

// A contact whose type is read from `typePrefix`; `simple` becomes the alias of the contact's own
// group `group` ("" for the whole group, "Electrical." for its electrical group).
ErrorClass AddContact(Builder& b, const std::string& name, const FeatureGeometry& geometry,
                      const std::string& typePrefix, const std::string& simple,
                      const std::string& group = "") {
  int index = 0;
  ContactFeatureSettings* contact = b.fill.NextContact(index);
  if (contact == nullptr) return ErrorClass();
  contact->name = name;
  contact->geometry = geometry;
  ErrorClass status = b.s.ReadContactType(typePrefix, contact->type);
  if (status.hasErrors) return status;
  static_cast<void>(b.s.SetSimpleName(simple, "ContactFeature(" + std::to_string(index + 1) + ")." + group));
  return status;
}

ErrorClass AddMetal(Builder& b, const FrcSideValues& side, const std::string& name,
                    const FeatureGeometry& geometry, double shading) {
  int index = 0;
  if (b.fill.FillMetal(index, name, geometry, side.polarity, side.metalRsheet, shading) == nullptr)
    return ErrorClass();
  SetMetalAliases(b.s, side.name, index);
  return ErrorClass();
}

void AddPad(Builder& b, const FrcSideValues& side, const FeatureGeometry& geometry) {
  b.fill.FillPad(Lower(side) + " pad (busbar)", geometry, side.polarity, kPadContactResistivity, 0.0);
}

// The full-area skin of a side: the whole side, or inside a gap skin along the cell's edges.
ErrorClass AddFullAreaSkins(Builder& b, const FrcSideValues& side) {
  ErrorClass status;
  const FrcCellValues& c = b.cell;
  const int plane = PlaneOf(side);
  if (side.edgeGap > 0.0) {
    if (Failed(status, AddSkin(b, Lower(side) + " gap", Shaped(plane, FeatureGeometry::kFull),
                               "Gap" + side.name + "Skin.", EdgeRule::kFrontOrGap)))
      return status;
  }
  FeatureGeometry g = Shaped(plane, FeatureGeometry::kFull);
  if (side.edgeGap > 0.0) {
    g.shape = FeatureGeometry::kRectangle;
    g.positionX = c.cellSizeX / 2.0 * kCm;
    g.sizeX = (c.cellSizeX - 2.0 * side.edgeGap) * kCm;
    g.positionY = c.cellSizeY / 2.0 * kCm;
    g.sizeY = (c.cellSizeY - 2.0 * side.edgeGap) * kCm;
  }
  status.Merge(AddSkin(b, "full area " + Lower(side) + " skin", g, "Full" + side.name + "Skin.",
                       plane == FeatureGeometry::kFront ? EdgeRule::kFrontOrGap : EdgeRule::kRearFullArea));
  return status;
}

// The redundant lines along the cell's Y edges: metal, contact and local skins.
ErrorClass AddRedundantLines(Builder& b, const FrcSideValues& side) {
  ErrorClass status;
  const FrcCellValues& c = b.cell;
  const bool front = PlaneOf(side) == FeatureGeometry::kFront;
  FeatureGeometry metal = Shaped(PlaneOf(side), FeatureGeometry::kRectangle);
  metal.positionX = c.cellSizeX / 2.0 * kCm;
  metal.sizeX = (c.cellSizeX - 2.0 * side.edgeDistanceX + side.fingerWidth) * kCm;
  metal.sizeY = side.fingerWidth * kCm;
  metal.pitchX = 0.0;
  metal.pitchY = (c.cellSizeY - 2.0 * side.edgeDistanceY) * kCm;
  // A shingled cell has one line only, on the side away from its busbar.
  metal.positionY = (front && c.shingled ? c.cellSizeY - side.edgeDistanceY : side.edgeDistanceY) * kCm;
  metal.repetitionsY = c.shingled ? 1 : 2;
  const std::string lower = Lower(side);
  if (Failed(status, AddMetal(b, side, lower + " metal (redundantline)", metal, side.fingerShading)))
    return status;

  FeatureGeometry contact = metal;
  contact.sizeY = side.contactWidth * kCm;
  contact.sizeX = (c.cellSizeX - 2.0 * side.edgeDistanceX + side.contactWidth) * kCm;
  if (Failed(status, AddContact(b, "local " + lower + " contact (redundantline)", contact,
                                side.name + "Contact.", side.name + "Contact.")))
    return status;
  if (side.localSkin) {
    FeatureGeometry skin = contact;
    skin.sizeY = side.localSkinWidth * kCm;
    if (Failed(status,
               AddSkin(b, "local " + lower + " skin (redundantline)", skin, "Local" + side.name + "Skin.")))
      return status;
  }
  if (side.localContactSkin) {
    status.Merge(AddSkin(b, "local " + lower + " skin (redundantline) (contacted)", contact,
                         "Local" + side.name + "ContactSkin."));
  }
  return status;
}

// Row r of the side's contacts.
FeatureGeometry RowContact(const FrcCellValues& c, const FrcSideValues& side, int r) {
  const int plane = PlaneOf(side);
  if (!side.HasLocalContacts()) return Shaped(plane, FeatureGeometry::kFull);
  FeatureGeometry g = Shaped(plane, FeatureGeometry::kRectangle);
  g.sizeX = side.contactWidth * kCm;
  g.pitchX = side.contactPitch * kCm;
  g.repetitionsX = side.contactCountX;
  g.pitchY = 0.0;
  g.sizeY = side.contactLength * kCm;
  if (!c.fullCell) {
    g.positionX = 0.0;
    g.positionY = r * side.rowPitch * kCm;
    return g;
  }
  const double w = side.contactWidth;
  const double half = side.contactLength / 2.0;
  double y = side.edgeDistanceY + half + r * side.rowPitch;
  if (c.shingled && plane == FeatureGeometry::kFront) {
    // From the busbar at the low-Y end; away from the single redundant line at the high-Y end.
    y = side.busbarWidth + c.edgeDistanceBusbar + half + r * side.rowPitch -
        (side.redundantLine ? w / 4.0 : 0.0);
  } else if (c.shingled && side.redundantLine) {
    // The rear's busbar lies at the high-Y end, its single redundant line at the low-Y end.
    y += w / 4.0;
  }
  g.positionX = side.edgeDistanceX * kCm;
  g.positionY = y * kCm;
  // A single line row ends short of the redundant lines it meets.
  if (side.rowCount == 1 && side.redundantLine) {
    g.sizeY = (c.shingled ? side.contactLength - w / 2.0 : side.contactLength - w) * kCm;
  }
  return g;
}

// The fingers follow the last contact row along X and run along Y.
FeatureGeometry Fingers(const FrcCellValues& c, const FrcSideValues& side, const FeatureGeometry& lastRow) {
  if (side.FullMetal()) return Shaped(PlaneOf(side), FeatureGeometry::kFull);
  FeatureGeometry g = lastRow;
  g.sizeX = side.fingerWidth * kCm;
  const double lineEnd = c.redundantLineEnable ? side.fingerWidth / 2.0 : 0.0;
  if (!c.fullCell) {
    g.positionY = 0.0;
    g.sizeY = 2.0 * c.unitHeight * kCm;
  } else if (!c.shingled) {
    g.positionY = c.cellSizeY / 2.0 * kCm;
    g.sizeY = (c.cellSizeY - 2.0 * side.edgeDistanceY) * kCm;
  } else if (PlaneOf(side) == FeatureGeometry::kFront) {
    // From the busbar edge to the middle of the redundant line.
    const double size = c.cellSizeY - side.edgeDistanceY - c.edgeDistanceBusbar - side.busbarWidth - lineEnd;
    g.sizeY = size * kCm;
    g.positionY = (side.busbarWidth + c.edgeDistanceBusbar + size / 2.0) * kCm;
  } else {
    const double size = c.cellSizeY - side.edgeDistanceY - c.edgeDistanceBusbar - side.busbarWidth - lineEnd;
    g.sizeY = size * kCm;
    g.positionY = (side.edgeDistanceY + lineEnd + size / 2.0) * kCm;
  }
  return g;
}

FeatureGeometry Busbar(const FrcCellValues& c, const FrcSideValues& side) {
  FeatureGeometry g = Shaped(PlaneOf(side), FeatureGeometry::kRectangle);
  g.sizeY = side.busbarWidth * kCm;
  g.repetitionsY = 1;
  if (!c.fullCell) {
    g.positionX = 0.0;
    g.positionY = 0.0;
    g.sizeX = 2.0 * c.unitWidth * kCm;
    return g;
  }
  // The busbar reaches over the outermost fingers, or over the outermost contacts of a full metal.
  const double overhang =
      !side.FullMetal() ? side.fingerWidth : (side.HasLocalContacts() ? side.contactWidth : 0.0);
  g.positionX = c.cellSizeX / 2.0 * kCm;
  g.pitchX = 0.0;
  g.sizeX = (c.cellSizeX - 2.0 * side.edgeDistanceX + overhang) * kCm;
  if (!c.shingled) {
    g.positionY = c.busbarPitch / 2.0 * kCm;
    g.repetitionsY = c.busbarNumber;
    g.pitchY = c.busbarPitch * kCm;
  } else {
    g.positionY = (PlaneOf(side) == FeatureGeometry::kFront
                       ? side.busbarWidth / 2.0 + c.edgeDistanceBusbar
                       : c.cellSizeY - c.edgeDistanceBusbar - side.busbarWidth / 2.0) *
                  kCm;
    g.pitchY = c.cellSizeY * kCm;
  }
  return g;
}

bool HasBusbarSkin(const FrcCellValues& c, const FrcSideValues& side) {
  return c.BusbarCell() &&
         (((side.localSkin || side.localContactSkin) && side.busbarContact) || side.localBusbarSkin);
}

// The busbar contact reads its type from its own group when the user gave one.
ErrorClass AddBusbarContact(Builder& b, const FrcSideValues& side, const FeatureGeometry& busbar) {
  const std::string own = side.name + "BusbarContact.";
  const std::string name = "local " + Lower(side) + " contact (busbar)";
  if (b.s.IsSet(own + "OhmicResistivity") || b.s.IsSet(own + "Type"))
    return AddContact(b, name, busbar, own, own);
  if (b.s.IsSet(own + "Electrical.ContactResistivity")) {
    return AddContact(b, name, busbar, own, own + "Electrical.", "Electrical.");
  }
  return AddContact(b, name, busbar, side.name + "Contact.", side.name + "Contact.");
}

ErrorClass AddBusbar(Builder& b, const FrcSideValues& side) {
  ErrorClass status;
  const FrcCellValues& c = b.cell;
  const FeatureGeometry busbar = Busbar(c, side);
  const std::string lower = Lower(side);
  if (Failed(status, AddMetal(b, side, lower + " metal (busbar)", busbar,
                              side.FullMetal() ? 1.0 : side.busbarShading)))
    return status;
  if (side.busbarContact && Failed(status, AddBusbarContact(b, side, busbar))) return status;
  if (HasBusbarSkin(c, side)) {
    const std::string prefix = side.localBusbarSkin ? "Local" + side.name + "BusbarSkin."
                               : side.localContactSkin && side.busbarContact
                                   ? "Local" + side.name + "ContactSkin."
                                   : "Local" + side.name + "Skin.";
    if (Failed(status, AddSkin(b, "local " + lower + " skin (busbar)", busbar, prefix))) return status;
  }
  if (b.s.metalModelType == ElectricalModelSettings::kFiniteDifferences) AddPad(b, side, busbar);
  return status;
}

ErrorClass BuildSide(Builder& b, const FrcSideValues& side) {
  ErrorClass status;
  const FrcCellValues& c = b.cell;
  const std::string lower = Lower(side);
  if (Failed(status, AddFullAreaSkins(b, side))) return status;
  if (side.redundantLine && Failed(status, AddRedundantLines(b, side))) return status;
  FeatureGeometry lastRow;
  for (int r = 0; r < side.rowCount; ++r) {
    lastRow = RowContact(c, side, r);
    if (Failed(status, AddContact(b, "local " + lower + " contact", lastRow, side.name + "Contact.",
                                  side.name + "Contact.")))
      return status;
    if (side.localSkin) {
      FeatureGeometry skin = lastRow;
      skin.sizeX = side.localSkinWidth * kCm;
      if (Failed(status, AddSkin(b, "local " + lower + " skin", skin, "Local" + side.name + "Skin.")))
        return status;
    }
    if (side.localContactSkin && Failed(status, AddSkin(b, "local " + lower + " skin (contacted)", lastRow,
                                                        "Local" + side.name + "ContactSkin.")))
      return status;
  }
  // "Rear metal" is the one name written with a capital.
  if (Failed(status, AddMetal(b, side, side.name == "Front" ? "front metal" : "Rear metal",
                              Fingers(c, side, lastRow), side.fingerShading)))
    return status;
  if (c.BusbarCell()) status.Merge(AddBusbar(b, side));
  return status;
}

ErrorClass AddEdgeSkins(Builder& b) {
  ErrorClass status;
  const FrcCellValues& c = b.cell;
  struct Edge {
    bool enabled;
    const char* name;
    int plane;
    const char* prefix;
  };
  const Edge edges[] = {{c.southEdgeSkin, "south edge skin", FeatureGeometry::kSouth, "SouthEdgeSkin."},
                        {c.northEdgeSkin, "north edge skin", FeatureGeometry::kNorth, "NorthEdgeSkin."},
                        {c.westEdgeSkin, "west edge skin", FeatureGeometry::kWest, "WestEdgeSkin."},
                        {c.eastEdgeSkin, "east edge skin", FeatureGeometry::kEast, "EastEdgeSkin."}};
  for (const Edge& edge : edges) {
    if (!edge.enabled) continue;
    if (Failed(status, AddSkin(b, edge.name, Shaped(edge.plane, FeatureGeometry::kFull), edge.prefix)))
      return status;
  }
  return status;
}

// Skins, contacts and metals of one side, as BuildSide will create them.
void CountSide(const FrcCellValues& c, const FrcSideValues& side, FeatureCounts& counts) {
  const int local = (side.localSkin ? 1 : 0) + (side.localContactSkin ? 1 : 0);
  counts.skins += 1 + (side.edgeGap > 0.0 ? 1 : 0) + side.rowCount * local +
                  (HasBusbarSkin(c, side) ? 1 : 0) + (side.redundantLine ? local : 0);
  counts.contacts +=
      side.rowCount + (c.BusbarCell() && side.busbarContact ? 1 : 0) + (side.redundantLine ? 1 : 0);
  counts.metals += 1 + (c.BusbarCell() ? 1 : 0) + (side.redundantLine ? 1 : 0);
}

// The switches of the local skins and gaps, the redundant lines and the metal sheet resistances.
ErrorClass ReadFeatureSwitches(SettingsClass& s, FrcCellValues& c) {
  ErrorClass status;
  if (c.fullCell) {
    for (FrcSideValues* side : {&c.front, &c.rear}) {
      const std::string key = "Full" + side->name + "Skin.EdgeGap";
      if (s.IsSet(key) && Failed(status, s.GetDoubleRecommended(key, side->edgeGap, 0.0, 1000.0)))
        return status;
    }
  }
  for (const char* kind : {"Skin", "ContactSkin"}) {
    for (FrcSideValues* side : {&c.front, &c.rear}) {
      bool& flag = std::string(kind) == "Skin" ? side->localSkin : side->localContactSkin;
      if (Failed(status, s.GetBoolOptional("Local" + side->name + kind + ".Enable", flag, false)))
        return status;
    }
  }
  if (c.BusbarCell()) {
    for (FrcSideValues* side : {&c.front, &c.rear}) {
      if (Failed(status,
                 s.GetBoolOptional("Local" + side->name + "BusbarSkin.Enable", side->localBusbarSkin, false)))
        return status;
    }
  }
  for (FrcSideValues* side : {&c.front, &c.rear}) {
    side->redundantLine = c.fullCell && c.redundantLineEnable && !side->FullMetal();
    side->localSkinWidth = side->contactWidth;
    const std::string widthKey = "Local" + side->name + "Skin.Width";
    if (side->localSkin && s.IsSet(widthKey) &&
        Failed(status, s.GetDoubleRecommended(widthKey, side->localSkinWidth, 0.0, 1000.0)))
      return status;
  }
  if (c.fullCell && c.redundantLineEnable && c.front.FullMetal() && c.rear.FullMetal()) {
    status.AddWarning("no redundantline applied due to full area front and rear metallization");
  }
  if (s.metalModelType == ElectricalModelSettings::kFiniteDifferences) {
    if (!c.BusbarCell()) {
      status.AddError(
          "finite difference metal modeling within a standard unit cell is usually not sensible, use the "
          "generic "
          "syntax if you really want to do this");
      return status;
    }
    for (FrcSideValues* side : {&c.front, &c.rear}) {
      if (Failed(status, s.GetDoubleRecommended(side->name + "MetalRsheet", side->metalRsheet, 0.001, 1.0)))
        return status;
    }
  } else {
    c.front.metalRsheet = 1.0;
    c.rear.metalRsheet = 1.0;
  }
  return status;
}

}  // namespace

ErrorClass BuildFrcFeatures(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  if (Failed(status, ReadFeatureSwitches(s, cell))) return status;
  FeatureCounts counts;
  CountSide(cell, cell.front, counts);
  CountSide(cell, cell.rear, counts);
  if (cell.fullCell) {
    counts.skins += (cell.southEdgeSkin ? 1 : 0) + (cell.northEdgeSkin ? 1 : 0) +
                    (cell.eastEdgeSkin ? 1 : 0) + (cell.westEdgeSkin ? 1 : 0);
  }
  counts.pads = s.metalModelType == ElectricalModelSettings::kFiniteDifferences ? 2 : -1;
  s.j0SkinPresent = false;
  if (Failed(status, AllocateSyntaxFeatures(s, counts))) return status;

  Builder b{s, cell, FeatureFillClass(s), FrcEdgeMismatch()};
  if (Failed(status, BuildSide(b, cell.front))) return status;
  if (Failed(status, BuildSide(b, cell.rear))) return status;
  if (cell.fullCell) {
    if (Failed(status, AddEdgeSkins(b))) return status;
    if (Failed(status, CheckFrcSymmetry(cell, b.mismatch))) return status;
    if (cell.domainType == "multi-domain" && Failed(status, SetFrcSubDomains(s, cell))) return status;
  }
  if (!b.fill.SkinsContactsMetalsMatch()) {
    status.AddError("internal: inconsistent feauture numbers in FRC Syntax; please report bug");
    return status;
  }
  status.Merge(s.ReadSkinJ0nieff());
  return status;
}
