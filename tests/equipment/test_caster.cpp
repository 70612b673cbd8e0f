/*
 * These tests cover TCaster and TSegments. They check the constructor values and the derived
 * lengths, and they read caster, strand, pyrometer and segment sheets, where bad cells are
 * replaced and rows without a place are ignored. Index clipping is checked in every slot accessor,
 * and a full workbook round trip is run. AddSheet builds fixture sheets from rows of variant
 * cells. AdoptCaster lets a TInitData own the caster, so the readers and writers see its
 * GlobalStrand and GlobalThickness.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"
#include "equipment/UoCaster.h"
#include "equipment/UoSegments.h"
#include "platform/Workbook.h"

namespace {

using sm::TCaster;
using sm::TCasterType;
using sm::TInitData;
using sm::TOrderType;
using sm::TSegments;
using sm::Workbook;

// A cell of a fixture sheet: empty, a number or a text.
using Cell = std::variant<std::monostate, double, std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Each cell is written as (column, row). Empty monostate cells are skipped and stay unset. The
// index of the new sheet is returned.
int AddSheet(Workbook& xls, const std::string& name, const Rows& rows) {
  const int ix = xls.AddSheet(name);
  auto& ws = xls.Sheet(ix);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      // A number cell becomes a float, and a text cell becomes a string (next line).
      if (const double* d = std::get_if<double>(&cell)) ws.SetFloat(static_cast<int>(c), static_cast<int>(r), *d);
      if (const std::string* s = std::get_if<std::string>(&cell))
        ws.SetString(static_cast<int>(c), static_cast<int>(r), *s);
    }
  return ix;
}

// Holds the 27 strand headings in column order. The writer emits them in cells 0..26 of row 0, and
// the readers match against them.
const std::vector<std::string> kStrandHeadings = {
    "STRAND_ID", "CASTER_ID", "NAME", "LENGTH_MOLD", "LENGTH_TOP_STRAIGHT", "TOP_CURVE_PART", "TOP_ANGLE", "RADIUS",
    "ANGLE", "BOTTOM_CURVE_PART", "BOTTOM_ANGLE", "STRAIGHT_PART", "BURNING_PART", "LENGTH", "THIKNESSBLANK",
    "WIDTHBLANKMIN", "WIDTHBLANKMAX", "NumberOfSegments", "NumberOfLoops", "NumberOfNozzles_SR", "NumberOfNozzles_LR",
    "NumberOfNozzles_SIDE", "NumberOfRollers_SR", "NumberOfRollers_LR", "NumberOfRollers_SIDE",
    "NUMBERTHERMOCOUPLEBPS", "NUMBERPYROMETERS"};

// Turns the headings into one row of text cells for AddSheet.
std::vector<Cell> StrandHeadingRow() { return {kStrandHeadings.begin(), kStrandHeadings.end()}; }

// A caster that belongs to `init`, as the global object creates it.
TCaster& AdoptCaster(TInitData& init) { return *init.VoCaster.Adopt(std::make_unique<TCaster>(&init)); }

TEST(Caster, ConstructorValuesAndTheirLengths) {
  TInitData init;
  TCaster& c = AdoptCaster(init);
  EXPECT_EQ(c.Name, "Slab Caster");
  EXPECT_EQ(c.NuStrand, 2);
  EXPECT_EQ(c.Strand, 1);
  EXPECT_EQ(c.CasterType, TCasterType::ctSlab);
  EXPECT_EQ(c.NumberOfCircuts, 17);
  EXPECT_EQ(c.NumberPyrometers(), 2);
  ASSERT_NE(c.VSegments, nullptr);
  EXPECT_EQ(c.VSegments->Owner, &init);
  EXPECT_EQ(c.VSegments->NSegments(), 0);
  // FLength holds 26000 until GetLength overwrites it below.
  EXPECT_EQ(c.FLength, 26000);

  EXPECT_EQ(c.GetLength(), 12073);     // Trunc(9118.87 + 900 + 700 + 1355)
  // The mould (900) and the arc (9118.87) add to 10018.87, which is truncated to 10018.
  EXPECT_EQ(c.GetEndRadius(), 10018);  // arc + mould
  // GetEndCage is GetEndRadius plus the straight part: 10018 + 700. GetLength then adds the
  // burning part: 10718 + 1355 = 12073.
  EXPECT_EQ(c.GetEndCage(), 10718);    // ... + straight part
  // The three getters also store their results in FLength, FEndRadius and FEndCage.
  EXPECT_EQ(c.FLength, 12073);
  EXPECT_EQ(c.FEndRadius, 10018);
  EXPECT_EQ(c.FEndCage, 10718);

  // The angles of the transition curves and the upper mould part take no part.
  c.Top_Angle = 30;
  c.BOTTOM_Angle = 40;
  c.MoldUppPart = 500;
  EXPECT_EQ(c.GetLength(), 12073);
}

// The sheet has headings but no value row, so every strand value takes the reader's fallback.
TEST(Caster, HeadingOnlyStrandSheetGivesTheFallbackMachine) {
  TInitData init;
  TCaster& c = AdoptCaster(init);
  Workbook xls;
  const int strand = AddSheet(xls, "SM_STRAND", {StrandHeadingRow()});
  c.SetFromXLS(xls, 0, 0, strand);

  EXPECT_EQ(c.MoldHeight, 900);
  EXPECT_EQ(c.Length_Top_Straight, 2436);
  EXPECT_EQ(c.Top_CURVE_PART, 1998);
  EXPECT_EQ(c.Top_Angle, 9.5411);
  EXPECT_EQ(c.Radius, 8000);
  EXPECT_EQ(c.Angle, 65.3091);
  EXPECT_EQ(c.Bottom_Curve_Part, 3193.11);
  EXPECT_EQ(c.BOTTOM_Angle, 15.1498);
  EXPECT_EQ(c.StraightPart, 7000);
  EXPECT_EQ(c.Burning, 1355);
  EXPECT_EQ(c.Thicknessblank, 200);
  EXPECT_EQ(c.Widthblankmin, 800);
  EXPECT_EQ(c.Widthblankmax, 1500);
  // The fallback machine sets 14 segments.
  EXPECT_EQ(c.VSegments->NSegments(), 14);
  EXPECT_EQ(c.NumberOfCircuts, 17);
  EXPECT_EQ(c.NumberOfNozzles_SR, 78);
  EXPECT_EQ(c.NumberOfNozzles_LR, 78);
  EXPECT_EQ(c.NumberOfNozzles_SIDE, 3);
  EXPECT_EQ(c.NumberOfRollers_SR, 78);
  EXPECT_EQ(c.NumberOfRollers_LR, 78);
  EXPECT_EQ(c.NumberOfRollers_SIDE, 3);
  EXPECT_EQ(c.NUMBERTHERMOCOUPLEBPS, 30);
  // The constructor's two pyrometers are replaced by none.
  EXPECT_EQ(c.NumberPyrometers(), 0);

  EXPECT_EQ(c.GetLength(), 26000);  // 26000.98 truncated
  // The parts are consistent: 24645 - 17645 = 7000, the straight part, and 26000 - 24645 = 1355,
  // the burning part.
  EXPECT_EQ(c.GetEndRadius(), 17645);
  EXPECT_EQ(c.GetEndCage(), 24645);
}

TEST(Segments, AccessorsClipTheIndexAndStayInsideTheSlots) {
  TSegments s;
  for (int i = 0; i < sm::MaxSegments; ++i) {
    // The getters clip the index to the current count, so the count is raised before slot i is
    // read.
    s.SetNSegments(i);  // let every slot be reached
    // Untouched slots carry the default name "Seg.<index>".
    EXPECT_EQ(s.GetNameSegment(i), "Seg." + std::to_string(i));
  }
  s.SetNSegments(14);
  // With a count of 14, slots 0..14 (fifteen of them) can be written, because the index is clipped
  // to the count inclusive.
  for (int i = 0; i <= 14; ++i) s.SetStartSegment(i, 100.0 * i);
  // -3 is clipped to slot 0.
  EXPECT_EQ(s.GetStartSegment(-3), 0);
  EXPECT_EQ(s.GetStartSegment(30), 1400);  // clipped to slot 14
  s.SetEndSegment(30, 77);
  EXPECT_EQ(s.GetEndSegment(14), 77);

  // The count cannot leave the 20 slots, nor can a clipped index.
  s.SetNSegments(50);
  // 50 is clamped to MaxSegments.
  EXPECT_EQ(s.NSegments(), sm::MaxSegments);
  s.SetStartSegment(19, 1900);
  s.SetStartSegment(25, -1);  // clipped to 20: beyond the slots, ignored
  s.SetNameSegment(25, "x");
  EXPECT_EQ(s.GetStartSegment(19), 1900);
  // Index 25 is clipped to 20, which lies outside the slots, so the read gives 0. The name read on
  // the next line gives "".
  EXPECT_EQ(s.GetStartSegment(25), 0);
  EXPECT_EQ(s.GetNameSegment(25), "");
  // A negative count becomes 0.
  s.SetNSegments(-2);
  EXPECT_EQ(s.NSegments(), 0);
  s.SetFlow(5, 33);  // clipped to slot 0
  EXPECT_EQ(s.GetFlow(0), 33);
}

TEST(Caster, PyrometerAccessorsClipTheIndexAndStayInsideTheSlots) {
  // This caster has no owner.
  TCaster c;
  // With two pyrometers, indices are clipped to 0..2.
  c.SetNumberPyrometers(2);
  c.SetPozitionPyrometers(3, 4000);  // clipped to slot 2
  // -1 is clipped to slot 0.
  c.SetSidePyrometers(-1, TOrderType::otLeft);
  EXPECT_EQ(c.GetPozitionPyrometers(2), 4000);
  // 9 is clipped to 2, which holds 4000.
  EXPECT_EQ(c.GetPozitionPyrometers(9), 4000);
  EXPECT_EQ(c.GetSidePyrometers(0), TOrderType::otLeft);

  c.SetNumberPyrometers(7);  // the caster keeps five
  EXPECT_EQ(c.NumberPyrometers(), sm::MaxPyrometers);
  for (int i = 0; i < 5; ++i) c.SetPozitionPyrometers(i, 1000.0 * (i + 1));
  c.SetPozitionPyrometers(6, -1);  // beyond the slots: ignored
  // Index 5 is beyond slots 0..4, so the write is dropped. The read below returns the default
  // side, otSmall.
  c.SetSidePyrometers(5, TOrderType::otRight);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetPozitionPyrometers(i), 1000.0 * (i + 1));
  EXPECT_EQ(c.GetPozitionPyrometers(6), 0);
  EXPECT_EQ(c.GetSidePyrometers(5), TOrderType::otSmall);
  // A negative count becomes 0.
  c.SetNumberPyrometers(-3);
  EXPECT_EQ(c.NumberPyrometers(), 0);
  EXPECT_EQ(c.GetPozitionPyrometers(4), 1000);  // clipped to slot 0
  // ClearPyrometers resets every slot to position 0 and side otSmall. Raising the count to 5 makes
  // all five slots readable to check this.
  c.ClearPyrometers();
  c.SetNumberPyrometers(5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.GetPozitionPyrometers(i), 0);
    EXPECT_EQ(c.GetSidePyrometers(i), TOrderType::otSmall);
  }
}

TEST(Caster, WorkbookRoundTrip) {
  TInitData init;
  // The writers put GlobalStrand and GlobalThickness into the sheets, and the readers keep only
  // rows that match them. For that reason init2 below gets the same two values.
  init.GlobalStrand = 2;
  init.GlobalThickness = 250;
  TCaster& c = AdoptCaster(init);
  c.ID = 7;
  c.Name = "Caster Two";
  c.NuStrand = 2;
  c.Strand = 2;
  c.CasterType = TCasterType::ctBloom;
  c.MoldHeight = 800;
  c.Length_Top_Straight = 100.5;
  c.Top_CURVE_PART = 1500;
  c.Top_Angle = 5.25;
  c.Radius = 10000;
  c.Angle = 60;
  c.Bottom_Curve_Part = 2000;
  c.BOTTOM_Angle = 12.5;
  c.StraightPart = 6000;
  c.Burning = 1200;
  c.FLength = 1234;  // written as stored
  c.Thicknessblank = 250;
  c.Widthblankmin = 900;
  c.Widthblankmax = 1800;
  c.NumberOfCircuts = 12;
  c.NumberOfNozzles_SR = 40;
  c.NumberOfNozzles_LR = 41;
  c.NumberOfNozzles_SIDE = 4;
  c.NumberOfRollers_SR = 50;
  c.NumberOfRollers_LR = 51;
  c.NumberOfRollers_SIDE = 5;
  c.NUMBERTHERMOCOUPLEBPS = 24;
  c.SetNumberPyrometers(3);
  const TOrderType sides[] = {TOrderType::otLarge, TOrderType::otLeft, TOrderType::otRight};
  for (int i = 0; i < 3; ++i) {
    c.SetSidePyrometers(i, sides[i]);
    c.SetPozitionPyrometers(i, 5000.5 + i);
  }
  TSegments& s = *c.VSegments;
  s.SetNSegments(3);
  for (int i = 0; i < 3; ++i) {
    s.SetNameSegment(i, "S" + std::to_string(i));
    s.SetStartSegment(i, 1000.0 * i);
    s.SetEndSegment(i, 1000.0 * i + 900);
    s.SetSirkaSegStart(i, 210 + i);
    s.SetSirkaSegEnd(i, 209 + i);
    // Soft reduction alternates 0, 1, 0 across the slots.
    s.SetSoftReductionYes(i, i % 2);
    s.SetSR_Width_Start_Min(i, 200.5 + i);
    s.SetSR_Width_Start_Max(i, 220 + i);
    s.SetSR_Width_End_Min(i, 190 + i);
    s.SetSR_Width_End_Max(i, 215 + i);
  }

  Workbook out;
  const int casterSheet = out.AddSheet("SM_CASTER");
  const int strandSheet = out.AddSheet("SM_STRAND");
  const int pyroSheet = out.AddSheet("SM_PYROMETERS");
  const int segSheet = out.AddSheet("SM_SEGMENT");
  // The arguments are the caster, pyrometer and strand sheets in that order. The reader at 583
  // takes the same order.
  c.GetToXLS(out, casterSheet, pyroSheet, strandSheet);
  s.GetToXLS(out, segSheet);

  // Layout: headings in "F1", values without a format.
  const auto& strandWs = out.Sheet(strandSheet);
  // The last column is 26, so the sheet has 27 columns, one per heading.
  ASSERT_EQ(strandWs.LastCol(), 26);
  for (int col = 0; col <= 26; ++col) {
    EXPECT_EQ(strandWs.AsString(col, 0), kStrandHeadings[static_cast<size_t>(col)]);
    EXPECT_EQ(strandWs.FormatOf(col, 0), "F1");
    EXPECT_EQ(strandWs.FormatOf(col, 1), "");
  }
  EXPECT_EQ(strandWs.AsInteger(0, 1), 2);  // global strand
  // Column 13 (LENGTH) holds the stored FLength of 1234, not a recomputed length.
  EXPECT_EQ(strandWs.AsFloat(13, 1), 1234);
  EXPECT_EQ(out.DefaultFormat(), "");
  const auto& segWs = out.Sheet(segSheet);
  EXPECT_EQ(segWs.AsString(0, 0), "SEGEMNT_ID");
  EXPECT_EQ(segWs.AsString(13, 0), "SR_WIDTH_END_MAX");
  // One heading row plus three segment rows.
  EXPECT_EQ(segWs.LastRow(), 3);
  EXPECT_EQ(segWs.AsInteger(3, 1), -1);  // slot 0 is segment -1
  // Column 2 is the thickness column and carries the global thickness of 250.
  EXPECT_EQ(segWs.AsInteger(2, 1), 250);
  // One heading row plus three pyrometer rows.
  EXPECT_EQ(out.Sheet(pyroSheet).LastRow(), 3);
  EXPECT_EQ(out.Sheet(pyroSheet).AsInteger(1, 1), 2);  // the caster's strand

  // The workbook is saved to memory and reopened, so the values pass through the stored form.
  Workbook in = Workbook::OpenMemory(out.SaveToMemory());
  TInitData init2;
  init2.GlobalStrand = 2;
  init2.GlobalThickness = 250;
  TCaster& r = AdoptCaster(init2);
  // "sm_caster" finds "SM_CASTER", so sheet lookup ignores case.
  r.SetFromXLS(in, in.FindSheet("sm_caster"), in.FindSheet("SM_PYROMETERS"), in.FindSheet("SM_STRAND"));
  r.VSegments->SetFromXLS(in, in.FindSheet("SM_SEGMENT"));

  EXPECT_EQ(r.ID, 7);
  EXPECT_EQ(r.Name, "Caster Two");
  EXPECT_EQ(r.NuStrand, 2);
  EXPECT_EQ(r.CasterType, TCasterType::ctBloom);
  EXPECT_EQ(r.MoldHeight, 800);
  EXPECT_EQ(r.Length_Top_Straight, 100.5);
  EXPECT_EQ(r.Top_CURVE_PART, 1500);
  EXPECT_EQ(r.Top_Angle, 5.25);
  EXPECT_EQ(r.Radius, 10000);
  EXPECT_EQ(r.Angle, 60);
  EXPECT_EQ(r.Bottom_Curve_Part, 2000);
  EXPECT_EQ(r.BOTTOM_Angle, 12.5);
  EXPECT_EQ(r.StraightPart, 6000);
  EXPECT_EQ(r.Burning, 1200);
  EXPECT_EQ(r.FLength, 1234);
  EXPECT_EQ(r.Thicknessblank, 250);
  EXPECT_EQ(r.Widthblankmin, 900);
  EXPECT_EQ(r.Widthblankmax, 1800);
  EXPECT_EQ(r.NumberOfCircuts, 12);
  EXPECT_EQ(r.NumberOfNozzles_SR, 40);
  EXPECT_EQ(r.NumberOfNozzles_LR, 41);
  EXPECT_EQ(r.NumberOfNozzles_SIDE, 4);
  EXPECT_EQ(r.NumberOfRollers_SR, 50);
  EXPECT_EQ(r.NumberOfRollers_LR, 51);
  EXPECT_EQ(r.NumberOfRollers_SIDE, 5);
  EXPECT_EQ(r.NUMBERTHERMOCOUPLEBPS, 24);
  EXPECT_EQ(r.NumberPyrometers(), 3);
  // GetLength is recomputed from the geometry that was read back, so it matches the source caster.
  EXPECT_EQ(r.GetLength(), c.GetLength());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.GetSidePyrometers(i), sides[i]);
    EXPECT_EQ(r.GetPozitionPyrometers(i), 5000.5 + i);
  }
  const TSegments& rs = *r.VSegments;
  EXPECT_EQ(rs.NSegments(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rs.GetNameSegment(i), "S" + std::to_string(i));
    EXPECT_EQ(rs.GetStartSegment(i), 1000.0 * i);
    EXPECT_EQ(rs.GetEndSegment(i), 1000.0 * i + 900);
    EXPECT_EQ(rs.GetSirkaSegStart(i), 210 + i);
    EXPECT_EQ(rs.GetSirkaSegEnd(i), 209 + i);
    EXPECT_EQ(rs.GetSoftReductionYes(i), i % 2);
    EXPECT_EQ(rs.GetSR_Width_Start_Min(i), 200.5 + i);
    // The reader does not take the other soft-reduction columns.
    EXPECT_EQ(rs.GetSR_Width_Start_Max(i), 0);
  }
}

TEST(Caster, NoPyrometersWritesOnlyTheHeadingAndReadsNothing) {
  TInitData init;
  TCaster& c = AdoptCaster(init);
  c.SetNumberPyrometers(0);
  Workbook xls;
  const int pyro = xls.AddSheet("SM_PYROMETERS");
  c.GetToXLS(xls, 0, pyro, 0);
  // Only the heading row is written when there are no pyrometers.
  EXPECT_EQ(xls.Sheet(pyro).LastRow(), 0);
  EXPECT_EQ(xls.Sheet(pyro).AsString(4, 0), "POZITION");

  // With no pyrometers the pyrometer sheet is not looked at.
  Rows strandRows = {StrandHeadingRow(), std::vector<Cell>(27)};
  // Column 26 (NUMBERPYROMETERS) is 0, and every other value cell of the row stays empty.
  strandRows[1][26] = 0.0;
  Workbook in;
  const int strand = AddSheet(in, "SM_STRAND", strandRows);
  // This row would put a pyrometer at 3000 in slot 0 if the sheet were read.
  const int p = AddSheet(in, "SM_PYROMETERS", {{"ID", "NUMBER_STRANDS", "NUMBER", "SIDE", "POZITION"}, {1.0, 1.0, 1.0, 2.0, 3000.0}});
  c.SetFromXLS(in, 0, p, strand);
  EXPECT_EQ(c.GetPozitionPyrometers(0), 0);
}

// Bad cells of each sheet, one fixture each.
TEST(Caster, ReadersReplaceBadCellsAndIgnoreWhatHasNoPlace) {
  TInitData init;  // global strand 1, thickness 200
  TCaster& c = AdoptCaster(init);

  Workbook xls;
  // Caster sheet: lower-case heading, a text in number cells, an unknown
  // type ordinal; the value row is the last used row.
  const int caster = AddSheet(xls, "SM_CASTER",
                              {{"CASTER_ID", "CASTER_NAME", "number_strands", "CASTER_TYPE"},
                               {1.0, "old", 9.0, 1.0},
                               {"abc", "KL01", 3.0, 9.0}});
  // Strand sheet: a text radius, a heading that does not match (angle
  // kept), an integer count holding a fraction, nine pyrometers (five kept).
  Rows strandRows = {StrandHeadingRow(), std::vector<Cell>(27, Cell{1.0})};
  // The column heading no longer matches, so that column is not read. Angle keeps the 42 set
  // below.
  strandRows[0][8] = std::string("ANGLE_X");
  // A text radius is replaced by the fallback of 8000.
  strandRows[1][7] = std::string("eight thousand");
  strandRows[1][3] = 850.0;
  // NumberOfLoops holds 12.5, and NumberOfCircuts reads 17 afterwards.
  strandRows[1][18] = 12.5;
  // 30 segments are clamped to MaxSegments.
  strandRows[1][17] = 30.0;
  // Nine pyrometers are clamped to five.
  strandRows[1][26] = 9.0;
  const int strand = AddSheet(xls, "SM_STRAND", strandRows);
  // NUMBER is 1-based: number n fills slot n-1, so numbers 0, -2 and 6 have no slot. In the rows
  // shown, SIDE 1 gives otLarge and SIDE 3 gives otRight. A row of another strand is skipped.
  const int pyro = AddSheet(xls, "SM_PYROMETERS",
                            {{"ID", "NUMBER_STRANDS", "NUMBER", "SIDE", "POZITION"},
                             {1.0, 1.0, 2.0, 1.0, 4100.0},    // slot 1
                             {2.0, 2.0, 3.0, 1.0, 9999.0},    // another strand
                             {3.0, 1.0, 6.0, 3.0, 9999.0},    // no sixth slot
                             {4.0, 1.0, 0.0, 3.0, 9999.0},    // no slot 0
                             {5.0, 1.0, -2.0, 3.0, 9999.0},   // negative number
                             {6.0, 1.0, "x", 9.0, "far"},     // number 1; bad face, bad position
                             {7.0, 1.0, 5.0, 3.0, 12000.0}}); // slot 4
  // Set before reading, so the test can show that the mismatched heading leaves it alone.
  c.Angle = 42;
  c.SetFromXLS(xls, caster, pyro, strand);

  EXPECT_EQ(c.ID, 1);
  EXPECT_EQ(c.Name, "KL01");
  EXPECT_EQ(c.NuStrand, 3);
  // CASTER_TYPE 9 is not a known ordinal, and the type reads ctSlab.
  EXPECT_EQ(c.CasterType, TCasterType::ctSlab);
  EXPECT_EQ(c.MoldHeight, 850);
  EXPECT_EQ(c.Radius, 8000);
  EXPECT_EQ(c.Angle, 42);
  EXPECT_EQ(c.NumberOfCircuts, 17);
  EXPECT_EQ(c.VSegments->NSegments(), sm::MaxSegments);
  EXPECT_EQ(c.NumberPyrometers(), 5);
  EXPECT_EQ(c.GetSidePyrometers(1), TOrderType::otLarge);
  EXPECT_EQ(c.GetPozitionPyrometers(1), 4100);
  // The "x" row lands in slot 0, where its bad face and bad position give otSmall and 0.
  EXPECT_EQ(c.GetSidePyrometers(0), TOrderType::otSmall);
  EXPECT_EQ(c.GetPozitionPyrometers(0), 0);
  EXPECT_EQ(c.GetSidePyrometers(2), TOrderType::otSmall);
  EXPECT_EQ(c.GetPozitionPyrometers(2), 0);
  EXPECT_EQ(c.GetSidePyrometers(4), TOrderType::otRight);
  EXPECT_EQ(c.GetPozitionPyrometers(4), 12000);

  // Missing sheets (indices that are not there) leave the caster as it is
  // and do not stop the sheets that are there.
  TCaster d;
  // Caster sheet 99 and pyrometer sheet -1 do not exist, but the strand sheet is still read:
  // MoldHeight becomes 850 and the name stays.
  d.SetFromXLS(xls, 99, -1, strand);
  EXPECT_EQ(d.Name, "Slab Caster");
  EXPECT_EQ(d.MoldHeight, 850);
  // No sheet exists, so nothing changes.
  d.SetFromXLS(xls, -5, 77, 123);
  EXPECT_EQ(d.MoldHeight, 850);
  // Writing into sheets that are not there fails quietly.
  EXPECT_NO_THROW(d.GetToXLS(xls, 99, 98, -1));
}

TEST(Segments, ReaderTakesOnlyRowsOfThisStrandAndThickness) {
  TInitData init;  // global strand 1, thickness 200
  TCaster& c = AdoptCaster(init);
  TSegments& s = *c.VSegments;
  // The count is preset, because the reader fills slots but leaves the count alone.
  s.SetNSegments(14);
  Workbook xls;
  // SEGMENT_NO n fills slot n+1, so -1 gives slot 0 and 18 gives slot 19. -2 and 19 have no slot.
  // Rows whose strand or thickness differ from the global 1 and 200 are skipped.
  const int seg = AddSheet(
      xls, "SM_SEGMENT",
      {{"SEGEMNT_ID", "STRAND_NO", "THICKNESS", "SEGMENT_NO", "SEGMENT_NAME", "LENGTH_START", "LENGTH_END",
        "WIDTH_START", "WIDTH_END", "SOFTREDUCTIONYES", "SR_WIDTH_START_MIN", "SR_WIDTH_START_MAX"},
       {1.0, 1.0, 200.0, -1.0, "Bender", 900.0, 1800.0, 210.0, 209.0, 0.0, 1.0, 2.0},   // slot 0
       {2.0, 1.0, 200.0, 0.0, "S0", 1800.0, 3000.0, 209.0, 208.0, 1.0, 205.5, 2.0},    // slot 1
       {3.0, 2.0, 200.0, 1.0, "other strand", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
       {4.0, 1.0, 250.0, 2.0, "other thickness", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
       {5.0, 1.0, 200.0, -2.0, "below -1", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
       {6.0, 1.0, 200.0, 19.0, "no slot 20", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
       {7.0, 1.0, 200.0, 18.0, "last slot", "start?", 5000.0, 1.0, 1.0, "yes", 1.0},    // slot 19
       {8.0, "x", 200.0, 3.0, "strand unreadable: 1", 7000.0},                          // slot 4
       {9.0, 1.0, "t", 4.0, "thickness unreadable: row 9"}}); // skipped: 9 != 200

  s.SetFromXLS(xls, seg);
  EXPECT_EQ(s.NSegments(), 14);  // not changed by the reader
  EXPECT_EQ(s.GetNameSegment(0), "Bender");
  EXPECT_EQ(s.GetStartSegment(0), 900);
  EXPECT_EQ(s.GetEndSegment(0), 1800);
  EXPECT_EQ(s.GetSirkaSegStart(0), 210);
  EXPECT_EQ(s.GetSirkaSegEnd(0), 209);
  EXPECT_EQ(s.GetSR_Width_Start_Min(0), 1);
  EXPECT_EQ(s.GetSR_Width_Start_Max(0), 0);  // column 11 is not read
  EXPECT_EQ(s.GetNameSegment(1), "S0");
  EXPECT_EQ(s.GetSoftReductionYes(1), 1);
  EXPECT_EQ(s.GetSR_Width_Start_Min(1), 205.5);
  // Slots that no row reached keep their default names.
  EXPECT_EQ(s.GetNameSegment(2), "Seg.2");
  EXPECT_EQ(s.GetNameSegment(3), "Seg.3");
  EXPECT_EQ(s.GetNameSegment(4), "strand unreadable: 1");
  EXPECT_EQ(s.GetStartSegment(4), 7000);
  EXPECT_EQ(s.GetEndSegment(4), 0);  // missing cells take their fallbacks
  EXPECT_EQ(s.GetNameSegment(5), "Seg.5");
  // The count is raised so slot 19 can be read, because the getters clip to the count.
  s.SetNSegments(19);
  EXPECT_EQ(s.GetNameSegment(19), "last slot");
  // The text "start?" becomes 0.
  EXPECT_EQ(s.GetStartSegment(19), 0);
  EXPECT_EQ(s.GetEndSegment(19), 5000);
  // The text "yes" in SOFTREDUCTIONYES becomes 0.
  EXPECT_EQ(s.GetSoftReductionYes(19), 0);

  // A sheet that is not there changes nothing.
  EXPECT_NO_THROW(s.SetFromXLS(xls, 42));
  EXPECT_EQ(s.GetNameSegment(0), "Bender");
  // Writing into it is the caller's error and reported as such.
  EXPECT_THROW(s.GetToXLS(xls, 42), sm::WorkbookError);
}

}  // namespace
