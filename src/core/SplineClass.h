#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"

// One-dimensional interpolation over samples (x, y): profiles, optical constants, spectra, JV
// curves and the inverse steps of the root finder. Built once, evaluated many times, cubic,
// piecewise linear or as a first derivative.
//
// Method: up to four samples get a natural cubic spline (zero second derivative at both ends);
// five or more get Akima's (1970) locally weighted cubic, which does not overshoot next to flat
// stretches and steps. Both are stored the same way: for interval i, from xs[i] to xs[i+1],
// c0 + c1 t + c2 t^2 + c3 t^3 with t = x - xs[i].
//
// Outside [xMin, xMax] the cubic and the derivative continue along the end tangents; the linear
// form continues below with the cubic's first slope and above with the last segment's slope.
// The three public end-rule fields below change that; the owner sets them before or after
// Construct, which leaves them alone.
//
// A spline owns only vectors, so copies are deep and independent (the feature records that hold
// splines are copied). Evaluation allocates nothing and reports nothing; an unbuilt spline
// evaluates to 0.
class SplineClass {
 public:
  // End rules. clampEnds: outside the range the value is the end sample's y (Evaluate and
  // EvaluateLinear). constantAbove: at and above xMax the value is valueAbove, unless clampEnds.
  // EvaluateDerivative consults neither.
  bool clampEnds = false;
  bool constantAbove = false;
  double valueAbove = 0.0;

  // Builds the spline from the samples, which may come in any order (they are sorted by x).
  // A spline already built is cleared first, and stays unbuilt when construction fails.
  // Errors: "spline interpolation error: X and Y data need to have same length",
  // "spline: at least one data point is needed", "spline: X-values must not be NaN",
  // "spline: X-values must be unique".
  ErrorClass Construct(const std::vector<double>& x, const std::vector<double>& y);

  double Evaluate(double x) const;            // cubic value
  double EvaluateLinear(double x) const;      // piecewise linear through the samples
  double EvaluateDerivative(double x) const;  // first derivative of the cubic

  // Marks the spline unbuilt and empties its tables. The vectors keep their capacity, so a
  // scratch spline rebuilt for every query (the Interpolate...At family, the 2-D table) stops
  // allocating after its first use.
  void Clear();

  bool Built() const { return built_; }
  std::int32_t NPoints() const { return nPoints_; }
  bool UsesAkima() const { return useAkima_; }
  // The samples sorted by ascending x.
  const std::vector<double>& Xs() const { return xs_; }
  const std::vector<double>& Ys() const { return ys_; }
  // The range and the y values at its ends, after sorting; 0 while unbuilt.
  double XMin() const { return xMin_; }
  double XMax() const { return xMax_; }
  double YAtMin() const { return yAtMin_; }
  double YAtMax() const { return yAtMax_; }

 private:
  // Slopes of the cubic at the first and at the last sample.
  double StartSlope() const;
  double EndSlope() const;
  // The interval i with xs[i] <= x <= xs[i+1] for xMin < x < xMax; the higher one at a sample.
  std::size_t IntervalOf(double x) const;
  void BuildNatural();
  void BuildAkima();

  std::int32_t nPoints_ = 0;
  std::vector<double> xs_;
  std::vector<double> ys_;
  bool useAkima_ = false;             // more than four samples
  std::vector<double> coefficients_;  // 4 (n - 1) values: c0..c3 of each interval in turn
  std::vector<double> scratch_;       // construction work space (secants, node slopes)
  double xMin_ = 0.0;
  double xMax_ = 0.0;
  double yAtMin_ = 0.0;
  double yAtMax_ = 0.0;
  bool built_ = false;
};

// Construct as a free function.
ErrorClass ConstructSpline(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y);

// Build-evaluate-clear helpers: each builds `spline` (a scratch object of the caller's; its end
// rules apply) from (x, y), evaluates it, clears it and returns the construction's status.
// The vector forms refuse x and y of different lengths with
// "spline interpolation error: X and Y data need to have same length" and then leave `out` as
// it was; when construction fails, `out` is left empty. On success `out` holds one value per
// query, in the order of the queries (`out` may be the query vector itself). The one-point forms
// leave `out` as it was when construction fails.
ErrorClass InterpolateSpline(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& query, std::vector<double>& out);
ErrorClass InterpolateLinear(SplineClass& spline, const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& query, std::vector<double>& out);
ErrorClass InterpolateSplineDerivative(SplineClass& spline, const std::vector<double>& x,
                                       const std::vector<double>& y, const std::vector<double>& query,
                                       std::vector<double>& out);
ErrorClass InterpolateSplineAt(SplineClass& spline, const std::vector<double>& x,
                               const std::vector<double>& y, double query, double& out);
ErrorClass InterpolateLinearAt(SplineClass& spline, const std::vector<double>& x,
                               const std::vector<double>& y, double query, double& out);
ErrorClass InterpolateSplineDerivativeAt(SplineClass& spline, const std::vector<double>& x,
                                         const std::vector<double>& y, double query, double& out);
