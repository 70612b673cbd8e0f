// The auxiliary evaluation thread of the calculation. The calculation thread
// resumes it once per output step; one pass then exchanges the process data
// between the heat object and the calculation, takes over the field just
// published, analyses it, recomputes the boundary profiles and hands them to
// the calculation, stores the enthalpy field every FVynechani passes, updates
// the trend channels and suspends again.
//
// A pass holds the library's model mutex only twice, briefly: to bring its
// private copy of the model up to date (CopyIn) and to hand its products back
// and publish the results (Publish). Everything long in between runs on the
// private copy, so host calls never wait for a pass (see
// solver/ModelResults.h for who waits for whom).
//
// An exception in a pass ends the thread (error E898); resumptions then have
// no effect and the calculation goes on with the last profiles. Failed()
// tells the host, and the calculation logs it once (W117).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/UoInit.h"
#include "platform/Worker.h"
#include "solver/ModelResults.h"
#include "solver/UhKmodel.h"

namespace sm {

class TModelCopy;
class TTemperatureFile;
class TVirtualValues;

class TAuxKmodel : public TPersistent {
 public:
  // The thread exists from here on; suspended when createSuspended, else its
  // first pass starts at once.
  explicit TAuxKmodel(bool createSuspended, TInitData* owner = nullptr);
  // Ends the thread (terminate, wake, wait). A pass waiting for the model
  // mutex gives up; a running pass is finished first.
  ~TAuxKmodel() override;

  int icount = 0;                 // passes since the enthalpy field was stored
  std::atomic<bool> FStarted{true};  // true while a pass runs
  int FVynechani = 5;             // passes between two stores of the enthalpy field
  TKontiModel* Model = nullptr;   // the calculation it serves

  // One pass; no effect while a pass runs or after the thread has ended.
  void Resume();
  void Terminate();
  void WaitFor();
  bool Finished() const;
  // The thread ended by an exception in a pass (E898).
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  bool IsSuspended() const;
  // Passes completed.
  std::uint64_t Passes() const { return passes_.load(std::memory_order_acquire); }

  // The work of one pass; takes the model mutex itself for the copy-in and
  // the publication (on the auxiliary thread giving up when the thread is
  // asked to end meanwhile). Exceptions leave it.
  void Pass();

 private:
  void Execute();
  // Takes the model mutex; false when the thread was asked to end first.
  bool LockModel(std::unique_lock<std::recursive_mutex>& lock);

  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::thread::id> threadId_{};
  std::unique_ptr<Worker> thread_;
};

// The calculation's peers in the model. The preparation and every pass work
// on a private copy of the model objects of the owner (TModelCopy), which is
// brought up to date at each CopyIn and whose products go back to the owner's
// objects at each Publish.
class TModelPeers : public TCalculationPeers {
 public:
  explicit TModelPeers(TInitData* owner);
  ~TModelPeers() override;

  void Prepare() override;
  void BeginWork() override;
  void CopyIn() override;
  void EndWork() override;
  void PreparedField() override;
  void Publish() override;
  void PassesEnded() override;

  // Steel properties (Vl = vlastnost, property; Hustota = density) from the owner's steel.
  double GetVlCapacity(double t) override;
  double GetVlConductivity(double t) override;
  double GetVlHustota(double t) override;
  double GetVlEntalphy(double t) override;
  void LoadEnthalpyField(double iEnt, int nw, int nh, int nz, double* flat) override;
  double PublishedTemperature(int i, int j, int k) override;
  TStrandFacts StrandFacts() override;
  void ComputeBoundaryProfiles(TBoundaryProfiles& out) override;
  void ReadProcess(TProcessData& d) override;
  void SetCastTemperature(double t) override;
  void WriteBookkeeping(const TCastBookkeeping& b) override;
  void TakeField(TPublishedField& f) override;
  void SetTemperatureDifference(double rozdil) override;
  void Analyse() override;
  void FindIsolines() override;
  void MoveBlob() override;
  void StoreEnthalpy() override;
  void UpdateTrend(bool writeRow) override;
  void CountAnalysis() override;

  // The inputs SmInitThread and the material assignment copy into the
  // calculation: the heat, the slab, the caster and mould, the settings, the
  // steel and the secondary cooling of the owner.
  TCalculationInputs CalculationInputs();
  // The steel's property file (ReadIDS) and the boundary conditions
  // (TBoundaryCondition.Execute) of the owner, for the material assignment.
  void ReadIDS();
  void ExecuteBoundary();

  // The boundary files of the private model are written at most once per
  // this many seconds of wall-clock time (the library's output interval by
  // default; 0 writes them at every pass).
  void SetDumpInterval(double seconds) { dumpInterval_ = seconds; }

 private:
  // The private model (created by Prepare or the first pass).
  TInitData& Work();
  void WriteDumpsWhenDue();
  // The private model's trend channels: a working copy of the model's
  // channel set (none when the model has none).
  void PrepareTrend();

  TInitData* owner_;
  std::shared_ptr<TModelCopy> copy_;
  std::unique_lock<std::mutex> working_;
  std::uint64_t publisher_ = 0;
  std::uint64_t published_ = 0;
  TTemperatureFile* hostField_ = nullptr;  // the owner's field, while on the board
  // The model's channel set, whose trend file the pass writes (under the
  // file's own lock); it lives as long as the model objects, which outlive
  // the calculation.
  TVirtualValues* trendFile_ = nullptr;
  TResults results_;
  double dumpInterval_ = -1;  // < 0: the library's output interval
  double lastDump_ = -1;      // monotonic seconds of the last dump
};

// Writes the boundary files from the profiles of the running calculation's
// last pass; without a calculation from the model's own boundary conditions.
// Waits while a pass works; call it without holding the model mutex. Throws
// TBoundaryFileError when files cannot be written.
void WriteBoundaryFilesNow(TInitData& model);

}  // namespace sm
