// Solving a created skin: one detailed solve with its accuracy retry and warnings, the search of
// the majority drop for a terminal current, and one coupling point with its collection
// efficiency.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>

#include "core/PetscCheck.h"
#include "core/SolveSettings.h"
#include "settings/SettingsClass.h"
#include "skin/SkinSolverClass.h"

namespace {

// Relative power-balance errors above which a solve is retried from a fresh guess and reported
// as moderately, or very, inaccurate.
constexpr double kModerateInaccuracy = 0.005;
constexpr double kHighInaccuracy = 0.05;

// The errors of a failed first attempt go; its warnings stay.
ErrorClass WarningsOnly(const ErrorClass& status) {
  ErrorClass kept;
  for (const std::string& warning : status.warnings) kept.AddWarning(warning);
  return kept;
}

std::string Fixed6(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << value;
  return text.str();
}

}  // namespace

ErrorClass SkinSolverClass::RunSolver() { return solver->SolveCarrierTransport(); }

void SkinSolverClass::NextStartFromSetting() {
  solver->initPhase = settings == nullptr || !settings->initPrevious;
}

ErrorClass SkinSolverClass::SolveOnce() {
  ErrorClass result;
  if (solver == nullptr) {
    result.AddError("internal: solving a SkinSolver not created");
    return result;
  }
  // The boundary of the solve; the base's majority drop is the mesh's boundary value, this
  // object's `majorityDrop` the skin's variable.
  const auto setBoundary = [this]() {
    cellArea = 1.0;
    vintern = qfpSplit;
    MeshClass::majorityDrop = majorityDrop + extraDrop;
    jtermImposed = jTerm;
  };
  setBoundary();
  result.Merge(RunSolver());
  if ((result.hasErrors || solver->balanceError > kModerateInaccuracy) && !solver->initPhase) {
    // A start from the previous solution that fails or lands inaccurately is tried once more
    // from the guess built from the physics.
    result = WarningsOnly(result);
    solver->initPhase = true;
    setBoundary();
    result.Merge(RunSolver());
  }
  if (result.hasErrors) return result;
  jTerm = solver->terminalCurrent;

  const double eps = solver->balanceError;
  const std::string where = "solution inaccuracy of Skin(" + std::to_string(skinIndex) +
                            ") detected at QFPsplit = " + Fixed6(qfpSplit);
  if (eps > kHighInaccuracy) {
    result.AddWarning("very high " + where + " V; sanity check settings, try finer mesh or report bug");
  } else if (eps > kModerateInaccuracy) {
    result.AddWarning("moderate " + where + " V; try finer mesh");
  }
  NextStartFromSetting();
  return result;
}

double SkinSolverClass::SkinTerminalCurrentResidual(double x, void* skin, ErrorClass& status) {
  SkinSolverClass& self = *static_cast<SkinSolverClass*>(skin);
  self.majorityDrop = x;
  // Only the warnings of the newest evaluation survive the search.
  status.ClearWarnings();
  status.Merge(self.SolveOnce());
  if (self.solver != nullptr) self.NextStartFromSetting();
  return self.jTerm;
}

ErrorClass SkinSolverClass::SolveAtTerminalCurrent(double target) {
  ErrorClass result;
  if (solver == nullptr) {
    result.AddError("internal: solving a SkinSolver not created");
    return result;
  }
  // The drop is searched within [-QFPsplit, 2 - QFPsplit] with steps of QFPsplit / 50: a
  // splitting that is not positive leaves no interval to search.
  if (!(qfpSplit > 0.0)) {
    result.AddError("internal: a skin's terminal-current search needs a positive QFPsplit, not " +
                    std::to_string(qfpSplit));
    return result;
  }
  SolveSettings search;
  search.step = 9e-6;
  search.absoluteStep = true;
  search.splineAllPoints = true;
  search.funTolerance = 1e-10;
  search.xTolerance = 1e-10;
  search.maxIterations = 100;
  search.stepGrowth = 2.0;
  search.maxStep = qfpSplit / 50.0;
  search.inverseSpline = true;
  search.verbose = false;
  double drop = majorityDrop;
  if (solver->initPhase) drop = jTerm > 0.0 ? 1e-5 : -1e-5;
  jTerm = target;
  currentControlled = false;
  result.Merge(
      search.SingleSolve(SkinTerminalCurrentResidual, drop, target, -qfpSplit, 2.0 - qfpSplit, this));
  return result;
}

void SkinSolverClass::SaveGeneration() {
  savedGeneration.assign(static_cast<std::size_t>(nx), 0.0);
  if (generation.Empty()) return;
  for (int i = 0; i < nx; ++i) savedGeneration[static_cast<std::size_t>(i)] = generation[0][0][i];
}

void SkinSolverClass::RestoreGeneration(double total) {
  if (!generation.Empty()) {
    for (int i = 0; i < nx && static_cast<std::size_t>(i) < savedGeneration.size(); ++i)
      generation[0][0][i] = savedGeneration[static_cast<std::size_t>(i)];
  }
  totalGeneration = total;
}

ErrorClass SkinSolverClass::KeepSolution(OwnedVec& into, double& keptVintern) {
  ErrorClass result;
  if (into == nullptr && KELVOR_PETSC_FAILED(VecDuplicate(solver->solution, into.Out()), result))
    return result;
  if (KELVOR_PETSC_FAILED(VecCopy(solver->solution, into), result)) return result;
  keptVintern = solver->solvedVintern;
  return result;
}

ErrorClass SkinSolverClass::StartFrom(const OwnedVec& kept, double keptVintern) {
  ErrorClass result;
  if (KELVOR_PETSC_FAILED(VecCopy(kept, solver->solution), result)) return result;
  solver->solvedVintern = keptVintern;
  return result;
}

ErrorClass SkinSolverClass::SolveCouplingPoint() {
  ErrorClass result;
  result.Merge(SolveOnce());
  if (result.hasErrors) return result;
  const SkinLumpedRecord lit = LastRecord();
  couplingRecord = lit;
  rhoContact = std::max(1e-30, lit.rhoContact);
  // G = J / dV; at a vanishing drop the quotient is not defined and the skin resistivity that
  // the balance keeps (that of the last point where it was) stands in for it.
  if (lit.deltaVSkin != 0.0) {
    conductance = lit.jTerm / lit.deltaVSkin;
  } else if (lit.rhoSkin != 0.0) {
    conductance = 1.0 / lit.rhoSkin;
  }
  jElectron = lit.jElectron;
  jHole = lit.jHole;
  jRecDark = lit.jRec;
  rSheetElectron = lit.rSheetElectron;
  rSheetHole = lit.rSheetHole;
  j0 = lit.j0;
  deltaVSkin = lit.deltaVSkin;
  deltaVContact = lit.deltaVContact;
  collectionEfficiency = 1.0;

  if (totalGeneration > 0.0) {
    jRecDark = lit.jRec;
    jGen = totalGeneration;
    SaveGeneration();
    static_cast<void>(ScaleGeneration(0.0));
    // The solves without generation form a chain of their own, as the settings ask: each starts
    // from the previous one (the first from the solution under generation at this boundary), and
    // the next solve under generation from this one's. At a low splitting the generation sets
    // the skin's carriers, and a start from the solution under it can fail where the previous
    // point without it is close. A start that fails or lands inaccurately is solved again from
    // the guess built from the physics (SolveOnce).
    const bool chained = settings != nullptr && settings->initPrevious && solver->solution != nullptr;
    if (chained) {
      result.Merge(KeepSolution(litStart, litStartVintern));
      if (!result.hasErrors && darkStart != nullptr) result.Merge(StartFrom(darkStart, darkStartVintern));
      if (result.hasErrors) {
        RestoreGeneration(jGen);
        return result;
      }
    }
    NextStartFromSetting();
    result.Merge(SolveOnce());
    if (chained && !result.hasErrors) {
      result.Merge(KeepSolution(darkStart, darkStartVintern));
      if (!result.hasErrors) result.Merge(StartFrom(litStart, litStartVintern));
    }
    if (result.hasErrors) {
      RestoreGeneration(jGen);
      return result;
    }
    const SkinLumpedRecord dark = LastRecord();
    // CE = (Jgen - (Jrec,light - Jrec,dark)) / Jgen: what the generation adds to the
    // recombination is what the skin does not collect.
    collectionEfficiency = (jGen - (jRecDark - dark.jRec)) / jGen;
    jRecDark = dark.jRec;
    j0 = dark.j0;
    RestoreGeneration(jGen);
    if (collectionEfficiency > 1.01 || collectionEfficiency < -0.01) {
      result.AddError("internal: non-sensible collection efficiency during full coupling, please report bug");
      return result;
    }
  }
  collectionEfficiency = std::min(1.0, std::max(0.0, collectionEfficiency));
  return result;
}
