// Where the HTTP data server's data comes from: the library's model objects.
//
// Everything the server sends is taken here, and only here, from the model.
// The rule for each product: read the model objects under the model lock for
// as short a time as the reading takes, copying plain values out; build
// workbooks and pictures from those copies afterwards, without the lock. A
// host call therefore never waits for a build, only (at most) for one copy.
//
// The lock is taken by polling it (every millisecond) rather than by waiting
// on it, so that a server that stops (Cancel) is never stuck behind a thread
// that holds the lock while it stops the server (SmDone, a repeated SmInit).
//
// Once the auxiliary pass publishes a results snapshot and offers consistent
// private copies of the model, and once the field workbook exists, each
// function below becomes what its comment says under "To become"; nothing
// else in the server changes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "boundary/UoMould.h"
#include "config/UoInputData.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "field/UoTempField.h"
#include "monitor/UfTemp02F1.h"
#include "monitor/UoServerData.h"
#include "platform/Workbook.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

// Gathers the status values from a model (lock held, or a private copy).
void CollectStatus(TInitData& model, TServerStatus& s) {
  s.Counter = model.GlobalCounterModel.load();
  s.CalculationRunning = Library().ThreadStarted.load() != 0;
  if (THeat* heat = model.VoHeat.get()) {
    s.Heat = heat->NuHeat;
    s.Sequence = heat->Sequence();
    s.CastSpeed = heat->CastSpeed;
    s.CastTemperature = heat->TCast;
  }
  if (ToSteel* steel = model.VoSteel.get()) {
    s.SteelId = steel->FID_Steel;
    s.Grade = steel->FGrade;
    s.Liquidus = steel->GetTlikvidus();
    s.Solidus = steel->GetTSolidus();
  }
  TCaster* caster = model.VoCaster.get();
  if (caster) {
    s.UnBendingPosition = caster->GetEndRadius();
    s.EndCagePosition = caster->GetEndCage();
  }
  const TTemperatureFile* f = model.VoTemperature.get();
  if (f) {
    s.Analyses = f->cislovypoctu;
    s.MetallurgicalLength = f->MetallurgicalLengthMax;
    s.LiquidLength = f->LiquidPoolLengthMax;
    s.MetallurgicalLengthCenter = f->MetallurgicalLengthCenter;
    s.LiquidLengthCenter = f->LiquidPoolLengthCenter;
    s.LiquidAtMachineEnd = f->LiquidAtMachineEnd;
    s.UnBendingTemperature = f->SurfaceTemperatureUnBending;
    s.UnBendingDeviation = f->ErrorSurfaceTemperatureUnBending;
    s.EndCageTemperature = f->SurfaceTemperatureEndCage;
    s.EndCageDeviation = f->ErrorSurfaceTemperatureEndCage;
    const TSegments* segments = caster ? caster->VSegments.get() : nullptr;
    const int n = segments ? std::min(segments->NSegments(), MaxSegments) : 0;
    for (int i = 0; i < n; ++i) {
      TServerStatus::Segment seg;
      seg.Name = segments->GetNameSegment(i);
      seg.Start = segments->GetStartSegment(i);
      seg.End = segments->GetEndSegment(i);
      // Border i + 1 ends segment slot i; the tables have no border beyond
      // the last slot.
      if (i + 1 < MaxSegments) {
        const auto u = static_cast<std::size_t>(i + 1);
        seg.SurfaceSR = f->SegmentSurfaceTemperature_SR[u];
        seg.SurfaceLR = f->SegmentSurfaceTemperature_LR[u];
        seg.SurfaceSide = f->SegmentSurfaceTemperature_Side[u];
        seg.ShellSR = f->SegmentShell_SR[u];
        seg.ShellLR = f->SegmentShell_LR[u];
        seg.ShellSide = f->SegmentShell_Side[u];
      } else {
        seg.SurfaceSR = seg.SurfaceLR = seg.SurfaceSide = std::nan("");
        seg.ShellSR = seg.ShellLR = seg.ShellSide = std::nan("");
      }
      s.Segments.push_back(std::move(seg));
    }
  }
  if (TSecondaryCooling* cooling = model.VoSecondaryCooling.get()) {
    const int loops = std::min(cooling->NCircle(), MaxCoolingZones);
    for (int n = 0; n < loops; ++n) {
      const TCoolingZone* z = cooling->GetZone(n);
      if (!z) continue;
      TServerStatus::Loop loop;
      loop.Number = n + 1;
      loop.SurfaceTemperature = f ? f->TemperatureEnd[static_cast<std::size_t>(n)] : 0;
      loop.Flow = z->GetFlow();
      loop.RecommendedFlow = z->SetPointFlowDSM;
      loop.SetPointFlow = z->SetPointFlow;
      loop.WaterPressure = z->GetPressureWater();
      loop.ErrorStatus = z->ErrorStatus;
      s.Loops.push_back(loop);
    }
  }
}

class TModelServerData final : public TServerData {
 public:
  explicit TModelServerData(TInitData& model) : model_(model) {}

  // To become: unchanged (the counter is an atomic of the global object).
  int Counter() override { return model_.GlobalCounterModel.load(); }

  // Today: the workbook's cells are filled from the model objects under the
  // lock (a copy of their values); it is compressed and written out after.
  // To become: CopyModel(real) from the results board (a private copy of the
  // model, lock held only while its values are copied), then
  // TInputData(copy).SaveXLSX(1, &bytes) with no lock held.
  std::optional<std::string> CasterWorkbook() override {
    Workbook xls;
    {
      auto lock = LockModel();
      if (!lock.owns_lock()) return std::nullopt;
      if (!model_.VoCaster || !model_.VoSlab || !model_.VoRollers || !model_.VoNozzleLayout || !model_.VoMould ||
          !model_.VoMould->VoPowder || !model_.VoNozzles || !model_.VoSecondaryCooling || !model_.VoHeat)
        return std::nullopt;
      TInputData writer(&model_);
      xls = writer.BuildWorkbook();
    }
    return xls.SaveToMemory();
  }

  // Today: there is no field workbook yet, so "/DATA.XLSX" is answered as
  // not available (status 503).
  // To become: ReadPassModel(...) to take the field, its analysis and the
  // configuration of one pass together, with the field workbook writer
  // (TTemperatureFile::SaveXLSX(1, &bytes)) on that model; when no
  // calculation runs, on CopyModel(real) plus the field under the lock.
  std::optional<std::string> FieldWorkbook() override { return std::nullopt; }

  // Today: the two sections of the field and the values around them are
  // copied under the lock (PanelInputsFrom); the picture is painted after.
  // To become: PanelInputsFrom on the model given by ReadPassModel (field
  // and results of one pass), or on the real objects under the lock when no
  // calculation runs.
  std::optional<std::string> PanelPng(int gside, bool footer) override {
    TPanelInputs in;
    {
      auto lock = LockModel();
      if (!lock.owns_lock()) return std::nullopt;
      in = PanelInputsFrom(model_, gside);
    }
    TFTemp02 panel;
    panel.FExtComment = footer;
    panel.SetGside(gside);
    panel.NewData(in);
    return EncodePanel(panel, TPictureType::Png, TFTemp02::ClientWidth, TFTemp02::ClientHeight);
  }

  // Today: the values of the result queries, read under the lock.
  // To become: ResultsBoard().Read(...) copying the published TResults (no
  // model lock at all) plus the few description values (names, positions)
  // from the copy the snapshot came from.
  std::optional<TServerStatus> Status() override {
    TServerStatus s;
    auto lock = LockModel();
    if (!lock.owns_lock()) return std::nullopt;
    CollectStatus(model_, s);
    return s;
  }

  void Cancel() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
    }
    wake_.notify_all();
  }

 private:
  // The model lock, or no lock when the server stops first.
  std::unique_lock<std::recursive_mutex> LockModel() {
    std::unique_lock<std::recursive_mutex> lock(Library().ModelMutex, std::defer_lock);
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (cancelled_) return lock;
      }
      if (lock.try_lock()) return lock;
      std::unique_lock<std::mutex> guard(mutex_);
      if (wake_.wait_for(guard, std::chrono::milliseconds(1), [this] { return cancelled_; })) return lock;
    }
  }

  TInitData& model_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<TServerData> MakeModelServerData(TInitData& model) { return std::make_unique<TModelServerData>(model); }

}  // namespace sm
