/*
 * Builds a MAT-file in one string buffer and writes that buffer to disk in a single piece. Each
 * Write call opens a matrix element whose tag has a placeholder size. It then appends the array
 * flags, the 1 x n dimensions, the name and the data as sub-elements, and patches the size once
 * the byte count is known. The offsets of open elements sit on a stack, so PrimeMtlTag and
 * CompleteMtlTag pair like brackets and may nest. Element chooses between the packed four-byte
 * form and a tag plus data padded to 8 bytes.
 */
#include "steel/uMat.h"

#include <bit>
#include <cstring>
#include <fstream>

namespace sm {

namespace {

// Values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the MAT writer writes little-endian files");

// 124 text bytes, the 2 version bytes and the 2 indicator bytes make a 128-byte header, so the
// first element starts 8-aligned.
constexpr std::size_t kHeaderText = 124;
constexpr std::size_t kInitialSize = 640000;

}  // namespace

TMatWriter::TMatWriter(std::string_view text) {
  buf_.reserve(kInitialSize);
  // Longer text is cut and shorter text is blank-filled; a 10-character text, for example, gets
  // 114 blanks.
  std::string head(text.substr(0, kHeaderText));
  head.resize(kHeaderText, ' ');
  buf_ = head;
  // Version 0x0100 and "IM", written little-endian.
  buf_ += '\x00';
  buf_ += '\x01';
  buf_ += 'I';
  buf_ += 'M';
}

void TMatWriter::U32(uint32_t v) {
  // Least significant byte first, so 14 (miMATRIX) becomes 0E 00 00 00.
  for (int b = 0; b < 4; ++b) buf_ += static_cast<char>((v >> (8 * b)) & 0xFF);
}

void TMatWriter::Pad8() {
  while (buf_.size() % 8 != 0) buf_ += '\0';
}

void TMatWriter::PrimeMtlTag() {
  open_.push_back(buf_.size());
  U32(miMATRIX);
  U32(0);
}

void TMatWriter::CompleteMtlTag() {
  if (open_.empty()) throw MatError("PrimeMtlTag must be called before CompleteMtlTag");
  const std::size_t start = open_.back();
  open_.pop_back();
  // The element's own 8-byte tag is not counted. Every sub-element ends 8-aligned, so the size is
  // a multiple of 8.
  const std::size_t size = buf_.size() - start - 8;
  if (size > 0xFFFFFFFFu) throw MatError("MAT element larger than 4 GiB");
  // The size word sits at start + 4 and is overwritten byte by byte.
  for (int b = 0; b < 4; ++b) buf_[start + 4 + static_cast<std::size_t>(b)] = static_cast<char>((size >> (8 * b)) & 0xFF);
}

void TMatWriter::Element(uint32_t type, const void* data, std::size_t bytes, bool small) {
  if (bytes > 0xFFFFFFFFu) throw MatError("MAT element larger than 4 GiB");
  // An empty name fails bytes > 0 and takes the long form: an 8-byte tag with size 0 and no data.
  // A 1-byte miINT8 name gives the word 0x00010001, then the byte and three zeros.
  if (small && bytes > 0 && bytes <= 4) {
    U32(static_cast<uint32_t>(bytes) << 16 | type);
    const std::size_t at = buf_.size();
    buf_.append(4, '\0');
    std::memcpy(&buf_[at], data, bytes);
    return;
  }
  U32(type);
  U32(static_cast<uint32_t>(bytes));
  if (bytes > 0) buf_.append(static_cast<const char*>(data), bytes);
  Pad8();
}

void TMatWriter::MatrixHead(std::string_view name, uint32_t mxClass, std::size_t n) {
  if (n > 0x7FFFFFFF) throw MatError("MAT array too long");
  const uint32_t flags[2] = {mxClass, 0};
  Element(miUINT32, flags, sizeof flags, false);
  const int32_t dims[2] = {1, static_cast<int32_t>(n)};
  Element(miINT32, dims, sizeof dims, false);
  Element(miINT8, name.data(), name.size(), true);
}

void TMatWriter::WriteDoubleRow(std::string_view name, const double* values, std::size_t n) {
  PrimeMtlTag();
  MatrixHead(name, mxDOUBLE_CLASS, n);
  Element(miDOUBLE, values, n * sizeof(double), false);
  CompleteMtlTag();
}

void TMatWriter::WriteInt32Row(std::string_view name, const int32_t* values, std::size_t n) {
  PrimeMtlTag();
  MatrixHead(name, mxINT32_CLASS, n);
  // Small is allowed, so a single int32 is packed beside its tag. Doubles never are, because 8
  // bytes exceed the packed form.
  Element(miINT32, values, n * sizeof(int32_t), true);
  CompleteMtlTag();
}

void TMatWriter::WriteScalar(std::string_view name, double value) { WriteDoubleRow(name, &value, 1); }

void TMatWriter::Save(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Each step runs only while the stream is good. The close is checked too, because a failed flush
  // there sets the stream's error state.
  if (out) out.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  if (out) out.close();
  if (!out) throw MatError("cannot write " + file.string());
}

}  // namespace sm
