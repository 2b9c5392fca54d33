#pragma once

#include <cstdint>
#include <vector>

#include "core/Array2D.h"
#include "core/ErrorClass.h"
#include "core/SplineClass.h"

// Bounded least-squares fitting of a model curve to a target curve by damped Gauss-Newton
// iterations with a forward-difference Jacobian. The caller constructs the object, adjusts the
// settings (the first block of fields), calls nlsqfit and reads params, r2 and the model curve.
// The target curve is a spline through the target points, evaluated piecewise linearly at the
// model's positions, so the model may compute its curve on positions of its own.
//
// The fit quality is R^2 of the model values against the target values at the model positions;
// the fit ends when 1 - R^2 <= tolerance or after maxIterations iterations (reaching the limit is
// not an error: the caller reads r2). userData is not owned; it is handed to every model call.
class CurveFitClass {
 public:
  // Fills x and y with the positions and values of the model curve for the parameters. x may
  // arrive filled with the positions of the previous curve (at first the target's X) or empty,
  // when the model chooses the positions itself. An error ends the fit.
  using ModelFunction = ErrorClass (*)(std::vector<double> params, std::vector<double>& x,
                                       std::vector<double>& y, void* userData);

  // Settings.
  double tolerance = 1e-5;      // the fit ends when 1 - R^2 is at or below it
  double finalDamping = 1.0;    // step factor from the fourth iteration on
  double fdStep = -1.0;         // forward-difference step; -1: 1e-4 x the larger bound magnitude
  double initialDamping = 1.0;  // step factor of the first iteration
  std::int32_t maxIterations = 50;
  bool verbose = false;  // progress lines on standard output

  // State of the last fit.
  SplineClass targetCurve;
  std::vector<double> modelX;
  std::vector<double> modelY;
  std::vector<double> residuals;  // model value minus target value at each model position
  std::vector<double> upperBounds;
  std::vector<double> lowerBounds;
  std::vector<std::int32_t> pivots;
  std::int32_t nModel = 0;
  std::int32_t nParams = 0;
  std::vector<double> initialParams;
  std::vector<double> params;
  std::vector<double> step;  // the last Gauss-Newton step, before damping
  double r2 = 0.0;
  double previousR2 = 1e10;
  double oneMinusR2 = 1e10;
  Array2D<double> jacobian;      // nParams rows of nModel values: column k of J is row k here
  Array2D<double> normalMatrix;  // nParams x nParams, J^T J and then its inverse
  bool outOfRange = false;       // some model position lay outside the target's X range
  ModelFunction model = nullptr;
  void* userData = nullptr;

  // Fits the parameters, starting from `startParams`, so that the model curve matches the
  // target points (X, Y). Every parameter k stays within [lowerBounds[k], upperBounds[k]].
  // The inputs are checked first: X and Y of one length, at least one parameter, one upper and
  // one lower bound per parameter, no lower bound above its upper bound, at least as many target
  // points as parameters; repeated X values are the target spline's error. A model error, or a
  // model curve whose positions and values differ in number or whose point count changes, ends
  // the fit with the parameters of that call. Warnings: model positions outside the target's
  // X range (extrapolated), and a singular normal matrix, which stops the fit at the last
  // parameters.
  ErrorClass nlsqfit(ModelFunction modelFunction, std::vector<double> startParams, std::vector<double> upper,
                     std::vector<double> lower, std::vector<double> X, std::vector<double> Y, void* data);

 private:
  // Calls the model and checks that it returned one value per position, and (when `expected`
  // is not negative) that many points.
  ErrorClass CallModel(const std::vector<double>& trialParams, std::vector<double>& x, std::vector<double>& y,
                       int expected) const;
  // Residuals, outOfRange, r2 and oneMinusR2 of the current model curve.
  void ComputeResiduals();
  // Fills the Jacobian column by column from one model call per parameter.
  ErrorClass ComputeJacobian();
  // The Gauss-Newton step (J^T J)^-1 J^T r; false when J^T J can not be inverted or the step is
  // not finite.
  bool ComputeStep();
  double DampingFactor(int iteration) const;
};
