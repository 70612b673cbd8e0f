// An imported field workbook is untrusted: whatever is wrong with it gives a
// code and a log line that names the place, and the model stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "HostModel.h"
#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

using namespace sm;
using hosttest::Host;
using hosttest::HostModel;
using hosttest::kNw;
using hosttest::kNz;
using hosttest::Locked;
using hosttest::Wide;
namespace fs = std::filesystem;

namespace {

// What an import may change: heat, steel, process data, slab, limits,
// results, pyrometers and the field with its cuts and fronts.
struct Fingerprint {
  // The numbers compared, in the order Take pushes them; their count depends on the cut extents
  // and on kNz, so two fingerprints taken from the same mesh line up value by value.
  std::vector<double> values;
  // The steel grade and its file name are text, so they are kept apart from the numbers and
  // compared as strings.
  std::string grade, file;
  // The defaulted comparison makes two fingerprints equal only when every number and both strings
  // match exactly, with no tolerance.
  bool operator==(const Fingerprint&) const = default;
};

// Reads everything through Locked, so each fingerprint is one snapshot of the model that a test
// can compare before and after an import.
Fingerprint Take() {
  return Locked([](TInitData& m) {
    Fingerprint p;
    const TTemperatureFile& f = *m.VoTemperature;
    p.grade = m.VoSteel->FGrade;
    p.file = m.VoSteel->FFileName;
    p.values = {static_cast<double>(m.VoHeat->Sequence()), static_cast<double>(m.VoHeat->NuHeat), m.VoHeat->TCast,
                m.VoHeat->CastSpeed, m.VoHeat->Level, m.VoSteel->FC, m.VoSteel->FTLikvidus,
                m.VoMould->Frequency, m.VoMould->A_SR, m.VoMould->FlowLR, m.VoSecondaryCooling->Twater(),
                m.VoSecondaryCooling->GetZone(0)->GetFlow(), m.VoSlab->Height, m.VoSlab->Width, m.VoSlab->Length,
                m.VoSlab->dz, f.LimitLiquidLengthMin, f.LimitSurfaceTemperatureUnBendingMax, f.MetallurgicalLengthMax,
                f.GetMeasurePyrometerTemperature(0), static_cast<double>(f.nw()), static_cast<double>(f.nz())};
    // Three cuts are sampled at every seventh row, so rows 0, 7, 14 and so on. A partial write
    // into any column of these cuts then changes the fingerprint without storing every node.
    for (const DynDoubleArray* cut : {&f.Temperature_SR, &f.Temperature_CW, &f.Temperature_Side})
      for (int c = 0; c < cut->Extent(0); ++c)
        for (int r = 0; r < kNz; r += 7) p.values.push_back((*cut)(c, r));
    // The field itself is sampled down the middle column at row 3, every eleventh node along the
    // strand. This is the row the test rewrites to 800 + i.
    for (int k = 0; k < kNz; k += 11) p.values.push_back(f.Temperature3D(kNw / 2, 3, k));
    // One interval value, so an import that touched the intervals would show.
    p.values.push_back(f.IntervalAt(2, 2, 0));
    return p;
  });
}

// A changed copy of the good workbook.
fs::path Changed(const fs::path& good, const fs::path& dir, const char* name,
                 const std::function<void(Workbook&)>& change) {
  // Each case opens the good workbook afresh, so its change is the only fault in the file and
  // faults never pile up from case to case.
  Workbook wb = Workbook::Open(good);
  change(wb);
  const fs::path p = dir / name;
  wb.Save(p);
  return p;
}

Worksheet& SheetOf(Workbook& wb, const char* name) { return wb.Sheet(wb.FindSheet(name)); }

}  // namespace

// Every case must fail with its own code and log text and leave the fingerprint exactly as it was
// before the case.
TEST(ExchangeBadInput, RefusedWholeWithCodeAndPlace) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const fs::path dir = host.Project().Root();
  Locked([&](TInitData& init) {
    init.VoTemperature->VytvorPole();
    init.Setting->DirOutput = (dir / "out").string();
    init.VoHeat->NuHeat = 77;
  });
  // The export of heat 77 gives the good workbook that every bad file is built from.
  ASSERT_EQ(SmExportTempField(), 0);
  const fs::path good = dir / "out" / "77-1.xlsx";
  ASSERT_TRUE(fs::is_regular_file(good));
  // The model moves on from what the workbook holds.
  Locked([](TInitData& init) {
    TTemperatureFile& f = *init.VoTemperature;
    for (int i = 0; i < f.nw(); ++i) {
      // The comma operator makes both writes part of the one loop body.
      for (int k = 0; k < f.nz(); ++k) f.Temperature_SR(i, k) = 900 + k, f.Temperature3D(i, 3, k) = 800 + i;
    }
    init.VoHeat->NuHeat = 78;
    init.VoSteel->FGrade = "S355";
  });

  struct Case {
    const char* name;
    std::function<fs::path()> file;
    int code;
    const char* log;
  };
  const std::vector<Case> cases = {
      {"missing file", [&] { return dir / "nowhere.xlsx"; }, 461, "[E461] Field workbook not found"},
      {"not a workbook",
       [&] {
         // Plain text under a workbook's extension: the file exists but is not a workbook, so its
         // code matches the missing file's and only the log text tells the two apart.
         std::ofstream(dir / "plain.xlsx") << "DATE/TIME;HEAT\r\n1;2\r\n";
         return dir / "plain.xlsx";
       },
       461, "[E461] Field workbook not readable"},
      {"missing sheet",
       [&] { return Changed(good, dir, "sheet.xlsx", [](Workbook& wb) { wb.RenameSheet(7, "LIQUIDUS"); }); }, 462,
       "[E462] Field workbook: sheet LIQIDUS missing"},
      {"text in the field",
       [&] { return Changed(good, dir, "text.xlsx", [](Workbook& wb) { SheetOf(wb, "T_SR").SetString(1, 2, "hot"); }); },
       463, "[E463] Field workbook, sheet T_SR cell B3: 'hot' is not a number"},
      {"NaN in the field",
       [&] { return Changed(good, dir, "nan.xlsx", [](Workbook& wb) { SheetOf(wb, "T_CW").SetString(4, 9, "NaN"); }); },
       463, "[E463] Field workbook, sheet T_CW cell E10"},
      {"infinite casting speed",
       [&] { return Changed(good, dir, "inf.xlsx", [](Workbook& wb) { SheetOf(wb, "HEAT").SetString(1, 10, "1e999"); }); },
       463, "[E463] Field workbook, sheet HEAT cell B11"},
      {"absurd slab",
       [&] { return Changed(good, dir, "slab.xlsx", [](Workbook& wb) { SheetOf(wb, "HEAT").SetFloat(1, 41, 1e9); }); },
       463, "[E463] Field workbook, sheet HEAT cell B42: 1e+09 outside 1 .. 1000"},
      {"heat number not an integer",
       [&] { return Changed(good, dir, "heat.xlsx", [](Workbook& wb) { SheetOf(wb, "HEAT").SetFloat(2, 3, 12.5); }); },
       463, "[E463] Field workbook, sheet HEAT cell C4: '12.5' is not an integer"},
      {"pyrometer on no face",
       [&] { return Changed(good, dir, "side.xlsx", [](Workbook& wb) { SheetOf(wb, "HEAT").SetInteger(1, 48, 7); }); },
       463, "[E463] Field workbook, sheet HEAT cell B49: 7 outside 0 .. 3"},
      {"field shorter than the mesh",
       [&] {
         // Clears the last field cell of the sheet, since the field's cells start one column and
         // one row in. Only the end of the log line is checked for this case.
         return Changed(good, dir, "short.xlsx", [](Workbook& wb) { SheetOf(wb, "T_LR").Clear(kNw, kNz); });
       },
       463, "empty, a number expected"},
      {"front without a number",
       [&] { return Changed(good, dir, "front.xlsx", [](Workbook& wb) { SheetOf(wb, "SOLIDUS").SetString(2, 2, ""); }); },
       463, "[E463] Field workbook, sheet SOLIDUS cell C3"},
  };
  // Taken once, after the model has moved on; every refused case is compared against this same
  // snapshot.
  const Fingerprint before = Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = Wide(c.file());
    EXPECT_EQ(SmImportTempField(Host(name)), c.code);
    EXPECT_GE(smtest::FindLogLine(c.log), 0);
    EXPECT_TRUE(Take() == before) << "the model changed";
  }
  // A null name is refused with the missing file's code and changes nothing either.
  EXPECT_EQ(SmImportTempField(nullptr), 461);
  EXPECT_TRUE(Take() == before);

  // Nothing is sized by a sheet: one with a cell in its millionth row (and
  // one far to the right) is read as far as the mesh.
  const fs::path huge = Changed(good, dir, "huge.xlsx", [](Workbook& wb) {
    SheetOf(wb, "T_SR").SetString(1, 999999, "far below");
    SheetOf(wb, "T_SIDE").SetFloat(16000, 3, std::numeric_limits<double>::max());
    SheetOf(wb, "HEAT").SetString(3, 999999, "far below");
  });
  // This import is accepted, so the heat number comes back as 77 while the mesh length stays kNz.
  EXPECT_EQ(SmImportTempField(Host(Wide(huge))), 0);
  Locked([](TInitData& init) {
    EXPECT_EQ(init.VoHeat->NuHeat, 77);
    EXPECT_EQ(init.VoTemperature->nz(), kNz);
  });
}
