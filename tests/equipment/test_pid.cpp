/*
 * Checks TRTPID, a sampled PID controller that RTSetPIDParameters configures and RTCalcPID steps
 * with a measured value and a target, the error being the target minus the filtered measurement.
 * Parameters must be set first, because each step reads the gains, output limits, rate limit,
 * sample period and filter factor stored there, and re-setting them also restarts the last output
 * from the third argument. The tests feed short sequences and compare each output with a
 * hand-worked value, covering the positional form (mode 0) and the incremental form (mode 1),
 * output and rate clamping, the integral hold, filtering and the reset of the error history.
 */
#include <gtest/gtest.h>

#include <vector>

#include "equipment/UoRTPID.h"

namespace {

using sm::TRTPID;

// Output limit far beyond any value reached here, so the output clamp only acts where a test
// passes a tighter one.
constexpr double Wide = 1e12;

TEST(RTPID, ParametersGiveTheGainsOfEachForm) {
  TRTPID pid;
  // Gain 200, integral factor 0.1, derivative factor 100, period 0.5: ki = 200 * 0.1 * 0.5 = 10
  // and kd = 200 * 100 / 0.5 = 40000; the third argument becomes the last output.
  pid.RTSetPIDParameters(0, 1000, 2, 200, 0.1, 100, 1, 1000, -1, 0.5, 0);
  EXPECT_DOUBLE_EQ(pid.kp(), 200);
  EXPECT_DOUBLE_EQ(pid.ki(), 10);
  EXPECT_DOUBLE_EQ(pid.kd(), 40000);
  EXPECT_DOUBLE_EQ(pid.lastPIDValue(), 2);
  EXPECT_DOUBLE_EQ(pid.setpoint(), 1000);

  pid.RTSetPIDParameters(1, 0, 0, 2, 0.5, 3, -Wide, Wide, Wide, 1, 0);
  EXPECT_DOUBLE_EQ(pid.kp(), 2 * (1 + 0.5 + 3));
  EXPECT_DOUBLE_EQ(pid.ki(), -2 * (1 + 6));
  EXPECT_DOUBLE_EQ(pid.kd(), 6);
}

TEST(RTPID, ProportionalOnlyOutputIsTheError) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, -Wide, Wide, 1e9, 1, 0);
  for (double mv : {3.0, -7.5, 40.0, 0.25}) EXPECT_DOUBLE_EQ(pid.RTCalcPID(mv, 10), 10 - mv);
}

TEST(RTPID, PositionalIntegralSumsThePreviousErrors) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 1, 0, -Wide, Wide, 1e9, 1, 0);  // ki = 1
  // Errors 1, 2, 3: the sum used at a step holds the errors before it.
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 1), 1 + 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 2), 2 + 1);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 3), 3 + 3);
  // The sum after the third step is 1 + 2, so a step's own error is not yet in the sum it used.
  EXPECT_DOUBLE_EQ(pid.sumerror(), 3);
}

TEST(RTPID, PositionalDerivativeIsTheSmoothedFourPointDifference) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 2, -Wide, Wide, 1e9, 2, 0);  // kp 1, kd 1
  const std::vector<double> errors{1, 2, 4, 8, 16};
  double e1 = 0, e2 = 0, e3 = 0, prev = 0;
  for (double e : errors) {
    e3 = e2;
    e2 = e1;
    e1 = prev;
    // Four-point difference (e + 3e1 - 3e2 - e3) / 6; the first step, e = 1, gives d = 1/6 and an
    // output of 7/6.
    const double d = (e + 3 * (e1 - e2) - e3) / 6;
    EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, e), e + d) << e;
    prev = e;
  }
}

TEST(RTPID, IntegralHoldsWhileTheOutputIsClamped) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 1, 0, -Wide, 5, 1e9, 1, 0);
  pid.RTCalcPID(0, 3);  // 3, sum 0
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 4), 5) << "4 + 3 clamps at 5";
  EXPECT_DOUBLE_EQ(pid.sumerror(), 0);
  // Summing the previous error 4 would give 4 + 4 = 8, again above 5, so the output is clamped and
  // the sum stays 0.
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 4), 5);
  EXPECT_DOUBLE_EQ(pid.sumerror(), 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, -2), -2 + 4) << "back inside: the sum takes the last error";
  EXPECT_DOUBLE_EQ(pid.sumerror(), 4);
}

TEST(RTPID, RateClampLimitsTheChangePerSample) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, -Wide, Wide, 1, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 5), 1);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 5), 2);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, -5), 1);
  // Sample period 0.5: one step may move 0.5.
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, -Wide, Wide, 1, 0.5, 0);
  // The step limit is rate times period, 1 * 0.5; the new parameters restart the output at 0.
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 5), 0.5);
  // A negative rate clamp limits every step.
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, -Wide, Wide, -1, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 0.5), -1);
}

TEST(RTPID, MeasuredValueIsFiltered) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, -Wide, Wide, 1e9, 1, 0.5);
  // With factor 0.5 the filtered value moves halfway from 0 to the reading 20, so the error is 100
  // - 10; the next step moves it from 10 to 15.
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(20, 100), 100 - 10);
  EXPECT_DOUBLE_EQ(pid.lastmv(), 10);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(20, 100), 100 - 15);
}

TEST(RTPID, IncrementalStepIsTheChangeOfTheError) {
  TRTPID pid;
  pid.RTSetPIDParameters(1, 0, 0, 2, 0, 0, -Wide, Wide, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(pid.kp(), 2);
  EXPECT_DOUBLE_EQ(pid.ki(), -2);
  EXPECT_DOUBLE_EQ(pid.kd(), 0);
  double previous = 0;
  for (double e : {3.0, 5.0, 4.0, 4.0, -1.0}) {
    // Each output is the step itself, not an accumulated value: 2 * e - 2 * previous, so 3 then 5
    // give 6 then 4.
    EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, e), 2 * (e - previous)) << e;
    previous = e;
  }
  // Clamped and rate-limited like the positional form, without the integral rule.
  pid.RTSetPIDParameters(1, 0, 0, 2, 0, 0, -3, 3, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 10), 3);
  pid.RTSetPIDParameters(1, 0, 0, 2, 0, 0, -Wide, Wide, 0.5, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, -20), -0.5);
}

TEST(RTPID, ResetClearsTheErrorTerms) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 1, 0, -Wide, Wide, 1e9, 1, 0);
  pid.RTCalcPID(0, 3);
  pid.RTCalcPID(0, 4);
  pid.RTResetErrorTerms();
  EXPECT_EQ(pid.olderror(), 0);
  EXPECT_EQ(pid.newerror(), 0);
  EXPECT_EQ(pid.e1(), 0);
  EXPECT_EQ(pid.e2(), 0);
  EXPECT_EQ(pid.e3(), 0);
  EXPECT_EQ(pid.sumerror(), 0);
}

}  // namespace
