// The luminescence of the device: the emission of every depth node by the generalised Planck law
// from the quasi-Fermi-level splitting the electrical solver left on the mesh, the probability
// that it escapes through the detection side towards the sensor (the lumped internal-reflection
// model), the spectrum and the intensity the sensor sees for every lateral cell, and the part of
// the emission that the device absorbs again (photon recycling), spread uniformly over the depth.
//
// Units: wavelengths nm, lengths cm, splittings eV (the mesh's V), spectra s-1 cm-2 nm-1,
// intensities s-1 cm-2, the re-absorbed generation A per mesh cell.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/MeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"

namespace {

using optics::kAlphaFloor;
using optics::kBoltzmannConstant;
using optics::kCmPerNanometre;
using optics::kEightPiLightSpeed;
using optics::kElementaryCharge;
using optics::kPi;
using optics::kPlanckTimesLightSpeed;

// The wavelength width that weights a single-wavelength run: its spectrum is read as the signal
// of a 1 nm band, so the intensity equals the spectral value.
constexpr double kSingleWavelengthWidth = 1.0;  // nm

bool LumpedType(std::int32_t type) {
  return type == LuminescenceSettings::kLocalLumped ||
         type == LuminescenceSettings::kLocalLumpedGlobalConvolution;
}

// The slots of a combination's front and rear skin features among the skins of their sides.
std::pair<int, int> SlotsOf(const MeshClass& mesh, int combination) {
  int frontSkin = -1;
  int rearSkin = -1;
  int frontSlot = -1;
  int rearSlot = -1;
  mesh.GetCombinationFeatures(combination, frontSkin, rearSkin, frontSlot, rearSlot);
  return {frontSlot, rearSlot};
}

const SurfaceOpticsRecord* RecordAt(const std::vector<SurfaceOpticsRecord>& records, int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= records.size()) return nullptr;
  return &records[static_cast<std::size_t>(slot)];
}

// The fraction of the emitted light that the device absorbs again, for Lambertian light that
// crosses the slab with transmission T_L between internal reflectances R_F and R_R:
//   D = [(1 + g T_L / 2) / (1 / (T_L^2 R_F R_R) - 1) + (1 + g T_L / 2)] (1 - T_L),  g = R_F + R_R,
// summed here as (1 + g T_L / 2) (1 - T_L) / (1 - T_L^2 R_F R_R), the same value without the
// division by T_L^2 R_F R_R, which is 0 for an opaque slab or a surface that reflects nothing.
// A slab that absorbs nothing (T_L = 1) re-absorbs nothing.
double ReabsorbedFraction(double lambertianTransmission, double frontReflectance, double rearReflectance) {
  const double t = std::clamp(lambertianTransmission, 0.0, 1.0);
  const double roundTrip = t * t * frontReflectance * rearReflectance;
  if (t >= 1.0 || roundTrip >= 1.0) return 0.0;
  const double g = frontReflectance + rearReflectance;
  return (1.0 + g * t / 2.0) * (1.0 - t) / (1.0 - roundTrip);
}

}  // namespace

ErrorClass OpticalSolverClass::BuildTransmissionTable(const NkTable& nk) {
  transmissionTable.clampEnds = true;
  return transmissionTable.Construct(nk.transmissionIntegralAW, nk.transmissionIntegralY);
}

ErrorClass OpticalSolverClass::SolveLuminescence(MeshClass& mesh, bool recycle) {
  ErrorClass status;
  if (!created || mode != kLuminescenceMode) {
    status.AddError(
        "internal: solving the luminescence of an optical solver that is not a created luminescence solver");
    return status;
  }
  if (recycle && !photonRecycling) {
    status.AddError(
        "internal: the re-absorbed luminescence asked of a solver created without photon recycling");
    return status;
  }
  // The other types take their escape probabilities from a ray tracer, which the program does not
  // have: left at zero, they would detect nothing and look like a result.
  if (!LumpedType(mesh.settings->opticalSettings.luminescenceSettings.type)) {
    status.AddError(
        "ray tracing is not yet implemented: Optical.Luminescence.Type must be 'local-lumped' or "
        "'local-lumped global-convolution'");
    return status;
  }
  status.Merge(ComputeLumpedEscape(mesh));
  if (status.hasErrors) return status;
  status.Merge(ComputeLuminescenceSpectra(mesh, recycle));
  if (status.hasErrors) return status;
  status.Merge(ApplyShadingAndIlluminationShape(mesh));
  return status;
}

ErrorClass OpticalSolverClass::ComputeLumpedEscape(MeshClass& mesh) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const LuminescenceSettings& l = s.opticalSettings.luminescenceSettings;
  // The table that the lumped model reads T_L from; a table that cannot be built is reported, as
  // every escape below depends on it.
  status.Merge(BuildTransmissionTable(s.opticalSettings.bulkNk));
  if (status.hasErrors) return status;
  const std::size_t count = static_cast<std::size_t>(lumiCount);
  if (count == 0) return status;
  const int combinations = mesh.combinationCount > 0 ? mesh.combinationCount : 1;
  if (lumiAlpha.size() != count || lumiIndex.size() != count || lumiEscape.Outer() < combinations ||
      lumiEscape.Middle() < mesh.nx || lumiEscape.Inner() < lumiCount ||
      mesh.x.size() < static_cast<std::size_t>(mesh.nx)) {
    status.AddError(
        "internal: the luminescence escape needs the optical properties of the luminescence wavelengths");
    return status;
  }
  // The acceptance of the detection optics multiplies the escape as it is given (4 pi takes in
  // every direction of the ideal escape's 1 / (4 pi n^2) per unit solid angle).
  const double acceptance = l.acceptanceAngle;
  const bool rearDetection = l.detectionSide == LuminescenceSettings::kRear;
  const std::vector<SurfaceOpticsRecord>& nearRecords =
      rearDetection ? rearSurfaceOptics : frontSurfaceOptics;
  const std::vector<SurfaceOpticsRecord>& farRecords = rearDetection ? frontSurfaceOptics : rearSurfaceOptics;
  const double w = mesh.wx;

  for (int c = 0; c < combinations; ++c) {
    const auto [frontSlot, rearSlot] = SlotsOf(mesh, c);
    const SurfaceOpticsRecord* nearRecord = RecordAt(nearRecords, rearDetection ? rearSlot : frontSlot);
    const SurfaceOpticsRecord* farRecord = RecordAt(farRecords, rearDetection ? frontSlot : rearSlot);
    if (!l.enableIdealEscape) {
      if (nearRecord == nullptr || farRecord == nullptr) {
        status.AddError("internal: surface combination " + std::to_string(c) + " has no skin features");
        return status;
      }
      nearAverage = nearRecord->AverageReflectance;
      nearSpecular = nearRecord->SpecularReflectance;
      facetAngle = nearRecord->FacetAngle;
      farLambertian = farRecord->LambertianFraction;
      farSpecular = farRecord->SpecularReflectance;
      farAverage = farRecord->AverageReflectance;
    }
    for (std::size_t j = 0; j < count; ++j) {
      const double alpha = lumiAlpha[j];
      const double n = lumiIndex[j];
      alphaW = alpha * w;
      index = n;
      const double perSolidAngle = acceptance * 0.25 / kPi / (n * n);
      if (l.enableIdealEscape) {
        for (int k = 0; k < mesh.nx; ++k) lumiEscape[c][k][j] = perSolidAngle;
        continue;
      }
      UpdateInternalReflection();
      const double tx = nearRecord->TextByAbsorption.Evaluate(std::log(std::max(alpha, kAlphaFloor)));
      const double cos1 = std::cos(firstPassAngle);
      const double cosW = std::cos(mixedAngle);
      const double cosL = std::cos(lambertianAngle);
      const double tl = lambertianTransmission;
      // The Lambertian light that bounces between the two surfaces; a lossless cavity (T_L = 1
      // between two perfect mirrors) has no emission to carry, since alpha = 0.
      const double cavity = 1.0 - tl * tl * nearAverage * farAverage;
      const double lambertian = cavity > 0.0 ? firstPassTransmission * farAverage * reflectedWeight *
                                                   nearEffective / (cavity * cosL)
                                             : 0.0;
      for (int k = 0; k < mesh.nx; ++k) {
        const double z = mesh.x[static_cast<std::size_t>(k)];
        const double d = rearDetection ? z : w - z;  // to the detection surface
        const double f = w - d;                      // to the far surface
        const double escape =
            (tl * farAverage * std::exp(-alpha * f / cosL) + std::exp(-alpha * d / cosL)) * lambertian +
            firstPassTransmission * farAverage * std::exp(-alpha * f / cosW) / cosW +
            std::exp(-alpha * d / cos1) / cos1;
        lumiEscape[c][k][j] = escape * tx * perSolidAngle;
      }
    }
  }
  return status;
}

ErrorClass OpticalSolverClass::ComputeLuminescenceSpectra(MeshClass& mesh, bool recycle) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const LuminescenceSettings& l = s.opticalSettings.luminescenceSettings;
  const std::size_t count = static_cast<std::size_t>(lumiCount);
  const int combinations = mesh.combinationCount > 0 ? mesh.combinationCount : 1;
  // Without luminescence wavelengths nothing is detected and nothing re-absorbed: the spectral
  // arrays are empty then.
  const bool spectralFit =
      count == 0 || (lumiSpectra.Outer() >= mesh.nz && lumiSpectra.Middle() >= mesh.ny &&
                     lumiSpectra.Inner() >= lumiCount && lumiEscape.Outer() >= combinations &&
                     lumiEscape.Middle() >= mesh.nx && lumiEscape.Inner() >= lumiCount);
  const bool intensityFits = lumiIntensity.Rows() >= mesh.nz && lumiIntensity.RowLength() >= mesh.ny;
  if (lumiAlpha.size() != count || lumiIndex.size() != count || lumiDetection.size() != count ||
      lumiSpectrum.size() != count || !spectralFit || !intensityFits) {
    status.AddError(
        "internal: the luminescence spectra need the optical properties of the luminescence wavelengths");
    return status;
  }
  if (mesh.splittingMap.Outer() < mesh.nz || mesh.splittingMap.Middle() < mesh.ny ||
      mesh.splittingMap.Inner() < mesh.nx) {
    status.AddError("internal: the luminescence needs the quasi-Fermi-level splitting of every mesh node");
    return status;
  }
  if (recycle && (recycledGeneration.Outer() < mesh.nz || recycledGeneration.Middle() < mesh.ny ||
                  recycledGeneration.Inner() < mesh.nx)) {
    status.AddError("internal: the re-absorbed luminescence has no generation array of the mesh");
    return status;
  }
  // The Lambertian transmission of the re-absorbed fraction; the lumped escape has built it
  // already, the other types build it here.
  if (transmissionTable.NPoints() == 0) {
    status.Merge(BuildTransmissionTable(s.opticalSettings.bulkNk));
    if (status.hasErrors) return status;
  }

  const double scale = l.scale;
  const double thermalVoltage = kBoltzmannConstant * s.temperature / kElementaryCharge;  // V
  const double w = mesh.wx;
  // Per wavelength: the width |lambda_j - lambda_j-1| (the first takes the second's), the photon
  // energy E = h c / lambda / q (eV), the prefactor of the generalised Planck law
  // B = alpha 8 pi c n^2 / lambda^4 (cm-3 s-1 per cm of wavelength, x 1e-7 per nm) and T_L.
  std::vector<double> width(count, kSingleWavelengthWidth);
  std::vector<double> energy(count, 0.0);
  std::vector<double> prefactor(count, 0.0);
  std::vector<double> lambertian(count, 0.0);
  for (std::size_t j = 0; j < count; ++j) {
    if (count >= 2)
      width[j] = std::fabs(j == 0 ? lumiWavelength[1] - lumiWavelength[0]
                                  : lumiWavelength[j] - lumiWavelength[j - 1]);
    const double lambda = lumiWavelength[j] * kCmPerNanometre;
    const double n = lumiIndex[j];
    energy[j] = kPlanckTimesLightSpeed / lambda / kElementaryCharge;
    prefactor[j] = lumiAlpha[j] * kEightPiLightSpeed * n * n / std::pow(lambda, 4) * kCmPerNanometre;
    lambertian[j] = transmissionTable.Evaluate(lumiAlpha[j] * w);
  }

  std::fill(lumiSpectrum.begin(), lumiSpectrum.end(), 0.0);
  const double lateralArea = mesh.wy * mesh.wz;
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const double area = mesh.columnArea[iz][iy];
      const int c = mesh.GetSurfaceCombination(iy, iz);
      if (c < 0 || c >= combinations) {
        status.AddError("internal: lateral cell (" + std::to_string(iy) + ", " + std::to_string(iz) +
                        ") has no surface combination");
        return status;
      }
      const auto [frontSlot, rearSlot] = SlotsOf(mesh, c);
      // A side without a surface record reflects nothing back into the bulk.
      const SurfaceOpticsRecord* frontRecord = RecordAt(frontSurfaceOptics, frontSlot);
      const SurfaceOpticsRecord* rearRecord = RecordAt(rearSurfaceOptics, rearSlot);
      const double frontReflectance = frontRecord != nullptr ? frontRecord->AverageReflectance : 0.0;
      const double rearReflectance = rearRecord != nullptr ? rearRecord->AverageReflectance : 0.0;
      const double* splitting = mesh.splittingMap[iz][iy];
      double* spectra = count > 0 ? lumiSpectra[iz][iy] : nullptr;
      double& intensity = lumiIntensity[iz][iy];
      intensity = 0.0;
      double reabsorbed = 0.0;  // cm-2 s-1, photons the column absorbs again
      for (std::size_t j = 0; j < count; ++j) {
        const double fraction = ReabsorbedFraction(lambertian[j], frontReflectance, rearReflectance);
        const double detection = lumiDetection[j] * scale;
        const double* const* escape = lumiEscape[c];
        double spectral = 0.0;
        for (int k = 0; k < mesh.nx; ++k) {
          const double exponent = (energy[j] - splitting[k]) / thermalVoltage;
          if (!(exponent > 0.0)) {
            std::ostringstream message;
            message << "the quasi-Fermi-level splitting of " << splitting[k]
                    << " eV reaches the photon energy (" << energy[j]
                    << " eV) of the luminescence wavelength " << lumiWavelength[j]
                    << " nm, where the generalised Planck law does not hold: "
                       "Optical.Luminescence.WavelengthRange "
                       "must stay below "
                    << kPlanckTimesLightSpeed / (splitting[k] * kElementaryCharge) / kCmPerNanometre << " nm";
            status.AddError(message.str());
            return status;
          }
          // r = B / (exp((E - dmu) / (k T / q)) - 1), emitted photons per cm3, s and nm.
          const double rate = prefactor[j] / std::expm1(exponent);
          const double depthWidth = mesh.controlWidthX[static_cast<std::size_t>(k)];
          spectral += rate * escape[k][j] * detection * depthWidth;
          reabsorbed += depthWidth * rate * width[j] * fraction;
        }
        spectra[j] = spectral;
        lumiSpectrum[j] += spectral * area / lateralArea;
        intensity += width[j] * spectral;
      }
      if (recycle) {
        double* column = recycledGeneration[iz][iy];
        for (int k = 0; k < mesh.nx; ++k) {
          column[k] =
              reabsorbed / w * area * kElementaryCharge * mesh.controlWidthX[static_cast<std::size_t>(k)];
        }
      }
    }
  }
  return status;
}
