#include "solver/UhAuxKmodel.h"

#include <chrono>
#include <mutex>

#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "monitor/UoVirValue.h"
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

bool TAuxKmodel::LockModel() {
  // The thread that ends the calculation may itself hold the model mutex and
  // wait for this thread to end; a plain lock() could then never return. So
  // the mutex is taken when free, and the wait for it is cut short by the
  // termination request.
  auto& mutex = Library().ModelMutex;
  for (;;) {
    if (thread_->Terminated()) return false;
    if (mutex.try_lock()) {
      if (!thread_->Terminated()) return true;
      mutex.unlock();
      return false;
    }
    if (thread_->WaitForTermination(std::chrono::milliseconds(1))) return false;
  }
}

void TAuxKmodel::Execute() {
  try {
    do {
      if (!LockModel()) break;
      std::unique_lock<std::recursive_mutex> lock(Library().ModelMutex, std::adopt_lock);
      Pass();
      passes_.fetch_add(1, std::memory_order_acq_rel);
    } while (thread_->Suspend());
  } catch (...) {
    FStarted = false;
    failed_.store(true, std::memory_order_release);
    LogModelEvent(KindError, 898, "Error of Thread Result");
  }
}

void TAuxKmodel::Pass() {
  FStarted = true;
  ++icount;
  if (Model) {
    TKontiModel& m = *Model;
    TCalculationPeers& peers = m.Peers();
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
        peers.TakeField(*field);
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
  }
  FStarted = false;
}

// ---- TModelPeers ----------------------------------------------------------------

double TModelPeers::GetVlCapacity(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlCapacity(t) : 0; }
double TModelPeers::GetVlConductivity(double t) {
  return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlConductivity(t) : 0;
}
double TModelPeers::GetVlHustota(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlHustota(t) : 0; }
double TModelPeers::GetVlEntalphy(double t) { return owner_ && owner_->VoSteel ? owner_->VoSteel->GetVlEntalphy(t) : 0; }

void TModelPeers::LoadEnthalpyField(double iEnt, int nw, int nh, int nz, double* flat) {
  const std::size_t n = static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * static_cast<std::size_t>(nz);
  TTemperatureFile* field = owner_ ? owner_->VoTemperature.get() : nullptr;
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
  TTemperatureFile* field = owner_ ? owner_->VoTemperature.get() : nullptr;
  if (!field || !field->Allocated() || i < 0 || j < 0 || k < 0 || i >= field->nw() || j >= field->nh() ||
      k >= field->nz())
    return 0;
  return field->Temperature3D(i, j, k);
}

TStrandFacts TModelPeers::StrandFacts() {
  TStrandFacts f;
  if (!owner_) return f;
  f.Tminimal = owner_->Tminimal;
  if (owner_->VoSlab) {
    f.SlabLength = owner_->VoSlab->Length;
    f.SlabDz = owner_->VoSlab->dz;
    f.SlabNz = owner_->VoSlab->nz;
  }
  if (owner_->VoCaster) f.CasterLength = owner_->VoCaster->GetLength();
  if (owner_->VoHeat) {
    f.DrvStrandLength = owner_->VoHeat->DRVStrandLength;
    f.DrvTailoutLength = owner_->VoHeat->DRVTailoutLength;
    f.OperationMode = owner_->VoHeat->OperationMode;
  }
  if (owner_->Setting) f.StartField = owner_->Setting->StartField;
  return f;
}

void TModelPeers::ComputeBoundaryProfiles(TBoundaryProfiles& out) {
  if (!owner_ || !owner_->VoBoundaryCondition) return;
  TBoundaryCondition& bc = *owner_->VoBoundaryCondition;
  try {
    bc.Execute();
  } catch (const TBoundaryFileError& e) {
    // The profiles are complete; only their dump files could not be written.
    LogModelEvent(KindError, 403, std::string("Boundary files not written: ") + e.what());
  }
  bc.FillProfiles(out);
}

void TModelPeers::ReadProcess(TProcessData& d) {
  if (!owner_) return;
  if (THeat* h = owner_->VoHeat) {
    d.Heat = h->NuHeat;
    d.OperationMode = h->OperationMode;
    d.CastSpeed = h->CastSpeed;
    d.TCast = h->TCast;
    d.DrvStrandLength = h->DRVStrandLength;
    d.DrvTailoutLength = h->DRVTailoutLength;
  }
  if (ToSteel* s = owner_->VoSteel) {
    d.Tlikvidus = s->GetTlikvidus();
    d.Tsolidus = s->GetTSolidus();
    d.LatentHeat = s->FLatentHeat;
  }
  if (TSecondaryCooling* sc = owner_->VoSecondaryCooling) d.Tokoli = sc->Tambient();
  if (TCaster* c = owner_->VoCaster) d.CasterLength = c->GetLength();
}

void TModelPeers::SetCastTemperature(double t) {
  if (owner_ && owner_->VoHeat) owner_->VoHeat->TCast = t;
}

void TModelPeers::WriteBookkeeping(const TCastBookkeeping& b) {
  if (!owner_ || !owner_->VoHeat) return;
  THeat& h = *owner_->VoHeat;
  h.ActualTime = b.ActualTime;
  h.StartTime = b.StartTime;
  h.CastTime = b.CastTime;
  h.CastLength = b.CastLength;
  h.DBLength = b.DBLength;
  h.TailoutLength = b.TailLength;
}

void TModelPeers::TakeField(const TPublishedField& f) {
  TTemperatureFile* field = owner_ ? owner_->VoTemperature.get() : nullptr;
  if (!field || field->nw() != f.nw || field->nh() != f.nh || field->nz() != f.nz) return;
  field->LoadField(f.Temperature.data(), f.Enthalpy.data());
}

void TModelPeers::SetTemperatureDifference(double rozdil) {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->TeplotniRozdil = rozdil;
}

void TModelPeers::Analyse() {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->Analyza();
}

void TModelPeers::FindIsolines() {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->NajdiIzoCary();
}

void TModelPeers::MoveBlob() {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->MoveBLOB();
}

void TModelPeers::StoreEnthalpy() {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->WriteEntalphiBLOB();
}

void TModelPeers::UpdateTrend(bool writeRow) {
  TVirtualValues* channels = owner_ ? owner_->VVirtualValues.get() : nullptr;
  if (!channels) return;
  channels->ActualValue();
  if (writeRow) channels->WriteRow();
}

void TModelPeers::CountAnalysis() {
  if (owner_ && owner_->VoTemperature) owner_->VoTemperature->cislovypoctu += 1;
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

}  // namespace sm
