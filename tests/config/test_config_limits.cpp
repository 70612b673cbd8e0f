// Configuration workbooks past the model's limits: counts that would size
// lists of billions of items, and archives whose parts inflate far beyond
// what a configuration needs. Each is refused before anything is sized by
// it, with its own code and a log line, and the library stays usable.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ConfigFixture.h"
#include "LSmDSMX.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "platform/Limits.h"
#include "platform/Workbook.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

using smtest::InputData;

std::string BuiltinWorkbook() {
  auto model = smtest::MakeModel();
  LoadBuiltinCaster(*model);
  std::string bytes;
  TInputData(model.get()).SaveXLSX(1, &bytes);
  return bytes;
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The built-in workbook with the strand sheet's cell under `heading` set.
std::string WithStrandValue(const std::string& bytes, const std::string& heading, double value) {
  Workbook wb = Workbook::OpenMemory(bytes);
  Worksheet& ws = wb.Sheet(wb.FindSheet("SM_STRAND"));
  const int col = xls::FindColumn(ws, heading);
  if (col < 0) throw std::runtime_error("no column " + heading);
  ws.SetFloat(col, ws.LastRow(), value);
  return wb.SaveToMemory();
}

class ConfigLimits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SmInit(0, 1, 0), 0); }
  void TearDown() override { SmDone(); }
  TInitData& Model() { return *Library().InitData; }

  smtest::ProjectDir pd;
};

}  // namespace

TEST_F(ConfigLimits, CountsBeyondTheModelsLimitsAreRefusedBeforeAnythingIsSized) {
  const std::string builtin = BuiltinWorkbook();
  struct Case {
    const char* heading;
    double value;
    int TCaster::*field;                    // the caster's count
    std::function<int(TInitData&)> count;  // the list it sizes
  } cases[] = {
      {"NUMBEROFROLLERS_SR", 2147483647.0, &TCaster::NumberOfRollers_SR,
       [](TInitData& m) { return m.VoRollers->GetNuRow(TSideType::SmallR); }},
      {"NUMBEROFNOZZLES_LR", 5000000.0, &TCaster::NumberOfNozzles_LR,
       [](TInitData& m) { return m.VoNozzleLayout->GetNuRow(TSideType::LargeR); }},
      {"NUMBEROFROLLERS_SIDE", -4.0, &TCaster::NumberOfRollers_SIDE,
       [](TInitData& m) { return m.VoRollers->GetNuRow(TSideType::Side); }},
      {"NUMBEROFNOZZLES_SIDE", limits::RowsPerFace + 1.0, &TCaster::NumberOfNozzles_SIDE,
       [](TInitData& m) { return m.VoNozzleLayout->GetNuRow(TSideType::Side); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    eventlog::ResetRepeatMemory();
    const fs::path file = pd.Root() / "counts.xlsx";
    WriteBytes(file, WithStrandValue(builtin, c.heading, c.value));
    const int held = Model().VoCaster->*c.field;
    const int from = static_cast<int>(smtest::LogLines().size());
    EXPECT_EQ(InputData(file), SM_ERR_COUNT_LIMIT);
    // The count held before stays and sizes the list; the rest is read.
    EXPECT_EQ(Model().VoCaster->*c.field, held);
    EXPECT_EQ(c.count(Model()), held);
    EXPECT_EQ(Model().VoCaster->Name, "Kelmora");
    const int line = smtest::FindLogLine("[E141] Count outside the model's limits, value kept: ", from);
    ASSERT_GE(line, 0);
    const std::string text = smtest::LogLines()[static_cast<size_t>(line)];
    EXPECT_NE(text.find(std::to_string(static_cast<long long>(c.value)) + " (0 .. 1000)"), std::string::npos) << text;
    // The copy holds what was loaded: a workbook of the usual size.
    EXPECT_LT(fs::file_size(pd.Root() / "O-counts.xlsx"), 200u * 1024);
  }
  // A count at the limit is taken.
  WriteBytes(pd.Root() / "at-limit.xlsx", WithStrandValue(builtin, "NUMBEROFROLLERS_LR", limits::RowsPerFace));
  EXPECT_EQ(InputData(pd.Root() / "at-limit.xlsx"), 0);
  EXPECT_EQ(Model().VoRollers->GetNuRow(TSideType::LargeR), limits::RowsPerFace);
}

TEST_F(ConfigLimits, NozzleTypesBeyondTheLimitAreRefused) {
  Workbook wb = Workbook::OpenMemory(BuiltinWorkbook());
  Worksheet& ws = wb.Sheet(wb.FindSheet("SM_NOZZLE"));
  const int first = ws.LastRow() + 1;
  for (int r = first; r < first + limits::NozzleTypes; ++r) {
    ws.SetInteger(0, r, r);
    ws.SetString(1, r, "extra");
  }
  WriteBytes(pd.Root() / "types.xlsx", wb.SaveToMemory());
  EXPECT_EQ(InputData(pd.Root() / "types.xlsx"), SM_ERR_COUNT_LIMIT);
  EXPECT_EQ(Model().VoNozzles->NuNozzle(), limits::NozzleTypes);
  EXPECT_GE(smtest::FindLogLine("[E141] Count outside the model's limits, value kept: nozzle types"), 0);
}

namespace {

// Replaces (or adds) parts of a workbook file with libzip, which deflates
// them: a run of blanks of many MiB shrinks to a few KiB.
void ReplaceParts(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& parts) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), 0, &err);
  ASSERT_NE(z, nullptr) << err;
  for (const auto& [name, data] : parts) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0) << zip_strerror(z);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// A worksheet part padded with blanks to `bytes` (well-formed XML).
std::string PaddedSheet(size_t bytes) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>";
  const std::string tail = "</worksheet>";
  return head + std::string(bytes - head.size() - tail.size(), ' ') + tail;
}

}  // namespace

TEST_F(ConfigLimits, WorkbooksThatInflateBeyondTheCapsAreRefused) {
  const std::string builtin = BuiltinWorkbook();
  // Sheets 5 to 13 are the list sheets after the caster sheets; the padded
  // parts replace the powder sheet (13) and the mould sheets (9, 10).
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> parts;  // part, inflated size
    int code;
  } cases[] = {
      {"one part of 64 MiB", {{"xl/worksheets/sheet13.xml", 64u << 20}}, SM_ERR_WORKBOOK_TOO_LARGE},
      {"one part just past the part cap", {{"xl/worksheets/sheet13.xml", limits::WorkbookPartBytes + 1}},
       SM_ERR_WORKBOOK_TOO_LARGE},
      {"five parts under the part cap, past the total",
       {{"xl/worksheets/sheet13.xml", limits::WorkbookPartBytes - 64},
        {"xl/worksheets/sheet12.xml", limits::WorkbookPartBytes - 64},
        {"xl/worksheets/sheet11.xml", limits::WorkbookPartBytes - 64},
        {"xl/worksheets/sheet10.xml", limits::WorkbookPartBytes - 64},
        {"xl/worksheets/sheet9.xml", limits::WorkbookPartBytes - 64}},
       SM_ERR_WORKBOOK_TOO_LARGE},
      {"one part just under the part cap", {{"xl/worksheets/sheet13.xml", limits::WorkbookPartBytes - 64}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eventlog::ResetRepeatMemory();
    const fs::path file = pd.Root() / "bomb.xlsx";
    WriteBytes(file, builtin);
    std::vector<std::pair<std::string, std::string>> parts;
    for (const auto& [name, size] : c.parts) parts.emplace_back(name, PaddedSheet(size));
    ReplaceParts(file, parts);
    parts.clear();
    EXPECT_LT(fs::file_size(file), 1u << 20) << "a small file";
    EXPECT_EQ(InputData(file), c.code);
    if (c.code == 0) continue;
    // The built-in caster stands in, as for any workbook that cannot be read.
    EXPECT_EQ(Model().VoCaster->Name, "Kelmora");
    const int line = smtest::FindLogLine("[E142] Configuration workbook " + file.string() + " refused: ");
    ASSERT_GE(line, 0);
    EXPECT_NE(smtest::LogLines()[static_cast<size_t>(line)].find("is too large"), std::string::npos);
  }
}

TEST_F(ConfigLimits, FilesAndSheetCountsPastTheCapsAreRefused) {
  // A file larger than a workbook may be: refused unread.
  const fs::path big = pd.Root() / "big.xlsx";
  {
    std::ofstream out(big, std::ios::binary);
    out << BuiltinWorkbook();
    out.seekp(static_cast<std::streamoff>(limits::WorkbookFileBytes));
    out << 'x';
  }
  EXPECT_EQ(InputData(big), SM_ERR_WORKBOOK_TOO_LARGE);
  // More sheets than a workbook may have.
  Workbook wb = Workbook::OpenMemory(BuiltinWorkbook());
  while (wb.SheetCount() <= limits::WorkbookSheets) wb.AddSheet("EXTRA" + std::to_string(wb.SheetCount()));
  try {
    Workbook::OpenMemory(wb.SaveToMemory());
    ADD_FAILURE() << "no error for " << wb.SheetCount() << " sheets";
  } catch (const WorkbookLimitError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 256 sheets"), std::string::npos) << e.what();
  }
}
