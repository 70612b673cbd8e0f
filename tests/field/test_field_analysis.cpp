// Analysis of the field: temperature range and flows, solidification front,
// shells, fractions, surface temperatures, zones and heat balance.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "field/FieldFixture.h"

using namespace sm;
using fieldtest::FillE;
using fieldtest::FillT;
using fieldtest::LogScope;
using fieldtest::Mesh;

TEST(Analyza, TemperatureRange) {
  struct Case {
    double value, below, tminimal, tmaximal, expMin, expMax;
  } cases[] = {
      {1200, 1200, 0, 1600, 0, 1600},      // uniform field: Tmin >= Tmax, full range
      {1200, 500, 600, 1600, 600, 1200},   // nodes below Tminimal report Tminimal
      {1700, 900, 600, 1600, 900, 1600},   // above Tmaximal is cut
      {1300, 1000, 600, 1600, 1000, 1300},
  };
  // Rows of 3, 4 and 7 nodes: the range is taken a few nodes at a time, and
  // a row shorter than that or with a rest must give the same.
  for (int nz : {3, 4, 7})
    for (const auto& c : cases) {
      TTemperatureFile t;
      t.VytvorPole(Mesh(3, 3, nz, 10));
      FillT(t, [&](int i, int, int k) { return i == 1 && k == 2 ? c.below : c.value; });
      TFlowInputs in;
      in.Tminimal = c.tminimal;
      in.Tmaximal = c.tmaximal;
      t.Analyza(in);
      EXPECT_EQ(t.Tmin, c.expMin) << nz << " " << c.value << " " << c.below;
      EXPECT_EQ(t.Tmax, c.expMax) << nz << " " << c.value << " " << c.below;
    }
}

TEST(Analyza, FlowsByCurveForTheCastersZones) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 3, 4, 10));
  TFlowInputs in;
  in.CastSpeed = 1.2;
  in.NumberOfCircuts = 25;  // more than the table holds
  int calls = 0;
  in.FlowByCurve = [&](int z, double v) {
    ++calls;
    if (z == 1) throw std::runtime_error("curve");
    return 100 * z + v;
  };
  t.G_Flow[1] = -1;
  t.Analyza(in);
  EXPECT_EQ(t.G_CastingSpeed, 1.2);
  EXPECT_EQ(calls, 20);
  EXPECT_DOUBLE_EQ(t.G_Flow[0], 1.2);
  EXPECT_EQ(t.G_Flow[1], -1);
  EXPECT_DOUBLE_EQ(t.G_Flow[19], 1901.2);
  EXPECT_EQ(smtest::CountLogLines("[E421] Exception of calculation of secondary cooling flow"), 1);
}

namespace {

TIsolineInputs Inputs(const TTemperatureFile& t, double dz, double dw = 20, double dh = 20) {
  TIsolineInputs in;
  in.Tlikvidus = 1500;
  in.Tsolidus = 1450;
  in.HeatLevel = 100;
  in.MouldLevel = 100;
  in.CastSpeed = 1.0;
  in.CasterLength = dz * (t.nz() - 1);
  in.dw = dw;
  in.dh = dh;
  in.dz = dz;
  in.Width = 2 * dw * (t.nw() - 1);
  in.Height = dh * (t.nh() - 1);
  return in;
}

}  // namespace

// A shell growing as d = K sqrt(z) from every face: the temperature is
// Ts + G (x - d(z)) at depth x below the nearest face.
class ShellProfile : public ::testing::Test {
 protected:
  static constexpr int nw = 12, nh = 11, nz = 401;
  static constexpr double dz = 25, G = 2, Ts = 1450, Tl = 1500;
  const double K = 100 / std::sqrt(8000.0);  // the centre (x = 100 mm) solidifies at 8 m
  double Depth(int i, int j) const { return std::min({j * 20.0, 200 - j * 20.0, (nw - 1 - i) * 20.0}); }
  double Z(double x) const { return (x / K) * (x / K); }

  void SetUp() override {
    TFieldLayout L = Mesh(nw, nh, nz, dz);
    t.VytvorPole(L);
    FillT(t, [&](int i, int j, int k) { return Ts + G * (Depth(i, j) - K * std::sqrt(k * dz)); });
    in = Inputs(t, dz);
  }
  TTemperatureFile t;
  TIsolineInputs in;
};

// Bands of the front positions: linear interpolation between nodes of a
// temperature that goes with sqrt(z) errs by at most 0.14 mm (measured: the
// liquidus 40 mm below the surface); band 0.5 mm, far below one node (25 mm).
constexpr double kFrontBand = 0.5;
// The centre solidifies on node 320 (8000 mm) and its liquidus lies on node
// 180 (4500 mm): the centre lengths and what follows from them are exact up
// to round-off (measured 0 and 7e-15).
constexpr double kOnNodeBand = 1e-6;

TEST_F(ShellProfile, FrontsAndLengths) {
  t.NajdiIzoCary(in);
  const double dT = (Tl - Ts) / G;  // the liquidus lies 25 mm ahead of the solidus
  for (int j = 1; j < nh - 1; ++j) {
    const double x = Depth(0, j);
    EXPECT_NEAR(t.IntervalAt(0, j, 0), Z(x), kFrontBand) << j;
    if (x > dT) {
      EXPECT_NEAR(t.IntervalAt(0, j, 1), Z(x - dT), kFrontBand) << j;
    }
    EXPECT_NEAR(t.IntervalAt(0, j, 2), (t.IntervalAt(0, j, 0) - t.IntervalAt(0, j, 1)) / 1000 * 60, 1e-9);
  }
  EXPECT_NEAR(t.MetallurgicalLengthCenter, 8000, kOnNodeBand);
  EXPECT_NEAR(t.LiquidPoolLengthCenter, 4500, kOnNodeBand);
  EXPECT_DOUBLE_EQ(t.MetallurgicalLengthMax, t.MetallurgicalLengthCenter);
  EXPECT_DOUBLE_EQ(t.LiquidPoolLengthMax, t.LiquidPoolLengthCenter);
  EXPECT_NEAR(t.CasTuhnutiMax, 3500.0 / 1000 * 60, kOnNodeBand);
  // d = K' sqrt(t) with t in minutes.
  EXPECT_NEAR(t.SolidificationConst, K * std::sqrt(1000.0), kOnNodeBand);
}

TEST_F(ShellProfile, ShellsAtSegmentAndZoneBorders) {
  t.Hranice[1] = 100;  // 2500 mm below the meniscus
  t.Hranice[2] = 380;  // beyond the metallurgical length (8000 mm)
  t.HraniceC_LR[1] = {200, 2};
  t.HraniceC_SR[1] = {360, 2};
  // Values an earlier field left behind must not survive.
  t.SegmentShell_SR[2] = 37;
  t.SegmentShell_Side[2] = 37;
  t.CoolingShell_SR[1] = 37;
  // Borders and solidus positions both count from the meniscus: the mould
  // level does not move the shell.
  in.MouldLevel = 1000;
  t.NajdiIzoCary(in);
  const double at2500 = K * std::sqrt(2500.0);
  EXPECT_NEAR(t.SegmentShell_SR[1], at2500, 1.5);
  EXPECT_NEAR(t.SegmentShell_LR[1], at2500, 1.5);
  EXPECT_NEAR(t.SegmentShell_Side[1], at2500, 1.5);
  EXPECT_NEAR(t.CoolingShell_LR[1], K * std::sqrt(5000.0), 1.5);
  // Border 0 lies before every solidus position: no shell.
  EXPECT_EQ(t.SegmentShell_SR[0], 0);
  EXPECT_EQ(t.CoolingShell_Side[0], 0);
  // Past the metallurgical length the section is solid through: half the
  // thickness, on the narrow face half the width.
  EXPECT_EQ(t.SegmentShell_SR[2], 100);
  EXPECT_EQ(t.SegmentShell_LR[2], 100);
  EXPECT_EQ(t.SegmentShell_Side[2], 220);
  EXPECT_EQ(t.CoolingShell_SR[1], 100);
  // Surface temperatures at the borders.
  EXPECT_EQ(t.SegmentSurfaceTemperature_SR[1], t.Temperature3D(0, 0, 100));
  EXPECT_EQ(t.SegmentSurfaceTemperature_LR[1], t.Temperature3D(0, nh - 1, 100));
  EXPECT_EQ(t.SegmentSurfaceTemperature_Side[1], t.Temperature3D(nw - 1, nh / 2, 100));
  EXPECT_EQ(t.CoolingSurfaceTemperature_LR[1], t.Temperature3D(0, nh - 1, 200));
}

TEST_F(ShellProfile, ShellsGrowAlongTheStrandToHalfTheSection) {
  // Borders every 500 mm from 500 to 9500 mm.
  for (int s = 1; s < TTemperatureFile::NTable; ++s) t.Hranice[s] = 20 * s;
  t.NajdiIzoCary(in);
  for (int s = 2; s < TTemperatureFile::NTable; ++s) {
    EXPECT_GE(t.SegmentShell_SR[s], t.SegmentShell_SR[s - 1]) << s;
    EXPECT_GE(t.SegmentShell_LR[s], t.SegmentShell_LR[s - 1]) << s;
    EXPECT_GE(t.SegmentShell_Side[s], t.SegmentShell_Side[s - 1]) << s;
    const double z = 500.0 * s;
    if (z < 8000) {
      // d = K sqrt(z) up to the linear interpolation between nodes 20 mm
      // apart, which errs most at 500 mm (1.25 mm).
      EXPECT_NEAR(t.SegmentShell_SR[s], K * std::sqrt(z), 1.5) << s;
    } else {
      EXPECT_EQ(t.SegmentShell_SR[s], 100) << s;
      EXPECT_EQ(t.SegmentShell_LR[s], 100) << s;
    }
    if (z > 8000) {
      EXPECT_EQ(t.SegmentShell_Side[s], 220) << s;
    }
  }
}

TEST_F(ShellProfile, LiquidCoreAtTheEndOfTheMachine) {
  LogScope log;
  // The machine ends 7500 mm below the meniscus, before the centre is solid.
  in.CasterLength = 7600;
  in.MouldLevel = 100;
  in.Heat = 11;
  t.NajdiIzoCary(in);
  EXPECT_EQ(t.LiquidAtMachineEnd, 1);
  // The lengths read the caster length, also where the mesh reaches past the
  // machine's end; the liquid pool (centre 4500 mm) still ends inside it.
  EXPECT_EQ(t.MetallurgicalLengthMax, 7600);
  EXPECT_EQ(t.MetallurgicalLengthCenter, 7600);
  EXPECT_NEAR(t.LiquidPoolLengthCenter, 4500, kOnNodeBand);
  // One warning per heat, however often the analysis runs.
  t.NajdiIzoCary(in);
  auto warnings = [](int heat) {
    return smtest::CountLogLines("[W432] Liquid core at the end of the machine (heat " + std::to_string(heat) +
                                 "): no metallurgical length");
  };
  EXPECT_EQ(warnings(11), 1);
  in.Heat = 12;
  t.NajdiIzoCary(in);
  EXPECT_EQ(warnings(12), 1);
  // A machine long enough for the whole core: solid, no further warning.
  in.CasterLength = 9000;
  t.NajdiIzoCary(in);
  EXPECT_EQ(t.LiquidAtMachineEnd, 0);
  EXPECT_NEAR(t.MetallurgicalLengthMax, 8000, kOnNodeBand);
  EXPECT_EQ(warnings(11) + warnings(12), 2);
}

TEST(IsoLines, FrontEdgeCases) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 3, 50, 26));
  FillT(t, [](int i, int, int k) {
    if (i != 0) return 1600.0;  // never below the liquidus
    return k < 39 ? 1600.0 : k == 39 ? 1520.0 : k == 40 ? 1500.0 : 1400.0;
  });
  TIsolineInputs in = Inputs(t, 26);
  in.Tlikvidus = 1510;
  in.Tsolidus = 1450;
  t.NajdiIzoCary(in);
  EXPECT_DOUBLE_EQ(t.IntervalAt(0, 0, 1), 1027);  // 13 + 39 * 26
  EXPECT_DOUBLE_EQ(t.IntervalAt(0, 0, 0), 13 + 40 * 26);  // 1500 -> 1400 crosses 1450 half way
  EXPECT_EQ(t.IntervalAt(1, 1, 0), in.CasterLength);
  EXPECT_EQ(t.IntervalAt(1, 1, 1), in.CasterLength);
  EXPECT_EQ(t.IntervalAt(1, 1, 2), 0);

  struct Speed {
    double v;
    bool time, constant;
  } speeds[] = {{0.1, false, true}, {0.11, true, true}, {0.05, false, false}, {0.06, false, true}};
  for (const auto& s : speeds) {
    in.CastSpeed = s.v;
    t.NajdiIzoCary(in);
    EXPECT_EQ(t.IntervalAt(0, 0, 2) > 0, s.time) << s.v;
    EXPECT_EQ(t.SolidificationConst > 0, s.constant) << s.v;
  }
}

TEST(IsoLines, LiquidFractionAtSegmentBorders) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(22, 15, 20, 10));
  FillT(t, [](int i, int j, int k) {
    if (k == 5) return 1600.0;                    // all liquid
    if (k == 8 && i == 5 && j == 5) return 1600.0;  // one liquid node
    if (k == 8 && i == 6 && j == 5) return 1470.0;  // between solidus and liquidus
    return 1300.0;
  });
  t.Hranice[1] = 5;
  t.Hranice[2] = 8;
  TIsolineInputs in = Inputs(t, 10);
  t.Tekuta[0] = 9;
  t.NajdiIzoCary(in);
  EXPECT_EQ(t.Tekuta[0], 0);  // border 0 has no fraction
  EXPECT_EQ(t.Tekuta[1], 100);  // 21 * 14 cells over 20 * 13 is limited to 100
  EXPECT_EQ(t.Tekutalik[1], 100);
  // Node (5,5) is a corner of four cells and (6,5) of four more; two cells
  // share both: 2 * 0.5 + 4 * 0.25 = 2 cells at or above the solidus.
  EXPECT_DOUBLE_EQ(t.Tekuta[2], 2.0 / 260 * 100);
  EXPECT_DOUBLE_EQ(t.Tekutalik[2], 1.0 / 260 * 100);
}

TEST(IsoLines, UnbendingAndCageEndAgainstTheirWindows) {
  struct Case {
    double t, expectedError;
  } cases[] = {{950, 50}, {800, -50}, {870, 0}, {900, 123}, {850, 123}};
  for (const auto& c : cases) {
    TTemperatureFile t;
    t.VytvorPole(Mesh(3, 3, 50, 10));
    FillT(t, [&](int, int, int) { return c.t; });
    t.FiPozitionUnBending = 20;
    t.FiPozitionEndCage = 30;
    t.LimitSurfaceTemperatureEndCageMin = 850;
    t.LimitSurfaceTemperatureEndCageMax = 900;
    t.ErrorSurfaceTemperatureUnBending = 123;
    t.ErrorSurfaceTemperatureEndCage = 123;
    t.NajdiIzoCary(Inputs(t, 10));
    EXPECT_EQ(t.SurfaceTemperatureUnBending, c.t);
    EXPECT_EQ(t.ErrorSurfaceTemperatureUnBending, c.expectedError) << c.t;
    EXPECT_EQ(t.ErrorSurfaceTemperatureEndCage, c.expectedError) << c.t;
  }
  // The four points of each average.
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 3, 50, 10));
  t.FiPozitionUnBending = 20;
  t.FiPozitionEndCage = 30;
  t.Temperature3D(0, 0, 20) = 1000;
  t.Temperature3D(1, 0, 20) = 800;
  t.Temperature3D(0, 0, 19) = 900;
  t.Temperature3D(0, 0, 21) = 700;
  t.Temperature3D(1, 0, 30) = 400;
  t.Temperature3D(0, 1, 30) = 4000;  // below the surface: not part of the mean
  t.NajdiIzoCary(Inputs(t, 10));
  EXPECT_EQ(t.SurfaceTemperatureUnBending, 850);
  EXPECT_EQ(t.SurfaceTemperatureEndCage, 100);
}

TEST(IsoLines, Pyrometers) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(4, 5, 50, 10));
  FillT(t, [](int i, int j, int k) { return 1000.0 + 100 * i + 10 * j + k; });
  TIsolineInputs in = Inputs(t, 10);
  in.NumberPyrometers = 4;
  in.PyrometerPosition = {105, 300, 310, 2000, 300};
  in.PyrometerSide = {TOrderType::otSmall, TOrderType::otLarge, TOrderType::otRight, TOrderType::otSmall,
                      TOrderType::otSmall};
  for (int ix = 0; ix < 5; ++ix) {
    t.SetMeasurePyrometerTemperature(ix, 1500);
    t.SetCalculatePyrometerTemperature(ix, 7);
  }
  t.NajdiIzoCary(in);
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(0), 7);  // node 0: above the first slice
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(1), 1000 + 40 + 20);
  EXPECT_EQ(t.GetErrorPyrometerTemperature(1), 1500 - 1060);
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(2), 1000 + 300 + 20 + 21);
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(3), 7);  // beyond the modelled strand
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(4), 7);  // beyond the pyrometer count
}

TEST(IsoLines, CoolingCircuits) {
  LogScope log;
  TFieldLayout L = Mesh(4, 5, 60, 100);
  L.CasterLength = 5900;
  L.Rows[static_cast<int>(TSideType::SmallR)] = {{1100, 1, 1, 2}, {1500, 1, 1, 2}, {2500, 2, 1, 2}};
  L.Rows[static_cast<int>(TSideType::LargeR)] = {{1300, 2, 1, 0}};  // a row without nozzles
  L.NCircle = 3;
  TTemperatureFile t;
  t.VytvorPole(L);
  // SR zone 1 spans 1100 .. 2000 mm: nodes 10 .. 19 below the level of 100 mm.
  ASSERT_DOUBLE_EQ(t.COZmin_SR[0], 1100);
  ASSERT_DOUBLE_EQ(t.COZmax_SR[0], 2000);
  FillT(t, [](int, int j, int k) { return 1200.0 - 2 * k - j; });
  FillE(t, [](int, int, int k) { return 1e9 * (50 - 0.5 * k); });
  t.TemperatureEnd[2] = 55;
  TIsolineInputs in = Inputs(t, 100, 10, 5);
  in.NCircle = 3;
  t.NajdiIzoCary(in);

  EXPECT_EQ(t.TemperatureEnd[0], 1200 - 2 * 19);
  EXPECT_EQ(t.TemperatureFall[0], -18);
  EXPECT_DOUBLE_EQ(t.TemperatureGrad[0], -18 / 0.9);
  EXPECT_DOUBLE_EQ(t.TemperatureProfile[0], 18 * 18 / 0.81);
  // SR band: 3 width cells x 2 thickness cells of 10 x 5 mm over 900 mm.
  EXPECT_NEAR(t.HeatLost[0], 900 * 0.5e9 * 9 * 3 * 2 * 10 * 5 / 1e9, 1e-3);
  // Zone 3 has no nozzle at all: logged, its results stay.
  EXPECT_EQ(t.TemperatureEnd[2], 55);
  EXPECT_EQ(smtest::CountLogLines("[E474] Cooling circuit do not contain nozzle"), 1);
}

TEST(IsoLines, SliceHeatSegmentsAndMeans) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(4, 5, 60, 10));
  FillE(t, [](int, int, int k) { return 1e9 * (100 - k); });
  FillT(t, [](int i, int, int) { return i < 2 ? 1000.0 : 1200.0; });
  t.Hranice = {0, 10, 30, 110};  // the last border lies beyond the modelled 60 nodes
  TIsolineInputs in = Inputs(t, 10, 2, 3);
  in.NSegments = 2;
  t.NajdiIzoCary(in);

  const double slice = 2 * 3 * 10 * 4 * 5;  // dw dh dz nw nh
  EXPECT_DOUBLE_EQ(t.Erezy[7], slice * 93);
  EXPECT_DOUBLE_EQ(t.Qout[7], 2 * slice);
  EXPECT_EQ(t.Qout[59], 0);
  EXPECT_DOUBLE_EQ(t.QSegment[0], 11 * 2 * slice);
  EXPECT_DOUBLE_EQ(t.QSegment[1], 21 * 2 * slice);
  EXPECT_DOUBLE_EQ(t.QSegment[2], 29 * 2 * slice);  // 30 .. 58, the last slice removes nothing
  EXPECT_EQ(t.QSegment[3], 0);                      // next border 0 lies before it
  EXPECT_DOUBLE_EQ(t.Esuma[1], t.Erezy[10]);
  EXPECT_DOUBLE_EQ(t.Esuma[3], t.Erezy[59]);
  EXPECT_DOUBLE_EQ(t.Tprumerna[1], 1100);
  EXPECT_DOUBLE_EQ(t.STprumerna[1], 100);
}
