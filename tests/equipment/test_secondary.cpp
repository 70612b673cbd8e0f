/*
 * Checks TSecondaryCooling, the holder of numbered cooling loops (TCoolingZone): its defaults and
 * setter limits, building, deleting and counting loops, per-loop parameters read from the heat's
 * Parameters and the field's segment temperatures, the flows set by CalculationCooling, and
 * reading and writing loop and curve sheets of a workbook. Each test builds its own Model, whose
 * TInitData adopts the cooling object, so no loop state passes between tests. LastResult and
 * LogLevel belong to the library as a whole, so Model resets them. Log expectations go through
 * smtest::CountLogLines, FindLogLine and LogLines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/Workbook.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

namespace {

using sm::TCoolingZone;
using sm::TSecondaryCooling;

// Members are built in declaration order and destroyed in reverse, so the project directory exists
// before init and outlives it. init owns the cooling object through Adopt, and cooling is a
// non-owning pointer that is valid while the Model lives.
struct Model {
  smtest::ProjectDir project;
  sm::TInitData init;
  TSecondaryCooling* cooling = nullptr;
  Model() {
    cooling = init.VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(&init));
    // LastResult is cleared here and in the destructor so that a code left by one test, such as
    // 425 from an out-of-range speed, is not seen by the next.
    sm::Library().LastResult = 0;
  }
  ~Model() {
    // ParameterLines raises LogLevel to 1, and this reset keeps later tests at level 0.
    sm::Library().LogLevel = 0;
    sm::Library().LastResult = 0;
  }
};

// A default-constructed object that belongs to no TInitData starts with no loops, so GetZone(0)
// returns null, and every entry of FBPID holds the same controller settings.
TEST(SecondaryCooling, ConstructorValuesAndControllers) {
  TSecondaryCooling sc;
  EXPECT_EQ(sc.IDClass, 800700);
  EXPECT_EQ(sc.NCircle(), 0);
  EXPECT_TRUE(sc.RadiaceYes);
  EXPECT_EQ(sc.RadiaceEmisivita, 0.8);
  EXPECT_EQ(sc.RadiaceTokoli, 30);
  EXPECT_EQ(sc.RadiaceTpovrch, 1000);
  EXPECT_EQ(sc.GetZone(0), nullptr);
  for (const auto& pid : sc.FBPID) {
    EXPECT_EQ(pid.PIDType(), 0);
    EXPECT_DOUBLE_EQ(pid.kp(), 200);
    EXPECT_DOUBLE_EQ(pid.ki(), 10);
    EXPECT_DOUBLE_EQ(pid.kd(), 40000);
    EXPECT_EQ(pid.lowclamp(), 1);
    EXPECT_EQ(pid.highclamp(), 1000);
    EXPECT_EQ(pid.rateclamp(), -1);
    EXPECT_EQ(pid.lastPIDValue(), 2);
    EXPECT_EQ(pid.setpoint(), 1000);
  }
}

TEST(SecondaryCooling, SettingChecks) {
  struct Case {
    const char* name;
    std::function<void(TSecondaryCooling&)> set;
    std::function<double(const TSecondaryCooling&)> get;
    double stored;
    int status;       // -1: unchanged
    const char* log;  // "" for none
  };
  // Each factory binds a value into a setter call, so the table can hold one callable per case.
  auto twater = [](double x) { return [x](TSecondaryCooling& s) { s.SetTwater(x); }; };
  auto tambient = [](double x) { return [x](TSecondaryCooling& s) { s.SetTambient(x); }; };
  auto pwater = [](double x) { return [x](TSecondaryCooling& s) { s.Setpwater(x); }; };
  auto getTw = [](const TSecondaryCooling& s) { return s.Twater(); };
  auto getTa = [](const TSecondaryCooling& s) { return s.Tambient(); };
  auto getPw = [](const TSecondaryCooling& s) { return s.pwater(); };
  // A value outside its range is not always replaced: water at 2 or 90 is stored as given while
  // status 3 or 4 is still set, -3 reads back 0 and 120 reads back 25. Pressure above the limit
  // reads back 1000 and pressure at or below 0 reads back 0. Out-of-range active loop, loop count
  // and total flow read back 0 and log nothing.
  const std::vector<Case> cases = {
      {"water -3", twater(-3), getTw, 0, 3, "[E83] Temperature of water below 4 °C"},
      {"water 2", twater(2), getTw, 2, 3, "[E83] Temperature of water below 4 °C"},
      {"water 120", twater(120), getTw, 25, 4, "[E84] Temperature of water great 80 °C"},
      {"water 90", twater(90), getTw, 90, 4, "[E84] Temperature of water great 80 °C"},
      {"water 35", twater(35), getTw, 35, -1, ""},
      {"ambient -1", tambient(-1), getTa, -1, 1, "[E81] Temperature of ambient below zero"},
      {"ambient 95", tambient(95), getTa, 95, 2, "[E82] Temperature of ambient great 90 °C"},
      {"ambient 25", tambient(25), getTa, 25, -1, ""},
      {"pressure 1500", pwater(1500), getPw, 1000, 6, "[E86] Pressure of water is great"},
      {"pressure 0", pwater(0), getPw, 0, 5, "[E85] Pressure of water is low"},
      {"pressure -2", pwater(-2), getPw, 0, 5, "[E85] Pressure of water is low"},
      {"pressure 8", pwater(8), getPw, 8, -1, ""},
      {"active loop -1", [](TSecondaryCooling& s) { s.SetActiveCircle(-1); },
       [](const TSecondaryCooling& s) { return double(s.ActiveCircle()); }, 0, -1, ""},
      {"loop count -2", [](TSecondaryCooling& s) { s.SetNCircle(-2); },
       [](const TSecondaryCooling& s) { return double(s.NCircle()); }, 0, -1, ""},
      {"total flow -1", [](TSecondaryCooling& s) { s.SetFlowTotal(-1); },
       [](const TSecondaryCooling& s) { return s.FlowTotal(); }, 0, -1, ""},
  };
  for (const Case& c : cases) {
    Model m;
    // ErrorStatus starts at -1, so a case that expects -1 shows the setter did not write it at
    // all, not that it wrote 0.
    m.cooling->ErrorStatus = -1;
    c.set(*m.cooling);
    EXPECT_EQ(c.get(*m.cooling), c.stored) << c.name;
    EXPECT_EQ(m.cooling->ErrorStatus, c.status) << c.name;
    // An empty expected text means the setter must leave the log empty; otherwise exactly one
    // matching line must appear.
    if (*c.log) {
      EXPECT_EQ(smtest::CountLogLines(c.log), 1) << c.name;
    } else {
      EXPECT_TRUE(smtest::LogLines().empty()) << c.name;
    }
  }
}

// InitLoop replaces the loops it held: the name set on loop 2 before InitLoop(3) is gone
// afterwards, and loop i gets IDClass and IDzone i+1 together with the default values listed
// below.
TEST(SecondaryCooling, InitLoopBuildsNumberedLoops) {
  Model m;
  m.cooling->InitLoop(4);
  m.cooling->GetZone(1)->Name = "old";
  m.cooling->InitLoop(3);
  ASSERT_EQ(m.cooling->NCircle(), 3);
  // LenOfCircle does not follow the loop count: 3 loops read 10, 20 loops read 20.
  EXPECT_EQ(m.cooling->LenOfCircle(), 10);
  EXPECT_EQ(m.cooling->GetZone(3), nullptr);
  for (int i = 0; i < 3; ++i) {
    const TCoolingZone& z = *m.cooling->GetZone(i);
    EXPECT_EQ(z.IDClass, i + 1);
    EXPECT_EQ(z.IDzone, i + 1);
    EXPECT_EQ(z.Owner, &m.init);
    EXPECT_EQ(z.Name, "");
    EXPECT_EQ(z.Speed, 0);
    EXPECT_EQ(z.NumberNozzles, 0);
    EXPECT_EQ(z.Twater, 20);
    EXPECT_EQ(z.Tambient, 20);
    EXPECT_EQ(z.Ttarget, 1200);
    EXPECT_EQ(z.Aorig, 1);
    EXPECT_EQ(z.A, 1);
    EXPECT_EQ(z.Weight1, 1);
    EXPECT_EQ(z.Weight2, 0);
    EXPECT_EQ(z.delta, 1);
    EXPECT_EQ(z.vcastavg, 0);
    EXPECT_EQ(z.Tsuperavg, 0);
    EXPECT_EQ(z.Coef_PF_Zone, 1);
    EXPECT_FALSE(z.InitYes);
  }
  EXPECT_TRUE(smtest::LogLines().empty()) << "building the loops reports nothing";

  // At most 20 loops.
  m.cooling->InitLoop(25);
  // The request for 25 logs one E82 line naming 25 before the count is capped; a negative request
  // afterwards leaves zero loops.
  EXPECT_EQ(m.cooling->NCircle(), 20);
  EXPECT_EQ(m.cooling->LenOfCircle(), 20);
  EXPECT_EQ(smtest::CountLogLines("[E82] Error of number loop 25th loop"), 1);
  m.cooling->InitLoop(-1);
  EXPECT_EQ(m.cooling->NCircle(), 0);
}

// Delete(i) removes loop i and moves the later loops down without renumbering them: after index 0
// of three is deleted, indexes 0 and 1 keep IDzone 2 and 3. Indexes outside 0..NCircle-1, such as
// 7 and -1, change nothing.
TEST(SecondaryCooling, DeleteMovesTheFollowingLoopsDown) {
  Model m;
  m.cooling->InitLoop(3);
  m.cooling->Delete(0);
  ASSERT_EQ(m.cooling->NCircle(), 2);
  EXPECT_EQ(m.cooling->GetZone(0)->IDzone, 2);
  EXPECT_EQ(m.cooling->GetZone(1)->IDzone, 3);
  m.cooling->Delete(7);
  m.cooling->Delete(-1);
  EXPECT_EQ(m.cooling->NCircle(), 2);
  m.cooling->Clear();
  EXPECT_EQ(m.cooling->NCircle(), 0);
  EXPECT_EQ(m.cooling->GetZone(0), nullptr);
  // A loop count set above the loops held addresses nothing.
  m.cooling->SetNCircle(5);
  // With the count at 5 and no loops held, these three passes only have to return; nothing is
  // checked afterwards.
  m.cooling->EvaluePocetTrysek();
  m.cooling->InitParametersLoop();
  m.cooling->WriteParametersLoop();
}

// EvaluePocetTrysek counts the layout positions whose Zone equals the loop's one-based number.
// Small- and large-radius rows count once and a side row counts twice: zone 2 has 3 small, 2 large
// and 1 side row, giving 3+2+2=7, and zone 1 has 1 small and 1 side row, giving 3.
TEST(SecondaryCooling, NozzleRowsPerLoop) {
  Model m;
  auto* layout = m.init.VoNozzleLayout.Adopt(std::make_unique<sm::TNozzleLayout>(&m.init));
  layout->InitData(4, 3, 2);
  using S = sm::TSideType;
  for (int r = 0; r < 3; ++r) layout->GetNozzle(r, S::SmallR)->Zone = 2;
  layout->GetNozzle(3, S::SmallR)->Zone = 1;
  layout->GetNozzle(0, S::LargeR)->Zone = 2;
  layout->GetNozzle(1, S::LargeR)->Zone = 2;
  layout->GetNozzle(2, S::LargeR)->Zone = 3;
  layout->GetNozzle(0, S::Side)->Zone = 2;
  layout->GetNozzle(1, S::Side)->Zone = 1;
  m.cooling->InitLoop(3);
  m.cooling->EvaluePocetTrysek();
  EXPECT_EQ(m.cooling->GetZone(0)->NumberNozzles, 1 + 2);
  EXPECT_EQ(m.cooling->GetZone(1)->NumberNozzles, 3 + 2 + 2);
  EXPECT_EQ(m.cooling->GetZone(2)->NumberNozzles, 1);
}

// Parameters[i] is 100+i and LimitSurfaceTemperatureSegment[i] is 1000-10i, so each value copied
// into a loop shows the index it came from.
struct ParameterModel : Model {
  sm::THeat* heat;
  sm::TTemperatureFile* field;
  ParameterModel() {
    heat = init.VoHeat.Adopt(std::make_unique<sm::THeat>(&init));
    field = init.VoTemperature.Adopt(std::make_unique<sm::TTemperatureFile>(&init));
    for (size_t i = 0; i < 20; ++i) heat->Parameters[i] = 100 + static_cast<double>(i);
    for (size_t i = 0; i < 20; ++i) field->LimitSurfaceTemperatureSegment[i] = 1000 - 10 * static_cast<double>(i);
  }
};

// With 13 loops each loop has its own Coef_PF_Zone and its own Parameters indexes for Dorig and
// Eorig, while the weights, Beta and delta come from indexes 0, 1, 2, 3 and 8 for every loop and
// Ttarget comes from segment i. Loop 1 gets Dorig = Parameters[4] = 104 and Eorig = Parameters[11]
// = 111. Loops 10 to 13 reuse the coefficients of loops 6 to 9 and alternate the Eorig indexes 18
// and 19.
TEST(SecondaryCooling, ParametersOfThirteenLoops) {
  ParameterModel m;
  m.cooling->InitLoop(13);
  m.cooling->InitParametersLoop();
  const double coef[13] = {13.85, 17.62, 24.35, 2.85, 1, 11.3, 1, 10, 10.27, 11.3, 1, 10, 10.27};
  const int dorig[13] = {4, 4, 4, 5, 5, 6, 6, 7, 7, 7, 7, 7, 7};
  const int eorig[13] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 18, 19, 18, 19};
  for (int i = 0; i < 13; ++i) {
    const TCoolingZone& z = *m.cooling->GetZone(i);
    EXPECT_EQ(z.Coef_PF_Zone, coef[i]) << "loop " << i + 1;
    EXPECT_EQ(z.Dorig, 100 + dorig[i]) << "loop " << i + 1;
    EXPECT_EQ(z.Eorig, 100 + eorig[i]) << "loop " << i + 1;
    EXPECT_EQ(z.Weight1, 100);
    EXPECT_EQ(z.Weight2, 101);
    EXPECT_EQ(z.Weight3, 102);
    EXPECT_EQ(z.Beta, 103);
    EXPECT_EQ(z.delta, 108);
    EXPECT_EQ(z.Ttarget, 1000 - 10 * i);
  }
  // At level 0 InitParametersLoop writes no M499 lines; ParameterLines shows them at level 1.
  EXPECT_TRUE(smtest::LogLines().empty()) << "no parameter lines at log level 0";
}

// For loop counts other than 13, 5 and 8 loops all get the common values (coefficient 1, Dorig
// 104, Eorig 111). With 9, 10, 12 and 20 loops the first nine loops get their own coefficient and
// Dorig, and any loop beyond the ninth gets the common values.
TEST(SecondaryCooling, ParametersOfOtherLoopCounts) {
  struct Case {
    int loops;
    int specific;  // loops with their own entries
  };
  const double coef[9] = {13.85, 17.62, 24.35, 2.85, 1, 11.3, 1, 10, 10.27};
  for (const Case c : {Case{5, 0}, Case{8, 0}, Case{9, 9}, Case{10, 9}, Case{12, 9}, Case{20, 9}}) {
    ParameterModel m;
    m.cooling->InitLoop(c.loops);
    m.cooling->InitParametersLoop();
    for (int i = 0; i < c.loops; ++i) {
      const TCoolingZone& z = *m.cooling->GetZone(i);
      if (i < c.specific) {
        EXPECT_EQ(z.Coef_PF_Zone, coef[i]) << c.loops << " loop " << i + 1;
        // The Dorig index steps 4, 4, 4, 5, 5, 6, 6, 7, 7 over the first nine loops, as in the
        // 13-loop table.
        EXPECT_EQ(z.Dorig, 100 + (i < 3 ? 4 : i < 5 ? 5 : i < 7 ? 6 : 7)) << c.loops << " loop " << i + 1;
      } else {
        EXPECT_EQ(z.Coef_PF_Zone, 1) << c.loops << " loop " << i + 1;
        EXPECT_EQ(z.Dorig, 104) << c.loops << " loop " << i + 1;
        EXPECT_EQ(z.Eorig, 111) << c.loops << " loop " << i + 1;
      }
    }
  }
}

// At log level 1 InitParametersLoop writes one M499 line per loop with the fields Ar, Br, Cr, A,
// B, C, w1, w2, w3, b, Dr, td, de, Er and Tt run together. Numbers are printed without trailing
// zeros: 1/3 prints as 0.333333333333333 and 1e-5 as 1E-5.
TEST(SecondaryCooling, ParameterLines) {
  ParameterModel m;
  for (size_t i = 0; i < 20; ++i) m.heat->Parameters[i] = 1;
  m.heat->Parameters[0] = 0.6;
  m.heat->Parameters[1] = 0.1;
  m.heat->Parameters[2] = 0.3;
  m.heat->Parameters[3] = 0.5;
  m.heat->Parameters[8] = 0.5;
  m.heat->Parameters[11] = 1e-5;
  m.cooling->InitLoop(2);
  // Only loop 2's Borig changes, so its line differs from loop 1's only in Br and in Tt, which
  // falls by 10 per loop index (1000, then 990).
  m.cooling->GetZone(1)->Borig = 1.0 / 3;
  sm::Library().LogLevel = 1;
  m.cooling->InitParametersLoop();
  EXPECT_EQ(smtest::CountLogLines("[M499] Parameters 0 Ar:1Br:0Cr:0A:1B:0C:0w1:0.6w2:0.1w3:0.3b:0.5Dr:1td:30de:0.5"
                                  "Er:1E-5Tt:1000"),
            1);
  EXPECT_EQ(smtest::CountLogLines("[M499] Parameters 1 Ar:1Br:0.333333333333333Cr:0A:1B:0C:0w1:0.6w2:0.1w3:0.3b:0.5"
                                  "Dr:1td:30de:0.5Er:1E-5Tt:990"),
            1);
  sm::Library().LogLevel = 0;
  // WriteParametersLoop writes its lines even at level 0 and uses the current Ttarget: after loop
  // 1's target is set to 950, the line with Tt:950 is the second-to-last log line.
  m.cooling->GetZone(0)->Ttarget = 950;
  m.cooling->WriteParametersLoop();
  EXPECT_EQ(smtest::FindLogLine("Tt:950"), static_cast<int>(smtest::LogLines().size()) - 2);
}

// Heat, slab, steel and field for the recommended flows; two loops with the
// quadratic curve 100 + 80 v + 10 v^2.
struct FlowModel : Model {
  sm::THeat* heat;
  sm::TSlab* slab;
  sm::TTemperatureFile* field;
  // The steel is adopted before TCast is set because TCast reads the liquidus through
  // init.VoSteel. Each loop's curve points lie on Curve at speeds 0.5 to 2.0, and the loop's
  // actual flow is 150.
  FlowModel() {
    heat = init.VoHeat.Adopt(std::make_unique<sm::THeat>(&init));
    slab = init.VoSlab.Adopt(std::make_unique<sm::TSlab>(&init));
    field = init.VoTemperature.Adopt(std::make_unique<sm::TTemperatureFile>(&init));
    init.VoSteel.Adopt(std::make_unique<sm::ToSteel>(&init));
    heat->Level = 100;
    heat->CastSpeed = 1.0;
    heat->TCast = init.VoSteel->GetTlikvidus() + 30;
    slab->dz = 25;
    slab->nz = 1001;
    slab->Width = 1500;
    slab->Height = 200;
    cooling->InitLoop(2);
    for (int i = 0; i < 2; ++i) {
      TCoolingZone& z = *cooling->GetZone(i);
      z.ChC_V = {0.5, 1.0, 1.5, 2.0};
      // At v = 1.0 the point is 100+80+10 = 190, the SetPointFlow expected at casting speed 1.0.
      for (size_t k = 0; k < 4; ++k) z.ChC_Flow[k] = 100 + 80 * z.ChC_V[k] + 10 * z.ChC_V[k] * z.ChC_V[k];
      z.ChK_Max_O = 1000;
      z.Ttarget = 1000;
      z.SetFlow(150);
    }
  }
  // Same quadratic as the stored curve points; the tests use it as the expected set point.
  static double Curve(double v) { return 100 + 80 * v + 10 * v * v; }
};

// Speeds of 2.5 and 0.005 make CalculationCooling stop with result 425 and a single E425 line, and
// both set points of loop 1 keep the marker value 7.
TEST(SecondaryCooling, CastingSpeedOutOfRangeChangesNothing) {
  for (double speed : {2.5, 0.005}) {
    FlowModel m;
    m.heat->CastSpeed = speed;
    m.cooling->GetZone(0)->SetPointFlow = 7;
    m.cooling->GetZone(0)->SetPointFlowDSM = 7;
    m.cooling->CalculationCooling();
    EXPECT_EQ(sm::Library().LastResult.load(), 425);
    EXPECT_EQ(smtest::CountLogLines(
                  "[E425] Casting speed is low or bigger. Calculation of secondary cooling flow do not work"),
              1);
    EXPECT_EQ(m.cooling->GetZone(0)->SetPointFlow, 7);
    EXPECT_EQ(m.cooling->GetZone(0)->SetPointFlowDSM, 7);
  }
}

// The mass divisor is the density at 900 times width 1500 times height 200 times casting speed
// 1.0, over 1e6. Flowperkg divides the actual flow 150 by it, and the two per-kilogram set points
// divide their own set points by it.
TEST(SecondaryCooling, RecommendedFlowsAndFlowsPerKilogram) {
  FlowModel m;
  m.cooling->CalculationCooling();
  const double density = m.init.VoSteel->Get_Density(900);
  const double mass = density * 1500 * 200 * 1.0 / 1e6;
  for (int i = 0; i < 2; ++i) {
    const TCoolingZone& z = *m.cooling->GetZone(i);
    // SetPointFlow follows the stored curve at the casting speed: Curve(1.0) = 190.
    EXPECT_NEAR(z.SetPointFlow, FlowModel::Curve(1.0), 1e-9);
    // No rows on the strand: the rule runs at the casting speed, at the target temperature 0.
    EXPECT_GT(z.SetPointFlowDSM, 0);
    EXPECT_DOUBLE_EQ(z.Flowperkg, 150 / mass);
    EXPECT_DOUBLE_EQ(z.SetPointFlowperkg, z.SetPointFlow / mass);
    EXPECT_DOUBLE_EQ(z.SetPointFlowDSMperkg, z.SetPointFlowDSM / mass);
  }
  // No slab width: no mass rate, the per-kilogram values stay.
  m.slab->Width = 0;
  m.cooling->GetZone(0)->SetFlow(300);
  m.cooling->CalculationCooling();
  // Flowperkg still equals 150/mass and does not reflect the new flow of 300, so with zero width
  // it is not computed again and only E426 is logged.
  EXPECT_DOUBLE_EQ(m.cooling->GetZone(0)->Flowperkg, 150 / mass);
  EXPECT_EQ(smtest::CountLogLines("[E426] Error calculation of flow per kilogram steel"), 1);
}

// Each loop's position comes from the field's first small-radius range, COZmin_SR and COZmax_SR.
// With the dummy bar active at length 3000 and cast length 500, the loop whose range is deeper
// (loop 1) gets no rule flow, while loop 2 does.
TEST(SecondaryCooling, DummyBarHeadAboveALoopStopsItsRule) {
  FlowModel m;
  // Loop 1 starts 5000 mm below the meniscus, loop 2 at 1000 mm.
  m.field->NuTrysek_SR[0] = 2;
  m.field->COZmin_SR[0] = 5100;
  m.field->COZmax_SR[0] = 6100;
  m.field->NuTrysek_SR[1] = 2;
  m.field->COZmin_SR[1] = 1100;
  m.field->COZmax_SR[1] = 2100;
  m.field->TemperatureEnd[1] = 1000;
  sm::TKontiModel thread(&m.init);
  thread.DBYes = true;
  thread.DBLength = 3000;
  thread.CastLengthIC = 500;
  m.init.VKontiModel = &thread;
  // The history stub always returns true, with 1.0 for the speed channel and 30 for any other
  // channel.
  m.cooling->ChannelHistory = [](sm::TInitData*, int channel, int, double& out) {
    out = channel == sm::ChannelSpeed ? 1.0 : 30;
    return true;
  };
  m.cooling->CalculationCooling();
  EXPECT_EQ(m.cooling->GetZone(0)->SetPointFlowDSM, 0);
  EXPECT_GT(m.cooling->GetZone(1)->SetPointFlowDSM, 0);

  // Tail-out: the tail has passed loop 2 but not loop 1.
  thread.DBYes = false;
  // In tail-out with a 2500 mm tail the result is reversed: loop 2, whose range is nearer the top,
  // gets zero and loop 1 keeps a rule flow.
  thread.TailYes = true;
  thread.TailLength = 2500;
  m.cooling->CalculationCooling();
  EXPECT_GT(m.cooling->GetZone(0)->SetPointFlowDSM, 0);
  EXPECT_EQ(m.cooling->GetZone(1)->SetPointFlowDSM, 0);

  // Without speed history over the loop, the loop gets no rule flow.
  thread.TailYes = false;
  // A speed history of 0 gives loop 1 a zero rule flow even with neither the dummy bar nor the
  // tail active.
  m.cooling->ChannelHistory = [](sm::TInitData*, int, int, double& out) {
    out = 0;
    return true;
  };
  m.cooling->CalculationCooling();
  EXPECT_EQ(m.cooling->GetZone(0)->SetPointFlowDSM, 0);
  // Without trend channels at all, the casting speed stands for the speed of
  // the material in the loop.
  m.cooling->ChannelHistory = nullptr;
  m.cooling->CalculationCooling();
  EXPECT_GT(m.cooling->GetZone(0)->SetPointFlowDSM, 0);
  // thread is destroyed before m, so the pointer is cleared to keep init from holding the address
  // of a destroyed object.
  m.init.VKontiModel = nullptr;
}

// The failure on loop 1 logs E428 and ends the rule pass, so loop 2's SetPointFlowDSM keeps its
// marker 7, while loop 2's curve set point is still 190.
TEST(SecondaryCooling, RuleFailureIsLoggedAndEndsTheStep) {
  FlowModel m;
  TCoolingZone& z = *m.cooling->GetZone(0);
  z.Twater = z.Ttarget;  // the temperature part divides by zero
  m.cooling->GetZone(1)->SetPointFlowDSM = 7;
  m.cooling->CalculationCooling();
  EXPECT_EQ(smtest::CountLogLines("[E428] Error calculation of VAD flow"), 1);
  EXPECT_EQ(m.cooling->GetZone(1)->SetPointFlowDSM, 7);
  EXPECT_NEAR(m.cooling->GetZone(1)->SetPointFlow, FlowModel::Curve(1.0), 1e-9);
}

// ---------------------------------------------------------------- workbook

sm::Workbook Reopen(const sm::Workbook& xls) { return sm::Workbook::OpenMemory(xls.SaveToMemory()); }

// Each field is offset by the loop index, so a read that put rows into the wrong loops would fail
// the comparison. Flow and water pressure are set through StoreFlow and StorePressureWater.
void FillLoop(TCoolingZone& z, int i) {
  z.Name = "Loop " + std::to_string(i + 1);
  z.StoreFlow(100.5 + i);
  z.StorePressureWater(4.25 + i);
  z.PressureAir = 1.5 + i;
  z.Corection = 0.9 + 0.01 * i;
  z.Speed = 1.1 + 0.1 * i;
  z.NumberNozzles = 12 + i;
  z.MinFlow = 10 + i;
  z.MaxFlow = 900 + i;
  z.MinAirPressure = 0.5 + i;
  z.MaxAirPressure = 3.5 + i;
  z.Twater = 22 + i;
  z.Tambient = 31 + i;
}

// Cells are addressed as (column, row). GetToXLS writes a heading row and then one row per loop,
// so with three loops the last row is 3. The thickness 200 is in column 4, and the first heading
// cell carries format F1 while a flow cell has none. SetFromXLS on a fresh three-loop model
// restores every field.
TEST(SecondaryCooling, LoopSheetRoundTrip) {
  Model source;
  source.cooling->InitLoop(3);
  for (int i = 0; i < 3; ++i) FillLoop(*source.cooling->GetZone(i), i);
  sm::Workbook xls;
  source.cooling->GetToXLS(xls, 0);
  const sm::Worksheet& ws = xls.Sheet(0);
  EXPECT_EQ(ws.AsString(16, 0), "T_AIR");
  EXPECT_EQ(ws.FormatOf(0, 0), "F1");
  EXPECT_EQ(ws.FormatOf(5, 1), "");
  EXPECT_EQ(ws.AsInteger(4, 2), 200);
  EXPECT_EQ(ws.LastRow(), 3);

  Model target;
  target.cooling->InitLoop(3);
  sm::Workbook back = Reopen(xls);
  target.cooling->SetFromXLS(back, 0);
  for (int i = 0; i < 3; ++i) {
    const TCoolingZone& a = *source.cooling->GetZone(i);
    const TCoolingZone& b = *target.cooling->GetZone(i);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.GetFlow(), a.GetFlow());
    EXPECT_EQ(b.GetPressureWater(), a.GetPressureWater());
    EXPECT_EQ(b.PressureAir, a.PressureAir);
    EXPECT_EQ(b.Corection, a.Corection);
    EXPECT_EQ(b.Speed, a.Speed);
    EXPECT_EQ(b.NumberNozzles, a.NumberNozzles);
    EXPECT_EQ(b.MinFlow, a.MinFlow);
    EXPECT_EQ(b.MaxFlow, a.MaxFlow);
    EXPECT_EQ(b.MinAirPressure, a.MinAirPressure);
    EXPECT_EQ(b.MaxAirPressure, a.MaxAirPressure);
    EXPECT_EQ(b.Twater, a.Twater);
    EXPECT_EQ(b.Tambient, a.Tambient);
  }
  // The object-level water and ambient temperatures come from loop 1's row: 22 and 31.
  EXPECT_EQ(target.cooling->Twater(), 22);
  EXPECT_EQ(target.cooling->Tambient(), 31);
  EXPECT_TRUE(smtest::LogLines().empty());
}

// GetCurveFromXLS writes one row per curve point for curve number 1: 4+11+4 rows for loops holding
// 4, 11 and 4 points, after the heading. SetCurveFromXLS with the same number restores every point
// and sets No_CoolingCurve to 1.
TEST(SecondaryCooling, CurveSheetRoundTrip) {
  Model source;
  source.cooling->InitLoop(3);
  for (int i = 0; i < 3; ++i) {
    TCoolingZone& z = *source.cooling->GetZone(i);
    // Loop 2 gets 11 points, the most a loop keeps according to BadCurveSheets.
    for (int k = 0; k < (i == 1 ? 11 : 4); ++k) {
      z.SetChC_V(k, 0.3 + 0.15 * k);
      z.SetChC_Flow(k, 80 + 20 * k + i);
      z.SetChC_AirP(k, 1.5 + 0.1 * k);
    }
  }
  sm::Workbook xls;
  source.cooling->GetCurveFromXLS(xls, 1, 0);
  const sm::Worksheet& ws = xls.Sheet(0);
  EXPECT_EQ(ws.AsString(7, 0), "AIR_PRESSURE");
  EXPECT_EQ(ws.LastRow(), 4 + 11 + 4);
  // Row 5 is loop 2's first point: column 2 holds the one-based loop 2 and column 3 the text "1".
  EXPECT_EQ(ws.AsString(3, 5), "1");
  EXPECT_EQ(ws.AsInteger(2, 5), 2);

  Model target;
  target.cooling->InitLoop(3);
  sm::Workbook back = Reopen(xls);
  target.cooling->SetCurveFromXLS(back, 1, 0);
  for (int i = 0; i < 3; ++i) {
    const TCoolingZone& a = *source.cooling->GetZone(i);
    const TCoolingZone& b = *target.cooling->GetZone(i);
    EXPECT_EQ(b.No_CoolingCurve, 1);
    EXPECT_EQ(b.ChC_V, a.ChC_V) << i;
    EXPECT_EQ(b.ChC_Flow, a.ChC_Flow) << i;
    EXPECT_EQ(b.ChC_AirP, a.ChC_AirP) << i;
  }
  // Another curve number reads nothing.
  Model other;
  other.cooling->InitLoop(3);
  other.cooling->SetCurveFromXLS(back, 2, 0);
  // Reading curve 2 finds no matching rows, so the points stay 0 and No_CoolingCurve stays 0.
  EXPECT_EQ(other.cooling->GetZone(0)->ChC_V[0], 0);
  EXPECT_EQ(other.cooling->GetZone(0)->No_CoolingCurve, 0);
}

// Builds a sheet from rows of cells; a cell is a number, a text or empty.
struct Cell {
  // kind selects whether SheetOf writes num with SetFloat, text with SetString, or nothing.
  enum { None, Num, Text } kind = None;
  double num = 0;
  std::string text;
  Cell() = default;
  // These constructors are not explicit, so row lists can mix doubles, ints and texts inside
  // braces.
  Cell(double v) : kind(Num), num(v) {}
  Cell(int v) : kind(Num), num(v) {}
  Cell(const char* t) : kind(Text), text(t) {}
};
using Rows = std::vector<std::vector<Cell>>;

// The cell of row r, column c goes to (c, r), the column-first order the worksheet setters take;
// empty cells are not written, so short rows leave their trailing cells blank.
sm::Workbook SheetOf(const Rows& rows) {
  sm::Workbook xls;
  auto& ws = xls.Sheet(0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      if (cell.kind == Cell::Num) ws.SetFloat(static_cast<int>(c), static_cast<int>(r), cell.num);
      if (cell.kind == Cell::Text) ws.SetString(static_cast<int>(c), static_cast<int>(r), cell.text);
    }
  return xls;
}

// A loop row: id, strand, loop, name, thickness, flow ... ambient.
std::vector<Cell> LoopRow(Cell strand, Cell loop, Cell thickness, Cell flow) {
  // The other columns hold fixed values; water temperature 25 and ambient 30 are in columns 15 and
  // 16, which is where the expected water temperature of 25 comes from.
  return {1, strand, loop, "L", thickness, flow, 5, 1, 1, 1, 10, 0, 500, 0, 3, 25, 30};
}

// Each case reads one sheet into three loops whose flows are first set to -1, so any flow other
// than -1 shows which rows were taken. The read must not throw or change the loop count.
TEST(SecondaryCooling, BadLoopSheets) {
  const std::vector<Cell> heading(17, Cell("H"));
  struct Case {
    const char* name;
    Rows rows;
    int sheet;
    std::vector<double> flows;  // expected flows of loops 1..3 (-1: untouched)
    double twater;              // water temperature afterwards (0: loop 1's was not taken)
    const char* log;
  };
  // With a missing sheet, or with text in a value cell, E122 is logged and the expected water
  // temperature is 0. An empty sheet or headings alone leave everything as it was, with water
  // temperature 20. Rows for loop 0 or below, another thickness or another strand are skipped
  // without a log line. A loop above the count logs W122 and is skipped. Empty value cells read as
  // 0, so water below 4 also logs E83.
  const std::vector<Case> cases = {
      {"missing sheet", {heading, LoopRow(1, 1, 200, 50)}, 3, {-1, -1, -1}, 0,
       "[E122] XLS Secondary cooling error, sheet 3 row 0"},
      {"empty sheet", {}, 0, {-1, -1, -1}, 20, ""},
      {"headings only", {heading}, 0, {-1, -1, -1}, 20, ""},
      {"text in a number cell ends the reading",
       {heading, LoopRow(1, 1, 200, 50), LoopRow(1, 2, 200, "abc"), LoopRow(1, 3, 200, 70)}, 0, {50, -1, -1}, 0,
       "[E122] XLS Secondary cooling error, sheet 0 row 2"},
      {"loop beyond the loops held is skipped",
       {heading, LoopRow(1, 7, 200, 50), LoopRow(1, 3, 200, 70)}, 0, {-1, -1, 70}, 20,
       "[W122] XLS Secondary cooling, row 1: no loop 7"},
      {"loop 0 and negative loops are skipped",
       {heading, LoopRow(1, 0, 200, 50), LoopRow(1, -2, 200, 60), LoopRow(1, 1, 200, 70)}, 0, {70, -1, -1}, 25, ""},
      {"other thickness and strand",
       {heading, LoopRow(1, 1, 250, 50), LoopRow(2, 2, 200, 60), LoopRow(1, 2, 200, 65)}, 0, {-1, 65, -1}, 20, ""},
      {"unreadable keys take their defaults",
       {heading, LoopRow("x", 1, 200, 50), LoopRow(1, "y", 200, 60), LoopRow(1, 3, "z", 70)}, 0, {50, 60, -1}, 25,
       ""},
      {"empty value cells read as 0",
       {heading, {1, 1, 1, Cell(), 200}}, 0, {0, -1, -1}, 0, "[E83] Temperature of water below 4 °C"},
  };
  for (const Case& c : cases) {
    Model m;
    m.cooling->InitLoop(3);
    // A flow of -1 marks a loop that the read did not touch.
    for (int i = 0; i < 3; ++i) m.cooling->GetZone(i)->StoreFlow(-1);
    sm::Workbook xls = SheetOf(c.rows);
    EXPECT_NO_THROW(m.cooling->SetFromXLS(xls, c.sheet)) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.cooling->GetZone(i)->GetFlow(), c.flows[static_cast<size_t>(i)]) << c.name;
    EXPECT_EQ(m.cooling->NCircle(), 3) << c.name;
    EXPECT_EQ(m.cooling->Twater(), c.twater) << c.name;
    if (*c.log) {
      EXPECT_EQ(smtest::CountLogLines(c.log), 1) << c.name;
    }
  }
}

// A curve row: id, table, loop, description, thickness, speed, flow, air.
std::vector<Cell> CurveRow(Cell table, Cell loop, Cell thickness, Cell speed) {
  // Every curve row carries flow 100 and air pressure 2; only table, loop, thickness and speed
  // vary.
  return {1, table, loop, "1", thickness, speed, 100, 2};
}

// A twelfth point for one loop logs W122 once and is dropped, and later rows are still read, as
// loop 1's point 0.7 after the twelve rows of loop 2 shows. A loop above the count logs W122
// naming its row, an unreadable loop cell reads as loop 1, another thickness is skipped, and text
// in a value cell stops the read with E122 after the rows before it.
TEST(SecondaryCooling, BadCurveSheets) {
  const std::vector<Cell> heading(8, Cell("H"));
  Rows twelve{heading};
  // Speeds 0.1 to 1.2 give loop 2 twelve points, one more than it keeps.
  for (int k = 0; k < 12; ++k) twelve.push_back(CurveRow(1, 2, 200, 0.1 * (k + 1)));
  twelve.push_back(CurveRow(1, 1, 200, 0.7));
  struct Case {
    const char* name;
    Rows rows;
    int sheet;
    std::vector<std::vector<double>> speeds;  // first points of loops 1..3
    const char* log;
  };
  const std::vector<Case> cases = {
      {"missing sheet", {heading, CurveRow(1, 1, 200, 0.5)}, 2, {{0}, {0}, {0}},
       "[E122] XLS Cooling curve error, sheet 2 row 0"},
      {"empty sheet", {}, 0, {{0}, {0}, {0}}, ""},
      {"more than eleven points", twelve, 0, {{0.7}, {0.1, 0.2, 0.3}, {0}},
       "[W122] XLS Cooling curve, row 12: loop 2 has more than 11 points"},
      {"loop beyond the loops held", {heading, CurveRow(1, 4, 200, 0.5), CurveRow(1, 25, 200, 0.6)}, 0,
       {{0}, {0}, {0}}, "[W122] XLS Cooling curve, row 2: no loop 25"},
      {"text in a number cell ends the reading",
       {heading, CurveRow(1, 1, 200, 0.5), CurveRow(1, 1, 200, "fast"), CurveRow(1, 3, 200, 0.9)}, 0,
       {{0.5, 0}, {0}, {0}}, "[E122] XLS Cooling curve error, sheet 0 row 2"},
      {"unreadable loop is loop 1", {heading, CurveRow(1, "x", 200, 0.5)}, 0, {{0.5}, {0}, {0}}, ""},
      {"other thickness", {heading, CurveRow(1, 1, 220, 0.5)}, 0, {{0}, {0}, {0}}, ""},
  };
  for (const Case& c : cases) {
    Model m;
    m.cooling->InitLoop(3);
    sm::Workbook xls = SheetOf(c.rows);
    EXPECT_NO_THROW(m.cooling->SetCurveFromXLS(xls, 1, c.sheet)) << c.name;
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = 0; k < c.speeds[i].size(); ++k)
        EXPECT_NEAR(m.cooling->GetZone(static_cast<int>(i))->ChC_V[k], c.speeds[i][k], 1e-12)
            << c.name << " loop " << i + 1 << " point " << k;
    if (*c.log) {
      EXPECT_EQ(smtest::CountLogLines(c.log), 1) << c.name;
    }
  }
  // The twelfth point of loop 2 is dropped, its eleven first are kept.
  Model m;
  m.cooling->InitLoop(3);
  sm::Workbook xls = SheetOf(twelve);
  m.cooling->SetCurveFromXLS(xls, 1, 0);
  // Index 10, the eleventh point, holds 1.1, the speed of the eleventh row for loop 2.
  EXPECT_NEAR(m.cooling->GetZone(1)->ChC_V[10], 1.1, 1e-12);
}

}  // namespace
