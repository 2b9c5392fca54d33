#include "simulation/SearchVintern.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/SolveSettings.h"
#include "core/SplineClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SolveOperatingPoint.h"

namespace {

// The iteration limits of the searches.
constexpr std::int32_t kOpenCircuitIterations = 15;
constexpr std::int32_t kCurrentIterations = 25;
constexpr std::int32_t kMppIterations = 17;
constexpr std::int32_t kExternalCircuitIterations = 1000;
// The short-circuit sweep takes steps of at least a few per cent of VocGuess towards 0 V, so it
// ends within a few dozen points; a sweep that has not ended after this many is going nowhere.
constexpr std::int32_t kJscSweepLimit = 200;

DomainClass& DomainOf(void* data) { return *static_cast<DomainClass*>(data); }

void Say(const DomainClass& domain, const char* line) {
  if (domain.progress) std::cout << line << std::endl;
}

bool Failed(ErrorClass& status, const ErrorClass& step) {
  status.Merge(step);
  return step.hasErrors;
}

// The progress line of the next trial on a large mesh, from the first process only.
void ReportTrial(DomainClass& domain, double x) {
  const std::string line = domain.searchProgress.Trial(x, domain.mainMesh->nodeCount);
  if (!line.empty() && domain.processRank == 0) std::cout << line << std::endl;
}

// Names the search of the progress lines for its lifetime.
class SearchScope {
 public:
  SearchScope(DomainClass& domain, const char* name) : domain_(domain) {
    domain_.searchProgress.Begin(name, domain_.mainMesh != nullptr ? domain_.mainMesh->nodeCount : 0);
  }
  ~SearchScope() { domain_.searchProgress.End(); }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;

 private:
  DomainClass& domain_;
};

// The common steps of the solving callbacks: the point at x, solved; `allowTransient` lets a
// transient-mode mesh solve its time step without appending to the curves.
void SolveTrial(DomainClass& domain, double x, ErrorClass& status, bool allowTransient) {
  ReportTrial(domain, x);
  domain.vintern = x;
  // The status describes the latest evaluation only.
  status.ClearWarnings();
  MeshClass& mesh = *domain.mainMesh;
  if (allowTransient && mesh.transient) {
    mesh.vintern = x;
    status.Merge(SolveWithPhotonRecycling(domain));
    domain.cellCurrent = domain.electricalSolver->terminalCurrent;
    domain.ApplyExternalCircuit();
    domain.electricalSolver->initPhase = false;
  } else {
    status.Merge(domain.SolveOperatingPoint());
  }
  ++domain.solveCounter;
  // After the first trial of a search every later one starts from the previous solution,
  // unless the user switched that off.
  domain.initialisation = !domain.settings->initPrevious;
}

// The settings' VocGuess (V).
double VocGuess(const DomainClass& domain) { return domain.settings->vocGuess; }

// A fresh search record with the library defaults; `progress` lets it print its iterations when
// the domain prints progress.
SolveSettings SearchRecord(const DomainClass& domain, bool progress) {
  SolveSettings record;
  record.verbose = progress && domain.progress;
  return record;
}

// Zero generation leaves nothing to find at open circuit, short circuit or maximum power.
ErrorClass RefuseDarkDevice(const DomainClass& domain, const char* what) {
  ErrorClass status;
  if (domain.totalGenerationCurrent == 0.0) {
    status.AddError(std::string("not possible to solve for ") + what +
                    ": optical modeling resulted in zero generation");
  }
  return status;
}

// The value at x of the piecewise-linear curve through (xs, ys), continued beyond both ends
// along its end segments.
double LinearThrough(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return 0.0;
  if (n == 1) return ys[0];
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
  // The segment holding x, or the end segment on its side.
  std::size_t k = 0;
  while (k + 2 < n && x > xs[order[k + 1]]) ++k;
  const double x0 = xs[order[k]];
  const double x1 = xs[order[k + 1]];
  const double y0 = ys[order[k]];
  const double y1 = ys[order[k + 1]];
  if (x1 == x0) return y0;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Multiplies the last entry by 1.00001 until no earlier entry equals it, so that the vector can
// serve as the abscissa of an interpolation.
void MakeLastDistinct(std::vector<double>& values) {
  if (values.size() < 2 || values.back() == 0.0) return;
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (std::find(values.begin(), values.end() - 1, values.back()) == values.end() - 1) return;
    values.back() *= 1.00001;
  }
}

}  // namespace

// --- Callbacks -------------------------------------------------------------------------------

double JtermAtVintern(double x, void* data, ErrorClass& status) {
  DomainClass& domain = DomainOf(data);
  SolveTrial(domain, x, status, true);
  return domain.jterm;
}

double JtermAccuracy(void* data) {
  const DomainClass& domain = DomainOf(data);
  return domain.largestBalanceError *
         std::max(std::fabs(domain.jterm), std::fabs(domain.totalGenerationCurrent));
}

double OpenCircuitTolerance(void* data) {
  const DomainClass& domain = DomainOf(data);
  const double jgen = std::fabs(domain.totalGenerationCurrent);
  double delivered = 0.0;
  for (const double j : domain.jtermCurve) delivered = std::max(delivered, -j);
  return 0.001 * (delivered > 0.0 ? std::min(jgen, delivered) : jgen);
}

double VtermAtVintern(double x, void* data, ErrorClass& status) {
  DomainClass& domain = DomainOf(data);
  SolveTrial(domain, x, status, false);
  return domain.vterm;
}

double OutputPowerAtVintern(double x, void* data, ErrorClass& status) {
  DomainClass& domain = DomainOf(data);
  SolveTrial(domain, x, status, false);
  return -domain.vterm * domain.jterm;
}

double SunsVocPseudoPower(double x, void* data, ErrorClass& status) {
  DomainClass& domain = DomainOf(data);
  status.Merge(domain.SetGenerationScale(x));
  status.ClearWarnings();
  if (status.hasErrors) return 0.0;
  if (domain.mainMesh->contacted) {
    SolveSettings record = SearchRecord(domain, false);
    record.inverseSpline = true;
    double v = domain.vintern;
    status.Merge(InUserTerms(record.SingleSolve(JtermAtVintern, v, 0.0, 1e-10, v + 1.0, &domain), record,
                             "open-circuit search at " + std::to_string(x) + " suns", 0.0, 1000.0, "mA/cm2"));
  } else {
    status.Merge(domain.SolveOperatingPoint());
  }
  if (status.hasErrors) return 0.0;
  domain.sunsVocOpenCircuitVoltages.push_back(domain.vterm);
  domain.pseudoJterm = (x - 1.0) * domain.jsc;
  domain.sunsVocPseudoJterm.push_back(domain.pseudoJterm);
  return -domain.vterm * domain.pseudoJterm;
}

double SplineValueAt(double x, void* data, ErrorClass& /*status*/) {
  DomainClass& domain = DomainOf(data);
  ++domain.solveCounter;
  domain.vterm = x;
  domain.pmax = domain.workSpline.Evaluate(x);
  return domain.pmax;
}

double ExternalCircuitResidual(double x, void* data, ErrorClass& status) {
  DomainClass& domain = DomainOf(data);
  const SettingsClass& s = *domain.settings;
  // The recorded curve, held at its end values outside the recorded range.
  SplineClass curve;
  curve.clampEnds = true;
  double j = 0.0;
  status.Merge(InterpolateSplineAt(curve, domain.vinternCurve, domain.jinternCurve, x, j));
  // Never below the lowest current density of the sweep, and that value below its voltage.
  j = std::max(j, domain.lowestJintern);
  if (x < domain.vinternAtLowestJintern) j = domain.lowestJintern;
  domain.jintern = j;
  const double vt = ThermalVoltage(s.temperature);
  return s.DiodeJ0 * (std::exp(x / (s.DiodeIdeality * vt)) - 1.0) + x / s.Rshunt + j + x / s.Rseries;
}

ErrorClass InUserTerms(const ErrorClass& search, const SolveSettings& record, const std::string& what,
                       double target, double scale, const std::string& unit) {
  ErrorClass status;
  const double x = record.xHistory.empty() ? 0.0 : record.xHistory.back();
  const double f = record.fHistory.empty() ? target : record.fHistory.back();
  const auto shown = [&](double value) {
    std::ostringstream text;
    text << scale * value << " " << unit;
    return text.str();
  };
  for (const std::string& warning : search.warnings) {
    if (warning == kSingleSolveBoundWarning) {
      std::ostringstream text;
      text << what << ": the voltage searched (Vintern) reached the end of its range at " << x
           << " V, where the value is " << shown(f) << " instead of " << shown(target)
           << "; the point reported there is not the one asked for";
      status.AddWarning(text.str());
    } else if (warning == kSingleSolveLimitWarning) {
      // The searched functions are the terminal voltage and the terminal current density.
      const char* quantity = unit == "V" ? "Vterm" : "Jterm";
      const double tolerance = record.lastTolerance > 0.0 ? record.lastTolerance : record.funTolerance;
      std::ostringstream text;
      text << what << ": " << quantity << " = " << shown(target)
           << " not reached to the search's tolerance of " << shown(tolerance) << " within "
           << record.maxIterations << " iterations; the point reported has " << quantity << " = " << shown(f)
           << ", off by " << shown(std::fabs(target - f)) << ", at Vintern = " << x << " V";
      status.AddWarning(text.str());
    } else {
      status.AddWarning(warning);
    }
  }
  for (const std::string& error : search.errors) status.AddError(error);
  return status;
}

// --- Searches --------------------------------------------------------------------------------

ErrorClass FindOpenCircuit(DomainClass& domain) {
  ErrorClass status;
  if (Failed(status, SolveGeneration(domain))) return status;
  domain.initialisation = true;
  domain.solverProgress = false;
  if (Failed(status, RefuseDarkDevice(domain, "open circuit"))) return status;
  const double vocGuess = VocGuess(domain);
  if (!domain.mainMesh->contacted) {
    // A sample without contacts is at open circuit by itself: its voltage is the splitting.
    domain.vintern = vocGuess;
    if (Failed(status, domain.SolveOperatingPoint())) return status;
    domain.voc = domain.mainMesh->previousVintern;
    return status;
  }
  domain.vintern = 0.975 * vocGuess;
  Say(domain, "iterating to find open circuit ...");
  const SearchScope scope(domain, "open-circuit search");
  SolveSettings record = SearchRecord(domain, true);
  record.step = 0.04;
  record.funTolerance = 0.001 * std::fabs(domain.totalGenerationCurrent);
  record.toleranceOf = OpenCircuitTolerance;
  record.acceptStartOnValue = false;
  record.xTolerance = 1e-4;
  record.maxIterations = kOpenCircuitIterations;
  record.maxStep = 0.07 * vocGuess;
  record.inverseSpline = true;
  double x = domain.vintern;
  if (Failed(status,
             InUserTerms(record.SingleSolve(JtermAtVintern, x, 0.0, 0.1 * vocGuess, 5.0 * vocGuess, &domain),
                         record, "open-circuit search (range 0.1 to 5 Solver.Electrical.VocGuess)", 0.0,
                         1000.0, "mA/cm2"))) {
    return status;
  }
  if (record.iterations == record.maxIterations) {
    status.AddError("OC finding not successfull: try adjusting Solver.Electrical.VocGuess");
    return status;
  }
  domain.voc = domain.vterm;
  return status;
}

namespace {

ErrorClass SearchVterm(DomainClass& domain, const bool fromPresentSolution) {
  ErrorClass status;
  if (domain.optics && Failed(status, SolveGeneration(domain))) return status;
  if (!fromPresentSolution) domain.initialisation = true;
  domain.solverProgress = false;
  Say(domain, "iterating to find Vterm ...");
  const SearchScope scope(domain, "Vterm search");
  SolveSettings record = SearchRecord(domain, true);
  record.inverseSpline = true;
  // From Vintern = Vterm the walk crosses the series-resistance drop, which takes a dozen of its
  // growing steps when the drop exceeds the terminal voltage.
  record.maxIterations = kCurrentIterations;
  const double target = domain.vintern;
  if (target == 0.0) {
    // A step relative to a start of 0 V would never move: short circuit at the terminals walks in
    // steps of 10 mV instead.
    record.absoluteStep = true;
    record.step = 0.01;
  }
  double x = target;
  status.Merge(InUserTerms(record.SingleSolve(VtermAtVintern, x, target, 1e-10, target + 10.0, &domain),
                           record, "Vterm search", target, 1.0, "V"));
  return status;
}

}  // namespace

ErrorClass SolveAtVterm(DomainClass& domain) { return SearchVterm(domain, false); }

ErrorClass SolveAtVtermFromPresentSolution(DomainClass& domain) { return SearchVterm(domain, true); }

ErrorClass EstimateJtermSearchStart(bool ohmicDevice, double vocGuess, double thermalVoltage, double jgen,
                                    double targetJterm, JtermSearchStart& result) {
  ErrorClass status;
  if (!(thermalVoltage > 0.0)) {
    status.AddError("the device temperature Thermal.T must be positive for the Jterm search");
    return status;
  }
  if (ohmicDevice) {
    result.start = vocGuess;
    result.step = 0.2;
  } else {
    result.step = 0.04;
    // The saturation current that makes VocGuess the open-circuit voltage under the generation.
    const double jg = jgen > 0.0 ? jgen : 0.04;
    const double j0 = jg / (std::exp(vocGuess / thermalVoltage) - 1.0);
    const double argument = (jgen + targetJterm) / j0 + 1.0;
    if (!(argument > 0.0) || !std::isfinite(argument)) {
      // Below -(Jgen + J0) the diode has no voltage: the target lies beyond its reverse current.
      status.AddError("the requested terminal current density of " + std::to_string(1000.0 * targetJterm) +
                      " mA/cm2 exceeds the reverse current of the device (generation current " +
                      std::to_string(1000.0 * jgen) + " mA/cm2); no start voltage for the Jterm search");
      return status;
    }
    result.start = thermalVoltage * std::log(argument);
  }
  // A negative start (a target beyond the generation current) still searches between
  // -3 |start| and 3 |start|.
  result.lower = -3.0 * std::fabs(result.start);
  result.upper = 3.0 * std::fabs(result.start);
  return status;
}

ErrorClass SolveAtJterm(DomainClass& domain) {
  ErrorClass status;
  if (domain.optics && Failed(status, SolveGeneration(domain))) return status;
  domain.initialisation = true;
  domain.solverProgress = false;
  JtermSearchStart start;
  if (Failed(status,
             EstimateJtermSearchStart(domain.deviceType == SolverSettings::kOhmicDevice, VocGuess(domain),
                                      ThermalVoltage(domain.settings->temperature),
                                      domain.totalGenerationCurrent, domain.targetCurrentDensity, start))) {
    return status;
  }
  Say(domain, "iterating to find Jterm ...");
  const SearchScope scope(domain, "Jterm search");
  SolveSettings record = SearchRecord(domain, true);
  record.step = start.step;
  record.funTolerance = 3e-8;
  record.accuracy = JtermAccuracy;
  record.maxIterations = kCurrentIterations;
  record.maxStep = 0.1;
  record.inverseSpline = true;
  double x = start.start;
  status.Merge(InUserTerms(
      record.SingleSolve(JtermAtVintern, x, domain.targetCurrentDensity, start.lower, start.upper, &domain),
      record, "Jterm search", domain.targetCurrentDensity, 1000.0, "mA/cm2"));
  return status;
}

ErrorClass FindMPP(DomainClass& domain) {
  ErrorClass status;
  if (Failed(status, SolveGeneration(domain))) return status;
  domain.initialisation = true;
  domain.solverProgress = false;
  if (Failed(status, RefuseDarkDevice(domain, "MPP"))) return status;
  Say(domain, "iterating to find maximum power point ...");
  const SearchScope scope(domain, "maximum-power search");
  const double vocGuess = VocGuess(domain);
  domain.vintern = 0.85 * vocGuess;
  SolveSettings record = SearchRecord(domain, true);
  record.step = 0.05 * vocGuess;
  record.funTolerance = 0.001;
  record.xTolerance = 3e-4;
  record.maxIterations = kMppIterations;
  double x = domain.vintern;
  if (Failed(status, record.SingleMaximize(OutputPowerAtVintern, x, 1e-10, x + 1.0, &domain))) return status;
  domain.jmpp = -domain.jterm;
  domain.vmpp = domain.vterm;
  domain.impp = -domain.iterm;
  domain.pmax = domain.jmpp * domain.vterm;
  if (domain.pin > 0.0) domain.eta = domain.pmax / domain.pin;
  if (domain.multiDomain) status.Merge(ComputeEdgeLoss(domain));
  return status;
}

ErrorClass FindJscWithExternalCircuit(DomainClass& domain) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  const double saved = domain.vintern;
  double j = domain.lowestJintern;
  if (s.externalCircuit && s.Rseries != 0.0) {
    domain.vintern = 0.0;
    SolveSettings record = SearchRecord(domain, false);
    record.step = 0.01;
    record.absoluteStep = true;
    record.maxIterations = kExternalCircuitIterations;
    record.maxStep = 0.1;
    double x = 0.0;
    const ErrorClass search = record.SingleSolve(ExternalCircuitResidual, x, 0.0, -100.0, 100.0, &domain);
    status.Merge(search);
    domain.vintern = x;
    if (search.hasErrors) return status;
    // The terminal current density at the voltage found, with the curve value the residual used.
    const double vt = ThermalVoltage(s.temperature);
    j = s.DiodeJ0 * (std::exp(x / (s.DiodeIdeality * vt)) - 1.0) + x / s.Rshunt + domain.jintern;
  }
  domain.jsc = -j;
  domain.isc = -j * domain.cellArea;
  domain.vintern = saved;
  return status;
}

double ShortCircuitStopDistance(double jgen, double lowestJintern) {
  return 0.003 * std::min(std::fabs(jgen), std::max(0.0, -lowestJintern));
}

ErrorClass ComputeEdgeLoss(DomainClass& domain) {
  ErrorClass status;
  // Only a multi-domain device with an edge-loss reference sub-domain has one.
  if (!domain.multiDomain || domain.settings->edgeLossReferenceDomain == -1) return status;
  const std::vector<double>& voltages = domain.vinternCurve;
  const std::vector<double>& powers = domain.referencePowerCurve;
  if (voltages.size() != powers.size()) {
    status.AddError("internal: the edge loss needs one reference-domain power per solved point (" +
                    std::to_string(powers.size()) + " powers, " + std::to_string(voltages.size()) +
                    " internal voltages)");
    return status;
  }
  // A search may solve the same internal voltage twice; the later solve stands for that voltage,
  // so that the spline gets unique abscissae.
  std::vector<double> x;
  std::vector<double> y;
  for (std::size_t i = 0; i < voltages.size(); ++i) {
    const auto same = std::find(x.begin(), x.end(), voltages[i]);
    if (same != x.end()) {
      y[static_cast<std::size_t>(same - x.begin())] = powers[i];
      continue;
    }
    x.push_back(voltages[i]);
    y.push_back(powers[i]);
  }
  if (Failed(status, domain.workSpline.Construct(x, y))) return status;

  // The reference sub-domain's maximum power over the recorded curve, against the device's.
  const double savedVterm = domain.vterm;
  const double savedPmax = domain.pmax;
  SolveSettings record = SearchRecord(domain, false);
  record.step = 0.02;
  record.funTolerance = 1e-4;
  record.xTolerance = 0.001;
  record.maxIterations = 100;
  double v = 0.55;
  const ErrorClass search = record.SingleMaximize(SplineValueAt, v, 1e-10, 2.0, &domain);
  status.Merge(search);
  if (!search.hasErrors) domain.edgeLoss = domain.workSpline.Evaluate(v) - savedPmax;
  domain.vterm = savedVterm;
  domain.pmax = savedPmax;
  return status;
}

ErrorClass FindJsc(DomainClass& domain) {
  ErrorClass status;
  domain.distanceFromJsc = 100000.0;
  if (Failed(status, SolveGeneration(domain))) return status;
  domain.solverProgress = false;
  if (Failed(status, RefuseDarkDevice(domain, "Jsc"))) return status;
  Say(domain, "iterating to find Jsc ...");
  const SearchScope scope(domain, "Jsc sweep");
  const double vocGuess = VocGuess(domain);
  const double jgen = domain.totalGenerationCurrent;
  const bool initPrevious = domain.settings->initPrevious;
  const auto announce = [&domain]() {
    ReportTrial(domain, domain.vintern);
    if (domain.progress) {
      std::cout << "finding Jsc, step " << domain.solveCounter << ", Vintern = " << domain.vintern << " V ..."
                << std::endl;
    }
  };

  // Two points below 0.8 VocGuess start the sweep.
  domain.vintern = 0.8 * vocGuess;
  domain.largestVinternStep = 0.06 * vocGuess;
  ReportTrial(domain, domain.vintern);
  if (Failed(status, domain.SolveOperatingPoint())) return status;
  ++domain.solveCounter;
  domain.vintern -= domain.largestVinternStep;
  announce();
  domain.initialisation = !initPrevious;
  if (Failed(status, domain.SolveOperatingPoint())) return status;
  domain.vintern -= domain.largestVinternStep;
  domain.lowestJintern = domain.jintern;
  domain.vinternAtLowestJintern = domain.vintern;

  SplineClass estimate;
  // A cell whose current still changes near 0 V (a resistance limits it) is swept to 0 V itself.
  bool solvedAtZero = false;
  for (std::int32_t pass = 0;; ++pass) {
    ++domain.solveCounter;
    const bool nearShortCircuit =
        domain.distanceFromJsc <= ShortCircuitStopDistance(jgen, domain.lowestJintern);
    if ((nearShortCircuit && domain.vintern <= 2.0 / 3.0 * vocGuess) || solvedAtZero) {
      domain.vintern += domain.largestVinternStep;
      status.Merge(FindJscWithExternalCircuit(domain));
      return status;
    }
    if (pass == kJscSweepLimit) {
      status.AddError("Jsc finding not successfull: no short-circuit condition within " +
                      std::to_string(kJscSweepLimit) + " steps; try adjusting Solver.Electrical.VocGuess");
      return status;
    }
    announce();
    if (Failed(status, domain.SolveOperatingPoint())) return status;
    std::vector<double>& jtermCurve = domain.jtermCurve;
    const std::size_t n = jtermCurve.size();
    if (n >= 2 && jtermCurve[n - 1] == jtermCurve[n - 2]) jtermCurve[n - 1] *= 1.00001;

    // The next voltage aims at a step of Jgen/7 in current, never more than the largest step.
    const double solvedVintern = domain.vintern;
    double aimed = 0.0;
    if (Failed(status, InterpolateSplineAt(estimate, jtermCurve, domain.vinternCurve,
                                           domain.jterm - jgen / 7.0, aimed))) {
      return status;
    }
    domain.interpolatedVintern = aimed;
    const double lowered = solvedVintern - domain.largestVinternStep;
    // Short circuit lies at or above 0 V internal voltage: the sweep does not pass it.
    const double next = std::max(aimed < solvedVintern && aimed > lowered ? aimed : lowered, 0.0);
    solvedAtZero = solvedVintern <= 0.0;

    // How far the present current still lies from its value at 0 V.
    const double atZero = LinearThrough(domain.vinternCurve, domain.jinternCurve, 0.0);
    domain.distanceFromJsc = domain.jintern - atZero;

    if (!(domain.jintern < domain.lowestJintern)) {
      // The sweep keeps the curve monotonic: the point is recorded at the lowest current so far,
      // taken through the external circuit at the voltage it was solved at.
      const double jterm = domain.jterm;
      const double jintern = domain.jintern;
      const double vterm = domain.vterm;
      const double iterm = domain.iterm;
      const double cellCurrent = domain.cellCurrent;
      const double diode = domain.diodeCurrentDensity;
      domain.cellCurrent = domain.cellArea * domain.lowestJintern;
      domain.ApplyExternalCircuit();
      domain.jinternCurve.back() = domain.jintern;
      domain.jtermCurve.back() = domain.jterm;
      // The lowest current is that of an earlier point: without an external circuit its terminal
      // current density is already in the vector.
      MakeLastDistinct(domain.jtermCurve);
      domain.cellCurrentCurve.back() = domain.cellCurrent;
      domain.itermCurve.back() = domain.iterm;
      domain.jterm = jterm;
      domain.jintern = jintern;
      domain.vterm = vterm;
      domain.iterm = iterm;
      domain.cellCurrent = cellCurrent;
      domain.diodeCurrentDensity = diode;
    } else {
      domain.lowestJintern = domain.jintern;
      domain.vinternAtLowestJintern = next;
    }
    domain.vintern = next;
  }
}
