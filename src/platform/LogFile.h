// Size-limited, appended text log files. The active file is
// <directory>/<base>.log; when a line would take it past the size limit it
// becomes generation 1 (<base>.01.log), older generations move up by one and
// the oldest beyond the limit is removed. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace sm {

class LogFile {
 public:
  struct Options {
    std::filesystem::path directory;
    std::string baseName = "log";
    uint64_t maxBytes = 1048576;
    int maxGenerations = 99;
  };

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // (Re)configures the file; lines written afterwards go to the new place.
  void Configure(const Options& options);
  bool Configured() const;
  std::filesystem::path ActivePath() const;

  // Appends the lines, each ending in CR LF, as one block. Errors of the file
  // system are swallowed: logging never fails its caller.
  void Write(const std::vector<std::string>& lines);

  // Local time "yyyy-mm-dd hh:nn:ss.zzz".
  static std::string Now();

 private:
  void RotateLocked();
  mutable std::mutex mutex_;
  Options options_;
  bool configured_ = false;
};

}  // namespace sm
