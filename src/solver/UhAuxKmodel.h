// The auxiliary evaluation thread of the calculation. The calculation thread
// resumes it once per output step; one pass then, under the model mutex,
// exchanges the process data between the heat object and the calculation,
// takes the field just published, analyses it, recomputes the boundary
// profiles and hands them to the calculation, stores the enthalpy field every
// FVynechani passes, updates the trend channels and suspends again.
//
// An exception in a pass ends the thread (error E898); resumptions then have
// no effect and the calculation goes on with the last profiles. Failed()
// tells the host, and the calculation logs it once (W117).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/UoInit.h"
#include "platform/Worker.h"
#include "solver/UhKmodel.h"

namespace sm {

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

  // The work of one pass. The caller holds the model mutex (the thread takes
  // it itself); exceptions leave it.
  void Pass();

 private:
  void Execute();
  // Takes the model mutex; false when termination was requested first.
  bool LockModel();

  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> passes_{0};
  std::unique_ptr<Worker> thread_;
};

// The calculation's peers in the model: the objects of the owner.
class TModelPeers : public TCalculationPeers {
 public:
  explicit TModelPeers(TInitData* owner) : owner_(owner) {}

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
  void TakeField(const TPublishedField& f) override;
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
  // (TBoundaryCondition.Execute), for the material assignment.
  void ReadIDS();
  void ExecuteBoundary();

 private:
  TInitData* owner_;
};

}  // namespace sm
