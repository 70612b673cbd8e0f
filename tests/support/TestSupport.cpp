/*
 * Test fixtures: TempDir makes a randomly named directory under the system temporary directory and
 * removes it with its contents on destruction; ProjectDir owns one, creates its log/qvelt folder,
 * points "projectdir" and the event log there, and restores the variable on destruction. The log
 * helpers read the active log file line by line with CR stripped, and Eventually polls a condition
 * until a deadline.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "core/UoLog.h"

namespace fs = std::filesystem;

namespace smtest {

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  // create_directory returns false for a name that already exists, so a collision just draws
  // another number; after 100 failures the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("smtest-" + std::to_string(gen()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

ProjectDir::ProjectDir() {
  if (const char* old = std::getenv("projectdir")) {
    hadOld_ = true;
    old_ = old;
  }
  // The log folder must exist before the event log is started in it.
  fs::create_directories(LogDir());
  setenv("projectdir", dir_.path().c_str(), 1);
  sm::eventlog::Start(LogDir(), "SmDSMX01");
  sm::eventlog::ResetRepeatMemory();
}

ProjectDir::~ProjectDir() {
  if (hadOld_)
    setenv("projectdir", old_.c_str(), 1);
  else
    unsetenv("projectdir");
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LogLines() { return ReadLines(sm::eventlog::ActiveFile()); }

int CountLogLines(const std::string& tail) {
  int n = 0;
  for (const auto& l : LogLines())
    if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) ++n;
  return n;
}

int FindLogLine(const std::string& text, int from) {
  const auto lines = LogLines();
  // A negative from starts at the first line.
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
  return -1;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The condition is tested before the deadline, so it runs at least once even for a zero limit.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace smtest
