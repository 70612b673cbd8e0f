/*
 * Checks the roller model: TRoller computes a heat flow from its surface, its temperature, the
 * ambient temperature and its HTC, and TRollers keeps one row of rollers per TSideType face, sized
 * and numbered by InitData. Sheet tests write a list with GetToXLS, read the result into a list
 * that InitData has already sized, and compare field by field. As tested, reading adds no rollers:
 * each sheet row fills the roller picked by its face and row-number columns. Rows that match
 * nothing or hold unreadable cells are skipped or cut short, and the tests look for the error code
 * in the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoRollers.h"
#include "platform/Workbook.h"
#include "support/TestSupport.h"

using namespace sm;

namespace {

// In the sheet's face column, 0, 1 and 2 select these three faces in this order.
constexpr TSideType SR = TSideType::SmallR;
constexpr TSideType LR = TSideType::LargeR;
constexpr TSideType SIDE = TSideType::Side;

// Size is fixed so that only the transfer coefficient and the two temperatures vary between cases.
std::unique_ptr<TRoller> MakeRoller(double htc, double tRoller, double tAmb) {
  auto r = std::make_unique<TRoller>();
  r->Diameter = 200;
  r->Length = 1000;
  r->HTC = htc;
  r->TempRoller = tRoller;
  r->T_Amb = tAmb;
  return r;
}

}  // namespace

TEST(Roller, HeatFlow) {
  {
    auto r = MakeRoller(0, 27, 27);
    r->EvalueQflow();
    // Equal temperatures and no HTC give no heat flow.
    EXPECT_EQ(r->QFlow(), 0);
  }
  {
    // Radiation only: 0.314159 * 0.5 * 5.67 * (4^4 - 3^4)
    auto r = MakeRoller(0, 127, 27);
    r->EvalueQflow();
    EXPECT_NEAR(r->QFlow(), 155.862, 1e-3);
  }
  {
    // Convection adds A * HTC / 10 * dT = 0.314159 * 5 * 100.
    auto r = MakeRoller(50, 127, 27);
    r->EvalueQflow();
    EXPECT_NEAR(r->QFlow(), 155.862 + 157.080, 1e-3);
    // A roller colder than its surroundings keeps the last heat flow.
    r->TempRoller = 20;
    r->EvalueQflow();
    EXPECT_NEAR(r->QFlow(), 155.862 + 157.080, 1e-3);
  }
  TRoller fresh;
  EXPECT_EQ(fresh.Tag(), 3269009);
  EXPECT_EQ(fresh.QFlow(), 0);
}

TEST(Rollers, CreationAndInitData) {
  TInitData owner;
  TRollers list(&owner);
  EXPECT_EQ(list.Tag(), 3269010);
  // Defaults of a new list before InitData.
  EXPECT_EQ(list.TemperatureInputWater, 15);
  EXPECT_EQ(list.PressureInputWater, 100);
  EXPECT_EQ(list.WaterFlowPerAllRoller, 1000);
  EXPECT_EQ(list.FWaterFlow[19], 0);
  // Each row starts with room for 10 rollers.
  EXPECT_EQ(list.LenOfRow(), 10);

  // Counts beyond the starting capacity of 10 are taken in one call.
  list.InitData(78, 78, 3);
  EXPECT_EQ(list.GetNuRow(SR), 78);
  EXPECT_EQ(list.GetNuRow(LR), 78);
  EXPECT_EQ(list.GetNuRow(SIDE), 3);
  for (int i = 0; i < 78; ++i) {
    // Number is the 0-based index and Owner is the list's owner.
    EXPECT_EQ(list.GeTRoller(i, LR)->Number, i);
    EXPECT_EQ(list.GeTRoller(i, LR)->Owner, &owner);
  }
  EXPECT_EQ(list.GeTRoller(78, SR), nullptr);
  EXPECT_EQ(list.GeTRoller(-1, SR), nullptr);
  // Face value 3 lies outside the three rows, so the lookup returns nullptr.
  EXPECT_EQ(list.GeTRoller(0, static_cast<TSideType>(3)), nullptr);

  // Again on a filled list: the same counts, not twice as many, and the
  // kept rollers reset.
  TRoller* r = list.GeTRoller(5, SR);
  r->Z = 1234;
  r->Diameter = 300;
  r->Name = "R5";
  list.InitData(78, 78, 3);
  EXPECT_EQ(list.GetNuRow(SR), 78);
  EXPECT_EQ(list.GetNuRow(SIDE), 3);
  EXPECT_EQ(list.GeTRoller(5, SR)->Z, 0);
  EXPECT_EQ(list.GeTRoller(5, SR)->Diameter, 0);
  EXPECT_EQ(list.GeTRoller(5, SR)->Name, "");
  EXPECT_EQ(list.GeTRoller(5, SR)->Number, 5);

  // A negative count leaves the row empty.
  list.InitData(1, -3, 0);
  EXPECT_EQ(list.GetNuRow(SR), 1);
  EXPECT_EQ(list.GetNuRow(LR), 0);
}

TEST(Rollers, AddDeleteClearAndCount) {
  TRollers list;
  for (int i = 0; i < 11; ++i) list.Add(SIDE)->Z = i;
  // The eleventh roller takes the capacity from 10 to 20.
  EXPECT_EQ(list.LenOfRow(), 20);
  list.Delete(3, SIDE);
  // After the first delete only indices 0 to 9 exist, so index 10 is ignored.
  list.Delete(10, SIDE);
  EXPECT_EQ(list.GetNuRow(SIDE), 10);
  // Later rollers shift down one place.
  EXPECT_EQ(list.GeTRoller(3, SIDE)->Z, 4);
  // Raising a count makes rollers available at the new indices.
  list.SetNuRow(SR, 4);
  EXPECT_NE(list.GeTRoller(3, SR), nullptr);
  list.SetNuRow(SIDE, -1);
  EXPECT_EQ(list.GetNuRow(SIDE), 0);
  list.Clear(SR);
  EXPECT_EQ(list.GetNuRow(SR), 0);
}

namespace {

void FillRoller(TRoller& r, int s, int i) {
  r.Z = 950.5 + 250 * i + s;
  r.Diameter = 230 + s;
  r.RollerType = s + 1;
  r.Segment = i / 2;
  r.Length = 1800 - 10 * i;
  r.HTC = 400 + i;
  r.T_Amb = 40 + s;
  r.TempRoller = 150.25 + i;
}

}  // namespace

// Rollers described by the host carry Number 1 (or their 0-based index after
// InitData); the sheet still puts each roller back into its own place.
TEST(Rollers, SheetRoundTrip) {
  TInitData owner;
  owner.GlobalStrand = 3;
  owner.VoCaster.Adopt(std::make_unique<TCaster>(&owner));
  // The strand column of the written sheet comes from the owner's caster, here 3.
  owner.VoCaster->Strand = 3;

  TRollers out(&owner);
  out.InitData(4, 3, 2);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < out.GetNuRow(static_cast<TSideType>(s)); ++i) {
      FillRoller(*out.GeTRoller(i, static_cast<TSideType>(s)), s, i);
      out.GeTRoller(i, static_cast<TSideType>(s))->Number = 1;
    }

  Workbook xls;
  xls.AddSheet("SM_ROLLER_LOC");
  out.GetToXLS(xls, 1);
  const Worksheet& ws = xls.Sheet(1);
  EXPECT_EQ(ws.AsString(8, 0), "LENGHT");
  EXPECT_EQ(ws.AsString(9, 0), "HEATFLOW");
  EXPECT_EQ(ws.FormatOf(12, 0), "F1");
  // 4 + 3 + 2 = 9 rollers give rows 1 to 9 under the heading row.
  EXPECT_EQ(ws.LastRow(), 9);
  // The last row is the second Side roller: face 2, row number 2, although its Number was set to
  // 1.
  EXPECT_EQ(ws.AsInteger(0, 9), 9);
  EXPECT_EQ(ws.AsInteger(1, 9), 3);
  EXPECT_EQ(ws.AsInteger(2, 9), 2);
  EXPECT_EQ(ws.AsInteger(3, 9), 2);
  EXPECT_EQ(ws.AsInteger(12, 9), 0);

  // The reader only fills existing rollers, so the target list is sized like the source first.
  TRollers in(&owner);
  in.InitData(4, 3, 2);
  Workbook back = Workbook::OpenMemory(xls.SaveToMemory());
  in.SetFromXLS(back, 1);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < out.GetNuRow(static_cast<TSideType>(s)); ++i) {
      const TRoller& a = *out.GeTRoller(i, static_cast<TSideType>(s));
      const TRoller& b = *in.GeTRoller(i, static_cast<TSideType>(s));
      const std::string at = std::to_string(s) + "/" + std::to_string(i);
      EXPECT_EQ(b.Number, i + 1) << at;
      EXPECT_EQ(b.Z, a.Z) << at;
      EXPECT_EQ(b.Diameter, a.Diameter) << at;
      EXPECT_EQ(b.RollerType, a.RollerType) << at;
      EXPECT_EQ(b.Segment, a.Segment) << at;
      EXPECT_EQ(b.Length, a.Length) << at;
      EXPECT_EQ(b.HTC, a.HTC) << at;
      EXPECT_EQ(b.T_Amb, a.T_Amb) << at;
      EXPECT_EQ(b.TempRoller, a.TempRoller) << at;
    }

  // Written again after the read, each roller carries its row number.
  Workbook again;
  in.GetToXLS(again, 0);
  EXPECT_EQ(again.Sheet(0).AsInteger(3, 2), 2);
  // Rows follow SR, then LR, then Side, so sheet row 2 is the second SR roller.
  EXPECT_EQ(again.Sheet(0).AsFloat(4, 2), out.GeTRoller(1, SR)->Z);
}

namespace {

// {face, row, Z} per sheet row, every other column filled.
Workbook RollerSheet(const std::vector<std::vector<double>>& rows) {
  Workbook xls;
  TRollers empty;
  // Exporting an empty list writes only the heading row.
  empty.GetToXLS(xls, 0);
  Worksheet& ws = xls.Sheet(0);
  int r = 0;
  for (const auto& v : rows) {
    ++r;
    ws.SetInteger(0, r, r);
    ws.SetInteger(1, r, 9);  // the strand column is not compared
    ws.SetFloat(2, r, v[0]);
    ws.SetFloat(3, r, v[1]);
    ws.SetFloat(4, r, v[2]);
    ws.SetFloat(5, r, 250);
    ws.SetInteger(6, r, 2);
    ws.SetInteger(7, r, 3);
    ws.SetFloat(8, r, 1500);
    ws.SetFloat(9, r, 300);
    ws.SetFloat(10, r, 35);
    ws.SetFloat(11, r, 120);
  }
  return xls;
}

}  // namespace

TEST(Rollers, SheetReaderSelectsAndSkipsRows) {
  smtest::ProjectDir project;
  struct Case {
    const char* name;
    std::vector<double> row;  // face, row number, Z
    TSideType face;
    int index;  // -1: nothing changes
  };
  // Row numbers are 1-based within a face; 0, a number above the face's count, a fraction or a
  // face outside 0..2 match no roller.
  const Case cases[] = {
      {"SR row 1", {0, 1, 777}, SR, 0},
      {"Side row 2", {2, 2, 777}, SIDE, 1},
      {"row number 0", {0, 0, 777}, SR, -1},
      {"row past the count", {1, 3, 777}, LR, -1},
      {"face 3", {3, 1, 777}, SR, -1},
      {"negative face", {-1, 1, 777}, SR, -1},
      {"fractional row number", {0, 1.5, 777}, SR, -1},
  };
  for (const Case& c : cases) {
    TRollers list;
    list.InitData(2, 2, 2);
    Workbook xls = RollerSheet({c.row});
    list.SetFromXLS(xls, 0);
    int changed = 0;
    for (TSideType s : {SR, LR, SIDE})
      for (int i = 0; i < list.GetNuRow(s); ++i) {
        const TRoller& r = *list.GeTRoller(i, s);
        // InitData leaves Z at 0, so a nonzero Z marks the roller the sheet row reached.
        if (r.Z == 0) continue;
        ++changed;
        EXPECT_EQ(s, c.face) << c.name;
        EXPECT_EQ(i, c.index) << c.name;
        EXPECT_EQ(r.Number, i + 1) << c.name;
        EXPECT_EQ(r.Diameter, 250) << c.name;
        EXPECT_EQ(r.RollerType, 2) << c.name;
        EXPECT_EQ(r.Segment, 3) << c.name;
        EXPECT_EQ(r.Length, 1500) << c.name;
        EXPECT_EQ(r.HTC, 300) << c.name;
        EXPECT_EQ(r.T_Amb, 35) << c.name;
        EXPECT_EQ(r.TempRoller, 120) << c.name;
      }
    EXPECT_EQ(changed, c.index < 0 ? 0 : 1) << c.name;
    // No case changes a row's count.
    for (TSideType s : {SR, LR, SIDE}) EXPECT_EQ(list.GetNuRow(s), 2) << c.name;
  }
  EXPECT_GE(smtest::FindLogLine("[E120] XLS Rollers error"), 0);
}

TEST(Rollers, SheetReaderBadCells) {
  smtest::ProjectDir project;
  TRollers list;
  list.InitData(3, 0, 0);
  Workbook xls = RollerSheet({{0, 1, 100}, {0, 2, 200}, {0, 3, 300}});
  Worksheet& ws = xls.Sheet(0);
  ws.SetString(7, 1, "seg");  // after Number, Diameter and Z in the reading order
  ws.SetString(2, 2, "SR");   // face unreadable: skipped
  ws.Clear(11, 3);            // empty temperature: the row stops there
  list.SetFromXLS(xls, 0);

  // Row 1 was read up to the text in the segment column: Z and Diameter arrived, Segment and
  // Length kept the 0 from InitData.
  const TRoller& r0 = *list.GeTRoller(0, SR);
  EXPECT_EQ(r0.Z, 100);
  EXPECT_EQ(r0.Diameter, 250);
  EXPECT_EQ(r0.Segment, 0);
  EXPECT_EQ(r0.Length, 0);
  // The row with an unreadable face is skipped, so the second roller keeps Z 0.
  EXPECT_EQ(list.GeTRoller(1, SR)->Z, 0);
  EXPECT_EQ(list.GeTRoller(2, SR)->Z, 300);
  EXPECT_EQ(list.GeTRoller(2, SR)->T_Amb, 35);
  // With the temperature cell empty, the columns before it were read and TempRoller stays 0.
  EXPECT_EQ(list.GeTRoller(2, SR)->TempRoller, 0);
  EXPECT_GE(smtest::FindLogLine("[E120] XLS Rollers error"), 0);

  Workbook empty;
  list.SetFromXLS(empty, 0);
  list.SetFromXLS(empty, 2);
  // An empty workbook and a missing sheet change neither values nor counts.
  EXPECT_EQ(list.GeTRoller(0, SR)->Z, 100);
  EXPECT_EQ(list.GetNuRow(SR), 3);
}
