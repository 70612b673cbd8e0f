// The model end to end through the C interface: the built-in caster, process
// data, the two calculation threads, the result queries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "LSmDSMX.h"
#include "support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Loads the built-in caster (no workbook there) and sets the process data.
void LoadBuiltin(const smtest::ProjectDir& pd, double speed) {
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  const std::u16string name = (pd.Root() / "none.xlsx").u16string();
  ASSERT_EQ(SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())), 115);  // built-in caster used
  const double tl = SmTemperatureLiquidus();
  ASSERT_GT(tl, 1400);
  ASSERT_EQ(SmSTechnology(tl + 30, speed, 100, 3, 0), 0);
}

// Runs until the metallurgical length changes by less than 5 mm over ten
// successive outputs, or the wall-clock limit passes. Returns true when steady.
bool RunToSteady(double limitSeconds) {
  const auto start = Clock::now();
  double last = -1;
  int stable = 0;
  int lastCounter = SmCounter();
  while (std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int counter = SmCounter();
    if (counter == lastCounter) continue;
    // About one output (8 steps) between two looks.
    if (counter - lastCounter < 8) continue;
    lastCounter = counter;
    const double ml = SmMetalurgicalLength();
    if (ml > 0 && last > 0 && std::fabs(ml - last) < 5) ++stable;
    else stable = 0;
    last = ml;
    if (stable >= 10) return true;
  }
  return false;
}

struct Shutdown {
  ~Shutdown() {
    SmStopThread();
    SmDoneThread();
    SmDone();
  }
};

}  // namespace

TEST(Calculation, BuiltinCasterAtOneMetrePerMinuteIsPhysicallySane) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  LoadBuiltin(pd, 1.0);
  ASSERT_EQ(SmInitThread(), 0);
  ASSERT_EQ(SmStartThread(), 0);
  EXPECT_TRUE(RunToSteady(600)) << "no steady state";

  double seg[125] = {};
  ASSERT_EQ(SmGetSegmentTemperatures(seg), 0);
  const double ml = SmMetalurgicalLength();
  EXPECT_GE(ml, 12000);
  EXPECT_LE(ml, 20000);
  // Segment 0 is the mould: its end is the mould exit.
  EXPECT_GE(seg[25 + 0], 12) << "shell at the mould exit, SR";
  EXPECT_LE(seg[25 + 0], 25);
  EXPECT_GE(seg[5 + 0], 950) << "surface at the mould exit, SR";
  EXPECT_LE(seg[5 + 0], 1200);

  // Along the spray zones the surface cools without jumps.
  std::vector<double> ts;
  for (int i = 0; i < 20 && seg[5 + i] > 0; ++i) ts.push_back(seg[5 + i]);
  ASSERT_GE(ts.size(), 10u);
  for (size_t i = 1; i < ts.size(); ++i) EXPECT_LT(std::fabs(ts[i] - ts[i - 1]), 150) << "segment " << i;
  EXPECT_LT(ts.back(), ts.front());

  // Shell growth d = K * sqrt(t): with t the dwell time to a segment's end
  // at 1 m/min, K in 22..32 mm/sqrt(min).
  double zdim[85] = {};
  ASSERT_EQ(SmGetZdimensionDSMdata(zdim), 0);
  int checked = 0;
  for (int i = 1; i + 1 < static_cast<int>(ts.size()); ++i) {
    const double d = seg[25 + i];
    const double zEnd = zdim[i + 1];  // border i+1 closes segment i
    if (d <= 5 || zEnd <= 0 || d >= 95) continue;
    const double tmin = (zEnd - 100) / 1000.0;  // minutes at 1 m/min from the meniscus
    const double K = d / std::sqrt(tmin);
    EXPECT_GE(K, 22) << "segment " << i << " d " << d << " z " << zEnd;
    EXPECT_LE(K, 32) << "segment " << i << " d " << d << " z " << zEnd;
    ++checked;
  }
  EXPECT_GE(checked, 3);
  const double tUnbend = SmTemperatureUnBendig(), tEnd = SmTemperatureEnd();
  EXPECT_GT(tUnbend, 600);
  EXPECT_LT(tUnbend, 1200);
  EXPECT_GT(tEnd, 500);
  EXPECT_LT(tEnd, 1200);
}

TEST(Calculation, HostCallsWhileBothThreadsRun) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  LoadBuiltin(pd, 1.2);
  ASSERT_EQ(SmInitThread(), 0);
  ASSERT_EQ(SmStartThread(), 0);

  std::atomic<bool> stop{false};
  std::thread host([&] {
    double seg[125], cool[120], loop[22], zdim[85], pyro[15];
    int32_t checks[20];
    int n = 0;
    while (!stop) {
      SmSTechnology(1560, 1.0 + 0.2 * (n % 3), 100, 3, 0);
      SmSecondaryCoolingBlock sc{};
      sc.Twater = 25;
      for (int i = 0; i < 20; ++i) sc.Flow[i] = 50 + n % 7, sc.Pressure[i] = 5;
      SmSSecondaryCooling(sc);
      SmGetSegmentTemperatures(seg);
      SmGetCoolingTemperatures(cool);
      SmGetCoolingLoopInfo(n % 17, loop);
      SmGetZdimensionDSMdata(zdim);
      SmGetPyrometerTemperatures(pyro);
      SmGetNozzleCheckResult(checks);
      SmMetalurgicalLength();
      SmGetOneTemperature3D(n % 32, n % 15, n % 1000);
      ++n;
    }
  });
  const auto start = Clock::now();
  while (SmCounter() < 40 && std::chrono::duration<double>(Clock::now() - start).count() < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  host.join();
  EXPECT_GE(SmCounter(), 40);
  // Rebuilding while running, then ending at once, leaves no thread behind.
  EXPECT_EQ(SmInitThread(), 0);
  EXPECT_EQ(SmStartThread(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(SmDoneThread(), 0);
}

TEST(Calculation, BadHostInputGivesCodesAndKeepsRunning) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  // Nothing described yet.
  EXPECT_NE(SmInitThread(), 0);
  EXPECT_GE(smtest::FindLogLine("Caster not described"), 0);

  LoadBuiltin(pd, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SmSTechnology(1560, nan, 100, 3, 0), 116);
  EXPECT_EQ(SmSTechnology(1560, 1e300, 100, 3, 0), 116);
  EXPECT_EQ(SmSTechnology(nan, 1.0, 100, 3, 0), 100);
  EXPECT_EQ(SmSTechnology(1560, 1.0, inf, 3, 0), 101);
  SmMoldBlock mold{};
  mold.Frequency = nan;
  mold.Amplitude = 10;
  mold.Thickness = 205;
  mold.ActualWidth = 1500;
  EXPECT_EQ(SmSMold(mold), 107);

  EXPECT_EQ(SmGetSegmentTemperatures(nullptr), 3);
  EXPECT_EQ(SmGetDimension(nullptr), 3);
  EXPECT_EQ(SmGetTemperatures(nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(SmSPyrometersTemperatures(nullptr), 211);
  double loop[22];
  EXPECT_EQ(SmGetCoolingLoopInfo(-1, loop), 205);
  EXPECT_EQ(SmGetCoolingLoopInfo(17, loop), 205);
  EXPECT_EQ(SmInputData(nullptr), 999);

  ASSERT_EQ(SmInitThread(), 0);
  ASSERT_EQ(SmStartThread(), 0);
  EXPECT_EQ(SmGetOneTemperature3D(32, 0, 0), SmGetOneTemperature3D(-1, 0, 0));
  const int before = SmCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(SmCounter(), before) << "the calculation keeps running";
  SmDimensionRecord dim{};
  EXPECT_EQ(SmGetDimension(&dim), 0);
  EXPECT_EQ(dim.nw, 32);
  EXPECT_EQ(dim.nz, 1000);
}
