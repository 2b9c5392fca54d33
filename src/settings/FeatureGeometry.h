#pragma once

// Where a skin, contact, metal or pad feature lies: a side of the device, a shape repeated on a
// grid in that side's plane, and a depth. Settings axes: Z is the depth (from the front), X and Y
// the lateral axes along Domain.Wx and Domain.Wy. All lengths in cm.
//
// A point of the side lies in the feature when, for some repetition pair (j, k), its distance
// from the shape centre (position + j * pitch along the first in-plane axis, position + k * pitch
// along the second) is within half the size along both axes (rectangle) or within half the first
// size (circle); a full shape covers the whole side, and `inverse` takes the complement.
struct FeatureGeometry {
  // Codes of `plane`.
  static constexpr int kFront = 0;
  static constexpr int kRear = 1;
  static constexpr int kEast = 2;
  static constexpr int kWest = 3;
  static constexpr int kNorth = 4;
  static constexpr int kSouth = 5;

  // Codes of `shape`.
  static constexpr int kCircle = 0;
  static constexpr int kRectangle = 1;
  static constexpr int kFull = 2;

  // Codes of `depthType`.
  static constexpr int kUserDepth = 0;
  static constexpr int kAutoDepth = 1;

  // The readers always set plane and shape; the zeros only keep a record that skipped them
  // determinate (front, circle of size 0: covers nothing).
  int plane = kFront;          // side of the device, codes above
  int shape = kCircle;         // codes above; a circle's first size is its diameter
  bool inverse = false;        // the feature covers the side outside its shapes instead of inside
  double sizeZ = 0.0;          // cm, full width of one shape along Z
  double sizeX = 0.0;          // cm, full width of one shape along X
  double sizeY = 0.0;          // cm, full width of one shape along Y
  double positionZ = 0.0;      // cm, centre of the first shape along Z
  double positionX = 0.0;      // cm, centre of the first shape along X
  double positionY = 0.0;      // cm, centre of the first shape along Y
  int repetitionsZ = 1;        // number of shapes along Z
  int repetitionsX = 1;        // number of shapes along X
  int repetitionsY = 1;        // number of shapes along Y
  double pitchZ = 0.0;         // cm, centre distance of neighbouring shapes along Z
  double pitchX = 0.0;         // cm, centre distance of neighbouring shapes along X
  double pitchY = 0.0;         // cm, centre distance of neighbouring shapes along Y
  int depthType = kAutoDepth;  // user depth or automatic depth
  double depthUser = 0.0;      // cm, depth for a user depth; a detailed skin writes its own depth here
};
