// What the trend channels cost the auxiliary pass, against a time step of the
// calculation, on the built-in caster as a host sets it up (SmInit at log
// level 2, the built-in configuration, SmInitThread), after one real pass.
//
//  - Step: one turn of the library's calculation loop (a time step, and
//    every few steps an output step), the yardstick.
//  - ActualValue: the channels from the model objects, the strand buffers
//    and the statistics.
//  - TrendLine: the text of one trend line (761 values) into the reused
//    buffer, no file.
//  - WriteRow: one trend line written to the heat's file and flushed.
//  - UpdateTrend: ActualValue and WriteRow, what a pass at log level 2 pays.
//  - Pass: a whole auxiliary pass after an output interval of steps.
//  - ChannelWorkbook: "VirValue.xlsx" with 1007 rows (SmInit, heat change).
// Counters: allocs (heap allocations per iteration; the trend line must make
// none) and, for the trend work, pct_of_step (its time in percent of the
// fastest Step measured before it in the same run).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "monitor/UoVirValue.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"

namespace {

std::atomic<long> gAllocations{0};

}  // namespace

// Counting replacements of the global allocation functions. (GCC takes the
// free of a pointer from the replaced operator new for a mismatch.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

// The library with a prepared (not running) calculation of the built-in
// caster; its files go to a private directory.
class Library {
 public:
  Library() {
    dir_ = fs::temp_directory_path() / ("bench_trend-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "log" / "qvelt");
    ::setenv("projectdir", dir_.c_str(), 1);
    fs::current_path(dir_);
    ok_ = SmInit(2, 1, 0) == 0;
    const std::u16string none = u"none.xlsx";
    SmInputData(reinterpret_cast<const SM_CHAR16*>(none.c_str()));  // the built-in caster
    SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0);
    ok_ = ok_ && SmInitThread() == 0;
    auto& lib = sm::Library();
    calc_ = static_cast<sm::TKontiModel*>(lib.Calculation.get());
    ok_ = ok_ && calc_ && calc_->ReCalcWrite();
    if (!ok_) return;
    calc_->ReCalcWrite()->Terminate();  // the passes are run here by hand
    for (int i = 0; i < 50; ++i) calc_->DoStep();
    Pass();
  }
  ~Library() {
    SmDoneThread();
    SmDone();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  sm::TKontiModel& Calc() { return *calc_; }
  sm::TVirtualValues& Channels() { return *sm::Library().InitData->VVirtualValues; }
  void Pass() {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    calc_->ReCalcWrite()->Pass();
  }
  // Starts the trend file afresh (outside the timing).
  void EmptyTrendFile() {
    Channels().CloseFile();
    fs::remove(Channels().TrendFilePath());
    Channels().OpenFile();
  }

 private:
  fs::path dir_;
  sm::TKontiModel* calc_ = nullptr;
  bool ok_ = false;
};

Library& Lib() {
  static Library lib;
  return lib;
}

double gFastestStep = 0;  // s

void Report(benchmark::State& state, long allocations) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void PercentOfStep(benchmark::State& state, double seconds) {
  if (gFastestStep > 0)
    state.counters["pct_of_step"] = 100.0 * seconds / static_cast<double>(state.iterations()) / gFastestStep;
}

void BM_Step(benchmark::State& state) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TKontiModel& k = Lib().Calc();
  for (auto _ : state) k.DoStep();
}

void BM_ActualValue(benchmark::State& state) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TKontiModel& k = Lib().Calc();
  sm::TVirtualValues& vv = Lib().Channels();
  const int nz = k.kk;
  int element = 0;
  double seconds = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    // About one output step of casting (5 s at 1 m/min) between passes.
    element = (element + 3) % nz;
    k.CastLengthIC = element;
    const auto t0 = std::chrono::steady_clock::now();
    vv.ActualValue();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, gAllocations.load() - before);
  PercentOfStep(state, seconds);
}

void BM_TrendLine(benchmark::State& state) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TVirtualValues& vv = Lib().Channels();
  std::string line;
  line.reserve(16384);
  double seconds = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    line.clear();
    for (int c = 0; c < vv.NMaxChannels(); ++c) {
      const sm::TVirtualValue& ch = vv.GetChannel(c);
      if (ch.Save <= 0) continue;
      if (ch.Typ == 1) sm::AppendTrendDateTime(line, ch.Value());
      else sm::AppendTrendNumber(line, ch.Value(), ch.Nwidth, ch.Ndec);
      line += ';';
    }
    line += "\r\n";
    benchmark::DoNotOptimize(line.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, gAllocations.load() - before);
  PercentOfStep(state, seconds);
  state.counters["bytes"] = static_cast<double>(line.size());
}

void WriteRows(benchmark::State& state, bool withValues) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TVirtualValues& vv = Lib().Channels();
  sm::TKontiModel& k = Lib().Calc();
  Lib().EmptyTrendFile();
  if (!vv.FileOpen()) return state.SkipWithError("trend file not open");
  const int nz = k.kk;
  int element = 0, rows = 0;
  double seconds = 0;
  long allocations = 0;
  for (auto _ : state) {
    if (++rows % 2000 == 0) {
      state.PauseTiming();
      Lib().EmptyTrendFile();
      state.ResumeTiming();
    }
    sm::Library().TechnologyCallCount += 1;
    element = (element + 3) % nz;
    k.CastLengthIC = element;
    const long before = gAllocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    if (withValues) vv.ActualValue();
    vv.WriteRow();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    allocations += gAllocations.load() - before;
  }
  if (!vv.FileOpen()) state.SkipWithError("trend file closed by a write error");
  Report(state, allocations);
  PercentOfStep(state, seconds);
}

void BM_WriteRow(benchmark::State& state) { WriteRows(state, false); }
void BM_UpdateTrend(benchmark::State& state) { WriteRows(state, true); }

// A whole auxiliary pass on the field of the output step before it (the
// eight time steps of an output interval are not timed): the analysis, the
// boundary conditions, the host's arrays, the trend and the publication.
// Its CPU is what the pass takes from the calculation's processor, or from
// its sibling's.
void BM_Pass(benchmark::State& state) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TKontiModel& k = Lib().Calc();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 8; ++i) k.DoStep();
    state.ResumeTiming();
    Lib().Pass();
  }
}

void BM_ChannelWorkbook(benchmark::State& state) {
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  for (auto _ : state) Lib().Channels().WriteCfgXLS("VirValue.xlsx");
}

// The fastest Step of the repetitions is the one least disturbed by other
// work on the machine; the trend figures are set against it.
double Fastest(const std::vector<double>& v) {
  const double f = v.empty() ? 0 : *std::min_element(v.begin(), v.end());
  return f;
}

void BM_StepFastest(benchmark::State& state) {
  // Records the yardstick: the fastest of a few runs of 50 steps.
  if (!Lib().ok()) return state.SkipWithError("library not prepared");
  sm::TKontiModel& k = Lib().Calc();
  for (auto _ : state) {
    for (int r = 0; r < 5; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 50; ++i) k.DoStep();
      const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 50;
      if (gFastestStep == 0 || per < gFastestStep) gFastestStep = per;
    }
  }
  state.counters["step_ms"] = gFastestStep * 1000;
}

BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_StepFastest)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActualValue)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_TrendLine)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WriteRow)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_UpdateTrend)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Pass)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ChannelWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
