// The geometry group of a skin, contact, metal or pad feature: the side it lies on, the shape
// repeated on a grid in that side's plane, and its depth. Lengths are entered in micrometres and
// stored in cm. The two in-plane axes of a side are X and Y for front and rear, Z and Y for east
// and west, X and Z for north and south.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
constexpr double kPositionBound = 3e6;  // um, recommended range of positions and pitches
constexpr double kSizeBound = 3e6;      // um, recommended upper bound of sizes
constexpr int kMaxRepetitions = 1000;   // recommended upper bound of repetition counts

const std::vector<SettingChoice> kPlanes = {
    {"front", FeatureGeometry::kFront}, {"rear", FeatureGeometry::kRear},
    {"east", FeatureGeometry::kEast},   {"west", FeatureGeometry::kWest},
    {"north", FeatureGeometry::kNorth}, {"south", FeatureGeometry::kSouth}};

// One lateral axis of the geometry: its repetition count, pitch, and the key letter.
struct Axis {
  const char* letter;
  int& repetitions;
  double& pitch;
};

ErrorClass ReadLength(const SettingsClass& s, const std::string& key, double lower, double upper,
                      double& out) {
  double value = 0.0;
  ErrorClass status = s.GetDoubleRecommended(key, value, lower, upper);
  if (!status.hasErrors) out = value * kCmPerMicrometre;
  return status;
}

ErrorClass ReadPosition(const SettingsClass& s, const std::string& key, double& out) {
  return ReadLength(s, key, -kPositionBound, kPositionBound, out);
}

ErrorClass ReadSize(const SettingsClass& s, const std::string& key, double& out) {
  return ReadLength(s, key, 0.0, kSizeBound, out);
}

// A repetition count. Below one the feature would have no shape at all (or a negative count
// that the meshes size their loops with), so such a count is refused rather than only warned.
ErrorClass ReadRepetitions(const SettingsClass& s, const std::string& key, int& out) {
  int value = 0;
  ErrorClass status = s.GetIntRecommended(key, value, 1, kMaxRepetitions);
  if (status.hasErrors) return status;
  if (value < 1) {
    ErrorClass refused;
    refused.AddError(key + " must be at least 1");
    return refused;
  }
  out = value;
  return status;
}

// The two in-plane axes of a side as placement fields: the first axis always, the second from
// three dimensions on (north and south: X, which exists from two dimensions on).
struct Placement {
  const char* firstAxis;
  double& firstPosition;
  double& firstSize;
  const char* secondAxis;
  double& secondPosition;
  double& secondSize;
  bool secondAxisRead;
};

Placement PlacementOf(int dimensions, FeatureGeometry& g) {
  switch (g.plane) {
    case FeatureGeometry::kFront:
    case FeatureGeometry::kRear:
      return {"X", g.positionX, g.sizeX, "Y", g.positionY, g.sizeY, dimensions == 3};
    case FeatureGeometry::kEast:
    case FeatureGeometry::kWest:
      return {"Z", g.positionZ, g.sizeZ, "Y", g.positionY, g.sizeY, dimensions == 3};
    default:
      return {"Z", g.positionZ, g.sizeZ, "X", g.positionX, g.sizeX, true};
  }
}

// Positions and sizes of a circle or rectangle on its side: both positions, then both sizes. The
// second size of a circle is its diameter again.
ErrorClass ReadPlacement(const SettingsClass& s, const std::string& p, FeatureGeometry& g) {
  ErrorClass status;
  const Placement axes = PlacementOf(s.dimensions, g);
  status.Merge(ReadPosition(s, p + "Position" + axes.firstAxis, axes.firstPosition));
  if (status.hasErrors) return status;
  if (axes.secondAxisRead) {
    status.Merge(ReadPosition(s, p + "Position" + axes.secondAxis, axes.secondPosition));
    if (status.hasErrors) return status;
  }
  status.Merge(ReadSize(s, p + "Size" + axes.firstAxis, axes.firstSize));
  if (status.hasErrors || !axes.secondAxisRead) return status;
  if (g.shape == FeatureGeometry::kCircle) {
    axes.secondSize = axes.firstSize;
  } else {
    status.Merge(ReadSize(s, p + "Size" + axes.secondAxis, axes.secondSize));
  }
  return status;
}

// The in-plane axes of the feature's side, in reading order.
std::vector<Axis> InPlaneAxes(int dimensions, FeatureGeometry& g) {
  const Axis x{"X", g.repetitionsX, g.pitchX};
  const Axis y{"Y", g.repetitionsY, g.pitchY};
  const Axis z{"Z", g.repetitionsZ, g.pitchZ};
  switch (g.plane) {
    case FeatureGeometry::kFront:
    case FeatureGeometry::kRear:
      return dimensions == 3 ? std::vector<Axis>{x, y} : std::vector<Axis>{x};
    case FeatureGeometry::kEast:
    case FeatureGeometry::kWest:
      return dimensions == 3 ? std::vector<Axis>{z, y} : std::vector<Axis>{z};
    default:
      return {x, z};
  }
}

// Repetitions and pitches along the side's axes: the deprecated common count N (2 or more) sets
// every axis, otherwise each axis has its own count and needs a pitch only when it repeats.
ErrorClass ReadRepetitionGrid(const SettingsClass& s, const std::string& p, int commonCount,
                              FeatureGeometry& g) {
  ErrorClass status;
  for (const Axis& axis : InPlaneAxes(s.dimensions, g)) {
    const std::string countKey = p + "Repetitions" + axis.letter;
    const std::string pitchKey = p + "Pitch" + axis.letter;
    if (commonCount >= 2) {
      axis.repetitions = commonCount;
    } else if (s.IsSet(countKey)) {
      status.Merge(ReadRepetitions(s, countKey, axis.repetitions));
      if (status.hasErrors) return status;
    }
    if (commonCount >= 2 || axis.repetitions > 1) {
      status.Merge(ReadPosition(s, pitchKey, axis.pitch));
      if (status.hasErrors) return status;
    }
  }
  return status;
}

// A side of a semiconductor device exists only where the mesh resolves the axis across it: east
// and west from two dimensions on, north and south in three. On an axis that is not resolved the
// one layer of nodes would all become surface nodes of that side, leaving no bulk to solve, and
// the solution would be wrong without any message. (An ohmic device uses exactly that in two
// dimensions: a north or south sheet seen from above.)
ErrorClass CheckPlaneInDimension(const std::string& key, const std::string& text, int plane, int dimensions) {
  ErrorClass status;
  const bool eastOrWest = plane == FeatureGeometry::kEast || plane == FeatureGeometry::kWest;
  const bool northOrSouth = plane == FeatureGeometry::kNorth || plane == FeatureGeometry::kSouth;
  const int needed = northOrSouth ? 3 : eastOrWest ? 2 : 1;
  if (dimensions >= needed) return status;
  const std::string allowed = dimensions <= 1 ? "only 'front' and 'rear' are allowed"
                                              : "'front', 'rear', 'east' and 'west' are allowed";
  status.AddError(key + " '" + text + "' is not supported with Domain.Dimensions = " +
                  std::to_string(dimensions) + " in a semiconductor device; " + allowed);
  return status;
}

// A length in cm as the messages show it, in um.
std::string Micrometres(double cm) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", cm / kCmPerMicrometre);
  return text;
}

// A shape, or grid of shapes, that misses the device's side wholly gives a feature of no area:
// a contact there collects nothing and the searches of the solution fail on a flat curve, and
// any other feature is silently absent. Along each in-plane axis some shape must overlap the
// device's width; the inverse of such a shape covers the whole side and is kept.
ErrorClass CheckInsideDevice(const SettingsClass& s, const std::string& p, FeatureGeometry& g) {
  ErrorClass status;
  if (g.shape == FeatureGeometry::kFull || g.inverse) return status;
  const Placement axes = PlacementOf(s.dimensions, g);
  const std::vector<Axis> grid = InPlaneAxes(s.dimensions, g);
  struct Span {
    const char* letter;
    double position;
    double size;
  };
  std::vector<Span> spans = {{axes.firstAxis, axes.firstPosition, axes.firstSize}};
  if (axes.secondAxisRead) spans.push_back({axes.secondAxis, axes.secondPosition, axes.secondSize});
  for (const Span& span : spans) {
    const std::string letter = span.letter;
    const double width = letter == "X" ? s.wx : letter == "Y" ? s.wy : s.wz;
    if (!(width > 0.0)) continue;  // the device is not sized yet: nothing to compare with
    int repetitions = 1;
    double pitch = 0.0;
    for (const Axis& axis : grid) {
      if (letter == axis.letter) {
        repetitions = axis.repetitions;
        pitch = axis.pitch;
      }
    }
    bool overlaps = false;
    double low = span.position - 0.5 * span.size;
    double high = span.position + 0.5 * span.size;
    for (int k = 0; k < repetitions && !overlaps; ++k) {
      const double centre = span.position + k * pitch;
      low = std::min(low, centre - 0.5 * span.size);
      high = std::max(high, centre + 0.5 * span.size);
      overlaps = centre - 0.5 * span.size < width && centre + 0.5 * span.size > 0.0;
    }
    if (overlaps) continue;
    status.AddError(p + "Position" + letter + " places the feature outside the device: along " + letter +
                    " its shape" + (repetitions > 1 ? "s cover " : " covers ") + Micrometres(low) + " to " +
                    Micrometres(high) + " um (Position" + letter + ", Size" + letter + "), the device 0 to " +
                    Micrometres(width) + " um (Domain.W" +
                    std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])))) +
                    ")");
    return status;
  }
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadFeatureGeometry(std::string prefix, FeatureGeometry& geometry) const {
  ErrorClass status = ResolveSimpleName(prefix);
  if (status.hasErrors) return status;
  FeatureGeometry& g = geometry;
  g.pitchZ = 0.0;
  g.pitchX = 0.0;
  g.pitchY = 0.0;

  std::string text;
  status.Merge(GetString(prefix + "Plane", text));
  if (status.hasErrors) return status;
  status.Merge(MatchChoice("feature plane", text, kPlanes, g.plane));
  if (status.hasErrors) return status;
  if (deviceType == SolverSettings::kSemiconductorDevice) {
    status.Merge(CheckPlaneInDimension(prefix + "Plane", text, g.plane, dimensions));
    if (status.hasErrors) return status;
  }

  g.shape = FeatureGeometry::kFull;
  g.repetitionsZ = 1;
  g.repetitionsX = 1;
  g.repetitionsY = 1;
  // Along one dimension a feature covers its whole side.
  if (dimensions == 1) {
    status.Merge(ReadFeatureDepth(prefix, g));
    return status;
  }

  // Two dimensions stand for a slice 1 cm deep along Y.
  g.positionY = 0.0;
  g.pitchY = 0.0;
  g.sizeY = 1.0;
  status.Merge(GetString(prefix + "Shape", text));
  if (status.hasErrors) return status;
  if (text == "full") {
    g.shape = FeatureGeometry::kFull;
    status.Merge(ReadFeatureDepth(prefix, g));
    return status;
  }

  int commonCount = 1;
  const std::string commonKey = prefix + "Repetitions";
  if (IsSet(commonKey)) {
    status.AddWarning(
        "feature geometry parameter 'Repetitions' is deprecated, use 'RepetitionsX', 'RepetitionsY' and "
        "'RepetitionsZ' instead");
    status.Merge(ReadRepetitions(*this, commonKey, commonCount));
    if (status.hasErrors) return status;
  }

  bool inverse = false;
  status.Merge(GetBoolOptional(prefix + "Inverse", inverse, false));
  if (status.hasErrors) return status;
  g.inverse = inverse;
  if (text == "circle") {
    g.shape = FeatureGeometry::kCircle;
  } else if (text == "rectangle") {
    g.shape = FeatureGeometry::kRectangle;
  } else {
    status.AddError("invalid setting '" + text + "' for feature shape");
    return status;
  }

  status.Merge(ReadPlacement(*this, prefix, g));
  if (status.hasErrors) return status;
  status.Merge(ReadRepetitionGrid(*this, prefix, commonCount, g));
  if (status.hasErrors) return status;
  status.Merge(CheckInsideDevice(*this, prefix, g));
  if (status.hasErrors) return status;
  status.Merge(ReadFeatureDepth(prefix, g));
  return status;
}
