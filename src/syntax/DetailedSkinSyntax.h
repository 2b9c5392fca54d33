#pragma once

// What the two syntaxes of detailed skins share (the one-dimensional detailed cell and the
// near-surface skin): the layer entries and the fixed depth of a skin, and the metal on its
// contact with its polarity and work function.

#include <string>

#include "core/ErrorClass.h"

class SettingsClass;

// Skin `index` (from 0) named `name` on `plane`: lumped optics read under `opticsPrefix`, then
// the detailed electrical model.
ErrorClass SetDetailedSkin(SettingsClass& settings, int index, const std::string& name, int plane,
                           const std::string& opticsPrefix);

// Skin `index` (from 0) as a single near-surface layer named `layerName`, read by the detailed
// skin mesh from "SkinFeature(<index + 1>).Detailed.Layer(1).".
void SetNearSurfaceLayer(SettingsClass& settings, int index, const std::string& layerName);

// Gives skin `index` the user depth `depthUm` (um), in its record and in the geometry entries
// that the detailed skin mesh reads.
void SetSkinUserDepth(SettingsClass& settings, int index, double depthUm);

// The metal at `index` under the keys `prefix` + "MetalPolarity" ("n-type" or "p-type"),
// `prefix` + "Contact.BarrierHeightType" and, for "from workfunction", `prefix` +
// "MetalWorkFunction" (eV), copied to "MetalFeature(<index + 1>).Electrical.WorkFunction" where
// the detailed skin mesh looks for the work function of the metal on its contact.
ErrorClass ReadDetailedSkinMetal(SettingsClass& settings, const std::string& prefix, int index);
