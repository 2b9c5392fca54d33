// The entries that a skin solution type leaves in the sweep point's result record: the scalars
// of the single point, the curves of the splitting sweep and of the skin QE curve.

#include <cstddef>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "model/ResultsClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "skin/SkinSolverClass.h"

namespace {

// Currents are held in A/cm2 and multiplied only on the way out, so a stored 0.04 is written as 40
// mA/cm2. J0skin is the exception: it is written unscaled in A/cm2.
constexpr double kMilli = 1000.0;   // A/cm2 to mA/cm2
constexpr double kPercent = 100.0;  // fraction to %
// Below this sheet resistance (ohm) a carrier type conducts laterally in earnest.
constexpr double kLateralSheet = 5000.0;

// Indexing by name creates the entry on first use and finds it afterwards, so writing a name again
// replaces its unit and value.
void SetScalar(ResultsClass& results, const std::string& name, const std::string& unit, double value) {
  ScalarEntry& entry = results.scalars[name];
  entry.unit = unit;
  entry.value = value;
}

}  // namespace

// Reads what the last Simulate() left in the members and writes it under the names of the solution
// type that ran. It solves nothing, so it has to run after the simulation. The returned status
// carries warnings only.
ErrorClass SkinSolverClass::CollectResults(ResultsClass& results) {
  ErrorClass result;
  if (settings == nullptr) return result;
  const SettingsClass& s = *settings;
  // When there is generation, SimulateSinglePoint ends with a solve that has it scaled to zero,
  // and this record describes that last solve. jElectron and jHole were stored from the solve
  // before it.
  const SkinLumpedRecord record = LastRecord();

  if (s.solutionType == SolverSettings::kSkinSinglePoint) {
    SetScalar(results, "QFPsplit", "V", record.qfpSplit);
    SetScalar(results, "Jgen", "mA/cm2", kMilli * jGen);
    SetScalar(results, "Jrec", "mA/cm2", kMilli * jRec);
    // Both sheets must lie strictly below the limit: 3000 and 4000 ohm warn, 3000 and 8000 do not.
    if (record.rSheetElectron < kLateralSheet && record.rSheetHole < kLateralSheet) {
      result.AddWarning("significant lateral conductivity within skin for both carrier types detected");
    }
    const bool pType = record.polarity == SkinLumpedRecord::kPType;
    // 1 for p-type and 0 for n-type matches the solver's carrier code, which lets the two be
    // compared directly below. Changing either encoding breaks that check.
    results.skinPolarity = pType ? 1 : 0;
    const double rsheet = pType ? record.rSheetHole : record.rSheetElectron;
    const std::string type = pType ? "p-type" : "n-type";
    // The solver's code of the contacted carrier: 0 electrons, 1 holes, 3 no contact.
    const int contactCarrier = solver != nullptr ? solver->contactPolarityCode : 3;
    // The no-contact code 3 never equals 0 or 1, so it is the `contacted` test that keeps a skin
    // without contact from warning.
    if (results.skinPolarity != contactCarrier && contacted) {
      result.AddWarning(
          "detected polarity of of skin layer is opposite to the contacted metal polarity, input mistake?");
    }
    SetScalar(results, "Rsheet", "Ohm", rsheet);
    SetScalar(results, "MajorityPotentialDrop", "V", record.majorityDrop);
    SetScalar(results, "J0skin", "A/cm2", j0Skin);
    SetScalar(results, "Seff", "cm/s", record.sEff);
    SetScalar(results, "J0s-nieff", "cm-3", record.nieff);
    // The resistivities are quotients by the terminal current: defined when a current was asked
    // for (a search for zero current ends a rounding error away from it).
    const bool withCurrent = s.skinJterm != 0.0;
    if (withCurrent) {
      SetScalar(results, "SkinResistivity", "Ohm.cm2", skinResistivity);
      SetScalar(results, "ContactResistivity", "Ohm.cm2", record.rhoContact);
      SetScalar(results, "TotalResistivity", "Ohm.cm2", skinResistivity + record.rhoContact);
    }
    SetScalar(results, "Jterm", "mA/cm2", kMilli * jTerm);
    SetScalar(results, "JElectron", "mA/cm2", kMilli * jElectron);
    SetScalar(results, "JHole", "mA/cm2", kMilli * jHole);
    // Without generation the efficiency is NaN and stays NaN through the scaling, so the entry
    // exists but holds no number.
    if (s.illumination) SetScalar(results, "CollEff", "%", kPercent * collectionEfficiency);
    if (verbose) {
      std::cout << "JElectron = " << kMilli * jElectron << " mA/cm2, JHole = " << kMilli * jHole
                << " mA/cm2, Jrec = " << kMilli * jRec << " mA/cm2, Jterm = " << kMilli * jTerm << " mA/cm2"
                << std::endl;
      std::cout << "main lumped parameters for " << type << " skin: Rsheet = " << rsheet
                << " Ohm, J0skin = " << j0Skin << " A/cm2 (@nieff = " << record.nieff << " cm-3)";
      if (withCurrent) {
        std::cout << ", skin resistivity = " << skinResistivity
                  << " Ohm.cm2, contact resistivity = " << record.rhoContact << " Ohm.cm2";
      }
      std::cout << std::endl;
    }
    return result;
  }

  if (s.solutionType == SolverSettings::kSkinQFPsplitJtermVariation) {
    results.curvesAsScatter = true;
    // The sweep's curves belong on the spreadsheet's curves worksheet like any others.
    results.hasCurves = true;
    struct Curve {
      const char* name;
      const char* unit;
      std::function<double(const SkinLumpedRecord&)> value;
    };
    // Each curve takes one value per lumped record, in solving order, so equal indices in
    // different curves belong to the same point. A splitting contributes its first point plus one
    // per resolution step: a resolution of 3 that runs to the end gives 3 * (3 + 1) = 12 values.
    const std::vector<Curve> curves = {
        {"deltaVcont", "V", [](const SkinLumpedRecord& r) { return r.deltaVContact; }},
        {"deltaVskin", "V", [](const SkinLumpedRecord& r) { return r.deltaVSkin; }},
        {"QFPsplit", "V", [](const SkinLumpedRecord& r) { return r.qfpSplit; }},
        {"QFPmajdrop", "V", [](const SkinLumpedRecord& r) { return r.majorityDrop; }},
        {"rhoskin", "Ohm.cm2", [](const SkinLumpedRecord& r) { return r.rhoSkin; }},
        {"rhocont", "Ohm.cm2", [](const SkinLumpedRecord& r) { return r.rhoContact; }},
        {"Rsheetel", "Ohm", [](const SkinLumpedRecord& r) { return r.rSheetElectron; }},
        {"Rsheethol", "Ohm", [](const SkinLumpedRecord& r) { return r.rSheetHole; }},
        {"J0skin", "A/cm2", [](const SkinLumpedRecord& r) { return r.j0; }},
        {"Jterm", "mA/cm2", [](const SkinLumpedRecord& r) { return kMilli * r.jTerm; }},
        {"Jrec", "mA/cm2", [](const SkinLumpedRecord& r) { return kMilli * r.jRec; }},
        {"Jgen", "mA/cm2", [](const SkinLumpedRecord& r) { return kMilli * r.jGen; }},
        {"JElectron", "mA/cm2", [](const SkinLumpedRecord& r) { return kMilli * r.jElectron; }},
        {"JHole", "mA/cm2", [](const SkinLumpedRecord& r) { return kMilli * r.jHole; }},
        {"epsFELA", "%", [](const SkinLumpedRecord& r) { return kPercent * r.epsFELA; }},
    };
    const auto write = [&](const Curve& curve) {
      CurveEntry& entry = results.curves[curve.name];
      entry.unit = curve.unit;
      // Emptied first, so collecting twice into the same result record does not append the points
      // again.
      entry.values.clear();
      for (const SkinLumpedRecord& r : lumpedRecords) entry.values.push_back(curve.value(r));
    };
    for (const Curve& curve : curves) write(curve);
    if (s.illumination) {
      // RecordSweepPoint stores an efficiency of 1, and only the pass without generation replaces
      // it. Under illumination with zero total generation this curve therefore reads 100 %
      // throughout.
      write({"CollEff", "%", [](const SkinLumpedRecord& r) { return kPercent * r.collectionEfficiency; }});
    }
    return result;
  }

  if (s.solutionType == SolverSettings::kSkinQECurve) {
    results.hasCurves = true;
    CurveEntry& wavelength = results.curves["QEWavelength"];
    wavelength.unit = "nm";
    wavelength.values = qeWavelengths;
    CurveEntry& ce = results.curves["CE"];
    ce.unit = "%";
    ce.values.clear();
    // SimulateQECurve appends one value per wavelength, so CE pairs with QEWavelength by index.
    // The values are not clamped to 0 to 100 %, and a wavelength that generates nothing
    // contributes 0.
    for (const double value : ceValues) ce.values.push_back(kPercent * value);
  }
  // Any other solution type arrives here with nothing written and an empty status.
  return result;
}
