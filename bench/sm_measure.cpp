// sm_measure: measures the running library the way a level-2 host meets it.
//
// Written against the public header only. It runs the built-in caster (or a
// configuration workbook) in a private temporary working directory, so that no
// stored field or log of an earlier run takes part, and prints:
//  1. start to steady state: the metallurgical length along the run and the
//     number of steps until it stays within 0.5 % of its converged value;
//  2. speed: steps per second and real-time factor of the running library
//     (calculation and auxiliary thread, dumps at their default), CPU per
//     model step split into kernel, output step and auxiliary pass;
//  3. latency: every result query and process-data setter called from a host
//     thread while the model runs at full speed, with p50/p90/p99/p99.9/max
//     per kind.
//
// Usage: sm_measure [--speed M_PER_MIN] [--config WORKBOOK] [--log-level N]
//                   [--calls N] [--steady-steps N] [--latency-seconds S]
//                   [--pause-us N] [--start MODE] [--keep]
// The host calls every kind once per round and pauses --pause-us (default
// 1000 us) between rounds, as a host polling in cycles does; 0 calls back to
// back.
// The environment variable SM_MEASURE_CONFIG names a workbook as --config
// does (a workbook that chooses the start of the field, for instance).
// --start MODE sets the environment variable SM_START_FIELD to MODE (steady
// or uniform) for a library that takes its start field from there; the
// library's log says which start it made.
// Exit code: 0 when every phase produced an answer; 1 when the model did not
// run, did not reach a steady state, or a call kind got fewer calls than
// asked for; 2 for bad arguments or a library that cannot be initialised.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "LSmDSMX.h"

// Run statistics are optional so that the same host can measure a library
// built before they existed.
#pragma weak SmGetRunStatistics

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string LoadAverage() {
  std::string s;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    char buf[128] = {};
    if (std::fgets(buf, sizeof buf, f)) s = buf;
    std::fclose(f);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s.empty() ? "unknown" : s;
}

struct Options {
  double speed = 1.0;
  std::string config;  // empty: the built-in caster
  int logLevel = 1;
  long calls = 10000;
  long steadySteps = 6000;
  double latencySeconds = 300;
  long pauseUs = 1000;  // between two rounds of calls
  std::string start;    // SM_START_FIELD for the library; empty: as set
  bool keep = false;
  bool help = false;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  if (const char* c = std::getenv("SM_MEASURE_CONFIG")) o.config = c;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    auto value = [&](const char* name) -> const char* {
      if (a + 1 >= argc) {
        std::fprintf(stderr, "sm_measure: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++a];
    };
    const char* v = nullptr;
    char* end = nullptr;
    if (arg == "--speed") {
      if (!(v = value("--speed"))) return false;
      o.speed = std::strtod(v, &end);
      if (*end || !(o.speed > 0 && o.speed <= 10)) return false;
    } else if (arg == "--config") {
      if (!(v = value("--config"))) return false;
      o.config = v;
    } else if (arg == "--log-level") {
      if (!(v = value("--log-level"))) return false;
      o.logLevel = static_cast<int>(std::strtol(v, &end, 10));
      if (*end || o.logLevel < 0 || o.logLevel > 2) return false;
    } else if (arg == "--calls") {
      if (!(v = value("--calls"))) return false;
      o.calls = std::strtol(v, &end, 10);
      if (*end || o.calls < 1) return false;
    } else if (arg == "--steady-steps") {
      if (!(v = value("--steady-steps"))) return false;
      o.steadySteps = std::strtol(v, &end, 10);
      if (*end || o.steadySteps < 100) return false;
    } else if (arg == "--latency-seconds") {
      if (!(v = value("--latency-seconds"))) return false;
      o.latencySeconds = std::strtod(v, &end);
      if (*end || !(o.latencySeconds > 0)) return false;
    } else if (arg == "--pause-us") {
      if (!(v = value("--pause-us"))) return false;
      o.pauseUs = std::strtol(v, &end, 10);
      if (*end || o.pauseUs < 0) return false;
    } else if (arg == "--start") {
      if (!(v = value("--start"))) return false;
      o.start = v;
    } else if (arg == "--help") {
      o.help = true;
      return false;
    } else if (arg == "--keep") {
      o.keep = true;
    } else {
      std::fprintf(stderr, "sm_measure: unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

std::u16string Utf16(const std::string& s) {
  // File names of this tool are ASCII or UTF-8; pass UTF-8 through code unit
  // by code unit for ASCII, which is all the tool itself creates.
  std::u16string out;
  for (unsigned char c : s) out.push_back(static_cast<char16_t>(c));
  return out;
}

// ---- run statistics --------------------------------------------------------

struct RunStats {
  bool available = false;
  double v[SM_RUN_STATISTICS_COUNT] = {};
  double operator[](int i) const { return v[i]; }
};

RunStats ReadStats() {
  RunStats s;
  if (&SmGetRunStatistics != nullptr && SmGetRunStatistics(s.v, SM_RUN_STATISTICS_COUNT) == 0) s.available = true;
  return s;
}

// ---- phase 1: start to steady state -------------------------------------------

struct Sample {
  long step;
  double ml;
};

// Steps since the start, unwrapping the counter (it wraps after 1 000 000).
class StepClock {
 public:
  long Now() {
    const int c = SmCounter();
    if (c < last_) base_ += 1000001;
    last_ = c;
    return base_ + c;
  }

 private:
  int last_ = 0;
  long base_ = 0;
};

// ---- phase 3: latency ------------------------------------------------------------

struct Kind {
  const char* name;
  bool setter;
  std::function<int()> call;  // the result code; -1 where the code is information, not success
  std::vector<double> us;
  long failures = 0;
  long blocked = 0;    // calls during which the host thread waited (voluntary switch: a lock, a file)
  long preempted = 0;  // calls during which the system took the processor away
  double maxQuiet = 0; // longest call that neither waited nor was preempted
};

struct Switches {
  long voluntary = 0, involuntary = 0;
};

Switches ThreadSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_nvcsw, u.ru_nivcsw};
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return NAN;
  const double pos = p * static_cast<double>(sorted.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(pos);
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (pos - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(opt.help ? stdout : stderr,
                 "usage: sm_measure [--speed M_PER_MIN] [--config WORKBOOK] [--log-level N] [--calls N]\n"
                 "                  [--steady-steps N] [--latency-seconds S] [--pause-us N] [--start MODE] [--keep]\n");
    return opt.help ? 0 : 2;
  }

  // A private working directory: the library's log directory lies below the
  // "projectdir" folder, so no restart file or log of another run is seen.
  char tmpl[] = "/tmp/sm_measure.XXXXXX";
  const char* work = mkdtemp(tmpl);
  if (!work) {
    std::perror("sm_measure: mkdtemp");
    return 2;
  }
  const std::string root = work;
  const std::string logDir = root + "/log/qvelt";
  if (mkdir((root + "/log").c_str(), 0700) != 0 || mkdir(logDir.c_str(), 0700) != 0 || chdir(work) != 0) {
    std::perror("sm_measure: working directory");
    return 2;
  }
  setenv("projectdir", work, 1);
  if (!opt.start.empty()) setenv("SM_START_FIELD", opt.start.c_str(), 1);

  std::printf("sm_measure: %s, %.2f m/min, log level %d, start field %s, working directory %s\n",
              opt.config.empty() ? "built-in caster" : opt.config.c_str(), opt.speed, opt.logLevel,
              opt.start.empty() ? "as the library sets it" : opt.start.c_str(), work);
  std::printf("machine: %u hardware threads, load average at start %s\n", std::thread::hardware_concurrency(),
              LoadAverage().c_str());

  int failed = 0;
  if (SmInit(opt.logLevel, 1, 0) != 0) {
    std::fprintf(stderr, "sm_measure: SmInit failed\n");
    return 2;
  }
  {
    const std::u16string name = Utf16(opt.config.empty() ? root + "/none.xlsx" : opt.config);
    const int rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str()));
    if (rc != 0 && !(opt.config.empty() && rc == 115)) std::printf("SmInputData returned %d\n", rc);
  }
  const double tl = SmTemperatureLiquidus();
  if (SmSTechnology(tl + 30, opt.speed, 100, 3, 0) != 0) std::printf("note: SmSTechnology returned a code\n");
  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  std::printf("mesh %d x %d x %d, strand %.0f mm; cast temperature %.1f degC (liquidus + 30)\n", dim.nw, dim.nh,
              dim.nz, dim.Length, tl + 30);
  if (SmInitThread() != 0 || SmStartThread() != 0) {
    std::fprintf(stderr, "sm_measure: the calculation did not start\n");
    SmDone();
    return 2;
  }

  // ---- 1. start to steady state ------------------------------------------------
  std::printf("\n1. Start to steady state (from the start the library makes)\n");
  StepClock steps;
  std::vector<Sample> samples;
  const auto t0 = Clock::now();
  const double cpu0 = ProcessCpuSeconds();
  long lastStep = -1;
  const double phaseLimit = 900;  // s
  while (true) {
    const long s = steps.Now();
    // A new value arrives once per output (8 steps with the default times);
    // one sample per output is enough.
    if (lastStep < 0 || s - lastStep >= 8) {
      samples.push_back({s, SmMetalurgicalLength()});
      lastStep = s;
    }
    if (s >= opt.steadySteps) break;
    if (Seconds(t0, Clock::now()) > phaseLimit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double wall1 = Seconds(t0, Clock::now());
  const long steps1 = steps.Now();
  const double cpu1 = ProcessCpuSeconds() - cpu0;
  long toSteady = -1;
  double converged = NAN;
  if (steps1 < opt.steadySteps) {
    std::printf("   the model did %ld steps in %.0f s, fewer than the %ld asked for\n", steps1, wall1,
                opt.steadySteps);
    failed = 1;
  } else {
    // Converged value: the mean over the last sixth of the run.
    const long from = steps1 - steps1 / 6;
    double sum = 0;
    int n = 0;
    for (const Sample& x : samples)
      if (x.step >= from) sum += x.ml, ++n;
    converged = n > 0 ? sum / n : NAN;
    // First sample from which every later one stays within 0.5 %.
    for (std::size_t i = samples.size(); i-- > 0;) {
      if (!(std::fabs(samples[i].ml - converged) <= 0.005 * converged)) break;
      toSteady = samples[i].step;
    }
    const long every = std::max<long>(steps1 / 12, 1);
    std::printf("   %8s %12s\n", "step", "ML [mm]");
    long next = 0;
    for (const Sample& x : samples)
      if (x.step >= next) {
        std::printf("   %8ld %12.1f\n", x.step, x.ml);
        next = x.step + every;
      }
    std::printf("   converged metallurgical length %.1f mm (mean over steps %ld..%ld)\n", converged, from, steps1);
    if (toSteady >= 0 && toSteady < from)
      std::printf("   steps until within 0.5 %% for good: %ld (%.1f s wall at the rate below)\n", toSteady,
                  toSteady / (steps1 / wall1));
    else {
      std::printf("   no steady state within %ld steps\n", steps1);
      failed = 1;
    }
  }
  std::printf("   %ld steps in %.1f s wall, process CPU %.1f s\n", steps1, wall1, cpu1);

  // ---- 2. speed ---------------------------------------------------------------------
  std::printf("\n2. Speed of the running library (host polls SmCounter every 50 ms)\n");
  {
    const RunStats a = ReadStats();
    const long s0 = steps.Now();
    const double c0 = ProcessCpuSeconds();
    const auto w0 = Clock::now();
    const double window = 10;
    while (Seconds(w0, Clock::now()) < window) {
      steps.Now();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double wall = Seconds(w0, Clock::now());
    const long ds = steps.Now() - s0;
    const double cpu = ProcessCpuSeconds() - c0;
    const RunStats b = ReadStats();
    const double rate = ds / wall;
    std::printf("   load average %s\n", LoadAverage().c_str());
    std::printf("   steps/s                 %10.1f\n", rate);
    if (ds <= 0) failed = 1;
    if (a.available && b.available) {
      const double dSteps = b[SM_STAT_STEPS] - a[SM_STAT_STEPS];
      const double dModel = b[SM_STAT_MODEL_TIME] - a[SM_STAT_MODEL_TIME];
      const double dOut = b[SM_STAT_OUTPUTS] - a[SM_STAT_OUTPUTS];
      const double dPass = b[SM_STAT_PASSES] - a[SM_STAT_PASSES];
      const double kern = b[SM_STAT_KERNEL_CPU] - a[SM_STAT_KERNEL_CPU];
      const double outc = b[SM_STAT_OUTPUT_CPU] - a[SM_STAT_OUTPUT_CPU];
      const double aux = b[SM_STAT_PASS_CPU] - a[SM_STAT_PASS_CPU];
      const double lock = b[SM_STAT_PASS_LOCK_TIME] - a[SM_STAT_PASS_LOCK_TIME];
      const double kSteps = b[SM_STAT_KERNEL_STEPS] - a[SM_STAT_KERNEL_STEPS];
      const double dumps = b[SM_STAT_DUMPS] - a[SM_STAT_DUMPS];
      std::printf("   real-time factor        %10.1f  (model %.1f s in %.1f s wall)\n", dModel / wall, dModel, wall);
      if (dSteps > 0) {
        std::printf("   CPU per model step      %10.3f ms = kernel %.3f + output %.3f + auxiliary %.3f\n",
                    1e3 * (kern + outc + aux) / dSteps, 1e3 * kern / dSteps, 1e3 * outc / dSteps, 1e3 * aux / dSteps);
        std::printf("   kernel steps per model step %6.2f\n", kSteps / dSteps);
      }
      if (dOut > 0) std::printf("   CPU per output step     %10.3f ms (%.0f outputs)\n", 1e3 * outc / dOut, dOut);
      if (dPass > 0) {
        std::printf("   CPU per auxiliary pass  %10.3f ms (%.0f passes, %.2f per output)\n", 1e3 * aux / dPass, dPass,
                    dOut > 0 ? dPass / dOut : 0.0);
        std::printf("   model lock per pass     %10.3f ms mean, %.3f ms longest so far\n", 1e3 * lock / dPass,
                    1e3 * b[SM_STAT_PASS_LOCK_MAX]);
      }
      std::printf("   boundary dumps written  %10.0f\n", dumps);
      std::printf("   process CPU per step    %10.3f ms (all threads, the host's polling included)\n",
                  ds > 0 ? 1e3 * cpu / ds : 0.0);
    } else {
      // Without the library's counters: the steps alternate 0.5 s and 0.75 s
      // with the default base step of the built-in caster.
      std::printf("   real-time factor        %10.1f  (0.625 s of model time per step assumed)\n", rate * 0.625);
      std::printf("   process CPU per step    %10.3f ms (no run statistics in this library)\n",
                  ds > 0 ? 1e3 * cpu / ds : 0.0);
    }
  }

  // ---- 3. latency ---------------------------------------------------------------------
  std::printf("\n3. Latency of host calls while the model runs (one host thread, every kind once per round,\n"
              "   %ld us pause between rounds, the kind called first after the pause rotating)\n", opt.pauseUs);
  const int loops = [] {
    int n = 0;
    double v[22];
    while (n < 20 && SmGetCoolingLoopInfo(n, v) == 0) ++n;
    return n;
  }();
  SmSecondaryCoolingBlock sc{};
  sc.Twater = 25;
  sc.Pwater = 5;
  for (int i = 0; i < loops; ++i) {
    double v[22];
    SmGetCoolingLoopInfo(i, v);
    sc.Flow[i] = v[4];
    sc.Pressure[i] = v[10];
    sc.FlowTotal += v[4];
  }
  SmMoldBlock mold{75, 12, 10, 203, 1530, 0, 0, 1530, 1530};
  SmMoldCoolingBlock mc{34.6, 5, 0, 2560, 4.9, 2560, 4.9, 400, 4.9, 400, 4.9};
  SmStrandBlock strand{};
  strand.STROperationMode = 1;
  strand.STRStrandCasting = 1;
  strand.DRVCastingSpeed = opt.speed;
  SmRollerCoolingBlock rc{};
  rc.TemperatureInputWater = 30;
  rc.PressureInputWater = 5;
  rc.WaterFlowPerAllRoller = 2000;
  for (int i = 0; i < 20; ++i) rc.WaterFlow[i] = 100, rc.WaterPressure[i] = 5, rc.TemperatureOutputWater[i] = 35;
  const double pyro[5] = {950, 900, 850, 800, 750};

  double seg[125], cool[120], pyr[15], zdim[85], loop[22], press[20];
  int32_t checks[20];
  int32_t a = 0, b = 0, c = 0;
  const double* blob = nullptr;
  void* field = nullptr;
  SmDimensionRecord d{};
  long n = 0;
  std::vector<Kind> kinds = {
      {"SmCounter", false, [] { return SmCounter() >= 0 ? 0 : 1; }, {}, 0},
      {"SmMetalurgicalLength", false, [] { return SmMetalurgicalLength() >= 0 ? 0 : 1; }, {}, 0},
      {"SmLiquidLength", false, [] { return SmLiquidLength() >= 0 ? 0 : 1; }, {}, 0},
      {"SmTemperatureUnBendig", false, [] { return std::isfinite(SmTemperatureUnBendig()) ? 0 : 1; }, {}, 0},
      {"SmTemperatureEnd", false, [] { return std::isfinite(SmTemperatureEnd()) ? 0 : 1; }, {}, 0},
      {"SmGetSegmentTemperatures", false, [&] { return SmGetSegmentTemperatures(seg); }, {}, 0},
      {"SmGetCoolingTemperatures", false, [&] { return SmGetCoolingTemperatures(cool); }, {}, 0},
      {"SmGetPyrometerTemperatures", false, [&] { return SmGetPyrometerTemperatures(pyr); }, {}, 0},
      {"SmGetZdimensionDSMdata", false, [&] { return SmGetZdimensionDSMdata(zdim); }, {}, 0},
      {"SmGetCoolingLoopInfo", false, [&] { return SmGetCoolingLoopInfo(static_cast<int>(n % std::max(loops, 1)), loop); }, {}, 0},
      {"SmGetTheoreticallyPressure", false, [&] { return SmGetTheoreticallyPressure(press); }, {}, 0},
      {"SmGetNozzleCheckResult", false, [&] { SmGetNozzleCheckResult(checks); return -1; }, {}, 0},
      {"SmGetNozzleCheckResultOne", false, [&] { SmGetNozzleCheckResultOne(static_cast<int>(n % std::max(loops, 1))); return -1; }, {}, 0},
      {"SmGetOneTemperature3D", false, [&] {
         return std::isfinite(SmGetOneTemperature3D(static_cast<int>(n % dim.nw), static_cast<int>(n % dim.nh),
                                                     static_cast<int>(n % dim.nz))) ? 0 : 1; }, {}, 0},
      // These two return the last result unchanged.
      {"SmGetTemperatures", false, [&] { SmGetTemperatures(&a, &b, &c, &field); return field ? -1 : 1; }, {}, 0},
      {"SmGetTemperature3DPointer", false, [&] { return SmGetTemperature3DPointer(&a, &b, &c, &blob); }, {}, 0},
      {"SmGetTemp_SR", false, [&] { SmGetTemp_SR(&a, &c, &field); return field ? -1 : 1; }, {}, 0},
      {"SmGetDimension", false, [&] { return SmGetDimension(&d); }, {}, 0},
      {"SmSTechnology", true, [&] { return SmSTechnology(tl + 30, opt.speed, 100, 3, 0); }, {}, 0},
      // Returns the loops' check status.
      {"SmSSecondaryCooling", true, [&] { SmSSecondaryCooling(sc); return -1; }, {}, 0},
      {"SmSMold", true, [&] { return SmSMold(mold); }, {}, 0},
      {"SmSMoldCooling", true, [&] { return SmSMoldCooling(mc); }, {}, 0},
      {"SmSStrand", true, [&] { return SmSStrand(strand); }, {}, 0},
      {"SmSPowder", true, [&] { return SmSPowder(0, 0, 0.5); }, {}, 0},
      {"SmSPyrometersTemperatures", true, [&] { return SmSPyrometersTemperatures(pyro); }, {}, 0},
      {"SmSRollerCooling", true, [&] { return SmSRollerCooling(rc); }, {}, 0},
      {"SmSLadleTundish", true, [&] { return SmSLadleTundish(100, 100, 15000, 15000, 1580); }, {}, 0},
  };
  for (Kind& k : kinds) k.us.reserve(static_cast<std::size_t>(opt.calls));
  const RunStats sa = ReadStats();
  const long s0 = steps.Now();
  const auto l0 = Clock::now();
  const double hostCpu0 = ThreadCpuSeconds();
  bool complete = false;
  for (n = 0; !complete; ++n) {
    complete = true;
    // The first call after the pause meets whatever the model did meanwhile;
    // every kind takes that place in turn.
    for (std::size_t r = 0; r < kinds.size(); ++r) {
      Kind& k = kinds[(r + static_cast<std::size_t>(n)) % kinds.size()];
      if (static_cast<long>(k.us.size()) >= opt.calls) continue;
      complete = false;
      const Switches before = ThreadSwitches();
      const auto t = Clock::now();
      const int rc2 = k.call();
      const auto u = Clock::now();
      const Switches after = ThreadSwitches();
      const double us = std::chrono::duration<double, std::micro>(u - t).count();
      k.us.push_back(us);
      if (rc2 > 0) ++k.failures;
      const bool blocked = after.voluntary != before.voluntary;
      const bool preempted = after.involuntary != before.involuntary;
      k.blocked += blocked;
      k.preempted += preempted;
      if (!blocked && !preempted) k.maxQuiet = std::max(k.maxQuiet, us);
    }
    if (Seconds(l0, Clock::now()) > opt.latencySeconds) break;
    if (opt.pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(opt.pauseUs));
  }
  const double lwall = Seconds(l0, Clock::now());
  const double hostCpu = ThreadCpuSeconds() - hostCpu0;
  const long lsteps = steps.Now() - s0;
  const RunStats sb = ReadStats();
  std::printf("   load average %s; %.1f s, model %.1f steps/s meanwhile", LoadAverage().c_str(), lwall, lsteps / lwall);
  if (sa.available && sb.available)
    std::printf(", %.0f auxiliary passes", sb[SM_STAT_PASSES] - sa[SM_STAT_PASSES]);
  std::printf("; host thread CPU %.1f s\n", hostCpu);
  std::printf("   %-28s %7s %8s %8s %8s %8s %9s %7s %7s %8s  %s\n", "call [us]", "calls", "p50", "p90", "p99",
              "p99.9", "max", "waited", "preempt", "max-rest", "p99<=1ms, max<=5ms");
  bool allMet = true;
  for (Kind& k : kinds) {
    std::vector<double> s = k.us;
    std::sort(s.begin(), s.end());
    const double p99 = Percentile(s, 0.99), mx = s.empty() ? NAN : s.back();
    const bool met = p99 <= 1000 && mx <= 5000;
    allMet = allMet && met;
    std::printf("   %-28s %7zu %8.1f %8.1f %8.1f %8.1f %9.1f %7ld %7ld %8.1f  %s%s\n", k.name, s.size(),
                Percentile(s, 0.5), Percentile(s, 0.9), p99, Percentile(s, 0.999), mx, k.blocked, k.preempted,
                k.maxQuiet, met ? "met" : "NOT met", k.failures ? " (calls returned codes)" : "");
    if (static_cast<long>(s.size()) < opt.calls) failed = 1;
  }
  std::printf("   targets %s for every kind\n", allMet ? "met" : "NOT met");
  std::printf("   waited: calls during which the host thread gave up the processor (a lock, a file);\n"
              "   preempt: calls during which the system took it away; max-rest: longest call with neither\n");
  if (!complete) std::printf("   time limit reached before %ld calls of every kind\n", opt.calls);

  SmStopThread();
  SmDoneThread();
  SmDone();
  if (!opt.keep) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (ec) std::fprintf(stderr, "sm_measure: could not remove %s\n", work);
  } else {
    std::printf("\nworking directory kept: %s\n", work);
  }
  return failed;
}
