// Runs the library the way a host does at log level 2 and leaves its trend
// files and channel workbook in WORKDIR: the built-in caster, heat 9001 with
// one technology call per auxiliary pass (casting speeds 1.00, 1.05, ...),
// then heat 9002 with one more call.
//
//   trend_tool WORKDIR [CALLS]
//
// Prints one line per trend file. Exit code 0 when every expected trend line
// arrived before its deadline; 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "LSmDSMX.h"

namespace fs = std::filesystem;

namespace {

int DataLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  int n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n > 2 ? n - 2 : 0;
}

// Waits until `file` has `lines` data lines; false when the deadline passes.
bool AwaitLines(const fs::path& file, int lines) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (DataLines(file) < lines) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "trend_tool: %s has %d data lines, %d expected\n", file.c_str(), DataLines(file), lines);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until the model has computed `seconds` more model time.
bool AwaitModelTime(double seconds) {
  double v[3] = {};
  SmGetVirtualValues(v, 3);
  const double until = v[2] + seconds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (v[2] < until) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SmGetVirtualValues(v, 3);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trend_tool WORKDIR [CALLS]\n");
    return 2;
  }
  const int calls = argc > 2 ? std::atoi(argv[2]) : 6;
  const fs::path dir = fs::absolute(argv[1]);
  fs::remove_all(dir);
  fs::create_directories(dir / "log" / "qvelt");
  setenv("projectdir", dir.c_str(), 1);
  fs::current_path(dir);  // the channel workbook lands here
  const fs::path log = dir / "log" / "qvelt";

  int rc = SmInit(2, 1, 0);
  if (rc != 0) std::fprintf(stderr, "trend_tool: SmInit returned %d\n", rc);
  const std::string name = (dir / "missing.xlsx").string();
  const std::u16string wide(name.begin(), name.end());
  rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(wide.c_str()));
  if (rc != 115) std::fprintf(stderr, "trend_tool: SmInputData returned %d\n", rc);
  const double tcast = SmTemperatureLiquidus() + 30;

  bool ok = true;
  SmNewHeat(9001);  // opens the heat's file; SmInitThread opens it once more
  // The first process data before the calculation is built, as a host gives
  // them: the start field is the steady state for them.
  if (SmSTechnology(tcast, 1.0, 100, 3, 0) != 0 || SmInitThread() != 0 || SmStartThread() != 0) {
    std::fprintf(stderr, "trend_tool: the calculation did not start\n");
    ok = false;
  }
  const fs::path first = log / "VValue01_9001.CSV";
  ok = ok && AwaitLines(first, 1);
  for (int i = 1; ok && i < calls; ++i) {
    SmSTechnology(tcast, 1.0 + 0.05 * i, 100, 3, 0);
    ok = AwaitLines(first, i + 1);
  }
  // Passes without a technology call add no line.
  ok = ok && AwaitModelTime(15);
  if (ok && DataLines(first) != calls) {
    std::fprintf(stderr, "trend_tool: %d data lines after passes without a call, %d expected\n", DataLines(first),
                 calls);
    ok = false;
  }

  SmNewHeat(9002);
  const fs::path second = log / "VValue01_9002.CSV";
  SmSTechnology(tcast, 0.9, 100, 3, 0);
  ok = ok && AwaitLines(second, 1);

  SmStopThread();
  SmDoneThread();
  SmDone();
  std::printf("%s %d\n%s %d\n", first.c_str(), DataLines(first), second.c_str(), DataLines(second));
  return ok ? 0 : 1;
}
