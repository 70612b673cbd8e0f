// Writing files that a reader may open while they are written or after a
// failed write: the bytes go to a temporary file beside the target, which is
// renamed over the target only once it is complete. A reader sees the old
// file or the whole new one, never a part; a write that fails (full disk, a
// file-size limit, no permission) removes the temporary file and leaves the
// old target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sm {

// Every failure, with the target's name and the system's reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AtomicFileWriter {
 public:
  enum class TempName {
    Unique,  // ".<name>.<random>.tmp": several writers of one target never meet
    Fixed,   // "<name>.tmp": for a file with one writer; a crashed write is overwritten next time
  };
  // Creates the temporary file. `durable`: the data reaches the disk
  // (fsync) before the rename.
  explicit AtomicFileWriter(std::filesystem::path target, bool durable = false, TempName temp = TempName::Unique);
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const void* data, std::size_t n);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Closes the temporary file and renames it over the target.
  void Commit();

  const std::filesystem::path& Target() const { return target_; }

 private:
  [[noreturn]] void Fail(int err);
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool durable_;
  int fd_ = -1;
  bool committed_ = false;
};

// The whole file in one call.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, bool durable = false);

// WriteFileAtomically through a temporary name the caller made beforehand
// (TemporaryNameFor, unique to the writer): allocates nothing, for writers
// that run in a loop. 0, or the system's error number (the temporary file
// is then removed and the target left as it was).
int ReplaceFileWith(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view bytes) noexcept;

// A temporary name beside `target`: prefix + the target's file name +
// suffix, no longer than limits::FileNameBytes however long the target's name
// is (the name is shortened in it, never cut inside a UTF-8 sequence).
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, const std::string& prefix,
                                       const std::string& suffix);

}  // namespace sm
