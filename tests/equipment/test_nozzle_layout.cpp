/*
 * Tests TNozzleLayout, which keeps a separate list of TRowNozzle rows for each of the
 * small-radius, large-radius and side faces. The counts can be set with InitData, SetNuRow, Add,
 * Delete and Clear, and GetNozzle returns nullptr for any index or face out of range. GetToXLS
 * writes all rows to a location sheet under a heading row, and SetFromXLS reads such a sheet back.
 * Through its owner, Env supplies strand 2 and thickness 250, which the writer puts in each row
 * and which the reader checks rows against. LocationSheet builds reader input under the writer's
 * own headings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoNozzleLayout.h"
#include "platform/Workbook.h"
#include "support/TestSupport.h"

using namespace sm;

namespace {

// The three faces are numbered 0, 1 and 2. The same numbers appear in the face column of the sheet
// and in the static_casts below.
constexpr TSideType SR = TSideType::SmallR;
constexpr TSideType LR = TSideType::LargeR;
constexpr TSideType SIDE = TSideType::Side;

}  // namespace

TEST(NozzleLayout, InitDataCountsAndReset) {
  smtest::ProjectDir project;
  TInitData owner;
  TNozzleLayout layout(&owner);
  EXPECT_EQ(layout.GetNuRow(SR), 0);
  // An empty layout already has room for 10 rows in a face.
  EXPECT_EQ(layout.LenOfRow(), 10);

  // A fresh row has its own defaults, while InitData sets its rows to zero, as the loop below
  // shows.
  TRowNozzle fresh;
  EXPECT_EQ(fresh.Zone, 1);
  EXPECT_EQ(fresh.Distance, 200);
  EXPECT_EQ(fresh.TSurface, 750);

  // The log level is raised only around InitData so that its M20 message is written.
  Library().LogLevel = 1;
  layout.InitData(78, 78, 3);
  Library().LogLevel = 0;
  EXPECT_GE(smtest::FindLogLine("[M20] Set of Nozzle Numbers 78, 78, 3"), 0);
  EXPECT_EQ(layout.GetNuRow(SR), 78);
  EXPECT_EQ(layout.GetNuRow(LR), 78);
  EXPECT_EQ(layout.GetNuRow(SIDE), 3);
  EXPECT_GE(layout.LenOfRow(), 78);
  for (TSideType s : {SR, LR, SIDE})
    for (int i = 0; i < layout.GetNuRow(s); ++i) {
      const TRowNozzle* row = layout.GetNozzle(i, s);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Zone, 0);
      EXPECT_EQ(row->Distance, 0);
      EXPECT_EQ(row->TSurface, 0);
      EXPECT_EQ(row->TAmbient, 0);
      EXPECT_EQ(row->Nozzle, "0");
      EXPECT_EQ(row->Owner, &owner);
    }
  // An index equal to the count, a negative index and face value 3 all give nullptr rather than a
  // row.
  EXPECT_EQ(layout.GetNozzle(78, SR), nullptr);
  EXPECT_EQ(layout.GetNozzle(-1, SR), nullptr);
  EXPECT_EQ(layout.GetNozzle(0, static_cast<TSideType>(3)), nullptr);

  // Again on a filled layout: exactly the new counts, the kept rows reset
  // (the type, segment and angle are not part of the reset).
  layout.GetNozzle(1, SR)->Z = 900;
  layout.GetNozzle(1, SR)->IDNozzle = 4;
  layout.InitData(2, 80, 0);
  EXPECT_EQ(layout.GetNuRow(SR), 2);
  EXPECT_EQ(layout.GetNuRow(LR), 80);
  EXPECT_EQ(layout.GetNuRow(SIDE), 0);
  EXPECT_EQ(layout.GetNozzle(1, SR)->Z, 0);
  EXPECT_EQ(layout.GetNozzle(1, SR)->IDNozzle, 4);
  EXPECT_EQ(layout.GetNozzle(79, LR)->Zone, 0);

  // A negative count leaves the face with no rows.
  layout.InitData(-5, 0, 1);
  EXPECT_EQ(layout.GetNuRow(SR), 0);
}

TEST(NozzleLayout, AddDeleteClearAndCount) {
  TNozzleLayout layout;
  // Z runs 0, 100, ..., 1100 over the twelve rows. The room for rows grows to 20.
  for (int i = 0; i < 12; ++i) layout.Add(LR)->Z = 100.0 * i;
  EXPECT_EQ(layout.GetNuRow(LR), 12);
  EXPECT_EQ(layout.LenOfRow(), 20);
  // Deleting row 0 shifts the rest down to indices 0..10. After that, index 11 and index -1 are
  // out of range and are ignored.
  layout.Delete(0, LR);
  layout.Delete(11, LR);  // past the end now
  layout.Delete(-1, LR);
  EXPECT_EQ(layout.GetNuRow(LR), 11);
  EXPECT_EQ(layout.GetNozzle(0, LR)->Z, 100);
  EXPECT_EQ(layout.GetNozzle(10, LR)->Z, 1100);
  EXPECT_EQ(layout.GetNuRow(SR), 0);

  // A larger count gives every index a row, a smaller one drops the tail.
  layout.SetNuRow(SR, 5);
  for (int i = 0; i < 5; ++i) EXPECT_NE(layout.GetNozzle(i, SR), nullptr);
  layout.SetNuRow(LR, 3);
  // Trimming to 3 keeps the first rows, with Z 100, 200 and 300.
  EXPECT_EQ(layout.GetNozzle(2, LR)->Z, 300);
  EXPECT_EQ(layout.GetNozzle(3, LR), nullptr);
  layout.Clear(LR);
  EXPECT_EQ(layout.GetNuRow(LR), 0);
  // Add with a face outside 0..2 returns nullptr.
  EXPECT_EQ(layout.Add(static_cast<TSideType>(7)), nullptr);
}

namespace {

// The strand is set both on the owner and on its caster. 2 and 250 are the values the sheet rows
// below are written with and matched against.
struct Env {
  TInitData owner;
  Env() {
    owner.GlobalStrand = 2;
    owner.GlobalThickness = 250;
    owner.VoCaster.Adopt(std::make_unique<TCaster>(&owner));
    owner.VoCaster->Strand = 2;
  }
};

// Every field is made to depend on the face and the index, so a row read back into the wrong place
// shows up. The .5 in Z and Pitch checks that fractions survive the sheet.
void FillRow(TRowNozzle& r, int s, int i) {
  r.Z = 1000.5 + 100 * i + s;
  r.Excentric = 12.25 * s - i;
  r.IDNozzle = 1 + (i + s) % 3;
  r.NumberNozzle = 3 + i;
  r.Zone = 1 + s * 4 + i;
  r.Pitch = 210.5 + i;
  r.Distance = 180 + s;
  r.Angle = 60 + i;
  r.Segment = s + i;
}

// A nozzle-location sheet with the headings and one row per entry
// {strand, thickness, face, row, Z}.
struct SheetRow {
  int strand, thickness, face, row;
  double z;
};

// Each data row is written as follows: column 0 holds the running number, 1 the strand, 2 the
// thickness, 3 the face and 4 the row number, counted from 1. Column 6 holds Z. Columns 5 and 7 to
// 13 get fixed values, which the reader stores as Segment 4, IDNozzle 2, Excentric 5, NumberNozzle
// 6, Zone 7, Pitch 8, Distance 9 and Angle 10.
Workbook LocationSheet(const std::vector<SheetRow>& rows) {
  Workbook xls;
  TNozzleLayout empty;
  empty.GetToXLS(xls, 0);  // headings only
  Worksheet& ws = xls.Sheet(0);
  int r = 0;
  for (const SheetRow& s : rows) {
    ++r;
    ws.SetInteger(0, r, r);
    ws.SetInteger(1, r, s.strand);
    ws.SetInteger(2, r, s.thickness);
    ws.SetInteger(3, r, s.face);
    ws.SetInteger(4, r, s.row);
    ws.SetInteger(5, r, 4);
    ws.SetFloat(6, r, s.z);
    ws.SetInteger(7, r, 2);
    ws.SetFloat(8, r, 5);
    ws.SetInteger(9, r, 6);
    ws.SetInteger(10, r, 7);
    ws.SetFloat(11, r, 8);
    ws.SetFloat(12, r, 9);
    ws.SetFloat(13, r, 10);
    ws.SetInteger(14, r, 0);
  }
  return xls;
}

}  // namespace

TEST(NozzleLayout, SheetRoundTrip) {
  Env env;
  TNozzleLayout out(&env.owner);
  out.InitData(4, 3, 2);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < out.GetNuRow(static_cast<TSideType>(s)); ++i)
      FillRow(*out.GetNozzle(i, static_cast<TSideType>(s)), s, i);

  Workbook xls;
  xls.AddSheet("SM_NOZZLE_LOC");
  out.GetToXLS(xls, 1);
  const Worksheet& ws = xls.Sheet(1);
  EXPECT_EQ(ws.AsString(2, 0), "WIDTH");
  EXPECT_EQ(ws.AsString(8, 0), "EXCCENTRIC");
  EXPECT_EQ(ws.FormatOf(14, 0), "F1");
  // 4 + 3 + 2 = 9 rows lie under the heading row 0. Sheet rows 1 to 4 are small radius, so row 6
  // holds large-radius index 1, with face 1 and row number 2.
  EXPECT_EQ(ws.LastRow(), 9);
  // Row 6 is the second large-radius row.
  EXPECT_EQ(ws.AsInteger(0, 6), 6);
  EXPECT_EQ(ws.AsInteger(1, 6), 2);
  EXPECT_EQ(ws.AsInteger(2, 6), 250);
  EXPECT_EQ(ws.AsInteger(3, 6), 1);
  EXPECT_EQ(ws.AsInteger(4, 6), 2);
  // The F1 format is given to the heading cell of column 14 only, and data cells carry none.
  EXPECT_EQ(ws.FormatOf(0, 6), "");

  TNozzleLayout in(&env.owner);
  in.InitData(4, 3, 2);
  // The workbook is saved to memory and opened again, so the values go through the stored file
  // format before they are read.
  Workbook back = Workbook::OpenMemory(xls.SaveToMemory());
  in.SetFromXLS(back, 1);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < out.GetNuRow(static_cast<TSideType>(s)); ++i) {
      const TRowNozzle& a = *out.GetNozzle(i, static_cast<TSideType>(s));
      const TRowNozzle& b = *in.GetNozzle(i, static_cast<TSideType>(s));
      const std::string at = std::to_string(s) + "/" + std::to_string(i);
      EXPECT_EQ(b.Z, a.Z) << at;
      EXPECT_EQ(b.Excentric, a.Excentric) << at;
      EXPECT_EQ(b.IDNozzle, a.IDNozzle) << at;
      EXPECT_EQ(b.NumberNozzle, a.NumberNozzle) << at;
      EXPECT_EQ(b.Zone, a.Zone) << at;
      EXPECT_EQ(b.Pitch, a.Pitch) << at;
      EXPECT_EQ(b.Distance, a.Distance) << at;
      EXPECT_EQ(b.Angle, a.Angle) << at;
      EXPECT_EQ(b.Segment, a.Segment) << at;
    }
}

// Sheet rows that do not belong to this strand or name no row are left out;
// the others land in their row. Rows of the layout: 2 SR, 2 LR, 1 Side.
TEST(NozzleLayout, SheetReaderSelectsAndSkipsRows) {
  smtest::ProjectDir project;
  struct Case {
    const char* name;
    SheetRow row;
    TSideType face;  // where a taken row lands
    int index;       // -1: nothing changes
  };
  const Case cases[] = {
      {"own row", {2, 250, 0, 1, 555}, SR, 0},
      {"face 2 row 1", {2, 250, 2, 1, 555}, SIDE, 0},
      {"last LR row", {2, 250, 1, 2, 555}, LR, 1},
      {"other strand", {1, 250, 0, 1, 555}, SR, -1},
      {"other thickness", {2, 200, 0, 1, 555}, SR, -1},
      {"row number 0", {2, 250, 0, 0, 555}, SR, -1},
      {"row past the count", {2, 250, 2, 2, 555}, SIDE, -1},
      {"far past the count", {2, 250, 1, 100000, 555}, LR, -1},
      {"face 3", {2, 250, 3, 1, 555}, SR, -1},
      {"negative face", {2, 250, -1, 1, 555}, SR, -1},
      {"negative row", {2, 250, 0, -1, 555}, SR, -1},
  };
  for (const Case& c : cases) {
    Env env;
    TNozzleLayout layout(&env.owner);
    layout.InitData(2, 2, 1);
    Workbook xls = LocationSheet({c.row});
    layout.SetFromXLS(xls, 0);
    int changed = 0;
    for (TSideType s : {SR, LR, SIDE})
      for (int i = 0; i < layout.GetNuRow(s); ++i) {
        const TRowNozzle& r = *layout.GetNozzle(i, s);
        // InitData zeroed every Z, so a nonzero Z marks the one row the reader filled.
        if (r.Z == 0) continue;
        ++changed;
        EXPECT_EQ(s, c.face) << c.name;
        EXPECT_EQ(i, c.index) << c.name;
        EXPECT_EQ(r.Z, 555) << c.name;
        EXPECT_EQ(r.Segment, 4) << c.name;
        EXPECT_EQ(r.IDNozzle, 2) << c.name;
        EXPECT_EQ(r.Excentric, 5) << c.name;
        EXPECT_EQ(r.NumberNozzle, 6) << c.name;
        EXPECT_EQ(r.Zone, 7) << c.name;
        EXPECT_EQ(r.Pitch, 8) << c.name;
        EXPECT_EQ(r.Distance, 9) << c.name;
        EXPECT_EQ(r.Angle, 10) << c.name;
      }
    EXPECT_EQ(changed, c.index < 0 ? 0 : 1) << c.name;
    // The reader never changes the counts, not even for a row number beyond them.
    EXPECT_EQ(layout.GetNuRow(SR), 2) << c.name;
    EXPECT_EQ(layout.GetNuRow(LR), 2) << c.name;
    EXPECT_EQ(layout.GetNuRow(SIDE), 1) << c.name;
  }
  // At least one of the skipped rows logs the E120 error.
  EXPECT_GE(smtest::FindLogLine("[E120] XLS Rollers error"), 0);
}

TEST(NozzleLayout, SheetReaderBadCells) {
  smtest::ProjectDir project;
  Env env;
  TNozzleLayout layout(&env.owner);
  layout.InitData(3, 0, 0);
  Workbook xls = LocationSheet({{2, 250, 0, 1, 111}, {2, 250, 0, 2, 222}, {2, 250, 0, 3, 333}});
  Worksheet& ws = xls.Sheet(0);
  // Row 1: text in the type column: Z and Excentric are set before it, the
  // rest of the row is not.
  ws.SetString(7, 1, "type 2");
  // Row 2: text in the strand column counts as strand 2 (its row number).
  ws.SetString(1, 2, "two");
  // Row 3: text in the face column: skipped.
  ws.SetString(3, 3, "SR");
  layout.SetFromXLS(xls, 0);

  // Nothing from column 7 onward is stored, so IDNozzle, Zone and Segment keep the zero from
  // InitData.
  const TRowNozzle& r0 = *layout.GetNozzle(0, SR);
  EXPECT_EQ(r0.Z, 111);
  EXPECT_EQ(r0.Excentric, 5);
  EXPECT_EQ(r0.IDNozzle, 0);
  EXPECT_EQ(r0.Zone, 0);
  EXPECT_EQ(r0.Segment, 0);
  EXPECT_EQ(layout.GetNozzle(1, SR)->Z, 222);
  // The third small-radius row stays at the zero from InitData.
  EXPECT_EQ(layout.GetNozzle(2, SR)->Z, 0);
  EXPECT_GE(smtest::FindLogLine("[E120] XLS Rollers error"), 0);

  // Missing and empty sheets change nothing.
  Workbook empty;
  // Reading sheet 0 or sheet 3 of a workbook that holds no location data leaves both the rows and
  // the counts as they were.
  layout.SetFromXLS(empty, 0);
  layout.SetFromXLS(empty, 3);
  EXPECT_EQ(layout.GetNozzle(0, SR)->Z, 111);
  EXPECT_EQ(layout.GetNuRow(SR), 3);

  // Writing into a sheet that does not exist ends quietly.
  layout.GetToXLS(empty, 4);
  // GetToXLS adds no sheet for the index it was given.
  EXPECT_EQ(empty.SheetCount(), 1);
}
