/*
 * These tests cover TCoolingZone. SetFlow and SetPressureWater record an operating point, set
 * ErrorStatus and log warnings, and per-nozzle values are recomputed once the loop is initialised.
 * Pressure jumps are detected from a three-point derivative. InitValue checks the configuration
 * once. Flow is derived from a cooling curve by interpolation, by a fitted quadratic and by the
 * dynamic rule (SetDSMBasic, then SetFlowDleDSM). The slice helpers are checked last. ZoneModel
 * builds the global object that the zones reach through their owner, and RuleModel adds heat, slab
 * and temperature field for the rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/UoInit.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoPolyFit.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

namespace {

using sm::TCoolingZone;

// A global object with the secondary cooling and one nozzle type
// (pressure law p = 0.01 Q^2, characteristic pressures 4, 2.5, 9).
struct ZoneModel {
  // Gives each model a fresh log for the CountLogLines checks.
  smtest::ProjectDir project;
  sm::TInitData init;
  sm::TSecondaryCooling* cooling = nullptr;
  sm::TNozzle* nozzle = nullptr;

  ZoneModel() {
    cooling = init.VoSecondaryCooling.Adopt(std::make_unique<sm::TSecondaryCooling>(&init));
    init.VoNozzles.Adopt(std::make_unique<sm::TNozzles>(&init));
    // This becomes nozzle type 1 for the loops. Type 2 does not exist in these tests.
    nozzle = init.VoNozzles->Add();
    nozzle->SetKoef_PF(0, 0.01);
    // LenChar 3 matches the three characteristic pressures set below.
    nozzle->LenChar = 3;
    nozzle->SetPressure(0, 4);
    nozzle->SetPressure(1, 2.5);
    nozzle->SetPressure(2, 9);
    // Zone indices 0..2 are used below. Index 2 appears as loop 3 in the log texts.
    cooling->InitLoop(3);
    // Library() is shared across tests, so its last result is cleared here and again on
    // destruction.
    sm::Library().LastResult = 0;
  }
  ~ZoneModel() {
    sm::Library().LogLevel = 0;
    sm::Library().LastResult = 0;
  }

  // Loop 3, ten nozzles of type `type`, initialised, with wide limits.
  TCoolingZone& Loop(int type = 1) {
    TCoolingZone& z = *cooling->GetZone(2);
    z.TypeNozzle1 = type;
    z.NuTypeNozzle1 = 10;
    z.NumberNozzles = 10;
    // InitValue runs before the limits are set, because it overwrites MinPressure and MaxPressure
    // from the nozzle type (see 987).
    z.InitValue();
    z.MinFlow = 0;
    z.MaxFlow = 1000;
    z.MinPressure = 0;
    z.MaxPressure = 100;
    z.Coef_PF_Zone = 0.01;
    return z;
  }
};

TEST(CoolingZone, ConstructorValues) {
  TCoolingZone z;
  EXPECT_EQ(z.GetFlow(), 0);
  EXPECT_EQ(z.Twater, 20);
  EXPECT_EQ(z.Speed, 1.0);
  EXPECT_EQ(z.NumberNozzles, 1);
  EXPECT_EQ(z.A, 1);
  EXPECT_EQ(z.Weight1, 0.6);
  EXPECT_EQ(z.Weight2, 0.1);
  EXPECT_EQ(z.Weight3, 0.3);
  EXPECT_EQ(z.vcastavg, 1.2);
  EXPECT_EQ(z.Tsuperavg, 30);
  EXPECT_EQ(z.Ttarget, 1000);
  // BetaDSM has 11 entries.
  EXPECT_EQ(z.BetaDSM.size(), 11u);
  EXPECT_FALSE(z.InitYes);
}

TEST(CoolingZone, NegativeFlowIsStoredAsZeroWithAWarning) {
  ZoneModel m;
  TCoolingZone& z = *m.cooling->GetZone(2);
  z.SetFlow(-5);
  EXPECT_EQ(z.GetFlow(), 0);
  EXPECT_EQ(z.ErrorStatus, 1);
  // The stored value of 0, not the requested -5, is logged, right-aligned in 11 characters with
  // three decimals.
  EXPECT_EQ(smtest::CountLogLines("[W68] Water flow in the cooling loop 3 is less than the minimum :      0.000"), 1);
}

// Without InitValue, SetPressureWater stores the pressure only: no per-nozzle values, no status
// and no log line containing "pressure".
TEST(CoolingZone, UninitialisedLoopOnlyStoresThePressure) {
  ZoneModel m;
  TCoolingZone& z = *m.cooling->GetZone(2);
  z.SetFlow(300);
  z.SetPressureWater(12);
  EXPECT_EQ(z.GetPressureWater(), 12);
  EXPECT_EQ(z.PressurePerNozzle, 0);
  EXPECT_EQ(z.FlowPerNozzle1, 0);
  EXPECT_EQ(z.ErrorStatus, 0);
  EXPECT_EQ(smtest::FindLogLine("pressure"), -1);
}

// One operating point per status; statuses 11 and 12 survive only where the
// per-nozzle check cannot run (no nozzle type), since its checks come later.
TEST(CoolingZone, OperatingPointStatuses) {
  struct Case {
    int status;
    int type;            // nozzle type of the loop (2 does not exist)
    double flow;
    double pressure;     // NAN: no pressure written
    double coefZone;
    double minFlow, maxFlow, minP, maxP;
    const char* log;     // a line that must be written ("" for none)
  };
  // NAN marks a case where SetPressureWater is not called, so only SetFlow sets the status.
  const double none = NAN;
  // For reference, flow 300 over 10 nozzles is 30 per nozzle, and 0.01 * 30^2 = 9. Case 0 writes
  // exactly 9 and gets status 0. The other cases move the pressure, the loop coefficient or the
  // limits away from that point.
  const std::vector<Case> cases = {
      {0, 1, 300, 9, 0.01, 0, 1000, 0, 100, ""},
      {1, 1, 50, none, 0.01, 100, 1000, 0, 100,
       "[W68] Water flow in the cooling loop 3 is less than the minimum :     50.000"},
      {2, 1, 1200, none, 0.01, 0, 1000, 0, 100,
       "[W69] Water flow in the cooling loop 3 is great than the maximum :   1200.000"},
      {3, 1, 300, 9, 0.01, 0, 1000, 10, 100,
       "[W71] Water pressure in the cooling loop 3 is less than the minimum :      9.000"},
      {4, 1, 300, 9, 0.01, 0, 1000, 0, 8,
       "[W72] Water pressure in the cooling loop 3 is great than the maximum :      9.000"},
      {5, 1, 300, 9.5, 0.01, 0, 1000, 0, 100, ""},
      {6, 1, 300, 8.2, 0.01, 0, 1000, 0, 100, ""},
      {7, 1, 300, 10, 0.0111, 0, 1000, 0, 100, ""},
      {8, 1, 300, 8.0, 0.0089, 0, 1000, 0, 100, ""},
      {9, 1, 300, 10, 0.01, 0, 1000, 0, 100, ""},
      {10, 1, 300, 9, 0.0115, 0, 1000, 0, 100, ""},
      {11, 2, 0.3, 5, 0.01, 0, 1000, 0, 100, "[W77] Water flow is zero"},
      {12, 2, 300, 0, 0.01, 0, 1000, 0, 100, "[W78] Water pressure of water is zero"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh model, so the log counts and the Library state belong to that case
    // alone.
    ZoneModel m;
    TCoolingZone& z = m.Loop(c.type);
    z.Coef_PF_Zone = c.coefZone;
    z.MinFlow = c.minFlow;
    z.MaxFlow = c.maxFlow;
    z.MinPressure = c.minP;
    z.MaxPressure = c.maxP;
    z.SetFlow(c.flow);
    if (!std::isnan(c.pressure)) {
      z.SetPressureWater(c.pressure);
      // LastResult mirrors ErrorStatus only after a pressure write.
      EXPECT_EQ(sm::Library().LastResult.load(), c.status) << "status " << c.status;
    }
    EXPECT_EQ(z.ErrorStatus, c.status) << "status " << c.status;
    if (*c.log) {
      EXPECT_EQ(smtest::CountLogLines(c.log), 1) << c.log;
    }
    // For the missing type 2, the per-nozzle step fails and logs E416.
    if (c.type == 2 && !std::isnan(c.pressure)) {
      EXPECT_EQ(smtest::CountLogLines("[E416] Exception of secondary cooling pressure one nozzle "), 1);
    }
  }
}

TEST(CoolingZone, RecalculationPerNozzle) {
  ZoneModel m;
  TCoolingZone& z = m.Loop();
  z.SetFlow(300);
  z.SetPressureWater(10);
  // 300 over 10 nozzles gives 30 per nozzle.
  EXPECT_DOUBLE_EQ(z.FlowPerNozzle1, 30);
  EXPECT_DOUBLE_EQ(z.PressurePerNozzle, 10);
  // A pressure of 10 gives 9, the highest characteristic pressure. The 4 at 945 stays 4.
  EXPECT_DOUBLE_EQ(z.PressurePerCharakteristic1, 9);
  EXPECT_DOUBLE_EQ(z.PressurePerCharakteristic, 9);
  EXPECT_DOUBLE_EQ(z.Coef_PF, 0.01);
  // The flow per characteristic comes from the actual pressure: sqrt(10 / 0.01) = sqrt(1000).
  EXPECT_DOUBLE_EQ(z.FlowPerCharakteristic1, std::sqrt(10 / 0.01));
  // The measured coefficient is the pressure over the per-nozzle flow squared: 10 / 30^2 = 10 /
  // 900.
  EXPECT_DOUBLE_EQ(z.Coef_PF_Exper, 10.0 / 900);

  // Without nozzles the loop's flow is the flow of one nozzle.
  z.NumberNozzles = 0;
  z.SetFlow(20);
  z.SetPressureWater(4);
  EXPECT_DOUBLE_EQ(z.FlowPerNozzle1, 20);
  EXPECT_DOUBLE_EQ(z.PressurePerCharakteristic1, 4);
}

TEST(CoolingZone, RapidPressureChangesAcrossRecalculations) {
  ZoneModel m;
  TCoolingZone& z = m.Loop();
  auto feed = [&](double p) {
    z.SetFlow(300);
    z.SetPressureWater(p);
  };
  feed(0);
  feed(0);
  feed(80);
  // The derivative is (3*p_new - 4*p_prev + p_before) / 4. With 80, 0, 0 this gives 240 / 4 = 60,
  // which sets status 13.
  EXPECT_DOUBLE_EQ(z.DerivatePressure, 60);
  EXPECT_EQ(z.ErrorStatus, 13);
  EXPECT_EQ(smtest::CountLogLines("[E93] Rapid increase in pressure"), 1);
  feed(80);
  // With 80, 80, 0 it gives -20, which does not count as a rapid change.
  EXPECT_DOUBLE_EQ(z.DerivatePressure, (3 * 80 - 4 * 80 + 0) / 4.0);
  EXPECT_NE(z.ErrorStatus, 13);
  feed(0);
  // With 0, 80, 80 it gives (0 - 320 + 80) / 4 = -60, which counts as a rapid decrease.
  EXPECT_DOUBLE_EQ(z.DerivatePressure, -60);
  EXPECT_EQ(z.ErrorStatus, 13);
  EXPECT_EQ(smtest::CountLogLines("[E94] Rapid decrease in pressure"), 1);
  // The flow is 300 every time, so its derivative is 0.
  EXPECT_DOUBLE_EQ(z.DerivateFlow, 0);
  EXPECT_EQ(z.BufferPressure[0], 80);
  EXPECT_EQ(z.BufferPressure[1], 0);
}

TEST(CoolingZone, InitValueChecksTheConfigurationOnce) {
  ZoneModel m;
  TCoolingZone& z = *m.cooling->GetZone(0);
  z.TypeNozzle1 = 1;
  z.NumberTypeNozzle = 2;
  z.NuTypeNozzle1 = 4;
  z.NuTypeNozzle2 = 3;
  z.NumberNozzles = 5;
  // LogLevel 1 lets the "Init value" message (M366) be written.
  sm::Library().LogLevel = 1;
  z.InitValue();
  EXPECT_TRUE(z.InitYes);
  // With two types, the count is recomputed as 4 + 3 = 7. The mismatch with the 5 set above is
  // logged as "7 - 5".
  EXPECT_EQ(z.NumberNozzles, 7);
  EXPECT_EQ(smtest::CountLogLines("[M366] Init value of 1 "), 1);
  EXPECT_EQ(smtest::CountLogLines("[E75] Error nozzle configuration 7 - 5"), 1);
  // The pressure range is taken from the lowest and highest characteristic pressures of type 1:
  // 2.5 and 9.
  EXPECT_EQ(z.MinPressure, 2.5);
  EXPECT_EQ(z.MaxPressure, 9);

  z.MinPressure = 1;
  // InitYes is already set, so the call changes nothing and MinPressure stays 1.
  z.InitValue();  // done already
  EXPECT_EQ(z.MinPressure, 1);

  // One nozzle type only: the second count is not added.
  TCoolingZone& y = *m.cooling->GetZone(1);
  y.TypeNozzle1 = 1;
  y.NuTypeNozzle1 = 4;
  y.NuTypeNozzle2 = 3;
  y.NumberNozzles = 4;
  y.InitValue();
  EXPECT_EQ(y.NumberNozzles, 4);
}

TEST(CoolingZone, InitValueWithoutItsNozzleType) {
  ZoneModel m;
  for (int type : {0, 5}) {
    TCoolingZone& z = *m.cooling->GetZone(type == 0 ? 0 : 1);
    z.TypeNozzle1 = type;
    z.InitValue();
    EXPECT_TRUE(z.InitYes);
    // Type 0 and the missing type 5 both leave the range at 10000 / 0.
    EXPECT_EQ(z.MinPressure, 10000);
    EXPECT_EQ(z.MaxPressure, 0);
  }
  EXPECT_GE(smtest::CountLogLines("[E414] Exception of init value for one nozzle "), 1);
  // LenChar 0: the range stays 10000 / 0 and every positive pressure is too high.
  m.nozzle->LenChar = 0;
  TCoolingZone& z = *m.cooling->GetZone(2);
  z.TypeNozzle1 = 1;
  z.InitValue();
  z.SetFlow(300);
  z.MaxFlow = 1000;
  // 9 lies below the minimum of 10000 that is left in place, so W71 is logged.
  z.SetPressureWater(9);
  EXPECT_EQ(
      smtest::CountLogLines("[W71] Water pressure in the cooling loop 3 is less than the minimum :      9.000"), 1);
}

// Curve (0.5, 100), (1.0, 200), (1.5, 260).
void ThreePointCurve(TCoolingZone& z) {
  // The curve points are speed/flow pairs. ChK_Min_O and ChK_Max_O bound the result.
  z.ChC_V = {0.5, 1.0, 1.5};
  z.ChC_Flow = {100, 200, 260};
  z.ChK_Min_O = 0;
  z.ChK_Max_O = 1000;
}

TEST(CoolingZone, FlowByTheCoolingCurve) {
  TCoolingZone z;
  ThreePointCurve(z);
  z.StoreFlow(555);
  // Below the first point, the first flow is used.
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(0.4), 100);
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(0.5), 100);
  // 0.75 lies halfway between 0.5 and 1.0, so the result is halfway between 100 and 200. In the
  // same way, 1.25 gives 200 + 0.5 * 60 = 230.
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(0.75), 150);
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(1.25), 230);
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(2.0), 555) << "above the curve the current flow stands";
  z.ChK_Max_O = 500;
  // ChK_Max_O caps the result, and ChK_Min_O raises it (1047).
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(2.0), 500);
  z.ChK_Min_O = 120;
  EXPECT_DOUBLE_EQ(z.SetFlowDleKrivky(0.4), 120);
  z.ChK_Min_O = 0;
  z.ChK_Max_O = 0;
  // With both bounds 0, every speed gives 0.
  for (double v : {0.4, 0.75, 2.0}) EXPECT_EQ(z.SetFlowDleKrivky(v), 0);
}

TEST(CoolingZone, FlowByAnElevenPointCurve) {
  TCoolingZone z;
  for (int i = 0; i < 11; ++i) {
    z.SetChC_V(i, 0.2 + 0.1 * i);
    z.SetChC_Flow(i, 50 + 20 * i);
  }
  z.ChK_Max_O = 1000;
  // 0.55 lies halfway between speeds 0.5 and 0.6 (flows 110 and 130), which gives 120.
  EXPECT_NEAR(z.SetFlowDleKrivky(0.55), 120, 1e-9);  // between points 3 and 4
  EXPECT_NEAR(z.SetFlowDleKrivky(1.15), 240, 1e-9);  // between points 9 and 10
  // Index 11 is outside the eleven points, so it reads as 0 and writes to it are dropped.
  EXPECT_EQ(z.GetChC_V(11), 0);
  z.SetChC_V(-1, 9);  // ignored
  z.SetChC_Flow(11, 9);
  EXPECT_EQ(z.GetChC_Flow(-1), 0);
}

TEST(CoolingZone, FittedCurve) {
  ZoneModel m;
  TCoolingZone& z = *m.cooling->GetZone(0);
  z.ChC_V = {0.5, 1.0, 1.5, 2.0};
  // The flows follow 2 + 3v + 0.5v^2 exactly, so the fit must recover A=2, B=3, C=0.5.
  for (size_t i = 0; i < 4; ++i) z.ChC_Flow[i] = 2 + 3 * z.ChC_V[i] + 0.5 * z.ChC_V[i] * z.ChC_V[i];
  z.ChK_Max_O = 1000;
  ASSERT_EQ(z.Aorig, 1);  // not yet fitted
  // The first call fits the coefficients. 1.2 then gives 2 + 3.6 + 0.72 = 6.32.
  EXPECT_NEAR(z.SetFlowDleABCorig(1.2), 2 + 3.6 + 0.72, 1e-9);
  EXPECT_NEAR(z.Aorig, 2, 1e-9);
  EXPECT_NEAR(z.Borig, 3, 1e-9);
  EXPECT_NEAR(z.Corig, 0.5, 1e-9);
  z.ChK_Min_O = 10;
  // ChK_Min_O of 10 raises 6.32 to 10.
  EXPECT_EQ(z.SetFlowDleABCorig(1.2), 10);

  // Three points leave no degree of freedom: the fit fails, coefficients 0.
  TCoolingZone& y = *m.cooling->GetZone(1);
  ThreePointCurve(y);
  y.SetPolynomOriginal();
  EXPECT_EQ(y.Aorig, 0);
  EXPECT_EQ(y.Borig, 0);
  EXPECT_EQ(y.Corig, 0);
  EXPECT_EQ(smtest::CountLogLines("[E429] Error calculation of A B C  Ortogonal polynom"), 1);
}

// A global object with heat, slab and temperature field for the dynamic rule.
struct RuleModel : ZoneModel {
  sm::THeat* heat;
  sm::TSlab* slab;
  sm::TTemperatureFile* field;
  RuleModel() {
    heat = init.VoHeat.Adopt(std::make_unique<sm::THeat>(&init));
    slab = init.VoSlab.Adopt(std::make_unique<sm::TSlab>(&init));
    field = init.VoTemperature.Adopt(std::make_unique<sm::TTemperatureFile>(&init));
    // Level, dz and nz define how loop positions become slice indices in SetDSMBasic.
    heat->Level = 100;
    slab->dz = 25;
    slab->nz = 11;
  }
};

TEST(CoolingZone, DynamicRulePreparation) {
  RuleModel m;
  TCoolingZone& z = *m.cooling->GetZone(1);
  z.ChC_V = {0.5, 1.0, 1.5, 2.0};
  for (size_t i = 0; i < 4; ++i) z.ChC_Flow[i] = 2 + 3 * z.ChC_V[i] + 0.5 * z.ChC_V[i] * z.ChC_V[i];
  z.Weight1 = 2;
  z.Weight2 = 1;
  z.Weight3 = 1;
  // Loop 2 has rows on the small- and large-radius faces; the small radius comes last.
  m.field->NuTrysek_LR[1] = 2;
  m.field->COZmin_LR[1] = 2100;
  m.field->COZmax_LR[1] = 4100;
  m.field->NuTrysek_SR[1] = 3;
  m.field->COZmin_SR[1] = 2000;
  m.field->COZmax_SR[1] = 4000;
  z.SetDSMBasic();
  // Weights 2, 1, 1 are divided by their sum of 4.
  EXPECT_DOUBLE_EQ(z.Weight1, 0.5);
  EXPECT_DOUBLE_EQ(z.Weight2, 0.25);
  EXPECT_DOUBLE_EQ(z.Weight3, 0.25);
  const double f0 = z.ChC_Flow[0];
  // D and E are the first curve flow times Weight2 and Weight3. A is the fitted 2 minus both.
  EXPECT_DOUBLE_EQ(z.D, f0 * 0.25);
  EXPECT_DOUBLE_EQ(z.E, f0 * 0.25);
  EXPECT_NEAR(z.A, 2 - z.D - z.E, 1e-9);
  EXPECT_NEAR(z.B, 3, 1e-9);
  EXPECT_NEAR(z.C, 0.5, 1e-9);
  // The slice bounds use the small-radius rows: (2000 - 100) / 25 and (4000 - 100) / 25, where 100
  // is the heat Level.
  EXPECT_EQ(z.iz1, 76);   // Trunc(1900 / 25)
  EXPECT_EQ(z.iz2, 156);  // Trunc(3900 / 25)

  // All weights zero stay zero; a loop without rows has no slices.
  TCoolingZone& y = *m.cooling->GetZone(2);
  y.Weight1 = y.Weight2 = y.Weight3 = 0;
  y.iz1 = 4;
  y.SetDSMBasic();
  EXPECT_EQ(y.Weight1, 0);
  EXPECT_EQ(y.D, 0);
  // The loop has no rows, so the preset iz1 of 4 is cleared.
  EXPECT_EQ(y.iz1, 0);
  EXPECT_EQ(y.iz2, 0);
}

TEST(CoolingZone, DynamicRuleAtItsReferencePointGivesTheCurve) {
  RuleModel m;
  TCoolingZone& z = *m.cooling->GetZone(0);
  z.ChC_V = {0.5, 1.0, 1.5, 2.0};
  for (size_t i = 0; i < 4; ++i) z.ChC_Flow[i] = 100 + 80 * z.ChC_V[i] + 10 * z.ChC_V[i] * z.ChC_V[i];
  z.ChK_Max_O = 1000;
  z.Weight1 = 0.6;
  z.Weight2 = 0.1;
  z.Weight3 = 0.3;
  z.Ttarget = 1000;
  z.Twater = 20;
  z.Tdefault = 30;
  z.Eorig = 1;
  const double flow = z.SetFlowDleDSM(1.25, 30, 1000);
  // Superheat 30 equals Tdefault and temperature 1000 equals Ttarget, so the result is the plain
  // curve value 100 + 100 + 15.625.
  EXPECT_NEAR(flow, 100 + 80 * 1.25 + 10 * 1.25 * 1.25, 1e-9);
  EXPECT_EQ(z.vcasteff, 1.25);
  EXPECT_EQ(z.Terror, 0);
  // 10 degC more superheat than the reference adds Dorig per degree.
  z.Dorig = 2;
  z.delta = 0;
  EXPECT_NEAR(z.SetFlowDleDSM(1.25, 40, 1000), flow + 20, 1e-9);
  // A hotter strand than the target raises the temperature part.
  EXPECT_NEAR(z.SetFlowDleDSM(1.25, 30, 1098), flow + z.E * (1098 - 20) / 980 - z.E, 1e-9);
  // Target equal to the water temperature cannot be weighted.
  z.Ttarget = 20;
  // Ttarget minus Twater is the divisor (980 above), so equal values throw.
  EXPECT_THROW(z.SetFlowDleDSM(1.25, 30, 1000), sm::CoolingMathError);
}

TEST(CoolingZone, DynamicRuleAveragesTheMaterialInsideTheLoop) {
  RuleModel m;
  sm::TKontiModel thread(&m.init);
  // Together with iz1..iz2 below, this places the loop at slices 1..4 behind cast length 2: 2-1,
  // 2-2, 2-3, 2-4, wrapped on a ring of 10 to 1, 0, 9, 8.
  thread.CastLengthIC = 2;
  m.init.VKontiModel = &thread;
  // Ring of 10 slices; the loop covers slices 1 .. 4 behind the cast length:
  // ring positions 1, 0, 9, 8.
  std::map<int, double> speed{{1, 1.0}, {0, 1.2}, {9, 0}, {8, 1.4}};
  std::map<int, double> super{{1, 20}, {0, 40}, {9, 30}, {8, -5}};
  std::vector<int> visited;
  // The stub serves history by ring index and fails outside 0..9. It records the order in which
  // speed slices are read.
  m.cooling->ChannelHistory = [&](sm::TInitData*, int channel, int index, double& out) {
    if (index < 0 || index >= 10) return false;
    if (channel == sm::ChannelSpeed) visited.push_back(index);
    auto& table = channel == sm::ChannelSpeed ? speed : super;
    auto it = table.find(index);
    out = it == table.end() ? 99 : it->second;
    return true;
  };
  TCoolingZone& z = *m.cooling->GetZone(0);
  z.A = 0;  // prepared already
  z.iz1 = 1;
  z.iz2 = 5;
  z.Beta = 0.5;
  z.delta = 0.5;
  z.Ttarget = 1000;
  z.Twater = 20;
  z.ChK_Max_O = 1000;
  z.SetFlowDleDSM(1.0, 26, 1000);
  EXPECT_EQ(visited, (std::vector<int>{1, 0, 9, 8}));
  // Only positive values are averaged. Speeds give (1.0 + 1.2 + 1.4) / 3 = 1.2, and superheats
  // give (20 + 40 + 30) / 3 = 30.
  EXPECT_DOUBLE_EQ(z.vcastavg, 1.2);
  EXPECT_DOUBLE_EQ(z.Tsuperavg, 30);
  // With both weights 0.5, the effective values mix actual and average: 0.5*1.0 + 0.5*1.2 = 1.1
  // and 0.5*26 + 0.5*30 = 28.
  EXPECT_DOUBLE_EQ(z.vcasteff, 1.1);
  EXPECT_DOUBLE_EQ(z.Tsupereff, 28);

  // No positive value in the loop: the actual values stand for the averages.
  for (auto& [k, v] : speed) v = 0;
  for (auto& [k, v] : super) v = -1;
  z.SetFlowDleDSM(0.9, 35, 1000);
  EXPECT_DOUBLE_EQ(z.vcastavg, 0.9);
  EXPECT_DOUBLE_EQ(z.Tsuperavg, 35);
  // The thread object is local, so the pointer is cleared before it goes out of scope.
  m.init.VKontiModel = nullptr;
}

TEST(CoolingZone, SliceHelpers) {
  sm::TLoopPlacement p;
  int a = -1, b = -1;
  // With no rows on any face, both slices are 0.
  sm::LoopSlices(p, 100, 25, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  p.NuTrysek[static_cast<size_t>(sm::TSideType::Side)] = 1;
  p.COZmin[static_cast<size_t>(sm::TSideType::Side)] = 600;
  p.COZmax[static_cast<size_t>(sm::TSideType::Side)] = 1110;
  sm::LoopSlices(p, 100, 25, a, b);
  // Level 100 and dz 25 give (600 - 100) / 25 = 20 and (1110 - 100) / 25 = 40.4, which is
  // truncated to 40.
  EXPECT_EQ(a, 20);
  EXPECT_EQ(b, 40);
  sm::LoopSlices(p, 100, 0, a, b);  // no mesh yet
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // RingIndex wraps into 0..size-1 in both directions. A size of 0 gives 0.
  EXPECT_EQ(sm::RingIndex(-1, 10), 9);
  EXPECT_EQ(sm::RingIndex(-23, 10), 7);
  EXPECT_EQ(sm::RingIndex(12, 10), 2);
  EXPECT_EQ(sm::RingIndex(3, 0), 0);
}

}  // namespace
