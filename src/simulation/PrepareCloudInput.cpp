#include "simulation/PrepareCloudInput.h"

#include <hdf5.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "core/DurableFiles.h"
#include "core/FileLock.h"
#include "core/H5Handle.h"
#include "core/InterruptCleanup.h"
#include "output/ResultsFileH5.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSimulation.h"

namespace {

// The cloud input file's name; the settings store places it beside the settings file.
constexpr const char* kCloudInputFile = "CloudInput.h5";
// The file is written under this name beside its final one and renamed when complete, so that
// a failed preparation leaves no empty or partial cloud input file.
constexpr const char* kWorkingSuffix = ".part";

// Each sweep point's node count is charged this many nodes per core on top, the fixed cost of a
// running process.
constexpr double kNodesPerCore = 30000.0;

// Every sweep point meshed in turn, group B outer and group A inner; `sizes` receives the node
// count of each.
ErrorClass MeshEveryPoint(const RunContext& context, SettingsClass& settings,
                          std::vector<std::int32_t>& sizes) {
  ErrorClass status;
  DomainClass& domain = GlobalDomain();
  for (int iB = 0; iB < context.groupBSize; ++iB) {
    for (int iA = 0; iA < context.groupASize; ++iA) {
      if (settings.sweepEnabled) {
        status.Merge(settings.SetSweepPoint(iA, iB));
        if (status.hasErrors) return status;
      }
      status.Merge(domain.MeshDomain(settings));
      if (status.hasErrors) {
        domain.Destroy();
        return status;
      }
      sizes.push_back(domain.meshSize);
      if (status.hasWarnings) {
        status.PrintWarnings();
        std::cout << "at sweep point iA = " << iA + 1 << ", iB = " << iB + 1 << std::endl;
        status.ClearWarnings();
      }
      domain.Destroy();
    }
  }
  return status;
}

ErrorClass WriteFigures(const std::string& path, const CloudInputFigures& figures,
                        const std::string& settingsFile, const std::string& solutionType) {
  ErrorClass status;
  const std::string failure = "error writing the size attributes of cloud input file " + path;
  if (H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE) < 0 ||
      H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
    status.AddError(failure);
    return status;
  }
  H5File file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
  if (!file.Valid()) {
    status.AddError("internal: error opening file " + path);
    return status;
  }
  const hid_t id = file.Get();
  if (!WriteIntAttribute(id, "/", "Nmesh", figures.nMesh) ||
      !WriteIntAttribute(id, "/", "NmeshCumulative", figures.nMeshCumulative) ||
      !WriteIntAttribute(id, "/", "Nsweep", figures.nSweep) ||
      !WriteTextAttribute(id, "/", "settingsfile", settingsFile) ||
      !WriteTextAttribute(id, "/", "SolutionType", solutionType) || file.Close() < 0) {
    status.AddError(failure);
  }
  return status;
}

}  // namespace

double CloudInputCostFactor(const CloudInputStudy& study) {
  if (study.deviceType == SolverSettings::kOhmicDevice) return 0.4666666666666666;
  if (study.dimensions == 1) return 20.0;
  if (study.cores > 1 && study.sweepPoints == 1) return 1.54 + 0.12 * (study.cores - 1);
  return 1.54;
}

ErrorClass ComputeCloudInputFigures(const CloudInputStudy& study, CloudInputFigures& figures) {
  ErrorClass status;
  const std::int32_t points = study.sweepPoints;
  if (points > 1 && study.cores > points) {
    status.AddError("one can not use more parallel cores than sweep-points if a sweep is enabled");
    return status;
  }
  const double x = CloudInputCostFactor(study);
  // Sums in double: exact for any count of 32-bit sizes that a study can have, and free of
  // the wrap-around of 32-bit sums.
  double largest = 0.0;
  double cumulative = 0.0;
  for (const std::int32_t size : study.meshSizes) {
    largest = std::max(largest, static_cast<double>(size));
    cumulative += static_cast<double>(size);
  }
  // The mesh figure: with a sweep, the largest points that run at the same time, one per core.
  double g = largest;
  if (points > 1) {
    std::vector<std::int32_t> sorted = study.meshSizes;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const std::size_t running = std::min(sorted.size(), static_cast<std::size_t>(std::max(study.cores, 0)));
    g = 0.0;
    for (std::size_t i = 0; i < running; ++i) g += static_cast<double>(sorted[i]);
  }
  const double base = kNodesPerCore * study.cores;
  double nMesh = std::trunc(g * x + base);
  if (study.saveSpatial) {
    nMesh = study.dimensions == 1 ? nMesh + 10.0 * cumulative : std::trunc(0.1 * cumulative + nMesh);
  }
  if (study.multiscaleSkin) nMesh += 200.0 * study.skinFeatures * (points == 1 ? study.cores : 1);
  const double nMeshCumulative = std::trunc(cumulative * x) + base;

  constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
  if (nMesh > kLargest || nMeshCumulative > kLargest) {
    status.AddError(
        "the size figures of the study (Nmesh = " + std::to_string(static_cast<long long>(nMesh)) +
        ", NmeshCumulative = " + std::to_string(static_cast<long long>(nMeshCumulative)) +
        ") exceed the range of the 32-bit attributes of the cloud input file");
    return status;
  }
  figures.nMesh = static_cast<std::int32_t>(nMesh);
  figures.nMeshCumulative = static_cast<std::int32_t>(nMeshCumulative);
  figures.nSweep = points;
  return status;
}

namespace {
ErrorClass PrepareUnderWorkingName(RunContext& context, int argc, char** argv, SettingsClass& settings,
                                   const std::string& lockName);
}  // namespace

ErrorClass PrepareCloudInput(RunContext& context, int argc, char** argv, SettingsClass& settings) {
  ErrorClass status;
  // The settings store keeps one HDF5 input-file path: with "H5inputfile" given, the
  // preparation would empty the very file that the inputs are to be read from.
  if (settings.IsSet("H5inputfile")) {
    std::string named;
    status.Merge(settings.GetString("H5inputfile", named));
    if (status.hasErrors) return status;
    status.AddError("PrepareCloudInput can not be used together with H5inputfile: the preparation writes " +
                    std::string(kCloudInputFile) + " and would replace the HDF5 input file '" + named +
                    "' that the inputs are read from");
    return status;
  }
  // Two preparations in one folder would write the same working file: the second is refused.
  // The file lies beside the settings file, which only the command line names yet.
  std::string settingsFile;
  if (settings.IsSet("settingsfile")) {
    status.Merge(settings.GetString("settingsfile", settingsFile));
    if (status.hasErrors) return status;
  }
  const std::size_t slash = settingsFile.find_last_of('/');
  const std::string beside = slash == std::string::npos ? std::string() : settingsFile.substr(0, slash + 1);
  FileLock lock;
  status.Merge(lock.Acquire(beside + kCloudInputFile + ".lock",
                            "cloud input file " + beside + kCloudInputFile,
                            "run the other preparation in another folder"));
  if (status.hasErrors) return status;
  settings.cloudPreparation = true;
  settings.h5InputFile = std::string(kCloudInputFile) + kWorkingSuffix;
  status.Merge(PrepareUnderWorkingName(context, argc, argv, settings, lock.Name()));
  // The settings store placed the file beside the settings file.
  const std::string working = settings.h5InputFile;
  const std::size_t suffix = std::strlen(kWorkingSuffix);
  const bool named =
      working.size() > suffix && working.compare(working.size() - suffix, suffix, kWorkingSuffix) == 0;
  if (!status.hasErrors && !named) {
    status.AddError("internal: the cloud input file is written as " + working +
                    ", not under its working name");
  }
  if (!status.hasErrors) {
    const std::string finished = working.substr(0, working.size() - suffix);
    const InterruptHold hold;
    // On the disk before its name, and the name on the disk after the rename.
    const int unsynced = SyncFile(working);
    if (unsynced != 0) {
      status.AddError("error writing cloud input file " + working +
                      " to the disk: " + std::strerror(unsynced));
    } else if (std::rename(working.c_str(), finished.c_str()) != 0) {
      status.AddError("error moving cloud input file " + working + " into place as " + finished + ": " +
                      std::strerror(errno));
    } else if (const int folder = SyncParentDirectory(finished); folder != 0) {
      status.AddError("error writing the folder of cloud input file " + finished +
                      " to the disk: " + std::strerror(folder));
    }
    settings.h5InputFile = finished;
  }
  if (status.hasErrors && named) ::unlink(working.c_str());
  lock.Release();
  ClearInterruptCleanup();
  return status;
}

namespace {

ErrorClass PrepareUnderWorkingName(RunContext& context, int argc, char** argv, SettingsClass& settings,
                                   const std::string& lockName) {
  ErrorClass status;
  SetInterruptCleanup({lockName}, "the cloud input file was not prepared");
  status.Merge(InitializeSimulation(context, argc, argv, settings));
  // The settings store created the file while reading (or the reading failed before).
  SetInterruptCleanup({settings.h5InputFile, lockName}, "the cloud input file was not prepared");
  if (status.hasErrors) return status;

  GlobalDomain().progress = false;
  std::cout << "preparing cloud input file ..." << std::endl;

  CloudInputStudy study;
  if (settings.IsSet("SaveSpatial")) {
    status.Merge(settings.GetBool("SaveSpatial", study.saveSpatial));
    if (status.hasErrors) return status;
  }
  status.Merge(MeshEveryPoint(context, settings, study.meshSizes));
  if (status.hasErrors) return status;
  const std::int32_t largest =
      study.meshSizes.empty() ? 0 : *std::max_element(study.meshSizes.begin(), study.meshSizes.end());
  std::cout << "(maximum) mesh size: " << largest << std::endl;

  if (settings.IsSet("CPUs")) {
    int cores = 1;
    status.Merge(settings.GetIntInRange("CPUs", cores, 1, 1000));
    if (status.hasErrors) return status;
    study.cores = cores;
  }
  study.sweepPoints = static_cast<std::int32_t>(context.sweepPointCount);
  study.deviceType = settings.deviceType;
  study.dimensions = settings.dimensions;
  study.multiscaleSkin = settings.multiscaleSkin;
  study.skinFeatures = settings.nSkinFeatures;
  CloudInputFigures figures;
  status.Merge(ComputeCloudInputFigures(study, figures));
  if (status.hasErrors) return status;

  std::string solutionType;
  status.Merge(settings.GetStringOptional("Solver.SolutionType", solutionType, ""));
  if (status.hasErrors) return status;
  // The settings store resolved the file's place (beside the settings file); the attributes
  // go into the file it wrote.
  status.Merge(WriteFigures(settings.h5InputFile, figures, settings.settingsFile, solutionType));
  return status;
}

}  // namespace
