// The optical constants of the bulk material, read when the Text-Z model or the luminescence
// needs them: the default tables of the material, a named model of the shipped data, or the
// user's own n and k curves, turned into the tables here.

#include <cstddef>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerNanometre = 1e-7;
// 4 pi, as the absorption coefficient of an extinction coefficient k is alpha = 4 pi k / lambda.
constexpr double kFourPi = 12.56637061436;

// A constant n or k holds over the whole spectrum: three points span the wavelengths of use.
void SpreadConstant(ProfileInput& profile) {
  if (profile.type != ProfileInput::kConst) return;
  profile.x = {1.0, 1000.0, 2000.0};
  profile.y = {profile.constant, profile.constant, profile.constant};
}

// A user curve must hold values, at positive wavelengths: k is divided by its wavelength, and the
// optics interpolate both curves over wavelength.
ErrorClass CheckUserCurve(const ProfileInput& profile, const std::string& quantity,
                          const std::string& prefix) {
  ErrorClass status;
  // A shape or AM1.5g form leaves no table of its own.
  if (profile.x.empty() || profile.x.size() != profile.y.size()) {
    status.AddError("user refractive index data (" + quantity + ") of " + prefix +
                    " holds no table of values over wavelength");
    return status;
  }
  for (const double wavelength : profile.x) {
    if (!(wavelength > 0.0)) {
      status.AddError("user refractive index data (" + quantity + ") of " + prefix +
                      " must only contain positive wavelengths");
      return status;
    }
  }
  return status;
}

// The first entry that is not positive (NaN included) fails the table.
bool AllPositive(const std::vector<double>& values) {
  for (const double value : values) {
    if (!(value > 0.0)) return false;
  }
  return true;
}

}  // namespace

ErrorClass SettingsClass::ReadBulkNkSettings() {
  ErrorClass status;
  OpticalSettings& o = opticalSettings;
  const bool needed = (illumination && o.generationModelType == OpticalSettings::kTextZ) || luminescence;
  if (!needed) return status;

  std::string material;
  status.Merge(GetStringOptional("Bulk.Material", material, "Si"));
  if (status.hasErrors) return status;
  bulkMaterial = material;
  NkTable& nk = o.bulkNk;
  nk.userNkLoaded = false;
  const std::string group = "Material." + material;
  const std::string modelKey = group + ".nkModel";
  const std::string nPrefix = group + ".nk.n";
  const std::string kPrefix = group + ".nk.k";

  if (!IsSet(modelKey)) {
    nk.nkModelDefault = true;
    // A curve is given by its ".Type" key; the bare key counts as well.
    if (IsSet(nPrefix) || IsSet(nPrefix + ".Type") || IsSet(kPrefix) || IsSet(kPrefix + ".Type")) {
      status.AddWarning("ignoring user n&k input; did you forget to set " + modelKey + "='user'?");
    }
    return status;
  }
  nk.nkModelDefault = false;
  status.Merge(GetString(modelKey, nk.nkModel));
  if (status.hasErrors || nk.nkModel != "user") return status;  // the loader reads a named model

  status.Merge(ReadProfile(nk.userN, nPrefix));
  if (status.hasErrors) return status;
  SpreadConstant(nk.userN);
  status.Merge(CheckUserCurve(nk.userN, "n", nPrefix));
  if (status.hasErrors) return status;
  status.Merge(ReadProfile(nk.userK, kPrefix));
  if (status.hasErrors) return status;
  SpreadConstant(nk.userK);
  status.Merge(CheckUserCurve(nk.userK, "k", kPrefix));
  if (status.hasErrors) return status;

  // The user's data carry no temperature dependence.
  nk.nLambda = nk.userN.x;
  nk.n = nk.userN.y;
  nk.CTn.assign(nk.n.size(), 0.0);
  if (!AllPositive(nk.n)) {
    status.AddError("user refractive index data (n) must only contain positive values");
    return status;
  }

  // alpha = 4 pi k / lambda, lambda in cm, so alpha is in 1/cm.
  nk.alphaLambda = nk.userK.x;
  nk.alpha.resize(nk.alphaLambda.size());
  for (std::size_t i = 0; i < nk.alphaLambda.size(); ++i) {
    nk.alpha[i] = nk.userK.y[i] * kFourPi / (nk.alphaLambda[i] * kCmPerNanometre);
  }
  nk.alpha300K = nk.alpha;
  nk.CTalpha.assign(nk.alpha.size(), 0.0);
  if (!AllPositive(nk.alpha)) {
    status.AddError("user refractive index data (k) must only contain positive values");
    return status;
  }
  nk.userNkLoaded = true;
  return status;
}
