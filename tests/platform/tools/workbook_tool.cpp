// Helper of the openpyxl cross-check (tests/python/check_workbook.py):
//   workbook_tool write FILE   writes the workbook the script expects
//   workbook_tool read FILE    reads the workbook the script wrote and checks it
//   workbook_tool skip REASON  reports a skipped check (exit code 77)
// Exit code 0 when all is well, 1 with a message on stderr otherwise.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Workbook.h"

namespace {

// Counts failed Check calls across the process; only Read turns it into the exit code, and Write
// never consults it.
int failures = 0;

// Reports each failed check on stderr but keeps going, so one run lists every mismatch instead of
// stopping at the first.
void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "workbook_tool: %s\n", what.c_str());
    ++failures;
  }
}

int Write(const char* file) {
  sm::Workbook wb;
  wb.RenameSheet(0, "CONFIG");
  const int caster = wb.AddSheet("SM_CASTER");
  wb.AddSheet("Empty");
  // The default format is set to F1 before the header loop and reset to "" right after, so only
  // row 0 of SM_CASTER carries the bold style.
  wb.AddBoldFormat("F1", 0x0FFF00);
  sm::Worksheet& s = wb.Sheet(caster);
  wb.SetDefaultFormat("F1");
  const char* header[] = {"NAME", "LENGTH", "ZONES", "ACTIVE", "NOTE"};
  for (int c = 0; c < 5; ++c) s.SetString(c, 0, header[c]);
  wb.SetDefaultFormat("");
  s.SetString(0, 1, "Kelmora");
  s.SetFloat(1, 1, 0.1);
  s.SetInteger(2, 1, 17);
  s.SetBoolean(3, 1, true);
  // Row 1 puts one value of each type in its own column; cell arguments are column first, then
  // row.
  s.SetString(4, 1, "  <&> \"\xC5\xBE\xC3\xA1r\" \xE2\x82\xAC");
  s.SetFloat(1, 2, 1e-300);
  s.SetFloat(1, 3, -1234567.890625);
  s.SetInteger(2, 3, -9007199254740993);
  s.SetColumnWidth(0, 30);
  wb.Sheet(0).SetString(0, 1, "LOGLEVEL");
  wb.Sheet(0).SetInteger(1, 1, 2);
  // Always returns 0; any failure to build or save the workbook reaches main as a WorkbookError
  // instead.
  wb.Save(file);
  return 0;
}

// The workbook that check_workbook.py writes with openpyxl.
int Read(const char* file) {
  const sm::Workbook wb = sm::Workbook::Open(file);
  Check(wb.SheetCount() == 2, "expected 2 sheets");
  // Stops early because the checks below index Sheet(1), which needs a second sheet.
  if (wb.SheetCount() != 2) return 1;
  const sm::Worksheet& d = wb.Sheet(0);
  Check(d.Name() == "Data", "sheet 0 is '" + d.Name() + "'");
  Check(wb.Sheet(1).Name() == "Other sheet", "sheet 1 is '" + wb.Sheet(1).Name() + "'");
  // Passes only if the sheet lookup ignores case, since the stored name is "Other sheet".
  Check(wb.FindSheet("OTHER SHEET") == 1, "FindSheet ignores case");
  Check(d.AsString(0, 0) == "KEY" && d.AsString(1, 0) == "VALUE", "header texts");
  Check(d.FormatOf(0, 0) == "F1" && d.FormatOf(1, 0) == "F1", "header cells carry the named style F1");
  Check(d.FormatOf(0, 1) == "", "value cells carry no named style");
  Check(d.AsString(0, 1) == "text" && d.AsString(1, 1) == " spaced ", "strings");
  Check(d.AsString(0, 2) == "\xC5\xBE\xC3\xA1r \xE2\x82\xAC <&>", "unicode and XML specials");
  Check(d.TypeOf(1, 2) == sm::Worksheet::CellType::Number && d.AsInteger(1, 2) == 42, "integer 42");
  Check(d.AsFloat(1, 3) == 0.1, "float 0.1");
  Check(d.AsFloat(1, 4) == 1e-300, "float 1e-300");
  Check(d.AsFloat(1, 5) == -2.5, "float -2.5");
  Check(d.TypeOf(1, 6) == sm::Worksheet::CellType::Boolean && d.AsInteger(1, 6) == 1, "boolean TRUE");
  Check(d.IsEmpty(1, 7), "formula without a cached value reads as empty");
  Check(d.AsInteger(1, 8) == 15 && d.AsFloat(1, 9) == 2.75, "numeric text");
  // Indexes are zero-based: the last used cell of Data is column 1, row 9.
  Check(d.LastRow() == 9 && d.LastCol() == 1, "last row 9 and column 1 of Data");
  Check(d.ColumnWidth(0).has_value() && std::fabs(*d.ColumnWidth(0) - 30) < 1e-9, "column A width 30");
  const sm::Worksheet& o = wb.Sheet(1);
  // C7 is column index 2, row index 6, so a sheet holding only that cell reports those bounds.
  Check(o.LastRow() == 6 && o.LastCol() == 2 && o.AsString(2, 6) == "C7", "Other sheet holds C7 only");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the usage test so "skip" is accepted, and exits with 77 rather than 0 or 1.
  if (argc == 3 && std::strcmp(argv[1], "skip") == 0) {
    std::printf("skipped: %s\n", argv[2]);
    return 77;
  }
  if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "read") != 0)) {
    std::fprintf(stderr, "usage: workbook_tool write|read FILE\n");
    return 2;
  }
  try {
    // Only WorkbookError is caught; any other exception leaves main uncaught.
    return std::strcmp(argv[1], "write") == 0 ? Write(argv[2]) : Read(argv[2]);
  } catch (const sm::WorkbookError& e) {
    std::fprintf(stderr, "workbook_tool: %s\n", e.what());
    return 1;
  }
}
