// The top-level electrical model choices: the metal-grid model, the bulk carrier transport, what
// a pad touching a metal of opposite polarity means, the external circuit and whether each
// operating point starts from the previous solution.

#include <cstdio>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"

namespace {

using Codes = ElectricalModelSettings;

ErrorClass ReadMetalModel(const SettingsClass& s, std::int32_t& metalModelType) {
  ErrorClass status;
  // Without an electrical model, or along one dimension, the metal is one contact potential.
  if (!s.electricalEnabled || s.dimensions <= 1) {
    metalModelType = Codes::kConstantPotential;
    return status;
  }
  std::string text;
  status.Merge(s.GetString("Solver.Electrical.MetalModelType", text));
  if (status.hasErrors) return status;
  if (text == "constant-potential") {
    metalModelType = Codes::kConstantPotential;
  } else if (text == "finite-differences") {
    metalModelType = Codes::kFiniteDifferences;
  } else {
    status.AddError("Metal model type '" + text + "' not supported");
  }
  return status;
}

ErrorClass ReadCarrierTransport(const SettingsClass& s, std::int32_t& transport) {
  ErrorClass status;
  if (s.deviceType == SolverSettings::kOhmicDevice) {
    // The ohmic resistor network is solved on a 2-D or 3-D grid only; a 1-D one has no solver.
    if (s.dimensions <= 1) {
      status.AddError(
          "Domain.DeviceType 'ohmic device' is not supported with Domain.Dimensions = 1; an ohmic "
          "device needs Domain.Dimensions = 2 or 3");
      return status;
    }
    transport = Codes::kOhmic;
    return status;
  }
  // A skin, and the one-dimensional detailed cell, are solved with the full drift-diffusion model.
  if (s.deviceType == SolverSettings::kSemiconductorSkin || s.syntax == "1D detailed homojunction cell") {
    transport = Codes::kFullSemicon;
    return status;
  }
  std::string text;
  status.Merge(s.GetStringOptional("Bulk.Electrical.CarrierTransport", text, "quasineutral"));
  if (status.hasErrors) return status;
  if (text == "quasineutral") {
    transport = Codes::kQuasiNeutral;
  } else if (text == "ohmic") {
    status.AddError("enable ohmic bulk carrier transport by setting an 'ohmic device' Domain.DeviceType");
  } else if (text == "fullsemicon") {
    if (s.dimensions == 1) {
      transport = Codes::kFullSemicon;
    } else {
      status.AddError("fullsemicon bulk carrier transport is only supported in 1D");
    }
  } else {
    status.AddError("invalid setting '" + text + "' for Bulk.Electrical.CarrierTransport");
  }
  return status;
}

ErrorClass ReadExternalCircuit(SettingsClass& s) {
  ErrorClass status;
  status.Merge(s.GetDoubleRecommended("ExternalCircuit.Rseries", s.Rseries, -1e-10, 100.0));
  if (status.hasErrors) return status;
  // Beyond it a lit cell delivers less than a thousandth of its current, and the voltage drop
  // of a sweep's current overflows the search for the terminal voltage.
  constexpr double kLargestRseries = 1e4;  // Ohm cm2
  if (s.Rseries > kLargestRseries) {
    char text[128];
    std::snprintf(text, sizeof text,
                  " = %g Ohm cm2 is above %g Ohm cm2, far beyond the series resistance of any cell",
                  s.Rseries, kLargestRseries);
    status.ClearWarnings();
    status.AddError("ExternalCircuit.Rseries" + std::string(text) +
                    "; the recommended range is 0 to 100 Ohm cm2");
    return status;
  }
  if (s.Rseries > 0.0 && s.metalModelType == Codes::kFiniteDifferences) {
    // The metal grid's own resistance would then be counted twice.
    status.AddWarning("both a non-zero lumped Rs AND a finite-differences solution of the metal grid is set");
  }
  status.Merge(s.GetDoubleRecommendedOrInfinite("ExternalCircuit.Rshunt", s.Rshunt, 0.0, 1e30));
  if (status.hasErrors) return status;
  status.Merge(s.GetDoubleRecommended("ExternalCircuit.DiodeJ0", s.DiodeJ0, 0.0, 0.001));
  if (status.hasErrors) return status;
  status.Merge(s.GetDoubleRecommended("ExternalCircuit.DiodeIdeality", s.DiodeIdeality, 0.5, 4.0));
  return status;
}

}  // namespace

ErrorClass SettingsClass::ReadElectricalModelSettings() {
  ErrorClass status;
  status.Merge(ReadMetalModel(*this, metalModelType));
  if (status.hasErrors) return status;

  if (electricalEnabled) {
    status.Merge(ReadCarrierTransport(*this, bulkCarrierTransport));
    if (status.hasErrors) return status;
  }

  if (electricalEnabled && dimensions > 1 && metalModelType == Codes::kFiniteDifferences) {
    // An ohmic bulk is a resistor network in which such a touch is simply a contact.
    const std::string defaultText = bulkCarrierTransport == Codes::kOhmic ? "contact" : "error";
    int code = 0;
    status.Merge(GetChoiceOptional("Solver.Electrical.NPMetalPadContact", code,
                                   {{"contact", Codes::kPadContact},
                                    {"error", Codes::kPadContactError},
                                    {"isolated", Codes::kPadIsolated}},
                                   defaultText));
    if (status.hasErrors) return status;
    npMetalPadContact = code;
  }

  if (externalCircuit) {
    status.Merge(ReadExternalCircuit(*this));
    if (status.hasErrors) return status;
  }

  if (IsSet("Solver.Electrical.InitPrevious")) {
    status.Merge(GetBool("Solver.Electrical.InitPrevious", initPrevious));
  } else {
    initPrevious = true;
  }
  return status;
}
