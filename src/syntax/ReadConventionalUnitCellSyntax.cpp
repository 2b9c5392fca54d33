// The "conventional / PERC unit cell" syntax: a symmetry element of a cell with front fingers
// (optionally busbars) and a rear that is contacted over its full area or through lines, dots
// or dashes. Two-dimensional across the fingers for lines or a full-area rear, three-dimensional
// for dots, dashes or busbars. Pitches and the cell size are entered in mm, widths in um; the
// working unit below is the um, and every stored length is in cm.

#include <cmath>
#include <string>

#include "core/ArrayHelpers.h"
#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/FeatureFillClass.h"
#include "syntax/SyntaxFrame.h"

namespace {

// Expands a few cell-level keys into the domain lines and the skin, contact, metal and pad records
// of the generic settings. ReadKeys fills one CellValues with the entered numbers, SetDomain adds
// the width, repetitions and Y extents derived from them, and the Build functions turn the result
// into records through a shared Builder. The record counts are computed from the same switches
// before anything is built, so a feature added to a Build function also needs its term in the
// counts. The domain starts on a symmetry line at X = 0, where the first finger and rear contact
// are centred, so half of each lies outside.
constexpr double kCm = 1e-4;      // cm per micrometre
constexpr double kUmPerMm = 1e3;  // micrometres per millimetre

// The pads of the finite-differences metal model touch their metal with a negligible resistivity.
constexpr double kPadContactResistivity = 1e-6;  // ohm cm2
// Sheet resistances of the metals the syntax does not ask for: the busbars and the full rear
// metal conduct far better than the fingers.
constexpr double kBusbarRsheet = 1e-4;     // ohm/sq
constexpr double kRearMetalRsheet = 1e-3;  // ohm/sq

// ReadKeys fills the upper part and SetDomain the derived part; the finger sheet resistance
// follows later, and the builders see the whole as const. Units are mixed: entered widths and
// pitches are held in um, while length, busbarPitch and busbarOffset are already in cm and must
// not be multiplied by kCm again.
struct CellValues {
  int frontPolarity = 0;
  int rearPolarity = 0;
  double thickness = 0.0;  // um
  bool busbarEnhanced = false;
  // Not checked where it is read: ReadKeys derives two flags from it, and BuildSkins refuses
  // unknown shapes.
  std::string rearShape;
  bool rearFull = false;
  bool dotsOrDashes = false;
  double fingerPitch = 0.0;  // um
  double fingerWidth = 0.0;
  double fingerShading = 0.0;
  double frontContactWidth = 0.0;
  double frontResistivity = 0.0;  // ohm cm2
  double rearResistivity = 0.0;
  double rearPitch = 0.0;  // um
  double rearWidth = 0.0;
  // Distance of the rows along Y. It stays 0 for lines and a full-area rear, whose single row sits
  // at Y = 0.
  double rearPitchY = 0.0;
  double rearLength = 0.0;
  double cellSize = 0.0;  // um
  double busbarNumber = 0.0;
  double busbarWidth = 0.0;
  double busbarShading = 0.0;
  bool busbarContact = false;
  double busbarContactWidth = 0.0;
  // Stays 1 unless a busbar-enhanced cell has dots or dashes. The skins and the contacts both loop
  // over it, and so do their counts.
  int rows = 1;
  bool edgeSkin = false;
  bool selectiveSkin = false;
  double selectiveWidth = 0.0;
  bool faultSkin = false;
  bool faultContact = false;
  bool faultMetal = false;
  double fingerRsheet = 0.0;  // ohm/sq
  // Derived.
  int width = 0;  // um, unit cell width across the fingers
  int frontRepetitions = 0;
  int rearRepetitions = 0;
  bool threeD = false;
  // Twice the Y reach of a feature centred on Y = 0. With rows 1 mm apart in a standard cell it is
  // 0.2 cm, so a finger reaches 1000 um and covers the 500 um high domain.
  double length = 0.0;        // cm, extent of the features that run along Y
  double busbarPitch = 0.0;   // cm
  double busbarOffset = 0.0;  // cm
  int busbarRepetitions = 0;
};

// Hands back the accepted text as well as the number, because the caller writes the same word into
// the conduction-type lines. On an error the polarity keeps its old value.
ErrorClass ReadPolarity(SettingsClass& s, const std::string& key, int& polarity, std::string& text) {
  ErrorClass status = s.GetString(key, text);
  if (status.hasErrors) return status;
  if (text == "n-type") {
    polarity = MetalFeatureSettings::kNType;
  } else if (text == "p-type") {
    polarity = MetalFeatureSettings::kPType;
  } else {
    status.AddError("invalid setting '" + text + "' for " + key);
  }
  return status;
}

ErrorClass ReadWidthUm(const SettingsClass& s, const std::string& key, double& out, double upper) {
  return s.GetDoubleRecommended(key, out, 0.0, upper);
}

// Converts an entered pitch to um, so 1.5 becomes 1500. The output is left untouched when the key
// cannot be read.
ErrorClass ReadPitchUm(const SettingsClass& s, const std::string& key, double& out) {
  double mm = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, mm, 0.0, 10.0);
  if (!status.hasErrors) out = mm * kUmPerMm;
  return status;
}

// Steps 2 to 5: the cell-level keys and the conduction-type lines of the skins.
ErrorClass ReadKeys(SettingsClass& s, CellValues& c) {
  ErrorClass status;
  std::string text;
  if (Failed(status, ReadPolarity(s, "FrontType", c.frontPolarity, text))) return status;
  // The text still holds the FrontType just accepted, so both front skins get the conduction type
  // of the front metal. Reading another key into it before this loop would change what is written.
  for (const char* group : {"FullFrontSkin", "SelectiveFrontSkin"}) {
    if (Failed(status, GenerateChoiceLine(s, std::string(group) + ".Lumped.Electrical.ConductionType", text)))
      return status;
  }
  if (Failed(status, ReadPolarity(s, "RearType", c.rearPolarity, text))) return status;
  for (const char* group : {"ContactedRearSkin", "NonContactedRearSkin"}) {
    if (Failed(status, GenerateChoiceLine(s, std::string(group) + ".Lumped.Electrical.ConductionType", text)))
      return status;
  }
  if (Failed(status, s.GetDoubleRecommended("CellThickness", c.thickness, 10.0, 1000.0))) return status;
  if (Failed(status, s.GetString("UnitCellType", text))) return status;
  if (text != "standard" && text != "busbar-enhanced") {
    status.AddError("invalid setting '" + text + "' for UnitCellType");
    return status;
  }
  c.busbarEnhanced = text == "busbar-enhanced";
  if (Failed(status, s.GetString("RearContactShape", c.rearShape))) return status;
  c.rearFull = c.rearShape == "full area";
  c.dotsOrDashes = c.rearShape == "dots" || c.rearShape == "dashes";

  if (Failed(status, ReadPitchUm(s, "FingerPitch", c.fingerPitch))) return status;
  if (Failed(status, ReadWidthUm(s, "FingerWidth", c.fingerWidth, 500.0))) return status;
  if (Failed(status, s.GetDoubleInRange("FingerShadingFraction", c.fingerShading, 0.0, 1.0))) return status;
  if (Failed(status, ReadWidthUm(s, "FrontContactWidth", c.frontContactWidth, 500.0))) return status;
  if (Failed(status, s.GetDoubleRecommended("FrontContactResistivity", c.frontResistivity, 0.0, 1.0)))
    return status;
  if (Failed(status, s.GetDoubleRecommended("RearContactResistivity", c.rearResistivity, 0.0, 1.0)))
    return status;
  // A full-area rear has no pitch of its own. Taking over the finger pitch makes both half pitches
  // equal, so their common multiple is simply half the finger pitch.
  c.rearPitch = c.fingerPitch;
  if (!c.rearFull) {
    if (Failed(status, ReadPitchUm(s, "RearContactPitch", c.rearPitch))) return status;
    if (Failed(status, ReadWidthUm(s, "RearContactWidth", c.rearWidth, 500.0))) return status;
  }
  // The key names the direction Z, but the value is used along Y: it spaces the rows and sets
  // Domain.Wy in a standard cell.
  if (c.dotsOrDashes && Failed(status, ReadPitchUm(s, "RearContactPitchZ", c.rearPitchY))) return status;
  // Dashes alone have a length of their own; dots use their width in both directions, and lines
  // run over the whole Y extent.
  if (c.rearShape == "dashes" && Failed(status, ReadWidthUm(s, "RearContactLength", c.rearLength, 5000.0)))
    return status;
  if (c.busbarEnhanced) {
    double mm = 0.0;
    if (Failed(status, s.GetDoubleRecommended("CellSize", mm, 1.0, 300.0))) return status;
    c.cellSize = mm * kUmPerMm;
    if (Failed(status, s.GetDoubleRecommended("BusbarNumber", c.busbarNumber, 1.0, 20.0))) return status;
    // SetDomain divides by this number. The negated comparison also refuses a NaN, which a plain
    // "less than 1" test would let through.
    if (!(c.busbarNumber >= 1.0)) {
      status.AddError("BusbarNumber must be at least 1 in a busbar-enhanced unit cell");
      return status;
    }
    if (Failed(status, ReadWidthUm(s, "BusbarWidth", c.busbarWidth, 5000.0))) return status;
    if (Failed(status, s.GetDoubleInRange("BusbarShadingFraction", c.busbarShading, 0.0, 1.0))) return status;
    if (Failed(status, s.GetBool("BusbarContactEnable", c.busbarContact))) return status;
    if (c.busbarContact && Failed(status, ReadWidthUm(s, "BusbarContactWidth", c.busbarContactWidth, 5000.0)))
      return status;
  }
  if (c.busbarEnhanced && c.dotsOrDashes) {
    // The pitch is the divisor of the row count below; zero would give an infinite quotient, which
    // cannot be converted to int.
    if (!(c.rearPitchY > 0.0)) {
      status.AddError("RearContactPitchZ must be greater than zero for rows of rear contacts");
      return status;
    }
    // Rows start at Y = 0 and are placed up to half the cell size, which Domain.Wy does not exceed
    // because there is at least one busbar. A 156 mm cell with rows 1 mm apart gives floor(78000 /
    // 1000) + 1 = 79 rows, the last at 78 mm.
    c.rows = static_cast<int>(std::floor((c.cellSize / 2.0) / c.rearPitchY)) + 1;
  }

  if (Failed(status, s.GetBoolOptional("EdgeSkin.Enable", c.edgeSkin, false))) return status;
  if (Failed(status, s.GetBool("SelectiveFrontSkin.Enable", c.selectiveSkin))) return status;
  if (c.selectiveSkin && Failed(status, ReadWidthUm(s, "SelectiveFrontSkin.Width", c.selectiveWidth, 5000.0)))
    return status;
  if (Failed(status, s.GetBoolOptional("FaultSkin.Enable", c.faultSkin, false))) return status;
  if (Failed(status, s.GetBoolOptional("FaultContact.Enable", c.faultContact, false))) return status;
  status.Merge(s.GetBoolOptional("FaultMetal.Enable", c.faultMetal, false));
  return status;
}

// Step 6: the unit cell width, the repetitions and the domain lines.
ErrorClass SetDomain(SettingsClass& s, CellValues& c) {
  ErrorClass status;
  // Both contact patterns must repeat a whole number of times across the cell: its width is the
  // least common multiple of the half pitches in whole micrometres.
  const double halfFront = std::trunc(c.fingerPitch / 2.0);
  // Fractions of a um are dropped, since the common multiple needs integers. Pitches of 1.5 mm and
  // 1.0 mm give 750 and 500, hence a cell 1500 um wide.
  const double halfRear = std::trunc(c.rearPitch / 2.0);
  // A half pitch of zero has no usable multiple. The finger pitch is tested first, so it is the
  // one named when both are too short, as well as for a full-area rear, which shares its value.
  const char* shortKey = halfFront < 1.0 ? "FingerPitch" : (halfRear < 1.0 ? "RearContactPitch" : nullptr);
  if (shortKey != nullptr) {
    status.AddError(std::string(shortKey) +
                    " must be at least 0.002 mm: the unit cell is built from half pitches in whole um");
    return status;
  }
  const double limit = 1e9;  // um; keeps the half pitches and their multiple within an int
  // The limit is tested before the casts, because converting a double beyond the int range is
  // undefined. A NaN pitch fails the comparison too and ends in the width of 0 that is refused
  // below.
  c.width = halfFront < limit && halfRear < limit
                ? LeastCommonMultiple(static_cast<int>(halfFront), static_cast<int>(halfRear))
                : 0;
  if (c.width <= 0) {
    status.AddError(
        "the least common multiple of the half pitches of FingerPitch and RearContactPitch is too "
        "large for a unit cell");
    return status;
  }
  // The domain lines take um, unlike the feature geometries, which are filled in cm.
  if (Failed(status, GenerateNumberLine(s, "Domain.Wx", c.width))) return status;
  // Repetitions are counted from the feature at X = 0, and the extra one makes sure that a feature
  // centred on or just beyond the far edge is present. In a 1500 um cell a 1.5 mm pitch gives 2
  // fingers and a 1.0 mm pitch 3 contacts, at 0, 1000 and 2000 um.
  c.frontRepetitions = static_cast<int>(std::ceil(c.width / c.fingerPitch)) + 1;
  c.rearRepetitions = static_cast<int>(std::ceil(c.width / c.rearPitch)) + 1;
  // Both counts must be above 5, so a fine pattern on one side alone does not warn. Pitches of 1.5
  // mm and 1.4 mm do: the half pitches 750 and 700 meet at 10500 um, giving 8 and 9 repetitions.
  if (c.frontRepetitions > 5 && c.rearRepetitions > 5) {
    status.AddWarning(
        "large least common multiplier of front finger and rear contact pitches detected, resulting in large "
        "unit cell size and mesh");
  }
  if (Failed(status, GenerateNumberLine(s, "Domain.Wz", c.thickness))) return status;
  c.threeD = c.busbarEnhanced || c.dotsOrDashes;
  if (Failed(status, GenerateIntegerLine(s, "Domain.Dimensions", c.threeD ? 3 : 2))) return status;
  if (c.threeD) {
    // Half the distance of the busbars or of the contact rows, from one symmetry line to the next.
    // A 156 mm cell with 3 busbars gives 26000 um.
    const double wy = c.busbarEnhanced ? c.cellSize / (2.0 * c.busbarNumber) : c.rearPitchY / 2.0;
    if (Failed(status, GenerateNumberLine(s, "Domain.Wy", wy))) return status;
  }
  c.length = 1.0;
  if (c.busbarEnhanced) {
    // Centred on Y = 0, the full cell size reaches half a cell upwards, which covers the domain
    // for any accepted number of busbars.
    c.length = c.cellSize * kCm;
  } else if (c.dotsOrDashes) {
    c.length = 2.0 * c.rearPitchY * kCm;
  }
  if (c.busbarEnhanced) {
    c.busbarPitch = c.cellSize * kCm / c.busbarNumber;
    // An odd number of busbars puts one on the symmetry line at Y = 0, an even number halfway.
    const long whole = static_cast<long>(c.busbarNumber);
    // For a 156 mm cell, 3 busbars have a pitch of 5.2 cm and the first lies at Y = 0; 2 busbars
    // have a pitch of 7.8 cm and the first lies at 3.9 cm, the upper edge of the domain.
    c.busbarOffset = whole % 2 == 1 ? 0.0 : c.busbarPitch / 2.0;
    // Counts the busbars at Y = 0 or above, the others being mirror images: 3 busbars give 2, and
    // 2 give 1.
    c.busbarRepetitions = static_cast<int>(std::ceil(c.busbarNumber / 2.0));
  }
  return status;
}

// A row of rectangles across the fingers on `plane`.
FeatureGeometry Lines(int plane, double widthUm, double lengthCm, double pitchUm, int repetitions,
                      double positionYCm) {
  // The first rectangle is centred on X = 0 and the others follow at the pitch. There is no
  // repetition along Y; rows come from separate calls with another Y position.
  FeatureGeometry g = Shaped(plane, FeatureGeometry::kRectangle);
  g.positionX = 0.0;
  g.positionY = positionYCm;
  g.sizeX = widthUm * kCm;
  g.sizeY = lengthCm;
  g.pitchX = pitchUm * kCm;
  g.pitchY = 0.0;
  g.repetitionsX = repetitions;
  return g;
}

// The busbars (or anything over them) of `widthUm` along X across the whole unit cell.
FeatureGeometry Busbars(const CellValues& c, double widthUm) {
  FeatureGeometry g = Shaped(FeatureGeometry::kFront, FeatureGeometry::kRectangle);
  g.positionX = 0.0;
  g.positionY = c.busbarOffset;
  // Centred on X = 0, twice the cell width is needed to reach the far edge: a 750 um cell gets a
  // 1500 um long busbar, half of it outside.
  g.sizeX = 2.0 * c.width * kCm;
  g.sizeY = widthUm * kCm;
  g.pitchX = 0.0;
  g.pitchY = c.busbarPitch;
  g.repetitionsY = c.busbarRepetitions;
  return g;
}

// Row k of the contacted rear: the opening of the rear contact and the skin under it.
FeatureGeometry RearRow(const CellValues& c, int k) {
  // The row number plays no part for a full area, which has a single row. Skins and contacts both
  // take their shape from here, so the skin always matches the opening above it.
  if (c.rearFull) return Shaped(FeatureGeometry::kRear, FeatureGeometry::kFull);
  const double sizeY = c.rearShape == "dots"     ? c.rearWidth * kCm
                       : c.rearShape == "dashes" ? c.rearLength * kCm
                                                 : c.length;
  return Lines(FeatureGeometry::kRear, c.rearWidth, sizeY, c.rearPitch, c.rearRepetitions,
               k * c.rearPitchY * kCm);
}

FeatureGeometry FrontContactLines(const CellValues& c) {
  return Lines(FeatureGeometry::kFront, c.frontContactWidth, c.length, c.fingerPitch, c.frontRepetitions,
               0.0);
}

// Holds references to the settings and the cell values, which must outlive it. Create it after the
// feature arrays are allocated, because its fill object hands out their records one by one.
struct Builder {
  SettingsClass& s;
  const CellValues& c;
  FeatureFillClass fill;
};

// A skin at `geometry`; with a geometry group its depth is read from there first.
ErrorClass AddSkin(Builder& b, const std::string& name, FeatureGeometry geometry, const std::string& prefix,
                   const std::string& geometryGroup) {
  ErrorClass status;
  // The geometry is a copy because the depth is read into it; an empty group name leaves it as
  // passed.
  if (!geometryGroup.empty() && Failed(status, b.s.ReadFeatureDepth(geometryGroup, geometry))) return status;
  int index = 0;
  SkinFeatureSettings* skin = b.fill.NextSkin(index);
  // A missing record is passed over without an error here; the comparison with the counts at the
  // end of the syntax reports a wrong total.
  if (skin == nullptr) return status;
  skin->name = name;
  skin->geometry = geometry;
  status.Merge(b.s.ReadSkinFeature(index, prefix));
  return status;
}

// Adds the skins from the front to the rear, then the edge and fault skins. Each condition here
// has its counterpart in the skin count of ReadConventionalUnitCellSyntax, and the two must change
// together.
ErrorClass BuildSkins(Builder& b) {
  ErrorClass status;
  const CellValues& c = b.c;
  if (Failed(status, AddSkin(b, "full area front skin",
                             Shaped(FeatureGeometry::kFront, FeatureGeometry::kFull), "FullFrontSkin.", "")))
    return status;
  if (c.selectiveSkin) {
    // Uses the pitch and repetitions of the fingers, so each selective strip is centred under a
    // finger whatever its width.
    if (Failed(status, AddSkin(b, "selective front skin",
                               Lines(FeatureGeometry::kFront, c.selectiveWidth, c.length, c.fingerPitch,
                                     c.frontRepetitions, 0.0),
                               "SelectiveFrontSkin.", "SelectiveFrontSkin.Geometry.")))
      return status;
    // Under the busbars, which lie at the busbar offset.
    if (c.busbarEnhanced && c.busbarContact &&
        Failed(status, AddSkin(b, "selective front skin (busbar)", Busbars(c, c.busbarWidth),
                               "SelectiveFrontSkin.", "SelectiveFrontSkin.Geometry.")))
      return status;
  }
  // With local contacts this skin covers the whole rear and the contacted rows are added on top.
  // With a full-area rear it is left out, as the contacted skin then covers everything.
  if (!c.rearFull && Failed(status, AddSkin(b, "non-contacted rear skin",
                                            Shaped(FeatureGeometry::kRear, FeatureGeometry::kFull),
                                            "NonContactedRearSkin.", "NonContactedRearSkin.Geometry.")))
    return status;
  // RearRow treats any shape it does not recognise as lines, so an unknown word has to be stopped
  // before the first call.
  if (!c.rearFull && c.rearShape != "lines" && !c.dotsOrDashes) {
    status.AddError("invalid setting '" + c.rearShape + "' for RearContactShape");
    return status;
  }
  for (int k = 0; k < c.rows; ++k) {
    if (Failed(status, AddSkin(b, "contacted rear skin", RearRow(c, k), "ContactedRearSkin.",
                               "ContactedRearSkin.Geometry.")))
      return status;
  }
  // A two-dimensional cell has no extent along Y and therefore no north face, so its edge skin
  // goes to the east face.
  if (c.edgeSkin && Failed(status, AddSkin(b, "edge skin",
                                           Shaped(c.threeD ? FeatureGeometry::kNorth : FeatureGeometry::kEast,
                                                  FeatureGeometry::kFull),
                                           "EdgeSkin.", "EdgeSkin.Geometry.")))
    return status;
  if (c.faultSkin) {
    FeatureGeometry g;
    if (Failed(status, b.s.ReadFeatureGeometry("FaultSkin.Geometry.", g))) return status;
    // The fault geometry was read in full from its own group, so no separate depth group is named.
    if (Failed(status, AddSkin(b, "fault skin", g, "FaultSkin.", ""))) return status;
  }
  status.Merge(b.s.ReadSkinJ0nieff());
  return status;
}

void AddContact(Builder& b, const std::string& name, const FeatureGeometry& geometry, double resistivity) {
  int index = 0;
  ContactFeatureSettings* contact = b.fill.NextContact(index);
  if (contact == nullptr) return;
  contact->name = name;
  contact->geometry = geometry;
  contact->type.ohmicResistivity = resistivity;
}

ErrorClass BuildContacts(Builder& b) {
  ErrorClass status;
  const CellValues& c = b.c;
  // Feature names count from 1. The loop covers the allocated number of contacts, a fault contact
  // included, so it must follow the allocation.
  for (int n = 1; n <= b.s.nContactFeatures; ++n) {
    if (Failed(status, GenerateChoiceLine(
                           b.s, "ContactFeature(" + std::to_string(n) + ").Electrical.CurrentTransportModel",
                           "ideal")))
      return status;
  }
  AddContact(b, "front contact opening", FrontContactLines(c), c.frontResistivity);
  // The busbar contact switch is read in a busbar-enhanced cell alone and stays false otherwise,
  // so the busbar offset and pitch are set here.
  if (c.busbarContact) {
    AddContact(b, "front contact opening (busbar)", Busbars(c, c.busbarContactWidth), c.frontResistivity);
  }
  for (int k = 0; k < c.rows; ++k) AddContact(b, "rear contact opening", RearRow(c, k), c.rearResistivity);
  if (c.faultContact) {
    FeatureGeometry g;
    double resistivity = 0.0;
    if (Failed(status, b.s.ReadFeatureGeometry("FaultContact.Geometry.", g))) return status;
    if (Failed(status, b.s.GetDoubleRecommended("FaultContact.OhmicResistivity", resistivity, 0.0, 1.0)))
      return status;
    AddContact(b, "fault contact", g, resistivity);
  }
  return status;
}

void AddMetal(Builder& b, const std::string& name, const FeatureGeometry& geometry, int polarity,
              double rsheet, double shading) {
  int index = 0;
  b.fill.FillMetal(index, name, geometry, polarity, rsheet, shading);
}

ErrorClass BuildMetals(Builder& b) {
  ErrorClass status;
  const CellValues& c = b.c;
  FeatureGeometry fingers = FrontContactLines(c);
  // Position, pitch and repetitions are those of the contact lines, so finger and contact stay
  // centred on each other and differ in width alone.
  fingers.sizeX = c.fingerWidth * kCm;
  // Only the finite-differences model reads a finger sheet resistance; the others hold the
  // metal at one potential, so 0 states what they compute.
  AddMetal(b, "front fingers", fingers, c.frontPolarity, c.fingerRsheet, c.fingerShading);
  if (c.busbarEnhanced) {
    AddMetal(b, "front busbars", Busbars(c, c.busbarWidth), c.frontPolarity, kBusbarRsheet, c.busbarShading);
  }
  // The rear metal covers the full area even when the contacts below it are lines, dots or dashes.
  AddMetal(b, "rear metal", Shaped(FeatureGeometry::kRear, FeatureGeometry::kFull), c.rearPolarity,
           kRearMetalRsheet, 1.0);
  if (!c.faultMetal) return status;
  FeatureGeometry g;
  if (Failed(status, b.s.ReadFeatureGeometry("FaultMetal.Geometry.", g))) return status;
  std::string text;
  if (Failed(status, b.s.GetString("FaultMetal.Electrical.Polarity", text))) return status;
  // The choice further down takes everything but "n-type" as p-type, so other words must be
  // refused first.
  if (text != "n-type" && text != "p-type") {
    status.AddError("invalid setting '" + text + "' for (initial) metal polarity at FaultMetal Feature");
    return status;
  }
  double rsheet = 0.0;
  double shading = 1.0;
  if (Failed(status, b.s.GetDoubleRecommended("FaultMetal.Electrical.Rsheet", rsheet, 0.0, 10000.0)))
    return status;
  if (Failed(status,
             b.s.GetDoubleInRangeOptional("FaultMetal.Optical.ShadingFraction", shading, 0.0, 1.0, 1.0)))
    return status;
  AddMetal(b, "fault metal", g,
           text == "n-type" ? MetalFeatureSettings::kNType : MetalFeatureSettings::kPType, rsheet, shading);
  return status;
}

}  // namespace

// The order matters: the keys feed the domain, the domain gives the repetitions and rows, and the
// counts must be complete before the arrays are allocated and filled. Skins, contacts and metals
// are built before the pads.
ErrorClass SettingsClass::ReadConventionalUnitCellSyntax() {
  ErrorClass status;
  deviceType = SolverSettings::kSemiconductorDevice;
  CellValues c;
  if (Failed(status, ReadKeys(*this, c))) return status;
  if (Failed(status, SetDomain(*this, c))) return status;
  if (Failed(status, ReadCellGroups(*this, true))) return status;
  // Tested after the group readers have run, so that it reflects the metal model as they leave it.
  const bool finiteDifferences = metalModelType == ElectricalModelSettings::kFiniteDifferences;
  if (finiteDifferences && Failed(status, GetDoubleRecommended("FingerRsheet", c.fingerRsheet, 0.0, 1.0)))
    return status;

  // All four counts are known here; the arrays are allocated together, then filled kind by kind.
  const int selective = c.selectiveSkin ? 1 : 0;
  const int busbarContact = c.busbarContact ? 1 : 0;
  FeatureCounts counts;
  counts.skins = 2 + selective * (1 + busbarContact) + (c.rearFull ? 0 : c.rows) + (c.faultSkin ? 1 : 0) +
                 (c.edgeSkin ? 1 : 0);
  counts.contacts = 1 + busbarContact + (c.rearFull ? 1 : c.rows) + (c.faultContact ? 1 : 0);
  counts.metals = 2 + (c.busbarEnhanced ? 1 : 0) + (c.faultMetal ? 1 : 0);
  // A count of -1 stands for a cell without pads, as opposed to the two filled below.
  counts.pads = finiteDifferences && c.busbarEnhanced ? 2 : -1;
  j0SkinPresent = false;
  if (Failed(status, AllocateSyntaxFeatures(*this, counts))) return status;

  Builder b{*this, c, FeatureFillClass(*this)};
  if (Failed(status, BuildSkins(b))) return status;
  if (Failed(status, BuildContacts(b))) return status;
  if (Failed(status, BuildMetals(b))) return status;
  if (finiteDifferences) {
    // A standard cell has no busbar for the front pad to sit on, so this metal model is refused
    // for it.
    if (!c.busbarEnhanced) {
      status.AddError("finite difference modeling of metal resistance not sensible in a standard unit cell");
      return status;
    }
    // The pad reuses the rectangle of the busbar metal, so the two coincide for every busbar
    // width.
    b.fill.FillPad("front pad (equal to busbar)", Busbars(c, c.busbarWidth), c.frontPolarity,
                   kPadContactResistivity, c.busbarShading);
    b.fill.FillPad("rear pad (full area)", Shaped(FeatureGeometry::kRear, FeatureGeometry::kFull),
                   c.rearPolarity, kPadContactResistivity, 1.0);
  }
  // Fails when a Build function and the counts above no longer agree, for instance after a feature
  // was added to one of them.
  if (!b.fill.SkinsContactsMetalsMatch()) {
    status.AddError("internal: the conventional unit cell built other features than it counted");
  }
  return status;
}
