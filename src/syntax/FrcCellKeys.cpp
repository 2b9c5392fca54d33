// The cell-level keys of the front and rear contact unit and full cells: polarities, thickness,
// cell size and edge distances, busbars, contact and metal shapes, contact numbers or pitches,
// widths and rows; the derived pitches and counts; and the generated conduction-type and
// "Domain." lines. Lengths stay in micrometres here, as entered.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsClass.h"
#include "syntax/FrcCellStages.h"
#include "syntax/SyntaxFrame.h"

namespace {

// Turns the entered keys of a unit or full cell into the fields of FrcCellValues and writes
// generated lines back into the settings. ReadFrcCellKeys runs the readers in a fixed order,
// because later ones use what earlier ones filled: cell size and edge distances come before the
// contact pitches, and shapes before busbar numbers, contact lines, fingers and rows. The two cell
// kinds derive in opposite directions: a full cell takes contact numbers and computes pitches,
// while a unit cell takes pitches and computes its width and counts. The readers return at an
// error, so the cell can be left partly filled.
const char* const kFullCellSyntax = "front and rear contact full cell";

// The skin groups whose conduction type follows the metal polarity of their side.
const char* const kFrontConductionSkins[] = {"FullFrontSkin", "LocalFrontSkin", "LocalFrontBusbarSkin",
                                             "LocalFrontContactSkin"};
// Both skin lists must keep four entries, since ReadPolarity takes a reference to an array of
// exactly four.
const char* const kRearConductionSkins[] = {"FullRearSkin", "LocalRearSkin", "LocalRearBusbarSkin",
                                            "LocalRearContactSkin"};

// The placeholder height of a two-dimensional unit cell, which has no Y axis (um).
constexpr double kTwoDimensionalHeight = 10000.0;

// The match is exact and case-sensitive, so "Dot" does not pass for "dot".
bool OneOf(const std::string& text, const std::vector<std::string>& choices) {
  for (const std::string& choice : choices) {
    if (text == choice) return true;
  }
  return false;
}

// A length that later divides or sizes a feature: zero or below is no geometry at all.
ErrorClass RequirePositive(const std::string& key, double value) {
  ErrorClass status;
  // The negated comparison also refuses NaN, which a plain "value <= 0.0" would let through.
  if (!(value > 0.0)) status.AddError(key + " must be greater than zero");
  return status;
}

// A recommended length that must also be positive.
ErrorClass ReadPositive(const SettingsClass& s, const std::string& key, double lower, double upper,
                        double& out) {
  ErrorClass status;
  // Positivity is tested apart from the recommended bounds, and only after a successful read, so a
  // key that could not be read gets no second message about zero.
  if (Failed(status, s.GetDoubleRecommended(key, out, lower, upper))) return status;
  status.Merge(RequirePositive(key, out));
  return status;
}

// A number of features, entered as a number and truncated toward zero; fewer than one leaves
// nothing to build and would divide the pitches by zero or less.
ErrorClass ReadCount(const SettingsClass& s, const std::string& key, double lower, double upper, int& count) {
  ErrorClass status;
  double value = 0.0;
  if (Failed(status, s.GetDoubleRecommended(key, value, lower, upper))) return status;
  // The test runs on the number as entered: 0.9 is refused, 2.9 becomes 2, and NaN fails the first
  // comparison. The upper limit of 1e9 keeps the cast below inside the range of a 32-bit int.
  if (!(value >= 1.0) || value > 1e9) {
    status.AddError(key + " must be at least 1");
    return status;
  }
  count = static_cast<int>(value);
  return status;
}

// One polarity text has two results: the code 0 or 1 for the later stages, and the same text as
// the conduction type of the four skins of that side.
ErrorClass ReadPolarity(SettingsClass& s, const std::string& key, const char* const (&skins)[4], int& code) {
  ErrorClass status;
  std::string text;
  if (Failed(status, s.GetString(key, text))) return status;
  if (text == "n-type") {
    code = 0;
  } else if (text == "p-type") {
    code = 1;
  } else {
    status.AddError("invalid setting '" + text + "' for " + key);
    return status;
  }
  // The lines are generated only after the text is known to be one of the two polarities, so an
  // invalid entry never reaches a skin.
  for (const char* skin : skins) {
    if (Failed(status, GenerateChoiceLine(s, std::string(skin) + ".Lumped.Electrical.ConductionType", text)))
      return status;
  }
  return status;
}

// A key of both sides under one deprecated name `shared`, or under the two side names "Front" +
// `shared` and "Rear" + `shared`.
ErrorClass ReadSharedLength(const SettingsClass& s, const std::string& shared, const std::string& warning,
                            double sharedLower, double lower, double upper, FrcCellValues& cell,
                            double FrcSideValues::*member) {
  ErrorClass status;
  // The shared name wins: once it is set, the two side keys are not looked at here. The member
  // pointer lets one function serve both the edge distances and the busbar width.
  if (s.IsSet(shared)) {
    // Read into a local first, so that a failed read leaves both sides unchanged. The shared key
    // has its own lower bound; for BusbarWidth it is 100 um, against 10 um for the side keys.
    double value = 0.0;
    if (Failed(status, s.GetDoubleRecommended(shared, value, sharedLower, upper))) return status;
    status.AddWarning(warning);
    cell.front.*member = value;
    cell.rear.*member = value;
    return status;
  }
  // The side keys are built by prefixing, so "EdgeDistanceX" is read as "FrontEdgeDistanceX" and
  // "RearEdgeDistanceX".
  if (Failed(status, s.GetDoubleRecommended("Front" + shared, cell.front.*member, lower, upper)))
    return status;
  status.Merge(s.GetDoubleRecommended("Rear" + shared, cell.rear.*member, lower, upper));
  return status;
}

// Must run before the shingle, contact line and row readers, which subtract from or divide
// CellSizeX and CellSizeY.
ErrorClass ReadFullCellKeys(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  if (Failed(status, s.GetString("FullCellDomainType", cell.domainType))) return status;
  if (!OneOf(cell.domainType, {"full", "half-symmetry", "quarter-symmetry", "multi-domain"})) {
    status.AddError("invalid setting '" + cell.domainType + "' for parameter FullCellDomainType");
    return status;
  }
  if (Failed(status, ReadPositive(s, "CellSizeX", 1000.0, 200000.0, cell.cellSizeX))) return status;
  if (Failed(status, ReadPositive(s, "CellSizeY", 1000.0, 200000.0, cell.cellSizeY))) return status;
  const std::pair<std::string, double FrcSideValues::*> edgeDistances[] = {
      {"EdgeDistanceX", &FrcSideValues::edgeDistanceX}, {"EdgeDistanceY", &FrcSideValues::edgeDistanceY}};
  // Zero is an accepted edge distance, so there is no positivity test. Whether the distances fit
  // into the cell is tested where they are used: in ReadContactLines for X and in ReadFullCellRows
  // for Y.
  for (const auto& [key, member] : edgeDistances) {
    const std::string warning =
        "'" + key + "' will be deprecated, use 'Front" + key + "' and 'Rear" + key + "' instead";
    if (Failed(status, ReadSharedLength(s, key, warning, 0.0, 0.0, 5000.0, cell, member))) return status;
  }
  if (Failed(status, s.GetBool("RedundantLineEnable", cell.redundantLineEnable))) return status;
  const std::pair<const char*, bool*> edges[] = {{"SouthEdgeSkin.Enable", &cell.southEdgeSkin},
                                                 {"NorthEdgeSkin.Enable", &cell.northEdgeSkin},
                                                 {"EastEdgeSkin.Enable", &cell.eastEdgeSkin},
                                                 {"WestEdgeSkin.Enable", &cell.westEdgeSkin}};
  for (const auto& [key, flag] : edges) {
    if (Failed(status, s.GetBoolOptional(key, *flag, false))) return status;
  }
  return status;
}

// Busbar widths, busbar contacts and busbar shading of a busbar-enhanced unit cell or a full cell.
ErrorClass ReadBusbarKeys(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  if (Failed(status,
             ReadSharedLength(s, "BusbarWidth",
                              "the BusbarWidth parameter is about to be deprecated, set FrontBusbarWidth "
                              "and RearBusbarWidth instead",
                              100.0, 10.0, 2000.0, cell, &FrcSideValues::busbarWidth)))
    return status;
  // The message names the key that was in fact entered. With the shared BusbarWidth both sides
  // hold the same value, and the early return reports it once instead of once per side.
  for (const FrcSideValues* side : {&cell.front, &cell.rear}) {
    if (Failed(status, RequirePositive(s.IsSet("BusbarWidth") ? "BusbarWidth" : side->name + "BusbarWidth",
                                       side->busbarWidth)))
      return status;
  }
  // As with the shared lengths, the old key takes precedence and sets both sides; the side keys
  // are read only when it is absent.
  if (s.IsSet("BusbarContactEnable")) {
    bool both = false;
    if (Failed(status, s.GetBool("BusbarContactEnable", both))) return status;
    status.AddWarning(
        "the BusbarContactEnable parameter is about to be deprecated, set FrontBusbarContactEnable and "
        "RearBusbarContactEnable instead");
    cell.front.busbarContact = both;
    cell.rear.busbarContact = both;
  } else {
    if (Failed(status, s.GetBool("FrontBusbarContactEnable", cell.front.busbarContact))) return status;
    if (Failed(status, s.GetBool("RearBusbarContactEnable", cell.rear.busbarContact))) return status;
  }
  // The shading fraction is optional: without the key the field keeps the value it already had.
  // Its limits go through the range reader, not the recommended one used for lengths.
  for (FrcSideValues* side : {&cell.front, &cell.rear}) {
    const std::string key = side->name + "BusbarShadingFraction";
    if (s.IsSet(key) && Failed(status, s.GetDoubleInRange(key, side->busbarShading, 0.0, 1.0))) return status;
  }
  return status;
}

ErrorClass ReadShapes(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  if (Failed(status, s.GetString("FrontContactShape", cell.front.contactShape))) return status;
  if (Failed(status, s.GetString("RearContactShape", cell.rear.contactShape))) return status;
  if (Failed(status, s.GetString("FrontMetalShape", cell.front.metalShape))) return status;
  if (Failed(status, s.GetString("RearMetalShape", cell.rear.metalShape))) return status;
  // The pairing of full contact and full metal is tested before the spellings, so a full contact
  // with a mistyped metal shape gets this message and not the one about an invalid setting. The
  // reverse pairing, local contacts under full metal, is allowed.
  if (cell.front.contactShape == "full" && cell.front.metalShape != "full") {
    status.AddError("a full area contact also requires a full are metal shape (front side)");
    return status;
  }
  if (cell.rear.contactShape == "full" && cell.rear.metalShape != "full") {
    status.AddError("a full area contact also requires a full are metal shape (rear side)");
    return status;
  }
  for (const FrcSideValues* side : {&cell.front, &cell.rear}) {
    if (!OneOf(side->contactShape, {"full", "line", "dot", "dash"})) {
      status.AddError("invalid setting '" + side->contactShape + "' for parameter " + side->name +
                      "ContactShape");
      return status;
    }
  }
  for (const FrcSideValues* side : {&cell.front, &cell.rear}) {
    if (!OneOf(side->metalShape, {"full", "H-pattern", "shingle"})) {
      status.AddError("invalid setting '" + side->metalShape + "' for parameter " + side->name +
                      "MetalShape");
      return status;
    }
  }
  // At least one side must supply a contact pitch, because SetFrcUnitCellWidth takes the width
  // from the other side when one side is full.
  if (!cell.front.HasLocalContacts() && !cell.rear.HasLocalContacts()) {
    status.AddError("in the '" + s.syntax +
                    "' syntax either the rear or front side must have local contacts, but both are set to "
                    "'full' shape");
    return status;
  }
  // Full metal on one side goes with either pattern on the other; only "shingle" against
  // "H-pattern" is refused.
  const bool shingle = cell.front.metalShape == "shingle" || cell.rear.metalShape == "shingle";
  const bool hPattern = cell.front.metalShape == "H-pattern" || cell.rear.metalShape == "H-pattern";
  if (shingle && hPattern) {
    status.AddError(
        "mixing of 'shingle' and 'H-pattern' metallization on the front and rear is not possible");
    return status;
  }
  return status;
}

ErrorClass ReadShinglesAndBusbarNumber(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  // A single shingled side is enough to make the whole cell shingled. BusbarNumber is then not
  // read, and the number and pitch are fixed at 1.
  if (cell.front.metalShape == "shingle" || cell.rear.metalShape == "shingle") {
    if (!cell.fullCell) {
      status.AddError("'shingle' metallization is not supported in the '" + s.syntax + "' syntax");
      return status;
    }
    cell.shingled = true;
    cell.busbarNumber = 1;
    cell.busbarPitch = 1.0;
    if (Failed(status, s.GetDoubleRecommended("EdgeDistanceBusbar", cell.edgeDistanceBusbar, 0.0, 5000.0)))
      return status;
    if (Failed(status, s.GetDoubleRecommended("CellOverlap", cell.cellOverlap, 0.0, 5000.0))) return status;
    // The neighbour must leave some of the cell lit.
    if (!(cell.cellOverlap < cell.cellSizeY)) status.AddError("CellOverlap must be less than CellSizeY");
    return status;
  }
  // A unit cell has no BusbarNumber; if it is busbar-enhanced, its pitch was already read from
  // BusbarPitch in ReadFrcCellKeys and must not be overwritten here.
  if (!cell.fullCell) return status;
  double number = 0.0;
  if (Failed(status, s.GetDoubleRecommended("BusbarNumber", number, 1.0, 50.0))) return status;
  if (!(number >= 1.0) || number > 1e9) {
    status.AddError("BusbarNumber must be at least 1");
    return status;
  }
  // With BusbarNumber 2.5 and CellSizeY 150000, for example, busbarNumber is 2 and busbarPitch is
  // 60000. ReadCount cannot be used here because it hands back only the truncated number.
  cell.busbarNumber = static_cast<int>(number);
  // The busbar pitch divides by the number as entered, the busbar repetitions use its truncation.
  cell.busbarPitch = cell.cellSizeY / number;
  return status;
}

// Contact numbers (full cell), pitches and widths of the sides with local contacts.
ErrorClass ReadContactLines(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  // The counts must be known before the second loop, which divides by them. For a unit cell they
  // are set later, by SetFrcUnitCellWidth, from the pitches read below.
  if (cell.fullCell) {
    for (FrcSideValues* side : {&cell.front, &cell.rear}) {
      if (!side->HasLocalContacts()) continue;
      if (Failed(status, ReadCount(s, side->name + "ContactNumber", 1.0, 500.0, side->contactCountX)))
        return status;
    }
  }
  for (FrcSideValues* side : {&cell.front, &cell.rear}) {
    if (!side->HasLocalContacts()) continue;
    if (cell.fullCell) {
      // The outer lines sit at the edge distances, so n lines share n - 1 gaps. CellSizeX 156000
      // with an edge distance of 1000 leaves a span of 154000, and 78 lines then give a pitch of
      // 154000 / 77 = 2000.
      const double span = cell.cellSizeX - 2.0 * side->edgeDistanceX;
      if (!(span > 0.0)) {
        status.AddError(side->name + "EdgeDistanceX must be less than half of CellSizeX");
        return status;
      }
      // A single contact line needs no pitch.
      side->contactPitch = side->contactCountX > 1 ? span / (side->contactCountX - 1) : 0.0;
    } else {
      if (Failed(status, ReadPositive(s, side->name + "ContactPitch", 100.0, 5000.0, side->contactPitch)))
        return status;
    }
    if (Failed(status, ReadPositive(s, side->name + "ContactWidth", 1.0, 200.0, side->contactWidth)))
      return status;
  }
  return status;
}

ErrorClass ReadFingers(const SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  // The shading fraction is read for both sides, but the finger width only where the metal is not
  // full, as a full-area metal has no fingers to size.
  for (FrcSideValues* side : {&cell.front, &cell.rear}) {
    const std::string shading = side->name + "FingerShadingFraction";
    if (s.IsSet(shading) && Failed(status, s.GetDoubleInRange(shading, side->fingerShading, 0.0, 1.0)))
      return status;
    if (side->FullMetal()) continue;
    if (Failed(status, ReadPositive(s, side->name + "FingerWidth", 1.0, 200.0, side->fingerWidth)))
      return status;
  }
  return status;
}

// Contact rows along Y of one side of the full cell; a "line" or "full" side has one row over the
// whole available length.
ErrorClass ReadFullCellRows(const SettingsClass& s, const FrcCellValues& cell, FrcSideValues& side) {
  ErrorClass status;
  // A shingled side loses its edge distance once, plus the busbar and the busbar's own edge
  // distance; otherwise the edge distance is taken off at both ends. With CellSizeY 156000 and an
  // edge distance of 1000, the second form leaves 154000.
  const double available =
      cell.shingled ? cell.cellSizeY - side.edgeDistanceY - cell.edgeDistanceBusbar - side.busbarWidth
                    : cell.cellSizeY - 2.0 * side.edgeDistanceY;
  if (!(available > 0.0)) {
    status.AddError(cell.shingled
                        ? side.name + "EdgeDistanceY, EdgeDistanceBusbar and " + side.name +
                              "BusbarWidth leave no length of CellSizeY for the " + side.name + " contacts"
                        : side.name + "EdgeDistanceY must be less than half of CellSizeY");
    return status;
  }
  side.contactLengthSet = true;
  if (!side.HasRows()) {
    side.rowCount = 1;
    side.contactLength = available;
    return status;
  }
  // A dot is as long as it is wide, so it has no ContactLength key, and an oversized dot is
  // reported below under ContactWidth.
  if (side.contactShape == "dot") {
    side.contactLength = side.contactWidth;
  } else if (Failed(status, ReadPositive(s, side.name + "ContactLength", 10.0, 1000.0, side.contactLength))) {
    return status;
  }
  // This keeps the row pitch below from going negative. A contact exactly as long as the available
  // part passes and gives a pitch of zero.
  if (side.contactLength > available) {
    const std::string key = side.name + (side.contactShape == "dot" ? "ContactWidth" : "ContactLength");
    status.AddError(key +
                    " is longer than the part of CellSizeY left for the contacts by the edge distances");
    return status;
  }
  // The outer rows end flush with the available length, so the row centres span that length less
  // one contact. With 154000 available, contacts of 1000 and 154 rows, the pitch is 153000 / 153 =
  // 1000.
  if (Failed(status, ReadCount(s, side.name + "ContactNumberY", 3.0, 1000.0, side.rowCount))) return status;
  // A single row needs no pitch.
  side.rowPitch = side.rowCount > 1 ? (available - side.contactLength) / (side.rowCount - 1) : 0.0;
  return status;
}

ErrorClass WriteFullCellDomain(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  if (Failed(status, GenerateIntegerLine(s, "Domain.Dimensions", 3))) return status;
  // Quarter symmetry also halves Y, but a shingled cell has its busbar at one Y end only, so its
  // two halves are not mirror images. Half symmetry cuts X alone and stays possible.
  if (cell.domainType == "quarter-symmetry" && cell.shingled) {
    status.AddError("'quarter-symmtery' domain type is not possible for a shingle metallization");
    return status;
  }
  // "full" and "multi-domain" keep both extents. For a cell of 156000 by 156000, "half-symmetry"
  // writes Wx 78000 and Wy 156000, and "quarter-symmetry" writes 78000 for both.
  const bool quarter = cell.domainType == "quarter-symmetry";
  const bool halfX = quarter || cell.domainType == "half-symmetry";
  if (Failed(status, GenerateNumberLine(s, "Domain.Wy", quarter ? cell.cellSizeY * 0.5 : cell.cellSizeY)))
    return status;
  if (Failed(status, GenerateNumberLine(s, "Domain.Wx", halfX ? cell.cellSizeX * 0.5 : cell.cellSizeX)))
    return status;
  // The rows are laid out over the whole CellSizeY even when the domain is halved, so rowCount and
  // rowPitch describe the full cell.
  if (Failed(status, ReadFullCellRows(s, cell, cell.front))) return status;
  status.Merge(ReadFullCellRows(s, cell, cell.rear));
  return status;
}

ErrorClass WriteUnitCellDomain(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  // Needs the contact pitches from ReadContactLines; it sets unitWidth and the contact counts
  // along X of both sides.
  if (Failed(status, SetFrcUnitCellWidth(cell))) return status;
  if (Failed(status, GenerateNumberLine(s, "Domain.Wx", cell.unitWidth))) return status;

  if (!cell.busbarEnhanced && !cell.front.HasRows() && !cell.rear.HasRows()) {
    // A cross-section: the Y extents are placeholders for the missing axis.
    if (Failed(status, GenerateIntegerLine(s, "Domain.Dimensions", 2))) return status;
    cell.unitHeight = kTwoDimensionalHeight;
    // Full and line contacts have no length of their own here, so they get the same placeholder as
    // the cell height and are marked as set.
    for (FrcSideValues* side : {&cell.front, &cell.rear}) {
      side->contactLength = kTwoDimensionalHeight;
      side->contactLengthSet = true;
    }
    return status;
  }

  if (Failed(status, GenerateIntegerLine(s, "Domain.Dimensions", 3))) return status;
  // Each side with rows sets the height to half its spacing, the later side overwriting the
  // earlier. That is harmless because the block after the loop either replaces the height or
  // demands equal spacings.
  for (FrcSideValues* side : {&cell.front, &cell.rear}) {
    if (!side->HasRows()) continue;
    if (Failed(status, ReadPositive(s, side->name + "ContactSpacing", 10.0, 1000.0, side->spacing)))
      return status;
    cell.unitHeight = side->spacing / 2.0;
    if (side->contactShape == "dash") {
      if (Failed(status, ReadPositive(s, side->name + "ContactLength", 10.0, 1000.0, side->contactLength)))
        return status;
    } else {
      side->contactLength = side->contactWidth;
    }
    side->contactLengthSet = true;
  }
  // In a busbar-enhanced cell the busbar pitch fixes the height, so the two spacings may differ.
  // Otherwise both spacings must give the same height, and they are compared exactly, without a
  // tolerance.
  if (cell.busbarEnhanced) {
    cell.unitHeight = cell.busbarPitch / 2.0;
  } else if (cell.front.HasRows() && cell.rear.HasRows() && cell.front.spacing != cell.rear.spacing) {
    status.AddError(
        "in the '" + s.syntax +
        "' syntax if both the front and rear side have a dot or dash contact shape, their Spacing must "
        "be equal; use the generic syntax instead");
    return status;
  }
  if (Failed(status, GenerateNumberLine(s, "Domain.Wy", cell.unitHeight))) return status;
  for (FrcSideValues* side : {&cell.front, &cell.rear}) {
    // One row more than the spacings needed to cover the height. In a cell without busbar the
    // height is half the spacing, so the count is 1 + 1 = 2; with BusbarPitch 39000 and a spacing
    // of 500 it is 19500 / 500 + 1 = 40.
    side->rowCount = side->HasRows() ? static_cast<int>(std::ceil(cell.unitHeight / side->spacing)) + 1 : 1;
    side->rowPitch = side->HasRows() ? side->spacing : 0.0;
    // Only a side without rows is still unset here. It gets twice the height, which is one whole
    // busbar pitch in a busbar-enhanced cell and the other side's spacing in a standard one.
    if (!side->contactLengthSet) {
      side->contactLength = 2.0 * cell.unitHeight;
      side->contactLengthSet = true;
    }
  }
  return status;
}

}  // namespace

ErrorClass ReadFrcCellKeys(SettingsClass& s, FrcCellValues& cell) {
  ErrorClass status;
  // The syntax name alone decides the cell kind; any name other than the full cell's takes the
  // unit cell path.
  cell.fullCell = s.syntax == kFullCellSyntax;
  // The side names are the prefixes of the keys and messages in the readers below, so they must be
  // set before the first of them runs.
  cell.front.name = "Front";
  cell.rear.name = "Rear";
  if (Failed(status, ReadPolarity(s, "FrontMetalPolarity", kFrontConductionSkins, cell.front.polarity)))
    return status;
  if (Failed(status, ReadPolarity(s, "RearMetalPolarity", kRearConductionSkins, cell.rear.polarity)))
    return status;
  if (Failed(status, s.GetDoubleRecommended("CellThickness", cell.thickness, 10.0, 1000.0))) return status;

  if (cell.fullCell) {
    if (Failed(status, ReadFullCellKeys(s, cell))) return status;
  } else {
    std::string type;
    if (Failed(status, s.GetString("UnitCellType", type))) return status;
    // BusbarPitch is read only for the enhanced type; "standard" leaves busbarEnhanced as it was.
    if (type == "busbar-enhanced") {
      cell.busbarEnhanced = true;
      if (Failed(status, ReadPositive(s, "BusbarPitch", 10000.0, 100000.0, cell.busbarPitch))) return status;
    } else if (type != "standard") {
      status.AddError("invalid setting '" + type + "' for UnitCellType");
      return status;
    }
  }
  // Comes after the branch above, which settles whether the cell has busbars, and before the full
  // cell rows, which subtract the busbar width of a shingled side.
  if (cell.BusbarCell() && Failed(status, ReadBusbarKeys(s, cell))) return status;
  if (Failed(status, ReadShapes(s, cell))) return status;
  if (Failed(status, ReadShinglesAndBusbarNumber(s, cell))) return status;
  if (Failed(status, ReadContactLines(s, cell))) return status;
  if (Failed(status, ReadFingers(s, cell))) return status;

  if (Failed(status, GenerateNumberLine(s, "Domain.Wz", cell.thickness))) return status;
  // The domain is written last because its extents, rows and contact lengths draw on the shapes,
  // pitches and widths read above.
  status.Merge(cell.fullCell ? WriteFullCellDomain(s, cell) : WriteUnitCellDomain(s, cell));
  return status;
}
