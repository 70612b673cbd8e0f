// The field's data-exchange exports: the field workbook written and read back
// through the C interface, the text dumps, and both under a running
// calculation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "HostModel.h"
#include "LSmDSMX.h"
#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/Workbook.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

using namespace sm;
using hosttest::Host;
using hosttest::HostModel;
using hosttest::kNh;
using hosttest::kNw;
using hosttest::kNz;
using hosttest::Locked;
using hosttest::Wide;
namespace fs = std::filesystem;

namespace {

// A value of the model that the field workbook restores: set to v1 before
// the export and to v2 after it; the import brings back v1 (v2 where the
// workbook does not hold it).
struct Value {
  const char* name;
  std::function<void(TInitData&, double)> set;
  std::function<double(TInitData&)> get;
  double v1, v2;
  bool restored = true;
};

// A plain field of a model object as a Value.
template <class Object>
Value Plain(const char* name, Object* (*object)(TInitData&), double Object::*field, double v1, double v2) {
  return {name, [=](TInitData& m, double v) { object(m)->*field = v; },
          [=](TInitData& m) { return object(m)->*field; }, v1, v2};
}

THeat* HeatOf(TInitData& m) { return m.VoHeat; }
ToSteel* SteelOf(TInitData& m) { return m.VoSteel; }
TMould* MouldOf(TInitData& m) { return m.VoMould; }
TSlab* SlabOf(TInitData& m) { return m.VoSlab; }
TTemperatureFile* FieldOf(TInitData& m) { return m.VoTemperature; }
TCoolingZone* Loop(TInitData& m, int i) { return m.VoSecondaryCooling->GetZone(i); }

std::vector<Value> Values() {
  return {
      {"sequence", [](TInitData& m, double v) { m.VoHeat->SetSequence(static_cast<int>(v)); },
       [](TInitData& m) { return static_cast<double>(m.VoHeat->Sequence()); }, 7, 8},
      {"heat", [](TInitData& m, double v) { m.VoHeat->NuHeat = static_cast<int>(v); },
       [](TInitData& m) { return static_cast<double>(m.VoHeat->NuHeat); }, 1234, 99},
      Plain("cast temperature", HeatOf, &THeat::TCast, 1561.25, 1570),
      Plain("casting speed", HeatOf, &THeat::CastSpeed, 0.85, 1.3),
      Plain("mould level", HeatOf, &THeat::Level, 95.5, 120),
      {"steel group", [](TInitData& m, double v) { m.VoSteel->FGroup = static_cast<int>(v); },
       [](TInitData& m) { return static_cast<double>(m.VoSteel->FGroup); }, 3, 5},
      Plain("carbon", SteelOf, &ToSteel::FC, 0.171, 0.3),
      Plain("manganese", SteelOf, &ToSteel::FMn, 1.234, 0.5),
      Plain("cobalt", SteelOf, &ToSteel::Fco, 0.012, 0),
      Plain("liquidus", SteelOf, &ToSteel::FTLikvidus, 1518.5, 1500),
      Plain("solidus", SteelOf, &ToSteel::FTsolidus, 1470.25, 1440),
      Plain("frequency", MouldOf, &TMould::Frequency, 63.5, 75),
      Plain("amplitude", MouldOf, &TMould::Amplitude, 4.5, 12),
      Plain("dwell law A", MouldOf, &TMould::A_SR, 2.5e6, 1e6),
      Plain("dwell law B", MouldOf, &TMould::B_SR, 2.6e5, 1e5),
      Plain("SR inlet", MouldOf, &TMould::TwInputSR, 31.5, 30),
      Plain("LR outlet", MouldOf, &TMould::TwOutputLR, 39.25, 40),
      Plain("right flow", MouldOf, &TMould::FlowRIGHT, 410, 400),
      Plain("left heat", MouldOf, &TMould::QLEFT, 123456, 0),
      {"water temperature", [](TInitData& m, double v) { m.VoSecondaryCooling->SetTwater(v); },
       [](TInitData& m) { return m.VoSecondaryCooling->Twater(); }, 24.5, 30},
      {"ambient temperature", [](TInitData& m, double v) { m.VoSecondaryCooling->SetTambient(v); },
       [](TInitData& m) { return m.VoSecondaryCooling->Tambient(); }, 35.5, 20},
      {"loop 1 flow", [](TInitData& m, double v) { Loop(m, 0)->SetFlow(v); },
       [](TInitData& m) { return Loop(m, 0)->GetFlow(); }, 321.5, 10},
      {"loop 1 pressure", [](TInitData& m, double v) { Loop(m, 0)->SetPressureWater(v); },
       [](TInitData& m) { return Loop(m, 0)->GetPressureWater(); }, 5.5, 1},
      {"loop 1 air", [](TInitData& m, double v) { Loop(m, 0)->PressureAir = v; },
       [](TInitData& m) { return Loop(m, 0)->PressureAir; }, 1.5, 0},
      {"loop 3 flow", [](TInitData& m, double v) { Loop(m, 2)->SetFlow(v); },
       [](TInitData& m) { return Loop(m, 2)->GetFlow(); }, 145, 10},
      // Row 20 of the workbook read back numbers loops 1 .. 3 only.
      {"loop 5 flow", [](TInitData& m, double v) { Loop(m, 4)->SetFlow(v); },
       [](TInitData& m) { return Loop(m, 4)->GetFlow(); }, 200, 33, false},
      Plain("thickness", SlabOf, &TSlab::Height, 205, 250),
      Plain("width", SlabOf, &TSlab::Width, 1530, 1600),
      Plain("length", SlabOf, &TSlab::Length, 26000, 27000),
      Plain("liquid pool centre", FieldOf, &TTemperatureFile::LiquidPoolLengthCenter, 9876.5, 0),
      Plain("metallurgical maximum", FieldOf, &TTemperatureFile::MetallurgicalLengthMax, 18765.25, 0),
      Plain("solidification constant", FieldOf, &TTemperatureFile::SolidificationConst, 27.5, 0),
      Plain("unbending temperature", FieldOf, &TTemperatureFile::SurfaceTemperatureUnBending, 905.5, 0),
      Plain("end of cage temperature", FieldOf, &TTemperatureFile::SurfaceTemperatureEndCage, 812.5, 0),
      Plain("liquid length limit", FieldOf, &TTemperatureFile::LimitLiquidLengthMin, 14000, 15000),
      Plain("metallurgical length limit", FieldOf, &TTemperatureFile::LimitMetalurgicalLengthMax, 22000, 21000),
      Plain("unbending minimum", FieldOf, &TTemperatureFile::LimitSurfaceTemperatureUnBendingMin, 840, 850),
      Plain("unbending maximum", FieldOf, &TTemperatureFile::LimitSurfaceTemperatureUnBendingMax, 910, 900),
      Plain("end of cage minimum", FieldOf, &TTemperatureFile::LimitSurfaceTemperatureEndCageMin, 690, 700),
      Plain("end of cage maximum", FieldOf, &TTemperatureFile::LimitSurfaceTemperatureEndCageMax, 760, 750),
      {"pyrometer side", [](TInitData& m, double v) { m.VoCaster->SetSidePyrometers(0, static_cast<TOrderType>(v)); },
       [](TInitData& m) { return static_cast<double>(m.VoCaster->GetSidePyrometers(0)); }, 1, 0},
      {"pyrometer position", [](TInitData& m, double v) { m.VoCaster->SetPozitionPyrometers(0, v); },
       [](TInitData& m) { return m.VoCaster->GetPozitionPyrometers(0); }, 17250, 100},
      {"pyrometer measured", [](TInitData& m, double v) { m.VoTemperature->SetMeasurePyrometerTemperature(0, v); },
       [](TInitData& m) { return m.VoTemperature->GetMeasurePyrometerTemperature(0); }, 905, 0},
      {"pyrometer calculated", [](TInitData& m, double v) { m.VoTemperature->SetCalculatePyrometerTemperature(0, v); },
       [](TInitData& m) { return m.VoTemperature->GetCalculatePyrometerTemperature(0); }, 899.5, 0},
  };
}

// A field of the form p(i) + q(j) + r(k), which the field built from the
// cuts reproduces everywhere, and its five cuts.
double F(int i, int j, int k) { return 700 + 10.0 * i + 3.0 * j * j + k / 1000.0; }
double CutValue(int cut, int c, int r) {
  switch (cut) {
    case 0: return F(c, (kNh - 1) / 2, r);  // thickness centre line
    case 1: return F(0, c, r);              // width centre line
    case 2: return F(c, 0, r);              // small radius
    case 3: return F(c, kNh - 1, r);        // large radius
    default: return F(kNw - 1, c, r);       // narrow face
  }
}

void FillCuts(TTemperatureFile& f, double (*value)(int, int, int)) {
  DynDoubleArray* cuts[5] = {&f.Temperature_CW, &f.Temperature_CH, &f.Temperature_SR, &f.Temperature_LR,
                             &f.Temperature_Side};
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < cuts[s]->Extent(0); ++c)
      for (int r = 0; r < f.nz(); ++r) (*cuts[s])(c, r) = value(s, c, r);
}

// A value of an array handed out by address, read as a host's other thread
// would while the calculation refreshes it (every double is stored whole).
double Load(const double* p) { return std::atomic_ref<double>(const_cast<double&>(*p)).load(std::memory_order_relaxed); }

// A cut through the address its export hands out (SmGetTemp_SR, SmGetTemp_CW).
std::vector<double> HostCut(int32_t (*get)(int32_t*, int32_t*, void**)) {
  int32_t n = 0, nz = 0;
  void* field = nullptr;
  get(&n, &nz, &field);
  std::vector<double> v;
  if (!field) return v;
  const auto* outer = static_cast<const double* const*>(*static_cast<void* const*>(field));
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < nz; ++k) v.push_back(Load(outer[c] + k));
  return v;
}
std::vector<double> HostSR() { return HostCut(SmGetTemp_SR); }

std::vector<double> SheetBody(const Worksheet& ws, int cols, int rows) {
  std::vector<double> v;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) v.push_back(ws.AsFloat(c + 1, r + 1));
  return v;
}

[[maybe_unused]] double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t n = 0; n < a.size(); ++n) s += std::fabs(a[n] - b[n]);
  return a.empty() ? 0 : s / static_cast<double>(a.size());
}

}  // namespace

TEST(Exchange, FieldWorkbookRoundTrip) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const fs::path out = host.Project().Root() / "out";
  const std::vector<Value> values = Values();
  Locked([&](TInitData& init) {
    init.VoTemperature->VytvorPole();
    init.Setting->DirOutput = out.string();
    init.VoHeat->Order = 2;
    FillCuts(*init.VoTemperature, CutValue);
    for (int i = 0; i < kNw; ++i)
      for (int j = 0; j < kNh; ++j) init.VoTemperature->IntervalAt(i, j, 0) = 1000.0 * i + j;
    for (const Value& v : values) v.set(init, v.v1);
  });
  ASSERT_EQ(SmExportTempField(), 0);
  const fs::path file = out / "1234-2.xlsx";
  ASSERT_TRUE(fs::is_regular_file(file));
  // The same workbook under a name of the host's; no name, no folder: 465.
  const fs::path named = host.Project().Root() / "named.xlsx";
  EXPECT_EQ(SmExportTempFieldFile(Host(Wide(named))), 0);
  EXPECT_EQ(Workbook::Open(named).SheetCount(), 8);
  EXPECT_EQ(SmExportTempFieldFile(nullptr), 465);
  EXPECT_EQ(SmExportTempFieldFile(Host(Wide(host.Project().Root() / "no" / "such" / "folder.xlsx"))), 465);
  EXPECT_GE(smtest::FindLogLine("[E465] Field workbook not written: "), 0);

  // The model moves on ...
  Locked([&](TInitData& init) {
    for (const Value& v : values) v.set(init, v.v2);
    FillCuts(*init.VoTemperature, [](int, int, int) { return 650.0; });
    init.VoTemperature->IntervalAt(3, 2, 0) = -1;
  });
  // ... and the workbook comes back with loops 1 .. 3 numbered in row 20 and
  // wider and longer field sheets than the mesh.
  Workbook wb = Workbook::Open(file);
  Worksheet& heat = wb.Sheet(0);
  for (int c = 4; c <= 17; ++c) heat.Clear(c, 20);
  Worksheet& sr = wb.Sheet(wb.FindSheet("T_SR"));
  for (int r = 0; r <= kNz + 5; ++r) sr.SetString(kNw + 1, r, "beyond the mesh"), sr.SetFloat(kNw + 2, r, 1e300);
  wb.Sheet(wb.FindSheet("T_CW")).SetString(3, kNz + 1, "beyond the mesh");
  const fs::path changed = host.Project().Root() / "changed.xlsx";
  wb.Save(changed);
  EXPECT_EQ(SmImportTempField(Host(Wide(changed))), 0);

  Locked([&](TInitData& init) {
    for (const Value& v : values) EXPECT_EQ(v.get(init), v.restored ? v.v1 : v.v2) << v.name;
    TTemperatureFile& f = *init.VoTemperature;
    ASSERT_EQ(f.nw(), kNw);
    ASSERT_EQ(f.nz(), kNz);
    const DynDoubleArray* cuts[5] = {&f.Temperature_CW, &f.Temperature_CH, &f.Temperature_SR, &f.Temperature_LR,
                                     &f.Temperature_Side};
    for (int s = 0; s < 5; ++s)
      for (int c = 0; c < cuts[s]->Extent(0); ++c)
        for (int r = 0; r < kNz; ++r) ASSERT_EQ((*cuts[s])(c, r), CutValue(s, c, r)) << s << " " << c << " " << r;
    EXPECT_EQ(f.IntervalAt(3, 2, 0), 3002);
    // The field through the cuts.
    for (int i = 0; i < kNw; ++i)
      for (int j = 0; j < kNh; ++j)
        for (int k = 0; k < kNz; k += 13) ASSERT_NEAR(f.Temperature3D(i, j, k), F(i, j, k), 1e-9) << i << "," << j;
    EXPECT_NEAR(SmGetOneTemperature3D(4, 7, 100), F(4, 7, 100), 1e-9);
    // The slab came back with its dimensions, the mesh with its nodes.
    EXPECT_DOUBLE_EQ(init.VoSlab->dz, init.VoSlab->Length / (kNz - 1));
  });
}

TEST(Exchange, DumpsAndTheirFailures) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  // No field yet: nothing to dump.
  EXPECT_EQ(SmWriteTemperature(), 999);
  EXPECT_GE(smtest::FindLogLine("[E999] Exception of temperature field file"), 0);
  Locked([](TInitData& init) {
    init.VoTemperature->VytvorPole();
    init.VoBoundaryCondition->LoadOOstrik();
  });
  EXPECT_EQ(SmWriteTemperature(), 0);
  EXPECT_EQ(SmWriteBondaryCondition(), 0);
  const fs::path log = host.Project().LogDir();
  EXPECT_EQ(smtest::ReadLines(log / "TTTX01.DAT").size(), 3u + kNz * (1 + kNh));
  for (const char* name : {"High01.DAT", "HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"})
    EXPECT_EQ(smtest::ReadLines(log / name).size(), 1u + kNz) << name;
  // A log folder that cannot take files.
  const fs::path saved = WorkingDirectories().Log;
  const fs::path blocked = host.Project().Root() / "blocked";
  { std::ofstream(blocked) << "a file, not a folder"; }
  WorkingDirectories().Log = blocked / "";
  EXPECT_EQ(SmWriteTemperature(), 999);
  EXPECT_EQ(SmWriteBondaryCondition(), 999);
  WorkingDirectories().Log = saved;
  EXPECT_GE(smtest::FindLogLine("[E999] Exception of boundary condition files"), 0);
}

// Under a running calculation: the exported "T_SR" is the host's cut of the
// same moment, and an imported field is taken whole by the calculation,
// which continues from it, while another thread reads the published arrays.
TEST(Exchange, FieldWorkbookUnderARunningCalculation) {
  // The uniform start: the centre line is liquid before the import.
  smtest::EnvGuard uniformStart(StartFieldVariable, "UNIFORM");
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const fs::path out = host.Project().Root() / "out";
  Locked([&](TInitData& init) { init.Setting->DirOutput = out.string(); });
  ASSERT_TRUE(host.Start());
  ASSERT_TRUE(HostModel::WaitPasses(3));

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      for (double v : HostSR()) EXPECT_TRUE(std::isfinite(v));
      double cooling[21];
      SmGetCooling(cooling);
      ++reads;
    }
  });

  // The export of one moment. Holding the model mutex keeps the next pass
  // from starting; the export's consistent view waits for a pass at work, so
  // the host's arrays then hold the pass the workbook shows.
  const auto [exported, cut, file] = Locked([&](TInitData& init) {
    EXPECT_EQ(SmExportTempField(), 0);
    const fs::path f = out / (std::to_string(init.VoHeat->NuHeat) + "-1.xlsx");
    const Workbook wb = Workbook::Open(f);
    return std::tuple{SheetBody(wb.Sheet(wb.FindSheet("T_SR")), kNw, kNz), HostSR(), f};
  });
  EXPECT_EQ(exported, cut);
  // The exports as a host calls them, while the calculation and the reader
  // run on: each takes one consistent view of the pass's model.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(SmExportTempField(), 0);
    EXPECT_EQ(SmWriteTemperature(), 0);
    EXPECT_EQ(SmWriteBondaryCondition(), 0);
  }

  // The same workbook with the strand at 1000 degC throughout.
  Workbook wb = Workbook::Open(file);
  for (const char* name : {"T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE"}) {
    Worksheet& ws = wb.Sheet(wb.FindSheet(name));
    for (int c = 1; c <= ws.LastCol(); ++c)
      for (int r = 1; r <= kNz; ++r) ws.SetFloat(c, r, 1000);
  }
  const fs::path uniform = host.Project().Root() / "uniform.xlsx";
  wb.Save(uniform);

  // The thickness centre line away from the narrow face and from the
  // meniscus: liquid core of the cold start before, and the imported
  // 1000 degC after, as far as the calculation has moved it since.
  auto core = [] {
    const std::vector<double> cw = HostCut(SmGetTemp_CW);
    std::vector<double> v;
    for (int i = 0; i + 2 < kNw; ++i)
      for (int k = kNz / 2; k < kNz; ++k) v.push_back(cw[static_cast<std::size_t>(i * kNz + k)]);
    return v;
  };
  for (double t : core()) ASSERT_GT(t, 1400);
  TKontiModel* calc = Locked([](TInitData& init) { return init.VKontiModel; });
  const std::uint64_t taken = calc->HostFieldsTaken();
  ASSERT_EQ(SmImportTempField(Host(Wide(uniform))), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (calc->HostFieldsTaken() == taken && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(calc->HostFieldsTaken(), taken + 1);
  // Two passes on, the host's arrays show a field the calculation stepped
  // from the imported one (not the copy the import put there itself).
  ASSERT_TRUE(HostModel::WaitPasses(HostModel::Passes() + 2));
  double worst = 0;
  for (double t : core()) worst = std::max(worst, std::fabs(t - 1000));
  int cooled = 0;
  for (double t : HostSR()) cooled += t < 999;
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  std::printf("centre line after the import: at most %.3f K from 1000 degC; %d of %d surface nodes below 999 degC\n",
              worst, cooled, kNw * kNz);
  // Measured: 0.001 K (release build, two passes after the take). The band
  // leaves room for sanitizer builds, where the calculation may step many
  // output intervals before the second pass and the sprays begin to reach
  // the centre; a field not taken, or taken in part, shows the liquid core,
  // 400 K and more away.
  EXPECT_LT(worst, 5);
  // The sprays have cooled the small-radius face since: the host's arrays
  // show the calculation's field, not the import's own copy.
  EXPECT_GT(cooled, kNw * kNz / 2);
}

// A workbook whose slab is not the running calculation's is refused whole.
TEST(Exchange, ImportOfAnotherSlabUnderARunningCalculation) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  const fs::path out = host.Project().Root() / "out";
  const double thickness = Locked([&](TInitData& init) {
    init.Setting->DirOutput = out.string();
    init.VoHeat->NuHeat = 55;
    return init.VoSlab->Height;
  });
  ASSERT_TRUE(host.Start());
  ASSERT_TRUE(HostModel::WaitPasses(2));
  ASSERT_EQ(SmExportTempField(), 0);
  Workbook wb = Workbook::Open(out / "55-1.xlsx");
  wb.Sheet(0).SetFloat(1, 41, thickness + 15);
  wb.Sheet(0).SetFloat(1, 10, 0.5);  // casting speed
  const fs::path other = host.Project().Root() / "other.xlsx";
  wb.Save(other);
  TKontiModel* calc = Locked([](TInitData& init) { return init.VKontiModel; });
  EXPECT_EQ(SmImportTempField(Host(Wide(other))), 464);
  EXPECT_GE(smtest::FindLogLine("[E464] Field workbook: its slab"), 0);
  Locked([&](TInitData& init) {
    EXPECT_EQ(init.VoSlab->Height, thickness);
    EXPECT_EQ(init.VoHeat->CastSpeed, 1.0);
  });
  EXPECT_EQ(calc->HostFieldsTaken(), 0u);
}
