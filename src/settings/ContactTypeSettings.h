#pragma once

// How current crosses a contact of a contact feature, or the vertical resistivity of a lumped
// skin towards its contacts: an ohmic resistivity, or a simple metal-insulator-semiconductor
// contact with a tunnelling barrier, or a contact whose transport model is read with the detailed
// skin's surfaces.
struct ContactTypeSettings {
  // Codes of `type`. The device model uses 0 for an ideal contact of its own boundaries.
  static constexpr int kIdeal = 0;
  static constexpr int kOhmic = 1;
  static constexpr int kMisSimple = 2;       // "MIS_simple"
  static constexpr int kTransportModel = 3;  // "MS", "TL", "MIS": model read elsewhere

  // Sentinels of `ohmicResistivity`.
  // The contact takes the contact resistivity of the skin under it (legacy contacts).
  static constexpr double kSkinContactResistivity = -1.0;
  // An ohmic contact that names no resistivity; the bulk mesh reports it.
  static constexpr double kNoResistivity = -2.0;
  // "MIS_simple" without a resistivity: no parallel ohmic path.
  static constexpr double kNoOhmicPath = 1e30;

  bool enable = false;                 // for a skin's vertical resistivity only: it is active
  int type = kOhmic;                   // codes above
  double ohmicResistivity = 0.0;       // ohm cm2, specific contact resistivity, or a sentinel above
  double schottkyBarrier = 0.0;        // eV, barrier of the "MIS_simple" contact
  double tunnelBarrier = 0.0;          // eV, tunnelling barrier height of the insulator
  double tunnellingProbability = 0.0;  // tunnelling probability through the insulator
  double tunnelThickness = 0.0;        // cm, insulator thickness (entered in nm)
  double effectiveMass = 1.0;          // tunnelling effective mass relative to the electron mass
};
