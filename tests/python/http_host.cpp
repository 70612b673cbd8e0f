// A host for the HTTP checks: the library with its data server on a given
// port, the built-in caster and (unless told otherwise) the calculation
// running. Written only against the public header.
//
//   http_host PORT [--no-calculation]
//
// Prints "READY <port>" once the server and the calculation are up, then
// "STEPS <counter> <seconds>" for every line read from standard input (the
// step counter and the time since start, for step-rate figures), and shuts
// the library down when standard input ends or reads "quit".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "LSmDSMX.h"

// Fontconfig (asked for fonts by the panel) keeps about 1 KB of settings for
// the life of the process; the leak checker passes over that library only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: http_host PORT [--no-calculation]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const bool calculation = !(argc > 2 && std::strcmp(argv[2], "--no-calculation") == 0);
  const auto start = std::chrono::steady_clock::now();
  if (SmInit(1, 1, port) != 0) {
    std::fprintf(stderr, "http_host: SmInit failed\n");
    return 1;
  }
  const std::u16string none = u"no-such-configuration.xlsx";
  SmInputData(none.c_str());  // 115: the built-in caster
  const double tl = SmTemperatureLiquidus();
  int rc = SmSTechnology(tl + 30, 1.0, 100, 3, 0);
  if (calculation) {
    if (rc == 0) rc = SmInitThread();
    if (rc == 0) rc = SmStartThread();
    if (rc != 0) {
      std::fprintf(stderr, "http_host: calculation not started (%d)\n", rc);
      SmDone();
      return 1;
    }
  }
  std::printf("READY %d\n", port);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line) && line != "quit") {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("STEPS %d %.6f\n", SmCounter(), t);
    std::fflush(stdout);
  }
  if (calculation) {
    SmStopThread();
    SmDoneThread();
  }
  SmDone();
  std::printf("DONE\n");
  return 0;
}
