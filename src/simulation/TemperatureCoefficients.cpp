#include "simulation/TemperatureCoefficients.h"

#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/JVCurves.h"

namespace {

// A light JV-curve on a domain meshed anew at the settings' present temperature: every
// temperature-dependent quantity (node statistics, mobilities, optical constants) is taken
// from the settings' temperature by the meshing and the solver initialisation.
ErrorClass LightJVAtPresentTemperature(DomainClass& domain, SettingsClass& settings) {
  ErrorClass status;
  // Destroy leaves nothing behind, so the sweep driver's own tear-down after a failed meshing
  // here finds nothing to release twice.
  domain.Destroy();
  status.Merge(domain.MeshDomain(settings));
  if (status.hasErrors) return status;
  status.Merge(InitializeSolver(domain));
  if (status.hasErrors) return status;
  status.Merge(SolveLightJVCurve(domain));
  return status;
}

// Puts the settings' temperature back on every way out.
class TemperatureRestore {
 public:
  explicit TemperatureRestore(SettingsClass& settings) : settings_(settings), base_(settings.temperature) {}
  ~TemperatureRestore() { settings_.temperature = base_; }
  TemperatureRestore(const TemperatureRestore&) = delete;
  TemperatureRestore& operator=(const TemperatureRestore&) = delete;

 private:
  SettingsClass& settings_;
  double base_;
};

}  // namespace

ErrorClass SolveTcLightJV(DomainClass& domain) {
  ErrorClass status;
  SettingsClass& settings = *domain.settings;
  const double deltaT = settings.tcDeltaT;
  if (deltaT == 0.0) {
    // The settings reader refuses it already; a coefficient over a step of 0 K is no number.
    status.AddError(
        "Solver.Tc.DeltaT must not be 0: the temperature coefficients are differences over a "
        "temperature step (recommended -10 to 10 K)");
    return status;
  }
  const double base = settings.temperature;
  {
    const TemperatureRestore restore(settings);
    settings.temperature = base + deltaT;
    status.Merge(LightJVAtPresentTemperature(domain, settings));
    if (status.hasErrors) return status;
  }
  const double ffHot = domain.ff;
  const double jscHot = domain.jsc;
  const double vocHot = domain.voc;
  const double pHot = domain.jmpp * domain.vmpp;
  const double etaHot = domain.eta;

  settings.temperature = base;
  status.Merge(LightJVAtPresentTemperature(domain, settings));
  if (status.hasErrors) return status;
  // Forward differences over dT: (X(T + dT) - X(T)) / dT.
  domain.tcVoc = (vocHot - domain.voc) / deltaT;
  domain.tcJsc = (jscHot - domain.jsc) / deltaT;
  domain.tcFF = (ffHot - domain.ff) / deltaT;
  domain.tcPmpp = (pHot - domain.jmpp * domain.vmpp) / deltaT;
  if (domain.pin > 0.0) domain.tcEta = (etaHot - domain.eta) / deltaT;
  return status;
}
