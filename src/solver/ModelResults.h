// The results the host and the HTTP server read, published as one snapshot.
//
// Who writes what, and who waits for whom:
//  - The auxiliary pass works on its private copy of the model (ModelCopy.h)
//    outside the model mutex. At the end of a pass it takes the model mutex
//    for a few microseconds, hands its products to the model objects
//    (TModelCopy::WriteBack), gathers the results from them (CollectResults)
//    and publishes them here (TResultsBoard::Publish): one TResults, swapped
//    in whole under the board's own small lock. A reader never sees half a
//    pass.
//  - Result queries read the last published snapshot without the model mutex
//    while a calculation publishes (Live). Otherwise (no calculation, not yet
//    a pass, calculation ended) nothing can hold the model mutex for long, and
//    they gather the results from the model objects under it.
//  - Process-data setters write the model objects under the model mutex,
//    which a pass holds only for its copy-in and its publication.
//  - Description exports may wait for a pass (ReadPassModel).
//
// Adding a result: add the member to TResults (plain values and fixed arrays
// only, so that a publication allocates nothing), fill it in CollectResults
// from the model objects, and, when the pass produces it on its private copy,
// hand it to the model objects in TModelCopy::WriteBack. Readers take it with
// ResultsBoard().Read or ReadResults (interface/ExportsResults.cpp).
//
// The temperature field itself is not part of the snapshot: the host reads
// the field object's arrays by address (Temperature3D, the five cuts,
// TemperatureBLOB), which the pass refreshes in place after each analysis,
// every double stored whole. Their allocation is guarded by FieldLock():
// whoever writes or reads their values without the model mutex holds it
// shared; whoever allocates them anew (VytvorPole, a field file read) holds it
// exclusively, with the model mutex already held.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "core/UoInit.h"
#include "core/UoTypes.h"

namespace sm {

class TModelCopy;
class TTemperatureFile;

inline constexpr int ResultTable = 20;  // segment, zone-border and loop tables
inline constexpr int LoopInfoValues = 22;
inline constexpr int ZPositionValues = 85;
inline constexpr int ResultChannels = 1007;  // the trend channels (monitor/UoVirValue.h)

// One cooling loop as the host reads it.
struct TLoopResult {
  // The SmGetCoolingLoopInfo record: [0..3] fall, gradient, profile and heat
  // lost of the loop by the analysis, [4] flow, [5] [6] flow per nozzle,
  // [7..9] 0, [10] water pressure, [11] Coef_PF_Exper, [12] Coef_PF,
  // [13] Coef_PF_Zone, [14] ErrorPressure, [15] PressurePerCharakteristic,
  // [16] pressurePerDemand, [17] SetPointFlow, [18] SetPointFlowDSM,
  // [19] Flowperkg, [20] SetPointFlowperkg, [21] SetPointFlowDSMperkg.
  std::array<double, LoopInfoValues> Info{};
  int ErrorStatus = 0;  // nozzle check of the loop
};

struct TResults {
  using Table = std::array<double, ResultTable>;

  // ---- where it comes from
  std::uint64_t Publication = 0;  // number of the publication, from 1
  std::uint64_t Pass = 0;         // auxiliary passes of the calculation that published it; 0: gathered without a pass
  int Counter = 0;                // calculation steps (SmCounter) at the time

  // ---- the slab mesh (SmGetDimension)
  bool HaveSlab = false;
  int nw = 0, nh = 0, nz = 0;
  double dw = 0, dh = 0, dz = 0;            // mm
  double Width = 0, Height = 0, Length = 0;  // mm

  // ---- the temperature field and its analysis
  bool HaveField = false;
  int FieldNw = 0, FieldNh = 0, FieldNz = 0;  // iek, jek, kk of the field object
  double Tmin = 0, Tmax = 0;                  // °C
  double MetallurgicalLengthMax = 0, LiquidPoolLengthMax = 0;        // mm
  double MetallurgicalLengthCenter = 0, LiquidPoolLengthCenter = 0;  // mm
  // Solidification constant and longest solidification time (cas tuhnuti), s.
  double SolidificationConst = 0, CasTuhnutiMax = 0;
  int LiquidAtMachineEnd = -1;  // 1 liquid core at the machine end, 0 solid inside, -1 not analysed
  double SurfaceTemperatureUnBending = 0, SurfaceTemperatureEndCage = 0;            // °C
  double ErrorSurfaceTemperatureUnBending = 0, ErrorSurfaceTemperatureEndCage = 0;  // K
  // Per segment border.
  Table SegmentSurfaceTemperature_SR{}, SegmentSurfaceTemperature_LR{}, SegmentSurfaceTemperature_Side{};
  Table SegmentShell_SR{}, SegmentShell_LR{}, SegmentShell_Side{};
  // Per segment border: liquid share (%) above solidus (Tekuta) and liquidus (Tekutalik), mean
  // temperature (Tprumerna) and its mean deviation (STprumerna), heat content (Esuma), heat removed (QSegment).
  Table Tekuta{}, Tekutalik{}, Tprumerna{}, STprumerna{}, Esuma{}, QSegment{};
  // Per cooling-zone border of each face.
  Table CoolingSurfaceTemperature_SR{}, CoolingSurfaceTemperature_LR{}, CoolingSurfaceTemperature_Side{};
  Table CoolingShell_SR{}, CoolingShell_LR{}, CoolingShell_Side{};
  // Per cooling loop, by the analysis.
  Table TemperatureEnd{}, TemperatureFall{}, TemperatureGrad{}, TemperatureProfile{}, HeatLost{}, G_Flow{};
  double G_CastingSpeed = 0;
  // Positions along the strand, mm from the mould top (SmGetZdimensionDSMdata):
  // [0..19] segment borders, [20..79] cooling-zone borders of SR, LR and Side,
  // [80..84] pyrometers. Valid with HaveZPositions.
  bool HaveZPositions = false;
  std::array<double, ZPositionValues> ZPositions{};

  // ---- pyrometers
  bool HaveCaster = false;
  int NumberPyrometers = 0;  // at most MaxPyrometers
  std::array<double, MaxPyrometers> PyrometerMeasured{}, PyrometerCalculated{}, PyrometerError{};

  // ---- cooling loops
  bool HaveSecondaryCooling = false;
  int Loops = 0;               // loops of the secondary cooling, at most ResultTable
  int CoolingErrorStatus = 0;  // overall status of the secondary cooling
  std::array<TLoopResult, ResultTable> Loop{};

  // ---- heat and strand
  bool HaveHeat = false;
  int Heat = 0;
  double CastTemperature = 0;  // °C
  double CastSpeed = 0;        // m/min
  double CastLength = 0;       // mm
  double CastTime = 0;         // s

  // ---- analysis state and trend channels
  int Analyses = 0;            // analyses of the field (cislovypoctu)
  int Sequence = 0;            // the heat's sequence
  // Values of the trend channels as the pass computed them (SmGetVirtualValues),
  // the first Channels of them valid. Filled by the auxiliary pass at its
  // publication (TModelPeers::Publish), not by CollectResults: the channels
  // live with the pass.
  int Channels = 0;
  std::array<double, ResultChannels> Channel{};
};

// Gathers the results from a model (the real objects, the caller holding the
// model mutex, or a private copy). Allocates nothing.
void CollectResults(TInitData& model, TResults& out);

// Counters of the running calculation for diagnostics (SmGetRunStatistics).
// Written by the calculation and auxiliary threads, read without any lock.
struct TRunStatistics {
  std::atomic<double> Steps{0}, ModelTime{0}, KernelSteps{0}, KernelCpu{0};
  std::atomic<double> Outputs{0}, OutputCpu{0};
  std::atomic<double> Passes{0}, PassCpu{0}, PassLockTime{0}, PassLockMax{0};
  std::atomic<double> Dumps{0}, StepThreads{0};
  // What the calculation started from, as SmStartField in the public
  // header: the cast temperature everywhere, the steady state of the strand,
  // a stored field.
  static constexpr double StartUniform = 0, StartSteadyState = 1, StartStoredField = 2;
  std::atomic<double> StartField{StartUniform};
  std::atomic<double> LoopStart{0};  // steady-clock seconds when the loop started; 0: not started
  void Reset();
  static void Add(std::atomic<double>& a, double v) { a.fetch_add(v, std::memory_order_relaxed); }
};

class TResultsBoard {
 public:
  // Publishes `r` as the current results (copied in under the board's lock).
  // A publisher (a calculation) that has not retired makes the board live.
  void Publish(const TResults& r, std::uint64_t publisher);
  // The calculation `publisher` publishes no more: queries go back to the
  // model objects.
  void Retire(std::uint64_t publisher);
  // A number for a new publisher.
  std::uint64_t NewPublisher();
  // Results are being published: queries read them here.
  bool Live() const;
  // Runs read(results) under the board's lock: copy what is needed and
  // return; no library call inside.
  template <class F>
  auto Read(F&& read) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return read(static_cast<const TResults&>(current_));
  }

  // Guards the allocation of the field object's host arrays (see above).
  std::shared_mutex& FieldLock() { return fieldLock_; }
  // The field object whose arrays the running calculation refreshes, for
  // queries that read them without the model mutex; null without one. Set
  // and cleared with FieldLock held exclusively, read with it held.
  void SetHostField(TTemperatureFile* field) { hostField_ = field; }
  TTemperatureFile* HostField() const { return hostField_; }

  // The private model of the running calculation's auxiliary pass.
  void SetPassModel(std::weak_ptr<TModelCopy> model);
  std::shared_ptr<TModelCopy> PassModel() const;

  TRunStatistics& Statistics() { return statistics_; }

 private:
  mutable std::mutex mutex_;
  TResults current_;
  std::uint64_t publications_ = 0;
  std::uint64_t publishers_ = 0;
  std::uint64_t livePublisher_ = 0;
  std::uint64_t retiredUpTo_ = 0;
  bool live_ = false;
  std::weak_ptr<TModelCopy> passModel_;
  std::shared_mutex fieldLock_;
  TTemperatureFile* hostField_ = nullptr;
  TRunStatistics statistics_;
};

// The board of the library. Library-wide like the library state: queries
// must reach it without the model mutex, and it outlives every calculation.
TResultsBoard& ResultsBoard();

// Runs read(model) on the private model of the running calculation's
// auxiliary pass, between two passes: configuration, field (temperatures and
// enthalpies of the last field taken) and analysis results of one and the
// same pass. Waits while a pass works (tens of milliseconds at most); call it
// without holding the model mutex, and take no model mutex inside. Returns
// false (read not called) when no calculation runs; the model objects under
// the model mutex, or CopyModel, serve then.
bool ReadPassModel(const std::function<void(const TInitData& model)>& read);

// A private copy of the model objects (configuration, process data, results
// of the last analysis; not the field values) to be serialised or inspected
// without any lock. The objects are built first; the model mutex is held only
// while their values are copied.
std::unique_ptr<TModelCopy> CopyModel(TInitData& real);

// How a caller takes the model mutex: a lock that owns it, or (a caller that
// gives up, e.g. a server that stops) one that does not.
using TModelLocker = std::function<std::unique_lock<std::recursive_mutex>()>;

// CopyModel with the model mutex taken by `lockModel`; null when it came
// back without the mutex.
std::unique_ptr<TModelCopy> CopyModel(TInitData& real, const TModelLocker& lockModel);

// Runs read(model) on the private model of the running calculation's pass
// between two passes (ReadPassModel), or, when no calculation runs, on `real`
// under the model mutex (taken by `lockModel`, by default waiting for it).
// Either way `read` sees the field, its analysis and the configuration of
// one moment. Call it without holding the model mutex; take no model mutex
// inside. False (read not called) when the locker came back without the
// mutex.
bool ReadModel(TInitData& real, const std::function<void(const TInitData& model)>& read,
               const TModelLocker& lockModel = {});

}  // namespace sm
