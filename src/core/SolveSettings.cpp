#include "core/SolveSettings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "core/SplineClass.h"

namespace {

// A degenerate secant (two equal values) gives an infinite or undefined trial value: infinities
// go to the nearer bound, an undefined value to the upper one.
double ClampToBounds(double v, double lower, double upper) {
  if (std::isnan(v)) return upper;
  return std::min(std::max(v, lower), upper);
}

double LimitStep(double v, double from, double maxStep) {
  return std::min(std::max(v, from - maxStep), from + maxStep);
}

// Appends x and f(x) to the histories; false when f reported an error.
bool EvaluateAt(SolveSettings& s, SolveFunction f, double x, void* data, ErrorClass& status) {
  s.xHistory.push_back(x);
  const double value = f(x, data, status);
  s.fHistory.push_back(value);
  return !status.hasErrors;
}

// The interval of a bracketed root: two visited points with residuals (target - f) of opposite
// signs, a the one of the start's sign. The weights are the residuals of the regula falsi with
// the Illinois modification: an end kept through two replacements in a row counts half as much
// at each further one, so that the bracket closes from both sides.
struct Bracket {
  double xa = -std::numeric_limits<double>::infinity();
  double ra = 0.0;
  double xb = std::numeric_limits<double>::infinity();
  double rb = 0.0;
  double wa = 0.0;
  double wb = 0.0;
  int lastReplaced = 0;  // 1: a, 2: b
};

Bracket MakeBracket(double xa, double ra, double xb, double rb) { return Bracket{xa, ra, xb, rb, ra, rb, 0}; }

bool StrictlyInside(const Bracket& b, double v) {
  return std::isfinite(v) && v > std::min(b.xa, b.xb) && v < std::max(b.xa, b.xb);
}

bool Holds(const Bracket& b, double v) { return v >= std::min(b.xa, b.xb) && v <= std::max(b.xa, b.xb); }

// A point inside the bracket replaces the end on its own side.
void Replace(Bracket& b, double v, double r) {
  if (!StrictlyInside(b, v)) return;
  if (r * b.ra > 0.0) {
    b.xa = v;
    b.ra = r;
    b.wa = r;
    if (b.lastReplaced == 1) b.wb *= 0.5;
    b.lastReplaced = 1;
  } else {
    b.xb = v;
    b.rb = r;
    b.wb = r;
    if (b.lastReplaced == 2) b.wa *= 0.5;
    b.lastReplaced = 2;
  }
}

// The bracket's own step: the Illinois regula falsi, or the midpoint when `bisect` is set (its
// values do not separate) or the regula falsi does not fall strictly inside.
double BracketStep(const Bracket& b, bool bisect) {
  const double mid = 0.5 * (b.xa + b.xb);
  if (bisect || b.wb == b.wa) return mid;
  const double v = b.xa - b.wa * (b.xb - b.xa) / (b.wb - b.wa);
  return StrictlyInside(b, v) ? v : mid;
}

// Whether the search has stalled on its bracketed root: the bracket is within the relative x
// tolerance, the newest point is one of its ends, and it came no nearer to the target than an
// earlier point. The values then no longer follow x at that scale (a function known only to some
// accuracy), and further steps only wander inside the bracket.
bool Stalled(const Bracket& b, const std::vector<double>& xHistory, const std::vector<double>& fHistory,
             double target, double xTolerance) {
  const double newest = xHistory.back();
  if (newest != b.xa && newest != b.xb) return false;
  if (std::fabs(b.xa - b.xb) > xTolerance * std::max(std::fabs(b.xa), std::fabs(b.xb))) return false;
  const double residual = std::fabs(target - fHistory.back());
  for (std::size_t i = 0; i + 1 < fHistory.size(); ++i) {
    if (std::fabs(target - fHistory[i]) <= residual) return true;
  }
  return false;
}

void PrintSolveProgress(std::size_t index, double x, double f, double target) {
  std::cout << "iteration: " << index << " , X = " << x << ", Y = " << f
            << ", FunResidual: " << std::fabs(target - f) << std::endl;
}

// The best visited point and the nearest visited points on either side of it, between which a
// maximum with one peak lies. A side without a visited point reaches one spacing beyond the best
// point, within the bounds.
struct PeakBracket {
  std::size_t best = 0;
  double low = 0.0;
  double high = 0.0;
  bool lowVisited = false;  // whether low and high are visited points, and which ones
  bool highVisited = false;
  std::size_t lowIndex = 0;
  std::size_t highIndex = 0;
};

// The vertex of the parabola through three points, b between a and c; NaN when they lie on a line.
double ParabolaVertex(double a, double fa, double b, double fb, double c, double fc) {
  const double p = (b - a) * (fb - fc);
  const double q = (b - c) * (fb - fa);
  const double denominator = p - q;
  if (denominator == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return b - 0.5 * ((b - a) * p - (b - c) * q) / denominator;
}

PeakBracket BracketOfBest(const std::vector<double>& xs, const std::vector<double>& fs, double lower,
                          double upper) {
  PeakBracket peak;
  for (std::size_t i = 1; i < fs.size(); ++i) {
    if (fs[i] > fs[peak.best]) peak.best = i;
  }
  const double xBest = xs[peak.best];
  const double none = std::numeric_limits<double>::infinity();
  double low = -none;
  double high = none;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (xs[i] < xBest && xs[i] > low) {
      low = xs[i];
      peak.lowIndex = i;
    }
    if (xs[i] > xBest && xs[i] < high) {
      high = xs[i];
      peak.highIndex = i;
    }
  }
  peak.lowVisited = std::isfinite(low);
  peak.highVisited = std::isfinite(high);
  const double spacing = std::isfinite(low) ? xBest - low : std::isfinite(high) ? high - xBest : 0.0;
  peak.low = std::isfinite(low) ? low : std::max(lower, xBest - spacing);
  peak.high = std::isfinite(high) ? high : std::min(upper, xBest + spacing);
  return peak;
}

// Whether point i lies below the straight line through its nearest visited neighbours on both
// sides by more than a quarter of the three values' spread; false for a point without both
// neighbours.
bool BelowChordOfNeighbours(const std::vector<double>& xs, const std::vector<double>& fs, std::size_t i) {
  const std::size_t none = xs.size();
  std::size_t left = none;
  std::size_t right = none;
  for (std::size_t j = 0; j < xs.size(); ++j) {
    if (xs[j] < xs[i] && (left == none || xs[j] > xs[left])) left = j;
    if (xs[j] > xs[i] && (right == none || xs[j] < xs[right])) right = j;
  }
  if (left == none || right == none) return false;
  const double weight = (xs[i] - xs[left]) / (xs[right] - xs[left]);
  const double chord = fs[left] + weight * (fs[right] - fs[left]);
  // A smooth function may bend the other way between points far apart (a spline through
  // sparse samples does): only a dip that is a good part of the values' spread counts.
  const double spread = std::max({fs[left], fs[right], fs[i]}) - std::min({fs[left], fs[right], fs[i]});
  const double rounding = 1e-12 * std::max({std::fabs(fs[left]), std::fabs(fs[right]), std::fabs(fs[i])});
  return fs[i] < chord - 0.25 * spread - rounding;
}

// The index of the visited x nearest to v.
std::size_t NearestIndex(const std::vector<double>& xs, double v) {
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < xs.size(); ++i) {
    if (std::fabs(xs[i] - v) < std::fabs(xs[nearest] - v)) nearest = i;
  }
  return nearest;
}

// A caller's points with one x given twice keep the better value there, in the order of first
// appearance: a spline needs distinct abscissae.
void KeepBestOfEqualPoints(std::vector<double>& xs, std::vector<double>& fs) {
  std::vector<double> x;
  std::vector<double> y;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const auto same = std::find(x.begin(), x.end(), xs[i]);
    if (same == x.end()) {
      x.push_back(xs[i]);
      y.push_back(fs[i]);
    } else {
      double& kept = y[static_cast<std::size_t>(same - x.begin())];
      kept = std::max(kept, fs[i]);
    }
  }
  xs = x;
  fs = y;
}

}  // namespace

bool KeepNearestBracket(std::vector<double>& xs, std::vector<double>& fs, double target) {
  const std::size_t none = xs.size();
  std::size_t above = none;
  std::size_t below = none;
  // Nearest to the target on each side; at equal distance (an equal value) the smaller x.
  const auto better = [&](std::size_t candidate, std::size_t best) {
    if (best == none) return true;
    const double dc = std::fabs(fs[candidate] - target);
    const double db = std::fabs(fs[best] - target);
    return dc < db || (dc == db && xs[candidate] < xs[best]);
  };
  for (std::size_t k = 0; k < xs.size() && k < fs.size(); ++k) {
    if (fs[k] > target) {
      if (better(k, above)) above = k;
    } else if (fs[k] <= target) {  // a NaN value lies on neither side
      if (better(k, below)) below = k;
    }
  }
  if (above == none || below == none) return false;
  const double xAbove = xs[above];
  const double fAbove = fs[above];
  const double xBelow = xs[below];
  const double fBelow = fs[below];
  xs.assign({xAbove, xBelow});
  fs.assign({fAbove, fBelow});
  return true;
}

ErrorClass SolveSettings::SingleSolve(SolveFunction f, double& x, double target, double lower, double upper,
                                      void* data) {
  ErrorClass status;
  xHistory.clear();
  fHistory.clear();

  // 1.-2. The start point; a start that already meets the target is the answer, unless the
  // caller asks for its voltage to be bracketed as well.
  const double x0 = x;
  double s = absoluteStep ? step : step * x0;
  if (!EvaluateAt(*this, f, x0, data, status)) return status;
  // The function tolerance for the newest value, never finer than what that value is known to.
  const auto tolerance = [&]() {
    const double own = toleranceOf == nullptr ? funTolerance : toleranceOf(data);
    lastTolerance = accuracy == nullptr ? own : std::max(own, accuracy(data));
    return lastTolerance;
  };
  const double r0 = target - fHistory[0];
  const bool startMeetsTarget = std::fabs(r0) < tolerance();
  if (startMeetsTarget && (acceptStartOnValue || r0 == 0.0)) {
    if (verbose)
      std::cout << "Equation solved at initial point"
                << ", X = " << x0 << ", FunResidual: " << std::fabs(r0) << std::endl;
    x = x0;
    return status;
  }
  iterations = 0;
  if (verbose) PrintSolveProgress(0, x0, fHistory[0], target);

  // 3.-4. Walk towards the target: the residual is target - f, so a positive one asks for a
  // larger f. The first step stops short of a bound it would pass. A start that met the target
  // on its value is first tried against its neighbour half an x tolerance away.
  const double d = r0 >= 0.0 ? 1.0 : -1.0;
  if (x0 + d * s >= upper) s = 0.9 * (upper - x0) / d;
  if (x0 + d * s <= lower) s = 0.9 * (lower - x0) / d;
  double probe = startMeetsTarget ? 0.5 * xTolerance * std::fabs(x0) : 0.0;

  // 5. Until the residual changes sign; a step that made the residual no smaller turns back.
  while ((target - fHistory.back()) * d > 0.0 && iterations < maxIterations) {
    const double xOld = xHistory.back();
    const double fOld = fHistory.back();
    const double xNew = ClampToBounds(xOld + (probe > 0.0 ? d * probe : d * s), lower, upper);
    if (!EvaluateAt(*this, f, xNew, data, status)) return status;
    ++iterations;
    const double fNew = fHistory.back();
    if (probe > 0.0) {
      probe = 0.0;
    } else {
      s = std::copysign(std::min(maxStep, std::fabs(s) * stepGrowth), s);
      if (std::fabs(target - fNew) >= std::fabs(target - fOld)) s = -s;
    }
    if (verbose) PrintSolveProgress(xHistory.size() - 1, xNew, fNew, target);
    if (xNew == upper || xNew == lower) {
      if (verbose) std::cout << (xNew == upper ? "upper bound reached" : "lower bound reached") << std::endl;
      x = xNew;
      status.AddWarning(kSingleSolveBoundWarning);
      return status;
    }
  }
  const bool signChanged = (target - fHistory.back()) * d <= 0.0;

  // The bracket: the newest point of the walk and the point of the start's side nearest to it
  // (a walk that turned back has passed the start). Every later point lies inside it and
  // replaces the end on its own side.
  Bracket bracket;
  if (signChanged) {
    const std::size_t n = xHistory.size() - 1;
    std::size_t near = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if ((target - fHistory[i]) * d > 0.0 &&
          std::fabs(xHistory[i] - xHistory[n]) < std::fabs(xHistory[near] - xHistory[n])) {
        near = i;
      }
    }
    bracket = MakeBracket(xHistory[near], target - fHistory[near], xHistory[n], target - fHistory[n]);
  }
  // Whether two values are too close to tell apart: equal, or within the accuracy reported.
  const auto inseparable = [&](double fa, double fb) {
    const double resolution = accuracy == nullptr ? 0.0 : accuracy(data);
    return fa == fb || std::fabs(fa - fb) <= resolution;
  };
  // Whether every two of the values an interpolation goes through can be told apart.
  const auto separate = [&](const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      for (std::size_t j = i + 1; j < values.size(); ++j) {
        if (inseparable(values[i], values[j])) return false;
      }
    }
    return true;
  };
  // A trial of an interpolation stands when it lies strictly inside the bracket and its values
  // separate; otherwise the bracket's own step replaces it.
  const auto safeguarded = [&](double trial, const std::vector<double>& used) {
    const bool usable = StrictlyInside(bracket, trial) && separate(used);
    return usable ? trial : BracketStep(bracket, inseparable(bracket.ra, bracket.rb));
  };
  const auto evaluateInside = [&](double trial) {
    if (!EvaluateAt(*this, f, trial, data, status)) return false;
    Replace(bracket, trial, target - fHistory.back());
    return true;
  };

  // 6. A sign change in the very first step: one secant step through the two points.
  if (signChanged && iterations == 1 && fHistory[1] != target) {
    const double xa = xHistory[0];
    const double fa = fHistory[0];
    const double xb = xHistory[1];
    const double fb = fHistory[1];
    double xs = xb + (xb - xa) / (fb - fa) * (target - fb);
    xs = safeguarded(LimitStep(ClampToBounds(xs, lower, upper), xb, maxStep), {fa, fb});
    if (!evaluateInside(xs)) return status;
    iterations = 2;
    if (verbose) PrintSolveProgress(xHistory.size() - 1, xs, fHistory.back(), target);
  }

  // 7. Refine on the newest point against the tolerances. A root bracketed to the x tolerance,
  // on which the steps no longer come nearer, is found as well: its values are not known to the
  // function tolerance.
  const auto converged = [&]() {
    const std::size_t i = xHistory.size() - 1;
    if (i == 0) return false;
    if (fHistory[i] == target) return true;
    if (std::fabs(target - fHistory[i]) <= tolerance() &&
        std::fabs((xHistory[i] - xHistory[i - 1]) / xHistory[i]) <= xTolerance) {
      return true;
    }
    return Stalled(bracket, xHistory, fHistory, target, xTolerance);
  };
  bool found = false;
  SplineClass inverse;
  bool firstPass = true;
  while (signChanged && iterations < maxIterations && !(found = converged())) {
    const double xi = xHistory.back();
    const double fi = fHistory.back();
    double xNext = xi;
    if (inverseSpline && !firstPass) {
      // x as a cubic of f through the newest points, read at the target.
      const std::size_t count = splineAllPoints ? xHistory.size() : std::min<std::size_t>(3, xHistory.size());
      const std::vector<double> fs(fHistory.end() - static_cast<std::ptrdiff_t>(count), fHistory.end());
      const std::vector<double> xs(xHistory.end() - static_cast<std::ptrdiff_t>(count), xHistory.end());
      xNext = std::numeric_limits<double>::quiet_NaN();
      if (separate(fs)) {
        status.Merge(InterpolateSplineAt(inverse, fs, xs, target, xNext));
        if (status.hasErrors) return status;
        xNext = ClampToBounds(LimitStep(xNext, xi, maxStep), lower, upper);
      }
      xNext = safeguarded(xNext, {});
    } else {
      // Regula falsi between the newest point and the nearest point on the other side.
      std::vector<double> bx = xHistory;
      std::vector<double> bf = fHistory;
      xNext = std::numeric_limits<double>::quiet_NaN();
      if (KeepNearestBracket(bx, bf, target)) {
        const std::size_t own = fi > target ? 0 : 1;
        const double xo = bx[1 - own];
        const double fo = bf[1 - own];
        xNext = xi + (xi - xo) / (fi - fo) * (target - fi);
        xNext = safeguarded(LimitStep(ClampToBounds(xNext, lower, upper), xi, maxStep), {fi, fo});
      }
      xNext = safeguarded(xNext, {});
    }
    firstPass = false;
    // A bracket closed to adjacent numbers holds the root to rounding.
    if (!StrictlyInside(bracket, xNext)) {
      found = true;
      break;
    }
    if (!evaluateInside(xNext)) return status;
    if (verbose) PrintSolveProgress(xHistory.size() - 1, xNext, fHistory.back(), target);
    ++iterations;
  }
  if (signChanged && !found) found = converged();

  // 8. The best visited point is the answer: inside the bracket, of the smallest residual (the
  // newest at equal residuals). When it is not the newest it is evaluated again, so that
  // whatever state f leaves behind belongs to it.
  const auto bestIndex = [&](bool inBracket) {
    std::size_t b = xHistory.size() - 1;
    for (std::size_t i = xHistory.size(); i-- > 0;) {
      if (inBracket && !Holds(bracket, xHistory[i])) continue;
      if (std::fabs(target - fHistory[i]) < std::fabs(target - fHistory[b])) b = i;
    }
    return b;
  };
  std::size_t best = bestIndex(signChanged);
  if (signChanged && !Holds(bracket, xHistory[best])) best = bestIndex(false);
  if (best + 1 != xHistory.size()) {
    const double kept = std::fabs(target - fHistory[best]);
    if (!EvaluateAt(*this, f, xHistory[best], data, status)) return status;
    if (verbose) PrintSolveProgress(xHistory.size() - 1, xHistory.back(), fHistory.back(), target);
    // A point that does not evaluate to its value again is no answer found.
    found = found && std::fabs(target - fHistory.back()) <= kept + tolerance();
  }
  x = xHistory.back();
  found = found || std::fabs(target - fHistory.back()) <= tolerance();
  if (!found) {
    status.AddWarning(kSingleSolveLimitWarning);
    if (verbose) std::cout << "maximum number of iterations reached" << std::endl;
  } else if (verbose) {
    std::cout << "Equation solved" << std::endl;
  }
  return status;
}

ErrorClass SolveSettings::SingleMaximize(SolveFunction f, double& x, double lower, double upper, void* data) {
  ErrorClass status;
  SplineClass spline;
  const auto updateSlopes = [&]() {
    status.Merge(InterpolateSplineDerivative(spline, xHistory, fHistory, xHistory, dfHistory));
    return !status.hasErrors;
  };
  const auto visited = [&](double v) {
    return std::find(xHistory.begin(), xHistory.end(), v) != xHistory.end();
  };

  int k = 0;
  // The caller evaluated a warm start's points and may have moved on since: a search that
  // evaluates none of its own ends on the best point evaluated again, so that the state the
  // function leaves belongs to the answer.
  std::size_t warmPoints = 0;
  if (xHistory.size() >= 3) {
    // Warm start from the caller's points: keep the three around the last change of slope.
    if (fHistory.size() != xHistory.size()) {
      status.AddError("internal: SingleMaximize warm start with " + std::to_string(xHistory.size()) +
                      " points but " + std::to_string(fHistory.size()) + " values");
      return status;
    }
    KeepBestOfEqualPoints(xHistory, fHistory);
    k = 1;
    if (!updateSlopes()) return status;
    const std::size_t n = xHistory.size();
    for (std::size_t j = n - 2; j >= 1 && n >= 3; --j) {
      if ((fHistory[j + 1] - fHistory[j]) / (fHistory[j] - fHistory[j - 1]) < 0.0) {
        for (std::vector<double>* v : {&xHistory, &fHistory, &dfHistory}) {
          *v = std::vector<double>(v->begin() + static_cast<std::ptrdiff_t>(j - 1),
                                   v->begin() + static_cast<std::ptrdiff_t>(j + 2));
        }
        break;
      }
    }
    iterations = static_cast<std::int32_t>(xHistory.size());
    warmPoints = xHistory.size();
  } else {
    // Cold start: one or two points left from an earlier search are no basis for this one.
    xHistory.clear();
    fHistory.clear();
    dfHistory.clear();
    const double x0 = x;
    if (!EvaluateAt(*this, f, x0, data, status)) return status;
    iterations = 1;
    if (verbose) std::cout << "iteration: " << 0 << " , X = " << x0 << ", Y = " << fHistory[0] << std::endl;
    double s = absoluteStep ? step : step * x0;
    // Walk uphill with a fixed step, turning back once when the first step went downhill, while
    // the newest point is the best one. A step that a bound holds on a visited point ends the
    // walk (the first one turns back instead): the maximum is then at that bound.
    for (;;) {
      const std::size_t n = xHistory.size();
      double xNext = 0.0;
      if (n == 1) {
        xNext = ClampToBounds(x0 + s, lower, upper);
        if (visited(xNext)) {
          s = -s;
          xNext = ClampToBounds(x0 + s, lower, upper);
        }
      } else if (n == 2) {
        if (fHistory[0] > fHistory[1]) {
          xNext = ClampToBounds(x0 - s, lower, upper);
          s = -s;
        } else {
          xNext = ClampToBounds(xHistory[1] + s, lower, upper);
        }
      } else {
        const double newest = fHistory.back();
        const bool newestIsBest =
            std::none_of(fHistory.begin(), fHistory.end() - 1, [newest](double v) { return v > newest; });
        if (!newestIsBest || k >= maxIterations) break;
        xNext = ClampToBounds(xHistory.back() + s, lower, upper);
      }
      if (visited(xNext)) break;
      if (!EvaluateAt(*this, f, xNext, data, status)) return status;
      if (verbose)
        std::cout << "iteration: " << n << " , X = " << xNext << ", Y = " << fHistory.back() << std::endl;
      ++iterations;
      ++k;
    }
    if (!updateSlopes()) return status;
  }

  // Refine inside the bracket of the best point until it is narrower than twice the x tolerance.
  // The next point is where the spline's slope vanishes, read off a piecewise-linear x over the
  // slopes of all points; a step that leaves the bracket, or that did not halve it over the last
  // two steps, is replaced by a golden-section step into its wider side, and a step nearer than
  // the tolerance to a visited point is moved to that distance from the best point: the bracket
  // then shrinks with every evaluation, also on a flat or noisy maximum.
  const auto toleranceAt = [&](double v) { return xTolerance * (v != 0.0 ? std::fabs(v) : 1.0); };
  bool bracketMet = false;
  std::vector<double> widths;
  for (;;) {
    const PeakBracket peak = BracketOfBest(xHistory, fHistory, lower, upper);
    const double xBest = xHistory[peak.best];
    const double tolerance = toleranceAt(xBest);
    const double width = peak.high - peak.low;
    if (width <= 2.0 * tolerance) {
      bracketMet = true;
      break;
    }
    if (k >= maxIterations) break;
    // The slopes of a flat or noisy function can repeat, which leaves no interpolation: the step
    // is then replaced like any other unusable one.
    double xNext = std::numeric_limits<double>::quiet_NaN();
    if (peak.lowVisited && peak.highVisited) {
      xNext = ParabolaVertex(peak.low, fHistory[peak.lowIndex], xBest, fHistory[peak.best], peak.high,
                             fHistory[peak.highIndex]);
    } else {
      static_cast<void>(InterpolateLinearAt(spline, dfHistory, xHistory, 0.0, xNext));
    }
    bool usable = std::isfinite(xNext) && xNext > peak.low && xNext < peak.high;
    if (usable && widths.size() >= 2 && width > 0.5 * widths[widths.size() - 2]) usable = false;
    widths.push_back(width);
    if (usable && std::fabs(xNext - xHistory[NearestIndex(xHistory, xNext)]) < tolerance) {
      // Towards the side the step pointed to, or the wider side from the best point itself, unless
      // that side is too narrow for a point a tolerance away from both ends.
      bool up = xNext != xBest ? xNext > xBest : peak.high - xBest > xBest - peak.low;
      if ((up ? peak.high - xBest : xBest - peak.low) < 2.0 * tolerance) up = !up;
      // Just inside the tolerance, so that one such step on each side meets it despite rounding.
      const double nudge = 0.999 * tolerance;
      xNext = up ? xBest + nudge : xBest - nudge;
      usable = xNext > peak.low && xNext < peak.high;
    }
    if (!usable) {
      constexpr double kGolden = 0.3819660112501051;
      xNext = xBest - peak.low > peak.high - xBest ? xBest - kGolden * (xBest - peak.low)
                                                   : xBest + kGolden * (peak.high - xBest);
    }
    if (visited(xNext)) break;  // a bracket narrower than the rounding of x
    if (!EvaluateAt(*this, f, xNext, data, status)) return status;
    if (!updateSlopes()) return status;
    ++k;
    if (verbose) {
      std::cout << "iteration: " << k << " , X = " << xNext << ", Y = " << fHistory.back()
                << ", FunResidual: " << std::fabs(dfHistory.back()) << std::endl;
    }
    ++iterations;
    // Near a smooth maximum f is concave: a new point below the chord of its visited neighbours
    // shows values that no longer resolve the maximum at this scale (a function known only to
    // some accuracy), and further steps would only sample that scatter.
    if (BelowChordOfNeighbours(xHistory, fHistory, xHistory.size() - 1)) {
      bracketMet = true;
      break;
    }
  }

  // The answer is the best visited point; when the newest point falls short of it (or the search
  // evaluated none of its own), the best one is evaluated again, so that whatever state f leaves
  // behind belongs to the answer.
  const PeakBracket peak = BracketOfBest(xHistory, fHistory, lower, upper);
  const double best = fHistory[peak.best];
  bool warned = false;
  const bool evaluatedNone = xHistory.size() == warmPoints;
  if (evaluatedNone || fHistory.back() < best) {
    if (!EvaluateAt(*this, f, xHistory[peak.best], data, status)) return status;
    dfHistory.push_back(dfHistory[peak.best]);  // the same point: no spline through it twice
    if (verbose)
      std::cout << "iteration: " << k + 1 << " , X = " << xHistory.back() << ", Y = " << fHistory.back()
                << std::endl;
    if (best - fHistory.back() > funTolerance) {
      status.AddWarning("problem detected during maximization, possible error in results");
      warned = true;
    }
  }
  if (!bracketMet) {
    const double xBest = xHistory[peak.best];
    std::ostringstream text;
    text << "maximization: the maximum found at " << xBest << " is bracketed to " << peak.high - peak.low
         << " only, not to the tolerance of " << 2.0 * toleranceAt(xBest) << ", within " << maxIterations
         << " iterations; possible error in results";
    status.AddWarning(text.str());
    warned = true;
    if (verbose) std::cout << "maximum number of iterations reached" << std::endl;
  }
  if (verbose && !warned) std::cout << "maximization successful" << std::endl;
  x = xHistory.back();
  return status;
}
