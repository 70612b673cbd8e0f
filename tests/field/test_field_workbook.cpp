// The field workbook: its sheets, labels and values as written from the
// built-in caster, the zone block's rule, the field built from the cuts, and
// where the workbook goes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoDef.h"
#include "core/UoSheet.h"
#include "equipment/UoHeat.h"
#include "field/UoFieldWorkbook.h"
#include "field/UoTempField.h"
#include "interface/HostModel.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"

using namespace sm;
using hosttest::HostModel;
using hosttest::Locked;
namespace fs = std::filesystem;

namespace {

// A cut value that differs in every cell: 1000 + 10 c + r / 1000.
double CutValue(int sheet, int c, int r) { return 1000 + sheet + 10.0 * c + r / 1000.0; }

// The built-in caster's field, its cuts and fronts filled with CutValue.
void FillField(TInitData& init) {
  // FillField puts a distinct value into every cut cell and every front node, so a misplaced cell
  // in the workbook shows up as a wrong number, not as a matching one.
  TTemperatureFile& f = *init.VoTemperature;
  f.VytvorPole();
  // This order sets the sheet argument of CutValue: cut s is expected on worksheet s + 1, from
  // T_CW through T_SIDE.
  DynDoubleArray* cuts[5] = {&f.Temperature_CW, &f.Temperature_CH, &f.Temperature_SR, &f.Temperature_LR,
                             &f.Temperature_Side};
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < cuts[s]->Extent(0); ++c)
      for (int r = 0; r < f.nz(); ++r) (*cuts[s])(c, r) = CutValue(s, c, r);
  // Interval slot 0 goes to the SOLIDUS sheet and slot 1 to LIQIDUS. At i = 3, j = 2 these give
  // 302 and 152, the values checked further down.
  for (int i = 0; i < f.nw(); ++i)
    for (int j = 0; j < f.nh(); ++j) f.IntervalAt(i, j, 0) = 100 * i + j, f.IntervalAt(i, j, 1) = 50 * i + j;
  // NuHeat and Order appear as the heat number in the HEAT sheet and also make up the file name
  // 1234-2.xlsx that SaveXLSX writes.
  init.VoHeat->NuHeat = 1234;
  init.VoHeat->Order = 2;
}

}  // namespace

TEST(FieldWorkbook, SheetsLabelsAndValues) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  // The data is gathered inside Locked and returned by value; the workbook is built from that
  // value after the lambda returns.
  const TFieldWorkbookData d = Locked([](TInitData& init) {
    FillField(init);
    return GatherFieldWorkbook(*init.VoTemperature);
  });
  Workbook wb = BuildFieldWorkbook(d);
  // A workbook as a host opens it.
  wb = Workbook::OpenMemory(wb.SaveToMemory());
  const char* names[8] = {"HEAT", "T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE", "SOLIDUS", "LIQIDUS"};
  ASSERT_EQ(wb.SheetCount(), 8);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(wb.Sheet(s).Name(), names[s]);

  const Worksheet& heat = wb.Sheet(0);
  // Column widths are stored in 1/256 character units, so 7680 reads back as 30.
  EXPECT_EQ(heat.ColumnWidth(0).value_or(0), 30);  // 7680 / 256
  struct Label {
    int row, col;
    const char* text;
  };
  const Label labels[] = {
      {0, 0, "DATE/TIME"},        {0, 2, "TIME"},          {1, 0, "DATE/TIME"},        {2, 1, "SEQENCE"},
      {3, 0, "SEQENCE/HEAT"},     {4, 3, "FILE"},          {6, 1, "C"},                {6, 19, "CO"},
      {8, 1, "LIQUDUS"},          {10, 0, "CASTING SPEED"}, {11, 2, "FREQVENCI"},      {13, 6, "DT"},
      {14, 0, "COOLING MOLD SR"}, {16, 0, "COOLING MOLD RIGHT"}, {17, 0, "COOLING MOLD LEFT"},
      {18, 2, "T AIR"},           {20, 0, "SECONDARY COOLING"}, {21, 0, "WATER FLOW"},  {22, 0, "WATER PRESSSURE"},
      {23, 0, "AIR PRESSSURE"},   {25, 0, "SEGMENT COOLING TI"}, {27, 0, "SEGMENT COOLING FL"},
      {28, 1, "MOLD"},            {30, 0, "SOFT REDUCTION O"}, {31, 0, "BPS"},           {33, 0, "BPS SR"},
      {36, 0, "BPS Left"},        {39, 0, "BPS Right"},    {40, 3, "LENGTH"},          {40, 4, "MOLD"},
      {43, 4, "METALLURGICAL MAX"}, {43, 7, "TEMP END"},   {44, 0, "REAL"},            {46, 0, "MAX"},
      {47, 0, "PYROMETERS"},      {51, 0, "EVALUE"},       {52, 1, "MOLD"},            {55, 0, "SIDE"},
      {58, 0, "SIDE"},            {59, 0, "TP ZONE"},      {60, 0, "SR START"},        {65, 0, "SIDE END"},
      {66, 0, "SR START"},        {71, 0, "SIDE END"}};
  for (const Label& l : labels) {
    // AsString and FormatOf take the column first and the row second, while the Label table lists
    // the row first.
    EXPECT_EQ(heat.AsString(l.col, l.row), l.text) << l.row << "," << l.col;
    EXPECT_EQ(heat.FormatOf(l.col, l.row), xls::HeaderFormat) << l.row << "," << l.col;
  }
  // Values carry no format.
  EXPECT_EQ(heat.AsInteger(2, 3), 1234);
  EXPECT_EQ(heat.FormatOf(2, 3), "");
  EXPECT_EQ(heat.AsFloat(1, 10), 1.0);  // casting speed of the host model
  EXPECT_EQ(heat.FormatOf(1, 10), "");
  // Loops numbered 1 .. 17 in row 20 and in "TP ZONE"; segment numbers.
  for (int z = 1; z <= 17; ++z) {
    EXPECT_EQ(heat.AsInteger(z, 20), z);
    EXPECT_EQ(heat.AsInteger(z, 59), z);
  }
  EXPECT_TRUE(heat.IsEmpty(18, 20));
  ASSERT_GE(d.NSegments, 3);
  EXPECT_EQ(heat.AsInteger(1, 24), 0);  // column s: segment s numbered s - 1
  // Column 1 of row 28 carries the MOLD label, so the numbering starts one column later and column
  // NSegments holds NSegments - 2.
  EXPECT_EQ(heat.AsInteger(d.NSegments, 28), d.NSegments - 2);
  EXPECT_EQ(heat.AsInteger(5, 40), 0);
  EXPECT_EQ(heat.AsInteger(2, 52), 1);
  EXPECT_EQ(heat.AsFloat(4, 41), d.SegmentStart[0]);
  EXPECT_EQ(heat.AsFloat(4 + d.NSegments - 1, 42), d.SegmentEnd[d.NSegments - 1]);
  for (int ix = 1; ix <= 5; ++ix) EXPECT_EQ(heat.AsInteger(ix, 47), ix);

  // Field sheets: co-ordinates and bodies.
  const int nw = hosttest::kNw, nh = hosttest::kNh, nz = hosttest::kNz;
  // cut selects the CutValue sheet argument, and colStep and rowStep are the spacings written as
  // co-ordinate headers along row 0 and column 0.
  struct FieldSheet {
    int sheet, cols, rows, cut;
    double colStep, rowStep;
  };
  const FieldSheet sheets[] = {{1, nw, nz, 0, d.dw, d.dz}, {2, nh, nz, 1, d.dh, d.dz}, {3, nw, nz, 2, d.dw, d.dz},
                               {4, nw, nz, 3, d.dw, d.dz}, {5, nh, nz, 4, d.dh, d.dz}};
  for (const FieldSheet& s : sheets) {
    const Worksheet& ws = wb.Sheet(s.sheet);
    SCOPED_TRACE(ws.Name());
    // Column 0 and row 0 hold the co-ordinates, so the data occupies indices 1 through cols and
    // LastCol equals cols.
    EXPECT_EQ(ws.LastCol(), s.cols);
    EXPECT_EQ(ws.LastRow(), s.rows);
    EXPECT_TRUE(ws.IsEmpty(0, 0));
    for (int c = 0; c < s.cols; ++c) EXPECT_DOUBLE_EQ(ws.AsFloat(c + 1, 0), c * s.colStep);
    // Only every 37th row header is sampled; the body loop below checks every cell.
    for (int r = 0; r < s.rows; r += 37) EXPECT_DOUBLE_EQ(ws.AsFloat(0, r + 1), r * s.rowStep);
    EXPECT_EQ(ws.FormatOf(1, 0), xls::HeaderFormat);
    EXPECT_EQ(ws.FormatOf(1, 1), "");
    for (int c = 0; c < s.cols; ++c)
      for (int r = 0; r < s.rows; ++r) ASSERT_EQ(ws.AsFloat(c + 1, r + 1), CutValue(s.cut, c, r)) << c << "," << r;
  }
  for (int s : {6, 7}) {
    const Worksheet& ws = wb.Sheet(s);
    EXPECT_EQ(ws.LastCol(), nw);
    EXPECT_EQ(ws.LastRow(), nh);
    // The SOLIDUS and LIQIDUS sheets span width by thickness. Their last row header is (nh - 1)
    // times dh, measured from 0.
    EXPECT_DOUBLE_EQ(ws.AsFloat(0, nh), (nh - 1) * d.dh);
    EXPECT_EQ(ws.AsFloat(3 + 1, 2 + 1), s == 6 ? 302 : 152);
  }
}

// Zone block: the first border entry of a zone gives its start (unless its
// value is 0), the entry after the zone's last one its end.
TEST(FieldWorkbook, ZoneBlockFirstStartLastEnd) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const TFieldWorkbookData d = Locked([](TInitData& init) {
    TTemperatureFile& f = *init.VoTemperature;
    // All three border tables are cleared, so only the entries set below can feed the zone block.
    f.HraniceC_SR.fill({});
    f.HraniceC_LR.fill({});
    f.HraniceC_Side.fill({});
    const int zones[6] = {1, 1, 2, 2, 4, 0};
    const double temps[6] = {0, 990, 980, 970, 960, 950};
    for (int r = 0; r < 6; ++r) {
      // Border entry r sits at node 10 r. The temperatures give entry 1 the value 990, so the
      // start of zone 1 can be told apart from entry 0, whose value is 0.
      f.HraniceC_SR[r] = {10 * r, zones[r]};
      f.CoolingSurfaceTemperature_SR[r] = temps[r];
      f.CoolingShell_SR[r] = 10 + r;
    }
    // An entry in the final slot has no entry after it, so zone 3 on LR gets a start but an end of
    // 0.
    f.HraniceC_LR[19] = {500, 3};  // the last entry has no successor
    f.CoolingSurfaceTemperature_LR[19] = 900;
    return GatherFieldWorkbook(f);
  });
  ASSERT_EQ(d.Zones, 17);
  struct Expect {
    int row, zone;
    double value;
  };
  const Expect expected[] = {
      {0, 1, 990}, {1, 1, 980},  // SR start: entry 0 is 0, entry 1 wins; end: after entry 1
      {0, 2, 980}, {1, 2, 960},  // end: entry 4 (zone 4 >= 2)
      {0, 3, 0},   {1, 3, 0},    // no SR entry
      {0, 4, 960}, {1, 4, 0},    // entry 5 has zone 0
      {2, 3, 900}, {3, 3, 0},    // LR entry 19
      {6, 1, 10},  {7, 1, 12},   // shells: entry 0 is not 0
  };
  for (const Expect& e : expected)
    EXPECT_EQ(d.ZoneBlock[static_cast<std::size_t>(e.row)][static_cast<std::size_t>(e.zone - 1)], e.value)
        << "row " << 60 + e.row << " zone " << e.zone;
}

// The field built from the cuts reproduces them and every field of the form
// p(i) + q(j), whatever the cuts hold.
TEST(FieldWorkbook, FieldFromCutsKeepsTheCuts) {
  // The shapes include nh = 2, where the middle row mid = 0 coincides with the SR row, and nw = 2,
  // where CH and Side are the only columns.
  for (const auto& [nw, nh] : {std::pair{12, 11}, std::pair{5, 2}, std::pair{2, 4}, std::pair{32, 15}}) {
    SCOPED_TRACE(std::to_string(nw) + " x " + std::to_string(nh));
    const int nz = 7;
    // A fixed seed, so any failing random case can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(600, 1500);
    std::vector<double> p(static_cast<std::size_t>(nw)), q(static_cast<std::size_t>(nh));
    for (double& v : p) v = u(random);
    for (double& v : q) v = u(random) / 3;
    // A separable field p(i) + q(j) + k must be rebuilt at every node. An arbitrary field only has
    // to match on the nodes the cuts cover.
    for (bool separable : {true, false}) {
      std::vector<double> full(static_cast<std::size_t>(nw * nh * nz));
      // Flat index (i * nh + j) * nz + k, the same layout the check below applies to
      // FieldFromCuts' result.
      auto T = [&](int i, int j, int k) -> double& { return full[static_cast<std::size_t>((i * nh + j) * nz + k)]; };
      for (int i = 0; i < nw; ++i)
        for (int j = 0; j < nh; ++j)
          for (int k = 0; k < nz; ++k) T(i, j, k) = separable ? p[i] + q[j] + k : u(random);
      TFieldWorkbookData d;
      d.nw = nw, d.nh = nh, d.nz = nz;
      // mid = (nh - 1) / 2 is the CW row: 5 for nh = 11, 1 for nh = 4, 0 for nh = 2.
      const int mid = (nh - 1) / 2;
      for (int i = 0; i < nw; ++i)
        for (int k = 0; k < nz; ++k) {
          // Each cut is stored column after column, with all nz slices of one column before the
          // next.
          d.SR.push_back(T(i, 0, k));
          d.LR.push_back(T(i, nh - 1, k));
          d.CW.push_back(T(i, mid, k));
        }
      for (int j = 0; j < nh; ++j)
        for (int k = 0; k < nz; ++k) d.CH.push_back(T(0, j, k)), d.Side.push_back(T(nw - 1, j, k));
      const std::vector<double> built = FieldFromCuts(d);
      ASSERT_EQ(built.size(), full.size());
      for (int i = 0; i < nw; ++i)
        for (int j = 0; j < nh; ++j)
          for (int k = 0; k < nz; ++k) {
            const bool onCut = j == 0 || j == nh - 1 || j == mid || i == 0 || i == nw - 1;
            if (!separable && !onCut) continue;
            ASSERT_NEAR(built[static_cast<std::size_t>((i * nh + j) * nz + k)], T(i, j, k), 1e-9)
                << i << "," << j << "," << k;
          }
    }
  }
}

TEST(FieldWorkbook, StreamOrHeatNamedFile) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const fs::path out = host.Project().Root() / "out" / "field";
  Locked([&](TInitData& init) {
    FillField(init);
    init.Setting->DirOutput = out.string() + "/";
    std::string bytes;
    // Mode 1 streams the workbook into bytes, and the check after it finds that not even the
    // output directory has been created.
    init.VoTemperature->SaveXLSX(1, &bytes);
    EXPECT_FALSE(fs::exists(out)) << "a stream writes no file";
    EXPECT_EQ(Workbook::OpenMemory(bytes).SheetCount(), 8);
    // Mode 0 writes a file into DirOutput, named from NuHeat and Order.
    init.VoTemperature->SaveXLSX(0, nullptr);
  });
  EXPECT_TRUE(fs::is_regular_file(out / "1234-2.xlsx"));
  // The single directory entry shows that the streamed save added nothing beside the named file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}
