/*
 * Appends lines to the event log "<base>.log" in a configured directory and rotates it to numbered
 * generations before it would grow past maxBytes. Every member runs under mutex_, and Write
 * returns false until Configure has run. Each Write opens, appends and closes the file, so a file
 * removed or renamed from outside is recreated on the next write. A failed write counts its lines
 * as lost and prints one stderr message per run of failures; the next successful write first adds
 * a line reporting the count. A partial write that ends inside a line sets torn_, so the next
 * write begins with CR LF.
 */
#include "platform/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/DelphiFormat.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

fs::path Generation(const fs::path& dir, const std::string& base, int n) {
  // Two-digit numbers: generation 3 of base "events" is "events.03.log".
  return dir / (base + "." + FormatInt(n, 0, 2) + ".log");
}

std::string SystemMessage(int err) { return std::error_code(err, std::generic_category()).message(); }

int OpenForAppend(const fs::path& file) {
  int fd;
  do fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data`; returns the bytes written and sets err on a failure.
size_t WriteAll(int fd, const std::string& data, int& err) {
  size_t done = 0;
  err = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

void LogFile::Configure(const Options& options, LostNotice notice) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_ = options;
  notice_ = std::move(notice);
  // Zero generations make RotateLocked delete the full log instead of keeping it.
  if (options_.maxGenerations < 0) options_.maxGenerations = 0;
  configured_ = true;
  // Reconfiguring discards earlier failures, so lines lost before are never reported.
  torn_ = failing_ = false;
  pendingLost_ = lostTotal_ = 0;
}

bool LogFile::Configured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configured_;
}

fs::path LogFile::ActivePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.directory / (options_.baseName + ".log");
}

void LogFile::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  {
    Options old = std::move(options_);  // takes the memory along when it goes
    options_ = Options();
    LostNotice oldNotice = std::move(notice_);
    notice_ = nullptr;
  }
  // Swapping with an empty string frees the capacity, which clear() would keep.
  std::string().swap(lastReason_);
  configured_ = torn_ = failing_ = false;
  pendingLost_ = 0;
}

uint64_t LogFile::LostLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lostTotal_;
}

void LogFile::RotateLocked() {
  std::error_code ec;
  const auto& dir = options_.directory;
  const auto& base = options_.baseName;
  if (options_.maxGenerations <= 0) {
    fs::remove(dir / (base + ".log"), ec);
    return;
  }
  // With maxGenerations 3: .03 removed, .02 to .03, .01 to .02, .log to .01; highest first, so no
  // rename overwrites a file still to move. Errors are ignored so the write goes on.
  fs::remove(Generation(dir, base, options_.maxGenerations), ec);
  for (int n = options_.maxGenerations - 1; n >= 1; --n) {
    const auto from = Generation(dir, base, n);
    if (fs::exists(from, ec)) fs::rename(from, Generation(dir, base, n + 1), ec);
  }
  fs::rename(dir / (base + ".log"), Generation(dir, base, 1), ec);
  // A torn line stays behind in the old generation.
  torn_ = false;
}

void LogFile::FailedLocked(const std::string& reason, uint64_t lines) {
  pendingLost_ += lines;
  lostTotal_ += lines;
  lastReason_ = reason;
  // Counts grow with every failure, but the stderr message is printed only on the first failure of
  // a run.
  if (failing_) return;
  failing_ = true;
  // The log cannot take its own failure: one message on stderr for the stretch.
  const std::string path = (options_.directory / (options_.baseName + ".log")).string();
  std::fprintf(stderr, "LSmDSMX: event log %s cannot be written (%s); lines are lost until it can be again\n",
               path.c_str(), reason.c_str());
  std::fflush(stderr);
}

bool LogFile::Write(const std::vector<std::string>& lines) {
  try {
    // The block is built before locking to keep the locked section short; an exception
    // (allocation) reaches the catch and gives false.
    std::string block;
    for (const auto& l : lines) {
      block += l;
      block += CRLF;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!configured_) return false;
    const fs::path active = options_.directory / (options_.baseName + ".log");
    std::error_code ec;
    const auto size = fs::file_size(active, ec);
    // E.g. maxBytes 1048576, file 1048000, block 600: rotate. An empty or missing file is never
    // rotated, so a block larger than maxBytes still goes into it.
    if (!ec && size > 0 && size + block.size() > options_.maxBytes) RotateLocked();

    std::string out;
    // Ends the line a previous partial write left cut off.
    if (torn_) out += CRLF;
    if (pendingLost_ > 0) {
      const std::string reason = lastReason_;
      out += notice_ ? notice_(pendingLost_, reason)
                                 : Now() + " " + std::to_string(pendingLost_) +
                                       " lines of this log were lost: the file could not be written (" + reason + ")";
      out += CRLF;
    }
    out += block;

    const int fd = OpenForAppend(active);
    if (fd < 0) {
      // Only this call's lines are counted, not the notice line.
      FailedLocked(SystemMessage(errno), lines.size());
      return false;
    }
    int err = 0;
    const size_t done = WriteAll(fd, out, err);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (done < out.size() || err != 0) {
      // The part that got out may end inside a line.
      if (done > 0) torn_ = !(done >= 2 && out.compare(done - 2, 2, CRLF) == 0);
      // A short write without an error number is reported as a full disk.
      FailedLocked(SystemMessage(err != 0 ? err : ENOSPC), lines.size());
      return false;
    }
    // The pending count was written into the notice line, so it starts again from zero.
    torn_ = false;
    failing_ = false;
    pendingLost_ = 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool LogFile::CanAppend(const fs::path& directory, const std::string& baseName, std::string* reason) {
  // Opens with O_CREAT, so a missing log file is created by the check; no lock or configuration is
  // needed.
  const int fd = OpenForAppend(directory / (baseName + ".log"));
  if (fd < 0) {
    if (reason) *reason = SystemMessage(errno);
    return false;
  }
  ::close(fd);
  return true;
}

std::string LogFile::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // The millisecond part that to_time_t drops; the time is local, formatted year-month-day
  // hour:minute:second.milliseconds.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace sm
