#pragma once

// Small device descriptions for the bulk-mesh tests, built by filling the settings' records
// directly (as the readers leave them), so that each test shows exactly the features it meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SettingsFixture.h"
#include "settings/SolverSettings.h"

// A feature geometry on `plane` of `shape`; sizes and positions are set by the caller.
inline FeatureGeometry Geometry(int plane, int shape) {
  FeatureGeometry g;
  g.plane = plane;
  g.shape = shape;
  return g;
}

// A rectangle or circle on `plane` centred at (x, y) of the settings' lateral axes, of sizes
// (sx, sy); the default is a line of a two-dimensional device, which the readers make 1 cm long
// along Y.
inline FeatureGeometry LateralShape(int plane, int shape, double x, double sx, double y = 0.0,
                                    double sy = 1.0) {
  FeatureGeometry g = Geometry(plane, shape);
  g.positionX = x;
  g.sizeX = sx;
  g.positionY = y;
  g.sizeY = sy;
  return g;
}

// A full skin of `depth` cm on `plane` (a lumped skin with a user depth).
inline SkinFeatureSettings FullSkin(int plane, double depth) {
  SkinFeatureSettings skin;
  skin.name = "skin";
  skin.geometry = Geometry(plane, FeatureGeometry::kFull);
  skin.geometry.depthType = FeatureGeometry::kUserDepth;
  skin.geometry.depthUser = depth;
  return skin;
}

inline ContactFeatureSettings ContactOn(const FeatureGeometry& geometry) {
  ContactFeatureSettings contact;
  contact.name = "contact";
  contact.geometry = geometry;
  return contact;
}

inline MetalFeatureSettings MetalOn(const FeatureGeometry& geometry,
                                    int polarity = MetalFeatureSettings::kNType) {
  MetalFeatureSettings metal;
  metal.name = "metal";
  metal.geometry = geometry;
  metal.polarity = polarity;
  return metal;
}

// The domain of a semiconductor device in `dimensions` dimensions (cm), ohmic bulk, metals at
// one potential, mesh quality coarse; no features yet.
inline void SetDomain(SettingsClass& s, int dimensions, double wz, double wx = 1.0, double wy = 1.0) {
  s.deviceType = SolverSettings::kSemiconductorDevice;
  s.dimensions = dimensions;
  s.wz = wz;
  s.wx = wx;
  s.wy = wy;
  s.bulkCarrierTransport = ElectricalModelSettings::kOhmic;
  s.metalModelType = ElectricalModelSettings::kConstantPotential;
  s.bulkMeshQuality.quality = MeshQualitySettings::kCoarse;
  s.temperature = 300.0;
}

// Makes the bulk quasi-neutral with intrinsic recombination, as the reader would find it.
inline void SetQuasiNeutral(SettingsClass& s) {
  s.bulkCarrierTransport = ElectricalModelSettings::kQuasiNeutral;
  ASSERT_NO_FATAL_FAILURE(ParseLines(s, {"Bulk.Electrical.Recombination.Type = 'intrinsic';"}));
}

inline double Sum(const std::vector<double>& values) {
  double total = 0.0;
  for (const double value : values) total += value;
  return total;
}

// The smallest distance from `value` to an entry of `faces`.
inline double DistanceToNearest(const std::vector<double>& faces, double value) {
  double nearest = 1e300;
  for (const double face : faces) nearest = std::fmin(nearest, std::fabs(face - value));
  return nearest;
}
