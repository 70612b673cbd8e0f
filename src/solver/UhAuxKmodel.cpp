#include "solver/UhAuxKmodel.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "monitor/UoVirValue.h"
#include "platform/DynArray.h"
#include "platform/SysInfo.h"
#include "solver/ModelCopy.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

// ---- TAuxKmodel ---------------------------------------------------------------

TAuxKmodel::TAuxKmodel(bool createSuspended, TInitData* owner) : TPersistent(owner, 0) {
  thread_ = std::make_unique<Worker>([this] { Execute(); });
  if (!createSuspended) thread_->Resume();
}

TAuxKmodel::~TAuxKmodel() {
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
  }
}

void TAuxKmodel::Resume() {
  if (thread_) thread_->Resume();
}

void TAuxKmodel::Terminate() {
  if (thread_) thread_->Terminate();
}

void TAuxKmodel::WaitFor() {
  if (thread_) thread_->WaitFor();
}

bool TAuxKmodel::Finished() const { return !thread_ || thread_->Finished(); }

bool TAuxKmodel::IsSuspended() const { return thread_ && thread_->IsSuspended(); }

bool TAuxKmodel::LockModel(std::unique_lock<std::recursive_mutex>& lock) {
  auto& mutex = Library().ModelMutex;
  if (std::this_thread::get_id() != threadId_.load()) {
    lock = std::unique_lock<std::recursive_mutex>(mutex);
    return true;
  }
  // The thread that ends the calculation may itself hold the model mutex and
  // wait for this thread to end; a plain lock() could then never return. So
  // the mutex is taken when free, and the wait for it is cut short by the
  // termination request.
  for (;;) {
    if (thread_->Terminated()) return false;
    if (mutex.try_lock()) {
      lock = std::unique_lock<std::recursive_mutex>(mutex, std::adopt_lock);
      if (!thread_->Terminated()) return true;
      lock.unlock();
      return false;
    }
    if (thread_->WaitForTermination(std::chrono::microseconds(100))) return false;
  }
}

void TAuxKmodel::Execute() {
  threadId_ = std::this_thread::get_id();
  try {
    do {
      if (thread_->Terminated()) break;
      Pass();
      if (thread_->Terminated()) break;
    } while (thread_->Suspend());
  } catch (...) {
    FStarted = false;
    failed_.store(true, std::memory_order_release);
    LogModelEvent(KindError, 898, "Error of Thread Result");
    if (Model) {
      try {
        Model->Peers().PassesEnded();
      } catch (...) {
      }
    }
  }
}

void TAuxKmodel::Pass() {
  FStarted = true;
  ++icount;
  if (Model) {
    TKontiModel& m = *Model;
    TCalculationPeers& peers = m.Peers();
    TRunStatistics& stats = ResultsBoard().Statistics();
    const double cpu0 = sys::ThreadCpuSeconds();
    double held = 0;
    // The private model, taken before the model mutex: a reader of it is
    // waited for without holding up the host.
    peers.BeginWork();
    struct EndWork {
      TCalculationPeers& p;
      ~EndWork() { p.EndWork(); }
    } endWork{peers};
    // Copy-in, the first of the two short holds of the model mutex.
    {
      std::unique_lock<std::recursive_mutex> lock;
      if (!LockModel(lock)) {
        FStarted = false;
        return;
      }
      const double t0 = sys::MonotonicSeconds();
      peers.CopyIn();
      held = sys::MonotonicSeconds() - t0;
    }
    auto longest = [&stats](double t) {
      if (t > stats.PassLockMax.load(std::memory_order_relaxed)) stats.PassLockMax.store(t);
    };
    longest(held);
    // Process data into the calculation.
    TProcessData d;
    peers.ReadProcess(d);
    m.Heat = d.Heat;
    m.OperationMode = d.OperationMode;
    m.vmpm = d.CastSpeed;
    double tcast = d.TCast;
    if (d.Tlikvidus > tcast) {
      tcast = d.Tlikvidus + 30;
      peers.SetCastTemperature(tcast);
    }
    m.tp = tcast;
    m.tl = d.Tlikvidus;
    m.ts = d.Tsolidus;
    m.alt = d.LatentHeat;
    m.tokoli = d.Tokoli;
    m.SetProcessLengths(d.DrvStrandLength, d.DrvTailoutLength, d.CasterLength);
    // The calculation's bookkeeping into the heat object.
    TCastBookkeeping b;
    b.ActualTime = m.ActualTime;
    b.StartTime = m.StartTime;
    b.CastTime = m.CastTime;
    b.CastLength = m.CastLength;
    b.DBLength = m.DBLength;
    b.TailLength = m.TailLength;
    peers.WriteBookkeeping(b);
    // The field published at the output step that resumed this pass.
    double rozdil = m.Rozdil;
    {
      THandoffRead<TPublishedField> field(m.PublishedField());
      if (field) {
        peers.TakeField(field.Exchange());
        rozdil = field->Rozdil;
      }
    }
    peers.SetTemperatureDifference(rozdil);
    peers.Analyse();
    {
      THandoffWrite<TBoundaryProfiles> profiles(m.ProfileHandoff());
      peers.ComputeBoundaryProfiles(*profiles);
      profiles.Commit();
    }
    peers.FindIsolines();
    peers.MoveBlob();
    if (icount >= FVynechani) {
      icount = 0;
      peers.StoreEnthalpy();
    }
    peers.UpdateTrend(LogLevel() == 2);
    peers.CountAnalysis();
    peers.EndWork();
    // Publication, the second short hold.
    {
      std::unique_lock<std::recursive_mutex> lock;
      if (LockModel(lock)) {
        const double t0 = sys::MonotonicSeconds();
        peers.Publish();
        const double t = sys::MonotonicSeconds() - t0;
        held += t;
        longest(t);
      }
    }
    passes_.fetch_add(1, std::memory_order_acq_rel);
    TRunStatistics::Add(stats.Passes, 1);
    TRunStatistics::Add(stats.PassLockTime, held);
    TRunStatistics::Add(stats.PassCpu, sys::ThreadCpuSeconds() - cpu0);
  } else {
    passes_.fetch_add(1, std::memory_order_acq_rel);
  }
  FStarted = false;
}

// ---- TModelPeers ----------------------------------------------------------------

TModelPeers::TModelPeers(TInitData* owner) : owner_(owner) {}

TModelPeers::~TModelPeers() {
  TResultsBoard& board = ResultsBoard();
  if (publisher_) board.Retire(publisher_);
  if (copy_ && board.PassModel() == copy_) board.SetPassModel({});
  if (hostField_) {
    std::unique_lock<std::shared_mutex> lock(board.FieldLock());
    if (board.HostField() == hostField_) board.SetHostField(nullptr);
  }
}

TInitData& TModelPeers::Work() {
  if (!copy_) {
    copy_ = std::make_shared<TModelCopy>();
    if (owner_) copy_->Sync(*owner_, true);
  }
  return copy_->Model();
}

void TModelPeers::Prepare() {
  if (!copy_) copy_ = std::make_shared<TModelCopy>();
  BeginWork();
  // The private model starts as the model: its description, process data
  // and the results of the field (what the analysis has reported already
  // stays reported), and a working copy of the trend channels.
  if (owner_) copy_->CopyAll(*owner_);
  PrepareTrend();
  TResultsBoard& board = ResultsBoard();
  publisher_ = board.NewPublisher();
  board.SetPassModel(copy_);
  if (owner_ && owner_->VoTemperature) {
    std::unique_lock<std::shared_mutex> lock(board.FieldLock());
    hostField_ = owner_->VoTemperature.get();
    board.SetHostField(hostField_);
  }
}

void TModelPeers::BeginWork() {
  Work();
  if (!working_.owns_lock()) working_ = std::unique_lock<std::mutex>(copy_->Mutex());
}

void TModelPeers::CopyIn() {
  BeginWork();
  if (!owner_) return;
  copy_->Sync(*owner_);
  // The trend channels follow the process data: a heat boundary marked since
  // the last pass, and the call counts the trend line is written for.
  TVirtualValues* channels = Work().VVirtualValues.get();
  trendFile_ = owner_->VVirtualValues.get();
  if (channels && trendFile_) {
    if (trendFile_->TakeHeatBoundary()) channels->MarkHeatBoundary();
    channels->TechnologyCalls = Library().TechnologyCallCount.load();
    channels->SecondaryCoolingCalls = Library().SecondaryCoolingCallCount.load();
  }
}

void TModelPeers::EndWork() {
  if (working_.owns_lock()) working_.unlock();
}

void TModelPeers::PreparedField() {
  // The start field and its analysis, shown by the model objects until the
  // first publication.
  MoveBlob();
  if (owner_ && copy_) copy_->WriteBack(*owner_);
}

void TModelPeers::PrepareTrend() {
  TInitData& w = Work();
  TVirtualValues* model = owner_ ? owner_->VVirtualValues.get() : nullptr;
  trendFile_ = model;
  if (!model) {
    w.VVirtualValues.Release();
    return;
  }
  if (!w.VVirtualValues) w.VVirtualValues.Adopt(std::make_unique<TVirtualValues>(&w));
  w.VVirtualValues->CopyChannelsFrom(*model);
}

void TModelPeers::Publish() {
  if (!owner_ || !copy_) return;
  copy_->WriteBack(*owner_);
  CollectResults(*owner_, results_);
  // The trend channels of the pass: into the model's channel set (read by
  // SmGetVirtualValues once no calculation publishes) and the snapshot.
  const TVirtualValues* channels = copy_->Model().VVirtualValues.get();
  results_.Channels = 0;
  if (channels && owner_->VVirtualValues) {
    owner_->VVirtualValues->CopyValuesFrom(*channels);
    const int n = std::min(channels->NMaxChannels(), ResultChannels);
    for (int i = 0; i < n; ++i) results_.Channel[static_cast<std::size_t>(i)] = channels->GetChannel(i).Value();
    results_.Channels = n;
  }
  results_.Pass = ++published_;
  ResultsBoard().Publish(results_, publisher_);
}

void TModelPeers::PassesEnded() {
  if (publisher_) ResultsBoard().Retire(publisher_);
}

// The property tables are built on the host's thread with the model mutex
// held (preparation, change of steel): from the model's own steel.
double TModelPeers::GetVlCapacity(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlCapacity(t) : 0; }
double TModelPeers::GetVlConductivity(double t) {
  return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlConductivity(t) : 0;
}
double TModelPeers::GetVlHustota(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlHustota(t) : 0; }
double TModelPeers::GetVlEntalphy(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlEntalphy(t) : 0; }

void TModelPeers::LoadEnthalpyField(double iEnt, int nw, int nh, int nz, double* flat) {
  const std::size_t n = static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * static_cast<std::size_t>(nz);
  TTemperatureFile* field = Work().VoTemperature.get();
  if (!field || field->nw() != nw || field->nh() != nh || field->nz() != nz) {
    for (std::size_t c = 0; c < n; ++c) flat[c] = iEnt;
    return;
  }
  field->ReadEntalphiBLOB(iEnt);
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nz; ++k)
        flat[(static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(j)) *
                 static_cast<std::size_t>(nz) +
             static_cast<std::size_t>(k)] = field->GetEntalpie(i, j, k);
}

double TModelPeers::PublishedTemperature(int i, int j, int k) {
  TTemperatureFile* field = Work().VoTemperature.get();
  if (!field || !field->Allocated() || i < 0 || j < 0 || k < 0 || i >= field->nw() || j >= field->nh() ||
      k >= field->nz())
    return 0;
  return field->Temperature3D(i, j, k);
}

TStrandFacts TModelPeers::StrandFacts() {
  TStrandFacts f;
  TInitData& w = Work();
  f.Tminimal = w.Tminimal;
  if (w.VoSlab) {
    f.SlabLength = w.VoSlab->Length;
    f.SlabDz = w.VoSlab->dz;
    f.SlabNz = w.VoSlab->nz;
  }
  if (w.VoCaster) f.CasterLength = w.VoCaster->GetLength();
  if (w.VoHeat) {
    f.DrvStrandLength = w.VoHeat->DRVStrandLength;
    f.DrvTailoutLength = w.VoHeat->DRVTailoutLength;
    f.OperationMode = w.VoHeat->OperationMode;
  }
  // The library settings are not part of the private model: the start-field
  // setting comes from the model's own (preparation runs with the model
  // mutex held).
  if (owner_ && owner_->Setting) f.StartField = owner_->Setting->StartField;
  return f;
}

void TModelPeers::ComputeBoundaryProfiles(TBoundaryProfiles& out) {
  TInitData& w = Work();
  if (!w.VoBoundaryCondition) return;
  TBoundaryCondition& bc = *w.VoBoundaryCondition;
  // The dump files are written here, at most once per interval.
  bc.WriteFilesOnExecute = false;
  bc.Execute();
  bc.FillProfiles(out);
  WriteDumpsWhenDue();
}

void TModelPeers::WriteDumpsWhenDue() {
  TInitData& w = Work();
  const double interval = dumpInterval_ >= 0 ? dumpInterval_ : w.TimeOutput;
  const double now = sys::MonotonicSeconds();
  if (lastDump_ >= 0 && now - lastDump_ < interval) return;
  lastDump_ = now;
  try {
    w.VoBoundaryCondition->WriteBondaryCondition();
    TRunStatistics::Add(ResultsBoard().Statistics().Dumps, 1);
  } catch (const TBoundaryFileError& e) {
    // The profiles are complete; only their dump files could not be written.
    LogModelEvent(KindError, 403, std::string("Boundary files not written: ") + e.what());
  }
}

void TModelPeers::ReadProcess(TProcessData& d) {
  TInitData& w = Work();
  if (THeat* h = w.VoHeat) {
    d.Heat = h->NuHeat;
    d.OperationMode = h->OperationMode;
    d.CastSpeed = h->CastSpeed;
    d.TCast = h->TCast;
    d.DrvStrandLength = h->DRVStrandLength;
    d.DrvTailoutLength = h->DRVTailoutLength;
  }
  if (ToSteel* s = w.VoSteel) {
    d.Tlikvidus = s->GetTlikvidus();
    d.Tsolidus = s->GetTSolidus();
    d.LatentHeat = s->FLatentHeat;
  }
  if (TSecondaryCooling* sc = w.VoSecondaryCooling) d.Tokoli = sc->Tambient();
  if (TCaster* c = w.VoCaster) d.CasterLength = c->GetLength();
}

void TModelPeers::SetCastTemperature(double t) {
  TInitData& w = Work();
  if (w.VoHeat) w.VoHeat->TCast = t;
}

void TModelPeers::WriteBookkeeping(const TCastBookkeeping& b) {
  TInitData& w = Work();
  if (!w.VoHeat) return;
  THeat& h = *w.VoHeat;
  h.ActualTime = b.ActualTime;
  h.StartTime = b.StartTime;
  h.CastTime = b.CastTime;
  h.CastLength = b.CastLength;
  h.DBLength = b.DBLength;
  h.TailoutLength = b.TailLength;
}

void TModelPeers::TakeField(TPublishedField& f) {
  TTemperatureFile* field = Work().VoTemperature.get();
  if (!field || field->nw() != f.nw || field->nh() != f.nh || field->nz() != f.nz) return;
  field->SwapField(f.Temperature3D, f.FEnt);
}

void TModelPeers::SetTemperatureDifference(double rozdil) {
  TInitData& w = Work();
  if (w.VoTemperature) w.VoTemperature->TeplotniRozdil = rozdil;
}

void TModelPeers::Analyse() {
  TInitData& w = Work();
  if (w.VoTemperature) w.VoTemperature->Analyza();
  if (w.VoSecondaryCooling) w.VoSecondaryCooling->CalculationCooling(TCoolingReport::Pass);
}

void TModelPeers::FindIsolines() {
  TInitData& w = Work();
  if (w.VoTemperature) w.VoTemperature->NajdiIzoCary();
}

void TModelPeers::MoveBlob() {
  // The analysed field into the arrays the host reads by address: every
  // double stored whole, the arrays' allocation guarded by the field lock.
  const TTemperatureFile* from = Work().VoTemperature.get();
  TTemperatureFile* to = owner_ ? owner_->VoTemperature.get() : nullptr;
  if (!from || !to || !from->Allocated()) return;
  std::shared_lock<std::shared_mutex> lock(ResultsBoard().FieldLock());
  if (!to->Allocated() || to->nw() != from->nw() || to->nh() != from->nh() || to->nz() != from->nz()) return;
  const int nw = to->nw(), nh = to->nh();
  const auto nz = static_cast<std::size_t>(to->nz());
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      const double* row = from->Temperature3D.Row(i, j);
      StoreWhole(to->Temperature3D.Row(i, j), row, nz);
      if (to->TemperatureBLOB)
        StoreWhole(to->TemperatureBLOB.get() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) +
                                                static_cast<std::size_t>(j)) * nz,
                   row, nz);
    }
  struct Cut {
    const DynDoubleArray& from;
    DynDoubleArray& to;
    int rows;
  };
  const Cut cuts[] = {{from->Temperature_SR, to->Temperature_SR, nw},
                      {from->Temperature_LR, to->Temperature_LR, nw},
                      {from->Temperature_Side, to->Temperature_Side, nh},
                      {from->Temperature_CW, to->Temperature_CW, nw},
                      {from->Temperature_CH, to->Temperature_CH, nh}};
  for (const Cut& c : cuts) {
    if (c.from.Extent(0) != c.rows || c.to.Extent(0) != c.rows || c.from.Extent(1) != c.to.Extent(1)) continue;
    for (int r = 0; r < c.rows; ++r)
      StoreWhole(c.to.Row(r), c.from.Row(r), static_cast<std::size_t>(c.from.Extent(1)));
  }
}

void TModelPeers::StoreEnthalpy() {
  TInitData& w = Work();
  if (!w.VoTemperature) return;
  // The blobs of the private field are filled only for the store.
  w.VoTemperature->MoveBLOB();
  w.VoTemperature->WriteEntalphiBLOB();
}

void TModelPeers::UpdateTrend(bool writeRow) {
  // The channels are computed from the private model; the line goes into
  // the model's trend file, which has a lock of its own.
  TVirtualValues* channels = Work().VVirtualValues.get();
  if (!channels) return;
  channels->ActualValue();
  if (writeRow && trendFile_) trendFile_->WriteRow(*channels, channels->TechnologyCalls);
}

void TModelPeers::CountAnalysis() {
  TInitData& w = Work();
  if (w.VoTemperature) w.VoTemperature->cislovypoctu += 1;
}

TCalculationInputs TModelPeers::CalculationInputs() {
  TCalculationInputs in;
  if (!owner_) return in;
  TInitData& o = *owner_;
  if (o.VoHeat) {
    in.Heat = o.VoHeat->NuHeat;
    in.tp = o.VoHeat->TCast;
    in.vmpm = o.VoHeat->CastSpeed;
  }
  if (o.VoSlab) {
    in.xek = o.VoSlab->Width / 2000;
    in.yek = o.VoSlab->Height / 1000;
    in.iek = o.VoSlab->nw;
    in.jek = o.VoSlab->nh;
    in.kk = o.VoSlab->nz;
  }
  // The calculation divides zek by nz for its slice length: nz slices of the
  // slab's dz, the one mesh on which the field, the boundary conditions and
  // the analysis place their nodes.
  if (o.VoSlab) in.zek = o.VoSlab->dz * o.VoSlab->nz / 1000;
  in.ckk = o.TimeStep;
  in.tisk = o.TimeOutput;
  if (o.VoSteel) {
    in.tl = o.VoSteel->GetTlikvidus();
    in.ts = o.VoSteel->GetTSolidus();
    in.alt = o.VoSteel->FLatentHeat;
  }
  if (o.VoSecondaryCooling) in.tokoli = o.VoSecondaryCooling->Tambient();
  return in;
}

void TModelPeers::ReadIDS() {
  if (owner_ && owner_->VoSteel) owner_->VoSteel->ReadIDS();
}

void TModelPeers::ExecuteBoundary() {
  if (owner_ && owner_->VoBoundaryCondition) owner_->VoBoundaryCondition->Execute();
}

void WriteBoundaryFilesNow(TInitData& model) {
  const bool done = ReadPassModel([](const TInitData& pass) {
    if (pass.VoBoundaryCondition) pass.VoBoundaryCondition->WriteBondaryCondition();
  });
  if (done) return;
  std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
  if (model.VoBoundaryCondition) model.VoBoundaryCondition->WriteBondaryCondition();
}

}  // namespace sm
