/*
 * Turns the raw numbers a solve left in the domain into named, unit-tagged scalars and curves of
 * the results, and prints a summary line for most solution types. AddSolutionTypeResults picks one
 * collector by solution type; the collectors share the MPP, ohmic-loss and edge-loss helpers and
 * write through SetScalar and SetCurve. Values are scaled on the way out, for example A/cm2 by
 * 1000 to mA/cm2 and fractions by 100 to %. Order matters: JV curves are sorted in the domain
 * before they are copied, and some values are read back from scalars that must already be in the
 * results.
 */
#include "simulation/PointResultsByType.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "device/ElectricalModelSettings.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "simulation/DomainClass.h"
#include "simulation/SortJVCurves.h"

namespace {

const char kSmallRsWarning[] =
    "very small Rs detected: Rs values (except from ohmic losses) are possibly dominated by extraction "
    "algorithm "
    "artifacts";

// The name is the key: a new name creates an entry, and a name already present is overwritten, so
// the last writer decides both value and unit.
void SetScalar(ResultsClass& results, const std::string& name, const double value, const std::string& unit) {
  ScalarEntry& entry = results.scalars[name];
  entry.unit = unit;
  entry.value = value;
}

// The target is resized to the source length, so an earlier curve of the same name leaves no tail
// behind. The hasCurves flag is not touched here; callers set it themselves.
void SetCurve(ResultsClass& results, const std::string& name, const std::vector<double>& values,
              const double factor, const std::string& unit) {
  CurveEntry& curve = results.curves[name];
  curve.unit = unit;
  curve.values.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) curve.values[i] = factor * values[i];
}

// A domain without a main mesh counts as uncontacted. The answer decides whether terminal
// quantities are reported and whether a voltage is named Voc or iVoc.
bool Contacted(const DomainClass& domain) { return domain.mainMesh != nullptr && domain.mainMesh->contacted; }

// mW/cm2, the resistive transport loss of the FELA map, when the electrical solver wrote one.
// A run that called no exporter has none: then no "RsLoss" is reported rather than a zero.
bool ResistiveLoss(const ResultsClass& results, double& loss) {
  // The lookup is by exact text, so this key must stay identical to the one the entry was stored
  // under. On a miss, loss keeps the caller's value.
  const auto entry = results.fela.find("Domain: CurrentTransport (Resistive)");
  if (entry == results.fela.end()) return false;
  loss = entry->second.value;
  return true;
}

void AddRsLoss(const DomainClass& domain, ResultsClass& results) {
  if (domain.settings->bulkCarrierTransport == ElectricalModelSettings::kFullSemicon) return;
  double loss = 0.0;
  // The factor 0.001 brings mW/cm2 to W/cm2, and dividing by the squared current density gives an
  // area resistance. A loss of 0.8 mW/cm2 at jmpp = 0.04 A/cm2 gives 0.0008 / 0.0016 = 0.5 Ohmcm2.
  if (ResistiveLoss(results, loss))
    SetScalar(results, "RsLoss", 0.001 * loss / (domain.jmpp * domain.jmpp), "Ohmcm2");
}

// mW/cm2, what the edges of a multi-domain cell cost against its reference sub-domain.
void AddEdgeLoss(const DomainClass& domain, ResultsClass& results) {
  // A reference index of -1 means that no reference sub-domain is chosen, and then there is no
  // loss to report against it.
  if (domain.multiDomain && domain.settings->edgeLossReferenceDomain != -1)
    SetScalar(results, "EdgeLoss", 1000.0 * domain.edgeLoss, "mW/cm2");
}

// The maximum-power scalars shared by the light JV-curve, the MPP point and Rs-MPP.
void AddMppScalars(const DomainClass& domain, ResultsClass& results) {
  // Without incident power an efficiency has no meaning, so the entry is left out instead of being
  // written as zero.
  if (domain.pin > 0.0) SetScalar(results, "eta", 100.0 * domain.eta, "%");
  SetScalar(results, "Jmpp", 1000.0 * domain.jmpp, "mA/cm2");
  SetScalar(results, "Impp", domain.impp, "A");
  SetScalar(results, "Vmpp", domain.vmpp, "V");
  SetScalar(results, "Pwmpp", domain.vmpp * domain.impp, "W");
  // Built from the unscaled domain values: 0.6 V times 0.04 A/cm2 is 0.024 W/cm2, reported as 24
  // mW/cm2. The summary lines read this entry back, so its name and unit must stay as they are.
  SetScalar(results, "pmpp", 1000.0 * domain.vmpp * domain.jmpp, "mW/cm2");
}

void AddLightJV(DomainClass& domain, ResultsClass& results) {
  SetScalar(results, "Voc", domain.voc, "V");
  SetScalar(results, "Jsc", 1000.0 * domain.jsc, "mA/cm2");
  SetScalar(results, "Isc", domain.isc, "A");
  SetScalar(results, "FF", 100.0 * domain.ff, "%");
  AddMppScalars(domain, results);
  SetScalar(results, "Vintern", domain.vintern, "V");
  AddEdgeLoss(domain, results);
  AddRsLoss(domain, results);

  results.hasCurves = true;
  // SetCurve copies, so the sort has to come first; sorting afterwards would reorder the domain
  // but not the results.
  SortJVCurves(domain);
  SetCurve(results, "Jterm", domain.jtermCurve, 1000.0, "mA/cm2");
  SetCurve(results, "Iterm", domain.itermCurve, 1.0, "A");
  SetCurve(results, "Vterm", domain.vtermCurve, 1.0, "V");
  SetCurve(results, "DeltanAvg", domain.deltanAvgCurve, 1.0, "cm-3");
  std::vector<double> tau(domain.deltanAvgCurve.size());
  for (std::size_t i = 0; i < tau.size(); ++i) {
    // Density and rate are paired by index, so both curves must be in the same point order. A
    // point with no recorded rate takes 0, which avoids reading past the end and makes the
    // lifetime infinite for a positive density.
    const double rate = i < domain.recombinationRateCurve.size() ? domain.recombinationRateCurve[i] : 0.0;
    // Lifetime is excess density over recombination rate, in microseconds: 1e15 cm-3 over 1e19
    // cm-3 s-1 is 1e-4 s, or 100 us. The factor is already applied here, hence the factor 1 in the
    // SetCurve call below.
    tau[i] = 1e6 * domain.deltanAvgCurve[i] / rate;
  }
  SetCurve(results, "taubulkAvg", tau, 1.0, "us");
  if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.luminescenceCurve, 1.0, "s-1cm-2");
}

std::string TcLine(const DomainClass& domain) {
  std::ostringstream line;
  // The text stops after the FF number without its unit; both branches below begin with that
  // missing %/K, so a new branch has to supply it too.
  line << "Tc Voc = " << domain.tcVoc << " V/K, Tc Jsc = " << 1000.0 * domain.tcJsc
       << " mA/cm2/K, Tc FF = " << 100.0 * domain.tcFF;
  if (domain.pin > 0.0) {
    line << " %/K, Tc eta = " << 100.0 * domain.tcEta << " %/K";
  } else {
    line << " %/K, Tc power = " << 1000.0 * domain.tcPmpp << " mW/cm2/K";
  }
  return line.str();
}

// Writes curves but no scalars, and takes no console because this type prints no summary.
void AddDarkJV(DomainClass& domain, ResultsClass& results) {
  SortJVCurves(domain);
  results.hasCurves = true;
  SetCurve(results, "Jterm", domain.jtermCurve, 1000.0, "mA/cm2");
  SetCurve(results, "Iterm", domain.itermCurve, 1.0, "A");
  SetCurve(results, "Vterm", domain.vtermCurve, 1.0, "V");
  // An ohmic device gets its resistance at each voltage point in place of the carrier density and
  // luminescence curves.
  if (domain.settings->deviceType == SolverSettings::kOhmicDevice) {
    std::vector<double> resistance(domain.vtermCurve.size());
    for (std::size_t i = 0; i < resistance.size(); ++i) {
      // A voltage point without a matching current takes 0, so the floating-point quotient is
      // infinite, or NaN at zero volts, and no index runs past the current curve.
      const double current = i < domain.itermCurve.size() ? domain.itermCurve[i] : 0.0;
      resistance[i] = domain.vtermCurve[i] / current;
    }
    SetCurve(results, "Resistance", resistance, 1.0, "Ohm");
  } else {
    SetCurve(results, "DeltanAvg", domain.deltanAvgCurve, 1.0, "cm-3");
    if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.luminescenceCurve, 1.0, "s-1cm-2");
  }
}

// Works in three stages: terminal scalars for a contacted device, then the scalars and summary
// text of the operating point type, then time curves if the mesh is transient. The last stage does
// not depend on the operating point type.
void AddSinglePoint(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  const SettingsClass& s = *domain.settings;
  const bool contacted = Contacted(domain);
  if (contacted) {
    SetScalar(results, "Jterm", 1000.0 * domain.jterm, "mA/cm2");
    SetScalar(results, "Iterm", domain.iterm, "A");
    SetScalar(results, "Vterm", domain.vterm, "V");
    SetScalar(results, "Vintern", domain.vintern, "V");
  }
  std::ostringstream line;
  switch (s.operatingPointType) {
    case SolverSettings::kFixedVintern:
    case SolverSettings::kFixedVterm:
    case SolverSettings::kFixedJterm:
    case SolverSettings::kFixedJintern:
      line << "Vterm = " << domain.vterm << " V, Jterm = " << 1000.0 * domain.jterm << " mA/cm2";
      break;
    case SolverSettings::kMaximumPower:
      AddMppScalars(domain, results);
      AddRsLoss(domain, results);
      if (domain.pin > 0.0) AddEdgeLoss(domain, results);
      if (domain.pin > 0.0) {
        line << "efficiency = " << 100.0 * domain.eta << " %";
      } else {
        // Reads back what AddMppScalars stored a few lines above, already in mW/cm2, so no further
        // factor is applied.
        line << "power = " << results.scalars["pmpp"].value << " mW/cm2";
      }
      break;
    case SolverSettings::kOpenCircuit: {
      // Needs DeltanAvg and Gavg to be in the results before this collector runs; indexing a
      // missing name would insert a new entry. With 5e14 cm-3 and 1e19 cm-3 s-1 the lifetime is
      // 5e-5 s, reported as 50 us.
      const double taueff = 1e6 * results.scalars["DeltanAvg"].value / results.scalars["Gavg"].value;
      SetScalar(results, "taueff", taueff, "us");
      if (contacted) {
        SetScalar(results, "Voc", domain.voc, "V");
        line << "Voc = " << domain.voc << " V";
      } else {
        // Without contacts the same domain value is an implied voltage, so it goes out under a
        // different name.
        SetScalar(results, "iVoc", domain.voc, "V");
        line << "iVoc = " << domain.voc << " V, taueff = " << taueff << " us";
      }
      break;
    }
    case SolverSettings::kShortCircuit:
      SetScalar(results, "Jsc", 1000.0 * domain.jsc, "mA/cm2");
      SetScalar(results, "Isc", domain.isc, "A");
      line << "Jsc = " << 1000.0 * domain.jsc << " mA/cm2";
      break;
    default:
      break;
  }
  // Operating point types that fall to the default case leave the text empty, and this check keeps
  // them from printing a blank line.
  if (!line.str().empty()) console << line.str() << std::endl;

  if (domain.mainMesh != nullptr && domain.mainMesh->transient) {
    results.hasCurves = true;
    // A run cut short by a failed step shows itself by an end time before the span.
    SetScalar(results, "TransientEndTime", 1e6 * domain.transientEndTime, "us");
    // Seconds become microseconds, the same unit as TransientEndTime, so the two can be compared
    // directly.
    SetCurve(results, "time", domain.timeCurve, 1e6, "us");
    // Vterm and Jterm can exist both as a scalar and as a curve; they live in separate maps and do
    // not overwrite each other.
    SetCurve(results, "Vterm", domain.vtermCurve, 1.0, "V");
    SetCurve(results, "Jterm", domain.jtermCurve, 1000.0, "mA/cm2");
    SetCurve(results, "DeltanAvg", domain.deltanAvgCurve, 1.0, "cm-3");
    SetCurve(results, "QFSplitAvg", domain.qfSplitAvgCurve, 1.0, "eV");
    SetCurve(results, "QFSplitMax", domain.qfSplitMaxCurve, 1.0, "eV");
    if (s.externalCircuit) {
      SetCurve(results, "Vintern", domain.vinternCurve, 1.0, "V");
      SetCurve(results, "Jintern", domain.jinternCurve, 1000.0, "mA/cm2");
    }
    if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.luminescenceCurve, 1.0, "s-1cm-2");
    if (!domain.generationScaleCurve.empty()) {
      SetCurve(results, "GenerationScale", domain.generationScaleCurve, 1.0, " ");
    }
  }
}

void AddSunsVoc(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  const SettingsClass& s = *domain.settings;
  const bool contacted = Contacted(domain);
  if (domain.pin > 0.0) SetScalar(results, "peta", 100.0 * domain.peta, "%");
  SetScalar(results, "pFF", 100.0 * domain.pff, "%");
  // The pseudo maximum-power current is a fraction of the short-circuit current: a factor of 0.95
  // at 0.04 A/cm2 gives 38 mA/cm2.
  SetScalar(results, "pJmpp", 1000.0 * domain.pseudoMppCurrentFactor * domain.jsc, "mA/cm2");
  SetScalar(results, "pImpp", domain.pseudoMppCurrentFactor * domain.isc, "A");
  SetScalar(results, "pVmpp", domain.pVmpp, "V");
  // When the run steps only for the pseudo fill factor there is no curve to show, so the scalars
  // above stand alone and hasCurves is left as it was.
  if (s.sunsStepType != SolverSettings::kStepsPFFOnly) {
    results.hasCurves = true;
    SetCurve(results, contacted ? "Voc" : "iVoc", domain.sunsVocOpenCircuitVoltages, 1.0, "V");
    SetCurve(results, "Suns", s.sunsSteps, 1.0, " ");
    SetCurve(results, "pJterm", domain.sunsVocPseudoJterm, 1000.0, "mA/cm2");
    SetCurve(results, "DeltanAvg", domain.sunsVocDeltan, 1.0, "cm-3");
    // This curve is in seconds, unlike the scalar of the same name at open circuit, which is in
    // microseconds.
    SetCurve(results, "taueff", domain.sunsVocLifetimes, 1.0, "s");
    if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.sunsVocLuminescence, 1.0, "s-1cm-2");
  }
  std::ostringstream line;
  // Both branches report the same domain fields. Without contacts no current can be extracted, so
  // jsc and isc are named as generation currents and voc as an implied voltage.
  if (contacted) {
    SetScalar(results, "Jsc", 1000.0 * domain.jsc, "mA/cm2");
    SetScalar(results, "Isc", domain.isc, "A");
    SetScalar(results, "Voc", domain.voc, "V");
    line << "Voc @ 1sun = " << domain.voc << " V, Jsc = " << 1000.0 * domain.jsc
         << " mA/cm2, pFF = " << 100.0 * domain.pff << " %";
  } else {
    SetScalar(results, "Jgen", 1000.0 * domain.jsc, "mA/cm2");
    SetScalar(results, "Igen", domain.isc, "A");
    SetScalar(results, "iVoc", domain.voc, "V");
    line << "iVoc @ 1sun = " << domain.voc << " V, Jgen @ 1sun = " << 1000.0 * domain.jsc
         << " mA/cm2, pFF = " << 100.0 * domain.pff << " %";
  }
  console << line.str() << std::endl;
}

void AddQECurve(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  const SettingsClass& s = *domain.settings;
  // Shading is reported for the illuminated side chosen in the settings, under a name that tells
  // which side it was.
  if (s.qeRearSide) {
    SetScalar(results, "ShadingRear", 100.0 * domain.generationOptics.rearShadedFraction, "%");
  } else {
    SetScalar(results, "ShadingFront", 100.0 * domain.generationOptics.frontShadedFraction, "%");
  }
  SetScalar(results, "Jsc", 1000.0 * domain.jsc, "mA/cm2");
  results.hasCurves = true;
  // The wavelength axis comes from the settings while the efficiencies come from the domain; they
  // belong together by index, and no length check is made here.
  SetCurve(results, "QEWavelength", s.qeWavelengths, 1.0, "nm");
  SetCurve(results, "EQE", domain.eqe, 100.0, "%");
  SetCurve(results, "IQE", domain.iqe, 100.0, "%");
  SetCurve(results, "CE", domain.ce, 100.0, "%");
  SetCurve(results, "Teff", domain.teff, 100.0, "%");
  if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.luminescenceCurve, 1.0, "s-1cm-2");
  console << "Jsc = " << 1000.0 * domain.jsc << std::endl;
}

ErrorClass AddRsCurve(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  ErrorClass status;
  SetScalar(results, "Voc", domain.voc, "V");
  SetScalar(results, "Vmpp", domain.vmpp, "V");
  SetScalar(results, "RsDLM", domain.rsDLM, "Ohmcm2");
  results.hasCurves = true;
  SetCurve(results, "Vterm", domain.vtermCurve, 1.0, "V");
  SetCurve(results, "Rs", domain.rsCurve, 1.0, "Ohmcm2");
  SetCurve(results, "DeltanAvg", domain.deltanAvgCurve, 1.0, "cm-3");
  if (domain.luminescence) SetCurve(results, "LumiIntensity", domain.luminescenceCurve, 1.0, "s-1cm-2");
  console << "Rs (DLM) = " << domain.rsDLM << " Ohmcm2" << std::endl;
  if (domain.rsDLM < 0.1) status.AddWarning(kSmallRsWarning);
  return status;
}

// Puts several series-resistance estimates side by side: DLM, dark against light JV, Suns-Voc
// against light JV and, outside full semiconductor transport, the ohmic loss. It writes its own
// shorter set of maximum-power scalars, without Impp, Pwmpp and pmpp.
ErrorClass AddRsMPP(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  if (domain.pin > 0.0) SetScalar(results, "eta", 100.0 * domain.eta, "%");
  SetScalar(results, "Jmpp", 1000.0 * domain.jmpp, "mA/cm2");
  SetScalar(results, "Vmpp", domain.vmpp, "V");
  SetScalar(results, "RsDLM", domain.rsDLM, "Ohmcm2");
  SetScalar(results, "RsDarkLightJV", domain.rsDarkLightJV, "Ohmcm2");
  SetScalar(results, "RsSunsVocLightJV", domain.rsSunsVocLightJV, "Ohmcm2");
  std::ostringstream line;
  line << "Rs (DLM) = " << domain.rsDLM << " Ohmcm2, Rs (dark-light-JV) = " << domain.rsDarkLightJV
       << " Ohmcm2, Rs (sunsVoc-light-JV) = " << domain.rsSunsVocLightJV << " Ohmcm2";
  if (s.bulkCarrierTransport != ElectricalModelSettings::kFullSemicon) {
    double loss = 0.0;
    // The return value is dropped on purpose: with no resistive entry loss stays 0 and RsLoss is
    // still written, whereas AddRsLoss leaves it out in that case.
    static_cast<void>(ResistiveLoss(results, loss));
    double rsLoss = 0.001 * loss / (domain.jmpp * domain.jmpp);
    // In the quasi-neutral model the lumped series resistance from the settings is added to the
    // transport part: 0.5 Ohmcm2 from transport plus an Rseries of 0.3 gives 0.8 Ohmcm2.
    if (s.bulkCarrierTransport == ElectricalModelSettings::kQuasiNeutral) rsLoss += s.Rseries;
    SetScalar(results, "RsLoss", rsLoss, "Ohmcm2");
    if (rsLoss < 0.1) status.AddWarning(kSmallRsWarning);
    line << ", Rs (ohmic losses) = " << rsLoss << " Ohmcm2";
  }
  console << line.str() << std::endl;
  return status;
}

// Resistance divides by the total current, Resistivity by the current density, which makes it an
// area resistance. With 0.01 V, 0.002 A and 0.0005 A/cm2 the results are 5 Ohm and 20 Ohmcm2.
void AddResistance(const DomainClass& domain, ResultsClass& results, std::ostream& console) {
  SetScalar(results, "Resistance", domain.vterm / domain.iterm, "Ohm");
  SetScalar(results, "Resistivity", domain.vterm / domain.jterm, "Ohmcm2");
  SetScalar(results, "Jterm", 1000.0 * domain.jterm, "mA/cm2");
  SetScalar(results, "Iterm", domain.iterm, "A");
  SetScalar(results, "Vterm", domain.vterm, "V");
  SetScalar(results, "Vintern", domain.vintern, "V");
  console << "Resistance = " << domain.vterm / domain.iterm << " Ohm" << std::endl;
}

}  // namespace

// The inputs have mixed scales: jsc, ff and eta arrive as raw domain values and are scaled here,
// while pmppOutput must already be in mW/cm2. It is printed only when there is no incident power.
std::string LightJVSummaryLine(const double voc, const double jsc, const double ff, const double eta,
                               const double pin, const double pmppOutput) {
  std::ostringstream line;
  line << "Voc = " << voc << " V, Jsc = " << 1000.0 * jsc << " mA/cm2, FF = " << 100.0 * ff;
  if (pin > 0.0) {
    line << " %, eta = " << 100.0 * eta << " %";
  } else {
    line << " %, power = " << pmppOutput << " mW/cm2";
  }
  return line.str();
}

ErrorClass AddSolutionTypeResults(DomainClass& domain, ResultsClass& results, std::ostream& console) {
  ErrorClass status;
  const SettingsClass& s = *domain.settings;
  switch (s.solutionType) {
    case SolverSettings::kLightJV:
      AddLightJV(domain, results);
      // Must follow AddLightJV, which stores the pmpp scalar that is read here.
      console << LightJVSummaryLine(domain.voc, domain.jsc, domain.ff, domain.eta, domain.pin,
                                    results.scalars["pmpp"].value)
              << std::endl;
      return status;
    case SolverSettings::kTcLightJV:
      // The temperature-coefficient type reports the full light JV set first and then adds its
      // coefficients. Its console line is TcLine instead of the light JV summary.
      AddLightJV(domain, results);
      SetScalar(results, "TcVoc", domain.tcVoc, "V/K");
      if (domain.pin > 0.0) SetScalar(results, "Tceta", 100.0 * domain.tcEta, "%/K");
      SetScalar(results, "TcJsc", 1000.0 * domain.tcJsc, "mA/cm2/K");
      SetScalar(results, "TcFF", 100.0 * domain.tcFF, "%/K");
      SetScalar(results, "Tcpmpp", 1000.0 * domain.tcPmpp, "mW/cm2/K");
      console << TcLine(domain) << std::endl;
      return status;
    case SolverSettings::kDarkJV:
      AddDarkJV(domain, results);
      return status;
    case SolverSettings::kSingleJVPoint:
    case SolverSettings::kELPL:
      AddSinglePoint(domain, results, console);
      return status;
    case SolverSettings::kSunsVoc:
      AddSunsVoc(domain, results, console);
      return status;
    case SolverSettings::kQECurve:
      AddQECurve(domain, results, console);
      return status;
    case SolverSettings::kRsCurve:
      // The two Rs collectors return their own status because they can carry a warning; the other
      // cases return the empty one created above.
      return AddRsCurve(domain, results, console);
    case SolverSettings::kRsMPP:
      return AddRsMPP(domain, results, console);
    case SolverSettings::kResistance:
      AddResistance(domain, results, console);
      return status;
    default:
      // The skin types are collected by their skin solver; the others report nothing here.
      return status;
  }
}
