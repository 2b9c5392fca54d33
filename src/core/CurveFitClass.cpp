#include "core/CurveFitClass.h"

#include <cblas.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

static_assert(std::is_same_v<lapack_int, std::int32_t>, "the LU pivots are stored as 32-bit ints");

namespace {

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The checks of the inputs come before anything is built from them.
ErrorClass CheckInputs(const std::vector<double>& startParams, const std::vector<double>& upper,
                       const std::vector<double>& lower, const std::vector<double>& X,
                       const std::vector<double>& Y) {
  ErrorClass status;
  if (X.size() != Y.size()) {
    status.AddError("nlsqfit: X and Y must have the same length");
    return status;
  }
  if (startParams.empty()) {
    status.AddError("nlsqfit: at least one parameter is needed");
    return status;
  }
  if (upper.size() != startParams.size() || lower.size() != startParams.size()) {
    status.AddError("nlsqfit: " + std::to_string(startParams.size()) + " parameters need as many upper (" +
                    std::to_string(upper.size()) + ") and lower (" + std::to_string(lower.size()) +
                    ") bounds");
    return status;
  }
  if (X.size() < startParams.size()) {
    status.AddError("nlsqfit: the curve to fit has " + std::to_string(X.size()) + " points, fewer than the " +
                    std::to_string(startParams.size()) + " parameters");
    return status;
  }
  for (std::size_t k = 0; k < startParams.size(); ++k) {
    if (lower[k] > upper[k]) {
      status.AddError("nlsqfit: the lower bound " + Number(lower[k]) + " of parameter " + std::to_string(k) +
                      " is above its upper bound " + Number(upper[k]));
      return status;
    }
  }
  return status;
}

}  // namespace

ErrorClass CurveFitClass::nlsqfit(ModelFunction modelFunction, std::vector<double> startParams,
                                  std::vector<double> upper, std::vector<double> lower, std::vector<double> X,
                                  std::vector<double> Y, void* data) {
  ErrorClass status = CheckInputs(startParams, upper, lower, X, Y);
  if (status.hasErrors) return status;

  // Step 1: the target curve.
  model = modelFunction;
  userData = data;
  upperBounds = std::move(upper);
  lowerBounds = std::move(lower);
  status.Merge(ConstructSpline(targetCurve, X, Y));
  if (status.hasErrors) return status;
  nParams = static_cast<std::int32_t>(startParams.size());
  outOfRange = false;

  // Step 2: the model curve of the start values.
  initialParams = startParams;
  params = std::move(startParams);
  previousR2 = 1e10;
  oneMinusR2 = 1e10;
  modelX = std::move(X);
  status.Merge(CallModel(params, modelX, modelY, -1));
  if (status.hasErrors) return status;
  nModel = static_cast<std::int32_t>(modelX.size());

  // Steps 3 and 4.
  ComputeResiduals();
  if (verbose) std::cout << "fitting started, initial R2 = " << r2 << std::endl;

  // Step 5: damped Gauss-Newton iterations.
  jacobian = Array2D<double>(nModel, nParams, 0.0);
  normalMatrix = Array2D<double>(nParams, nParams, 0.0);
  for (int j = 0; tolerance < oneMinusR2 && j < maxIterations;) {
    status.Merge(ComputeJacobian());
    if (status.hasErrors) return status;
    if (!ComputeStep()) {
      // The parameters stay those of the last model curve, which are finite and within bounds.
      status.AddWarning("curve fit: the normal matrix is singular, the fit stops at R2 = " + Number(r2));
      break;
    }
    const double factor = DampingFactor(j);
    for (int k = 0; k < nParams; ++k) {
      params[k] = std::clamp(params[k] + factor * step[k], lowerBounds[k], upperBounds[k]);
    }
    status.Merge(CallModel(params, modelX, modelY, nModel));
    if (status.hasErrors) return status;
    previousR2 = r2;
    ComputeResiduals();
    ++j;
    if (verbose) {
      std::cout << "fitting running, iteration " << j << ", R2 = " << r2 << std::endl;
      for (int k = 0; k < nParams; ++k) std::cout << "Param " << k << ": " << params[k] << " ";
      std::cout << std::endl;
    }
  }

  // Step 6.
  jacobian.Clear();
  normalMatrix.Clear();
  if (outOfRange) {
    status.AddWarning(
        "curve fit: some calculated data points are out of range of the curve to fit, using extrapolation");
  }
  return status;
}

ErrorClass CurveFitClass::CallModel(const std::vector<double>& trialParams, std::vector<double>& x,
                                    std::vector<double>& y, int expected) const {
  ErrorClass status = model(trialParams, x, y, userData);
  if (status.hasErrors) return status;
  // Every later step reads one value per position and one row of the Jacobian per point.
  if (x.size() != y.size()) {
    status.AddError("nlsqfit: the model returned " + std::to_string(x.size()) + " positions but " +
                    std::to_string(y.size()) + " values");
  } else if (expected < 0 && x.size() < static_cast<std::size_t>(nParams)) {
    status.AddError("nlsqfit: the model returned " + std::to_string(x.size()) + " points, fewer than the " +
                    std::to_string(nParams) + " parameters");
  } else if (expected >= 0 && x.size() != static_cast<std::size_t>(expected)) {
    status.AddError("nlsqfit: the model returned " + std::to_string(x.size()) + " points instead of " +
                    std::to_string(expected));
  } else if (!std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); })) {
    // A NaN makes 1 - R2 NaN, which would end the iterations as if the fit had converged.
    status.AddError("nlsqfit: the model returned a value that is not a finite number");
  }
  return status;
}

void CurveFitClass::ComputeResiduals() {
  // residual_i = y_i - t_i; R^2 = 1 - SSres / SStot with SStot = sum (t_i - mean t)^2.
  residuals.assign(modelY.size(), 0.0);
  std::vector<double> target(modelY.size(), 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < modelY.size(); ++i) {
    target[i] = targetCurve.EvaluateLinear(modelX[i]);
    residuals[i] = modelY[i] - target[i];
    if (modelX[i] > targetCurve.XMax() || modelX[i] < targetCurve.XMin()) outOfRange = true;
    sum += target[i];
  }
  const double mean = target.empty() ? 0.0 : sum / static_cast<double>(target.size());
  double ssTot = 0.0;
  double ssRes = 0.0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    ssTot += (target[i] - mean) * (target[i] - mean);
    ssRes += residuals[i] * residuals[i];
  }
  // A flat target has no variance to explain: the residual sum itself measures the fit.
  oneMinusR2 = ssTot == 0.0 ? ssRes : ssRes / ssTot;
  r2 = 1.0 - oneMinusR2;
}

ErrorClass CurveFitClass::ComputeJacobian() {
  ErrorClass status;
  std::vector<double> x;
  std::vector<double> y;
  for (int k = 0; k < nParams; ++k) {
    const double lower = lowerBounds[k];
    const double upper = upperBounds[k];
    const double base = fdStep == -1.0 ? 1e-4 * std::max(std::fabs(lower), std::fabs(upper)) : fdStep;
    double h = std::min(base, upper - params[k]);
    if (params[k] != lower) h = std::min(h, params[k] - lower);
    // On the upper bound there is no room above: difference downwards, within the lower bound.
    if (h == 0.0) h = -std::min(std::fabs(base), params[k] - lower);
    const double saved = params[k];
    params[k] = saved + h;
    x.clear();
    y.clear();
    status.Merge(CallModel(params, x, y, nModel));
    // A failing model keeps the parameters of the failing call.
    if (status.hasErrors) return status;
    params[k] = saved;
    // Column k of J = -(change of the residuals) / h. A parameter that can not move at all
    // (equal bounds) gets a zero column, which makes J^T J singular.
    double* const column = jacobian[k];
    for (int i = 0; i < nModel; ++i) {
      column[i] = h == 0.0 ? 0.0 : -(y[i] - targetCurve.EvaluateLinear(x[i]) - residuals[i]) / h;
    }
  }
  return status;
}

bool CurveFitClass::ComputeStep() {
  const int m = nModel;
  const int n = nParams;
  // J is m x n column-major (leading dimension m): exactly the rows of `jacobian`.
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n, n, m, 1.0, jacobian.Data(), m, jacobian.Data(), m,
              0.0, normalMatrix.Data(), n);
  pivots.assign(static_cast<std::size_t>(n), 0);
  if (LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, normalMatrix.Data(), n, pivots.data()) != 0) return false;
  if (LAPACKE_dgetri(LAPACK_COL_MAJOR, n, normalMatrix.Data(), n, pivots.data()) != 0) return false;
  // P = (J^T J)^-1 J^T (n x m), then step = P r.
  std::vector<double> projection(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), 0.0);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, m, n, 1.0, normalMatrix.Data(), n, jacobian.Data(),
              m, 0.0, projection.data(), n);
  step.assign(static_cast<std::size_t>(n), 0.0);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, 1, m, 1.0, projection.data(), n, residuals.data(),
              m, 0.0, step.data(), n);
  // A nearly singular matrix inverts to non-finite values, which clamping would not remove.
  return std::all_of(step.begin(), step.end(), [](double s) { return std::isfinite(s); });
}

double CurveFitClass::DampingFactor(int iteration) const {
  switch (iteration) {
    case 0:
      return initialDamping;
    case 1:
      return (2.0 * initialDamping + 1.0) / 3.0;
    case 2:
      return (initialDamping + 2.0) / 3.0;
    default:
      return finalDamping;
  }
}
