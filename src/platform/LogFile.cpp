#include "platform/LogFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/DelphiFormat.h"

namespace sm {

namespace fs = std::filesystem;

void LogFile::Configure(const Options& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_ = options;
  if (options_.maxGenerations < 0) options_.maxGenerations = 0;
  configured_ = true;
}

bool LogFile::Configured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configured_;
}

fs::path LogFile::ActivePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.directory / (options_.baseName + ".log");
}

namespace {
fs::path Generation(const fs::path& dir, const std::string& base, int n) {
  return dir / (base + "." + FormatInt(n, 0, 2) + ".log");
}
}  // namespace

void LogFile::RotateLocked() {
  std::error_code ec;
  const auto& dir = options_.directory;
  const auto& base = options_.baseName;
  if (options_.maxGenerations <= 0) {
    fs::remove(dir / (base + ".log"), ec);
    return;
  }
  fs::remove(Generation(dir, base, options_.maxGenerations), ec);
  for (int n = options_.maxGenerations - 1; n >= 1; --n) {
    const auto from = Generation(dir, base, n);
    if (fs::exists(from, ec)) fs::rename(from, Generation(dir, base, n + 1), ec);
  }
  fs::rename(dir / (base + ".log"), Generation(dir, base, 1), ec);
}

void LogFile::Write(const std::vector<std::string>& lines) {
  std::string block;
  for (const auto& l : lines) {
    block += l;
    block += CRLF;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!configured_) return;
  const fs::path active = options_.directory / (options_.baseName + ".log");
  std::error_code ec;
  const auto size = fs::file_size(active, ec);
  if (!ec && size > 0 && size + block.size() > options_.maxBytes) RotateLocked();
  std::FILE* f = std::fopen(active.c_str(), "ab");
  if (!f) return;
  std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
}

std::string LogFile::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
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
