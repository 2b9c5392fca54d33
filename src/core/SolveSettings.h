#pragma once

#include <cstdint>
#include <vector>

#include "core/ErrorClass.h"

// The function searched by SingleSolve and SingleMaximize: its value at the trial x. `data` is
// the caller's pointer, handed through unchanged; the function adds its errors and warnings to
// `status`, and an error ends the search. One status record serves every evaluation of a search.
using SolveFunction = double (*)(double x, void* data, ErrorClass& status);

// The warnings of SingleSolve when it ends on a bound or at its iteration limit; a caller that
// knows what was searched may put them in its own words.
inline constexpr const char* kSingleSolveBoundWarning = "internal: SingleSolve bound reach";
inline constexpr const char* kSingleSolveLimitWarning = "internal: SingleSolve max iterations";

// How accurately the newest value of the searched function is known (in its unit), as the
// caller's data reports it: an electrical solve delivers its current only to some fraction of
// itself, and a search that asks for less than that can only stall.
using SolveAccuracy = double (*)(void* data);

// Settings and working state of the one-dimensional searches. Every evaluation is expensive here
// (typically a full electrical solve of the device), so the searches keep every visited point
// and stop at an iteration limit. The caller constructs the record, adjusts fields, calls one
// search and may read the visited points and the iteration count afterwards. Nested searches
// need records of their own.
struct SolveSettings {
  double step = 0.01;          // first walking step; times the start value unless absoluteStep
  double funTolerance = 1e-7;  // on |target - f(x)|, in the unit of f
  double xTolerance = 1e-5;    // on the relative change |(x_new - x_old) / x_new|
  std::int32_t maxIterations = 10;
  std::int32_t iterations = 0;  // count of the last search
  bool verbose = false;         // one progress line per evaluation on standard output
  bool absoluteStep = false;
  bool splineAllPoints = false;        // inverse-spline steps through all points, not the three newest
  double maxStep = 1e30;               // largest change of x in one refinement step; cap of the walk step
  double stepGrowth = 1.5;             // the walking step grows by this factor after each step
  std::vector<double> xHistory;        // every visited x in order, the start value first
  std::vector<double> fHistory;        // f at each visited x
  std::vector<double> dfHistory;       // slope of a spline of f over x at each visited x (maximiser)
  bool inverseSpline = false;          // refine by inverse cubic-spline steps after the first one
  double thermalVoltage = 0.02585203;  // kT/q at 300 K in V; for the callers, neither search reads it
  // When set, SingleSolve's function tolerance is never finer than the accuracy it reports for
  // the newest value, and values closer than it are not told apart.
  SolveAccuracy accuracy = nullptr;
  // When set, SingleSolve's function tolerance for the newest value, in place of funTolerance.
  SolveAccuracy toleranceOf = nullptr;
  // When cleared, a start that meets the function tolerance is an answer only once its
  // neighbour half an x tolerance away lies on the other side of the target.
  bool acceptStartOnValue = true;
  double lastTolerance = 0.0;  // the function tolerance of SingleSolve's last test, in the unit of f

  // Finds x in [lower, upper] with f(x) = target, starting from the value in x: a walk with
  // growing steps until the residual changes sign, then secant, regula-falsi or inverse-spline
  // steps inside the bracket that the sign change gives. A step that would leave the bracket, or
  // that comes from values that do not separate (equal, or within the reported accuracy), is
  // replaced by the bracket's own step (regula falsi with the Illinois modification, or
  // bisection), so that the bracket only closes. Converged when the newest point meets the
  // function tolerance (never finer than the reported accuracy) and moved by at most the x
  // tolerance, or when the bracket lies within the x tolerance, the newest point is one of its
  // ends, and it came no nearer to the target than an earlier point (the root is then known to
  // the x tolerance, and the values no longer resolve it). On return x is the best visited point:
  // inside the bracket, of the smallest residual; when that is not the newest it is evaluated
  // again, so that it is the newest and whatever state f leaves belongs to it. Reaching a bound
  // during the walk ("internal: SingleSolve bound reach", x = that bound) and ending without the
  // tolerances met, at the iteration limit ("internal: SingleSolve max iterations"), are
  // warnings; a best point that meets the function tolerance is found. An error of f ends the
  // search with x unchanged.
  ErrorClass SingleSolve(SolveFunction f, double& x, double target, double lower, double upper, void* data);

  // Finds the x in [lower, upper] where f is largest, starting from the value in x: a walk with a
  // fixed step while the newest point is the best one, then steps to the zero of the slope of a
  // cubic spline through all visited points. With three or more points already in xHistory and
  // fHistory it resumes from them instead (warm start); otherwise the histories are emptied
  // first. No x is visited twice. The search refines the bracket of the best visited point (its
  // nearest visited neighbours) until it is narrower than twice the x tolerance (relative to the
  // best x): a spline step that leaves the bracket, or that did not halve it over two steps, is
  // replaced by a golden-section step, and one nearer than the tolerance to a visited point is
  // moved to that distance from the best point. On return x is the best visited point and the
  // newest one: when the newest falls short of it, the best one is evaluated again, so that
  // whatever state f leaves behind belongs to it. A best point that does not evaluate to its value
  // again gives the warning "problem detected during maximization, possible error in results";
  // a bracket still wider than the tolerance at the iteration limit gives a warning naming the
  // point and both widths. It ends on a bound only when the walk reached that bound. `data` is
  // handed to f unchanged (the simulation passes its domain object). An error of f ends the
  // search with x unchanged.
  ErrorClass SingleMaximize(SolveFunction f, double& x, double lower, double upper, void* data);
};

// Replaces xs and fs (visited points and their values, of equal length) by two elements each:
// element 0 the point whose value lies above the target by the smallest amount, element 1 the
// point whose value lies at or below it by the smallest amount; at equal distance the smaller x.
// Returns false, leaving both vectors as they were, when one side holds no point.
bool KeepNearestBracket(std::vector<double>& xs, std::vector<double>& fs, double target);
