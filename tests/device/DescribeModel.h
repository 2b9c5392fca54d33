/*
 * Turns a filled settings object into one text whose lines keep a fixed order. DescribeModel
 * writes the device-wide lines first and then walks the skin, contact, metal and pad records. The
 * helpers in the describe_model namespace each append their part to a shared string stream or
 * return a formatted piece for it. Nothing is changed in the settings, and the order and spelling
 * of the labels are part of what tests compare. The functions are inline because several test
 * sources may include the header.
 */
#pragma once

// A readable dump of the model description that the syntax translation builds: the main members
// of the settings object and the key fields of every feature record, one "name: values" line
// each. Tests compare it with an expected description written out by hand, so that a change in
// any translated member shows as one differing line. Numbers are printed with nine significant
// digits, which hides the last-bit noise of unit conversions (180 um * 1e-4 = 0.018) but not a
// wrong factor.

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace describe_model {

// The longest result, such as -1.23456789e-308, takes 16 characters and fits the buffer with its
// terminator. One third prints as 0.333333333.
inline std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// The values 1, 0.5 and 200 give "[1 0.5 200]" and an empty list gives "[]", so a missing list
// still leaves a visible mark in its line.
inline std::string Nums(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : " ") + Num(values[i]);
  return out + "]";
}

// Same layout as Nums, but integers are printed in full instead of being cut to nine digits.
inline std::string Ids(const std::vector<std::int32_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i == 0 ? "" : " ") + std::to_string(ids[i]);
  return out + "]";
}

// The constant and both lists are printed whatever the type, so a value left in a member that the
// type does not use also shows up.
inline std::string Profile(const ProfileInput& p) {
  return "type=" + std::to_string(p.type) + " const=" + Num(p.constant) + " x=" + Nums(p.x) +
         " y=" + Nums(p.y);
}

// Sizes, positions, repetitions and pitches are all printed in the order z, x, y, as their labels
// say; an expected text must follow that order. Flags print as 0 or 1 because the stream is not
// set to boolalpha.
inline void Geometry(std::ostringstream& out, const FeatureGeometry& g) {
  out << "  geometry: plane=" << g.plane << " shape=" << g.shape << " inverse=" << g.inverse << " size(zxy)=("
      << Num(g.sizeZ) << " " << Num(g.sizeX) << " " << Num(g.sizeY) << ") position(zxy)=(" << Num(g.positionZ)
      << " " << Num(g.positionX) << " " << Num(g.positionY) << ") repetitions(zxy)=(" << g.repetitionsZ << " "
      << g.repetitionsX << " " << g.repetitionsY << ") pitch(zxy)=(" << Num(g.pitchZ) << " " << Num(g.pitchX)
      << " " << Num(g.pitchY) << ") depthType=" << g.depthType << " depthUser=" << Num(g.depthUser) << "\n";
}

inline void ContactType(std::ostringstream& out, const std::string& label, const ContactTypeSettings& t) {
  out << "  " << label << ": enable=" << t.enable << " type=" << t.type << " rho=" << Num(t.ohmicResistivity);
  // The tunnelling members are printed for this one type only. For the others the line ends after
  // rho, so expected texts need not list members that are beside the point there.
  if (t.type == ContactTypeSettings::kMisSimple) {
    out << " thickness=" << Num(t.tunnelThickness) << " schottky=" << Num(t.schottkyBarrier)
        << " barrier=" << Num(t.tunnelBarrier) << " mass=" << Num(t.effectiveMass)
        << " probability=" << Num(t.tunnellingProbability);
  }
  out << "\n";
}

inline void Recombination(std::ostringstream& out, const std::string& label,
                          const SurfaceRecombinationSettings& r) {
  // Of each spline only the number of points is printed, enough to tell whether one was built; the
  // values behind it are visible in the profile printed just before.
  out << "  " << label << ": model=" << r.modelType << " j0=" << Num(r.j0) << " j02=" << Num(r.j02)
      << " seff=" << Num(r.seff) << " j0Image=" << r.j0ImageEnable << " j0V=" << Profile(r.j0V)
      << " j0VSpline=" << r.j0VSpline.NPoints() << " seffDeltan=" << Profile(r.seffDeltan)
      << " seffDeltanSpline=" << r.seffDeltanSpline.NPoints() << "\n";
}

// One skin record takes several lines: the header with the index, the geometry, the lumped values,
// the edges, both recombination blocks, the contact resistivity and two profiles. The indented
// lines carry no index and belong to the header above them.
inline void Skin(std::ostringstream& out, std::size_t i, const SkinFeatureSettings& s) {
  const LumpedSkinElectricalSettings& l = s.lumped;
  out << "skin[" << i << "]: name='" << s.name << "' group=" << s.groupName
      << " electrical=" << s.electricalModel << " optical=" << s.opticalModel
      << " majoritySign=" << s.majoritySign << " multiscale=" << s.multiscaleModel
      << " addRsheet=" << s.addRsheetEnable << "/" << Num(s.addRsheet) << " groove=" << s.grooveEnable << "/"
      << s.grooveRecombToOppositeSide << "/" << Num(s.grooveDepth) << "\n";
  Geometry(out, s.geometry);
  out << "  lumped: conduction=" << l.conductionType << " rsheetEnable=" << l.rsheetEnable
      << " rsheet=" << Num(l.rsheet) << " image=" << l.rsheetImageEnable << " map=" << l.rsheetMapEnable
      << " rsheetFile='" << l.rsheetFile << "' rsheetGroup='" << l.rsheetGroup
      << "' rsheetPixel=" << Num(l.rsheetPixelSize) << " j0File='" << l.j0File << "' j0Group='" << l.j0Group
      << "' j0Pixel=" << Num(l.j0PixelSize) << " j0Image=" << l.j0ImageEnable << "\n";
  out << "  edges: east=" << Num(l.eastEdgeJ02) << " west=" << Num(l.westEdgeJ02)
      << " north=" << Num(l.northEdgeJ02) << " south=" << Num(l.southEdgeJ02)
      << " ideality=" << Num(l.edgeIdeality) << "\n";
  // The same helper writes both regions, so the label is all that tells their lines apart.
  Recombination(out, "contacted", l.contactedRecombination);
  Recombination(out, "nonContacted", l.nonContactedRecombination);
  ContactType(out, "vertical", l.verticalResistivity);
  out << "  etaColl: " << Profile(l.etaColl) << "\n";
  out << "  text: " << Profile(s.text) << " facetAngle=" << Num(s.facetAngle) << "\n";
}

// Metal and pad records share one type, so the caller passes the label; the first of each appears
// as "metal[0]" and "pad[0]".
inline void Metal(std::ostringstream& out, const std::string& label, std::size_t i,
                  const MetalFeatureSettings& m) {
  out << label << "[" << i << "]: name='" << m.name << "' polarity=" << m.polarity
      << " rsheet=" << Num(m.rsheet) << " map=" << m.rsheetMapEnable << " file='" << m.rsheetFile
      << "' group='" << m.rsheetGroup << "' contactRho=" << Num(m.contactResistivity)
      << " shading=" << Num(m.shadingFraction) << "\n";
  Geometry(out, m.geometry);
}

}  // namespace describe_model

inline std::string DescribeModel(const SettingsClass& s) {
  using namespace describe_model;
  std::ostringstream out;
  out << "syntax: " << s.syntax << "\n";
  out << "device: type=" << s.deviceType << " dimensions=" << s.dimensions << " wz=" << Num(s.wz)
      << " wx=" << Num(s.wx) << " wy=" << Num(s.wy) << " meshQuality=" << s.bulkMeshQuality.quality << "\n";
  out << "solver: solutionType=" << s.solutionType << " electrical=" << s.electricalEnabled
      << " illumination=" << s.illumination << " luminescence=" << s.luminescence
      << " externalCircuit=" << s.externalCircuit << " temperature=" << Num(s.temperature) << "\n";
  out << "electrical: metalModel=" << s.metalModelType << " bulkTransport=" << s.bulkCarrierTransport
      << " tunnelContact=" << s.tunnelContact << "\n";
  out << "optics: generationModel=" << s.opticalSettings.generationModelType
      << " front=" << s.opticalSettings.frontEnabled << " rear=" << s.opticalSettings.rearEnabled << "\n";
  out << "materials:";
  // Only the keys are listed, in the container's own iteration order.
  for (const auto& entry : s.materials) out << " " << entry.first;
  out << "\n";
  out << "multiscale: skin=" << s.multiscaleSkin << " quality=" << Num(s.multiScaleQuality) << "\n";
  out << "grooves: count=" << s.grooveCount << " depths=" << Nums(s.grooveDepths) << "\n";
  out << "j0: present=" << s.j0SkinPresent << " nieffType=" << s.skinJ0nieffType
      << " T=" << Num(s.skinJ0nieffT) << " const=" << Num(s.skinJ0nieffConst) << "\n";
  out << "probes: enabled=" << s.probesEnabled << " count=" << s.probes.size() << "\n";
  for (std::size_t i = 0; i < s.probes.size(); ++i) {
    const ProbeSettings& p = s.probes[i];
    out << "probe[" << i << "]: name='" << p.name << "' plane=" << p.plane << " x=" << Num(p.x)
        << " y=" << Num(p.y) << "\n";
  }
  // The id lists, the stored counts on the next line and the records below come from separate
  // members. Printing each of them makes a disagreement visible, for example a count of 2 with
  // only one record.
  out << "ids: skin=" << Ids(s.skinFeatureIds) << " contact=" << Ids(s.contactFeatureIds)
      << " metal=" << Ids(s.metalFeatureIds) << " pad=" << Ids(s.padFeatureIds) << "\n";
  out << "counts: skin=" << s.nSkinFeatures << " contact=" << s.nContactFeatures
      << " metal=" << s.nMetalFeatures << " pad=" << s.nPadFeatures << "\n";
  for (std::size_t i = 0; i < s.skinFeatures.size(); ++i) Skin(out, i, s.skinFeatures[i]);
  for (std::size_t i = 0; i < s.contactFeatures.size(); ++i) {
    const ContactFeatureSettings& c = s.contactFeatures[i];
    out << "contact[" << i << "]: name='" << c.name << "'\n";
    Geometry(out, c.geometry);
    ContactType(out, "type", c.type);
  }
  for (std::size_t i = 0; i < s.metalFeatures.size(); ++i) Metal(out, "metal", i, s.metalFeatures[i]);
  for (std::size_t i = 0; i < s.padFeatures.size(); ++i) Metal(out, "pad", i, s.padFeatures[i]);
  return out.str();
}
