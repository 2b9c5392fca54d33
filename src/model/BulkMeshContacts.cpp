// The contact set-up of one boundary element of the bulk mesh: its skin, contact, metal and pad,
// the surface recombination of a lumped skin, the contact resistivities and the terminals the
// element is tied to.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/PhysicalConstants.h"
#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

// cm-6, the intrinsic density squared at which J0 and Seff of a surface are converted.
constexpr double kReferenceNiSquared = 1e20;
// cm-6, the reference of the second-diode term of the equivalent Seff.
constexpr double kReferenceNi = 1e10;

// The message prefix of a feature: "<Kind>(<number>)", or the simple name given to it.
std::string FeaturePrefix(const SettingsClass& settingsObject, const std::string& kind,
                          const std::vector<std::int32_t>& ids, int index) {
  // The number comes from the settings' own list where it reaches that far, otherwise from the
  // position counted from one: index 2 with a list of two entries gives 3, so "ContactFeature(3)".
  // The index must not be negative; the callers below pass it only after testing for that.
  const int number = index < static_cast<int>(ids.size()) ? ids[index] : index + 1;
  std::string prefix = kind + "(" + std::to_string(number) + ")";
  const std::string key = prefix + ".simplename";
  if (settingsObject.IsSet(key)) {
    std::string simple;
    // A simple name that can't be read or is empty leaves the numbered prefix in place, so a
    // message always names the feature.
    if (!settingsObject.GetString(key, simple).hasErrors && !simple.empty()) prefix = simple;
  }
  return prefix;
}

}  // namespace

// The four indices point into the feature lists of the settings, and a negative one means that no
// such feature covers the element. Besides filling the element, the method raises flags for the
// whole mesh (metals and pads found, continuation, Lambert table needed) and never clears them.
// For a front or rear element, frontRearElement, currentZ and currentY must be set beforehand,
// because the resistance and J0 maps are read through them. After an error the element is only
// partly filled.
ErrorClass BulkMeshClass::AssignContacts(BoundaryElement& element, bool onMetalNode, int skin, int contact,
                                         int metal, int pad) {
  ErrorClass result;
  const bool meshingOnly = settings->solutionType == SolverSettings::kMeshingOnly;
  element.skin = skin;
  element.contact = contact;
  element.metal = metal;
  element.pad = pad;
  element.skinPolarity = BoundaryElement::kNoPolarity;
  element.sign = 0;
  element.conductive = false;
  element.metalPolarity = BoundaryElement::kNoPolarity;
  element.metalSheetConductance = 0.0;
  element.collectionEfficiency = 1.0;
  element.metalContactState = BoundaryElement::kNotContacted;
  element.padResistivity = 1.0;
  // The edge J02 is added on top of the skin's own J02: a repeated assignment starts it afresh.
  element.j02 = 0.0;
  element.hasEdgeJ02 = false;
  if (contact < 0) element.skinContactState = BoundaryElement::kNotContacted;
  const SkinFeatureSettings* skinRecord = skin >= 0 ? &settings->skinFeatures[skin] : nullptr;
  const MetalFeatureSettings* metalRecord = metal >= 0 ? &settings->metalFeatures[metal] : nullptr;
  if (skinRecord != nullptr) {
    element.skinModel = skinRecord->electricalModel;
    element.groove = skinRecord->grooveEnable;
    if (element.groove) element.grooveDepth = skinRecord->grooveDepth;
  } else {
    // An element without a skin takes the lumped path too, since that is where a contact placed
    // straight on the bulk is judged.
    element.skinModel = SkinFeatureSettings::kLumped;
  }
  // The terminal of a contacted skin: the internal voltage through an n-type metal (or any
  // metal on a metal node), ground through a p-type one.
  if (contact >= 0) {
    if (metalRecord != nullptr) {
      // A p-type metal gives ground here only if the side has no metal node. With one, the skin
      // connects to the metal, and the metal's own terminal is chosen from the pad at the end of
      // this method.
      element.skinContactState = onMetalNode || metalRecord->polarity == MetalFeatureSettings::kNType
                                     ? BoundaryElement::kInternalTerminal
                                     : BoundaryElement::kGroundedTerminal;
    } else if (!meshingOnly) {
      result.AddError("some contact regions are not covered by metal");
      return result;
    }
  }
  // The table is indexed by skin, contact and metal together, so elements with the same
  // combination share one entry.
  const bool multiscale = settings->multiscaleSkin && !skinSolverTable.Empty();
  if (element.skinModel == SkinFeatureSettings::kDetailed) {
    // A detailed skin: its own solver gives the surface; the element only marks its presence.
    if (multiscale && skinRecord != nullptr && skinSolverTable.Contains(skin, contact, metal))
      skinSolverTable.At(skin, contact, metal) = 1;
    // Being conductive with a J0-type model is also what AddEdgeJ02 demands before it accepts an
    // edge J02, so a detailed skin passes both of its tests.
    element.conductive = true;
    element.recombinationModel = SurfaceRecombinationSettings::kJ0;
    element.j02 = 0.0;
    if (skinRecord != nullptr) element.skinDepth = skinRecord->geometry.depthUser;
  } else {
    if (multiscale && skinRecord != nullptr && skinSolverTable.Contains(skin, contact, metal))
      skinSolverTable.At(skin, contact, metal) = 0;
    // This becomes true on every path that goes on without a skin record; the block it guards
    // dereferences skinRecord with no further test.
    bool continueWithoutSkin = false;
    if (contact >= 0 && metalRecord != nullptr) {
      const ContactFeatureSettings& contactRecord = settings->contactFeatures[contact];
      const std::string prefix =
          FeaturePrefix(*settings, "ContactFeature", settings->contactFeatureIds, contact);
      // The resistivity field doubles as a marker: two special values mean "take it from the skin"
      // and "not given", and both must be sorted out before the number is used as a resistivity.
      element.contactResistivity = contactRecord.type.ohmicResistivity;
      element.contactType = contactRecord.type;
      const std::string missing = "inputs for '" + prefix + "' missing; define either '" + prefix +
                                  ".OhmicResistivity', or '" + prefix + ".Type' etc.";
      if (element.contactResistivity == ContactTypeSettings::kSkinContactResistivity) {
        // The contact takes the contact resistivity of the skin under it; without a skin there
        // is none to take.
        if (skinRecord == nullptr) {
          result.AddError(missing);
          return result;
        }
        element.contactResistivity = skinRecord->lumped.contactResistivity;
        // The resistivity is held both in the element and in its contact type, so both are changed
        // together, and the type becomes ohmic to match.
        element.contactType.ohmicResistivity = element.contactResistivity;
        element.contactType.type = ContactTypeSettings::kOhmic;
      } else if (element.contactResistivity == ContactTypeSettings::kNoResistivity) {
        result.AddError(missing);
        return result;
      }
      // This test comes after the substitution above, so a contact that has taken over the skin's
      // resistivity is ohmic by now and doesn't ask for the table.
      if (element.contactType.type == ContactTypeSettings::kMisSimple) lambertTableNeeded = true;
      if (skinRecord == nullptr) {
        // Only the ohmic model, or a run that just builds the mesh, may have metal touching the
        // bulk without a skin between them.
        if (!meshingOnly && electricalModel != kOhmicModel) {
          result.AddError(
              "the quasi-neutral bulk can not directly be contacted, place a skin feature underneath " +
              prefix);
          return result;
        }
        continueWithoutSkin = true;
      }
    } else if (skinRecord == nullptr) {
      continueWithoutSkin = true;
    }
    if (!continueWithoutSkin) {
      const LumpedSkinElectricalSettings& lumped = skinRecord->lumped;
      // A collection efficiency given as anything but a constant counts as 1 here.
      element.collectionEfficiency =
          lumped.etaColl.type == ProfileInput::kConst ? lumped.etaColl.constant : 1.0;
      // Both sheet conductances start at zero because only the one of the skin's majority carrier
      // is filled in below.
      element.holeSheetConductance = 0.0;
      element.electronSheetConductance = 0.0;
      element.couplingConductanceA = largeConductance;
      element.couplingConductanceB = largeConductance;
      element.conductive = lumped.rsheetEnable;
      if (element.conductive) {
        // Skins beyond the end of the index list have no map. A map is laid out as [z][y] on the
        // front and rear grid, so an element of a lateral side uses the skin's single value
        // instead.
        const int mapIndex =
            skin < static_cast<int>(skinRsheetMapIndex.size()) ? skinRsheetMapIndex[skin] : -1;
        element.rsheet =
            mapIndex >= 0 && frontRearElement ? skinRsheetMaps[mapIndex][currentZ][currentY] : lumped.rsheet;
      }
      element.verticalContact = lumped.verticalResistivity;
      // In this model only a conductive skin receives a polarity. A sheet resistance of 100 ohms
      // gives 0.01 S to the electrons of an n-type skin or to the holes of a p-type one. A
      // non-conductive skin keeps no polarity and is accepted only where it isn't contacted.
      if (electricalModel == kQuasiNeutralModel) {
        if (element.conductive) {
          element.skinPolarity = lumped.conductionType;
          if (element.skinPolarity == BoundaryElement::kNType)
            element.electronSheetConductance = 1.0 / element.rsheet;
          if (element.skinPolarity == BoundaryElement::kPType)
            element.holeSheetConductance = 1.0 / element.rsheet;
        } else if (contact >= 0 && !meshingOnly) {
          result.AddError(
              "a contacted skin feauture must be conductive, i.e. must have its sheet resistance enabled. "
              "Set "
              "Rsheet very high (e.g. 1e10) to effectively disable lateral conductance");
          return result;
        }
        element.skinDepth = skinRecord->geometry.depthUser;
        // One skin carries two sets of recombination settings, and the contact index picks between
        // them element by element.
        const SurfaceRecombinationSettings& part =
            contact >= 0 ? lumped.contactedRecombination : lumped.nonContactedRecombination;
        element.recombinationModel = part.modelType;
        // The check covers only the set this element uses, so a skin that is never contacted can
        // leave its contacted set undefined.
        if (part.modelType == SurfaceRecombinationSettings::kNotGiven) {
          result.AddError(
              std::string(contact >= 0 ? "contacted" : "non-contacted") + " recombination settings of " +
              FeaturePrefix(*settings, "SkinFeature", settings->skinFeatureIds, skin) + " required");
          return result;
        }
        // The majority density of the bulk converts between J0 and Seff.
        const double majority = std::max(bulkNode.ionizedDonors, bulkNode.ionizedAcceptors);
        switch (part.modelType) {
          case SurfaceRecombinationSettings::kJ0: {
            const int mapIndex = skin < static_cast<int>(skinJ0MapIndex.size()) ? skinJ0MapIndex[skin] : -1;
            // The map is used only if the settings enable it, the skin has one and the element
            // lies on the front or rear; otherwise the single J0 applies.
            element.j0 = part.j0ImageEnable && mapIndex >= 0 && frontRearElement
                             ? skinJ0Maps[mapIndex][currentZ][currentY]
                             : part.j0;
            element.j02 = part.j02;
            // Seff is J0 / q / ni^2 times the majority density, plus a J02 term that doesn't
            // depend on doping. With J0 = 1e-13 A/cm2 and 1e16 cm-3 the second part is about 62
            // cm/s; a J02 of 1e-9 A/cm2 adds about 0.6 cm/s.
            element.seff = element.j02 / kElementaryCharge / kReferenceNi +
                           element.j0 / kElementaryCharge / kReferenceNiSquared * majority;
            break;
          }
          case SurfaceRecombinationSettings::kSeff:
            element.seff = part.seff;
            // The same relation turned round: 100 cm/s at 1e16 cm-3 gives about 1.6e-13 A/cm2. The
            // test avoids a division by zero if the bulk has no ionized dopants.
            element.j0 =
                majority > 0.0 ? part.seff * kElementaryCharge * kReferenceNiSquared / majority : 0.0;
            break;
          case SurfaceRecombinationSettings::kJ0OfV:
            // The element keeps a pointer into the settings, not a table of its own, so the skin
            // feature list must not be reallocated or destroyed while the elements are in use. The
            // same holds for seffDeltanSettings below.
            element.j0vTable = &part.j0VSpline;
            element.j02 = part.j02;
            // A J0 that varies with voltage has no single Seff, so the table is read at 0.6 to get
            // one value for the comparison with the continuation limit.
            element.seff = element.j02 / kElementaryCharge / kReferenceNi +
                           part.j0VSpline.Evaluate(0.6) / kElementaryCharge / kReferenceNiSquared * majority;
            injectionDependentSurfaces = true;
            break;
          case SurfaceRecombinationSettings::kSeffOfDeltan:
            element.seffDeltanSettings = &part;
            injectionDependentSurfaces = true;
            break;
          default:
            break;
        }
        // One element above the limit is enough to switch continuation on for the whole mesh.
        if (element.seff > continuationLimit) continuation = true;
      } else if (electricalModel == kOhmicModel) {
        if (element.conductive) {
          element.skinPolarity = BoundaryElement::kNType;
          element.electronSheetConductance = 1.0 / element.rsheet;
        }
        element.j0 = 0.0;
        element.recombinationModel = SurfaceRecombinationSettings::kJ0;
      }
      // The vertical resistivity of the skin can be of the tunnelling type as well, independently
      // of the contact above it.
      if (element.verticalContact.type == ContactTypeSettings::kMisSimple) lambertTableNeeded = true;
    }
    // This stands outside the skin block so that an element without a skin gets 0 as well.
    element.sign = element.skinPolarity == BoundaryElement::kNType   ? 1
                   : element.skinPolarity == BoundaryElement::kPType ? -1
                                                                     : 0;
    element.extraTerm = 0.0;
  }
  if (metalRecord == nullptr) return result;
  element.metalPolarity = metalRecord->polarity;
  // These flags are raised even where the metal has no contact to the skin; CheckMetalsAndPads
  // reads them once the elements are assigned.
  if (metalRecord->polarity == MetalFeatureSettings::kNType) nMetalFound = true;
  if (metalRecord->polarity == MetalFeatureSettings::kPType) pMetalFound = true;
  // Detailed skins are left out because this method gives them no polarity, so the comparison
  // would reject each of them.
  if (contact >= 0 && electricalModel == kQuasiNeutralModel && !meshingOnly &&
      element.skinModel == SkinFeatureSettings::kLumped && element.skinPolarity != element.metalPolarity) {
    result.AddError("a skin feature has contact to a metal feature with opposite (initial) polarity");
    return result;
  }
  // Without a metal node the metal's sheet resistance and its pad play no part, and the element is
  // finished.
  if (!onMetalNode) return result;
  element.onMetal = true;
  const int mapIndex = metal < static_cast<int>(metalMapIndex.size()) ? metalMapIndex[metal] : -1;
  // The metal maps lie on the lateral grid of the front and rear; a lateral side takes the
  // metal's own sheet resistance.
  element.metalRsheet =
      mapIndex >= 0 && frontRearElement ? metalRsheetMaps[mapIndex][currentZ][currentY] : metalRecord->rsheet;
  // A metal node conducts along its sheet only: with no sheet resistance its lateral conductance
  // is unbounded, swamps the pad and the contact to the skin in every row of the metal, and leaves
  // the metal's potential undetermined (a singular Jacobian). A metal at one potential is the other
  // metal model.
  if (!(element.metalRsheet > 0.0) && !meshingOnly) {
    result.AddError("metal feature '" + metalRecord->name +
                    "' has no positive sheet resistance; the finite-difference metal model "
                    "('Solver.Electrical.MetalModelType' = 'finite-differences') needs a positive "
                    "'.Electrical.Rsheet' (or sheet-resistance map) of every metal feature, use "
                    "'constant-potential' for metal at one potential");
    return result;
  }
  element.metalSheetConductance = 1.0 / element.metalRsheet;
  // Metal without a pad still conducts along its sheet but has no direct tie to a terminal.
  if (pad < 0) {
    element.metalContactState = BoundaryElement::kNotContacted;
    return result;
  }
  const MetalFeatureSettings& padRecord = settings->padFeatures[pad];
  // The terminal follows the polarity of the pad, not that of the metal under it. The flag is
  // raised before the mismatch test, so a pad that the last option below disconnects still counts
  // as found.
  if (padRecord.polarity == MetalFeatureSettings::kNType) {
    element.metalContactState = BoundaryElement::kInternalTerminal;
    nPadFound = true;
  } else {
    element.metalContactState = BoundaryElement::kGroundedTerminal;
    pPadFound = true;
  }
  if (padRecord.polarity != metalRecord->polarity && !meshingOnly) {
    // On a mismatch, 0 stops with an error, 1 keeps the terminal chosen from the pad and records
    // the fact for the mesh, and other values leave this metal element unconnected.
    switch (settings->npMetalPadContact) {
      case 0:
        result.AddError(
            "a pad has contact to a metal feature with opposite polarity; you can adjust "
            "'Solver.Electrical.NPMetalPadContact' to allow this");
        return result;
      case 1:
        oppositeMetalPadContact = true;
        break;
      default:
        element.metalContactState = BoundaryElement::kNotContacted;
        break;
    }
  }
  element.padResistivity = padRecord.contactResistivity;
  return result;
}

// On the front and rear the terminal is tied to the outermost node: the metal's state counts if
// the side has a metal node, otherwise the skin's. Side 0 is the front, 1 the rear and 4 the
// north, where the skin's state is always used; other sides and empty planes report no contact.
// Column and row aren't range-checked.
int BulkMeshClass::GetContactState(int column, int row, int side) const {
  const auto stateOf = [](const SideInfo& record, int c, int r) {
    if (record.plane.Empty()) return BoundaryElement::kNotContacted;
    const BoundaryElement& element = record.plane[r][c];
    return record.hasMetalNode ? element.metalContactState : element.skinContactState;
  };
  if (side == 0) return stateOf(front, column, row);
  if (side == 1) return stateOf(rear, column, row);
  if (side == 4 && !north.plane.Empty()) return north.plane[row][column].skinContactState;
  return BoundaryElement::kNotContacted;
}

// Every element of the six sides, lateral sides first (east, west, north, south), then the front
// and the rear with their edge J02.
ErrorClass BulkMeshClass::AssignSidePlanes() {
  ErrorClass result;
  // AddEdgeJ02 can only raise this flag, so a repeated assignment has to clear it first.
  edgeJ02SamePolarity = false;
  struct LateralSide {
    int plane;
    const char* name;
  };
  static constexpr LateralSide kLateral[] = {{FeatureGeometry::kEast, "east"},
                                             {FeatureGeometry::kWest, "west"},
                                             {FeatureGeometry::kNorth, "north"},
                                             {FeatureGeometry::kSouth, "south"}};
  // While this is false, AssignContacts ignores the maps, whose row and column indices have no
  // meaning for a lateral element.
  frontRearElement = false;
  for (const LateralSide& lateral : kLateral) {
    SideInfo& side = Side(lateral.plane);
    const bool alongZ = lateral.plane == FeatureGeometry::kEast || lateral.plane == FeatureGeometry::kWest;
    // East and west planes are [iz][ix], north and south [iy][ix].
    const int rows = alongZ ? nz : ny;
    for (int row = 0; row < rows; ++row) {
      for (int ix = 0; ix < nx; ++ix) {
        int skin = -1;
        int contact = -1;
        int metal = -1;
        int pad = -1;
        FindFeatureAt(lateral.plane, x[ix], alongZ ? z[row] : y[row], skin, contact, metal, pad);
        // A side with a skin node needs a skin at each of its elements, so a single gap ends the
        // assignment. Without a skin node, gaps are allowed.
        if (side.hasSkinNode && skin < 0) {
          result.AddError(std::string("skin properties missing at ") + lateral.name + " boundary regions");
          return result;
        }
        result.Merge(AssignContacts(side.plane[row][ix], side.hasMetalNode, skin, contact, metal, pad));
        if (result.hasErrors) return result;
      }
    }
  }
  // The lateral planes are complete at this point, and they have to be: AddEdgeJ02 compares the
  // polarity of a front or rear skin with that of the lateral skin beside it.
  frontRearElement = true;
  for (const bool rearSide : {false, true}) {
    SideInfo& side = rearSide ? rear : front;
    const int plane = rearSide ? FeatureGeometry::kRear : FeatureGeometry::kFront;
    for (int iz = 0; iz < nz; ++iz) {
      for (int iy = 0; iy < ny; ++iy) {
        int skin = -1;
        int contact = -1;
        int metal = -1;
        int pad = -1;
        FindFeatureAt(plane, y[iy], z[iz], skin, contact, metal, pad);
        if (side.hasSkinNode && skin < 0) {
          result.AddError(std::string("skin properties missing at ") + (rearSide ? "rear" : "front") +
                          " boundary regions");
          return result;
        }
        // Both indices must be set before AssignContacts, which uses them to read the maps.
        currentZ = iz;
        currentY = iy;
        result.Merge(AssignContacts(side.plane[iz][iy], side.hasMetalNode, skin, contact, metal, pad));
        if (result.hasErrors) return result;
        // AddEdgeJ02 has to follow AssignContacts for the same element, which resets J02 and sets
        // the polarity, conductivity and model tested there. It also uses the skin index without a
        // check, hence the condition.
        if (side.hasSkinNode && skin >= 0) {
          result.Merge(AddEdgeJ02(side.plane[iz][iy], iy, iz, rearSide));
          if (result.hasErrors) return result;
        }
      }
    }
  }
  frontRearElement = false;
  return result;
}

// The recombination of a skin's edge where it meets a lateral side of the device: a current
// per unit edge length (A/cm), spread over the edge cell as a J02 (A/cm2).
ErrorClass BulkMeshClass::AddEdgeJ02(BoundaryElement& element, int iy, int iz, bool rearSide) {
  ErrorClass result;
  const LumpedSkinElectricalSettings& lumped = settings->skinFeatures[element.skin].lumped;
  const std::string surface = rearSide ? "rear" : "front";
  // The lateral element next to the surface's skin row.
  const int depthIndex = rearSide ? 1 : nx - 2;
  const auto warnEdge = [&](const SideInfo& lateral, int row, const std::string& edge) {
    // The range test guards very thin meshes: nx = 1 gives index -1 for the front and 1 for the
    // rear, both outside the plane.
    const bool opposite = lateral.hasSkinNode && depthIndex >= 0 && depthIndex < nx &&
                          lateral.plane[row][depthIndex].skinPolarity != element.skinPolarity;
    if (opposite) return;
    result.AddWarning(
        "when defining an edge-J02 at the " + surface + " - " + edge +
        " edge, for numerical reasons at the " + edge + " edge a skin with opposite conduction type to the " +
        surface + " skin should be defined (you may set Rsheet very high to model a non-conductive skin)");
  };
  double added = 0.0;
  if (dimension == 3) {
    // If the south side has a skin node, row 0 belongs to it and the edge cell is row 1. An edge
    // of 1e-12 A/cm spread over a cell 0.01 cm wide becomes 1e-10 A/cm2.
    if (iz == (south.hasSkinNode ? 1 : 0) && lumped.southEdgeJ02 > 0.0 && south.offset == 0.0) {
      added = lumped.southEdgeJ02 / controlWidthZ[iz];
      warnEdge(south, iy, "south");
    }
    // The same rule from the other end: with nz = 20 and a north skin node the edge cell is row
    // 18, without one it is row 19. The contributions are summed, so a corner cell collects those
    // of both edges.
    if (nz - (north.hasSkinNode ? 1 : 0) == iz + 1 && lumped.northEdgeJ02 > 0.0 && north.offset == 0.0) {
      added += lumped.northEdgeJ02 / controlWidthZ[iz];
      warnEdge(north, iy, "north");
    }
  }
  // A two-dimensional mesh has only west and east edges; a one-dimensional one has none.
  if (dimension >= 2) {
    if (iy == (west.hasSkinNode ? 1 : 0) && lumped.westEdgeJ02 > 0.0 && west.offset == 0.0) {
      added += lumped.westEdgeJ02 / controlWidthY[iy];
      warnEdge(west, iz, "west");
    }
    if (ny - (east.hasSkinNode ? 1 : 0) == iy + 1 && lumped.eastEdgeJ02 > 0.0 && east.offset == 0.0) {
      added += lumped.eastEdgeJ02 / controlWidthY[iy];
      warnEdge(east, iz, "east");
    }
  }
  element.j02 += added;
  // The requirements below apply only to elements that really received an edge current, so
  // interior elements of the same skin aren't rejected.
  if (added <= 0.0) return result;
  if (!element.conductive) {
    result.AddError("for an edge-J02 definition the sheet resistance of the respective skin must be enabled");
    return result;
  }
  // J02 belongs to the J0-type models; the Seff models don't take one from the settings.
  if (element.recombinationModel != SurfaceRecombinationSettings::kJ0 &&
      element.recombinationModel != SurfaceRecombinationSettings::kJ0OfV) {
    result.AddError(
        "for edge-J02 definition, the recombination model of the respective skin needs to be of a 'J0'-type");
    return result;
  }
  if (lumped.verticalResistivity.enable)
    result.AddWarning(
        "an edge-J02 is defined for a skin with a vertical resistivity, this combination is not yet "
        "validated to "
        "yield sensible results");
  element.hasEdgeJ02 = true;
  if (element.skinPolarity == bulkNode.pType) edgeJ02SamePolarity = true;
  element.edgeIdeality = lumped.edgeIdeality;
  return result;
}

// A contacted device needs both terminals: metals (or pads, with the finite-difference metal
// model) of both polarities.
ErrorClass BulkMeshClass::CheckMetalsAndPads() const {
  ErrorClass result;
  if (!contacted || settings->solutionType == SolverSettings::kMeshingOnly) return result;
  const bool finiteDifferenceMetal = settings->metalModelType == ElectricalModelSettings::kFiniteDifferences;
  // In the ohmic model with finite-difference metal only the pads are required; in the other cases
  // metals of both polarities must exist, and with finite differences the pads come on top.
  if (electricalModel == kQuasiNeutralModel || !finiteDifferenceMetal) {
    if (!nMetalFound) {
      result.AddError(
          "required (initial) n-type metal feature missing in solution domain; check feature geometries");
      return result;
    }
    if (!pMetalFound) {
      result.AddError(
          "required (initial) p-type metal feature missing in solution domain; check feature geometries");
      return result;
    }
  }
  if (finiteDifferenceMetal) {
    if (!nPadFound) {
      result.AddError("required n-type pad feature missing in solution domain; check feature geometries");
      return result;
    }
    if (!pPadFound) {
      result.AddError("required p-type pad feature missing in solution domain; check feature geometries");
      return result;
    }
  }
  return result;
}

// The inverse of x = u exp(u) (Lambert W, principal branch) tabulated for u from -1 up to 14,
// for the tunnelling current of the simple MIS contacts.
ErrorClass BulkMeshClass::BuildLambertTable() {
  ErrorClass result;
  const int samples = lambertSamples;
  lambertX.assign(samples, 0.0);
  lambertU.assign(samples, 0.0);
  for (int t = 0; t < samples; ++t) {
    // The division by the number of samples leaves out the end point: 1500 samples give steps of
    // 0.01 and a last u of 13.99. Starting at -1, where u exp(u) has its minimum of about -0.368,
    // keeps x rising, so each x belongs to one u.
    const double u = static_cast<double>(t) / static_cast<double>(samples) * 15.0 - 1.0;
    lambertU[t] = u;
    lambertX[t] = u * std::exp(u);
  }
  // Passing x as the abscissa and u as the value is what makes the table the inverse function.
  result.Merge(lambertTable.Construct(lambertX, lambertU));
  if (!result.hasErrors) lambertTableBuilt = true;
  return result;
}
