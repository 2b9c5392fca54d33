// The meshing of one sweep point: DomainClass::MeshDomain and its steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/PetscCheck.h"
#include "core/WallClockTime.h"
#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "model/DetailedMeshClass.h"
#include "model/SubDomainTable.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"

namespace {

// Merges `step` into `status` and tells whether the meshing must stop.
bool Failed(ErrorClass& status, const ErrorClass& step) {
  // Warnings are merged too, so they reach the caller even when the step succeeded.
  status.Merge(step);
  // Only the errors of this step count. Callers return as soon as this is true, so a later step
  // can rely on all earlier ones having succeeded.
  return step.hasErrors;
}

}  // namespace

// Copies the switches into members first, because the steps below read those members and not only
// the settings. Then it builds in order of dependence: mesh, electrical solvers, luminescence
// optics, generation optics. The first error ends the sequence and leaves what was built so far in
// place.
ErrorClass DomainClass::MeshDomain(SettingsClass& settingsObject) {
  ErrorClass status;
  // Switches of the point.
  settings = &settingsObject;
  deviceType = settingsObject.deviceType;
  electricalSolution = settingsObject.electricalEnabled;
  optics = settingsObject.illumination;
  photonRecycling = settingsObject.photonRecycling;
  // Photon recycling needs the luminescence optics, so it turns luminescence on even when the
  // settings leave it off.
  luminescence = settingsObject.luminescence || photonRecycling;
  multiDomain = settingsObject.multiDomain;
  // Starting value for every device type. Only the bulk cell and the multi-domain branch replace
  // it; the skin device and the detailed cell keep 1.
  cellArea = 1.0;

  if (deviceType == SolverSettings::kSemiconductorSkin) {
    // The skin-domain solver is the mesh; it builds its own physics and solver.
    if (Failed(status, MeshSkinDomain(settingsObject))) return status;
  } else {
    if (Failed(status, MeshMainDomain(settingsObject))) return status;
    // Cloud preparation needs the mesh but no solvers, so it ends here with success.
    if (settingsObject.cloudPreparation) return status;
    if (Failed(status, CreateElectricalSolvers())) return status;
    if (luminescence && Failed(status, CreateLuminescenceOptics())) return status;
  }
  // The skin branch has no earlier exit for cloud preparation, so the test is repeated here.
  // Without illumination no generation optics are built at all.
  if (settingsObject.cloudPreparation || !optics) return status;
  status.Merge(CreateGenerationOptics(settingsObject));
  return status;
}

// Checks the three feature indices, then lets the skin domain build itself and makes it the main
// mesh of the point. The flags are handed over before Create, which builds the solver as well.
ErrorClass DomainClass::MeshSkinDomain(SettingsClass& settingsObject) {
  ErrorClass status;
  skinDomain.solverParallelMesh = parallelMesh;
  skinDomain.solverCommunicatorFlag = communicatorChoice;
  skinDomain.solverRank = processRank;
  skinDomain.verbose = progress;
  // The indices are 1-based; they become array indices below, so values that name no feature
  // (a skin index below 1, negative contact or metal indices) are refused as well.
  const int iSkin = settingsObject.skinFeatureIndex;
  const int iContact = settingsObject.skinContactIndex;
  const int iMetal = settingsObject.skinMetalIndex;
  if (iSkin > settingsObject.nSkinFeatures) {
    status.AddError("'Solver.Skin.iSkinFeature' is larger than the largest SkinFeature index");
    return status;
  }
  if (iSkin < 1) {
    status.AddError("'Solver.Skin.iSkinFeature' must name a SkinFeature (1 or more)");
    return status;
  }
  if (iContact > settingsObject.nContactFeatures) {
    status.AddError("'Solver.Skin.iContactFeature' is larger than the largest ContactFeature index");
    return status;
  }
  if (iContact < 0) {
    status.AddError("'Solver.Skin.iContactFeature' must be 0 (no contact) or a ContactFeature index");
    return status;
  }
  if (iMetal > settingsObject.nMetalFeatures) {
    status.AddError("'Solver.Skin.iMetalFeature' is larger than the largest MetalFeature index");
    return status;
  }
  if (iMetal < 0) {
    status.AddError("'Solver.Skin.iMetalFeature' must be 0 (no metal) or a MetalFeature index");
    return status;
  }
  // Turns 1-based indices into 0-based ones, where -1 stands for no contact or no metal. Skin 2,
  // contact 0 and metal 1 become 1, -1 and 0.
  if (Failed(status, skinDomain.Create(settingsObject, iSkin - 1, iContact - 1, iMetal - 1))) return status;
  meshSize = skinDomain.nodeCount;
  // Points at a member of this domain, unlike the bulk and detailed meshes, which ownedMainMesh
  // keeps alive.
  mainMesh = &skinDomain;
  // A borrowed pointer; the solver stays owned by the skin domain.
  if (!settingsObject.cloudPreparation) electricalSolver = skinDomain.solver.get();
  return status;
}

// Picks the mesh class by the carrier transport, meshes it, then assigns the physics and, if asked
// for, attaches the multiscale skin solvers. ownedMainMesh owns the result and mainMesh is the
// pointer that the other methods use.
ErrorClass DomainClass::MeshMainDomain(SettingsClass& settingsObject) {
  ErrorClass status;
  if (progress) {
    std::cout << "meshing domain ... " << std::endl;
    startTime = GetWallClockTime();
  }
  if (settingsObject.bulkCarrierTransport == ElectricalModelSettings::kFullSemicon) {
    // A detailed one-dimensional cell; its cell area stays 1 cm2.
    ownedMainMesh = std::make_unique<DetailedMeshClass>();
    mainMesh = ownedMainMesh.get();
    if (Failed(status, mainMesh->CreateDetailedCell(settingsObject))) return status;
  } else {
    ownedMainMesh = std::make_unique<BulkMeshClass>();
    mainMesh = ownedMainMesh.get();
    if (multiDomain) {
      if (Failed(status, CreateDomainMeshes(settingsObject))) return status;
    } else {
      if (Failed(status, mainMesh->CreateCell(settingsObject))) return status;
      // The lateral widths along Domain.Wx and Domain.Wy; 1 cm along a direction the mesh lacks.
      cellArea = mainMesh->wy * mainMesh->wz;
    }
  }
  // With several sub-domains this is the sum of their node counts, which CreateDomainMeshes has
  // put into the main mesh.
  meshSize = mainMesh->nodeCount;
  if (settingsObject.cloudPreparation) return status;

  if (multiDomain) {
    for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
      if (Failed(status, domainMesh->AssignPhysics())) return status;
    }
  } else {
    if (Failed(status, mainMesh->AssignPhysics())) return status;
  }
  // Has to follow the meshing, because the table of skin, contact and metal combinations in use,
  // read from the meshes, decides which solvers are made.
  if (settingsObject.multiscaleSkin && Failed(status, CreateMultiscaleSkinSolvers(settingsObject)))
    return status;
  if (progress) {
    finishTime = GetWallClockTime();
    std::cout << "meshing domain finished, mesh size = " << meshSize << " (" << finishTime - startTime
              << " s)" << std::endl;
  }
  return status;
}

// Meshes each sub-domain as a bulk cell and collects the totals in the main mesh, which stands for
// the whole device. The position in domainMeshes equals the sub-domain index; the solver and
// optics lists are filled in the same order.
ErrorClass DomainClass::CreateDomainMeshes(SettingsClass& settingsObject) {
  ErrorClass status;
  // The table is re-made by the translation of every sweep point: it is checked where it is read.
  if (Failed(status, CheckSubDomainTable(settingsObject))) return status;
  domainCount = settingsObject.subDomainCount;
  // The main mesh is never meshed: it carries the device-wide node count and flags.
  mainMesh->nodeCount = 0;
  for (std::int32_t i = 0; i < domainCount; ++i) {
    domainMeshes.push_back(std::make_unique<BulkMeshClass>());
    BulkMeshClass& domainMesh = *domainMeshes.back();
    // Set before CreateCell, so that the mesh already carries its index while it is being built.
    domainMesh.domainIndex = i;
    if (Failed(status, domainMesh.CreateCell(settingsObject))) return status;
    // Sub-domains of 1000, 1500 and 500 nodes give the main mesh a count of 3000.
    mainMesh->nodeCount += domainMesh.nodeCount;
    domainMesh.domainWeight = settingsObject.subDomainWeights[static_cast<std::size_t>(i)];
    domainMesh.cellArea = domainMesh.wy * domainMesh.wz;
    // Each sub-domain is solved as a cell of its own, between its own two terminals.
    if (!domainMesh.contacted) {
      status.AddError("internal: all domains within multi-domain modelling must have both polarity contacts");
      return status;
    }
  }
  // No CreateCell runs on the main mesh, so its table is allocated here with zeros.
  // CreateMultiscaleSkinSolvers later sets an entry to 1 where a sub-domain uses that combination.
  if (settingsObject.multiscaleSkin) {
    mainMesh->skinSolverTable.Allocate(static_cast<int>(settingsObject.skinFeatures.size()),
                                       static_cast<int>(settingsObject.contactFeatures.size()),
                                       static_cast<int>(settingsObject.metalFeatures.size()), 0);
  }
  cellArea = DeviceLateralArea(settingsObject);
  mainMesh->contacted = true;
  mainMesh->transient = false;
  return status;
}

// Does nothing, and reports no error, when the electrical solution is off. With several
// sub-domains the solvers go into domainSolvers and electricalSolver is not assigned here;
// otherwise electricalSolver points at the one owned solver.
ErrorClass DomainClass::CreateElectricalSolvers() {
  ErrorClass status;
  if (!electricalSolution) return status;
  solversCreated = true;
  solverProgress = progress;
  if (multiDomain) {
    // One solver per sub-domain; their own progress lines stay off, the domain reports the point.
    for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
      domainSolvers.push_back(std::make_unique<ElectricalSolverClass>(*domainMesh));
      ElectricalSolverClass& solver = *domainSolvers.back();
      solver.parallelMesh = parallelMesh;
      solver.ownCommunicator = communicatorChoice;
      solver.processRank = processRank;
      solver.verbose = false;
      if (Failed(status, solver.Create())) return status;
    }
    return status;
  }
  ownedElectricalSolver = std::make_unique<ElectricalSolverClass>(*mainMesh);
  electricalSolver = ownedElectricalSolver.get();
  electricalSolver->parallelMesh = parallelMesh;
  electricalSolver->ownCommunicator = communicatorChoice;
  electricalSolver->processRank = processRank;
  // The kind of mesh chooses the way of creation: anything but a bulk cell takes the detailed one.
  if (mainMesh->meshKind != MeshClass::kBulkCell) {
    status.Merge(electricalSolver->CreateDetailed());
  } else {
    status.Merge(electricalSolver->Create());
  }
  return status;
}

// Needs the finished meshes, since the optics are created from them: one member object for a
// single device, or one object per sub-domain in the order of domainMeshes.
ErrorClass DomainClass::CreateLuminescenceOptics() {
  ErrorClass status;
  if (!multiDomain) {
    luminescenceOptics.verbose = progress;
    status.Merge(luminescenceOptics.CreateLuminescence(*mainMesh));
    return status;
  }
  // One per sub-domain, quiet: each sees only its part of the device.
  for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
    domainLuminescenceOptics.push_back(std::make_unique<OpticalSolverClass>());
    domainLuminescenceOptics.back()->verbose = false;
    if (Failed(status, domainLuminescenceOptics.back()->CreateLuminescence(*domainMesh))) return status;
  }
  return status;
}

ErrorClass DomainClass::CreateGenerationOptics(SettingsClass& settingsObject) {
  ErrorClass status;
  qeMode = false;
  // New optics have been asked for, so generation from an earlier state no longer counts as
  // current.
  generationStale = true;
  const bool qeCurve = settingsObject.solutionType == SolverSettings::kQECurve ||
                       settingsObject.solutionType == SolverSettings::kSkinQECurve;
  if (multiDomain) {
    // One optics of each kind per sub-domain, in index order; the domain prints the totals.
    for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
      domainGenerationOptics.push_back(std::make_unique<OpticalSolverClass>());
      domainGenerationOptics.back()->verbose = false;
      if (Failed(status, domainGenerationOptics.back()->CreateGeneration(*domainMesh))) return status;
    }
    if (qeCurve) {
      // Must be set before ListSkinSolversForOptics runs, which reads it in the multi-domain case
      // to decide whether the QE optics get lists too.
      qeArray = true;
      for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
        domainQEOptics.push_back(std::make_unique<OpticalSolverClass>());
        domainQEOptics.back()->verbose = false;
        if (Failed(status, domainQEOptics.back()->CreateQE(*domainMesh))) return status;
      }
    }
    // Comes last because it writes into the optics objects created above.
    if (settingsObject.multiscaleSkin) ListSkinSolversForOptics(qeCurve);
    return status;
  }
  const bool skinDevice = deviceType == SolverSettings::kSemiconductorSkin;
  generationOptics.verbose = progress;
  if (Failed(status, generationOptics.CreateGeneration(*mainMesh))) return status;
  // The skin domain keeps the address of this domain's member, so that member must stay in place
  // for as long as the skin domain uses it.
  if (skinDevice) skinDomain.generationOptics = &generationOptics;
  if (qeCurve) {
    qeOptics.verbose = false;
    if (Failed(status, qeOptics.CreateQE(*mainMesh))) return status;
    if (skinDevice) skinDomain.qeOptics = &qeOptics;
  }
  if (settingsObject.multiscaleSkin) ListSkinSolversForOptics(qeCurve);
  return status;
}

// Makes one skin solver for each distinct combination of skin, contact and metal in use, and lets
// equivalent combinations share it. skinSolverList owns the solvers; skinSolverTable holds plain
// pointers, so several entries may name the same solver. At the end the bulk meshes are tied to
// the table and their depth grids remade.
ErrorClass DomainClass::CreateMultiscaleSkinSolvers(SettingsClass& settingsObject) {
  ErrorClass status;
  const int nSkin = static_cast<int>(settingsObject.skinFeatures.size());
  const int nContact = static_cast<int>(settingsObject.contactFeatures.size());
  const int nMetal = static_cast<int>(settingsObject.metalFeatures.size());
  MeshClass& mesh = *mainMesh;
  if (mesh.skinSolverTable.Empty()) mesh.skinSolverTable.Allocate(nSkin, nContact, nMetal, 0);
  skinSolverList.clear();
  // Refilled with null together with the clearing of the list, so that no entry still points at a
  // solver just destroyed.
  skinSolverTable.Allocate(nSkin, nContact, nMetal, nullptr);

  for (int s = 0; s < nSkin; ++s) {
    // The first solver of each shared kind: without contact, ideal contacts under p-type and
    // under n-type metal (triples of skin, contact, metal; contact -2 for none recorded).
    std::array<std::array<int, 2>, 3> first{{{-2, -2}, {-2, -2}, {-2, -2}}};
    // Contact and metal both start at -1, meaning none. Two contacts and one metal give 3 x 2 = 6
    // combinations for each skin feature.
    for (int c = -1; c < nContact; ++c) {
      const bool idealContact =
          c >= 0 && settingsObject.contactFeatures[static_cast<std::size_t>(c)].type.type ==
                        ContactTypeSettings::kIdeal;
      for (int m = -1; m < nMetal; ++m) {
        if (multiDomain) {
          // The main mesh collects the union: a combination used by even one sub-domain gets a
          // solver. As s rises, the rows of earlier skins are already complete when the group
          // search below reads them.
          for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
            if (!domainMesh->skinSolverTable.Empty() && domainMesh->skinSolverTable.At(s, c, m) != 0)
              mesh.skinSolverTable.At(s, c, m) = 1;
          }
        }
        if (mesh.skinSolverTable.At(s, c, m) == 0) continue;
        SkinSolverClass** shared = nullptr;
        // Stays -1 for a contact that is not ideal, or an ideal one without metal. Such a
        // combination is not shared within its skin feature.
        int kind = -1;
        if (c == -1) {
          kind = 0;
        } else if (idealContact && m >= 0) {
          kind = settingsObject.metalFeatures[static_cast<std::size_t>(m)].polarity ==
                         MetalFeatureSettings::kPType
                     ? 1
                     : 2;
        }
        if (kind >= 0) {
          std::array<int, 2>& record = first[static_cast<std::size_t>(kind)];
          // The first combination of a kind records itself, and later ones take its table entry.
          // If skin 0 without contact occurs with metals -1, 0 and 1, the first makes a solver and
          // the other two point to it.
          if (record[0] == -2) {
            record = {c, m};
          } else {
            shared = &skinSolverTable.At(s, record[0], record[1]);
          }
        }
        // A skin feature of the same settings group as an earlier one shares its solvers.
        const std::string& group = settingsObject.skinFeatures[static_cast<std::size_t>(s)].groupName;
        // Only earlier skins are searched, because their entries are already filled. A match
        // replaces the choice made by kind, the last matching k wins, and an empty group name
        // never matches.
        for (int k = 0; k < s; ++k) {
          if (!group.empty() && settingsObject.skinFeatures[static_cast<std::size_t>(k)].groupName == group &&
              mesh.skinSolverTable.At(k, c, m) != 0) {
            shared = &skinSolverTable.At(k, c, m);
          }
        }
        if (shared != nullptr && *shared != nullptr) {
          skinSolverTable.At(s, c, m) = *shared;
          continue;
        }
        skinSolverList.push_back(std::make_unique<SkinSolverClass>());
        // The list holds unique_ptrs, so this reference and the table's pointers stay valid when
        // the vector grows.
        SkinSolverClass& skinSolver = *skinSolverList.back();
        skinSolverTable.At(s, c, m) = &skinSolver;
        skinSolver.verbose = progress;
        // Only addresses are handed over here; MeshDomain runs CreateGenerationOptics after this
        // step.
        skinSolver.generationOptics = &generationOptics;
        skinSolver.qeOptics = &qeOptics;
        skinSolver.solverParallelMesh = false;
        // Cleared for ListSkinSolversForOptics, which sets it once the solver has been placed in a
        // list.
        skinSolver.listedForOptics = false;
        if (Failed(status, skinSolver.Create(settingsObject, s, c, m))) return status;
      }
    }
  }

  // The bulk meshes reach the solvers through the table; their skin nodes move to the skins'
  // depths, so the depth grid and the physics are made again.
  const auto attach = [&](BulkMeshClass& bulk) {
    // The mesh borrows the domain's table and does not own it. This must come before RemeshDepth,
    // which takes the skin depths from the solvers.
    bulk.skinSolvers = &skinSolverTable;
    if (Failed(status, bulk.RemeshDepth())) return false;
    return !Failed(status, bulk.AssignPhysics());
  };
  if (multiDomain) {
    for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
      if (!attach(*domainMesh)) return status;
    }
    return status;
  }
  BulkMeshClass* bulk = dynamic_cast<BulkMeshClass*>(mainMesh);
  if (bulk == nullptr) {
    status.AddError("internal: the multiscale skin solvers need a bulk mesh");
    return status;
  }
  // The returned flag is not needed here: the lambda captures status by reference and has already
  // merged any error into it.
  attach(*bulk);
  return status;
}

// Gives the optics their skin solvers, grouped by skin feature, with each solver listed once
// however many table entries share it. If skins 0 and 1 share one solver, it appears under skin 0
// and not again under skin 1.
void DomainClass::ListSkinSolversForOptics(bool qeCurve) {
  const int nSkin = skinSolverTable.SkinCount();
  const int nContact = skinSolverTable.ContactCount();
  const int nMetal = skinSolverTable.MetalCount();
  // The solvers of skin feature s present on `presence` and not listed yet, contact outermost.
  const auto unlisted = [&](int s, const MeshClass& presence) {
    std::vector<SkinSolverClass*> listed;
    for (int c = -1; c < nContact; ++c) {
      for (int m = -1; m < nMetal; ++m) {
        SkinSolverClass* solver = skinSolverTable.At(s, c, m);
        if (presence.skinSolverTable.Empty() || presence.skinSolverTable.At(s, c, m) == 0 ||
            solver == nullptr || solver->listedForOptics)
          continue;
        // Marked at once, so that a later entry pointing to the same solver is skipped, in this
        // skin, another skin or another sub-domain.
        solver->listedForOptics = true;
        listed.push_back(solver);
      }
    }
    return listed;
  };
  if (!multiDomain) {
    generationOptics.skinSolvers.clear();
    if (qeCurve) qeOptics.skinSolvers.clear();
    for (int s = 0; s < nSkin; ++s) {
      const std::vector<SkinSolverClass*> listed = unlisted(s, *mainMesh);
      // Pushed even when empty, so that the position in the list remains the index of the skin
      // feature.
      generationOptics.skinSolvers.push_back(listed);
      if (qeCurve) qeOptics.skinSolvers.push_back(listed);
    }
    return;
  }
  // Every sub-domain first gets nSkin empty lists, so that the loops below can assign by skin
  // index.
  for (std::size_t d = 0; d < domainMeshes.size(); ++d) {
    if (d < domainGenerationOptics.size())
      domainGenerationOptics[d]->skinSolvers.assign(static_cast<std::size_t>(nSkin), {});
    if (qeArray && d < domainQEOptics.size())
      domainQEOptics[d]->skinSolvers.assign(static_cast<std::size_t>(nSkin), {});
  }
  // The nesting decides who lists a shared solver: the lowest skin first, then the lowest
  // sub-domain. One used by skin 0 in sub-domain 1 and by skin 1 in sub-domain 0 goes to
  // sub-domain 1, under skin 0.
  for (int s = 0; s < nSkin; ++s) {
    for (std::size_t d = 0; d < domainMeshes.size(); ++d) {
      const std::vector<SkinSolverClass*> listed = unlisted(s, *domainMeshes[d]);
      if (d < domainGenerationOptics.size())
        domainGenerationOptics[d]->skinSolvers[static_cast<std::size_t>(s)] = listed;
      if (qeArray && d < domainQEOptics.size())
        domainQEOptics[d]->skinSolvers[static_cast<std::size_t>(s)] = listed;
    }
  }
}

// Rewrites bare out-of-memory errors in the given status so that they state the size of the mesh
// concerned; the domain itself is not changed.
void DomainClass::NameMeshOfMemoryErrors(ErrorClass& status) const {
  for (std::string& error : status.errors) {
    // Matches the whole text, so an error that has already been extended is not extended again.
    if (error != kOutOfMemory) continue;
    // A multi-domain device solves its sub-domains one by one: the largest one names the settings.
    const MeshClass* mesh = mainMesh;
    for (const std::unique_ptr<BulkMeshClass>& domainMesh : domainMeshes) {
      // The first sub-domain always replaces the main mesh, whose count is the sum and would
      // otherwise win. With 1000, 1500 and 500 nodes the second is named, not the total of 3000.
      // The first test also avoids reading a null main mesh.
      if (mesh == mainMesh || domainMesh->nodeCount > mesh->nodeCount) mesh = domainMesh.get();
    }
    error = std::string(kOutOfMemory) + " while solving " +
            (mesh != nullptr ? mesh->SizeDescription() : std::string("the mesh")) +
            "; reduce the domain or choose a coarser Bulk.Mesh.Quality";
  }
}
