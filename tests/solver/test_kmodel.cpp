// The calculation thread: preparation, the time-step sequence and the output
// step's bookkeeping (driven step by step on the test's thread), and the
// thread's life: start, stop, destruction at any moment, a failing auxiliary
// thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FakePeers.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "support/TestSupport.h"

namespace smtest {
long AllocationsOnThisThread(const std::function<void()>& f);  // test_kernel.cpp
}

namespace {

using namespace smtest;
using sm::TKontiModel;

class LogLevelScope {
 public:
  explicit LogLevelScope(int level) : old_(sm::Library().LogLevel.load()) { sm::Library().LogLevel = level; }
  ~LogLevelScope() { sm::Library().LogLevel = old_; }

 private:
  int old_;
};

// Waits (without timing anything) until `done` holds; false after a minute.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Model {
  ProjectDir dir;
  sm::TInitData init;
  FakePeers* peers = nullptr;
  std::unique_ptr<TKontiModel> k;

  explicit Model(const sm::TCalculationInputs& in = SmallStrand(), std::function<void(FakePeers&)> setup = {}) {
    auto p = std::make_unique<FakePeers>();
    peers = p.get();
    if (setup) setup(*peers);
    k = std::make_unique<TKontiModel>(&init, std::move(p));
    k->Assign(in);
  }
  // Ends the auxiliary thread, so that the test alone drives the calculation.
  void Quiet() {
    k->ReCalcWrite()->Terminate();
    k->ReCalcWrite()->WaitFor();
  }
  // The published field of the last output step (on the test's thread).
  // Flat, node (i, j, k) at (i*nh + j)*nz + k.
  std::vector<double> TakePublished() {
    sm::THandoffRead<sm::TPublishedField> f(k->PublishedField());
    std::vector<double> t;
    if (!f) return t;
    for (int i = 0; i < f->nw; ++i)
      for (int j = 0; j < f->nh; ++j)
        for (int kk = 0; kk < f->nz; ++kk) t.push_back(f->T(i, j, kk));
    return t;
  }
};

TEST(KontiModel, PreparationLoadsTheStoredFieldAndFirstProfiles) {
  Model m(SmallStrand(), [](FakePeers& p) { p.storedTemperature = 1200; });
  ASSERT_TRUE(m.k->Prepared() == false);
  ASSERT_TRUE(m.k->StartVypoctu());
  EXPECT_DOUBLE_EQ(1.0 / 60, m.k->vps.load());
  EXPECT_NEAR(m.k->EnthalpyAt(1550), m.k->EPnula.load(), 1e-6);
  EXPECT_NEAR(1200, m.k->TTT(3, 3, 20), 1e-6);
  EXPECT_EQ(1550, m.k->TTT(3, 3, 0));
  EXPECT_EQ(501, m.k->Kernel().Profiles().AlfaUpper[0]);  // the first profile set
  ASSERT_NE(nullptr, m.k->ReCalcWrite());
  EXPECT_TRUE(m.k->ReCalcWrite()->IsSuspended());
  // Tables as the steel gives them: per kg enthalpy times the density at 1000 °C.
  FixtureSteel s;
  EXPECT_DOUBLE_EQ(s.Density(1000) * s.Enthalpy(1000), m.k->EPOLE0[1000][0]);
  EXPECT_DOUBLE_EQ(m.k->EPOLE0[1600][0], m.k->EPOLE0[1601][0]);
  EXPECT_EQ(0, m.k->EPOLE0[0][0]);
  EXPECT_DOUBLE_EQ(s.Conductivity(1), m.k->KPOLE0[0][0]);
  EXPECT_DOUBLE_EQ(s.Capacity(1600), m.k->CPOLE0[1601][0]);
}

TEST(KontiModel, RefusesInputsItCannotCompute) {
  struct Bad {
    const char* what;
    std::function<void(sm::TCalculationInputs&)> change;
  };
  for (const Bad& b : {Bad{"one node", [](auto& in) { in.jek = 1; }},
                       Bad{"no length", [](auto& in) { in.zek = 0; }},
                       Bad{"no step", [](auto& in) { in.ckk = 0; }}}) {
    sm::TCalculationInputs in = SmallStrand();
    b.change(in);
    Model m(in);
    sm::Library().LastResult = 0;
    EXPECT_FALSE(m.k->StartVypoctu()) << b.what;
    EXPECT_EQ(408, sm::Library().LastResult.load()) << b.what;
    EXPECT_EQ(1, CountLogLines("[E118] Preparation of calculation failed")) << b.what;
    m.k->DoStep();  // nothing to step
    EXPECT_EQ(0, m.init.GlobalCounterModel.load());
  }
  sm::Library().LastResult = 0;
}

// Steps of 0.5, 0.75, 0.5, ... s; the output step falls when 5 s are used up,
// after eight steps.
TEST(KontiModel, StepSequenceAndOutputInterval) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  for (int s = 1; s <= 7; ++s) m.k->DoStep();
  EXPECT_EQ(0u, m.k->OutputSteps());
  m.k->DoStep();
  EXPECT_EQ(1u, m.k->OutputSteps());
  EXPECT_EQ(8, m.init.GlobalCounterModel.load());
  EXPECT_DOUBLE_EQ(5.0, m.k->ComputeTime.load());
  EXPECT_DOUBLE_EQ(5.0 * (1.0 / 60) * 1000, m.k->ComputeLength.load());
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  EXPECT_EQ(2u, m.k->OutputSteps());
}

TEST(KontiModel, StepCounterWrapsAfterAMillion) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.init.GlobalCounterModel = 1000000;
  m.k->DoStep();
  EXPECT_EQ(0, m.init.GlobalCounterModel.load());
  m.k->DoStep();
  EXPECT_EQ(1, m.init.GlobalCounterModel.load());
}

// Modes 0 and 11 publish an empty strand while the enthalpy keeps evolving;
// mode 2 grows the strand behind the dummy-bar head; mode 7 empties it from
// the meniscus; mode 3 is the full strand, the dummy bar at the caster end.
TEST(KontiModel, PublishedStrandFollowsTheOperatingMode) {
  LogLevelScope level(1);
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->SetFixedElapsed(5.0);  // 5 s at 1 m/min: 83.3 mm per output step, 3.2 slices
  const int nz = 40;
  auto output = [&] {
    for (int s = 0; s < 8; ++s) m.k->DoStep();
  };
  auto steelUpTo = [&](const std::vector<double>& t) {  // slices with steel at i = 0, j = 0
    int n = 0;
    for (int k = 0; k < nz; ++k) n += t[static_cast<std::size_t>(k)] != 599;
    return n;
  };

  m.k->OperationMode = 0;
  const double e0 = m.k->EEE(4, 3, 20);
  output();
  auto t = m.TakePublished();
  ASSERT_FALSE(t.empty());
  for (double v : t) ASSERT_EQ(599, v);
  EXPECT_NE(e0, m.k->EEE(4, 3, 20));
  EXPECT_EQ(1, CountLogLines("[M114] Change of Operation mode 0"));

  m.k->OperationMode = 2;  // taken at this output step, after the field went out
  output();
  EXPECT_EQ(nz, steelUpTo(m.TakePublished()));
  EXPECT_TRUE(m.k->DBYes.load());
  EXPECT_NEAR(83.333, m.k->DBLength.load(), 1e-3);
  output();
  EXPECT_EQ(2, steelUpTo(m.TakePublished()));  // slices 1 and 2 of Round(83.3 / 26.03) = 3
  output();
  EXPECT_EQ(5, steelUpTo(m.TakePublished()));

  m.k->OperationMode = 3;
  output();
  EXPECT_FALSE(m.k->DBYes.load());
  EXPECT_EQ(26000, m.k->DBLength.load());
  output();
  EXPECT_EQ(nz, steelUpTo(m.TakePublished()));

  m.k->OperationMode = 7;
  output();
  output();  // tail 83.3 mm: slices 1 .. 3 empty
  EXPECT_EQ(nz - 3, steelUpTo(m.TakePublished()));
  EXPECT_EQ(1, CountLogLines("[M114] Change of Operation mode 7"));
}

// The cast length follows the drives when they report, else speed times the
// interval; its slice counts modulo the slab length.
TEST(KontiModel, CastLengthFromDrivesOrClock) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->SetFixedElapsed(6.0);  // 100 mm at 1 m/min
  auto output = [&] {
    for (int s = 0; s < 8; ++s) m.k->DoStep();
  };
  output();
  EXPECT_NEAR(100, m.k->CastLength.load(), 1e-9);
  EXPECT_NEAR(6.0, m.k->CastTime.load(), 1e-12);
  m.k->SetProcessLengths(25900, 0, 26000);  // the drives report
  output();
  EXPECT_NEAR(26000, m.k->CastLength.load(), 1e-9);
  EXPECT_EQ(0, m.k->CastLengthIC.load());  // a whole slab length
  m.k->SetProcessLengths(26030, 0, 26000);  // 130 mm more
  output();
  EXPECT_NEAR(26130, m.k->CastLength.load(), 1e-9);
  EXPECT_EQ(5, m.k->CastLengthIC.load());  // Round(130 / 26.03)
}

// The control node's change is measured against the value published last.
TEST(KontiModel, ControlDifferenceAgainstLastPublished) {
  Model m(SmallStrand(), [](FakePeers& p) { p.published = 1000; });
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  const double control = m.k->TTT(1, 3, 40);
  EXPECT_NEAR(control - 1000, m.k->Rozdil.load(), 1e-9);
  m.k->OperationMode = 0;  // publishes the marker 599
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  EXPECT_NEAR(m.k->TTT(1, 3, 40) - 599, m.k->Rozdil.load(), 1e-9);
}

// A lower cast temperature caps the field at once; the enthalpy of the cast
// steel follows at the next output step.
TEST(KontiModel, NewCastTemperature) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->DoStep();
  const double oldEPnula = m.k->EPnula;
  m.k->tp = 1530;
  m.k->DoStep();
  for (int i = 1; i <= 8; ++i)
    for (int k = 0; k <= 40; ++k) ASSERT_LE(m.k->TTT(i, 3, k), 1530);
  EXPECT_EQ(oldEPnula, m.k->EPnula.load());
  for (int s = 0; s < 6; ++s) m.k->DoStep();
  EXPECT_NEAR(m.k->EnthalpyAt(1530), m.k->EPnula.load(), 1e-6);
}

// A change of steel reaches the running tables at the next step; a steel that
// fails half-way logs E210 and leaves the tables partly rebuilt.
TEST(KontiModel, ChangeOfSteel) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->DoStep();
  const double before = m.k->Kernel().Tables().Conductivity(500);
  m.peers->steel.L = 200000;
  m.peers->brokenConductivity = true;
  m.k->ZmenaMaterialu();
  EXPECT_EQ(1, CountLogLines("[E210] Exception Change of Steel"));
  m.peers->brokenConductivity = false;
  m.k->DoStep();
  EXPECT_EQ(before, m.k->Kernel().Tables().Conductivity(500));  // unchanged steel data
  const double liquid = m.k->Kernel().Tables().Enthalpy(1550);
  m.k->ZmenaMaterialu();  // the enthalpy table with the new latent heat
  EXPECT_EQ(liquid, m.k->Kernel().Tables().Enthalpy(1550));  // not before the next step
  m.k->DoStep();
  EXPECT_NEAR(liquid - m.peers->steel.Density(1000) * 60000, m.k->Kernel().Tables().Enthalpy(1550), 1.0);
}

// The stability bound is taken from the tables in use, from the next step
// on after a change of steel (a steel conducting three times as well
// shortens it), and from the library's Tminimal down (the fixture steel
// stores less heat per kelvin below 600 °C). The start of the loop says how
// the step runs (a mesh this small gets one thread).
TEST(KontiModel, StabilityBoundFollowsTheSteelAndTminimal) {
  LogLevelScope level(1);
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->DoStep();
  EXPECT_GE(FindLogLine("[M123] Time step on 1 thread(s) with "), 0);
  const double before = m.k->Kernel().MaxStableStep(0);
  m.peers->conductivityScale = 3;
  m.k->ZmenaMaterialu();
  EXPECT_EQ(before, m.k->Kernel().MaxStableStep(0));
  m.k->DoStep();
  EXPECT_LT(m.k->Kernel().MaxStableStep(0), 0.6 * before);

  Model cold(SmallStrand(), [](FakePeers& p) { p.facts.Tminimal = 300; });
  ASSERT_TRUE(cold.k->StartVypoctu());
  EXPECT_LT(cold.k->Kernel().MaxStableStep(0), 0.95 * before);
}

// Time steps and output steps allocate nothing.
TEST(KontiModel, StepsAllocateNothing) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  m.k->DoStep();
  const long n = AllocationsOnThisThread([&] {
    for (int s = 0; s < 24; ++s) m.k->DoStep();
  });
  EXPECT_EQ(0, n);
  EXPECT_EQ(3u, m.k->OutputSteps());
}

// 2.5 m/min on the default mesh: the steps are cut (logged once) and the
// field stays within the cast temperature and above the ambient, finite.
TEST(KontiModel, FastCastingStaysBounded) {
  sm::TCalculationInputs in = SmallStrand();
  in.xek = 0.75, in.yek = 0.205, in.zek = 25.9;
  in.iek = 32, in.jek = 15, in.kk = 1000;
  in.vmpm = 2.5;
  Model m(in);
  ASSERT_TRUE(m.k->StartVypoctu());
  m.Quiet();
  for (int s = 0; s < 120; ++s) m.k->DoStep();
  EXPECT_GE(m.k->LastSubSteps(), 2);
  const int line = FindLogLine("[W116] Time step 0.750 s divided into");
  EXPECT_GE(line, 0);
  EXPECT_EQ(-1, FindLogLine("divided into", line + 1));  // once
  const auto& kn = m.k->Kernel();
  double lo = 1e9, hi = -1e9;
  for (std::size_t c = 0; c < kn.Cells(); ++c) {
    ASSERT_TRUE(std::isfinite(kn.T()[c]) && std::isfinite(kn.E()[c]));
    lo = std::min(lo, kn.T()[c]);
    hi = std::max(hi, kn.T()[c]);
  }
  EXPECT_LE(hi, 1550);
  EXPECT_GT(lo, 400);
}

// ---- the threads --------------------------------------------------------------

TEST(KontiThreads, RunsPublishesAndStops) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.k->Resume();
  ASSERT_TRUE(Eventually([&] { return m.k->ReCalcWrite()->Passes() >= 3; }));
  m.k->Terminate();
  m.k->WaitFor();
  EXPECT_TRUE(m.k->CalculationFinished.load());
  const int counted = m.init.GlobalCounterModel.load();
  EXPECT_GE(counted, 24);
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  EXPECT_TRUE(m.peers->fieldsWhole);
  ASSERT_GE(m.peers->fieldsTaken.size(), 2u);
  for (std::size_t n = 1; n < m.peers->fieldsTaken.size(); ++n)
    EXPECT_LT(m.peers->fieldsTaken[n - 1], m.peers->fieldsTaken[n]);  // never the same or an older field
  EXPECT_GE(m.peers->Count("WriteBookkeeping"), 3);
  m.k->Resume();  // an ended loop does not start again
  EXPECT_EQ(counted, m.init.GlobalCounterModel.load());
}

// The copied-in profiles are always one complete set: the fake fills half a
// set, lets the calculation run several output steps, then finishes it.
TEST(KontiThreads, ProfilesArriveAsCompleteSets) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.peers->onProfiles = [&](int set) {
    if (set < 3) return;
    const auto until = m.k->OutputSteps() + 2;
    Eventually([&] { return m.k->OutputSteps() >= until || m.k->CalculationFinished; });
  };
  m.k->Resume();
  ASSERT_TRUE(Eventually([&] { return m.k->ReCalcWrite()->Passes() >= 4; }));
  m.k->Terminate();
  m.k->WaitFor();
  const auto& a = m.k->Kernel().Profiles().AlfaUpper;
  for (double v : a) ASSERT_EQ(a.front(), v);
  EXPECT_GE(a.front(), 503);
}

TEST(KontiThreads, DestroyAtAnyMoment) {
  {  // never prepared, never started
    Model m;
  }
  {  // prepared, never started
    Model m;
    ASSERT_TRUE(m.k->StartVypoctu());
  }
  {  // started without preparation: ends at once
    Model m;
    m.k->Resume();
    ASSERT_TRUE(Eventually([&] { return m.k->CalculationFinished.load(); }));
  }
  {  // running
    Model m;
    ASSERT_TRUE(m.k->StartVypoctu());
    m.k->Resume();
    ASSERT_TRUE(Eventually([&] { return m.k->OutputSteps() >= 2; }));
    m.k.reset();
  }
  {  // stopped, then released; a started loop is not prepared again
    Model m;
    ASSERT_TRUE(m.k->StartVypoctu());
    m.k->Resume();
    EXPECT_FALSE(m.k->StartVypoctu());
    m.k->Terminate();
    m.k.reset();
  }
}

// Released by a thread that holds the model mutex (as the exports do) while
// the auxiliary pass waits for it: everything ends.
TEST(KontiThreads, DestroyWhileHoldingTheModelMutex) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.k->Resume();
  ASSERT_TRUE(Eventually([&] { return m.k->ReCalcWrite()->Passes() >= 1; }));
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  const auto steps = m.k->OutputSteps();
  ASSERT_TRUE(Eventually([&] { return m.k->OutputSteps() >= steps + 2; }));  // a pass is now waiting
  m.k.reset();
}

// A pass that throws ends the auxiliary thread with E898; the calculation
// notices at its next output step (W117, once), goes on stepping with the
// last profiles, and the host can see it.
TEST(KontiThreads, AuxiliaryFailureIsReported) {
  Model m;
  ASSERT_TRUE(m.k->StartVypoctu());
  m.peers->onAnalyse = [&] {
    if (m.peers->Count("Analyse") == 2) throw std::runtime_error("analysis failed");
  };
  EXPECT_FALSE(m.k->AuxiliaryStopped());
  m.k->Resume();
  ASSERT_TRUE(Eventually([&] { return m.k->AuxiliaryStopped(); }));
  const auto steps = m.k->OutputSteps();
  ASSERT_TRUE(Eventually([&] { return m.k->OutputSteps() >= steps + 3; }));
  m.k->Terminate();
  m.k->WaitFor();
  EXPECT_EQ(1, CountLogLines("[E898] Error of Thread Result"));
  EXPECT_EQ(1, CountLogLines("[W117] Auxiliary thread ended, boundary conditions are not updated"));
  EXPECT_EQ(1u, m.k->ReCalcWrite()->Passes());
  EXPECT_TRUE(m.k->ReCalcWrite()->Failed());
}

// The time step shared by two threads gives the same field as one thread.
TEST(KontiThreads, SameFieldWithTwoStepThreads) {
  std::vector<double> fields[2];
  for (int threads : {1, 2}) {
    Model m;
    ASSERT_TRUE(m.k->StartVypoctu());
    m.Quiet();
    m.k->SetStepThreads(threads);
    for (int s = 0; s < 20; ++s) m.k->DoStep();
    const auto& kn = m.k->Kernel();
    fields[threads - 1].assign(kn.T(), kn.T() + kn.Cells());
  }
  EXPECT_EQ(fields[0], fields[1]);
}

}  // namespace
