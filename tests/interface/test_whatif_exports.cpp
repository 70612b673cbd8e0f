// The plant-layout, cooling-curve and mesh exports a what-if host uses,
// through the C interface on the built-in caster.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "LSmDSMX.h"
#include "support/TestSupport.h"

namespace {

// Initialises the library and loads the built-in caster for one test; declared after the
// ProjectDir, it is destroyed first, stopping and releasing the calculation thread before SmDone.
struct Library {
  explicit Library(const smtest::ProjectDir& pd) {
    EXPECT_EQ(SmInit(1, 1, 0), 0);
    const std::u16string name = (pd.Root() / "none.xlsx").u16string();
    EXPECT_EQ(SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())), 115);  // built-in caster
  }
  ~Library() {
    SmStopThread();
    SmDoneThread();
    SmDone();
  }
};

TEST(WhatIfExports, LayoutSegmentsAndLoopsOfTheBuiltInCaster) {
  smtest::ProjectDir pd;
  Library lib(pd);

  SmCasterLayout layout{};
  ASSERT_EQ(SmGetCasterLayout(&layout), 0);
  EXPECT_EQ(layout.MoldHeight, 900);
  EXPECT_EQ(layout.Length, 21566);
  EXPECT_EQ(layout.UnbendingPoint, 13211);
  EXPECT_EQ(layout.EndOfCage, 18811);
  EXPECT_EQ(layout.Segments, 14);
  EXPECT_EQ(layout.Loops, 17);
  // A null output pointer gives 3 here and in each other export below that is asked with one.
  EXPECT_EQ(SmGetCasterLayout(nullptr), 3);

  struct Seg {
    int index;
    int code;
    const char* name;
    double start, end;
  };
  // Index 0 is the mould (0..900, the MoldHeight) and index i is "Seg.(i-1)"; 13 is the last,
  // ending at Length 21566, while 14 (the Segments count) and -1 give 205 and leave item zeroed.
  for (const Seg& s : {Seg{0, 0, "Mold", 0, 900}, Seg{1, 0, "Seg.0", 900, 2050}, Seg{13, 0, "Seg.12", 18811, 21566},
                       Seg{14, 205, "", 0, 0}, Seg{-1, 205, "", 0, 0}}) {
    SCOPED_TRACE(s.index);
    SmPlantItem item{};
    ASSERT_EQ(SmGetSegmentInfo(s.index, &item), s.code);
    EXPECT_EQ(std::string(item.Name), s.name);
    EXPECT_EQ(item.Start, s.start);
    EXPECT_EQ(item.End, s.end);
  }
  EXPECT_EQ(SmGetSegmentInfo(0, nullptr), 3);

  // Loops follow each other down the strand; the first one also feeds the
  // narrow faces, the last one ends in the last segment.
  double lastStart = -1;
  for (int loop = 0; loop < 17; ++loop) {
    SCOPED_TRACE(loop);
    SmPlantItem item{};
    ASSERT_EQ(SmGetLoopLayout(loop, &item), 0);
    // lastStart begins at -1, so loop 0 only needs Start above -1; after it each start must lie
    // strictly beyond the one before.
    EXPECT_GT(item.Start, lastStart);
    EXPECT_GE(item.End, item.Start);
    EXPECT_GT(std::string(item.Name).size(), 0u);
    lastStart = item.Start;
  }
  SmPlantItem first{}, last{};
  SmGetLoopLayout(0, &first);
  SmGetLoopLayout(16, &last);
  EXPECT_EQ(std::string(first.Name), "Foot rolls and narrow faces");
  EXPECT_GT(first.Start, 900);
  EXPECT_LT(first.Start, 1200);
  EXPECT_GT(last.End, 17250);
  EXPECT_LT(last.End, 18811);
  // Loop indices run 0..16 for the 17 loops; 17 and -1 give 205 as they do for segments.
  EXPECT_EQ(SmGetLoopLayout(17, &first), 205);
  EXPECT_EQ(SmGetLoopLayout(-1, &first), 205);
}

TEST(WhatIfExports, CurveFlowFollowsTheCurveWhateverTheLoopFlows) {
  smtest::ProjectDir pd;
  Library lib(pd);
  struct Case {
    int loop;
    double speed;
    int code;
    double flow;
  };
  // Loop 1: 11 points 0.2 .. 2.2 m/min, 147.2 .. 801.4 l/min, limits 123 / 818.
  // Loop 13: 5 points 0.4 .. 1.8 m/min, 24.9 .. 78.6 l/min, limits 14 / 96.
  const Case cases[] = {
      {0, 1.0, 0, 408.9},     {0, 0.7, 0, (278.1 + 343.5) / 2}, {0, 0.1, 0, 147.2}, {0, 3.0, 0, 801.4},
      {12, 1.2, 0, 55.55},    {12, 2.5, 0, 78.6},                {12, 0.0, 0, 24.9},  {17, 1.0, 205, -1},
      {-1, 1.0, 205, -1},
  };
  // The loops run at other flows than their curves give: the answer must not
  // depend on them.
  SmSecondaryCoolingBlock sc{};
  // Every loop is set to 33 l/min: had SmGetCurveFlow used the flows in use, each case would read
  // 33.
  sc.Twater = 28;
  for (int i = 0; i < 20; ++i) sc.Flow[i] = 33, sc.Pressure[i] = 3;
  SmSSecondaryCooling(sc);
  // Index 0 is the curve noted as Loop 1; at 0.7 m/min, between its points at 0.6 and 0.8, the
  // flow is linear between them, (278.1+343.5)/2 = 310.8, and speeds off either end give the end
  // flows, not the limits.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " at " << c.speed);
    double flow = -1;
    EXPECT_EQ(SmGetCurveFlow(c.loop, c.speed, &flow), c.code);
    // On an error code flow must still read -1, so the output is not written.
    EXPECT_NEAR(flow, c.flow, 1e-9);
  }
  double flow = -1;
  EXPECT_EQ(SmGetCurveFlow(0, std::numeric_limits<double>::quiet_NaN(), &flow), 2);
  EXPECT_EQ(flow, -1);
  EXPECT_EQ(SmGetCurveFlow(0, 1.0, nullptr), 3);
}

TEST(WhatIfExports, MouldAndSprayWaterAsConfiguredAndInUse) {
  smtest::ProjectDir pd;
  Library lib(pd);
  SmMoldCoolingBlock cfg{};
  // Selector 1 reads the configured mould water and 0 the values in use; 2 is refused with code 2.
  ASSERT_EQ(SmGetMoldCooling(1, &cfg), 0);
  EXPECT_EQ(cfg.TwInput, 32);
  EXPECT_EQ(cfg.FlowSR, 4200);
  EXPECT_NEAR(cfg.DeltaTSR, 6.4, 1e-12);
  EXPECT_EQ(cfg.FlowRight, 500);
  EXPECT_NEAR(cfg.DeltaTRight, 6.0, 1e-12);

  SmMoldCoolingBlock set = cfg;
  set.DeltaTSR = 7.5;
  set.FlowLeft = 450;
  ASSERT_EQ(SmSMoldCooling(set), 0);
  SmMoldCoolingBlock now{}, again{};
  ASSERT_EQ(SmGetMoldCooling(0, &now), 0);
  EXPECT_NEAR(now.DeltaTSR, 7.5, 1e-12);
  EXPECT_EQ(now.FlowLeft, 450);
  ASSERT_EQ(SmGetMoldCooling(1, &again), 0);
  EXPECT_NEAR(again.DeltaTSR, 6.4, 1e-12) << "the configured values stay";
  EXPECT_EQ(SmGetMoldCooling(2, &now), 2);

  // The sprays: the configuration's operating point, then what the host set.
  SmSecondaryCoolingBlock sc{};
  ASSERT_EQ(SmGetSecondaryCooling(&sc), 0);
  EXPECT_EQ(sc.Twater, 28);
  // Before the host sets anything the flows are the configured operating point: Flow[0] 408.9 is
  // loop 0's curve flow at 1.0 m/min, and entries past the 17 loops read 0.
  EXPECT_NEAR(sc.Flow[0], 408.9, 1e-9);
  EXPECT_NEAR(sc.Pressure[0], 2.66, 1e-9);
  EXPECT_NEAR(sc.Flow[16], 40.0, 1e-9);
  EXPECT_EQ(sc.Flow[17], 0);
  sc.Flow[3] = 77;
  sc.Twater = 31;
  SmSSecondaryCooling(sc);
  SmSecondaryCoolingBlock back{};
  ASSERT_EQ(SmGetSecondaryCooling(&back), 0);
  // Read back after SmSSecondaryCooling, the block is the host's, not the configuration's.
  EXPECT_EQ(back.Flow[3], 77);
  EXPECT_EQ(back.Twater, 31);
  EXPECT_EQ(SmGetSecondaryCooling(nullptr), 3);
  EXPECT_EQ(SmGetMoldCooling(0, nullptr), 3);
}

TEST(WhatIfExports, MeshIsTheOneOfTheCalculation) {
  smtest::ProjectDir pd;
  Library lib(pd);
  struct Case {
    int nw, nh, nz;
    int code;
    int ew, eh, ez;
  };
  // Cases run in order and the mesh carries over: {0,0,0} returns 0 yet reads back 12x7x400 from
  // the case before, and a mesh answered with 130 reads back other values, e.g. 1x9x400 becomes
  // 32x9x400.
  const Case cases[] = {
      {12, 7, 400, 0, 12, 7, 400},     {0, 0, 0, 0, 12, 7, 400},  {1, 9, 400, 130, 32, 9, 400},
      {12, 7, 20001, 130, 12, 7, 1000}, {200, 100, 201, 130, 32, 15, 1000}, {10, 5, 300, 0, 10, 5, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nw << " x " << c.nh << " x " << c.nz);
    EXPECT_EQ(SmSetMesh(c.nw, c.nh, c.nz), c.code);
    SmDimensionRecord dim{};
    ASSERT_EQ(SmGetDimension(&dim), 0);
    EXPECT_EQ(dim.nw, c.ew);
    EXPECT_EQ(dim.nh, c.eh);
    EXPECT_EQ(dim.nz, c.ez);
    // nz counts grid planes along Length, giving nz-1 steps: with nz 400, dz is Length/399.
    EXPECT_DOUBLE_EQ(dim.dz, dim.Length / (dim.nz - 1));
  }

  // The calculation and its published field take that mesh; while it exists
  // the mesh stays.
  ASSERT_EQ(SmSTechnology(1560, 1.0, 100, 3, 0), 0);
  ASSERT_EQ(SmInitThread(), 0);
  int32_t iek = 0, jek = 0, kk = 0;
  void* field = nullptr;
  ASSERT_EQ(SmGetTemperatures(&iek, &jek, &kk, &field), 0);
  EXPECT_EQ(iek, 10);
  EXPECT_EQ(jek, 5);
  EXPECT_EQ(kk, 300);
  // While the calculation thread exists SmSetMesh answers 431 and the mesh stays 10 wide; after
  // SmDoneThread the same call is accepted.
  EXPECT_EQ(SmSetMesh(20, 9, 500), 431);
  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  EXPECT_EQ(dim.nw, 10);
  SmDoneThread();
  EXPECT_EQ(SmSetMesh(20, 9, 500), 0);
}

}  // namespace
