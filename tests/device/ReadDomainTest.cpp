/*
 * Feeds lines of settings text through ParseLines into a fresh SettingsClass, runs ReadDomain on
 * it and compares the first error, the warnings and the stored members with a table row. Before
 * the call the members get values that no accepted input produces, so each row also shows which
 * members the reader left alone. Lengths are entered in micrometres and expected in centimetres. A
 * separate test covers the user-defined bulk mesh, whose steps are read in the same call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

// Negative on purpose: zero and negative lengths are refused, so an accepted extent can't be
// mistaken for it. A row that expects this value says the reader must not have written the member.
constexpr double kUntouched = -9.0;

// One input and the full state expected after it. The keys take micrometres, so a stored length is
// the entered number times 1e-4: Domain.Wz = 180 gives 0.018.
struct DomainCase {
  const char* why;
  int deviceType;
  std::vector<std::string> lines;
  // -1 when the count itself is refused, as with 0 or 4. After a later error the accepted count
  // stays stored.
  int dimensions;
  double wz;  // cm
  double wx;
  double wy;
  // -1 where the quality was not stored, because of an error or because a skin reads no key. Rows
  // that succeed without Bulk.Mesh.Quality expect 0, and 'fine' gives 2.
  int quality;
  // Error and warning are independent: a thickness of zero expects the range warning as well as
  // the error.
  std::string error;
  std::string warning;
};

// The rows also fix the reading order: dimensions, Wz, Wx, Wy, then the mesh quality. The first
// error ends the reading, so Wx = -10 leaves wz at 0.01 but wx, wy and the quality at their
// presets.
TEST(ReadDomain, ExtentsAreStoredInCm) {
  const int device = SolverSettings::kSemiconductorDevice;
  const DomainCase cases[] = {
      {"a skin is one-dimensional and reads no key",
       SolverSettings::kSemiconductorSkin,
       {},
       1,
       kUntouched,
       kUntouched,
       kUntouched,
       -1,
       "",
       ""},
      {"one dimension reads only the thickness",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 180;"},
       1,
       0.018,
       kUntouched,
       kUntouched,
       0,
       "",
       ""},
      {"two dimensions without Wy",
       device,
       {"Domain.Dimensions = 2;", "Domain.Wz = 180;", "Domain.Wx = 1000;"},
       2,
       0.018,
       0.1,
       kUntouched,
       0,
       "",
       ""},
      {"three dimensions and the bulk quality",
       device,
       {"Domain.Dimensions = 3;", "Domain.Wz = 200;", "Domain.Wx = 500;", "Domain.Wy = 2000;",
        "Bulk.Mesh.Quality = 'fine';"},
       3,
       0.02,
       0.05,
       0.2,
       2,
       "",
       ""},
      {"four dimensions",
       device,
       {"Domain.Dimensions = 4;"},
       -1,
       kUntouched,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Dimensions must be at maximum 3",
       ""},
      {"zero dimensions",
       device,
       {"Domain.Dimensions = 0;"},
       -1,
       kUntouched,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Dimensions must be at least 1",
       ""},
      {"a very thin device only warns",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 0.005;"},
       1,
       5e-7,
       kUntouched,
       kUntouched,
       0,
       "",
       "Domain.Wz outside recommended value range (1.000000e-02 to 1.000000e+03)"},
      {"a thickness of zero is no device",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 0;"},
       1,
       kUntouched,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Wz must be greater than zero",
       "Domain.Wz outside recommended value range (1.000000e-02 to 1.000000e+03)"},
      {"a negative width",
       device,
       {"Domain.Dimensions = 2;", "Domain.Wz = 100;", "Domain.Wx = -10;"},
       2,
       0.01,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Wx must be greater than zero",
       "Domain.Wx outside recommended value range (1.000000e+01 to 2.000000e+05)"},
      // Beyond 10 cm thick or 10 m wide no solar cell exists: refused at once, naming the setting,
      // instead of a run of minutes that ends without convergence.
      {"a thickness of a kilometre is no solar cell",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 1e9;"},
       1,
       kUntouched,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Wz = 1e+09 um is more than 100000 um (10 cm), far beyond any solar cell: the device models "
       "have "
       "no meaning at that size; the recommended range is 0.01 to 1000 um",
       ""},
      {"10 cm thick is still read, with the recommended range's warning",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 1e5;"},
       1,
       10.0,
       kUntouched,
       kUntouched,
       0,
       "",
       "Domain.Wz outside recommended value range (1.000000e-02 to 1.000000e+03)"},
      {"a width of 20 m",
       device,
       {"Domain.Dimensions = 2;", "Domain.Wz = 100;", "Domain.Wx = 2e7;"},
       2,
       0.01,
       kUntouched,
       kUntouched,
       -1,
       "Domain.Wx = 2e+07 um is more than 1e+07 um (10 m), far beyond any solar cell: the device models have "
       "no "
       "meaning at that size; the recommended range is 10 to 200000 um",
       ""},
      {"a second width of a kilometre; a first of a metre only warns",
       device,
       {"Domain.Dimensions = 3;", "Domain.Wz = 100;", "Domain.Wx = 1e6;", "Domain.Wy = 1e9;"},
       3,
       0.01,
       100.0,
       kUntouched,
       -1,
       "Domain.Wy = 1e+09 um is more than 1e+07 um (10 m), far beyond any solar cell: the device models have "
       "no "
       "meaning at that size; the recommended range is 10 to 200000 um",
       "Domain.Wx outside recommended value range (1.000000e+01 to 2.000000e+05)"},
      {"the width is required from two dimensions on",
       device,
       {"Domain.Dimensions = 2;", "Domain.Wz = 100;"},
       2,
       0.01,
       kUntouched,
       kUntouched,
       -1,
       "setting for required parameter 'Domain.Wx' not found",
       ""},
      {"the bulk quality is refused as written",
       device,
       {"Domain.Dimensions = 1;", "Domain.Wz = 100;", "Bulk.Mesh.Quality = 'Coarse';"},
       1,
       0.01,
       kUntouched,
       kUntouched,
       -1,
       "mesh quality 'Coarse' not supported",
       ""},
  };
  for (const DomainCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    // Set directly, because no row carries a device type among its lines.
    s.deviceType = c.deviceType;
    s.dimensions = -1;
    s.wz = s.wx = s.wy = kUntouched;
    s.bulkMeshQuality.quality = -1;
    ParseLines(s, c.lines);
    const ErrorClass status = s.ReadDomain();
    EXPECT_EQ(FirstError(status), c.error);
    EXPECT_EQ(AllWarnings(status), c.warning);
    EXPECT_EQ(s.dimensions, c.dimensions);
    // Compares within a few units in the last place, since the conversion from micrometres may
    // round.
    EXPECT_DOUBLE_EQ(s.wz, c.wz);
    EXPECT_DOUBLE_EQ(s.wx, c.wx);
    EXPECT_DOUBLE_EQ(s.wy, c.wy);
    EXPECT_EQ(s.bulkMeshQuality.quality, c.quality);
  }
}

// With two dimensions the user mesh needs steps along z and x only: no dy key is given, and the
// read must still succeed.
TEST(ReadDomain, BulkUserMeshReadsTheLateralStepsOfItsDimensions) {
  SettingsClass s;
  ParseLines(
      s, {"Domain.Dimensions = 2;", "Domain.Wz = 180;", "Domain.Wx = 1000;", "Bulk.Mesh.Quality = 'user';",
          "Bulk.Mesh.dzmin = 0.1;", "Bulk.Mesh.dzmax = 10;", "Bulk.Mesh.dxmin = 1;", "Bulk.Mesh.dxmax = 50;",
          "Bulk.Mesh.inflation = 1.5;", "Bulk.Mesh.resolution = 6;"});
  const ErrorClass status = s.ReadDomain();
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(s.bulkMeshQuality.quality, 4);
  // Mesh steps are converted like the extents: 1 um becomes 1e-4 cm and 50 um becomes 5e-3 cm.
  EXPECT_DOUBLE_EQ(s.bulkMeshQuality.dxmin, 1e-4);
  EXPECT_DOUBLE_EQ(s.bulkMeshQuality.dxmax, 5e-3);
}

}  // namespace
