// The input data that the model description asks for, loaded once at start-up after the
// description is built: the lifetime images of the bulk, the optical tables shipped beside the
// executable, the legacy transmission file, the X type of Z files and the feature maps. Each
// input comes from its own file beside the settings file or, in the HDF5-input mode, from the
// HDF5 input file; the preparation mode copies what it reads from its own file into the cloud
// input file.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "settings/H5Routines.h"
#include "settings/LoadFeatureInputs.h"
#include "settings/SettingsClass.h"

namespace {

const char* const kOpticalTable = "optical_data.h5";
const char* const kPerovskiteTable = "optical_data_PSC.h5";

// The setting holds exactly this text (a missing key or another kind does not).
bool TextSettingIs(const SettingsClass& s, const std::string& key, const std::string& text) {
  const auto found = s.settings.find(key);
  return found != s.settings.end() && found->second.kind == SettingValueClass::kText &&
         found->second.text == text;
}

// "/Lifetime": (images, rows, columns), or (rows, columns) for one image taken at one
// generation rate; several images need one generation rate each.
ErrorClass LoadLifetimeImages(SettingsClass& s) {
  ErrorClass status = s.GetString("Bulk.Electrical.Recombination.LifetimeFile.Filename", s.lifetimeFileName);
  if (status.hasErrors) return status;
  const std::string dataset = "/Lifetime";
  if (s.h5InputMode) {
    status.Merge(ReadH5Dataset3D(s.h5InputFile, dataset, s.lifetimeImages, s.lifetimeColumnCount,
                                 s.lifetimeRowCount, s.lifetimeImageCount));
    if (status.hasErrors) return status;
  } else {
    const std::string path = s.InputPath(s.lifetimeFileName);
    status.Merge(ReadH5Dataset3D(path, dataset, s.lifetimeImages, s.lifetimeColumnCount, s.lifetimeRowCount,
                                 s.lifetimeImageCount));
    if (status.hasErrors) return status;
    if (s.cloudPreparation) {
      status.Merge(CopyH5Object(path, dataset, s.h5InputFile, dataset));
      if (status.hasErrors) return status;
    }
  }
  // Every pixel is a lifetime the recombination divides by: zero, negative or NaN pixels would
  // reach the solver as infinite or negative recombination.
  const double* pixels = s.lifetimeImages.Data();
  const std::size_t columns = static_cast<std::size_t>(std::max(s.lifetimeColumnCount, 1));
  const std::size_t rows = static_cast<std::size_t>(std::max(s.lifetimeRowCount, 1));
  for (std::size_t k = 0; k < s.lifetimeImages.Size(); ++k) {
    if (pixels[k] > 0.0 && std::isfinite(pixels[k])) continue;
    char value[32];
    std::snprintf(value, sizeof value, "%g", pixels[k]);
    status.AddError("lifetime file '" + s.lifetimeFileName +
                    "' of Bulk.Electrical.Recombination.LifetimeFile" + ".Filename: dataset " + dataset +
                    " pixel (image " + std::to_string(k / (rows * columns) + 1) + ", row " +
                    std::to_string(k / columns % rows + 1) + ", column " + std::to_string(k % columns + 1) +
                    ") = " + value +
                    " is not a lifetime: every pixel must be a finite number of microseconds greater than "
                    "zero");
    return status;
  }
  s.lifetimeGenerationRates.clear();
  if (s.lifetimeImageCount > 1) {
    status.Merge(
        s.GetVector("Bulk.Electrical.Recombination.LifetimeFile.GenerationRate", s.lifetimeGenerationRates));
    if (status.hasErrors) return status;
    if (static_cast<std::int32_t>(s.lifetimeGenerationRates.size()) != s.lifetimeImageCount) {
      status.AddError("Number of images in lifetime input file is different to number of generation rates");
      return status;
    }
  }
  s.lifetimeLoaded = true;
  return status;
}

// The seven lists of one material's n and k in a shipped table.
ErrorClass LoadNkTable(const std::string& path, const std::string& group, NkTable& nk) {
  struct Dataset {
    const char* name;
    std::vector<double>& into;
  };
  const Dataset datasets[] = {{"lambda", nk.nLambda},
                              {"lambda", nk.alphaLambda},
                              {"alpha300K", nk.alpha300K},
                              {"alpha", nk.alpha},
                              {"CTn", nk.CTn},
                              {"CTalpha", nk.CTalpha},
                              {"n", nk.n}};
  ErrorClass status;
  for (const Dataset& dataset : datasets) {
    status.Merge(ReadH5DatasetVector(path, group + "/" + dataset.name, dataset.into));
    if (status.hasErrors) return status;
  }
  return status;
}

// The transmission integral, the bulk material's n and k unless the user gave them, and the
// AM1.5g spectrum of every lit side that asks for it.
ErrorClass LoadOpticalTables(SettingsClass& s) {
  OpticalSettings& o = s.opticalSettings;
  NkTable& nk = o.bulkNk;
  const std::string table = s.programDir + kOpticalTable;
  ErrorClass status = ReadH5DatasetVector(table, "/TransmissionIntegral/aW", nk.transmissionIntegralAW);
  if (status.hasErrors) return status;
  status.Merge(ReadH5DatasetVector(table, "/TransmissionIntegral/Y", nk.transmissionIntegralY));
  if (status.hasErrors) return status;

  if (!nk.userNkLoaded) {
    if (s.bulkMaterial == "Si") {
      if (!nk.nkModelDefault && nk.nkModel != "Si-Schinke2015-Green2008") {
        status.AddError("invalid setting '" + nk.nkModel + "' for Material.Si.nkModel");
        return status;
      }
      status.Merge(LoadNkTable(table, "/nk/Si_Green08_Schinke2015", nk));
    } else if (s.bulkMaterial == "MAPbI3") {
      if (!nk.nkModelDefault && nk.nkModel != "MAPbI3-Leguy2016") {
        status.AddError("invalid setting '" + nk.nkModel + "' for Material.MAPbI3.nkModel");
        return status;
      }
      status.Merge(LoadNkTable(s.programDir + kPerovskiteTable, "/nk/Perovskite_Leguy", nk));
    }
    if (status.hasErrors) return status;
  }

  const struct {
    bool lit;
    ProfileInput& spectrum;
  } sides[] = {{o.frontEnabled, o.frontSpectrum}, {o.rearEnabled, o.rearSpectrum}};
  for (const auto& side : sides) {
    if (!side.lit || side.spectrum.type != ProfileInput::kAM15g) continue;
    status.Merge(ReadH5DatasetVector(table, "/Spectra/AM1.5G_5nm/lambda", side.spectrum.x));
    if (status.hasErrors) return status;
    status.Merge(ReadH5DatasetVector(table, "/Spectra/AM1.5G_5nm/I", side.spectrum.y));
    if (status.hasErrors) return status;
  }
  return status;
}

// The legacy transmission file and the X type of the global Z files.
ErrorClass LoadZInputs(SettingsClass& s) {
  ErrorClass status;
  if (s.syntax == kLegacySyntaxName) {
    std::string transmission;
    status.Merge(s.GetString("generation.transmission", transmission));
    if (status.hasErrors) return status;
    if (transmission == "ext_file") {
      status.Merge(s.ReadProfileFile(s.legacyTransmission, "generation.transmission_filename"));
      if (status.hasErrors) return status;
      LoadedFeatureInputs& loaded = s.loadedFeatureInputs;
      loaded.legacyTransmissionLoaded = true;
      loaded.legacyTransmissionX = s.legacyTransmission.x;
      loaded.legacyTransmissionY = s.legacyTransmission.y;
    }
  }
  OpticalSettings& o = s.opticalSettings;
  const struct {
    bool lit;
    std::int32_t zType;
    ProfileInput& z;
    const char* key;
  } sides[] = {{o.frontEnabled, o.frontZType, o.frontZ, "Optical.TextZ.FrontZ.Global.XType"},
               {o.rearEnabled, o.rearZType, o.rearZ, "Optical.TextZ.RearZ.Global.XType"}};
  for (const auto& side : sides) {
    if (!side.lit || side.zType != OpticalSettings::kZGlobalUser || side.z.type != ProfileInput::kFile)
      continue;
    status.Merge(
        ReadProfileXType(s, side.key,
                         "Z is given as Z(lambda); for better consistency and a sensible temperature "
                         "dependence input Z(alpha) instead",
                         true, side.z));
    if (status.hasErrors) return status;
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::LoadInputData() {
  ErrorClass status;
  if (electricalEnabled && bulkCarrierTransport != ElectricalModelSettings::kOhmic &&
      TextSettingIs(*this, "Bulk.Electrical.Recombination.Type", "lifetime-file")) {
    status.Merge(LoadLifetimeImages(*this));
    if (status.hasErrors) return status;
  }
  const OpticalSettings& o = opticalSettings;
  if ((illumination && o.generationModelType == OpticalSettings::kTextZ) || luminescence) {
    status.Merge(LoadOpticalTables(*this));
    if (status.hasErrors) return status;
    status.Merge(LoadZInputs(*this));
    if (status.hasErrors) return status;
  }
  status.Merge(LoadFeatureInputs(*this));
  return status;
}
