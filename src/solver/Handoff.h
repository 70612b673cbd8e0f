// Hand-offs between the calculation thread and the rest of the model.
//
// A THandoff holds two slots of a payload. One thread writes a complete
// payload into the slot that is not being read and publishes it; another
// thread takes the newest published payload, reads it as long as it likes and
// gives it back. Only the choice of slot happens under the hand-off's lock, so
// neither side waits for the other's copy: the writer never blocks (it never
// writes the slot being read), and the reader never sees a payload that is
// half written or replaced while it reads.
//
// The reader may also exchange the buffers of the payload it holds for
// buffers of the same shape (THandoffRead::Exchange): the writer fills every
// value of a slot it writes, so the buffers it gets back serve as well. That
// turns a hand-over into a swap of pointers instead of a copy.
//
// Two hand-offs cross between the threads:
//  - the published field (TPublishedField), written by the calculation thread
//    at an output step and taken over by the next auxiliary pass;
//  - the boundary profiles (TBoundaryProfiles), written by the auxiliary pass
//    and taken over by the calculation at its next output step.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/DynArray.h"

namespace sm {

template <class Payload>
class THandoff {
 public:
  // Both slots, e.g. to size them before the threads start. Not while a
  // writer or a reader holds a slot.
  Payload& Slot(int s) { return slots_[s]; }

  // ---- writer (one thread at a time) -------------------------------------
  // The slot to fill: never the one being read, and while the reader holds
  // nothing, not the newest unread one either.
  Payload& BeginWrite() {
    std::lock_guard<std::mutex> lock(mutex_);
    int w;
    if (reading_ >= 0) {
      w = 1 - reading_;
    } else if (ready_ >= 0) {
      w = 1 - ready_;
    } else {
      w = 1 - last_;
    }
    if (ready_ == w) ready_ = -1;  // superseded by what is written now
    writing_ = w;
    return slots_[w];
  }
  // Publishes the slot filled since BeginWrite.
  void EndWrite() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writing_ < 0) return;
    ready_ = writing_;
    last_ = writing_;
    writing_ = -1;
    ++published_;
  }
  // Drops the slot filled since BeginWrite (an incomplete payload).
  void AbandonWrite() {
    std::lock_guard<std::mutex> lock(mutex_);
    writing_ = -1;
  }

  // ---- reader (one thread at a time) -------------------------------------
  // The newest published payload not taken before, or nullptr. Hold it until
  // Release.
  const Payload* TryAcquire() { return TryTake(); }
  // The same with leave to exchange the payload's buffers (see above).
  Payload* TryTake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_ < 0) return nullptr;
    reading_ = ready_;
    ready_ = -1;
    ++taken_;
    return &slots_[reading_];
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = -1;
  }

  // Number of payloads published and taken so far.
  std::uint64_t Published() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_;
  }
  std::uint64_t Taken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
  }

 private:
  mutable std::mutex mutex_;
  Payload slots_[2];
  int writing_ = -1;
  int ready_ = -1;
  int reading_ = -1;
  int last_ = 1;
  std::uint64_t published_ = 0;
  std::uint64_t taken_ = 0;
};

// RAII helpers: a write that is published only when Commit is called, and a
// read that is released on leaving the scope.
template <class Payload>
class THandoffWrite {
 public:
  explicit THandoffWrite(THandoff<Payload>& h) : h_(h), slot_(h.BeginWrite()) {}
  ~THandoffWrite() {
    if (!done_) h_.AbandonWrite();
  }
  THandoffWrite(const THandoffWrite&) = delete;
  THandoffWrite& operator=(const THandoffWrite&) = delete;
  Payload& operator*() { return slot_; }
  Payload* operator->() { return &slot_; }
  void Commit() {
    h_.EndWrite();
    done_ = true;
  }

 private:
  THandoff<Payload>& h_;
  Payload& slot_;
  bool done_ = false;
};

template <class Payload>
class THandoffRead {
 public:
  explicit THandoffRead(THandoff<Payload>& h) : h_(h), p_(h.TryTake()) {}
  ~THandoffRead() {
    if (p_) h_.Release();
  }
  THandoffRead(const THandoffRead&) = delete;
  THandoffRead& operator=(const THandoffRead&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  const Payload& operator*() const { return *p_; }
  const Payload* operator->() const { return p_; }
  const Payload* get() const { return p_; }
  // The payload for exchanging its buffers with others of the same shape.
  Payload& Exchange() const { return *p_; }

 private:
  THandoff<Payload>& h_;
  Payload* p_;
};

// The field as published at an output step, in the layout of the temperature
// field object (TTemperatureFile), so that the auxiliary pass takes it over by
// exchanging buffers (TTemperatureFile::SwapField) instead of copying it:
//  - Temperature3D: [nw+1][nh+1][nz+1] nested rows, node (i, j, k) zero-based
//    at Temperature3D(i, j, k); °C, Tminimal - 1 where there is no steel;
//  - FEnt: the enthalpies (J/m3) in the same layout, flat, node (i, j, k) at
//    (i*(nh+1) + j)*(nz+1) + k.
// Only nodes below (nw, nh, nz) carry values; the extra layer stays 0.
struct TPublishedField {
  int nw = 0, nh = 0, nz = 0;
  DynDoubleArray Temperature3D;
  std::vector<double> FEnt;
  double Rozdil = 0;             // change of the control temperature
  std::uint64_t OutputStep = 0;  // number of the output step, from 1

  void Resize(int w, int h, int z) {
    nw = w, nh = h, nz = z;
    Temperature3D.Allocate(w + 1, h + 1, z + 1);
    FEnt.assign(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1) * static_cast<std::size_t>(z + 1),
                0.0);
  }
  double* TemperatureRow(int i, int j) { return Temperature3D.Row(i, j); }
  double* EnthalpyRow(int i, int j) { return FEnt.data() + EnthalpyIndex(i, j, 0); }
  double T(int i, int j, int k) const { return Temperature3D(i, j, k); }
  double E(int i, int j, int k) const { return FEnt[EnthalpyIndex(i, j, k)]; }
  std::size_t EnthalpyIndex(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(nh + 1) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(nz + 1) +
           static_cast<std::size_t>(k);
  }
};

// Heat-transfer profiles of the three faces per slice, in the calculation's
// layout (zero-based, the length index fastest):
//  - upper (small-radius) and lower (large-radius) broad face: [i][k] at i*nz + k;
//  - narrow face: [j][k] at j*nz + k;
//  - ambient temperature of each face: [k].
// Alfa is a heat-transfer coefficient (W/m2K), Q a prescribed heat flux
// density (W/m2; 0 or less: the coefficient is used).
struct TBoundaryProfiles {
  int nw = 0, nh = 0, nz = 0;
  std::vector<double> AlfaUpper, AlfaLower, QUpper, QLower;
  std::vector<double> AlfaSide, QSide;
  std::vector<double> TaUpper, TaLower, TaSide;

  void Resize(int w, int h, int z) {
    nw = w, nh = h, nz = z;
    const std::size_t broad = static_cast<std::size_t>(w) * static_cast<std::size_t>(z);
    const std::size_t side = static_cast<std::size_t>(h) * static_cast<std::size_t>(z);
    for (auto* v : {&AlfaUpper, &AlfaLower, &QUpper, &QLower}) v->assign(broad, 0.0);
    for (auto* v : {&AlfaSide, &QSide}) v->assign(side, 0.0);
    for (auto* v : {&TaUpper, &TaLower, &TaSide}) v->assign(static_cast<std::size_t>(z), 0.0);
  }
  bool SameShape(const TBoundaryProfiles& o) const { return nw == o.nw && nh == o.nh && nz == o.nz; }
  // Copies the values of a profile set of the same shape (no allocation).
  void CopyValues(const TBoundaryProfiles& o) {
    auto copy = [](std::vector<double>& d, const std::vector<double>& s) {
      for (std::size_t n = 0; n < d.size() && n < s.size(); ++n) d[n] = s[n];
    };
    copy(AlfaUpper, o.AlfaUpper), copy(AlfaLower, o.AlfaLower), copy(QUpper, o.QUpper), copy(QLower, o.QLower);
    copy(AlfaSide, o.AlfaSide), copy(QSide, o.QSide);
    copy(TaUpper, o.TaUpper), copy(TaLower, o.TaLower), copy(TaSide, o.TaSide);
  }
  // Exchanges the values with a profile set of the same shape (no copy, no
  // allocation).
  void Swap(TBoundaryProfiles& o) noexcept {
    AlfaUpper.swap(o.AlfaUpper), AlfaLower.swap(o.AlfaLower), QUpper.swap(o.QUpper), QLower.swap(o.QLower);
    AlfaSide.swap(o.AlfaSide), QSide.swap(o.QSide);
    TaUpper.swap(o.TaUpper), TaLower.swap(o.TaLower), TaSide.swap(o.TaSide);
  }
};

}  // namespace sm
