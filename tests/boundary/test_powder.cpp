/*
 * Tests of TPowder: its defaults, its part in the mould's powder consumption, and its one-row
 * sheet writer and reader. The odd sheets covered are absent ones, indices out of range, empty or
 * header-only sheets, several rows, and text in number cells. Each workbook passes through
 * SaveToMemory and OpenMemory before it is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "boundary/UoMould.h"
#include "boundary/UoPowder.h"
#include "core/UoInit.h"
#include "platform/Workbook.h"

using namespace sm;

namespace {

TEST(Powder, FreshPowderAndItsShareInTheConsumption) {
  // LastResult is set to 5 first, so the check shows that the constructor clears it to 0.
  Library().LastResult = 5;
  TPowder p;
  EXPECT_EQ(Library().LastResult, 0);
  EXPECT_EQ(p.IDClass, 800300);
  EXPECT_EQ(p.IDpowder, 1);
  EXPECT_EQ(p.NamePowder, "");
  EXPECT_EQ(p.ViscosityPr, 9);
  EXPECT_EQ(p.CapacityPr, 0);

  // The mould owns one; its square root of viscosity is 3.
  TMould m;
  // The expected value 1.7·t/8 at speed 2.0 and viscosity 16 is 1.7·t over 2·√16, with t the strip
  // time stored from speed 1.0.
  ASSERT_NE(m.VoPowder, nullptr);
  const double t = m.GetTstrip(1.0);
  EXPECT_DOUBLE_EQ(m.GetQpowder(1.0), 1.7 * t / 3);
  m.VoPowder->ViscosityPr = 16;
  EXPECT_DOUBLE_EQ(m.GetQpowder(2.0), 1.7 * t / 8);
}

TPowder& Filled(TPowder& p) {
  // Every field gets a distinct value, so a swapped column shows up after the round trip.
  p.IDpowder = 42;
  p.NamePowder = "Casting powder A";
  p.TliqvidusPr = 1180;
  p.TsolidusPr = 1050.5;
  p.LatentHeatPr = 250000;
  p.RatePowder = 0.45;
  p.ConductivityPr = 1.25;
  p.DensityPowder = 2600;
  p.ViscosityPr = 2.5;
  return p;
}

TEST(Powder, SheetRoundTrip) {
  TPowder out;
  Filled(out);
  Workbook wb;
  wb.RenameSheet(0, "CONFIG");
  const int sheet = wb.AddSheet("SM_POWDER");
  out.GetToXLS(wb, sheet);
  Workbook back = Workbook::OpenMemory(wb.SaveToMemory());
  const Worksheet& ws = back.Sheet(sheet);
  // The column order of the sheet: the solidus follows RATE, in column 5.
  const char* names[] = {"POWDER_ID", "NAME", "LIQ_TEMP", "LATENTHEAT", "RATE", "SOL_TEMP", "CONDUCTIVITY", "DENSITY", "VISCOSITY"};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(ws.AsString(c, 0), names[c]);
    EXPECT_EQ(ws.FormatOf(c, 0), "F1");
    EXPECT_EQ(ws.FormatOf(c, 1), "");
  }
  EXPECT_EQ(ws.LastRow(), 1);
  EXPECT_EQ(ws.AsFloat(5, 1), 1050.5);  // the solidus stands in column 5

  TPowder in;
  // Set beforehand, so the test shows that the reader leaves this field alone.
  in.CapacityPr = 3;
  in.SetFromXLS(back, sheet);
  EXPECT_EQ(in.IDpowder, 42);
  EXPECT_EQ(in.NamePowder, "Casting powder A");
  EXPECT_EQ(in.TliqvidusPr, 1180);
  EXPECT_EQ(in.TsolidusPr, 1050.5);
  EXPECT_EQ(in.LatentHeatPr, 250000);
  EXPECT_EQ(in.RatePowder, 0.45);
  EXPECT_EQ(in.ConductivityPr, 1.25);
  EXPECT_EQ(in.DensityPowder, 2600);
  EXPECT_EQ(in.ViscosityPr, 2.5);
  EXPECT_EQ(in.CapacityPr, 3);  // not in the sheet
}

TEST(Powder, WriterSwallowsABadSheetIndex) {
  TPowder p;
  Workbook wb;
  // A sheet index past the end, or a negative one, is ignored: no sheet is added and sheet 0 stays
  // empty.
  EXPECT_NO_THROW(p.GetToXLS(wb, 3));
  EXPECT_NO_THROW(p.GetToXLS(wb, -1));
  EXPECT_EQ(wb.SheetCount(), 1);
  EXPECT_EQ(wb.Sheet(0).LastRow(), -1);
}

TEST(Powder, ReadingOddSheets) {
  const struct {
    const char* name;
    std::function<void(Worksheet&)> build;
    int sheet;  // index handed to the reader
    std::function<void(const TPowder&)> check;
  } cases[] = {
      {"absent sheet", [](Worksheet&) {}, -1, [](const TPowder& p) { EXPECT_EQ(p.IDpowder, 1); }},
      {"index beyond the workbook", [](Worksheet&) {}, 5, [](const TPowder& p) { EXPECT_EQ(p.ViscosityPr, 9); }},
      {"empty sheet", [](Worksheet&) {}, 1,
       [](const TPowder& p) {
         EXPECT_EQ(p.IDpowder, 1);
         EXPECT_EQ(p.ViscosityPr, 9);
       }},
      {"header only", [](Worksheet& ws) { ws.SetString(0, 0, "POWDER_ID"); }, 1,
       [](const TPowder& p) { EXPECT_EQ(p.IDpowder, 1); }},
      {"several rows: identifier from the last, values from the first",
       [](Worksheet& ws) {
         for (int r = 1; r <= 3; ++r) {
           ws.SetInteger(0, r, 10 * r);
           ws.SetString(1, r, "P" + std::to_string(r));
           for (int c = 2; c <= 8; ++c) ws.SetFloat(c, r, r * 100 + c);
         }
       },
       1,
       [](const TPowder& p) {
         // The identifier comes from the last row, 30, but the name and numbers come from row 1:
         // liquidus 100 + 2 = 102 and viscosity 108.
         EXPECT_EQ(p.IDpowder, 30);
         EXPECT_EQ(p.NamePowder, "P1");
         EXPECT_EQ(p.TliqvidusPr, 102);
         EXPECT_EQ(p.ViscosityPr, 108);
       }},
      {"text in a number cell ends the reading",
       [](Worksheet& ws) {
         ws.SetInteger(0, 1, 7);
         ws.SetString(1, 1, "Q");
         for (int c = 2; c <= 8; ++c) ws.SetFloat(c, 1, c);
         ws.SetString(5, 1, "hot");  // solidus
       },
       1,
       [](const TPowder& p) {
         // Reading stops at the text solidus: columns 2 to 4 are taken, and the later fields keep
         // their defaults, 0 or a viscosity of 9.
         EXPECT_EQ(p.IDpowder, 7);
         EXPECT_EQ(p.TliqvidusPr, 2);
         EXPECT_EQ(p.RatePowder, 4);
         EXPECT_EQ(p.TsolidusPr, 0);
         EXPECT_EQ(p.ConductivityPr, 0);
         EXPECT_EQ(p.ViscosityPr, 9);
       }},
      {"unreadable identifier reads nothing",
       [](Worksheet& ws) {
         ws.SetString(0, 1, "first");
         for (int c = 2; c <= 8; ++c) ws.SetFloat(c, 1, c);
       },
       1,
       [](const TPowder& p) {
         // A text identifier skips the whole row, so even the numbers after it are not read.
         EXPECT_EQ(p.IDpowder, 1);
         EXPECT_EQ(p.TliqvidusPr, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook wb;
    // The powder sheet is index 1, after the workbook's default sheet 0.
    c.build(wb.Sheet(wb.AddSheet("SM_POWDER")));
    Workbook back = Workbook::OpenMemory(wb.SaveToMemory());
    TPowder p;
    p.SetFromXLS(back, c.sheet);
    c.check(p);
  }
}

}  // namespace
