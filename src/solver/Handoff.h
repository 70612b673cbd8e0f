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
// Two hand-offs cross between the threads:
//  - the published field (TPublishedField), written by the calculation thread
//    at an output step and taken by the next auxiliary pass;
//  - the boundary profiles (TBoundaryProfiles), written by the auxiliary pass
//    and copied into the calculation at its next output step.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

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
  const Payload* TryAcquire() {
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
  explicit THandoffRead(THandoff<Payload>& h) : h_(h), p_(h.TryAcquire()) {}
  ~THandoffRead() {
    if (p_) h_.Release();
  }
  THandoffRead(const THandoffRead&) = delete;
  THandoffRead& operator=(const THandoffRead&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  const Payload& operator*() const { return *p_; }
  const Payload* operator->() const { return p_; }
  const Payload* get() const { return p_; }

 private:
  THandoff<Payload>& h_;
  const Payload* p_;
};

// The field as published at an output step, flat, element (i, j, k) at
// (i*nh + j)*nz + k (zero-based, the length index fastest).
struct TPublishedField {
  int nw = 0, nh = 0, nz = 0;
  std::vector<double> Temperature;  // °C, Tminimal - 1 where there is no steel
  std::vector<double> Enthalpy;     // J/m3
  double Rozdil = 0;                // change of the control temperature
  std::uint64_t OutputStep = 0;     // number of the output step, from 1

  void Resize(int w, int h, int z) {
    nw = w, nh = h, nz = z;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(z);
    Temperature.assign(n, 0.0);
    Enthalpy.assign(n, 0.0);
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
};

}  // namespace sm
