// The built-in caster described export by export against the same caster
// loaded by the configuration workbook path: the same model values except
// the few the exports cannot carry, the same calculation bit for bit once
// those are given too, and a description that SmOutputData writes into a
// workbook which reads back to the same configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "BuiltinDescription.h"
#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "config/BuiltinTables.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "platform/Workbook.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "support/TestSupport.h"
#include "test_describe_values.h"

using namespace sm;
using describetest::Differences;
using describetest::ModelValues;
using describetest::StartsWithAny;

namespace {

// Values the description exports do not carry, and why it does not matter
// to the calculation where that is so. Everything else of the built-in
// caster must arrive unchanged.
const std::vector<std::string> kNotCarried = {
    "caster.ID", "caster.Name",                    // identity of the machine
    "segment[",                                     // names, roll gaps, soft reduction (start and end are carried)
    "mould.Mold_Type", "mould.thermocouples",       // kept for reports
    "mould.grid[",                                  // heat-flux distribution in the mould: used by the calculation
    "nozzle[",                                      // name, data file, characteristic points of the loop range
    "row0[", "row1[", "row2[",                      // type name, experiment, segment, angle, ambient of a row
    "roller0[", "roller1[", "roller2[",             // segment of a roller
    "loop[",                                        // name, air-pressure limits, water of the loop, curve points
                                                    // beyond five, the curve fits (recommended flows only)
    "secondary.pwater", "secondary.FlowTotal", "secondary.NuChladiciKrivka",  // process data, curve number
    "heat.LadleTemperature",                        // process data
    "steel.Grade", "steel.Standard", "steel.LatentHeat",  // the latent heat of the table is what counts
};

// Within the prefixes above, the values that must still agree (the
// calculation uses them).
bool UsedByTheCalculation(const std::string& name) {
  static const std::vector<std::string> used = {
      ".Start", ".End", ".Z", ".IDNozzle", ".NumberNozzle", ".Zone", ".Pitch", ".Excentric", ".Distance",
      ".Diameter", ".Length", ".HTC", ".TempRoller", ".T_Amb", ".Flow", ".PressureWater", ".Corection",
      ".NumberNozzles", ".Coef_S", ".Coef_C", ".Coef_T", ".Angle_L", ".Width250", ".Width500", ".HeightYes",
      ".LimitX", ".LimitZ1", ".LimitZ2", ".Coef_PF_Zone"};
  for (const auto& u : used)
    if (name.size() >= u.size() && name.compare(name.size() - u.size(), u.size(), u) == 0) return true;
  return false;
}

std::u16string Name(const std::filesystem::path& p) { return p.u16string(); }
const SM_CHAR16* C16(const std::u16string& s) { return reinterpret_cast<const SM_CHAR16*>(s.c_str()); }

// The built-in caster the way the workbook path loads it (no workbook there).
void LoadBuiltin(const smtest::ProjectDir& pd) {
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  const std::u16string none = Name(pd.Root() / "none.xlsx");
  ASSERT_EQ(SmInputData(C16(none)), 115);
}

void DescribeBuiltin() {
  ASSERT_EQ(SmInit(1, 1, 0), 0);
  ASSERT_EQ(DescribeBuiltinCaster(), 0);
}

// The one value the calculation uses that no export carries: the mould's
// heat-flux distribution, given here as the built-in caster has it.
void GiveMouldDistribution() {
  std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
  TMould& m = *Library().InitData->VoMould;
  for (int f = 0; f < TMould::GridFaces; ++f)
    for (int r = 0; r < builtin::MouldGridRows; ++r) {
      const auto& g = builtin::MouldDistribution[static_cast<size_t>(f)][static_cast<size_t>(r)];
      m.Z[static_cast<size_t>(f)][static_cast<size_t>(r) + 1] = g.Z;
      for (int c = 0; c < TMould::GridCols; ++c)
        m.Weight[static_cast<size_t>(f)][static_cast<size_t>(r) + 1][static_cast<size_t>(c)] =
            g.Weight[static_cast<size_t>(c)];
    }
}

// Sets the start field a host asks for (SM_START_FIELD) for the life of the
// object, so that a test does not depend on the environment it runs in.
struct StartFieldScope : smtest::EnvGuard {
  explicit StartFieldScope(const char* value) : EnvGuard(StartFieldVariable, value) {}
};

// A calculation stepped on this thread: its start field, the field after
// the steps, and whether it started from the steady state of the strand.
struct SteppedField {
  std::vector<double> start, end;
  bool steady = false;
};

// Builds the calculation on a coarse mesh (a seventh of the default's nodes:
// the comparisons need equal inputs, not a fine field) and steps it `steps`
// times on this thread, with the boundary conditions of its start (no
// auxiliary pass).
SteppedField Steps(int steps) {
  SteppedField run;
  EXPECT_EQ(SmSetMesh(16, 9, 500), 0);
  EXPECT_EQ(SmInitThread(), 0);
  auto* model = static_cast<TKontiModel*>(Library().Calculation.get());
  if (!model || !model->Prepared()) {
    ADD_FAILURE() << "no calculation";
    return run;
  }
  model->ReCalcWrite()->Terminate();
  const auto& k = model->Kernel();
  run.steady = model->SteadyStart();
  run.start.assign(k.T(), k.T() + k.Cells());
  for (int s = 0; s < steps; ++s) model->DoStep();
  run.end.assign(k.T(), k.T() + k.Cells());
  EXPECT_EQ(SmDoneThread(), 0);
  return run;
}

// Number of cells whose temperatures differ in a bit, and the first of them.
std::size_t BitDifferences(const std::vector<double>& a, const std::vector<double>& b, std::size_t& first) {
  std::size_t differ = 0;
  first = a.size();
  for (std::size_t c = 0; c < a.size() && c < b.size(); ++c)
    if (std::memcmp(&a[c], &b[c], sizeof(double)) != 0 && !differ++) first = c;
  return differ;
}

struct Done {
  ~Done() { SmDone(); }
};

}  // namespace

TEST(DescribeBuiltin, ExportsCarryEveryValueTheCalculationUses) {
  smtest::ProjectDir pd;
  Done done;
  LoadBuiltin(pd);
  const auto loaded = ModelValues();
  DescribeBuiltin();
  const auto described = ModelValues();
  ASSERT_GT(loaded.size(), 5000u);
  int expected = 0;
  for (const std::string& name : Differences(loaded, described)) {
    const bool allowed = StartsWithAny(name, kNotCarried) && !UsedByTheCalculation(name);
    EXPECT_TRUE(allowed) << name << ": " << (loaded.count(name) ? loaded.at(name) : "-") << " loaded, "
                         << (described.count(name) ? described.at(name) : "-") << " described";
    expected += allowed;
  }
  // The mould distribution is the one difference the calculation sees.
  EXPECT_GT(expected, 0);
  EXPECT_NE(loaded.at("mould.grid[0].W10"), described.at("mould.grid[0].W10"));
}

// From the steady start the whole strand depends on the boundary conditions
// along the whole strand: equal start fields and equal fields 240 steps on
// show that the description carries everything the march and the time step
// use, once the mould distribution is given.
TEST(DescribeBuiltin, SameFieldBitForBitOnceTheMouldDistributionIsGiven) {
  smtest::ProjectDir pd;
  Done done;
  StartFieldScope steady("STEADY");
  constexpr int kSteps = 240;  // 30 output intervals, 150 s of casting
  LoadBuiltin(pd);
  const SteppedField loaded = Steps(kSteps);
  DescribeBuiltin();
  GiveMouldDistribution();
  const SteppedField described = Steps(kSteps);
  ASSERT_TRUE(loaded.steady);
  ASSERT_TRUE(described.steady);
  ASSERT_EQ(loaded.end.size(), described.end.size());
  ASSERT_FALSE(loaded.end.empty());
  for (const auto& [what, a, b] : {std::tuple{"start field", &loaded.start, &described.start},
                                   std::tuple{"after the steps", &loaded.end, &described.end}}) {
    std::size_t first = 0;
    const std::size_t differ = BitDifferences(*a, *b, first);
    EXPECT_EQ(differ, 0u) << what << ": first at cell " << first << ": " << (*a)[first] << " loaded, "
                          << (*b)[first] << " described";
  }
}

// Without the mould distribution the mould cools in another pattern. The
// steady start carries that down the whole strand (the shell leaves the
// mould with another thickness), so the uniform start is what shows that
// the mould is the only difference: from it a difference travels one slice
// per step, and the fields must agree beyond the mould and the slices the
// steps have reached from there.
TEST(DescribeBuiltin, WithoutTheMouldDistributionOnlyTheMouldDiffers) {
  smtest::ProjectDir pd;
  Done done;
  constexpr int kSteps = 80;  // 10 output intervals
  SmDimensionRecord dim{};
  SteppedField loaded, described, loadedSteady, describedSteady;
  {
    StartFieldScope uniform("UNIFORM");
    LoadBuiltin(pd);
    loaded = Steps(kSteps);
    ASSERT_EQ(SmGetDimension(&dim), 0);
    DescribeBuiltin();
    described = Steps(kSteps);
  }
  ASSERT_FALSE(loaded.steady);
  ASSERT_FALSE(described.steady);
  ASSERT_EQ(loaded.end.size(), described.end.size());
  const int nz = dim.nz;
  ASSERT_EQ(static_cast<std::size_t>(dim.nw) * dim.nh * nz, loaded.end.size());
  const int mould = static_cast<int>(std::ceil(builtin::Caster.MoldHeight / (dim.Length / nz)));
  const int reach = mould + kSteps + 1;
  ASSERT_LT(reach, nz);
  double largest = 0;
  std::size_t beyond = 0;
  for (std::size_t c = 0; c < loaded.end.size(); ++c) {
    const int k = static_cast<int>(c % static_cast<std::size_t>(nz));
    if (k < reach)
      largest = std::max(largest, std::fabs(loaded.end[c] - described.end[c]));
    else
      beyond += std::memcmp(&loaded.end[c], &described.end[c], sizeof(double)) != 0;
  }
  EXPECT_GT(largest, 1.0);
  EXPECT_EQ(beyond, 0u) << "cells beyond slice " << reach << " differ";

  // The steady starts of the same two descriptions differ beyond those
  // slices too: by up to 33 K, near the solidification front (49 K on the
  // default mesh); the band asks for a third of that.
  {
    StartFieldScope steady("STEADY");
    LoadBuiltin(pd);
    loadedSteady = Steps(0);
    DescribeBuiltin();
    describedSteady = Steps(0);
  }
  ASSERT_TRUE(loadedSteady.steady);
  ASSERT_TRUE(describedSteady.steady);
  double steadyBeyond = 0;
  for (std::size_t c = 0; c < loadedSteady.start.size(); ++c)
    if (static_cast<int>(c % static_cast<std::size_t>(nz)) >= reach)
      steadyBeyond = std::max(steadyBeyond, std::fabs(loadedSteady.start[c] - describedSteady.start[c]));
  EXPECT_GT(steadyBeyond, 10.0);
  RecordProperty("steady_start_largest_difference_beyond_reach_K", std::to_string(steadyBeyond));
}

TEST(DescribeBuiltin, WorkbookOfTheDescriptionReadsBackToTheSameConfiguration) {
  smtest::ProjectDir pd;
  Done done;
  DescribeBuiltin();
  const auto described = ModelValues();
  const std::u16string first = Name(pd.Root() / "described.xlsx");
  ASSERT_EQ(SmOutputData(C16(first)), 0);
  const auto written = pd.Root() / "O-described.xlsx";
  ASSERT_TRUE(std::filesystem::exists(written));

  ASSERT_EQ(SmInit(1, 1, 0), 0);
  const std::u16string again = Name(written);
  ASSERT_EQ(SmInputData(C16(again)), 0);
  const auto reread = ModelValues();
  // What the workbook does not hold: the steel, the heat, the process water
  // of the mould, the loops' curve fits and checks, a row's type name and
  // experiment, surface and ambient temperature.
  const std::vector<std::string> notInWorkbook = {
      "steel.", "heat.", "mould.plate[", "mould.TwInput", "mould.PressureWaterInput",  // process data
      "mould.NegativeStrip", "mould.OldWidth", "mould.NewWidth",
      "mould.Thickness",  // the sheet's thickness column holds the global thickness
      "caster.FEnd",      // kept from the last computation
      ".fit.", ".ErrorStatus", ".InitYes", ".ChK_", ".Intensity", "secondary.NuChladiciKrivka",
      ".Nozzle", ".Experiment", ".TSurface", ".TAmbient", ".MaxAirFlow"};
  for (const std::string& name : Differences(described, reread)) {
    bool allowed = false;
    for (const auto& p : notInWorkbook) allowed = allowed || name.find(p) != std::string::npos;
    EXPECT_TRUE(allowed) << name << ": " << (described.count(name) ? described.at(name) : "-") << " described, "
                         << (reread.count(name) ? reread.at(name) : "-") << " read back";
  }

  // Written once more, the workbook is the same cell for cell.
  const std::u16string second = Name(pd.Root() / "again.xlsx");
  ASSERT_EQ(SmOutputData(C16(second)), 0);
  const Workbook a = Workbook::Open(written);
  const Workbook b = Workbook::Open(pd.Root() / "O-again.xlsx");
  ASSERT_EQ(a.SheetCount(), b.SheetCount());
  for (int s = 0; s < a.SheetCount(); ++s) {
    const Worksheet& x = a.Sheet(s);
    const Worksheet& y = b.Sheet(s);
    SCOPED_TRACE(x.Name());
    ASSERT_EQ(x.LastRow(), y.LastRow());
    ASSERT_EQ(x.LastCol(), y.LastCol());
    for (int r = 0; r <= x.LastRow(); ++r)
      for (int c = 0; c <= x.LastCol(); ++c) ASSERT_EQ(x.AsString(c, r), y.AsString(c, r)) << "row " << r << " col " << c;
  }
}
