// Where the HTTP data server's data comes from: the library's model objects,
// the results the auxiliary pass publishes and the pass's private model.
//
// Everything the server sends is taken here, and only here, from the model.
// The rule for each product: hold the model lock for as short a time as a
// copy of plain values takes, or not at all; build workbooks and pictures
// from those copies afterwards, without any lock. A host call therefore
// never waits for a build, only (at most) for one copy.
//  - the configuration workbook: a private copy of the model (CopyModel),
//    written out with no lock held;
//  - the panel: the field and results of one pass, read from the pass's
//    private model between two passes (ReadPassModel), or from the model
//    objects under the lock when no calculation runs;
//  - the status: the published results (no model lock at all while a
//    calculation publishes them), and the few description values (segment
//    names and positions, steel) copied under the lock.
//
// The lock is taken by polling it (every millisecond) rather than by waiting
// on it, so that a server that stops (Cancel) is never stuck behind a thread
// that holds the lock while it stops the server (SmDone, a repeated SmInit).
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
#include "field/UoFieldWorkbook.h"
#include "field/UoTempField.h"
#include "monitor/UfTemp02F1.h"
#include "monitor/UoServerData.h"
#include "platform/Workbook.h"
#include "solver/ModelCopy.h"
#include "solver/ModelResults.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

// The description values of the status: steel, unbending point and end of
// the cage, segment names and positions (model lock held).
void StatusDescription(TInitData& model, TServerStatus& s) {
  if (ToSteel* steel = model.VoSteel.get()) {
    s.SteelId = steel->FID_Steel;
    s.Grade = steel->FGrade;
    s.Liquidus = steel->GetTlikvidus();
    s.Solidus = steel->GetTSolidus();
  }
  TCaster* caster = model.VoCaster.get();
  if (!caster) return;
  s.UnBendingPosition = caster->GetEndRadius();
  s.EndCagePosition = caster->GetEndCage();
  const TSegments* segments = caster->VSegments.get();
  const int n = segments ? std::min(segments->NSegments(), MaxSegments) : 0;
  for (int i = 0; i < n; ++i) {
    TServerStatus::Segment seg;
    seg.Name = segments->GetNameSegment(i);
    seg.Start = segments->GetStartSegment(i);
    seg.End = segments->GetEndSegment(i);
    s.Segments.push_back(std::move(seg));
  }
}

// The results of the status, from one snapshot of them.
void StatusResults(const TResults& r, TServerStatus& s) {
  s.CalculationRunning = Library().ThreadStarted.load() != 0;
  if (r.HaveHeat) {
    s.Heat = r.Heat;
    s.Sequence = r.Sequence;
    s.CastSpeed = r.CastSpeed;
    s.CastTemperature = r.CastTemperature;
  }
  if (r.HaveField) {
    s.Analyses = r.Analyses;
    s.MetallurgicalLength = r.MetallurgicalLengthMax;
    s.LiquidLength = r.LiquidPoolLengthMax;
    s.MetallurgicalLengthCenter = r.MetallurgicalLengthCenter;
    s.LiquidLengthCenter = r.LiquidPoolLengthCenter;
    s.LiquidAtMachineEnd = r.LiquidAtMachineEnd;
    s.UnBendingTemperature = r.SurfaceTemperatureUnBending;
    s.UnBendingDeviation = r.ErrorSurfaceTemperatureUnBending;
    s.EndCageTemperature = r.SurfaceTemperatureEndCage;
    s.EndCageDeviation = r.ErrorSurfaceTemperatureEndCage;
  }
  for (std::size_t i = 0; i < s.Segments.size(); ++i) {
    TServerStatus::Segment& seg = s.Segments[i];
    // Border i + 1 ends segment slot i; the tables have no border beyond the
    // last slot.
    if (r.HaveField && i + 1 < static_cast<std::size_t>(ResultTable)) {
      const std::size_t u = i + 1;
      seg.SurfaceSR = r.SegmentSurfaceTemperature_SR[u];
      seg.SurfaceLR = r.SegmentSurfaceTemperature_LR[u];
      seg.SurfaceSide = r.SegmentSurfaceTemperature_Side[u];
      seg.ShellSR = r.SegmentShell_SR[u];
      seg.ShellLR = r.SegmentShell_LR[u];
      seg.ShellSide = r.SegmentShell_Side[u];
    } else {
      seg.SurfaceSR = seg.SurfaceLR = seg.SurfaceSide = std::nan("");
      seg.ShellSR = seg.ShellLR = seg.ShellSide = std::nan("");
    }
  }
  if (!r.HaveSecondaryCooling) return;
  for (int n = 0; n < std::min(r.Loops, MaxCoolingZones); ++n) {
    const TLoopResult& l = r.Loop[static_cast<std::size_t>(n)];
    TServerStatus::Loop loop;
    loop.Number = n + 1;
    loop.SurfaceTemperature = r.HaveField ? r.TemperatureEnd[static_cast<std::size_t>(n)] : 0;
    loop.Flow = l.Info[4];
    loop.SetPointFlow = l.Info[17];
    loop.RecommendedFlow = l.Info[18];
    loop.WaterPressure = l.Info[10];
    loop.ErrorStatus = l.ErrorStatus;
    s.Loops.push_back(loop);
  }
}

class TModelServerData final : public TServerData {
 public:
  explicit TModelServerData(TInitData& model) : model_(model) {}

  // The counter is an atomic of the global object.
  int Counter() override { return model_.GlobalCounterModel.load(); }

  // A private copy of the model, the lock held only while its values are
  // copied; the workbook is built from it with no lock held.
  std::optional<std::string> CasterWorkbook() override {
    std::unique_ptr<TModelCopy> copy = CopyModel(model_, [this] { return LockModel(); });
    if (!copy) return std::nullopt;
    TInitData& m = copy->Model();
    if (!m.VoCaster || !m.VoSlab || !m.VoRollers || !m.VoNozzleLayout || !m.VoMould || !m.VoMould->VoPowder ||
        !m.VoNozzles || !m.VoSecondaryCooling || !m.VoHeat)
      return std::nullopt;
    TInputData writer(&m);
    return writer.BuildWorkbook().SaveToMemory();
  }

  // The field, its analysis and the configuration of one pass together;
  // not available (status 503) before the model has a field.
  std::optional<std::string> FieldWorkbook() override {
    return FieldWorkbookBytes(model_, [this] { return LockModel(); });
  }

  // The two sections of the field and the values around them, from one pass
  // of the running calculation (or the model objects when none runs); the
  // picture is painted after.
  std::optional<std::string> PanelPng(int gside, bool footer) override {
    TPanelInputs in;
    const bool read =
        ReadModel(model_, [&](const TInitData& model) { in = PanelInputsFrom(model, gside); }, [this] { return LockModel(); });
    if (!read) return std::nullopt;
    TFTemp02 panel;
    panel.FExtComment = footer;
    panel.SetGside(gside);
    panel.NewData(in);
    return EncodePanel(panel, TPictureType::Png, TFTemp02::ClientWidth, TFTemp02::ClientHeight);
  }

  // The results from the published snapshot while a calculation publishes
  // one (no model lock for them), else gathered from the model objects; the
  // description values under the lock, for as long as copying them takes.
  std::optional<TServerStatus> Status() override {
    TServerStatus s;
    bool live = false;
    {
      auto lock = LockModel();
      if (!lock.owns_lock()) return std::nullopt;
      StatusDescription(model_, s);
      live = ResultsBoard().Live();
      if (!live) CollectResults(model_, results_);
    }
    if (live) ResultsBoard().Read([&](const TResults& r) { results_ = r; });
    s.Counter = model_.GlobalCounterModel.load();
    StatusResults(results_, s);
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
  TResults results_;  // the server's data thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<TServerData> MakeModelServerData(TInitData& model) { return std::make_unique<TModelServerData>(model); }

}  // namespace sm
