#include "simulation/TemperatureCoefficients.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingValueClass.h"
#include "settings/SettingsClass.h"
#include "simulation/DomainClass.h"
#include "simulation/InitializeSolver.h"
#include "simulation/JVCurves.h"

namespace {

const std::string kTemperatureKey = "Thermal.T";

// A light JV-curve on a domain meshed anew after the model description has been built again
// from the map: every quantity that the translation or the meshing derives from the temperature
// (materials, dopings from resistivities, thermal velocities, skin J0 densities, node
// statistics, optical constants) is then that of a cell run at the map's temperature. The
// translation's errors are told with `context` first; its warnings go to `translationWarnings`,
// as start-up gave those of the base temperature already.
ErrorClass LightJVFromMap(DomainClass& domain, SettingsClass& settings, const std::string& context,
                          std::vector<std::string>& translationWarnings) {
  ErrorClass status;
  // Destroy leaves nothing behind, so the sweep driver's own tear-down after a failed meshing
  // here finds nothing to release twice; the domain holds no record of the old translation.
  domain.Destroy();
  const ErrorClass translation = settings.TranslateAgain();
  translationWarnings = translation.warnings;
  for (const std::string& error : translation.errors) status.AddError(context + error);
  if (status.hasErrors) return status;
  status.Merge(domain.MeshDomain(settings));
  if (status.hasErrors) return status;
  status.Merge(InitializeSolver(domain));
  if (status.hasErrors) return status;
  status.Merge(SolveLightJVCurve(domain));
  return status;
}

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
  // The temperature goes through the map, as a swept "Thermal.T" would; the entry as given (or
  // its absence) is put back for the base run, so that the map ends as it began.
  std::map<std::string, SettingValueClass>& map = settings.settings;
  const auto given = map.find(kTemperatureKey);
  const std::optional<SettingValueClass> original =
      given == map.end() ? std::nullopt : std::optional<SettingValueClass>(given->second);
  SettingValueClass hot = original.value_or(SettingValueClass());
  hot.kind = SettingValueClass::kNumber;
  hot.number = settings.temperature + deltaT;
  map[kTemperatureKey] = hot;
  std::ostringstream context;
  context << "Solver.Tc.DeltaT = " << deltaT << " K takes the device to " << hot.number << " K: ";
  std::vector<std::string> hotWarnings;
  const ErrorClass hotRun = LightJVFromMap(domain, settings, context.str(), hotWarnings);
  const double ffHot = domain.ff;
  const double jscHot = domain.jsc;
  const double vocHot = domain.voc;
  const double pHot = domain.jmpp * domain.vmpp;
  const double etaHot = domain.eta;

  if (original) {
    map[kTemperatureKey] = *original;
  } else {
    map.erase(kTemperatureKey);
  }
  if (hotRun.hasErrors) {
    // The model description goes back to the base temperature for whatever reads the settings
    // after the failed point; the hot run's errors are the ones reported.
    domain.Destroy();
    const ErrorClass back = settings.TranslateAgain();
    status.Merge(hotRun);
    for (const std::string& error : back.errors) status.AddError(error);
    return status;
  }
  status.Merge(hotRun);
  std::vector<std::string> baseWarnings;
  status.Merge(LightJVFromMap(domain, settings, "", baseWarnings));
  // What only the raised temperature brings (a temperature outside the recommended range).
  for (const std::string& warning : hotWarnings) {
    if (std::find(baseWarnings.begin(), baseWarnings.end(), warning) == baseWarnings.end()) {
      status.AddWarning(context.str() + warning);
    }
  }
  if (status.hasErrors) return status;
  // Forward differences over dT: (X(T + dT) - X(T)) / dT.
  domain.tcVoc = (vocHot - domain.voc) / deltaT;
  domain.tcJsc = (jscHot - domain.jsc) / deltaT;
  domain.tcFF = (ffHot - domain.ff) / deltaT;
  domain.tcPmpp = (pHot - domain.jmpp * domain.vmpp) / deltaT;
  if (domain.pin > 0.0) domain.tcEta = (etaHot - domain.eta) / deltaT;
  return status;
}
