#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorClass.h"
#include "model/ResultsClass.h"

class DomainClass;

// Collects the results of the solved sweep point into the results writer's record: the
// geometry and lateral grid of the meshes, the optics' and the electrical solvers' entries, the
// power terms of the external circuit, the sums of a multi-domain run, the bulk scalars of a
// quasi-neutral bulk, "MeshSize" and the solution type's scalars, curves and summary line (on
// `console`). Stops at the first error, leaving `isCollected` unset; sets it last on success.
ErrorClass CollectPointResults(DomainClass& domain, ResultsClass& record, std::ostream& console);
// The same for the global domain object, with the summary lines on standard output.
ErrorClass CollectPointResults(ResultsClass& record);

// The power terms of the external circuit in the FELA map, in mW/cm2: the terminal power for
// every device but a skin, and with the external circuit enabled also its series resistance,
// shunt resistance and diode.
void AddExternalCircuitEntries(const DomainClass& domain, ResultsClass& record);

// The whole-device maps of a multi-domain record from its per-domain maps: entries of per-area,
// per-volume and intensive units (mW/cm2, cm-3, us, V, eV, %, ...) become averages weighted
// by the domains' area weights, absolute ones (A, W, counts) are summed.
void SumDomainMaps(ResultsClass& record, const std::vector<double>& weights);
// Whether an entry of that unit is averaged (true) or summed (false) over the domains.
bool WeightedOverDomains(const std::string& unit);
