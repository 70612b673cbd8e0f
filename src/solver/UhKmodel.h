// The calculation thread: steps the transient three-dimensional enthalpy field
// of the strand between the meniscus and the end of the caster, publishes it
// every output interval and wakes the auxiliary thread that analyses it and
// recomputes the boundary conditions.
//
// Threads and data:
//  - the calculation thread owns the field, the geometry, the property tables
//    and the profiles it steps with (all inside TStepKernel) and touches no
//    model object while it runs;
//  - it publishes the field through a hand-off that the next auxiliary pass
//    takes over (one copy of the field per output step, in the layout the
//    analysis works on), and takes over the newest complete set of boundary
//    profiles that the auxiliary pass handed over (by exchanging buffers);
//  - the scalars that other threads read or write (process inputs, cast
//    bookkeeping) are atomic, each value written whole;
//  - a change of steel is prepared on the caller's thread and taken over by
//    the calculation at the start of its next step.
// Construction starts the thread suspended; Resume starts the loop, Terminate
// asks it to end after the current step, and destruction ends and joins the
// calculation thread and then the auxiliary thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/UoDef.h"
#include "core/UoInit.h"
#include "platform/Worker.h"
#include "solver/Handoff.h"
#include "solver/StepKernel.h"

namespace sm {

class TAuxKmodel;

// A field the host gives the calculation to continue from (an imported field
// workbook): the temperature of every node, element (i, j, k) zero-based at
// (i*nh + j)*nz + k.
struct THostField {
  int nw = 0, nh = 0, nz = 0;
  std::vector<double> T;
};

// The calculation inputs that SmInitThread and the material assignment copy in.
struct TCalculationInputs {
  int Heat = 0;
  double xek = 0, yek = 0, zek = 0;  // half width, thickness, length, m
  int iek = 0, jek = 0, kk = 0;      // nw, nh, nz
  double tp = 0;                     // cast temperature, °C
  double vmpm = 0;                   // casting speed, m/min
  double ckk = 0.5;                  // base time step, s
  double tisk = 5.0;                 // model time between output steps, s
  double tl = 0, ts = 0;             // liquidus, solidus, °C
  double alt = 0;                    // latent heat, J/kg
  double tokoli = 0;                 // ambient temperature, °C
};

// Process data an auxiliary pass reads from the heat object, the steel, the
// secondary cooling and the caster.
struct TProcessData {
  int Heat = 0;
  int OperationMode = 0;
  double CastSpeed = 0;        // m/min
  double TCast = 0;            // °C
  // Liquidus and solidus (°C).
  double Tlikvidus = 0, Tsolidus = 0;
  double LatentHeat = 0;       // J/kg
  double Tokoli = 0;           // ambient temperature of the secondary cooling
  double DrvStrandLength = 0;  // mm, from the drives
  double DrvTailoutLength = 0; // mm
  double CasterLength = 0;     // mm
};

// What the calculation writes back into the heat object.
struct TCastBookkeeping {
  double ActualTime = 0, StartTime = 0;  // date-time
  double CastTime = 0;                   // s
  double CastLength = 0;                 // mm
  double DBLength = 0;                   // mm
  double TailLength = 0;                 // mm
};

// Facts of the slab mesh and the library settings the bookkeeping uses.
struct TStrandFacts {
  double SlabLength = 26000;  // mm
  double SlabDz = 0;          // mm
  int SlabNz = 0;
  double CasterLength = 0;    // mm
  double Tminimal = 600;
  double DrvStrandLength = 0, DrvTailoutLength = 0;  // mm
  // The start field of a calculation without a stored field: the setting,
  // and the heat's operating mode at the start.
  TStartField StartField = TStartField::Steady;
  int OperationMode = 3;
};

// The model objects the calculation and its auxiliary thread work with.
//
// Preparation (StartVypoctu) runs on the host's thread with the model mutex
// held: Prepare first (which takes the private model as BeginWork does), then
// the property lookups, the stored field, the first profiles, the steady start
// field (PreparedField hands its field and analysis to the model objects),
// and EndWork last. An auxiliary pass brackets its work:
//  - BeginWork without the model mutex: the pass takes its private model,
//    waiting for a reader of it (ReadPassModel) to finish;
//  - CopyIn with the model mutex held: the pass's private model is brought up
//    to date with the model objects;
//  - the pass's calls (ReadProcess ... CountAnalysis) without the model mutex,
//    on that private model;
//  - EndWork without any lock: the private model is left alone;
//  - Publish with the model mutex held: the products go to the model objects
//    and the results are published.
// PassesEnded tells that no pass of this calculation publishes any more (the
// loop has ended or the auxiliary thread has stopped).
class TCalculationPeers {
 public:
  virtual ~TCalculationPeers() = default;
  virtual void Prepare() {}
  virtual void BeginWork() {}
  virtual void CopyIn() {}
  virtual void EndWork() {}
  virtual void PreparedField() {}
  virtual void Publish() {}
  virtual void PassesEnded() {}
  // Steel properties at t °C (capacity J/kgK, conductivity W/mK, density
  // kg/m3, enthalpy J/kg); on the host's thread with the model mutex held
  // (preparation, change of steel).
  virtual double GetVlCapacity(double t) = 0;
  // GetVl...: steel property (vlastnost) at t: conductivity, density (hustota), enthalpy.
  virtual double GetVlConductivity(double t) = 0;
  virtual double GetVlHustota(double t) = 0;
  virtual double GetVlEntalphy(double t) = 0;
  // The stored enthalpy field (or iEnt everywhere when there is none) into
  // `flat`, element (i, j, k) at (i*nh + j)*nz + k.
  virtual void LoadEnthalpyField(double iEnt, int nw, int nh, int nz, double* flat) = 0;
  // Temperature published last at node (i, j, k), zero-based; 0 when none.
  virtual double PublishedTemperature(int i, int j, int k) = 0;
  virtual TStrandFacts StrandFacts() = 0;
  // Recomputes the boundary conditions and copies them into `out`, which is
  // sized for the calculation's mesh.
  virtual void ComputeBoundaryProfiles(TBoundaryProfiles& out) = 0;
  // ---- the auxiliary pass -------------------------------------------------
  virtual void ReadProcess(TProcessData& d) = 0;
  virtual void SetCastTemperature(double t) = 0;
  virtual void WriteBookkeeping(const TCastBookkeeping& b) = 0;
  // Makes a published field the field the analysis works on; may exchange
  // its buffers (the hand-off allows it) instead of copying them.
  virtual void TakeField(TPublishedField& f) = 0;
  // Stores the control-temperature change (rozdil) with the field.
  virtual void SetTemperatureDifference(double rozdil) = 0;
  virtual void Analyse() = 0;        // Analyza
  virtual void FindIsolines() = 0;   // NajdiIzoCary
  virtual void MoveBlob() = 0;       // MoveBLOB: the analysed field to the arrays the host reads
  virtual void StoreEnthalpy() = 0;  // WriteEntalphiBLOB
  virtual void UpdateTrend(bool writeRow) = 0;
  virtual void CountAnalysis() = 0;  // cislovypoctu += 1
};

class TKontiModel : public TPersistent {
 public:
  // Create: the thread exists and waits, suspended. `peers` defaults to the
  // model objects of `owner`.
  explicit TKontiModel(TInitData* owner = nullptr, std::unique_ptr<TCalculationPeers> peers = nullptr);
  // Destroy: ends the loop and waits for it, then ends the auxiliary thread.
  ~TKontiModel() override;

  // ---- inputs (SmInitThread; the auxiliary pass refreshes the process values)
  std::atomic<int> Heat{0};
  std::atomic<double> xek{0}, yek{0}, zek{0};
  std::atomic<int> iek{0}, jek{0}, kk{0};
  std::atomic<double> tp{0};
  std::atomic<double> vmpm{0};
  std::atomic<double> ckk{0.5};
  std::atomic<double> tisk{5.0};
  std::atomic<double> tl{0}, ts{0};
  std::atomic<double> alt{0};
  std::atomic<double> tokoli{0};
  std::atomic<int> OperationMode{0};
  // Copies the inputs of SmInitThread.
  void Assign(const TCalculationInputs& in);

  // ---- bookkeeping (written by the calculation thread at output steps) ---
  std::atomic<double> CastLength{0};
  std::atomic<int> CastLengthIC{0};
  std::atomic<double> ActualTime{0};
  std::atomic<double> StartTime{0};
  std::atomic<double> CastTime{0};
  std::atomic<double> ComputeLength{0};
  std::atomic<double> ComputeTime{0};
  std::atomic<double> DBLength{0};
  std::atomic<double> TailLength{0};
  std::atomic<bool> DBYes{false};
  std::atomic<bool> TailYes{false};
  // Rozdil: change (rozdil) of the control temperature between two output steps (K).
  std::atomic<double> Rozdil{1600};
  // vps: casting speed in m/s used by the step (vmpm / 60).
  std::atomic<double> vps{0};
  // EPnula: enthalpy of the cast steel at the inlet (E at node 0), J/m3.
  std::atomic<double> EPnula{0};
  // konec: "end", the loop stops.
  std::atomic<bool> konec{false};
  // False while the loop runs, true once it has ended.
  std::atomic<bool> CalculationFinished{false};
  // iVlastnosti: column of the property (vlastnosti) tables in use.
  int iVlastnosti = 0;
  // FEndMould: end of the mould (kept; not used by the calculation).
  int FEndMould = 0;
  // Calculation thread only (readable once it has ended).
  int OldOperationMode = -1;
  // Drive length increments of the last output step (mm).
  double DrvLength = 0, DrvTailOut = 0;
  int iStepW = 1;

  // Per-degree property tables, column iVlastnosti. Written by StartVypoctu
  // and ZmenaMaterialu under the tables' own lock.
  using Table = std::array<std::array<double, 2>, PropertyRows>;
  // EPOLE0, KPOLE0, CPOLE0, RPOLE0: enthalpy, conductivity, capacity and density tables (pole = array).
  Table EPOLE0{}, KPOLE0{}, CPOLE0{}, RPOLE0{};

  // ---- operations ---------------------------------------------------------
  // Prepares the calculation (auxiliary thread, arrays, tables, stored
  // enthalpy field, first boundary profiles). Returns false, with a log line
  // and the library's last result set, when it cannot; a loop that was
  // already started is not prepared again.
  bool StartVypoctu();
  // Rebuilds the property tables from the current steel; the running
  // calculation takes them at its next step.
  void ZmenaMaterialu();
  // Starts the loop (SmStartThread); no effect on a running or ended loop.
  void Resume();
  // Asks the loop to end after its current step; does not wait.
  void Terminate();
  // Waits until the loop has ended (after Terminate).
  void WaitFor();
  bool Prepared() const { return prepared_; }
  // The prepared field is the steady state of the strand (no stored field
  // was there, and the start-field setting and the process data allowed it).
  bool SteadyStart() const { return steadyStart_; }

  // The auxiliary thread (null before StartVypoctu).
  TAuxKmodel* ReCalcWrite() const { return aux_.get(); }
  // True when the auxiliary thread has ended by itself (after error E898):
  // the calculation goes on with the last boundary profiles.
  bool AuxiliaryStopped() const;

  // Number of output steps done.
  std::uint64_t OutputSteps() const { return outputSteps_.load(std::memory_order_acquire); }
  // Sub-steps of the last time step (1 when the step was stable).
  int LastSubSteps() const { return lastSubSteps_.load(std::memory_order_relaxed); }

  // One turn of the loop: a time step and, when due, an output step. Runs on
  // the calculation thread; tests and benchmarks may call it while the loop
  // is not running.
  void DoStep();
  // Threads that share a time step; by default one per processor but one
  // (TStepKernel::ThreadsFor), chosen when the calculation is prepared. Not
  // while the loop runs.
  void SetStepThreads(int n);
  // Replay: every output interval lasts `seconds` of wall-clock time instead
  // of the measured one (a negative value measures again).
  void SetFixedElapsed(double seconds) { fixedElapsed_ = seconds; }

  // Field access while the loop is not running; 1-based indices as the
  // calculation numbers its nodes (k = 0 is the inlet, at the cast temperature).
  double TTT(int i, int j, int k) const;
  // EEE: enthalpy at node (i, j, k) (TTT: the temperature).
  double EEE(int i, int j, int k) const;
  TStepKernel& Kernel() { return kernel_; }
  const TStepKernel& Kernel() const { return kernel_; }

  // Hands a field to the calculation, which continues from it: the
  // calculation takes it whole at the start of its next step (through a
  // hand-off, like the boundary profiles) and derives the enthalpies from its
  // own property tables. From any one thread at a time, once the calculation
  // is prepared; false (nothing handed over) when the field does not have
  // the calculation's mesh. A newer field supersedes one not yet taken.
  bool OfferField(const std::vector<double>& temperatures, int nw, int nh, int nz);
  // Fields the calculation has taken so far.
  std::uint64_t HostFieldsTaken() const { return hostField_.Taken(); }

  // The hand-offs.
  THandoff<TPublishedField>& PublishedField() { return published_; }
  THandoff<TBoundaryProfiles>& ProfileHandoff() { return profileHandoff_; }

  TCalculationPeers& Peers() { return *peers_; }
  // Drive lengths and caster length from the last auxiliary pass.
  void SetProcessLengths(double drvStrand, double drvTailout, double casterLength);
  // Enthalpy at temperature t by the current tables (interpolated).
  double EnthalpyAt(double t) const { return kernel_.Tables().EnthalpyAt(t); }

 private:
  void Execute();
  void BeginLoop();
  void BuildTables();            // from the peers into EPOLE0 ... under tablesMutex_
  void TakeTables();             // into the kernel, when changed
  void OutputStep(double& countdown);
  void Publish();
  // The stepped field into a hand-off slot: temperatures (the no-steel
  // marker where the strand holds none) and enthalpies in one sweep.
  void FillField(TPublishedField& out);
  void CopyProfiles();
  void StartSteady();             // the steady start field, when it applies

  void TakeHostField();

  std::unique_ptr<TCalculationPeers> peers_;
  TStepKernel kernel_;
  THandoff<TPublishedField> published_;
  THandoff<TBoundaryProfiles> profileHandoff_;
  THandoff<THostField> hostField_;
  std::unique_ptr<TAuxKmodel> aux_;
  HighResCounter counter_;
  std::mutex tablesMutex_;
  std::atomic<bool> tablesChanged_{false};
  // Drive lengths and caster length from the last pass (mm).
  std::atomic<double> drvStrandIn_{0}, drvTailoutIn_{0}, casterLengthIn_{0};
  TStrandFacts facts_;
  double fixedElapsed_ = -1;
  bool prepared_ = false;
  bool steadyStart_ = false;
  bool loopStarted_ = false;
  bool loopStartedByHost_ = false;  // Resume was called (on the caller's thread)
  double dtPrev_ = 0;
  double countdown_ = 0;
  int dbIndex_ = 0, tailIndex_ = 0;
  double lastTailReading_ = 0;
  double lastControl_ = 0;
  bool subdivisionLogged_ = false;
  bool stepThreadsChosen_ = false;
  bool auxStopLogged_ = false;
  std::atomic<std::uint64_t> outputSteps_{0};
  std::atomic<int> lastSubSteps_{1};
  std::unique_ptr<Worker> thread_;  // last: started after everything else exists
};

}  // namespace sm
