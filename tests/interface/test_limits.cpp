// Limits through the C interface: the rules that store them, the loops'
// targets they set, and SmGetCooling's record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "HostModel.h"
#include "LSmDSMX.h"
#include "equipment/UoCaster.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "support/TestSupport.h"

using namespace sm;
using hosttest::HostModel;
using hosttest::Locked;

namespace {

// These feed the not-a-number row, where each non-finite input must give way to a default and the
// call must return 66.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Limits a plant would set: every value accepted as it is.
SmLimitBlock Plant() {
  // Value-initialised, so every field not set below starts at zero.
  SmLimitBlock b{};
  b.LiquidLengthMin = 15;
  b.MetallurgicalLengthMax = 21;
  b.UnBendingMin = 850, b.UnBendingMax = 900;
  b.EndCageMin = 700, b.EndCageMax = 750;
  b.SegmentBand = 40;
  // Gives segments 0 to 19 the values 1000, 990, …, 810, all inside the range the storing rules
  // accept.
  for (int s = 0; s < 20; ++s) b.Segment[s] = 1000 - 10 * s;
  return b;
}

// The caster with `loops` cooling loops (the built-in one has 17).
void SetLoops(int loops) {
  // Sets the caster's loop count and the cooling loops together, so that NCircle() agrees with the
  // count the limits are applied to.
  Locked([&](TInitData& init) {
    init.VoCaster->NumberOfCircuts = loops;
    init.VoSecondaryCooling->InitLoop(loops);
  });
}

struct Stored {
  double liquidMin, metMax, ubMin, ubMax, ecMin, ecMax, band;
  std::vector<double> segment;
};

Stored Read() {
  // Copies the stored limits while the model is locked, so every field comes from the same state.
  return Locked([](TInitData& init) {
    const TTemperatureFile& f = *init.VoTemperature;
    return Stored{f.LimitLiquidLengthMin,
                  f.LimitMetalurgicalLengthMax,
                  f.LimitSurfaceTemperatureUnBendingMin,
                  f.LimitSurfaceTemperatureUnBendingMax,
                  f.LimitSurfaceTemperatureEndCageMin,
                  f.LimitSurfaceTemperatureEndCageMax,
                  f.SurfaceTemperatureSegmentBand,
                  {f.LimitSurfaceTemperatureSegment.begin(), f.LimitSurfaceTemperatureSegment.end()}};
  });
}

}  // namespace

// The storing rules, one case per row. The windows of Plant() give the
// segment defaults UB = 875, EC = 725, UE = 800.
TEST(Limits, StoringRules) {
  struct Case {
    const char* name;
    int loops;
    std::function<void(SmLimitBlock&)> set;
    int code;
    std::function<void(const Stored&)> check;
  };
  // Each row starts from Plant(), changes it with `set`, expects `code` from SmRLimitDSMvalue and
  // checks the stored result with `check`.
  const std::vector<Case> cases = {
      {"plant limits kept, lengths in mm", 17, [](SmLimitBlock&) {}, 0,
       [](const Stored& s) {
         // Lengths pass in metres and are stored in millimetres, so 15 becomes 15000 and 21
         // becomes 21000.
         EXPECT_EQ(s.liquidMin, 15000);
         EXPECT_EQ(s.metMax, 21000);
         EXPECT_EQ(s.ubMin, 850); EXPECT_EQ(s.ubMax, 900); EXPECT_EQ(s.ecMin, 700); EXPECT_EQ(s.ecMax, 750);
         EXPECT_EQ(s.band, 40);
         for (int i = 0; i < 20; ++i) EXPECT_EQ(s.segment[i], 1000 - 10 * i) << i;
       }},
      {"30 m stored as 26000 mm", 17, [](SmLimitBlock& b) { b.MetallurgicalLengthMax = 30; }, 0,
       [](const Stored& s) { EXPECT_EQ(s.metMax, 26000); }},
      {"25.9 m kept", 17, [](SmLimitBlock& b) { b.MetallurgicalLengthMax = 25.9; }, 0,
       [](const Stored& s) { EXPECT_DOUBLE_EQ(s.metMax, 25900); }},
      {"unbending maximum below minimum", 17, [](SmLimitBlock& b) { b.UnBendingMax = 950, b.UnBendingMin = 980; },
       0, [](const Stored& s) { EXPECT_EQ(s.ubMax, 900); EXPECT_EQ(s.ubMin, 850); }},
      {"end-of-cage maximum equal to minimum", 17, [](SmLimitBlock& b) { b.EndCageMax = b.EndCageMin = 800; }, 0,
       [](const Stored& s) { EXPECT_EQ(s.ecMax, 900); EXPECT_EQ(s.ecMin, 850); }},
      {"windows outside (Tminimal, Tmaximal)", 17,
       [](SmLimitBlock& b) { b.UnBendingMin = 600, b.UnBendingMax = 1600, b.EndCageMin = -5, b.EndCageMax = 2000; },
       0, [](const Stored& s) { EXPECT_EQ(s.ubMin, 850); EXPECT_EQ(s.ubMax, 900); EXPECT_EQ(s.ecMin, 850); }},
      {"band 0 with unbending 850 / 900", 17, [](SmLimitBlock& b) { b.SegmentBand = 0; }, 0,
       [](const Stored& s) { EXPECT_EQ(s.band, 50); }},
      {"8 loops, segment limits 0", 8, [](SmLimitBlock& b) { for (double& v : b.Segment) v = 0; }, 0,
       [](const Stored& s) {
         // With zero segment limits, the defaults fill entries 0 through loops (9 entries for 8
         // loops). They use UB 875 = (850 + 900) / 2, EC 725 = (700 + 750) / 2 and UE 800 = (875 +
         // 725) / 2. Entries past that stay 0.
         const double expected[9] = {1060, 975, 975, 875, 875, 800, 800, 725, 725};
         for (int i = 0; i < 9; ++i) EXPECT_EQ(s.segment[i], expected[i]) << i;
         for (int i = 9; i < 20; ++i) EXPECT_EQ(s.segment[i], 0) << i;
       }},
      {"12 loops, segment limits 0", 12, [](SmLimitBlock& b) { for (double& v : b.Segment) v = 0; }, 0,
       [](const Stored& s) {
         const double expected[13] = {1060, 975, 975, 875, 875, 800, 800, 825, 825, 775, 775, 725, 725};
         for (int i = 0; i < 13; ++i) EXPECT_EQ(s.segment[i], expected[i]) << i;
         for (int i = 13; i < 20; ++i) EXPECT_EQ(s.segment[i], 0) << i;
       }},
      {"segment limits at and beyond the range", 12,
       [](SmLimitBlock& b) { b.Segment[0] = 600, b.Segment[1] = 1600, b.Segment[2] = -20, b.Segment[15] = 1700; },
       0,
       [](const Stored& s) {
         // Entries 0 to 2 lie at or beyond the range and take their defaults. Entry 3 keeps 1000 -
         // 10 * 3 = 970, and entry 15 lies past the 12 loops, so it gets no default.
         EXPECT_EQ(s.segment[0], 1060); EXPECT_EQ(s.segment[1], 975); EXPECT_EQ(s.segment[2], 975);
         EXPECT_EQ(s.segment[3], 970);    // kept
         EXPECT_EQ(s.segment[15], 1700);  // no default: as passed
       }},
      {"not a number: defaults", 12,
       [](SmLimitBlock& b) {
         b.LiquidLengthMin = kNaN, b.MetallurgicalLengthMax = kInf, b.UnBendingMax = kNaN, b.EndCageMin = -kInf;
         b.SegmentBand = kInf, b.Segment[4] = kNaN, b.Segment[16] = kInf;
       },
       66,
       [](const Stored& s) {
         // Every non-finite input falls back to its default, and the call returns 66. Entry 4 gets
         // (900 + 850) / 2 = 875. Entry 16 lies past the loops, so it keeps the value of a fresh
         // field.
         EXPECT_EQ(s.liquidMin, 15000); EXPECT_EQ(s.metMax, 21000);
         EXPECT_EQ(s.ubMax, 900); EXPECT_EQ(s.ubMin, 850); EXPECT_EQ(s.ecMin, 850); EXPECT_EQ(s.ecMax, 900);
         EXPECT_EQ(s.band, 50);
         EXPECT_EQ(s.segment[4], (900 + 850) / 2.0);
         EXPECT_EQ(s.segment[16], 0);  // the value of a new field
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh model, so the limits of one row cannot carry into the next.
    HostModel host;
    ASSERT_TRUE(host.Ok());
    SetLoops(c.loops);
    SmLimitBlock b = Plant();
    c.set(b);
    EXPECT_EQ(SmRLimitDSMvalue(b), c.code);
    const Stored s = Read();
    c.check(s);
    // The segment limits are the loops' targets.
    Locked([&](TInitData& init) {
      const TSecondaryCooling& sc = *init.VoSecondaryCooling;
      ASSERT_EQ(sc.NCircle(), c.loops);
      for (int i = 0; i < c.loops; ++i) EXPECT_EQ(sc.GetZone(i)->Ttarget, s.segment[i]) << "loop " << i;
    });
    // SmGetCooling writes the speed and one flow per loop, nothing beyond.
    double values[22];
    // The value -7 marks untouched slots. Index 0 takes the speed and indexes 1 through loops take
    // the flows, so with 12 loops, slots 13 to 21 must still hold -7.
    for (double& v : values) v = -7;
    EXPECT_EQ(SmGetCooling(values), 0);
    for (int i = 0; i <= c.loops; ++i) EXPECT_NE(values[i], -7) << i;
    for (int i = c.loops + 1; i < 22; ++i) EXPECT_EQ(values[i], -7) << i;
  }
}

TEST(Limits, LogLinesAndRefusals) {
  HostModel host(2);
  ASSERT_TRUE(host.Ok());
  SmLimitBlock b = Plant();
  b.MetallurgicalLengthMax = 30;
  b.Segment[2] = kNaN;
  // The call returns 66 because Segment[2] is NaN. The 30 m length is logged as clipped to 26000
  // mm.
  EXPECT_EQ(SmRLimitDSMvalue(b), 66);
  EXPECT_EQ(smtest::CountLogLines("[E65] Set limit value for VAD"), 1);
  EXPECT_EQ(smtest::CountLogLines("[E66] Limit value is not a number, default used: LimitSurfaceTemperatureSegment 2"),
            1);
  EXPECT_EQ(smtest::CountLogLines("[M59] Set limit LimitMetalurgicalLengthMax =  26000.000"), 1);
  EXPECT_EQ(smtest::CountLogLines("[M59] Set limit SurfaceTemperatureSegmentBand =     40.000"), 1);
  // Zones 0, 1 and 3 keep the plant values, and zone 2 logs its default of 975.
  EXPECT_GE(smtest::FindLogLine("[M59] Set limit Zone 0:1000 °C 1:990 °C 2:975 °C 3:970 °C "), 0);
  // A null buffer is refused with 3 before anything is written.
  EXPECT_EQ(SmGetCooling(nullptr), 3);
  double values[21];
  EXPECT_EQ(SmGetCooling(values), 0);
  EXPECT_GE(smtest::FindLogLine("[M80] Get optimal value of secondary cooling"), 0);
  // The host is not started here, and the logged flows are 0.
  EXPECT_GE(smtest::FindLogLine("[M81] Zone 0:0 1:0 "), 0);
}

TEST(Limits, BeforeInit) {
  smtest::ProjectDir pd;
  double values[21];
  // Before SmInit, both calls return 2.
  EXPECT_EQ(SmRLimitDSMvalue(Plant()), 2);
  EXPECT_EQ(SmGetCooling(values), 2);
}
