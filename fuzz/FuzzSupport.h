// Helpers shared by the fuzz targets and their replay programs.
//
// Every target runs in a private working folder: "projectdir" points into it
// (so that the library's log and dumps land there), the process's current
// directory is it, and it is removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "field/UoTempField.h"

namespace smfuzz {

// SMFUZZ_VERBOSE set: the targets say on stderr what became of each input
// (for looking into a corpus; replays and fuzzing leave it unset).
bool Verbose();

// The private working folder; created (and the event log pointed into its
// log/qvelt/) by the first call.
const std::filesystem::path& Home();
// Its log folder, log/qvelt/.
std::filesystem::path LogDir();

// A field of nw x nh x nz nodes, 10 mm apart along the strand, on a slab of
// 440 x 200 mm with the mould level at 100 mm; no equipment.
sm::TFieldLayout SmallLayout(int nw, int nh, int nz);

// Writes bytes to a file (truncating it); false when that fails.
bool WriteFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& file);

// Takes values from the front of a fuzz input; past the end it gives zeros
// and empty strings, so a target never runs off the input.
class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::size_t Left() const { return n_; }
  bool Empty() const { return n_ == 0; }

  uint8_t U8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  template <class T>
  T Raw() {
    T v{};
    const std::size_t k = n_ < sizeof(T) ? n_ : sizeof(T);
    std::memcpy(&v, p_, k);
    p_ += k;
    n_ -= k;
    return v;
  }
  // An integer in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi);
  // A double that is often hostile: NaN, infinities, huge, tiny, negative,
  // zero, or any bit pattern.
  double Hostile();
  int32_t HostileInt();
  // Up to `most` bytes as a string.
  std::string Str(std::size_t most);
  // The rest of the input.
  std::string Rest();

 private:
  const uint8_t* p_;
  std::size_t n_;
};

// A zip archive of stored (uncompressed) entries, as an .xlsx package is.
class ZipWriter {
 public:
  void Add(const std::string& name, std::string_view data);
  std::string Finish();

 private:
  std::string out_, central_;
  uint16_t entries_ = 0;
};

}  // namespace smfuzz
