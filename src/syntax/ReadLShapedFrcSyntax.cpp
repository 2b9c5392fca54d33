// The "L-shaped FRC" syntax: the corner quarter of a cell contacted on both sides, a square
// active area of side A with a perimeter strip of width P around it. On each side the metal is
// full-area or a set of nested L-shaped fingers whose two arms run from a corner on the diagonal
// out to two straight busbars along the edges of the active area. X and Y run from the cell
// corner; lengths are in um below and stored in cm.

#include <string>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/FeatureFillClass.h"
#include "syntax/SyntaxFrame.h"

namespace {

// Turns the keys of an L-shaped cell into a three-dimensional domain and its feature records.
// ReadKeys fills an LCell with two LSide descriptions, WriteDomain sets the square domain, Count
// derives the record totals, and BuildSide runs once for the front and once for the rear. The code
// is written per side: key names, feature names, plane and polarity all come from the LSide. Each
// L and each busbar pair is built as two rectangles, one along Y and one along X, which is why
// most counts are doubled.
constexpr double kCm = 1e-4;  // cm per micrometre
// The pads of the finite-differences metal model touch their metal with a small resistivity.
constexpr double kPadContactResistivity = 1e-4;  // ohm cm2

// ReadKeys fills this in, except for the sheet resistance, which is read later for the
// finite-differences model and is 1 otherwise. The skin switches stay false for a full-area side,
// which Count and BuildSide rely on.
struct LSide {
  std::string name;   // "Front" or "Rear"
  std::string lower;  // "front" or "rear"
  int plane = FeatureGeometry::kFront;
  int polarity = 0;
  bool line = false;     // L-shaped fingers rather than a full-area metal
  int arms = 0;          // finger arms, two per L
  int ls = 1;            // L-shaped fingers (1 for a full side: its one contact and metal)
  double halfPitch = 0;  // um, distance of neighbouring corners along the diagonal's axes
  double contactWidth = 0.0;
  double fingerWidth = 0.0;
  double busbarWidth = 0.0;
  double shading = 1.0;
  double rsheet = 1.0;  // ohm/sq
  bool localSkin = false;
  bool busbarSkin = false;
  bool perimeterSkin = false;
};

struct LCell {
  double thickness = 0.0;  // um
  double active = 0.0;     // um, side A of the active area
  double perimeter = 0.0;  // um, width P of the perimeter strip
  bool edgeSkin = false;
  // Set after the group readers have run, and needed by Count for the pads, so it must be known
  // before the allocation.
  bool finiteDifferences = false;
  LSide front;
  LSide rear;
};

// Checks the polarity of the side's metal and writes the same word as conduction type of its full
// and local skin. Both lines are written even if the side turns out to have no local skin.
ErrorClass ReadPolarity(SettingsClass& s, LSide& side) {
  const std::string key = side.name + "MetalPolarity";
  std::string text;
  ErrorClass status = s.GetString(key, text);
  if (status.hasErrors) return status;
  if (text != "n-type" && text != "p-type") {
    status.AddError("invalid setting '" + text + "' for " + key);
    return status;
  }
  side.polarity = text == "n-type" ? MetalFeatureSettings::kNType : MetalFeatureSettings::kPType;
  for (const char* kind : {"Full", "Local"}) {
    status.Merge(GenerateChoiceLine(s, kind + side.name + "Skin.Lumped.Electrical.ConductionType", text));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass ReadFingerNumber(SettingsClass& s, LSide& side, double active) {
  ErrorClass status;
  // A full-area side keeps one "L", which stands for its single contact and metal in Count.
  if (!side.line) return status;
  const std::string key = side.name + "FingerNumber";
  if (Failed(status, s.GetIntRecommended(key, side.arms, 1, 500))) return status;
  // Tested apart from the recommended range. Zero passes: the side then has no fingers but keeps
  // its busbars.
  if (side.arms < 0) {
    status.AddError(key + " must not be negative (" + std::to_string(side.arms) + ")");
    return status;
  }
  if (side.arms % 2 != 0) {
    status.AddError(key + " must be even, each L-shaped finger having two arms (" +
                    std::to_string(side.arms) + ")");
    return status;
  }
  side.ls = side.arms / 2;
  // An active side of 20000 um with 20 arms gives 10 fingers and corners 1000 um apart. Without
  // arms the division is skipped and the distance stays 0, which is harmless because no finger is
  // placed.
  if (side.arms > 0) side.halfPitch = active / side.arms;
  return status;
}

// Step 7 of one side: shading, the switches and the finger width.
ErrorClass ReadSideOptions(SettingsClass& s, LSide& side) {
  ErrorClass status;
  if (Failed(status,
             s.GetDoubleInRangeOptional(side.name + "FingerShadingFraction", side.shading, 0.0, 1.0, 1.0)))
    return status;
  // The keys below apply to fingers; a full-area side has a shading fraction and nothing else to
  // read here.
  if (!side.line) return status;
  if (Failed(status, s.GetBoolOptional("Local" + side.name + "Skin.Enable", side.localSkin, false)))
    return status;
  if (Failed(status, s.GetBoolOptional("Local" + side.name + "BusbarSkin.Enable", side.busbarSkin, false)))
    return status;
  if (Failed(status, s.GetBoolOptional("Perimeter" + side.name + "Skin.Enable", side.perimeterSkin, false)))
    return status;
  status.Merge(s.GetDoubleRecommended(side.name + "FingerWidth", side.fingerWidth, 1.0, 200.0));
  return status;
}

ErrorClass ReadKeys(SettingsClass& s, LCell& c) {
  ErrorClass status;
  // The names come first because the key names read below are put together from them.
  c.front.name = "Front";
  c.front.lower = "front";
  c.front.plane = FeatureGeometry::kFront;
  c.rear.name = "Rear";
  c.rear.lower = "rear";
  c.rear.plane = FeatureGeometry::kRear;
  if (Failed(status, ReadPolarity(s, c.front))) return status;
  if (Failed(status, ReadPolarity(s, c.rear))) return status;
  if (Failed(status, s.GetDoubleRecommended("CellThickness", c.thickness, 10.0, 1000.0))) return status;
  if (Failed(status, s.GetDoubleRecommended("ActiveCellSize", c.active, 1000.0, 100000.0))) return status;
  if (Failed(status, s.GetDoubleRecommended("PerimeterSize", c.perimeter, 1000.0, 5000.0))) return status;
  if (Failed(status, s.GetBoolOptional("EdgeSkin.Enable", c.edgeSkin, false))) return status;
  if (Failed(status, s.GetDoubleRecommended("FrontBusbarWidth", c.front.busbarWidth, 100.0, 2000.0)))
    return status;
  if (Failed(status, s.GetDoubleRecommended("RearBusbarWidth", c.rear.busbarWidth, 100.0, 2000.0)))
    return status;
  // Both shapes are read before either is checked, so a missing rear key is reported ahead of an
  // invalid front word.
  std::string shapes[2];
  if (Failed(status, s.GetString("FrontMetalShape", shapes[0]))) return status;
  if (Failed(status, s.GetString("RearMetalShape", shapes[1]))) return status;
  LSide* sides[2] = {&c.front, &c.rear};
  for (int k = 0; k < 2; ++k) {
    if (shapes[k] != "full" && shapes[k] != "line") {
      status.AddError("invalid setting '" + shapes[k] + "' for parameter " + sides[k]->name + "MetalShape");
      return status;
    }
    sides[k]->line = shapes[k] == "line";
  }
  if (!c.front.line && !c.rear.line) {
    status.AddError(
        "in the '" + s.syntax +
        "' syntax either the rear or front side must have local contacts, but both are set to 'full' "
        "shape");
    return status;
  }
  for (LSide* side : sides) {
    // Needs the shape and the active size from above: full-area sides are skipped, and the corner
    // distance is a fraction of the active side.
    if (Failed(status, ReadFingerNumber(s, *side, c.active))) return status;
  }
  for (LSide* side : sides) {
    if (side->line &&
        Failed(status, s.GetDoubleRecommended(side->name + "ContactWidth", side->contactWidth, 1.0, 200.0)))
      return status;
  }
  for (LSide* side : sides) {
    if (Failed(status, ReadSideOptions(s, *side))) return status;
  }
  return status;
}

ErrorClass WriteDomain(SettingsClass& s, const LCell& c) {
  ErrorClass status;
  // Half the active side plus one perimeter strip, the same in X and Y. With 20000 um and 2000 um
  // the domain is 12000 um wide, and the origin lies at the centre of the active square.
  const double width = c.active / 2.0 + c.perimeter;
  if (Failed(status, GenerateNumberLine(s, "Domain.Wz", c.thickness))) return status;
  if (Failed(status, GenerateIntegerLine(s, "Domain.Dimensions", 3))) return status;
  if (Failed(status, GenerateNumberLine(s, "Domain.Wx", width))) return status;
  status.Merge(GenerateNumberLine(s, "Domain.Wy", width));
  return status;
}

int On(bool flag) { return flag ? 1 : 0; }

// Must mirror what BuildSide and the edge skins add. With 10 fingers and a local skin in front, a
// full rear and no other option, it gives 2 + 2 * 10 = 22 skins, 20 + 1 = 21 contacts and 20 + 1 +
// 2 = 23 metals; the finite-differences model adds 2 + 1 = 3 pads.
FeatureCounts Count(const LCell& c) {
  FeatureCounts counts;
  const LSide& f = c.front;
  const LSide& r = c.rear;
  counts.skins = 2 + 2 * (f.ls * On(f.localSkin) + r.ls * On(r.localSkin) + On(f.busbarSkin) +
                          On(r.busbarSkin) + On(f.perimeterSkin) + On(r.perimeterSkin) + On(c.edgeSkin));
  counts.contacts = (f.line ? 2 : 1) * f.ls + (r.line ? 2 : 1) * r.ls;
  counts.metals = (f.line ? 2 : 1) * f.ls + (r.line ? 2 : 1) * r.ls + 2 * On(f.line) + 2 * On(r.line);
  counts.pads = c.finiteDifferences ? (f.line ? 2 : 1) + (r.line ? 2 : 1) : -1;
  return counts;
}

// Create it after the allocation: the fill object hands out the allocated records in the order of
// the calls.
struct Builder {
  SettingsClass& s;
  FeatureFillClass fill;
};

ErrorClass AddSkin(Builder& b, const std::string& name, const FeatureGeometry& geometry,
                   const std::string& prefix) {
  int index = 0;
  SkinFeatureSettings* skin = b.fill.NextSkin(index);
  // No record left means no error here; the comparison at the end of the syntax reports the wrong
  // total.
  if (skin == nullptr) return ErrorClass();
  skin->name = name;
  skin->geometry = geometry;
  return b.s.ReadSkinFeature(index, prefix);
}

ErrorClass AddContact(Builder& b, const LSide& side, const FeatureGeometry& geometry) {
  int index = 0;
  ContactFeatureSettings* contact = b.fill.NextContact(index);
  if (contact == nullptr) return ErrorClass();
  contact->name = side.lower + " contact";
  contact->geometry = geometry;
  const std::string group = side.name + "Contact.";
  // Every contact of a side reads its type from the same group, so all arms of the side behave
  // alike.
  ErrorClass status = b.s.ReadContactType(group, contact->type);
  if (status.hasErrors) return status;
  // The index counts from 0 and the feature names from 1, so the first contact is
  // ContactFeature(1). The result of the call is deliberately dropped.
  static_cast<void>(b.s.SetSimpleName(group, "ContactFeature(" + std::to_string(index + 1) + ")."));
  return status;
}

// A metal of the side; fingers and busbars share the side's metal group.
void AddMetal(Builder& b, const LSide& side, const std::string& name, const FeatureGeometry& geometry,
              double shading, bool aliased) {
  int index = 0;
  // The aliases are set for a record that was really filled, and for fingers and busbars but not
  // for a full-area metal.
  if (b.fill.FillMetal(index, name, geometry, side.polarity, side.rsheet, shading) != nullptr && aliased)
    SetMetalAliases(b.s, side.name, index);
}

void AddPad(Builder& b, const LSide& side, const std::string& name, const FeatureGeometry& geometry) {
  b.fill.FillPad(name, geometry, side.polarity, kPadContactResistivity, 1.0);
}

// A rectangle centred at (x, y) um of sizes (sx, sy) um on the side's plane.
FeatureGeometry Rectangle(const LSide& side, double x, double y, double sx, double sy) {
  FeatureGeometry g = Shaped(side.plane, FeatureGeometry::kRectangle);
  g.positionX = x * kCm;
  g.positionY = y * kCm;
  g.sizeX = sx * kCm;
  g.sizeY = sy * kCm;
  return g;
}

// Arm m (0 along Y, 1 along X) of the L whose corner lies at (c, c): `width` across the arm, and
// from c - width/2 to the edge A/2 of the active area along it.
FeatureGeometry Arm(const LSide& side, double active, double corner, double width, int m) {
  // Starting half a width before the corner lets the two arms share the full corner square instead
  // of leaving a notch. With an active side of 20000 um, a corner at 500 um and a width of 100 um,
  // the length is 10000 - 500 + 50 = 9550 um and the middle 5225 um, so the arm runs from 450 to
  // 10000 um.
  const double length = active / 2.0 - corner + width / 2.0;
  const double middle = active / 2.0 - length / 2.0;
  return m == 0 ? Rectangle(side, corner, middle, width, length)
                : Rectangle(side, middle, corner, length, width);
}

// Adds the fingers from the innermost outwards, each arm with its contact, optional skin and
// metal, then the two busbars with their skins, pads and perimeter strips. A side with zero
// fingers goes straight to the busbars.
ErrorClass BuildLineSide(Builder& b, const LCell& c, const LSide& side) {
  ErrorClass status;
  const double a = c.active;
  for (int j = 0; j < side.ls; ++j) {
    // The first corner lies half a step from the axes, so its mirror image is a whole step away
    // like any other neighbour. At a distance of 1000 um the corners lie at 500, 1500 and so on,
    // the last of 10 at 9500 um, inside the active half side of 10000 um.
    const double corner = (j + 0.5) * side.halfPitch;
    for (int m = 0; m < 2; ++m) {
      const FeatureGeometry contact = Arm(side, a, corner, side.contactWidth, m);
      if (Failed(status, AddContact(b, side, contact))) return status;
      if (side.localSkin) {
        const std::string group = "Local" + side.name + "Skin.";
        double width = 0.0;
        // The width falls back to that of the contact, so an enabled skin without its own width
        // matches the contact exactly.
        if (Failed(status,
                   b.s.GetDoubleRecommendedOptional(group + "Width", width, 0.0, 1000.0, side.contactWidth)))
          return status;
        // The skin is a copy of the contact arm with another width. Arm 0 runs along Y and is
        // widened in X, arm 1 the other way round; the length stays that of the contact.
        FeatureGeometry skin = contact;
        (m == 0 ? skin.sizeX : skin.sizeY) = width * kCm;
        if (Failed(status, AddSkin(b, "local " + side.lower + " skin", skin, group))) return status;
      }
      AddMetal(b, side, side.lower + " metal", Arm(side, a, corner, side.fingerWidth, m), side.shading, true);
    }
  }
  const double bb = side.busbarWidth;
  const double p = c.perimeter;
  for (int m = 0; m < 2; ++m) {
    // The busbar starts at the edge of the active area. With 20000 um and a width of 1000 um it
    // spans 10000 to 11000 um, and its length of 22000 um, centred on the axis, reaches 11000 um,
    // so the two busbars overlap in the outer corner.
    const FeatureGeometry busbar = m == 0 ? Rectangle(side, (a + bb) / 2.0, 0.0, bb, a + 2.0 * bb)
                                          : Rectangle(side, 0.0, (a + bb) / 2.0, a + 2.0 * bb, bb);
    // The busbar gets a shading of 1, not the shading fraction entered for the fingers.
    AddMetal(b, side, side.lower + " metal (busbar)", busbar, 1.0, true);
    if (side.busbarSkin && Failed(status, AddSkin(b, "local " + side.lower + " skin (busbar)", busbar,
                                                  "Local" + side.name + "BusbarSkin.")))
      return status;
    if (c.finiteDifferences) AddPad(b, side, side.lower + " pad (busbar)", busbar);
    if (side.perimeterSkin) {
      // Built like the busbar, but with the full perimeter width: for 2000 um it spans 10000 to
      // 12000 um and so ends at the outer edge of the domain.
      const FeatureGeometry strip = m == 0 ? Rectangle(side, (a + p) / 2.0, 0.0, p, a + 2.0 * p)
                                           : Rectangle(side, 0.0, (a + p) / 2.0, a + 2.0 * p, p);
      if (Failed(status,
                 AddSkin(b, "perimeter " + side.lower + " skin", strip, "Perimeter" + side.name + "Skin.")))
        return status;
    }
  }
  return status;
}

ErrorClass BuildSide(Builder& b, const LCell& c, const LSide& side) {
  ErrorClass status;
  const FeatureGeometry full = Shaped(side.plane, FeatureGeometry::kFull);
  // Added for both shapes, ahead of any local skin; these two skins are the fixed 2 in Count.
  if (Failed(status, AddSkin(b, "full area " + side.lower + " skin", full, "Full" + side.name + "Skin.")))
    return status;
  if (side.line) return BuildLineSide(b, c, side);
  if (Failed(status, AddContact(b, side, full))) return status;
  AddMetal(b, side, side.lower + " metal", full, side.shading, false);
  if (c.finiteDifferences) AddPad(b, side, side.lower + " pad", full);
  return status;
}

}  // namespace

// Reads the keys, writes the domain, runs the group readers, then counts, allocates and fills. The
// feature records of the front precede those of the rear, and the edge skins come last.
ErrorClass SettingsClass::ReadLShapedFrcSyntax() {
  ErrorClass status;
  deviceType = SolverSettings::kSemiconductorDevice;
  LCell c;
  if (Failed(status, ReadKeys(*this, c))) return status;
  if (Failed(status, WriteDomain(*this, c))) return status;
  if (Failed(status, ReadCellGroups(*this, true))) return status;
  c.finiteDifferences = metalModelType == ElectricalModelSettings::kFiniteDifferences;
  if (c.finiteDifferences) {
    // The sheet resistances are asked for in the finite-differences model; otherwise both sides
    // keep the default of 1.
    if (Failed(status, GetDoubleRecommended("FrontMetalRsheet", c.front.rsheet, 0.001, 1.0))) return status;
    if (Failed(status, GetDoubleRecommended("RearMetalRsheet", c.rear.rsheet, 0.001, 1.0))) return status;
  }
  j0SkinPresent = false;
  if (Failed(status, AllocateSyntaxFeatures(*this, Count(c)))) return status;

  Builder b{*this, FeatureFillClass(*this)};
  if (Failed(status, BuildSide(b, c, c.front))) return status;
  if (Failed(status, BuildSide(b, c, c.rear))) return status;
  // North and east are the outer faces of the quarter, the other two side faces being symmetry
  // planes. Each has its own group, which is why Count doubles this switch too.
  if (c.edgeSkin) {
    if (Failed(status, AddSkin(b, "north edge skin", Shaped(FeatureGeometry::kNorth, FeatureGeometry::kFull),
                               "NorthEdgeSkin.")))
      return status;
    if (Failed(status, AddSkin(b, "east edge skin", Shaped(FeatureGeometry::kEast, FeatureGeometry::kFull),
                               "EastEdgeSkin.")))
      return status;
  }
  if (Failed(status, ReadSkinJ0nieff())) return status;
  // A negative pad count stands for a cell without pads and is compared as 0, since the fill
  // object counts the pads it has filled.
  if (!b.fill.SkinsContactsMetalsMatch() || b.fill.pads() != (nPadFeatures < 0 ? 0 : nPadFeatures)) {
    status.AddError("internal: the L-shaped cell built other features than it counted");
  }
  return status;
}
