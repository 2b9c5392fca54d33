// Feature maps and collection efficiencies: loaded once, kept in the settings object apart from
// the feature records, and put into the records after every translation. The archive path of a
// map in the HDF5 input file names the feature's position in its array and its data group; a
// skin's J0 map is archived under the skin's sheet-resistance group, as the files already
// written name it.

#include "settings/LoadFeatureInputs.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/SplineClass.h"
#include "device/ElectricalModelSettings.h"
#include "settings/H5Routines.h"
#include "settings/SettingsClass.h"

namespace {

ErrorClass CheckGroupName(const std::string& group) {
  ErrorClass status;
  if (group.empty() || group[0] != '/') {
    status.AddError("group names for hdf5 input data must begin with '/' (" + group + ")");
  }
  return status;
}

bool MetalMapWanted(const SettingsClass& s, const MetalFeatureSettings& metal) {
  return s.electricalEnabled && s.metalModelType == ElectricalModelSettings::kFiniteDifferences &&
         metal.rsheetMapEnable;
}

bool SkinMapsApply(const SettingsClass& s, const SkinFeatureSettings& skin) {
  return s.electricalEnabled && skin.electricalModel == SkinFeatureSettings::kLumped;
}

bool SkinOpticsApply(const SettingsClass& s, const SkinFeatureSettings& skin) {
  return s.illumination && skin.opticalModel == SkinFeatureSettings::kLumpedOptics;
}

std::string MetalMapPath(std::size_t i, const MetalFeatureSettings& metal) {
  return "/MetalRsheet" + std::to_string(i) + metal.rsheetGroup;
}

std::string SkinRsheetPath(std::size_t t, const SkinFeatureSettings& skin) {
  return "/SkinRsheet" + std::to_string(t) + skin.lumped.rsheetGroup;
}

std::string SkinJ0Path(std::size_t t, const SkinFeatureSettings& skin) {
  return "/SkinJ0" + std::to_string(t) + skin.lumped.rsheetGroup;
}

// One 2-D map into the store: from the HDF5 input file at its archive path, or from its own
// file at its data group, which the preparation mode then copies to the archive path.
ErrorClass LoadMap(SettingsClass& s, const std::string& file, const std::string& group,
                   const std::string& archivePath) {
  ErrorClass status;
  Array2D<double> map;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  if (s.h5InputMode) {
    status.Merge(ReadH5Dataset2D(s.h5InputFile, archivePath, map, columns, rows));
    if (status.hasErrors) return status;
  } else {
    const std::string path = s.InputPath(file);
    status.Merge(ReadH5Dataset2D(path, group, map, columns, rows));
    if (status.hasErrors) return status;
    if (s.cloudPreparation) {
      status.Merge(CopyH5Object(path, group, s.h5InputFile, archivePath));
      if (status.hasErrors) return status;
    }
  }
  // A sheet resistance or J0 that is not a number would reach the solver as a NaN residual.
  const std::size_t count = static_cast<std::size_t>(map.Rows()) * static_cast<std::size_t>(map.RowLength());
  for (std::size_t k = 0; k < count; ++k) {
    const double value = map.Data()[k];
    if (std::isfinite(value)) continue;
    const std::size_t rowLength = static_cast<std::size_t>(map.RowLength());
    status.AddError("the map '" + group + "' of input file '" + file +
                    "' holds a value that is not a finite number (" +
                    (std::isnan(value) ? "nan"
                     : value > 0.0     ? "inf"
                                       : "-inf") +
                    " in row " + std::to_string(k / rowLength + 1) + ", column " +
                    std::to_string(k % rowLength + 1) + ")");
    return status;
  }
  s.loadedFeatureInputs.maps[archivePath] = std::move(map);
  return status;
}

// The prefix under which the skin's collection efficiency was read: its group's lumped
// electrical group, then the profile's own alias, each resolved as the readers resolve them.
ErrorClass CollectionEfficiencyPrefix(const SettingsClass& s, std::size_t t, std::string& prefix) {
  const SkinFeatureSettings& skin = s.skinFeatures[t];
  std::string group = skin.groupName;
  if (group.empty() && t < s.skinFeatureIds.size()) {
    group = "SkinFeature(" + std::to_string(s.skinFeatureIds[t]) + ")";
  }
  std::string lumped = group + ".Lumped.Electrical.";
  ErrorClass status = s.ResolveSimpleName(lumped);
  if (status.hasErrors) return status;
  std::string profile = lumped + "EtaColl";
  status.Merge(s.ResolveSimpleName(profile));
  if (status.hasErrors) return status;
  prefix = profile;
  return status;
}

// A collection efficiency given over wavelength becomes one over the absorption coefficient at
// 300 K, the variable the optics evaluate it at: X = alpha300K(lambda) of the bulk's n and k.
ErrorClass ConvertCollectionEfficiency(SettingsClass& s, std::size_t t, ProfileInput& eta) {
  std::string prefix;
  ErrorClass status = CollectionEfficiencyPrefix(s, t, prefix);
  if (status.hasErrors) return status;
  status.Merge(
      ReadProfileXType(s, prefix + ".XType",
                       "Z is given as Z(lambda); for better and consistency and a sensible temperature "
                       "dependence use Z(alpha) instead",
                       false, eta));
  if (status.hasErrors) return status;
  if (eta.xType != 0) return status;
  status.AddWarning(
      "collection efficiency is given as eta(lambda); for better consistency and a sensible temperature "
      "dependence input eta(alpha) instead");
  const NkTable& nk = s.opticalSettings.bulkNk;
  SplineClass spline;
  status.Merge(InterpolateSpline(spline, nk.alphaLambda, nk.alpha300K, eta.x, eta.x));
  return status;
}

ErrorClass NotLoaded(const std::string& archivePath) {
  ErrorClass status;
  status.AddError(
      "the map " + archivePath +
      " was not loaded at start-up; a sweep point can not switch on a map or change its data group");
  return status;
}

// Copies the stored map into the record's member, or fails when start-up did not load it.
ErrorClass AttachMap(const SettingsClass& s, const std::string& archivePath, Array2D<double>& into) {
  const auto found = s.loadedFeatureInputs.maps.find(archivePath);
  if (found == s.loadedFeatureInputs.maps.end()) return NotLoaded(archivePath);
  into = found->second;
  return ErrorClass();
}

bool OnLitSide(const SettingsClass& s, const SkinFeatureSettings& skin) {
  return (skin.geometry.plane == FeatureGeometry::kFront && s.opticalSettings.frontEnabled) ||
         (skin.geometry.plane == FeatureGeometry::kRear && s.opticalSettings.rearEnabled);
}

}  // namespace

ErrorClass ReadProfileXType(const SettingsClass& s, const std::string& key,
                            const std::string& wavelengthWarning, bool refuseOthers, ProfileInput& profile) {
  std::string text;
  ErrorClass status = s.GetString(key, text);
  if (status.hasErrors) return status;
  if (text == "wavelength") {
    profile.xType = 0;
    status.AddWarning(wavelengthWarning);
  } else if (text == "absorption coefficient") {
    profile.xType = 1;
  } else if (refuseOthers) {
    status.AddError("invalid setting '" + text + "' for XType of Z-File");
  }
  return status;
}

ErrorClass LoadFeatureInputs(SettingsClass& s) {
  ErrorClass status;
  for (std::size_t i = 0; i < s.metalFeatures.size(); ++i) {
    const MetalFeatureSettings& metal = s.metalFeatures[i];
    if (!MetalMapWanted(s, metal)) continue;
    status.Merge(CheckGroupName(metal.rsheetGroup));
    if (status.hasErrors) return status;
    status.Merge(LoadMap(s, metal.rsheetFile, metal.rsheetGroup, MetalMapPath(i, metal)));
    if (status.hasErrors) return status;
  }

  for (std::size_t t = 0; t < s.skinFeatures.size(); ++t) {
    const SkinFeatureSettings& skin = s.skinFeatures[t];
    const LumpedSkinElectricalSettings& lumped = skin.lumped;
    if (SkinMapsApply(s, skin)) {
      if (lumped.rsheetImageEnable) {
        status.Merge(CheckGroupName(lumped.rsheetGroup));
        if (status.hasErrors) return status;
        status.Merge(LoadMap(s, lumped.rsheetFile, lumped.rsheetGroup, SkinRsheetPath(t, skin)));
        if (status.hasErrors) return status;
      }
      if (lumped.j0ImageEnable) {
        status.Merge(CheckGroupName(lumped.j0Group));
        if (status.hasErrors) return status;
        status.Merge(LoadMap(s, lumped.j0File, lumped.j0Group, SkinJ0Path(t, skin)));
        if (status.hasErrors) return status;
      }
    }
    if (SkinOpticsApply(s, skin) && lumped.etaColl.type == ProfileInput::kFile) {
      ProfileInput eta = lumped.etaColl;
      status.Merge(ConvertCollectionEfficiency(s, t, eta));
      if (status.hasErrors) return status;
      s.loadedFeatureInputs.skinCollectionEfficiency[static_cast<std::int32_t>(t)] = std::move(eta);
    }
  }
  status.Merge(s.AttachLoadedFeatureInputs());
  return status;
}

ErrorClass SettingsClass::AttachLoadedFeatureInputs() {
  ErrorClass status;
  for (std::size_t i = 0; i < metalFeatures.size(); ++i) {
    MetalFeatureSettings& metal = metalFeatures[i];
    if (!MetalMapWanted(*this, metal)) continue;
    status.Merge(AttachMap(*this, MetalMapPath(i, metal), metal.rsheetData));
    if (status.hasErrors) return status;
  }

  const LoadedFeatureInputs& loaded = loadedFeatureInputs;
  // A translation may have set the legacy transmission up afresh, without its columns.
  if (loaded.legacyTransmissionLoaded && legacyTransmission.type == ProfileInput::kFile) {
    legacyTransmission.x = loaded.legacyTransmissionX;
    legacyTransmission.y = loaded.legacyTransmissionY;
  }
  for (std::size_t t = 0; t < skinFeatures.size(); ++t) {
    SkinFeatureSettings& skin = skinFeatures[t];
    LumpedSkinElectricalSettings& lumped = skin.lumped;
    if (SkinMapsApply(*this, skin)) {
      if (lumped.rsheetImageEnable) {
        status.Merge(AttachMap(*this, SkinRsheetPath(t, skin), lumped.rsheetData));
        if (status.hasErrors) return status;
      }
      if (lumped.j0ImageEnable) {
        status.Merge(AttachMap(*this, SkinJ0Path(t, skin), lumped.j0Data));
        if (status.hasErrors) return status;
      }
    }
    if (!SkinOpticsApply(*this, skin)) continue;
    if (OnLitSide(*this, skin) && skin.text.type == ProfileInput::kFile && syntax == kLegacySyntaxName) {
      skin.text = legacyTransmission;
    }
    const auto eta = loaded.skinCollectionEfficiency.find(static_cast<std::int32_t>(t));
    if (lumped.etaColl.type == ProfileInput::kFile && eta != loaded.skinCollectionEfficiency.end()) {
      lumped.etaColl = eta->second;
    }
  }
  return status;
}
