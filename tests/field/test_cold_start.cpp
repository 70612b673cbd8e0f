// A cold start of the built-in caster at 1.0 m/min, run by the library's own
// calculation and auxiliary threads until the strand is steady, then the
// invariants a metallurgist relies on: one mesh along the strand, shells that
// grow along it to half the section, the unbending point and the end of the
// cage where the caster puts them, fronts at the steel table's liquidus and
// solidus, a strand solid inside the machine.
//
// The mesh is coarser than the default (12 x 11 x 250 nodes instead of
// 32 x 15 x 1000) so that the run takes seconds; the invariants do not depend
// on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

using namespace sm;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNw = 12, kNh = 11, kNz = 250;

// Loads the built-in caster on the coarse mesh, starts a cold calculation
// at `speed` and waits until the strand has passed the machine once and the
// metallurgical length then changes by less than 5 mm over ten outputs (at
// most 300 s of wall-clock time). The threads are ended before returning,
// so the model objects hold the last analysed field.
bool RunToSteady(const std::filesystem::path& root, double speed, double* kernelDz = nullptr) {
  if (SmInit(1, 1, 0) != 0) return false;
  const std::u16string name = (root / "none.xlsx").u16string();
  if (SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())) != 115) return false;  // built-in
  if (SmSTechnology(SmTemperatureLiquidus() + 30, speed, 100, 3, 0) != 0) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    TSlab& slab = *Library().InitData->VoSlab;
    slab.nw = kNw;
    slab.nh = kNh;
    slab.nz = kNz;
    slab.SetElementLengths();
  }
  if (SmInitThread() != 0 || SmStartThread() != 0) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    if (kernelDz) *kernelDz = Library().InitData->VKontiModel->Kernel().dz() * 1000;
  }
  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  // Steps of 0.5 s and 0.75 s alternate: 0.625 s of model time per step.
  const double minSteps = 1.2 * (dim.Length / 1000.0) / (speed / 60.0) / 0.625;
  bool steady = false;
  double last = -1;
  int stable = 0, lastCounter = SmCounter();
  const auto deadline = Clock::now() + std::chrono::seconds(300);
  while (!steady && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int counter = SmCounter();
    if (counter - lastCounter < 8) continue;  // about one output between two looks
    lastCounter = counter;
    const double ml = SmMetalurgicalLength();
    stable = counter >= minSteps && ml > 0 && last > 0 && std::fabs(ml - last) < 5 ? stable + 1 : 0;
    last = ml;
    steady = stable >= 10;
  }
  SmStopThread();
  SmDoneThread();
  return steady;
}

// Ends the library at the end of a test, whichever way the test leaves.
struct Done {
  ~Done() { SmDone(); }
};

TInitData& Init() { return *Library().InitData; }
TTemperatureFile& Field() { return *Init().VoTemperature; }
double Level() { return Init().VoMould->GetLevel(); }
int Node(double mmFromMouldTop) {
  return static_cast<int>(RoundToInt((mmFromMouldTop - Level()) / Init().VoSlab->dz));
}
// Temperature of column (i, j) at `position` mm below the meniscus,
// interpolated between its nodes.
double TemperatureAt(int i, int j, double position) {
  const TTemperatureFile& t = Field();
  const double dz = Init().VoSlab->dz;
  const int k = static_cast<int>(position / dz);
  const double f = position / dz - k;
  return t.Temperature3D(i, j, k) + f * (t.Temperature3D(i, j, k + 1) - t.Temperature3D(i, j, k));
}

void OneMeshAlongTheStrand(double kernelDz) {
  const TSlab& slab = *Init().VoSlab;
  EXPECT_EQ(Field().nz(), kNz);
  EXPECT_NEAR(kernelDz, slab.dz, 1e-9);
  EXPECT_DOUBLE_EQ(slab.dz, Init().VoCaster->GetLength() / (kNz - 1.0));
}

void ShellsGrowAlongTheStrandToHalfTheSection() {
  TTemperatureFile& t = Field();
  const double half = Init().VoSlab->Height / 2, halfWidth = Init().VoSlab->Width / 2;
  const double ml = t.MetallurgicalLengthMax;
  const double dz = Init().VoSlab->dz;
  const int borders = Init().VoCaster->VSegments->NSegments() + 2;  // meniscus .. caster end
  int past = 0;
  for (int s = 1; s < borders; ++s) {
    ASSERT_GE(t.Hranice[s], t.Hranice[s - 1]) << s;  // the last two may share a node
    EXPECT_GE(t.SegmentShell_SR[s], t.SegmentShell_SR[s - 1]) << s;
    EXPECT_GE(t.SegmentShell_LR[s], t.SegmentShell_LR[s - 1]) << s;
    EXPECT_GE(t.SegmentShell_Side[s], t.SegmentShell_Side[s - 1]) << s;
    if (t.Hranice[s] * dz > ml) {
      ++past;
      EXPECT_EQ(t.SegmentShell_SR[s], half) << s;
      EXPECT_EQ(t.SegmentShell_LR[s], half) << s;
      EXPECT_EQ(t.SegmentShell_Side[s], halfWidth) << s;
    } else {
      EXPECT_LT(t.SegmentShell_SR[s], half) << s;
    }
  }
  EXPECT_GE(past, 2) << "borders past the metallurgical length";
  // The same along the cooling-zone borders of each broad face.
  for (const auto* face : {&t.HraniceC_SR, &t.HraniceC_LR}) {
    const auto& shells = face == &t.HraniceC_SR ? t.CoolingShell_SR : t.CoolingShell_LR;
    const int n = face == &t.HraniceC_SR ? t.NuHraniceC_SR : t.NuHraniceC_LR;
    ASSERT_GE(n, 10);
    for (int r = 1; r < n; ++r) {
      EXPECT_GE((*face)[r].Node, (*face)[r - 1].Node) << r;
      EXPECT_GE(shells[r], shells[r - 1]) << r;
    }
  }
  // What the host reads is the same table.
  double seg[125] = {};
  ASSERT_EQ(SmGetSegmentTemperatures(seg), 0);
  for (int s = 0; s < borders; ++s) {
    EXPECT_EQ(seg[25 + s], t.SegmentShell_SR[s]);
    EXPECT_EQ(seg[105 + s], t.SegmentShell_Side[s]);
  }
}

void UnbendingAndCageEndWhereTheCasterPutsThem() {
  TTemperatureFile& t = Field();
  TCaster& caster = *Init().VoCaster;
  const int u = t.FiPozitionUnBending, e = t.FiPozitionEndCage;
  EXPECT_EQ(u, Node(caster.GetEndRadius()));
  EXPECT_EQ(e, Node(caster.GetEndCage()));
  EXPECT_LT(e, kNz - 1) << "the end of the cage lies inside the strand";
  // Both are means of four small-radius surface nodes.
  auto T = [&](int i, int j, int k) { return t.Temperature3D(i, j, k); };
  EXPECT_DOUBLE_EQ(SmTemperatureUnBendig(), (T(0, 0, u) + T(1, 0, u) + T(0, 0, u - 1) + T(0, 0, u + 1)) / 4);
  EXPECT_DOUBLE_EQ(SmTemperatureEnd(), (T(0, 0, e) + T(1, 0, e) + T(0, 0, e - 1) + T(0, 0, e + 1)) / 4);
  // A cooled surface in the secondary cooling, below the core.
  EXPECT_GT(SmTemperatureUnBendig(), 700);
  EXPECT_LT(SmTemperatureUnBendig(), 1100);
  EXPECT_LT(SmTemperatureEnd(), T(0, kNh / 2, e));
}

void FrontsAtTheSteelTablesLiquidusAndSolidus() {
  TTemperatureFile& t = Field();
  const ToSteel& steel = *Init().VoSteel;
  // The built-in steel's table marks its liquidus and solidus; the host's
  // queries keep the values of the composition formulas, 14 K apart from the
  // table's at the solidus.
  EXPECT_DOUBLE_EQ(steel.FTLikvidusIDS, 1532.08);
  EXPECT_DOUBLE_EQ(steel.FTsolidusIDS, 1504.55);
  EXPECT_GT(SmTemperatureSolidus() - 1504.55, 10);
  // At the centre of the section the field crosses the table's values where
  // the analysis puts the fronts.
  EXPECT_NEAR(TemperatureAt(0, kNh / 2, t.LiquidPoolLengthCenter), 1532.08, 1e-6);
  EXPECT_NEAR(TemperatureAt(0, kNh / 2, t.MetallurgicalLengthCenter), 1504.55, 1e-6);
  EXPECT_LT(t.LiquidPoolLengthCenter, t.MetallurgicalLengthCenter);
}

// One run, all invariants (each test case runs in a process of its own).
TEST(ColdStart, BuiltinCasterAtOneMetrePerMinute) {
  smtest::ProjectDir pd;
  Done done;
  double kernelDz = 0;
  const bool steady = RunToSteady(pd.Root(), 1.0, &kernelDz);
  ASSERT_TRUE(steady) << "no steady state";
  EXPECT_EQ(SmLiquidAtMachineEnd(), 0);
  const double ml = SmMetalurgicalLength();
  EXPECT_GT(ml, 10000);
  EXPECT_LT(ml, Init().VoCaster->GetLength() - Level());
  {
    SCOPED_TRACE("one mesh");
    OneMeshAlongTheStrand(kernelDz);
  }
  {
    SCOPED_TRACE("shells");
    ShellsGrowAlongTheStrandToHalfTheSection();
  }
  {
    SCOPED_TRACE("unbending and end of cage");
    UnbendingAndCageEndWhereTheCasterPutsThem();
  }
  {
    SCOPED_TRACE("fronts");
    FrontsAtTheSteelTablesLiquidusAndSolidus();
  }
}

// Faster than the machine can solidify: the core leaves the machine liquid.
TEST(ColdStart, LiquidCoreAtTheEndOfTheMachineIsReported) {
  smtest::ProjectDir pd;
  EXPECT_EQ(SmLiquidAtMachineEnd(), -1);  // before SmInit
  Done done;
  const bool steady = RunToSteady(pd.Root(), 2.5);
  const double casterLength = Library().InitData ? Library().InitData->VoCaster->GetLength() : 0;
  EXPECT_TRUE(steady);
  EXPECT_EQ(SmLiquidAtMachineEnd(), 1);
  EXPECT_EQ(SmMetalurgicalLength(), casterLength);
  EXPECT_EQ(SmLiquidLength(), casterLength);
  int warnings = 0;
  for (const auto& line : smtest::LogLines()) warnings += line.find("[W432]") != std::string::npos;
  EXPECT_EQ(warnings, 1) << "once per heat";
}

}  // namespace
