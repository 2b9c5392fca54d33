#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/SplineClass.h"

namespace {

const char* const kLengthError = "spline interpolation error: X and Y data need to have same length";

std::vector<double> Reversed(std::vector<double> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// Natural cubic spline in its textbook form on [x_i, x_(i+1)] with the second derivatives M
// solved by hand in the cases below (independent of the coefficient form the class stores).
struct NaturalReference {
  std::vector<double> x, y, m;
  std::size_t Interval(double q) const {
    std::size_t i = 0;
    while (i + 2 < x.size() && q > x[i + 1]) ++i;
    return i;
  }
  double Value(double q) const {
    const std::size_t i = Interval(q);
    const double h = x[i + 1] - x[i], a = x[i + 1] - q, b = q - x[i];
    return m[i] * a * a * a / (6 * h) + m[i + 1] * b * b * b / (6 * h) + (y[i] - m[i] * h * h / 6) * a / h +
           (y[i + 1] - m[i + 1] * h * h / 6) * b / h;
  }
  double Slope(double q) const {
    const std::size_t i = Interval(q);
    const double h = x[i + 1] - x[i], a = x[i + 1] - q, b = q - x[i];
    return -m[i] * a * a / (2 * h) + m[i + 1] * b * b / (2 * h) + (y[i + 1] - y[i]) / h -
           (m[i + 1] - m[i]) * h / 6;
  }
};

TEST(SplineClass, NaturalPathMatchesTheTextbookSpline) {
  const NaturalReference cases[] = {
      // 6 M1 = 6 (d1 - d0) with d = 1, -1: M1 = -2.
      {{0, 1, 3}, {1, 2, 0}, {0, -2, 0}},
      // 4 M1 + M2 = -12, M1 + 6 M2 = 12.
      {{0, 1, 2, 4}, {0, 1, 0, 2}, {0, -84.0 / 23, 60.0 / 23, 0}},
  };
  for (const auto& ref : cases) {
    SCOPED_TRACE(std::to_string(ref.x.size()) + " samples");
    SplineClass s;
    ASSERT_FALSE(s.Construct(ref.x, ref.y).hasErrors);
    EXPECT_FALSE(s.UsesAkima());
    for (double q = ref.x.front(); q <= ref.x.back(); q += 0.125) {
      EXPECT_NEAR(s.Evaluate(q), ref.Value(q), 1e-13) << q;
      EXPECT_NEAR(s.EvaluateDerivative(q), ref.Slope(q), 1e-13) << q;
    }
    // Outside, the cubic continues along its end tangents.
    const double x0 = ref.x.front(), xn = ref.x.back();
    EXPECT_NEAR(s.Evaluate(x0 - 2), ref.y.front() - 2 * ref.Slope(x0), 1e-13);
    EXPECT_NEAR(s.Evaluate(xn + 3), ref.y.back() + 3 * ref.Slope(xn), 1e-13);
    EXPECT_NEAR(s.EvaluateDerivative(x0 - 2), ref.Slope(x0), 1e-13);
    EXPECT_NEAR(s.EvaluateDerivative(xn + 3), ref.Slope(xn), 1e-13);
  }
}

TEST(SplineClass, ReproducesLinearDataOnBothPathsAndInAnyOrder) {
  // y = 2x + 1 on uneven abscissae; 1 to 4 samples take the natural path, 5 and more Akima's.
  const std::vector<double> allX = {-1.5, -0.2, 0.0, 0.7, 1.9, 2.0, 4.5};
  for (std::size_t n = 2; n <= allX.size(); ++n) {
    SCOPED_TRACE(std::to_string(n) + " samples");
    const std::vector<double> x(allX.begin(), allX.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<double> y;
    for (const double v : x) y.push_back(2 * v + 1);
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(descending ? "given descending" : "given ascending");
      SplineClass s;
      ASSERT_FALSE(s.Construct(descending ? Reversed(x) : x, descending ? Reversed(y) : y).hasErrors);
      EXPECT_EQ(s.UsesAkima(), n > 4);
      EXPECT_EQ(s.Xs(), x);  // sorted
      EXPECT_EQ(s.Ys(), y);
      EXPECT_EQ(s.XMin(), x.front());
      EXPECT_EQ(s.YAtMax(), y.back());
      for (double q = -4; q <= 7; q += 0.37) {
        EXPECT_NEAR(s.Evaluate(q), 2 * q + 1, 1e-12) << q;
        EXPECT_NEAR(s.EvaluateLinear(q), 2 * q + 1, 1e-12) << q;
        EXPECT_NEAR(s.EvaluateDerivative(q), 2, 1e-12) << q;
      }
    }
  }
}

// Akima's slopes computed by hand for x = 0..5, y = 0, 1, 3, 3, 2, 5. Secants d0..d4 = 1, 2, 0,
// -1, 3; extrapolated d(-1) = 2 d0 - d1 = 0, d(-2) = 2 d(-1) - d0 = -1, d5 = 2 d4 - d3 = 7,
// d6 = 2 d5 - d4 = 11. t_i = (|d(i+1) - d(i)| d(i-1) + |d(i-1) - d(i-2)| d(i)) / (sum of weights):
// t0 = (1*0 + 1*1)/2, t1 = (2*1 + 1*2)/3, t2 = (1*2 + 1*0)/2, t3 = (4*0 + 2*(-1))/6,
// t4 = (4*(-1) + 1*3)/5, t5 = (4*3 + 4*7)/8.
TEST(SplineClass, AkimaMatchesHandComputedSlopes) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5};
  const std::vector<double> y = {0, 1, 3, 3, 2, 5};
  const double t[] = {0.5, 4.0 / 3, 1.0, -1.0 / 3, -0.2, 5.0};
  SplineClass s;
  ASSERT_FALSE(s.Construct(x, y).hasErrors);
  ASSERT_TRUE(s.UsesAkima());
  for (std::size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_NEAR(s.Evaluate(x[i]), y[i], 1e-14);
    EXPECT_NEAR(s.EvaluateDerivative(x[i]), t[i], 1e-14);
    if (i + 1 == x.size()) continue;
    // Cubic Hermite at the middle of an interval of width 1:
    // value (y_i + y_(i+1))/2 + (t_i - t_(i+1))/8, slope 1.5 (y_(i+1) - y_i) - (t_i + t_(i+1))/4.
    const double mid = x[i] + 0.5;
    EXPECT_NEAR(s.Evaluate(mid), (y[i] + y[i + 1]) / 2 + (t[i] - t[i + 1]) / 8, 1e-14);
    EXPECT_NEAR(s.EvaluateDerivative(mid), 1.5 * (y[i + 1] - y[i]) - (t[i] + t[i + 1]) / 4, 1e-14);
    EXPECT_NEAR(s.EvaluateLinear(mid), (y[i] + y[i + 1]) / 2, 1e-14);
  }
  // Beyond the ends: along the end slopes; the linear form above uses the last segment's slope.
  EXPECT_NEAR(s.Evaluate(-2), 0 - 2 * t[0], 1e-14);
  EXPECT_NEAR(s.Evaluate(6.5), 5 + 1.5 * t[5], 1e-13);
  EXPECT_NEAR(s.EvaluateLinear(-2), 0 - 2 * t[0], 1e-14);
  EXPECT_NEAR(s.EvaluateLinear(6.5), 5 + 1.5 * 3, 1e-13);
}

TEST(SplineClass, AkimaKeepsFlatStretchesFlatWithoutOvershoot) {
  // A step: each plateau has two equal secants next to its inner nodes, which fixes their slopes
  // at 0, so the plateaus stay exactly flat and the rise stays within [0, 1].
  const std::vector<double> x = {0, 0.5, 1.5, 2, 3, 3.2, 4};
  const std::vector<double> y = {0, 0, 0, 1, 1, 1, 1};
  SplineClass s;
  ASSERT_FALSE(s.Construct(x, y).hasErrors);
  double previous = -1;
  for (double q = 0; q <= 4; q += 0.01) {
    const double v = s.Evaluate(q);
    if (q <= 1.5) {
      EXPECT_EQ(v, 0.0) << q;
    }
    if (q >= 2) {
      EXPECT_NEAR(v, 1.0, 1e-15) << q;
    }
    EXPECT_GE(v, -1e-15) << q;
    EXPECT_LE(v, 1 + 1e-15) << q;
    EXPECT_GE(v, previous - 1e-15) << q;  // monotone like the data
    previous = v;
  }
}

TEST(SplineClass, DerivativeAgreesWithFiniteDifferencesAndIsContinuousAtSamples) {
  std::vector<double> x, y;
  for (const double v : {0.0, 0.3, 0.45, 1.1, 1.6, 2.4, 2.5, 3.3}) {
    x.push_back(v);
    y.push_back(std::sin(2 * v) + 0.3 * v * v);
  }
  const std::vector<std::size_t> sizes = {3, 4, 8};  // natural, natural, Akima
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(std::to_string(n) + " samples");
    const std::vector<double> xn(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> yn(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    SplineClass s;
    ASSERT_FALSE(s.Construct(xn, yn).hasErrors);
    // Central differences of a cubic are exact up to h^2 * c3; h = 1e-5 leaves rounding ~1e-10.
    const double h = 1e-5;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      for (const double f : {0.1, 0.5, 0.9}) {
        const double q = xn[i] + f * (xn[i + 1] - xn[i]);
        EXPECT_NEAR(s.EvaluateDerivative(q), (s.Evaluate(q + h) - s.Evaluate(q - h)) / (2 * h), 1e-7) << q;
      }
    }
    // C1 at interior samples: one-sided differences from both sides meet.
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double left = (s.Evaluate(xn[i]) - s.Evaluate(xn[i] - h)) / h;
      const double right = (s.Evaluate(xn[i] + h) - s.Evaluate(xn[i])) / h;
      EXPECT_NEAR(left, right, 1e-3) << xn[i];
      EXPECT_NEAR(s.Evaluate(xn[i]), yn[i], 1e-14);
    }
  }
}

TEST(SplineClass, EndRules) {
  struct Case {
    bool clamp, constant;
    double below, above, belowLinear, aboveLinear;
    const char* why;
  };
  // Samples on y = 3 - x for x = 1..n: end values 2 and 3 - n, slope -1 everywhere.
  for (const int n : {3, 6}) {
    const double top = 3.0 - n;
    const Case cases[] = {
        {false, false, 3.0, top - 1, 3.0, top - 1, "extrapolated along the end slopes"},
        {true, false, 2.0, top, 2.0, top, "clamped to the end values"},
        {false, true, 3.0, 0.0, 3.0, 0.0, "a constant above the range"},
        {true, true, 2.0, top, 2.0, top, "clamping wins over the constant"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(n) + " samples, " + c.why);
      std::vector<double> x, y;
      for (int i = 1; i <= n; ++i) {
        x.push_back(i);
        y.push_back(3.0 - i);
      }
      SplineClass s;
      s.clampEnds = c.clamp;
      s.constantAbove = c.constant;
      ASSERT_FALSE(s.Construct(x, y).hasErrors);
      EXPECT_EQ(s.clampEnds, c.clamp);  // construction keeps the owner's rules
      EXPECT_NEAR(s.Evaluate(0), c.below, 1e-13);
      EXPECT_NEAR(s.Evaluate(n + 1), c.above, 1e-13);
      EXPECT_NEAR(s.EvaluateLinear(0), c.belowLinear, 1e-13);
      EXPECT_NEAR(s.EvaluateLinear(n + 1), c.aboveLinear, 1e-13);
      // At the last sample itself the constant already applies.
      EXPECT_NEAR(s.Evaluate(n), c.constant && !c.clamp ? 0.0 : top, 1e-13);
      EXPECT_NEAR(s.Evaluate(n - 0.5), top + 0.5, 1e-13);  // inside: untouched
      // The derivative ignores both rules.
      EXPECT_NEAR(s.EvaluateDerivative(0), -1, 1e-13);
      EXPECT_NEAR(s.EvaluateDerivative(n + 1), -1, 1e-13);
    }
  }
}

TEST(SplineClass, OneSampleIsAConstant) {
  SplineClass s;
  s.constantAbove = true;
  ASSERT_FALSE(s.Construct({2.0}, {7.5}).hasErrors);
  for (const double q : {-10.0, 2.0, 3.0, 1e9}) {
    EXPECT_EQ(s.Evaluate(q), 7.5);
    EXPECT_EQ(s.EvaluateLinear(q), 7.5);
    EXPECT_EQ(s.EvaluateDerivative(q), 0.0);
  }
}

TEST(SplineClass, BadSamplesAreRefusedAndLeaveTheSplineUnbuilt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x, y;
    const char* error;
  };
  const Case cases[] = {
      {{0, 1, 1, 2}, {0, 1, 2, 3}, "spline: X-values must be unique"},
      {{3, 1, 2, 1, 0, 5}, {0, 1, 2, 3, 4, 5}, "spline: X-values must be unique"},  // equal after sorting
      {{0, 1, 2, 3}, {0, 1}, kLengthError},  // y shorter: would be read past its end
      {{0, 1}, {0, 1, 2}, kLengthError},
      {{}, {}, "spline: at least one data point is needed"},
      {{0, nan, 2}, {0, 1, 2}, "spline: X-values must not be NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SplineClass s;
    ASSERT_FALSE(s.Construct({0, 1}, {5, 6}).hasErrors);
    const ErrorClass status = s.Construct(c.x, c.y);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], c.error);
    EXPECT_FALSE(s.Built());  // the earlier build was cleared
    EXPECT_EQ(s.Evaluate(0.5), 0.0);
    EXPECT_EQ(s.EvaluateLinear(0.5), 0.0);
    EXPECT_EQ(s.EvaluateDerivative(0.5), 0.0);
    ASSERT_FALSE(ConstructSpline(s, {0, 1}, {5, 6}).hasErrors);  // usable again
    EXPECT_DOUBLE_EQ(s.Evaluate(0.5), 5.5);
  }
}

TEST(SplineClass, NaNQueriesGiveZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::size_t n : {3u, 6u}) {
    std::vector<double> x, y;
    for (std::size_t i = 0; i < n; ++i) {
      x.push_back(static_cast<double>(i));
      y.push_back(1.0 + static_cast<double>(i * i));
    }
    SplineClass s;
    ASSERT_FALSE(s.Construct(x, y).hasErrors);
    EXPECT_EQ(s.Evaluate(nan), 0.0);
    EXPECT_EQ(s.EvaluateLinear(nan), 0.0);
    EXPECT_EQ(s.EvaluateDerivative(nan), 0.0);
  }
}

TEST(SplineClass, RebuildsFromItsOwnSamples) {
  SplineClass s;
  ASSERT_FALSE(s.Construct({3, 1, 2, 0, 4}, {9, 1, 4, 0, 16}).hasErrors);
  const double before = s.Evaluate(2.5);
  ASSERT_FALSE(s.Construct(s.Xs(), s.Ys()).hasErrors);
  EXPECT_EQ(s.Evaluate(2.5), before);
}

TEST(SplineClass, InterpolationFamily) {
  const std::vector<double> x = {0, 1, 2, 3, 5};
  const std::vector<double> y = {0, 1, 8, 27, 125};
  SplineClass reference;
  ASSERT_FALSE(reference.Construct(x, y).hasErrors);
  const std::vector<double> query = {-1, 0.5, 2, 4.2, 6};

  struct Form {
    ErrorClass (*vectorForm)(SplineClass&, const std::vector<double>&, const std::vector<double>&,
                             const std::vector<double>&, std::vector<double>&);
    ErrorClass (*pointForm)(SplineClass&, const std::vector<double>&, const std::vector<double>&, double,
                            double&);
    double (SplineClass::*evaluate)(double) const;
    const char* why;
  };
  const Form forms[] = {
      {InterpolateSpline, InterpolateSplineAt, &SplineClass::Evaluate, "cubic"},
      {InterpolateLinear, InterpolateLinearAt, &SplineClass::EvaluateLinear, "linear"},
      {InterpolateSplineDerivative, InterpolateSplineDerivativeAt, &SplineClass::EvaluateDerivative,
       "derivative"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.why);
    SplineClass scratch;
    scratch.clampEnds = true;  // the scratch object's end rules apply
    reference.clampEnds = true;
    std::vector<double> out = {42};
    ASSERT_FALSE(form.vectorForm(scratch, x, y, query, out).hasErrors);
    ASSERT_EQ(out.size(), query.size());
    for (std::size_t i = 0; i < query.size(); ++i) EXPECT_EQ(out[i], (reference.*form.evaluate)(query[i]));
    EXPECT_FALSE(scratch.Built());  // cleared after use

    double value = -1;
    ASSERT_FALSE(form.pointForm(scratch, x, y, 4.2, value).hasErrors);
    EXPECT_EQ(value, (reference.*form.evaluate)(4.2));
    EXPECT_FALSE(scratch.Built());

    // The query vector may receive the results.
    std::vector<double> inPlace = query;
    ASSERT_FALSE(form.vectorForm(scratch, x, y, inPlace, inPlace).hasErrors);
    EXPECT_EQ(inPlace, out);

    // Different lengths: refused before anything is built; out untouched.
    out = {42};
    ErrorClass status = form.vectorForm(scratch, {0, 1, 2}, {0, 1, 2, 3}, query, out);
    ASSERT_EQ(status.nErrors, 1);
    EXPECT_EQ(status.errors[0], kLengthError);
    EXPECT_EQ(out, std::vector<double>{42});
    // A construction failure empties out; the one-point form leaves its value.
    status = form.vectorForm(scratch, {0, 1, 1}, {0, 1, 2}, query, out);
    EXPECT_EQ(status.errors.at(0), "spline: X-values must be unique");
    EXPECT_TRUE(out.empty());
    value = -1;
    status = form.pointForm(scratch, {0, 1, 2, 3}, {0, 1}, 0.5, value);  // short y: refused, not overread
    EXPECT_EQ(status.errors.at(0), kLengthError);
    EXPECT_EQ(value, -1);
    reference.clampEnds = false;
  }
}

TEST(SplineClass, CopiesAreIndependent) {
  SplineClass a;
  ASSERT_FALSE(a.Construct({0, 1, 2}, {0, 1, 4}).hasErrors);
  SplineClass b = a;
  ASSERT_FALSE(a.Construct({0, 1}, {10, 20}).hasErrors);
  EXPECT_NEAR(b.Evaluate(2), 4, 1e-14);
  EXPECT_NEAR(a.Evaluate(1), 20, 1e-14);
}

}  // namespace
