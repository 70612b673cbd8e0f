/*
 * Gathers a results snapshot from model objects, keeps the library's results board and offers ways
 * to read the model as of one moment. CollectResults reads each object only when present, sets a
 * Have flag for it and clamps counts to the fixed table sizes, so the snapshot's arrays are never
 * indexed past their end. TResultsBoard keeps the current snapshot, a publication counter and
 * which publisher makes it live, all under one mutex; publishers get increasing numbers and Retire
 * shuts out every number up to the one given. ReadPassModel and ReadModel choose between the
 * running pass's private copy and the real objects under the model mutex, retrying until one of
 * them can be read.
 */
#include "solver/ModelResults.h"

#include <algorithm>

#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/ModelCopy.h"
#include "solver/UoSlab.h"

namespace sm {

void CollectResults(TInitData& model, TResults& out) {
  out.Counter = model.GlobalCounterModel.load(std::memory_order_relaxed);

  const TSlab* slab = model.VoSlab.get();
  out.HaveSlab = slab != nullptr;
  if (slab) {
    out.nw = slab->nw, out.nh = slab->nh, out.nz = slab->nz;
    out.dw = slab->dw, out.dh = slab->dh, out.dz = slab->dz;
    out.Width = slab->Width, out.Height = slab->Height, out.Length = slab->Length;
  }

  TCaster* caster = model.VoCaster.get();
  out.HaveCaster = caster != nullptr;
  // A count below 0 or above MaxPyrometers is clamped, so a reader indexing the pyrometer arrays
  // by NumberPyrometers stays inside them.
  out.NumberPyrometers = caster ? std::clamp(caster->NumberPyrometers(), 0, MaxPyrometers) : 0;

  const TTemperatureFile* f = model.VoTemperature.get();
  out.HaveField = f != nullptr;
  if (f) {
    out.FieldNw = f->iek, out.FieldNh = f->jek, out.FieldNz = f->kk;
    out.Tmin = f->Tmin, out.Tmax = f->Tmax;
    out.MetallurgicalLengthMax = f->MetallurgicalLengthMax;
    out.LiquidPoolLengthMax = f->LiquidPoolLengthMax;
    out.MetallurgicalLengthCenter = f->MetallurgicalLengthCenter;
    out.LiquidPoolLengthCenter = f->LiquidPoolLengthCenter;
    out.Analyses = f->cislovypoctu;
    out.LiquidAtMachineEnd = f->LiquidAtMachineEnd;
    out.SolidificationConst = f->SolidificationConst;
    out.CasTuhnutiMax = f->CasTuhnutiMax;
    out.SurfaceTemperatureUnBending = f->SurfaceTemperatureUnBending;
    out.SurfaceTemperatureEndCage = f->SurfaceTemperatureEndCage;
    out.ErrorSurfaceTemperatureUnBending = f->ErrorSurfaceTemperatureUnBending;
    out.ErrorSurfaceTemperatureEndCage = f->ErrorSurfaceTemperatureEndCage;
    out.SegmentSurfaceTemperature_SR = f->SegmentSurfaceTemperature_SR;
    out.SegmentSurfaceTemperature_LR = f->SegmentSurfaceTemperature_LR;
    out.SegmentSurfaceTemperature_Side = f->SegmentSurfaceTemperature_Side;
    out.SegmentShell_SR = f->SegmentShell_SR, out.SegmentShell_LR = f->SegmentShell_LR;
    out.SegmentShell_Side = f->SegmentShell_Side;
    out.Tekuta = f->Tekuta, out.Tekutalik = f->Tekutalik, out.Tprumerna = f->Tprumerna;
    out.STprumerna = f->STprumerna, out.Esuma = f->Esuma, out.QSegment = f->QSegment;
    out.CoolingSurfaceTemperature_SR = f->CoolingSurfaceTemperature_SR;
    out.CoolingSurfaceTemperature_LR = f->CoolingSurfaceTemperature_LR;
    out.CoolingSurfaceTemperature_Side = f->CoolingSurfaceTemperature_Side;
    out.CoolingShell_SR = f->CoolingShell_SR, out.CoolingShell_LR = f->CoolingShell_LR;
    out.CoolingShell_Side = f->CoolingShell_Side;
    out.TemperatureEnd = f->TemperatureEnd, out.TemperatureFall = f->TemperatureFall;
    out.TemperatureGrad = f->TemperatureGrad, out.TemperatureProfile = f->TemperatureProfile;
    out.HeatLost = f->HeatLost, out.G_Flow = f->G_Flow;
    out.G_CastingSpeed = f->G_CastingSpeed;
    // Every slot up to MaxPyrometers is filled, whatever NumberPyrometers says.
    for (int ix = 0; ix < MaxPyrometers; ++ix) {
      const auto s = static_cast<std::size_t>(ix);
      out.PyrometerMeasured[s] = f->GetMeasurePyrometerTemperature(ix);
      out.PyrometerCalculated[s] = f->GetCalculatePyrometerTemperature(ix);
      out.PyrometerError[s] = f->GetErrorPyrometerTemperature(ix);
    }
  }

  // Positions along the strand of the borders the analysis uses.
  out.HaveZPositions = f && caster && model.VoMould && slab;
  // Needs all four objects: the level from the mould, dz from the slab, border nodes from the
  // field and pyrometer positions from the caster.
  if (out.HaveZPositions) {
    const double level = model.VoMould->GetLevel();
    const double dz = slab->dz;
    for (std::size_t i = 0; i < ResultTable; ++i) {
      // Border nodes become lengths as level + node * dz; with level 100 and dz 50, node 30 gives
      // 100 + 30 * 50 = 1600.
      out.ZPositions[i] = level + f->Hranice[i] * dz;
      out.ZPositions[20 + i] = level + f->HraniceC_SR[i].Node * dz;
      out.ZPositions[40 + i] = level + f->HraniceC_LR[i].Node * dz;
      out.ZPositions[60 + i] = level + f->HraniceC_Side[i].Node * dz;
    }
    // Pyrometer positions are taken from the caster as they are, not converted from nodes.
    for (int i = 0; i < MaxPyrometers; ++i) out.ZPositions[80 + static_cast<std::size_t>(i)] = caster->GetPozitionPyrometers(i);
  }

  TSecondaryCooling* sc = model.VoSecondaryCooling.get();
  out.HaveSecondaryCooling = sc != nullptr;
  // Clamped to ResultTable so the Loop array bounds hold; without secondary cooling Loops is 0.
  out.Loops = sc ? std::clamp(sc->NCircle(), 0, ResultTable) : 0;
  out.CoolingErrorStatus = sc ? sc->ErrorStatus : 0;
  for (int l = 0; l < ResultTable; ++l) {
    TLoopResult& r = out.Loop[static_cast<std::size_t>(l)];
    // Because Loops is 0 without secondary cooling, sc is never dereferenced when it is null;
    // loops past Loops and missing zones get a default record, so a reused `out` keeps nothing of
    // an earlier, larger snapshot.
    const TCoolingZone* z = l < out.Loops ? sc->GetZone(l) : nullptr;
    if (!z) {
      r = TLoopResult{};
      continue;
    }
    const auto L = static_cast<std::size_t>(l);
    // The order must match the index list of TLoopResult::Info; the four analysis values are 0
    // without a field, and entries 7 to 9 are always 0.
    r.Info = {f ? f->TemperatureFall[L] : 0,
              f ? f->TemperatureGrad[L] : 0,
              f ? f->TemperatureProfile[L] : 0,
              f ? f->HeatLost[L] : 0,
              z->GetFlow(),
              z->FlowPerNozzle1,
              z->FlowPerNozzle2,
              0,
              0,
              0,
              z->GetPressureWater(),
              z->Coef_PF_Exper,
              z->Coef_PF,
              z->Coef_PF_Zone,
              z->ErrorPressure,
              z->PressurePerCharakteristic,
              z->pressurePerDemand,
              z->SetPointFlow,
              z->SetPointFlowDSM,
              z->Flowperkg,
              z->SetPointFlowperkg,
              z->SetPointFlowDSMperkg};
    r.ErrorStatus = z->ErrorStatus;
  }

  const THeat* heat = model.VoHeat.get();
  out.HaveHeat = heat != nullptr;
  // Without a heat these members keep what `out` held before; HaveHeat false marks them as not to
  // be used.
  if (heat) {
    out.Heat = heat->NuHeat;
    out.Sequence = heat->Sequence();
    out.CastTemperature = heat->TCast;
    out.CastSpeed = heat->CastSpeed;
    out.CastLength = heat->CastLength;
    out.CastTime = heat->CastTime;
  }
}

void TRunStatistics::Reset() {
  // StartField goes back to 0, which is StartUniform.
  for (auto* a : {&Steps, &ModelTime, &KernelSteps, &KernelCpu, &Outputs, &OutputCpu, &Passes, &PassCpu,
                  &PassLockTime, &PassLockMax, &Dumps, &StepThreads, &StartField, &LoopStart})
    a->store(0, std::memory_order_relaxed);
}

void TResultsBoard::Publish(const TResults& r, std::uint64_t publisher) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = r;
  // The board numbers the publication itself, overriding whatever Publication `r` carried.
  current_.Publication = ++publications_;
  // Publisher 0 and any retired number update the snapshot without making the board live; with
  // retiredUpTo_ 3, publisher 3 stays out and publisher 4 makes it live.
  if (publisher > retiredUpTo_ && publisher != 0) {
    live_ = true;
    livePublisher_ = publisher;
  }
}

void TResultsBoard::Retire(std::uint64_t publisher) {
  std::lock_guard<std::mutex> lock(mutex_);
  // max keeps a late Retire of an older publisher from reopening numbers already retired.
  retiredUpTo_ = std::max(retiredUpTo_, publisher);
  // Live ends only when the live publisher is among the retired; retiring 2 while 3 is live leaves
  // the board live.
  if (livePublisher_ <= retiredUpTo_) live_ = false;
}

std::uint64_t TResultsBoard::NewPublisher() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbering starts at 1, so no publisher gets 0.
  return ++publishers_;
}

bool TResultsBoard::Live() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

void TResultsBoard::SetPassModel(std::weak_ptr<TModelCopy> model) {
  std::lock_guard<std::mutex> lock(mutex_);
  passModel_ = std::move(model);
}

std::shared_ptr<TModelCopy> TResultsBoard::PassModel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Null once the calculation has released its copy.
  return passModel_.lock();
}

namespace {

// Made when the library is loaded, before the library's runtime (made at the
// first call), so destroyed after the runtime's teardown, which ends a
// calculation that still takes its private model off the board.
TResultsBoard gResultsBoard;

}  // namespace

TResultsBoard& ResultsBoard() { return gResultsBoard; }

bool ReadPassModel(const std::function<void(const TInitData& model)>& read) {
  // The shared pointer keeps the copy alive for the whole read, even if the calculation lets go of
  // it meanwhile.
  std::shared_ptr<TModelCopy> copy = ResultsBoard().PassModel();
  if (!copy) return false;
  // Blocks while a pass holds the copy's mutex, so `read` sees a state between two passes.
  std::lock_guard<std::mutex> lock(copy->Mutex());
  read(copy->Model());
  return true;
}

namespace {

std::unique_lock<std::recursive_mutex> WaitForModel() {
  // Waits without a limit, so the lock it returns always owns the mutex.
  return std::unique_lock<std::recursive_mutex>(Library().ModelMutex);
}

}  // namespace

std::unique_ptr<TModelCopy> CopyModel(TInitData& real) { return CopyModel(real, WaitForModel); }

std::unique_ptr<TModelCopy> CopyModel(TInitData& real, const TModelLocker& lockModel) {
  auto copy = std::make_unique<TModelCopy>();
  std::unique_lock<std::recursive_mutex> lock = lockModel();
  // A locker that gave up yields null, and the objects just built are destroyed.
  if (!lock.owns_lock()) return nullptr;
  copy->CopyAll(real);
  return copy;
}

bool ReadModel(TInitData& real, const std::function<void(const TInitData& model)>& read,
               const TModelLocker& lockModel) {
  for (;;) {
    // The pass copy comes first; the model mutex is taken only when no pass model exists.
    if (ReadPassModel(read)) return true;
    std::unique_lock<std::recursive_mutex> lock = lockModel ? lockModel() : WaitForModel();
    if (!lock.owns_lock()) return false;
    // Without a pass model no auxiliary pass runs (a calculation registers
    // its private model while it is prepared, under this mutex, and takes it
    // away after its threads have ended): the model objects hold still.
    // A calculation prepared in between is read through its pass instead.
    if (ResultsBoard().PassModel()) continue;
    read(real);
    return true;
  }
}

}  // namespace sm
