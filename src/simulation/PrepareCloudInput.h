#pragma once

#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"
#include "simulation/RunContext.h"

class SettingsClass;

// The preparation mode: writes "CloudInput.h5" with the study's inputs and its size and cost
// attributes instead of simulating. Every sweep point is meshed (meshes only: no solver, no
// optics, nothing solved), the largest mesh size is printed, and the root attributes "Nmesh",
// "NmeshCumulative", "Nsweep", "settingsfile" and "SolutionType" are written. The mode can not
// be combined with "H5inputfile": the settings store keeps one HDF5 input-file path, which the
// preparation would empty and refill.
ErrorClass PrepareCloudInput(RunContext& context, int argc, char** argv, SettingsClass& settings);

// What the size and cost figures of a study are computed from.
struct CloudInputStudy {
  std::vector<std::int32_t> meshSizes;  // node count of every sweep point's mesh
  std::int32_t sweepPoints = 1;         // group A size times group B size
  std::int32_t cores = 1;               // `CPUs`
  std::int32_t deviceType = 0;          // `Domain.DeviceType` code
  std::int32_t dimensions = 1;
  bool saveSpatial = false;
  bool multiscaleSkin = false;
  std::int32_t skinFeatures = 0;  // `NSkinFeature`
};

// The three integer attributes of the cloud input file.
struct CloudInputFigures {
  std::int32_t nMesh = 0;            // "Nmesh": the largest points that run side by side
  std::int32_t nMeshCumulative = 0;  // "NmeshCumulative": every point
  std::int32_t nSweep = 0;           // "Nsweep"
};

// The cost factor of a mesh node: 0.4666666666666666 for an ohmic device, 20 for another
// one-dimensional device, 1.54 otherwise, raised by 0.12 per further core when one point runs
// on several cores.
double CloudInputCostFactor(const CloudInputStudy& study);

// The figures; more cores than sweep points in a sweep is the error "one can not use more
// parallel cores than sweep-points if a sweep is enabled", and a figure beyond the range of the
// file's 32-bit attributes is an error too.
ErrorClass ComputeCloudInputFigures(const CloudInputStudy& study, CloudInputFigures& figures);
