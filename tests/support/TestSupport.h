// Helpers shared by the tests: a private temporary directory per test, the
// "projectdir" environment pointed into it, and reading the event log.
#pragma once

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace smtest {

// A fresh directory under the system temporary directory, removed again when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets "projectdir" to a fresh temporary directory that has the subfolder
// log/qvelt/, and points the event log there; restores the environment when
// the object goes away.
class ProjectDir {
 public:
  ProjectDir();
  ~ProjectDir();
  std::filesystem::path LogDir() const { return dir_.path() / "log" / "qvelt"; }
  const std::filesystem::path& Root() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool hadOld_ = false;
  std::string old_;
};

// Lines of a text file with CR LF stripped; empty when it does not exist.
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// Lines of the active event log file.
std::vector<std::string> LogLines();

// Number of log lines that end in `tail` (e.g. "[W350] Warning reinit of VAD DLL").
int CountLogLines(const std::string& tail);

// Index of the first log line at or after `from` that contains `text`, or -1.
int FindLogLine(const std::string& text, int from = 0);

// Looks at `condition` every few milliseconds until it holds (true) or
// `limit` has passed (false). For state that offers nothing to wait on, such
// as the step counter of the running library.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Sets an environment variable for the life of the object.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace smtest
