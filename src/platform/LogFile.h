// Size-limited, appended text log files. The active file is
// <directory>/<base>.log; when a line would take it past the size limit it
// becomes generation 1 (<base>.01.log), older generations move up by one and
// the oldest beyond the limit is removed. Safe to call from several threads.
//
// Every write is checked. When the file cannot be written (full disk, a
// file-size limit, the folder gone) the lines are counted as lost, one
// message goes to stderr for the whole failing stretch, and the first block
// written afterwards starts with a notice of the lines lost. A block cut off
// part-way leaves a torn last line: the next block then begins on a fresh
// line, so no line is ever glued onto a torn one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
  // The notice written before the first block after lost lines (without its
  // line end); empty: a plain notice.
  using LostNotice = std::function<std::string(uint64_t lostLines, const std::string& reason)>;

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // (Re)configures the file; lines written afterwards go to the new place.
  void Configure(const Options& options, LostNotice notice = nullptr);
  bool Configured() const;
  std::filesystem::path ActivePath() const;
  // Forgets the configuration and gives its memory back; writes are dropped
  // until the next Configure.
  void Close();

  // Appends the lines, each ending in CR LF, as one block. Returns false when
  // the block could not be written whole; logging never throws.
  bool Write(const std::vector<std::string>& lines);

  // Lines lost since the file was configured.
  uint64_t LostLines() const;

  // Whether a log file can be appended to (and created) in `directory`;
  // `reason` gets the system's message when not.
  static bool CanAppend(const std::filesystem::path& directory, const std::string& baseName, std::string* reason);

  // Local time "yyyy-mm-dd hh:nn:ss.zzz".
  static std::string Now();

 private:
  void RotateLocked();
  void FailedLocked(const std::string& reason, uint64_t lines);
  mutable std::mutex mutex_;
  Options options_;
  LostNotice notice_;
  bool configured_ = false;
  bool torn_ = false;         // the file ends inside a line
  bool failing_ = false;      // the last write failed (stderr was told)
  uint64_t pendingLost_ = 0;  // lost since the last notice
  uint64_t lostTotal_ = 0;
  std::string lastReason_;
};

}  // namespace sm
