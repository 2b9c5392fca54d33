#include "core/SplineClass.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const char* const kLengthMessage = "spline interpolation error: X and Y data need to have same length";

// Tables up to this size get the natural cubic; Akima's weights need two secants on each side
// of a node, which only longer tables supply without leaning wholly on extrapolated ones.
constexpr std::size_t kMaxNaturalPoints = 4;

}  // namespace

ErrorClass SplineClass::Construct(const std::vector<double>& x, const std::vector<double>& y) {
  // Rebuilding from the spline's own samples (Construct(Xs(), Ys())) must not read them while
  // they are being replaced.
  if (&x == &xs_ || &y == &ys_ || &x == &ys_ || &y == &xs_) {
    const std::vector<double> xCopy = x;
    const std::vector<double> yCopy = y;
    return Construct(xCopy, yCopy);
  }

  ErrorClass status;
  Clear();
  // y is read at the indices of x, so a shorter y would be read past its end.
  if (x.size() != y.size()) {
    status.AddError(kLengthMessage);
    return status;
  }
  if (x.empty()) {
    status.AddError("spline: at least one data point is needed");
    return status;
  }
  // A NaN has no place in an ordering: sorting with it is undefined.
  if (std::any_of(x.begin(), x.end(), [](double v) { return std::isnan(v); })) {
    status.AddError("spline: X-values must not be NaN");
    return status;
  }

  const std::size_t n = x.size();
  if (std::is_sorted(x.begin(), x.end())) {
    xs_.assign(x.begin(), x.end());
    ys_.assign(y.begin(), y.end());
  } else {
    // Equal x values are refused below, so the order among equal x does not matter.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    xs_.resize(n);
    ys_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      xs_[k] = x[order[k]];
      ys_[k] = y[order[k]];
    }
  }
  for (std::size_t i = n - 1; i > 0; --i) {
    if (xs_[i] == xs_[i - 1]) {
      Clear();
      status.AddError("spline: X-values must be unique");
      return status;
    }
  }

  nPoints_ = static_cast<std::int32_t>(n);
  xMin_ = xs_.front();
  xMax_ = xs_.back();
  yAtMin_ = ys_.front();
  yAtMax_ = ys_.back();
  useAkima_ = n > kMaxNaturalPoints;
  if (useAkima_) {
    BuildAkima();
  } else if (n >= 2) {
    BuildNatural();
  }
  built_ = true;
  return status;
}

// Natural cubic: second derivatives M_i with M_0 = M_(n-1) = 0 from
// h_(i-1) M_(i-1) + 2 (h_(i-1) + h_i) M_i + h_i M_(i+1) = 6 (d_i - d_(i-1)), d_i the secant of
// interval i, solved by elimination without pivoting (the matrix is diagonally dominant).
void SplineClass::BuildNatural() {
  const std::size_t n = xs_.size();
  double h[kMaxNaturalPoints] = {};
  double d[kMaxNaturalPoints] = {};
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = xs_[i + 1] - xs_[i];
    d[i] = (ys_[i + 1] - ys_[i]) / h[i];
  }
  double m[kMaxNaturalPoints] = {};
  double diagonal[kMaxNaturalPoints] = {};
  double rhs[kMaxNaturalPoints] = {};
  for (std::size_t i = 1; i + 1 < n; ++i) {
    diagonal[i] = 2.0 * (h[i - 1] + h[i]);
    rhs[i] = 6.0 * (d[i] - d[i - 1]);
    if (i > 1) {
      const double w = h[i - 1] / diagonal[i - 1];
      diagonal[i] -= w * h[i - 1];
      rhs[i] -= w * rhs[i - 1];
    }
  }
  for (std::size_t i = n - 2; i >= 1; --i) {
    m[i] = (rhs[i] - h[i] * m[i + 1]) / diagonal[i];
  }

  // Per interval: y_i + d t + (M_i / 2) t^2 + (M_(i+1) - M_i) / (6 h) t^3, with the slope at
  // the left sample d = d_i - h (2 M_i + M_(i+1)) / 6.
  coefficients_.assign(4 * (n - 1), 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double* c = &coefficients_[4 * i];
    c[0] = ys_[i];
    c[1] = d[i] - h[i] * (2.0 * m[i] + m[i + 1]) / 6.0;
    c[2] = m[i] / 2.0;
    c[3] = (m[i + 1] - m[i]) / (6.0 * h[i]);
  }
}

// Akima (1970): the slope at node i is the mean of the secants on its two sides, each weighted
// by how much the secants on the far side differ, t_i = (w1 d_(i-1) + w2 d_i) / (w1 + w2) with
// w1 = |d_(i+1) - d_i| and w2 = |d_(i-1) - d_(i-2)|; the plain mean when both weights are 0.
// Two equal secants next to a node therefore fix its slope, which keeps flat stretches flat.
// The two secants missing beyond each end are extrapolated as Akima proposed:
// d_(-1) = 2 d_0 - d_1, d_(-2) = 2 d_(-1) - d_0, and the same at the far end. Each interval is
// then the cubic Hermite polynomial through its two samples with the two node slopes.
void SplineClass::BuildAkima() {
  const std::size_t n = xs_.size();
  // scratch_ holds the secants d_(-2) .. d_n at offset 2 (n + 3 values), then the n node slopes.
  scratch_.assign(2 * n + 3, 0.0);
  double* const secant = scratch_.data();
  double* const slope = scratch_.data() + n + 3;
  for (std::size_t i = 0; i + 1 < n; ++i) secant[i + 2] = (ys_[i + 1] - ys_[i]) / (xs_[i + 1] - xs_[i]);
  secant[1] = 2.0 * secant[2] - secant[3];
  secant[0] = 2.0 * secant[1] - secant[2];
  secant[n + 1] = 2.0 * secant[n] - secant[n - 1];
  secant[n + 2] = 2.0 * secant[n + 1] - secant[n];
  for (std::size_t i = 0; i < n; ++i) {
    const double before = secant[i + 1];  // d_(i-1)
    const double after = secant[i + 2];   // d_i
    const double w1 = std::fabs(secant[i + 3] - after);
    const double w2 = std::fabs(before - secant[i]);
    slope[i] = (w1 + w2 == 0.0) ? 0.5 * (before + after) : (w1 * before + w2 * after) / (w1 + w2);
  }

  coefficients_.assign(4 * (n - 1), 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double h = xs_[i + 1] - xs_[i];
    const double d = secant[i + 2];
    double* c = &coefficients_[4 * i];
    c[0] = ys_[i];
    c[1] = slope[i];
    c[2] = (3.0 * d - 2.0 * slope[i] - slope[i + 1]) / h;
    c[3] = (slope[i] + slope[i + 1] - 2.0 * d) / (h * h);
  }
}

void SplineClass::Clear() {
  nPoints_ = 0;
  xs_.clear();
  ys_.clear();
  coefficients_.clear();
  scratch_.clear();
  useAkima_ = false;
  xMin_ = xMax_ = yAtMin_ = yAtMax_ = 0.0;
  built_ = false;
}

double SplineClass::StartSlope() const { return coefficients_[1]; }

double SplineClass::EndSlope() const {
  const std::size_t last = xs_.size() - 2;
  const double* c = &coefficients_[4 * last];
  const double h = xs_[last + 1] - xs_[last];
  return c[1] + 2.0 * c[2] * h + 3.0 * c[3] * h * h;
}

std::size_t SplineClass::IntervalOf(double x) const {
  // The first sample above x closes the interval; at a sample that is the next one, so the
  // interval to the right of the sample is taken (both agree there).
  const auto above = std::upper_bound(xs_.begin(), xs_.end(), x);
  const std::size_t i = static_cast<std::size_t>(above - xs_.begin());
  return std::min(i == 0 ? 0 : i - 1, xs_.size() - 2);
}

double SplineClass::Evaluate(double x) const {
  if (!built_) return 0.0;
  if (nPoints_ < 2) return ys_[0];
  if (x <= xMin_) return clampEnds ? yAtMin_ : yAtMin_ + (x - xMin_) * StartSlope();
  if (x >= xMax_) {
    if (clampEnds) return yAtMax_;
    if (constantAbove) return valueAbove;
    return yAtMax_ + (x - xMax_) * EndSlope();
  }
  if (!(x > xMin_ && x < xMax_)) return 0.0;  // NaN lies in no interval
  const std::size_t i = IntervalOf(x);
  const double* c = &coefficients_[4 * i];
  const double t = x - xs_[i];
  return c[0] + t * (c[1] + t * (c[2] + t * c[3]));
}

double SplineClass::EvaluateLinear(double x) const {
  if (!built_) return 0.0;
  if (nPoints_ < 2) return ys_[0];
  if (x <= xMin_) return clampEnds ? yAtMin_ : yAtMin_ + (x - xMin_) * StartSlope();
  const std::size_t n = xs_.size();
  if (x >= xMax_) {
    if (clampEnds) return yAtMax_;
    if (constantAbove) return valueAbove;
    return yAtMax_ + (x - xMax_) * (ys_[n - 1] - ys_[n - 2]) / (xs_[n - 1] - xs_[n - 2]);
  }
  if (!(x > xMin_ && x < xMax_)) return 0.0;
  const std::size_t i = IntervalOf(x);
  return ys_[i] + (ys_[i + 1] - ys_[i]) * (x - xs_[i]) / (xs_[i + 1] - xs_[i]);
}

double SplineClass::EvaluateDerivative(double x) const {
  if (!built_ || nPoints_ < 2) return 0.0;
  if (x <= xMin_) return StartSlope();
  if (x >= xMax_) return EndSlope();
  if (!(x > xMin_ && x < xMax_)) return 0.0;
  const std::size_t i = IntervalOf(x);
  const double* c = &coefficients_[4 * i];
  const double t = x - xs_[i];
  return c[1] + t * (2.0 * c[2] + t * 3.0 * c[3]);
}

ErrorClass ConstructSpline(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y) {
  return spline.Construct(x, y);
}

namespace {

using Evaluator = double (SplineClass::*)(double) const;

ErrorClass InterpolateVector(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& query, std::vector<double>& out, Evaluator evaluate) {
  ErrorClass status;
  if (x.size() != y.size()) {
    status.AddError(kLengthMessage);
    return status;
  }
  status = spline.Construct(x, y);
  if (status.hasErrors) {
    out.clear();
    return status;
  }
  // Filled aside and moved in, so that `out` may be the query vector itself.
  std::vector<double> values;
  values.reserve(query.size());
  for (const double q : query) values.push_back((spline.*evaluate)(q));
  spline.Clear();
  out = std::move(values);
  return status;
}

ErrorClass InterpolatePoint(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                            double query, double& out, Evaluator evaluate) {
  ErrorClass status = spline.Construct(x, y);
  if (status.hasErrors) return status;
  out = (spline.*evaluate)(query);
  spline.Clear();
  return status;
}

}  // namespace

ErrorClass InterpolateSpline(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& query, std::vector<double>& out) {
  return InterpolateVector(spline, x, y, query, out, &SplineClass::Evaluate);
}

ErrorClass InterpolateLinear(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& query, std::vector<double>& out) {
  return InterpolateVector(spline, x, y, query, out, &SplineClass::EvaluateLinear);
}

ErrorClass InterpolateSplineDerivative(SplineClass& spline, const std::vector<double>& x,
                                       const std::vector<double>& y, const std::vector<double>& query,
                                       std::vector<double>& out) {
  return InterpolateVector(spline, x, y, query, out, &SplineClass::EvaluateDerivative);
}

ErrorClass InterpolateSplineAt(SplineClass& spline, const std::vector<double>& x,
                               const std::vector<double>& y, double query, double& out) {
  return InterpolatePoint(spline, x, y, query, out, &SplineClass::Evaluate);
}

ErrorClass InterpolateLinearAt(SplineClass& spline, const std::vector<double>& x,
                               const std::vector<double>& y, double query, double& out) {
  return InterpolatePoint(spline, x, y, query, out, &SplineClass::EvaluateLinear);
}

ErrorClass InterpolateSplineDerivativeAt(SplineClass& spline, const std::vector<double>& x,
                                         const std::vector<double>& y, double query, double& out) {
  return InterpolatePoint(spline, x, y, query, out, &SplineClass::EvaluateDerivative);
}
