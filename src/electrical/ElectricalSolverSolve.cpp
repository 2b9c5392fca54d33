#include <petscsnes.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "core/PetscCheck.h"
#include "core/PetscOwners.h"
#include "core/WallClockTime.h"
#include "electrical/ElectricalSolverClass.h"
#include "electrical/SheetCoarseSpace.h"
#include "electrical/SolveAcceptance.h"
#include "model/BulkMeshClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr const char* kUnexpected =
    "unexpected problem detected in electrical solver; sanity check your settings and report bug";

// The line search that PETSc names "l2" (renamed "secant" in later releases).
#if PETSC_VERSION_LT(3, 24, 0)
constexpr const char* kLineSearchL2 = SNESLINESEARCHL2;
#else
constexpr const char* kLineSearchL2 = SNESLINESEARCHSECANT;
#endif

constexpr const char* kDirectSolveNote =
    "the iterative linear solver broke down on the Jacobian of this mesh (cells of very different "
    "widths, as in a unit cell of centimetres laterally over micrometre depth cells); the electrical "
    "solver continues with a direct factorisation, which is slower";

// The quasi-neutral statistics hold only over the splittings a cell can reach: a Newton step
// that moves a quasi-Fermi level by volts (an exact linear solve on a cell whose current crowds
// through a small contact) lands where the carrier densities and their narrowing have no
// solution. Every trial point of the line search is marked as such (the residual then reads a
// failed evaluation as a step too long), and from a neighbouring point the step is scaled so that
// no quasi-Fermi level moves by more than the solver's limit; its direction is kept, and steps
// near a solution are far below the limit.
PetscErrorCode CheckTrialStep(SNESLineSearch /*lineSearch*/, Vec /*x*/, Vec step, PetscBool* changed,
                              void* context) {
  ElectricalSolverClass& solver = *static_cast<ElectricalSolverClass*>(context);
  *changed = PETSC_FALSE;
  solver.mesh->lineSearchTrial = true;
  // The limit from a neighbouring point only: the initialisation phase moves far from its guess
  // by the continuation and damping of its own, and a step limit there only slows it down.
  if (solver.initPhase) return 0;
  const double limit = solver.quasiFermiStepLimit;
  PetscReal largest = 0.0;
  PetscCall(VecNorm(step, NORM_INFINITY, &largest));
  if (!(largest > limit) || !std::isfinite(largest)) return 0;
  PetscCall(VecScale(step, limit / largest));
  *changed = PETSC_TRUE;
  return 0;
}

// Switches the linear solver of `snes` to a direct factorisation: the Krylov method stays and
// converges in one step.
ErrorClass UseDirectFactorisation(SNES snes) {
  ErrorClass status;
  KSP ksp = nullptr;
  PC pc = nullptr;
  if (KELVOR_PETSC_FAILED(SNESGetKSP(snes, &ksp), status) ||
      KELVOR_PETSC_FAILED(KSPGetPC(ksp, &pc), status)) {
    return status;
  }
  // Only the type: a factorisation already in use (the direct solve of a detailed mesh) can not
  // change its ordering, and PETSc refuses to.
  static_cast<void>(KELVOR_PETSC_FAILED(PCSetType(pc, PCLU), status));
  return status;
}

// When a steady-state solve has reached its point. PETSc's tests are kept, with two more
// conditions on their verdicts:
// - The bulk rows are balances scaled by their conductances, and the conductances of a cell span
//   many orders of magnitude (a metal finger beside micrometre bulk cells): a residual below the
//   absolute tolerance still leaves the solution uncertain in the fourth digit of the figures, by
//   an amount that depends on the path the Newton steps took, and so on the preconditioner. A
//   bulk point solved from its neighbour therefore converges on its absolute residual only once
//   the step that reached it is small (1e-7 of the solution).
// - The relative tests measure the fall of the residual from the start of the solve and the
//   size of the step the line search took: from a poor start the residual can fall by 1e-12 while
//   the terminal current is still off in its fourth digit (a bulk short-circuit point started
//   from potentials collapsed to 0 V stopped 0.08 % off), and a line search that cuts its step
//   makes the step small without the point being reached. Such a verdict stands only when the
//   full Newton step (the step taken over the line search's lambda) is small (1e-7 of the
//   solution), after which Newton's method has converged to rounding. It applies to the solves
//   of operating points, not to the continuation steps on the way to the first one nor to a
//   transient step, whose rounding floor is tested apart (Solve).
// - A start whose residual is already below the absolute tolerance is not taken as the point
//   either: a guess that followed the contacts to a nearby voltage can start within it, and
//   would report the neighbour's current for the new point. A steady-state solve whose inputs
//   moved therefore takes at least one Newton step (Solve), whose size the test above then
//   judges; the same point solved again may end at once.
// At the iteration limit PETSc's verdict stands.
constexpr PetscReal kSettledStep = 1e-7;
// The fall of a transient step's residual at which a failing line search means rounding.
constexpr PetscReal kRoundingFloor = 1e-6;
// Entries of that history: more than the iterations of any one solve.
constexpr std::size_t kHistoryLength = 1024;

PetscErrorCode ConvergedAtThePoint(SNES snes, PetscInt iteration, PetscReal xnorm, PetscReal ynorm,
                                   PetscReal fnorm, SNESConvergedReason* reason, void* context) {
  PetscCall(SNESConvergedDefault(snes, iteration, xnorm, ynorm, fnorm, reason, nullptr));
  if (*reason <= 0 || iteration == 0 || context == nullptr) return 0;
  const ElectricalSolverClass& solver = *static_cast<const ElectricalSolverClass*>(context);
  PetscInt maxIterations = 0;
  PetscCall(SNESGetTolerances(snes, nullptr, nullptr, nullptr, &maxIterations, nullptr));
  if (iteration >= maxIterations) return 0;
  if (*reason == SNES_CONVERGED_FNORM_ABS) {
    if (solver.requireSettledStep && ynorm > kSettledStep * xnorm) *reason = SNES_CONVERGED_ITERATING;
    return 0;
  }
  const bool relative = *reason == SNES_CONVERGED_FNORM_RELATIVE || *reason == SNES_CONVERGED_SNORM_RELATIVE;
  const MeshClass* mesh = solver.mesh;
  if (!relative || mesh == nullptr || mesh->transient || mesh->continuationLambda != 1.0) return 0;
  SNESLineSearch lineSearch = nullptr;
  SNESLineSearchReason searched = SNES_LINESEARCH_SUCCEEDED;
  PetscReal lambda = 1.0;
  PetscCall(SNESGetLineSearch(snes, &lineSearch));
  PetscCall(SNESLineSearchGetReason(lineSearch, &searched));
  PetscReal fullStep = 0.0;
  if (searched == SNES_LINESEARCH_SUCCEEDED) {
    PetscCall(SNESLineSearchGetLambda(lineSearch, &lambda));
    fullStep = lambda > 0.0 ? ynorm / lambda : PETSC_INFINITY;
  } else {
    // At the rounding floor of the residual no step decreases it and the line search fails,
    // leaving the iterate where it was: the Newton step it was given tells whether that is the
    // point.
    Vec update = nullptr;
    PetscCall(SNESGetSolutionUpdate(snes, &update));
    PetscCall(VecNorm(update, NORM_2, &fullStep));
  }
  if (!(fullStep <= kSettledStep * xnorm)) *reason = SNES_CONVERGED_ITERATING;
  return 0;
}

// The two-level preconditioner of the 3-D quasi-neutral bulk (SheetCoarseSpace.h says why):
// one multiplicative cycle of an ILU(1) sweep, a coarse correction on the sheet unknowns of
// `interpolation`, and a second ILU(1) sweep. The coarse problem is the Galerkin product of
// each Jacobian, but its factorisation is made once for the life of the solver and reused: the
// conductances that make it stiff, those of the skins and the metal, do not change, and what
// does (the bulk's conductivities, the recombination) moves it too little to matter. On the 3-D
// example's 'standard' mesh a fresh factorisation per Newton step saved no Krylov iterations
// (25.5 against 25.6 per step, with the bulk of a line as one coarse unknown) and cost a tenth
// more time.
ErrorClass UseSheetCorrection(PC pc, Mat interpolation) {
  ErrorClass status;
  KSP smoother = nullptr;
  KSP coarse = nullptr;
  PC smootherPc = nullptr;
  PC coarsePc = nullptr;
  static_cast<void>(KELVOR_PETSC_FAILED(PCSetType(pc, PCMG), status) ||
                    KELVOR_PETSC_FAILED(PCMGSetLevels(pc, 2, nullptr), status) ||
                    KELVOR_PETSC_FAILED(PCMGSetType(pc, PC_MG_MULTIPLICATIVE), status) ||
                    KELVOR_PETSC_FAILED(PCMGSetGalerkin(pc, PC_MG_GALERKIN_BOTH), status) ||
                    KELVOR_PETSC_FAILED(PCMGSetInterpolation(pc, 1, interpolation), status) ||
                    KELVOR_PETSC_FAILED(PCMGGetSmoother(pc, 1, &smoother), status) ||
                    KELVOR_PETSC_FAILED(KSPSetType(smoother, KSPRICHARDSON), status) ||
                    KELVOR_PETSC_FAILED(
                        KSPSetTolerances(smoother, PETSC_DEFAULT, PETSC_DEFAULT, PETSC_DEFAULT, 1), status) ||
                    KELVOR_PETSC_FAILED(KSPGetPC(smoother, &smootherPc), status) ||
                    KELVOR_PETSC_FAILED(PCSetType(smootherPc, PCILU), status) ||
                    KELVOR_PETSC_FAILED(PCFactorSetLevels(smootherPc, 1), status) ||
                    KELVOR_PETSC_FAILED(PCMGGetCoarseSolve(pc, &coarse), status) ||
                    KELVOR_PETSC_FAILED(KSPSetType(coarse, KSPPREONLY), status) ||
                    KELVOR_PETSC_FAILED(KSPSetReusePreconditioner(coarse, PETSC_TRUE), status) ||
                    KELVOR_PETSC_FAILED(KSPGetPC(coarse, &coarsePc), status) ||
                    KELVOR_PETSC_FAILED(PCSetType(coarsePc, PCLU), status) ||
                    KELVOR_PETSC_FAILED(PCFactorSetMatOrderingType(coarsePc, MATORDERINGND), status));
  return status;
}

// Whether `pc` already holds the two-level preconditioner, set up by an earlier solve.
ErrorClass HasSheetCorrection(PC pc, bool& has) {
  ErrorClass status;
  has = false;
  PetscBool multigrid = PETSC_FALSE;
  PetscInt levels = 0;
  if (KELVOR_PETSC_FAILED(PetscObjectTypeCompare(reinterpret_cast<PetscObject>(pc), PCMG, &multigrid),
                          status)) {
    return status;
  }
  if (multigrid && KELVOR_PETSC_FAILED(PCMGGetLevels(pc, &levels), status)) return status;
  has = multigrid && levels == 2;
  return status;
}

// The linear solver of each Newton step, by model and dimension. A detailed mesh is a 1-D
// composite of fields, and a 1-D or 2-D bulk mesh is small: a direct factorisation (in reverse
// Cuthill-McKee order, which gives the 1-D composite its band, or in nested dissection in 2-D)
// costs about as much as a few Krylov iterations and makes every Newton step exact. In 3-D the
// factorisation grows too fast with the mesh, so the Krylov solve keeps an incomplete
// factorisation (one level of fill: a quarter fewer iterations than none, for little more
// storage; two levels can break down), with the coarse correction of the sheets when `sheetMesh`
// (a sequential 3-D bulk mesh) has any (UseSheetCorrection: about an eighth of the iterations of
// the incomplete factorisation alone). It is preconditioned from the right and stops on the true
// residual, 1e-8 of the Newton residual, so that the Newton iterates, and the figures, do not
// depend on how good the preconditioner is. Command-line options still override all of this; a
// preconditioner named there is not replaced by the two-level one first.
ErrorClass ConfigureLinearSolver(KSP ksp, bool direct, bool banded, const BulkMeshClass* sheetMesh) {
  ErrorClass status;
  PC pc = nullptr;
  if (KELVOR_PETSC_FAILED(KSPGetPC(ksp, &pc), status)) return status;
  if (direct) {
    // A 2-D grid (or a 3-D one after a breakdown) factorises with less fill in nested dissection.
    static_cast<void>(
        KELVOR_PETSC_FAILED(PCSetType(pc, PCLU), status) ||
        KELVOR_PETSC_FAILED(PCFactorSetMatOrderingType(pc, banded ? MATORDERINGRCM : MATORDERINGND), status));
    return status;
  }
  bool twoLevel = false;
  if (sheetMesh != nullptr) {
    const char* prefix = nullptr;
    PetscBool named = PETSC_FALSE;
    if (KELVOR_PETSC_FAILED(PCGetOptionsPrefix(pc, &prefix), status) ||
        KELVOR_PETSC_FAILED(PetscOptionsHasName(nullptr, prefix, "-pc_type", &named), status)) {
      return status;
    }
    if (!named) {
      status.Merge(HasSheetCorrection(pc, twoLevel));
      if (status.hasErrors) return status;
      if (!twoLevel) {
        OwnedMat interpolation;
        status.Merge(CreateSheetInterpolation(*sheetMesh, interpolation));
        if (status.hasErrors) return status;
        if (interpolation != nullptr) {
          // The preconditioner keeps its own reference.
          status.Merge(UseSheetCorrection(pc, interpolation));
          if (status.hasErrors) return status;
          twoLevel = true;
        }
      }
    }
  }
  if (!twoLevel && (KELVOR_PETSC_FAILED(PCSetType(pc, PCILU), status) ||
                    KELVOR_PETSC_FAILED(PCFactorSetLevels(pc, 1), status))) {
    return status;
  }
  static_cast<void>(
      KELVOR_PETSC_FAILED(KSPSetPCSide(ksp, PC_RIGHT), status) ||
      KELVOR_PETSC_FAILED(KSPSetNormType(ksp, KSP_NORM_UNPRECONDITIONED), status) ||
      KELVOR_PETSC_FAILED(KSPSetTolerances(ksp, 1e-8, PETSC_DEFAULT, PETSC_DEFAULT, PETSC_DEFAULT), status));
  return status;
}

// One SNESSolve from the present solution. PETSc's own error report is kept off the console
// while it runs (the capture of KELVOR_PETSC_FAILED): a callback's failure is described by the
// mesh's status, which is returned; any other failure by PETSc's message.
//
// The Krylov solve under PETSc's incomplete factorisation breaks down on a Jacobian whose
// couplings span ten orders of magnitude (lateral cells of centimetres beside depth cells of a
// micrometre), and PETSc takes the unfinished linear solution as a Newton step, which can throw the
// quasi-Fermi levels hundreds of volts out and end in a failed carrier statistics. A solve in which
// a linear solve failed is therefore run again from its own start with a direct factorisation,
// which `directSolve` then keeps for the solver's later solves.
ErrorClass RunSolve(SNES snes, Vec solution, MeshClass& mesh, bool& directSolve) {
  ErrorClass status;
  OwnedVec start;  // the point the solve starts from, for a second run
  if (!directSolve && (KELVOR_PETSC_FAILED(VecDuplicate(solution, start.Out()), status) ||
                       KELVOR_PETSC_FAILED(VecCopy(solution, start), status))) {
    return status;
  }
  ErrorClass solved;  // PETSc's verdict on the run that counts
  mesh.lineSearchTrial = false;
  static_cast<void>(KELVOR_PETSC_FAILED(SNESSolve(snes, nullptr, solution), solved));
  mesh.lineSearchTrial = false;
  PetscInt linearFailures = 0;
  if (!directSolve && KELVOR_PETSC_FAILED(SNESGetLinearSolveFailures(snes, &linearFailures), status)) {
    return status;
  }
  const bool switched = !directSolve && linearFailures > 0;
  if (switched) {
    directSolve = true;
    status.Merge(UseDirectFactorisation(snes));
    if (status.hasErrors || KELVOR_PETSC_FAILED(VecCopy(start, solution), status)) return status;
    status.AddWarning(kDirectSolveNote);
    // The first run's failures, and its callback errors, belong to the steps that the broken
    // linear solve gave.
    solved = ErrorClass();
    mesh.status.Reset();
    static_cast<void>(KELVOR_PETSC_FAILED(SNESSolve(snes, nullptr, solution), solved));
    mesh.lineSearchTrial = false;
  }
  status.Merge(solved);
  if (start != nullptr) {
    static_cast<void>(PetscCallFailed(
        "VecDestroy", [&start]() { return start.Reset(); }, status));
  }
  if (mesh.status.hasErrors) {
    ErrorClass failed;
    if (switched) failed.AddWarning(kDirectSolveNote);
    failed.Merge(mesh.status);
    return failed;
  }
  return status;
}

// A damped Newton run that starts far from the solution (the initialisation phase) can stop on the
// relative tolerance while its residual is still far above the absolute one. At short circuit
// that leaves several mA/cm2 in the terminal current, and the power balance, weighted by the small
// potentials there, does not see it. Such a point is polished by undamped Newton steps from where
// the run stopped; the polished point is kept only when the run did not diverge and its residual
// fell, otherwise the point is restored as it was.
ErrorClass PolishRelativeConvergence(SNES snes, Vec solution, MeshClass& mesh, SNESLineSearch lineSearch,
                                     PetscReal absoluteTolerance, bool& directSolve) {
  ErrorClass status;
  SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
  if (KELVOR_PETSC_FAILED(SNESGetConvergedReason(snes, &reason), status)) return status;
  if (reason != SNES_CONVERGED_FNORM_RELATIVE) return status;
  Vec residual = nullptr;
  PetscReal before = 0.0;
  if (KELVOR_PETSC_FAILED(SNESGetFunction(snes, &residual, nullptr, nullptr), status) ||
      KELVOR_PETSC_FAILED(VecNorm(residual, NORM_2, &before), status)) {
    return status;
  }
  if (!(before > 10.0 * absoluteTolerance)) return status;
  OwnedVec kept;  // the point as the damped run left it
  if (KELVOR_PETSC_FAILED(VecDuplicate(solution, kept.Out()), status) ||
      KELVOR_PETSC_FAILED(VecCopy(solution, kept), status) ||
      KELVOR_PETSC_FAILED(SNESLineSearchSetDamping(lineSearch, 1.0), status)) {
    return status;
  }
  const ErrorClass polished = RunSolve(snes, solution, mesh, directSolve);
  PetscReal after = 0.0;
  bool improved = !polished.hasErrors;
  if (improved) {
    if (KELVOR_PETSC_FAILED(SNESGetConvergedReason(snes, &reason), status) ||
        KELVOR_PETSC_FAILED(SNESGetFunction(snes, &residual, nullptr, nullptr), status) ||
        KELVOR_PETSC_FAILED(VecNorm(residual, NORM_2, &after), status)) {
      return status;
    }
    improved = reason > 0 && after < before;
  }
  if (!improved) {
    // Back to the point as the damped run left it; its own acceptance test decides.
    mesh.status = ErrorClass();
    if (KELVOR_PETSC_FAILED(VecCopy(kept, solution), status)) return status;
  }
  static_cast<void>(PetscCallFailed(
      "VecDestroy", [&kept]() { return kept.Reset(); }, status));
  return status;
}

// The per-node generation in one number, each node weighted by its index: a generation moved
// between nodes at the same total (as by photon recycling) changes it.
double GenerationProfile(const MeshClass& mesh) {
  const double* g = mesh.generation.Data();
  double profile = 0.0;
  for (std::size_t i = 0; g != nullptr && i < mesh.generation.Size(); ++i) {
    profile += g[i] * static_cast<double>(i + 1);
  }
  return profile;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

ErrorClass ElectricalSolverClass::SolveCarrierTransport() {
  ErrorClass status;
  startTime = GetWallClockTime();
  mesh->solveStartTime = startTime;
  if (verbose) std::cout << "solving carrier transport ..." << std::endl;

  bool solveHere = true;
  const double neighbourVintern = solvedVintern;
  // Known again only once this point is solved.
  const SolvedInputs before = solvedInputs;
  solvedInputs.known = false;
  if (mesh->transient) {
    status.Merge(ScaleGuessToVoltage());
    solvedVintern = mesh->vintern;
  } else if (mesh->ionTransport) {
    if (mesh->vintern == 0.0 && mesh->totalGeneration == 0.0 && mesh->trapDynamics) {
      status.AddError(
          "currently the combination of ion transport, general SRH and intrinsic conditions is not supported "
          "due "
          "to convergence problems");
      return status;
    }
    // The ion search solves the point itself.
    status.Merge(FindSteadyStateIons());
    solveHere = false;
  } else if (initPhase) {
    status.Merge(Recreate());
    if (status.hasErrors) return status;
    solvedVintern = mesh->vintern;
    status.Merge(SetInitialGuess());
  } else {
    // The neighbour as it was solved, for a second start when the first does not converge.
    if (KELVOR_PETSC_FAILED(VecDuplicate(solution, neighbour.Out()), status) ||
        KELVOR_PETSC_FAILED(VecCopy(solution, neighbour), status)) {
      return status;
    }
    SolvedInputs now;
    status.Merge(InputsNow(now));
    if (status.hasErrors) return status;
    samePointAsSolved = before.known && before.vintern == neighbourVintern && before.vintern == now.vintern &&
                        before.totalGeneration == now.totalGeneration &&
                        before.generationProfile == now.generationProfile &&
                        before.majorityDrop == now.majorityDrop && before.solutionNorm == now.solutionNorm;
    status.Merge(ScaleGuessToVoltage());
    solvedVintern = mesh->vintern;
  }
  if (status.hasErrors) {
    samePointAsSolved = false;
    return status;
  }

  if (solveHere) {
    const bool fromNeighbour = !mesh->transient && !mesh->ionTransport && !initPhase;
    ErrorClass solved = Solve();
    if (solved.hasErrors && fromNeighbour && neighbour != nullptr) {
      // The other start from the same neighbour (MoveGuessToVoltage): where a series resistance
      // holds most of the cell near its own splitting (current crowding at a small contact, far
      // forward bias) the levels of the neighbour are the better start, and where a step up
      // moves a dark cell's levels with it, the contacts'.
      ErrorClass other;
      if (!KELVOR_PETSC_FAILED(VecCopy(neighbour, solution), other)) {
        solvedVintern = neighbourVintern;
        other.Merge(MoveGuessToVoltage(!GuessMovesWithContacts()));
        solvedVintern = mesh->vintern;
        if (!other.hasErrors) other.Merge(Solve());
      }
      if (!other.hasErrors) solved = other;
    }
    if (neighbour != nullptr) {
      static_cast<void>(PetscCallFailed(
          "VecDestroy", [this]() { return neighbour.Reset(); }, status));
    }
    if (solved.hasErrors && fromNeighbour) {
      // A start from the neighbouring point that does not converge is no verdict on the point
      // (a large voltage step under light): it is solved again from the guess built from the
      // physics, as the first point of a curve is. Both attempts are reported if that fails too.
      initPhase = true;
      ErrorClass again = Recreate();
      if (!again.hasErrors) {
        solvedVintern = mesh->vintern;
        again.Merge(SetInitialGuess());
      }
      if (!again.hasErrors) again.Merge(Solve());
      initPhase = false;
      if (again.hasErrors) {
        solved.Merge(again);
      } else {
        solved = again;
      }
    }
    samePointAsSolved = false;
    if (solved.hasErrors && initPhase && !mesh->transient && !mesh->ionTransport &&
        mesh->meshKind == MeshClass::kBulkCell && mesh->electricalModel == MeshClass::kQuasiNeutralModel &&
        mesh->vintern > 0.0) {
      // The guess of a first point splits the levels by the whole voltage through the wafer;
      // where the bulk's recombination cannot hold that splitting by orders of magnitude (a
      // lifetime of nanoseconds under a VocGuess of a good cell), Newton stalls far from the
      // solution. The point is reached from a lower voltage instead.
      ErrorClass climbed = ClimbToVoltage();
      if (!climbed.hasErrors) solved = climbed;
    }
    status.Merge(solved);
    if (status.hasErrors) return status;
    if (fromNeighbour || initPhase) {
      status.Merge(InputsNow(solvedInputs));
      if (status.hasErrors) return status;
    }
  }

  if (verbose) {
    endTime = GetWallClockTime();
    std::cout << "solving carrier transport finished"
              << " (" << (endTime - startTime) << " s)" << std::endl;
  }
  return status;
}

ErrorClass ElectricalSolverClass::InputsNow(SolvedInputs& inputs) const {
  ErrorClass status;
  PetscReal norm = 0.0;
  if (KELVOR_PETSC_FAILED(VecNorm(solution, NORM_2, &norm), status)) return status;
  inputs = SolvedInputs{
      true, mesh->vintern, mesh->totalGeneration, GenerationProfile(*mesh), mesh->majorityDrop, norm};
  return status;
}

ErrorClass ElectricalSolverClass::ClimbToVoltage() {
  // Steps of the climb stay within those the sweeps take between neighbouring points.
  constexpr double kClimbStep = 0.03;  // V
  constexpr int kLowerStarts = 4;      // a half, a quarter, an eighth and a sixteenth
  ErrorClass status;
  const double target = mesh->vintern;
  const bool firstPoint = initPhase;
  bool started = false;
  double lower = target;
  for (int attempt = 0; attempt < kLowerStarts && !started; ++attempt) {
    lower *= 0.5;
    mesh->vintern = lower;
    initPhase = true;
    status = Recreate();
    if (!status.hasErrors) {
      solvedVintern = lower;
      status.Merge(SetInitialGuess());
    }
    if (!status.hasErrors) status.Merge(Solve());
    started = !status.hasErrors;
  }
  initPhase = false;
  while (started && !status.hasErrors && solvedVintern < target) {
    mesh->vintern = std::min(target, solvedVintern + kClimbStep);
    status.Merge(ScaleGuessToVoltage());
    solvedVintern = mesh->vintern;
    if (!status.hasErrors) status.Merge(Solve());
  }
  mesh->vintern = target;
  initPhase = firstPoint;
  return status;
}

ErrorClass ElectricalSolverClass::Solve() {
  ErrorClass status;
  if (!created || snes == nullptr) {
    status.AddError("internal: solving with an electrical solver that is not created");
    return status;
  }
  // The status carries the errors of the callbacks of this solve only: errors left from an
  // earlier failed point would otherwise end every later solve at once.
  mesh->status.Reset();
  const bool detailed = mesh->meshKind != MeshClass::kBulkCell;
  const bool robust = mesh->settings == nullptr || mesh->settings->robustMode;
  PetscInt iterationLimit = 0;
  try {
    mesh->rampIonCharge = !ionsSettled;
    if (KELVOR_PETSC_FAILED(SNESSetMaxNonlinearStepFailures(snes, 3), status) ||
        KELVOR_PETSC_FAILED(SNESSetMaxLinearSolveFailures(snes, 3), status)) {
      return status;
    }

    // Solver types.
    if (KELVOR_PETSC_FAILED(SNESSetType(snes, SNESNEWTONLS), status) ||
        KELVOR_PETSC_FAILED(SNESGetLineSearch(snes, &lineSearch), status) ||
        KELVOR_PETSC_FAILED(SNESGetKSP(snes, &ksp), status)) {
      return status;
    }
    if (!mesh->transient) {
      const char* lineSearchType = SNESLINESEARCHBT;
      const bool coupledSkins = mesh->settings != nullptr && mesh->settings->multiscaleSkin;
      if (mesh->contacted && !detailed && coupledSkins) lineSearchType = kLineSearchL2;
      if (mesh->contacted && robust && parallelMesh) lineSearchType = SNESLINESEARCHBT;
      if (KELVOR_PETSC_FAILED(SNESLineSearchSetType(lineSearch, lineSearchType), status) ||
          KELVOR_PETSC_FAILED(KSPSetType(ksp, KSPBCGS), status)) {
        return status;
      }
    }

    // The trial check of the quasi-neutral bulk (CheckTrialStep).
    const bool quasiNeutralBulk = !detailed && mesh->electricalModel == MeshClass::kQuasiNeutralModel;
    if (KELVOR_PETSC_FAILED(
            SNESLineSearchSetPreCheck(lineSearch, quasiNeutralBulk ? CheckTrialStep : nullptr, this),
            status)) {
      return status;
    }

    requireSettledStep = !detailed && !mesh->transient && !initPhase;
    if (KELVOR_PETSC_FAILED(SNESSetConvergenceTest(snes, ConvergedAtThePoint, this, nullptr), status)) {
      return status;
    }
    if (!mesh->transient) {
      const bool banded = detailed || mesh->dimension == 1;
      const bool small = banded || mesh->dimension == 2;
      // The sheet correction needs the whole grid on this process.
      PetscMPIInt processes = 1;
      if (MPI_Comm_size(communicator, &processes) != MPI_SUCCESS) {
        AddPetscError(status, "MPI_Comm_size",
                      "the size of the electrical solver's communicator is not known");
        return status;
      }
      const BulkMeshClass* sheetMesh = (!detailed && mesh->dimension == 3 && processes == 1)
                                           ? dynamic_cast<const BulkMeshClass*>(mesh)
                                           : nullptr;
      status.Merge(ConfigureLinearSolver(ksp, small || directLinearSolve, banded, sheetMesh));
      if (status.hasErrors) return status;
    }

    // At least one Newton step at every steady-state point that moved (ConvergedAtThePoint); a
    // transient step whose inputs barely changed may end at its start.
    const bool forceStep = !mesh->transient && !samePointAsSolved;
    samePointAsSolved = false;
    if (KELVOR_PETSC_FAILED(SNESSetForceIteration(snes, forceStep ? PETSC_TRUE : PETSC_FALSE), status)) {
      return status;
    }
    // Options of the command line, and the monitors only when asked for.
    if (KELVOR_PETSC_FAILED(SNESSetFromOptions(snes), status)) return status;
    PetscBool monitorOption = PETSC_FALSE;
    if (KELVOR_PETSC_FAILED(PetscOptionsHasName(nullptr, nullptr, "-snes_monitor", &monitorOption), status)) {
      return status;
    }
    if (!verbose && !monitorOption && KELVOR_PETSC_FAILED(SNESMonitorCancel(snes), status)) return status;

    // Tolerances.
    PetscReal atol = 0.0, rtol = 0.0, stol = 0.0;
    PetscInt maxIterations = 0, maxFunctionEvaluations = 0;
    if (KELVOR_PETSC_FAILED(
            SNESGetTolerances(snes, &atol, &rtol, &stol, &maxIterations, &maxFunctionEvaluations), status)) {
      return status;
    }
    const PetscReal absoluteTolerance = mesh->transient ? 1e-20 : detailed ? 1e-13 : 3e-9;
    iterationLimit = initPhase ? (robust ? 200 : 50) : (robust ? 150 : 17);
    auto tolerancesFailed = [&](PetscInt iterations) {
      return KELVOR_PETSC_FAILED(
          SNESSetTolerances(snes, absoluteTolerance, 1e-12, 1e-13, iterations, maxFunctionEvaluations),
          status);
    };
    if (tolerancesFailed(iterationLimit)) return status;
    // A transient step keeps its residual history for the test of the rounding floor below, in
    // arrays of the solver: PETSc's own would be allocated anew at every call.
    if (mesh->transient) {
      if (residualHistory_.empty()) {
        residualHistory_.assign(kHistoryLength, 0.0);
        linearIterationHistory_.assign(kHistoryLength, 0);
      }
      if (KELVOR_PETSC_FAILED(
              SNESSetConvergenceHistory(snes, residualHistory_.data(), linearIterationHistory_.data(),
                                        static_cast<PetscInt>(kHistoryLength), PETSC_TRUE),
              status)) {
        return status;
      }
    }

    // Damping and continuation.
    mesh->continuationLambda = 1.0;
    if (lineSearch == nullptr && KELVOR_PETSC_FAILED(SNESGetLineSearch(snes, &lineSearch), status)) {
      return status;
    }
    if (initPhase) {
      double damping = detailed ? (robust ? 0.35 : 0.65) : (robust ? 0.55 : 0.9);
      if (!detailed && (parallelMesh || mesh->electricalModel == MeshClass::kOhmicModel)) damping = 1.0;
      if (KELVOR_PETSC_FAILED(SNESLineSearchSetDamping(lineSearch, damping), status)) return status;
      if (mesh->continuation) {
        const int steps = mesh->continuationSteps;
        mesh->continuationStep = 0;
        mesh->continuationLambda = 0.0;
        status.Merge(RunSolve(snes, solution, *mesh, directLinearSolve));
        if (status.hasErrors) return status;
        if (tolerancesFailed(mesh->continuationIterations)) return status;
        if (detailed) {
          if (KELVOR_PETSC_FAILED(SNESLineSearchSetDamping(lineSearch, 0.8), status)) return status;
          if (!mesh->ionTransport &&
              KELVOR_PETSC_FAILED(SNESLineSearchSetType(lineSearch, SNESLINESEARCHBASIC), status)) {
            return status;
          }
        } else if (KELVOR_PETSC_FAILED(SNESLineSearchSetDamping(lineSearch, 0.55), status)) {
          return status;
        }
        for (int step = 1; step < steps; ++step) {
          mesh->continuationStep = step;
          mesh->continuationLambda = static_cast<double>(step) / static_cast<double>(steps - 1);
          status.Merge(RunSolve(snes, solution, *mesh, directLinearSolve));
          if (status.hasErrors) return status;
        }
        mesh->continuationLambda = 1.0;
        if (tolerancesFailed(iterationLimit)) return status;
        status.Merge(RunSolve(snes, solution, *mesh, directLinearSolve));
        if (status.hasErrors) return status;
      } else {
        status.Merge(RunSolve(snes, solution, *mesh, directLinearSolve));
        if (status.hasErrors) return status;
      }
      if (!mesh->transient) {
        status.Merge(PolishRelativeConvergence(snes, solution, *mesh, lineSearch, absoluteTolerance,
                                               directLinearSolve));
        if (status.hasErrors) return status;
      }
    } else {
      double damping = 1.0;
      if (mesh->transient) {
        damping = (robust && mesh->currentControlled) ? 0.55 : 1.0;
        if (mesh->reducedDamping) damping = 0.55;
      }
      if (KELVOR_PETSC_FAILED(SNESLineSearchSetDamping(lineSearch, damping), status)) return status;
      status.Merge(RunSolve(snes, solution, *mesh, directLinearSolve));
      if (status.hasErrors) return status;
    }

    // Power balance.
    if (!mesh->poissonOnly) {
      status.Merge(detailed ? PowerBalanceDetailed(false) : PowerBalanceBulk());
      if (status.hasErrors) return status;
    }
  } catch (const std::bad_alloc&) {
    ErrorClass exhausted;
    exhausted.AddError(kOutOfMemory);
    return exhausted;
  } catch (const std::exception&) {
    ErrorClass unexpected;
    unexpected.AddError(kUnexpected);
    return unexpected;
  }

  // Convergence.
  SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
  PetscInt iterations = 0;
  if (KELVOR_PETSC_FAILED(SNESGetConvergedReason(snes, &reason), status) ||
      KELVOR_PETSC_FAILED(SNESGetIterationNumber(snes, &iterations), status)) {
    return status;
  }
  poissonDiverged = false;
  const bool diverged = reason < 0;
  if (mesh->poissonOnly) {
    poissonDiverged = diverged;
    return status;
  }
  if (mesh->transient) {
    // The absolute tolerance of a transient step is far below what rounding lets its residual
    // reach, and the relative one is measured from the step's first residual, which is small
    // when the inputs barely change: a step whose residual has fallen by a factor of a million
    // and whose line search then finds no further decrease has reached its rounding floor, and
    // has converged.
    bool roundingFloor = false;
    if (reason == SNES_DIVERGED_LINE_SEARCH) {
      PetscReal* norms = nullptr;
      PetscInt count = 0;
      if (KELVOR_PETSC_FAILED(SNESGetConvergenceHistory(snes, &norms, nullptr, &count), status))
        return status;
      roundingFloor = norms != nullptr && count >= 2 && norms[count - 1] <= kRoundingFloor * norms[0];
    }
    const bool unconverged = diverged && !roundingFloor;
    transientStepFailed = unconverged && iterations < iterationLimit;
    // A step that used up its iterations is left to the transient driver, but not silently.
    if (unconverged && !transientStepFailed) {
      status.AddWarning(
          "electrical solver reached its iteration limit in a transient step without converging "
          "(relative power-balance error " +
          Number(balanceError) + ")");
    }
    return status;
  }
  SolveOutcome outcome;
  outcome.reason = static_cast<int>(reason);
  outcome.initPhase = initPhase;
  outcome.balanceError = balanceError;
  status.Merge(AcceptSteadyStateSolve(outcome));
  return status;
}
