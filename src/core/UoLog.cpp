/*
 * Writes the event log through the single LogFile kept in the runtime's log state. LogModelEvent
 * and LogInterfaceEvent both go through Emit, which stops once the log is closed, drops a text
 * equal to the last one that routine admitted, makes sure the file is configured, and writes one
 * time-stamped line. On the first write the file is pointed at the default directory and base
 * name, unless eventlog::Start has already used up the once flag. WriteRaw writes whole blocks
 * that skip the repeat memory and have "{now}" filled in.
 */
#include "core/UoLog.h"

#include <mutex>

#include "core/UoInit.h"
#include "core/UoRuntime.h"
#include "platform/Limits.h"
#include "platform/LogFile.h"

namespace sm {

namespace {

TEventLogState& State() { return Runtime().Log; }
LogFile& File() { return State().File; }

void Configure(const std::filesystem::path& directory, const std::string& baseName) {
  LogFile::Options o;
  o.directory = directory;
  o.baseName = baseName;
  o.maxBytes = limits::LogFileBytes;
  o.maxGenerations = limits::LogGenerations;
  // LogFile writes the line this callback builds ahead of the next block after writes have failed;
  // it carries the number of lost lines and the system's reason.
  File().Configure(o, [](uint64_t lost, const std::string& reason) {
    return LogFile::Now() + " [W" + std::to_string(eventlog::LinesLostCode) + "] " + std::to_string(lost) +
           " lines of this log were lost: the file could not be written (" + reason + ")";
  });
}

void EnsureStarted() {
  // call_once applies the default at most once across all threads, and the Configured check keeps
  // a configuration that Start has already made.
  std::call_once(State().DefaultOnce, [] {
    if (!File().Configured()) Configure(DefaultLogDirectory(), "SmDSMX01");
  });
}

std::string ReplaceNow(std::string line) {
  const std::string tag = "{now}";
  // The search resumes after the inserted time, so each "{now}" gets its own fresh time and text
  // inside the time is never searched again.
  for (auto pos = line.find(tag); pos != std::string::npos; pos = line.find(tag, pos)) {
    const std::string now = LogFile::Now();
    line.replace(pos, tag.size(), now);
    pos += now.size();
  }
  return line;
}

void Emit(TRepeatMemory& memory, const std::string& kind, int code, const std::string& text) {
  try {
    if (State().Closed) return;
    // Only consecutive repeats are dropped: texts A, A, B, A give three lines. The text is
    // recorded as the last one even if the write that follows fails.
    if (!memory.Admit(text)) return;
    EnsureStarted();
    File().Write({LogFile::Now() + " [" + kind + std::to_string(code) + "] " + text});
  } catch (...) {
    // Logging never fails its caller.
  }
}

}  // namespace

void LogModelEvent(const std::string& kind, int code, const std::string& text) {
  Emit(State().ModelMemory, kind, code, text);
}

void LogInterfaceEvent(const std::string& kind, int code, const std::string& text) {
  Emit(State().InterfaceMemory, kind, code, text);
}

namespace eventlog {

void Start(const std::filesystem::path& directory, const std::string& baseName) {
  // Running an empty function marks the once flag as done, so EnsureStarted never overwrites this
  // configuration with the default.
  std::call_once(State().DefaultOnce, [] {});
  Configure(directory, baseName);
}

bool CanWrite(const std::filesystem::path& directory, const std::string& baseName, std::string* reason) {
  return LogFile::CanAppend(directory, baseName, reason);
}

void WriteRaw(const std::vector<std::string>& lines) {
  try {
    if (State().Closed) return;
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
  State().ModelMemory.Reset();
  State().InterfaceMemory.Reset();
}

}  // namespace eventlog
}  // namespace sm
