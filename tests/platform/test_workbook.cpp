// Workbook (.xlsx) adapter: write/read round trips, cell conversions, sheet
// names, hand-made packages as other programs write them, and malformed input.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Workbook.h"
#include "support/TestSupport.h"

namespace {

using sm::Workbook;
using sm::WorkbookError;
using sm::Worksheet;
using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the given parts, built in memory.
std::string MakeZip(const Parts& parts) {
  // Writes into a growable in-memory source. ZIP_TRUNCATE starts an empty archive, and err
  // collects libzip's error if opening fails.
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  // Keeps src alive past zip_close, which would otherwise free it along with the archive. The
  // bytes are read back from it below, and src is freed explicitly at the end.
  zip_source_keep(src);
  for (const auto& [name, data] : parts) {
    // With freep 0 the source refers to the caller's data without taking ownership, and libzip
    // reads that data at zip_close, so parts must stay alive until then.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    EXPECT_GE(zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  EXPECT_EQ(zip_close(za), 0);
  // The finished archive is now in src. Seeking to the end gives its length, so out is sized
  // before the single read from the start.
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  std::string out(static_cast<size_t>(zip_source_tell(src)), '\0');
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

// The parts of a zip archive, in archive order.
Parts Unzip(const std::string& bytes) {
  Parts parts;
  zip_error_t err;
  zip_error_init(&err);
  // The source reads bytes in place, so bytes must outlive za. zip_discard below closes the
  // archive without writing anything.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  EXPECT_NE(za, nullptr);
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // st.size is the uncompressed size, so the buffer fits the part as zip_fread inflates it.
    std::string data(static_cast<size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, data.data(), data.size());
    zip_fclose(f);
    parts.emplace_back(st.name, std::move(data));
  }
  zip_discard(za);
  zip_error_fini(&err);
  return parts;
}

std::string PartOf(const Parts& parts, const std::string& name) {
  for (const auto& [n, data] : parts)
    if (n == name) return data;
  // A missing part is recorded as a test failure but returns empty text, so the caller's remaining
  // checks still run.
  ADD_FAILURE() << "no part " << name;
  return {};
}

// A package with the given parts replaced (nullopt removes a part).
std::string Rezip(const std::string& bytes, const std::map<std::string, std::optional<std::string>>& changes) {
  Parts parts;
  // Each existing part is kept, replaced in its own place, or dropped when its change is nullopt.
  for (auto& [name, data] : Unzip(bytes)) {
    const auto it = changes.find(name);
    if (it == changes.end())
      parts.emplace_back(name, data);
    else if (it->second)
      parts.emplace_back(name, *it->second);
  }
  // Changes that name parts the archive lacks are appended after the originals. A nullopt for an
  // absent part is ignored.
  for (const auto& [name, data] : changes) {
    const bool present = std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == name; });
    if (!present && data) parts.emplace_back(name, *data);
  }
  return MakeZip(parts);
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// ---------------------------------------------------------------- round trip

using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

// Holds a zero-based column and row with the value to write. A monostate value means the cell is
// expected to stay empty.
struct CellCase {
  int col, row;
  Value value;
};

// One branch at most matches the variant. A monostate value writes nothing, so that cell stays
// empty.
void Write(Worksheet& sheet, const CellCase& c) {
  if (const auto* s = std::get_if<std::string>(&c.value)) sheet.SetString(c.col, c.row, *s);
  if (const auto* i = std::get_if<int64_t>(&c.value)) sheet.SetInteger(c.col, c.row, *i);
  if (const auto* d = std::get_if<double>(&c.value)) sheet.SetFloat(c.col, c.row, *d);
  if (const auto* b = std::get_if<bool>(&c.value)) sheet.SetBoolean(c.col, c.row, *b);
}

// Each branch also checks the stored type, so a number written as text would fail even if it read
// back with the same value.
void ExpectCell(const Worksheet& sheet, const CellCase& c) {
  SCOPED_TRACE(sheet.Name() + " col " + std::to_string(c.col) + " row " + std::to_string(c.row));
  if (const auto* s = std::get_if<std::string>(&c.value)) {
    EXPECT_EQ(sheet.TypeOf(c.col, c.row), Worksheet::CellType::String);
    EXPECT_EQ(sheet.AsString(c.col, c.row), *s);
  } else if (const auto* i = std::get_if<int64_t>(&c.value)) {
    EXPECT_EQ(sheet.TypeOf(c.col, c.row), Worksheet::CellType::Number);
    EXPECT_EQ(sheet.AsInteger(c.col, c.row), *i);
  } else if (const auto* d = std::get_if<double>(&c.value)) {
    EXPECT_EQ(sheet.TypeOf(c.col, c.row), Worksheet::CellType::Number);
    const double back = sheet.AsFloat(c.col, c.row);
    // Compares bit patterns, so -0.0 must come back as -0.0. EXPECT_EQ alone would accept 0.0 for
    // it.
    EXPECT_EQ(std::memcmp(&back, d, sizeof back), 0) << back << " != " << *d;
  } else if (const auto* b = std::get_if<bool>(&c.value)) {
    EXPECT_EQ(sheet.TypeOf(c.col, c.row), Worksheet::CellType::Boolean);
    // Booleans read back through AsInteger as 1 or 0.
    EXPECT_EQ(sheet.AsInteger(c.col, c.row), *b ? 1 : 0);
  } else {
    EXPECT_TRUE(sheet.IsEmpty(c.col, c.row));
  }
}

// Row 0 of this sheet is left for the headers that BuildSample writes. The cells cover XML
// escaping, control characters, a literal _x0041_ that must survive although the reader unescapes
// _x000D_ forms (see ForeignPackage), empty and blank strings, an integer above 2^53 that a double
// would lose, extreme doubles, -0.0 and booleans. The far corner (39, 3999) fixes LastCol, LastRow
// and the A1:AN4000 dimension: column 39 is AN because 26 + 13 = 39, and row index 3999 is row
// 4000.
const std::vector<CellCase> kDataCells = {
    {0, 1, std::string("plain")},
    {1, 1, std::string("<tag> & \"quotes\" 'apostrophe'")},
    {2, 1, std::string("  leading and trailing  ")},
    {3, 1, std::string("P\xC5\x99\xC3\xAD\x6C i\xC5\xA1 \xE2\x82\xAC \xF0\x9F\x94\xA5")},  // Příl iš € 🔥
    {4, 1, std::string("line1\r\nline2\ttab")},
    {5, 1, std::string("ctrl\x01\x1F end")},
    {6, 1, std::string("_x0041_ stays literal")},
    {7, 1, std::string("")},
    {8, 1, std::string(" ")},
    {0, 2, int64_t{12}},
    {1, 2, int64_t{-7}},
    {2, 2, int64_t{9007199254740993}},  // beyond 2^53: kept exact
    {3, 2, int64_t{0}},
    {0, 3, 0.1},
    {1, 3, 1e-300},
    {2, 3, -0.0},
    {3, 3, 1.7976931348623157e308},
    {4, 3, 123456789.125},
    {5, 3, -2.5e-7},
    {6, 3, 12.0},
    {0, 4, true},
    {1, 4, false},
    {39, 3999, 3.25},  // far corner
};

// Sheet 0 exists from the start as Sheet1 and is renamed here. AddSheet returns the index of the
// new sheet.
Workbook BuildSample() {
  Workbook wb;
  wb.RenameSheet(0, "CONFIG");
  const int data = wb.AddSheet("SM_Data");
  const int uni = wb.AddSheet("Teplota \xC5\xBE\xC3\xA1ru");  // Teplota žáru
  wb.AddSheet("Empty");
  // The colour is a 24-bit RGB value, and the written style sheet shows it as FF0FFF00.
  wb.AddBoldFormat("F1", 0x0FFF00);
  Worksheet& ds = wb.Sheet(data);
  // The default format applies to cells set while it is active, so only the two headers get F1.
  // Clearing it before the data leaves those cells unformatted.
  wb.SetDefaultFormat("F1");
  ds.SetString(0, 0, "NAME");
  ds.SetString(1, 0, "VALUE");
  wb.SetDefaultFormat("");
  for (const CellCase& c : kDataCells) Write(ds, c);
  ds.SetColumnWidth(0, 30);
  ds.SetColumnWidth(3, 12.5);
  // Sheet 2 gets one cell at (2, 5) and sheet 3 gets none, for the LastRow and LastCol checks in
  // ExpectSample.
  wb.Sheet(uni).SetString(2, 5, "x");
  wb.Sheet(0).SetString(0, 1, "KEY");
  return wb;
}

// Used on the built workbook and on each reloaded copy, so every property checked here must
// survive saving.
void ExpectSample(const Workbook& wb) {
  ASSERT_EQ(wb.SheetCount(), 4);
  EXPECT_EQ(wb.Sheet(0).Name(), "CONFIG");
  EXPECT_EQ(wb.Sheet(1).Name(), "SM_Data");
  EXPECT_EQ(wb.Sheet(2).Name(), "Teplota \xC5\xBE\xC3\xA1ru");
  // FindSheet ignores case and gives -1 for an unknown name.
  EXPECT_EQ(wb.FindSheet("sm_data"), 1);
  EXPECT_EQ(wb.FindSheet("EMPTY"), 3);
  EXPECT_EQ(wb.FindSheet("nope"), -1);
  EXPECT_TRUE(wb.HasFormat("F1"));

  const Worksheet& ds = wb.Sheet(1);
  EXPECT_EQ(ds.AsString(0, 0), "NAME");
  EXPECT_EQ(ds.FormatOf(0, 0), "F1");
  EXPECT_EQ(ds.FormatOf(1, 0), "F1");
  EXPECT_EQ(ds.FormatOf(0, 1), "");
  // A cell that was never written reports the empty format name.
  EXPECT_EQ(ds.FormatOf(5, 5), "");
  for (const CellCase& c : kDataCells) ExpectCell(ds, c);
  EXPECT_TRUE(ds.IsEmpty(9, 1));
  EXPECT_EQ(ds.LastRow(), 3999);
  EXPECT_EQ(ds.LastCol(), 39);
  EXPECT_EQ(ds.ColumnWidth(0), 30.0);
  EXPECT_EQ(ds.ColumnWidth(3), 12.5);
  // Only columns given a width report one, and the others give nullopt.
  EXPECT_EQ(ds.ColumnWidth(1), std::nullopt);

  EXPECT_EQ(wb.Sheet(2).LastRow(), 5);
  EXPECT_EQ(wb.Sheet(2).LastCol(), 2);
  // A sheet without cells reports -1 for both.
  EXPECT_EQ(wb.Sheet(3).LastRow(), -1);
  EXPECT_EQ(wb.Sheet(3).LastCol(), -1);
}

// Checks the sample as built, after SaveToMemory and OpenMemory, and after Save and Open through a
// file.
TEST(Workbook, RoundTripThroughMemoryAndFile) {
  const Workbook wb = BuildSample();
  ExpectSample(wb);

  const std::string bytes = wb.SaveToMemory();
  ExpectSample(Workbook::OpenMemory(bytes));

  smtest::TempDir dir;
  const auto file = dir.path() / "book.xlsx";
  wb.Save(file);
  ExpectSample(Workbook::Open(file));
  // Saving again replaces the file and leaves nothing else behind.
  wb.Save(file);
  // Only book.xlsx remains, because the second save replaced it without leaving a temporary beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A Worksheet reference taken before the move keeps working afterwards and follows the default
// format of the workbook it moved into. The moved-from workbook throws when used.
TEST(Workbook, WorksheetsSurviveMovesOfTheirWorkbook) {
  Workbook back = Workbook::OpenMemory(BuildSample().SaveToMemory());
  Worksheet& ds = back.Sheet(1);
  Workbook moved = std::move(back);
  moved.SetDefaultFormat("F1");
  ds.SetString(0, 10, "late header");
  moved.SetDefaultFormat("");
  ds.SetInteger(1, 10, 5);
  EXPECT_EQ(ds.FormatOf(0, 10), "F1");
  EXPECT_EQ(ds.FormatOf(1, 10), "");
  EXPECT_THROW(back.SheetCount(), WorkbookError);
}

TEST(Workbook, WrittenPackageFollowsTheSpreadsheetSchema) {
  // [Content_Types].xml must come first in the archive. The other listed parts must exist and be
  // non-empty, with sheet1 through sheet4 matching the four sheets.
  const Parts parts = Unzip(BuildSample().SaveToMemory());
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.front().first, "[Content_Types].xml");
  for (const char* name : {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                           "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet4.xml"})
    EXPECT_FALSE(PartOf(parts, name).empty()) << name;

  // Element order of a worksheet and of the style sheet as the schema fixes it.
  const auto expectOrder = [](const std::string& xml, const std::vector<std::string>& tags) {
    // Each search starts at the previous match, so the tags must occur in the listed order. A
    // failing ASSERT leaves only the lambda.
    size_t at = 0;
    for (const std::string& tag : tags) {
      const size_t found = xml.find("<" + tag, at);
      ASSERT_NE(found, std::string::npos) << tag;
      at = found;
    }
  };
  // The dimension runs from A1 to the far corner cell, AN4000.
  expectOrder(PartOf(parts, "xl/worksheets/sheet2.xml"),
              {"worksheet", "dimension ref=\"A1:AN4000\"", "sheetViews", "sheetFormatPr", "cols", "sheetData"});
  const std::string styles = PartOf(parts, "xl/styles.xml");
  // The none and gray125 pattern fills come before the F1 fill, whose colour is written as ARGB
  // with alpha FF.
  expectOrder(styles, {"fonts", "fills", "patternFill patternType=\"none\"", "patternFill patternType=\"gray125\"",
                       "fgColor rgb=\"FF0FFF00\"", "borders", "cellStyleXfs", "cellXfs", "cellStyles",
                       "cellStyle name=\"F1\""});
  // Strings with leading or trailing blanks need xml:space="preserve" to keep those blanks.
  EXPECT_NE(PartOf(parts, "xl/sharedStrings.xml").find("<t xml:space=\"preserve\">  leading and trailing  </t>"),
            std::string::npos);
}

// Numbers go into <v> as 0.1 and 1e-300 with no type attribute.
TEST(Workbook, NumbersAreWrittenWithAPointWhateverTheText) {
  Workbook wb;
  wb.Sheet(0).SetFloat(0, 0, 0.1);
  wb.Sheet(0).SetFloat(1, 0, 1e-300);
  wb.Sheet(0).SetFloat(2, 0, std::nan(""));
  const std::string sheet = PartOf(Unzip(wb.SaveToMemory()), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A1\"><v>0.1</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"B1\"><v>1e-300</v></c>"), std::string::npos);
  // NaN has no number form in a sheet: it becomes the error value #NUM!.
  EXPECT_NE(sheet.find("<c r=\"C1\" t=\"e\"><v>#NUM!</v></c>"), std::string::npos);
}

// Each invalid byte, the stray \xFF and the incomplete \xC3, becomes one U+FFFD, so the text comes
// back with two replacement characters.
TEST(Workbook, InvalidUtf8IsReplacedSoThePackageStaysReadable) {
  Workbook wb;
  wb.Sheet(0).SetString(0, 0, "bad \xFF\xC3 end");
  EXPECT_EQ(Workbook::OpenMemory(wb.SaveToMemory()).Sheet(0).AsString(0, 0),
            "bad \xEF\xBF\xBD\xEF\xBF\xBD end");
}

// -------------------------------------------------------------- dimensions

TEST(Workbook, LastRowAndColumnFollowTheCellsPresent) {
  Workbook wb;
  Worksheet& s = wb.Sheet(0);
  EXPECT_EQ(s.LastRow(), -1);
  EXPECT_EQ(s.LastCol(), -1);
  s.SetInteger(5, 2, 1);
  s.SetInteger(1, 9, 1);
  EXPECT_EQ(s.LastRow(), 9);
  EXPECT_EQ(s.LastCol(), 5);
  // The remaining cell (1, 9) now sets both maxima, so LastCol falls from 5 to 1 and LastRow stays
  // 9.
  s.Clear(5, 2);
  EXPECT_EQ(s.LastRow(), 9);
  EXPECT_EQ(s.LastCol(), 1);
  s.Clear(1, 9);
  // Clearing a cell that is already empty is accepted and changes nothing.
  s.Clear(1, 9);
  EXPECT_EQ(s.LastRow(), -1);
  EXPECT_EQ(s.LastCol(), -1);
  // These are the largest valid zero-based indices: column 16383 is XFD and row 1048575 is row
  // 1048576.
  s.SetString(16383, 1048575, "corner");
  EXPECT_EQ(s.LastRow(), 1048575);
  EXPECT_EQ(s.LastCol(), 16383);
  // Indices of -1 and one past each bound must throw both on write and on read.
  for (auto [col, row] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {16384, 0}, {0, 1048576}}) {
    EXPECT_THROW(s.SetInteger(col, row, 1), WorkbookError);
    EXPECT_THROW(s.AsString(col, row), WorkbookError);
  }
  // Negative and NaN widths are refused.
  EXPECT_THROW(s.SetColumnWidth(0, -1), WorkbookError);
  EXPECT_THROW(s.SetColumnWidth(0, std::nan("")), WorkbookError);
}

// ------------------------------------------------------------ conversions

struct ConversionCase {
  const char* label;
  Value cell;
  std::optional<std::string> asString;  // nullopt: throws
  std::optional<int64_t> asInteger;
  std::optional<double> asFloat;
};

// Each case sits in column 0 at the row of its index. An integral value converts to an integer and
// a fractional one does not. 9.3e18 exceeds INT64_MAX, about 9.22e18, so AsInteger throws for it.
// Text converts only when all of it, blanks aside, is a point-decimal number, and text too large
// for int64 can still convert to a float.
TEST(Workbook, ConversionsOfCells) {
  const std::vector<ConversionCase> cases = {
      {"empty", std::monostate{}, "", std::nullopt, std::nullopt},
      {"integer", int64_t{12}, "12", 12, 12.0},
      {"integral float", 12.0, "12", 12, 12.0},
      {"fraction", 12.5, "12.5", std::nullopt, 12.5},
      {"tenth", 0.1, "0.1", std::nullopt, 0.1},
      {"negative zero", -0.0, "0", 0, -0.0},
      {"large float", 1e20, "1e+20", std::nullopt, 1e20},
      {"float beyond int64", 9.3e18, "9.3e+18", std::nullopt, 9.3e18},
      {"boolean", true, "TRUE", 1, 1.0},
      {"numeric text", std::string("15"), "15", 15, 15.0},
      {"text with blanks", std::string(" \t-15 "), " \t-15 ", -15, -15.0},
      {"plus sign", std::string("+3"), "+3", 3, 3.0},
      {"decimal text", std::string("2.75"), "2.75", std::nullopt, 2.75},
      {"exponent text", std::string("1e3"), "1e3", std::nullopt, 1000.0},
      {"comma decimal", std::string("2,75"), "2,75", std::nullopt, std::nullopt},
      {"word", std::string("abc"), "abc", std::nullopt, std::nullopt},
      {"number then word", std::string("12abc"), "12abc", std::nullopt, std::nullopt},
      {"blank text", std::string("  "), "  ", std::nullopt, std::nullopt},
      {"nan text", std::string("nan"), "nan", std::nullopt, std::nullopt},
      {"inf text", std::string("inf"), "inf", std::nullopt, std::nullopt},
      {"overflow text", std::string("1e999"), "1e999", std::nullopt, std::nullopt},
      {"int64 overflow", std::string("99999999999999999999"), "99999999999999999999", std::nullopt, 1e20},
      {"double sign", std::string("+-1"), "+-1", std::nullopt, std::nullopt},
  };
  Workbook wb;
  Worksheet& s = wb.Sheet(0);
  for (size_t i = 0; i < cases.size(); ++i) Write(s, {0, static_cast<int>(i), cases[i].cell});
  // The same answers after a trip through a file.
  const Workbook back = Workbook::OpenMemory(wb.SaveToMemory());
  // The same table is checked on the sheet as written and on its reloaded copy.
  for (const Worksheet* sheet : std::vector<const Worksheet*>{&s, &back.Sheet(0)}) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const ConversionCase& c = cases[i];
      const int row = static_cast<int>(i);
      SCOPED_TRACE(c.label);
      if (c.asString) {
        EXPECT_EQ(sheet->AsString(0, row), *c.asString);
      }
      if (c.asInteger) {
        EXPECT_EQ(sheet->AsInteger(0, row), *c.asInteger);
      } else {
        EXPECT_THROW(sheet->AsInteger(0, row), WorkbookError);
      }
      if (c.asFloat) {
        const double v = sheet->AsFloat(0, row);
        EXPECT_EQ(v, *c.asFloat);
        // signbit tells -0.0 from 0.0, which compare equal.
        EXPECT_EQ(std::signbit(v), std::signbit(*c.asFloat));
      } else {
        EXPECT_THROW(sheet->AsFloat(0, row), WorkbookError);
      }
    }
  }
}

// Column 2, row 4 (zero-based) must appear as C5 in the message, next to the quoted sheet name.
TEST(Workbook, ConversionErrorNamesSheetAndCell) {
  Workbook wb;
  wb.Sheet(0).SetString(2, 4, "abc");
  try {
    wb.Sheet(0).AsFloat(2, 4);
    FAIL();
  } catch (const WorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("'Sheet1', cell C5"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------- sheets and formats

TEST(Workbook, SheetNamesThatExcelRefusesAreRefused) {
  // The refused names are: empty, any of [ ] : * ? / \, an apostrophe-quoted name, a tab, 32
  // characters where 31 are allowed, and invalid UTF-8.
  Workbook wb;
  const std::vector<std::string> badNames = {"",        "a[b",      "a]b", "a:b", "a*b", "a?b", "a/b", "a\\b",
                                             "'quoted'", "tab\there", std::string(32, 'x'), "bad\xFF"};
  for (const std::string& bad : badNames) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(wb.AddSheet(bad), WorkbookError);
    EXPECT_THROW(wb.RenameSheet(0, bad), WorkbookError);
  }
  // Failed adds and renames leave the workbook unchanged.
  EXPECT_EQ(wb.SheetCount(), 1);
  EXPECT_EQ(wb.Sheet(0).Name(), "Sheet1");
  EXPECT_EQ(wb.AddSheet(std::string(31, 'x')), 1);
  EXPECT_EQ(wb.AddSheet("A & <B> \"C\""), 2);
  EXPECT_THROW(wb.AddSheet("sheet1"), WorkbookError);  // names are unique without regard to case
  EXPECT_THROW(wb.RenameSheet(1, "SHEET1"), WorkbookError);
  wb.RenameSheet(0, "SHEET1");  // a sheet may take its own name in another case
  EXPECT_THROW(wb.Sheet(3), WorkbookError);
  EXPECT_THROW(wb.Sheet(-1), WorkbookError);
  // Names with XML special characters survive saving and reopening.
  const Workbook back = Workbook::OpenMemory(wb.SaveToMemory());
  EXPECT_EQ(back.Sheet(2).Name(), "A & <B> \"C\"");
  EXPECT_EQ(back.Sheet(0).Name(), "SHEET1");
}

TEST(Workbook, FormatsAreNamedAndTheDefaultMustExist) {
  Workbook wb;
  EXPECT_FALSE(wb.HasFormat("F1"));
  EXPECT_THROW(wb.SetDefaultFormat("F1"), WorkbookError);
  EXPECT_THROW(wb.AddBoldFormat("", 0), WorkbookError);
  // 0x1000000 is one past the largest 24-bit colour.
  EXPECT_THROW(wb.AddBoldFormat("F9", 0x1000000), WorkbookError);
  wb.AddBoldFormat("F1", 0x0FFF00);
  wb.AddBoldFormat("F2", 0xFF0000);
  wb.SetDefaultFormat("F2");
  EXPECT_EQ(wb.DefaultFormat(), "F2");
  wb.Sheet(0).SetFloat(0, 0, 1.5);
  wb.Sheet(0).SetBoolean(1, 0, true);
  wb.SetDefaultFormat("");
  EXPECT_EQ(wb.DefaultFormat(), "");
  // Cell (1, 0) was written as a boolean under F2. Rewriting it with no default takes the format
  // away, while (0, 0) keeps F2.
  wb.Sheet(0).SetFloat(1, 0, 2.5);  // rewritten without a default: the format goes
  const Workbook back = Workbook::OpenMemory(wb.SaveToMemory());
  EXPECT_EQ(back.Sheet(0).FormatOf(0, 0), "F2");
  EXPECT_EQ(back.Sheet(0).FormatOf(1, 0), "");
  // A format that no cell uses still survives the round trip.
  EXPECT_TRUE(back.HasFormat("F1"));
}

// -------------------------------------------- packages of other programs

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// Builds a relationships part in which each type is a name under the office-document relationships
// namespace.
std::string RelsXml(const std::vector<std::tuple<std::string, std::string, std::string>>& rels) {
  std::string x = std::string("<Relationships xmlns=\"") + kPkgRel + "\">";
  for (const auto& [id, type, target] : rels)
    x += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target + "\"/>";
  return x + "</Relationships>";
}

// A package in the shape another writer may produce: a main part elsewhere
// than xl/workbook.xml, prefixed namespaces, absolute targets, inline and
// rich-text strings, cells and rows without references, formulas.
Parts ForeignPackage(const std::string& sheetData) {
  // The reader must find the sheets through the relationship ids s1 and c1, not through their
  // sheetId values 7 and 8.
  const std::string workbook = std::string("<x:workbook xmlns:x=\"") + kMain + "\" xmlns:rel=\"" + kRel +
                               "\"><x:sheets><x:sheet name=\"Data\" sheetId=\"7\" rel:id=\"s1\"/>"
                               "<x:sheet name=\"Chart\" sheetId=\"8\" rel:id=\"c1\"/></x:sheets></x:workbook>";
  const std::string sst = std::string("<sst xmlns=\"") + kMain +
                          "\"><si><t>first</t></si><si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
                          "<rPh><t>ignored</t></rPh></si><si><t>esc_x000D_aped</t></si></sst>";
  const std::string sheet = std::string("<x:worksheet xmlns:x=\"") + kMain +
                            "\"><x:cols><x:col min=\"2\" max=\"3\" width=\"20\"/></x:cols><x:sheetData>" +
                            sheetData + "</x:sheetData></x:worksheet>";
  // The main part lives under book/. The worksheet target is absolute, the chartsheet target is
  // relative, and the shared-strings target climbs out of book/ and back in, so each target must
  // be resolved against the folder of its source part.
  return {{"_rels/.rels", RelsXml({{"rId1", "officeDocument", "book/main.xml"}})},
          {"book/main.xml", workbook},
          {"book/_rels/main.xml.rels", RelsXml({{"s1", "worksheet", "/book/sheets/one.xml"},
                                                {"c1", "chartsheet", "charts/c.xml"},
                                                {"x9", "sharedStrings", "../book/strings.xml"}})},
          {"book/strings.xml", sst},
          {"book/sheets/one.xml", sheet}};
}

TEST(Workbook, ReadsPackagesOfOtherWriters) {
  // The first row has r=2 (index 1), and cells without r follow the previous cell in the row. The
  // second row has no r and follows as index 2. The last row gives r=5 with the lower-case
  // reference c5. Shared string indices 1, 2 and 0 give "rich text", "esc\raped" and "first".
  const std::string rows =
      "<x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>1</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is>"
      "</x:c><x:c t=\"b\"><x:v>1</x:v></x:c><x:c><x:f>1+1</x:f><x:v>2</x:v></x:c><x:c><x:f>NOW()</x:f></x:c>"
      "<x:c t=\"str\"><x:f>A1</x:f><x:v>text result</x:v></x:c><x:c t=\"e\"><x:v>#DIV/0!</x:v></x:c></x:row>"
      "<x:row><x:c s=\"3\"/><x:c><x:v> 2.5E-3 </x:v></x:c><x:c t=\"s\"><x:v>2</x:v></x:c></x:row>"
      "<x:row r=\"5\"><x:c r=\"c5\" t=\"s\"><x:v>0</x:v></x:c></x:row>";
  const Workbook wb = Workbook::OpenMemory(MakeZip(ForeignPackage(rows)));
  ASSERT_EQ(wb.SheetCount(), 2);
  // The chartsheet is listed as a sheet but holds no cells.
  EXPECT_EQ(wb.Sheet(1).Name(), "Chart");
  EXPECT_EQ(wb.Sheet(1).LastRow(), -1);
  const Worksheet& s = wb.Sheet(0);
  EXPECT_EQ(s.AsString(0, 1), "rich text");
  EXPECT_EQ(s.AsString(1, 1), "inline");
  EXPECT_EQ(s.TypeOf(2, 1), Worksheet::CellType::Boolean);
  EXPECT_EQ(s.AsInteger(3, 1), 2);  // cached result of the formula
  EXPECT_TRUE(s.IsEmpty(4, 1));     // formula never calculated
  EXPECT_EQ(s.AsString(5, 1), "text result");
  EXPECT_EQ(s.AsString(6, 1), "#DIV/0!");
  EXPECT_THROW(s.AsFloat(6, 1), WorkbookError);
  EXPECT_TRUE(s.IsEmpty(0, 2));  // a formatted blank is no value
  EXPECT_EQ(s.AsFloat(1, 2), 2.5e-3);
  EXPECT_EQ(s.AsString(2, 2), "esc\raped");
  EXPECT_EQ(s.AsString(2, 4), "first");
  // Row index 4 comes from r=5, and column 6 is the seventh cell of the first row.
  EXPECT_EQ(s.LastRow(), 4);
  EXPECT_EQ(s.LastCol(), 6);
  // min=2 and max=3 are one-based and inclusive, so zero-based columns 1 and 2 get width 20.
  EXPECT_EQ(s.ColumnWidth(1), 20.0);
  EXPECT_EQ(s.ColumnWidth(2), 20.0);
  EXPECT_EQ(s.ColumnWidth(3), std::nullopt);
}

// ------------------------------------------------------------ malformed input

std::string WithSheet(const std::string& sheetData) { return MakeZip(ForeignPackage(sheetData)); }

TEST(Workbook, MalformedInputIsReportedNotCrashed) {
  const std::string good = BuildSample().SaveToMemory();
  // Fills 4 KiB with pseudo-random bytes from a linear congruential step, keeping the top byte.
  // The fixed seed makes every run the same.
  std::string random(4096, '\0');
  uint32_t seed = 12345;
  for (char& ch : random) ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  // Half an archive, which lacks the central directory that zip keeps at the end.
  std::string truncated = good.substr(0, good.size() / 2);

  // Every case must fail with WorkbookError: broken zips, missing or malformed parts, references
  // outside A1:XFD1048576, a row zero or a row number with too many digits, shared-string indices
  // that are too large or negative, and values that do not fit their cell type. The last case puts
  // a cell at XFD followed by an unreferenced cell, which would fall in column 16384.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"random bytes", random},
      {"truncated zip", truncated},
      {"zip without workbook", Rezip(good, {{"xl/workbook.xml", std::nullopt}})},
      {"sheet part missing", Rezip(good, {{"xl/worksheets/sheet2.xml", std::nullopt}})},
      {"broken sheet xml", Rezip(good, {{"xl/worksheets/sheet2.xml", std::string("<worksheet><sheetData><row>")}})},
      {"broken workbook xml", Rezip(good, {{"xl/workbook.xml", std::string("<workbook><sheets>")}})},
      {"broken shared strings", Rezip(good, {{"xl/sharedStrings.xml", std::string("<sst><si>")}})},
      {"broken styles", Rezip(good, {{"xl/styles.xml", std::string("<<")}})},
      {"no sheets", Rezip(good, {{"xl/workbook.xml", std::string("<workbook><sheets/></workbook>")}})},
      {"column beyond XFD", WithSheet("<x:row r=\"1\"><x:c r=\"XFE1\"><x:v>1</x:v></x:c></x:row>")},
      {"row beyond limit", WithSheet("<x:row r=\"1\"><x:c r=\"A1048577\"><x:v>1</x:v></x:c></x:row>")},
      {"absurd row number", WithSheet("<x:row r=\"99999999999999999999\"><x:c><x:v>1</x:v></x:c></x:row>")},
      {"row zero", WithSheet("<x:row r=\"0\"><x:c><x:v>1</x:v></x:c></x:row>")},
      {"garbage reference", WithSheet("<x:row><x:c r=\"1A\"><x:v>1</x:v></x:c></x:row>")},
      {"huge shared string index", WithSheet("<x:row><x:c t=\"s\"><x:v>4294967296</x:v></x:c></x:row>")},
      {"negative shared string index", WithSheet("<x:row><x:c t=\"s\"><x:v>-1</x:v></x:c></x:row>")},
      {"invalid number", WithSheet("<x:row><x:c><x:v>1,5</x:v></x:c></x:row>")},
      {"invalid boolean", WithSheet("<x:row><x:c t=\"b\"><x:v>yes</x:v></x:c></x:row>")},
      {"unknown cell type", WithSheet("<x:row><x:c t=\"q\"><x:v>1</x:v></x:c></x:row>")},
      {"cells past the last column", WithSheet("<x:row><x:c r=\"XFD1\"><x:v>1</x:v></x:c><x:c><x:v>2</x:v></x:c>"
                                               "</x:row>")},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    EXPECT_THROW(Workbook::OpenMemory(bytes), WorkbookError);
  }
}

// A raw deflate stream that inflates to `count` zero bytes: one literal, then
// back references of length 258 at distance 1 (fixed Huffman codes).
std::string ZerosDeflated(uint64_t count) {
  // bit counts the bits used in the last byte, and 8 means that byte is full, so the next bit
  // starts a new one. Deflate fills each byte from its least significant bit.
  std::string out;
  int bit = 8;
  const auto putBit = [&](unsigned b) {
    if (bit == 8) out += '\0', bit = 0;
    out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | (b << bit++));
  };
  const auto putCode = [&](unsigned code, int length) {  // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i) putBit((code >> i) & 1u);
  };
  putBit(1), putBit(1), putBit(0);  // last block, fixed codes
  putCode(0x30, 8);                 // literal 0
  // Each pass adds 258 zeros in 13 bits. For 256 MiB + 1 the loop runs 1,040,448 times, which is
  // about 1.69 MB of stream and under the asserted 2 MiB. The output can exceed count by less than
  // 258 bytes.
  for (uint64_t done = 1; done < count; done += 258) putCode(0xC5, 8), putCode(0, 5);  // length 258, distance 1
  putCode(0, 7);                                                                          // end of block
  return out;
}

// Computes CRC-32 bit by bit, as zip archives store it. 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, and so selects whether the polynomial is applied.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// crc and declaredSize are written as given, apart from data, so an entry can claim a size or a
// checksum that its data does not have.
struct RawEntry {
  std::string name;
  uint16_t method;  // 0 stored, 8 deflated
  std::string data;
  uint32_t crc;
  uint32_t declaredSize;
};

// A zip archive written byte by byte, so that an entry can declare what it likes.
std::string RawZip(const std::vector<RawEntry>& entries) {
  std::string zip, central;
  const auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  for (const RawEntry& e : entries) {
    // The central record must give the offset where this entry's local header starts.
    const auto offset = static_cast<uint32_t>(zip.size());
    const auto common = [&](std::string& s) {
      // These fields are shared by the local header and the central record: version needed, flags,
      // method, time and date, CRC, compressed size (the real data length), uncompressed size (the
      // declared one), name length, and a zero extra-field length.
      put(s, 20, 2), put(s, 0, 2), put(s, e.method, 2), put(s, 0, 2), put(s, 0x21, 2);
      put(s, e.crc, 4), put(s, static_cast<uint32_t>(e.data.size()), 4), put(s, e.declaredSize, 4);
      put(s, static_cast<uint32_t>(e.name.size()), 2), put(s, 0, 2);
    };
    put(zip, 0x04034b50, 4), common(zip), zip += e.name, zip += e.data;
    // The central record has one more leading field, the version made by, before the shared
    // fields.
    put(central, 0x02014b50, 4), put(central, 20, 2), common(central);
    // Writes the comment length, disk number, internal and external attributes, and then the
    // offset of the local header.
    put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
    central += e.name;
  }
  const auto cdOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  // The end record holds disk numbers 0, the entry count for this disk and in total, the size and
  // offset of the directory, and no comment.
  put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2);
  put(zip, static_cast<uint32_t>(entries.size()), 2), put(zip, static_cast<uint32_t>(entries.size()), 2);
  put(zip, static_cast<uint32_t>(central.size()), 4), put(zip, cdOffset, 4), put(zip, 0, 2);
  return zip;
}

// The third case has no bomb and opens the same hand-built archive of stored parts, expecting the
// sample. This shows the first two cases fail because of the oversized part and not because of how
// RawZip lays out archives.
TEST(Workbook, OversizedPartIsRefused) {
  // The shared strings inflate to 256 MiB + 1 byte: once declared as such, once
  // claiming 100 bytes. Both are refused before more than that is inflated.
  const std::string bomb = ZerosDeflated((256u << 20) + 1);
  ASSERT_LT(bomb.size(), 2u << 20);
  const struct {
    uint32_t declared;
    const char* message;
  } cases[] = {{(256u << 20) + 1, "'xl/sharedStrings.xml' is too large"},
               {100, "'xl/sharedStrings.xml' is corrupt (larger than its header declares)"},
               {0, nullptr}};
  for (const auto& c : cases) {
    std::vector<RawEntry> entries;
    for (auto& [name, data] : Unzip(BuildSample().SaveToMemory())) {
      if (name == "xl/sharedStrings.xml" && c.message != nullptr)
        entries.push_back({name, 8, bomb, 0, c.declared});
      else
        entries.push_back({name, 0, data, Crc32(data), static_cast<uint32_t>(data.size())});
    }
    if (c.message == nullptr) {  // the hand-made archive without the bomb is sound
      ExpectSample(Workbook::OpenMemory(RawZip(entries)));
      continue;
    }
    try {
      Workbook::OpenMemory(RawZip(entries));
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Opening a missing file, an empty file, a text file or a directory must fail with a message
// naming the path. So must saving into a folder that does not exist.
TEST(Workbook, FileErrorsNameTheFile) {
  smtest::TempDir dir;
  const auto expectError = [](const std::function<void()>& action, const std::string& name) {
    try {
      action();
      ADD_FAILURE() << "no error for " << name;
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  };
  const auto missing = dir.path() / "missing.xlsx";
  expectError([&] { Workbook::Open(missing); }, missing.string());
  const auto empty = dir.path() / "empty.xlsx";
  WriteFile(empty, "");
  expectError([&] { Workbook::Open(empty); }, empty.string());
  const auto text = dir.path() / "text.xlsx";
  WriteFile(text, "NAME;VALUE\r\n");
  expectError([&] { Workbook::Open(text); }, text.string());
  expectError([&] { Workbook::Open(dir.path()); }, dir.path().string());

  const Workbook wb = BuildSample();
  const auto noDir = dir.path() / "no" / "such" / "dir" / "out.xlsx";
  expectError([&] { wb.Save(noDir); }, noDir.string());
  // A target that cannot be replaced: the save fails and leaves no temporary file.
  const auto blocked = dir.path() / "blocked.xlsx";
  // blocked.xlsx is a non-empty directory, so no file can be put in its place.
  std::filesystem::create_directories(blocked / "inside");
  const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  expectError([&] { wb.Save(blocked); }, blocked.string());
  // The directory holds the same number of entries as before, so no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

}  // namespace
