// The features of the legacy cell syntax: one front contact and one rear contact per rear-contact
// position, a metal under every contact plus one shading metal, and the skins of the boundary
// definitions bound.nonconduct{1}, bound.nonconduct{2} and bound.conduct{n}. No pad is built.
// Lengths are entered in micrometres, widths as half widths, and stored in cm.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/LegacyCellValues.h"
#include "settings/SettingsClass.h"
#include "syntax/FeatureCounts.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;            // cm per micrometre
constexpr double kUnbounded = 1e10;     // cm, an extent no domain reaches
constexpr double kSkinSentinel = -1.0;  // contact resistivity taken from the skin under the contact

// Where one rear contact lies; its code is the position the user gave (1 to 4).
struct RearPosition {
  double code = 1.0;
  int shape = FeatureGeometry::kFull;
  double positionX = 0.0;
  double positionY = 0.0;
  double sizeX = kUnbounded;
  double sizeY = kUnbounded;
};

ErrorClass Invalid(const std::string& value, const std::string& key) {
  ErrorClass status;
  status.AddError("invalid setting '" + value + "' for " + key);
  return status;
}

// A half width in um, stored as the full width in cm.
ErrorClass ReadWidth(const SettingsClass& s, const std::string& key, double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, 1.0, 1000.0);
  if (!status.hasErrors) out = value * 2.0 * kCm;
  return status;
}

// "full" 2, "line" and "rectangle" 1, "circle" 0, any value in one dimension 2; another text is
// refused, since the geometry it would leave has no meaning.
ErrorClass ShapeCode(const std::string& text, const std::string& key, int dimensions, int& code) {
  if (dimensions == 1 || text == "full") {
    code = FeatureGeometry::kFull;
  } else if (text == "line" || text == "rectangle") {
    code = FeatureGeometry::kRectangle;
  } else if (text == "circle") {
    code = FeatureGeometry::kCircle;
  } else {
    return Invalid(text, key);
  }
  return ErrorClass();
}

std::string CodeText(double code) {
  char text[32];
  std::snprintf(text, sizeof text, "%f", code);
  return text;
}

// The rear-contact positions.
ErrorClass ReadRearPositions(const SettingsClass& s, const LegacyCellValues& c, std::string& shapeText,
                             std::vector<RearPosition>& positions) {
  ErrorClass status;
  const std::string shapeKey = "geom.rearcont.shape";
  if (Failed(status, s.GetString(shapeKey, shapeText))) return status;
  int shape = 0;
  if (Failed(status, ShapeCode(shapeText, shapeKey, c.dimensions, shape))) return status;
  positions.clear();
  if (shapeText == "full") {
    positions.push_back(RearPosition{});
    return status;
  }
  std::vector<double> codes;
  if (Failed(status, s.GetVector("geom.rearcont.position", codes))) return status;
  if (c.dimensions == 1) codes = {1.0};
  const bool line = shapeText == "line";
  const bool rectangle = shapeText == "rectangle";
  const bool threeD = c.dimensions == 3;
  double wx = 0.0;
  double wy = 0.0;
  for (const double code : codes) {
    // Two dimensions have no positions along Y to offer.
    if (c.dimensions == 2 && code > 2.0) continue;
    if (code != 1.0 && code != 2.0 && code != 3.0 && code != 4.0) {
      status.AddError("invalid setting '" + CodeText(code) +
                      "' in geom.rearcont.position: a position code is 1, 2, 3 or 4");
      return status;
    }
    if (Failed(status, ReadWidth(s, "geom.rearcont.wx", wx))) return status;
    if (threeD && rectangle && Failed(status, ReadWidth(s, "geom.rearcont.wy", wy))) return status;
    // Across a line its width; along it unbounded; a rectangle its own length; otherwise square.
    const double along = line ? kUnbounded : (rectangle ? wy : wx);
    RearPosition p;
    p.code = code;
    p.shape = shape;
    p.sizeX = wx;
    if (code == 1.0) {
      p.sizeY = threeD ? along : wx;
    } else if (code == 2.0 && !threeD) {
      p.positionX = c.rearHalfPitch;
      p.sizeY = kUnbounded;
    } else if (code == 2.0) {
      p.positionY = c.rearHalfPitch;
      p.sizeX = line ? kUnbounded : wx;
      p.sizeY = line ? wx : along;
    } else if (code == 3.0) {
      p.positionX = c.rearHalfPitch;
      p.positionY = c.wy;
      p.sizeY = along;
    } else {
      p.positionY = c.wy;
      p.sizeX = line ? kUnbounded : wx;
      p.sizeY = line ? wx : along;
    }
    positions.push_back(p);
  }
  // Without a rear contact the cell has no rear terminal, and a rear-lit shading metal no polarity.
  if (positions.empty()) {
    status.AddError(
        "invalid setting for geom.rearcont.position: no rear-contact position remains (codes 1 "
        "and 2 in two dimensions, 1 to 4 in three)");
  }
  return status;
}

// The front contact's shape and sizes.
ErrorClass ReadFrontContact(const SettingsClass& s, const LegacyCellValues& c, FeatureGeometry& g) {
  ErrorClass status;
  std::string text;
  const std::string key = "geom.frontcont.shape";
  if (Failed(status, s.GetString(key, text))) return status;
  if (Failed(status, ShapeCode(text, key, c.dimensions, g.shape))) return status;
  if (text == "full") {
    g.sizeX = g.sizeY = kUnbounded;
    return status;
  }
  if (Failed(status, ReadWidth(s, "geom.frontcont.wx", g.sizeX))) return status;
  if (text == "line") {
    g.sizeY = kUnbounded;
  } else if (g.shape == FeatureGeometry::kRectangle && c.dimensions == 3) {
    status.Merge(ReadWidth(s, "geom.frontcont.wy", g.sizeY));
  } else {
    g.sizeY = g.sizeX;
  }
  return status;
}

void Place(FeatureGeometry& g, const RearPosition& p) {
  g.shape = p.shape;
  g.positionX = p.positionX;
  g.positionY = p.positionY;
  g.sizeX = p.sizeX;
  g.sizeY = p.sizeY;
}

// Repetitions and pitch of a front or rear pattern across the unit cell.
void Repeat(FeatureGeometry& g, const LegacyCellValues& c, bool front) {
  g.plane = front ? FeatureGeometry::kFront : FeatureGeometry::kRear;
  g.repetitionsX = front ? c.frontCount : c.rearCount;
  g.pitchX = 2.0 * (front ? c.frontHalfPitch : c.rearHalfPitch);
  g.pitchY = 0.0;
}

// The recombination of one skin; `sMax` bounds the contacted Seff.
ErrorClass ReadRecombination(SettingsClass& s, const std::string& b, double sMax, SkinFeatureSettings& skin) {
  ErrorClass status;
  LumpedSkinElectricalSettings& l = skin.lumped;
  const auto part = [&](const std::string& kind, double seffMax, SurfaceRecombinationSettings& r) {
    ErrorClass partStatus;
    std::string model;
    if (Failed(partStatus, s.GetString(b + kind + ".rec", model))) return partStatus;
    if (model == "J0") {
      r.modelType = SurfaceRecombinationSettings::kJ0;
      s.j0SkinPresent = true;
      if (Failed(partStatus, s.ReadSkinJ0(b + kind + ".J0", r.j0, 1e-10))) return partStatus;
      partStatus.Merge(s.GetDoubleRecommendedOptional(b + kind + ".J02", r.j02, 0.0, 1e-6, 0.0));
    } else if (model == "S") {
      r.modelType = SurfaceRecombinationSettings::kSeff;
      partStatus.Merge(s.GetDoubleRecommended(b + kind + ".S", r.seff, 0.0, seffMax));
    } else {
      partStatus.Merge(Invalid(model, b + kind + ".rec"));
    }
    return partStatus;
  };
  if (s.IsSet(b + "noncont.rec") && Failed(status, part("noncont", 1e7, l.nonContactedRecombination)))
    return status;
  if (!s.IsSet(b + "cont.rec")) return status;
  if (Failed(status, s.GetDoubleRecommended(b + "cont.rc", l.contactResistivity, 0.0, 0.1))) return status;
  status.Merge(part("cont", sMax, l.contactedRecombination));
  return status;
}

// The lumped optics and the luminescence values of one skin, feature number `id`. The values
// are its internal reflectances, as the lumped luminescence optics read them from the skin's
// generic keys: 1 the average and 2 the specular reflectance of the detection side, and on the
// opposite side 1 and 2 its reflectance and 3 its Lambertian fraction (4 to 6 repeat them).
void SetOptics(SettingsClass& s, const LegacyCellValues& c, std::int32_t id, SkinFeatureSettings& skin) {
  if (!c.textZ && !c.luminescence) return;
  skin.opticalModel = SkinFeatureSettings::kLumpedOptics;
  skin.facetAngle = c.generationFacetAngle;
  skin.text = s.legacyTransmission;
  if (!c.luminescence) return;
  auto& v = skin.luminescenceValues;
  if (skin.geometry.plane == c.detectionSide) {
    v[0] = v[3] = c.detectionReflectance1;
    v[1] = v[4] = c.detectionReflectance2;
  } else {
    v[0] = v[1] = v[3] = v[4] = c.oppositeReflectance;
    v[2] = v[5] = c.lambertianFactor;
  }
  const std::string internal = "SkinFeature(" + std::to_string(id) + ").Lumped.Optical.Internal.";
  const char* const names[] = {"AverageReflectance", "SpecularReflectance", "LambertianFraction"};
  for (std::size_t k = 0; k < 3; ++k) {
    if (v[k] != SkinFeatureSettings::kLuminescenceValueNotGiven) s.SetNumber(internal + names[k], v[k]);
  }
}

struct Builder {
  SettingsClass& s;
  const LegacyCellValues& c;
  const std::vector<RearPosition>& positions;
  const FeatureGeometry& frontContact;
  int nextSkin = 0;
};

SkinFeatureSettings& NextSkin(Builder& b) { return b.s.skinFeatures[static_cast<std::size_t>(b.nextSkin++)]; }

// A non-conducting skin over one whole side.
ErrorClass BuildNonConducting(Builder& b, int i) {
  ErrorClass status;
  const std::string group = "bound.nonconduct{" + std::to_string(i) + "}";
  const std::int32_t id = b.s.skinFeatureIds[static_cast<std::size_t>(b.nextSkin)];
  SkinFeatureSettings& skin = NextSkin(b);
  skin.name = group;
  std::string location;
  if (Failed(status, b.s.GetString(group + ".location", location))) return status;
  if (location != "front" && location != "rear") {
    status.AddError("invalid setting for " + group + ".location");
    return status;
  }
  skin.geometry.plane = location == "front" ? FeatureGeometry::kFront : FeatureGeometry::kRear;
  skin.geometry.shape = FeatureGeometry::kFull;
  skin.geometry.depthType = FeatureGeometry::kAutoDepth;
  skin.geometry.depthUser = 0.0;
  skin.electricalModel = SkinFeatureSettings::kLumped;
  skin.lumped.rsheetEnable = false;
  skin.lumped.conductionType = LumpedSkinElectricalSettings::kNoSheetConduction;
  skin.lumped.etaColl = LumpedSkinElectricalSettings::UnitCollectionEfficiency();
  skin.majoritySign = 0;
  SetOptics(b.s, b.c, id, skin);
  status.Merge(ReadRecombination(b.s, group + ".", 1e7, skin));
  return status;
}

// One conducting skin of boundary `group`, on the front or at rear position `rear`.
ErrorClass BuildConducting(Builder& b, const std::string& group, const RearPosition* rear) {
  ErrorClass status;
  SettingsClass& s = b.s;
  const std::string k = group + ".";
  const bool front = rear == nullptr;
  const std::int32_t id = b.s.skinFeatureIds[static_cast<std::size_t>(b.nextSkin)];
  SkinFeatureSettings& skin = NextSkin(b);
  skin.name = group;
  FeatureGeometry& g = skin.geometry;
  LumpedSkinElectricalSettings& l = skin.lumped;
  if (s.IsSet(k + "colleff")) {
    std::string kind;
    if (Failed(status, s.GetString(k + "colleff", kind))) return status;
    if (kind == "fixed") {
      double value = 0.0;
      if (Failed(status, s.GetDoubleInRange(k + "colleff_value", value, 0.0, 1.0))) return status;
      l.etaColl = LegacyConstant(value);
    } else if (kind == "ext_file") {
      if (b.c.definedGeneration) {
        status.AddError(
            "a spectrally variable collection efficiency only works with 1D_model generation type");
        return status;
      }
      // The skin's generic collection-efficiency profile, under which the input data turn its
      // wavelengths into absorption coefficients.
      const std::string prefix = "SkinFeature(" + std::to_string(id) + ").Lumped.Electrical.EtaColl";
      if (Failed(status, LegacyFileProfile(s, k + "colleff_filename", prefix))) return status;
      // The syntax has no key for it: the file is over wavelength (nm), the X of the record's
      // default, as the transmission file is.
      s.SetText(prefix + ".XType", "wavelength");
      if (Failed(status, s.ReadProfile(l.etaColl, prefix))) return status;
    } else {
      return Invalid(kind, k + "colleff");
    }
    double depth = 0.0;
    if (Failed(status, s.GetDoubleRecommended(k + "jctdepth", depth, 0.0, 5.0))) return status;
    g.depthType = FeatureGeometry::kUserDepth;
    g.depthUser = depth * kCm;
  } else {
    l.etaColl = LumpedSkinElectricalSettings::UnitCollectionEfficiency();
    g.depthType = FeatureGeometry::kAutoDepth;
  }
  Repeat(g, b.c, front);
  std::string shape;
  if (Failed(status, s.GetString(k + "shape", shape))) return status;
  if (b.c.dimensions == 1 || shape == "full") {
    g.shape = FeatureGeometry::kFull;
  } else if (shape == "contact") {
    if (front) {
      g.shape = b.frontContact.shape;
      g.sizeX = b.frontContact.sizeX;
      g.sizeY = b.frontContact.sizeY;
      g.positionX = g.positionY = 0.0;
    } else {
      Place(g, *rear);
    }
  } else if (shape == "line" || shape == "circle" || shape == "rectangle") {
    g.shape = shape == "circle" ? FeatureGeometry::kCircle : FeatureGeometry::kRectangle;
    if (Failed(status, ReadWidth(s, k + "wx", g.sizeX))) return status;
    g.sizeY = kUnbounded;
    if (shape == "circle") g.sizeY = g.sizeX;
    if (shape == "rectangle" && b.c.dimensions == 3 && Failed(status, ReadWidth(s, k + "wy", g.sizeY)))
      return status;
    g.positionX = front ? 0.0 : rear->positionX;
    g.positionY = front ? 0.0 : rear->positionY;
  } else {
    // The skin would keep an empty default shape and cover nothing.
    return Invalid(shape, k + "shape");
  }
  skin.electricalModel = SkinFeatureSettings::kLumped;
  l.rsheetEnable = true;
  // The front skin is the emitter, of the type opposite to the bulk; the rear one a surface field.
  const bool nType = front == b.c.bulkPType;
  l.conductionType = nType ? LumpedSkinElectricalSettings::kNType : LumpedSkinElectricalSettings::kPType;
  skin.majoritySign = nType ? 1 : -1;
  if (Failed(status, s.GetDoubleRecommended(k + "Rsheet", l.rsheet, 0.0, front ? 1e10 : 10000.0)))
    return status;
  if (Failed(status, ReadRecombination(s, k, front ? 1e7 : 1e6, skin))) return status;
  SetOptics(s, b.c, id, skin);
  return status;
}

std::string Conduct(int n) { return "bound.conduct{" + std::to_string(n) + "}"; }

// The conducting boundaries n = 1, 2, ... while their location key is in the map, without
// those of shape "none" (the scan goes on past them); `front` for a front location, any other
// location is the rear.
struct Boundary {
  int n = 0;
  bool front = false;
};

ErrorClass ConductingBoundaries(const SettingsClass& s, std::vector<Boundary>& boundaries) {
  ErrorClass status;
  boundaries.clear();
  for (int n = 1; s.IsSet(Conduct(n) + ".location"); ++n) {
    std::string shape;
    std::string location;
    if (Failed(status, s.GetString(Conduct(n) + ".shape", shape))) return status;
    if (shape == "none") continue;
    if (Failed(status, s.GetString(Conduct(n) + ".location", location))) return status;
    boundaries.push_back({n, location == "front"});
  }
  return status;
}

// One skin per front boundary, one per rear position for every other, and one per
// non-conducting boundary.
int CountSkins(const SettingsClass& s, const std::vector<Boundary>& boundaries, int rearPositions) {
  int count = 0;
  for (const Boundary& b : boundaries) count += b.front ? 1 : rearPositions;
  for (const char* key : {"bound.nonconduct{1}.location", "bound.nonconduct{2}.location"})
    count += s.IsSet(key) ? 1 : 0;
  return count;
}

}  // namespace

ErrorClass BuildLegacyFeatures(SettingsClass& s, const LegacyCellValues& c) {
  ErrorClass status;
  std::string rearShape;
  std::vector<RearPosition> positions;
  if (Failed(status, ReadRearPositions(s, c, rearShape, positions))) return status;
  FeatureGeometry front;
  if (Failed(status, ReadFrontContact(s, c, front))) return status;
  const int d = static_cast<int>(positions.size());
  FeatureCounts counts;
  std::vector<Boundary> boundaries;
  if (Failed(status, ConductingBoundaries(s, boundaries))) return status;
  counts.skins = CountSkins(s, boundaries, d);
  counts.contacts = d + 1;
  counts.metals = d + 2;
  counts.pads = -1;
  s.j0SkinPresent = false;
  if (Failed(status, AllocateSyntaxFeatures(s, counts))) return status;
  NumberFeaturesFromZero(s);

  // Contacts and their metals: the front metal is of the type opposite to the bulk, the rear
  // metals of the bulk's type.
  const int frontPolarity = c.bulkPType ? MetalFeatureSettings::kNType : MetalFeatureSettings::kPType;
  const int rearPolarity = c.bulkPType ? MetalFeatureSettings::kPType : MetalFeatureSettings::kNType;
  ContactFeatureSettings& frontContact = s.contactFeatures[0];
  frontContact.name = "front contact";
  FeatureGeometry& fg = frontContact.geometry;
  fg = front;
  fg.positionX = fg.positionY = 0.0;
  Repeat(fg, c, true);
  frontContact.type.ohmicResistivity = kSkinSentinel;
  MetalFeatureSettings& frontMetal = s.metalFeatures[0];
  frontMetal.name = "front metal (for contact)";
  frontMetal.geometry = fg;
  frontMetal.shadingFraction = 0.0;
  frontMetal.polarity = frontPolarity;
  for (int k = 1; k <= d; ++k) {
    const RearPosition& p = positions[static_cast<std::size_t>(k - 1)];
    ContactFeatureSettings& contact = s.contactFeatures[static_cast<std::size_t>(k)];
    contact.name = "rear contact " + CodeText(p.code);
    Repeat(contact.geometry, c, false);
    Place(contact.geometry, p);
    contact.type.ohmicResistivity = kSkinSentinel;
    MetalFeatureSettings& metal = s.metalFeatures[static_cast<std::size_t>(k)];
    metal.name = "rear metal " + CodeText(p.code);
    metal.geometry = contact.geometry;
    metal.polarity = rearPolarity;
  }
  MetalFeatureSettings& shading = s.metalFeatures[static_cast<std::size_t>(d + 1)];
  shading.name = "metal (for shading)";
  FeatureGeometry& sg = shading.geometry;
  Repeat(sg, c, c.frontIllumination);
  sg.shape = FeatureGeometry::kRectangle;
  sg.positionY = 0.0;
  shading.contactResistivity = -1.0;
  shading.shadingFraction = 1.0;
  shading.polarity = c.frontIllumination ? frontPolarity : rearPolarity;
  double width = 0.0;
  if (Failed(status, s.GetDoubleRecommended("generation.shading_width", width, 0.0, 1000.0))) return status;
  sg.sizeX = width * 2.0 * kCm;
  // Up to two dimensions the shading line runs along the unresolved axis.
  sg.sizeY = c.dimensions == 3 ? 2.0 * c.wy : 1.0;
  std::string side;
  if (Failed(status, s.GetStringOptional("generation.shading_side", side, "left"))) return status;
  if (side == "right") {
    sg.positionX = c.frontIllumination ? c.frontHalfPitch : c.rearHalfPitch;
  } else if (side == "left") {
    sg.positionX = 0.0;
  } else {
    return Invalid(side, "generation.shading_side");
  }

  Builder b{s, c, positions, fg};
  for (int i = 1; i <= 2; ++i) {
    if (s.IsSet("bound.nonconduct{" + std::to_string(i) + "}.location") &&
        Failed(status, BuildNonConducting(b, i)))
      return status;
  }
  for (const Boundary& boundary : boundaries) {
    if (boundary.front) {
      if (Failed(status, BuildConducting(b, Conduct(boundary.n), nullptr))) return status;
      continue;
    }
    for (const RearPosition& p : positions) {
      if (Failed(status, BuildConducting(b, Conduct(boundary.n), &p))) return status;
    }
  }
  if (b.nextSkin != s.nSkinFeatures)
    status.AddError("internal: the legacy cell built other skins than it counted");
  return status;
}
