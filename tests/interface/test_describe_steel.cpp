// The steel exports: which values of the host's block survive the text,
// the property tables of a calculation rebuilt at once, and a steel change
// while both threads run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>

#include "BuiltinDescription.h"
#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "field/UoTempField.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"
#include "test_describe_values.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

SmStandardSteelBlock Block(const std::string& text) { return describetest::SteelBlock(text.c_str()); }

ToSteel& Steel() { return *Library().InitData->VoSteel; }

using Row = std::vector<std::string>;  // the fields of a data line, split at blanks

// The built-in property text with its data rows (hottest first) changed by
// `edit` and the carbon of the header set to `carbon`.
std::string EditedText(const std::function<void(std::vector<Row>&)>& edit, const char* carbon = "0.0450") {
  std::istringstream in{std::string(IdsBuiltinText())};
  std::string line, out;
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') {
      std::istringstream f(line);
      Row& fields = rows.emplace_back();
      for (std::string x; f >> x;) fields.push_back(x);
      continue;
    }
    if (const auto at = line.find("C  = "); at != std::string::npos) line.replace(at + 5, 6, carbon);
    out += line + "\r\n";
  }
  edit(rows);
  for (const Row& fields : rows) {
    line.clear();
    for (const auto& x : fields) line += (line.empty() ? "" : " ") + x;
    out += line + "\r\n";
  }
  return out;
}

double Field(const Row& row, int column) { return std::stod(row[static_cast<std::size_t>(column)]); }
bool Marks(const Row& row, const char* event) { return row.size() > 8 && row[8].find(event) != std::string::npos; }

// The phase change of the built-in table moved down: the liquidus row by
// `liquidus` K and the solidus row by `solidus` K, the rows between them
// spread evenly over the new interval, as the table of a steel with more
// carbon has it. The liquid and the solid keep their enthalpy at a given
// temperature: the liquid rows stay as they are, the solid rows the new
// mushy zone covers go, and each mushy row gives up the sensible heat of
// its move (the liquid's heat capacity at the liquidus, the solid's
// enthalpy at the new solidus).
void LowerPhaseChange(std::vector<Row>& rows, double liquidus, double solidus) {
  std::size_t liq = rows.size(), sol = rows.size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (liq == rows.size() && Marks(rows[r], "LIQ")) liq = r;
    if (sol == rows.size() && Marks(rows[r], "SOL")) sol = r;
  }
  ASSERT_LT(liq, sol);
  ASSERT_LT(sol + 1, rows.size());
  const double tl = Field(rows[liq], 0), ts = Field(rows[sol], 0);
  const double newTl = tl - liquidus, newTs = ts - solidus;
  // Enthalpy of the solid at the new solidus, between the rows around it.
  std::size_t below = sol + 1;
  while (below < rows.size() && Field(rows[below], 0) >= newTs) ++below;
  ASSERT_LT(below, rows.size());
  const Row& a = rows[below - 1];
  const Row& b = rows[below];
  const double solidH =
      Field(b, 1) + (Field(a, 1) - Field(b, 1)) * (newTs - Field(b, 0)) / (Field(a, 0) - Field(b, 0));
  const double hl = Field(rows[liq], 2) * liquidus;  // J/g given up at the liquidus
  const double hs = Field(rows[sol], 1) - solidH;    // and at the solidus
  for (std::size_t r = liq; r <= sol; ++r) {
    const double f = (Field(rows[r], 0) - ts) / (tl - ts);  // 1 at the liquidus, 0 at the solidus
    const double h = Field(rows[r], 1) - (hs + (hl - hs) * f);
    rows[r][0] = std::to_string(newTs + f * (newTl - newTs));
    rows[r][1] = std::to_string(h);
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(sol) + 1, rows.begin() + static_cast<std::ptrdiff_t>(below));
}

struct Done {
  ~Done() {
    SmStopThread();
    SmDoneThread();
    SmDone();
  }
};

}  // namespace

TEST(DescribeSteel, BlockValuesStayWhereTheTextHasNone) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(1, 1, 0), 0);

  // The text of the solidification-analysis program names its steel in its
  // header but has no group and no limits.
  const std::string ids(IdsBuiltinText());
  ASSERT_EQ(SmStandardSteelUM(Block(ids)), 0);
  EXPECT_EQ(Steel().FID_Steel, 10012);
  EXPECT_EQ(Steel().FGroup, 3);
  EXPECT_EQ(Steel().Max(TElement::Mn), 0.1 + 0.01 * 2);
  EXPECT_EQ(Steel().Min(TElement::H), 0.001 * 18);
  EXPECT_EQ(Steel().FC, 0.045);  // the header's composition is the actual one now
  EXPECT_GE(smtest::FindLogLine("[M52] Set steel properties form UM 4711"), 0);
  // Without a steel number in its first line, the block's identifier stays.
  ASSERT_EQ(SmStandardSteelUM(Block("\r\n" + ids)), 0);
  EXPECT_EQ(Steel().FID_Steel, 4711);

  // XML carries group and limits of its own, but no identifier.
  smtest::TempDir dir;
  ToSteel other;
  other.FGroup = 9;
  other.FSTEEL_NUMBER = "1.0338";
  other.Max(TElement::Mn) = 0.45;
  std::string xml;
  {
    std::ifstream in(other.WriteToXML(dir.path()), std::ios::binary);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  xml.replace(xml.find("</Group>"), 8, "</Group><Customer/>");
  SmStandardSteelBlock b = Block(xml);
  b.ID_Steel = 338;
  ASSERT_EQ(SmStandardSteel(b), 0);
  EXPECT_EQ(Steel().FID_Steel, 338);
  EXPECT_EQ(Steel().FGroup, 9);
  EXPECT_EQ(Steel().FSTEEL_NUMBER, "1.0338");
  EXPECT_EQ(Steel().Max(TElement::Mn), 0.45);

  // The steel dump of the export lands in the log directory.
  ASSERT_EQ(SmWriteSteel(), 0);
  EXPECT_EQ(static_cast<int>(smtest::ReadLines(pd.LogDir() / "Steel01.DAT").size()), Steel().TableRows());
}

TEST(DescribeSteel, CalculationTablesFollowTheSteelAtOnce) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  ASSERT_EQ(DescribeBuiltinCaster(), 0);
  ASSERT_EQ(SmInitThread(), 0);
  auto* model = static_cast<TKontiModel*>(Library().Calculation.get());
  ASSERT_TRUE(model);
  model->ReCalcWrite()->Terminate();
  const double before = model->EPOLE0[1500][0];
  const double rho = Steel().GetVlHustota(1000);

  // Enthalpies 10 % higher: the per-degree table of the calculation follows
  // with the call, the time step takes it with its next step.
  const std::string text = EditedText([](std::vector<Row>& rows) {
    for (Row& f : rows) f[1] = std::to_string(1.1 * std::stod(f[1]));
  });
  ASSERT_EQ(SmStandardSteelUM(Block(text)), 0);
  const double after = model->EPOLE0[1500][0];
  EXPECT_NEAR(after / before, 1.1, 1e-6);  // %f of the edit keeps 6 decimals of J/g
  EXPECT_EQ(after, rho * Steel().GetVlEntalphy(1500));
  model->DoStep();
  EXPECT_EQ(model->EnthalpyAt(1500), after);

  // A steel without a table takes its properties from the composition: the
  // tables follow a new composition too.
  smtest::TempDir dir;
  ToSteel plain;
  std::string xml;
  {
    std::ifstream in(plain.WriteToXML(dir.path()), std::ios::binary);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  xml.replace(xml.find("</Group>"), 8, "</Group><Customer/>");
  xml.erase(xml.find("<_000>"), xml.find("</ThermoPhysical>") - xml.find("<_000>"));
  xml.replace(xml.find("<Dimsize>383"), 12, "<Dimsize>0");
  ASSERT_EQ(SmStandardSteel(Block(xml)), 0);
  ASSERT_EQ(Steel().TableRows(), 0);
  const double formula = model->EPOLE0[1500][0];
  SmCompositionBlock richer = kBuiltinComposition;
  richer.C = 0.3;
  ASSERT_EQ(SmActualChemicalComposition(richer), 0);
  EXPECT_NE(model->EPOLE0[1500][0], formula);
  EXPECT_EQ(model->EPOLE0[1500][0], Steel().GetVlHustota(1000) * Steel().GetVlEntalphy(1500));
}

// A steel with more carbon given while both threads run: the liquidus drops
// at once, and the solidification front moves down the strand within a few
// output intervals, as far as the lower solidus of its property table says.
TEST(DescribeSteel, ChangeWhileRunningMovesTheMetallurgicalLength) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  ASSERT_EQ(DescribeBuiltinCaster(), 0);
  // Slowly, so that the strand carries the field along by less than 20 mm
  // per output interval.
  constexpr double kSpeed = 0.2;  // m/min
  ASSERT_EQ(SmSTechnology(1560, kSpeed, 100, 3, 1), 0);

  // Start field: 1560 degC at the meniscus falling linearly to 1000 degC at
  // the end, stored where the calculation looks for its last field.
  constexpr double kTop = 1560, kEnd = 1000;
  double length = 0;  // from the first slice to the last, mm
  {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    TTemperatureFile& field = *Library().InitData->VoTemperature;
    field.VytvorPole();
    const double rho = Steel().GetVlHustota(1000);
    const int nz = field.nz();
    for (int k = 0; k < nz; ++k) {
      const double e = rho * Steel().GetVlEntalphy(kTop - (kTop - kEnd) * k / (nz - 1));
      for (int i = 0; i < field.nw(); ++i)
        for (int j = 0; j < field.nh(); ++j) field.SetEntalpie(i, j, k, e);
    }
    field.MoveBLOB();
    field.WriteEntalphiBLOB();
  }
  ASSERT_EQ(SmInitThread(), 0);
  {
    SmDimensionRecord dim{};
    ASSERT_EQ(SmGetDimension(&dim), 0);
    length = (dim.nz - 1) * dim.dz;
  }
  ASSERT_EQ(SmStartThread(), 0);

  auto waitFor = [](const std::function<bool()>& done, int outputs) {
    const int until = SmCounter() + 8 * outputs;
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (!done() && SmCounter() < until && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  };
  auto modelTime = [] {
    double v[3] = {};
    SmGetVirtualValues(v, 3);
    return v[2];  // s
  };
  // The first output goes out before the first auxiliary pass has given the
  // calculation its operating mode (an empty strand); from the third on the
  // front lies in the start field, where the ramp crosses the table's
  // solidus: (1560 - 1504.55) K / 560 K of the strand, 2.1 m below the
  // meniscus.
  ASSERT_TRUE(waitFor([] { return SmCounter() >= 24 && SmMetalurgicalLength() > 1000; }, 10));
  const double ml = SmMetalurgicalLength();
  const double before = modelTime();
  const double tl = SmTemperatureLiquidus(), ts = SmTemperatureSolidus();
  // Lengths and model time are read one after the other while the threads
  // run: the length may come from an analysis an output interval or two
  // older than the time (17 mm of strand each). Measured: 1 mm off before
  // the change, 5 mm after it; the bands allow 50 mm. The model time is the
  // calculation's when the pass began, the field the one published before:
  // on a loaded machine under AddressSanitizer the calculation ran three
  // output intervals ahead of the pass (51 mm), so the front may lag by up
  // to four more intervals.
  constexpr double kBand = 50;
  const double mmPerSecond = kSpeed / 60 * 1000;
  const double kLag = 4 * 5.0 * mmPerSecond;
  const double expected = (kTop - 1504.55) / (kTop - kEnd) * length + mmPerSecond * before;
  EXPECT_LE(ml, expected + kBand) << "the front where the start field crosses the table's solidus";
  EXPECT_GE(ml, expected - kBand - kLag) << "the front where the start field crosses the table's solidus";

  // C 0.045 -> 0.30 wt%: liquidus 22.83 K and solidus 64.0 K lower by the
  // composition formulas (the liquidus 0.54 K less so: the text has no
  // nitrogen, the described composition had 0.006 %), and the phase change
  // of the property table, which the calculation and the fronts follow,
  // lowered as much. The field keeps its enthalpies and the solid its
  // enthalpy at a temperature: the front moves at once to where the start
  // field was 64 K below the old solidus, 64 K / 560 K of the strand further
  // down (2.46 m), and with the strand from then on.
  constexpr double kLiquidus = 22.83 - 0.54, kSolidus = 64.0;
  const std::string text =
      EditedText([](std::vector<Row>& rows) { LowerPhaseChange(rows, kLiquidus, kSolidus); }, "0.3000");
  SmStandardSteelBlock b = Block(text);
  ASSERT_EQ(SmStandardSteelUM(b), 0);
  EXPECT_NEAR(SmTemperatureLiquidus(), tl - kLiquidus, 0.01);
  EXPECT_NEAR(SmTemperatureSolidus(), ts - kSolidus, 0.01);
  {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    EXPECT_NEAR(Steel().FTLikvidusIDS, 1532.08 - kLiquidus, 1e-6);
    EXPECT_NEAR(Steel().FTsolidusIDS, 1504.55 - kSolidus, 1e-6);
  }
  const double move = kSolidus / (kTop - kEnd) * length;
  ASSERT_TRUE(waitFor([&] { return SmMetalurgicalLength() > ml + 0.5 * move; }, 5))
      << "metallurgical length " << ml << " mm before, " << SmMetalurgicalLength() << " mm after";
  // Read once more an output interval later (the solid keeps its
  // temperatures, so a field stepped with the old tables has the new front
  // at the same place).
  const int next = SmCounter() + 8;
  ASSERT_TRUE(waitFor([next] { return SmCounter() >= next; }, 2));
  const double after = SmMetalurgicalLength();
  const double carried = mmPerSecond * (modelTime() - before);
  const double error = after - ml - carried - move;
  EXPECT_LT(std::fabs(error), kBand + kLag) << "metallurgical length " << ml << " mm before, " << after << " mm after, "
                                     << carried << " mm carried with the strand, " << move << " mm expected";
  RecordProperty("metallurgical_length_before_mm", std::to_string(ml));
  RecordProperty("metallurgical_length_after_mm", std::to_string(after));
  RecordProperty("error_mm", std::to_string(error));
}
