// The optical inputs of a solver brought onto its wavelength grid: the bulk's absorption
// coefficient and refractive index at the device temperature, the skin features' external
// transmission, collection efficiency and internal reflectances, the path-length enhancement Z of
// every surface combination, and the lumped internal-reflection model that the local-lumped Z and
// the luminescence escape share.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/MeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"

namespace {

using optics::kAlphaFloor;
using optics::kCmPerNanometre;
using optics::kElementaryCharge;
using optics::kPi;
using optics::kPlanckTimesLightSpeed;

// Reference temperatures of the two temperature laws, K.
constexpr double kAlphaReferenceT = 295.0;
// At its own reference temperature each law gives a factor of exactly 1, so the bulk tables are
// taken as data at 295 K for alpha and at 300 K for the index.
constexpr double kIndexReferenceT = 300.0;
// Above this alpha W the light never returns from the far surface.
constexpr double kOpaqueAlphaW = 10.0;

// The settings group of a skin feature without its final point, such as "SkinFeature(2)".
std::string SkinGroup(const SettingsClass& s, int skinFeature) {
  std::string group = s.skinFeatures[static_cast<std::size_t>(skinFeature)].groupName;
  // The emptiness test comes first because back() on an empty string is undefined. A name that was
  // only a point becomes empty here and then falls through to the name built from the id.
  if (!group.empty() && group.back() == '.') group.pop_back();
  if (group.empty() && static_cast<std::size_t>(skinFeature) < s.skinFeatureIds.size())
    group = "SkinFeature(" + std::to_string(s.skinFeatureIds[static_cast<std::size_t>(skinFeature)]) + ")";
  return group;
}

// The value of a profile at `x` by linear interpolation with linear extrapolation; a constant
// profile is its constant.
ErrorClass LinearProfileValue(const ProfileInput& profile, double x, double& out) {
  if (profile.type == ProfileInput::kConst) {
    out = profile.constant;
    return ErrorClass();
  }
  SplineClass scratch;
  return InterpolateLinearAt(scratch, profile.x, profile.y, x, out);
}

// The comparison is negated so that a NaN counts as not positive. An empty list passes.
bool AllPositive(const std::vector<double>& values) {
  for (const double value : values) {
    if (!(value > 0.0)) return false;
  }
  return true;
}

}  // namespace

// Each temperature coefficient is tabulated over the wavelengths of the quantity it belongs to:
// CTalpha over those of alpha, CTn over those of n. AlphaAt and IndexAt read these four tables, so
// this must succeed before either is called.
ErrorClass OpticalSolverClass::BuildBulkTables(const SettingsClass& s) {
  const NkTable& nk = s.opticalSettings.bulkNk;
  ErrorClass status;
  status.Merge(alphaTable_.Construct(nk.alphaLambda, nk.alpha));
  if (status.hasErrors) return status;
  status.Merge(indexTable_.Construct(nk.nLambda, nk.n));
  if (status.hasErrors) return status;
  status.Merge(alphaCoefficientTable_.Construct(nk.alphaLambda, nk.CTalpha));
  if (status.hasErrors) return status;
  status.Merge(indexCoefficientTable_.Construct(nk.nLambda, nk.CTn));
  return status;
}

// The law is alpha(T) = alpha(295 K) * (T / 295)^(295 * C). Its logarithmic slope at 295 K is C,
// so C acts as a relative change per kelvin there. With C = 0.005 and T = 300 K the exponent is
// 1.475 and the factor about 1.025. It reads the member temperature, which SetOpticalProperties
// sets beforehand.
double OpticalSolverClass::AlphaAt(double lambda) const {
  return alphaTable_.EvaluateLinear(lambda) *
         std::pow(temperature / kAlphaReferenceT,
                  kAlphaReferenceT * alphaCoefficientTable_.EvaluateLinear(lambda));
}

double OpticalSolverClass::IndexAt(double lambda) const {
  return indexTable_.EvaluateLinear(lambda) *
         std::pow(temperature / kIndexReferenceT,
                  kIndexReferenceT * indexCoefficientTable_.EvaluateLinear(lambda));
}

// Temperature is stored before any table is evaluated, and the bulk tables are built before either
// mode uses them. The scale and the temperature are also updated in the generation models that
// need nothing else from here.
ErrorClass OpticalSolverClass::SetOpticalProperties(MeshClass& mesh) {
  ErrorClass status;
  if (!created) {
    status.AddError("internal: setting the optical properties of an optical solver that is not created");
    return status;
  }
  const SettingsClass& s = *mesh.settings;
  generationScale = s.opticalSettings.scaleGeneration;
  temperature = s.temperature;
  if (mode == kGenerationMode && modelType != OpticalSettings::kTextZ) return status;
  status.Merge(BuildBulkTables(s));
  if (status.hasErrors) return status;
  if (mode == kLuminescenceMode) {
    status.Merge(SetLuminescenceProperties(mesh));
    return status;
  }
  // The front goes first and the order matters: its pass also reads the collection efficiencies of
  // both sides. With local-lumped Z each pass rewrites the reflectances in the surface records of
  // both sides, which is harmless because the splines of the earlier side are already built from
  // them.
  for (const int side : {kFrontSide, kRearSide}) {
    if (!(side == kFrontSide ? front : rear).enabled) continue;
    status.Merge(SetSideProperties(mesh, side));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass OpticalSolverClass::SetSideProperties(MeshClass& mesh, int side) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  const NkTable& nk = o.bulkNk;
  IlluminationSide& record = side == kFrontSide ? front : rear;
  const ProfileInput& spectrum = side == kFrontSide ? o.frontSpectrum : o.rearSpectrum;
  // The monochromatic and QE branches below write element 0 directly, so an empty grid has to be
  // refused first.
  if (record.wavelengthCount < 1 || record.wavelength.empty()) {
    status.AddError("internal: optical solver side used before it was created");
    return status;
  }

  // A monochromatic side takes its one wavelength and flux from the first entry of the profile.
  // Its power density is the flux times the photon energy hc / lambda, with lambda brought from nm
  // to cm.
  if (spectrum.type == ProfileInput::kMonochromatic && !isQE) {
    if (spectrum.x.empty() || spectrum.y.empty()) {
      status.AddError(
          std::string(side == kFrontSide ? "Optical.FrontIllumination" : "Optical.RearIllumination") +
          ".Spectrum: a monochromatic spectrum needs its wavelength and photon flux");
      return status;
    }
    record.wavelength[0] = spectrum.x[0];
    record.photonFlux[0] = spectrum.y[0];
    record.powerDensity =
        record.photonFlux[0] * kPlanckTimesLightSpeed / (record.wavelength[0] * kCmPerNanometre);
  }
  if (isQE) {
    qeTargetJgen = s.qeJgenMonochromatic;
    record.wavelength[0] = qeWavelength;
    // Both sides move to the QE wavelength, but only the probed side carries light. Its unit
    // photon flux makes the results count per incident photon, and its power density is then the
    // energy of one photon.
    if (side == qeSide) {
      record.photonFlux[0] = 1.0;
      record.powerDensity = kPlanckTimesLightSpeed / (qeWavelength * kCmPerNanometre);
    } else {
      record.photonFlux[0] = 0.0;
      record.powerDensity = 0.0;
    }
  }
  // Reset on each call, since the record outlives it and the loop below accumulates the current.
  // lastBelow900 is an index and stays 0 if no wavelength is below 900 nm; significantCount is a
  // count and stays at the full grid if no wavelength absorbs noticeably.
  record.lastBelow900 = 0;
  record.significantCount = record.wavelengthCount;
  record.incidentCurrent = 0.0;

  // Every wavelength of the side must lie inside both bulk tables.
  bool outOfRange = nk.alphaLambda.empty() || nk.nLambda.empty();
  if (!outOfRange) {
    // The usable range is the overlap of the two tables: the later start and the earlier end.
    // Tables over 250 to 1450 nm and 300 to 1200 nm leave 300 to 1200 nm, ends included. Minima
    // and maxima are searched for, so the order of the points does not matter.
    const double lower = std::max(*std::min_element(nk.alphaLambda.begin(), nk.alphaLambda.end()),
                                  *std::min_element(nk.nLambda.begin(), nk.nLambda.end()));
    const double upper = std::min(*std::max_element(nk.alphaLambda.begin(), nk.alphaLambda.end()),
                                  *std::max_element(nk.nLambda.begin(), nk.nLambda.end()));
    const auto range = std::minmax_element(record.wavelength.begin(), record.wavelength.end());
    outOfRange = *range.first < lower || *range.second > upper;
  }
  if (outOfRange) {
    status.AddError(std::string(side == kFrontSide ? "front" : "rear") +
                    " illumination spectrum used for optical modeling exceeds wavelength range for bulk n&k "
                    "properties");
  }

  const double inner = mesh.innerWx;
  for (int i = 0; i < record.wavelengthCount; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const double lambda = record.wavelength[k];
    record.alpha[k] = AlphaAt(lambda);
    record.alphaReference[k] = alphaTable_.EvaluateLinear(lambda);
    record.refractiveIndex[k] = IndexAt(lambda);
    // The extinction coefficient is k = alpha lambda / (4 pi) with lambda in cm: alpha = 64 per cm
    // at 1000 nm gives about 5.1e-4. It uses alpha at the device temperature, whereas
    // alphaReference keeps the uncorrected table value.
    record.extinction[k] = lambda * kCmPerNanometre * 0.25 / kPi * record.alpha[k];
    if (lambda < 900.0) record.lastBelow900 = i;
    // The count reaches to the last wavelength with alpha W above 0.001, while the current adds
    // only the wavelengths that pass the test. For alpha W of 0.01, 0.0005 and 0.002 the count is
    // 3, but the current holds the first and third flux only.
    if (record.alpha[k] * inner > 0.001) {
      record.significantCount = i + 1;
      record.incidentCurrent += kElementaryCharge * record.photonFlux[k];
    }
  }

  // A side outside the tables still gets its Text data before the range error ends the operation.
  status.Merge(ReadUserOpticalCurve("Text", mesh, side));
  if (status.hasErrors) return status;
  // The collection efficiencies do not depend on which side is lit, so both sides are read once:
  // in the front pass, or in the rear pass if the front is disabled.
  if (side == kFrontSide || !front.enabled) {
    status.Merge(ReadUserOpticalCurve("colleff", mesh, kFrontSide));
    if (status.hasErrors) return status;
    status.Merge(ReadUserOpticalCurve("colleff", mesh, kRearSide));
    if (status.hasErrors) return status;
  }
  // This has to come last. Every call of ReadUserOpticalCurve zeroes the average record of its
  // side, so a later Text or colleff read would wipe the averages, and the local-lumped Z also
  // needs the facet angle stored by the Text read.
  status.Merge(ReadUserZ(mesh, side));
  return status;
}

ErrorClass OpticalSolverClass::SetLuminescenceProperties(MeshClass& mesh) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const NkTable& nk = s.opticalSettings.bulkNk;
  const LuminescenceSettings& l = s.opticalSettings.luminescenceSettings;
  // The three lists are filled by push_back in step with lumiWavelength, so entries left from an
  // earlier call would shift them against it.
  lumiAlpha.clear();
  lumiIndex.clear();
  lumiDetection.clear();
  const auto [alphaLow, alphaHigh] = std::minmax_element(nk.alphaLambda.begin(), nk.alphaLambda.end());
  const auto [indexLow, indexHigh] = std::minmax_element(nk.nLambda.begin(), nk.nLambda.end());
  for (const double lambda : lumiWavelength) {
    // The empty tests come first because the iterators of an empty table must not be dereferenced.
    // An offending wavelength adds its error without leaving the loop, so several can be reported;
    // the return after the loop then ends the operation.
    if (nk.alphaLambda.empty() || nk.nLambda.empty() || lambda < *alphaLow || lambda > *alphaHigh ||
        lambda < *indexLow || lambda > *indexHigh) {
      status.AddError("the defined luminescence wavelength range exceeds the definition of the bulk's n&k");
    }
    lumiAlpha.push_back(AlphaAt(lambda));
    lumiIndex.push_back(IndexAt(lambda));
    double transmission = 0.0;
    double eqe = 0.0;
    ErrorClass interpolation = LinearProfileValue(l.opticsTransmission, lambda, transmission);
    if (!interpolation.hasErrors) interpolation.Merge(LinearProfileValue(l.sensorEQE, lambda, eqe));
    status.Merge(interpolation);
    if (interpolation.hasErrors) return status;
    // The detection weight is the product of optics transmission and sensor efficiency at this
    // wavelength: 0.8 and 0.5 give 0.4.
    lumiDetection.push_back(transmission * eqe);
  }
  if (status.hasErrors) return status;
  if (l.type != LuminescenceSettings::kLocalLumped &&
      l.type != LuminescenceSettings::kLocalLumpedGlobalConvolution)
    return status;
  // Near is the surface facing the detector, and any setting other than rear means the front. The
  // near surface needs its transmission and specular reflectance, the far one its Lambertian
  // fraction. Text is read before InternalFront because each read zeroes the averages of its side.
  const int near = l.detectionSide == LuminescenceSettings::kRear ? kRearSide : kFrontSide;
  const int far = near == kFrontSide ? kRearSide : kFrontSide;
  status.Merge(ReadUserOpticalCurve("Text", mesh, near));
  if (status.hasErrors) return status;
  status.Merge(ReadUserOpticalCurve("InternalFront", mesh, near));
  if (status.hasErrors) return status;
  status.Merge(ReadUserOpticalCurve("InternalRear", mesh, far));
  return status;
}

// Reads one named quantity for every skin feature on a side into that side's surface records. Only
// the two Internal names add to the average record, yet every name resets it, so callers must read
// the Internal curves last for a side whose averages they use.
ErrorClass OpticalSolverClass::ReadUserOpticalCurve(const std::string& name, MeshClass& mesh, int side) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const NkTable& nk = s.opticalSettings.bulkNk;
  std::vector<SurfaceOpticsRecord>& records = side == kFrontSide ? frontSurfaceOptics : rearSurfaceOptics;
  const std::vector<int>& skins = side == kFrontSide ? mesh.frontSkins : mesh.rearSkins;
  const std::vector<double>& areas = side == kFrontSide ? mesh.frontSkinArea : mesh.rearSkinArea;
  SurfaceOpticsRecord& average = side == kFrontSide ? frontAverageOptics : rearAverageOptics;
  average.SpecularReflectance = 0.0;
  average.AverageReflectance = 0.0;
  average.LambertianFraction = 0.0;

  // alpha at 300 K places the Text points on the absorption axis, clamped to the table's ends.
  SplineClass alpha300;
  if (name == "Text") {
    alpha300.clampEnds = true;
    status.Merge(alpha300.Construct(nk.alphaLambda, nk.alpha300K));
    if (status.hasErrors) return status;
  }

  for (std::size_t slot = 0; slot < skins.size(); ++slot) {
    // Two indices run side by side: the surface records go by slot, the settings and the areas by
    // feature number. A negative feature marks a slot without a skin and is passed over.
    const int feature = skins[slot];
    if (feature < 0) continue;
    if (slot >= records.size() || static_cast<std::size_t>(feature) >= s.skinFeatures.size()) {
      status.AddError("internal: the optical solver holds no surface record of skin feature " +
                      std::to_string(feature));
      return status;
    }
    const SkinFeatureSettings& skin = s.skinFeatures[static_cast<std::size_t>(feature)];
    SurfaceOpticsRecord& r = records[slot];
    const double area =
        static_cast<std::size_t>(feature) < areas.size() ? areas[static_cast<std::size_t>(feature)] : 0.0;

    if (name == "Text") {
      r.TextByWavelength.clampEnds = true;
      status.Merge(r.TextByWavelength.Construct(skin.text.x, skin.text.y));
      if (status.hasErrors) return status;
      const SplineClass& text = r.TextByWavelength;
      // Only tables of more than two points are tested for their unit. Points at 0.3, 0.8 and 1.2,
      // plainly micrometres, are refused.
      if (text.NPoints() > 2 && text.XMax() < 300.0) {
        status.AddError("wavelength values for user Text definition are too low, double check unit [nm]?");
        return status;
      }
      // Every value is tested, not only those at the ends: a transmission above 1 anywhere
      // creates light.
      const auto [textLow, textHigh] = std::minmax_element(text.Ys().begin(), text.Ys().end());
      if (!(*textHigh <= 1.0)) {
        status.AddError("user-definedText values > 1 detected");
        return status;
      }
      if (!(*textLow >= 0.0)) {
        status.AddError("user-definedText values < 0 detected");
        return status;
      }
      // Wavelengths beyond the table share its end absorption; of points that meet on the
      // absorption axis the first in wavelength order is kept.
      std::vector<double> logAlpha;
      std::vector<double> transmission;
      for (std::size_t j = 0; j < text.Xs().size(); ++j) {
        const double value = std::log(std::max(alpha300.EvaluateLinear(text.Xs()[j]), kAlphaFloor));
        // The match is exact, which suffices for clamped points: with an alpha table ending at
        // 1450 nm, points at 1500 and 1600 nm get the same value and the second is dropped.
        if (std::find(logAlpha.begin(), logAlpha.end(), value) != logAlpha.end()) continue;
        logAlpha.push_back(value);
        transmission.push_back(text.Ys()[j]);
      }
      // Like the transmission over wavelength, the one over absorption holds its end values
      // beyond its points: a linear continuation could leave [0, 1].
      r.TextByAbsorption.clampEnds = true;
      status.Merge(r.TextByAbsorption.Construct(logAlpha, transmission));
      if (status.hasErrors) return status;
      // The readers refuse such an angle; a syntax that sets it up itself is held here.
      status.Merge(
          SettingsClass::CheckFacetAngle("the facet angle of " + SkinGroup(s, feature), skin.facetAngle));
      if (status.hasErrors) return status;
      r.FacetAngle = skin.facetAngle;
    } else if (name == "colleff") {
      r.CollectionEfficiency.clampEnds = true;
      if (skin.electricalModel != SkinFeatureSettings::kLumped) {
        // A skin that is not lumped gets a single point of efficiency 1, which the clamped ends
        // extend to every absorption.
        status.Merge(r.CollectionEfficiency.Construct({0.0}, {1.0}));
        if (status.hasErrors) return status;
        continue;
      }
      const ProfileInput& eta = skin.lumped.etaColl;
      std::vector<double> x = eta.x;
      std::vector<double> y = eta.y;
      if (eta.type == ProfileInput::kConst) {
        x = {1.0};
        y = {eta.constant};
      }
      // The table is kept over the logarithm of the absorption coefficient, so this test has to
      // precede the log below. A constant is given the abscissa 1, whose logarithm is 0.
      if (!AllPositive(x)) {
        status.AddError("user-defined skin collection efficiency of " + SkinGroup(s, feature) +
                        " must be given at positive absorption coefficients");
        return status;
      }
      for (double& value : x) value = std::log(value);
      status.Merge(r.CollectionEfficiency.Construct(x, y));
      if (status.hasErrors) return status;
      const std::vector<double>& efficiency = r.CollectionEfficiency.Ys();
      if (!(*std::max_element(efficiency.begin(), efficiency.end()) <= 1.0)) {
        status.AddError("user-defined skin collection efficiency values > 1 detected");
        return status;
      }
      if (!(*std::min_element(efficiency.begin(), efficiency.end()) >= 0.0)) {
        status.AddError("user-definedskin collection efficiency values < 0 detected");
        return status;
      }
    } else if (name == "InternalFront" || name == "InternalRear") {
      const std::string prefix = SkinGroup(s, feature) + ".Lumped.Optical.Internal.";
      status.Merge(s.GetDoubleInRange(prefix + "AverageReflectance", r.AverageReflectance, 0.0, 1.0));
      if (status.hasErrors) return status;
      // The averages are running sums weighted by area: reflectances of 0.9 and 0.6 on areas of
      // 0.25 and 0.75 add up to 0.675.
      average.AverageReflectance += r.AverageReflectance * area;
      // The average reflectance is the default for the specular one. Only InternalFront lets a
      // setting replace it; a surface read as InternalRear keeps the two equal and takes a
      // Lambertian fraction instead.
      r.SpecularReflectance = r.AverageReflectance;
      if (name == "InternalFront") {
        const std::string specularKey = prefix + "SpecularReflectance";
        if (s.IsSet(specularKey)) {
          status.Merge(s.GetDoubleInRange(specularKey, r.SpecularReflectance, 0.0, 1.0));
          if (status.hasErrors) return status;
        }
      } else {
        status.Merge(s.GetDoubleInRange(prefix + "LambertianFraction", r.LambertianFraction, 0.0, 1.0));
        if (status.hasErrors) return status;
        average.LambertianFraction += r.LambertianFraction * area;
      }
      average.SpecularReflectance += r.SpecularReflectance * area;
    } else {
      status.AddError("internal: unknown optical curve '" + name + "'");
      return status;
    }
  }
  return status;
}

// Z comes from the local-lumped model or from one user table shared by all surface combinations.
// With any other type the splines are left as they are.
ErrorClass OpticalSolverClass::ReadUserZ(MeshClass& mesh, int side) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  const std::int32_t zType = side == kFrontSide ? o.frontZType : o.rearZType;
  std::vector<SplineClass>& splines = side == kFrontSide ? frontZSplines : rearZSplines;
  if (zType == OpticalSettings::kZLocalLumped) return SetInternalReflectance(mesh, splines, side);
  if (zType != OpticalSettings::kZGlobalUser) return status;

  const ProfileInput& z = side == kFrontSide ? o.frontZ : o.rearZ;
  std::vector<double> x = z.x;
  std::vector<double> y = z.y;
  if (z.type == ProfileInput::kConst || x.size() == 1) {
    // One value holds at every absorption: its abscissa does not matter.
    x = {0.0};
    y = {z.type == ProfileInput::kConst ? z.constant : (y.empty() ? 0.0 : y.front())};
  } else {
    if (z.xType == 0) {
      if (side == kFrontSide && x.size() > 2 && *std::max_element(x.begin(), x.end()) < 300.0) {
        status.AddError("wavelength values for user Z definition are too low, double check unit [nm]?");
        return status;
      }
      SplineClass scratch;
      // An xType of 0 means the abscissae are wavelengths. They are replaced in place by the
      // bulk's alpha at 300 K, the axis the Text points use too; otherwise they already are
      // absorption coefficients.
      status.Merge(InterpolateSpline(scratch, o.bulkNk.alphaLambda, o.bulkNk.alpha300K, x, x));
      if (status.hasErrors) return status;
    }
    for (double& value : x) value = std::log(std::max(value, kAlphaFloor));
    // Two points that meet on the absorption axis give Z two values at one abscissa: wavelengths
    // where the bulk hardly absorbs (beyond its n&k table) all fall on the floor.
    for (std::size_t i = 0; i < x.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (x[j] != x[i]) continue;
        const char* table = side == kFrontSide ? "Optical.TextZ.FrontZ.Global" : "Optical.TextZ.RearZ.Global";
        status.AddError(std::string("the Z values ") + std::to_string(j + 1) + " and " +
                        std::to_string(i + 1) + " of " + table +
                        " fall on one absorption coefficient of the bulk (" +
                        (z.xType == 0 ? "wavelengths where it hardly absorbs, beyond its n&k table?"
                                      : "both at or below the least absorption the optics resolve") +
                        "): give each point its own absorption");
        return status;
      }
    }
  }
  for (SplineClass& spline : splines) {
    status.Merge(spline.Construct(x, y));
    if (status.hasErrors) return status;
  }
  return status;
}

ErrorClass OpticalSolverClass::SetInternalReflectance(MeshClass& mesh, std::vector<SplineClass>& splines,
                                                      int side) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  const int other = side == kFrontSide ? kRearSide : kFrontSide;
  // The lit side is read as the near surface and the other as the far one. The two calls touch
  // different sides, so the second does not reset the averages of the first.
  status.Merge(ReadUserOpticalCurve("InternalFront", mesh, side));
  if (status.hasErrors) return status;
  status.Merge(ReadUserOpticalCurve("InternalRear", mesh, other));
  if (status.hasErrors) return status;

  const IlluminationSide& record = side == kFrontSide ? front : rear;
  std::vector<double> logAlpha;
  logAlpha.reserve(record.alpha.size());
  for (const double alpha : record.alpha) logAlpha.push_back(std::log(std::max(alpha, kAlphaFloor)));
  // UpdateInternalReflection looks up the Lambertian transmission in this table, so it must exist
  // before the loop below.
  status.Merge(BuildTransmissionTable(o.bulkNk));
  if (status.hasErrors) return status;

  const bool useAverage = side == kFrontSide ? o.frontZLocalLumpedAverage : o.rearZLocalLumpedAverage;
  const std::vector<SurfaceOpticsRecord>& own = side == kFrontSide ? frontSurfaceOptics : rearSurfaceOptics;
  const std::vector<SurfaceOpticsRecord>& opposite =
      side == kFrontSide ? rearSurfaceOptics : frontSurfaceOptics;
  const SurfaceOpticsRecord& ownAverage = side == kFrontSide ? frontAverageOptics : rearAverageOptics;
  const SurfaceOpticsRecord& oppositeAverage = side == kFrontSide ? rearAverageOptics : frontAverageOptics;
  const double w = mesh.wx;
  for (std::size_t c = 0; c < splines.size(); ++c) {
    int frontSkin = -1;
    int rearSkin = -1;
    int frontSlot = -1;
    int rearSlot = -1;
    mesh.GetCombinationFeatures(static_cast<int>(c), frontSkin, rearSkin, frontSlot, rearSlot);
    const int ownSlot = side == kFrontSide ? frontSlot : rearSlot;
    const int oppositeSlot = side == kFrontSide ? rearSlot : frontSlot;
    // Both slots are checked even when the averages are used, because the facet angle is read from
    // the own slot in either case.
    if (ownSlot < 0 || oppositeSlot < 0 || static_cast<std::size_t>(ownSlot) >= own.size() ||
        static_cast<std::size_t>(oppositeSlot) >= opposite.size()) {
      status.AddError("internal: surface combination " + std::to_string(c) + " has no skin features");
      return status;
    }
    const SurfaceOpticsRecord& nearRecord = useAverage ? ownAverage : own[static_cast<std::size_t>(ownSlot)];
    const SurfaceOpticsRecord& farRecord =
        useAverage ? oppositeAverage : opposite[static_cast<std::size_t>(oppositeSlot)];
    nearAverage = nearRecord.AverageReflectance;
    nearSpecular = nearRecord.SpecularReflectance;
    farLambertian = farRecord.LambertianFraction;
    farSpecular = farRecord.SpecularReflectance;
    farAverage = farRecord.AverageReflectance;
    // The angle comes from the combination's own surface even with averaged reflectances, since
    // the average records collect no facet angle.
    facetAngle = own[static_cast<std::size_t>(ownSlot)].FacetAngle;

    std::vector<double> zValues(record.alpha.size(), 0.0);
    for (std::size_t j = 0; j < record.alpha.size(); ++j) {
      // alphaW and index, like the reflectances set above, are members that
      // UpdateInternalReflection takes as its input, so all of them must be set before the call.
      alphaW = record.alpha[j] * w;
      index = record.refractiveIndex[j];
      UpdateInternalReflection();
      const double theta1 = firstPassAngle;
      // Beyond this limit only the slanted first pass counts, giving Z = 1 / cos(theta1). The
      // general formula would also fail at strong absorption: once the absorbed fraction rounds to
      // 1, its logarithm is infinite.
      if (alphaW > kOpaqueAlphaW) {
        zValues[j] = 1.0 / std::cos(theta1);
        continue;
      }
      // 1 - exp(-x) as -expm1(-x), exact for the weak absorption where Z matters most.
      const auto absorbed = [this](double angle) { return -std::expm1(-alphaW / std::cos(angle)); };
      const double tl = lambertianTransmission;
      const double t1 = firstPassTransmission;
      // The terms are the first pass, the return pass from the far surface, and all later passes
      // as a geometric series whose ratio is the loss of one diffuse round trip. For alpha W =
      // 0.1, normal incidence, a perfect specular far mirror and no near reflectance, the fraction
      // is 0.0952 + 0.0861 = 0.1813.
      const double absorbedFraction = absorbed(theta1) + absorbed(mixedAngle) * farAverage * t1 +
                                      absorbed(lambertianAngle) * farAverage * t1 * reflectedWeight *
                                          nearEffective * (1.0 + tl * farAverage) /
                                          (1.0 - tl * tl * nearAverage * farAverage);
      // Z is the factor that makes 1 - exp(-alpha W Z) equal the absorbed fraction. In the mirror
      // example -ln(1 - 0.1813) / 0.1 = 2, the two passes.
      zValues[j] = -std::log1p(-absorbedFraction) / alphaW;
    }
    status.Merge(splines[c].Construct(logAlpha, zValues));
    if (status.hasErrors) return status;
  }
  return status;
}

// Turns the reflectances, facet angle, alphaW and index held in the members into the angles and
// transmissions of the passes. It must run again after any of these changes, and the transmission
// table must be built first.
void OpticalSolverClass::UpdateInternalReflection() {
  const double phi = facetAngle * kPi / 180.0;
  refractionAngle = std::asin(std::sin(phi) / index);
  farAverageCopy = farAverage;
  lambertianTransmission = transmissionTable.Evaluate(alphaW);
  // Light falling along the cell normal meets the facet at phi and is bent towards the facet's
  // normal, so it crosses the bulk at phi minus the refraction angle. For phi = 54.74 degrees and
  // an index of 3.5 that is 54.74 - 13.49 = 41.25 degrees.
  firstPassAngle = phi - std::asin(std::sin(phi) / index);
  firstPassTransmission = std::exp(-alphaW / std::cos(firstPassAngle));
  const double a = farLambertian * farAverage;
  const double b = (1.0 - farLambertian) * farSpecular * firstPassTransmission;
  // v is the share of the light reaching the far surface that arrives back at the near one,
  // diffuse plus specular. With both far reflectances 0.9, a Lambertian fraction of 0.5 and
  // transmissions of 0.6 diffuse and 0.8 specular, it is 0.27 + 0.36 = 0.63.
  const double v = a * lambertianTransmission + b;
  // Dividing by the far reflectance leaves the mean transmission of the return pass, 0.63 / 0.9 =
  // 0.7 in that example. Callers multiply by farAverage themselves. A far surface that reflects
  // nothing gets 0 instead of a division by zero.
  reflectedWeight = farAverage > 0.0 ? v / farAverage : 0.0;
  if (reflectedWeight > 0.0) {
    // The effective angle is the one at which a single pass has this transmission, from
    // exp(-alphaW / cos) = reflectedWeight. An alphaW of 0.2 and a weight of 0.7 give a cosine of
    // 0.56, about 56 degrees. The cap at 1 keeps rounding from pushing acos out of its domain.
    mixedAngle = std::acos(std::min(1.0, -alphaW / std::log(reflectedWeight)));
  } else {
    reflectedWeight = 0.0;
    mixedAngle = 0.0;
  }
  // The logarithm needs a positive transmission. A table value at or below zero counts as full
  // absorption, with a harmless angle of 0 so that later cosines stay finite.
  if (lambertianTransmission > 0.0) {
    lambertianAngle = std::acos(std::min(1.0, -alphaW / std::log(lambertianTransmission)));
  } else {
    lambertianTransmission = 0.0;
    lambertianAngle = 0.0;
  }
  // Nothing comes back from the far surface: no near reflectance applies to it.
  nearEffective = v > 0.0 ? (a * lambertianTransmission * nearAverage + b * nearSpecular) / v : 0.0;
}
