// A private copy of the model objects: a second TInitData owning its own
// slab, caster, steel, mould, rollers, nozzles, nozzle layout, secondary
// cooling, heat, temperature field and boundary conditions, each with the copy
// as its Owner, so that every operation that reaches its siblings through the
// owner works on the copy unchanged.
//
// The auxiliary pass does its long work (field take-over, analysis,
// boundary-condition assembly, dumps, restart store) on such a copy, outside
// the model mutex, while host calls go on with the real objects:
//  - Sync, under the model mutex at the start of a pass, brings the copy up to
//    date: the description (slab, caster, steel, mould, nozzles, nozzle
//    layout, the field's layout and the library settings) only when the
//    description generation changed since it was copied last, the process
//    data (heat, secondary cooling with its loops, rollers, what the setters
//    write into the mould and its powder, the values the host sets in the
//    field) at every pass. Both reuse the objects
//    and buffers already there, so that a pass allocates nothing once the
//    shapes agree.
//  - WriteBack, under the model mutex at the end of a pass, hands the pass's
//    products to the real objects: the analysis results of the field, the cast
//    bookkeeping of the heat and a cast temperature the pass raised.
// Whatever the copy computes and the real objects must know goes through
// WriteBack; whatever the host sets and the pass must see goes through Sync.
// A later addition to either side is added there.
//
// The copy's mutex (Mutex) is held by the pass while it works on the copy;
// whoever wants a consistent view of a whole pass (configuration, field and
// results together) takes it and must not take the model mutex meanwhile
// (ReadPassModel in solver/ModelResults.h).
#pragma once

#include <cstdint>
#include <mutex>

#include "core/UoInit.h"

namespace sm {

class TModelCopy {
 public:
  // Creates the objects of the copy; the library's last result code, which
  // some constructors clear, is left as it was.
  TModelCopy();
  ~TModelCopy();
  TModelCopy(const TModelCopy&) = delete;
  TModelCopy& operator=(const TModelCopy&) = delete;

  TInitData& Model() { return model_; }
  const TInitData& Model() const { return model_; }

  // Brings the copy up to date with `real` (caller holds the model mutex):
  // the description when `force` or when DescriptionGeneration() moved since
  // the last copy, the process data always.
  void Sync(TInitData& real, bool force = false);
  // The pass's products into `real` (caller holds the model mutex).
  void WriteBack(TInitData& real);
  // A full copy of `real` (caller holds the model mutex): description,
  // process data and the results of the last analysis; the field values are
  // not copied.
  void CopyAll(TInitData& real);

  std::mutex& Mutex() { return mutex_; }

 private:
  void SyncDescription(TInitData& real);
  void SyncProcess(TInitData& real);
  void AdoptOwner();

  TInitData model_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool described_ = false;
  double castTemperatureIn_ = 0;  // the heat's cast temperature as copied in
};

// Counter of description changes: every export that may change the caster,
// the steel or the library settings moves it (interface/Exports.h does it for
// every export but the process-data setters and the result queries).
std::uint64_t DescriptionGeneration();
void DescriptionChanged();

}  // namespace sm
