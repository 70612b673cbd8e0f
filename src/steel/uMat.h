// A writer of MATLAB level-5 MAT-files: a 128-byte header, then one matrix
// element per variable (row vectors of doubles or 32-bit integers, scalars).
// The file is built in memory and saved at the end. Little-endian, as the
// header's "IM" says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sm {

// A MAT-file that cannot be built (a matrix completed that was never opened)
// or saved.
class MatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMatWriter {
 public:
  // Data types and array classes of the format.
  static constexpr uint32_t miINT8 = 1;
  static constexpr uint32_t miINT32 = 5;
  static constexpr uint32_t miUINT32 = 6;
  static constexpr uint32_t miDOUBLE = 9;
  static constexpr uint32_t miMATRIX = 14;
  static constexpr uint32_t mxDOUBLE_CLASS = 6;
  static constexpr uint32_t mxINT32_CLASS = 12;

  // Writes the header: `text` padded with blanks or cut to 124 bytes, then
  // the version 0x0100 and the endian indicator "IM".
  explicit TMatWriter(std::string_view text);

  // Opens a matrix element: remembers where it starts and writes its tag
  // with size 0.
  void PrimeMtlTag();
  // Completes the innermost open matrix element: its size becomes the bytes
  // written since its tag. Throws MatError when none is open.
  void CompleteMtlTag();

  // A 1 x n row vector of class double, or of class int32.
  void WriteDoubleRow(std::string_view name, const double* values, std::size_t n);
  void WriteInt32Row(std::string_view name, const int32_t* values, std::size_t n);
  // A 1 x 1 double.
  void WriteScalar(std::string_view name, double value);

  const std::string& Bytes() const { return buf_; }
  // Writes the bytes built so far. Throws MatError when it cannot.
  void Save(const std::filesystem::path& file) const;

 private:
  void U32(uint32_t v);
  void Pad8();
  // A data element: the small form (type and size in one word, data in the
  // next four bytes) when `small` allows it and the data fit in 4 bytes,
  // else a tag and the data padded to 8 bytes.
  void Element(uint32_t type, const void* data, std::size_t bytes, bool small);
  void MatrixHead(std::string_view name, uint32_t mxClass, std::size_t n);

  std::string buf_;
  std::vector<std::size_t> open_;
};

}  // namespace sm
