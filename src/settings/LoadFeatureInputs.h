#pragma once

#include <string>

#include "core/ErrorClass.h"
#include "settings/ProfileInput.h"

class SettingsClass;

// The "Syntax" text of the legacy device description, whose transmission file is loaded here.
inline constexpr char kLegacySyntaxName[] = "Kelvor 2.2.5 FRC";

// The feature part of the input data, loaded once at start-up into the settings object's
// `loadedFeatureInputs` and then put into the feature records: the sheet-resistance maps of the
// metals, the sheet-resistance and J0 maps of the lumped skins, and the skins' collection
// efficiencies over wavelength, turned into functions of the absorption coefficient. Runs after
// the optical tables are loaded, whose n and k the conversion needs.
ErrorClass LoadFeatureInputs(SettingsClass& s);

// What the X of a profile file is, from the text setting `key`: "wavelength" sets `xType` 0 and
// adds `wavelengthWarning`, "absorption coefficient" sets 1; another text is the Z-file error
// when `refuseOthers` is set and leaves `xType` alone otherwise.
ErrorClass ReadProfileXType(const SettingsClass& s, const std::string& key,
                            const std::string& wavelengthWarning, bool refuseOthers, ProfileInput& profile);
