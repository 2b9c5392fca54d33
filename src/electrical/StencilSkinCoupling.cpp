#include <algorithm>
#include <cmath>

#include "electrical/StencilClass.h"
#include "model/BulkMeshClass.h"
#include "settings/SkinFeatureSettings.h"
#include "skin/SkinSolverClass.h"

namespace {

// The coupling of the minority carrier, which passes between skin node and bulk node without
// resistance, and of both carriers when the skin's recombination is taken at the skin node.
constexpr double kIdealCoupling = 1e30;  // S/cm2
// Floor of the lumped contact resistivity, and its value where no metal touches the skin.
constexpr double kMinContactResistivity = 1e-8;  // ohm cm2

}  // namespace

void StencilClass::ApplySkinCoupling() {
  if (mesh == nullptr) return;
  BulkMeshClass& m = *mesh;

  // phiN and phiP of node nodeX of this column, from the view of the grid's dimension.
  const auto readNode = [&](int nodeX, double& phiN, double& phiP) {
    const auto pair = static_cast<std::size_t>(2 * nodeX);
    const double* column = nullptr;
    if (m.dimension == 3) {
      if (solution3D != nullptr) column = solution3D[iz][iy];
    } else if (m.dimension == 2) {
      if (solution2D != nullptr) column = solution2D[iy];
    } else {
      column = solution1D;
    }
    if (column == nullptr) return false;
    phiN = column[pair];
    phiP = column[pair + 1];
    return true;
  };

  for (const bool rearSide : {true, false}) {
    SideInfo& side = rearSide ? m.rear : m.front;
    if (side.plane.Rows() <= iz || side.plane.RowLength() <= iy) continue;
    BoundaryElement& element = side.plane[iz][iy];
    if (element.skinModel != SkinFeatureSettings::kDetailed) continue;

    SkinSolverClass* skinSolver = nullptr;
    if (m.skinSolvers != nullptr && m.skinSolvers->Contains(element.skin, element.contact, element.metal)) {
      skinSolver = m.skinSolvers->At(element.skin, element.contact, element.metal);
    }
    if (skinSolver == nullptr) {
      m.status.AddError("internal: no skin solver for a detailed skin coupled into the bulk");
      return;
    }
    SkinSolverClass& solver = *skinSolver;

    const bool metalLayer = side.hasMetalNode;
    const int skinNode = rearSide ? (metalLayer ? 1 : 0) : (metalLayer ? m.nx - 2 : m.nx - 1);
    const int bulkNode = rearSide ? skinNode + 1 : skinNode - 1;
    const int metalNode = rearSide ? 0 : m.nx - 1;
    double phiNSkin = 0.0;
    double phiPSkin = 0.0;
    double phiNBulk = 0.0;
    double phiPBulk = 0.0;
    if (bulkNode < 0 || bulkNode >= m.nx || skinNode < 0 || !readNode(skinNode, phiNSkin, phiPSkin) ||
        !readNode(bulkNode, phiNBulk, phiPBulk)) {
      m.status.AddError("internal: skin coupling without the solution of its bulk column");
      return;
    }

    // Contact potentials. A rear element with a contact feature that is tied to no terminal has
    // no contact potential; it is then queried as one without contact (drop 0).
    double contactN = 0.0;
    double contactP = 0.0;
    bool contactDefined = true;
    if (metalLayer) {
      readNode(metalNode, contactN, contactP);
    } else if (rearSide) {
      if (element.skinContactState == BoundaryElement::kInternalTerminal) {
        contactN = contactP = m.vintern;
      } else if (element.skinContactState != BoundaryElement::kGroundedTerminal) {
        contactDefined = false;
      }
    } else if (solver.contactPolarity == 1) {
      contactN = contactP = m.vintern;
    }

    const bool electronMajority = solver.contactPolarity == 1;
    element.skinPolarity = electronMajority ? BoundaryElement::kNType : BoundaryElement::kPType;
    // The full coupling's tables and the injection-dependent grid answer for the skin at the drop
    // itself, so that the half cell in front of it joins the same diffusion path. Taken as an
    // ohmic conductance it would let the skin collect as if the first bulk node sat at the skin,
    // by an amount that changes with the width of the bulk cells next to it.
    element.minorityInnerEnd =
        solver.minorityInnerEnd && solver.couplingMode != SkinSolverClass::kSinglePointCoupling;
    const double splitting = phiNBulk - phiPBulk;
    const double majoritySkin = electronMajority ? phiNSkin : phiPSkin;
    const double majorityBulk = electronMajority ? phiNBulk : phiPBulk;
    const double majorityDrop = majoritySkin - majorityBulk;
    const double contactDrop = (element.contact == -1 || !contactDefined)
                                   ? 0.0
                                   : (electronMajority ? contactN : contactP) - majoritySkin;

    solver.derivativesWanted = computeJacobian;
    m.status.Merge(solver.GetLumpedParameters(splitting, majorityDrop, contactDrop));
    if (m.status.hasErrors) return;

    const double majoritySheet = electronMajority ? solver.rSheetElectron : solver.rSheetHole;
    if (!(majoritySheet > 0.0) || !std::isfinite(majoritySheet)) {
      m.status.AddError("internal: skin solver returned a sheet resistance that is not positive");
      return;
    }
    const double sheetConductance = 1.0 / majoritySheet + solver.addSheetConductance;
    const double gV = solver.conductance;
    const double byV = solver.dConductanceDQfpSplit;
    const double byD = solver.dConductanceDDrop;
    if (electronMajority) {
      element.sign = 1;
      element.electronSheetConductance = sheetConductance;
      element.holeSheetConductance = 0.0;
      element.couplingConductanceB = gV;
      element.couplingConductanceA = kIdealCoupling;
    } else {
      element.sign = -1;
      element.electronSheetConductance = 0.0;
      element.holeSheetConductance = sheetConductance;
      element.couplingConductanceA = gV;
      element.couplingConductanceB = kIdealCoupling;
    }
    if (computeJacobian) {
      // V = phiN(b) - phiP(b) and D = phiMaj(s) - phiMaj(b): the chain rule of G_v(V, D).
      std::array<double, 8>& d = element.couplingDerivatives;
      d.fill(0.0);
      if (electronMajority) {
        d[StencilClass::kCouplingElectronByBulkElectron] = byV - byD;
        d[StencilClass::kCouplingElectronByBulkHole] = -byV;
        d[StencilClass::kCouplingElectronBySkinElectron] = byD;
      } else {
        d[StencilClass::kCouplingHoleByBulkElectron] = byV;
        d[StencilClass::kCouplingHoleByBulkHole] = -byV - byD;
        d[StencilClass::kCouplingHoleBySkinHole] = byD;
      }
      // J0(V, D) and the collection efficiency by the same chain rule, by the skin node's phiN and
      // phiP, then the bulk node's.
      const auto chain = [electronMajority](double byVs, double byDs) -> std::array<double, 4> {
        if (electronMajority) return {byDs, 0.0, byVs - byDs, -byVs};
        return {0.0, byDs, byVs, -byVs - byDs};
      };
      element.j0Derivatives = chain(solver.dJ0DQfpSplit, solver.dJ0DDrop);
      element.ceDerivatives = chain(solver.dCeDQfpSplit, solver.dCeDDrop);
    }
    element.contactResistivity =
        element.metal != -1 ? std::max(kMinContactResistivity, solver.rhoContact) : kMinContactResistivity;
    element.j0 = solver.j0;
    element.collectionEfficiency = solver.collectionEfficiency;
    if (!rearSide) {
      element.skinSolverValues = {solver.jElectron,  solver.jHole,         solver.rhoTotal,
                                  solver.deltaVSkin, solver.deltaVContact, solver.qfpSplit};
    }
    if (element.hasEdgeJ02) {
      // The skin's surface recombination is taken at the skin node itself.
      element.couplingConductanceA = kIdealCoupling;
      element.couplingConductanceB = kIdealCoupling;
      element.couplingDerivatives.fill(0.0);
    }
  }
}
