// The physics of the bulk mesh: the bulk node (material, doping, recombination), the bulk
// lifetime at an excess density of 1e15 cm-3, the lifetime maps of the lifetime-file model and
// the mapping of images onto the lateral nodes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ArrayHelpers.h"
#include "core/PhysicalConstants.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"

namespace {

// The same constant sets the excess at which the rate is evaluated and the numerator that turns
// the averaged rate back into a lifetime, so both uses must keep one value.
constexpr double kReferenceExcess = 1e15;  // cm-3, excess density of the quoted bulk lifetime
// Applied after the two-image balance is solved, where noisy images can give very small or
// negative lifetimes: a solved -3e-6 s is stored as 1e-6 s.
constexpr double kMinimumLifetime = 1e-6;  // s, floor of the two-image lifetimes

}  // namespace

// Runs in a fixed order: doping and recombination settings, then the bulk node that depends on
// them, then the side planes, area weights and checks. The first error ends the pass, so later
// steps can rely on the earlier ones. With the lifetime-file model, the maps of ImportLifetimeFile
// must already be filled, because AssignBulkNode evaluates them through ComputeBulkLifetime.
ErrorClass BulkMeshClass::AssignPhysics() {
  ErrorClass result;
  result.Merge(settings->ReadBackgroundDoping("Bulk.Electrical.BackgroundDoping", bulkDoping));
  if (result.hasErrors) return result;
  // An ohmic bulk reads neither recombination nor trapping settings, so unsupported entries there
  // raise no error for it.
  if (electricalModel != kOhmicModel) {
    result.Merge(settings->ReadRecombination("Bulk.Electrical.Recombination", bulkRecombination));
    if (result.hasErrors) return result;
    if (bulkRecombination.hasGeneralDefect) {
      result.AddError("the qn-bulk solver does not support general SRH modeling");
      return result;
    }
    result.Merge(settings->ReadTrapping("Bulk.Electrical.Trapping", bulkTrapping));
    if (result.hasErrors) return result;
    if (bulkTrapping.enable) {
      result.AddError("trapping is currently not supported by the qn-bulk solver");
      return result;
    }
  }
  std::string materialName;
  result.Merge(settings->GetStringOptional("Bulk.Material", materialName, "Si"));
  if (result.hasErrors) return result;
  result.Merge(AssignBulkNode(materialName));
  if (result.hasErrors) return result;
  // Both flags are cleared ahead of AssignSidePlanes, so that a value from an earlier pass does
  // not carry over; lambertTableNeeded is read again further down.
  injectionDependentSurfaces = false;
  lambertTableNeeded = false;
  result.Merge(AssignSidePlanes());
  if (result.hasErrors) return result;
  AssignAreaWeights();
  if (edgeJ02SamePolarity)
    result.AddWarning(
        "an edge-J02 is defined for a skin with the same polarity as the bulk, which is usually not "
        "sensible");
  if (electricalModel == kQuasiNeutralModel && oppositeMetalPadContact)
    result.AddWarning(
        "you defined contact between opposite polarity metal and pad features for a semiconductor device "
        "(solar "
        "cell); this is likely to produce convergence problems");
  result.Merge(CheckMetalsAndPads());
  if (result.hasErrors) return result;
  // Only skins on the four lateral sides count. A side that InitSideInfo marked as an inner
  // boundary has hasSkinNode false and therefore adds nothing here.
  lateralFeatures = east.hasSkinNode || west.hasSkinNode || north.hasSkinNode || south.hasSkinNode;
  // A multiscale skin can only switch continuation on; without one, the value set before stays as
  // it is.
  if (settings->multiscaleSkin) continuation = true;
  // The table is built on demand and skipped if lambertTableBuilt is set, so repeated passes can
  // share one table.
  if (lambertTableNeeded && !lambertTableBuilt) result.Merge(BuildLambertTable());
  return result;
}

// The one node state of the bulk: doping, material and equilibrium, the intrinsic density of
// the skin J0 values and the bulk lifetime.
ErrorClass BulkMeshClass::AssignBulkNode(const std::string& materialName) {
  ErrorClass result;
  const double temperature = settings->temperature;
  // The lambda reads bulkDoping when it is called, not when it is defined, so ND and NA must be
  // final by then. Donors and acceptors are taken as fully ionized: each ionized density equals
  // its total density.
  const auto copyDoping = [this]() {
    bulkNode.ionizedDonors = bulkDoping.ND;
    bulkNode.donors = bulkDoping.ND;
    bulkNode.ionizedAcceptors = bulkDoping.NA;
    bulkNode.acceptors = bulkDoping.NA;
  };
  if (electricalModel == kOhmicModel) {
    // This branch returns before SetMaterial and InitEquilibrium, so only the resistivity,
    // temperature and thermal voltage of the node are set here. At 300 K the thermal voltage k T /
    // q is about 0.02585 V.
    if (bulkDoping.settingType == DopingSettings::kDopingTypeResistivity) {
      // An ohmic bulk given by its resistivity needs no carrier statistics.
      bulkNode.eqResistivity = bulkDoping.resistivity;
      nodeDependentPhysics = false;
      bulkNode.temperature = temperature;
      bulkNode.thermalVoltage = temperature * kBoltzmannConstant / kElementaryCharge;
      return result;
    }
    copyDoping();
    // AssignPhysics does not read the recombination settings of an ohmic bulk, so the flag is
    // cleared before the record is handed to the node.
    bulkRecombination.hasGeneralDefect = false;
    bulkNode.computeDerivatives = false;
    result.Merge(bulkNode.SetMaterial(materialName, NodeState::kQuasiNeutral, &bulkRecombination,
                                      &bulkTrapping, settings));
    if (result.hasErrors) return result;
    result.Merge(bulkNode.InitEquilibrium());
    return result;
  }
  // Any model other than ohmic and quasi-neutral leaves the bulk node untouched and reports no
  // error.
  if (electricalModel != kQuasiNeutralModel) return result;
  nodeDependentPhysics = true;
  bulkNode.computeDerivatives = false;
  if (bulkDoping.settingType == DopingSettings::kDopingTypeResistivity) {
    // The resistivity has to be turned into ND and NA before copyDoping, which would otherwise
    // copy densities that do not belong to it.
    result.Merge(DopingFromResistivity(bulkDoping, materialName));
    if (result.hasErrors) return result;
  }
  copyDoping();
  result.Merge(bulkNode.SetMaterial(materialName, NodeState::kQuasiNeutral, &bulkRecombination, &bulkTrapping,
                                    settings));
  if (result.hasErrors) return result;
  // The J0 inputs of the skins refer to an intrinsic density of their own.
  if (settings->skinJ0nieffType == 1) {
    // The node is borrowed as a calculator: it goes to the reference temperature, its equilibrium
    // is updated, the squared intrinsic density is kept, and the temperature is put back. The
    // UpdateEquilibrium after this block is what brings the equilibrium densities back to the
    // device temperature, so it must stay behind both branches.
    bulkNode.temperature = settings->skinJ0nieffT;
    result.Merge(bulkNode.UpdateEquilibrium());
    if (result.hasErrors) return result;
    nieffSquared = bulkNode.eqIntrinsicDensity * bulkNode.eqIntrinsicDensity;
    bulkNode.temperature = temperature;
  } else if (settings->skinJ0nieffType == 2) {
    // A constant density needs no node evaluation. For types other than 1 and 2, nieffSquared
    // keeps the value it had.
    nieffSquared = settings->skinJ0nieffConst * settings->skinJ0nieffConst;
  }
  result.Merge(bulkNode.UpdateEquilibrium());
  if (result.hasErrors) return result;
  // The lifetime needs the equilibrium densities of the device temperature, since EvaluateAtExcess
  // adds the excess to them.
  result.Merge(ComputeBulkLifetime());
  if (result.hasErrors) return result;
  bulkNode.useMobilityTables = true;
  bulkNode.useBGNTables = true;
  return result;
}

void BulkMeshClass::EvaluateAtExcess(double excess) {
  // Electrons and holes get the same excess, which keeps the bulk neutral. The node's lifetimes
  // must be set before the call, because the rates are updated here from the node's current state;
  // callers read them from bulkNode.recombination afterwards. With equilibrium densities of 1e16
  // and 1e4 cm-3, an excess of 1e15 gives 1.1e16 and about 1e15.
  CarrierQuantities& q = bulkNode.quantities;
  q.deltan = excess;
  q.electronConcentration = bulkNode.eqElectronConcentration + excess;
  q.holeConcentration = bulkNode.eqHoleConcentration + excess;
  q.npProduct = q.electronConcentration * q.holeConcentration;
  bulkNode.UpdateRecombination();
}

// bulkLifetimeAt1e15 = 1e15 / U, U the recombination rate at 1e15 cm-3 excess, averaged over the
// lateral nodes by area where the lifetime varies laterally.
ErrorClass BulkMeshClass::ComputeBulkLifetime() {
  ErrorClass result;
  // Holds a recombination rate, not a lifetime. Averaging rates makes short-lived areas count
  // more: two equal areas of 100 us and 300 us, with no other recombination, give 1e19 and 3.33e18
  // cm-3 s-1, a mean of 6.67e18, and so 150 us instead of 200 us.
  double sum = 0.0;
  if (bulkRecombination.type == RecombinationSettings::kLifetimeFile) {
    const int images = settings->lifetimeImageCount;
    bulkNode.lifetimeMode = images;
    const double area = innerWy * innerWz;
    // The weights add up to 1 when the control widths add up to innerWy and innerWz, and only then
    // is the sum a true area mean.
    const auto weight = [&](int iy, int iz) { return controlWidthZ[iz] * controlWidthY[iy] / area; };
    if (images == 2) {
      result.Merge(AssignTwoImageLifetimes(sum));
      if (result.hasErrors) return result;
    } else if (images == 1) {
      for (int iz = 0; iz < nz; ++iz) {
        for (int iy = 0; iy < ny; ++iy) {
          // The map is in microseconds, the node's lifetime in seconds.
          bulkNode.lifetime = lifetimeMap[iz][iy] * 1e-6;
          EvaluateAtExcess(kReferenceExcess);
          sum += weight(iy, iz) * bulkNode.recombination.total;
        }
      }
    } else {
      lifetimeCurves.assign(nz, std::vector<SplineClass>(ny));
      for (int iz = 0; iz < nz; ++iz) {
        for (int iy = 0; iy < ny; ++iy) {
          // The measured lifetimes include the intrinsic recombination; it is taken out here
          // because the node adds it again.
          bulkNode.lifetime = 1e20;
          std::vector<std::pair<double, double>> samples;
          const std::vector<double>& levels = lifetimeCurveDensities[iz][iy];
          const std::vector<double>& lifetimes = lifetimeCurveLifetimes[iz][iy];
          for (std::size_t m = 0; m < levels.size(); ++m) {
            const double level = levels[m];
            double tau = lifetimes[m];
            // The guard keeps the division by the level defined; a sample at level zero keeps its
            // measured lifetime.
            if (level > 0.0) {
              EvaluateAtExcess(level);
              // Inverse lifetimes add up, so the intrinsic share is subtracted as a rate per
              // carrier. A measured 1 ms is 1000 per second; with an intrinsic share of 200 per
              // second, 800 remain and tau becomes 1.25 ms.
              const double rest = 1.0 / tau - bulkNode.recombination.total / level;
              // Where the intrinsic part takes up all or nearly all of the measured rate, the rest
              // would be tiny or negative. The result is therefore capped at 1 s, reached at a
              // rest of 1 per second or less.
              tau = rest > 1.0 ? 1.0 / std::max(rest, 1.0) : 1.0;
            }
            samples.emplace_back(level, tau);
          }
          // The spline needs rising injection levels; equal levels keep the first sample.
          std::sort(samples.begin(), samples.end());
          std::vector<double> xs;
          std::vector<double> ys;
          for (const auto& sample : samples) {
            // The pairs are sorted by level and then by lifetime, so among equal levels the
            // shortest lifetime is the one kept.
            if (!xs.empty() && sample.first <= xs.back()) continue;
            xs.push_back(sample.first);
            ys.push_back(sample.second);
          }
          SplineClass& curve = lifetimeCurves[iz][iy];
          if (xs.size() > 1) {
            // An unbuilt curve would give every node of the column a lifetime of 0.
            const ErrorClass built = curve.Construct(xs, ys);
            if (built.hasErrors) {
              result.AddError("the lifetime-file images give no lifetime curve over the injection level (" +
                              built.errors.front() +
                              "); check Bulk.Electrical.Recombination.LifetimeFile.GenerationRate");
              return result;
            }
            curve.clampEnds = true;
            bulkNode.lifetime = curve.Evaluate(kReferenceExcess);
          } else if (!ys.empty()) {
            bulkNode.lifetime = ys.front();
          }
          EvaluateAtExcess(kReferenceExcess);
          sum += weight(iy, iz) * bulkNode.recombination.total;
        }
      }
    }
    result.Merge(bulkNode.UpdateEquilibrium());
    if (result.hasErrors) return result;
  } else {
    EvaluateAtExcess(kReferenceExcess);
    sum = bulkNode.recombination.total;
  }
  // Without recombination the lifetime is unbounded; 0 stands for "none" rather than infinity.
  bulkLifetimeAt1e15 = sum > 0.0 ? kReferenceExcess / sum : 0.0;
  return result;
}

// Electron and hole lifetimes of a mid-gap SRH level from two lifetime images taken at two
// generation rates: each image gives one steady-state balance G = R_intrinsic + R_SRH at its
// injection level, and the two balances fix the two lifetimes.
ErrorClass BulkMeshClass::AssignTwoImageLifetimes(double& sum) {
  // Reads the two maps filled by ImportLifetimeFile and writes the electron and hole lifetime
  // maps. The area-weighted recombination is added to sum, which the caller must start at zero.
  ErrorClass result;
  if (settings->lifetimeGenerationRates.size() < 2) {
    result.AddError("two generation rates are required for the two images of the lifetime file");
    return result;
  }
  const double g1 = settings->lifetimeGenerationRates[0];
  const double g2 = settings->lifetimeGenerationRates[1];
  const double n0 = bulkNode.eqElectronConcentration;
  const double p0 = bulkNode.eqHoleConcentration;
  const double area = innerWy * innerWz;
  double mean1 = 0.0;
  double mean2 = 0.0;
  // The SRH part is evaluated with very long lifetimes, so that only the intrinsic part counts.
  bulkNode.lifetimeN = 1e20;
  bulkNode.lifetimeP = 1e20;
  for (int iz = 0; iz < nz; ++iz) {
    for (int iy = 0; iy < ny; ++iy) {
      const double w = controlWidthZ[iz] * controlWidthY[iy] / area;
      // The previous column left its solved lifetimes in the node, so they are reset here before
      // the intrinsic rates are taken.
      bulkNode.lifetimeN = 1e20;
      bulkNode.lifetimeP = 1e20;
      // In steady state the excess is lifetime times generation rate: 100 us at 1e19 cm-3 s-1
      // gives 1e15 cm-3.
      const double dn1 = lifetimeImageMap1[iz][iy] * 1e-6 * g1;
      EvaluateAtExcess(dn1);
      // What remains of the generation after Auger and radiative recombination is the SRH rate.
      // The floor of 1 keeps it positive for the divisions below, even where the intrinsic part
      // exceeds the generation.
      const double r1 = std::max(g1 - bulkNode.recombination.auger - bulkNode.recombination.radiative, 1.0);
      const double dn2 = lifetimeImageMap2[iz][iy] * 1e-6 * g2;
      EvaluateAtExcess(dn2);
      const double r2 = std::max(g2 - bulkNode.recombination.auger - bulkNode.recombination.radiative, 1.0);
      const double n1 = dn1 + n0;
      const double p1 = dn1 + p0;
      const double n2 = dn2 + n0;
      const double p2 = dn2 + p0;
      // With the mid-gap and intrinsic densities neglected, SRH gives r = n p / (tauP n + tauN p),
      // hence tauP + tauN p/n = p/r. Subtracting the two images removes tauP. For p0 = 1e16,
      // negligible n0 and excesses of 1e15 and 1e16, p/n is 11 and 2; p/r values of 1.2e-3 and
      // 3e-4 s give tauN = -9e-4 / -9 = 1e-4 s. The next line does the same with n and p
      // exchanged.
      double tauN = (p2 / r2 - p1 / r1) / (p2 / n2 - p1 / n1);
      double tauP = (n2 / r2 - n1 / r1) / (n2 / p2 - n1 / p1);
      // Equal injection levels leave the two balances dependent: the node keeps the one
      // effective lifetime of its first image for both carriers.
      if (!std::isfinite(tauN) || !std::isfinite(tauP)) {
        tauN = dn1 / r1;
        tauP = dn1 / r1;
      }
      electronLifetimeMap[iz][iy] = std::max(tauN, kMinimumLifetime);
      holeLifetimeMap[iz][iy] = std::max(tauP, kMinimumLifetime);
      // The floored values are used, so the sum describes the same lifetimes that the maps hold.
      bulkNode.lifetimeN = electronLifetimeMap[iz][iy];
      bulkNode.lifetimeP = holeLifetimeMap[iz][iy];
      EvaluateAtExcess(kReferenceExcess);
      sum += w * bulkNode.recombination.total;
      mean1 += w * dn1;
      mean2 += w * dn2;
    }
  }
  // These averages are only printed. They start from the mean excess densities and the full
  // generation rates, without taking out the intrinsic part, so they can differ from an average
  // over the maps.
  const double bigN1 = mean1 + bulkNode.ionizedDonors;
  const double bigP1 = mean1 + bulkNode.ionizedAcceptors;
  const double bigN2 = mean2 + bulkNode.ionizedDonors;
  const double bigP2 = mean2 + bulkNode.ionizedAcceptors;
  std::cout << "average taun = " << (bigP2 / g2 - bigP1 / g1) / (bigP2 / bigN2 - bigP1 / bigN1) * 1e6 << " us"
            << std::endl;
  std::cout << "average taup = " << (bigN2 / g2 - bigN1 / g1) / (bigN2 / bigP2 - bigN1 / bigP1) * 1e6 << " us"
            << std::endl;
  return result;
}

// Maps the lifetime images of the settings onto the lateral nodes: one image directly, two into
// the image maps, more into per-node lifetime curves over the injection level.
ErrorClass BulkMeshClass::ImportLifetimeFile() {
  // Has to run before ComputeBulkLifetime, which reads what is stored here. The maps for one or
  // two images stay in microseconds and are converted on use, while the per-node curves for more
  // images are stored in seconds.
  ErrorClass result;
  if (settings->multiDomain) {
    result.AddError(
        "import of a lifetime-file for bulk recombination not possible within multi-domain modeling");
    return result;
  }
  bool nearest = false;
  result.Merge(
      settings->GetBoolOptional("Bulk.Electrical.Recombination.LifetimeFile.InterpNearest", nearest, false));
  if (result.hasErrors) return result;
  lifetimeInterpNearest = nearest;
  const int images = settings->lifetimeImageCount;
  const int columns = settings->lifetimeColumnCount;
  const int rows = settings->lifetimeRowCount;
  const Array3D<double>& source = settings->lifetimeImages;
  // The counts come from the settings separately from the image stack, so they are checked against
  // its real size before imageOf indexes it.
  if (images < 1 || source.Outer() < images || source.Middle() < rows || source.Inner() < columns ||
      rows < 1 || columns < 1) {
    result.AddError("the lifetime file holds no lifetime image");
    return result;
  }
  const auto imageOf = [&](const Array3D<double>& stack, int k) {
    Array2D<double> image = Allocate2D(columns, rows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) image[r][c] = stack[k][r][c];
    }
    return image;
  };
  // The final result for a single image; with more than two images it serves as a work buffer that
  // each image overwrites in turn.
  lifetimeMap = Allocate2D(ny, nz);
  if (images == 1) {
    result.Merge(InterpolateMap(settings->lifetimePixelSize, columns, rows, imageOf(source, 0), lifetimeMap));
    return result;
  }
  if (images == 2) {
    lifetimeImageMap1 = Allocate2D(ny, nz);
    lifetimeImageMap2 = Allocate2D(ny, nz);
    electronLifetimeMap = Allocate2D(ny, nz);
    holeLifetimeMap = Allocate2D(ny, nz);
    result.Merge(
        InterpolateMap(settings->lifetimePixelSize, columns, rows, imageOf(source, 0), lifetimeImageMap1));
    if (result.hasErrors) return result;
    result.Merge(
        InterpolateMap(settings->lifetimePixelSize, columns, rows, imageOf(source, 1), lifetimeImageMap2));
    return result;
  }
  // Checked before the resampling, which reads one rate per image by index.
  if (settings->lifetimeGenerationRates.size() < static_cast<std::size_t>(images)) {
    result.AddError("one generation rate per image is required for the images of the lifetime file");
    return result;
  }
  Array3D<double> resampled;
  std::vector<double> levels;
  bool belowMinimum = false;
  result.Merge(ResampleLifetimeImages(images, resampled, levels, belowMinimum));
  if (result.hasErrors) return result;
  // Starting from empty lists keeps a repeated import from appending to the samples of an earlier
  // one.
  lifetimeCurveDensities.assign(nz, std::vector<std::vector<double>>(ny));
  lifetimeCurveLifetimes.assign(nz, std::vector<std::vector<double>>(ny));
  for (int k = 0; k < images; ++k) {
    result.Merge(
        InterpolateMap(settings->lifetimePixelSize, columns, rows, imageOf(resampled, k), lifetimeMap));
    if (result.hasErrors) return result;
    for (int iz = 0; iz < nz; ++iz) {
      for (int iy = 0; iy < ny; ++iy) {
        // All nodes share the same levels, in image order. They need not rise here, as
        // ComputeBulkLifetime sorts them.
        lifetimeCurveDensities[iz][iy].push_back(levels[k]);
        lifetimeCurveLifetimes[iz][iy].push_back(lifetimeMap[iz][iy] * 1e-6);
      }
    }
  }
  // The flag gathers all pixels of all images, so at most one warning is given however many values
  // were raised.
  if (belowMinimum) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", settings->lifetimeMinimumUs);
    const std::string m = text;
    result.AddWarning("values < " + m + " us detected in lifetime file import (are adjusted to " + m +
                      " us); you may want to check your data");
  }
  return result;
}

// Every pixel's lifetimes resampled at the images' mean injection levels: the images are taken
// at different generation rates, so a pixel's own levels differ from the common ones.
ErrorClass BulkMeshClass::ResampleLifetimeImages(int images, Array3D<double>& resampled,
                                                 std::vector<double>& levels, bool& belowMinimum) const {
  // Works in two passes: the first checks the pixels and finds one mean level per image, the
  // second interpolates each pixel's lifetimes at those levels. belowMinimum is only ever set to
  // true here, so the caller must start it at false.
  ErrorClass result;
  const int columns = settings->lifetimeColumnCount;
  const int rows = settings->lifetimeRowCount;
  const double minimum = settings->lifetimeMinimumUs;
  const Array3D<double>& source = settings->lifetimeImages;
  levels.assign(images, 0.0);
  for (int k = 0; k < images; ++k) {
    const double rate = settings->lifetimeGenerationRates[k];
    double total = 0.0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const double pixel = source[k][r][c];
        // NaN has to be caught first: it compares false with the minimum and would pass through
        // std::max into the mean level.
        if (std::isnan(pixel)) {
          result.AddError("NaN value detected in lifetime file import");
          return result;
        }
        if (pixel < minimum) belowMinimum = true;
        total += std::max(pixel, minimum) * rate * 1e-6;
      }
    }
    // The plain mean over all pixels: at 1e19 cm-3 s-1, half the pixels at 100 us and half at 300
    // us give a level of 2e15 cm-3.
    levels[k] = total / (static_cast<double>(rows) * static_cast<double>(columns));
  }
  resampled = Allocate3D(columns, rows, images);
  SplineClass line;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      std::vector<std::pair<double, double>> points;
      for (int k = 0; k < images; ++k) {
        const double t = std::max(source[k][r][c], minimum);
        points.emplace_back(t * settings->lifetimeGenerationRates[k] * 1e-6, t);
      }
      // Image order need not be level order for a pixel, so the points are sorted. The loop below
      // then drops repeated levels, keeping the shortest lifetime, so that the levels rise
      // strictly.
      std::sort(points.begin(), points.end());
      std::vector<double> d;
      std::vector<double> t;
      for (const auto& point : points) {
        if (!d.empty() && point.first <= d.back()) continue;
        d.push_back(point.first);
        t.push_back(point.second);
      }
      for (int k = 0; k < images; ++k) {
        // There is at least one point because the caller passes at least one image. If all points
        // share one level, its lifetime is used for every image.
        double value = t.front();
        if (d.size() > 1) {
          // The query is held within the pixel's own range, so nothing is extrapolated. With
          // points of 50 us at 1e14 and 100 us at 1e15, a level of 5.5e14 gives 75 us, while 2e15
          // is moved back to 1e15 and gives 100 us.
          const double query = std::min(std::max(levels[k], d.front()), d.back());
          result.Merge(InterpolateLinearAt(line, d, t, query, value));
          if (result.hasErrors) return result;
        }
        resampled[k][r][c] = value;
      }
    }
  }
  return result;
}

// The image is centred on the lateral domain; each lateral node takes the inverse-distance mean
// of the reciprocals of its four surrounding samples (a lifetime image averages its rates, a
// sheet-resistance image its conductances), or the nearest of them.
ErrorClass BulkMeshClass::InterpolateMap(double pixelSize, int columns, int rows,
                                         const Array2D<double>& image, Array2D<double>& map) const {
  ErrorClass result;
  if (columns < 1 || rows < 1 || image.Rows() < rows || image.RowLength() < columns || map.Rows() < nz ||
      map.RowLength() < ny) {
    result.AddError("internal: image and map sizes do not agree");
    return result;
  }
  // The negated comparison also rejects a NaN pixel size. A single pixel needs no size, since it
  // fills the whole map.
  if (columns * rows > 1 && !(pixelSize > 0.0)) {
    result.AddError("the pixel size of an image must be positive");
    return result;
  }
  const double h = pixelSize;
  const double centreY = wy / 2.0;
  const double centreZ = wz / 2.0;
  for (int iz = 0; iz < nz; ++iz) {
    for (int iy = 0; iy < ny; ++iy) {
      if (columns == 1 && rows == 1) {
        map[iz][iy] = image[0][0];
        continue;
      }
      const double yRel = y[iy] - centreY;
      const double zRel = z[iz] - centreZ;
      // Sample c lies at -columns h / 2 + c h, the same position the distance function uses, so
      // the two must be changed together. With 4 columns, h = 0.1 and yRel = 0.03, cPos is 2.3 and
      // the neighbours are columns 2 and 3.
      const double cPos = (yRel + columns * h / 2.0) / h;
      const double rPos = (zRel + rows * h / 2.0) / h;
      const auto clamp = [](double value, int count) {
        // Nodes outside the image take its edge samples: with 4 columns, a cPos of 5.2 makes both
        // neighbours column 3. The limits are applied before the cast, so the integer is a valid
        // index.
        return static_cast<int>(std::min(std::max(value, 0.0), static_cast<double>(count - 1)));
      };
      const int c1 = clamp(std::floor(cPos), columns);
      const int c2 = clamp(std::ceil(cPos), columns);
      const int r1 = clamp(std::floor(rPos), rows);
      const int r2 = clamp(std::ceil(rPos), rows);
      const auto distance = [&](int r, int c) {
        const double dy = yRel - (-columns * h / 2.0 + c * h);
        const double dz = zRel - (-rows * h / 2.0 + r * h);
        // The floor avoids a division by zero when a node lies exactly on a sample; that sample's
        // weight of 1e20 then outweighs its neighbours and the node takes its value.
        return std::max(std::sqrt(dy * dy + dz * dz), 1e-20);
      };
      const double d22 = distance(r2, c2);
      const double d12 = distance(r1, c2);
      const double d21 = distance(r2, c1);
      const double d11 = distance(r1, c1);
      // This is a member set by ImportLifetimeFile, so it applies to every image mapped through
      // this method, not only to lifetime images.
      if (lifetimeInterpNearest) {
        // The comparisons are strict, so ties fall through to a later branch. Where two neighbours
        // coincide, at an edge or on a sample line, that later branch names the same sample under
        // its other index.
        if (d21 > d22 && d12 > d22 && d22 < d11) {
          map[iz][iy] = image[r2][c2];
        } else if (d21 < d12 && d21 < d11) {
          map[iz][iy] = image[r2][c1];
        } else if (d12 < d11) {
          map[iz][iy] = image[r1][c2];
        } else {
          map[iz][iy] = image[r1][c1];
        }
        continue;
      }
      const double v22 = image[r2][c2];
      const double v12 = image[r1][c2];
      const double v21 = image[r2][c1];
      const double v11 = image[r1][c1];
      // A zero sample is an infinite rate (conductance): the mean is then 0, not NaN.
      if (v22 == 0.0 || v12 == 0.0 || v21 == 0.0 || v11 == 0.0) {
        map[iz][iy] = 0.0;
        continue;
      }
      // Four equally distant samples of 100, 100, 300 and 300 have a mean reciprocal of 1/150, so
      // the node gets 150 where a plain mean would give 200.
      const double reciprocal = (1.0 / v21 / d21 + 1.0 / v22 / d22 + 1.0 / v12 / d12 + 1.0 / v11 / d11) /
                                (1.0 / d11 + 1.0 / d22 + 1.0 / d12 + 1.0 / d21);
      map[iz][iy] = 1.0 / reciprocal;
    }
  }
  return result;
}
