// Nested arrays of double with the memory image of the host language's dynamic
// arrays, so that a host can walk them from one address:
//
//  - every block is a 32-bit reference count, a 32-bit element count and then
//    the elements; a reference points at the first element, so the element
//    count is the 32-bit value 4 bytes before it;
//  - the outer array of a 2-D array holds references to its rows, a 3-D array
//    holds references to planes, which hold references to rows; references are
//    pointer-sized (4 bytes on 32-bit builds, 8 on 64-bit builds);
//  - rows hold the doubles; an empty array is a null reference.
//
// All blocks of one array live in one allocation. The blocks stay where they
// are until the array is allocated again or cleared, so an address handed out
// stays valid in between. Every element is 8-byte aligned, so a double is
// always stored whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace sm {

// Copies n doubles for readers that take no lock (a host reading an array
// handed out by address): every element is stored whole, with one aligned
// 8-byte store, so a reader sees either the old or the new value.
inline void StoreWhole(double* dst, const double* src, std::size_t n) {
  for (std::size_t e = 0; e < n; ++e) std::atomic_ref<double>(dst[e]).store(src[e], std::memory_order_relaxed);
}

class DynDoubleArray {
 public:
  DynDoubleArray() = default;
  DynDoubleArray(const DynDoubleArray&) = delete;
  DynDoubleArray& operator=(const DynDoubleArray&) = delete;

  // Allocates an n0 x n1 array (rows of n1 doubles), every element 0.
  void Allocate(int n0, int n1) { Build(2, n0, n1, 0); }
  // Allocates an n0 x n1 x n2 array (rows of n2 doubles), every element 0.
  void Allocate(int n0, int n1, int n2) { Build(3, n0, n1, n2); }

  void Clear() {
    ref_ = nullptr;
    rows_ = nullptr;
    storage_.reset();
    rank_ = 0;
    ext_[0] = ext_[1] = ext_[2] = 0;
    rowStride_ = 0;
  }

  bool Empty() const { return rows_ == nullptr; }
  int Rank() const { return rank_; }
  // Extent of dimension d (0-based); 0 when the array is empty.
  int Extent(int d) const { return d >= 0 && d < rank_ ? ext_[d] : 0; }

  // The variable that holds the reference to the outer array: the address a
  // host is given. Null reference while the array is empty.
  void* const* Address() const { return &ref_; }

  // Element access without range checks.
  double& operator()(int a, int b) { return Row(a)[b]; }
  double operator()(int a, int b) const { return Row(a)[b]; }
  double& operator()(int a, int b, int c) { return Row(a, b)[c]; }
  double operator()(int a, int b, int c) const { return Row(a, b)[c]; }

  // First element of a row: row a of a 2-D array, row (a, b) of a 3-D array.
  double* Row(int a) { return rows_ + static_cast<std::size_t>(a) * rowStride_; }
  const double* Row(int a) const { return rows_ + static_cast<std::size_t>(a) * rowStride_; }
  double* Row(int a, int b) {
    return rows_ + (static_cast<std::size_t>(a) * static_cast<std::size_t>(ext_[1]) + static_cast<std::size_t>(b)) *
                       rowStride_;
  }
  const double* Row(int a, int b) const {
    return rows_ + (static_cast<std::size_t>(a) * static_cast<std::size_t>(ext_[1]) + static_cast<std::size_t>(b)) *
                       rowStride_;
  }

  // Exchanges the contents with another array without copying: each object
  // then holds the other's blocks. The variable Address() points at stays
  // with its object, so an array whose address was handed to a host must
  // never be swapped.
  void Swap(DynDoubleArray& o) noexcept {
    storage_.swap(o.storage_);
    std::swap(ref_, o.ref_);
    std::swap(rows_, o.rows_);
    std::swap(rowStride_, o.rowStride_);
    std::swap(rank_, o.rank_);
    for (int d = 0; d < 3; ++d) std::swap(ext_[d], o.ext_[d]);
  }

  // Sets every element to v.
  void Fill(double v) {
    if (Empty()) return;
    const std::size_t nRows = RowCount();
    const std::size_t n = static_cast<std::size_t>(ext_[rank_ - 1]);
    for (std::size_t r = 0; r < nRows; ++r) {
      double* row = rows_ + r * rowStride_;
      for (std::size_t e = 0; e < n; ++e) row[e] = v;
    }
  }

 private:
  // Storage unit: 8 bytes, 8-byte aligned. Rows are real doubles; header and
  // reference slots get their bytes through memcpy.
  using Slot = double;
  static constexpr std::size_t kPtr = sizeof(void*);

  static std::size_t RefSlots(std::size_t n) { return (n * kPtr + sizeof(Slot) - 1) / sizeof(Slot); }

  std::size_t RowCount() const {
    return rank_ == 2 ? static_cast<std::size_t>(ext_[0])
                      : static_cast<std::size_t>(ext_[0]) * static_cast<std::size_t>(ext_[1]);
  }

  static void WriteHeader(Slot* header, std::size_t count) {
    const std::int32_t refCount = 1;
    const std::int32_t n = static_cast<std::int32_t>(count);
    std::memcpy(reinterpret_cast<char*>(header), &refCount, 4);
    std::memcpy(reinterpret_cast<char*>(header) + 4, &n, 4);
  }

  static void WriteRef(Slot* block, std::size_t index, void* target) {
    std::memcpy(reinterpret_cast<char*>(block) + index * kPtr, &target, kPtr);
  }

  void Build(int rank, int n0, int n1, int n2) {
    Clear();
    if (n0 < 0 || n1 < 0 || n2 < 0) throw std::invalid_argument("negative array extent");
    const std::size_t e0 = static_cast<std::size_t>(n0), e1 = static_cast<std::size_t>(n1),
                      e2 = static_cast<std::size_t>(n2);
    const std::size_t last = rank == 2 ? e1 : e2;
    const std::size_t nRows = rank == 2 ? e0 : e0 * e1;
    const std::size_t outerSlots = 1 + RefSlots(e0);
    const std::size_t planeSlots = rank == 3 ? 1 + RefSlots(e1) : 0;
    const std::size_t stride = 1 + last;
    const std::size_t total = outerSlots + e0 * planeSlots + nRows * stride;
    if (e0 == 0) return;
    if (total > (std::size_t{1} << 36) / sizeof(Slot)) throw std::length_error("array too large");

    storage_ = std::make_unique<Slot[]>(total);  // all 0.0
    Slot* outer = storage_.get();
    Slot* planes = outer + outerSlots;
    Slot* rowBlocks = planes + e0 * planeSlots;

    WriteHeader(outer, e0);
    for (std::size_t r = 0; r < nRows; ++r) WriteHeader(rowBlocks + r * stride, last);
    auto rowRef = [&](std::size_t r) -> void* { return last == 0 ? nullptr : rowBlocks + r * stride + 1; };
    if (rank == 2) {
      for (std::size_t a = 0; a < e0; ++a) WriteRef(outer + 1, a, rowRef(a));
    } else {
      for (std::size_t a = 0; a < e0; ++a) {
        Slot* plane = planes + a * planeSlots;
        WriteHeader(plane, e1);
        WriteRef(outer + 1, a, e1 == 0 ? nullptr : plane + 1);
        for (std::size_t b = 0; b < e1; ++b) WriteRef(plane + 1, b, rowRef(a * e1 + b));
      }
    }
    rank_ = rank;
    ext_[0] = n0;
    ext_[1] = n1;
    ext_[2] = rank == 3 ? n2 : 0;
    rowStride_ = stride;
    rows_ = rowBlocks + 1;
    ref_ = outer + 1;
  }

  std::unique_ptr<Slot[]> storage_;
  void* ref_ = nullptr;
  double* rows_ = nullptr;
  std::size_t rowStride_ = 0;  // in doubles: one header slot plus the elements
  int rank_ = 0;
  int ext_[3] = {0, 0, 0};
};

}  // namespace sm
