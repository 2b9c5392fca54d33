// The ohmic test-structure syntax: a contact-resistance test structure, two rows of square or
// circular contacts on a conductive front layer, solved with the ohmic model. The domain is one
// quarter of the structure: X = 0 lies in the middle of the gap between the rows, where the
// potential is half the applied voltage by anti-symmetry (a virtual contact at 0 V on the west
// side closes it), and Y = 0 cuts the row in half. Lengths are entered in micrometres and stored
// in cm.

#include <cmath>
#include <string>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "syntax/FeatureCounts.h"
#include "syntax/SyntaxFrame.h"

namespace {

constexpr double kCm = 1e-4;  // cm per micrometre
// The front skin is a sheet without a thickness of its own.
constexpr double kFrontSkinDepth = 1e-9;  // cm
// The virtual contact only pins the anti-symmetry plane; it must add no resistance.
constexpr double kVirtualContactResistivity = 1e-14;  // ohm cm2
// A resistor's resistance does not depend on the voltage: 1 V, as the generic "Resistance" type.
constexpr double kTestVoltage = 1.0;  // V

constexpr double kInsulatingResistivity = 1e7;  // ohm cm

const char* const kSyntaxName = "ohmic test structure: pair of contact rows";

// One row of the user mesh-quality table: the smallest steps, the divisor of the widths that
// gives the largest steps, the inflation and the resolution.
struct OhmicMeshRow {
  double dzmin;        // cm
  double dlateralMin;  // cm, along X and Y
  double divisor;
  double inflation;
  double resolution;
};
const OhmicMeshRow kMeshRows[] = {
    {6e-5, 1.5e-3, 10.0, 3.2, 5.0}, {3e-5, 5e-4, 15.0, 2.63, 8.0}, {1.5e-5, 1.5e-4, 23.0, 2.23, 12.0}};

ErrorClass ReadMicrometres(const SettingsClass& s, const std::string& key, double upper, double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, 0.0, upper);
  if (!status.hasErrors) out = value * kCm;
  return status;
}

// A full-area lumped sheet on `plane` with the sheet resistance of `rsheetKey`.
ErrorClass MakeSheet(const SettingsClass& s, SkinFeatureSettings& skin, const std::string& name, int plane,
                     const std::string& rsheetKey) {
  skin.name = name;
  skin.geometry.plane = plane;
  skin.geometry.shape = FeatureGeometry::kFull;
  skin.electricalModel = SkinFeatureSettings::kLumped;
  skin.lumped.rsheetEnable = true;
  return s.GetDoubleRecommended(rsheetKey, skin.lumped.rsheet, 0.0, 1e11);
}

}  // namespace

ErrorClass SettingsClass::TranslateOhmicTestStructureSyntax() {
  ErrorClass status;
  deviceType = SolverSettings::kOhmicDevice;
  bulkCarrierTransport = ElectricalModelSettings::kOhmic;
  solutionType = SolverSettings::kResistance;
  if (IsSet("Solver.SolutionType")) {
    std::string text;
    if (Failed(status, GetString("Solver.SolutionType", text))) return status;
    if (text != "meshing only") {
      status.AddError("invalid setting '" + text + "' for SolutionType in the '" + kSyntaxName + "' syntax");
      return status;
    }
    solutionType = SolverSettings::kMeshingOnly;
  }
  // The resistance is measured at a fixed terminal voltage; with a constructed settings object
  // the point would be 0 V and the resistance 0 / 0.
  operatingPointType = SolverSettings::kFixedVterm;
  fixedVterm = kTestVoltage;
  vocGuess = kTestVoltage;
  electricalEnabled = true;
  externalCircuit = false;
  illumination = false;
  luminescence = false;
  metalModelType = ElectricalModelSettings::kConstantPotential;
  // The structure is not read with the thermal group; the resistor's resistivity is given
  // directly, so only a defined temperature is needed.
  if (Failed(status, ReadThermalSettings())) return status;

  bool bulk = false;
  if (Failed(status, GetBool("bulk.include", bulk))) return status;
  dimensions = bulk ? 3 : 2;
  bool front = false;
  bool rear = false;
  if (bulk) {
    if (Failed(status, GetBool("front.conductive", front))) return status;
    if (Failed(status, GetBool("rear.conductive", rear))) return status;
  } else {
    if (Failed(status, GetBool("front.conductive", front))) return status;
    if (!front) {
      status.AddError("for 2D, front.conductive must be set to 1");
      return status;
    }
  }
  FeatureCounts counts;
  counts.skins = bulk ? (front ? 1 : 0) + (rear ? 1 : 0) : 1;
  counts.contacts = 2;
  counts.metals = 2;
  counts.pads = 0;
  if (Failed(status, AllocateSyntaxFeatures(*this, counts))) return status;
  NumberFeaturesFromZero(*this);
  if (front) {
    SkinFeatureSettings& skin = skinFeatures[0];
    if (Failed(status, MakeSheet(*this, skin, "front skin", FeatureGeometry::kFront, "front.Rsheet")))
      return status;
    skin.geometry.depthType = FeatureGeometry::kUserDepth;
    skin.geometry.depthUser = kFrontSkinDepth;
  }
  if (rear && Failed(status, MakeSheet(*this, skinFeatures.back(), "rear skin", FeatureGeometry::kRear,
                                       "rear.Rsheet")))
    return status;

  ContactFeatureSettings& contact = contactFeatures[1];
  MetalFeatureSettings& metal = metalFeatures[1];
  metal.name = "front metal";
  metal.polarity = MetalFeatureSettings::kNType;
  contact.name = "front contact";
  FeatureGeometry row;
  row.plane = FeatureGeometry::kFront;
  double size = 0.0;
  if (Failed(status, ReadMicrometres(*this, "contacts.size", 10000.0, size))) return status;
  row.sizeZ = row.sizeX = row.sizeY = size;
  if (Failed(status, GetDoubleRecommended("rhoc", contact.type.ohmicResistivity, 0.0, 1.0))) return status;
  std::string shape;
  if (Failed(status, GetString("contacts.shape", shape))) return status;
  if (shape == "square") {
    row.shape = FeatureGeometry::kRectangle;
  } else if (shape == "circle") {
    row.shape = FeatureGeometry::kCircle;
  } else {
    status.AddError("invalid setting '" + shape + "' for contacts.shape");
    return status;
  }
  double gap = 0.0;
  double toBoundary = 0.0;
  if (Failed(status, ReadMicrometres(*this, "gap", 10000.0, gap))) return status;
  const double halfGap = gap / 2.0;
  if (Failed(status, ReadMicrometres(*this, "distanceLineCenterToBoundary", 1e6, toBoundary))) return status;
  wx = toBoundary + halfGap;
  int number = 0;
  if (Failed(status, GetIntRecommended("contacts.number", number, 0, 100))) return status;
  // Without a contact no current flows and the resistance is 0 / 0.
  if (number < 1) {
    status.AddError("contacts.number must be at least 1");
    return status;
  }
  double pitch = 0.0;
  double lastToBoundary = 0.0;
  if (Failed(status, ReadMicrometres(*this, "contacts.pitch", 1e5, pitch))) return status;
  if (Failed(status, ReadMicrometres(*this, "distanceLastContactCenterToBoundary", 1e6, lastToBoundary)))
    return status;
  // The row is cut in half at Y = 0: its farthest centre lies (N - 1) p / 2 from there.
  const double halfRow = (number - 1) * 0.5 * pitch;
  wy = halfRow + lastToBoundary;
  if (!(wy > 0.0)) {
    status.AddError(
        "the half row length, (contacts.number - 1) x contacts.pitch / 2 + "
        "distanceLastContactCenterToBoundary, must be greater than zero");
    return status;
  }
  // The row starts at the centre farthest from Y = 0 and steps towards it; for odd N its last
  // contact sits on Y = 0, where the symmetry halves it.
  row.repetitionsX = row.repetitionsY = (number + 1) / 2;
  // Seen from above (two dimensions) the row runs along Z, so it repeats there as well; with
  // one shape along Z only the farthest contact would exist.
  row.repetitionsZ = row.repetitionsY;
  row.pitchY = row.pitchZ = -pitch;
  row.pitchX = 0.0;
  row.positionX = halfGap;
  row.positionY = row.positionZ = halfRow;

  if (bulk) {
    double resistivity = 0.0;
    if (Failed(status, GetDoubleRecommended("bulk.resistivity", resistivity, 0.0, 1e5))) return status;
    SetNumber("Bulk.Electrical.BackgroundDoping.Resistivity", resistivity);
    if (Failed(status, ReadMicrometres(*this, "bulk.width", 1e5, wz))) return status;
  } else {
    // Seen from above: the sheet and the row lie on the north side, Z takes the place of Y.
    row.plane = FeatureGeometry::kNorth;
    skinFeatures[0].geometry.plane = FeatureGeometry::kNorth;
    wz = wy;
    // No bulk: the plane under the sheet must carry no current, yet the ohmic mesh reads a
    // resistivity. The doping reader's largest recommended value makes it a sheet of 1e7 ohm/sq
    // across the unresolved centimetre.
    SetNumber("Bulk.Electrical.BackgroundDoping.Resistivity", kInsulatingResistivity);
  }
  contact.geometry = row;
  metal.geometry = row;

  ContactFeatureSettings& virtualContact = contactFeatures[0];
  virtualContact.name = "virtual contact for anti-symmetry";
  virtualContact.geometry.plane = FeatureGeometry::kWest;
  virtualContact.geometry.shape = FeatureGeometry::kFull;
  virtualContact.type.ohmicResistivity = kVirtualContactResistivity;
  MetalFeatureSettings& virtualMetal = metalFeatures[0];
  virtualMetal.name = "virtual metal for anti-symmetry (0V)";
  virtualMetal.geometry.plane = FeatureGeometry::kWest;
  virtualMetal.geometry.shape = FeatureGeometry::kFull;
  virtualMetal.polarity = MetalFeatureSettings::kPType;

  int quality = 0;
  if (Failed(status, GetIntInRange("meshquality", quality, 1, 3))) return status;
  const OhmicMeshRow& m = kMeshRows[quality - 1];
  bulkMeshQuality.quality = MeshQualitySettings::kUser;
  bulkMeshQuality.dzmin = m.dzmin;
  bulkMeshQuality.dxmin = bulkMeshQuality.dymin = m.dlateralMin;
  bulkMeshQuality.dzmax = wz / m.divisor;
  bulkMeshQuality.dxmax = wx / m.divisor;
  bulkMeshQuality.dymax = wy / m.divisor;
  bulkMeshQuality.inflation = m.inflation;
  bulkMeshQuality.resolution = m.resolution;
  if (!bulk) bulkMeshQuality.dzmin = bulkMeshQuality.dymin;
  // Like every syntax, the structure gets its material registry once the temperature is known:
  // the structure names no material, so the default silicon.
  status.Merge(ReadMaterials());
  return status;
}
