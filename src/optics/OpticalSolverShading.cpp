// From the absorption profiles of the surface combinations to the generation of every mesh cell:
// the scaling (illumination scale, generation scale, a known Jgen, the QE normalisation), the
// shading of metals and pads, the shape of the illuminated area, and the hand-over to the meshes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "model/MeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"
#include "skin/SkinSolverClass.h"

namespace {

using optics::kElementaryCharge;

// The length common to [a0, a1] and [b0, b1], never negative.
double Overlap(double a0, double a1, double b0, double b1) {
  // [0, 2] and [1, 5] share 2 - 1 = 1; for the disjoint [0, 1] and [3, 4] the difference is -2,
  // which the outer maximum turns into 0.
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The largest area a feature's copies shade of the cell [y0, y1] x [z0, z1] (mesh axes Y and Z
// are the feature's X and Y).
double FeatureShading(const FeatureGeometry& g, double factor, double cellArea, double y0, double y1,
                      double z0, double z1) {
  // A full-area feature ignores position, size and pitch and covers the whole cell, weighted with
  // its factor.
  if (g.shape == FeatureGeometry::kFull) return factor * cellArea;
  double largest = 0.0;
  for (int i = 0; i < g.repetitionsX; ++i) {
    // The position is the centre of the first copy, and further copies follow at the pitch:
    // position 0.5, size 0.2 and pitch 1 cover 0.4 to 0.6, then 1.4 to 1.6.
    const double cx = g.positionX + i * g.pitchX;
    const double ox = Overlap(cx - g.sizeX / 2.0, cx + g.sizeX / 2.0, y0, y1);
    for (int j = 0; j < g.repetitionsY; ++j) {
      const double cy = g.positionY + j * g.pitchY;
      const double oy = Overlap(cy - g.sizeY / 2.0, cy + g.sizeY / 2.0, z0, z1);
      largest = std::max(largest, factor * ox * oy);
    }
  }
  return largest;
}

}  // namespace

// Works in two passes: the unscaled absorption of the whole device is summed first, because the
// scale factors depend on it, and then every cell is written with them. The cells are assigned
// from the unscaled profiles, so a second call does not scale twice. It does overwrite shading
// applied before, so ApplyShadingAndIlluminationShape has to follow it.
ErrorClass OpticalSolverClass::ApplyUserJgenCorrection(MeshClass& mesh) {
  ErrorClass status;
  if (!created || mode != kGenerationMode) {
    status.AddError(
        "internal: scaling the generation of an optical solver that is not a created generation solver");
    return status;
  }
  // Every lateral cell is checked before anything is changed, since the passes below index the
  // profiles and totals with the combination unchecked. The profile tables count only for a side
  // that is enabled.
  const int combinations = static_cast<int>(combinationTotals.size());
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const int c = mesh.GetSurfaceCombination(iy, iz);
      if (c < 0 || c >= combinations || (front.enabled && c >= frontProfiles.Rows()) ||
          (rear.enabled && c >= rearProfiles.Rows())) {
        status.AddError("internal: lateral cell without the profile of its surface combination");
        return status;
      }
    }
  }
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  const double wx = mesh.wy;  // the lateral widths along Domain.Wx and Domain.Wy
  const double wy = mesh.wz;
  // Adds up area times the column's absorbed photon flux times the charge, which is the device's
  // generation current before scaling. Cells that share a surface combination share one profile
  // and differ only in area.
  const auto absorbed = [&mesh](const Array2D<double>& profiles) {
    double sum = 0.0;
    for (int iz = 0; iz < mesh.nz; ++iz) {
      for (int iy = 0; iy < mesh.ny; ++iy) {
        const double* profile = profiles[mesh.GetSurfaceCombination(iy, iz)];
        double column = 0.0;
        for (int ix = 0; ix < mesh.nx; ++ix) column += profile[ix];
        sum += mesh.columnArea[iz][iy] * column * kElementaryCharge;
      }
    }
    return sum;
  };
  const double gf = front.enabled ? absorbed(frontProfiles) : 0.0;
  const double gr = rear.enabled ? absorbed(rearProfiles) : 0.0;

  double a = 1.0;
  double b = 1.0;
  double d = 1.0;
  double e = 1.0;
  // For a quantum efficiency only the normalisation counts, and the other factors stay 1. A target
  // of 0.01 A/cm2 on 2 cm2 with 0.04 A absorbed gives 0.01 / 0.04 * 2 = 0.5, so the total becomes
  // 0.02 A.
  if (isQE) {
    // A wavelength the device does not absorb gives no generation to normalise: nothing is generated.
    qeScale = gf + gr > 0.0 ? qeTargetJgen / (gf + gr) * wx * wy : 0.0;
  } else {
    qeScale = 1.0;
    b = generationScale;
    const bool textZ = modelType == OpticalSettings::kTextZ;
    // The illumination scales of the settings apply to this one optical model; with another model,
    // or for a side that is off, the factor is 1.
    d = textZ && front.enabled ? o.frontScale : 1.0;
    e = textZ && rear.enabled ? o.rearScale : 1.0;
    if (o.correctToKnownJgen) {
      // The side scales are part of the sum that is matched to the known current, but the
      // generation scale is not. A known 0.04 A/cm2 on 1 cm2 with 0.038 A generated gives a =
      // 1.053, and a generation scale of 0.5 then still halves the result to 0.02 A.
      const double generated = d * gf + e * gr;
      // The negated comparison also catches a sum that is not a number, before it is divided by.
      if (!(generated > 0.0)) {
        status.AddError(
            "Optical.CorrectToKnownJgen can not scale the generation to Optical.Jgen: the device absorbs no "
            "light");
        return status;
      }
      a = o.knownJgen / generated * wx * wy;
      // A factor of 1.05 passes silently, while 0.85 or 1.2 warns. The warning does not stop the
      // scaling.
      if (std::fabs(a - 1.0) > 0.1) {
        status.AddWarning(
            "user Jgen correction resulted in generation scaling > 10%, this shouldn't be the case for "
            "numerical "
            "error correction only. Make sure that Jgen correction is sensible, and that Jgen is given "
            "excluding "
            "any scaling and shading effects");
      }
    }
  }
  // The two sides differ only in their illumination scale. The products are kept as members
  // because SetGenerationOnMesh needs them again for the meshes of the skins.
  frontScale = a * d * b * qeScale;
  rearScale = a * e * b * qeScale;

  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const int c = mesh.GetSurfaceCombination(iy, iz);
      const CombinationSkinTotals& t = combinationTotals[static_cast<std::size_t>(c)];
      const double area = mesh.columnArea[iz][iy];
      if (front.enabled) {
        const double* profile = frontProfiles[c];
        double* column = frontGeneration[iz][iy];
        for (int ix = 0; ix < mesh.nx; ++ix) column[ix] = profile[ix] * area * kElementaryCharge * frontScale;
        // The skin totals are passed with the scale alone, without the cell area and charge that
        // enter the cell values above.
        status.Merge(mesh.SetBoundaryValuePair(iy, iz, frontScale * t.frontSkinGenerationFrontLight,
                                               frontScale * t.rearSkinGenerationFrontLight, kFrontSide));
      }
      if (rear.enabled) {
        const double* profile = rearProfiles[c];
        double* column = rearGeneration[iz][iy];
        for (int ix = 0; ix < mesh.nx; ++ix) column[ix] = profile[ix] * area * kElementaryCharge * rearScale;
        status.Merge(mesh.SetBoundaryValuePair(iy, iz, rearScale * t.frontSkinGenerationRearLight,
                                               rearScale * t.rearSkinGenerationRearLight, kRearSide));
      }
      if (status.hasErrors) return status;
    }
  }
  // An incident power of 0 is left at 0. Otherwise it is rebuilt from the power densities with the
  // illumination and generation scales; the known-current factor and the quantum efficiency scale
  // change what is absorbed, not what arrives, and stay out.
  if (incidentPower != 0.0) {
    incidentPower =
        (front.enabled ? d * front.powerDensity * b : 0.0) + (rear.enabled ? e * rear.powerDensity * b : 0.0);
  }
  return status;
}

// Shading multiplies the generation or luminescence arrays in place, so a second call on the same
// arrays would shade them twice. SumGeneration comes last because it has to see the shaded values.
ErrorClass OpticalSolverClass::ApplyShadingAndIlluminationShape(MeshClass& mesh) {
  ErrorClass status;
  if (!created) {
    status.AddError("internal: shading the light of an optical solver that is not created");
    return status;
  }
  // The side functions add to these members cell by cell, so they have to start from zero at every
  // call.
  frontShadedFraction = 0.0;
  rearShadedFraction = 0.0;
  frontIlluminatedArea = 0.0;
  rearIlluminatedArea = 0.0;
  // A one-dimensional mesh has no lateral features: nothing is shaded, both areas are 1, and the
  // only lateral cell already is the total luminescence.
  if (mesh.dimension <= 1) {
    frontIlluminatedArea = 1.0;
    rearIlluminatedArea = 1.0;
    if (mode == kLuminescenceMode && !lumiIntensity.Empty()) lumiTotal = lumiIntensity[0][0];
  } else if (mode == kGenerationMode) {
    if (front.enabled) ShadeSide(mesh, kFrontSide);
    if (rear.enabled) ShadeSide(mesh, kRearSide);
  } else {
    ShadeLuminescence(mesh);
  }
  if (mode == kGenerationMode) SumGeneration(mesh);
  return status;
}

void OpticalSolverClass::ShadeSide(MeshClass& mesh, int side) {
  Array3D<double>& generation = side == kFrontSide ? frontGeneration : rearGeneration;
  double& shaded = side == kFrontSide ? frontShadedFraction : rearShadedFraction;
  double& illuminated = side == kFrontSide ? frontIlluminatedArea : rearIlluminatedArea;
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const double l = mesh.columnArea[iz][iy];
      const double shadedArea = GetShadedArea(side, iy, iz, mesh, true);
      const double lit = GetIlluminatedArea(side, iy, iz, mesh);
      static_cast<void>(mesh.SetBoundaryValue(iy, iz, lit * shadedArea, side));
      illuminated += lit;
      // The sum weights each cell's shaded fraction with its lit area, and the division after the
      // loops makes it a mean over the lit area. A cell of 2 with 0.5 shaded and 1 lit adds 0.25;
      // alone it gives 0.25 / 1. Its generation is multiplied by (1 - 0.25) * 1 / 2 = 0.375.
      if (l > 0.0) shaded += lit * shadedArea / l;
      // The light that enters beside a feature, and what a partly transparent cover lets through,
      // crosses the same textured surface as in an unshaded column: the column keeps its depth
      // profile and only loses the shaded share, so that the generation follows the shading
      // fraction and a feature's edge continuously.
      double f = l > 0.0 ? (1.0 - shadedArea / l) * lit / l : 0.0;
      // The negated comparison turns a negative factor, as from a shading fraction above 1, and
      // one that is not a number into 0, so that no cell gets negative generation.
      if (!(f > 0.0)) f = 0.0;
      double* column = generation[iz][iy];
      for (int ix = 0; ix < mesh.nx; ++ix) column[ix] *= f;
    }
  }
  // An illumination that misses the device shades nothing of it.
  shaded = illuminated > 0.0 ? shaded / illuminated : 0.0;
}

// Unlike ShadeSide this knows no illuminated shape, and the features' own shading fractions are
// replaced by one global fraction. Only the detection side is shaded.
void OpticalSolverClass::ShadeLuminescence(MeshClass& mesh) {
  const LuminescenceSettings& l = mesh.settings->opticalSettings.luminescenceSettings;
  const int side = l.detectionSide == LuminescenceSettings::kRear ? kRearSide : kFrontSide;
  double& shaded = side == kFrontSide ? frontShadedFraction : rearShadedFraction;
  const double wx = mesh.wy;
  const double wy = mesh.wz;
  // The total is cleared before the early return, so a solver without luminescence reports 0 and
  // not the value of an earlier point.
  lumiTotal = 0.0;
  if (lumiIntensity.Empty()) return;
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const double area = mesh.columnArea[iz][iy];
      const double shadedArea = GetShadedArea(side, iy, iz, mesh, false) * l.globalMetalShadingFraction;
      // A cell of 2 covered over 1 with a global fraction of 0.6 has a shaded area of 0.6 and
      // keeps 1 - 0.6 / 2 = 0.7 of its light.
      const double f = area > 0.0 ? 1.0 - shadedArea / area : 0.0;
      shaded += shadedArea / wy / wx;
      lumiIntensity[iz][iy] *= f;
      // The spectra take the same factor as the intensity, which keeps each cell's map entries in
      // proportion.
      if (!lumiSpectra.Empty()) {
        double* spectrum = lumiSpectra[iz][iy];
        for (int j = 0; j < lumiCount; ++j) spectrum[j] *= f;
      }
      // Uses the intensity after shading and weights it with the cell's share of the device area:
      // two equal cells of 3 and 1 give a total of 2.
      lumiTotal += lumiIntensity[iz][iy] * area / wy / wx;
    }
  }
}

// Takes the largest area of the features and does not add them up, so a metal line below a pad is
// not counted twice: areas of 0.3 and 0.5 give 0.5.
double OpticalSolverClass::GetShadedArea(int side, int iy, int iz, const MeshClass& mesh,
                                         bool withShadingFractions) const {
  const SettingsClass& s = *mesh.settings;
  const double cellArea = mesh.columnArea[iz][iy];
  const double y0 = mesh.yFace[static_cast<std::size_t>(iy)];
  // The face lists hold one entry more than there are cells, so the upper face of the last cell
  // exists.
  const double y1 = mesh.yFace[static_cast<std::size_t>(iy) + 1];
  const double z0 = mesh.zFace[static_cast<std::size_t>(iz)];
  const double z1 = mesh.zFace[static_cast<std::size_t>(iz) + 1];
  double largest = 0.0;
  const auto shade = [&](const std::vector<MetalFeatureSettings>& features) {
    for (const MetalFeatureSettings& feature : features) {
      if (feature.geometry.plane != side) continue;
      // Without the fractions a feature counts as opaque; ShadeLuminescence asks for this and
      // applies its own global fraction.
      const double factor = withShadingFractions ? feature.shadingFraction : 1.0;
      largest = std::max(largest, FeatureShading(feature.geometry, factor, cellArea, y0, y1, z0, z1));
    }
  };
  shade(s.metalFeatures);
  // Pads cast a shadow only when the metal is solved with finite differences.
  if (s.metalModelType == ElectricalModelSettings::kFiniteDifferences) shade(s.padFeatures);
  return largest;
}

double OpticalSolverClass::GetIlluminatedArea(int side, int iy, int iz, const MeshClass& mesh) const {
  if (mesh.dimension <= 1) return 1.0;
  const double cellArea = mesh.columnArea[iz][iy];
  const OpticalSettings& o = mesh.settings->opticalSettings;
  if (modelType != OpticalSettings::kTextZ) return cellArea;
  const bool frontSide = side == kFrontSide;
  if ((frontSide ? o.frontShape : o.rearShape) != OpticalSettings::kRectangle) return cellArea;
  const double px = frontSide ? o.frontPositionX : o.rearPositionX;
  const double py = frontSide ? o.frontPositionY : o.rearPositionY;
  const double sx = frontSide ? o.frontSizeX : o.rearSizeX;
  const double sy = frontSide ? o.frontSizeY : o.rearSizeY;
  const double ox = Overlap(px - sx / 2.0, px + sx / 2.0, mesh.yFace[static_cast<std::size_t>(iy)],
                            mesh.yFace[static_cast<std::size_t>(iy) + 1]);
  const double oy = Overlap(py - sy / 2.0, py + sy / 2.0, mesh.zFace[static_cast<std::size_t>(iz)],
                            mesh.zFace[static_cast<std::size_t>(iz) + 1]);
  return ox * oy;
}

// With add false the mesh's generation is replaced, with add true this solver's share is put on
// top of what is there. The skins are scaled here with frontScale and rearScale, so
// ApplyUserJgenCorrection must have set them.
void OpticalSolverClass::SetGenerationOnMesh(MeshClass& mesh, bool add) {
  // A solver of no sweep point holds no generation, not even a stale total.
  if (!created) return;
  recycledCurrent = 0.0;
  if (!add) mesh.totalGeneration = 0.0;
  mesh.totalGeneration += jgen;
  const std::size_t count = mesh.generation.Size();
  // The arrays are added by flat index, so only one with exactly the mesh's number of values is
  // used; another size is left out.
  const auto fits = [count](const Array3D<double>& values) { return values.Size() == count; };
  const bool frontOn = front.enabled && fits(frontGeneration);
  const bool rearOn = rear.enabled && fits(rearGeneration);
  const bool recycledOn = photonRecycling && fits(recycledGeneration);
  double* target = mesh.generation.Data();
  // The recycled current is given per area, and a mesh without a cell area divides by 1 instead of
  // 0.
  const double area = mesh.cellArea > 0.0 ? mesh.cellArea : 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!add) target[i] = 0.0;
    if (frontOn) target[i] += frontGeneration.Data()[i];
    if (rearOn) target[i] += rearGeneration.Data()[i];
    if (recycledOn) {
      target[i] += recycledGeneration.Data()[i];
      recycledCurrent += recycledGeneration.Data()[i] / area;
    }
  }

  // The skins of the multiscale model get their share of the light on their own meshes.
  for (std::size_t f = 0; f < skinSolvers.size(); ++f) {
    for (std::size_t j = 0; j < skinSolvers[f].size(); ++j) {
      SkinSolverClass* solver = skinSolvers[f][j];
      // A skin feature may have no solver on a side; its slot is null and is passed over.
      if (solver == nullptr) continue;
      const bool haveFront = front.enabled && f < skinTotalFront.size() && j < skinTotalFront[f].size();
      const bool haveRear = rear.enabled && f < skinTotalRear.size() && j < skinTotalRear[f].size();
      if (!add) solver->totalGeneration = 0.0;
      if (haveFront) solver->totalGeneration += skinTotalFront[f][j] * frontScale;
      if (haveRear) solver->totalGeneration += skinTotalRear[f][j] * rearScale;
      double* nodes = solver->generation.Data();
      const std::size_t nodeCount = solver->generation.Size();
      for (std::size_t m = 0; m < nodeCount; ++m) {
        if (!add) nodes[m] = 0.0;
        // Nodes beyond the end of the stored profile get no light from this side and keep the
        // value they have so far.
        if (haveFront && m < skinGenerationFront[f][j].size())
          nodes[m] += skinGenerationFront[f][j][m] * frontScale * kElementaryCharge;
        if (haveRear && m < skinGenerationRear[f][j].size())
          nodes[m] += skinGenerationRear[f][j][m] * rearScale * kElementaryCharge;
      }
    }
  }
}
