#include <petscsnes.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "core/NotAvailableYet.h"
#include "core/WallClockTime.h"
#include "electrical/ElectricalSolverClass.h"
#include "model/MeshClass.h"
#include "settings/SettingsClass.h"

namespace {

constexpr const char* kPetscError = "Petsc error";
constexpr const char* kUnexpected =
    "unexpected problem detected in electrical solver; sanity check your settings and report bug";
constexpr const char* kNotConvergedInit =
    "electrical solver didn't converge (during initializiation); sanity check your settings or report bug";
constexpr const char* kNotConvergedLater =
    "electrical solver didn't converge (with pre-initialization); sanity check your settings or report bug";

// The line search that PETSc names "l2" (renamed "secant" in later releases).
#if PETSC_VERSION_LT(3, 24, 0)
constexpr const char* kLineSearchL2 = SNESLINESEARCHL2;
#else
constexpr const char* kLineSearchL2 = SNESLINESEARCHSECANT;
#endif

bool Failed(PetscErrorCode code, ErrorClass& status) {
  if (code == 0) return false;
  status.AddError(kPetscError);
  return true;
}

// One SNESSolve from the present solution. PETSc's own error report is kept off the console
// while it runs: a callback's failure is described by the mesh's status, which is returned.
ErrorClass RunSolve(SNES snes, Vec solution, MeshClass& mesh) {
  ErrorClass status;
  PetscPushErrorHandler(PetscReturnErrorHandler, nullptr);
  const PetscErrorCode code = SNESSolve(snes, nullptr, solution);
  PetscPopErrorHandler();
  if (mesh.status.hasErrors) return mesh.status;
  if (code != 0) status.AddError(kPetscError);
  return status;
}

// A damped Newton run that starts far from the solution (the initialisation phase) can stop on the
// relative tolerance while its residual is still far above the absolute one. At short circuit
// that leaves several mA/cm2 in the terminal current, and the power balance, weighted by the small
// potentials there, does not see it. Such a point is polished by undamped Newton steps from where
// the run stopped; the polished point is kept only when the run did not diverge and its residual
// fell, otherwise the point is restored as it was.
ErrorClass PolishRelativeConvergence(SNES snes, Vec solution, MeshClass& mesh, SNESLineSearch lineSearch,
                                     PetscReal absoluteTolerance) {
  ErrorClass status;
  SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
  if (Failed(SNESGetConvergedReason(snes, &reason), status)) return status;
  if (reason != SNES_CONVERGED_FNORM_RELATIVE) return status;
  Vec residual = nullptr;
  PetscReal before = 0.0;
  if (Failed(SNESGetFunction(snes, &residual, nullptr, nullptr), status) ||
      Failed(VecNorm(residual, NORM_2, &before), status)) {
    return status;
  }
  if (!(before > 10.0 * absoluteTolerance)) return status;
  Vec kept = nullptr;
  if (Failed(VecDuplicate(solution, &kept), status)) return status;
  if (Failed(VecCopy(solution, kept), status) || Failed(SNESLineSearchSetDamping(lineSearch, 1.0), status)) {
    VecDestroy(&kept);
    return status;
  }
  const ErrorClass polished = RunSolve(snes, solution, mesh);
  PetscReal after = 0.0;
  bool improved = !polished.hasErrors;
  if (improved) {
    if (Failed(SNESGetConvergedReason(snes, &reason), status) ||
        Failed(SNESGetFunction(snes, &residual, nullptr, nullptr), status) ||
        Failed(VecNorm(residual, NORM_2, &after), status)) {
      VecDestroy(&kept);
      return status;
    }
    improved = reason > 0 && after < before;
  }
  if (!improved) {
    // Back to the point as the damped run left it; its own acceptance test decides.
    mesh.status = ErrorClass();
    if (Failed(VecCopy(kept, solution), status)) {
      VecDestroy(&kept);
      return status;
    }
  }
  if (Failed(VecDestroy(&kept), status)) return status;
  return status;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

ErrorClass ElectricalSolverClass::FindSteadyStateIons() {
  return NotAvailableYet("ElectricalSolverClass::FindSteadyStateIons");
}

ErrorClass ElectricalSolverClass::SolveCarrierTransport() {
  ErrorClass status;
  startTime = GetWallClockTime();
  mesh->solveStartTime = startTime;
  if (verbose) std::cout << "solving carrier transport ..." << std::endl;

  bool solveHere = true;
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
    status.Merge(ScaleGuessToVoltage());
    solvedVintern = mesh->vintern;
  }
  if (status.hasErrors) return status;

  if (solveHere) {
    status.Merge(Solve());
    if (status.hasErrors) return status;
  }

  if (verbose) {
    endTime = GetWallClockTime();
    std::cout << "solving carrier transport finished"
              << " (" << (endTime - startTime) << " s)" << std::endl;
  }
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
    if (Failed(SNESSetMaxNonlinearStepFailures(snes, 3), status) ||
        Failed(SNESSetMaxLinearSolveFailures(snes, 3), status)) {
      return status;
    }

    // Solver types.
    if (Failed(SNESSetType(snes, SNESNEWTONLS), status) ||
        Failed(SNESGetLineSearch(snes, &lineSearch), status) || Failed(SNESGetKSP(snes, &ksp), status)) {
      return status;
    }
    if (!mesh->transient) {
      const char* lineSearchType = SNESLINESEARCHBT;
      const bool coupledSkins = mesh->settings != nullptr && mesh->settings->multiscaleSkin;
      if (mesh->contacted && !detailed && coupledSkins) lineSearchType = kLineSearchL2;
      if (mesh->contacted && robust && parallelMesh) lineSearchType = SNESLINESEARCHBT;
      if (Failed(SNESLineSearchSetType(lineSearch, lineSearchType), status) ||
          Failed(KSPSetType(ksp, KSPBCGS), status)) {
        return status;
      }
    }

    // Options of the command line, and the monitors only when asked for.
    if (Failed(SNESSetFromOptions(snes), status)) return status;
    PetscBool monitorOption = PETSC_FALSE;
    if (Failed(PetscOptionsHasName(nullptr, nullptr, "-snes_monitor", &monitorOption), status)) return status;
    if (!verbose && !monitorOption && Failed(SNESMonitorCancel(snes), status)) return status;

    // Tolerances.
    PetscReal atol = 0.0, rtol = 0.0, stol = 0.0;
    PetscInt maxIterations = 0, maxFunctionEvaluations = 0;
    if (Failed(SNESGetTolerances(snes, &atol, &rtol, &stol, &maxIterations, &maxFunctionEvaluations),
               status)) {
      return status;
    }
    const PetscReal absoluteTolerance = mesh->transient ? 1e-20 : detailed ? 1e-13 : 3e-9;
    iterationLimit = initPhase ? (robust ? 200 : 50) : (robust ? 150 : 17);
    auto setTolerances = [&](PetscInt iterations) {
      return SNESSetTolerances(snes, absoluteTolerance, 1e-12, 1e-13, iterations, maxFunctionEvaluations);
    };
    if (Failed(setTolerances(iterationLimit), status)) return status;

    // Damping and continuation.
    mesh->continuationLambda = 1.0;
    if (lineSearch == nullptr && Failed(SNESGetLineSearch(snes, &lineSearch), status)) return status;
    if (initPhase) {
      double damping = detailed ? (robust ? 0.35 : 0.65) : (robust ? 0.55 : 0.9);
      if (!detailed && (parallelMesh || mesh->electricalModel == MeshClass::kOhmicModel)) damping = 1.0;
      if (Failed(SNESLineSearchSetDamping(lineSearch, damping), status)) return status;
      if (mesh->continuation) {
        const int steps = mesh->continuationSteps;
        mesh->continuationStep = 0;
        mesh->continuationLambda = 0.0;
        status.Merge(RunSolve(snes, solution, *mesh));
        if (status.hasErrors) return status;
        if (Failed(setTolerances(mesh->continuationIterations), status)) return status;
        if (detailed) {
          if (Failed(SNESLineSearchSetDamping(lineSearch, 0.8), status)) return status;
          if (!mesh->ionTransport && Failed(SNESLineSearchSetType(lineSearch, SNESLINESEARCHBASIC), status)) {
            return status;
          }
        } else if (Failed(SNESLineSearchSetDamping(lineSearch, 0.55), status)) {
          return status;
        }
        for (int step = 1; step < steps; ++step) {
          mesh->continuationStep = step;
          mesh->continuationLambda = static_cast<double>(step) / static_cast<double>(steps - 1);
          status.Merge(RunSolve(snes, solution, *mesh));
          if (status.hasErrors) return status;
        }
        mesh->continuationLambda = 1.0;
        if (Failed(setTolerances(iterationLimit), status)) return status;
        status.Merge(RunSolve(snes, solution, *mesh));
        if (status.hasErrors) return status;
      } else {
        status.Merge(RunSolve(snes, solution, *mesh));
        if (status.hasErrors) return status;
      }
      if (!mesh->transient) {
        status.Merge(PolishRelativeConvergence(snes, solution, *mesh, lineSearch, absoluteTolerance));
        if (status.hasErrors) return status;
      }
    } else {
      double damping = 1.0;
      if (mesh->transient) {
        damping = (robust && mesh->currentControlled) ? 0.55 : 1.0;
        if (mesh->reducedDamping) damping = 0.55;
      }
      if (Failed(SNESLineSearchSetDamping(lineSearch, damping), status)) return status;
      status.Merge(RunSolve(snes, solution, *mesh));
      if (status.hasErrors) return status;
    }

    // Power balance.
    if (!mesh->poissonOnly) {
      status.Merge(detailed ? PowerBalanceDetailed(false) : PowerBalanceBulk());
      if (status.hasErrors) return status;
    }
  } catch (const std::exception&) {
    ErrorClass unexpected;
    unexpected.AddError(kUnexpected);
    return unexpected;
  }

  // Convergence.
  SNESConvergedReason reason = SNES_CONVERGED_ITERATING;
  PetscInt iterations = 0;
  if (Failed(SNESGetConvergedReason(snes, &reason), status) ||
      Failed(SNESGetIterationNumber(snes, &iterations), status)) {
    return status;
  }
  poissonDiverged = false;
  const bool diverged = reason < 0;
  if (mesh->poissonOnly) {
    poissonDiverged = diverged;
    return status;
  }
  if (mesh->transient) {
    transientStepFailed = diverged && iterations < iterationLimit;
    // A step that used up its iterations is left to the transient driver, but not silently.
    if (diverged && !transientStepFailed) {
      status.AddWarning(
          "electrical solver reached its iteration limit in a transient step without converging "
          "(relative power-balance error " +
          Number(balanceError) + ")");
    }
    return status;
  }
  const bool notFinite = std::isnan(balanceError) || std::isinf(balanceError);
  const bool fails = notFinite || balanceError > 1.0 || (iterations == 0 && diverged && balanceError > 0.001);
  if (fails) {
    status.AddError(initPhase ? kNotConvergedInit : kNotConvergedLater);
    return status;
  }
  if (diverged) {
    status.AddWarning("electrical solver didn't converge (PETSc reason " +
                      std::to_string(static_cast<int>(reason)) +
                      "); the point is kept with a relative power-balance error of " + Number(balanceError));
  }
  return status;
}
