/*
 * Checks how ReadFeatureGeometry and ReadFeatureDepth fill a FeatureGeometry from the keys below a
 * prefix. The plane picks the two in-plane axes: X and Y for front and rear, Z and Y for east and
 * west, Z and X for north and south. The number of dimensions and the shape then decide which
 * position, size, repetition and pitch keys are read at all. Many cases add keys that must be
 * ignored and expect a record without a trace of them. Further tests cover refused input, features
 * that miss the device, sides the device lacks, and what stays stored after an error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device/DescribeModel.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

namespace {

// Ends with the dot, since key names are appended to it directly.
const std::string kPrefix = "ContactFeature(1).Geometry.";

// Turns a record into text so that two of them can be compared in one step and a mismatch prints
// readably. The comparison sees just what describe_model::Geometry writes.
std::string GeometryText(const FeatureGeometry& g) {
  std::ostringstream out;
  describe_model::Geometry(out, g);
  return out.str();
}

// Keys under the test prefix.
std::vector<std::string> Keys(const std::vector<std::string>& lines) {
  // Only the front of each line changes: "SizeX = 10;" becomes "ContactFeature(1).Geometry.SizeX =
  // 10;". One prefix per line is enough because each entry holds a single assignment.
  std::vector<std::string> keys;
  for (const std::string& line : lines) keys.push_back(kPrefix + line);
  return keys;
}

// Rows state only how the result differs from a fresh record on the front plane with a circle,
// which is why some of them set neither plane nor shape.
struct GeometryCase {
  const char* why;
  int dimensions;
  std::vector<std::string> lines;                // below the prefix
  std::function<void(FeatureGeometry&)> expect;  // edits a fresh record into the expected one
  const char* warnings;
  // Comes last and has a default, so rows for a semiconductor device can leave it out.
  int deviceType = SolverSettings::kSemiconductorDevice;
};

// Lengths are entered in micrometres and stored in centimetres, so 30 becomes 0.003. An axis that
// is not read keeps the value of a fresh record, except sizeY, which becomes 1 cm wherever SizeY
// does not apply in 2-D or on a north or south side.
TEST(ReadFeatureGeometry, PlacesShapesByPlaneAndDimension) {
  const GeometryCase cases[] = {
      {"1-D reads the plane only: full, one repetition",
       1,
       {"Plane = 'rear';", "Shape = 'rectangle';", "SizeX = 10;", "RepetitionsX = 4;"},
       [](FeatureGeometry& g) {
         // One dimension has no lateral extent, so the rectangle, its size and its four
         // repetitions are all ignored and the shape is forced to full.
         g.plane = FeatureGeometry::kRear;
         g.shape = FeatureGeometry::kFull;
       },
       ""},
      {"2-D front rectangle: X only, a slice 1 cm deep along Y",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 30;", "SizeX = 40;", "PositionY = 7;",
        "SizeY = 9;"},
       [](FeatureGeometry& g) {
         g.plane = FeatureGeometry::kFront;
         g.shape = FeatureGeometry::kRectangle;
         g.positionX = 0.003;
         g.sizeX = 0.004;
         // The 1 cm depth replaces the entered SizeY = 9, and PositionY = 7 leaves no trace
         // either.
         g.sizeY = 1.0;
       },
       ""},
      {"2-D full shape reads no placement",
       2,
       {"Plane = 'rear';", "Shape = 'full';", "PositionX = 30;"},
       [](FeatureGeometry& g) {
         g.plane = FeatureGeometry::kRear;
         g.shape = FeatureGeometry::kFull;
         g.sizeY = 1.0;
       },
       ""},
      {"3-D front circle: its second size is its diameter",
       3,
       {"Plane = 'front';", "Shape = 'circle';", "PositionX = 10;", "PositionY = 20;", "SizeX = 100;",
        "SizeY = 5;"},
       [](FeatureGeometry& g) {
         g.shape = FeatureGeometry::kCircle;
         g.positionX = 0.001;
         g.positionY = 0.002;
         // Both sizes come from SizeX = 100. The entered SizeY = 5 is ignored, because a circle
         // has one diameter.
         g.sizeX = 0.01;
         g.sizeY = 0.01;
       },
       ""},
      {"3-D west rectangle: Z and Y",
       3,
       {"Plane = 'west';", "Shape = 'rectangle';", "PositionZ = 5;", "PositionY = 15;", "SizeZ = 2;",
        "SizeY = 8;", "Inverse = 1;"},
       [](FeatureGeometry& g) {
         // A lateral side is placed by Z instead of X. In 3-D its second axis, Y, is resolved, so
         // SizeY is read here.
         g.plane = FeatureGeometry::kWest;
         g.shape = FeatureGeometry::kRectangle;
         g.inverse = true;
         g.positionZ = 0.0005;
         g.positionY = 0.0015;
         g.sizeZ = 0.0002;
         g.sizeY = 0.0008;
       },
       ""},
      {"2-D east circle: Z only",
       2,
       {"Plane = 'east';", "Shape = 'circle';", "PositionZ = 5;", "SizeZ = 2;"},
       [](FeatureGeometry& g) {
         g.plane = FeatureGeometry::kEast;
         g.positionZ = 0.0005;
         g.sizeZ = 0.0002;
         // In 2-D the second size of an east circle is the 1 cm slice depth and not its diameter,
         // unlike the 3-D front circle.
         g.sizeY = 1.0;
       },
       ""},
      {"north circle of a 2-D ohmic sheet: Z and X, second size the diameter in any dimension count",
       2,
       {"Plane = 'north';", "Shape = 'circle';", "PositionZ = 5;", "PositionX = 6;", "SizeZ = 2;"},
       [](FeatureGeometry& g) {
         g.plane = FeatureGeometry::kNorth;
         g.positionZ = 0.0005;
         g.positionX = 0.0006;
         g.sizeZ = 0.0002;
         // Copied from SizeZ: X is the second in-plane axis of a north side, and both axes of a
         // circle share the diameter.
         g.sizeX = 0.0002;
         g.sizeY = 1.0;
       },
       "",
       SolverSettings::kOhmicDevice},
      {"south rectangle reads SizeX",
       3,
       {"Plane = 'south';", "Shape = 'rectangle';", "PositionZ = 5;", "PositionX = 6;", "SizeZ = 2;",
        "SizeX = 3;", "RepetitionsZ = 2;", "PitchZ = 10;"},
       [](FeatureGeometry& g) {
         g.plane = FeatureGeometry::kSouth;
         g.shape = FeatureGeometry::kRectangle;
         g.positionZ = 0.0005;
         g.positionX = 0.0006;
         g.sizeZ = 0.0002;
         g.sizeX = 0.0003;
         // Stays at 1 cm even in 3-D, because Y is the normal of a south side and has no size key
         // there.
         g.sizeY = 1.0;
         // A count above one makes the pitch of that axis required; PitchZ = 10 is stored as
         // 0.001.
         g.repetitionsZ = 2;
         g.pitchZ = 0.001;
       },
       ""},
      {"one repetition: the pitch is not read",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = 40;", "RepetitionsX = 1;",
        "PitchX = 500;"},
       [](FeatureGeometry& g) {
         g.shape = FeatureGeometry::kRectangle;
         // PitchX = 500 must not appear in the result, as a single shape has no spacing.
         g.sizeX = 0.004;
         g.sizeY = 1.0;
       },
       ""},
      {"the 2-D front reads no Y repetitions",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = 40;", "RepetitionsY = 3;"},
       [](FeatureGeometry& g) {
         // Had RepetitionsY = 3 been read, the missing PitchY would have been an error.
         g.shape = FeatureGeometry::kRectangle;
         g.sizeX = 0.004;
         g.sizeY = 1.0;
       },
       ""},
      {"deprecated common count on a 3-D front rectangle sets both axes",
       3,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "PositionY = 0;", "SizeX = 40;",
        "SizeY = 50;", "Repetitions = 3;", "PitchX = 100;", "PitchY = -200;", "RepetitionsX = 7;"},
       [](FeatureGeometry& g) {
         g.shape = FeatureGeometry::kRectangle;
         g.sizeX = 0.004;
         g.sizeY = 0.005;
         // The common count wins over RepetitionsX = 7 and applies to the in-plane axes only, so
         // repetitionsZ keeps its fresh value. A pitch may be negative: -200 is stored as -0.02.
         g.repetitionsX = 3;
         g.repetitionsY = 3;
         g.pitchX = 0.01;
         g.pitchY = -0.02;
       },
       "feature geometry parameter 'Repetitions' is deprecated, use 'RepetitionsX', 'RepetitionsY' and "
       "'RepetitionsZ' instead"},
      {"depth read at the end, in micrometres",
       2,
       {"Plane = 'front';", "Shape = 'full';", "DepthType = 'user';", "DepthUser = 25;"},
       [](FeatureGeometry& g) {
         g.shape = FeatureGeometry::kFull;
         g.sizeY = 1.0;
         g.depthType = FeatureGeometry::kUserDepth;
         // 25 um lies above the recommended 20 um, which gives a warning and still stores the
         // depth.
         g.depthUser = 0.0025;
       },
       "ContactFeature(1).Geometry.DepthUser outside recommended value range (0.000000e+00 to 2.000000e+01)"},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.dimensions = c.dimensions;
    s.deviceType = c.deviceType;
    // A fatal assertion inside a helper returns from that helper only. This wrapper ends the test
    // as well, so the reader never runs on lines that failed to parse.
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    FeatureGeometry geometry;
    // Pitches left from an earlier pass must not survive.
    geometry.pitchX = geometry.pitchY = geometry.pitchZ = 9.0;
    const ErrorClass status = s.ReadFeatureGeometry(kPrefix, geometry);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(AllWarnings(status), c.warnings);
    // Starts from the same fresh state as the record under test, but without the stale pitches.
    // Front and circle are the starting point that the row's function edits.
    FeatureGeometry expected;
    expected.plane = FeatureGeometry::kFront;
    expected.shape = FeatureGeometry::kCircle;
    c.expect(expected);
    EXPECT_EQ(GeometryText(geometry), GeometryText(expected));
  }
}

// The lines use the short group name while the reader is asked for the long prefix. SetSimpleName
// links the two after parsing, and it has to happen before the read. The depth keys must be found
// through the alias too.
TEST(ReadFeatureGeometry, ReadsTheGroupOfItsAlias) {
  SettingsClass s;
  s.dimensions = 2;
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"FrontContact.Plane = 'rear';", "FrontContact.Shape = 'full';",
                                         "FrontContact.DepthType = 'user';", "FrontContact.DepthUser = 1;"}));
  ASSERT_FALSE(s.SetSimpleName("FrontContact.", kPrefix).hasErrors);
  FeatureGeometry geometry;
  const ErrorClass status = s.ReadFeatureGeometry(kPrefix, geometry);
  ASSERT_FALSE(status.hasErrors) << FirstError(status);
  EXPECT_EQ(geometry.plane, FeatureGeometry::kRear);
  EXPECT_EQ(geometry.shape, FeatureGeometry::kFull);
  EXPECT_EQ(geometry.depthType, FeatureGeometry::kUserDepth);
  EXPECT_DOUBLE_EQ(geometry.depthUser, 1e-4);
}

// Each row is valid up to the one setting it is about, so the first error is the one under test.
struct GeometryErrorCase {
  const char* why;
  int dimensions;
  std::vector<std::string> lines;
  const char* error;
};

// Texts are matched with their case, so 'Front' is unknown. The row with the negative common count
// has no PositionX, yet the error names Repetitions: that count is checked before any placement
// key is read.
TEST(ReadFeatureGeometry, RefusesBadInputNamingTheSetting) {
  const GeometryErrorCase cases[] = {
      {"plane with a capital", 1, {"Plane = 'Front';"}, "invalid setting 'Front' for feature plane"},
      {"plane missing", 1, {}, "setting for required parameter 'ContactFeature(1).Geometry.Plane' not found"},
      {"shape unknown",
       2,
       {"Plane = 'front';", "Shape = 'square';"},
       "invalid setting 'square' for feature shape"},
      {"shape missing in 2-D",
       2,
       {"Plane = 'front';"},
       "setting for required parameter 'ContactFeature(1).Geometry.Shape' not found"},
      {"negative size",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = -1;"},
       "ContactFeature(1).Geometry.SizeX must be greater than zero"},
      {"repeating without a pitch",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = 1;", "RepetitionsX = 2;"},
       "setting for required parameter 'ContactFeature(1).Geometry.PitchX' not found"},
      {"common count needs every pitch",
       3,
       {"Plane = 'front';", "Shape = 'circle';", "PositionX = 0;", "PositionY = 0;", "SizeX = 1;",
        "Repetitions = 2;", "PitchX = 1;"},
       "setting for required parameter 'ContactFeature(1).Geometry.PitchY' not found"},
      // A feature without any shape (or with a negative count) is no feature.
      {"no repetitions",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = 1;", "RepetitionsX = 0;"},
       "ContactFeature(1).Geometry.RepetitionsX must be at least 1"},
      {"negative common count",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "Repetitions = -2;"},
       "ContactFeature(1).Geometry.Repetitions must be at least 1"},
      {"count not whole",
       2,
       {"Plane = 'front';", "Shape = 'rectangle';", "PositionX = 0;", "SizeX = 1;", "RepetitionsX = 1.5;"},
       "parameter ContactFeature(1).Geometry.RepetitionsX must be an integer value"},
      {"depth type unknown",
       1,
       {"Plane = 'front';", "DepthType = 'manual';"},
       "invalid setting 'manual' for ContactFeature(1).Geometry.DepthType"},
      {"user depth negative",
       1,
       {"Plane = 'front';", "DepthType = 'user';", "DepthUser = -1;"},
       "ContactFeature(1).Geometry.DepthUser must be greater than zero"},
  };
  for (const GeometryErrorCase& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.dimensions = c.dimensions;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    FeatureGeometry geometry;
    EXPECT_EQ(FirstError(s.ReadFeatureGeometry(kPrefix, geometry)), c.error);
  }
}

// A feature must cover some of its side of the device: some shape of its grid overlaps the width
// along each in-plane axis; a shape that only touches an edge covers nothing. The device here is
// 500 um along X, 200 um along Y and 180 um deep.
TEST(ReadFeatureGeometry, AFeatureMustOverlapTheDevice) {
  // Common start of the messages; each row adds the letter of the axis and the rest.
  const std::string outside = "ContactFeature(1).Geometry.Position";
  struct Case {
    const char* why;
    int dimensions;
    std::vector<std::string> lines;
    std::string error;  // "" when accepted
  };
  const std::string rectangle = "Shape = 'rectangle';";
  // A position is the centre of the shape. PositionX = 530 with SizeX = 60 covers 500 to 560 um
  // and is refused, while 529 starts at 499 um and is accepted. Repetitions step by the pitch from
  // the first centre: 600, 700 and 800 with half a size on either side give 570 to 830 um. From
  // -200 with a pitch of 200 the later shapes lie at 0 and 200, inside the device.
  const Case cases[] = {
      {"inside", 2, {"Plane = 'rear';", rectangle, "PositionX = 250;", "SizeX = 60;"}, ""},
      {"half over the east edge", 2, {"Plane = 'rear';", rectangle, "PositionX = 500;", "SizeX = 60;"}, ""},
      {"one micrometre inside", 2, {"Plane = 'rear';", rectangle, "PositionX = 529;", "SizeX = 60;"}, ""},
      {"touching the east edge only",
       2,
       {"Plane = 'rear';", rectangle, "PositionX = 530;", "SizeX = 60;"},
       outside +
           "X places the feature outside the device: along X its shape covers 500 to 560 um (PositionX, "
           "SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"beyond the west edge",
       2,
       {"Plane = 'front';", rectangle, "PositionX = -100;", "SizeX = 60;"},
       outside +
           "X places the feature outside the device: along X its shape covers -130 to -70 um (PositionX, "
           "SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"a repetition reaches in",
       2,
       {"Plane = 'rear';", rectangle, "PositionX = -200;", "SizeX = 60;", "RepetitionsX = 3;",
        "PitchX = 200;"},
       ""},
      {"every repetition beyond",
       2,
       {"Plane = 'rear';", rectangle, "PositionX = 600;", "SizeX = 60;", "RepetitionsX = 3;",
        "PitchX = 100;"},
       outside +
           "X places the feature outside the device: along X its shapes cover 570 to 830 um (PositionX, "
           "SizeX), the device 0 to 500 um (Domain.Wx)"},
      {"the inverse of a shape beyond covers the side",
       2,
       {"Plane = 'rear';", rectangle, "Inverse = 1;", "PositionX = 900;", "SizeX = 60;"},
       ""},
      {"a circle beyond along Y",
       3,
       {"Plane = 'rear';", "Shape = 'circle';", "PositionX = 100;", "PositionY = 400;", "SizeX = 60;"},
       outside +
           "Y places the feature outside the device: along Y its shape covers 370 to 430 um (PositionY, "
           "SizeY), the device 0 to 200 um (Domain.Wy)"},
      {"below the device on its east side",
       2,
       {"Plane = 'east';", rectangle, "PositionZ = 300;", "SizeZ = 20;"},
       outside +
           "Z places the feature outside the device: along Z its shape covers 290 to 310 um (PositionZ, "
           "SizeZ), the device 0 to 180 um (Domain.Wz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.dimensions = c.dimensions;
    s.deviceType = SolverSettings::kSemiconductorDevice;
    // The extents are set directly, in centimetres as ReadDomain stores them. The messages quote
    // them in micrometres, so 0.05 appears as 500 um.
    s.wx = 0.05;
    s.wy = 0.02;
    s.wz = 0.018;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    FeatureGeometry geometry;
    EXPECT_EQ(FirstError(s.ReadFeatureGeometry(kPrefix, geometry)), c.error);
  }
}

// The bulk mesh of a semiconductor device has a lateral side only where it resolves the axis across
// it; an ohmic device uses the unresolved axis for a sheet seen from above, and a skin device has
// no lateral sides to mesh.
TEST(ReadFeatureGeometry, LateralSidesNeedTheirDimension) {
  struct Case {
    const char* why;
    int dimensions;
    int deviceType;
    const char* plane;
    const char* error;  // "" when the side is accepted
  };
  const int kDevice = SolverSettings::kSemiconductorDevice;
  // X is resolved from two dimensions on and Y only in three. So east and west need at least 2-D
  // and north and south need 3-D, unless the device is ohmic. The message lists the sides that
  // remain for the given dimension count.
  const Case cases[] = {
      {"east of a 1-D device", 1, kDevice, "east",
       "ContactFeature(1).Geometry.Plane 'east' is not supported with Domain.Dimensions = 1 in a "
       "semiconductor device; only 'front' and 'rear' are allowed"},
      {"south of a 1-D device", 1, kDevice, "south",
       "ContactFeature(1).Geometry.Plane 'south' is not supported with Domain.Dimensions = 1 in a "
       "semiconductor device; only 'front' and 'rear' are allowed"},
      {"north of a 2-D device", 2, kDevice, "north",
       "ContactFeature(1).Geometry.Plane 'north' is not supported with Domain.Dimensions = 2 in a "
       "semiconductor device; 'front', 'rear', 'east' and 'west' are allowed"},
      {"rear of a 1-D device", 1, kDevice, "rear", ""},
      {"west of a 2-D device", 2, kDevice, "west", ""},
      {"south of a 3-D device", 3, kDevice, "south", ""},
      {"north sheet of a 2-D ohmic device", 2, SolverSettings::kOhmicDevice, "north", ""},
      {"a skin device reads its plane only", 1, SolverSettings::kSemiconductorSkin, "east", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SettingsClass s;
    s.dimensions = c.dimensions;
    s.deviceType = c.deviceType;
    // The leading std::string is needed because two character pointers can't be added. The full
    // shape keeps the 2-D and 3-D rows from needing any position or size key.
    ASSERT_NO_FATAL_FAILURE(
        ParseLines(s, Keys({std::string("Plane = '") + c.plane + "';", "Shape = 'full';"})));
    FeatureGeometry geometry;
    EXPECT_EQ(FirstError(s.ReadFeatureGeometry(kPrefix, geometry)), c.error);
  }
}

// The missing PositionX causes the error, after plane and shape have already been written. A
// caller therefore can't take the record as unchanged when the read fails.
TEST(ReadFeatureGeometry, AnErrorLeavesPlaneAndShapeStored) {
  SettingsClass s;
  s.dimensions = 2;
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys({"Plane = 'rear';", "Shape = 'rectangle';"})));
  FeatureGeometry geometry;
  EXPECT_TRUE(s.ReadFeatureGeometry(kPrefix, geometry).hasErrors);
  EXPECT_EQ(geometry.plane, FeatureGeometry::kRear);
  EXPECT_EQ(geometry.shape, FeatureGeometry::kRectangle);
}

// Calls the depth reader on its own, so no plane or shape key is needed. 'user' with 0.5 um is
// stored as 5e-5 cm; in the 'auto' row DepthUser = 3 is present but not read.
TEST(ReadFeatureDepth, AbsentOrAutoIsAutomaticAndUserIsInCentimetres) {
  struct DepthCase {
    std::vector<std::string> lines;
    int depthType;
    double depthUser;
  };
  const DepthCase cases[] = {
      {{}, FeatureGeometry::kAutoDepth, 7.0},
      {{"DepthType = 'auto';", "DepthUser = 3;"}, FeatureGeometry::kAutoDepth, 7.0},
      {{"DepthType = 'user';", "DepthUser = 0.5;"}, FeatureGeometry::kUserDepth, 5e-5},
  };
  for (const DepthCase& c : cases) {
    // The first line serves as the label, and the empty list needs its own, since front() on an
    // empty vector is undefined.
    SCOPED_TRACE(c.lines.empty() ? "absent" : c.lines.front());
    SettingsClass s;
    ASSERT_NO_FATAL_FAILURE(ParseLines(s, Keys(c.lines)));
    FeatureGeometry geometry;
    // Preset to the user type so that the two automatic rows pass only if the reader actively
    // resets it.
    geometry.depthType = FeatureGeometry::kUserDepth;
    geometry.depthUser = 7.0;  // an automatic depth leaves it alone
    const ErrorClass status = s.ReadFeatureDepth(kPrefix, geometry);
    ASSERT_FALSE(status.hasErrors) << FirstError(status);
    EXPECT_EQ(geometry.depthType, c.depthType);
    EXPECT_DOUBLE_EQ(geometry.depthUser, c.depthUser);
  }
}

}  // namespace
