#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/UoInit.h"
#include "equipment/UoNozzles.h"
#include "platform/Workbook.h"
#include "support/TestSupport.h"

using namespace sm;

namespace {

// Trapezoidal integral of the impingement grid, in l/s for a flow of 1 l/min.
double GridIntegral(const TNozzle& n) {
  double s = 0;
  for (int i = 0; i + 1 < n.NX(); ++i)
    for (int k = 0; k + 1 < n.NZ(); ++k)
      s += (n.GetIZ(i, k) + n.GetIZ(i + 1, k) + n.GetIZ(i, k + 1) + n.GetIZ(i + 1, k + 1)) / 4.0 * (n.dX() / 1000) *
           (n.dZ() / 1000);
  return s;
}

// A nozzle with a small grid: 100 mm across, 60 mm along the strand.
void SmallGrid(TNozzle& n) {
  n.LimitX = 100;
  n.LimitZ1 = n.LimitZ2 = 30;
}

}  // namespace

TEST(Nozzle, CharacteristicFromCoefficients) {
  TNozzle n;
  n.MinPressure = 2;
  n.MaxPressure = 11;
  n.SetKoef_PF(0, 0.5);
  n.SetKoef_PFB(0, 10);
  // Column 1 has coefficients but no air pressure, column 2 has both.
  n.SetKoef_PF(1, 1);
  n.SetKoef_PFB(1, 3);
  n.SetPressureAir(2, 1.5);
  n.SetKoef_PF(2, 1);
  n.SetKoef_PFB(2, 2);
  n.SetKoef_AIR(2, 0.1);
  n.SetKoef_AIRB(2, 5);
  n.SetKoef_AIR(0, 0.1);
  n.SetKoef_AIRB(0, 5);
  n.InitCharacteristic();
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(n.GetPressure(i), 2 + i, 1e-12) << i;
    EXPECT_NEAR(n.GetFlow(i, 0), 10 * std::sqrt(2.0 + i), 1e-9) << i;
    EXPECT_EQ(n.GetFlow(i, 1), 0) << i;
    EXPECT_NEAR(n.GetFlow(i, 2), 2 * (2.0 + i), 1e-9) << i;
    EXPECT_EQ(n.GetFlowAir(i, 0), 0) << "column 0 air needs an air pressure";
    EXPECT_NEAR(n.GetFlowAir(i, 2), 5 * std::exp((2.0 + i) * 0.1), 1e-9) << i;
  }
  EXPECT_NEAR(n.GetFlow(2, 0), 20, 1e-12);  // 10 * 4^0.5

  // A negative pressure has no square root: the flow is 0, never NaN.
  n.MinPressure = -9;
  n.MaxPressure = 0;
  n.InitCharacteristic();
  EXPECT_EQ(n.GetFlow(0, 0), 0);
  EXPECT_EQ(n.GetFlow(9, 0), 0);
}

TEST(Nozzle, ConstructorCharacteristicAndIndexedAccessors) {
  TNozzle n;
  EXPECT_EQ(n.GetFlow(5, 0), 1000);
  EXPECT_EQ(n.GetPressure(3), 9.8);
  EXPECT_EQ(n.GetKoef_PF(0), 0.5);

  // Indices outside the tables read 0 and write nothing.
  for (int bad : {-1, 4, 100}) {
    n.SetPressureAir(bad, 7);
    n.SetKoef_PF(bad, 7);
    n.SetKoef_AIRB(bad, 7);
    EXPECT_EQ(n.GetPressureAir(bad), 0);
    EXPECT_EQ(n.GetKoef_PF(bad), 0);
    EXPECT_EQ(n.GetKoef_AIRB(bad), 0);
    EXPECT_EQ(n.GetFlow(0, bad), 0);
  }
  for (int bad : {-1, 10, 1000}) {
    n.SetPressure(bad, 7);
    n.SetFlow(bad, 0, 7);
    EXPECT_EQ(n.GetPressure(bad), 0);
    EXPECT_EQ(n.GetFlow(bad, 0), 0);
    EXPECT_EQ(n.GetFlowAir(bad, 0), 0);
  }

  // Experiments: written up to NumberExperiments, read below it; never past
  // the four slots.
  n.SetExperiment(0, 11);
  n.SetExperiment(1, 12);  // 1 > NumberExperiments (0): ignored
  EXPECT_EQ(n.GetExperiment(0), 0);
  n.NumberExperiments = 4;
  EXPECT_EQ(n.GetExperiment(0), 11);
  EXPECT_EQ(n.GetExperiment(1), 0);
  n.SetExperiment(3, 14);
  n.SetExperiment(4, 15);
  EXPECT_EQ(n.GetExperiment(3), 14);
  EXPECT_EQ(n.GetExperiment(4), 0);

  // Temperature table: T beyond the capacity is the owner's Tminimal; a
  // write far beyond it grows the table.
  TInitData owner;
  owner.Tminimal = 555;
  TNozzle m(&owner);
  EXPECT_EQ(m.GetT(10), 555);
  m.SetT(25, 1234);
  m.SetXT(25, 2.5);
  EXPECT_EQ(m.GetT(25), 1234);
  EXPECT_EQ(m.GetT(29), 0);
  EXPECT_EQ(m.GetT(30), 555);
  EXPECT_EQ(m.GetXT(25), 0) << "XT reads 0 beyond PocetTeplot";
  m.PocetTeplot = 26;
  EXPECT_EQ(m.GetXT(25), 2.5);
  m.PocetTeplot = 1000;  // more than the table holds
  EXPECT_EQ(m.GetXT(500), 0);
  m.SetT(-1, 1);
  EXPECT_EQ(m.GetT(-1), 555);
}

TEST(Nozzle, SprayWidthFollowsTheDistance) {
  TNozzle n;  // Width250 1240 at 250 mm, Width500 2150 at 500 mm
  SmallGrid(n);
  n.InitCalculation(10, 20);
  EXPECT_NEAR(n.Ang(), std::atan(2.48), 1e-12);
  EXPECT_NEAR(n.Ang_U(), std::atan(2.48) * 180 / M_PI, 1e-9);
  EXPECT_NEAR(n.B_h(), 1240, 1e-9);
  EXPECT_NEAR(n.W_h(), 500 * std::tan(10 * M_PI / 180), 1e-9);

  n.Distance = 500;
  n.InitCalculation(10, 20);
  EXPECT_NEAR(n.B_h(), 2150, 1e-9);
}

TEST(Nozzle, GridSizeCentreAndNormalisation) {
  TNozzle n;
  n.LimitX = 0.3;  // 0.3 / 0.1 is just below 3 in binary; the 0.001 keeps it 3
  n.LimitZ1 = n.LimitZ2 = 0.1;
  n.Angle_L = 60;
  n.Coef_S = 1e-6;
  n.InitCalculation(0.1, 0.1);
  EXPECT_EQ(n.NX(), 4);
  EXPECT_EQ(n.NZ(), 3);

  TNozzle m;
  SmallGrid(m);
  m.InitCalculation(10, 20);
  ASSERT_EQ(m.NX(), 11);
  ASSERT_EQ(m.NZ(), 4);  // z = -20, 0, 20, 40
  EXPECT_GT(m.Suma(), 0);
  EXPECT_NEAR(m.W(), 1 / m.Suma() / 60, 1e-12 * m.W());
  // One litre per minute spread over the grid.
  EXPECT_NEAR(GridIntegral(m), 1.0 / 60, 1e-12);
  // The peak sits on the nozzle axis (x index 5, z index 1).
  for (int i = 0; i < m.NX(); ++i)
    for (int k = 0; k < m.NZ(); ++k) EXPECT_LE(m.GetIZ(i, k), m.GetIZ(5, 1));
  EXPECT_EQ(m.GetIZ(4, 1), m.GetIZ(6, 1));
  // Downstream (z = +20) is wider than upstream (z = -20) with Coef_T 1.2.
  EXPECT_GT(m.GetIZ(5, 2), m.GetIZ(5, 0));

  m.Coef_T = 1;
  m.InitCalculation(10, 20);
  EXPECT_NEAR(m.GetIZ(5, 2), m.GetIZ(5, 0), 1e-15);
  EXPECT_NEAR(m.GetIZ(3, 2), m.GetIZ(3, 0), 1e-15);
}

TEST(Nozzle, NarrowFaceNozzleHasItsOwnSpreadAndDivisor) {
  TNozzle wide, narrow;
  SmallGrid(wide);
  SmallGrid(narrow);
  narrow.HeightYes = 1;
  wide.InitCalculation(10, 20);
  narrow.InitCalculation(10, 20);
  // The same local water flux cools a narrow face less (divisor 1.5 vs 1.2).
  EXPECT_NEAR(narrow.EvalueFlowIZ(5) / wide.EvalueFlowIZ(5), 1.2 / 1.5, 1e-12);
  // Its distribution is broader along the strand (variance w_h/10, not w_h/100).
  EXPECT_GT(narrow.GetIZ(5, 0) / narrow.GetIZ(5, 1), wide.GetIZ(5, 0) / wide.GetIZ(5, 1));
}

TEST(Nozzle, CoefficientValueAndFactors) {
  TNozzle n;  // FlowO 10, speed 1, water 15 °C, surface 800 °C
  // 0.87347 * 581 * 10^0.451 * 0.8875 / 1.2
  EXPECT_NEAR(n.EvalueFlowIZ(1), 1060.2596, 1e-3);

  EXPECT_NEAR(TNozzle::TemperatureFactor(750), 0.87443, 1e-5);
  EXPECT_NEAR(TNozzle::TemperatureFactor(1100) / TNozzle::TemperatureFactor(900), 1, 1e-6);
  EXPECT_NEAR(TNozzle::TemperatureFactor(600), 1e7 * std::pow(600, -2.455), 1e-5);

  struct Case {
    double speed;
    double grid;   // EvalueFlow, EvalueFlowIZ
    double point;  // GetAlfa
  };
  for (const Case& c : {Case{1, 1, 1}, Case{4, 0.5, 0.5}, Case{0.25, 1.5, 1.5}, Case{0.05, 1, 1.5}}) {
    EXPECT_NEAR(TNozzle::SpeedFactor(c.speed, true), c.grid, 1e-12) << c.speed;
    EXPECT_NEAR(TNozzle::SpeedFactor(c.speed, false), c.point, 1e-12) << c.speed;
  }

  const double base = n.EvalueFlowIZ(1);
  n.CastingSpeedO = 0.25;
  EXPECT_NEAR(n.EvalueFlowIZ(1) / base, 1.5, 1e-12);
  n.CastingSpeedO = 0.05;
  EXPECT_NEAR(n.EvalueFlowIZ(1) / base, 1, 1e-12);
  n.CastingSpeedO = 1;
  n.Corection = 2;
  EXPECT_NEAR(n.EvalueFlowIZ(1) / base, 2, 1e-12);
}

TEST(Nozzle, FailedArithmeticGivesZero) {
  TNozzle n;
  EXPECT_EQ(n.EvalueFlowIZ(0), 0);
  EXPECT_EQ(n.EvalueFlowIZ(-1), 0);  // negative flux
  n.TemperatureSurfaceO = NAN;
  EXPECT_EQ(n.EvalueFlowIZ(1), 0);
  // The factor itself has no result for a non-positive base or an overflow.
  EXPECT_TRUE(std::isnan(TNozzle::TemperatureFactor(-1000)));
  EXPECT_TRUE(std::isnan(TNozzle::TemperatureFactor(9000)));
}

TEST(Nozzle, SurfaceOutsideTheLawsRangeIsTakenAtItsEnd) {
  // Without an owner the range is 600 .. 1600 °C; with one, its Tminimal and
  // Tmaximal.
  TInitData init;
  init.Tminimal = 500;
  init.Tmaximal = 1500;
  TNozzle free, owned(&init);
  SmallGrid(free);
  free.InitCalculation(10, 20);
  auto at = [](TNozzle& n, double t) {
    n.TemperatureSurfaceO = t;
    return n.EvalueFlowIZ(1);
  };
  struct Case {
    double t, takenAs;  // without an owner
    double ownedAs;     // with Tminimal 500, Tmaximal 1500
  } cases[] = {
      {450, 600, 500},  {-1000, 600, 500}, {0, 600, 500},      {599.5, 600, 599.5},
      {700, 700, 700},  {1700, 1600, 1500}, {9000, 1600, 1500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(free, c.t), at(free, c.takenAs)) << c.t;
    EXPECT_EQ(at(owned, c.t), at(owned, c.ownedAs)) << c.t;
    EXPECT_GT(at(free, c.t), 0) << c.t;
  }
  // Below the range the coefficient stops rising: 600 °C cools 1.73 times
  // as hard as the plateau above 750 °C, 450 °C would have been 3.5 times.
  EXPECT_NEAR(at(free, 450) / at(free, 1000), TNozzle::TemperatureFactor(600) / TNozzle::TemperatureFactor(1000),
              1e-12);
  // The grid and the point evaluation take the same temperature.
  free.FlowO = 1;
  free.TemperatureSurfaceO = 300;
  free.EvalueFlow();
  const int ix = free.NX() / 2, iz = free.NZ() / 2;
  EXPECT_NEAR(free.GetHTC(ix, iz), free.EvalueFlowIZ(free.GetIZ(ix, iz)), 1e-9);
  free.TemperatureSurfaceO = 600;
  EXPECT_NEAR(free.GetHTC(ix, iz), free.EvalueFlowIZ(free.GetIZ(ix, iz)), 1e-9);
  EXPECT_EQ(free.GetAlfa(0, 0, 300), free.GetAlfa(0, 0, 600));
}

TEST(Nozzle, EvalueFlowAndGetAlfaOverTheGrid) {
  TNozzle n;
  SmallGrid(n);
  n.InitCalculation(10, 20);
  // After InitCalculation the grid holds the coefficients of 1 l/min.
  const double saved = n.FlowO;
  n.FlowO = 1;
  EXPECT_NEAR(n.GetHTC(5, 1), n.EvalueFlowIZ(n.GetIZ(5, 1)), 1e-9);
  n.FlowO = saved;

  n.FlowO = 12;
  n.Corection = 1.3;
  n.TemperatureSurfaceO = 950;
  n.EvalueFlow();
  for (int i = 0; i < n.NX(); ++i)
    for (int k = 0; k < n.NZ(); ++k) EXPECT_NEAR(n.GetHTC(i, k), n.EvalueFlowIZ(n.GetIZ(i, k)), 1e-9);
  EXPECT_EQ(n.GetHTC(-1, 0), 0);
  EXPECT_EQ(n.GetHTC(n.NX(), 0), 0);
  EXPECT_EQ(n.GetHTC(0, n.NZ()), 0);

  // GetAlfa: the centre point without the correction; the grid's last
  // column and row read 0.
  // Round(11/2 + 0) = 6 (5.5 to even), Round(4/2 + 0) = 2.
  EXPECT_NEAR(n.GetAlfa(0, 0, 950), n.GetHTC(6, 2) / 1.3, 1e-9);
  EXPECT_NEAR(n.GetAlfa(-10, 0, 950), n.GetHTC(4, 2) / 1.3, 1e-9);  // Round(4.5) = 4
  EXPECT_EQ(n.GetAlfa(40, 0, 950), 0);   // ixy = 10 = NX - 1
  EXPECT_GT(n.GetAlfa(30, 0, 950), 0);   // ixy = 9
  EXPECT_EQ(n.GetAlfa(0, 20, 950), 0);   // iz = 3 = NZ - 1
  EXPECT_EQ(n.GetAlfa(-70, 0, 950), 0);  // ixy < 0
  // GetAlfa caps the speed factor where the grid takes 1.
  const double atOne = n.GetAlfa(0, 0, 950);
  n.CastingSpeedO = 0.05;
  EXPECT_NEAR(n.GetAlfa(0, 0, 950) / atOne, 1.5, 1e-12);
  n.CastingSpeedO = 0;
  EXPECT_EQ(n.GetAlfa(0, 0, 950), 0);
}

// A nozzle type that has nothing to spread its water over gets an empty,
// consistent grid and an error line, never an infinite normalisation.
TEST(Nozzle, EmptySprayPatternGivesEmptyGrid) {
  smtest::ProjectDir project;
  struct Case {
    const char* name;
    std::function<void(TNozzle&)> set;
    double idx, idz;
  };
  const Case cases[] = {
      {"LimitX 0", [](TNozzle& n) { n.LimitX = 0; }, 10, 20},
      {"LimitZ 0", [](TNozzle& n) { n.LimitZ1 = n.LimitZ2 = 0; }, 10, 20},
      {"negative LimitX", [](TNozzle& n) { n.LimitX = -50; }, 10, 20},
      {"Coef_C 0", [](TNozzle& n) { n.Coef_C = 0; }, 10, 20},
      {"negative Coef_C", [](TNozzle& n) { n.Coef_C = -1; }, 10, 20},
      {"Angle_L 0", [](TNozzle& n) { n.Angle_L = 0; }, 10, 20},
      {"step 0", [](TNozzle&) {}, 0, 20},
      {"negative step", [](TNozzle&) {}, 10, -20},
      {"NaN step", [](TNozzle&) {}, NAN, 20},
      {"grid too large", [](TNozzle& n) { n.LimitX = 1e12; }, 10, 20},
      {"grid below one step", [](TNozzle& n) { n.LimitX = 5; }, 10, 20},
  };
  for (const Case& c : cases) {
    TNozzle n;
    n.ID = 7;
    SmallGrid(n);
    n.InitCalculation(10, 20);  // a valid grid first
    ASSERT_GT(n.NX(), 0);
    c.set(n);
    n.InitCalculation(c.idx, c.idz);
    EXPECT_EQ(n.NX(), 0) << c.name;
    EXPECT_EQ(n.NZ(), 0) << c.name;
    EXPECT_EQ(n.W(), 0) << c.name;
    EXPECT_EQ(n.Suma(), 0) << c.name;
    n.EvalueFlow();
    EXPECT_EQ(n.GetHTC(0, 0), 0) << c.name;
    EXPECT_EQ(n.GetIZ(0, 0), 0) << c.name;
    EXPECT_EQ(n.GetAlfa(0, 0, 900), 0) << c.name;
  }
  EXPECT_GE(smtest::FindLogLine("[E873] Nozzle type 7 has an empty spray pattern"), 0);
}

TEST(Nozzles, ListAddDeleteAndIndex) {
  TInitData owner;
  TNozzles list(&owner);
  EXPECT_EQ(list.NuNozzle(), 0);
  EXPECT_EQ(list.GetNozzle(0), nullptr);
  for (int i = 0; i < 25; ++i) list.Add()->ID = i + 1;
  EXPECT_EQ(list.NuNozzle(), 25);
  EXPECT_EQ(list.LenOfNozzle(), 30);
  EXPECT_EQ(list.GetNozzle(24)->ID, 25);
  EXPECT_EQ(list.GetNozzle(24)->Owner, &owner);
  for (int bad : {-1, 25, 1000}) EXPECT_EQ(list.GetNozzle(bad), nullptr) << bad;

  list.Delete(0);
  list.Delete(-1);
  list.Delete(24);  // past the end now
  EXPECT_EQ(list.NuNozzle(), 24);
  EXPECT_EQ(list.GetNozzle(0)->ID, 2);
  EXPECT_EQ(list.GetNozzle(23)->ID, 25);
  EXPECT_EQ(list.GetNozzle(24), nullptr);
  list.Clear();
  EXPECT_EQ(list.NuNozzle(), 0);
  EXPECT_EQ(list.Add()->ID, 0);
}

namespace {

void FillNozzle(TNozzle& n, int seed) {
  n.Nozzle = "660.726." + std::to_string(seed);
  n.FileNozzleName = "N" + std::to_string(seed) + ".dat";
  n.Angle_W = 80 + seed;
  n.Angle_L = 15.5 + seed;
  n.Width250 = 1100.25 + seed;
  n.Width500 = 2000.5 + seed;
  n.Coef_S = 0.004 + seed * 1e-4;
  n.Coef_C = 1.1 + seed;
  n.Coef_T = 1.3 + seed;
  n.Leidenfrost = 700 + seed;
  n.Corection = 0.9 + seed;
  n.LimitX = 300 + seed;
  n.LimitZ1 = n.LimitZ2 = 60 + seed;
  n.HeightYes = seed % 2;
  n.MinPressure = 1 + seed;
  n.MaxPressure = 10 + seed;
  n.MinFlow = 5 + seed;
  n.MaxFlow = 50 + seed;
  for (int j = 0; j < 4; ++j) {
    n.SetPressureAir(j, 0.5 * j + seed);
    n.SetKoef_PF(j, 0.4 + 0.01 * j + seed);
    n.SetKoef_PFB(j, 9 + j + seed);
    n.SetKoef_AIR(j, 0.02 * j + seed);
    n.SetKoef_AIRB(j, 3 + j + seed);
  }
  n.NumberExperiments = 1;
  n.SetExperiment(0, 40 + seed);
}

}  // namespace

TEST(Nozzles, SheetRoundTrip) {
  TNozzles out;
  FillNozzle(*out.Add(), 1);
  FillNozzle(*out.Add(), 2);
  out.GetNozzle(0)->ID = 17;  // the sheet carries the position, not the ID

  Workbook xls;
  xls.AddSheet("SM_NOZZLE");
  out.GetFromXLS(xls, 1);
  const Worksheet& ws = xls.Sheet(1);
  EXPECT_EQ(ws.AsString(0, 0), "NOZZLE_ID");
  EXPECT_EQ(ws.AsString(4, 0), "WITH250");
  EXPECT_EQ(ws.AsString(42, 0), "DATA");
  EXPECT_EQ(ws.FormatOf(0, 0), "F1");
  EXPECT_EQ(ws.FormatOf(0, 1), "");
  EXPECT_EQ(ws.AsInteger(0, 1), 1);
  EXPECT_EQ(ws.AsFloat(12, 1), 122);  // 2 * LimitZ1
  // The writer rebuilt the characteristic of each entry.
  EXPECT_NEAR(out.GetNozzle(0)->GetPressure(9), 11, 1e-12);

  TNozzles in;
  Workbook back = Workbook::OpenMemory(xls.SaveToMemory());
  in.SetFromXLS(back, 1);
  ASSERT_EQ(in.NuNozzle(), 2);
  for (int i = 0; i < 2; ++i) {
    const TNozzle& a = *out.GetNozzle(i);
    const TNozzle& b = *in.GetNozzle(i);
    EXPECT_EQ(b.ID, i + 1);
    EXPECT_EQ(b.Nozzle, a.Nozzle);
    EXPECT_EQ(b.FileNozzleName, a.FileNozzleName);
    EXPECT_EQ(b.Angle_W, a.Angle_W);
    EXPECT_EQ(b.Angle_L, a.Angle_L);
    EXPECT_EQ(b.Width250, a.Width250);
    EXPECT_EQ(b.Width500, a.Width500);
    EXPECT_EQ(b.Coef_S, a.Coef_S);
    EXPECT_EQ(b.Coef_C, a.Coef_C);
    EXPECT_EQ(b.Coef_T, a.Coef_T);
    EXPECT_EQ(b.Leidenfrost, a.Leidenfrost);
    EXPECT_EQ(b.Corection, a.Corection);
    EXPECT_EQ(b.LimitX, a.LimitX);
    EXPECT_EQ(b.LimitZ1, a.LimitZ1);
    EXPECT_EQ(b.LimitZ2, a.LimitZ2);
    EXPECT_EQ(b.HeightYes, a.HeightYes);
    EXPECT_EQ(b.MinPressure, a.MinPressure);
    EXPECT_EQ(b.MaxPressure, a.MaxPressure);
    EXPECT_EQ(b.MinFlow, a.MinFlow);
    EXPECT_EQ(b.MaxFlow, a.MaxFlow);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(b.GetPressureAir(j), a.GetPressureAir(j));
      EXPECT_EQ(b.GetKoef_PF(j), a.GetKoef_PF(j));
      EXPECT_EQ(b.GetKoef_PFB(j), a.GetKoef_PFB(j));
      EXPECT_EQ(b.GetKoef_AIR(j), a.GetKoef_AIR(j));
      EXPECT_EQ(b.GetKoef_AIRB(j), a.GetKoef_AIRB(j));
    }
    for (int p = 0; p < 10; ++p)
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(b.GetFlow(p, j), a.GetFlow(p, j));
        EXPECT_EQ(b.GetFlowAir(p, j), a.GetFlowAir(p, j));
      }
    // Not in the sheet: constructor values.
    EXPECT_EQ(b.Distance, 250);
    EXPECT_EQ(b.Vz250, 250);
    EXPECT_EQ(b.Vz500, 500);
    // The experiment count is not in the sheet, so a read-back nozzle shows none.
    EXPECT_EQ(ws.AsInteger(38, i + 1), 41 + i);
    EXPECT_EQ(b.NumberExperiments, 0);
  }

  // Reading does not clear the list.
  in.SetFromXLS(xls, 1);
  EXPECT_EQ(in.NuNozzle(), 4);
}

// Bad sheets: nothing crashes, nothing outside the list is written, and the
// rows that can be read are read.
TEST(Nozzles, SheetReaderBadInput) {
  smtest::ProjectDir project;
  auto sheetWith = [](const std::function<void(Worksheet&)>& fill) {
    Workbook xls;
    TNozzles src;
    FillNozzle(*src.Add(), 1);
    FillNozzle(*src.Add(), 2);
    FillNozzle(*src.Add(), 3);
    src.GetFromXLS(xls, 0);
    fill(xls.Sheet(0));
    return xls;
  };

  struct Case {
    const char* name;
    std::function<void(Worksheet&)> fill;
    int count;
  };
  const Case cases[] = {
      {"as written", [](Worksheet&) {}, 3},
      {"identifier 0 skipped", [](Worksheet& ws) { ws.SetInteger(0, 2, 0); }, 2},
      {"negative identifier skipped", [](Worksheet& ws) { ws.SetInteger(0, 3, -4); }, 2},
      {"text identifier: row number", [](Worksheet& ws) { ws.SetString(0, 2, "abc"); }, 3},
      {"text in number cells", [](Worksheet& ws) {
         ws.SetString(5, 2, "wide");
         ws.SetString(13, 2, "yes");
         ws.SetString(40, 2, "x");
       }, 3},
  };
  for (const Case& c : cases) {
    Workbook xls = sheetWith(c.fill);
    TNozzles list;
    list.SetFromXLS(xls, 0);
    EXPECT_EQ(list.NuNozzle(), c.count) << c.name;
  }

  {
    Workbook xls = sheetWith([](Worksheet& ws) {
      ws.SetString(5, 2, "wide");
      ws.SetString(0, 3, "abc");
    });
    TNozzles list;
    list.SetFromXLS(xls, 0);
    ASSERT_EQ(list.NuNozzle(), 3);
    // The bad cell keeps the value of a new nozzle; the rest of its row is read.
    EXPECT_EQ(list.GetNozzle(1)->Width500, 2150);
    EXPECT_EQ(list.GetNozzle(1)->Width250, 1102.25);
    EXPECT_EQ(list.GetNozzle(2)->ID, 3);
    EXPECT_GE(smtest::FindLogLine("[E121] XLS Nozzles error, row 2"), 0);
  }

  // A sheet with headings only, an empty sheet and a missing sheet.
  Workbook headingsOnly;
  TNozzles none;
  none.GetFromXLS(headingsOnly, 0);
  TNozzles list;
  list.SetFromXLS(headingsOnly, 0);
  EXPECT_EQ(list.NuNozzle(), 0);
  Workbook empty;
  list.SetFromXLS(empty, 0);
  EXPECT_EQ(list.NuNozzle(), 0);
  list.SetFromXLS(empty, 5);
  EXPECT_EQ(list.NuNozzle(), 0);
  EXPECT_GE(smtest::FindLogLine("[E121] XLS Nozzles error, no sheet 5"), 0);
}
