/*
 * Drives the library's calculation and reads back its results. RunToSteady polls the running
 * calculation every 20 ms. It counts model steps from SmCounter and takes a Sample each time the
 * pass counter moves. It stops when a full window of samples stays within the tolerances, the step
 * counter halts for 10 s, or the time limit passes. BuildSteady and StartField serve the path
 * where the library computes the steady state itself, and WriteStoredField runs a built
 * calculation just long enough to write its restart file. Collect copies every result of the last
 * analysis, including five temperature cuts unpacked by ReadCut.
 */
#include "Run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include <unistd.h>

namespace smdsm {

namespace {

// The library steps 0.5 s and 0.75 s alternately and publishes its field
// every 5 s of model time (8 steps).
constexpr double kModelSecondsPerStep = 0.625;
// SmCounter is handled as counting up to this value and then restarting at 0; the step difference
// in RunToSteady adds it back across a restart.
constexpr int kCounterWrap = 1000000;

// Auxiliary passes completed: each publishes the analysis of one output.
double Passes() {
  // The statistics array is read up to and including SM_STAT_PASSES; callers only compare the
  // value for change.
  double v[SM_STAT_PASSES + 1] = {};
  SmGetRunStatistics(v, SM_STAT_PASSES + 1);
  return v[SM_STAT_PASSES];
}

// The values whose stillness makes a steady state.
struct Sample {
  double ml, ll, tUnbend, tEnd, shellExit, tExit;
};

Sample Take() {
  double seg[125] = {};
  SmGetSegmentTemperatures(seg);
  // seg[26] and seg[6] are the entry-1 SR shell and SR surface temperature, the same offsets
  // Report uses for the first segment end.
  return {SmMetalurgicalLength(), SmLiquidLength(), SmTemperatureUnBendig(), SmTemperatureEnd(), seg[26], seg[6]};
}

// A cut handed out by address: a variable holding the reference to an array
// of row references, each row a block of doubles with its 32-bit element
// count in the 4 bytes before the first element.
Cut ReadCut(int32_t (*get)(int32_t*, int32_t*, void**)) {
  Cut c;
  int32_t n1 = 0, nz = 0;
  void* field = nullptr;
  get(&n1, &nz, &field);
  // Any empty answer, or an outer row count that disagrees with n1, returns an empty Cut, which
  // the report and the picture skip.
  if (!field || n1 <= 0 || nz <= 0) return c;
  const void* outer = *static_cast<const void* const*>(field);
  if (!outer) return c;
  int32_t rows = 0;
  // The count sits in the 4 bytes before the array, per the layout above; memcpy reads it without
  // an unaligned access.
  std::memcpy(&rows, static_cast<const char*>(outer) - 4, 4);
  if (rows != n1) return c;
  const double* const* refs = static_cast<const double* const*>(outer);
  c.n1 = n1;
  c.nz = nz;
  c.v.resize(static_cast<std::size_t>(n1) * nz);
  for (int i = 0; i < n1; ++i) {
    const double* row = refs[i];
    int32_t len = 0;
    if (row) std::memcpy(&len, reinterpret_cast<const char*>(row) - 4, 4);
    // A null row or a row of the wrong length discards the whole cut instead of leaving part of it
    // filled.
    if (!row || len != nz) return Cut{};
    std::copy(row, row + nz, c.v.begin() + static_cast<std::ptrdiff_t>(i) * nz);
  }
  return c;
}

class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet), tty_(isatty(2) != 0) {}
  void Show(double wall, const std::string& text) {
    if (quiet_) return;
    if (tty_) {
      // On a terminal the line is rewritten in place on every call; otherwise a line is written at
      // most once per 10 s of wall time, keeping logs short.
      std::fprintf(stderr, "\r%-79s", text.c_str());
    } else if (wall >= next_) {
      std::fprintf(stderr, "%s\n", text.c_str());
      next_ = wall + 10;
    }
  }
  void Done() {
    if (!quiet_ && tty_) std::fprintf(stderr, "\r%79s\r", "");
  }

 private:
  bool quiet_, tty_;
  double next_ = 0;
};

}  // namespace

int Results::Node(double z, double level) const {
  if (!(dim.dz > 0)) return -1;
  // Rounds to the nearest node; e.g. level 100 mm, dz 10 mm and z 1234 mm give (1234 - 100) / 10 =
  // 113.4, so k = 113.
  const long k = std::lround((z - level) / dim.dz);
  return k < 0 || k >= dim.nz ? -1 : static_cast<int>(k);
}

SteadyState RunToSteady(const Plant& plant, const Options& o, double speed, const std::string& label,
                        bool fromSteadyStart) {
  using Clock = std::chrono::steady_clock;
  SteadyState st;
  Progress progress(o.quiet);
  // The strand must have passed the machine once with the new process data.
  const double passSeconds = fromSteadyStart ? 0.0 : 1.2 * plant.layout.Length / 1000.0 / (speed / 60.0);
  const auto start = Clock::now();
  const int first = SmCounter();
  int last = first;
  // A sample per published analysis: the queries answer at once with the
  // last one, so sampling by steps would take one analysis several times
  // while the auxiliary pass lags behind the steps.
  double sampled = Passes();
  long steps = 0;
  auto lastMove = start;
  std::deque<Sample> window;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = Clock::now();
    st.wallSeconds = std::chrono::duration<double>(now - start).count();
    const int counter = SmCounter();
    if (counter != last) {
      // Adds the steps since the last poll, also across a counter restart; e.g. last 999990 and
      // counter 5 add 5 + 1000000 - 999990 = 15.
      steps += counter >= last ? counter - last : counter + kCounterWrap - last;
      last = counter;
      lastMove = now;
    } else if (std::chrono::duration<double>(now - lastMove).count() > 10) {
      st.stalled = true;
      break;
    }
    st.modelSeconds = steps * kModelSecondsPerStep;
    const double passes = Passes();
    if (passes != sampled) {
      sampled = passes;
      // Outputs published while the strand is still passing the machine are skipped, so the window
      // only holds later states.
      if (st.modelSeconds >= passSeconds) {
        window.push_back(Take());
        if (static_cast<int>(window.size()) > o.stableOutputs) window.pop_front();
      }
    }
    bool still = static_cast<int>(window.size()) >= o.stableOutputs;
    if (still) {
      auto range = [&](double Sample::*v) {
        const auto [lo, hi] = std::minmax_element(window.begin(), window.end(),
                                                  [v](const Sample& a, const Sample& b) { return a.*v < b.*v; });
        return (*hi).*v - (*lo).*v;
      };
      // The exit shell must hold to a tenth of the length tolerance; e.g. tolerance 1.0 mm allows
      // 0.1 mm of spread in the shell but 1.0 mm in ML and the liquid length.
      still = range(&Sample::ml) <= o.tolerance && range(&Sample::ll) <= o.tolerance &&
              range(&Sample::shellExit) <= 0.1 * o.tolerance && range(&Sample::tUnbend) <= o.tempTolerance &&
              range(&Sample::tEnd) <= o.tempTolerance && range(&Sample::tExit) <= o.tempTolerance;
    }
    char text[160];
    const double ml = SmMetalurgicalLength();
    if (st.modelSeconds < passSeconds)
      std::snprintf(text, sizeof text, "%s %6.1f s  model %6.0f s  ML %6.0f mm  strand passing the machine %3.0f %%",
                    label.c_str(), st.wallSeconds, st.modelSeconds, ml, 100 * st.modelSeconds / passSeconds);
    else
      std::snprintf(text, sizeof text, "%s %6.1f s  model %6.0f s  ML %6.0f mm  settling %d/%d", label.c_str(),
                    st.wallSeconds, st.modelSeconds, ml, static_cast<int>(window.size()), o.stableOutputs);
    progress.Show(st.wallSeconds, text);
    if (still) {
      st.steady = true;
      break;
    }
    // Leaving on the time limit keeps st.steady false, and the last counts are returned as they
    // stand.
    if (st.wallSeconds > o.timeLimit) break;
  }
  progress.Done();
  return st;
}

SteadyState BuildSteady(const Options& o, const std::string& label) {
  SteadyState st;
  Progress progress(o.quiet);
  progress.Show(0, label + "  steady state of the strand ...");
  const auto start = std::chrono::steady_clock::now();
  const int rc = SmInitThread();
  st.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Done();
  if (rc != 0) {
    std::fprintf(stderr, "smdsm: the calculation could not be built at %s (code %d, see the event log)\n",
                 label.c_str(), rc);
    st.stalled = true;
    return st;
  }
  // steady is true only when the library reports SM_START_STEADY_STATE as its start field.
  st.steady = StartField() == SM_START_STEADY_STATE;
  return st;
}

int StartField() {
  double v[SM_STAT_START_FIELD + 1] = {};
  if (SmGetRunStatistics(v, SM_STAT_START_FIELD + 1) != 0) return -1;
  return static_cast<int>(v[SM_STAT_START_FIELD]);
}

bool WriteStoredField(const Options& o, const std::filesystem::path& written) {
  using Clock = std::chrono::steady_clock;
  std::error_code ec;
  // The old file is removed first, so the file can only appear below if this run writes it.
  std::filesystem::remove(written, ec);
  if (const int rc = SmStartThread(); rc != 0) {
    std::fprintf(stderr, "smdsm: the calculation could not be started to save its field (code %d)\n", rc);
    return false;
  }
  const auto start = Clock::now();
  while (!std::filesystem::exists(written, ec)) {
    if (std::chrono::duration<double>(Clock::now() - start).count() > o.timeLimit) {
      std::fprintf(stderr, "smdsm: the calculation wrote no field to save within %.0f s\n", o.timeLimit);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SmStopThread();
  SmDoneThread();
  return true;
}

Results Collect(const Plant& plant, const Options& /*o*/, const Feed& feed) {
  Results r;
  r.feed = feed;
  r.liquidus = SmTemperatureLiquidus();
  r.solidus = SmTemperatureSolidus();
  SmGetDimension(&r.dim);
  SmGetSegmentTemperatures(r.seg);
  SmGetCoolingTemperatures(r.cool);
  SmGetZdimensionDSMdata(r.zdim);
  for (std::size_t l = 0; l < plant.loops.size(); ++l) {
    std::array<double, 22> info{};
    // The first failing loop query ends the list, so loops and curveFlows can be shorter than
    // plant.loops but always have the same length as each other.
    if (SmGetCoolingLoopInfo(static_cast<int32_t>(l), info.data()) != 0) break;
    r.loops.push_back(info);
    double flow = NAN;
    SmGetCurveFlow(static_cast<int32_t>(l), feed.speed, &flow);
    r.curveFlows.push_back(flow);
  }
  r.ml = SmMetalurgicalLength();
  r.ll = SmLiquidLength();
  r.tUnbend = SmTemperatureUnBendig();
  r.tEnd = SmTemperatureEnd();
  r.sr = ReadCut(SmGetTemp_SR);
  r.lr = ReadCut(SmGetTemp_LR);
  r.side = ReadCut(SmGetTemp_Side);
  r.cw = ReadCut(SmGetTemp_CW);
  r.ch = ReadCut(SmGetTemp_CH);
  // The library says whether the core is still liquid where the strand
  // leaves the machine (then both lengths read the caster length).
  r.liquidAtEnd = SmLiquidAtMachineEnd() == 1;
  return r;
}

}  // namespace smdsm
