#include "core/UoLog.h"

#include <mutex>

#include "core/UoInit.h"
#include "platform/LogFile.h"

namespace sm {

namespace {

LogFile& File() {
  static LogFile file;
  return file;
}

std::once_flag& DefaultOnce() {
  static std::once_flag once;
  return once;
}

void EnsureStarted() {
  std::call_once(DefaultOnce(), [] {
    if (!File().Configured()) {
      LogFile::Options o;
      o.directory = DefaultLogDirectory();
      o.baseName = "SmDSMX01";
      File().Configure(o);
    }
  });
}

std::string ReplaceNow(std::string line) {
  const std::string tag = "{now}";
  for (auto pos = line.find(tag); pos != std::string::npos; pos = line.find(tag, pos)) {
    const std::string now = LogFile::Now();
    line.replace(pos, tag.size(), now);
    pos += now.size();
  }
  return line;
}

// The last text written by one of the two routines, shared by all threads.
class RepeatMemory {
 public:
  // True when the text differs from the last one (and becomes the last one).
  bool Admit(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (text == last_) return false;
    last_ = text;
    return true;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_.clear();
  }

 private:
  std::mutex mutex_;
  std::string last_;
};

RepeatMemory& ModelMemory() {
  static RepeatMemory m;
  return m;
}
RepeatMemory& InterfaceMemory() {
  static RepeatMemory m;
  return m;
}

void Emit(RepeatMemory& memory, const std::string& kind, int code, const std::string& text) {
  try {
    if (!memory.Admit(text)) return;
    EnsureStarted();
    File().Write({LogFile::Now() + " [" + kind + std::to_string(code) + "] " + text});
  } catch (...) {
    // Logging never fails its caller.
  }
}

}  // namespace

void LogModelEvent(const std::string& kind, int code, const std::string& text) {
  Emit(ModelMemory(), kind, code, text);
}

void LogInterfaceEvent(const std::string& kind, int code, const std::string& text) {
  Emit(InterfaceMemory(), kind, code, text);
}

namespace eventlog {

void Start(const std::filesystem::path& directory, const std::string& baseName) {
  std::call_once(DefaultOnce(), [] {});
  LogFile::Options o;
  o.directory = directory;
  o.baseName = baseName;
  o.maxBytes = 1048576;
  o.maxGenerations = 99;
  File().Configure(o);
}

void WriteRaw(const std::vector<std::string>& lines) {
  try {
    EnsureStarted();
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.push_back(ReplaceNow(l));
    File().Write(out);
  } catch (...) {
  }
}

std::filesystem::path ActiveFile() {
  EnsureStarted();
  return File().ActivePath();
}

void ResetRepeatMemory() {
  ModelMemory().Reset();
  InterfaceMemory().Reset();
}

}  // namespace eventlog
}  // namespace sm
