/*
 * Tests THeat's defaults, its sequence and heat counters, the superheat over the steel's liquidus
 * with its E474 error, the cast speed looked up from the superheat table, and the reading of one
 * heat row from a workbook sheet. Model puts a steel and a heat into one TInitData, and each is
 * built with that TInitData. Through it the heat finds the steel for the superheat and the
 * composition keys of a sheet, and the caster and secondary cooling for the SEFLOW keys. AddSheet
 * writes the key row and the value rows that SetFromXLS reads. Library().LastResult is shared
 * between tests, so tests that leave an error in it set it back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "platform/Workbook.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

namespace {

using sm::THeat;
using sm::TInitData;
using sm::ToSteel;
using sm::Workbook;

using Cell = std::variant<std::monostate, double, std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Row 0 of the rows becomes the key row of the sheet. Cells are written at column c and row r, and
// monostate cells are left unwritten. The new sheet's index is returned for SetFromXLS.
int AddSheet(Workbook& xls, const std::string& name, const Rows& rows) {
  const int ix = xls.AddSheet(name);
  auto& ws = xls.Sheet(ix);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      if (const double* d = std::get_if<double>(&cell)) ws.SetFloat(static_cast<int>(c), static_cast<int>(r), *d);
      if (const std::string* s = std::get_if<std::string>(&cell))
        ws.SetString(static_cast<int>(c), static_cast<int>(r), *s);
    }
  return ix;
}

// A steel whose liquidus is 1530: 1536.6 - 90 * 0.01 - 8 * 0.7125.
void SetLiquidus1530(ToSteel& steel) {
  steel.FC = 0.01;
  steel.FSi = 0.7125;
  // Every other element is zeroed, so only C and Si lower the liquidus: 1536.6 - 0.9 - 5.7 = 1530.
  steel.FMn = steel.FP = steel.FS = steel.FNi = steel.FCu = steel.FCr = steel.FAl = steel.FMo = steel.FN = 0;
  steel.FTi = steel.FV = steel.FCa = steel.FB = steel.FO = steel.FH = steel.Fco = steel.FNb = 0;
}

// Both objects are adopted by the containers of init, which own them. The raw pointers only give
// the tests access to them.
struct Model {
  TInitData init;
  THeat* heat;
  ToSteel* steel;
  Model() {
    steel = init.VoSteel.Adopt(std::make_unique<ToSteel>(&init));
    heat = init.VoHeat.Adopt(std::make_unique<THeat>(&init));
  }
};

TEST(Heat, ConstructorValues) {
  // LastResult is set to a nonzero value first, so the next check shows that the constructor
  // clears it.
  sm::Library().LastResult = 9;
  THeat h;
  EXPECT_EQ(sm::Library().LastResult, 0);
  EXPECT_EQ(h.IDClass, 800400);
  // The heat number is not fixed at construction; only its range 0..99998 is checked.
  EXPECT_GE(h.NuHeat, 0);
  EXPECT_LE(h.NuHeat, 99998);
  EXPECT_EQ(h.Sequence(), 1);
  EXPECT_EQ(h.OrderSeqence, 1);
  EXPECT_EQ(h.Order, 1);
  EXPECT_EQ(h.TCast, 1560);
  EXPECT_EQ(h.Level, 100);
  EXPECT_EQ(h.CastSpeed, 1.0);
  EXPECT_EQ(h.LadleTemperature, 1580);
  EXPECT_EQ(h.NetWeightSteelTundish, 15000);
  EXPECT_EQ(h.STROperationMode, 1);
  EXPECT_EQ(h.DRVCastingSpeed, 0.8);
  // These are the expected defaults of all 20 Parameters. The streamed index names the entry that
  // fails.
  const double p[20] = {0.6, 0.1, 0.3, 0.5, 1, 1, 1, 1, 0.5, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(h.Parameters[i], p[i]) << "P" << i;
}

TEST(Heat, SequenceAndHeatNumbering) {
  THeat h;
  // NewSequence starts the count of heats at 0, and each NewHeat adds one to it.
  h.NewSequence(7);
  EXPECT_EQ(h.Sequence(), 7);
  EXPECT_EQ(h.OrderSeqence, 0);
  h.NewHeat(101);
  EXPECT_EQ(h.OrderSeqence, 1);  // the first heat of a sequence
  h.NewHeat(102);
  EXPECT_EQ(h.NuHeat, 102);
  EXPECT_EQ(h.OrderSeqence, 2);

  h.SetSequence(7);  // the same sequence keeps the count
  EXPECT_EQ(h.OrderSeqence, 2);
  h.SetSequence(8);  // another one restarts it
  EXPECT_EQ(h.Sequence(), 8);
  EXPECT_EQ(h.OrderSeqence, 1);

  // FinishHeat and FinishSequence each clear their own number to 0.
  h.FinishHeat();
  EXPECT_EQ(h.NuHeat, 0);
  h.FinishSequence();
  EXPECT_EQ(h.Sequence(), 0);
}

TEST(Heat, SuperheatAboveTheLiquidusOrZeroWithE474) {
  smtest::ProjectDir project;
  Model m;
  SetLiquidus1530(*m.steel);
  m.heat->TCast = 1560;
  sm::Library().LastResult = 0;
  // 1560 - 1530 = 30 is a valid superheat, so neither LastResult nor the log gets an error.
  EXPECT_NEAR(m.heat->GetSuperHeat(), 30, 1e-9);
  EXPECT_EQ(sm::Library().LastResult, 0);
  EXPECT_EQ(smtest::CountLogLines("[E474] Error of Temperature of superheat"), 0);

  // A TCast below the liquidus and a NaN both give superheat 0 and error 474.
  for (const double tcast : {1525.0, std::nan("")}) {
    // The repeat memory is cleared before each case, so both errors are logged and the count below
    // is 2.
    sm::eventlog::ResetRepeatMemory();
    sm::Library().LastResult = 0;
    m.heat->TCast = tcast;
    EXPECT_EQ(m.heat->GetSuperHeat(), 0);
    EXPECT_EQ(sm::Library().LastResult, 474);
  }
  EXPECT_EQ(smtest::CountLogLines("[E474] Error of Temperature of superheat"), 2);

  // Without a steel there is no liquidus to compare with.
  THeat alone;
  sm::Library().LastResult = 0;
  EXPECT_EQ(alone.GetSuperHeat(), 0);
  EXPECT_EQ(sm::Library().LastResult, 474);
  // This keeps the 474 from reaching later tests.
  sm::Library().LastResult = 0;
}

TEST(Heat, CastSpeedFromTheSuperheatTable) {
  THeat h;
  // Here the table is given in falling superheats and is read by linear interpolation between
  // neighbours. For example, 40 lies halfway between 50 (0.8) and 30 (1.0) and gives 0.9, and 20
  // gives 1.1. Superheats outside the table take the end speed, 5 gives 1.2 and 60 gives 0.8, and
  // NaN gives the speed of the first entry.
  h.Tprehrati = {50, 30, 10};
  h.Vprehrati = {0.8, 1.0, 1.2};
  struct Case {
    double p, v;
  };
  for (const Case c : {Case{40, 0.9}, Case{5, 1.2}, Case{60, 0.8}, Case{30, 1.0}, Case{20, 1.1}, Case{10, 1.2},
                       Case{50, 0.8}, Case{std::nan(""), 0.8}})
    EXPECT_NEAR(h.GetCastSpeedPrehrati(c.p), c.v, 1e-12) << c.p;

  // Read as rising superheats, at the heat's own superheat.
  smtest::ProjectDir project;
  Model m;
  SetLiquidus1530(*m.steel);
  m.heat->Tprehrati = {10, 20, 40};
  m.heat->Vprehrati = {1.0, 1.2, 1.6};
  m.heat->TCast = 1560;  // superheat 30
  // A superheat of 30 lies halfway between 20 (1.2) and 40 (1.6), so the speed is 1.4.
  EXPECT_NEAR(m.heat->GetCastSpeed(), 1.4, 1e-9);
  m.heat->TCast = 1515;  // no superheat: the first speed
  EXPECT_EQ(m.heat->GetCastSpeed(), 1.0);
  // TCast 1515 left error 474 behind, so LastResult is cleared here.
  sm::Library().LastResult = 0;
}

TEST(Heat, SheetRowIsReadByItsKeys) {
  smtest::ProjectDir project;
  Model m;
  // The caster has three circuits while the cooling gets only two loops. A flow for the third loop
  // has no zone to land in.
  auto* caster = m.init.VoCaster.Adopt(std::make_unique<sm::TCaster>(&m.init));
  caster->NumberOfCircuts = 3;
  auto* cooling = m.init.VoSecondaryCooling.Adopt(std::make_unique<sm::TSecondaryCooling>(&m.init));
  cooling->InitLoop(2);  // the third loop of the caster is not there
  // Zone 1 starts at 55 so that the unreadable "lots" under SEFLOW0102 can be seen to leave it
  // alone.
  cooling->GetZone(1)->SetFlow(55);

  Workbook xls;
  const int sheet = AddSheet(
      xls, "HEAT",
      {{"ID", "length", "SEQNCE", "HEAT", "STEEL", "VCast", "TCAST", "LEVEL", "OPMODE", "CASTINGMODE", "C", "Mn",
        "SEFLOW0101", "SEFLOW0102", "SEFLOW0103", "SEFLOW0104", "N", "nb", "SEFLOW011"},
       {1.0, 1234.5, 12.0, 4711.0, "S235", 1.25, 1555.0, 95.0, 3.0, 2.0, 0.3, 0.5, 120.0, "lots", 80.0, 70.0,
        0.004, "?", 999.0}});
  // Row 0 is below 1, so the last row, row 1, is read. Unknown keys such as "ID" and "STEEL" are
  // passed over.
  m.heat->SetFromXLS(xls, sheet, 0);

  const THeat& h = *m.heat;
  EXPECT_EQ(h.CastLength, 1234.5);
  EXPECT_EQ(h.Sequence(), 12);
  EXPECT_EQ(h.NuHeat, 4711);
  EXPECT_EQ(h.CastSpeed, 1.25);
  EXPECT_EQ(h.TCast, 1555);
  EXPECT_EQ(h.Level, 95);
  EXPECT_EQ(h.OperationMode, 3);
  EXPECT_EQ(h.CastingMode, 2);
  EXPECT_EQ(m.steel->FC, 0.3);
  EXPECT_EQ(m.steel->FMn, 0.5);
  EXPECT_EQ(m.steel->FN, 0.004);
  EXPECT_EQ(m.steel->FNb, 0);  // unreadable: 0
  // Only the flow under SEFLOW0101 reaches a zone. The flows under SEFLOW0103 and SEFLOW0104 have
  // no loop to go to, and the loop count stays 2.
  EXPECT_EQ(cooling->GetZone(0)->GetFlow(), 120);  // "SEFLOW011" is no loop key
  EXPECT_EQ(cooling->GetZone(1)->GetFlow(), 55);  // unreadable flows are skipped
  EXPECT_EQ(cooling->NCircle(), 2);
  // The composition was checked against its limits afterwards.
  EXPECT_FALSE(m.steel->FC_ready);
  EXPECT_TRUE(m.steel->FCa_ready);
}

TEST(Heat, SheetKeysIgnoreCaseAndBadCellsTakeTheirFallbacks) {
  // The key match ignores case, so all four spellings fill FTi.
  for (const std::string ti : {"TI", "ti", "Ti", "tI"}) {
    Model m;
    Workbook xls;
    const int sheet = AddSheet(xls, "HEAT", {{ti}, {0.025}});
    m.heat->SetFromXLS(xls, sheet, 0);
    EXPECT_EQ(m.steel->FTi, 0.025) << ti;
  }

  Model m;
  Workbook xls;
  // Each value is text or empty, apart from 2.5 under OPMODE. All of them, 2.5 included, leave the
  // fallbacks checked below.
  const Rows rows = {{"SEQNCE", "HEAT", "VCAST", "TCAST", "LEVEL", "OPMODE", "CASTINGMODE", "C", "LENGTH"},
                     {"x", "y", "fast", "", "deep", 2.5, "z", "carbon", "long"}};
  const int sheet = AddSheet(xls, "HEAT", rows);
  // NuHeat is set to -1 so the checks show that the fallback puts it back into 0..99998.
  m.heat->NuHeat = -1;
  m.heat->SetFromXLS(xls, sheet, 1);
  EXPECT_EQ(m.heat->Sequence(), 1);
  EXPECT_GE(m.heat->NuHeat, 0);
  EXPECT_LE(m.heat->NuHeat, 99998);
  EXPECT_EQ(m.heat->CastSpeed, 1);
  EXPECT_EQ(m.heat->TCast, 1560);
  EXPECT_EQ(m.heat->Level, 100);
  EXPECT_EQ(m.heat->OperationMode, 1);
  EXPECT_EQ(m.heat->CastingMode, 1);
  // C falls back to 0.1, and the missing length to 0.
  EXPECT_EQ(m.steel->FC, 0.1);
  EXPECT_EQ(m.heat->CastLength, 0);
}

TEST(Heat, SheetRowSelection) {
  Model m;
  Workbook xls;
  const int sheet = AddSheet(xls, "HEAT", {{"VCAST", "TCAST"}, {0.9, 1540.0}, {1.1, 1550.0}});

  m.heat->SetFromXLS(xls, sheet, 1);  // row 1 as asked
  EXPECT_EQ(m.heat->CastSpeed, 0.9);
  m.heat->SetFromXLS(xls, sheet, -3);  // below 1: the last row
  EXPECT_EQ(m.heat->CastSpeed, 1.1);
  m.heat->SetFromXLS(xls, sheet, 7);  // past the last row: nothing read
  EXPECT_EQ(m.heat->CastSpeed, 1.1);
  EXPECT_EQ(m.heat->TCast, 1550);

  // A sheet with its keys only reads row 0 as values: every value falls back.
  const int keysOnly = AddSheet(xls, "HEAT2", {{"VCAST", "TCAST"}});
  m.heat->SetFromXLS(xls, keysOnly, 0);
  EXPECT_EQ(m.heat->CastSpeed, 1);
  EXPECT_EQ(m.heat->TCast, 1560);

  // A sheet that is not there is the caller's error; nothing is changed.
  m.heat->CastSpeed = 0.7;
  // Sheet 99 does not exist. The call throws before any key is read, so the 0.7 survives.
  EXPECT_THROW(m.heat->SetFromXLS(xls, 99, 0), sm::WorkbookError);
  EXPECT_EQ(m.heat->CastSpeed, 0.7);

  // Without a steel, a caster or a cooling the other keys are still read.
  THeat alone;
  // This heat has no steel and no cooling, so the values under C and SEFLOW0101 have nowhere to
  // go, but LEVEL is still read.
  const int mixed = AddSheet(xls, "HEAT3", {{"C", "SEFLOW0101", "LEVEL"}, {0.2, 10.0, 80.0}});
  alone.SetFromXLS(xls, mixed, 0);
  EXPECT_EQ(alone.Level, 80);
}

}  // namespace
