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

// Runs until the strand has passed the machine once and the metallurgical
// length then changes by less than 5 mm over ten successive outputs, or the
// wall-clock limit passes. Returns true when steady.
bool RunToSteady(double limitSeconds, double speed) {
  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  // Steps of 0.5 s and 0.75 s alternate: 0.625 s of model time per step.
  const double minSteps = 1.2 * (dim.Length / 1000.0) / (speed / 60.0) / 0.625;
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
    if (counter >= minSteps && ml > 0 && last > 0 && std::fabs(ml - last) < 5) ++stable;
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
  EXPECT_TRUE(RunToSteady(600, 1.0)) << "no steady state";

  double seg[125] = {};
  ASSERT_EQ(SmGetSegmentTemperatures(seg), 0);
  double zdim[85] = {};
  ASSERT_EQ(SmGetZdimensionDSMdata(zdim), 0);
  const double ml = SmMetalurgicalLength();
  EXPECT_GE(ml, 12000);
  EXPECT_LE(ml, 20000);
  // The values of a segment are taken at its start border: border 1, the
  // start of the first segment below the mould, is the mould exit.
  EXPECT_GE(seg[25 + 1], 12) << "shell at the mould exit, SR";
  EXPECT_LE(seg[25 + 1], 25);
  EXPECT_GE(seg[5 + 1], 950) << "surface at the mould exit, SR";
  EXPECT_LE(seg[5 + 1], 1200);

  // Along the spray zones both broad faces cool without jumps.
  int last = 1;
  while (last + 1 < 20 && seg[5 + last + 1] > 0 && zdim[last + 1] > zdim[last]) ++last;
  ASSERT_GE(last, 10);
  for (int face : {5, 45}) {
    for (int i = 2; i <= last; ++i)
      EXPECT_LT(std::fabs(seg[face + i] - seg[face + i - 1]), 150) << "face " << face << " segment " << i;
    EXPECT_LT(seg[face + last], seg[face + 1]);
  }

  // Shell growth d = K * sqrt(t), t the time from the meniscus at 1 m/min,
  // fitted through the origin over the spray zones while the shells are
  // still apart.
  double sdt = 0, st = 0;
  int points = 0;
  for (int i = 1; i <= last; ++i) {
    const double d = seg[25 + i];
    const double t = (zdim[i] - 100) / 1000.0;
    if (t <= 0 || d <= 0 || d > 90) continue;
    sdt += d * std::sqrt(t);
    st += t;
    ++points;
  }
  ASSERT_GE(points, 4);
  const double K = sdt / st;
  EXPECT_GE(K, 22);
  EXPECT_LE(K, 32);
  const double tUnbend = SmTemperatureUnBendig(), tEnd = SmTemperatureEnd();
  EXPECT_GT(tUnbend, 600);
  EXPECT_LT(tUnbend, 1200);
  EXPECT_GT(tEnd, 500);
  EXPECT_LT(tEnd, 1200);
}

// A host thread calls every setter and query while both threads run: every
// call answers with its code, no query sees half a pass, and the arrays
// handed out by address can be read at any time.
TEST(Calculation, HostCallsWhileBothThreadsRun) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  LoadBuiltin(pd, 1.2);
  ASSERT_EQ(SmInitThread(), 0);
  ASSERT_EQ(SmStartThread(), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, rounds{0};
  std::thread host([&] {
    double seg[125], cool[120], loop[22], zdim[85], pyro[15], press[20];
    int32_t checks[20];
    const double pyrometers[5] = {950, 900, 850, 800, 750};
    SmMoldBlock mold{75, 12, 10, 203, 1530, 0, 0, 1530, 1530};
    SmMoldCoolingBlock mc{34.6, 5, 0, 2560, 4.9, 2560, 4.9, 400, 4.9, 400, 4.9};
    SmStrandBlock strand{};
    SmRollerCoolingBlock rollers{};
    int32_t nw = 0, nh = 0, nz = 0;
    const double* blob = nullptr;
    void* field = nullptr;
    auto expect = [&](bool ok) { failures += !ok; };
    int n = 0;
    while (!stop) {
      expect(SmSTechnology(1560, 1.0 + 0.2 * (n % 3), 100, 3, 0) == 0);
      SmSecondaryCoolingBlock sc{};
      sc.Twater = 25;
      for (int i = 0; i < 20; ++i) sc.Flow[i] = 50 + n % 7, sc.Pressure[i] = 5;
      expect(SmSSecondaryCooling(sc) >= 0);  // the loops' check status
      expect(SmSMold(mold) == 0);
      expect(SmSMoldCooling(mc) == 0);
      expect(SmSStrand(strand) == 0);
      expect(SmSPowder(0, 0, 0.5) == 0);
      expect(SmSPyrometersTemperatures(pyrometers) == 0);
      expect(SmSRollerCooling(rollers) == 0);
      expect(SmSLadleTundish(100, 100, 15000, 15000, 1580) == 0);
      expect(SmGetSegmentTemperatures(seg) == 0);
      // One pass: the largest lengths are at least those at the centre.
      expect(seg[2] >= seg[0] && seg[3] >= seg[1]);
      expect(SmGetCoolingTemperatures(cool) == 0);
      expect(SmGetCoolingLoopInfo(n % 17, loop) == 0);
      expect(SmGetCoolingLoopInfo(17, loop) == 205);
      expect(SmGetZdimensionDSMdata(zdim) == 0);
      expect(SmGetPyrometerTemperatures(pyro) == 0);
      expect(SmGetTheoreticallyPressure(press) == 0);
      expect(SmGetNozzleCheckResult(checks) >= 0);
      expect(SmMetalurgicalLength() >= 0 && SmLiquidLength() >= 0);
      expect(std::isfinite(SmTemperatureUnBendig()) && std::isfinite(SmTemperatureEnd()));
      expect(std::isfinite(SmGetOneTemperature3D(n % 32, n % 15, n % 1000)));
      expect(SmGetTemperature3DPointer(&nw, &nh, &nz, &blob) == 0 && blob && nw == 32 && nz == 1000);
      SmGetTemperatures(&nw, &nh, &nz, &field);
      expect(field != nullptr);
      // The host reads the published arrays while the pass refreshes them:
      // every double is whole (the reads are whole too, as a host's are).
      double& cell = const_cast<double&>(blob[(static_cast<std::size_t>(n % 32) * 15 + 7) * 1000 + 500]);
      const double t = std::atomic_ref<double>(cell).load(std::memory_order_relaxed);
      expect(t == 0 || (t > 500 && t < 1700));
      SmDimensionRecord dim{};
      expect(SmGetDimension(&dim) == 0 && dim.nz == 1000);
      double channels[12] = {};
      expect(SmGetVirtualValues(channels, 12) == 0 && channels[2] >= 0);  // model time
      const int liquidAtEnd = SmLiquidAtMachineEnd();
      expect(liquidAtEnd >= -1 && liquidAtEnd <= 1);
      ++n;
      rounds = n;
    }
  });
  const auto start = Clock::now();
  while ((SmCounter() < 40 || rounds < 20) && std::chrono::duration<double>(Clock::now() - start).count() < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  host.join();
  EXPECT_GE(SmCounter(), 40);
  EXPECT_GE(rounds.load(), 20);
  EXPECT_EQ(0, failures.load());
  // Rebuilding while running, then ending at once, leaves no thread behind.
  EXPECT_EQ(SmInitThread(), 0);
  EXPECT_EQ(SmStartThread(), 0);
  const int restarted = SmCounter();
  EXPECT_TRUE(smtest::Eventually([&] { return SmCounter() > restarted; }, std::chrono::seconds(60)))
      << "the rebuilt calculation steps";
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
  EXPECT_EQ(SmInputData(nullptr), 143);  // no file name

  ASSERT_EQ(SmInitThread(), 0);
  ASSERT_EQ(SmStartThread(), 0);
  EXPECT_EQ(SmGetOneTemperature3D(32, 0, 0), SmGetOneTemperature3D(-1, 0, 0));
  const int before = SmCounter();
  EXPECT_TRUE(smtest::Eventually([&] { return SmCounter() > before; }, std::chrono::seconds(60)))
      << "the calculation keeps running";
  SmDimensionRecord dim{};
  EXPECT_EQ(SmGetDimension(&dim), 0);
  EXPECT_EQ(dim.nw, 32);
  EXPECT_EQ(dim.nz, 1000);
}
