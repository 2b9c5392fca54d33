#include "core/IntegrateSpline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A backstop only: the tolerance test below ends every finite integral long before. 2000 passes
// are 10,000 intervals and about 1e7 evaluations in all.
constexpr int kMaxPasses = 2000;

}  // namespace

double IntegrateSpline(const SplineClass& spline, double lower, double upper, double tolerance) {
  double previous = 0.0;
  double sum = 0.0;
  int intervals = 3;
  for (int pass = 0; pass < kMaxPasses; ++pass, intervals += 5) {
    const double h = (upper - lower) / intervals;
    double values = 0.0;
    double magnitudes = 0.0;
    for (int j = 0; j < intervals; ++j) {
      const double v = spline.Evaluate(lower + (j + 0.5) * h);
      values += v;
      magnitudes += std::fabs(v);
    }
    sum = h * values;
    // The first pass counts as a change of 1e10. Later changes are measured against the larger
    // of |sum| and the integral of |value|: for an integrand of one sign both are |sum|, while an
    // integral that cancels to about 0 (an odd function over a symmetric range) is still judged
    // against the size of what cancelled instead of against its own rounding noise.
    const double scale = std::max(std::fabs(sum), std::fabs(h) * magnitudes);
    const bool changed = pass == 0 ? 1e10 > tolerance : std::fabs(sum - previous) > tolerance * scale;
    if (!changed) break;
    previous = sum;
  }
  return sum;
}

double IntegrateLinear(const SplineClass& spline, double lower, double upper) {
  if (!spline.Built() || !(upper != lower)) return 0.0;
  if (upper < lower) return -IntegrateLinear(spline, upper, lower);
  // Between two break points the linear form is a straight line, for which the trapezoid is exact.
  double sum = 0.0;
  double x = lower;
  double value = spline.EvaluateLinear(x);
  const std::vector<double>& xs = spline.Xs();
  auto next = std::upper_bound(xs.begin(), xs.end(), lower);
  while (x < upper) {
    const double to = next != xs.end() && *next < upper ? *next : upper;
    const double at = spline.EvaluateLinear(to);
    sum += 0.5 * (value + at) * (to - x);
    x = to;
    value = at;
    if (next != xs.end()) ++next;
  }
  return sum;
}
