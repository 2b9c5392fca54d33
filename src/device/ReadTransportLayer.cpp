// A doped transport layer between metal and semiconductor: its inputs and three derived values,
// the reduced Fermi level of its doping, the Debye-length factor and its vertical resistance.

#include <cmath>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/SolveSettings.h"
#include "core/SpecialFunctions.h"
#include "device/TransportLayerSettings.h"
#include "settings/SettingsClass.h"

namespace {

constexpr double kCmPerMicrometre = 1e-4;
// The reduced Fermi level is searched in [-100, 100] kT, far beyond any doping the ranges admit.
constexpr double kFermiSearchBound = 100.0;
// First walking step of the search, in kT. It is absolute, so the walk moves even when the start
// is 0 (doping equal to the density of states), and it grows by the finder's growth factor until
// the root is bracketed.
constexpr double kFermiSearchStep = 0.1;
constexpr int kFermiSearchIterations = 1000;
// Thermal voltage at which the reader checks the Debye length against the layer, V.
constexpr double kCheckThermalVoltage = 0.025;

// A density that the physics divides by or takes the logarithm of must be positive; the
// recommended ranges alone let 0 (and, for the density of states, negative values) through.
ErrorClass RequirePositive(const std::string& key, double value) {
  ErrorClass status;
  if (!(value > 0.0)) status.AddError(key + " must be greater than zero");
  return status;
}

}  // namespace

double TransportLayerFermiResidual(double x, void* data, ErrorClass& /*status*/) {
  const double ratio = *static_cast<const double*>(data);
  return std::log(FermiDiracHalf(x) * ratio);
}

ErrorClass SettingsClass::ReadTransportLayer(TransportLayerSettings& layer, const std::string& prefix) const {
  ErrorClass status = GetDoubleRecommended(prefix + ".RelPermittivity", layer.relPermittivity, 0.0, 1000.0);
  if (status.hasErrors) return status;
  double thicknessUm = 0.0;
  status.Merge(GetDoubleRecommended(prefix + ".Thickness", thicknessUm, 0.0, 2.0));
  if (status.hasErrors) return status;
  layer.thickness = thicknessUm * kCmPerMicrometre;

  const std::string dopingKey = prefix + ".DopingDensity";
  status.Merge(GetDoubleRecommended(dopingKey, layer.dopingDensity, 0.0, 1e21));
  if (status.hasErrors) return status;
  status.Merge(RequirePositive(dopingKey, layer.dopingDensity));
  if (status.hasErrors) return status;
  const std::string dosKey = prefix + ".DensityOfStates";
  status.Merge(GetDoubleRecommended(dosKey, layer.densityOfStates, 1e18, 1e22));
  if (status.hasErrors) return status;
  status.Merge(RequirePositive(dosKey, layer.densityOfStates));
  if (status.hasErrors) return status;

  status.Merge(GetDoubleRecommended(prefix + ".ElectronAffinity", layer.electronAffinity, 0.0, 10.0));
  if (status.hasErrors) return status;
  status.Merge(GetDoubleRecommended(prefix + ".BandGap", layer.bandGap, 0.0, 10.0));
  if (status.hasErrors) return status;
  status.Merge(GetDoubleRecommendedOptional(prefix + ".Mobility", layer.mobility, 0.0, 100.0, 1e10));
  if (status.hasErrors) return status;

  // Reduced Fermi level x: dopingDensity = densityOfStates * F_1/2(x), searched as the zero of
  // ln(F_1/2(x) r) with r = densityOfStates / dopingDensity, from the non-degenerate value
  // x = ln(1 / r).
  double ratio = layer.densityOfStates / layer.dopingDensity;
  double x = std::log(1.0 / ratio);
  SolveSettings search;
  search.maxIterations = kFermiSearchIterations;
  search.absoluteStep = true;
  search.step = kFermiSearchStep;
  status.Merge(
      search.SingleSolve(TransportLayerFermiResidual, x, 0.0, -kFermiSearchBound, kFermiSearchBound, &ratio));
  if (status.hasErrors) return status;
  layer.fermiLevel = -x;

  // Debye length L_D = sqrt(eps_r eps0 Vt / (q N)) = debyeFactor * sqrt(Vt).
  layer.debyeFactor =
      std::sqrt(layer.relPermittivity * kVacuumPermittivity / (kElementaryCharge * layer.dopingDensity));
  if (std::sqrt(kCheckThermalVoltage) * layer.debyeFactor > 0.5 * layer.thickness) {
    status.AddWarning(
        "Debye length of transport layer of " + prefix +
        " is greater then half of the layer's thickness, which might lead to model inaccuracies");
  }

  // R = t / (q N mu), the layer's ohmic resistance across its thickness.
  layer.verticalResistance = layer.thickness / (layer.dopingDensity * layer.mobility * kElementaryCharge);
  return status;
}
