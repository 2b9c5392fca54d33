#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/IntegrateSpline.h"
#include "core/SplineClass.h"
#include "core/SplineTable2DClass.h"

namespace {

// A table whose rows hold g(key, b) at the b samples.
SplineTable2DClass MakeTable(const std::vector<double>& keys, const std::vector<double>& b,
                             double (*g)(double, double)) {
  SplineTable2DClass table;
  for (const double key : keys) {
    std::vector<double> y;
    for (const double v : b) y.push_back(g(key, v));
    EXPECT_FALSE(table.AddRow(key, b, y, 1).hasErrors);
  }
  return table;
}

double Sum(double a, double b) { return a + b; }
// Linear in b for every row (the row splines reproduce it) and linear in a at every b (the
// natural cubic across three rows reproduces it, extrapolation included).
double Bilinear(double a, double b) { return 2 * a + 3 * b + a * b; }
double CubeOfKey(double a, double) { return a * a * a; }

TEST(SplineTable2DClass, SumOfTheTwoVariables) {
  SplineTable2DClass table = MakeTable({1, 2, 3}, {0, 0.5, 1}, Sum);
  double value = 0, dA = 0, dB = 0;
  ASSERT_FALSE(table.Evaluate(2.5, 0.5, value).hasErrors);
  EXPECT_NEAR(value, 3.0, 1e-14);
  ASSERT_FALSE(table.EvaluateDerivatives(2.5, 0.5, dA, dB).hasErrors);
  EXPECT_NEAR(dA, 1.0, 1e-14);
  EXPECT_NEAR(dB, 1.0, 1e-14);
}

TEST(SplineTable2DClass, ReproducesABilinearFunctionInsideAndOutsideTheKeys) {
  // Six b samples per row take the Akima path; five uneven keys.
  const std::vector<double> b = {-0.5, 0.0, 0.4, 1.0, 1.7, 2.0};
  SplineTable2DClass table = MakeTable({0.5, 1, 2, 3.5, 5}, b, Bilinear);
  for (const double a : {-1.0, 0.5, 0.75, 1.0, 2.2, 3.5, 4.9, 5.0, 7.0}) {
    for (const double q : {-2.0, -0.5, 0.1, 1.0, 1.99, 2.0, 3.0}) {
      SCOPED_TRACE("a = " + std::to_string(a) + ", b = " + std::to_string(q));
      // Outside a row's b range the row gives its end value: f is constant in b there, while the
      // b slope keeps the row's end slope 3 + a.
      const double inside = std::min(std::max(q, b.front()), b.back());
      double value = 0, dA = 0, dB = 0;
      ASSERT_FALSE(table.Evaluate(a, q, value).hasErrors);
      EXPECT_NEAR(value, Bilinear(a, inside), 1e-12);
      ASSERT_FALSE(table.EvaluateDerivatives(a, q, dA, dB).hasErrors);
      EXPECT_NEAR(dA, 2 + inside, 1e-12);
      EXPECT_NEAR(dB, 3 + a, 1e-12);
    }
  }
}

// Natural cubic through three points (k_i, v_i), textbook form, with its linear continuation.
double NaturalThroughThree(const double k[3], const double v[3], double a) {
  const double h0 = k[1] - k[0], h1 = k[2] - k[1];
  const double m1 = 3 * ((v[2] - v[1]) / h1 - (v[1] - v[0]) / h0) / (h0 + h1);
  const double m[3] = {0, m1, 0};
  const auto piece = [&](int i, double x, bool slope) {
    const double h = k[i + 1] - k[i], p = k[i + 1] - x, q = x - k[i];
    if (slope)
      return -m[i] * p * p / (2 * h) + m[i + 1] * q * q / (2 * h) + (v[i + 1] - v[i]) / h -
             (m[i + 1] - m[i]) * h / 6;
    return m[i] * p * p * p / (6 * h) + m[i + 1] * q * q * q / (6 * h) + (v[i] - m[i] * h * h / 6) * p / h +
           (v[i + 1] - m[i + 1] * h * h / 6) * q / h;
  };
  if (a < k[0]) return v[0] + (a - k[0]) * piece(0, k[0], true);
  if (a > k[2]) return v[2] + (a - k[2]) * piece(1, k[2], true);
  return piece(a <= k[1] ? 0 : 1, a, false);
}

TEST(SplineTable2DClass, DerivativesAreThoseOfTheValue) {
  // A function curved in both variables: the table does not reproduce it, but its derivatives
  // must be those of its own values, as a Jacobian built from them must match the differences
  // of the residual that uses the values. Inside the rows' b range and across the keys' ends.
  const auto curved = [](double a, double b) { return std::exp(2.0 * a) * (1.0 + b * b * b) + a * b; };
  SplineTable2DClass table;
  const std::vector<double> b = {0.0, 0.3, 0.5, 0.9, 1.0};
  for (const double key : {0.0, 0.4, 1.0, 1.3}) {
    std::vector<double> y;
    for (const double v : b) y.push_back(curved(key, v));
    ASSERT_FALSE(table.AddRow(key, b, y, 1).hasErrors);
  }
  const double h = 1e-6;  // central differences: error O(h^2) times the third derivative
  for (const double a : {-0.2, 0.2, 0.7, 1.2, 1.5}) {
    for (const double q : {0.1, 0.45, 0.95}) {
      SCOPED_TRACE("a = " + std::to_string(a) + ", b = " + std::to_string(q));
      double dA = 0, dB = 0, up = 0, down = 0;
      ASSERT_FALSE(table.EvaluateDerivatives(a, q, dA, dB).hasErrors);
      ASSERT_FALSE(table.Evaluate(a + h, q, up).hasErrors);
      ASSERT_FALSE(table.Evaluate(a - h, q, down).hasErrors);
      EXPECT_NEAR(dA, (up - down) / (2 * h), 1e-7 * std::max(1.0, std::fabs(dA)));
      ASSERT_FALSE(table.Evaluate(a, q + h, up).hasErrors);
      ASSERT_FALSE(table.Evaluate(a, q - h, down).hasErrors);
      EXPECT_NEAR(dB, (up - down) / (2 * h), 1e-7 * std::max(1.0, std::fabs(dB)));
    }
  }
}

TEST(SplineTable2DClass, UsesTheThreeRowsAroundA) {
  // Rows holding key^3: the cubic across three rows does not reproduce it, so the value tells
  // which rows were taken. c is the last row whose key is below a.
  const std::vector<double> keys = {0, 1, 2, 3, 4};
  SplineTable2DClass table = MakeTable(keys, {0, 1}, CubeOfKey);
  struct Case {
    double a;
    int first;
    const char* why;
  };
  const Case cases[] = {
      {-1, 0, "below the first key: rows 0-2, continued linearly"},
      {0.5, 0, "c = 0: rows 0-2"},
      {1.0, 0, "a equal to a key: that key is not below a, c = 0"},
      {1.5, 0, "c = 1: rows 0-2"},
      {2.5, 1, "c = 2: rows 1-3"},
      {3.5, 2, "c = 3, the last but one: rows 2-4"},
      {5.0, 2, "above the last key: the last three rows, continued linearly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const double k[3] = {keys[c.first], keys[c.first + 1], keys[c.first + 2]};
    const double v[3] = {k[0] * k[0] * k[0], k[1] * k[1] * k[1], k[2] * k[2] * k[2]};
    double value = 0;
    ASSERT_FALSE(table.Evaluate(c.a, 0.5, value).hasErrors);
    EXPECT_NEAR(value, NaturalThroughThree(k, v, c.a), 1e-12);
  }
}

TEST(SplineTable2DClass, RowsAddedInFrontKeepTheKeysAscending) {
  SplineTable2DClass table;
  for (const double key : {3.0, 2.0, 1.0}) {
    ASSERT_FALSE(table.AddRow(key, {0, 1}, {key, 10 * key}, -1).hasErrors);
  }
  EXPECT_EQ(table.nRows, 3);
  EXPECT_EQ(table.rowKeys, (std::vector<double>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    const double key = table.rowKeys[static_cast<std::size_t>(i)];
    EXPECT_EQ(table.rowY[static_cast<std::size_t>(i)], (std::vector<double>{key, 10 * key}));
    EXPECT_DOUBLE_EQ(table.rows[static_cast<std::size_t>(i)].Evaluate(1), 10 * key);  // spline moved along
  }
}

TEST(SplineTable2DClass, RepeatedSamplesAreMovedUp) {
  struct Case {
    std::vector<double> x, expected;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 1e-30, 1}},
      {{2, 2, 2, 3}, {2, 2 + 2 * 1e-5, 2 + 2 * 2e-5, 3}},  // compared with the values as supplied
      {{-1, -1, 0, 0}, {-1, -1 + 1e-5, 0, 3e-30}},
  };
  for (const auto& c : cases) {
    SplineTable2DClass table;
    const std::vector<double> y(c.x.size(), 1.0);
    ASSERT_FALSE(table.AddRow(1, c.x, y, 1).hasErrors);
    ASSERT_EQ(table.rowX[0].size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_DOUBLE_EQ(table.rowX[0][k], c.expected[k]) << k;
    EXPECT_TRUE(table.rows[0].Built());
  }
}

TEST(SplineTable2DClass, ARowThatCanNotBeBuiltLeavesTheTableAsItWas) {
  SplineTable2DClass table = MakeTable({1, 2}, {0, 1}, Sum);
  struct Case {
    std::vector<double> x, y;
    const char* error;
  };
  const Case cases[] = {
      {{1, 2, 1}, {0, 1, 2}, "spline: X-values must be unique"},  // not neighbours: not moved up
      {{0, 1, 2}, {0, 1}, "spline interpolation error: X and Y data need to have same length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    for (const int position : {1, -1}) {
      const ErrorClass status = table.AddRow(9, c.x, c.y, position);
      EXPECT_EQ(status.errors, std::vector<std::string>{c.error});
      EXPECT_EQ(table.nRows, 2);
      EXPECT_EQ(table.rowKeys, (std::vector<double>{1, 2}));
      EXPECT_EQ(table.rows.size(), 2u);
      EXPECT_EQ(table.rowX.size(), 2u);
      EXPECT_EQ(table.rowY.size(), 2u);
    }
  }
}

TEST(SplineTable2DClass, FewerThanThreeRowsIsAnError) {
  for (const int rows : {0, 1, 2}) {
    SCOPED_TRACE(rows);
    std::vector<double> keys;
    for (int i = 0; i < rows; ++i) keys.push_back(i);
    SplineTable2DClass table = MakeTable(keys, {0, 1}, Sum);
    const std::string expected =
        "internal: a two-dimensional spline table needs at least three rows, it has " + std::to_string(rows);
    double value = -7, dA = -7, dB = -7;
    EXPECT_EQ(table.Evaluate(0.5, 0.5, value).errors, std::vector<std::string>{expected});
    EXPECT_EQ(table.EvaluateDerivatives(0.5, 0.5, dA, dB).errors, std::vector<std::string>{expected});
    EXPECT_EQ(value, -7);
    EXPECT_EQ(dA, -7);
    EXPECT_EQ(dB, -7);
  }
}

TEST(SplineTable2DClass, ClearRowsEmptiesTheTable) {
  SplineTable2DClass table = MakeTable({1, 2, 3}, {0, 1}, Sum);
  table.ClearRows();
  EXPECT_EQ(table.nRows, 0);
  EXPECT_TRUE(table.rowKeys.empty() && table.rowX.empty() && table.rowY.empty() && table.rows.empty());
  ASSERT_FALSE(table.AddRow(5, {0, 1}, {0, 1}, 1).hasErrors);
  EXPECT_EQ(table.rowKeys, std::vector<double>{5});
}

// IntegrateSpline.

// The exact integral of a spline's piecewise cubic over its range: Simpson's rule is exact for
// cubics, interval by interval.
double ExactSplineIntegral(const SplineClass& s) {
  double sum = 0;
  for (std::size_t i = 0; i + 1 < s.Xs().size(); ++i) {
    const double a = s.Xs()[i], b = s.Xs()[i + 1];
    sum += (b - a) / 6 * (s.Evaluate(a) + 4 * s.Evaluate(0.5 * (a + b)) + s.Evaluate(b));
  }
  return sum;
}

TEST(SplineTable2DClass, PointsInsertedIntoARowKeepItSortedAndEnterAfterTheRebuild) {
  // Rows of f = a + b sampled at b = 0, 1; points inserted below, above and inside row 1.
  SplineTable2DClass table = MakeTable({1, 2, 3}, {0, 1}, Sum);
  for (const double b : {-1.0, 2.0, 0.5}) ASSERT_FALSE(table.InsertPoint(1, b, Sum(2, b)).hasErrors);
  EXPECT_EQ(table.rowX[1], (std::vector<double>{-1, 0, 0.5, 1, 2}));
  EXPECT_EQ(table.FirstX(1), -1.0);
  EXPECT_EQ(table.LastY(1), 4.0);
  double before = 0;
  ASSERT_FALSE(table.EvaluateRow(1, 1.8, before).hasErrors);
  EXPECT_NEAR(before, Sum(2, 1), 1e-14);  // the old spline ends at b = 1
  ASSERT_FALSE(table.RebuildRow(1).hasErrors);
  double after = 0;
  ASSERT_FALSE(table.EvaluateRow(1, 1.8, after).hasErrors);
  EXPECT_NEAR(after, Sum(2, 1.8), 1e-12);
  // Other rows are untouched: they still end at b = 1.
  double other = 0;
  ASSERT_FALSE(table.EvaluateRow(0, 1.8, other).hasErrors);
  EXPECT_NEAR(other, Sum(1, 1), 1e-14);

  // A repeat becomes ascending, as in AddRow; a sample that can not be splined keeps the old spline.
  ASSERT_FALSE(table.InsertPoint(2, 1.0, Sum(3, 1)).hasErrors);
  ASSERT_FALSE(table.RebuildRow(2).hasErrors);
  EXPECT_GT(table.rowX[2][2], table.rowX[2][1]);
  ASSERT_FALSE(table.InsertPoint(0, std::nan(""), 0.0).hasErrors);
  EXPECT_EQ(table.RebuildRow(0).errors.front(), "spline: X-values must not be NaN");
  ASSERT_FALSE(table.EvaluateRow(0, 0.5, other).hasErrors);
  EXPECT_NEAR(other, Sum(1, 0.5), 1e-14);
}

TEST(SplineTable2DClass, RowIndexOutOfRangeIsAnInternalError) {
  SplineTable2DClass table = MakeTable({1, 2, 3}, {0, 1}, Sum);
  double out = 0;
  for (const int row : {-1, 3}) {
    SCOPED_TRACE(row);
    const std::string text =
        "internal: row " + std::to_string(row) + " of a two-dimensional spline table with 3 rows";
    EXPECT_EQ(table.InsertPoint(row, 0.5, 1).errors.front(), text);
    EXPECT_EQ(table.RebuildRow(row).errors.front(), text);
    EXPECT_EQ(table.EvaluateRow(row, 0.5, out).errors.front(), text);
  }
}

TEST(IntegrateSpline, LinearSplinesAreIntegratedExactly) {
  SplineClass s;
  ASSERT_FALSE(s.Construct({0, 1, 2.5, 3}, {1, 3, 6, 7}).hasErrors);  // 2x + 1
  EXPECT_NEAR(IntegrateSpline(s, 0, 3, 1e-6), 12, 1e-12);
  EXPECT_NEAR(IntegrateSpline(s, 3, 0, 1e-6), -12, 1e-12);
  EXPECT_NEAR(IntegrateSpline(s, -1, 4, 1e-6), 20, 1e-12);  // beyond the ends along the same line
}

TEST(IntegrateSpline, ParabolaConvergesToOneThird) {
  // Akima's slopes are exact for a parabola on even samples (secant means and their linear
  // extrapolation both are), so the spline is x^2 itself.
  std::vector<double> x, y;
  for (int i = 0; i <= 10; ++i) {
    x.push_back(0.1 * i);
    y.push_back(0.01 * i * i);
  }
  SplineClass s;
  ASSERT_FALSE(s.Construct(x, y).hasErrors);
  // The midpoint sum on n intervals is 1/3 - 1/(12 n^2); the passes stop when the change between
  // n and n + 5, 2.5/n^3 of the value, falls to the tolerance, where the error 1/(4 n^2) of the
  // value is (tol/2.5)^(2/3)/4, about 0.15 tol^(2/3).
  for (const double tol : {1e-4, 1e-6, 1e-9}) {
    SCOPED_TRACE(tol);
    const double result = IntegrateSpline(s, 0, 1, tol);
    EXPECT_NEAR(result, 1.0 / 3, 0.2 * std::pow(tol, 2.0 / 3) / 3);
    EXPECT_LT(result, 1.0 / 3);  // the midpoint rule underestimates a convex integrand
  }
}

TEST(IntegrateSpline, CurvedSplineMatchesItsExactIntegral) {
  std::vector<double> x, y;
  for (const double v : {0.0, 0.2, 0.5, 0.9, 1.4, 1.6, 2.3, 3.0}) {
    x.push_back(v);
    y.push_back(std::exp(-v) * (2 + std::sin(3 * v)));
  }
  SplineClass s;
  ASSERT_FALSE(s.Construct(x, y).hasErrors);
  const double exact = ExactSplineIntegral(s);
  // The kinks of the piecewise cubic (its second derivative jumps) slow the midpoint rule down
  // to about 1/n^2 as well; 1e-10 stops where the error is below 1e-6 of the value.
  EXPECT_NEAR(IntegrateSpline(s, 0, 3, 1e-10), exact, 1e-6 * exact);
}

TEST(IntegrateSpline, IntegralThatCancelsToZeroEnds) {
  // An odd function over a symmetric range: the sum is rounding noise around 0, so a change
  // relative to the sum itself would never become small.
  std::vector<double> x, y;
  for (int i = -6; i <= 6; ++i) {
    x.push_back(i / 6.0);
    y.push_back(std::pow(i / 6.0, 3) - 0.5 * (i / 6.0));
  }
  SplineClass s;
  ASSERT_FALSE(s.Construct(x, y).hasErrors);
  EXPECT_NEAR(IntegrateSpline(s, -1, 1, 1e-8), 0.0, 1e-12);
}

TEST(IntegrateSpline, UnbuiltSplineGivesZero) {
  const SplineClass s;
  EXPECT_EQ(IntegrateSpline(s, 0, 1, 1e-6), 0.0);
}

}  // namespace
