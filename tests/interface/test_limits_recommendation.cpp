// The recommended cooling: the dynamic rule answers a surface hotter than its
// target with more water and stays within the loop's flow bounds, and the
// running library computes it in every auxiliary pass and publishes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "HostModel.h"
#include "LSmDSMX.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "core/UoLog.h"
#include "support/TestSupport.h"

using namespace sm;
using hosttest::HostModel;
using hosttest::Locked;

namespace {

// Two identical loops (curve 100 + 80 v + 10 v^2, bounds 160 .. 250 l/min,
// target 1000 degC) with the weights of the heat's default parameters.
struct TwoLoops {
  smtest::ProjectDir project;
  TInitData init;
  TSecondaryCooling* cooling;
  TTemperatureFile* field;
  TwoLoops() {
    cooling = init.VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(&init));
    field = init.VoTemperature.Adopt(std::make_unique<TTemperatureFile>(&init));
    THeat* heat = init.VoHeat.Adopt(std::make_unique<THeat>(&init));
    init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
    init.VoSteel.Adopt(std::make_unique<ToSteel>(&init));
    heat->CastSpeed = 1.0;
    heat->TCast = init.VoSteel->GetTlikvidus() + 30;
    cooling->InitLoop(2);
    for (int i = 0; i < 2; ++i) {
      TCoolingZone& z = *cooling->GetZone(i);
      z.ChC_V = {0.5, 1.0, 1.5, 2.0};
      for (size_t k = 0; k < 4; ++k) z.ChC_Flow[k] = 100 + 80 * z.ChC_V[k] + 10 * z.ChC_V[k] * z.ChC_V[k];
      z.ChK_Min_O = 160;
      z.ChK_Max_O = 250;
      z.Weight1 = 0.6, z.Weight2 = 0.1, z.Weight3 = 0.3;
      z.Ttarget = 1000;
    }
    Library().LastResult = 0;
  }
  ~TwoLoops() { Library().LastResult = 0; }
  double Recommended(int loop) const { return cooling->GetZone(loop)->SetPointFlowDSM; }
};

}  // namespace

TEST(RecommendedCooling, HotterThanTargetGetsMoreWaterWithinTheBounds) {
  // Loop 0 runs at each of these surface temperatures, loop 1 at the target.
  const double surfaces[] = {20, 700, 950, 1000, 1050, 1300, 3000};
  double last = -1;
  for (double t : surfaces) {
    TwoLoops m;
    m.field->TemperatureEnd[0] = t;
    m.field->TemperatureEnd[1] = 1000;
    m.cooling->CalculationCooling();
    const double hot = m.Recommended(0), atTarget = m.Recommended(1);
    EXPECT_GE(hot, 160) << t;
    EXPECT_LE(hot, 250) << t;
    EXPECT_GE(hot, last) << t;  // never less water for a hotter surface
    if (t > 1000 && hot < 250) {
      EXPECT_GT(hot, atTarget) << t;
    }
    if (t < 1000 && hot > 160) {
      EXPECT_LT(hot, atTarget) << t;
    }
    if (t == 1000) {
      EXPECT_DOUBLE_EQ(hot, atTarget);
    }
    last = hot;
  }
  // The extremes reach the bounds.
  TwoLoops m;
  m.field->TemperatureEnd[0] = 20;
  m.field->TemperatureEnd[1] = 3000;
  m.cooling->CalculationCooling();
  EXPECT_EQ(m.Recommended(0), 160);
  EXPECT_EQ(m.Recommended(1), 250);
}

TEST(RecommendedCooling, ThePassLeavesTheHostsLastResult) {
  TwoLoops m;
  const char* e425 = "[E425] Casting speed is low or bigger. Calculation of secondary cooling flow do not work";
  // A speed out of range is logged when it leaves the range, not at every
  // pass (other lines in between).
  for (double speed : {2.5, 2.5, 1.0, 0.0, 0.0}) {
    m.init.VoHeat->CastSpeed = speed;
    m.cooling->CalculationCooling(TCoolingReport::Pass);
    LogModelEvent(KindMessage, 1, "another line " + std::to_string(speed));
  }
  EXPECT_EQ(Library().LastResult.load(), 0);
  EXPECT_EQ(smtest::CountLogLines(e425), 2);
  // No superheat: the pass takes it as 0 without a report.
  m.init.VoHeat->CastSpeed = 1.0;
  m.init.VoHeat->TCast = 1400;
  m.cooling->CalculationCooling(TCoolingReport::Pass);
  EXPECT_EQ(Library().LastResult.load(), 0);
  EXPECT_EQ(smtest::CountLogLines("[E474] Error of Temperature of superheat"), 0);
  EXPECT_GE(m.Recommended(0), 160);
  m.cooling->CalculationCooling();
  EXPECT_EQ(Library().LastResult.load(), 474);
}

namespace {

struct LoopState {
  double recommended, terror, minFlow, maxFlow, curveMin, curveMax, tcompute;
  std::vector<double> info;
};

// The published recommendation and the loops' state of the same pass (a
// publication takes the model mutex, so none falls between the reads).
std::vector<LoopState> Observe(double* speed = nullptr) {
  return Locked([&](TInitData& init) {
    double values[21] = {};
    EXPECT_EQ(SmGetCooling(values), 0);
    if (speed) *speed = values[0];
    std::vector<LoopState> loops;
    const TSecondaryCooling& sc = *init.VoSecondaryCooling;
    for (int i = 0; i < sc.NCircle(); ++i) {
      const TCoolingZone& z = *sc.GetZone(i);
      LoopState s{values[1 + i], z.Terror, z.MinFlow, z.MaxFlow, z.ChK_Min_O, z.ChK_Max_O, z.TCompute, {}};
      s.info.resize(22);
      EXPECT_EQ(SmGetCoolingLoopInfo(i, s.info.data()), 0);
      loops.push_back(s);
    }
    return loops;
  });
}

void SetTargets(const std::vector<LoopState>& loops, double shift) {
  SmLimitBlock b{};
  b.LiquidLengthMin = 15, b.MetallurgicalLengthMax = 21;
  b.UnBendingMin = 850, b.UnBendingMax = 900, b.EndCageMin = 700, b.EndCageMax = 750, b.SegmentBand = 50;
  // Kept below Tmaximal (1600 degC), where a target would take its default.
  for (std::size_t i = 0; i < loops.size() && i < 20; ++i) b.Segment[i] = std::min(loops[i].tcompute + shift, 1595.0);
  EXPECT_EQ(SmRLimitDSMvalue(b), 0);
}

}  // namespace

TEST(RecommendedCooling, EveryPassRecommendsAndFollowsTheTargets) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  ASSERT_TRUE(host.Start());
  ASSERT_TRUE(HostModel::WaitPasses(6));
  double speed = 0;
  const std::vector<LoopState> first = Observe(&speed);
  EXPECT_DOUBLE_EQ(speed, 1.0);
  ASSERT_EQ(first.size(), 17u);
  int recommending = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const LoopState& s = first[i];
    SCOPED_TRACE("loop " + std::to_string(i));
    // Within the loop's flow range and the bounds of its curve.
    EXPECT_GE(s.recommended, s.minFlow);
    EXPECT_LE(s.recommended, s.maxFlow);
    EXPECT_GE(s.recommended, s.curveMin);
    EXPECT_LE(s.recommended, s.curveMax);
    recommending += s.recommended > 0;
    // The loop record carries the same recommendation, the curve's and both
    // per kilogram of cast steel (one mass rate divides both).
    EXPECT_EQ(s.info[18], s.recommended);
    EXPECT_GT(s.info[17], 0);
    EXPECT_GT(s.info[21], 0);
    EXPECT_NEAR(s.info[21] * s.info[17], s.info[20] * s.info[18], 1e-12 * s.info[20] * s.info[18]);
  }
  EXPECT_EQ(recommending, 17);

  // Targets below and then above the surface each loop has (the strand
  // still cools from its start at the cast temperature, so the margin above
  // is small): the same loop gets more water while its surface runs hotter
  // than its target.
  SetTargets(Observe(), -150);
  ASSERT_TRUE(HostModel::WaitPasses(HostModel::Passes() + 2));
  const std::vector<LoopState> hot = Observe();
  SetTargets(hot, +40);
  ASSERT_TRUE(HostModel::WaitPasses(HostModel::Passes() + 2));
  const std::vector<LoopState> cold = Observe();
  int compared = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE("loop " + std::to_string(i));
    if (!(hot[i].terror > 0 && cold[i].terror < 0)) continue;  // the surface moved past a target
    ++compared;
    EXPECT_GE(hot[i].recommended, cold[i].recommended);
    const bool sameBound = hot[i].recommended == cold[i].recommended &&
                           (hot[i].recommended == hot[i].curveMin || hot[i].recommended == hot[i].curveMax);
    if (!sameBound) {
      EXPECT_GT(hot[i].recommended, cold[i].recommended);
    }
  }
  EXPECT_GE(compared, 12) << "loops hotter, then colder than their targets";
}
