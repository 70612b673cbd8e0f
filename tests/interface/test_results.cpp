// The result queries read one published snapshot at a time: while results
// are published as fast as a thread can, every query answer belongs to one
// publication, never half of one and half of the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "LSmDSMX.h"
#include "solver/ModelResults.h"
#include "support/TestSupport.h"

namespace {

// Every value the queries below hand out set to n.
void Fill(sm::TResults& r, double n) {
  // Every entry gets the same n, so a query answer with two different values, or with a value
  // unlike the other queries of its round, came from two publications.
  r.HaveSlab = r.HaveField = r.HaveZPositions = r.HaveCaster = r.HaveSecondaryCooling = r.HaveHeat = true;
  r.MetallurgicalLengthMax = r.LiquidPoolLengthMax = r.MetallurgicalLengthCenter = r.LiquidPoolLengthCenter = n;
  r.SurfaceTemperatureUnBending = r.SurfaceTemperatureEndCage = n;
  for (auto* t : {&r.SegmentSurfaceTemperature_SR, &r.SegmentSurfaceTemperature_LR, &r.SegmentSurfaceTemperature_Side,
                  &r.SegmentShell_SR, &r.SegmentShell_LR, &r.SegmentShell_Side, &r.CoolingSurfaceTemperature_SR,
                  &r.CoolingSurfaceTemperature_LR, &r.CoolingSurfaceTemperature_Side, &r.CoolingShell_SR,
                  &r.CoolingShell_LR, &r.CoolingShell_Side})
    t->fill(n);
  r.ZPositions.fill(n);
  r.NumberPyrometers = 5;
  r.PyrometerMeasured.fill(n), r.PyrometerCalculated.fill(n), r.PyrometerError.fill(n);
  r.Loops = 20;
  for (auto& loop : r.Loop) {
    loop.Info.fill(n);
    // These three entries are the ones the loop check below skips, since it compares indices 0..6
    // and 10..21 only.
    loop.Info[7] = loop.Info[8] = loop.Info[9] = 0;  // always 0 in the record
  }
  r.Channels = sm::ResultChannels;
  r.Channel.fill(n);
}

// Compares v[from]..v[to-1] with v[from], which is handed back in value even on a mismatch; (seg,
// 5, 125) covers seg[5]..seg[124].
bool AllEqual(const double* v, int from, int to, double& value) {
  value = v[from];
  for (int i = from; i < to; ++i)
    if (v[i] != value) return false;
  return true;
}

TEST(Results, AQueryNeverSeesHalfAPublication) {
  smtest::ProjectDir pd;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  sm::TResultsBoard& board = sm::ResultsBoard();
  // The board is live only while a publisher is registered; Live() must read false again once this
  // id is retired.
  const std::uint64_t publisher = board.NewPublisher();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    sm::TResults r;
    // n counts 1, 2, 3, ... with no pause, so the query loop overlaps many publications; stop is
    // atomic because the test thread sets it while this thread reads it.
    for (double n = 1; !stop; ++n) {
      Fill(r, n);
      board.Publish(r, publisher);
    }
  });
  while (!board.Live()) std::this_thread::yield();

  double seg[125], cool[120], loop[22], zdim[85], pyro[15];
  static double channels[sm::ResultChannels];
  double last = 0;
  int torn = 0, backwards = 0;
  for (int round = 0; round < 3000; ++round) {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    ASSERT_EQ(0, SmGetSegmentTemperatures(seg));
    // seg[4] is left out: a from seg[0..3] and b from seg[5..124] must match each other, and a
    // false check adds 1 to torn.
    torn += !(AllEqual(seg, 0, 4, a) && AllEqual(seg, 5, 125, b) && a == b);
    ASSERT_EQ(0, SmGetCoolingTemperatures(cool));
    torn += !AllEqual(cool, 0, 120, c);
    ASSERT_EQ(0, SmGetCoolingLoopInfo(round % 20, loop));
    torn += !(AllEqual(loop, 0, 7, d) && AllEqual(loop, 10, 22, e) && d == e);
    ASSERT_EQ(0, SmGetZdimensionDSMdata(zdim));
    torn += !AllEqual(zdim, 0, 85, f);
    ASSERT_EQ(0, SmGetPyrometerTemperatures(pyro));
    double g = 0;
    torn += !AllEqual(pyro, 0, 15, g);
    ASSERT_EQ(0, SmGetVirtualValues(channels, sm::ResultChannels));
    double h = 0;
    torn += !AllEqual(channels, 0, sm::ResultChannels, h);
    // Values are checked in query order, so each later query in a round, and each next round, must
    // read the same or a newer n; a=41 then c=40 counts one step backwards.
    const double ml = SmMetalurgicalLength();
    // Publications only move forward.
    for (double v : {a, c, d, f, g, h, ml}) {
      backwards += v < last;
      last = v;
    }
  }
  stop = true;
  writer.join();
  board.Retire(publisher);
  EXPECT_FALSE(board.Live());
  EXPECT_EQ(0, torn);
  EXPECT_EQ(0, backwards);
  // last above 1 shows the queries saw publications after the first, so they really ran alongside
  // the writer.
  EXPECT_GT(last, 1);
  SmDone();
}

// While results are published, no query and no step counter waits for the
// model: they answer while another thread holds the model mutex.
TEST(Results, QueriesAnswerWhileAnotherThreadHoldsTheModel) {
  smtest::ProjectDir pd;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  sm::TResultsBoard& board = sm::ResultsBoard();
  const std::uint64_t publisher = board.NewPublisher();
  sm::TResults r;
  Fill(r, 7);
  r.LiquidAtMachineEnd = 1;
  board.Publish(r, publisher);

  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  // The holder takes ModelMutex first and keeps it until release; held is set under m so the main
  // thread's wait cannot miss it.
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> model(sm::Library().ModelMutex);
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return held; });
  }
  // Runs on its own thread: a query that locked ModelMutex would block until release, which is set
  // only after wait_for returns, so inTime would be false.
  auto answers = std::async(std::launch::async, [] {
    double channels[3] = {};
    double seg[125];
    return SmCounter() == 0 && SmMetalurgicalLength() == 7 && SmLiquidAtMachineEnd() == 1 &&
           SmGetVirtualValues(channels, 3) == 0 && channels[2] == 7 && SmGetSegmentTemperatures(seg) == 0 &&
           seg[5] == 7;
  });
  // Generous for a loaded machine; the answers take microseconds.
  const bool inTime = answers.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  {
    // release is set under m and the holder joined before get(), so a query stuck on the mutex
    // would still finish instead of hanging get().
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  holder.join();
  EXPECT_TRUE(inTime) << "a query waited for the model mutex";
  EXPECT_TRUE(answers.get());
  board.Retire(publisher);
  SmDone();
}

}  // namespace
