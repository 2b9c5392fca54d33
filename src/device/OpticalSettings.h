#pragma once

#include <cstdint>

#include "device/LuminescenceSettings.h"
#include "device/NkTable.h"
#include "device/TextSettings.h"
#include "settings/ProfileInput.h"

// The optics part of the device description: which sides are lit, with which spectrum, scale
// and shape; a generation given directly or the Text-Z model; the global generation scale and
// its correction to a known generation current; the bulk n&k tables; the luminescence
// detection; and the marks of data taken from the outside ray tracer's export file. Written by
// the optical settings readers at every pass of the device description, completed by the input
// data loader and read by the optical solver. Lengths are in cm, wavelengths in nm.
struct OpticalSettings {
  // Codes of `generationModelType`.
  static constexpr std::int32_t kDefinedGeneration = 0;
  static constexpr std::int32_t kTextZ = 1;

  // Codes of `definedGenerationType`: "uniform-G" and "uniform-Jgen" are both uniform.
  static constexpr std::int32_t kUniformGeneration = 0;
  static constexpr std::int32_t kProfileGeneration = 2;

  // Codes of `frontShape` and `rearShape`.
  static constexpr std::int32_t kRectangle = 1;
  static constexpr std::int32_t kFull = 2;

  // Codes of `illuminationSide`.
  static constexpr std::int32_t kFront = 0;
  static constexpr std::int32_t kRear = 1;

  // Codes of `frontZType` and `rearZType`.
  static constexpr std::int32_t kZGlobalUser = 0;
  static constexpr std::int32_t kZGlobalParameterization = 1;
  static constexpr std::int32_t kZGlobalRaytracing = 2;
  static constexpr std::int32_t kZLocalRaytracing = 3;
  static constexpr std::int32_t kZLocalLumped = 4;
  static constexpr std::int32_t kZGlobalGreen02Limit = 5;
  static constexpr std::int32_t kZGlobal4n2Limit = 6;

  bool frontEnabled = false;
  // x wavelengths (nm); y of an XY or file spectrum the spectral power, entered in milliwatts
  // and kept in watts; y of a monochromatic one its photon flux (cm-2 s-1).
  ProfileInput frontSpectrum;
  double frontScale = 0.0;
  std::int32_t frontShape = 0;
  double frontPositionY = 0.0;  // cm, centre of the lit rectangle along Domain.Wy
  double frontPositionX = 0.0;  // cm, along Domain.Wx
  double frontSizeY = 0.0;      // cm
  double frontSizeX = 0.0;      // cm
  bool rearEnabled = false;
  ProfileInput rearSpectrum;
  double rearScale = 0.0;
  std::int32_t rearShape = 0;
  double rearPositionY = 0.0;
  double rearPositionX = 0.0;
  double rearSizeY = 0.0;
  double rearSizeX = 0.0;

  std::int32_t definedGenerationType = kUniformGeneration;
  double uniformG = 0.0;               // cm-3 s-1
  double uniformJgen = 0.0;            // mA/cm2, as entered
  ProfileInput generationProfile;      // x depth (cm), y rate (cm-3 s-1)
  double illuminationIntensity = 0.0;  // W/cm2, incident power of a defined generation
  std::int32_t illuminationSide = kFront;

  // Z, the path-length enhancement: x of the user's profile is a wavelength (nm) or an
  // absorption coefficient (1/cm) as its `xType` says.
  std::int32_t frontZType = kZGlobalUser;
  ProfileInput frontZ;
  double frontZ0 = 0.0;
  double frontZinf = 0.0;
  double frontZp = 0.0;
  bool frontZLocalLumpedAverage = false;
  std::int32_t rearZType = kZGlobalUser;
  ProfileInput rearZ;
  double rearZ0 = 0.0;
  double rearZinf = 0.0;
  double rearZp = 0.0;
  bool rearZLocalLumpedAverage = false;

  TextSettings frontText;
  TextSettings rearText;

  double scaleGeneration = 0.0;  // factor on the whole optical generation
  bool correctToKnownJgen = false;
  double knownJgen = 0.0;  // A/cm2

  NkTable bulkNk;
  std::int32_t generationModelType = kDefinedGeneration;
  LuminescenceSettings luminescenceSettings;

  bool importedTextZFront = false;  // the ray tracer's file gives the front's Text-Z data
  bool importedTextZRear = false;
  bool raylumeDefined = false;  // the ray tracer's file defines the optics
};
