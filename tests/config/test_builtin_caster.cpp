// The built-in caster: identity, counts and names, the consistency of its
// equipment lists, and the physics its water and mould data give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "ConfigFixture.h"
#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "config/BuiltinTables.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "field/UoTempField.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

using namespace sm;

namespace {

// The three faces that the per-face loops below walk, in the same order as the fixture helpers
// use.
constexpr TSideType kFaces[] = {TSideType::SmallR, TSideType::LargeR, TSideType::Side};

// Every test starts from a fresh model with the built-in caster loaded into it.
class BuiltinCaster : public ::testing::Test {
 protected:
  void SetUp() override {
    init = smtest::MakeModel();
    LoadBuiltinCaster(*init);
  }
  // pd is declared before init, so it is built first and destroyed last; the model never outlives
  // the project directory its log is in.
  smtest::ProjectDir pd;
  std::unique_ptr<TInitData> init;
};

// Checks the fixed identity and list sizes of the built-in caster, and that loading it logged no
// error.
TEST_F(BuiltinCaster, IdentityCountsAndNames) {
  ToSteel& steel = *init->VoSteel;
  EXPECT_EQ(steel.FSTEEL_NUMBER, "1012");
  EXPECT_EQ(steel.FID_Steel, 1012);
  TCaster& caster = *init->VoCaster;
  EXPECT_EQ(caster.Name, "Kelmora");
  EXPECT_EQ(caster.CasterType, TCasterType::ctSlab);
  EXPECT_EQ(caster.NuStrand, 1);
  EXPECT_EQ(caster.NumberOfCircuts, 17);
  EXPECT_EQ(init->VoSecondaryCooling->NCircle(), 17);
  const TSegments& seg = *caster.VSegments;
  ASSERT_EQ(seg.NSegments(), 14);
  EXPECT_EQ(seg.GetNameSegment(0), "Mold");
  // Slot 0 holds the mould and slots 1..13 hold "Seg.0" to "Seg.12", so a segment's name number is
  // its slot minus one.
  for (int i = 1; i < 14; ++i) EXPECT_EQ(seg.GetNameSegment(i), "Seg." + std::to_string(i - 1));
  EXPECT_EQ(init->VoSlab->Width, 1500);
  EXPECT_EQ(init->VoNozzles->NuNozzle(), 45);
  EXPECT_EQ(init->VoNozzleLayout->GetNuRow(TSideType::SmallR), 78);
  EXPECT_EQ(init->VoNozzleLayout->GetNuRow(TSideType::LargeR), 78);
  EXPECT_EQ(init->VoNozzleLayout->GetNuRow(TSideType::Side), 3);
  EXPECT_EQ(init->VoRollers->GetNuRow(TSideType::SmallR), 78);
  EXPECT_EQ(init->VoRollers->GetNuRow(TSideType::LargeR), 78);
  EXPECT_EQ(init->VoRollers->GetNuRow(TSideType::Side), 3);
  EXPECT_EQ(caster.NumberPyrometers(), 1);
  // Geometry: arc 9118.87 + 900 + 3193.11 + 5600 + 2755.
  EXPECT_EQ(caster.GetLength(), 21566);
  // The partial sums 9118.87+900+3193.11 = 13211.98 and +5600 = 18811.98 are expected as 13211 and
  // 18811, and the full 21566.98 as 21566, so these getters drop the fraction.
  EXPECT_EQ(caster.GetEndRadius(), 13211);
  EXPECT_EQ(caster.GetEndCage(), 18811);
  EXPECT_EQ(init->VoSlab->Length, 21566);
  // The slab step is the caster length over 999, 21566/999 ≈ 21.59.
  EXPECT_DOUBLE_EQ(init->VoSlab->dz, 21566.0 / 999);
  EXPECT_EQ(smtest::ErrorLines(), std::vector<std::string>{});
}

// A second load must replace the lists rather than append to them: the counts stay at 45, 78, 3
// and 17.
TEST_F(BuiltinCaster, LoadingAgainGivesTheSameLists) {
  LoadBuiltinCaster(*init);
  EXPECT_EQ(init->VoNozzles->NuNozzle(), 45);
  EXPECT_EQ(init->VoNozzleLayout->GetNuRow(TSideType::SmallR), 78);
  EXPECT_EQ(init->VoRollers->GetNuRow(TSideType::Side), 3);
  EXPECT_EQ(init->VoSecondaryCooling->NCircle(), 17);
  auto other = smtest::MakeModel();
  LoadBuiltinCaster(*other);
  // Both models come from the built-in data, so readBack=false makes the mould thickness compare
  // with the model's own.
  smtest::ExpectSameWorkbookContent(*other, *init, {.readBack = false});
}

// Segments must tile the strand: slot 0 runs from 0 to the mould height, each later slot starts
// where the one before ends, and the last ends at the caster length.
TEST_F(BuiltinCaster, SegmentsCoverTheMachineWithoutGaps) {
  TCaster& caster = *init->VoCaster;
  const TSegments& seg = *caster.VSegments;
  EXPECT_EQ(seg.GetStartSegment(0), 0);
  EXPECT_EQ(seg.GetEndSegment(0), caster.MoldHeight);
  for (int i = 0; i < seg.NSegments(); ++i) {
    EXPECT_LT(seg.GetStartSegment(i), seg.GetEndSegment(i)) << "segment " << i;
    if (i > 0) {
      EXPECT_EQ(seg.GetStartSegment(i), seg.GetEndSegment(i - 1)) << "segment " << i;
    }
    // Both width limits of every segment are checked: the start width is above 195 and the end
    // width is not larger than the start width.
    EXPECT_GT(seg.GetSirkaSegStart(i), 195) << "segment " << i;
    EXPECT_LE(seg.GetSirkaSegEnd(i), seg.GetSirkaSegStart(i)) << "segment " << i;
  }
  EXPECT_EQ(seg.GetEndSegment(seg.NSegments() - 1), caster.GetLength());
}

TEST_F(BuiltinCaster, RowsAndRollersAscendAlongTheStrand) {
  TCaster& caster = *init->VoCaster;
  const TSegments& seg = *caster.VSegments;
  // Maps a position to the segment number a row stores: the slot index minus one. So a row in the
  // mould (slot 0) gives -1, one in Seg.0 gives 0, and a position outside every slot, including
  // exactly the caster length, gives -2.
  auto segmentOf = [&](double z) {
    for (int i = 0; i < seg.NSegments(); ++i)
      if (z >= seg.GetStartSegment(i) && z < seg.GetEndSegment(i)) return i - 1;
    return -2;
  };
  std::set<int> zonesSeen;
  for (TSideType side : kFaces) {
    SCOPED_TRACE("face " + std::to_string(static_cast<int>(side)));
    const TNozzleLayout& layout = *init->VoNozzleLayout;
    // Starting at the mould height makes the first row or roller lie strictly below the mould.
    double lastZ = caster.MoldHeight;
    int lastZone = 1;
    for (int i = 0; i < layout.GetNuRow(side); ++i) {
      const TRowNozzle& r = *layout.GetNozzle(i, side);
      EXPECT_GT(r.Z, lastZ) << "row " << i;
      EXPECT_GE(r.Zone, lastZone) << "row " << i;
      // Zones start at 1 and rise by 0 or 1 from row to row, so along a face the loops appear in
      // order without a gap.
      EXPECT_LE(r.Zone, lastZone + 1) << "row " << i;  // no loop is skipped
      EXPECT_GE(r.IDNozzle, 1) << "row " << i;
      EXPECT_LE(r.IDNozzle, init->VoNozzles->NuNozzle()) << "row " << i;
      EXPECT_GE(r.NumberNozzle, 1) << "row " << i;
      EXPECT_EQ(r.Segment, segmentOf(r.Z)) << "row " << i;
      EXPECT_EQ(r.Nozzle, init->VoNozzles->GetNozzle(r.IDNozzle - 1)->Nozzle) << "row " << i;
      // Only the types used on the Side face have HeightYes set, and every type used on a broad
      // face has it cleared.
      EXPECT_EQ(init->VoNozzles->GetNozzle(r.IDNozzle - 1)->HeightYes, side == TSideType::Side ? 1 : 0);
      zonesSeen.insert(r.Zone);
      lastZ = r.Z;
      lastZone = r.Zone;
    }
    EXPECT_LT(lastZ, caster.GetEndCage());

    const TRollers& rollers = *init->VoRollers;
    lastZ = caster.MoldHeight;
    for (int i = 0; i < rollers.GetNuRow(side); ++i) {
      const TRoller& r = *rollers.GeTRoller(i, side);
      EXPECT_GT(r.Z, lastZ) << "roller " << i;
      EXPECT_EQ(r.Number, i + 1);
      EXPECT_EQ(r.Segment, segmentOf(r.Z)) << "roller " << i;
      EXPECT_GT(r.Diameter, 100);
      lastZ = r.Z;
    }
    EXPECT_LT(lastZ, caster.GetEndCage());
  }
  // Broad faces: one spray row in the gap in front of every roller.
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR})
    for (int i = 0; i < 78; ++i) {
      const double z = init->VoNozzleLayout->GetNozzle(i, side)->Z;
      EXPECT_LT(z, init->VoRollers->GeTRoller(i, side)->Z) << "row " << i;
      if (i > 0) {
        EXPECT_GT(z, init->VoRollers->GeTRoller(i - 1, side)->Z) << "row " << i;
      }
    }
  // Across all faces the zones seen are exactly 1..17, so every loop has at least one row.
  EXPECT_EQ(zonesSeen.size(), 17u);
  EXPECT_EQ(*zonesSeen.begin(), 1);
  EXPECT_EQ(*zonesSeen.rbegin(), 17);
}

// Recounts the nozzles of each loop from the layout and checks the counts the cooling loops store,
// before and after the field is built.
TEST_F(BuiltinCaster, NozzleCountsOfEveryLoopAgreeWithTheLayout) {
  std::map<int, int> nozzles;
  std::map<std::pair<int, int>, std::set<int>> typesPerFace;
  for (TSideType side : kFaces)
    for (int i = 0; i < init->VoNozzleLayout->GetNuRow(side); ++i) {
      const TRowNozzle& r = *init->VoNozzleLayout->GetNozzle(i, side);
      // Each Side row adds twice its NumberNozzle; broad-face rows add theirs once. E.g. a Side
      // row with 3 nozzles adds 6 to its loop.
      nozzles[r.Zone] += r.NumberNozzle * (side == TSideType::Side ? 2 : 1);
      typesPerFace[{r.Zone, static_cast<int>(side)}].insert(r.IDNozzle);
    }
  const TSecondaryCooling& sc = *init->VoSecondaryCooling;
  for (int i = 0; i < sc.NCircle(); ++i) EXPECT_EQ(sc.GetZone(i)->NumberNozzles, nozzles[i + 1]) << "loop " << i + 1;
  // A loop may use at most two nozzle types on any one face.
  for (const auto& [key, types] : typesPerFace) EXPECT_LE(types.size(), 2u) << "loop " << key.first;

  // The calculation's own inventory: building the field and the boundary
  // profiles reports no nozzle configuration error (E74, E75), no empty
  // spray pattern and no invalid row.
  init->VoTemperature->VytvorPole();
  // After the field is built, each loop must be initialised, keep the recounted nozzle count and
  // have a first nozzle type of at least 1.
  for (int i = 0; i < sc.NCircle(); ++i) {
    EXPECT_TRUE(sc.GetZone(i)->InitYes) << "loop " << i + 1;
    EXPECT_EQ(sc.GetZone(i)->NumberNozzles, nozzles[i + 1]) << "loop " << i + 1;
    EXPECT_GE(sc.GetZone(i)->TypeNozzle1, 1) << "loop " << i + 1;
  }
  TBoundaryCondition& bc = *init->VoBoundaryCondition;
  // LoadOOstrik runs before the type checks because NX and NZ, which must exceed 2 in both
  // directions, are checked after it.
  bc.LoadOOstrik();
  for (int t = 0; t < init->VoNozzles->NuNozzle(); ++t) {
    EXPECT_GT(init->VoNozzles->GetNozzle(t)->NX(), 2) << "type " << t + 1;
    EXPECT_GT(init->VoNozzles->GetNozzle(t)->NZ(), 2) << "type " << t + 1;
  }
  bc.Execute();
  EXPECT_EQ(smtest::ErrorLines(), std::vector<std::string>{});
  // Three faces of heat-transfer values, each value finite and non-negative; the first bad value
  // stops the test.
  for (int f = 0; f < 3; ++f)
    for (double v : bc.Alfa[f].Values()) ASSERT_TRUE(std::isfinite(v) && v >= 0);
}

// Litres of water per kilogram of steel the curves give at a casting speed.
double LitresPerKg(TSecondaryCooling& sc, double speed, std::vector<double>* perLoop = nullptr) {
  // At speed 1.0 the product is 7400·1.5·0.205 = 2275.5 kg per minute, and it scales linearly with
  // speed; each loop's curve flow is divided by it.
  const double kgPerMin = 7400.0 * 1.5 * 0.205 * speed;
  double total = 0;
  for (int i = 0; i < sc.NCircle(); ++i) {
    const double flow = sc.GetZone(i)->SetFlowDleKrivky(speed);
    if (perLoop) perLoop->push_back(flow / kgPerMin);
    total += flow / kgPerMin;
  }
  return total;
}

TEST_F(BuiltinCaster, CurvesSprayAboutOneLitrePerKilogram) {
  TSecondaryCooling& sc = *init->VoSecondaryCooling;
  std::vector<double> perLoop;
  const double total = LitresPerKg(sc, 1.0, &perLoop);
  EXPECT_GE(total, 0.5);
  EXPECT_LE(total, 1.5);
  double upper = 0;
  for (int i = 0; i < 6; ++i) upper += perLoop[static_cast<size_t>(i)];
  // The first six loops together must take more than half of the total per kilogram.
  EXPECT_GT(upper, total / 2) << "most of the water goes to the upper loops";
  // Faster casting takes more water, within the same bounds per kilogram.
  EXPECT_GT(LitresPerKg(sc, 1.6, nullptr) * 1.6, total);

  for (int i = 0; i < sc.NCircle(); ++i) {
    SCOPED_TRACE("loop " + std::to_string(i + 1));
    TCoolingZone& z = *sc.GetZone(i);
    int points = 0;
    while (points < CurvePoints && z.GetChC_V(points) > 0) ++points;
    // The used points are counted up to the first speed that is not positive; each loop has at
    // least 5, and every slot after them holds speed 0.
    EXPECT_GE(points, 5);
    for (int k = points; k < CurvePoints; ++k) EXPECT_EQ(z.GetChC_V(k), 0);
    for (int k = 1; k < points; ++k) {
      EXPECT_GT(z.GetChC_V(k), z.GetChC_V(k - 1));
      EXPECT_GT(z.GetChC_Flow(k), z.GetChC_Flow(k - 1));
    }
    // The operating point is the curve's flow at 1.0 m/min, inside the limits.
    EXPECT_NEAR(z.GetFlow(), z.SetFlowDleKrivky(1.0), 0.051);
    // The operating flow lies within 0.051 of the curve's flow at 1.0 m/min and inside the loop's
    // min/max flow.
    EXPECT_GE(z.GetFlow(), z.MinFlow);
    EXPECT_LE(z.GetFlow(), z.MaxFlow);
    for (int k = 0; k < points; ++k) {
      EXPECT_GE(z.GetChC_Flow(k), z.ChK_Min_O);
      EXPECT_LE(z.GetChC_Flow(k), z.ChK_Max_O);
    }
    EXPECT_EQ(z.No_CoolingCurve, 1);
  }
  double sum = 0;
  for (int i = 0; i < sc.NCircle(); ++i) sum += sc.GetZone(i)->GetFlow();
  EXPECT_DOUBLE_EQ(sc.FlowTotal(), sum);
}

// For every nozzle type, checks its pressure and flow range and its derived characteristic. Then,
// for every loop, checks that the loop's flow per nozzle at 1.0 m/min fits the range of its first
// nozzle type.
TEST_F(BuiltinCaster, NozzlesDeliverAFewToTensOfLitresInTheirPressureRange) {
  const TNozzles& list = *init->VoNozzles;
  std::set<std::string> names;
  for (int t = 0; t < list.NuNozzle(); ++t) {
    const TNozzle& n = *list.GetNozzle(t);
    SCOPED_TRACE(n.Nozzle);
    names.insert(n.Nozzle);
    EXPECT_EQ(n.ID, t + 1);
    EXPECT_GE(n.MinPressure, 1.5);
    EXPECT_LE(n.MaxPressure, 15);
    EXPECT_NEAR(n.GetPressure(0), n.MinPressure, 1e-9);
    // The characteristic has 10 points (LenChar 10): point 0 is at the minimum pressure and point
    // 9 at the maximum.
    EXPECT_NEAR(n.GetPressure(9), n.MaxPressure, 1e-9);
    EXPECT_GE(n.GetFlow(0, 0), 0.5);
    EXPECT_LE(n.GetFlow(9, 0), 60);
    EXPECT_NEAR(n.GetFlow(0, 0), n.MinFlow, 0.01);
    EXPECT_NEAR(n.GetFlow(9, 0), n.MaxFlow, 0.01);
    EXPECT_GT(n.Width250, 200);
    EXPECT_GT(n.Width500, n.Width250);
    EXPECT_EQ(n.LenChar, 10);
  }
  EXPECT_EQ(names.size(), 45u);
  // The name set has 45 entries, so every type name is distinct; these six names must each be
  // among them.
  for (const char* name : {"660.726.16", "660.766.16", "600.280.16.01", "600.280.16.00", "1PM.134.P3.01.4,0.90",
                           "1PM.134.P3.16.1,5.120"})
    EXPECT_EQ(names.count(name), 1u) << name;

  // Every loop runs its nozzles inside their pressure range at 1.0 m/min.
  TSecondaryCooling& sc = *init->VoSecondaryCooling;
  init->VoTemperature->VytvorPole();
  for (int i = 0; i < sc.NCircle(); ++i) {
    const TCoolingZone& z = *sc.GetZone(i);
    const TNozzle& n = *list.GetNozzle(z.TypeNozzle1 - 1);
    // The loop's flow is spread evenly over its nozzles, e.g. 40 over 8 nozzles gives 5 per
    // nozzle.
    const double perNozzle = z.GetFlow() / z.NumberNozzles;
    EXPECT_GE(perNozzle, n.MinFlow) << "loop " << i + 1;
    EXPECT_LE(perNozzle, n.MaxFlow) << "loop " << i + 1;
    // Inverts flow = PFB·p^PF from column 0 to get the pressure for that flow, p =
    // (flow/PFB)^(1/PF).
    const double pressure = std::pow(perNozzle / n.GetKoef_PFB(0), 1 / n.GetKoef_PF(0));
    // The allowed gap grows with pressure: 0.01 plus 0.5%, e.g. 0.03 at 4.
    EXPECT_NEAR(z.GetPressureWater(), pressure, 0.01 + 0.005 * pressure) << "loop " << i + 1;
  }
}

TEST_F(BuiltinCaster, MouldTakesAboutTwoMegawattsPerSquareMetre) {
  TMould& m = *init->VoMould;
  m.CalculationHeatFlow();
  // The total face heat is divided by twice the sum of the two stored areas.
  const double area = 2 * (m.FAreaSR + m.FAreaPr);
  // The mean must lie between 1.5e6 and 2.5e6, and each of the four face values between 1.2e6 and
  // 2.8e6.
  const double mean = (m.QSR + m.QLR + m.QLEFT + m.QRIGHT) / area;
  EXPECT_GT(mean, 1.5e6);
  EXPECT_LT(mean, 2.5e6);
  for (double q : {m.mQSR, m.mQLR, m.mQLEFT, m.mQRIGHT}) {
    EXPECT_GT(q, 1.2e6);
    EXPECT_LT(q, 2.8e6);
  }
  // After the calculation, the working flow and water temperature equal the defaults that were
  // loaded.
  EXPECT_EQ(m.FdefFlow_SR, m.FlowSR);
  EXPECT_EQ(m.FdefTW_Output_RIGHT, m.TwOutputRIGHT);
  EXPECT_EQ(m.NBreakPS_SR, 7);
  EXPECT_EQ(m.NBreakPS_LV, 1);
  EXPECT_EQ(m.GetBreakPSZLowSR(6), 480);
  EXPECT_EQ(init->VoCaster->NUMBERTHERMOCOUPLEBPS, 32);
  // Oscillation with a negative strip time of about a tenth of a second.
  const double tstrip = m.GetTstrip();
  EXPECT_GT(tstrip, 0.08);
  EXPECT_LT(tstrip, 0.15);
}

TEST_F(BuiltinCaster, SteelAndHeatCastThirtyKelvinAboveTheLiquidus) {
  ToSteel& steel = *init->VoSteel;
  // Every element of the steel must be ready; a failure names the element's symbol.
  for (int e = 0; e < NElements; ++e) EXPECT_TRUE(steel.Ready(static_cast<TElement>(e))) << ElementSymbol(static_cast<TElement>(e));
  EXPECT_EQ(steel.FNTemperatures, 383);
  EXPECT_EQ(steel.FQuality, TQuality::CarbonSteel);
  EXPECT_NEAR(steel.FN, 0.006, 1e-12);
  // The superheat must lie between 25 and 35 for the built-in steel and heat.
  const double superheat = init->VoHeat->GetSuperHeat();
  EXPECT_GT(superheat, 25);
  EXPECT_LT(superheat, 35);
  EXPECT_EQ(init->VoHeat->CastSpeed, 1.0);
  EXPECT_EQ(init->VoHeat->Level, init->VoMould->Level_DEF);
  EXPECT_EQ(init->VoHeat->OperationMode, 3);
  EXPECT_EQ(init->VoCaster->GetSidePyrometers(0), TOrderType::otSmall);
  // The single pyrometer sits on the otSmall side, between the end of the radius and the end of
  // the cage.
  EXPECT_GT(init->VoCaster->GetPozitionPyrometers(0), init->VoCaster->GetEndRadius());
  EXPECT_LT(init->VoCaster->GetPozitionPyrometers(0), init->VoCaster->GetEndCage());
}

TEST(BuiltinCasterLog, MessagesAtLogLevelOne) {
  smtest::ProjectDir pd;
  auto init = smtest::MakeModel();
  // exchange hands back the old level, which is restored right after the load so that later tests
  // log at their usual level.
  const int old = Library().LogLevel.exchange(1);
  LoadBuiltinCaster(*init);
  Library().LogLevel = old;
  // At level 1 the load writes each of these messages exactly once.
  EXPECT_EQ(smtest::CountLogLines("[M61] Set secondary cooling of zone 17"), 1);
  EXPECT_EQ(smtest::CountLogLines("[M4] Set position of pyrometers (SmCasterPyrometers) 17500"), 1);
  EXPECT_EQ(smtest::ErrorLines(), std::vector<std::string>{});
}

TEST(BuiltinCasterLog, MissingObjectEndsTheLoadWithE512) {
  smtest::ProjectDir pd;
  auto init = smtest::MakeModel();
  // With the rollers object released before the load, the load stops at E512.
  init->VoRollers.Release();
  LoadBuiltinCaster(*init);
  EXPECT_GE(smtest::FindLogLine("[E512] Chyba při čtení dat z databáze"), 0);
  // What came before the rollers is loaded, what comes after is not.
  EXPECT_EQ(init->VoNozzles->NuNozzle(), 45);
  // The nozzle layout is loaded after the rollers, so it keeps 0 rows, while the nozzle types
  // loaded before keep 45.
  EXPECT_EQ(init->VoNozzleLayout->GetNuRow(TSideType::SmallR), 0);
}

}  // namespace
