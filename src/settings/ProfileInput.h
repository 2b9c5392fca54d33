#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A one-dimensional input given as a constant, a table or a shape: doping and defect densities
// over depth, spectra, generation and Z profiles, transient inputs. `ReadProfile` fills the
// fields of the form it reads and leaves the others as they are; what X and Y mean, and their
// units, belongs to the code that uses the profile.
struct ProfileInput {
  // Codes of `type`.
  static constexpr std::int32_t kConst = 0;
  static constexpr std::int32_t kXY = 1;
  static constexpr std::int32_t kFile = 2;
  static constexpr std::int32_t kMonochromatic = 3;
  static constexpr std::int32_t kAM15g = 4;
  // Never read from the settings: the device model marks with it an initial ion-density
  // profile that the settings leave out.
  static constexpr std::int32_t kOmittedIonProfile = 5;
  static constexpr std::int32_t kBox = 6;
  static constexpr std::int32_t kGauss = 7;
  static constexpr std::int32_t kErfc = 8;

  // Codes of `polarity` (doping profiles).
  static constexpr std::int32_t kNType = 0;
  static constexpr std::int32_t kPType = 1;
  static constexpr std::int32_t kOff = 3;

  std::int32_t type = kConst;
  double constant = 0.0;
  std::vector<double> x;
  std::vector<double> y;
  // Data file of a "file" profile, relative to the settings directory, and the group of its X
  // and Y datasets in an HDF5 file; set by the data-file reading, never by `ReadProfile`.
  std::string fileName;
  std::string dataGroup;
  // The Y values are cumulative (the defined-generation profile of the optics).
  bool cumulative = false;
  // X of a Z or collection-efficiency file: 0 wavelength, 1 absorption coefficient.
  std::int32_t xType = 0;
  double depth = 0.0;   // cm, of a box, gauss or erfc shape
  double offset = 0.0;  // cm, of a gauss or erfc shape
  double peak = 0.0;    // in the unit of the profile's quantity
  std::int32_t polarity = kNType;
};
