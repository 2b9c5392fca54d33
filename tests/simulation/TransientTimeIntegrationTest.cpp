/*
 * Checks the time stepping of transient runs without solving any physics. Input tables are tested
 * alone first; the integration tests then run RunTimeIntegration with a TransientStepControl on a
 * RecordingDevice, through Integrate or directly. The device keeps the time levels, weights and
 * inputs it was given, and the tests rebuild the steps from these records. Device fields and
 * settings must be chosen before the run starts, because the whole loop happens inside one call.
 * Times are compared exactly where a step has to land on them, and with a small margin where a
 * step only has a bound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/ProfileInput.h"
#include "settings/SettingsFixture.h"
#include "simulation/SolveTransient.h"
#include "simulation/TransientDeviceClass.h"
#include "simulation/TransientInputTable.h"
#include "simulation/TransientStepControl.h"

namespace {

// A device that solves nothing: it records what the time loop asks of it, reports a chosen
// admissible step and fails a chosen step, so that the step control can be checked alone.
class RecordingDevice : public TransientDeviceClass {
 public:
  // Far above every span used here, so the device limits no step unless a test lowers the value.
  double admissible = 1e30;  // s
  // Compared with solves - 1, so -1 matches no step once a solve has been counted.
  int failingStep = -1;      // index of the step that does not converge (0 the first)
  double scale = 1.0;        // the generation scale applied now
  std::optional<double> firstJV;
  std::optional<double> firstScale;
  std::vector<double> times;   // recorded time levels
  std::vector<double> thetas;  // of each begun step
  std::vector<std::optional<double>> jvInputs;
  std::vector<std::optional<double>> scaleInputs;
  // Paired by index with scaleInputs: entry k of both belongs to step k.
  std::vector<double> scalesBefore;  // the scale applied when each step was planned
  int solves = 0;

  // Without a generation value the scale keeps its starting value of 1.0.
  ErrorClass Prepare(std::optional<double> jv, std::optional<double> generation) override {
    firstJV = jv;
    firstScale = generation;
    if (generation) scale = *generation;
    return ErrorClass();
  }
  double AdmissibleStep() const override { return admissible; }
  double GenerationScale() const override { return scale; }
  // The scale is read before ApplyInputs of the same step replaces it; in the opposite order
  // scalesBefore would hold the new value and the growth check would compare a scale with itself.
  ErrorClass BeginStep(bool /*first*/, double theta, double /*dt*/) override {
    thetas.push_back(theta);
    scalesBefore.push_back(scale);
    return ErrorClass();
  }
  // Empty inputs are stored as well, so the index of an entry stays the index of its step and a
  // test can tell an input that was not passed from a value.
  ErrorClass ApplyInputs(std::optional<double> jv, std::optional<double> generation) override {
    jvInputs.push_back(jv);
    scaleInputs.push_back(generation);
    if (generation) scale = *generation;
    return ErrorClass();
  }
  ErrorClass SolveStep(bool /*first*/) override {
    ++solves;
    return ErrorClass();
  }
  // Meant to be asked after SolveStep: with failingStep 4 the fifth solve makes solves 5, and 5 -
  // 1 equals 4. Before the first solve the difference is -1, the default of failingStep.
  bool StepFailed() const override { return solves - 1 == failingStep; }
  ErrorClass AcceptStep() override { return ErrorClass(); }
  // The start is recorded too, so n accepted steps leave n + 1 times.
  ErrorClass Record(double t) override {
    times.push_back(t);
    return ErrorClass();
  }
};

// Uses EXPECT because the ASSERT macros return without a value, which a function returning a table
// does not allow. The setting name only matters for error texts here, so generation tables are
// built with it too.
TransientInputTable Built(const ProfileInput& p) {
  TransientInputTable table;
  EXPECT_FALSE(TransientInputTable::Build(p, "Solver.Transient.JVInput", table).hasErrors);
  return table;
}

// The default step limits of the settings over `span` (s), snapshots at 0 and the span.
TransientStepSettings Defaults(double span) {
  TransientStepSettings s;
  s.span = span;
  // With a span of 0 both snapshots fall on the start.
  s.snapshotTimes = {0.0, span};
  return s;
}

struct TransientRun {
  RecordingDevice device;
  ErrorClass status;
  TransientOutcome outcome;
};

// The result goes into run.status and run.outcome, so a failing run reaches the test as data to
// check. The null console keeps the run silent, and theta is the weight of the steps after the
// first.
void Integrate(TransientRun& run, const TransientStepSettings& settings,
               std::optional<TransientInputTable> jv, std::optional<TransientInputTable> generation,
               double theta = 0.55) {
  TransientStepControl control(settings, std::move(jv), std::move(generation));
  run.status = RunTimeIntegration(run.device, control, theta, nullptr, run.outcome);
}

// Entry k - 1 is the step from time k - 1 to time k; with no time or a single one the result is
// empty.
std::vector<double> Steps(const std::vector<double>& times) {
  std::vector<double> steps;
  for (std::size_t k = 1; k < times.size(); ++k) steps.push_back(times[k] - times[k - 1]);
  return steps;
}

bool Contains(const std::vector<double>& times, double t) {
  for (const double x : times) {
    // There is no tolerance on purpose: a step that ends one rounding error beside a snapshot has
    // missed it.
    if (x == t) return true;
  }
  return false;
}

TEST(TransientInputTable, InterpolatesLinearlyJumpsAtRepeatedTimesAndHoldsBeyondTheEnds) {
  // Points 1 and 2 share the time 1e-6 and form a jump from 0.5 to 2.0. Halfway up the ramp gives
  // 0.25, and 2e-6 lies halfway between 2.0 and 1.0, which gives 1.5.
  const TransientInputTable table = Built(XYProfile({0.0, 1e-6, 1e-6, 3e-6}, {0.0, 0.5, 2.0, 1.0}));
  struct Case {
    double t;
    double value;
    const char* why;
  };
  const Case cases[] = {
      {-1.0, 0.0, "before the first time: the first value"},
      {0.5e-6, 0.25, "halfway up the ramp"},
      {1e-6, 2.0, "at a jump the later value holds"},
      {2e-6, 1.5, "halfway down the second interval"},
      {3e-6, 1.0, "at the last time"},
      {1.0, 1.0, "beyond the last time: the last value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(table.ValueAt(c.t), c.value, 1e-12);
  }
  EXPECT_TRUE(table.Varies());
  // The four points bound intervals 0, 1 and 2. Interval 1 runs from 1e-6 to 1e-6, so the time of
  // the jump belongs to interval 2.
  EXPECT_EQ(table.IntervalAt(1e-6), 2) << "the zero-length interval of the jump holds no time";
}

TEST(TransientInputTable, OnlyEqualValuesAreConstantAndBadTablesAreRefused) {
  EXPECT_FALSE(Built(XYProfile({0.0, 1e-3}, {0.3, 0.3})).Varies()) << "a constant as the settings store it";
  EXPECT_TRUE(Built(XYProfile({0.0, 1e-3}, {0.0, 0.6})).Varies())
      << "a two-point ramp is an input that changes";
  struct Case {
    ProfileInput profile;
    std::string error;
  };
  // The first table steps back from 2e-6 to 1e-6, the second has two times for one value and the
  // third is empty; the last two share one message.
  const Case cases[] = {
      {XYProfile({0.0, 2e-6, 1e-6}, {1.0, 1.0, 1.0}),
       "the times of Solver.Transient.JVInput must be finite and must not decrease"},
      {XYProfile({0.0, 1e-6}, {1.0}),
       "the time table Solver.Transient.JVInput needs as many times as values, and at least one"},
      {XYProfile({}, {}),
       "the time table Solver.Transient.JVInput needs as many times as values, and at least one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TransientInputTable table;
    const ErrorClass status = TransientInputTable::Build(c.profile, "Solver.Transient.JVInput", table);
    ASSERT_TRUE(status.hasErrors);
    EXPECT_EQ(FirstError(status), c.error);
  }
}

TEST(TransientTimeIntegration, ConstantInputsGrowTheStepFromTheInitialStepAndEndExactlyAtTheSpan) {
  const double span = 1e-3;
  TransientRun run;
  Integrate(run, Defaults(span), Built(XYProfile({0.0, span}, {0.5, 0.5})),
            Built(XYProfile({0.0, span}, {1.0, 1.0})));
  ASSERT_FALSE(run.status.hasErrors) << FirstError(run.status);
  const std::vector<double>& t = run.device.times;
  // Steps that start at 1.3e-8 s and grow by at most 1.3 need at least 39 steps to add up to 1e-3
  // s, so this bound is loose; it mainly guards the element accesses below.
  ASSERT_GT(t.size(), 10u);
  EXPECT_EQ(t.front(), 0.0);
  EXPECT_EQ(t.back(), span) << "the last step ends exactly at the span";
  EXPECT_EQ(run.outcome.endTime, span);
  const std::vector<double> steps = Steps(t);
  // MaxInitialTimeStep 1e-8 s inflated once by 1.3.
  EXPECT_LE(steps.front(), 1.3e-8 * (1.0 + 1e-12));
  for (std::size_t k = 1; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    // A step of zero would record one time twice. The relative margin on the upper bound allows
    // for rounding, as the steps are differences of recorded times.
    EXPECT_GT(steps[k], 0.0);
    EXPECT_LE(steps[k], 1.3 * steps[k - 1] * (1.0 + 1e-12));
  }
  // The first values start the run; the constant tables are never evaluated again.
  EXPECT_EQ(run.device.firstJV, 0.5);
  EXPECT_EQ(run.device.firstScale, 1.0);
  for (std::size_t k = 0; k < run.device.jvInputs.size(); ++k) {
    EXPECT_FALSE(run.device.jvInputs[k].has_value());
    EXPECT_FALSE(run.device.scaleInputs[k].has_value());
  }
  // Equal counts mean that each begun step was also accepted and recorded.
  ASSERT_EQ(run.device.thetas.size(), steps.size());
  EXPECT_EQ(run.device.thetas.front(), 0.8) << "the first step";
  EXPECT_EQ(run.device.thetas.back(), 0.55) << "Solver.Transient.Theta";
}

TEST(TransientTimeIntegration, StepsLandExactlyOnSnapshotsAndObeyTheirLimits) {
  const double span = 1e-4;
  struct Case {
    const char* why;
    double admissible;  // s
    double maxStep;     // s
    double largest;     // bound of every step but the landings (s)
  };
  // In the second case 0.1 * 1e-7 gives steps of at most 1e-8 s, so the span takes at least 10000
  // of them. The bound of 1e30 in the first case cannot bind and leaves only the landings to
  // check.
  const Case cases[] = {
      {"unlimited solver", 1e30, 1e20, 1e30},
      {"MaxChange times the solver's admissible step", 1e-7, 1e20, 0.1 * 1e-7},
      {"MaxTimeStep", 1e30, 2e-6, 2e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TransientStepSettings settings = Defaults(span);
    settings.maxStep = c.maxStep;
    // 3.3e-5 s is 16.5 times the MaxTimeStep of the last case, so a step has to be cut short to
    // land there.
    settings.snapshotTimes = {0.0, 3.3e-5, 7.7e-5, span};
    TransientRun run;
    run.device.admissible = c.admissible;
    Integrate(run, settings, std::nullopt, std::nullopt);
    ASSERT_FALSE(run.status.hasErrors) << FirstError(run.status);
    EXPECT_TRUE(Contains(run.device.times, 3.3e-5));
    EXPECT_TRUE(Contains(run.device.times, 7.7e-5));
    EXPECT_EQ(run.device.times.back(), span);
    for (const double dt : Steps(run.device.times)) EXPECT_LE(dt, c.largest * (1.0 + 1e-12));
  }
}

TEST(TransientTimeIntegration, AGenerationStepEndsAStepAtItsTimeAndLimitsTheNextOne) {
  const double span = 1e-4;
  const double t1 = 2e-5;
  const double maxChange = 0.1;
  TransientRun run;
  // The doubled t1 switches the scale from 1 to 0 at one instant; the plateaus on both sides are
  // flat.
  Integrate(run, Defaults(span), std::nullopt, Built(XYProfile({0.0, t1, t1, span}, {1.0, 1.0, 0.0, 0.0})));
  ASSERT_FALSE(run.status.hasErrors) << FirstError(run.status);
  const std::vector<double>& t = run.device.times;
  std::size_t k = 0;
  while (k < t.size() && t[k] != t1) ++k;
  // Level k is the end of step k - 1 and the start of step k, so k + 1 must exist before the step
  // after the jump can be measured.
  ASSERT_LT(k + 1, t.size()) << "a step ends exactly at t1";
  // The new interval is 8e-5 s long, which limits its first step to 0.1 * 8e-5 / 10 = 8e-7 s.
  EXPECT_LE(t[k + 1] - t1, maxChange * (span - t1) / 10.0 * (1.0 + 1e-12));
  // Before t1 the light is on, after it off.
  ASSERT_EQ(run.device.scaleInputs.size(), t.size() - 1);
  EXPECT_EQ(run.device.scaleInputs[k - 1], 1.0);
  EXPECT_EQ(run.device.scaleInputs[k], 0.0);
  EXPECT_EQ(run.device.scale, 0.0);
}

TEST(TransientTimeIntegration, ATwoPointRampIsFollowedOverTheWholeSpan) {
  const double span = 1e-3;
  const double maxChange = 0.1;
  TransientRun run;
  Integrate(run, Defaults(span), Built(XYProfile({0.0, span}, {0.0, 0.6})), std::nullopt);
  ASSERT_FALSE(run.status.hasErrors) << FirstError(run.status);
  const std::vector<double>& t = run.device.times;
  ASSERT_EQ(run.device.jvInputs.size(), t.size() - 1);
  // Must equal the default argument of Integrate, which this test relies on. It also sets the
  // bound on the last input: 0.6 * (1 - 0.45 * 0.1) = 0.573.
  const double theta = 0.55;
  for (std::size_t k = 0; k + 1 < t.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(run.device.jvInputs[k].has_value());
    // The ramp's value at the weighted time of the step.
    const double stepTheta = k == 0 ? 0.8 : theta;
    // A first step of 1.3e-8 s has its weighted time at 0.8 * 1.3e-8 = 1.04e-8 s, where the ramp
    // is 0.6 * 1.04e-8 / 1e-3 = 6.24e-6.
    const double weighted = t[k + 1] - (1.0 - stepTheta) * (t[k + 1] - t[k]);
    EXPECT_NEAR(*run.device.jvInputs[k], 0.6 * weighted / span, 1e-12);
    // A changing input limits the step to MaxChange times its interval.
    EXPECT_LE(t[k + 1] - t[k], maxChange * span * (1.0 + 1e-12));
  }
  // The last step, at most MaxChange times the span long, takes the ramp at its weighted time.
  EXPECT_GE(*run.device.jvInputs.back(), 0.6 * (1.0 - (1.0 - theta) * maxChange) - 1e-12)
      << "the ramp is followed to its end";
}

TEST(TransientTimeIntegration, ARisingGenerationScaleChangesByAtMostMaxChangePerStep) {
  const double span = 1e-4;
  const double maxChange = 0.1;
  TransientRun run;
  Integrate(run, Defaults(span), std::nullopt, Built(XYProfile({0.0, span}, {0.0, 1.0})));
  ASSERT_FALSE(run.status.hasErrors) << FirstError(run.status);
  ASSERT_EQ(run.device.scaleInputs.size(), run.device.scalesBefore.size());
  for (std::size_t k = 0; k < run.device.scaleInputs.size(); ++k) {
    SCOPED_TRACE(k);
    const double before = run.device.scalesBefore[k];
    // The added 0.01 lets the scale leave zero, where a purely relative limit would hold it: from
    // 0 the bound is 0.011, from 0.5 it is 0.561.
    EXPECT_LE(*run.device.scaleInputs[k], (1.0 + maxChange) * (before + 0.01) + 1e-12);
  }
  EXPECT_EQ(run.device.times.back(), span);
}

TEST(TransientTimeIntegration, AFailedFirstStepIsAnErrorAndALaterOneKeepsTheCurveWithAWarning) {
  const double span = 1e-5;
  {
    SCOPED_TRACE("first step");
    TransientRun run;
    run.device.failingStep = 0;
    Integrate(run, Defaults(span), std::nullopt, std::nullopt);
    ASSERT_TRUE(run.status.hasErrors);
    EXPECT_EQ(FirstError(run.status), "convergence problem while starting time stepping");
    EXPECT_EQ(run.device.times.size(), 1u) << "only the starting state";
  }
  {
    SCOPED_TRACE("fifth step");
    TransientRun run;
    run.device.failingStep = 4;
    Integrate(run, Defaults(span), std::nullopt, std::nullopt);
    ASSERT_FALSE(run.status.hasErrors);
    // Fatal when it fails, because front() below needs a warning to exist.
    ASSERT_EQ(run.status.warnings.size(), 1u);
    EXPECT_EQ(run.status.warnings.front(),
              "convergence problem during time stepping: simulation stopped before reaching time span");
    EXPECT_EQ(run.device.times.size(), 5u) << "the start and four accepted steps";
    EXPECT_EQ(run.outcome.acceptedSteps, 4);
    EXPECT_EQ(run.outcome.endTime, run.device.times.back()) << "the time reached is reported";
    EXPECT_LT(run.outcome.endTime, span);
  }
}

TEST(TransientTimeIntegration, AnAdmissibleStepThatIsNotAPositiveNumberStopsTheRun) {
  // NaN needs its own case: comparisons with it are false, so a check of the form step <= 0 would
  // let it through.
  const double cases[] = {std::nan(""), 0.0, -1e-9};
  for (const double admissible : cases) {
    SCOPED_TRACE(admissible);
    TransientRun run;
    run.device.admissible = admissible;
    Integrate(run, Defaults(1e-5), std::nullopt, std::nullopt);
    ASSERT_TRUE(run.status.hasErrors);
    EXPECT_EQ(FirstError(run.status), "convergence error during transient solving");
    // The run has to stop at the planning of the step, before the device solves.
    EXPECT_EQ(run.device.solves, 0);
  }
}

TEST(TransientTimeIntegration, AZeroSpanRecordsTheStartOnlyAndProgressLinesAreWritten) {
  TransientRun run;
  Integrate(run, Defaults(0.0), std::nullopt, std::nullopt);
  ASSERT_FALSE(run.status.hasErrors);
  EXPECT_EQ(run.device.times, std::vector<double>({0.0}));
  EXPECT_EQ(run.device.solves, 0);

  // Calls the loop directly because Integrate passes no console.
  RecordingDevice device;
  TransientStepControl control(Defaults(1e-6), std::nullopt, std::nullopt);
  std::ostringstream console;
  TransientOutcome outcome;
  ASSERT_FALSE(RunTimeIntegration(device, control, 0.55, &console, outcome).hasErrors);
  const std::string text = console.str();
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix.
  EXPECT_EQ(text.rfind("starting time integration ...\n", 0), 0u);
  EXPECT_NE(text.find("time integration running, t = 1.3e-08 s (current deltat = 1.3e-08 s)"),
            std::string::npos)
      << "the first step always prints";
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
