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

// The built-in property text with every data line changed by `edit` (the
// fields split at blanks) and the carbon of the header set to `carbon`.
std::string EditedText(const std::function<void(std::vector<std::string>&)>& edit, const char* carbon = "0.0450") {
  std::istringstream in{std::string(IdsBuiltinText())};
  std::string line, out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') {
      std::istringstream f(line);
      std::vector<std::string> fields;
      for (std::string x; f >> x;) fields.push_back(x);
      edit(fields);
      line.clear();
      for (const auto& x : fields) line += (line.empty() ? "" : " ") + x;
    } else if (const auto at = line.find("C  = "); at != std::string::npos) {
      line.replace(at + 5, 6, carbon);
    }
    out += line + "\r\n";
  }
  return out;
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
  const std::string text = EditedText([](std::vector<std::string>& f) { f[1] = std::to_string(1.1 * std::stod(f[1])); });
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
// output intervals.
TEST(DescribeSteel, ChangeWhileRunningMovesTheMetallurgicalLength) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  ASSERT_EQ(DescribeBuiltinCaster(), 0);
  // Slowly, so that the strand carries the field along by less than 20 mm
  // per output interval.
  ASSERT_EQ(SmSTechnology(1560, 0.2, 100, 3, 1), 0);

  // Start field: 1560 degC at the meniscus falling linearly to 1000 degC at
  // the end, stored where the calculation looks for its last field.
  constexpr double kTop = 1560, kEnd = 1000;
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
  ASSERT_EQ(SmStartThread(), 0);

  auto waitFor = [](const std::function<bool()>& done, int outputs) {
    const int until = SmCounter() + 8 * outputs;
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (!done() && SmCounter() < until && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
  };
  // The first output goes out before the first auxiliary pass has given the
  // calculation its operating mode (an empty strand); from the third on the
  // front lies in the start field, about 1.6 m below the meniscus.
  ASSERT_TRUE(waitFor([] { return SmCounter() >= 24 && SmMetalurgicalLength() > 1000; }, 10));
  const double ml = SmMetalurgicalLength();
  const double tl = SmTemperatureLiquidus(), ts = SmTemperatureSolidus();

  // C 0.045 -> 0.30 wt%: liquidus 22.83 K and solidus 64.0 K lower by the
  // composition formulas (the liquidus 0.54 K less so: the text has no
  // nitrogen, the described composition had 0.006 %). The property table
  // stays, so the field keeps its temperatures and the solidus isotherm
  // moves 64 K / (560 K / 21.47 m), about 2.45 m, down the strand.
  const std::string text = EditedText([](std::vector<std::string>&) {}, "0.3000");
  SmStandardSteelBlock b = Block(text);
  ASSERT_EQ(SmStandardSteelUM(b), 0);
  EXPECT_NEAR(SmTemperatureLiquidus(), tl - 22.83 + 0.54, 0.01);
  EXPECT_NEAR(SmTemperatureSolidus(), ts - 64.0, 0.01);
  // Within five output intervals the front is more than half of that further.
  EXPECT_TRUE(waitFor([ml] { return SmMetalurgicalLength() > ml + 1200; }, 5))
      << "metallurgical length " << ml << " mm before, " << SmMetalurgicalLength() << " mm after";
  RecordProperty("metallurgical_length_before_mm", std::to_string(ml));
  RecordProperty("metallurgical_length_after_mm", std::to_string(SmMetalurgicalLength()));
  RecordProperty("steps_after_change", std::to_string(SmCounter()));
}
