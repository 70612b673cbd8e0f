/*
 * Writes a file through a temporary file in the target's directory that is renamed over the target
 * only when complete. AtomicFileWriter opens the temporary file in its constructor, Write appends
 * to it, and Commit optionally fsyncs, closes and renames. Every failure after the open goes
 * through Fail, which closes, unlinks the temporary file and throws. The destructor removes the
 * temporary file unless Commit or Fail already settled it. ReplaceFileWith runs the same steps
 * with a caller-made temporary name and returns an error number instead of throwing.
 */
#include "platform/FileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/Limits.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

std::string SystemMessage(int err) { return std::error_code(err, std::generic_category()).message(); }

// Length of the longest prefix of s within `max` bytes that does not cut a
// UTF-8 sequence.
std::size_t Utf8Prefix(const std::string& s, std::size_t max) {
  // A string that already fits keeps its full length.
  if (s.size() <= max) return s.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Writes all n bytes to fd, retrying interrupted and short writes: 0, or
// the system's error number (ENOSPC for a write that makes no progress).
int WriteAll(int fd, const char* p, std::size_t n) noexcept {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // A write that returns 0 for a nonzero count would loop forever, so it counts as a full disk.
    if (w == 0) return ENOSPC;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

fs::path TemporaryNameFor(const fs::path& target, const std::string& prefix, const std::string& suffix) {
  const std::string name = target.filename().string();
  const std::size_t taken = prefix.size() + suffix.size();
  // When prefix and suffix alone reach the limit, the name part is dropped entirely.
  const std::size_t room = limits::FileNameBytes > taken ? limits::FileNameBytes - taken : 0;
  // A bare file name gets ".", so the temporary file is on the target's file system and rename can
  // replace the target.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return dir / (prefix + name.substr(0, Utf8Prefix(name, room)) + suffix);
}

AtomicFileWriter::AtomicFileWriter(fs::path target, bool durable, TempName temp)
    : target_(std::move(target)), durable_(durable) {
  if (target_.filename().empty() || target_.filename() == "." || target_.filename() == "..")
    throw FileWriteError("'" + target_.string() + "' cannot be written: no file name");
  if (temp == TempName::Fixed) {
    temp_ = TemporaryNameFor(target_, "", ".tmp");
    // O_TRUNC reuses a temporary file left behind by a crashed write.
    do fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd_ < 0 && errno == EINTR);
  } else {
    std::random_device rd;
    // O_EXCL refuses an existing name, so a clash retries with a new random suffix, up to 16
    // times; any other error stops at once.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
      temp_ = TemporaryNameFor(target_, ".", suffix);
      do fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  if (fd_ < 0) {
    const int err = errno;
    throw FileWriteError("'" + target_.string() + "' cannot be written: " + SystemMessage(err));
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  // After a successful rename the temporary name no longer exists.
  if (committed_) return;
  if (fd_ >= 0) ::close(fd_);
  ::unlink(temp_.c_str());
}

void AtomicFileWriter::Fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  // The destructor then leaves the already removed file alone.
  committed_ = true;  // nothing left to clean up
  throw FileWriteError("'" + target_.string() + "' cannot be written: " + SystemMessage(err));
}

void AtomicFileWriter::Write(const void* data, std::size_t n) {
  if (fd_ < 0) throw FileWriteError("'" + target_.string() + "' cannot be written: already closed");
  if (const int err = WriteAll(fd_, static_cast<const char*>(data), n); err != 0) Fail(err);
}

void AtomicFileWriter::Commit() {
  if (fd_ < 0) throw FileWriteError("'" + target_.string() + "' cannot be written: already closed");
  if (durable_ && ::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // fd_ is cleared before close, so a failing close does not make Fail close the descriptor a
  // second time.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes, bool durable) {
  AtomicFileWriter f(target, durable);
  f.Write(bytes);
  f.Commit();
}

int ReplaceFileWith(const fs::path& target, const fs::path& temp, std::string_view bytes) noexcept {
  int fd;
  do fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int err = WriteAll(fd, bytes.data(), bytes.size());
  // The first error is kept; a close error counts only when every write succeeded.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace sm
