// The generation models: the absorbed photon flux of every depth node of every surface
// combination, either as the user defines it (uniform or a depth profile) or by the Text-Z model
// (transmission through the textured surface, one pass at the refraction angle of the facets,
// the trapped remainder absorbed uniformly up to the path length Z W), with the generation of the
// skin nodes, the skins simulated by the multiscale model and the optical loss channels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "core/IntegrateSpline.h"
#include "core/WallClockTime.h"
#include "model/MeshClass.h"
#include "optics/OpticalSolverClass.h"
#include "optics/OpticsConstants.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "skin/SkinSolverClass.h"

namespace {

using optics::kAlphaFloor;
using optics::kElementaryCharge;
using optics::kPi;

// Code of a uniform generation current density in Optical.DefinedGeneration.Type; the settings
// reader stores "uniform-Jgen" as a rate, so only a record filled otherwise carries it.
constexpr std::int32_t kUniformJgenType = 1;
constexpr double kAmperePerMilliampere = 1e-3;

// Reported by the Text-Z model when a wavelength yields an absorbed flux that is negative or not
// finite, which valid optical data cannot give.
const char* const kModellingProblem = "internal: optical modelling problem, please report bug";

// Positions along the depth axis, whose index 0 lies at the rear and whose last index lies at the
// front.
struct SkinNodes {
  int front = 0;  // index of the front skin node (the last node without a front metal node)
  int rear = 0;   // index of the rear skin node
};

// With 10 depth nodes and a metal node on both sides, front is 8 and rear is 1; without metal
// nodes they are 9 and 0. A very small mesh with a front metal node can give front = -1, so
// callers bound the index before they use it.
SkinNodes SkinNodesOf(const MeshClass& mesh) {
  SkinNodes nodes;
  nodes.front = mesh.nx - 1 - (mesh.sideFlags[MeshClass::kFrontMetalNode] ? 1 : 0);
  nodes.rear = mesh.sideFlags[MeshClass::kRearMetalNode] ? 1 : 0;
  return nodes;
}

// Area fraction of one entry of an area list, 0 outside it.
double AreaOf(const std::vector<double>& areas, int skin) {
  return skin >= 0 && static_cast<std::size_t>(skin) < areas.size() ? areas[static_cast<std::size_t>(skin)]
                                                                    : 0.0;
}

// Area fraction shared by one front skin and one rear skin. A missing skin (-1) or an index
// outside the table counts as area 0, so such a pair adds nothing to a weighted sum.
double PairAreaOf(const MeshClass& mesh, int frontSkin, int rearSkin) {
  const Array2D<double>& area = mesh.combinationArea;
  if (frontSkin < 0 || rearSkin < 0 || frontSkin >= area.Rows() || rearSkin >= area.RowLength()) return 0.0;
  return area[frontSkin][rearSkin];
}

// A missing skin (-1) has depth 0, which makes its skin node absorb nothing and hands the node's
// whole mesh width to the inner neighbour.
double SkinDepthOf(const SettingsClass& s, int skin) {
  if (skin < 0 || static_cast<std::size_t>(skin) >= s.skinFeatures.size()) return 0.0;
  return s.skinFeatures[static_cast<std::size_t>(skin)].geometry.depthUser;
}

// The finiteness test is needed beside the sign test because a comparison with NaN is false, so
// NaN would pass value < 0 unnoticed.
bool BadFlux(double value) { return !std::isfinite(value) || value < 0.0; }

// exp(-alpha s) - exp(-alpha (s + path)), without the cancellation of the plain difference.
double SliceAbsorption(double alpha, double s, double path) {
  // Factored as exp(-alpha s) (1 - exp(-alpha path)). For alpha path = 1e-17 the plain difference
  // rounds to 0, while expm1 still returns 1e-17, so weakly absorbed wavelengths keep their share.
  return std::exp(-alpha * s) * -std::expm1(-alpha * path);
}

}  // namespace

// Gives the skin nodes the depth the user set for the skin instead of their mesh width, and takes
// the difference from the inner neighbour so that the total width stays the same. Must run before
// the generation of a combination is computed, because both generation models read depthWidths.
void OpticalSolverClass::SetSkinNodeWidths(const MeshClass& mesh, int frontSkin, int rearSkin) {
  // Every combination starts from the mesh's own widths, so that a width carried inwards for one
  // combination does not change the next one's.
  depthWidths = mesh.controlWidthX;
  const std::vector<double>& widths = mesh.controlWidthX;
  const int n = mesh.nx;
  const SkinNodes nodes = SkinNodesOf(mesh);
  const SettingsClass& s = *mesh.settings;
  // The neighbour r + 1 absorbs the difference, so it has to exist.
  if (mesh.sideFlags[MeshClass::kRearSkinNode] && nodes.rear + 1 < n) {
    const std::size_t r = static_cast<std::size_t>(nodes.rear);
    const double depth = SkinDepthOf(s, rearSkin);
    depthWidths[r] = depth;
    depthWidths[r + 1] = widths[r + 1] + widths[r] - depth;
    // A skin deeper than its node and the neighbour together leaves a negative width, which is
    // passed on inwards until a node can cover it. Widths 0.1, 0.2, 0.4 with a depth of 0.5 become
    // 0.5, -0.2, 0.4 and then 0.5, 0, 0.2; the sum remains 0.7.
    for (std::size_t k = r + 1; k + 1 < depthWidths.size() && depthWidths[k] < 0.0; ++k) {
      depthWidths[k + 1] += depthWidths[k];
      depthWidths[k] = 0.0;
    }
  }
  if (mesh.sideFlags[MeshClass::kFrontSkinNode] && nodes.front >= 1) {
    const std::size_t m = static_cast<std::size_t>(nodes.front);
    const double depth = SkinDepthOf(s, frontSkin);
    depthWidths[m] = depth;
    depthWidths[m - 1] = widths[m - 1] + widths[m] - depth;
    // The same carry from the front towards lower indices. The test k >= 1 comes first because k
    // is unsigned and k - 1 must not wrap; with m = 1 the loop does not run.
    for (std::size_t k = m - 1; k >= 1 && depthWidths[k] < 0.0; --k) {
      depthWidths[k - 1] += depthWidths[k];
      depthWidths[k] = 0.0;
    }
  }
}

// Checks the lateral cells, clears the results of an earlier run, computes the profile of every
// surface combination, stores the skin collection efficiencies on the mesh, and finally applies
// the user's current correction and the shading. The first error ends the run, so the results are
// complete only when the returned status has none.
ErrorClass OpticalSolverClass::SolveGeneration(MeshClass& mesh) {
  ErrorClass status;
  if (!created || mode != kGenerationMode) {
    status.AddError(
        "internal: solving the generation of an optical solver that is not a created generation solver");
    return status;
  }
  const SettingsClass& s = *mesh.settings;
  if (verbose) {
    startTime = GetWallClockTime();
    std::cout << "solving generation ..." << std::endl;
  }
  depthWidths = mesh.controlWidthX;
  const int combinations = static_cast<int>(combinationTotals.size());

  // A lateral cell outside every combination has no surfaces for the light to pass.
  for (int iz = 0; iz < mesh.nz; ++iz) {
    for (int iy = 0; iy < mesh.ny; ++iy) {
      const int c = mesh.GetSurfaceCombination(iy, iz);
      // The loop that stores the boundary values further down indexes combinationTotals with this
      // number unchecked and relies on the test here.
      if (c < 0 || c >= combinations) {
        status.AddError(
            "the optical generation requires a skin feature on the front and on the rear of every part "
            "of the device");
        return status;
      }
    }
  }

  // Skin vectors exist only for a multiscale run. They are cleared in either case, and the
  // generation methods take an empty skinGenerationFront as the sign that there are no skins to
  // fill.
  const bool multiscale = s.multiscaleSkin && !skinSolvers.empty();
  skinGenerationFront.clear();
  skinGenerationRear.clear();
  skinTotalFront.clear();
  skinTotalRear.clear();
  if (multiscale) {
    for (const std::vector<SkinSolverClass*>& solvers : skinSolvers) {
      std::vector<std::vector<double>> zeros;
      // A null solver gets a vector of length 0, so the indices of vectors and solvers stay
      // aligned and loops over the vector never reach the null pointer.
      for (const SkinSolverClass* solver : solvers)
        zeros.emplace_back(static_cast<std::size_t>(solver != nullptr ? solver->nx : 0), 0.0);
      skinGenerationFront.push_back(zeros);
      skinGenerationRear.push_back(zeros);
      skinTotalFront.emplace_back(solvers.size(), 0.0);
      skinTotalRear.emplace_back(solvers.size(), 0.0);
    }
  }

  // These are sums over combinations built with +=, so they must start from 0 in every run. With a
  // user-defined generation they stay at 0, because that branch does not compute them.
  frontTransmission = 0.0;
  rearTransmission = 0.0;
  front.reflectionLoss = 0.0;
  front.escapeLoss = 0.0;
  rear.reflectionLoss = 0.0;
  rear.escapeLoss = 0.0;
  // A skin can occur in several combinations, but its reflection and transmission are weighted by
  // its whole area and so may be added once per skin only. The flags remember which skins have
  // been counted.
  std::vector<bool> frontSeen(s.skinFeatures.size(), false);
  std::vector<bool> rearSeen(s.skinFeatures.size(), false);
  const bool skinMesh = mesh.meshKind == MeshClass::kDetailedSkin;

  for (int c = 0; c < combinations; ++c) {
    int frontSkin = -1;
    int rearSkin = -1;
    int frontSlot = -1;
    int rearSlot = -1;
    mesh.GetCombinationFeatures(c, frontSkin, rearSkin, frontSlot, rearSlot);
    SetSkinNodeWidths(mesh, frontSkin, rearSkin);
    // The defined generation handles one lit side by itself and skips the per-side loop and the
    // loss sums below.
    if (modelType != OpticalSettings::kTextZ) {
      status.Merge(ComputeDefinedGeneration(mesh, c));
      if (status.hasErrors) return status;
      continue;
    }
    // Cleared per combination, because the Text-Z method adds its results for the front light and
    // the rear light into the same totals.
    CombinationSkinTotals& totals = combinationTotals[static_cast<std::size_t>(c)];
    totals.frontSkinGeneration = 0.0;
    totals.rearSkinGeneration = 0.0;
    totals.rearSkinCollected = 0.0;
    totals.frontSkinCollected = 0.0;
    const struct {
      int side;
      int skin;
      IlluminationSide& record;
      double& transmission;
      const std::vector<double>& areas;
      std::vector<bool>& seen;
    } sides[] = {{kFrontSide, frontSkin, front, frontTransmission, mesh.frontSkinArea, frontSeen},
                 {kRearSide, rearSkin, rear, rearTransmission, mesh.rearSkinArea, rearSeen}};
    // The Text-Z method leaves its losses and transmission in members that its next call
    // overwrites, so they are read here before the other side is computed.
    for (const auto& side : sides) {
      if (!side.record.enabled) continue;
      status.Merge(ComputeTextZGeneration(mesh, c, side.side));
      if (status.hasErrors) return status;
      // Escape depends on both surfaces and is weighted by the area of the pair, for every
      // combination. A front skin of area 0.3 paired with two rear skins (0.1 and 0.2) adds 0.1 e1
      // + 0.2 e2 here, but its reflection once, times 0.3.
      if (!skinMesh) side.record.escapeLoss += PairAreaOf(mesh, frontSkin, rearSkin) * escapeLoss;
      if (side.skin >= 0 && static_cast<std::size_t>(side.skin) < side.seen.size() &&
          !side.seen[static_cast<std::size_t>(side.skin)]) {
        side.seen[static_cast<std::size_t>(side.skin)] = true;
        const double area = AreaOf(side.areas, side.skin);
        side.transmission += area * lastTransmission;
        side.record.reflectionLoss += area * reflectionLoss;
      }
    }
  }

  if (modelType == OpticalSettings::kTextZ) {
    // The skin collection efficiency of every boundary element, weighted by the skin generation;
    // the biased QE averages it with the bias light's.
    const bool accumulate = isQE && s.qeBiasType == SolverSettings::kQEBiased;
    for (int iz = 0; iz < mesh.nz; ++iz) {
      for (int iy = 0; iy < mesh.ny; ++iy) {
        const CombinationSkinTotals& t =
            combinationTotals[static_cast<std::size_t>(mesh.GetSurfaceCombination(iy, iz))];
        // The ratio collected / generated is undefined for a skin that absorbs nothing, so such an
        // element gets no value from this run. The generation is passed along as the weight of the
        // ratio.
        if (t.frontSkinGeneration > 0.0) {
          status.Merge(mesh.AccumulateBoundaryValue(iy, iz, t.frontSkinCollected / t.frontSkinGeneration,
                                                    t.frontSkinGeneration, accumulate ? 1 : 0, kFrontSide));
        }
        if (t.rearSkinGeneration > 0.0) {
          status.Merge(mesh.AccumulateBoundaryValue(iy, iz, t.rearSkinCollected / t.rearSkinGeneration,
                                                    t.rearSkinGeneration, accumulate ? 1 : 0, kRearSide));
        }
        if (status.hasErrors) return status;
      }
    }
  }

  status.Merge(ApplyUserJgenCorrection(mesh));
  if (status.hasErrors) return status;
  status.Merge(ApplyShadingAndIlluminationShape(mesh));
  if (status.hasErrors) return status;
  if (verbose) {
    endTime = GetWallClockTime();
    // jgen is held in A/cm2; the factor 1000 is for the display in mA/cm2.
    std::cout << "solving generation finished, total generation current = " << jgen * 1000.0 << " mA/cm2"
              << " (" << endTime - startTime << " s)" << std::endl;
  }
  return status;
}

// Writes one row of the profile table from the user's rate or depth table, and fills the skin
// vectors when the multiscale model runs. The rear table is used whenever the rear illumination is
// enabled, the front table otherwise. Needs the depthWidths of this same combination.
ErrorClass OpticalSolverClass::ComputeDefinedGeneration(MeshClass& mesh, int combination) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  const bool rearLight = rear.enabled;
  Array2D<double>& profiles = rearLight ? rearProfiles : frontProfiles;
  if (profiles.Empty() || combination >= profiles.Rows()) {
    status.AddError("internal: the defined generation has no profile for surface combination " +
                    std::to_string(combination));
    return status;
  }
  double* profile = profiles[combination];
  int frontSkin = -1;
  int rearSkin = -1;
  int frontSlot = -1;
  int rearSlot = -1;
  mesh.GetCombinationFeatures(combination, frontSkin, rearSkin, frontSlot, rearSlot);
  const int n = mesh.nx;
  const double w = mesh.wx;
  const bool multiscale = s.multiscaleSkin && !skinGenerationFront.empty();
  std::vector<std::vector<std::vector<double>>>& skinTarget =
      rearLight ? skinGenerationRear : skinGenerationFront;
  // Depth is counted from the lit surface, so the lit skin lies at the start of a depth table and
  // the other skin at its end.
  const int litSkin = rearLight ? rearSkin : frontSkin;
  const int otherSkin = rearLight ? frontSkin : rearSkin;

  if (o.definedGenerationType == OpticalSettings::kUniformGeneration ||
      o.definedGenerationType == kUniformJgenType) {
    // A current density becomes a volume rate by division by thickness and charge: 40 mA/cm2 over
    // w = 0.02 cm gives 0.04 / 0.02 / 1.602e-19, about 1.25e19 cm-3 s-1.
    const double rate = o.definedGenerationType == kUniformJgenType
                            ? o.uniformJgen * kAmperePerMilliampere / w / kElementaryCharge
                            : o.uniformG;
    // Rate times width is the absorbed flux of the node. Using depthWidths rather than the mesh
    // widths makes the skin node generate over the skin depth the user set.
    for (int k = 0; k < n; ++k) profile[k] = depthWidths[static_cast<std::size_t>(k)] * rate;
    if (multiscale) {
      for (const int skin : {litSkin, otherSkin}) {
        if (skin < 0 || static_cast<std::size_t>(skin) >= skinSolvers.size()) continue;
        for (std::size_t j = 0; j < skinSolvers[static_cast<std::size_t>(skin)].size(); ++j) {
          const SkinSolverClass* solver = skinSolvers[static_cast<std::size_t>(skin)][j];
          std::vector<double>& target = skinTarget[static_cast<std::size_t>(skin)][j];
          // The vector of a null solver has length 0, so this loop does not dereference it.
          for (std::size_t m = 0; m < target.size(); ++m) target[m] = solver->controlWidthX[m] * rate;
        }
      }
    }
  } else if (o.definedGenerationType == OpticalSettings::kProfileGeneration) {
    const ProfileInput& input = o.generationProfile;
    // The reader refuses a table without values; one that reaches here anyway (a data file never
    // loaded) must not pass for a profile that generates nothing.
    if (input.x.empty() || input.y.empty()) {
      status.AddError(
          "the generation profile Optical.DefinedGeneration.Profile holds no values: its data "
          "file must be named in the settings file");
      return status;
    }
    std::vector<double> x = input.x;
    std::vector<double> y = input.y;
    // Nothing is generated above the lit surface: a table that starts deeper gets its point at
    // depth 0, one that starts there has it already (at 0, as the reader checked).
    if (input.cumulative && (x.empty() || *std::min_element(x.begin(), x.end()) > 0.0)) {
      // Without this point the clamped table would hold its first value up to the surface and the
      // generation above the first depth would vanish from the differences. A table starting at
      // 1e-5 cm with 2e15 now gives 2e15 for the slice from 0 to 1e-5 cm.
      x.insert(x.begin(), 0.0);
      y.insert(y.begin(), 0.0);
    }
    SplineClass spline;
    status.Merge(spline.Construct(x, y));
    if (status.hasErrors) return status;
    // Past the table's deepest point nothing is generated: the cumulative generation stays at its
    // last value, and a rate table ends there. Above its first depth a rate table holds its first
    // rate. A rate of one point is a uniform rate, as for a constant.
    spline.clampEnds = true;
    const double deepest = spline.NPoints() > 1 ? spline.XMax() : std::numeric_limits<double>::infinity();
    // Both tables are followed piecewise linearly, so that between two depths of the table the
    // rate lies between theirs: a cubic through a falling rate table, or a cumulative one that
    // rises and then stays flat, overshoots and would give layers a negative generation.
    const auto part = [&](double lo, double hi) {
      // The cumulative table already is the integral, so a slice is the difference of two
      // readings; neighbouring slices share a reading and their sum telescopes to the value
      // between the outermost depths.
      if (input.cumulative) return spline.EvaluateLinear(hi) - spline.EvaluateLinear(lo);
      // Clamping would prolong the last rate beyond the table, so the integral is cut off by hand:
      // with a table ending at 0.01 cm, a slice from 0.008 to 0.012 is integrated to 0.01 and one
      // from 0.012 on gives 0.
      return lo < deepest ? IntegrateLinear(spline, lo, std::min(hi, deepest)) : 0.0;
    };
    const std::vector<double>& faces = mesh.xFace;
    const SkinNodes nodes = SkinNodesOf(mesh);
    const double frontWidth = depthWidths[static_cast<std::size_t>(std::max(nodes.front, 0))];
    const double rearWidth = depthWidths[static_cast<std::size_t>(std::min(nodes.rear, n - 1))];
    // Turns each node into a depth interval [lo, hi] from the lit surface. For front light the
    // axis is reversed: with w = 0.02, faces at 0.015 and 0.018 become depths 0.002 to 0.005.
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      double lo = 0.0;
      double hi = 0.0;
      if (!rearLight) {
        lo = w - faces[k + 1];
        hi = w - faces[k];
        // The skin node covers the corrected skin width and its neighbour begins exactly where it
        // ends, so the two slices neither overlap nor leave a gap.
        if (i == nodes.front) {
          lo = 0.0;
          hi = frontWidth;
        } else if (i == nodes.front - 1) {
          lo = frontWidth;
        }
        // A separate test, not an else branch of the front one: in a mesh with a single node
        // between the skins that node is the neighbour of both, and needs its lo set above and its
        // hi set here.
        if (i == nodes.rear) {
          lo = w - rearWidth;
          hi = w;
        } else if (i == nodes.rear + 1) {
          hi = w - rearWidth;
        }
      } else {
        lo = faces[k];
        hi = faces[k + 1];
        if (i == nodes.rear) {
          lo = 0.0;
          hi = rearWidth;
        } else if (i == nodes.rear + 1) {
          lo = rearWidth;
        }
        if (i == nodes.front) {
          lo = w - frontWidth;
          hi = w;
        } else if (i == nodes.front - 1) {
          hi = w - frontWidth;
        }
      }
      profile[i] = part(lo, hi);
    }
    if (multiscale) {
      const double wz = s.wz;
      for (const int skin : {litSkin, otherSkin}) {
        if (skin < 0 || static_cast<std::size_t>(skin) >= skinSolvers.size()) continue;
        for (std::size_t j = 0; j < skinSolvers[static_cast<std::size_t>(skin)].size(); ++j) {
          const SkinSolverClass* solver = skinSolvers[static_cast<std::size_t>(skin)][j];
          std::vector<double>& target = skinTarget[static_cast<std::size_t>(skin)][j];
          const std::vector<double>& fs = solver->xFace;
          const double ws = solver->wx;
          for (std::size_t m = 0; m < target.size() && m + 1 < fs.size(); ++m) {
            // Both skins have their outer surface at ws. The lit skin therefore runs backwards
            // from depth 0, while the other one covers the depths wz - ws to wz: with wz = 0.02
            // and ws = 0.001, from 0.019 to 0.02.
            target[m] = skin == litSkin ? part(ws - fs[m + 1], ws - fs[m])
                                        : part(wz - ws + fs[m], wz - ws + fs[m + 1]);
          }
        }
      }
    }
  } else {
    status.AddError("internal: defined generation type " + std::to_string(o.definedGenerationType) +
                    " is not supported");
    return status;
  }

  const SkinNodes nodes = SkinNodesOf(mesh);
  CombinationSkinTotals& totals = combinationTotals[static_cast<std::size_t>(combination)];
  // The skin nodes' flux times the charge gives a current density, which is filed under the side
  // the light came from. The index bounds keep a mesh without a proper skin node inside the
  // profile.
  frontSkinGeneration = kElementaryCharge * profile[std::max(nodes.front, 0)];
  rearSkinGeneration = kElementaryCharge * profile[std::min(nodes.rear, n - 1)];
  if (!rearLight) {
    totals.frontSkinGenerationFrontLight = frontSkinGeneration;
    totals.rearSkinGenerationFrontLight = rearSkinGeneration;
  } else {
    totals.frontSkinGenerationRearLight = frontSkinGeneration;
    totals.rearSkinGenerationRearLight = rearSkinGeneration;
  }
  return status;
}

// Sums over the significant wavelengths of one lit side. The transmitted flux u is split into
// first-pass absorption per node, a trapped part spread evenly and a rest that escapes, so that
// the three add up to u. Leaves the losses, skin currents and lastTransmission in members for
// SolveGeneration, and overwrites those of the previous call.
ErrorClass OpticalSolverClass::ComputeTextZGeneration(MeshClass& mesh, int combination, int side) {
  ErrorClass status;
  const SettingsClass& s = *mesh.settings;
  const OpticalSettings& o = s.opticalSettings;
  rearSkinCollected = 0.0;
  frontSkinCollected = 0.0;
  rearSkinGeneration = 0.0;
  frontSkinGeneration = 0.0;
  reflectionLoss = 0.0;
  escapeLoss = 0.0;
  const bool frontLight = side == kFrontSide;
  IlluminationSide& record = frontLight ? front : rear;
  Array2D<double>& profiles = frontLight ? frontProfiles : rearProfiles;
  int frontSkin = -1;
  int rearSkin = -1;
  int frontSlot = -1;
  int rearSlot = -1;
  mesh.GetCombinationFeatures(combination, frontSkin, rearSkin, frontSlot, rearSlot);
  if (profiles.Empty() || combination >= profiles.Rows() || frontSlot < 0 || rearSlot < 0 ||
      static_cast<std::size_t>(frontSlot) >= frontSurfaceOptics.size() ||
      static_cast<std::size_t>(rearSlot) >= rearSurfaceOptics.size()) {
    status.AddError("internal: the Text-Z model has no surface data for surface combination " +
                    std::to_string(combination));
    return status;
  }
  const int n = mesh.nx;
  double* profile = profiles[combination];
  // The wavelengths are added to the row one by one, so values of an earlier run have to go first.
  std::fill(profile, profile + n, 0.0);
  const SurfaceOpticsRecord& frontRecord = frontSurfaceOptics[static_cast<std::size_t>(frontSlot)];
  const SurfaceOpticsRecord& rearRecord = rearSurfaceOptics[static_cast<std::size_t>(rearSlot)];
  const SurfaceOpticsRecord& own = frontLight ? frontRecord : rearRecord;
  const double phi = own.FacetAngle * kPi / 180.0;
  const std::int32_t zType = frontLight ? o.frontZType : o.rearZType;
  const double z0 = frontLight ? o.frontZ0 : o.rearZ0;
  const double zinf = frontLight ? o.frontZinf : o.rearZinf;
  const double zp = frontLight ? o.frontZp : o.rearZp;
  const std::vector<SplineClass>& zSplines = frontLight ? frontZSplines : rearZSplines;
  const bool skinDevice = s.deviceType == SolverSettings::kSemiconductorSkin;
  const double w = mesh.wx;
  const SkinNodes nodes = SkinNodesOf(mesh);
  // Nodes nearer to the lit surface than this lie in its textured region.
  const int textured = frontLight ? (mesh.sideFlags[MeshClass::kFrontMetalNode] ? 1 : 0) +
                                        (mesh.sideFlags[MeshClass::kFrontSkinNode] ? 1 : 0)
                                  : (mesh.sideFlags[MeshClass::kRearMetalNode] ? 1 : 0) +
                                        (mesh.sideFlags[MeshClass::kRearSkinNode] ? 1 : 0);

  const bool multiscale = s.multiscaleSkin && !skinGenerationFront.empty();
  const int ownSkin = frontLight ? frontSkin : rearSkin;
  const int otherSkin = frontLight ? rearSkin : frontSkin;
  // Returns null for a combination without a skin on that side; zeroVectors then yields an empty
  // list.
  const auto solversOf = [this](int skin) -> const std::vector<SkinSolverClass*>* {
    if (skin < 0 || static_cast<std::size_t>(skin) >= skinSolvers.size()) return nullptr;
    return &skinSolvers[static_cast<std::size_t>(skin)];
  };
  const auto zeroVectors = [&solversOf](int skin) {
    std::vector<std::vector<double>> vectors;
    if (const std::vector<SkinSolverClass*>* solvers = solversOf(skin)) {
      for (const SkinSolverClass* solver : *solvers)
        vectors.emplace_back(static_cast<std::size_t>(solver != nullptr ? solver->nx : 0), 0.0);
    }
    return vectors;
  };
  // Wavelengths are summed in these local vectors first. The shared skin vectors cannot serve for
  // this, since they combine the combinations by a maximum and not by a sum.
  std::vector<std::vector<double>> ownLocal =
      multiscale ? zeroVectors(ownSkin) : std::vector<std::vector<double>>();
  std::vector<std::vector<double>> otherLocal =
      multiscale ? zeroVectors(otherSkin) : std::vector<std::vector<double>>();

  std::vector<double> g(static_cast<std::size_t>(n), 0.0);
  // Declared outside the loop because its last value is kept: lastTransmission becomes the
  // transmission at the last significant wavelength, not an average over the spectrum.
  double text = 0.0;
  const int count = std::min(record.significantCount, record.wavelengthCount);
  for (int i = 0; i < count; ++i) {
    const std::size_t wi = static_cast<std::size_t>(i);
    // Both sides take the floor: ln 0 would poison the splines evaluated below.
    const double alpha = std::max(record.alpha[wi], kAlphaFloor);
    const double logAlpha = std::log(alpha);
    const double n1 = record.refractiveIndex[wi];
    // The first lastBelow900 wavelengths read the transmission by wavelength, the rest by ln
    // alpha.
    text = i < record.lastBelow900 ? own.TextByWavelength.Evaluate(record.wavelength[wi])
                                   : own.TextByAbsorption.Evaluate(logAlpha);
    const double flux = record.photonFlux[wi];
    const double u = flux * text;
    // Flux that does not enter, as a current density: with a transmission of 0.95 and a flux of
    // 1e17 it is 0.05 x 1e17 x 1.602e-19, about 8.0e-4 A/cm2.
    reflectionLoss += (1.0 - text) * flux * kElementaryCharge;
    const double alphaWidth = alpha * w;
    double z = 0.0;
    switch (zType) {
      case OpticalSettings::kZGlobalParameterization: {
        // Z moves from z0 for weak absorption to zinf for strong absorption. For small alpha W the
        // logarithm tends to (z0 / zinf - 1) zp zinf alpha W, which leaves z0 after the division;
        // for large alpha W the second term dies out. The alpha floor keeps the divisor above 0.
        const double ratio = z0 / zinf;
        z = zinf + std::log(ratio - (ratio - 1.0) * std::exp(-zp * zinf * alphaWidth)) / (zp * alphaWidth);
        break;
      }
      case OpticalSettings::kZGlobalGreen02Limit:
        // Tends to 4 n1^2 for weak absorption and to 4 for strong absorption; n1 = 3.5 gives 49 at
        // the weak end.
        z = 4.0 + std::log(n1 * n1 + (1.0 - n1 * n1) * std::exp(-4.0 * alphaWidth)) / alphaWidth;
        break;
      case OpticalSettings::kZGlobal4n2Limit:
        // The weak-absorption limit at every wavelength, whatever alpha W is.
        z = 4.0 * n1 * n1;
        break;
      // Z from the table of this combination, over ln alpha. Without a table Z is 0, and the path
      // limit below then leaves no trapped light.
      default:
        z = static_cast<std::size_t>(combination) < zSplines.size()
                ? zSplines[static_cast<std::size_t>(combination)].Evaluate(logAlpha)
                : 0.0;
        break;
    }
    const double colF = frontRecord.CollectionEfficiency.Evaluate(logAlpha);
    const double colR = skinDevice ? 1.0 : rearRecord.CollectionEfficiency.Evaluate(logAlpha);
    // Refraction at a tilted facet by Snell's law. For phi = 54.74 degrees and n1 = 3.5, thetaR is
    // 13.5 and theta1 is 41.2 degrees, so a node in the textured region is crossed with the path
    // factor fin = 1.03 and a deeper one with f1 = 1.33. A flat surface gives 1 for both.
    const double thetaR = std::asin(std::sin(phi) / n1);
    const double theta1 = phi - thetaR;
    const double fin = 1.0 / std::cos(thetaR);
    const double f1 = 1.0 / std::cos(theta1);

    // First pass from the lit surface inwards.
    double path = 0.0;
    double lastPath = 0.0;
    // Visits the nodes from the lit surface inwards, since a node's share depends on the path
    // already covered. The slices join end to end, so the sum of g is u (1 - exp(-alpha path)).
    for (int j = 0; j < n; ++j) {
      const int node = frontLight ? n - 1 - j : j;
      const std::size_t k = static_cast<std::size_t>(node);
      const double slice = depthWidths[k] * (j < textured ? fin : f1);
      g[k] = u * SliceAbsorption(alpha, path, slice);
      if (BadFlux(g[k])) {
        status.AddError(kModellingProblem);
        return status;
      }
      path += slice;
      // After the loop this is the slice of the last node, so path - lastPath is the path length
      // at which that node begins; the far skin starts its own profile there.
      lastPath = slice;
    }
    // The trapped light, absorbed uniformly up to the path length Z W.
    const double trappedEnd = std::max(path, z * w);
    // Absorption between the end of the first pass and trappedEnd. If Z W is shorter than the
    // first pass, trappedEnd equals path and this is 0 rather than negative.
    const double trapped = u * SliceAbsorption(alpha, path, trappedEnd - path);
    if (BadFlux(trapped)) {
      status.AddError(kModellingProblem);
      return status;
    }
    // What is left of u after the path trappedEnd, so that first pass, trapped part and escape add
    // up to u.
    escapeLoss += kElementaryCharge * u * std::exp(-alpha * trappedEnd);
    for (int k = 0; k < n; ++k) {
      const std::size_t kk = static_cast<std::size_t>(k);
      // The trapped flux per unit depth times the node's width, added to the first-pass share
      // before the skin currents are taken, so these include both.
      g[kk] += trapped / w * depthWidths[kk];
      profile[k] += g[kk];
      // With front light on a semiconductor-skin device the rear node is left out of the skin
      // currents, though its absorption remains in the profile.
      if (k == nodes.rear && !(frontLight && skinDevice)) {
        rearSkinCollected += colR * g[kk] * kElementaryCharge;
        rearSkinGeneration += g[kk] * kElementaryCharge;
      }
      if (k == nodes.front) {
        frontSkinCollected += colF * g[kk] * kElementaryCharge;
        frontSkinGeneration += g[kk] * kElementaryCharge;
      }
    }
    if (multiscale) {
      // The lit skin starts at path 0 and is walked from its outer surface inwards; the far skin
      // is reached from inside, so it is walked forwards from the path already covered. Both
      // receive the same trapped flux per unit depth.
      AddBeerLambertProfile(ownSkin, true, fin, ownLocal, 0.0, trapped / w, alpha, u);
      AddBeerLambertProfile(otherSkin, false, f1, otherLocal, path - lastPath, trapped / w, alpha, u);
    }
  }

  if (multiscale) {
    std::vector<std::vector<std::vector<double>>>& target =
        frontLight ? skinGenerationFront : skinGenerationRear;
    const struct {
      int skin;
      const std::vector<std::vector<double>>& local;
    } parts[] = {{ownSkin, ownLocal}, {otherSkin, otherLocal}};
    for (const auto& part : parts) {
      if (part.skin < 0 || static_cast<std::size_t>(part.skin) >= target.size()) continue;
      std::vector<std::vector<double>>& feature = target[static_cast<std::size_t>(part.skin)];
      for (std::size_t j = 0; j < feature.size() && j < part.local.size(); ++j) {
        // A skin that occurs in several combinations has one vector, which keeps the largest value
        // per node. Adding would count the same skin repeatedly.
        for (std::size_t m = 0; m < feature[j].size() && m < part.local[j].size(); ++m)
          feature[j][m] = std::max(feature[j][m], part.local[j][m]);
      }
    }
  }

  CombinationSkinTotals& totals = combinationTotals[static_cast<std::size_t>(combination)];
  // These totals gather both lights, which is why SolveGeneration clears them before the first
  // side; the fields below keep the two lights apart.
  totals.frontSkinGeneration += frontSkinGeneration;
  totals.rearSkinGeneration += rearSkinGeneration;
  totals.frontSkinCollected += frontSkinCollected;
  totals.rearSkinCollected += rearSkinCollected;
  if (frontLight) {
    totals.frontSkinGenerationFrontLight = frontSkinGeneration;
    totals.rearSkinGenerationFrontLight = rearSkinGeneration;
  } else {
    totals.frontSkinGenerationRearLight = frontSkinGeneration;
    totals.rearSkinGenerationRearLight = rearSkinGeneration;
  }
  // Without a significant wavelength nothing passed the surface.
  lastTransmission = count > 0 ? text : 0.0;
  return status;
}

// Adds one wavelength to the node fluxes of a skin's solvers: the exponential absorption from
// startPath on, plus the uniform trapped part. Existing values are kept, so the caller supplies
// zeroed vectors before its first wavelength.
void OpticalSolverClass::AddBeerLambertProfile(int skinFeature, bool reverse, double pathFactor,
                                               std::vector<std::vector<double>>& vectors, double startPath,
                                               double uniformTerm, double alpha,
                                               double transmittedFlux) const {
  if (skinFeature < 0 || static_cast<std::size_t>(skinFeature) >= skinSolvers.size()) return;
  const std::vector<SkinSolverClass*>& solvers = skinSolvers[static_cast<std::size_t>(skinFeature)];
  for (std::size_t j = 0; j < solvers.size() && j < vectors.size(); ++j) {
    if (solvers[j] == nullptr) continue;
    const std::vector<double>& widths = solvers[j]->controlWidthX;
    std::vector<double>& target = vectors[j];
    const std::size_t count = std::min(target.size(), widths.size());
    double path = startPath;
    for (std::size_t i = 0; i < count; ++i) {
      // In reverse the last node comes first; the path grows in the order of the walk, not in that
      // of the index.
      const std::size_t node = reverse ? count - 1 - i : i;
      const double slice = widths[node] * pathFactor;
      // The direct light uses the oblique slice, but the uniform term is per unit depth and takes
      // the plain width.
      target[node] += SliceAbsorption(alpha, path, slice) * transmittedFlux + widths[node] * uniformTerm;
      path += slice;
    }
  }
}

void OpticalSolverClass::SumGeneration(MeshClass& /*mesh*/) {
  const auto total = [](const Array3D<double>& generation) {
    double sum = 0.0;
    for (std::size_t i = 0; i < generation.Size(); ++i) sum += generation.Data()[i];
    return sum;
  };
  // A side that is switched off counts as 0, whatever its array still holds.
  const double frontSum = front.enabled ? total(frontGeneration) : 0.0;
  const double rearSum = rear.enabled ? total(rearGeneration) : 0.0;
  // Both sums are divided by the same area, the larger one, so that jgenFront and jgenRear refer
  // to one area and may be added.
  const double area = std::max(rearIlluminatedArea, frontIlluminatedArea);
  // No illuminated area means no light reaches the device: no generation, not a division by 0.
  jgenFront = area > 0.0 ? frontSum / area : 0.0;
  jgenRear = area > 0.0 ? rearSum / area : 0.0;
  jgen = jgenFront + jgenRear;
  // The skin vectors hold photon fluxes, so the charge is applied here. The totals are assigned
  // and not added to, so a repeated call gives the same result.
  for (std::size_t f = 0; f < skinGenerationFront.size() && f < skinTotalFront.size(); ++f) {
    for (std::size_t j = 0; j < skinGenerationFront[f].size() && j < skinTotalFront[f].size(); ++j) {
      double sum = 0.0;
      for (const double value : skinGenerationFront[f][j]) sum += kElementaryCharge * value;
      skinTotalFront[f][j] = sum;
    }
  }
  for (std::size_t f = 0; f < skinGenerationRear.size() && f < skinTotalRear.size(); ++f) {
    for (std::size_t j = 0; j < skinGenerationRear[f].size() && j < skinTotalRear[f].size(); ++j) {
      double sum = 0.0;
      for (const double value : skinGenerationRear[f][j]) sum += kElementaryCharge * value;
      skinTotalRear[f][j] = sum;
    }
  }
}
