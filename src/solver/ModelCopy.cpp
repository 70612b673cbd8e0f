/*
 * Keeps a private TInitData in step with the real model and hands the pass's products back to it.
 * Sync compares the global description counter with the generation seen at the last copy, copies
 * the description only when they differ (or when forced), then always copies the process data.
 * Both halves go through CopyObject, which assigns into the copy's existing objects and creates or
 * drops one only when the real model gains or loses it; AdoptOwner runs after each half to point
 * nested objects at the copy. WriteBack goes the other way, and castTemperatureIn_, recorded by
 * SyncProcess, lets it tell a cast temperature the pass changed from one the host changed.
 */
#include "solver/ModelCopy.h"

#include <atomic>
#include <memory>
#include <type_traits>

#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "boundary/UoPowder.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

// Starts at 1 while a new copy's generation_ is 0, so the two never match before the first copy;
// described_ forces that first copy as well.
std::atomic<std::uint64_t> gDescription{1};

// The classes copied by assignment; a member that cannot be copied stops the
// build here rather than leaving a field behind.
static_assert(std::is_copy_assignable_v<TSlab> && std::is_copy_assignable_v<TCaster> &&
              std::is_copy_assignable_v<ToSteel> && std::is_copy_assignable_v<TMould> &&
              std::is_copy_assignable_v<TRollers> && std::is_copy_assignable_v<TNozzles> &&
              std::is_copy_assignable_v<TNozzleLayout> && std::is_copy_assignable_v<TSecondaryCooling> &&
              std::is_copy_assignable_v<THeat>);

// Makes `copy` hold the values of `real`'s object (creating it with the copy's
// owner when missing, dropping it when `real` has none).
template <class T>
void CopyObject(Owned<T>& copy, const Owned<T>& real, TInitData* owner) {
  // The copy drops its own object too, so a pass never works on an object the host no longer has.
  if (!real) {
    copy.Release();
    return;
  }
  // Created only once, with the copy as owner; every later sync assigns into the object already
  // there.
  if (!copy) copy.Adopt(std::make_unique<T>(owner));
  *copy = *real;
}

// What the process-data setters write into the mould (SmSMold,
// SmSMoldCooling, SmSPowder in interface/ExportsProcess.cpp). The rest of the
// mould is description, or what the pass computes from it (the heat flow and
// its distribution), which stays with the copy from pass to pass.
void CopyMouldProcess(TMould& to, const TMould& from) {
  to.Frequency = from.Frequency, to.Amplitude = from.Amplitude, to.NegativeStrip = from.NegativeStrip;
  to.Thickness = from.Thickness, to.ActualWidth = from.ActualWidth, to.WidthChangeMode = from.WidthChangeMode;
  to.OldWidth = from.OldWidth, to.NewWidth = from.NewWidth;
  to.TwInput = from.TwInput, to.PressureWaterInput = from.PressureWaterInput;
  to.TwInputSR = from.TwInputSR, to.TwOutputSR = from.TwOutputSR, to.FlowSR = from.FlowSR;
  to.TwInputLR = from.TwInputLR, to.TwOutputLR = from.TwOutputLR, to.FlowLR = from.FlowLR;
  to.TwInputLEFT = from.TwInputLEFT, to.TwOutputLEFT = from.TwOutputLEFT, to.FlowLEFT = from.FlowLEFT;
  to.TwInputRIGHT = from.TwInputRIGHT, to.TwOutputRIGHT = from.TwOutputRIGHT, to.FlowRIGHT = from.FlowRIGHT;
  to.IDpowder = from.IDpowder;
  // Copied only when both moulds have a powder object; a missing one on either side leaves the
  // copy's rate as it was.
  if (to.VoPowder && from.VoPowder) to.VoPowder->RatePowder = from.VoPowder->RatePowder;
}

}  // namespace

std::uint64_t DescriptionGeneration() { return gDescription.load(std::memory_order_acquire); }
// Each export moves the counter by one, but Sync copies the description once however many moves
// happened between two passes.
void DescriptionChanged() { gDescription.fetch_add(1, std::memory_order_acq_rel); }

TModelCopy::TModelCopy() {
  const int result = Library().LastResult.load();
  // Every object is made here with the copy as owner, so the syncs find them present and assign
  // into them; the boundary conditions and the field never pass through CopyObject, so these
  // objects stay the copy's own for its whole life.
  model_.VoSlab.Adopt(std::make_unique<TSlab>(&model_));
  model_.VoCaster.Adopt(std::make_unique<TCaster>(&model_));
  model_.VoSteel.Adopt(std::make_unique<ToSteel>(&model_));
  model_.VoMould.Adopt(std::make_unique<TMould>(&model_));
  model_.VoRollers.Adopt(std::make_unique<TRollers>(&model_));
  model_.VoNozzles.Adopt(std::make_unique<TNozzles>(&model_));
  model_.VoNozzleLayout.Adopt(std::make_unique<TNozzleLayout>(&model_));
  model_.VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(&model_));
  model_.VoHeat.Adopt(std::make_unique<THeat>(&model_));
  model_.VoBoundaryCondition.Adopt(std::make_unique<TBoundaryCondition>(&model_));
  model_.VoTemperature.Adopt(std::make_unique<TTemperatureFile>(&model_));
  Library().LastResult = result;
}

TModelCopy::~TModelCopy() = default;

void TModelCopy::Sync(TInitData& real, bool force) {
  const std::uint64_t g = DescriptionGeneration();
  // Example: generation_ is 5 and two description exports moved the counter to 7; the description
  // is copied once and generation_ becomes 7, and while the counter stays at 7 later passes run
  // only SyncProcess.
  if (force || !described_ || g != generation_) {
    SyncDescription(real);
    generation_ = g;
    described_ = true;
  }
  SyncProcess(real);
}

void TModelCopy::SyncDescription(TInitData& real) {
  TInitData& m = model_;
  m.Tminimal = real.Tminimal;
  m.Tmaximal = real.Tmaximal;
  m.TCPportServer = real.TCPportServer;
  m.TCPportClient = real.TCPportClient;
  m.TCP_IPServer = real.TCP_IPServer;
  m.TCP_IPClient = real.TCP_IPClient;
  m.FileNameCaster = real.FileNameCaster;
  m.TimeOutput = real.TimeOutput;
  m.TimeStep = real.TimeStep;
  m.GlobalStrand = real.GlobalStrand;
  m.GlobalThickness = real.GlobalThickness;
  m.GlobalWidth = real.GlobalWidth;
  CopyObject(m.VoSlab, real.VoSlab, &m);
  CopyObject(m.VoCaster, real.VoCaster, &m);
  CopyObject(m.VoSteel, real.VoSteel, &m);
  CopyObject(m.VoNozzles, real.VoNozzles, &m);
  CopyObject(m.VoNozzleLayout, real.VoNozzleLayout, &m);
  CopyObject(m.VoMould, real.VoMould, &m);
  // Only the field's layout is copied here; the values the host sets follow in SyncProcess at
  // every pass.
  if (real.VoTemperature && m.VoTemperature) m.VoTemperature->CopyLayoutFrom(*real.VoTemperature);
  // Runs after the assignments because they may have brought in nested objects of the caster or
  // nozzles.
  AdoptOwner();
}

void TModelCopy::SyncProcess(TInitData& real) {
  TInitData& m = model_;
  m.VKontiModel = real.VKontiModel;
  CopyObject(m.VoHeat, real.VoHeat, &m);
  // The mould's description comes from SyncDescription, so at every pass only the setter values
  // are refreshed and the heat flow the pass computed stays.
  if (m.VoMould && real.VoMould) CopyMouldProcess(*m.VoMould, *real.VoMould);
  CopyObject(m.VoSecondaryCooling, real.VoSecondaryCooling, &m);
  CopyObject(m.VoRollers, real.VoRollers, &m);
  if (real.VoTemperature && m.VoTemperature) m.VoTemperature->CopyHostValuesFrom(*real.VoTemperature);
  // Remembered as copied in, so WriteBack can tell whether the pass or the host changed TCast
  // since; 0 when there is no heat.
  castTemperatureIn_ = m.VoHeat ? m.VoHeat->TCast : 0;
  AdoptOwner();
}

void TModelCopy::AdoptOwner() {
  // Objects the copies created below the top level know no owner yet.
  TInitData* m = &model_;
  if (m->VoCaster) m->VoCaster->SetOwner(m);
  if (m->VoMould && m->VoMould->VoPowder) m->VoMould->VoPowder->Owner = m;
  if (TSecondaryCooling* sc = m->VoSecondaryCooling) {
    for (int i = 0; i < sc->LenOfCircle(); ++i)
      if (TCoolingZone* zone = sc->GetZone(i)) zone->Owner = m;
    for (TRTPID& pid : sc->FBPID) pid.Owner = m;
  }
  if (TNozzles* nozzles = m->VoNozzles)
    for (int n = 0; n < nozzles->NuNozzle(); ++n)
      if (TNozzle* nozzle = nozzles->GetNozzle(n)) nozzle->Owner = m;
}

void TModelCopy::WriteBack(TInitData& real) {
  TInitData& m = model_;
  // Only results flow back; the description and process data in real stay as the host set them.
  if (real.VoTemperature && m.VoTemperature) real.VoTemperature->CopyResultsFrom(*m.VoTemperature);
  if (real.VoSecondaryCooling && m.VoSecondaryCooling)
    real.VoSecondaryCooling->TakeRecommendations(*m.VoSecondaryCooling);
  // Example: TCast copied in as 1530, the pass raised its copy to 1545; if the host's value is
  // still 1530 it becomes 1545, but if the host set 1540 meanwhile, 1540 stays.
  if (real.VoHeat && m.VoHeat) {
    THeat& to = *real.VoHeat;
    const THeat& from = *m.VoHeat;
    to.ActualTime = from.ActualTime;
    to.StartTime = from.StartTime;
    to.CastTime = from.CastTime;
    to.CastLength = from.CastLength;
    to.DBLength = from.DBLength;
    to.TailoutLength = from.TailoutLength;
    // A cast temperature the pass raised to the liquidus, unless the host
    // has set a new one since.
    if (from.TCast != castTemperatureIn_ && to.TCast == castTemperatureIn_) to.TCast = from.TCast;
  }
}

void TModelCopy::CopyAll(TInitData& real) {
  Sync(real, true);
  // Unlike WriteBack, the field's analysis results travel from real into the copy, so the copy
  // holds the results of the last analysis.
  if (real.VoTemperature && model_.VoTemperature) model_.VoTemperature->CopyResultsFrom(*real.VoTemperature);
}

}  // namespace sm
