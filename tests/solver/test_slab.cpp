/*
 * Checks how TSlab turns its dimensions and node counts into element lengths and back. The default
 * slab is 1500 x 205 x 26000 with 32, 15 and 1000 nodes. The width step covers half the width, so
 * dw = 750 / (nw - 1), while dh and dz span the whole height and length. SetMesh picks the
 * direction from nodeyes. Counts below 2 fall back to their defaults, and SetWidth recomputes the
 * mesh. LogLevelScope keeps a changed log level from leaking into later tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

namespace {

using sm::TSlab;

// Sets the library's log level for one block and restores the previous level on destruction.
class LogLevelScope {
 public:
  explicit LogLevelScope(int level) : old_(sm::Library().LogLevel.load()) { sm::Library().LogLevel = level; }
  ~LogLevelScope() { sm::Library().LogLevel = old_; }

 private:
  int old_;
};

TEST(Slab, DefaultsGiveTheElementLengthsOfTheCounts) {
  TSlab slab;
  EXPECT_EQ(slab.Width, 1500);
  EXPECT_EQ(slab.Height, 205);
  EXPECT_EQ(slab.Length, 26000);
  EXPECT_TRUE(slab.nodeyes);
  EXPECT_EQ(slab.nw, 32);
  EXPECT_EQ(slab.nh, 15);
  EXPECT_EQ(slab.nz, 1000);
  // Half width over nw - 1: 750 / 31 is about 24.19; the height uses its full 205 over 14
  // intervals.
  EXPECT_DOUBLE_EQ(slab.dw, 750.0 / 31);
  EXPECT_DOUBLE_EQ(slab.dh, 205.0 / 14);
  EXPECT_DOUBLE_EQ(slab.dz, 26000.0 / 999);
}

TEST(Slab, CountsThatCannotSpanAnElementFallBackToTheirDefaults) {
  struct Case {
    int nw, nh, nz;
  };
  // In {32, 1, 2}, nw 32 and nz 2 are kept, but nh 1 cannot span an element and is reset to 15.
  for (const Case c : {Case{0, 15, 1000}, Case{1, 1, 1}, Case{-4, 0, -1}, Case{32, 1, 2}}) {
    TSlab slab;
    slab.nw = c.nw;
    slab.nh = c.nh;
    slab.nz = c.nz;
    slab.SetElementLengths();
    EXPECT_EQ(slab.nw, c.nw >= 2 ? c.nw : 32);
    EXPECT_EQ(slab.nh, c.nh >= 2 ? c.nh : 15);
    EXPECT_EQ(slab.nz, c.nz >= 2 ? c.nz : 1000);
    EXPECT_TRUE(std::isfinite(slab.dw) && std::isfinite(slab.dh) && std::isfinite(slab.dz));
    EXPECT_DOUBLE_EQ(slab.dw, 750.0 / (slab.nw - 1));
    EXPECT_DOUBLE_EQ(slab.dz, 26000.0 / (slab.nz - 1));
  }
}

TEST(Slab, NumbersOfNodesFromElementLengths) {
  TSlab slab;
  slab.dw = 0.5;  // below 1 mm: taken as 1 mm
  slab.dh = 20;
  slab.dz = 100;
  slab.SetNumbersOfNodes();
  EXPECT_EQ(slab.dw, 1);
  // Width from half the slab: 750 / 1 + 1 = 751; height 205 / 20 = 10.25 rounds to 10, giving 11;
  // length 26000 / 100 + 1 = 261.
  EXPECT_EQ(slab.nw, 751);  // Round(1500 / 2) + 1
  EXPECT_EQ(slab.nh, 11);   // Round(10.25) + 1
  EXPECT_EQ(slab.nz, 261);

  // Halves round to even: 1501 / 2 = 750.5 -> 750; 2.5 -> 2.
  slab.Width = 1501;
  slab.dw = 1;
  slab.Height = 50;
  slab.dh = 20;
  slab.SetNumbersOfNodes();
  EXPECT_EQ(slab.nw, 751);
  EXPECT_EQ(slab.nh, 3);

  // A dimension too small for one element does not give a single node.
  slab.Height = 0;
  slab.dh = 5;
  // A NaN length step is taken as 1 mm, which gives 26000 + 1 nodes.
  slab.dz = std::nan("");
  slab.SetNumbersOfNodes();
  EXPECT_EQ(slab.nh, 15);
  EXPECT_EQ(slab.dz, 1);
  EXPECT_EQ(slab.nz, 26001);
}

// With nodeyes set, dw is derived from nw: 750 / (11 - 1) = 75. With it cleared, nw is derived
// from dw: 750 / 50 + 1 = 16.
TEST(Slab, SetMeshFollowsNodeyes) {
  TSlab slab;
  slab.nw = 11;
  slab.SetMesh();
  EXPECT_DOUBLE_EQ(slab.dw, 75);

  slab.nodeyes = false;
  slab.dw = 50;
  slab.SetMesh();
  EXPECT_EQ(slab.nw, 16);
  EXPECT_DOUBLE_EQ(slab.dw, 50);
}

// The new width gives dw = 765 / 31. The "[M70]" line is written only at level 2, and the project
// directory gives the log a place.
TEST(Slab, SetWidthRecomputesAndLogsOnlyAtLevelTwo) {
  smtest::ProjectDir project;
  const std::string line = "[M70] Set width   1530.0";
  {
    LogLevelScope level(1);
    TSlab slab;
    slab.SetWidth(1530);
    EXPECT_EQ(slab.Width, 1530);
    EXPECT_DOUBLE_EQ(slab.dw, 765.0 / 31);
    EXPECT_EQ(smtest::CountLogLines(line), 0);
  }
  {
    LogLevelScope level(2);
    TSlab slab;
    slab.SetWidth(1530);
    EXPECT_DOUBLE_EQ(slab.dw, 765.0 / 31);
    EXPECT_EQ(smtest::CountLogLines(line), 1);
  }
}

}  // namespace
