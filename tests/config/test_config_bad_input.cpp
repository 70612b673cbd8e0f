// Configuration workbooks that are damaged or hold more than the model has
// room for. Each case starts from the workbook of the built-in caster,
// changes it a little, and reads it into fresh model objects: the reader
// takes what the sheets allow, skips what addresses nothing, and never
// crashes or writes outside the model (the suite runs under ASan).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ConfigFixture.h"
#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "platform/Workbook.h"

using namespace sm;

namespace {

using Cell = std::variant<double, std::string>;

// Looks a sheet up by name and throws when there is none, so an edit that names a missing sheet
// fails the case instead of writing elsewhere.
Worksheet& SheetOf(Workbook& wb, const std::string& name) {
  const int i = wb.FindSheet(name);
  if (i < 0) throw std::runtime_error("no sheet " + name);
  return wb.Sheet(i);
}

// Writes one new row below the last used one. Cell c goes to column c, doubles are stored as
// numbers and strings as text.
void AppendRow(Worksheet& ws, const std::vector<Cell>& cells) {
  const int row = ws.LastRow() + 1;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (const double* d = std::get_if<double>(&cells[c]))
      ws.SetFloat(static_cast<int>(c), row, *d);
    else
      ws.SetString(static_cast<int>(c), row, std::get<std::string>(cells[c]));
  }
}

// A row of the nozzle-location sheet: face, row number, position.
std::vector<Cell> NozzleRow(double strand, double thickness, double face, double row, double z) {
  // Column 0 is an ID, columns 1..4 the strand, thickness, face and row number, column 6 the
  // position, and the remaining columns fixed values.
  return {99.0, strand, thickness, face, row, 0.0, z, 1.0, 0.0, 5.0, 1.0, 300.0, 250.0, 90.0, 0.0};
}

struct Case {
  const char* name;
  // Turns the workbook of the built-in caster into the fixture.
  std::function<std::string(const std::string& builtin)> make;
  // The code, log and check fields below are what each test compares against.
  bool readsThrough;  // InitXLSXYes after reading
  // What a host sees from SmInputData: the code, and the warning and error
  // lines of the log (each given text starts one of them; no other warning
  // or error comes). A workbook that does not read through loads the
  // built-in caster.
  int code;
  std::vector<std::string> log;
  // Checks the objects read (`got`) against the built-in caster (`ref`).
  std::function<void(TInitData& got, TInitData& ref)> check;
};

// Opens the bytes, applies the edit, and saves the whole workbook again, so each case's input is a
// complete saved file.
std::string Edit(const std::string& bytes, const std::function<void(Workbook&)>& edit) {
  Workbook wb = Workbook::OpenMemory(bytes);
  edit(wb);
  return wb.SaveToMemory();
}

TCoolingZone& Loop(TInitData& m, int i) { return *m.VoSecondaryCooling->GetZone(i); }
TRowNozzle& Row(TInitData& m, int i, TSideType s) { return *m.VoNozzleLayout->GetNozzle(i, s); }
TRoller& Roller(TInitData& m, int i, TSideType s) { return *m.VoRollers->GeTRoller(i, s); }

const std::vector<Case>& Cases() {
  // Built once and shared, so both file tests run the very same cases. A direct read of unreadable
  // bytes, such as the not-a-zip or half-length workbook, leaves default objects: name "Slab
  // Caster" and no nozzle types. Through the export, the built-in caster is loaded instead.
  static const std::vector<Case> cases = {
      {"not a zip file", [](const std::string&) { return std::string("PK\x03\x04 this is no workbook at all"); },
       false, 115, {"[E115] Excel file not exist", "[E115] Configuration workbook "},
       [](TInitData& got, TInitData&) {
         EXPECT_EQ(got.VoCaster->Name, "Slab Caster");
         EXPECT_GE(smtest::FindLogLine("[E115] Excel file not exist"), 0);
       }},
      {"truncated workbook", [](const std::string& b) { return b.substr(0, b.size() / 2); }, false, 115,
       {"[E115] Excel file not exist", "[E115] Configuration workbook "},
       [](TInitData& got, TInitData&) { EXPECT_EQ(got.VoNozzles->NuNozzle(), 0); }},
      {"sheet names in small letters",
       [](const std::string& b) {
         // Lower-case names read the same as the originals, so sheet lookup ignores case here.
         return Edit(b, [](Workbook& wb) {
           for (int i = 0; i < wb.SheetCount(); ++i) {
             std::string n = wb.Sheet(i).Name();
             for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             wb.RenameSheet(i, n);
           }
         });
       },
       true, 0, {},
       [](TInitData& got, TInitData& ref) {
         smtest::ExpectSameWorkbookContent(ref, got);
       }},
      {"only the caster sheets",
       [](const std::string& b) {
         return Edit(b, [](Workbook& wb) {
           // Sheets from index 4 on get a prefix, so the reader finds only the first four sheets;
           // the lists keep their caster-given sizes but hold zeros, and slot 0 is named "Seg.0".
           for (int i = 4; i < wb.SheetCount(); ++i) wb.RenameSheet(i, "OLD_" + wb.Sheet(i).Name());
         });
       },
       true, 0, {"[E120] XLS Rollers error", "[E122] XLS Secondary cooling error", "[E122] XLS Cooling curve error"},
       [](TInitData& got, TInitData& ref) {
         EXPECT_EQ(got.VoCaster->Name, "Kelmora");
         EXPECT_EQ(got.VoCaster->GetLength(), ref.VoCaster->GetLength());
         // The lists are sized by the caster; their sheets are absent.
         EXPECT_EQ(got.VoNozzleLayout->GetNuRow(TSideType::SmallR), 78);
         EXPECT_EQ(Row(got, 5, TSideType::SmallR).Z, 0);
         EXPECT_EQ(got.VoRollers->GetNuRow(TSideType::Side), 3);
         EXPECT_EQ(got.VoSecondaryCooling->NCircle(), 17);
         EXPECT_EQ(Loop(got, 3).GetFlow(), 0);
         EXPECT_EQ(got.VoNozzles->NuNozzle(), 0);
         EXPECT_EQ(got.VoCaster->VSegments->GetNameSegment(0), "Seg.0");
       }},
      {"every sheet empty",
       [](const std::string& b) {
         // Rebuilds the workbook with the same sheet names in the same order but no cells. A new
         // workbook already has a sheet 0, which is renamed rather than added.
         return Edit(b, [](Workbook& wb) {
           Workbook empty;
           for (int i = 0; i < wb.SheetCount(); ++i) {
             if (i == 0)
               empty.RenameSheet(0, wb.Sheet(0).Name());
             else
               empty.AddSheet(wb.Sheet(i).Name());
           }
           // The move replaces the loaded workbook, so Edit saves only the empty sheets.
           wb = std::move(empty);
         });
       },
       true, 0, {},
       [](TInitData& got, TInitData&) {
         // With no data, no nozzle type is read and the loop count stays within MaxCoolingZones
         // and matches the cooling list.
         EXPECT_EQ(got.VoNozzles->NuNozzle(), 0);
         EXPECT_LE(got.VoCaster->NumberOfCircuts, MaxCoolingZones);
         EXPECT_EQ(got.VoSecondaryCooling->NCircle(), got.VoCaster->NumberOfCircuts);
       }},
      {"text in number cells",
       [](const std::string& b) {
         return Edit(b, [](Workbook& wb) {
           SheetOf(wb, "SM_STRAND").SetString(12, 1, "about 2.7 m");     // BURNING_PART
           SheetOf(wb, "SM_SEGMENT").SetString(5, 3, "?");               // start of Seg.1
           SheetOf(wb, "SM_NOZZLE_LOC").SetString(6, 2, "near roll 2");  // Z of SR row 2
           SheetOf(wb, "SM_ROLLER_LOC").SetString(5, 4, "n/a");          // diameter of SR roller 4
           SheetOf(wb, "SM_SEC_COOLING").SetString(5, 3, "lots");        // flow of loop 3
           SheetOf(wb, "SM_PRACT_COOL_LOOP").SetString(6, 2, "x");       // a curve flow
           SheetOf(wb, "SM_MOLD").SetString(18, 1, "fast");              // frequency
         });
       },
       true, 0,
       {"[E120] XLS Rollers error", "[E122] XLS Secondary cooling error, sheet 10 row 3",
        "[E122] XLS Cooling curve error, sheet 11 row 2"},
       [](TInitData& got, TInitData& ref) {
         EXPECT_EQ(got.VoCaster->Burning, 1355);  // the column's fallback
         EXPECT_EQ(got.VoCaster->StraightPart, ref.VoCaster->StraightPart);
         // Sheet row 3 holds Seg.1, which lands in slot 2 (number + 1); its damaged start reads 0,
         // while its end is still taken from the row.
         EXPECT_EQ(got.VoCaster->VSegments->GetStartSegment(2), 0);
         EXPECT_EQ(got.VoCaster->VSegments->GetEndSegment(2), ref.VoCaster->VSegments->GetEndSegment(2));
         // The rows around a damaged one are read.
         EXPECT_EQ(Row(got, 0, TSideType::SmallR).Z, Row(ref, 0, TSideType::SmallR).Z);
         EXPECT_EQ(Row(got, 2, TSideType::SmallR).Z, Row(ref, 2, TSideType::SmallR).Z);
         EXPECT_EQ(Row(got, 77, TSideType::LargeR).Zone, 17);
         EXPECT_EQ(Roller(got, 2, TSideType::SmallR).Z, Roller(ref, 2, TSideType::SmallR).Z);
         EXPECT_EQ(Roller(got, 4, TSideType::SmallR).Z, Roller(ref, 4, TSideType::SmallR).Z);
         EXPECT_EQ(Loop(got, 0).GetFlow(), Loop(ref, 0).GetFlow());
         EXPECT_EQ(got.VoMould->Amplitude, ref.VoMould->Amplitude);
         EXPECT_EQ(got.VoNozzles->NuNozzle(), 45);
       }},
      {"rows of other strands and thicknesses",
       [](const std::string& b) {
         // Each added row names strand 2 or thickness 250, so none matches the strand 1, thickness
         // 200 rows the reader uses, and the result equals the built-in caster.
         return Edit(b, [](Workbook& wb) {
           // segment 5 of strand 2, and of thickness 250
           AppendRow(SheetOf(wb, "SM_SEGMENT"), {99.0, 2.0, 200.0, 5.0, "other strand", 1.0, 2.0});
           AppendRow(SheetOf(wb, "SM_SEGMENT"), {99.0, 1.0, 250.0, 5.0, "other slab", 1.0, 2.0});
           AppendRow(SheetOf(wb, "SM_NOZZLE_LOC"), NozzleRow(2, 200, 0, 1, 1));
           AppendRow(SheetOf(wb, "SM_NOZZLE_LOC"), NozzleRow(1, 250, 0, 1, 1));
           AppendRow(SheetOf(wb, "SM_SEC_COOLING"), {99.0, 2.0, 1.0, "other strand", 200.0, 9999.0});
           AppendRow(SheetOf(wb, "SM_SEC_COOLING"), {99.0, 1.0, 1.0, "other slab", 250.0, 9999.0});
           AppendRow(SheetOf(wb, "SM_PRACT_COOL_LOOP"), {99.0, 1.0, 1.0, "1", 250.0, 0.1, 9999.0, 0.0});
           AppendRow(SheetOf(wb, "SM_MOLD"), {1.0, 2.0, 7.0, 200.0, 900.0});
           AppendRow(SheetOf(wb, "SM_MOLD"), {1.0, 1.0, 7.0, 250.0, 900.0});
           AppendRow(SheetOf(wb, "SM_MOLD_DISTRIBUTION"), {99.0, 2.0, 1.0, 200.0, 0.0, 1.0, 9.0, 9.0, 9.0, 9.0, 9.0});
         });
       },
       true, 0, {},
       [](TInitData& got, TInitData& ref) {
         smtest::ExpectSameWorkbookContent(ref, got);
         // The 9999 curve flow is on a thickness 250 row and must not reach loop 1's first curve
         // point.
         EXPECT_NE(Loop(got, 0).GetChC_Flow(0), 9999.0);
       }},
      {"row numbers 0 or past the lists, faces above 2",
       [](const std::string& b) {
         // Appends rows whose face, row or slot numbers address nothing: row 0, row 79 past the
         // 78-row lists, faces above 2 or negative, and the sheet's segment number 19, which would
         // be slot 20 (number + 1) past the 20 slots, as well as 250 and -7. The model must equal
         // the built-in caster.
         return Edit(b, [](Workbook& wb) {
           Worksheet& loc = SheetOf(wb, "SM_NOZZLE_LOC");
           for (auto [face, row] : {std::pair{0.0, 0.0}, {0.0, 79.0}, {2.0, 4.0}, {3.0, 1.0}, {7.0, 2.0}, {-1.0, 1.0}})
             AppendRow(loc, NozzleRow(1, 200, face, row, 1));
           Worksheet& rol = SheetOf(wb, "SM_ROLLER_LOC");
           for (auto [face, row] : {std::pair{0.0, 0.0}, {1.0, 79.0}, {2.0, 4.0}, {3.0, 1.0}, {1e6, 1.0}, {0.0, 1e9}})
             AppendRow(rol, {99.0, 1.0, face, row, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0});
           // segment numbers beyond the 20 slots and below -1
           AppendRow(SheetOf(wb, "SM_SEGMENT"), {99.0, 1.0, 200.0, 19.0, "slot 20", 1.0, 2.0});
           AppendRow(SheetOf(wb, "SM_SEGMENT"), {99.0, 1.0, 200.0, 250.0, "far", 1.0, 2.0});
           AppendRow(SheetOf(wb, "SM_SEGMENT"), {99.0, 1.0, 200.0, -7.0, "before", 1.0, 2.0});
           // pyrometer numbers beyond the five slots
           AppendRow(SheetOf(wb, "SM_PYROMETERS"), {9.0, 1.0, 6.0, 1.0, 123.0});
           // Pyrometer numbers 6, 1e6 and -3 fall outside the five slots and are skipped, leaving
           // one pyrometer as before.
           AppendRow(SheetOf(wb, "SM_PYROMETERS"), {9.0, 1.0, 1e6, 1.0, 123.0});
           AppendRow(SheetOf(wb, "SM_PYROMETERS"), {9.0, 1.0, -3.0, 1.0, 123.0});
         });
       },
       true, 0, {"[E120] XLS Rollers error"},
       [](TInitData& got, TInitData& ref) {
         smtest::ExpectSameWorkbookContent(ref, got);
         EXPECT_EQ(got.VoNozzleLayout->GetNuRow(TSideType::SmallR), 78);
         EXPECT_EQ(got.VoNozzleLayout->GetNuRow(TSideType::Side), 3);
         EXPECT_EQ(got.VoRollers->GetNuRow(TSideType::LargeR), 78);
         EXPECT_EQ(got.VoCaster->VSegments->NSegments(), 14);
       }},
      {"more loops than exist",
       [](const std::string& b) {
         // Loops 18 and up and -2 do not exist. Only the W122 prefix is required of the warnings
         // not listed, because the export test compares the first six characters of each
         // unexpected line.
         return Edit(b, [](Workbook& wb) {
           for (double loop : {18.0, 20.0, 21.0, 1e6})
             AppendRow(SheetOf(wb, "SM_SEC_COOLING"), {99.0, 1.0, loop, "extra", 200.0, 50.0, 3.0});
           for (double loop : {18.0, 21.0, -2.0})
             AppendRow(SheetOf(wb, "SM_PRACT_COOL_LOOP"), {99.0, 1.0, loop, "1", 200.0, 1.0, 50.0, 0.0});
         });
       },
       true, 0,
       {"[W122] XLS Secondary cooling, row 18: no loop 18", "[W122] XLS Secondary cooling, row 21: no loop 1000000",
        "[W122] XLS Cooling curve, row 136: no loop -2"},
       [](TInitData& got, TInitData& ref) {
         smtest::ExpectSameWorkbookContent(ref, got);
         EXPECT_EQ(got.VoSecondaryCooling->NCircle(), 17);
       }},
      {"more than 11 curve points for a loop",
       [](const std::string& b) {
         // Loop 17 has 5 points. The first 6 added rows fill points 5..10 and the last 8 are
         // dropped with a warning each, from sheet row 140 to 147.
         return Edit(b, [](Workbook& wb) {
           // Loop 17 has 5 points; 14 more rows of curve 1 follow.
           Worksheet& ws = SheetOf(wb, "SM_PRACT_COOL_LOOP");
           for (int k = 0; k < 14; ++k)
             AppendRow(ws, {500.0 + k, 1.0, 17.0, "1", 200.0, 3.0 + 0.1 * k, 10.0 * (k + 1), 0.0});
         });
       },
       true, 0,
       {"[W122] XLS Cooling curve, row 140: loop 17 has more than 11 points",
        "[W122] XLS Cooling curve, row 147: loop 17 has more than 11 points"},
       [](TInitData& got, TInitData& ref) {
         TCoolingZone& z = Loop(got, 16);
         for (int k = 0; k < 5; ++k) EXPECT_EQ(z.GetChC_V(k), Loop(ref, 16).GetChC_V(k)) << "point " << k;
         EXPECT_DOUBLE_EQ(z.GetChC_V(5), 3.0);
         // Point 10 comes from added row k=5: speed 3.0 + 0.1·5 = 3.5 and flow 10·6 = 60.
         EXPECT_DOUBLE_EQ(z.GetChC_V(10), 3.5);
         EXPECT_DOUBLE_EQ(z.GetChC_Flow(10), 60.0);
         EXPECT_EQ(Loop(got, 15).GetChC_V(5), 0) << "the neighbouring loop keeps its 5 points";
       }},
      {"more distribution rows than grid rows",
       [](const std::string& b) {
         return Edit(b, [](Workbook& wb) {
           for (int k = 0; k < 9; ++k)
             AppendRow(SheetOf(wb, "SM_MOLD_DISTRIBUTION"),
                       {99.0, 1.0, 1.0, 200.0, 1.0, 850.0 + k, 7.0, 7.0, 7.0, 7.0, 7.0});
           // This row carries 9 in column 4, unlike the rows above, and is skipped like them.
           AppendRow(SheetOf(wb, "SM_MOLD_DISTRIBUTION"), {99.0, 1.0, 1.0, 200.0, 9.0, 1.0, 7.0, 7.0, 7.0, 7.0, 7.0});
         });
       },
       true, 0, {"[W311] Mould distribution: more than 5 rows for one face, the rest is ignored"},
       [](TInitData& got, TInitData& ref) {
         // Each face already holds its 5 rows from the built-in data, so no weight anywhere takes
         // the added value 7.
         smtest::ExpectSameWorkbookContent(ref, got);
         for (int f = 0; f < TMould::GridFaces; ++f)
           for (int r = 0; r < TMould::GridRows; ++r)
             for (int c = 0; c < TMould::GridCols; ++c) EXPECT_NE(got.VoMould->Weight[f][r][c], 7.0);
       }},
      {"more than 50 thermocouples in a row of a plate",
       [](const std::string& b) {
         return Edit(b, [](Workbook& wb) {
           // The built-in workbook holds no SM_BPS sheet, so the sheet is added with a header row
           // first.
           Worksheet& ws = wb.Sheet(wb.AddSheet("SM_BPS"));
           AppendRow(ws, {"ID", "STRAND_NO", "THICKNESS", "PLATE", "ROW", "Z", "X", "H", "T"});
           // 60 thermocouples in plate 0, row 1, at x = 0, 10, ..., 590. Only the first 50 are
           // kept, so index 49 is at x 490.
           for (int k = 0; k < 60; ++k) AppendRow(ws, {k + 1.0, 1.0, 200.0, 0.0, 1.0, 280.0, k * 10.0, 15.0, 150.0});
           for (auto [plate, row] : {std::pair{4.0, 1.0}, {1.0, 3.0}, {-1.0, 1.0}, {2.0, 0.0}})
             AppendRow(ws, {1.0, 1.0, 200.0, plate, row, 280.0, 0.0, 15.0, 150.0});
           // Plate 3, row 2 is taken as one entry in the PR list; the four rows above, with plate
           // 4 or -1 or row 3 or 0, leave the LR and LV lists empty.
           AppendRow(ws, {1.0, 1.0, 200.0, 3.0, 2.0, 480.0, 1.0, 15.0, 120.0});
         });
       },
       true, 0, {"[W312] Breakout prediction: more than 50 thermocouples in one row of a plate, the rest is ignored"},
       [](TInitData& got, TInitData&) {
         EXPECT_EQ(got.VoMould->NBreakPS_SR, 50);
         EXPECT_EQ(got.VoMould->GetBreakPSZHiSR(49), 280);
         EXPECT_EQ(got.VoMould->FBPS_XHiSR[49], 490);
         EXPECT_EQ(got.VoMould->NBreakPS_PR, 1);
         EXPECT_EQ(got.VoMould->NBreakPS_LR, 0);
         EXPECT_EQ(got.VoMould->NBreakPS_LV, 0);
       }},
  };
  return cases;
}

// The model objects of the built-in caster and their workbook.
std::unique_ptr<TInitData> BuiltinModel(std::string& workbook) {
  auto ref = smtest::MakeModel();
  LoadBuiltinCaster(*ref);
  // Saves the loaded model into the string, which becomes the starting workbook each case edits.
  TInputData(ref.get()).SaveXLSX(1, &workbook);
  return ref;
}

TEST(ConfigBadInput, DamagedAndOversizedWorkbooks) {
  smtest::ProjectDir pd;
  std::string builtin;
  auto ref = BuiltinModel(builtin);

  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make(builtin);
    // A fresh model per case, so nothing read in one case carries into the next.
    auto got = smtest::MakeModel();
    TInputData reader(got.get());
    EXPECT_NO_THROW(reader.ReadXLSX(1, &bytes));
    EXPECT_EQ(reader.InitXLSXYes(), c.readsThrough);
    c.check(*got, *ref);
    // Whatever was read can be written again.
    std::string again;
    // Saving what was read must not throw, even after a damaged or partial read.
    EXPECT_NO_THROW(TInputData(got.get()).SaveXLSX(1, &again));
  }
}

// The same workbooks as files given to SmInputData by a host: its code, its
// log lines, the model it then has, and the "O-" copy beside the file.
TEST(ConfigBadInput, DamagedAndOversizedWorkbooksThroughTheExport) {
  smtest::ProjectDir pd;
  std::string builtin;
  auto ref = BuiltinModel(builtin);
  const std::filesystem::path file = pd.Root() / "bad.xlsx", copy = pd.Root() / "O-bad.xlsx";

  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each case gets its own library session, closed by SmDone at the end of the loop body.
    ASSERT_EQ(SmInit(0, 1, 0), 0);
    // The copy is removed first, so the check at the end proves this case wrote it.
    std::filesystem::remove(copy);
    eventlog::ResetRepeatMemory();  // each case's lines, even where the last case ended on the same text
    std::ofstream(file, std::ios::binary) << c.make(builtin);
    // Only log lines after this mark belong to the case.
    const size_t from = smtest::LogLines().size();
    EXPECT_EQ(smtest::InputData(file), c.code);

    const std::vector<std::string> lines = smtest::LogLines();
    for (const std::string& text : c.log)
      EXPECT_GE(smtest::FindLogLine(text, static_cast<int>(from)), 0) << "no log line " << text;
    for (size_t n = from; n < lines.size(); ++n) {
      // Every error or warning line must start the same as one of the expected texts in its first
      // six characters, e.g. "[E122]". An empty log list therefore allows no error or warning at
      // all.
      if (lines[n].find("[E") == std::string::npos && lines[n].find("[W") == std::string::npos) continue;
      bool expected = false;
      for (const std::string& text : c.log)
        expected = expected || lines[n].find(text.substr(0, 6)) != std::string::npos;
      EXPECT_TRUE(expected) << "unexpected log line " << lines[n];
    }

    TInitData& got = *Library().InitData;
    if (c.readsThrough) {
      c.check(got, *ref);
    } else {
      // A workbook that does not read through loads the built-in caster, so the model must equal
      // the reference loaded from the same data.
      smtest::ExpectSameWorkbookContent(*ref, got, {/*readBack=*/false});
    }
    EXPECT_TRUE(std::filesystem::exists(copy));
    SmDone();
  }
}

// ReadData on a file that cannot be read: E115, the built-in caster, and its
// workbook beside the name given.
TEST(ConfigBadInput, UnreadableFileFallsBackToTheBuiltInCaster) {
  smtest::ProjectDir pd;
  const auto file = pd.Root() / "broken.xlsx";
  {
    std::ofstream out(file, std::ios::binary);
    out << "not a workbook";
  }
  auto got = smtest::MakeModel();
  TInputData reader(got.get());
  reader.SetFileName(file.string());
  // ReadData reads the file named by SetFileName; here it logs E115, loads the built-in caster and
  // writes its workbook beside the file, under the name with "O-" in front.
  reader.ReadData();
  EXPECT_FALSE(reader.InitXLSXYes());
  EXPECT_GE(smtest::FindLogLine("[E115] Excel file not exist"), 0);
  EXPECT_EQ(got->VoCaster->Name, "Kelmora");
  EXPECT_TRUE(std::filesystem::exists(pd.Root() / "O-broken.xlsx"));
}

}  // namespace
