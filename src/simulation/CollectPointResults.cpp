/*
 * Fills one results record from a solved point. CollectPointResults first checks that the
 * sub-domains match the record, then runs Export, the bulk scalars and the results of the solution
 * type, and finally refuses non-finite numbers. The steps share the maps of the record, so their
 * order matters: the sums over the domains need the per-domain maps, and the bulk scalars look up
 * an entry by name. Each step returns an ErrorClass that is merged into the caller's status, and
 * the first error ends the collection.
 */
#include "simulation/CollectPointResults.h"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "model/BulkMeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/PointResultsByType.h"

namespace {

// Creates the entry or overwrites one of the same name, so a value set twice does not add up.
void SetEntry(ScalarMap& map, const std::string& name, const double value, const std::string& unit) {
  ScalarEntry& entry = map[name];
  entry.unit = unit;
  entry.value = value;
}

}  // namespace

void AddExternalCircuitEntries(const DomainClass& domain, ResultsClass& record) {
  const SettingsClass& s = *domain.settings;
  if (s.deviceType == SolverSettings::kSemiconductorSkin) return;
  // The factor 1000 turns W/cm2 into mW/cm2, and the minus sign makes delivered power positive:
  // -0.035 A/cm2 at 0.6 V gives 21 mW/cm2.
  SetEntry(record.fela, "ExternalCircuit: TerminalPower", -1000.0 * domain.jterm * domain.vterm, "mW/cm2");
  if (!s.externalCircuit) return;
  // The series resistance carries the terminal current, while the shunt and the diode below see
  // the internal voltage. With 0.035 A/cm2 and an Rseries of 1, the loss is 1.225 mW/cm2.
  SetEntry(record.fela, "ExternalCircuit: Rseries", 1000.0 * domain.jterm * domain.jterm * s.Rseries,
           "mW/cm2");
  SetEntry(record.fela, "ExternalCircuit: Rshunt", 1000.0 * domain.vintern * domain.vintern / s.Rshunt,
           "mW/cm2");
  SetEntry(record.fela, "ExternalCircuit: Diode",
           std::fabs(1000.0 * domain.diodeCurrentDensity * domain.vintern), "mW/cm2");
}

namespace {

// Exports of the meshes, optics and solvers (only for solution types with output).
ErrorClass Export(DomainClass& domain, ResultsClass& record, std::ostream& console) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  const bool multi = domain.multiDomain;
  const std::size_t domains = multi ? domain.domainMeshes.size() : 0;

  if (record.saveSpatial) {
    if (multi) {
      for (std::size_t d = 0; d < domains; ++d) {
        // The call gets no domain index of its own, so the record has to name the domain
        // beforehand. The loops over optics and solvers below do the same.
        record.currentDomain = static_cast<std::int32_t>(d);
        status.Merge(domain.domainMeshes[d]->ExportGeometry(record));
        if (status.hasErrors) return status;
      }
    } else if (domain.mainMesh != nullptr) {
      status.Merge(domain.mainMesh->ExportGeometry(record));
      if (status.hasErrors) return status;
    }
  }
  if (record.saveMaps && s.deviceType != SolverSettings::kSemiconductorSkin && !multi &&
      domain.mainMesh != nullptr) {
    status.Merge(domain.mainMesh->ExportLateralGrid(record));
    if (status.hasErrors) return status;
  }
  // A run that only meshes has no optical or electrical solution to export, so it ends after the
  // geometry and the lateral grid.
  if (s.solutionType == SolverSettings::kMeshingOnly) return status;

  if (domain.optics) {
    if (multi) {
      // Both arrays are indexed with d, so the loop is bounded by the shorter one.
      for (std::size_t d = 0; d < domains && d < domain.domainGenerationOptics.size(); ++d) {
        record.currentDomain = static_cast<std::int32_t>(d);
        status.Merge(domain.domainGenerationOptics[d]->AddOpticalResults(*domain.domainMeshes[d], record));
        if (status.hasErrors) return status;
      }
    } else {
      status.Merge(domain.generationOptics.AddOpticalResults(*domain.mainMesh, record));
      if (status.hasErrors) return status;
    }
  }
  if (domain.electricalSolution) {
    if (multi) {
      for (std::size_t d = 0; d < domain.domainSolvers.size(); ++d) {
        record.currentDomain = static_cast<std::int32_t>(d);
        status.Merge(domain.domainSolvers[d]->EvaluateResults(record));
        if (status.hasErrors) return status;
      }
    } else if (domain.electricalSolver != nullptr) {
      status.Merge(domain.electricalSolver->EvaluateResults(record));
      if (status.hasErrors) return status;
    }
    // Written once for the whole device, straight into record.fela and outside the loop over the
    // domains.
    AddExternalCircuitEntries(domain, record);
  }
  if (domain.luminescence) {
    if (multi) {
      for (std::size_t d = 0; d < domains && d < domain.domainLuminescenceOptics.size(); ++d) {
        record.currentDomain = static_cast<std::int32_t>(d);
        status.Merge(domain.domainLuminescenceOptics[d]->AddOpticalResults(*domain.domainMeshes[d], record));
        if (status.hasErrors) return status;
      }
    } else {
      status.Merge(domain.luminescenceOptics.AddOpticalResults(*domain.mainMesh, record));
      if (status.hasErrors) return status;
    }
    if (domain.progress) {
      console << "Average luminescence signal: " << domain.luminescenceOptics.lumiTotal << " s-1cm-2"
              << std::endl;
    }
  }
  // Has to follow every per-domain export above, because the sums are built from the maps those
  // calls fill. Whole-device entries whose names no domain map holds, such as those of the
  // external circuit, are left alone.
  if (multi) {
    std::vector<double> weights;
    for (const auto& mesh : domain.domainMeshes) weights.push_back(mesh->domainWeight);
    SumDomainMaps(record, weights);
  }
  return status;
}

// The bulk scalars of a quasi-neutral bulk, in equilibrium and at the point's mean injection.
ErrorClass AddBulkScalars(DomainClass& domain, ResultsClass& record) {
  ErrorClass status;
  BulkMeshClass* bulk = nullptr;
  if (domain.multiDomain) {
    // The first sub-domain stands for the whole device here; its bulk node supplies all the bulk
    // scalars.
    if (!domain.domainMeshes.empty()) bulk = domain.domainMeshes.front().get();
  } else {
    // The cast gives null when the main mesh is absent or of another type, which the check below
    // turns into an error.
    bulk = dynamic_cast<BulkMeshClass*>(domain.mainMesh);
  }
  if (bulk == nullptr) {
    status.AddError("internal: the bulk scalars need the bulk mesh of a quasi-neutral bulk");
    return status;
  }
  NodeState& node = bulk->bulkNode;
  SetEntry(record.scalars, "BulkNA", node.acceptors, "cm-3");
  SetEntry(record.scalars, "BulkND", node.donors, "cm-3");
  SetEntry(record.scalars, "BulkResistivity", node.eqResistivity, "Ohmcm");
  SetEntry(record.scalars, "BulkEquilibriumnieff", node.eqIntrinsicDensity, "cm-3");
  SetEntry(record.scalars, "BulkEquilibriumEg", node.eqBandGap, "eV");
  // Without a mean injection in the record only the equilibrium values are written, and that is
  // not an error.
  const auto deltan = record.scalars.find("DeltanAvg");
  if (deltan == record.scalars.end()) return status;
  // Changes the state of the bulk node itself. It must precede the two entries below, which read
  // the node's quantities at this injection rather than in equilibrium.
  status.Merge(node.SetQuasiFermiLevelsFromDensities(deltan->second.value));
  if (status.hasErrors) return status;
  SetEntry(record.scalars, "BulkSteadyStatenieff", node.quantities.effectiveIntrinsicDensity, "cm-3");
  SetEntry(record.scalars, "BulkSteadyStateEg", node.quantities.effectiveBandGap, "eV");
  return status;
}

}  // namespace

bool WeightedOverDomains(const std::string& unit) {
  // Per-area and per-volume quantities and lifetimes, as the unit text shows them.
  for (const char* part : {"/cm2", "/cm3", "cm-3", "us"}) {
    if (unit.find(part) != std::string::npos) return true;
  }
  // Voltages, energies, fractions and specific resistances are the same kind of value in every
  // domain: their sum would mean nothing, their weighted mean is the device's value.
  for (const char* intensive : {"V", "eV", "%", "Ohmcm", "Ohmcm2", "K", "s"}) {
    if (unit == intensive) return true;
  }
  return false;
}

// The weights are used as given and not normalised, so the result is a mean only if they add up to
// 1. With weights 0.25 and 0.75, entries of 40 and 36 mW/cm2 give 10 + 27 = 37 mW/cm2, while 2 W
// and 3 W give 5 W.
void SumDomainMaps(ResultsClass& record, const std::vector<double>& weights) {
  const std::vector<ScalarMap>* perDomain[] = {&record.domainScalars, &record.domainFELA, &record.domainCLA};
  ScalarMap* whole[] = {&record.scalars, &record.fela, &record.cla};
  for (std::size_t d = 0; d < weights.size(); ++d) {
    for (std::size_t kind = 0; kind < 3; ++kind) {
      // A kind of map may hold fewer domains than there are weights, or none; the absent ones add
      // nothing.
      if (d >= perDomain[kind]->size()) continue;
      for (const auto& [name, entry] : (*perDomain[kind])[d]) {
        ScalarEntry& target = (*whole[kind])[name];
        // The first domain clears what an earlier collection left in the target, so that the sum
        // does not grow from point to point.
        if (d == 0) target.value = 0.0;
        target.value += WeightedOverDomains(entry.unit) ? weights[d] * entry.value : entry.value;
        target.unit = entry.unit;
      }
    }
  }
}

namespace {

// An error for every entry of `table` whose value is not finite: a number the results cannot hold,
// from settings far out of range, is no figure of the point.
void RefuseNonFiniteEntries(const ScalarMap& table, const std::string& tableName, ErrorClass& status) {
  // Does not stop at the first hit: each bad entry adds its own error, so the user sees all
  // affected results at once.
  for (const auto& [name, entry] : table) {
    if (std::isfinite(entry.value)) continue;
    std::ostringstream text;
    text << "the result \"" << name << "\" of " << tableName << " is " << entry.value
         << " (not a finite number): a setting of this point lies far out of range";
    status.AddError(text.str());
  }
}

ErrorClass RefuseNonFiniteResults(const ResultsClass& record) {
  ErrorClass status;
  RefuseNonFiniteEntries(record.scalars, "/Scalars", status);
  RefuseNonFiniteEntries(record.fela, "/FELA", status);
  RefuseNonFiniteEntries(record.cla, "/CLA", status);
  const std::vector<const std::vector<ScalarMap>*> perDomain = {&record.domainScalars, &record.domainFELA,
                                                                &record.domainCLA};
  const char* const names[] = {"/Scalars", "/FELA", "/CLA"};
  for (std::size_t t = 0; t < perDomain.size(); ++t) {
    for (std::size_t d = 0; d < perDomain[t]->size(); ++d) {
      // Domains are counted from 1 in the message, so index 0 reads "/Scalars of domain 1".
      RefuseNonFiniteEntries((*perDomain[t])[d],
                             std::string(names[t]) + " of domain " + std::to_string(d + 1), status);
    }
  }
  return status;
}

}  // namespace

ErrorClass CollectPointResults(DomainClass& domain, ResultsClass& record, std::ostream& console) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  // The results file is laid out for the sub-domains of the run's start: a sweep point with
  // other sub-domains has no place in it.
  const std::size_t recordDomains = record.isMultiDomain ? static_cast<std::size_t>(record.domainCount) : 0;
  const std::size_t pointDomains = domain.multiDomain ? domain.domainMeshes.size() : 0;
  // Tested before anything is written, so a mismatch leaves the record as it was. Both sides count
  // 0 for a single-domain device; the flags are compared as well, which tells it from a
  // multi-domain one without meshes.
  if (record.isMultiDomain != domain.multiDomain || recordDomains != pointDomains) {
    const std::string counts = "this point has " + std::to_string(pointDomains) + ", the results file " +
                               std::to_string(recordDomains);
    status.AddError("the sub-domains of a multi-domain device must be the same at every sweep point: " +
                    counts + " (do not sweep settings that change FullCellDomainType or the shingles)");
    return status;
  }
  // The summary lines appear at every sweep point, also where the progress lines are off.
  const bool savedProgress = domain.progress;
  if (domain.processRank == 0 || (!domain.parallelMesh && !domain.parallelSweep)) domain.progress = true;

  if (record.exportGeometry) {
    status.Merge(Export(domain, record, console));
    if (status.hasErrors) return status;
  }
  // Placed after Export because AddBulkScalars searches the record's scalars for "DeltanAvg".
  if (s.bulkCarrierTransport == ElectricalModelSettings::kQuasiNeutral &&
      s.deviceType != SolverSettings::kSemiconductorSkin) {
    status.Merge(AddBulkScalars(domain, record));
    if (status.hasErrors) return status;
  }
  SetEntry(record.scalars, "MeshSize", static_cast<double>(domain.meshSize), " ");

  // Relies on the skin codes 13 to 16 being consecutive. The skin's optical type (17) and the
  // meshing-only type (18) lie outside the range and take the other branch.
  if (s.solutionType >= SolverSettings::kSkinSinglePoint && s.solutionType <= SolverSettings::kSkinQECurve) {
    status.Merge(domain.skinDomain.CollectResults(record));
  } else {
    status.Merge(AddSolutionTypeResults(domain, record, console));
  }
  if (status.hasErrors) return status;
  // Runs after the last entry is added, so that it covers the results of the solution type too,
  // and before isCollected is set, so that a record with a NaN or an infinity never counts as
  // collected.
  status.Merge(RefuseNonFiniteResults(record));
  if (status.hasErrors) return status;

  domain.progress = savedProgress;
  record.isCollected = true;
  return status;
}

ErrorClass CollectPointResults(ResultsClass& record) {
  return CollectPointResults(GlobalDomain(), record, std::cout);
}
