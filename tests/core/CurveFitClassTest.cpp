#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/CurveFitClass.h"

namespace {

// What the test models share with the test: the positions they use when the fitter hands them
// an empty x, and a record of their calls.
struct ModelData {
  std::vector<double> grid;
  std::vector<std::vector<double>> mainCalls;  // params of the calls with x handed in filled
  int calls = 0;
  int failAtCall = 0;  // 1-based call that reports an error; 0: none
  // Misbehaviour switches for the checks of what the model returns.
  bool dropOneValue = false;
  bool ownPositions = false;  // always the grid, whatever x arrives as
  int resizeTo = -1;          // from call resizeFromCall on, the curve has this many points
  int resizeFromCall = 1;
  int nanAtCall = 0;  // 1-based call whose first value is not a number; 0: none
};

// Fills empty positions, records the call and returns the model error when asked to.
ErrorClass BeginCall(std::vector<double>& params, std::vector<double>& x, ModelData& data) {
  ErrorClass status;
  ++data.calls;
  if (x.empty()) {
    x = data.grid;
  } else {
    data.mainCalls.push_back(params);
  }
  if (data.ownPositions) x = data.grid;
  if (data.calls == data.failAtCall) status.AddError("model failed at call " + std::to_string(data.calls));
  return status;
}

// y = A exp(x / B), params (A, B).
ErrorClass Exponential(std::vector<double> params, std::vector<double>& x, std::vector<double>& y, void* d) {
  ModelData& data = *static_cast<ModelData*>(d);
  ErrorClass status = BeginCall(params, x, data);
  if (status.hasErrors) return status;
  y.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = params[0] * std::exp(x[i] / params[1]);
  return status;
}

// y = sum_k p_k x^k.
ErrorClass Polynomial(std::vector<double> params, std::vector<double>& x, std::vector<double>& y, void* d) {
  ModelData& data = *static_cast<ModelData*>(d);
  ErrorClass status = BeginCall(params, x, data);
  if (status.hasErrors) return status;
  if (data.resizeTo >= 0 && data.calls >= data.resizeFromCall)
    x.resize(static_cast<std::size_t>(data.resizeTo));
  y.assign(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double power = 1.0;
    for (const double p : params) {
      y[i] += p * power;
      power *= x[i];
    }
  }
  if (data.dropOneValue) y.pop_back();
  if (data.calls == data.nanAtCall) y[0] = std::nan("");
  return status;
}

// y = p0 + 0 * p1: the second parameter has no effect.
ErrorClass IgnoresSecondParameter(std::vector<double> params, std::vector<double>& x, std::vector<double>& y,
                                  void* d) {
  ModelData& data = *static_cast<ModelData*>(d);
  ErrorClass status = BeginCall(params, x, data);
  y.assign(x.size(), params[0]);
  return status;
}

std::vector<double> Grid(double from, double to, int count) {
  std::vector<double> x;
  for (int i = 0; i < count; ++i) x.push_back(from + (to - from) * i / (count - 1));
  return x;
}

std::vector<double> ExponentialValues(const std::vector<double>& x, double a, double b) {
  std::vector<double> y;
  for (const double xi : x) y.push_back(a * std::exp(xi / b));
  return y;
}

std::vector<double> PolynomialValues(const std::vector<double>& x, const std::vector<double>& p) {
  std::vector<double> y;
  for (const double xi : x) y.push_back(p[0] + p[1] * xi + p[2] * xi * xi);
  return y;
}

// Diagonal of (D^T D)^-1 for the derivative columns D (one vector per parameter), by
// Gauss-Jordan elimination with partial pivoting: independent of the library the fitter uses.
std::vector<double> InverseNormalDiagonal(const std::vector<std::vector<double>>& columns) {
  const std::size_t n = columns.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(2 * n, 0.0));
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      for (std::size_t i = 0; i < columns[r].size(); ++i) a[r][c] += columns[r][i] * columns[c][i];
    }
    a[r][n + r] = 1.0;
  }
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    const double d = a[c][c];
    for (double& v : a[c]) v /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (std::size_t k = 0; k < 2 * n; ++k) a[r][k] -= f * a[c][k];
    }
  }
  std::vector<double> diagonal;
  for (std::size_t k = 0; k < n; ++k) diagonal.push_back(a[k][n + k]);
  return diagonal;
}

double SumOfSquaresAboutMean(const std::vector<double>& y) {
  double mean = 0.0;
  for (const double v : y) mean += v / static_cast<double>(y.size());
  double sum = 0.0;
  for (const double v : y) sum += (v - mean) * (v - mean);
  return sum;
}

struct UnboundedCase {
  const char* why;
  CurveFitClass::ModelFunction model;
  std::vector<double> truth, start, upper, lower;
  double tolerance;
  double initialDamping, finalDamping;
};

TEST(CurveFitClass, InactiveBoundsRecoverTheTrueParametersWithinWhatRSquaredImplies) {
  const std::vector<double> x = Grid(0.0, 1.0, 11);
  // clang-format off
  const UnboundedCase cases[] = {
      {"exponential", Exponential, {2.0, 0.5}, {1.5, 0.6}, {10.0, 5.0}, {0.1, 0.05}, 1e-5, 1.0, 1.0},
      {"exponential, tight tolerance", Exponential, {2.0, 0.5}, {1.5, 0.6}, {10.0, 5.0}, {0.1, 0.05}, 1e-14,
       1.0, 1.0},
      // From this start a full first step overshoots to the lower bound of B and the fit is lost;
      // damped steps reach the truth.
      {"exponential, far start, damped", Exponential, {2.0, 0.5}, {1.0, 1.0}, {10.0, 5.0}, {0.1, 0.05}, 1e-5,
       0.2, 0.5},
      {"quadratic", Polynomial, {1.0, -2.0, 3.0}, {0.0, 0.0, 0.0}, {10.0, 10.0, 10.0}, {-10.0, -10.0, -10.0},
       1e-5, 1.0, 1.0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const bool exponential = c.model == Exponential;
    const std::vector<double> y =
        exponential ? ExponentialValues(x, c.truth[0], c.truth[1]) : PolynomialValues(x, c.truth);
    ModelData data;
    data.grid = x;
    CurveFitClass fit;
    fit.tolerance = c.tolerance;
    fit.initialDamping = c.initialDamping;
    fit.finalDamping = c.finalDamping;
    const ErrorClass status = fit.nlsqfit(c.model, c.start, c.upper, c.lower, x, y, &data);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    EXPECT_FALSE(status.hasWarnings);
    ASSERT_LE(fit.oneMinusR2, c.tolerance);
    EXPECT_DOUBLE_EQ(fit.r2, 1.0 - fit.oneMinusR2);
    ASSERT_EQ(fit.params.size(), c.truth.size());

    // Near the truth the residuals are D delta (D the model's derivatives, exact data), so
    // SSres = delta^T D^T D delta and, by Cauchy-Schwarz, delta_k^2 <= SSres [(D^T D)^-1]_kk with
    // SSres = (1 - R^2) SStot <= tolerance SStot. The factor 1.5 covers the second-order terms.
    std::vector<std::vector<double>> derivatives(c.truth.size());
    for (const double xi : x) {
      if (exponential) {
        const double e = std::exp(xi / c.truth[1]);
        derivatives[0].push_back(e);
        derivatives[1].push_back(-c.truth[0] * xi * e / (c.truth[1] * c.truth[1]));
      } else {
        derivatives[0].push_back(1.0);
        derivatives[1].push_back(xi);
        derivatives[2].push_back(xi * xi);
      }
    }
    const std::vector<double> inverseDiagonal = InverseNormalDiagonal(derivatives);
    const double ssRes = c.tolerance * SumOfSquaresAboutMean(y);
    for (std::size_t k = 0; k < c.truth.size(); ++k) {
      SCOPED_TRACE("parameter " + std::to_string(k));
      EXPECT_NEAR(fit.params[k], c.truth[k], 1.5 * std::sqrt(ssRes * inverseDiagonal[k]) + 1e-12);
    }
    // The model curve in the object is that of the final parameters.
    EXPECT_EQ(fit.modelX, x);
    EXPECT_EQ(data.mainCalls.back(), fit.params);
    EXPECT_EQ(fit.initialParams, c.start);
  }
}

struct BoundCase {
  const char* why;
  CurveFitClass::ModelFunction model;
  std::vector<double> truth, start, upper, lower;
  std::size_t bounded;  // the parameter whose true value lies outside the box
  bool onUpper;
};

TEST(CurveFitClass, ActiveBoundsEndTheFitOnTheBound) {
  const std::vector<double> x = Grid(0.0, 1.0, 11);
  // clang-format off
  const BoundCase cases[] = {
      {"exponential amplitude above the box", Exponential, {2.0, 0.5}, {1.2, 0.6}, {1.5, 5.0}, {0.1, 0.05},
       0, true},
      {"exponential length above the box", Exponential, {2.0, 0.5}, {1.0, 0.3}, {10.0, 0.4}, {0.1, 0.05},
       1, true},
      {"exponential length below the box", Exponential, {2.0, 0.5}, {1.5, 1.0}, {10.0, 5.0}, {0.1, 0.8},
       1, false},
      {"quadratic term above the box", Polynomial, {1.0, -2.0, 3.0}, {0.0, 0.0, 0.0}, {10.0, 10.0, 2.0},
       {-10.0, -10.0, -10.0}, 2, true},
      {"constant term below the box", Polynomial, {1.0, -2.0, 3.0}, {2.0, 0.0, 0.0}, {10.0, 10.0, 10.0},
       {1.5, -10.0, -10.0}, 0, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> y =
        c.model == Exponential ? ExponentialValues(x, c.truth[0], c.truth[1]) : PolynomialValues(x, c.truth);
    ModelData data;
    data.grid = x;
    CurveFitClass fit;
    const ErrorClass status = fit.nlsqfit(c.model, c.start, c.upper, c.lower, x, y, &data);
    ASSERT_FALSE(status.hasErrors) << status.errors[0];
    // No singular-matrix stop: a parameter on its upper bound is differenced downwards.
    EXPECT_FALSE(status.hasWarnings) << (status.hasWarnings ? status.warnings[0] : "");
    EXPECT_EQ(fit.params[c.bounded], c.onUpper ? c.upper[c.bounded] : c.lower[c.bounded]);
    for (std::size_t k = 0; k < fit.params.size(); ++k) {
      EXPECT_TRUE(std::isfinite(fit.params[k]));
      EXPECT_GE(fit.params[k], c.lower[k]);
      EXPECT_LE(fit.params[k], c.upper[k]);
    }
    // Every curve the model was asked for lay within the box.
    for (const auto& p : data.mainCalls) {
      for (std::size_t k = 0; k < p.size(); ++k) {
        EXPECT_GE(p[k], c.lower[k]);
        EXPECT_LE(p[k], c.upper[k]);
      }
    }
    // The truth is out of reach, so the fit runs to its limit: 1 initial call, then per
    // iteration one call per parameter and one for the new curve.
    EXPECT_GT(fit.oneMinusR2, fit.tolerance);
    EXPECT_EQ(data.calls, 1 + fit.maxIterations * (1 + static_cast<int>(c.truth.size())));
  }
}

TEST(CurveFitClass, LinearModelConvergesInOneIteration) {
  // Gauss-Newton is exact for a model linear in its parameters; the forward differences of a
  // linear model are exact up to rounding.
  const std::vector<double> x = {1.0, 3.0};
  const std::vector<double> y = {5.0, 11.0};  // y = 2 + 3 x
  ModelData data;
  data.grid = x;
  CurveFitClass fit;
  const ErrorClass status = fit.nlsqfit(Polynomial, {0.0, 0.0}, {10.0, 10.0}, {-10.0, -10.0}, x, y, &data);
  ASSERT_FALSE(status.hasErrors);
  EXPECT_EQ(data.calls, 4);  // the start, two Jacobian columns, the new curve
  EXPECT_NEAR(fit.params[0], 2.0, 1e-9);
  EXPECT_NEAR(fit.params[1], 3.0, 1e-9);
  EXPECT_LE(fit.oneMinusR2, 1e-12);
}

TEST(CurveFitClass, MatchingStartNeedsNoIteration) {
  const std::vector<double> x = {0.0, 1.0, 2.0};
  ModelData data;
  data.grid = x;
  CurveFitClass fit;
  const ErrorClass status =
      fit.nlsqfit(Polynomial, {1.0, 2.0}, {10.0, 10.0}, {-10.0, -10.0}, x, {1.0, 3.0, 5.0}, &data);
  ASSERT_FALSE(status.hasErrors);
  EXPECT_EQ(data.calls, 1);
  EXPECT_EQ(fit.r2, 1.0);
  EXPECT_EQ(fit.params, (std::vector<double>{1.0, 2.0}));
}

TEST(CurveFitClass, DampingFactorsOfTheFirstIterations) {
  // For a linear model the undamped step lands on the truth, so each iteration shrinks the
  // distance to it by (1 - factor): factors 0.2, (2 * 0.2 + 1) / 3, (0.2 + 2) / 3, then 1.
  const std::vector<double> x = {0.0, 1.0};
  ModelData data;
  data.grid = x;
  CurveFitClass fit;
  fit.initialDamping = 0.2;
  fit.finalDamping = 1.0;
  fit.tolerance = 1e-20;
  const ErrorClass status =
      fit.nlsqfit(Polynomial, {0.0, 0.0}, {10.0, 10.0}, {-10.0, -10.0}, x, {1.0, 3.0}, &data);
  ASSERT_FALSE(status.hasErrors);
  const double factors[] = {0.2, 1.4 / 3.0, 2.2 / 3.0, 1.0};
  ASSERT_GE(data.mainCalls.size(), 5u);
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE("iteration " + std::to_string(j));
    const double before = 1.0 - data.mainCalls[j][0];  // the truth is (1, 2)
    const double after = 1.0 - data.mainCalls[j + 1][0];
    EXPECT_NEAR(after, (1.0 - factors[j]) * before, 1e-9);
    EXPECT_NEAR(2.0 - data.mainCalls[j + 1][1], (1.0 - factors[j]) * (2.0 - data.mainCalls[j][1]), 1e-9);
  }
}

TEST(CurveFitClass, FlatTargetMeasuresTheResidualSumItself) {
  const std::vector<double> x = {0.0, 1.0, 2.0};
  ModelData data;
  data.grid = x;
  CurveFitClass fit;
  fit.maxIterations = 0;
  const ErrorClass status =
      fit.nlsqfit(Polynomial, {3.0, 0.1}, {10.0, 10.0}, {-10.0, -10.0}, x, {3.0, 3.0, 3.0}, &data);
  ASSERT_FALSE(status.hasErrors);
  // Residuals 0, 0.1, 0.2 against a target without variance.
  EXPECT_NEAR(fit.oneMinusR2, 0.05, 1e-15);
  EXPECT_NEAR(fit.r2, 0.95, 1e-15);
  EXPECT_EQ(fit.residuals.size(), 3u);
}

TEST(CurveFitClass, PositionsOutsideTheTargetAreExtrapolatedWithAWarning) {
  // The target is the line y = 1 + 2 x on [0, 2]; the model's own positions reach beyond it on
  // both sides, where the target continues along the same line.
  const std::vector<double> x = {0.0, 1.0, 2.0};
  ModelData data;
  data.grid = {-1.0, 0.0, 1.0, 2.0, 3.0};
  data.ownPositions = true;
  CurveFitClass fit;
  const ErrorClass fitted =
      fit.nlsqfit(Polynomial, {0.0, 0.0}, {10.0, 10.0}, {-10.0, -10.0}, x, {1.0, 3.0, 5.0}, &data);
  ASSERT_FALSE(fitted.hasErrors);
  EXPECT_EQ(fitted.warnings,
            std::vector<std::string>{"curve fit: some calculated data points are out of range "
                                     "of the curve to fit, using extrapolation"});
  EXPECT_TRUE(fit.outOfRange);
  EXPECT_NEAR(fit.params[0], 1.0, 1e-8);
  EXPECT_NEAR(fit.params[1], 2.0, 1e-8);
}

TEST(CurveFitClass, ParametersThatCanNotBeDeterminedStopTheFitWithFiniteValues) {
  struct Case {
    const char* why;
    CurveFitClass::ModelFunction model;
    std::vector<double> upper, lower;
  };
  const Case cases[] = {
      {"the model ignores a parameter", IgnoresSecondParameter, {10.0, 10.0}, {-10.0, -10.0}},
      {"equal bounds fix a parameter", Polynomial, {10.0, 0.5}, {-10.0, 0.5}},
  };
  const std::vector<double> x = {0.0, 1.0, 2.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ModelData data;
    data.grid = x;
    CurveFitClass fit;
    const ErrorClass status = fit.nlsqfit(c.model, {0.0, 0.5}, c.upper, c.lower, x, {1.0, 3.0, 5.0}, &data);
    ASSERT_FALSE(status.hasErrors);
    ASSERT_EQ(status.nWarnings, 1);
    EXPECT_EQ(status.warnings[0].rfind("curve fit: the normal matrix is singular, the fit stops at R2 = ", 0),
              0u)
        << status.warnings[0];
    EXPECT_EQ(fit.params, (std::vector<double>{0.0, 0.5}));  // never stepped to NaN
    EXPECT_EQ(data.mainCalls.size(), 1u);
  }
}

TEST(CurveFitClass, InputsAreCheckedBeforeAnythingIsBuilt) {
  struct Case {
    const char* why;
    std::vector<double> start, upper, lower, X, Y;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {"Y shorter than X", {0, 0}, {1, 1}, {-1, -1}, {0, 1, 2}, {0, 1},
       "nlsqfit: X and Y must have the same length"},
      {"Y longer than X", {0, 0}, {1, 1}, {-1, -1}, {0, 1}, {0, 1, 2},
       "nlsqfit: X and Y must have the same length"},
      {"no parameters", {}, {}, {}, {0, 1}, {0, 1},
       "nlsqfit: at least one parameter is needed"},
      {"an upper bound missing", {0, 0}, {1}, {-1, -1}, {0, 1}, {0, 1},
       "nlsqfit: 2 parameters need as many upper (1) and lower (2) bounds"},
      {"a lower bound too many", {0, 0}, {1, 1}, {-1, -1, -1}, {0, 1}, {0, 1},
       "nlsqfit: 2 parameters need as many upper (2) and lower (3) bounds"},
      {"fewer points than parameters", {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {0, 1}, {0, 1},
       "nlsqfit: the curve to fit has 2 points, fewer than the 3 parameters"},
      {"an empty curve", {0}, {1}, {-1}, {}, {},
       "nlsqfit: the curve to fit has 0 points, fewer than the 1 parameters"},
      {"lower bound above upper bound", {0, 0}, {1, -0.5}, {-1, 0.5}, {0, 1}, {0, 1},
       "nlsqfit: the lower bound 0.5 of parameter 1 is above its upper bound -0.5"},
      {"repeated X", {0, 0}, {1, 1}, {-1, -1}, {0, 1, 1}, {0, 1, 2},
       "spline: X-values must be unique"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ModelData data;
    data.grid = c.X;
    CurveFitClass fit;
    const ErrorClass status = fit.nlsqfit(Polynomial, c.start, c.upper, c.lower, c.X, c.Y, &data);
    EXPECT_EQ(status.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(data.calls, 0);
  }
}

TEST(CurveFitClass, ModelFailuresAndInconsistentCurvesEndTheFit) {
  struct Case {
    const char* why;
    int failAtCall;
    bool dropOneValue;
    int resizeTo, resizeFromCall;
    int nanAtCall;
    std::vector<double> expectedParams;
    std::string message;
  };
  // Calls: 1 the start, 2 and 3 the Jacobian columns, 4 the curve after the first step, which
  // lands on the truth (1, 2) of the linear target.
  // clang-format off
  const Case cases[] = {
      {"error of the first call", 1, false, -1, 1, 0, {0.0, 0.0}, "model failed at call 1"},
      // The failing call keeps its parameters: the second one raised by its difference step,
      // 1e-4 x the larger bound.
      {"error in the Jacobian", 3, false, -1, 1, 0, {0.0, 1e-3}, "model failed at call 3"},
      {"error after the first step", 4, false, -1, 1, 0, {1.0, 2.0}, "model failed at call 4"},
      {"one value fewer than positions", 0, true, -1, 1, 0, {0.0, 0.0},
       "nlsqfit: the model returned 3 positions but 2 values"},
      {"fewer points than parameters", 0, false, 1, 1, 0, {0.0, 0.0},
       "nlsqfit: the model returned 1 points, fewer than the 2 parameters"},
      // The first parameter raised by its difference step.
      {"another count in the Jacobian", 0, false, 2, 2, 0, {1e-3, 0.0},
       "nlsqfit: the model returned 2 points instead of 3"},
      {"another count after the first step", 0, false, 2, 4, 0, {1.0, 2.0},
       "nlsqfit: the model returned 2 points instead of 3"},
      // A NaN would make 1 - R2 NaN and end the loop as if the fit had converged.
      {"a value that is not a number at the start", 0, false, -1, 1, 1, {0.0, 0.0},
       "nlsqfit: the model returned a value that is not a finite number"},
      {"a value that is not a number after the first step", 0, false, -1, 1, 4, {1.0, 2.0},
       "nlsqfit: the model returned a value that is not a finite number"},
  };
  // clang-format on
  const std::vector<double> x = {0.0, 1.0, 2.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ModelData data;
    data.grid = x;
    data.failAtCall = c.failAtCall;
    data.dropOneValue = c.dropOneValue;
    data.resizeTo = c.resizeTo;
    data.resizeFromCall = c.resizeFromCall;
    data.nanAtCall = c.nanAtCall;
    CurveFitClass fit;
    const ErrorClass status =
        fit.nlsqfit(Polynomial, {0.0, 0.0}, {10.0, 10.0}, {-10.0, -10.0}, x, {1.0, 3.0, 5.0}, &data);
    EXPECT_EQ(status.errors, std::vector<std::string>{c.message});
    ASSERT_EQ(fit.params.size(), 2u);
    EXPECT_NEAR(fit.params[0], c.expectedParams[0], 1e-9);
    EXPECT_NEAR(fit.params[1], c.expectedParams[1], 1e-9);
  }
}

TEST(CurveFitClass, VerboseFitPrintsItsProgress) {
  const std::vector<double> x = {1.0, 3.0};
  ModelData data;
  data.grid = x;
  CurveFitClass fit;
  fit.verbose = true;
  testing::internal::CaptureStdout();
  const ErrorClass status =
      fit.nlsqfit(Polynomial, {2.0, 0.0}, {10.0, 10.0}, {-10.0, -10.0}, x, {5.0, 11.0}, &data);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(status.hasErrors);
  // Initial residuals 3 and 9 about a target of mean 8: R2 = 1 - 90 / 18 = -4.
  EXPECT_EQ(
      printed,
      "fitting started, initial R2 = -4\nfitting running, iteration 1, R2 = 1\nParam 0: 2 Param 1: 3 \n");
}

}  // namespace
