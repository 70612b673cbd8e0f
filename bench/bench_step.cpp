// Speed of the calculation's time step.
//
//  - Step: one time step of the kernel on the default mesh (32 x 15 x 1000)
//    and on the fine mesh (64 x 30 x 2000), both with the library's base
//    step of 0.5 s, with one and two threads (first argument) and on the
//    vector path (second argument: 2 AVX-512, 1 AVX2, 0 none; a path the
//    processor lacks is skipped). Counters: time per cell update, the
//    real-time factor (model seconds per wall-clock second, the steps
//    alternating base and 1.5 x base, each cut into the sub-steps the
//    stability bound asks for) and those sub-steps per step.
//  - Stream: the memory-bound floor of the same mesh, one pass that reads and
//    writes the temperature and enthalpy arrays (the bytes a step must move).
//  - Loop: the calculation thread's own turn (time steps and every eighth an
//    output step that publishes the field), default mesh, one and two
//    threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "FakePeers.h"
#include "SolverFixtures.h"
#include "core/UoInit.h"
#include "platform/Worker.h"
#include "solver/StepKernel.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"

namespace {

struct Mesh {
  int nw, nh, nz;
  double base;  // s
};
constexpr Mesh kDefault{32, 15, 1000, 0.5};
constexpr Mesh kFine{64, 30, 2000, 0.5};

void Prepare(sm::TStepKernel& kn, const Mesh& m, int threads) {
  kn.Configure(m.nw, m.nh, m.nz, 0.75, 0.205, 25.9);
  smtest::FixtureSteel().Apply(kn.Tables());
  smtest::FillProfiles(kn.Profiles());
  kn.ProfilesChanged();
  smtest::FillField(kn);
  kn.FieldChanged();
  kn.SetThreads(threads);
}

void Step(benchmark::State& state, const Mesh& m) {
  using Path = sm::TStepKernel::VectorPath;
  const auto path = static_cast<Path>(state.range(1));
  if (!sm::TStepKernel::Supported(path)) {
    state.SkipWithError("the processor lacks this vector path");
    return;
  }
  sm::TStepKernel kn;
  Prepare(kn, m, static_cast<int>(state.range(0)));
  kn.SetVectorPath(path);
  sm::TKernelInputs in;
  in.tp = 1550;
  in.EPnula = kn.Tables().EnthalpyAt(in.tp);
  in.vps = 1.0 / 60;
  // The model's steps, cut into stable sub-steps where needed.
  const double dts[2] = {m.base, 1.5 * m.base};
  const int cuts[2] = {kn.SubSteps(dts[0], in.vps), kn.SubSteps(dts[1], in.vps)};
  double model = 0;
  long n = 0, updates = 0;
  for (auto _ : state) {
    const int s = static_cast<int>(n++ % 2);
    in.dt = dts[s] / cuts[s];
    for (int c = 0; c < cuts[s]; ++c) kn.Step(in);
    model += dts[s];
    updates += cuts[s];
  }
  state.counters["sub_steps"] = static_cast<double>(cuts[0] + cuts[1]) / 2;
  benchmark::DoNotOptimize(kn.T()[kn.Cells() / 2]);
  const double cells = static_cast<double>(kn.Cells()) * static_cast<double>(updates);
  state.counters["per_cell"] = benchmark::Counter(cells, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["x_realtime"] = benchmark::Counter(model, benchmark::Counter::kIsRate);
}

void Stream(benchmark::State& state, const Mesh& m) {
  const int threads = static_cast<int>(state.range(0));
  const std::size_t cells = static_cast<std::size_t>(m.nw) * m.nh * m.nz;
  std::vector<double> T(cells, 1200.0), E(cells, 8.0e9);
  sm::WorkTeam team(threads);
  for (auto _ : state) {
    auto part = [&](int p) {
      const std::size_t a = cells * p / threads, b = cells * (p + 1) / threads;
      double* t = T.data();
      double* e = E.data();
      for (std::size_t c = a; c < b; ++c) {
        t[c] = t[c] * 0.999999 + 0.001;
        e[c] = e[c] * 0.999999 + 1.0;
      }
    };
    team.Run(part);
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(cells) * static_cast<double>(state.iterations());
  state.counters["per_cell"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(n * 32));
}

void Loop(benchmark::State& state) {
  sm::TInitData init;
  sm::TKontiModel k(&init, std::make_unique<smtest::FakePeers>());
  sm::TCalculationInputs in = smtest::SmallStrand();
  in.xek = 0.75, in.yek = 0.205, in.zek = 25.9;
  in.iek = kDefault.nw, in.jek = kDefault.nh, in.kk = kDefault.nz;
  k.Assign(in);
  k.OperationMode = 3;
  if (!k.StartVypoctu()) state.SkipWithError("not prepared");
  k.ReCalcWrite()->Terminate();  // the passes are not what is measured here
  k.SetStepThreads(static_cast<int>(state.range(0)));
  double model = 0;
  long n = 0;
  for (auto _ : state) {
    k.DoStep();
    model += n++ % 2 == 0 ? kDefault.base : 1.5 * kDefault.base;
  }
  state.counters["x_realtime"] = benchmark::Counter(model, benchmark::Counter::kIsRate);
}

// The fastest of the repetitions is the one least disturbed by other work on
// the machine.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void BM_StepDefault(benchmark::State& s) { Step(s, kDefault); }
void BM_StepFine(benchmark::State& s) { Step(s, kFine); }
void BM_StreamDefault(benchmark::State& s) { Stream(s, kDefault); }
void BM_StreamFine(benchmark::State& s) { Stream(s, kFine); }

BENCHMARK(BM_StepDefault)->ArgsProduct({{1, 2}, {2, 1, 0}})->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Largest);
BENCHMARK(BM_StreamDefault)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Largest);
BENCHMARK(BM_StepFine)->ArgsProduct({{1, 2}, {2, 1, 0}})->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Largest);
BENCHMARK(BM_StreamFine)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Largest);
BENCHMARK(Loop)->Name("BM_LoopDefault")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Largest);

}  // namespace

BENCHMARK_MAIN();
