// The auxiliary pass on the real model (the built-in caster): its private
// copy of the model, what it hands back and publishes, its dumps, and that it
// allocates nothing once warm. The calculation is prepared by the exports and
// then driven step by step on the test's thread, pass by pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "LSmDSMX.h"
#include "boundary/UoBoundary.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "field/UoTempField.h"
#include "monitor/UoVirValue.h"
#include "solver/ModelCopy.h"
#include "solver/ModelResults.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

namespace smtest {
long AllocationsOnThisThread(const std::function<void()>& f);  // test_kernel.cpp
}

namespace {

using namespace smtest;

// The built-in caster at 1 m/min with a calculation that the test drives.
struct Prepared {
  ProjectDir pd;
  sm::TKontiModel* k = nullptr;
  sm::TAuxKmodel* aux = nullptr;
  sm::TModelPeers* peers = nullptr;

  Prepared() {
    EXPECT_EQ(SmInit(0, 1, 0), 0);
    const std::u16string name = (pd.Root() / "none.xlsx").u16string();
    EXPECT_EQ(SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())), 115);
    EXPECT_EQ(SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0), 0);
    EXPECT_EQ(SmInitThread(), 0);
    k = static_cast<sm::TKontiModel*>(sm::Library().Calculation.get());
    aux = k->ReCalcWrite();
    aux->Terminate();
    aux->WaitFor();
    peers = static_cast<sm::TModelPeers*>(&k->Peers());
  }
  ~Prepared() {
    SmDoneThread();
    SmDone();
  }
  sm::TInitData& Real() { return *sm::Library().InitData; }
  // Steps up to the next output step.
  void Output() {
    const auto outputs = k->OutputSteps();
    while (k->OutputSteps() == outputs) k->DoStep();
  }
  void OnePass() {
    Output();
    aux->Pass();
  }
};

TEST(ModelPass, AllocatesNothingOnceWarm) {
  Prepared m;
  m.peers->SetDumpInterval(0);  // the six dump files at every pass as well
  for (int p = 0; p < 3; ++p) m.OnePass();  // the buffers grow to their sizes
  int measured = 0;
  for (int p = 0; p < 9; ++p) {
    m.Output();
    // The restart store of every fifth pass opens its file through the
    // field's own writer, which makes its path and stream; the passes in
    // between are measured.
    const bool store = m.aux->icount + 1 >= m.aux->FVynechani;
    const long n = AllocationsOnThisThread([&] { m.aux->Pass(); });
    if (store) continue;
    EXPECT_EQ(0, n) << "pass " << p;
    ++measured;
  }
  EXPECT_GE(measured, 6);
  EXPECT_GE(sm::ResultsBoard().Statistics().Dumps.load(), 9);
}

TEST(ModelPass, PrivateModelFollowsTheSettersAndTheDescriptionByGeneration) {
  Prepared m;
  m.OnePass();
  // A process value reaches the calculation with the next pass.
  ASSERT_EQ(SmSTechnology(SmTemperatureLiquidus() + 30, 1.3, 100, 3, 0), 0);
  m.OnePass();
  EXPECT_EQ(1.3, m.k->vmpm.load());

  auto passPosition = [] {
    double z = -1;
    EXPECT_TRUE(sm::ReadPassModel([&](const sm::TInitData& pass) { z = pass.VoCaster->GetPozitionPyrometers(0); }));
    return z;
  };
  const double before = passPosition();
  {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    m.Real().VoCaster->SetPozitionPyrometers(0, before + 1234);
  }
  // The description is copied again only when its generation moved.
  m.OnePass();
  EXPECT_EQ(before, passPosition());
  sm::DescriptionChanged();
  m.OnePass();
  EXPECT_EQ(before + 1234, passPosition());
  double z[85];
  ASSERT_EQ(SmGetZdimensionDSMdata(z), 0);
  EXPECT_EQ(before + 1234, z[80]);
}

// The trend channels are computed on the private model's own channel set:
// the values reach the snapshot and the model's set at each publication, a
// heat boundary marked on the model's set reaches the pass's set, and the
// values stay readable once the calculation has ended.
TEST(ModelPass, TrendChannelsComeFromThePrivateModel) {
  Prepared m;
  ASSERT_EQ(SmSTechnology(SmTemperatureLiquidus() + 30, 1.3, 100, 3, 0), 0);
  ASSERT_EQ(SmNewHeat(77), 0);
  m.OnePass();
  double v[11] = {};
  ASSERT_EQ(SmGetVirtualValues(v, 11), 0);
  EXPECT_EQ(1.3, v[10]);   // speed
  EXPECT_EQ(77, v[8]);     // heat
  EXPECT_GT(v[2], 0);      // model time
  const sm::TVirtualValues* model = m.Real().VVirtualValues.get();
  ASSERT_TRUE(sm::ReadPassModel([&](const sm::TInitData& pass) {
    ASSERT_NE(nullptr, pass.VVirtualValues.get());
    EXPECT_NE(model, pass.VVirtualValues.get());
    EXPECT_EQ(77, pass.VVirtualValues->StatisticsHeat());
    EXPECT_EQ(1.3, pass.VVirtualValues->GetChannel(10).Value());
  }));
  {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    EXPECT_EQ(1.3, model->GetChannel(10).Value());
  }
  ASSERT_EQ(SmDoneThread(), 0);
  v[10] = 0;
  ASSERT_EQ(SmGetVirtualValues(v, 11), 0);
  EXPECT_EQ(1.3, v[10]);
}

TEST(ModelPass, ProductsReachTheModelObjectsAndTheSnapshot) {
  Prepared m;
  // A cast temperature below the liquidus is raised by the pass.
  const double tl = SmTemperatureLiquidus();
  ASSERT_EQ(SmSTechnology(tl - 20, 1.0, 100, 3, 0), 0);
  for (int p = 0; p < 3; ++p) m.OnePass();
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  const sm::TTemperatureFile& field = *m.Real().VoTemperature;
  EXPECT_EQ(tl + 30, m.Real().VoHeat->TCast);
  EXPECT_EQ(m.k->CastLength.load(), m.Real().VoHeat->CastLength);
  EXPECT_EQ(3, field.cislovypoctu);
  sm::TResults r;
  sm::ResultsBoard().Read([&](const sm::TResults& current) { r = current; });
  EXPECT_EQ(3u, r.Pass);
  EXPECT_EQ(field.MetallurgicalLengthMax, r.MetallurgicalLengthMax);
  EXPECT_EQ(field.SegmentShell_SR, r.SegmentShell_SR);
  EXPECT_EQ(tl + 30, r.CastTemperature);
  // The host's arrays hold the analysed field, the five cuts among them.
  const int nh = field.jek, nz = field.kk;
  for (int i : {0, field.iek - 1})
    for (int k : {1, nz / 2, nz - 1}) {
      EXPECT_EQ(field.Temperature3D(i, 0, k), field.TemperatureBLOB[static_cast<std::size_t>(i * nh) * nz + k]);
      EXPECT_EQ(field.Temperature3D(i, 0, k), field.Temperature_SR(i, k));
      EXPECT_EQ(field.Temperature3D(i, nh - 1, k), field.Temperature_LR(i, k));
    }
  EXPECT_GT(field.Temperature3D(0, nh / 2, nz / 2), 600);
}

TEST(ModelPass, CopyWritesBackACastTemperatureOnlyWhenTheHostLeftItAlone) {
  Prepared m;
  sm::TModelCopy copy;
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  sm::THeat& real = *m.Real().VoHeat;
  real.TCast = 1500;
  copy.Sync(m.Real(), true);
  copy.Model().VoHeat->TCast = 1545;  // raised by the pass
  copy.WriteBack(m.Real());
  EXPECT_EQ(1545, real.TCast);
  real.TCast = 1500;
  copy.Sync(m.Real());
  copy.Model().VoHeat->TCast = 1545;
  real.TCast = 1560;  // the host, while the pass worked
  copy.WriteBack(m.Real());
  EXPECT_EQ(1560, real.TCast);
}

// A copy of the model with the field of the last pass gives that pass's
// results again: the layout, the host values and the description the
// analysis reads all went into the copy.
TEST(ModelPass, CopiedModelReproducesTheAnalysis) {
  Prepared m;
  for (int p = 0; p < 4; ++p) m.OnePass();
  std::unique_ptr<sm::TModelCopy> copy = sm::CopyModel(m.Real());
  sm::TTemperatureFile& f = *copy->Model().VoTemperature;
  std::vector<double> t, e;
  ASSERT_TRUE(sm::ReadPassModel([&](const sm::TInitData& pass) {
    const sm::TTemperatureFile& p = *pass.VoTemperature;
    for (int i = 0; i < p.iek; ++i)
      for (int j = 0; j < p.jek; ++j)
        for (int k = 0; k < p.kk; ++k) t.push_back(p.Temperature3D(i, j, k)), e.push_back(p.GetEntalpie(i, j, k));
  }));
  ASSERT_EQ(t.size(), static_cast<std::size_t>(f.iek) * f.jek * f.kk);
  f.LoadField(t.data(), e.data());
  f.Analyza();
  f.NajdiIzoCary();
  sm::TResults again, published;
  sm::CollectResults(copy->Model(), again);
  sm::ResultsBoard().Read([&](const sm::TResults& current) { published = current; });
  EXPECT_GT(published.MetallurgicalLengthMax, 0);
  EXPECT_EQ(published.MetallurgicalLengthMax, again.MetallurgicalLengthMax);
  EXPECT_EQ(published.LiquidPoolLengthCenter, again.LiquidPoolLengthCenter);
  EXPECT_EQ(published.SurfaceTemperatureUnBending, again.SurfaceTemperatureUnBending);
  EXPECT_EQ(published.SegmentShell_SR, again.SegmentShell_SR);
  EXPECT_EQ(published.CoolingShell_LR, again.CoolingShell_LR);
  EXPECT_EQ(published.HeatLost, again.HeatLost);
  EXPECT_EQ(published.G_Flow, again.G_Flow);
  EXPECT_EQ(published.PyrometerCalculated, again.PyrometerCalculated);
  EXPECT_EQ(published.ZPositions, again.ZPositions);
}

TEST(ModelPass, DumpsAtMostOncePerIntervalAndOnDemand) {
  Prepared m;
  auto& stats = sm::ResultsBoard().Statistics();
  const double atStart = stats.Dumps.load();  // the preparation writes the first set
  EXPECT_EQ(1, atStart);
  m.peers->SetDumpInterval(3600);
  for (int p = 0; p < 3; ++p) m.OnePass();
  EXPECT_EQ(atStart, stats.Dumps.load());
  // On demand, from the profiles of the last pass.
  sm::TBoundaryCondition& real = *m.Real().VoBoundaryCondition;
  const std::filesystem::path high = real.BoundaryFilePath("High");
  std::filesystem::remove(high);
  sm::WriteBoundaryFilesNow(m.Real());
  const auto lines = ReadLines(high);
  ASSERT_EQ(1001u, lines.size());
  EXPECT_EQ(20u, lines[0].size());
  EXPECT_EQ(10u + 32 * 10 + 10, lines[500].size());
  m.peers->SetDumpInterval(0);
  m.OnePass();
  EXPECT_EQ(atStart + 1, stats.Dumps.load());
}

}  // namespace
