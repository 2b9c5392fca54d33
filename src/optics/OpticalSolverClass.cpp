// Creation and release of an optical solver: the per-side arrays of the generation and QE
// solvers and the arrays of the luminescence solver.

#include "optics/OpticalSolverClass.h"

#include <cstddef>
#include <iostream>

#include "core/ArrayHelpers.h"
#include "model/MeshClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"

namespace {

using optics::kCmPerNanometre;
using optics::kPlanckTimesLightSpeed;
// Equal to 1000 W/m2. AllocateSide assigns it to spectra of type kAM15g only; other spectra keep
// 0, which Create takes as an unknown power.
constexpr double kAM15gPowerDensity = 0.1;  // W/cm2

}  // namespace

// The creators differ only in the fields they set before Create, which branches on `mode`,
// `modelType` and `isQE`; setting them afterwards would allocate the wrong arrays.
ErrorClass OpticalSolverClass::CreateGeneration(MeshClass& mesh) {
  modelType = mesh.settings->opticalSettings.generationModelType;
  isQE = false;
  mode = kGenerationMode;
  ErrorClass status;
  status.Merge(Create(mesh));
  return status;
}

// `qeSide` has to be known before Create, which gives a wavelength grid and profiles to that side
// alone.
ErrorClass OpticalSolverClass::CreateQE(MeshClass& mesh) {
  qeSide = mesh.settings->qeRearSide ? kRearSide : kFrontSide;
  modelType = mesh.settings->opticalSettings.generationModelType;
  isQE = true;
  mode = kGenerationMode;
  ErrorClass status;
  status.Merge(Create(mesh));
  return status;
}

// `modelType` is left as it was, because the luminescence branch of Create does not read it.
ErrorClass OpticalSolverClass::CreateLuminescence(MeshClass& mesh) {
  isQE = false;
  mode = kLuminescenceMode;
  ErrorClass status;
  status.Merge(Create(mesh));
  return status;
}

// The created flag is tested before anything is allocated, so that a second creation leaves the
// arrays of the first one alone.
ErrorClass OpticalSolverClass::Create(MeshClass& mesh) {
  ErrorClass status;
  if (created) {
    status.AddError("internal: trying to create an optical solver already created");
    return status;
  }
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  // A mesh without combinations still gets one slot, so the per-combination arrays are not empty.
  const int combinations = mesh.combinationCount > 0 ? mesh.combinationCount : 1;
  const int frontSkinSlots = static_cast<int>(mesh.frontSkins.size());
  const int rearSkinSlots = static_cast<int>(mesh.rearSkins.size());
  // Fresh records start with `enabled` false; the power sum below relies on this to skip a side
  // that no branch has switched on.
  front = IlluminationSide();
  rear = IlluminationSide();
  qeScale = 1.0;
  frontScale = 1.0;
  rearScale = 1.0;

  if (mode == kGenerationMode) {
    photonRecycling = false;
    combinationTotals.assign(static_cast<std::size_t>(combinations), CombinationSkinTotals());
    if (modelType == OpticalSettings::kTextZ) {
      // Holds references to the members of each side, so one loop body allocates both. The side
      // under QE measurement counts as lit even if the configured illumination leaves it dark.
      const struct {
        int side;
        bool lit;
        IlluminationSide& record;
        Array3D<double>& generation;
        Array2D<double>& profiles;
        std::vector<SplineClass>& zSplines;
      } sides[] = {{kFrontSide, o.frontEnabled || (isQE && qeSide == kFrontSide), front, frontGeneration,
                    frontProfiles, frontZSplines},
                   {kRearSide, o.rearEnabled || (isQE && qeSide == kRearSide), rear, rearGeneration,
                    rearProfiles, rearZSplines}};
      for (const auto& side : sides) {
        if (!side.lit) continue;
        side.generation = Allocate3D(mesh.nx, mesh.ny, mesh.nz);
        side.zSplines.assign(static_cast<std::size_t>(combinations), SplineClass());
        // In a QE solver a lit side that is not the measured one keeps its generation array and
        // splines but gets no wavelength grid or profiles. With front light configured and QE from
        // the rear, `frontGeneration` exists while `front.enabled` is false.
        if (isQE && qeSide != side.side) {
          side.record.enabled = false;
          continue;
        }
        side.record.enabled = true;
        status.Merge(AllocateSide(mesh, side.side, side.record));
        if (status.hasErrors) return status;
        side.profiles = Allocate2D(mesh.nx, combinations);
      }
      incidentPower = 0.0;
      // One enabled side without a power value makes the total unknown: 0.1 W/cm2 from the front
      // plus an unpowered rear gives 0, not 0.1, since the partial sum would understate the
      // incident light.
      bool unpowered = false;
      for (const IlluminationSide* side : {&front, &rear}) {
        if (!side->enabled) continue;
        incidentPower += side->powerDensity;
        if (side->powerDensity == 0.0) unpowered = true;
      }
      if (unpowered) incidentPower = 0.0;
      frontSurfaceOptics.assign(static_cast<std::size_t>(frontSkinSlots), SurfaceOpticsRecord());
      rearSurfaceOptics.assign(static_cast<std::size_t>(rearSkinSlots), SurfaceOpticsRecord());
    } else {
      // The other generation models light exactly one side, with the power taken straight from the
      // configured intensity, so no spectrum is read and AllocateSide is not called.
      const bool rearLit = o.illuminationSide == OpticalSettings::kRear;
      IlluminationSide& record = rearLit ? rear : front;
      record.enabled = true;
      record.powerDensity = o.illuminationIntensity;
      incidentPower = o.illuminationIntensity;
      (rearLit ? rearGeneration : frontGeneration) = Allocate3D(mesh.nx, mesh.ny, mesh.nz);
      (rearLit ? rearProfiles : frontProfiles) = Allocate2D(mesh.nx, combinations);
    }
  } else {
    const LuminescenceSettings& l = o.luminescenceSettings;
    frontSurfaceOptics.assign(static_cast<std::size_t>(frontSkinSlots), SurfaceOpticsRecord());
    rearSurfaceOptics.assign(static_cast<std::size_t>(rearSkinSlots), SurfaceOpticsRecord());
    // The configured wavelengths fix `lumiCount`, which sizes the spectral arrays below and so
    // must be set before them.
    lumiWavelength = l.wavelengthRange;
    lumiCount = static_cast<std::int32_t>(lumiWavelength.size());
    // Allocate3D takes the fastest-running dimension first, the reverse of the index order: these
    // sizes give [iz][iy][wavelength].
    lumiSpectra = Allocate3D(lumiCount, mesh.ny, mesh.nz);
    lumiEscape = Allocate3D(lumiCount, mesh.nx, combinations);
    lumiIntensity = Allocate2D(mesh.ny, mesh.nz);
    lumiSpectrum.assign(static_cast<std::size_t>(lumiCount), 0.0);
    photonRecycling = s.photonRecycling;
    if (photonRecycling) recycledGeneration = Allocate3D(mesh.nx, mesh.ny, mesh.nz);
  }
  // Set last, so that a creation that returned early with an error does not count as created.
  created = true;
  return status;
}

// Sizes the vectors of one side and, for a tabulated spectrum, converts its irradiance into photon
// flux per bin. The optical constants are only zeroed here.
ErrorClass OpticalSolverClass::AllocateSide(MeshClass& mesh, int side, IlluminationSide& record) {
  ErrorClass status;
  const OpticalSettings& o = mesh.settings->opticalSettings;
  const ProfileInput& spectrum = side == kFrontSide ? o.frontSpectrum : o.rearSpectrum;
  record.powerDensity = 0.0;
  // A QE solver takes this branch whatever the configured spectrum is: one wavelength and one
  // flux, both 0 at first, and no power value.
  if (isQE || spectrum.type == ProfileInput::kMonochromatic) {
    record.wavelengthCount = 1;
    record.wavelength.assign(1, 0.0);
    record.photonFlux.assign(1, 0.0);
  } else {
    const std::vector<double>& lambda = spectrum.x;
    const std::size_t n = lambda.size();
    // The bins need two wavelengths to have a width.
    if (n < 2 || spectrum.y.size() != n) {
      status.AddError(
          std::string(side == kFrontSide ? "Optical.FrontIllumination" : "Optical.RearIllumination") +
          ".Spectrum must give at least two wavelengths, each with a spectral irradiance");
      return status;
    }
    record.wavelengthCount = static_cast<int>(n);
    record.wavelength = lambda;
    record.photonFlux.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      // Inner bins reach halfway to both neighbours, while the two end bins take the full distance
      // to their only neighbour. Wavelengths of 300, 310 and 330 nm give widths of 10, 15 and 20
      // nm. Ascending wavelengths keep the widths, and with them the fluxes, positive.
      double width = 0.0;
      if (i == 0) {
        width = lambda[1] - lambda[0];
      } else if (i + 1 == n) {
        width = lambda[n - 1] - lambda[n - 2];
      } else {
        width = (lambda[i + 1] - lambda[i - 1]) / 2.0;
      }
      // Irradiance times bin width is the power in the bin; dividing by the photon energy
      // hc/lambda turns it into photons. The last factor brings lambda from nm to cm.
      record.photonFlux[i] = width * spectrum.y[i] / kPlanckTimesLightSpeed * lambda[i] * kCmPerNanometre;
    }
    if (spectrum.type == ProfileInput::kAM15g) record.powerDensity = kAM15gPowerDensity;
  }
  // All vectors of the record get the same length, so one wavelength index serves flux and optical
  // constants alike.
  const std::size_t count = static_cast<std::size_t>(record.wavelengthCount);
  record.alphaReference.assign(count, 0.0);
  record.alpha.assign(count, 0.0);
  record.refractiveIndex.assign(count, 0.0);
  record.extinction.assign(count, 0.0);
  return status;
}

// Every array, record and spline of the sweep point goes, whatever the creation allocated: a QE
// solver of the rear side holds front arrays that its disabled front side does not announce.
void OpticalSolverClass::Destroy() {
  if (!created) {
    std::cout << "Error: internal: trying to destry an already destroyed optical solver" << std::endl;
    return;
  }
  // Lets Create run again for the next sweep point.
  created = false;
  frontGeneration.Clear();
  rearGeneration.Clear();
  recycledGeneration.Clear();
  frontProfiles.Clear();
  rearProfiles.Clear();
  frontZSplines.clear();
  rearZSplines.clear();
  frontSurfaceOptics.clear();
  rearSurfaceOptics.clear();
  combinationTotals.clear();
  // Create does not size these four skin arrays, but they hold results of the sweep point and go
  // with it. The `skinSolvers` pointers stay, as the solver does not own what they refer to.
  skinGenerationFront.clear();
  skinGenerationRear.clear();
  skinTotalFront.clear();
  skinTotalRear.clear();
  lumiSpectra.Clear();
  lumiEscape.Clear();
  lumiIntensity.Clear();
  lumiSpectrum.clear();
  // Assigning empty records frees the spectra and also resets the enabled flags, powers and losses
  // of both sides.
  front = IlluminationSide();
  rear = IlluminationSide();
}
