// The auxiliary pass and its thread, the worker threads underneath, the
// hand-offs between the threads, and the material assignment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "FakePeers.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "platform/Worker.h"
#include "solver/Handoff.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "solver/UoEvalue.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

namespace {

using namespace smtest;

// Polls every millisecond for up to 60 s. done is checked before the deadline, so a condition that
// already holds returns true at once.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A one-shot gate a test opens for a waiting thread.
class Gate {
 public:
  // The flag is set under the mutex before the notification, so a waiter that is between its check
  // and its wait cannot miss it. Once open, the gate stays open.
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> l(m_);
    // The predicate makes Wait return at once when Open came first, and it ignores spurious
    // wakeups.
    cv_.wait(l, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// ---- Worker and WorkTeam --------------------------------------------------------

TEST(WorkerThreads, CreatedSuspendedResumedAndSuspendedAgain) {
  std::atomic<int> runs{0};
  // self is filled in after construction. The worker starts suspended, so its body cannot reach
  // self->Suspend() before then.
  sm::Worker* self = nullptr;
  sm::Worker w([&] {
    do runs.fetch_add(1);
    while (self->Suspend());
  });
  self = &w;
  EXPECT_TRUE(w.IsSuspended());
  EXPECT_EQ(0, runs.load());
  // Each Resume must give exactly one more run followed by a suspension: after n resumptions runs
  // is n.
  for (int n = 1; n <= 3; ++n) {
    w.Resume();
    ASSERT_TRUE(Eventually([&] { return runs.load() == n && w.IsSuspended(); }));
  }
  w.Terminate();
  // A second WaitFor on an ended worker must return as well.
  w.WaitFor();
  w.WaitFor();
  EXPECT_TRUE(w.Finished());
  w.Resume();  // no effect on an ended worker
  EXPECT_EQ(3, runs.load());
}

TEST(WorkerThreads, TerminatedBeforeResumeSkipsItsBody) {
  std::atomic<bool> ran{false};
  {
    sm::Worker w([&] { ran = true; });
    // A Terminate before the first Resume means the body never runs.
    w.Terminate();
    w.Resume();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
  }
  {
    sm::Worker w([&] { ran = true; });  // the destructor alone ends a never-resumed worker
  }
  EXPECT_FALSE(ran.load());
}

TEST(WorkerThreads, TeamRunsEveryPartAndPassesErrorsOn) {
  sm::WorkTeam team(3);
  std::atomic<int> seen[3] = {0, 0, 0};
  for (int round = 0; round < 50; ++round) {
    auto job = [&](int p) { seen[p].fetch_add(1); };
    // Each Run calls the job once with each part index 0, 1 and 2, so every counter reaches 50.
    team.Run(job);
  }
  for (auto& s : seen) EXPECT_EQ(50, s.load());
  auto failing = [](int p) {
    if (p == 2) throw std::runtime_error("part 2");
  };
  // The exception thrown in part 2 comes out of Run in the calling thread.
  EXPECT_THROW(team.Run(failing), std::runtime_error);
  auto fine = [&](int p) { seen[p].fetch_add(1); };
  team.Run(fine);  // the team goes on working
  // This is 50 rounds plus the one after the failure.
  EXPECT_EQ(51, seen[2].load());
}

// ---- hand-offs -------------------------------------------------------------------

// A writer and a reader hammer one hand-off: the reader only ever sees whole
// payloads, each newer than the last, and the writer is never held up.
TEST(Handoff, ReaderSeesOnlyWholeNewerPayloads) {
  sm::THandoff<sm::TBoundaryProfiles> h;
  // Both slots get their size before the writer starts.
  for (int s = 0; s < 2; ++s) h.Slot(s).Resize(16, 8, 64);
  constexpr int kWrites = 3000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= kWrites; ++n) {
      sm::THandoffWrite<sm::TBoundaryProfiles> w(h);
      for (auto* v : {&w->AlfaUpper, &w->AlfaLower, &w->AlfaSide, &w->TaSide})
        for (double& x : *v) x = n;
      if (n % 97 == 0) continue;  // abandoned: never seen
      w.Commit();
    }
    done = true;
  });
  double last = 0;
  int reads = 0;
  bool whole = true, newer = true, abandonedSeen = false;
  for (;;) {
    const bool finished = done;  // read before looking, so that the last payload is not missed
    sm::THandoffRead<sm::TBoundaryProfiles> r(h);
    // An empty read means nothing was committed since the last payload was taken.
    if (!r) {
      if (finished) break;
      std::this_thread::yield();
      continue;
    }
    ++reads;
    const double v = r->AlfaUpper.front();
    for (auto* vec : {&r->AlfaUpper, &r->AlfaLower, &r->AlfaSide, &r->TaSide})
      for (double x : *vec) whole = whole && x == v;
    // A strictly rising value shows that no payload was read twice and none older after a newer
    // one.
    newer = newer && v > last;
    abandonedSeen = abandonedSeen || static_cast<int>(v) % 97 == 0;
    last = v;
  }
  writer.join();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(newer);
  EXPECT_FALSE(abandonedSeen);
  EXPECT_GT(reads, 0);
  // 3000 / 97 = 30 writes are abandoned (97 * 30 = 2910), which leaves 2970 published.
  EXPECT_EQ(kWrites - kWrites / 97, static_cast<int>(h.Published()));
  // 3000 is not a multiple of 97, so the last write is committed and must be the last one read.
  EXPECT_EQ(kWrites, static_cast<int>(last));  // the newest one is always there to take
}

TEST(Handoff, NothingNewNothingTaken) {
  sm::THandoff<sm::TPublishedField> h;
  EXPECT_EQ(nullptr, h.TryAcquire());
  auto& a = h.BeginWrite();
  a.OutputStep = 1;
  h.EndWrite();
  // Two writes without a read: the reader gets only the newer one, output step 2.
  auto& b = h.BeginWrite();  // the unread one stays intact while the next is written
  EXPECT_NE(&a, &b);
  b.OutputStep = 2;
  h.EndWrite();
  const auto* r = h.TryAcquire();
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(2u, r->OutputStep);
  auto& c = h.BeginWrite();  // never the slot being read
  EXPECT_NE(static_cast<const void*>(r), static_cast<const void*>(&c));
  // After the abandoned write and the release of step 2 there is nothing new to take.
  h.AbandonWrite();
  h.Release();
  EXPECT_EQ(nullptr, h.TryAcquire());
}

// ---- the auxiliary pass ------------------------------------------------------------

struct Fixture {
  ProjectDir dir;
  sm::TInitData init;
  FakePeers* peers = nullptr;
  std::unique_ptr<sm::TKontiModel> k;
  // init is declared before k, so it outlives the model that holds its address. peers keeps a raw
  // pointer to the object now owned by k.
  Fixture() {
    auto p = std::make_unique<FakePeers>();
    peers = p.get();
    k = std::make_unique<sm::TKontiModel>(&init, std::move(p));
    k->Assign(SmallStrand());
  }
  sm::TAuxKmodel& Aux() { return *k->ReCalcWrite(); }
  // Ends the auxiliary thread so that the test runs its passes itself.
  void Quiet() {
    // With the thread ended, only the test's own Pass calls run, so the recorded calls are
    // deterministic.
    Aux().Terminate();
    Aux().WaitFor();
  }
};

TEST(AuxPass, ExchangesProcessDataInOrder) {
  Fixture f;
  ASSERT_TRUE(f.k->StartVypoctu());
  f.Quiet();
  f.peers->calls.clear();
  f.peers->process.Heat = 815;
  f.peers->process.OperationMode = 2;
  f.peers->process.CastSpeed = 1.3;
  f.peers->process.TCast = 1500;  // below a liquidus of 1515
  f.peers->process.Tlikvidus = 1515;
  f.peers->process.DrvStrandLength = 1234;
  f.k->CastLength = 777;
  f.k->TailLength = 12;
  // Eight steps make one output step, as the 16 steps below make two.
  for (int s = 0; s < 8; ++s) f.k->DoStep();  // publishes a field
  f.Aux().Pass();
  // The cast temperature of 1500, below the liquidus, comes back as 1545 both to the peers and to
  // the model.
  EXPECT_EQ(1545, f.peers->castTemperatureSet);
  EXPECT_EQ(1545, f.k->tp.load());
  EXPECT_EQ(1515, f.k->tl.load());
  EXPECT_EQ(815, f.k->Heat.load());
  EXPECT_EQ(2, f.k->OperationMode.load());
  EXPECT_EQ(1.3, f.k->vmpm.load());
  EXPECT_EQ(30, f.k->tokoli.load());
  EXPECT_EQ(f.k->CastLength.load(), f.peers->bookkeeping.CastLength);
  EXPECT_EQ(f.k->TailLength.load(), f.peers->bookkeeping.TailLength);
  EXPECT_EQ(f.k->Rozdil.load(), f.peers->rozdil);
  const std::vector<std::string> order = {"ReadProcess",   "SetCastTemperature", "WriteBookkeeping",
                                          "TakeField",     "SetTemperatureDifference",
                                          "Analyse",       "Profiles",           "FindIsolines",
                                          "MoveBlob",      "Trend",              "CountAnalysis"};
  EXPECT_EQ(order, f.peers->calls);
  // The drive lengths reach the calculation with the pass.
  for (int s = 0; s < 8; ++s) f.k->DoStep();
  EXPECT_EQ(1234, f.k->DrvLength);
}

TEST(AuxPass, EnthalpyStoredEveryFifthPassTrendRowAtLevelTwo) {
  Fixture f;
  ASSERT_TRUE(f.k->StartVypoctu());
  f.Quiet();
  const int old = sm::Library().LogLevel;
  // At both levels five passes store the enthalpy once. At level 2 every trend call writes a row,
  // at level 1 none does.
  for (int level : {1, 2}) {
    sm::Library().LogLevel = level;
    f.peers->calls.clear();
    for (int p = 0; p < 5; ++p) f.Aux().Pass();
    EXPECT_EQ(1, f.peers->Count("StoreEnthalpy"));
    EXPECT_EQ(level == 2 ? 5 : 0, f.peers->Count("TrendRow"));
    EXPECT_EQ(level == 2 ? 0 : 5, f.peers->Count("Trend"));
    // icount is back to 0 after every five passes.
    EXPECT_EQ(0, f.Aux().icount);
  }
  sm::Library().LogLevel = old;
  f.peers->calls.clear();
  // 14 more passes contain two multiples of five.
  for (int p = 0; p < 14; ++p) f.Aux().Pass();
  EXPECT_EQ(2, f.peers->Count("StoreEnthalpy"));  // 5th and 10th
  // No DoStep ran since Start, so there is no field to take.
  EXPECT_EQ(0, f.peers->Count("TakeField"));      // nothing published meanwhile
}

TEST(AuxPass, TakesTheNewestFieldOnce) {
  Fixture f;
  ASSERT_TRUE(f.k->StartVypoctu());
  f.Quiet();
  // The pass takes only the newest field, output step 2; the second pass finds nothing new.
  for (int s = 0; s < 16; ++s) f.k->DoStep();  // two output steps
  f.Aux().Pass();
  f.Aux().Pass();
  ASSERT_EQ(1u, f.peers->fieldsTaken.size());
  EXPECT_EQ(2u, f.peers->fieldsTaken[0]);
  EXPECT_TRUE(f.peers->fieldsWhole);
}

// ---- the auxiliary thread -----------------------------------------------------------

TEST(AuxThread, ResumptionDuringAPassHasNoFurtherEffect) {
  Fixture f;
  ASSERT_TRUE(f.k->StartVypoctu());
  Gate inPass, release;
  std::atomic<int> analyses{0};
  // Only the first Analyse blocks. It opens inPass so the test knows a pass is running, then waits
  // for release.
  f.peers->onAnalyse = [&] {
    if (analyses.fetch_add(1) == 0) {
      inPass.Open();
      release.Wait();
    }
  };
  f.Aux().Resume();
  inPass.Wait();
  EXPECT_TRUE(f.Aux().FStarted.load());
  f.Aux().Resume();  // while the pass runs
  f.Aux().Resume();
  release.Open();
  // The two resumptions made during the pass leave exactly one pass done and the thread suspended
  // again.
  ASSERT_TRUE(Eventually([&] { return f.Aux().Passes() == 1 && f.Aux().IsSuspended(); }));
  EXPECT_FALSE(f.Aux().FStarted.load());
  EXPECT_EQ(1, analyses.load());
  f.Aux().Resume();
  // A Resume after the pass ends starts a second pass.
  ASSERT_TRUE(Eventually([&] { return f.Aux().Passes() == 2; }));
}

TEST(AuxThread, AnExceptionEndsTheThread) {
  Fixture f;
  ASSERT_TRUE(f.k->StartVypoctu());
  // Every Analyse throws, so the first pass fails and is not counted.
  f.peers->onAnalyse = [] { throw std::runtime_error("analysis failed"); };
  f.Aux().Resume();
  ASSERT_TRUE(Eventually([&] { return f.Aux().Finished(); }));
  EXPECT_TRUE(f.Aux().Failed());
  EXPECT_TRUE(f.k->AuxiliaryStopped());
  EXPECT_EQ(0u, f.Aux().Passes());
  // The failure is logged once with E898.
  EXPECT_EQ(1, CountLogLines("[E898] Error of Thread Result"));
  f.Aux().Resume();  // no effect
  // The peers are read under the model mutex, as the real objects are.
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  EXPECT_EQ(1, f.peers->Count("Analyse"));
}

TEST(AuxThread, NotSuspendedRunsAtOnce) {
  ProjectDir dir;
  // Constructed with false, the thread is not suspended and runs one empty pass at once, which
  // leaves icount at 1.
  sm::TAuxKmodel aux(false);  // no calculation: an empty pass
  ASSERT_TRUE(Eventually([&] { return aux.Passes() == 1; }));
  EXPECT_EQ(1, aux.icount);
}

// ---- material assignment ------------------------------------------------------------

TEST(Evalue, AssignsTheModelInputsToTheCalculation) {
  ProjectDir dir;
  sm::TInitData init;
  init.VoSlab.Adopt(std::make_unique<sm::TSlab>(&init));
  init.VoCaster.Adopt(std::make_unique<sm::TCaster>(&init));
  init.VoSteel.Adopt(std::make_unique<sm::ToSteel>(&init));
  init.VoHeat.Adopt(std::make_unique<sm::THeat>(&init));
  init.VoSecondaryCooling.Adopt(std::make_unique<sm::TSecondaryCooling>(&init));
  init.VoHeat->NuHeat = 321;
  init.VoHeat->TCast = 1561;
  init.VoHeat->CastSpeed = 0.9;
  init.TimeStep = 0.4;
  sm::TEvalue ev(&init);
  // With no VKontiModel set, the call returns and Semafor1 stays false.
  ev.PrirazeniDoVypoctu();  // no calculation: nothing to assign, no harm
  EXPECT_FALSE(ev.Semafor1);

  sm::TKontiModel k(&init, std::make_unique<FakePeers>());
  init.VKontiModel = &k;
  // The assignment must reset this flag.
  k.CalculationFinished = true;
  ev.PrirazeniDoVypoctu();
  // The pointer is cleared again right after the call; k is declared after init, so it is
  // destroyed first.
  init.VKontiModel = nullptr;
  EXPECT_FALSE(k.CalculationFinished.load());
  EXPECT_EQ(321, k.Heat.load());
  EXPECT_EQ(1561, k.tp.load());
  EXPECT_EQ(0.9, k.vmpm.load());
  EXPECT_EQ(0.4, k.ckk.load());
  EXPECT_EQ(0.75, k.xek.load());
  EXPECT_EQ(0.205, k.yek.load());
  EXPECT_EQ(32, k.iek.load());
  EXPECT_EQ(1000, k.kk.load());
  // nz slices of the slab's dz.
  EXPECT_NEAR(init.VoSlab->dz * init.VoSlab->nz / 1000, k.zek.load(), 1e-12);
  EXPECT_EQ(init.VoSteel->GetTlikvidus(), k.tl.load());
  EXPECT_EQ(init.VoSteel->FLatentHeat, k.alt.load());

  // With Semafor1 set, the call returns before assigning, so tp keeps the 0 set here.
  ev.Semafor1 = true;  // a run that failed earlier: later calls return at once
  k.tp = 0;
  init.VKontiModel = &k;
  ev.PrirazeniDoVypoctu();
  init.VKontiModel = nullptr;
  EXPECT_EQ(0, k.tp.load());
}

}  // namespace
