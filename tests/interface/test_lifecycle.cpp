/*
 * Checks the start and stop of the library through SmInit, SmDone and SmCounter, reading the
 * outcome from the global Library() state and from the log files in the project directory each
 * test sets up. Every SmInit is paired with an SmDone, because that state is shared by every test
 * and by every row of a test.
 */
#include <gtest/gtest.h>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "support/TestSupport.h"

using namespace sm;
using smtest::CountLogLines;
using smtest::FindLogLine;

TEST(Lifecycle, LevelsAndStrandsAreCheckedAndNameTheLog) {
  smtest::ProjectDir pd;
  // Each row traces one start. Level 5 and level -1 both fall back to 0. Strands 3 and -1 fall
  // back to 1 with a W351 warning, while strand 0 falls back to 1 without one, and strand 2 writes
  // to its own log.
  struct Case {
    int level, strand, wantLevel, wantStrand;
    bool warn;
  } cases[] = {{5, 1, 0, 1, false}, {-1, 3, 0, 1, true}, {2, -1, 2, 1, true}, {1, 2, 1, 2, false}, {1, 0, 1, 1, false}};
  for (const auto& c : cases) {
    eventlog::ResetRepeatMemory();
    const auto file = pd.LogDir() / (c.wantStrand == 2 ? "SmDSMX02.log" : "SmDSMX01.log");
    auto warnings = [&file] {
      int n = 0;
      for (const auto& l : smtest::ReadLines(file)) n += l.find("[W351] Warning number of strand incorrect") != std::string::npos;
      return n;
    };
    // The log files stay in the project directory from row to row, so the strand 1 file collects
    // lines from several rows; only the warnings added during this row are compared.
    const int before = warnings();
    EXPECT_EQ(SmInit(c.level, c.strand, 0), 0);
    EXPECT_EQ(Library().LogLevel, c.wantLevel);
    ASSERT_TRUE(Library().InitData);
    EXPECT_EQ(Library().InitData->GlobalStrand, c.wantStrand);
    EXPECT_EQ(eventlog::ActiveFile().filename(), c.wantStrand == 2 ? "SmDSMX02.log" : "SmDSMX01.log");
    EXPECT_EQ(warnings() - before, c.warn ? 1 : 0);
    EXPECT_EQ(SmDone(), 0);
  }
}

TEST(Lifecycle, SecondInitWarnsBeforeItsInitLine) {
  smtest::ProjectDir pd;
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  // A second start while running warns before its own init line and leaves Initialised at 1, not
  // 2. One SmDone then ends the library, and the two SmDone calls together log W353 exactly once.
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  const int warn = FindLogLine("[W350] Warning reinit of VAD DLL");
  ASSERT_GE(warn, 0);
  EXPECT_GT(FindLogLine("[M1] Init of VAD (SmInit)", warn), warn);
  EXPECT_EQ(Library().Initialised, 1);
  EXPECT_EQ(SmDone(), 0);
  EXPECT_EQ(Library().Initialised, 0);
  EXPECT_EQ(SmDone(), 0);
  EXPECT_EQ(CountLogLines("[W353] Done of VAD with Init"), 1);
  // Header and footer of both starts; the footer closes with a rule.
  EXPECT_EQ(CountLogLines(std::string(80, '*')), 4);
}

TEST(Lifecycle, CounterFollowsTheModelAndIsZeroWithoutIt) {
  smtest::ProjectDir pd;
  EXPECT_EQ(SmCounter(), 0);
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  Library().StepCounter = 1234;  // as the calculation stores it at each step
  EXPECT_EQ(SmCounter(), 1234);
  SmDone();
  // Stopping clears the counter even though the test stored it directly.
  EXPECT_EQ(SmCounter(), 0);
  // A new start counts from 0 again.
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  EXPECT_EQ(SmCounter(), 0);
  SmDone();
}
