// The power balance of a solved bulk mesh (ohmic or quasi-neutral model): the generated power at
// the local splitting, the losses by recombination channel, skin and contact, the transport losses
// in the bulk, the skins and the metal, the terminal power, the relative balance error the
// nonlinear solve converges on, and the lateral map of the dissipated power.
//
// The bulk stencil is re-evaluated node by node. Its face currents are paired with the node's own
// full-cell conductances: a volume node loses I^2 / (2 g) in each half cell, a plane node (a skin
// junction, whole) I^2 / g towards the bulk. Summed over all nodes these are the losses of every
// face, so that G - L + Pt vanishes at a converged solution.
//
// Units: powers in mW/cm2 of device area ("FELA", powerTerms), the same losses as currents in
// mA/cm2 ("CLA", currentTerms); stencil currents in A, conductances in S.

#include <petscdmda.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "core/PetscCheck.h"
#include "core/PhysicalConstants.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"

namespace {

// mW/cm2: the smallest denominator of the relative balance error.
constexpr double kBulkBalanceFloor = 1e-6;
// S: face conductances below this count as this in the transport terms.
constexpr double kSmallestConductance = 1e-30;
// A coupling (S/cm2) or a plane conductance (S) at or above this is an ideal junction, which
// dissipates nothing.
constexpr double kIdealCoupling = 1e20;

// The feature name of `index` in `features`, empty when there is none.
template <typename Features>
std::string NameOf(const Features& features, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= features.size()) return std::string();
  return features[static_cast<std::size_t>(index)].name;
}

// I^2 / g where the conductance is positive, else 0 (no current passes a zero conductance).
double Dissipation(double current, double conductance) {
  return conductance > 0.0 ? current * current / conductance : 0.0;
}

}  // namespace

ErrorClass ElectricalSolverClass::PowerBalanceBulk() {
  ErrorClass status;
  auto* bulk = dynamic_cast<BulkMeshClass*>(mesh);
  if (bulk == nullptr) {
    status.AddError("internal: bulk power balance on a mesh that is not a bulk mesh");
    return status;
  }
  BulkMeshClass& m = *bulk;
  const bool quasiNeutral = m.electricalModel != MeshClass::kOhmicModel;

  // Set-up.
  if (dm == nullptr || solution == nullptr || localSolution == nullptr) {
    AddPetscError(status, "DMGlobalToLocalBegin", "the solver's grid or solution vectors do not exist");
    return status;
  }
  if (KELVOR_PETSC_FAILED(DMGlobalToLocalBegin(dm, solution, INSERT_VALUES, localSolution), status) ||
      KELVOR_PETSC_FAILED(DMGlobalToLocalEnd(dm, solution, INSERT_VALUES, localSolution), status)) {
    return status;
  }
  for (auto& entry : powerTerms) entry.second = 0.0;
  for (auto& entry : currentTerms) entry.second = 0.0;
  powerTerms.emplace("Domain: GeneratedPower", 0.0);
  powerTerms.emplace("Domain: Recombination", 0.0);
  double current = 0.0;
  double excess = 0.0;
  double recombinationRate = 0.0;

  StencilClass stencil(&m);
  PetscInt sx = 0, sy = 0, sz = 0, cx = 1, cy = 1, cz = 1;
  if (KELVOR_PETSC_FAILED(DMDAGetCorners(dm, &sx, &sy, &sz, &cx, &cy, &cz), status)) return status;
  if (m.dimension < 2) sy = 0, cy = 1;
  if (m.dimension < 3) sz = 0, cz = 1;
  void* view = nullptr;
  if (KELVOR_PETSC_FAILED(DMDAVecGetArray(dm, localSolution, &view), status)) return status;
  if (m.dimension == 3) {
    if (quasiNeutral)
      stencil.solution3D = static_cast<double***>(view);
    else
      stencil.potential3D = static_cast<double***>(view);
  } else if (m.dimension == 2) {
    if (quasiNeutral)
      stencil.solution2D = static_cast<double**>(view);
    else
      stencil.potential2D = static_cast<double**>(view);
  } else {
    stencil.solution1D = static_cast<double*>(view);
  }
  stencil.localStartX = static_cast<int>(sx);
  stencil.localStartY = static_cast<int>(sy);
  stencil.localStartZ = static_cast<int>(sz);

  // Z turns W into mW per cm2 of device area. Without a balance area set by the run, the area is
  // the mesh's own lateral extent.
  const double area = m.balanceArea > 0.0 ? m.balanceArea : m.wy * m.wz;
  const double Z = 1000.0 / area;
  if (m.lateralPowerMap.Rows() != m.nz || m.lateralPowerMap.RowLength() != m.ny)
    m.lateralPowerMap = Array2D<double>(m.ny, m.nz, 0.0);
  const double innerVolume = m.innerWx * m.innerWy * m.innerWz;
  const SettingsClass* settings = m.settings;
  const bool light = settings != nullptr && settings->illumination && !m.generation.Empty();
  const int rearMetalNodes = m.rear.hasMetalNode ? 1 : 0;
  const int frontMetalNodes = m.front.hasMetalNode ? 1 : 0;
  const int rearPlaneX = rearMetalNodes;
  const int frontPlaneX = m.nx - 1 - frontMetalNodes;
  const double q = kElementaryCharge;

  double generated = 0.0;
  double losses = 0.0;
  double electronTransport = 0.0;
  double holeTransport = 0.0;
  double resistive = 0.0;

  const auto skinName = [&](const BoundaryElement& e) {
    return settings == nullptr ? std::string() : NameOf(settings->skinFeatures, e.skin);
  };
  const auto contactedSuffix = [](const BoundaryElement& e) {
    return std::string(e.contact >= 0 ? " (Contacted)" : " (NonContacted)");
  };

  const int errorsBefore = m.status.nErrors;
  bool failed = false;
  for (int iz = static_cast<int>(sz); iz < static_cast<int>(sz + cz) && !failed; ++iz) {
    for (int iy = static_cast<int>(sy); iy < static_cast<int>(sy + cy) && !failed; ++iy) {
      const auto ucy = static_cast<std::size_t>(iy);
      const auto ucz = static_cast<std::size_t>(iz);
      const double wY = m.controlWidthY[ucy] > 0.0 ? m.controlWidthY[ucy] : 1.0;
      const double wZ = m.controlWidthZ[ucz] > 0.0 ? m.controlWidthZ[ucz] : 1.0;
      const double b = 1000.0 / (wY * wZ);
      double& columnPower = m.lateralPowerMap[iz][iy];
      for (int ix = static_cast<int>(sx); ix < static_cast<int>(sx + cx); ++ix) {
        if (ix == static_cast<int>(sx)) columnPower = 0.0;
        // A loss of `power` (mW/cm2) counted into the balance, its entry, the domain total and the
        // column of the lateral map.
        const auto loss = [&](const std::string& name, const char* domain, double power) {
          losses += power;
          powerTerms[name] += power;
          powerTerms[domain] += power;
          columnPower += power / Z * b;
        };
        stencil.ix = ix;
        stencil.iy = iy;
        stencil.iz = iz;
        m.evaluationFlag = true;
        stencil.EvaluateStencil();
        m.evaluationFlag = false;
        if (!m.status.hasErrors) stencil.ComputeFluxTerms();
        if (!m.status.hasErrors) stencil.ComputeSourceTerms();
        if (m.status.nErrors > errorsBefore) {
          failed = true;
          break;
        }
        const NodeState& node = m.bulkNode;
        const CarrierQuantities& state = node.quantities;
        const NodeSample& c = stencil.centre;
        const NodeConductance& g = stencil.conductance[0];
        const auto& I = stencil.flux;
        const double split = quasiNeutral ? c.qfpElectron - c.qfpHole : 0.0;
        const double volume =
            m.nodeVolume.Empty() ? stencil.dx * stencil.dy * stencil.dz : m.nodeVolume[iz][iy][ix];
        const bool metalNode = (rearMetalNodes == 1 && ix == 0) || (frontMetalNodes == 1 && ix == m.nx - 1);
        const bool planeNode = stencil.onPlane;

        // 1. Mean excess density of the volume.
        if (quasiNeutral && !planeNode && !metalNode && innerVolume > 0.0)
          excess += volume * state.deltan / innerVolume;

        // 2. Terminal current: the outer faces tied to the internal terminal, on every side.
        struct Outer {
          int face;
          bool outer;
          const SideInfo& side;
          int row;
          int column;
        };
        const Outer outerFaces[6] = {{StencilClass::kFaceXMinus, ix == 0, m.rear, iz, iy},
                                     {StencilClass::kFaceXPlus, ix == m.nx - 1, m.front, iz, iy},
                                     {StencilClass::kFaceYMinus, iy == 0, m.west, iz, ix},
                                     {StencilClass::kFaceYPlus, iy == m.ny - 1, m.east, iz, ix},
                                     {StencilClass::kFaceZMinus, iz == 0, m.south, iy, ix},
                                     {StencilClass::kFaceZPlus, iz == m.nz - 1, m.north, iy, ix}};
        for (const Outer& o : outerFaces) {
          if (!o.outer || o.row >= o.side.plane.Rows() || o.column >= o.side.plane.RowLength()) continue;
          const BoundaryElement& e = o.side.plane[o.row][o.column];
          const int stateCode = o.side.hasMetalNode ? e.metalContactState : e.skinContactState;
          if (stateCode != BoundaryElement::kInternalTerminal) continue;
          const FaceTerm& f = I[static_cast<std::size_t>(o.face)];
          current += StencilClass::FaceSign(o.face) * (f.electron + (quasiNeutral ? f.hole : 0.0));
        }

        // 3. Generation of the nodes between the metal layers.
        if (quasiNeutral && light && ix > rearMetalNodes - 1 && ix < m.nx - frontMetalNodes) {
          const double gen = m.generation[iz][iy][ix];
          generated += split * gen * Z;
          powerTerms["Domain: GeneratedPower"] += split * gen * Z;
          columnPower += (state.effectiveBandGap - split) * gen * b;
        }

        // The face areas by axis: a contact's resistivity (ohm cm2) is spread over the face it
        // lies on, which for the planes of the mesh Y and Z axes is not the depth face.
        const std::array<double, 3> faceAreas = {stencil.areaX, stencil.areaY, stencil.areaZ};
        // The contact loss I^2 rhoc / A of a terminal tied directly to the outer face `o` of this
        // node (no metal node between), as the stencil's contact flux passes it.
        const auto sideContactLoss = [&](const Outer& o) {
          if (!o.outer || o.side.hasMetalNode || o.row >= o.side.plane.Rows() ||
              o.column >= o.side.plane.RowLength())
            return;
          const BoundaryElement& e = o.side.plane[o.row][o.column];
          if (e.skinContactState != BoundaryElement::kGroundedTerminal &&
              e.skinContactState != BoundaryElement::kInternalTerminal)
            return;
          const double faceArea = faceAreas[static_cast<std::size_t>(o.face / 2)] * e.areaWeight;
          if (!(faceArea > 0.0)) return;
          const FaceTerm& f = I[static_cast<std::size_t>(o.face)];
          const double through = f.electron + (quasiNeutral ? f.hole : 0.0);
          const double power = through * through * e.contactResistivity / faceArea * Z;
          if (e.contact >= 0 && settings != nullptr) {
            loss(NameOf(settings->contactFeatures, e.contact) + ": CurrentTransport",
                 "Domain: CurrentTransport", power);
          } else {
            losses += power;
            powerTerms["Domain: CurrentTransport"] += power;
            columnPower += power / Z * b;
          }
        };

        if (!planeNode && !metalNode) {
          // 4. Volume nodes. Recombination of a non-ideal skin junction taken at this node, at the
          // splitting extrapolated to the face towards the skin; the last matching plane counts.
          if (quasiNeutral) {
            struct Next {
              bool next;
              const SideInfo& side;
              int row;
              int column;
              int face;
            };
            const Next planes[6] = {
                {m.rear.hasSkinNode && ix == rearPlaneX + 1, m.rear, iz, iy, StencilClass::kFaceXMinus},
                {m.front.hasSkinNode && ix == frontPlaneX - 1, m.front, iz, iy, StencilClass::kFaceXPlus},
                {m.west.hasSkinNode && iy == 1, m.west, iz, ix, StencilClass::kFaceYMinus},
                {m.east.hasSkinNode && iy == m.ny - 2, m.east, iz, ix, StencilClass::kFaceYPlus},
                {m.south.hasSkinNode && iz == 1, m.south, iy, ix, StencilClass::kFaceZMinus},
                {m.north.hasSkinNode && iz == m.nz - 2, m.north, iy, ix, StencilClass::kFaceZPlus}};
            const Next* match = nullptr;
            for (const Next& p : planes) {
              if (!p.next || p.row >= p.side.plane.Rows() || p.column >= p.side.plane.RowLength()) continue;
              const BoundaryElement& e = p.side.plane[p.row][p.column];
              if (e.couplingConductanceA < kIdealCoupling || e.couplingConductanceB < kIdealCoupling)
                match = &p;
            }
            if (match != nullptr) {
              const BoundaryElement& e = match->side.plane[match->row][match->column];
              const FaceTerm& f = I[static_cast<std::size_t>(match->face)];
              const auto axis = static_cast<std::size_t>(match->face / 2);
              const double sign = StencilClass::FaceSign(match->face);
              const double shiftN =
                  g.electron[axis] > 0.0 ? sign * f.electron / (2.0 * g.electron[axis]) : 0.0;
              const double shiftP = g.hole[axis] > 0.0 ? sign * f.hole / (2.0 * g.hole[axis]) : 0.0;
              const double faceSplit = (c.qfpElectron + shiftN) - (c.qfpHole + shiftP);
              const double js = stencil.surfaceRecombinationCurrent;
              const std::string name = skinName(e) + contactedSuffix(e) + ": TotalRecombination";
              loss(name, "Domain: Recombination", faceSplit * js * Z);
              currentTerms[name] += js * Z;
              currentTerms["Domain: Recombination"] += js * Z;
            }
          }
          // A contact on an outer face of a volume node (a contact without a skin): its resistivity
          // is in series with the node's half cell, which the transport terms below count.
          for (const Outer& o : outerFaces) sideContactLoss(o);
          // Transport through the half cells of the six faces.
          double electron = 0.0;
          double hole = 0.0;
          for (std::size_t face = 0; face < 6; ++face) {
            const std::size_t axis = face / 2;
            // Towards another volume node the face conductance is not a series of the two half
            // cells: each node counts half of the face's loss I^2 / G.
            const int index = axis == 0 ? ix : (axis == 1 ? iy : iz);
            const int count = axis == 0 ? m.nx : (axis == 1 ? m.ny : m.nz);
            const int otherIndex = index + (face % 2 == 1 ? 1 : -1);
            const NodeSample& other = stencil.neighbours[static_cast<std::size_t>(
                StencilClass::NeighbourSlot(static_cast<int>(face)))];
            const bool volumeFace = quasiNeutral && otherIndex >= 0 && otherIndex < count && !other.onPlane &&
                                    !other.onMetalLayer;
            // Towards a skin plane the half cell is the node's own, scaled where it is a piece of
            // the skin's diffusion path.
            const double ge = volumeFace ? stencil.coupling[face].electron
                                         : g.electron[axis] * stencil.halfCellFactorElectron[face];
            const double gh =
                volumeFace ? stencil.coupling[face].hole : g.hole[axis] * stencil.halfCellFactorHole[face];
            electron += I[face].electron * I[face].electron / std::max(ge, kSmallestConductance);
            if (quasiNeutral) hole += I[face].hole * I[face].hole / std::max(gh, kSmallestConductance);
          }
          electronTransport += 0.5 * Z * electron;
          loss("Bulk: ElectronTransport", "Domain: CurrentTransport", 0.5 * Z * electron);
          if (quasiNeutral) {
            holeTransport += 0.5 * Z * hole;
            loss("Bulk: HoleTransport", "Domain: CurrentTransport", 0.5 * Z * hole);
            // The drift part: the field across the node times its conductances.
            double drift = 0.0;
            for (std::size_t axis = 0; axis < 3; ++axis) {
              const double dPsi = stencil.neighbours[2 * axis].electrostaticPotential -
                                  stencil.neighbours[2 * axis + 1].electrostaticPotential;
              drift += dPsi * dPsi * (g.electron[axis] + g.hole[axis]);
            }
            resistive += 0.25 * Z * drift;
            powerTerms["Bulk: Resistive"] += 0.25 * Z * drift;

            // Recombination channels: entries only, each where it is a loss. The current forms
            // are taken without dividing by the splitting, which is 0 in equilibrium.
            const RecombinationQuantities& r = node.recombination;
            const double perRate = volume * q * Z;
            const auto channel = [&](const std::string& name, double rate) {
              if (!(perRate * rate * split > 0.0)) return;
              powerTerms[name] += perRate * rate * split;
              currentTerms[name] += perRate * rate;
            };
            channel("Bulk: AugerRecombination", r.auger);
            channel("Bulk: RadiativeRecombination", r.radiative);
            channel("Bulk: FixedRecombination", r.simplifiedSrh);
            for (std::size_t k = 0; k < r.srh.size(); ++k)
              channel("Bulk: SRH(" + std::to_string(k + 1) + ")", r.srh[k]);
            const double recombined = stencil.volumeRecombinationCurrent;
            loss("Bulk: TotalRecombination", "Domain: Recombination", recombined * split * Z);
            currentTerms["Bulk: TotalRecombination"] += recombined * Z;
            currentTerms["Domain: Recombination"] += recombined * Z;
            if (m.innerWx > 0.0) recombinationRate += r.total * volume / m.innerWx * Z / 1000.0;
          }
          continue;
        }

        // 5. Plane and metal nodes.
        struct Plane {
          bool on;
          const SideInfo& side;
          int row;
          int column;
          int inner;  // face towards the bulk
          int outer;  // face across the surface
        };
        const Plane planes[6] = {{m.rear.hasSkinNode && ix == rearPlaneX, m.rear, iz, iy,
                                  StencilClass::kFaceXPlus, StencilClass::kFaceXMinus},
                                 {m.front.hasSkinNode && ix == frontPlaneX, m.front, iz, iy,
                                  StencilClass::kFaceXMinus, StencilClass::kFaceXPlus},
                                 {m.west.hasSkinNode && iy == 0, m.west, iz, ix, StencilClass::kFaceYPlus,
                                  StencilClass::kFaceYMinus},
                                 {m.east.hasSkinNode && iy == m.ny - 1, m.east, iz, ix,
                                  StencilClass::kFaceYMinus, StencilClass::kFaceYPlus},
                                 {m.south.hasSkinNode && iz == 0, m.south, iy, ix, StencilClass::kFaceZPlus,
                                  StencilClass::kFaceZMinus},
                                 {m.north.hasSkinNode && iz == m.nz - 1, m.north, iy, ix,
                                  StencilClass::kFaceZMinus, StencilClass::kFaceZPlus}};
        const Plane* plane = nullptr;
        for (const Plane& p : planes) {
          if (p.on && p.row < p.side.plane.Rows() && p.column < p.side.plane.RowLength()) {
            plane = &p;
            break;
          }
        }
        // A terminal on another side of a plane or metal node (the virtual contact at the edge of
        // a sheet seen from above) passes current through its outer face as on a volume node; the
        // plane's own contact follows below.
        for (const Outer& o : outerFaces) {
          if (!(planeNode && plane != nullptr && o.face == plane->outer)) sideContactLoss(o);
        }
        if (planeNode && plane != nullptr) {
          const BoundaryElement& e = plane->side.plane[plane->row][plane->column];
          const auto inner = static_cast<std::size_t>(plane->inner);
          const auto outer = static_cast<std::size_t>(plane->outer);
          const std::size_t normal = inner / 2;
          const auto finite = [](double conductance) {
            return conductance > 0.0 && conductance < kIdealCoupling;
          };
          const double P =
              finite(g.electron[normal]) ? Dissipation(I[inner].electron, g.electron[normal]) : 0.0;
          const double O =
              quasiNeutral && finite(g.hole[normal]) ? Dissipation(I[inner].hole, g.hole[normal]) : 0.0;
          // The contact between the skin and its terminal or metal: a contact feature, or a skin
          // tied to a terminal directly.
          const int stateCode =
              plane->side.hasMetalNode ? BoundaryElement::kNotContacted : e.skinContactState;
          if (e.contact >= 0 || stateCode == BoundaryElement::kGroundedTerminal ||
              stateCode == BoundaryElement::kInternalTerminal) {
            const double through = I[outer].electron + (quasiNeutral ? I[outer].hole : 0.0);
            const std::string name =
                (settings == nullptr ? std::string() : NameOf(settings->contactFeatures, e.contact)) +
                ": CurrentTransport";
            // Spread over the face across the plane, as in the stencil's contact flux: the depth
            // face on the front and rear planes, the Y or Z face on the lateral ones, of which the
            // element stands for its weighted share.
            const double contactArea = faceAreas[outer / 2] * e.areaWeight;
            if (contactArea > 0.0) {
              loss(name, "Domain: CurrentTransport",
                   through * through * e.contactResistivity / contactArea * Z);
            }
          }
          double N = 0.0;
          double M = 0.0;
          for (std::size_t face = 0; face < 6; ++face) {
            if (face / 2 == normal) continue;
            const std::size_t axis = face / 2;
            if (e.skinPolarity == BoundaryElement::kNType)
              N += 0.5 * Dissipation(I[face].electron, g.electron[axis]);
            if (e.skinPolarity == BoundaryElement::kPType && quasiNeutral)
              M += 0.5 * Dissipation(I[face].hole, g.hole[axis]);
          }
          if (e.skin >= 0) {
            const std::string skin = skinName(e);
            const std::pair<const char*, double> parts[4] = {{": LateralElectronTransport", N},
                                                             {": LateralHoleTransport", M},
                                                             {": VerticalElectronTransport", P},
                                                             {": VerticalHoleTransport", O}};
            for (const auto& part : parts) {
              if (part.second * Z > 0.0) loss(skin + part.first, "Domain: CurrentTransport", part.second * Z);
            }
            if (quasiNeutral) {
              const double js = stencil.surfaceRecombinationCurrent;
              const std::string prefix = skin + contactedSuffix(e);
              loss(prefix + ": TotalRecombination", "Domain: Recombination", js * split * Z);
              currentTerms[prefix + ": TotalRecombination"] += js * Z;
              currentTerms["Domain: Recombination"] += js * Z;
              if (e.hasEdgeJ02) {
                powerTerms[prefix + ": EdgeJ02Recombination"] += js * split * Z;
                currentTerms[prefix + ": EdgeJ02Recombination"] += js * Z;
              }
            }
          }
        }
        if (metalNode) {
          const SideInfo& side = ix == 0 && rearMetalNodes == 1 ? m.rear : m.front;
          const BoundaryElement& e = side.plane[iz][iy];
          if (!e.onMetal) continue;
          const bool holes = quasiNeutral && e.metalPolarity == BoundaryElement::kPType;
          const bool electrons = !quasiNeutral || e.metalPolarity == BoundaryElement::kNType;
          double lateral = 0.0;
          for (std::size_t face = 2; face < 6; ++face) {
            const std::size_t axis = face / 2;
            if (electrons) lateral += 0.5 * Dissipation(I[face].electron, g.electron[axis]);
            if (holes) lateral += 0.5 * Dissipation(I[face].hole, g.hole[axis]);
          }
          const std::string metal =
              settings == nullptr ? std::string() : NameOf(settings->metalFeatures, e.metal);
          loss(metal + ": CurrentTransport", "Domain: CurrentTransport", lateral * Z);
          // The pad's resistivity is spread over the depth face; a metal node of no lateral
          // width (at the end of a line beside a lateral skin) has none and passes no pad current.
          const double faceArea = stencil.areaX * e.areaWeight;
          if (e.pad >= 0 && faceArea > 0.0) {
            const std::size_t outer = &side == &m.rear ? StencilClass::kFaceXMinus : StencilClass::kFaceXPlus;
            const double through = I[outer].electron + (quasiNeutral ? I[outer].hole : 0.0);
            const std::string pad =
                settings == nullptr ? std::string() : NameOf(settings->padFeatures, e.pad);
            loss(pad + ": ContactResistance", "Domain: CurrentTransport",
                 through * through * e.padResistivity / faceArea * Z);
          }
        }
      }
    }
  }
  if (failed) {
    for (std::size_t k = static_cast<std::size_t>(errorsBefore); k < m.status.errors.size(); ++k)
      status.AddError(m.status.errors[k]);
    static_cast<void>(KELVOR_PETSC_FAILED(DMDAVecRestoreArray(dm, localSolution, &view), status));
    return status;
  }

  // Derived entries.
  if (quasiNeutral) {
    powerTerms["Bulk: Diffusive"] = electronTransport + holeTransport - resistive;
    powerTerms["Domain: CurrentTransport (Resistive)"] =
        powerTerms["Domain: CurrentTransport"] - holeTransport - electronTransport + resistive;
    powerTerms["Domain: CurrentTransport (Diffusive)"] = powerTerms["Bulk: Diffusive"];
  } else {
    powerTerms["Domain: CurrentTransport (Resistive)"] = powerTerms["Domain: CurrentTransport"];
  }

  // End.
  m.previousVintern = m.vintern;
  if (!parallelMesh) {
    terminalCurrent = current;
    deltanAvg = excess;
    recombinationAvg = recombinationRate;
  }
  terminalPower = terminalCurrent * m.vintern * Z;
  if (!m.contacted && quasiNeutral) {
    // Without a contact the voltage is an outcome: the splitting of the mean excess density.
    const ErrorClass fit = m.bulkNode.SetQuasiFermiLevelsFromDensities(deltanAvg);
    status.Merge(fit);
    if (fit.hasErrors) {
      static_cast<void>(KELVOR_PETSC_FAILED(DMDAVecRestoreArray(dm, localSolution, &view), status));
      return status;
    }
    m.previousVintern = m.bulkNode.quantities.qfpElectron - m.bulkNode.quantities.qfpHole;
  }
  if (KELVOR_PETSC_FAILED(DMDAVecRestoreArray(dm, localSolution, &view), status)) return status;
  powerTerms["Domain: Balance"] = powerTerms["Domain: GeneratedPower"] - powerTerms["Domain: Recombination"] -
                                  powerTerms["Domain: CurrentTransport"] + terminalPower;
  const double p = std::max(std::fabs(terminalPower), kBulkBalanceFloor);
  const double denominator = generated >= p ? generated : p;
  balanceError = std::fabs(generated - losses + terminalPower) / denominator;
  return status;
}
