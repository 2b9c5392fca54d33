// The skin solver's life cycle: creation of the skin's mesh, physics and solver, the skin's
// conduction type and its majority contact, and the release.

#include "skin/SkinSolverClass.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"

namespace {

// Range of the coupling quality that divides the grid and stencil steps: below 0.5 the
// splitting step would exceed 20 mV, coarser than the curvature of J0 over the splitting.
constexpr double kMinStencilDivisor = 0.5;
constexpr double kMaxStencilDivisor = 10.0;

}  // namespace

SkinSolverClass::SkinSolverClass() = default;

SkinSolverClass::~SkinSolverClass() {
  if (created) static_cast<void>(Destroy());
}

ErrorClass SkinSolverClass::Create(SettingsClass& s, int iSkin, int iContact, int iMetal) {
  ErrorClass result;
  if (created) {
    result.AddError("internal: trying to create a SkinSolver already created");
    return result;
  }
  derivativesWanted = false;
  // A contact takes its polarity from its metal: refused before anything is meshed, so that the
  // refusal leaves nothing allocated.
  if (iContact != -1 && iMetal == -1) {
    result.AddError("a skin solver including a ContactFeature must also have a MetalFeature applied");
    return result;
  }
  if (iSkin < 0 || static_cast<std::size_t>(iSkin) >= s.skinFeatures.size()) {
    result.AddError("internal: a SkinSolver needs the index of a skin feature of the settings");
    return result;
  }
  SkinFeatureSettings& skin = s.skinFeatures[static_cast<std::size_t>(iSkin)];
  if (verbose) std::cout << "meshing " << skin.name << " ..." << std::endl;

  // Every failure from here on releases what the meshing allocated.
  const auto fail = [this](ErrorClass& failed) -> ErrorClass {
    solver.reset();
    static_cast<void>(DestroyMesh());
    return failed;
  };
  result.Merge(CreateDetailedSkin(s, iSkin, iContact, iMetal));
  if (result.hasErrors) return fail(result);
  if (s.cloudPreparation) {
    created = true;
    return result;
  }
  skinIndex = topBoundary.skinFeature;
  contactIndex = topBoundary.contactFeature;
  metalIndex = topBoundary.metalFeature;
  stencilDivisor = std::clamp(s.multiScaleQuality, kMinStencilDivisor, kMaxStencilDivisor);

  if (s.bulkCarrierTransport == ElectricalModelSettings::kQuasiNeutral) {
    // Embedded in a bulk device: the background doping profiles are those of the bulk, taken
    // at the depth of the device (a front skin's outer end lies at the device thickness).
    useProfileOrigin = true;
    profileOrigin = skin.geometry.plane == FeatureGeometry::kFront ? s.wz : 0.0;
    couplingMode = skin.multiscaleModel;
    if (skin.addRsheetEnable && skin.addRsheet > 0.0) {
      addSheetConductance = 1.0 / skin.addRsheet;
      noAddSheet = false;
    } else {
      addSheetConductance = 0.0;
      noAddSheet = true;
    }
  }
  result.Merge(AssignPhysics());
  if (result.hasErrors) return fail(result);
  if (verbose) std::cout << "meshing finished, mesh size = " << nodeCount << std::endl;

  solver = std::make_unique<ElectricalSolverClass>(*this);
  solver->parallelMesh = solverParallelMesh;
  solver->ownCommunicator = solverCommunicatorFlag;
  solver->processRank = solverRank;
  result.Merge(solver->CreateDetailed());
  if (result.hasErrors) return fail(result);
  solver->initPhase = true;

  // The conduction type at the outer surface, where the skin is contacted: the net doping of
  // the outer node (a diffused layer over a background of the other type counts as the
  // diffusion's type); an undoped node falls back to the layer's own doping record.
  const NodeState& outer = nodes.back();
  const double net = outer.donors - outer.acceptors;
  bool nType = true;
  if (net != 0.0) {
    nType = net > 0.0;
  } else {
    const DopingSettings& doping = layerDoping.back();
    nType = doping.settingType == DopingSettings::kDopingTypeResistivity
                ? doping.dopingType == DopingSettings::kNType
                : !(doping.NA > doping.ND);
  }
  if (metalIndex >= 0 && static_cast<std::size_t>(metalIndex) < s.metalFeatures.size()) {
    const int polarity = s.metalFeatures[static_cast<std::size_t>(metalIndex)].polarity;
    if (nType && polarity != MetalFeatureSettings::kNType) {
      result.AddWarning("the (apparently) n-type skin " + skin.name +
                        " is in contact with a p-type metal feature");
    } else if (!nType && polarity != MetalFeatureSettings::kPType) {
      result.AddWarning("the (apparently) p-type skin " + skin.name +
                        " is in contact with a n-type metal feature");
    }
  }
  skin.majoritySign = nType ? 1 : -1;
  if (!contacted) {
    // A skin without contact feature is characterised through an ideal contact of its majority
    // carrier at its outer surface.
    contacted = true;
    static_cast<void>(
        SetTopBoundary(nType ? DetailedBoundary::kElectronContact : DetailedBoundary::kHoleContact,
                       SurfaceSettings::kIdeal));
  }
  contactPolarity = topBoundary.type == DetailedBoundary::kElectronContact ? 1 : 0;
  const NodeState& inner = nodes.front();
  const double innerNet = inner.donors - inner.acceptors;
  minorityInnerEnd = contactPolarity == 1 ? innerNet < 0.0 : innerNet > 0.0;
  solver->verbose = verbose;
  created = true;
  return result;
}

ErrorClass SkinSolverClass::Destroy() {
  ErrorClass result;
  if (!created) {
    result.AddError("internal: trying to destroy a SkinSolver not created");
    return result;
  }
  // The kept starts and the solver go before the mesh they work on.
  static_cast<void>(darkStart.Reset());
  static_cast<void>(litStart.Reset());
  if (solver != nullptr) {
    if (solver->created) static_cast<void>(solver->Destroy());
    solver.reset();
  }
  static_cast<void>(DestroyMesh());
  created = false;
  return result;
}

SkinLumpedRecord SkinSolverClass::LastRecord() const {
  SkinLumpedRecord r;
  if (solver == nullptr) return r;
  const ElectricalSolverClass& e = *solver;
  r.jGen = e.generationCurrent;
  r.j0 = e.skinJ0;
  r.rhoSkin = e.bulkSideResistivity;
  r.rhoContact = e.contactSideResistivity;
  r.rSheetElectron = e.rsheetElectron;
  r.rSheetHole = e.rsheetHole;
  r.sEff = e.skinSeff;
  r.jElectron = e.skinElectronCurrent;
  r.jHole = e.skinHoleCurrent;
  r.jTerm = e.skinTerminalCurrent;
  r.jRec = e.skinRecombinationCurrent;
  r.qfpSplit = e.skinQFPsplit;
  r.majorityDrop = e.majorityPotentialDrop;
  r.deltaVSkin = e.bulkSideDrop;
  r.deltaVContact = e.contactSideDrop;
  r.nieff = e.lumpedNieff;
  r.epsFELA = e.epsFELA;
  r.polarity = e.skinPolarity;
  return r;
}

double SkinSolverClass::StencilHalfWidth(double rho) const {
  return std::min(std::max(minHalfWidth, halfWidthFactor * rho), halfWidthCap) / stencilDivisor;
}
