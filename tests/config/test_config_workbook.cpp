// The configuration workbook through the library's entry points: the
// fallback to the built-in caster, the sheets written, and a written
// workbook read back into fresh model objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ConfigFixture.h"
#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "platform/Workbook.h"
#include "steel/UoSteel.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSheets = {"CONFIG",        "SM_CASTER",          "SM_STRAND",     "SM_PYROMETERS",
                                          "SM_SEGMENT",    "SM_ROLLER_LOC",      "SM_NOZZLE_LOC", "SM_NOZZLE",
                                          "SM_MOLD",       "SM_MOLD_DISTRIBUTION", "SM_SEC_COOLING", "SM_PRACT_COOL_LOOP",
                                          "SM_POWDER"};

std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());  // the test paths are ASCII
}

int InputData(const fs::path& p) { return SmInputData(reinterpret_cast<const SM_CHAR16*>(U16(p).c_str())); }
int OutputData(const fs::path& p) { return SmOutputData(reinterpret_cast<const SM_CHAR16*>(U16(p).c_str())); }

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConfigWorkbook : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    const int rc = SmInit(0, 1, 0);
    ASSERT_TRUE(rc == 0 || rc == 402 || rc == 419) << rc;
  }
  void TearDown() override { SmDone(); }
  TInitData& Model() { return *sm::Library().InitData; }

  smtest::ProjectDir pd;
  fs::path dir = pd.Root() / "plant data";
};

TEST_F(ConfigWorkbook, MissingWorkbookFallsBackToTheBuiltInCaster) {
  EXPECT_EQ(InputData(dir / "missing.xlsx"), 115);
  EXPECT_GE(smtest::FindLogLine("[E115] Excel file not exist"), 0);
  const fs::path written = dir / "O-missing.xlsx";
  ASSERT_TRUE(fs::exists(written));

  // Every object holds the built-in caster, also what the workbook does not carry.
  auto reference = smtest::MakeModel();
  LoadBuiltinCaster(*reference);
  smtest::ExpectSameWorkbookContent(*reference, Model(), {.readBack = false});
  EXPECT_EQ(Model().VoSteel->FSTEEL_NUMBER, "1012");
  EXPECT_EQ(Model().VoSteel->FID_Steel, 1012);
  EXPECT_EQ(Model().VoHeat->TCast, reference->VoHeat->TCast);
  EXPECT_EQ(Model().VoMould->FlowSR, reference->VoMould->FlowSR);
  EXPECT_EQ(Model().VoMould->Thickness, reference->VoMould->Thickness);
  EXPECT_EQ(Model().VoSecondaryCooling->FlowTotal(), reference->VoSecondaryCooling->FlowTotal());
  EXPECT_EQ(Model().VoCaster->GetPozitionPyrometers(0), 17500);

  // The written workbook is the built-in caster as SaveXLSX writes it.
  std::string direct;
  TInputData(reference.get()).SaveXLSX(1, &direct);
  smtest::ExpectSameWorkbooks(direct, ReadBytes(written));
}

TEST_F(ConfigWorkbook, OutputDataWritesTheThirteenSheets) {
  ASSERT_EQ(InputData(dir / "missing.xlsx"), 115);
  EXPECT_EQ(OutputData(dir / "Kelmora.xlsx"), 0);
  const fs::path written = dir / "O-Kelmora.xlsx";
  ASSERT_TRUE(fs::exists(written));
  const Workbook wb = Workbook::Open(written);
  std::vector<std::string> names;
  for (int i = 0; i < wb.SheetCount(); ++i) names.push_back(wb.Sheet(i).Name());
  EXPECT_EQ(names, kSheets);
  EXPECT_EQ(wb.FindSheet("SM_BPS"), -1);
  EXPECT_EQ(wb.FindSheet("HEAT"), -1);
  EXPECT_EQ(wb.Sheet(0).LastRow(), -1) << "CONFIG stays empty";
  for (int i = 1; i < wb.SheetCount(); ++i) {
    const Worksheet& ws = wb.Sheet(i);
    SCOPED_TRACE(ws.Name());
    ASSERT_GE(ws.LastRow(), 1);
    for (int c = 0; c <= ws.LastCol(); ++c) {
      if (ws.IsEmpty(c, 0)) continue;
      EXPECT_EQ(ws.FormatOf(c, 0), "F1") << "header column " << c;
      EXPECT_EQ(ws.FormatOf(c, 1), "") << "value column " << c;
    }
  }
  const Worksheet& strand = wb.Sheet(2);
  EXPECT_EQ(strand.AsString(0, 0), "STRAND_ID");
  EXPECT_EQ(strand.AsFloat(7, 1), 8000);
  EXPECT_EQ(strand.AsFloat(13, 1), 21566);
  EXPECT_EQ(strand.AsInteger(17, 1), 14);
  EXPECT_EQ(wb.Sheet(1).AsString(1, 1), "Kelmora");
  EXPECT_EQ(wb.Sheet(4).AsString(4, 1), "Mold");
  EXPECT_EQ(wb.Sheet(4).AsString(4, 14), "Seg.12");
  EXPECT_EQ(wb.Sheet(5).LastRow(), 78 + 78 + 3);
  EXPECT_EQ(wb.Sheet(6).LastRow(), 78 + 78 + 3);
  EXPECT_EQ(wb.Sheet(7).LastRow(), 45);
  EXPECT_EQ(wb.Sheet(7).AsString(1, 1), "660.726.16");
  EXPECT_EQ(wb.Sheet(10).LastRow(), 17);
}

TEST_F(ConfigWorkbook, WrittenWorkbookReadsBackIntoTheSameConfiguration) {
  ASSERT_EQ(InputData(dir / "missing.xlsx"), 115);
  const fs::path first = dir / "O-missing.xlsx";
  const std::string firstBytes = ReadBytes(first);

  // Read back through the entry point by a library that starts afresh: no
  // fallback, no error, and what it writes again is the same workbook.
  SmDone();
  SmInit(0, 1, 0);
  const int before = static_cast<int>(smtest::LogLines().size());
  EXPECT_EQ(InputData(first), 0);
  EXPECT_EQ(smtest::FindLogLine("[E", before), -1);
  // Not read back: the soft-reduction limits other than the minimum at the
  // segment start (segment sheet columns 11 to 13).
  smtest::ExpectSameWorkbooks(firstBytes, ReadBytes(dir / "O-O-missing.xlsx"),
                              [](const std::string& sheet, int col, int row) {
                                return sheet == "SM_SEGMENT" && row > 0 && col >= 11 && col <= 13;
                              });

  // Read into fresh objects: every field the workbook carries is restored.
  auto reference = smtest::MakeModel();
  LoadBuiltinCaster(*reference);
  auto fresh = smtest::MakeModel();
  TInputData reader(fresh.get());
  reader.SetFileName(first.string());
  reader.ReadXLSX(0, nullptr);
  ASSERT_TRUE(reader.InitXLSXYes());
  EXPECT_EQ(reader.NuLists, 13);
  EXPECT_EQ(reader.NuBPS, -1);
  EXPECT_EQ(reader.NuHeat, -1);
  smtest::ExpectSameWorkbookContent(*reference, *fresh);
  smtest::ExpectSameWorkbookContent(*reference, Model());
}

// The curves are written under the curve number the reader takes.
TEST_F(ConfigWorkbook, CoolingCurvesSurviveTheRoundTrip) {
  ASSERT_EQ(InputData(dir / "missing.xlsx"), 115);
  const std::string bytes = ReadBytes(dir / "O-missing.xlsx");
  const Workbook wb = Workbook::OpenMemory(bytes);
  const Worksheet& curves = wb.Sheet(wb.FindSheet("SM_PRACT_COOL_LOOP"));
  ASSERT_GT(curves.LastRow(), 17 * 5);
  for (int r = 1; r <= curves.LastRow(); ++r) ASSERT_EQ(curves.AsInteger(1, r), 1) << "row " << r;
  auto fresh = smtest::MakeModel();
  TInputData reader(fresh.get());
  reader.ReadXLSX(1, &bytes);
  ASSERT_TRUE(reader.InitXLSXYes());
  TCoolingZone& loop1 = *fresh->VoSecondaryCooling->GetZone(0);
  EXPECT_EQ(loop1.No_CoolingCurve, 1);
  EXPECT_EQ(loop1.GetChC_V(10), 2.2);
  EXPECT_EQ(loop1.GetChC_Flow(4), Model().VoSecondaryCooling->GetZone(0)->GetFlow());
  // The bounds of the recommendations are not in the workbook: a loop read
  // from it recommends 0 until they are given.
  EXPECT_EQ(loop1.SetFlowDleKrivky(1.0), 0);
}

}  // namespace
