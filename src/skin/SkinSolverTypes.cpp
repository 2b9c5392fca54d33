// The skin solution types on the embedded skin solver of a "semiconductor skin" device (the
// single point, the splitting sweep and the skin QE curve), and the collection efficiency of a
// coupled skin in the single-point coupling mode.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/SolveSettings.h"
#include "optics/OpticalSolverClass.h"
#include "settings/SettingsClass.h"
#include "settings/SolverSettings.h"
#include "skin/SkinSolverClass.h"

namespace {

std::string Text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The search settings of the splitting sweep: a coarse search, since the points only need to
// lie near their targets; the step is absolute and at most a fifth of the splitting.
SolveSettings SweepSearch(double initialStep, double splitting) {
  SolveSettings search;
  search.step = initialStep;
  search.absoluteStep = true;
  search.funTolerance = 0.001;
  search.xTolerance = 0.1;
  search.maxIterations = 80;
  search.stepGrowth = 2.0;
  search.maxStep = splitting / 5.0;
  search.inverseSpline = true;
  search.verbose = false;
  return search;
}

// The status of one of the splitting sweep's drop searches, its root finder's warnings said in
// the sweep's terms: which splitting, which terminal current was sought (target in A/cm2) and
// where the search ended. The solver's own warnings of the point kept are told with the point.
ErrorClass SweepSearchInUserTerms(const ErrorClass& search, const SolveSettings& record, double splitting,
                                  double target) {
  ErrorClass status;
  const double drop = record.xHistory.empty() ? 0.0 : record.xHistory.back();
  const double reached = record.fHistory.empty() ? target : record.fHistory.back();
  std::ostringstream where;
  where << "skin QFPsplit sweep at QFPsplit = " << splitting << " V, the drop for Jterm = " << 1000.0 * target
        << " mA/cm2";
  for (const std::string& warning : search.warnings) {
    std::ostringstream text;
    if (warning == kSingleSolveLimitWarning) {
      text << where.str() << ": not found to the search's tolerance of " << 1000.0 * record.funTolerance
           << " mA/cm2 within " << record.maxIterations
           << " iterations; the point kept at a majority drop of " << drop << " V carries "
           << 1000.0 * reached << " mA/cm2";
    } else if (warning == kSingleSolveBoundWarning) {
      text << where.str() << ": the majority drop reached the end of its range at " << drop << " V, where "
           << 1000.0 * reached << " mA/cm2 flow; the point kept there is not the one asked for";
    } else {
      text << where.str() << ", at a majority drop of " << drop << " V: " << warning;
    }
    status.AddWarning(text.str());
  }
  for (const std::string& error : search.errors) status.AddError(error);
  return status;
}

// The status of one solve of the sweep at a given drop, its warnings told with the point.
ErrorClass SweepPointInUserTerms(const ErrorClass& solve, const std::string& pass, double splitting,
                                 double drop) {
  ErrorClass status;
  for (const std::string& warning : solve.warnings) {
    std::ostringstream text;
    text << pass << " at QFPsplit = " << splitting << " V, majority drop " << drop << " V: " << warning;
    status.AddWarning(text.str());
  }
  for (const std::string& error : solve.errors) status.AddError(error);
  return status;
}

}  // namespace

ErrorClass SkinSolverClass::Simulate() {
  ErrorClass result;
  if (!created || solver == nullptr || settings == nullptr) {
    result.AddError("internal: simulating a SkinSolver not created");
    return result;
  }
  SettingsClass& s = *settings;
  extraDrop = 0.0;
  solver->initPhase = true;
  if (verbose) std::cout << "Simulating the electrical characteristics of a skin layer ..." << std::endl;
  solver->verbose = false;

  const int code = s.solutionType;
  if (code == SolverSettings::kSkinQFPsplitVariation) {
    // A type that would compute nothing is refused rather than reported as a success.
    result.AddError(
        "invalid setting 'skin QFPsplit-variation' for Solver.SolutionType: it computes nothing, use 'skin "
        "QFPsplit-Jterm-variation'");
    return result;
  }
  if (code == SolverSettings::kSkinSinglePoint || code == SolverSettings::kSkinQFPsplitJtermVariation) {
    // J0 divides by exp(QFPsplit / Vt) - 1, and the drop searches run within QFPsplit of zero.
    if (!(s.skinQFPsplit > 0.0)) {
      result.AddError("invalid setting '" + Text(s.skinQFPsplit) +
                      "' for Solver.Skin.QFPsplit: the splitting must be above 0 V");
      return result;
    }
  }
  switch (code) {
    case SolverSettings::kSkinSinglePoint:
      return SimulateSinglePoint();
    case SolverSettings::kSkinQFPsplitJtermVariation:
      if (s.skinResolution < 1) {
        result.AddError("invalid setting '" + std::to_string(s.skinResolution) +
                        "' for Solver.Skin.Resolution: the sweep needs at least 1 QFPsplit value");
        return result;
      }
      return SweepQFPsplit();
    case SolverSettings::kSkinQECurve:
      qeWavelengths = s.qeWavelengths;
      // The QE of a skin alone is unbiased, with the skin facing the light (as the reader set).
      s.qeBiasType = SolverSettings::kQEUnbiased;
      s.qeRearSide = false;
      return SimulateQECurve();
    default:
      return result;
  }
}

ErrorClass SkinSolverClass::SimulateSinglePoint() {
  ErrorClass result;
  const SettingsClass& s = *settings;
  qfpSplit = s.skinQFPsplit;
  jGen = totalGeneration > 0.0 ? totalGeneration : 0.0;
  // The setting itself is the target (the sweep's first search targets its negative).
  result.Merge(SolveAtTerminalCurrent(s.skinJterm));
  if (result.hasErrors) return result;
  const SkinLumpedRecord lit = LastRecord();
  j0Skin = lit.j0;
  jRec = lit.jRec;
  skinResistivity = lit.rhoSkin;
  jElectron = lit.jElectron;
  jHole = lit.jHole;
  const double keptDrop = lit.deltaVSkin;
  if (!(totalGeneration > 0.0)) {
    // (Jgen - (J1 - J2)) / Jgen is 0 / 0 without generation: no value is measured, and a 1 or the
    // value of an earlier point would pass for one.
    collectionEfficiency = std::numeric_limits<double>::quiet_NaN();
    if (s.illumination) {
      result.AddWarning(
          "the skin receives no generation: its collection efficiency is undefined and CollEff is "
          "written as NaN");
    }
    return result;
  }
  currentControlled = false;
  static_cast<void>(ScaleGeneration(0.0));
  solver->initPhase = true;
  result.Merge(SolveOnce());
  if (result.hasErrors) return result;
  const SkinLumpedRecord dark = LastRecord();
  j0Skin = dark.j0;
  jRec = dark.jRec;
  collectionEfficiency = (jGen - (lit.jRec - dark.jRec)) / jGen;
  // The majority current through the skin without the part that only feeds the recombination.
  skinResistivity = dark.polarity == SkinLumpedRecord::kNType ? keptDrop / (dark.jRec + jElectron)
                                                              : keptDrop / (dark.jRec - jHole);
  return result;
}

void SkinSolverClass::RecordSweepPoint(std::size_t series, double ce) {
  SkinLumpedRecord record = LastRecord();
  record.collectionEfficiency = ce;
  lumpedRecords.push_back(record);
  SweepPoint point;
  point.majorityDrop = majorityDrop;
  point.deltaVSkin = record.deltaVSkin;
  point.j0 = record.j0;
  point.collectionEfficiency = ce;
  point.rhoSkin = record.rhoSkin;
  point.jElectron = record.jElectron;
  point.jHole = record.jHole;
  point.jRec = record.jRec;
  sweepSeries[series].push_back(point);
}

ErrorClass SkinSolverClass::SweepQFPsplit() {
  ErrorClass result;
  const SettingsClass& s = *settings;
  const double q = s.skinQFPsplit;
  const double j = s.skinJterm;
  const int n = s.skinResolution;
  const auto count = static_cast<std::size_t>(n);
  extraDrop = 0.0;
  lumpedRecords.clear();
  qfpGrid.assign(count, 0.0);
  sweepSeries.assign(count, {});
  const auto epsLine = [this](const SkinLumpedRecord& record) {
    if (verbose && record.epsFELA > 0.005)
      std::cout << "inaccuracy warning, epsFELA = " << record.epsFELA << std::endl;
  };

  std::size_t kept = count;
  for (int i = 0; i < n; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Q, then downwards in steps of Q / N, never 0.
    qfpSplit = q - i * q / n;
    SolveSettings first = SweepSearch(9e-6, qfpSplit);
    double x1 = -1e-5;
    solver->initPhase = true;
    currentControlled = false;
    result.Merge(SweepSearchInUserTerms(
        first.SingleSolve(SkinTerminalCurrentResidual, x1, -j, -qfpSplit, 2.0 - qfpSplit, this), first,
        qfpSplit, -j));
    if (result.hasErrors) return result;
    const double jFirst = -jTerm;
    qfpGrid[index] = qfpSplit;
    sweepSeries[index].clear();
    RecordSweepPoint(index, 1.0);
    if (verbose) {
      std::cout << "solved skin at QFPsplit = " << qfpSplit << " V and Jterm = " << 1000.0 * jTerm
                << " mA/cm2 (" << 100.0 * i / n << " %)" << std::endl;
    }
    epsLine(lumpedRecords.back());

    // The drop of 100 mA/cm2 ends the series of this splitting.
    SolveSettings second = SweepSearch(5e-8, qfpSplit);
    double x2 = -1e-7;
    solver->initPhase = true;
    result.Merge(SweepSearchInUserTerms(
        second.SingleSolve(SkinTerminalCurrentResidual, x2, 0.1, -qfpSplit, 2.0 - qfpSplit, this), second,
        qfpSplit, 0.1));
    if (result.hasErrors) return result;
    NextStartFromSetting();
    for (int k = 0; k < n; ++k) {
      majorityDrop = x1 + (k + 1) * (x2 - x1) / n;
      result.Merge(SweepPointInUserTerms(SolveOnce(), "skin QFPsplit sweep", qfpSplit, majorityDrop));
      if (result.hasErrors) return result;
      NextStartFromSetting();
      RecordSweepPoint(index, 1.0);
      if (verbose) {
        std::cout << "solved skin at QFPsplit = " << qfpSplit << " V and Jterm = " << 1000.0 * jTerm
                  << " mA/cm2  (" << 100.0 * (n * i + k + 1) / (static_cast<double>(n) * n) << " %)"
                  << std::endl;
      }
      epsLine(lumpedRecords.back());
    }
    if ((totalGeneration > 0.0 && totalGeneration > jFirst) || qfpSplit < 0.1) {
      kept = index + 1;
      break;
    }
  }
  qfpGrid.resize(kept);
  sweepSeries.resize(kept);

  if (totalGeneration > 0.0) {
    result.Merge(SweepCollectionEfficiency(totalGeneration));
    if (result.hasErrors) return result;
  }

  // The grid and its series ascending in the splitting; the records keep the solving order.
  std::vector<std::size_t> order(qfpGrid.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return qfpGrid[a] < qfpGrid[b]; });
  std::vector<double> grid;
  std::vector<std::vector<SweepPoint>> series;
  for (const std::size_t k : order) {
    grid.push_back(qfpGrid[k]);
    series.push_back(std::move(sweepSeries[k]));
  }
  qfpGrid = std::move(grid);
  sweepSeries = std::move(series);
  return result;
}

ErrorClass SkinSolverClass::SweepCollectionEfficiency(double jgenTotal) {
  ErrorClass result;
  const int n = settings->skinResolution;
  if (verbose) std::cout << "solving the skin's collection efficiency ..." << std::endl;
  const double vt = kBoltzmannOverCharge * settings->temperature;
  // The generation stays off: the pass ends the sweep.
  static_cast<void>(ScaleGeneration(0.0));
  std::size_t r = 0;
  for (std::size_t i = 0; i < qfpGrid.size(); ++i) {
    qfpSplit = qfpGrid[i];
    solver->initPhase = true;
    for (std::size_t k = 0; k < sweepSeries[i].size(); ++k) {
      SweepPoint& point = sweepSeries[i][k];
      majorityDrop = point.majorityDrop;
      result.Merge(SweepPointInUserTerms(SolveOnce(), "skin collection efficiency", qfpSplit, majorityDrop));
      if (result.hasErrors) return result;
      NextStartFromSetting();
      const SkinLumpedRecord dark = LastRecord();
      const double jRecLight = std::expm1(qfpSplit / vt) * point.j0;
      point.j0 = dark.j0;
      point.jRec = dark.jRec;
      const double ce = (jgenTotal - (jRecLight - dark.jRec)) / jgenTotal;
      point.collectionEfficiency = ce;
      if (r < lumpedRecords.size()) {
        lumpedRecords[r].collectionEfficiency = ce;
        lumpedRecords[r].j0 = dark.j0;
      }
      point.rhoSkin = dark.polarity == SkinLumpedRecord::kNType
                          ? point.deltaVSkin / (dark.jRec + point.jElectron)
                          : point.deltaVSkin / (dark.jRec - point.jHole);
      if (verbose) {
        const double done = 100.0 *
                            (static_cast<double>(n) * static_cast<double>(i) + static_cast<double>(k) + 1.0) /
                            (static_cast<double>(n) * n);
        std::cout << "solved skin CE at QFPsplit = " << qfpSplit << " V and Jterm = " << 1000.0 * jTerm
                  << " mA/cm2  (" << done << " %)" << std::endl;
        if (dark.epsFELA > 0.005) std::cout << "inaccuracy warning, epsFELA = " << dark.epsFELA << std::endl;
        std::cout << "rhoskin = " << point.rhoSkin << " Ohm.cm2" << std::endl;
      }
      ++r;
    }
  }
  return result;
}

ErrorClass SkinSolverClass::SimulateQECurve() {
  ErrorClass result;
  const SettingsClass& s = *settings;
  if (!(s.vocGuess > 0.0)) {
    result.AddError(
        "invalid setting '" + Text(s.vocGuess) +
        "' for Solver.Electrical.VocGuess: the skin QE-curve runs at half of it and needs a value above "
        "0 V");
    return result;
  }
  if (qeOptics == nullptr) {
    result.AddError("internal: the skin QE-curve has no QE optics");
    return result;
  }
  solver->initPhase = true;
  solver->verbose = false;
  qfpSplit = 0.5 * s.vocGuess;
  majorityDrop = 0.0;
  extraDrop = 0.0;
  result.Merge(ScaleGeneration(0.0));
  if (result.hasErrors) return result;
  result.Merge(SolveAtTerminalCurrent(0.0));
  if (result.hasErrors) return result;
  const double jBase = LastRecord().jRec;
  // Every wavelength starts from the solution of the one before.
  solver->initPhase = false;
  if (verbose) std::cout << "sweeping wavelength for QE-curve ..." << std::endl;
  ceValues.clear();
  const std::size_t count = qeWavelengths.size();
  for (std::size_t i = 0; i < count; ++i) {
    qeOptics->qeWavelength = qeWavelengths[i];
    result.Merge(qeOptics->SetOpticalProperties(*this));
    if (result.hasErrors) return result;
    result.Merge(qeOptics->SolveGeneration(*this));
    if (result.hasErrors) return result;
    qeOptics->SetGenerationOnMesh(*this, false);
    result.Merge(SolveAtTerminalCurrent(0.0));
    if (result.hasErrors) return result;
    const double jgenMono = qeOptics->jgen;
    // CE = (Jgen,mono - Jrec + Jbase) / Jgen,mono; a wavelength that generates nothing
    // collects nothing.
    const double ce = jgenMono > 0.0 ? (jgenMono - LastRecord().jRec + jBase) / jgenMono : 0.0;
    ceValues.push_back(ce);
    if (verbose) {
      std::cout << "finished " << 100.0 * static_cast<double>(i + 1) / static_cast<double>(count)
                << " %, lambda = " << qeWavelengths[i] << " nm (CE = " << 100.0 * ce << "%)" << std::endl;
    }
  }
  return result;
}

ErrorClass SkinSolverClass::UpdateCollectionEfficiency() {
  ErrorClass result;
  if (couplingMode != kSinglePointCoupling || !(totalGeneration > 0.0)) return result;
  if (solver == nullptr) {
    result.AddError("internal: solving a SkinSolver not created");
    return result;
  }
  const double jgen = totalGeneration;
  solver->initPhase = true;
  result.Merge(SolveOnce());
  if (!result.hasErrors) collectionEfficiency = (jgen - (LastRecord().jRec - jRecDark)) / jgen;
  return result;
}
