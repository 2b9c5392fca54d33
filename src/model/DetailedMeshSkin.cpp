// Creation of the detailed mesh of one skin feature: its outer surface, its layer stack read
// from the skin's "Detailed." group, the depth of a near-surface layer from its doping profile,
// and the node column.

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>

#include "core/ArrayHelpers.h"
#include "model/DetailedMeshClass.h"
#include "settings/SettingsClass.h"

namespace {

// Builds the node column of one skin, from its inner end at x = 0 to the outer surface at the full
// thickness. CreateDetailedSkin reads the outer surface first, because contact type and charge
// decide how fine the mesh preset is. ReadSkinLayer then fills the arrays of each layer and ends
// in PlaceLayerProfile, which fixes the layer's thickness and finds its junction. PlaceSkinNodes
// needs all of these thicknesses before it can grade the widths. Some resolved values, such as an
// automatic skin depth, are written back into the settings.
constexpr double kCmPerMicrometre = 1e-4;
// The smallest specific contact resistivity a detailed contact takes (Ohm cm2): a zero would
// make the contact's conductance infinite.
constexpr double kMinContactResistivity = 1e-10;

std::string Layer(int i) { return "Layer(" + std::to_string(i) + ")"; }

bool IsTable(const ProfileInput& profile) {
  return profile.type == ProfileInput::kXY || profile.type == ProfileInput::kFile;
}

}  // namespace

// For contactIndex, -1 means no contact and -2 asks for an automatic choice. The mesh keeps a
// pointer to the settings, so they must outlive it. An error returns at once and leaves the mesh
// partly filled.
ErrorClass DetailedMeshClass::CreateDetailedSkin(SettingsClass& s, int skinIndex, int contactIndex,
                                                 int metalIndex) {
  ErrorClass result;
  trapDynamics = false;
  settings = &s;
  meshKind = kDetailedSkin;
  if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= s.skinFeatures.size() ||
      static_cast<std::size_t>(skinIndex) >= s.skinFeatureIds.size()) {
    result.AddError("internal: CreateDetailedSkin needs the index of a skin feature of the settings");
    return result;
  }
  std::string prefixF =
      "SkinFeature(" + std::to_string(s.skinFeatureIds[static_cast<std::size_t>(skinIndex)]) + ")";
  // A simple name replaces the numbered prefix, and later keys of this feature are built from it.
  // This must come before prefixP is formed.
  if (s.IsSet(prefixF + ".simplename")) {
    result.Merge(s.GetString(prefixF + ".simplename", prefixF));
    if (result.hasErrors) return result;
  }
  const std::string prefixP = prefixF + ".Detailed.";

  electricalModel = kDetailedModel;
  nodeLimit = MeshNodeLimit::OfProcess(electricalModel, 1);
  // The inner end is a cut through the material and not a surface, so it gets neither
  // recombination nor charge.
  bottomBoundary.type = DetailedBoundary::kInnerEnd;
  bottomBoundary.surface.recombinationModel = SurfaceSettings::kOff;
  bottomBoundary.surface.charge = 0.0;

  // An automatic contact is the last one on the skin's side, with the last metal there.
  if (contactIndex == -2) {
    // With contacts on front, rear and front again, a front skin takes index 2. No contact on its
    // side leaves -1, a skin without contact.
    const int plane = s.skinFeatures[static_cast<std::size_t>(skinIndex)].geometry.plane;
    contactIndex = -1;
    for (std::size_t c = 0; c < s.contactFeatures.size(); ++c) {
      if (s.contactFeatures[c].geometry.plane == plane) contactIndex = static_cast<int>(c);
    }
    int metalOnPlane = -1;
    for (std::size_t m = 0; m < s.metalFeatures.size(); ++m) {
      if (s.metalFeatures[m].geometry.plane == plane) metalOnPlane = static_cast<int>(m);
    }
    // A metal found on the side replaces even an explicitly given index. Only an automatic index
    // without a match turns into -1, which ReadTopBoundary rejects if there is a contact.
    if (metalOnPlane >= 0) {
      metalIndex = metalOnPlane;
    } else if (metalIndex == -2) {
      metalIndex = -1;
    }
  }
  topBoundary.skinFeature = skinIndex;
  topBoundary.contactFeature = contactIndex;
  topBoundary.metalFeature = metalIndex;
  bottomBoundary.skinFeature = -1;
  bottomBoundary.contactFeature = -1;
  bottomBoundary.metalFeature = -1;

  // Must come before the mesh preset below, which depends on needsFineMesh and the surface charge
  // read here.
  result.Merge(ReadTopBoundary(s, prefixP, contactIndex, metalIndex));
  if (result.hasErrors) return result;

  // Node spacing.
  axisMeshed = {true, false, false};
  wy = 1.0;
  wz = 1.0;
  dimension = 1;
  result.Merge(s.ReadMeshQuality(prefixP + "Mesh", meshQuality, 1));
  if (result.hasErrors) return result;
  const bool fineSurface = topBoundary.needsFineMesh || topBoundary.surface.charge != 0.0;
  const SkinMeshParameters mesh = SkinMeshPreset(meshQuality, fineSurface);
  // PlaceLayerProfile adds this margin to automatic depths and PlaceSkinNodes derives the width at
  // a junction from it, so it has to be set before the layers are read.
  autoDepthMargin = mesh.margin;
  ApplyMeshParameters(mesh);
  sideFlags = {false, false, false, false};

  // Layers are numbered from 1 without gaps; the first missing number ends the stack.
  int count = 0;
  // Any one of the three keys makes a layer exist. With layers 1, 2 and 4 given, the count is 2
  // and layer 4 is not read.
  while (s.IsSet(prefixP + Layer(count + 1) + ".Name") || s.IsSet(prefixP + Layer(count + 1) + ".Type") ||
         s.IsSet(prefixP + Layer(count + 1) + ".Material")) {
    ++count;
  }
  if (count == 0) {
    result.AddError("detailed skin " + prefixP + " is missing some layer settings; define at least the " +
                    prefixP + "Layer(1). group");
    return result;
  }
  // The per-layer arrays need their size before ReadSkinLayer writes to them by index.
  SizeLayers(count);
  topBoundary.singleLayer = count == 1;
  // ReadLayerIons refuses a layer once this flag is set, so it has to be cleared before the first
  // layer is read.
  ionTransport = false;
  trapping = false;
  for (int a = 0; a < count; ++a) {
    result.Merge(ReadSkinLayer(s, a, prefixF, prefixP, skinIndex));
    if (result.hasErrors) return result;
  }

  result.Merge(PlaceSkinNodes(mesh.minWidth, mesh.maxWidth, mesh.resolution));
  if (result.hasErrors) return result;
  double thickness = 0.0;
  // Summed only now, since the thickness of a near-surface layer comes from the skin depth and may
  // have been determined from its profile.
  for (const double t : layerThickness) thickness += t;
  wx = thickness;
  FillGeometry(thickness);

  // For cloud preparation the column stays a description: nodes are placed, but the mesh is
  // neither finished nor created.
  if (!s.cloudPreparation) {
    result.Merge(FinishColumn(thickness, 1.0));
    if (result.hasErrors) return result;
    const std::size_t skinCount = s.skinFeatures.size();
    int front = -1;
    int rear = -1;
    // The last skin on the front plane and the last one on any other plane win; a side without a
    // skin stays -1. GetCombinationFeatures passes these two on.
    for (std::size_t k = 0; k < skinCount; ++k) {
      if (s.skinFeatures[k].geometry.plane == FeatureGeometry::kFront) {
        front = static_cast<int>(k);
      } else {
        rear = static_cast<int>(k);
      }
    }
    frontSkins = {front};
    rearSkins = {rear};
    result.Merge(Create());
    if (result.hasErrors) return result;
  }
  // AssignPhysics adds the surface states as a general defect at the end node, so the flag is
  // needed even if no layer has such a defect itself.
  if (topBoundary.surface.recombinationModel == SurfaceSettings::kDitSigmaGeneral) trapDynamics = true;
  return result;
}

// Contact and metal indices must already be resolved: -1 selects the surface without contact, any
// other contact index has to be valid and to come with a valid metal. Which surface group is read,
// and which texture multiplier, follows from that choice.
ErrorClass DetailedMeshClass::ReadTopBoundary(SettingsClass& s, const std::string& prefixP, int contactIndex,
                                              int metalIndex) {
  ErrorClass result;
  std::string multiplierKind = "NonContacted";
  if (contactIndex != -1) {
    if (contactIndex < 0 || static_cast<std::size_t>(contactIndex) >= s.contactFeatures.size() ||
        static_cast<std::size_t>(contactIndex) >= s.contactFeatureIds.size()) {
      result.AddError("internal: CreateDetailedSkin needs the index of a contact feature of the settings");
      return result;
    }
    // The contact's polarity is that of its metal; without one the contact has none.
    if (metalIndex < 0 || static_cast<std::size_t>(metalIndex) >= s.metalFeatures.size() ||
        static_cast<std::size_t>(metalIndex) >= s.metalFeatureIds.size()) {
      result.AddError("contact feature '" + s.contactFeatures[static_cast<std::size_t>(contactIndex)].name +
                      "' of a detailed skin needs a metal feature on the same side");
      return result;
    }
    contacted = true;
    const MetalFeatureSettings& metal = s.metalFeatures[static_cast<std::size_t>(metalIndex)];
    topBoundary.type = metal.polarity == MetalFeatureSettings::kNType ? DetailedBoundary::kElectronContact
                                                                      : DetailedBoundary::kHoleContact;
    result.Merge(
        s.ReadSurfaceRecombination(prefixP + "Electrical.ContactedSurface", topBoundary.surface, true));
    if (result.hasErrors) return result;
    const std::string contactPrefix =
        "ContactFeature(" + std::to_string(s.contactFeatureIds[static_cast<std::size_t>(contactIndex)]) + ")";
    result.Merge(s.ReadContactTransportModel(contactPrefix, topBoundary.surface));
    if (result.hasErrors) return result;
    double& resistivity = s.contactFeatures[static_cast<std::size_t>(contactIndex)].type.ohmicResistivity;
    // Raised in the settings themselves, so other readers of this contact feature see the limited
    // value too: 0 becomes 1e-10, while 1e-3 stays.
    resistivity = std::max(resistivity, kMinContactResistivity);
    // Relies on kBarrier and the models after it being the ones with a barrier, as AssignPhysics
    // does. The flag selects the finer surface preset.
    topBoundary.needsFineMesh = topBoundary.surface.currentTransportModel >= SurfaceSettings::kBarrier;
    // The work function is read only if the barrier height is derived from it; AssignContact uses
    // it nowhere else.
    if (topBoundary.needsFineMesh &&
        topBoundary.surface.barrierHeightType == SurfaceSettings::kBarrierFromWorkFunction) {
      std::string metalPrefix =
          "MetalFeature(" + std::to_string(s.metalFeatureIds[static_cast<std::size_t>(metalIndex)]) + ")";
      if (s.IsSet(metalPrefix + ".simplename")) {
        result.Merge(s.GetString(metalPrefix + ".simplename", metalPrefix));
        if (result.hasErrors) return result;
      }
      result.Merge(s.GetDoubleRecommended(metalPrefix + ".Electrical.WorkFunction", topBoundary.workFunction,
                                          2.0, 7.0));
      if (result.hasErrors) return result;
    }
    multiplierKind = "Contacted";
  } else {
    topBoundary.type = DetailedBoundary::kNonContacted;
    contacted = false;
    result.Merge(
        s.ReadSurfaceRecombination(prefixP + "Electrical.NonContactedSurface", topBoundary.surface, true));
    if (result.hasErrors) return result;
    // Without a contact no barrier model may remain, or AssignPhysics would try to derive contact
    // data for this surface.
    topBoundary.surface.currentTransportModel = SurfaceSettings::kIdeal;
    topBoundary.needsFineMesh = false;
  }
  if (s.multiscaleSkin) {
    const std::string oldKey = prefixP + "Electrical.TextureMultiplier" + multiplierKind;
    // The older key wins if both are set, and its use is reported with a warning.
    if (s.IsSet(oldKey)) {
      result.Merge(s.GetDoubleRecommended(oldKey, textureMultiplier, 0.0, 10.0));
      result.AddWarning("skin feature settings .TextureMultiplier" + multiplierKind +
                        " will be deprecated, set .Multiscale.TextureMultiplier" + multiplierKind +
                        " instead");
    } else {
      result.Merge(
          s.GetDoubleRecommended(prefixP + "Electrical.Multiscale.TextureMultiplier" + multiplierKind,
                                 textureMultiplier, 0.0, 10.0));
    }
  }
  return result;
}

// Marks layer a as the ion layer and reads its two initial profiles. The flag is shared by the
// whole mesh, so a second layer with ions ends in the error below.
ErrorClass DetailedMeshClass::ReadLayerIons(SettingsClass& s, int a, const std::string& base,
                                            const std::string& labelAnion, const std::string& labelCation) {
  ErrorClass result;
  const std::size_t k = static_cast<std::size_t>(a);
  if (ionTransport) {
    result.AddError(
        "currently only a single material layer (including near-surface layers of bulk material) can have "
        "ion "
        "transport");
    return result;
  }
  ionTransport = true;
  layerIons[k] = true;
  struct IonProfile {
    ProfileInput* profile;
    std::string key;
    std::string label;
  };
  for (const IonProfile& ion : {IonProfile{&layerAnionInitial[k], base + "CanInitial", labelAnion},
                                IonProfile{&layerCationInitial[k], base + "CcatInitial", labelCation}}) {
    if (!s.IsSet(ion.key + ".Type")) {
      // The marker is neither a constant nor a table, so InitialIonDensity later keeps the
      // material's own density for this ion.
      ion.profile->type = ProfileInput::kOmittedIonProfile;
      continue;
    }
    result.Merge(s.ReadProfile(*ion.profile, ion.key));
    if (result.hasErrors) return result;
    // Positions are given in micrometres while the mesh works in cm: a sample at 0.5 becomes 5e-5.
    ion.profile->x = ScaleVector(std::move(ion.profile->x), kCmPerMicrometre);
    result.Merge(ValidateProfileData(*ion.profile, ion.label));
    if (result.hasErrors) return result;
    ionInitialGiven = true;
  }
  return result;
}

// Reads layer a, counted from 0 here and from 1 in the keys. A near-surface layer takes material,
// background doping, recombination, trapping and ions from the "Bulk." group, a standard layer
// from its own keys. Both then share the doping profile part, which must run last because it
// compares the profile with the background.
ErrorClass DetailedMeshClass::ReadSkinLayer(SettingsClass& s, int a, const std::string& prefixF,
                                            const std::string& prefixP, int skinIndex) {
  ErrorClass result;
  const std::size_t k = static_cast<std::size_t>(a);
  const std::string layer = prefixP + Layer(a + 1);
  const std::string electrical = prefixP + "Electrical." + Layer(a + 1);
  result.Merge(s.GetString(layer + ".Name", layerName[k]));
  if (result.hasErrors) return result;
  // Layer names become parts of result entry names, which use "/" as separator.
  if (layerName[k].find('/') != std::string::npos) {
    result.AddError("a layer name must not contain '/'");
    return result;
  }
  std::string type;
  result.Merge(s.GetString(layer + ".Type", type));
  if (result.hasErrors) return result;
  if (type != "near-surface" && type != "standard") {
    result.AddError("invalid setting '" + type + "' for a SkinFeature's layer type");
    return result;
  }
  const bool nearSurface = type == "near-surface";
  if (nearSurface) {
    // The first layer lies at the inner end and continues the bulk, so a layer further out cannot
    // be part of the bulk material.
    if (a != 0) {
      result.AddError("only the first layer of a SkinFeature can be of type 'near-surface'");
      return result;
    }
    topBoundary.nearSurfaceLayer = true;
    result.Merge(s.GetStringOptional("Bulk.Material", layerMaterial[k], "Si"));
    if (result.hasErrors) return result;
    result.Merge(s.ReadFeatureDepth(prefixF + ".Geometry.",
                                    s.skinFeatures[static_cast<std::size_t>(skinIndex)].geometry));
    if (result.hasErrors) return result;
    layerInterface[k].enable = false;
    bool ions = false;
    result.Merge(s.GetBoolOptional("Bulk.Electrical.EnableIons", ions, false));
    if (result.hasErrors) return result;
    if (ions) {
      result.Merge(ReadLayerIons(s, a, "Bulk.Electrical.", "Bulk.Electrical.CanInitial",
                                 "Bulk.Electrical.CcatInitial"));
      if (result.hasErrors) return result;
    }
    // Settings that the bulk or the skin depth already decides are reported and ignored, so that a
    // leftover key does not stop the run.
    if (s.IsSet(layer + ".Material")) {
      result.AddWarning("ignoring Material setting for near-surface layer '" + layerName[k] + "'");
    }
    if (s.IsSet(prefixP + "Electrical.Interface(" + std::to_string(a + 1) + ").Enable")) {
      result.AddWarning("ignoring Interface settings for '" + layerName[k] + "'");
    }
    if (s.IsSet(layer + ".Thickness")) {
      result.AddWarning("ignoring Thickness setting for near-surface layer '" + layerName[k] + "'");
    }
    result.Merge(s.ReadBackgroundDoping("Bulk.Electrical.BackgroundDoping", layerDoping[k]));
    if (result.hasErrors) return result;
    result.Merge(s.ReadRecombination("Bulk.Electrical.Recombination", layerRecombination[k]));
    if (result.hasErrors) return result;
    // One layer with a general defect is enough to switch this on for the whole mesh; a layer
    // without one never switches it off.
    if (layerRecombination[k].hasGeneralDefect) trapDynamics = true;
    result.Merge(s.ReadTrapping("Bulk.Electrical.Trapping", layerTrapping[k]));
    if (result.hasErrors) return result;
    if (layerTrapping[k].enable) trapping = true;
    layerTrappingOn[k] = layerTrapping[k].enable;
    // A placeholder that the scaling below leaves at zero; PlaceLayerProfile sets the real
    // thickness from the skin depth.
    layerThickness[k] = 0.0;
  } else {
    bool ions = false;
    result.Merge(s.GetBoolOptional(layer + ".EnableIons", ions, false));
    if (result.hasErrors) return result;
    if (ions) {
      result.Merge(ReadLayerIons(s, a, layer + ".", layer + ".CanInitial.Type", layer + ".CcatInitial.Type"));
      if (result.hasErrors) return result;
    }
    result.Merge(s.GetString(layer + ".Material", layerMaterial[k]));
    if (result.hasErrors) return result;
    result.Merge(
        s.ReadInterface(prefixP + "Electrical.Interface(" + std::to_string(a + 1) + ")", layerInterface[k]));
    if (result.hasErrors) return result;
    result.Merge(s.GetDoubleRecommended(layer + ".Thickness", layerThickness[k], 0.0, 30.0));
    if (result.hasErrors) return result;
    result.Merge(s.ReadBackgroundDoping(electrical + ".BackgroundDoping", layerDoping[k]));
    if (result.hasErrors) return result;
    result.Merge(s.ReadRecombination(electrical + ".Recombination", layerRecombination[k]));
    if (result.hasErrors) return result;
    if (layerRecombination[k].hasGeneralDefect) trapDynamics = true;
  }

  // The setting is in micrometres, so 0.2 becomes 2e-5 cm. PlaceLayerProfile runs later and
  // assigns the skin depth without scaling, hence depthUser is taken to be in cm.
  layerThickness[k] *= kCmPerMicrometre;
  // The conversion needs the layer's material and has to be done before PlaceLayerProfile, which
  // compares NA and ND.
  if (layerDoping[k].settingType == DopingSettings::kDopingTypeResistivity) {
    result.Merge(DopingFromResistivity(layerDoping[k], layerMaterial[k]));
    if (result.hasErrors) return result;
  }
  result.Merge(s.ReadProfile(layerDopingProfile[k], electrical + ".DopingProfile"));
  if (result.hasErrors) return result;
  result.Merge(s.ReadProfile(layerActiveProfile[k], electrical + ".ActiveProfile"));
  if (result.hasErrors) return result;
  result.Merge(ValidateProfileData(layerDopingProfile[k], prefixF + ": DopingProfile"));
  if (result.hasErrors) return result;
  result.Merge(ValidateProfileData(layerActiveProfile[k], prefixF + ": ActiveProfile"));
  if (result.hasErrors) return result;
  // Follows the validation, which therefore sees the positions as entered, in micrometres.
  layerDopingProfile[k].x = ScaleVector(std::move(layerDopingProfile[k].x), kCmPerMicrometre);
  layerActiveProfile[k].x = ScaleVector(std::move(layerActiveProfile[k].x), kCmPerMicrometre);
  // A negative value means no junction inside the layer; PlaceSkinNodes adds junction segments
  // only for positive ones.
  layerBeyondProfile[k] = -1.0;
  result.Merge(PlaceLayerProfile(s, a, skinIndex, nearSurface));
  return result;
}

// Decides the thickness of a near-surface layer and where the junction of any layer lies. The
// cases differ by whether there is a profile, whether it has the opposite type to the background,
// and whether the depth is automatic. Needs background doping in its final form and profile
// positions in cm.
ErrorClass DetailedMeshClass::PlaceLayerProfile(SettingsClass& s, int a, int skinIndex, bool nearSurface) {
  ErrorClass result;
  const std::size_t k = static_cast<std::size_t>(a);
  SkinFeatureSettings& skin = s.skinFeatures[static_cast<std::size_t>(skinIndex)];
  FeatureGeometry& geometry = skin.geometry;
  const bool autoDepth = geometry.depthType == FeatureGeometry::kAutoDepth;
  double& thickness = layerThickness[k];
  ProfileInput& total = layerDopingProfile[k];
  ProfileInput& active = layerActiveProfile[k];
  const std::string zeroDepth = "skin depth can not be 0 if it contains a detailed 'near-surface' type layer";

  if (total.polarity == ProfileInput::kOff) {
    if (active.polarity != ProfileInput::kOff) {
      result.AddError(
          "setting an active doping profile only is not supported; set a (total) doping profile an switch "
          "off "
          "incomplete ionization model instead");
      return result;
    }
    // An undoped standard layer is complete with the thickness from its own setting. A
    // near-surface layer has no profile to derive a depth from, so it needs a user-defined one.
    if (!nearSurface) return result;
    if (autoDepth) {
      result.AddError(
          "'auto' skin depth can currently not be used for undoped surfaces, define skin depth or use "
          "'standard' "
          "layer type");
      return result;
    }
    thickness = geometry.depthUser;
    if (thickness <= 0.0) result.AddError(zeroDepth);
    return result;
  }

  if (active.polarity == ProfileInput::kOff) {
    // AssignPhysics evaluates the active profile only, so a single given profile has to be copied
    // there; otherwise the layer would count as undoped.
    active = total;
    layerSeparateActive[k] = false;
  } else {
    layerSeparateActive[k] = true;
    // For separate profiles AssignPhysics interpolates the total one from samples, which an
    // analytic shape does not have.
    if (!IsTable(active) || !IsTable(total)) {
      result.AddError(
          "XY or file input must be used for a doping profile if both the active and total profile is given");
      return result;
    }
    if (active.polarity != total.polarity) {
      result.AddError("(total) doping profile and active profile must be of same doping type");
      return result;
    }
  }

  const DopingSettings& doping = layerDoping[k];
  // The depth is counted from the layer's outer face to where the profile meets the larger
  // background concentration. A negative result means that no depth was found.
  const double depth = ProfileDepth(active, std::max(doping.NA, doping.ND));
  // A junction needs a profile of the opposite type to the net background, such as an n-type
  // profile with NA = 1e16 and ND = 0. Equal NA and ND give none.
  const bool junction = (doping.NA > doping.ND && active.polarity == ProfileInput::kNType) ||
                        (doping.NA < doping.ND && active.polarity == ProfileInput::kPType);
  const std::string autoFailed =
      "automatic determination of doping profile depth for '" + skin.name +
      "' failed, check your DopingProfile inputs or give a user-defined skin depth";
  if (junction) {
    if (nearSurface) {
      if (autoDepth) {
        // A profile whose depth is unknown would give a skin thinner than its margin.
        if (depth < 0.0) {
          result.AddError(autoFailed);
          return result;
        }
        // The margin leaves room for nodes behind the junction: a depth of 3e-5 cm with a margin
        // of 1e-4 gives 1.3e-4. The result goes back into the settings as the skin's depth.
        thickness = depth + autoDepthMargin;
        geometry.depthUser = thickness;
      } else {
        thickness = geometry.depthUser;
        if (thickness <= 0.0) {
          result.AddError(zeroDepth);
          return result;
        }
      }
    }
    // Stored as the distance from the layer's inner face to the junction: thickness 5e-5 and depth
    // 3e-5 leave 2e-5. An unknown depth, or one beyond the layer, keeps the -1.
    if (depth > 0.0 && thickness > depth) layerBeyondProfile[k] = thickness - depth;
    return result;
  }

  // From here on the profile has the type of the background or there is no net background. Only
  // the first layer is checked for a profile deeper than itself.
  if (a != 0) return result;
  if (!nearSurface) {
    if (depth > thickness) {
      result.AddWarning("thickness of layer '" + layerName[k] +
                        "' is smaller than the junction depth derived from its doping profile");
    }
    return result;
  }
  if (autoDepth) {
    if (depth < 0.0) {
      result.AddError(autoFailed);
      return result;
    }
    // Without a junction half the margin behind the profile is enough; an unknown depth has to be
    // ruled out first, as it would make the layer too thin.
    thickness = depth + autoDepthMargin * 0.5;
    geometry.depthUser = thickness;
    return result;
  }
  thickness = geometry.depthUser;
  if (thickness <= 0.0) {
    result.AddError(zeroDepth);
    return result;
  }
  // Only a warning, because the mesh remains usable: the profile is cut off at the inner end.
  if (depth > thickness) {
    result.AddWarning(
        "skin depth is smaller than the depth of the doping profile, increase or use 'auto' skin-depth");
  }
  return result;
}

// Every layer is refined towards its faces: finest at the outer surface, at enabled interfaces
// and around the depth where its doping profile meets the background (the junction).
ErrorClass DetailedMeshClass::PlaceSkinNodes(double minWidth, double maxWidth, int resolution) {
  ErrorClass result;
  // The segments append to these vectors and layerLastNode stores indices into them, so they have
  // to start empty.
  nodePositions.clear();
  nodeWidths.clear();
  const double r = static_cast<double>(resolution);
  const std::size_t count = layerThickness.size();
  // Node width handed from the top of one layer to the bottom of the next, so that the widths on
  // both sides of a shared face match. It starts at the smallest width.
  double carried = minWidth;
  double x0 = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    const double t = layerThickness[j];
    const double x1 = x0 + t;
    const bool last = j + 1 == count;
    const double first = std::min(carried, t / r);
    // Limits the widest node to the layer's thickness over the resolution, and to that of the next
    // layer out. With resolution 10, a layer of 1e-4 cm below one of 2e-5 gets at most 2e-6
    // instead of 1e-5.
    double layerMax = std::min(maxWidth, t / r);
    if (!last) layerMax = std::min(layerMax, layerThickness[j + 1] / r);
    double top = 0.0;
    if (!last) {
      // An enabled interface above asks for a fine width at this face; without one the layer may
      // reach it at its coarsest width.
      top = layerInterface[j + 1].enable ? std::min(first, layerThickness[j + 1] / r) : layerMax;
    } else {
      // The last layer ends at the outer surface, where the smallest width applies unless the
      // layer itself is too thin for it.
      top = std::min(std::min(maxWidth, t / r), minWidth);
    }
    carried = top;
    const double p = layerBeyondProfile[j];
    // Width at the junction. A margin of 1e-4 cm and resolution 10 give 5e-6, unless the layer's
    // own limit is smaller.
    const double q = std::min(layerMax, autoDepthMargin / r / 2.0);
    const bool lowerInterface = layerInterface[j].enable;
    struct Segment {
      double start;
      double end;
      double firstWidth;
    };
    // At most four segments; the first width applies at each segment's start.
    std::array<Segment, 4> segments{};
    std::size_t segmentCount = 0;
    const auto add = [&segments, &segmentCount](double start, double end, double width) {
      segments[segmentCount++] = Segment{start, end, width};
    };
    if (p > 0.0) {
      // Middle between the junction and the outer face. With t = 5 and p = 2 the junction is at x0
      // + 2 and m at x0 + 3.5, so the widths grow from both sides and meet there.
      const double m = x1 - (t - p) / 2.0;
      if (lowerInterface) add(x0, x0 + p / 2.0, first);
      if (lowerInterface) {
        // Start lies above end here, so the fine width sits at the junction and grows downwards.
        // The segments are still listed from the inner to the outer end of the layer.
        add(x0 + p, x0 + p / 2.0, q);
      } else {
        add(x0 + p, x0, q);
      }
      add(x0 + p, m, q);
      add(x1, m, top);
    } else if (lowerInterface) {
      add(x0, (x0 + x1) / 2.0, first);
      add(x1, (x0 + x1) / 2.0, top);
    } else {
      // Nothing at the inner face needs refinement, so a single segment coarsens from the outer
      // face all the way down.
      add(x1, x0, top);
    }
    for (std::size_t i = 0; i < segmentCount; ++i) {
      const Segment& segment = segments[i];
      // Checked before the nodes are made and with those already placed included, so that a mesh
      // beyond the limit is reported without being built. The message names the layer concerned.
      result.Merge(CheckNodeCount(
          static_cast<double>(nodePositions.size()) +
              SegmentNodeEstimate(std::fabs(segment.end - segment.start), segment.firstWidth, layerMax),
          "the detailed mesh of layer '" + layerName[j] + "' (" + MicrometreText(t) + " um thick)",
          "reduce its thickness or choose a coarser mesh quality"));
      if (result.hasErrors) return result;
      result.Merge(MeshSegmentAxis(segment.start, segment.end, segment.firstWidth, layerMax, nodePositions,
                                   nodeWidths));
      if (result.hasErrors) return result;
    }
    // Index of the layer's outermost node. AssignPhysics finds the layer of a node from these
    // values, so they must be taken after all segments of the layer are placed.
    layerLastNode[j] = static_cast<int>(nodePositions.size()) - 1;
    x0 = x1;
  }
  return result;
}
