// The optical entries of a sweep point's result record: the generation current and the current
// loss channels of every illuminated side, the spatial generation rate, and the detected
// luminescence as a scalar, as curves and as lateral maps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ArrayHelpers.h"
#include "model/MeshClass.h"
#include "model/ResultsClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"

namespace {

using optics::kElementaryCharge;

constexpr double kMilli = 1000.0;  // A/cm2 -> mA/cm2

// Writing a name a second time replaces the unit and value of its entry, so a repeated call leaves
// one entry, not two.
void SetEntry(ScalarMap& map, const std::string& name, const std::string& unit, double value) {
  ScalarEntry& entry = map[name];
  entry.unit = unit;
  entry.value = value;
}

// An array that covers the mesh's cells in the optics' order [iz][iy][ix].
bool CoversMesh(const Array3D<double>& a, const MeshClass& mesh) {
  // Larger arrays pass as well, since the check only has to keep the loops over nz, ny and nx
  // inside the array; an empty array fails for a mesh that has cells.
  return a.Outer() >= mesh.nz && a.Middle() >= mesh.ny && a.Inner() >= mesh.nx;
}

}  // namespace

// The mode picks the branch: generation fills the loss table and, if asked, the spatial rate;
// luminescence fills a scalar, curves and maps; another mode adds nothing. The shaded fractions
// and illuminated areas read here are set by ApplyShadingAndIlluminationShape, which therefore has
// to run first.
ErrorClass OpticalSolverClass::AddOpticalResults(MeshClass& mesh, ResultsClass& results) {
  ErrorClass status;
  const bool multi = results.isMultiDomain;
  const int d = results.currentDomain;
  ScalarMap* scalars = &results.scalars;
  ScalarMap* cla = &results.cla;
  if (multi) {
    // The index is held against both tables before either pointer is moved, because both are
    // indexed with it right after.
    if (d < 0 || d >= static_cast<int>(results.domainScalars.size()) ||
        d >= static_cast<int>(results.domainCLA.size())) {
      status.AddError("internal: optical results: no result tables of domain " + std::to_string(d));
      return status;
    }
    scalars = &results.domainScalars[static_cast<std::size_t>(d)];
    cla = &results.domainCLA[static_cast<std::size_t>(d)];
  }

  if (mode == kGenerationMode) {
    SetEntry(*cla, "Jgen", "mA/cm2", jgen * kMilli);
    if (modelType == OpticalSettings::kTextZ) {
      if (mesh.settings == nullptr) {
        status.AddError("internal: optical results of a mesh without settings");
        return status;
      }
      SetEntry(*cla, "Total generation", "mA/cm2", jgen * kMilli);
      const OpticalSettings& o = mesh.settings->opticalSettings;
      // Light that misses the device gives no incident flux on it (rather than a division by 0).
      const double litArea = std::max(rearIlluminatedArea, frontIlluminatedArea);
      // Both sides use the larger of the two lit areas: a device of 2 cm by 1 cm lit over 0.5 cm2
      // gives a ratio of 4.
      const double areaRatio = litArea > 0.0 ? mesh.wy * mesh.wz / litArea : 0.0;
      const bool skinMesh = mesh.meshKind == MeshClass::kDetailedSkin;
      const struct {
        const IlluminationSide& record;
        double shaded;
        double scale;
        const char* prefix;
        const char* surface;
      } sides[] = {{front, frontShadedFraction, o.frontScale, "Front illumination: ", "front"},
                   {rear, rearShadedFraction, o.rearScale, "Rear illumination: ", "rear"}};
      for (const auto& side : sides) {
        if (!side.record.enabled) continue;
        const std::string prefix = side.prefix;
        const double p = side.record.incidentCurrent * areaRatio;
        const double f = side.shaded;
        const double s = side.scale;
        SetEntry(*cla, prefix + "incident photon flux", "mA/cm2", p * kMilli * s);
        // With p = 0.04 A/cm2, f = 0.05 and s = 1 the incident flux is 40 mA/cm2 and shading takes
        // 2 of it; the losses below are weighted with the unshaded 0.95.
        SetEntry(*cla, prefix + "shading", "mA/cm2", p * f * kMilli * s);
        SetEntry(*cla, prefix + side.surface + " surface transmission", "mA/cm2",
                 side.record.reflectionLoss * kMilli * (1.0 - f) * s);
        if (!skinMesh) {
          SetEntry(*cla, prefix + "imperfect light trapping", "mA/cm2",
                   side.record.escapeLoss * kMilli * (1.0 - f) * s);
        }
      }
    }

    if (results.saveSpatial) {
      // PrepareRecord sizes the list of domains only when spatial output is saved, so it needs a
      // check of its own beside the one of the scalar tables.
      if (multi && d >= static_cast<int>(results.domains.size())) {
        status.AddError("internal: optical results: no spatial record of domain " + std::to_string(d));
        return status;
      }
      DomainResultsClass& target = multi ? results.domains[static_cast<std::size_t>(d)] : results;
      ResultMap& field = target.spatial["Generation"];
      // A side whose array does not cover the mesh adds nothing to the rate, rather than being
      // read out of range.
      const bool withFront = front.enabled && CoversMesh(frontGeneration, mesh);
      const bool withRear = rear.enabled && CoversMesh(rearGeneration, mesh);
      // Mesh axes: X is the depth (the record's Z), Y and Z the record's X and Y.
      for (int iy = 0; iy < mesh.nz; ++iy) {
        for (int ix = 0; ix < mesh.ny; ++ix) {
          const double area = mesh.columnArea[iy][ix];
          for (int iz = 0; iz < mesh.nx; ++iz) {
            const double volume = area * mesh.controlWidthX[static_cast<std::size_t>(iz)];
            double rate = 0.0;
            // The cell value is a current, so dividing by volume and charge gives a rate per cm3
            // and second: 1.602e-3 A in 1e-3 cm3 is about 1e19. A cell without volume keeps the
            // rate 0 instead of dividing by zero.
            if (volume > 0.0) {
              if (withFront) rate += frontGeneration[iy][ix][iz] / volume / kElementaryCharge;
              if (withRear) rate += rearGeneration[iy][ix][iz] / volume / kElementaryCharge;
            }
            status.Merge(field.SetValue(mesh.nx, mesh.ny, mesh.nz, iz, ix, iy, rate, "cm-3s-1"));
            if (status.hasErrors) return status;
          }
        }
      }
    }
    return status;
  }

  if (mode != kLuminescenceMode) return status;
  SetEntry(*scalars, "LumiIntensity", "s-1cm-2", lumiTotal);
  results.hasCurves = true;
  // A domain of a multi-domain run gets only the scalar; the curves and maps below are filled for
  // a single-domain record.
  if (multi) return status;

  // A negative lumiCount is raised to 0 before the cast, because -1 would become a huge unsigned
  // number. The smaller of the two lengths keeps the copy below inside lumiSpectrum.
  const std::size_t count =
      std::min(lumiSpectrum.size(), static_cast<std::size_t>(std::max<std::int32_t>(lumiCount, 0)));
  CurveEntry& wavelength = results.curves["LumiWavelength"];
  wavelength.unit = "nm";
  wavelength.values = lumiWavelength;
  CurveEntry& spectrum = results.curves["LumiSpectrum"];
  spectrum.unit = "s-1cm-2nm-1";
  spectrum.values.assign(lumiSpectrum.begin(), lumiSpectrum.begin() + static_cast<std::ptrdiff_t>(count));
  // The search starts at 0, so an empty spectrum also ends in the all-zero case. Values of 1, 4
  // and 2 are normalised to 0.25, 1 and 0.5.
  double largest = 0.0;
  for (const double value : spectrum.values) largest = std::max(largest, value);
  CurveEntry& normalized = results.curves["LumiSpectrumNormalized"];
  normalized.unit = "a.u.";
  // A spectrum that detects nothing is normalised to zeros, not to 0/0.
  normalized.values.assign(count, 0.0);
  if (largest > 0.0) {
    for (std::size_t j = 0; j < count; ++j) normalized.values[j] = spectrum.values[j] / largest;
  }

  if (results.saveMaps && mesh.dimension >= 2) {
    const int spectral = static_cast<int>(count);
    results.lumiIntensity = Allocate2D(mesh.ny, mesh.nz);
    results.hasLumiIntensity = true;
    // Without detection wavelengths there is no spectral map to write.
    if (spectral > 0) {
      results.lumiHyperSpectral = Allocate3D(spectral, mesh.ny, mesh.nz);
      results.hasLumiHyperSpectral = true;
    }
    // When the solver's arrays are smaller than the mesh, the maps are still handed out, with the
    // values they got at allocation.
    const bool haveIntensity = lumiIntensity.Rows() >= mesh.nz && lumiIntensity.RowLength() >= mesh.ny;
    const bool haveSpectra =
        lumiSpectra.Outer() >= mesh.nz && lumiSpectra.Middle() >= mesh.ny && lumiSpectra.Inner() >= spectral;
    for (int iy = 0; iy < mesh.nz; ++iy) {
      for (int ix = 0; ix < mesh.ny; ++ix) {
        if (haveIntensity) results.lumiIntensity[iy][ix] = lumiIntensity[iy][ix];
        if (haveSpectra && results.hasLumiHyperSpectral) {
          for (int j = 0; j < spectral; ++j) results.lumiHyperSpectral[iy][ix][j] = lumiSpectra[iy][ix][j];
        }
      }
    }
  }
  return status;
}
