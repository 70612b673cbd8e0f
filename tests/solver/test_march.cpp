// The steady start field: the march down the strand against the explicit
// step run to its own steady state, the choice of the start field when a
// calculation is prepared, and the library started on the built-in caster.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakePeers.h"
#include "LSmDSMX.h"
#include "SolverFixtures.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "platform/Workbook.h"
#include "solver/SteadyMarch.h"
#include "solver/StepKernel.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "support/TestSupport.h"

namespace {

using namespace smtest;
namespace fs = std::filesystem;

// A strand of the fixture steel under the fixture profiles (mould, sprays
// with rollers, radiation), filled with the cast steel.
struct Strand {
  sm::TStepKernel kernel;
  sm::TMarchInputs in;

  Strand(int nw, int nh, int nz, double zek, double speed) {
    kernel.Configure(nw, nh, nz, 0.75, 0.205, zek);
    FixtureSteel().Apply(kernel.Tables());
    FillProfiles(kernel.Profiles());
    kernel.ProfilesChanged();
    in.tp = 1545;
    in.EPnula = kernel.Tables().EnthalpyAt(in.tp);
    in.vps = speed / 60;
    for (std::size_t c = 0; c < kernel.Cells(); ++c) kernel.E()[c] = in.EPnula, kernel.T()[c] = in.tp;
  }
  // Steps the explicit scheme (0.5 s cut into stable sub-steps) until no
  // temperature changes by more than `still` in a step; returns the steps.
  int StepToSteady(double still, int limit) {
    sm::TKernelInputs k;
    k.tp = in.tp, k.EPnula = in.EPnula, k.vps = in.vps, k.Tminimal = in.Tminimal;
    const int n = kernel.SubSteps(0.5, k.vps);
    k.dt = 0.5 / n;
    std::vector<double> before(kernel.Cells());
    for (int s = 1; s <= limit; ++s) {
      std::copy(kernel.T(), kernel.T() + kernel.Cells(), before.begin());
      for (int q = 0; q < n; ++q) kernel.Step(k);
      double most = 0;
      for (std::size_t c = 0; c < kernel.Cells(); ++c) most = std::max(most, std::fabs(kernel.T()[c] - before[c]));
      if (most < still) return s;
    }
    return limit;
  }
  double T(int i, int j, int k) const { return kernel.T()[kernel.Index(i, j, k)]; }
};

double LargestDifference(const double* a, const double* b, std::size_t n) {
  double most = 0;
  for (std::size_t c = 0; c < n; ++c) most = std::max(most, std::fabs(a[c] - b[c]));
  return most;
}

// Enthalpy carried in at the meniscus, less what leaves at the end of the
// strand and through the cooled faces, relative to what is carried in. The
// faces are summed from the mesh, the profiles and the surface law.
double EnergyImbalance(const Strand& s) {
  const sm::TStepKernel& kn = s.kernel;
  const int nw = kn.nw(), nh = kn.nh(), nz = kn.nz();
  const sm::TBoundaryProfiles& p = kn.Profiles();
  double in = 0, out = 0, faces = 0;
  for (int i = 0; i < nw; ++i) {
    const double dxi = (i == 0 || i == nw - 1) ? kn.dx() / 2 : kn.dx();
    for (int j = 0; j < nh; ++j) {
      const double dyj = (j == 0 || j == nh - 1) ? kn.dy() / 2 : kn.dy();
      in += dxi * dyj * s.in.vps * s.in.EPnula;
      out += dxi * dyj * s.in.vps * kn.E()[kn.Index(i, j, nz - 1)];
    }
  }
  for (int k = 0; k < nz; ++k) {
    const double dzk = (k == 0 || k == nz - 1) ? kn.dz() / 2 : kn.dz();
    const auto ks = static_cast<std::size_t>(k);
    auto face = [&](double area, double T, double Ta, double Q, double A) {
      faces += area * sm::SurfaceHTC(T, Ta, Q, A) * (T - Ta);
    };
    for (int i = 0; i < nw; ++i) {
      const double dxi = (i == 0 || i == nw - 1) ? kn.dx() / 2 : kn.dx();
      const std::size_t c = static_cast<std::size_t>(i) * static_cast<std::size_t>(nz) + ks;
      face(dxi * dzk, s.T(i, 0, k), p.TaUpper[ks], p.QUpper[c], p.AlfaUpper[c]);
      face(dxi * dzk, s.T(i, nh - 1, k), p.TaLower[ks], p.QLower[c], p.AlfaLower[c]);
    }
    for (int j = 0; j < nh; ++j) {
      const double dyj = (j == 0 || j == nh - 1) ? kn.dy() / 2 : kn.dy();
      const std::size_t c = static_cast<std::size_t>(j) * static_cast<std::size_t>(nz) + ks;
      face(dyj * dzk, s.T(nw - 1, j, k), p.TaSide[ks], p.QSide[c], p.AlfaSide[c]);
    }
  }
  return (in - out - faces) / in;
}

// Number of event-log lines that contain `text`.
int LinesWith(const std::string& text) {
  int n = 0;
  for (int at = FindLogLine(text); at >= 0; at = FindLogLine(text, at + 1)) ++n;
  return n;
}

// ---- the march against the explicit step -----------------------------------------

// The explicit step, run from the uniform field until no node changes by
// 1e-9 K in a step, and the march give the same field. Measured largest
// differences: 5.2e-7 K (shell closing inside), 6.1e-8 K (liquid core
// leaving the strand), 4.6e-6 K (slow, narrow mesh; the same with the step
// run to 1e-11 K, so the figure is the march's); the band is 2e-5 K.
TEST(SteadyMarch, MatchesTheExplicitSteadyState) {
  struct Case {
    const char* what;
    int nw, nh, nz;
    double zek, speed;
  };
  for (const Case& c : {Case{"shell closes inside the strand", 8, 6, 60, 6.0, 0.6},
                        Case{"liquid core leaves the strand", 6, 5, 40, 4.0, 1.5},
                        Case{"slow, narrow mesh", 4, 9, 30, 3.0, 0.25}}) {
    SCOPED_TRACE(c.what);
    Strand stepped(c.nw, c.nh, c.nz, c.zek, c.speed);
    const int steps = stepped.StepToSteady(1e-9, 400000);
    ASSERT_LT(steps, 400000);
    Strand marched(c.nw, c.nh, c.nz, c.zek, c.speed);
    const sm::TMarchResult r = sm::TSteadyMarch().Run(marched.kernel, marched.in, false);
    EXPECT_TRUE(r.converged);
    EXPECT_LE(r.passes, 6);
    const std::size_t n = marched.kernel.Cells();
    const double dT = LargestDifference(marched.kernel.T(), stepped.kernel.T(), n);
    std::printf("%s: %d steps, march %d passes %ld sweeps, largest difference %.3g K, imbalance %.3g / %.3g\n",
                c.what, steps, r.passes, r.sweeps, dT, EnergyImbalance(marched), EnergyImbalance(stepped));
    EXPECT_LT(dT, 2e-5);
    // Physics of the marched strand: the energy carried in leaves through
    // the faces and the end (measured imbalance 1e-11 .. 9.3e-10 of the
    // inflow, band 5e-9),
    // the inlet keeps the cast temperature, and no slice has less solid
    // steel than the slice above it.
    EXPECT_LT(std::fabs(EnergyImbalance(marched)), 5e-9);
    int solidAbove = 0;
    for (int k = 0; k < c.nz; ++k) {
      int solid = 0;
      for (int i = 0; i < c.nw; ++i)
        for (int j = 0; j < c.nh; ++j) {
          if (k == 0) {
            EXPECT_EQ(marched.in.tp, marched.T(i, j, 0));
          }
          solid += marched.T(i, j, k) < FixtureSteel().ts;
        }
      EXPECT_GE(solid, solidAbove) << "slice " << k;
      solidAbove = solid;
    }
    EXPECT_GT(solidAbove, 0);
  }
}

// A march that starts from the steady state of other profiles ends where a
// march from nothing with the new profiles ends. Measured 1.1e-6 K; band
// 1e-5 K.
TEST(SteadyMarch, WarmStartEndsAtTheSameField) {
  Strand warm(8, 6, 60, 6.0, 0.6);
  sm::TSteadyMarch march;
  ASSERT_TRUE(march.Run(warm.kernel, warm.in, false).converged);
  auto stronger = [](sm::TBoundaryProfiles& p) {
    for (auto* v : {&p.AlfaUpper, &p.AlfaLower})
      for (double& a : *v) a *= 1.3;
  };
  stronger(warm.kernel.Profiles());
  const sm::TMarchResult r = march.Run(warm.kernel, warm.in, true);
  EXPECT_TRUE(r.converged);
  Strand cold(8, 6, 60, 6.0, 0.6);
  stronger(cold.kernel.Profiles());
  ASSERT_TRUE(sm::TSteadyMarch().Run(cold.kernel, cold.in, false).converged);
  const double d = LargestDifference(warm.kernel.T(), cold.kernel.T(), warm.kernel.Cells());
  std::printf("warm against cold: %.3g K in %d passes\n", d, r.passes);
  EXPECT_LT(d, 1e-5);
}

TEST(SteadyMarch, NeedsASpeedAndAMesh) {
  for (double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Strand s(4, 4, 10, 1.0, 1.0);
    s.in.vps = speed;
    EXPECT_THROW(sm::TSteadyMarch().Run(s.kernel, s.in, false), std::invalid_argument) << speed;
    EXPECT_EQ(s.in.tp, s.T(1, 1, 5)) << "field left as it was";
  }
  sm::TStepKernel none;
  sm::TMarchInputs in;
  in.vps = 0.01;
  EXPECT_THROW(sm::TSteadyMarch().Run(none, in, false), std::invalid_argument);
}

// ---- the start field of a prepared calculation -------------------------------------

// Sets or clears an environment variable for the life of the object.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

struct Prepared {
  ProjectDir dir;
  sm::TInitData init;
  FakePeers* peers = nullptr;
  std::unique_ptr<sm::TKontiModel> k;

  explicit Prepared(std::function<void(FakePeers&, sm::TCalculationInputs&)> setup = {}) {
    auto p = std::make_unique<FakePeers>();
    peers = p.get();
    peers->facts.StartField = sm::TStartField::Steady;
    sm::TCalculationInputs in = SmallStrand();
    if (setup) setup(*peers, in);
    k = std::make_unique<sm::TKontiModel>(&init, std::move(p));
    k->Assign(in);
  }
  // Ends the auxiliary thread, so that the test alone drives the calculation.
  void Quiet() {
    k->ReCalcWrite()->Terminate();
    k->ReCalcWrite()->WaitFor();
  }
  bool Uniform() const {
    const sm::TStepKernel& kn = k->Kernel();
    for (std::size_t c = 0; c < kn.Cells(); ++c)
      if (kn.E()[c] != k->EPnula.load()) return false;
    return true;
  }
};

// Which start field a calculation without a stored field gets: the setting
// (or the environment variable over it), the operating mode and the speed
// decide; a stored field is always kept.
TEST(SteadyStart, Choice) {
  using SF = sm::TStartField;
  struct Case {
    const char* what;
    SF setting;
    const char* env;  // SM_START_FIELD, nullptr: not set
    int mode;
    double speed;
    double stored;  // > 0: a stored field at this temperature
    bool steady;
    const char* line;  // the start-field line of the log ("" for none)
  };
  const Case cases[] = {
      {"by default", SF::Steady, nullptr, 3, 1.0, 0, true, "[M119] Start field: steady state of the strand at 1.000 m/min"},
      {"uniform as set", SF::Uniform, nullptr, 3, 1.0, 0, false, "[M119] Start field uniform at the cast temperature: as set"},
      {"environment over the setting", SF::Steady, "uniform", 3, 1.0, 0, false, "uniform at the cast temperature: as set"},
      {"environment over the setting", SF::Uniform, " Steady ", 3, 1.0, 0, true, "steady state of the strand"},
      {"environment not understood", SF::Uniform, "hot", 3, 1.0, 0, false,
       "[W119] SM_START_FIELD must be STEADY or UNIFORM, setting UNIFORM kept"},
      {"empty machine", SF::Steady, nullptr, 0, 1.0, 0, false, "no strand in the machine (mode 0)"},
      {"empty machine", SF::Steady, nullptr, 11, 1.0, 0, false, "no strand in the machine (mode 11)"},
      {"dummy-bar start", SF::Steady, nullptr, 2, 1.0, 0, false, "the strand starts behind the dummy bar"},
      {"tail-out", SF::Steady, nullptr, 7, 1.0, 0, true, "steady state of the strand"},
      {"standing strand", SF::Steady, nullptr, 3, 0.0, 0, false, "uniform at the cast temperature: no casting speed"},
      {"backwards", SF::Steady, nullptr, 3, -0.5, 0, false, "no casting speed"},
      {"stored field", SF::Steady, nullptr, 3, 1.0, 1200, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(c.mode));
    EnvScope env(sm::StartFieldVariable, c.env);
    Prepared m([&](FakePeers& p, sm::TCalculationInputs& in) {
      p.facts.StartField = c.setting;
      p.facts.OperationMode = c.mode;
      p.storedTemperature = c.stored;
      in.vmpm = c.speed;
    });
    ASSERT_TRUE(m.k->StartVypoctu());
    EXPECT_EQ(c.steady, m.k->SteadyStart());
    EXPECT_EQ(c.mode, m.k->OperationMode.load()) << "the first output publishes the strand of this mode";
    if (c.stored > 0) {
      EXPECT_NEAR(1200, m.k->TTT(4, 3, 20), 1e-6);
      EXPECT_EQ(-1, FindLogLine("Start field"));
      EXPECT_EQ(1, m.peers->Count("Profiles"));
      continue;
    }
    EXPECT_EQ(!c.steady, m.Uniform());
    EXPECT_EQ(1, LinesWith(c.line)) << c.line;
    if (c.steady) {
      // Cooled from the faces inwards, the centre kept hotter, the inlet at
      // the cast temperature.
      EXPECT_LT(m.k->TTT(1, 1, 40), m.k->TTT(1, 3, 40));
      EXPECT_LT(m.k->TTT(1, 3, 40), 1550);
      EXPECT_EQ(1550, m.k->TTT(4, 3, 1));
      EXPECT_GE(m.peers->Count("TakeField"), 2) << "the profiles are rebuilt from the marched strand";
      EXPECT_EQ(1, m.peers->Count("FindIsolines"));
    } else {
      EXPECT_EQ(0, m.peers->Count("TakeField"));
    }
  }
}

// After the first march the profiles are built again from the marched strand
// and the strand is marched again, until the profiles settle or three rounds
// are done. The stand-in's profile sets differ by 1 W/m2K each: 0.2 % of
// 500 W/m2K is a change (three rounds), 1e-4 % of 1e6 W/m2K is not.
TEST(SteadyStart, ProfilesRebuiltUntilTheySettle) {
  struct Case {
    double alfa;
    int profileSets, marches;
  };
  for (const Case& c : {Case{500, 4, 4}, Case{1e6, 2, 1}}) {
    SCOPED_TRACE(c.alfa);
    Prepared m([&](FakePeers& p, sm::TCalculationInputs&) { p.profileAlfa = c.alfa; });
    ASSERT_TRUE(m.k->StartVypoctu());
    EXPECT_TRUE(m.k->SteadyStart());
    EXPECT_EQ(c.profileSets, m.peers->Count("Profiles"));
    EXPECT_EQ(c.alfa + c.profileSets, m.k->Kernel().Profiles().AlfaUpper[0]) << "the newest set is stepped with";
    EXPECT_EQ(1, LinesWith("(" + std::to_string(c.marches) + " marches,"));
    // Every round shows the marched strand to the analysis before the
    // profiles are built from it.
    const std::vector<std::string> round{"TakeField", "Analyse", "Profiles"};
    ASSERT_GE(m.peers->calls.size(), 4u);
    EXPECT_TRUE(std::equal(round.begin(), round.end(), m.peers->calls.begin() + 1));
    // The start field is analysed last with its isolines found first, as a
    // pass in steady running finds them from the pass before.
    const std::vector<std::string> last{"TakeField", "FindIsolines", "Trend", "Analyse"};
    EXPECT_TRUE(std::equal(last.begin(), last.end(), m.peers->calls.end() - 4));
  }
}

// A steady state that cannot be found, or a peer that fails on the way,
// leaves the uniform start with the first profiles, a warning, and a
// calculation that is ready to run.
TEST(SteadyStart, FailureFallsBackToTheUniformStart) {
  struct Case {
    const char* what;
    double speed;
    bool failingAnalysis;
    const char* line;
  };
  const std::string uniform = "[W119] Start field uniform at the cast temperature: ";
  for (const Case& c : {Case{"analysis fails", 1.0, true, "steady state failed: analysis failed"},
                        Case{"creeping strand", 1e-6, false, "the steady state was not found"}}) {
    SCOPED_TRACE(c.what);
    Prepared m([&](FakePeers& p, sm::TCalculationInputs& in) {
      in.vmpm = c.speed;
      if (c.failingAnalysis) p.onAnalyse = [] { throw std::runtime_error("analysis failed"); };
    });
    ASSERT_TRUE(m.k->StartVypoctu());
    EXPECT_TRUE(m.k->Prepared());
    EXPECT_FALSE(m.k->SteadyStart());
    EXPECT_TRUE(m.Uniform());
    EXPECT_EQ(1550, m.k->TTT(4, 3, 20));
    EXPECT_EQ(501, m.k->Kernel().Profiles().AlfaUpper[0]) << "the first profile set";
    EXPECT_EQ(1, LinesWith(uniform + c.line));
  }
}

// The calculation steps the marched field without moving it: two output
// intervals (16 steps) change no node by more than 2e-6 K (measured
// 4.6e-7 K: the march stops within about that of the step's own steady
// state), and the first output publishes the whole strand.
TEST(SteadyStart, TheStepKeepsTheMarchedField) {
  Prepared m;
  ASSERT_TRUE(m.k->StartVypoctu());
  ASSERT_TRUE(m.k->SteadyStart());
  m.Quiet();
  const sm::TStepKernel& kn = m.k->Kernel();
  const std::vector<double> start(kn.T(), kn.T() + kn.Cells());
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  {
    sm::THandoffRead<sm::TPublishedField> f(m.k->PublishedField());
    ASSERT_TRUE(f);
    std::vector<double> published;
    published.reserve(start.size());
    for (int i = 0; i < f->nw; ++i)
      for (int j = 0; j < f->nh; ++j)
        for (int k = 0; k < f->nz; ++k) published.push_back(f->T(i, j, k));
    ASSERT_EQ(start.size(), published.size());
    EXPECT_LT(LargestDifference(published.data(), start.data(), start.size()), 2e-6);
  }
  for (int s = 0; s < 8; ++s) m.k->DoStep();
  const double d = LargestDifference(kn.T(), start.data(), start.size());
  std::printf("16 steps moved the marched field by %.3g K\n", d);
  EXPECT_LT(d, 2e-6);
}

// ---- the setting ----------------------------------------------------------------

TEST(StartFieldSetting, ConfigSheetKey) {
  using SF = sm::TStartField;
  struct Case {
    const char* text;
    SF before, after;
    bool warned;
  };
  for (const Case& c : {Case{"uniform", SF::Steady, SF::Uniform, false}, Case{" Steady ", SF::Uniform, SF::Steady, false},
                        Case{"sideways", SF::Uniform, SF::Uniform, true}, Case{"", SF::Steady, SF::Steady, true}}) {
    SCOPED_TRACE(c.text);
    ProjectDir dir;
    sm::Workbook wb;
    auto& sheet = wb.Sheet(0);
    sheet.SetString(0, 0, "OUTPUTDIRECTORY");
    sheet.SetString(1, 0, "out");
    sheet.SetString(0, 1, "StartField");
    sheet.SetString(1, 1, c.text);
    sm::TSetting set;
    set.StartField = c.before;
    set.SetFromXLS(wb, 0);
    EXPECT_EQ(c.after, set.StartField);
    EXPECT_EQ("out/", set.DirOutput);
    EXPECT_EQ(c.warned ? 1 : 0, LinesWith("[W119] STARTFIELD"));
  }
  sm::TSetting fresh;
  EXPECT_EQ(SF::Steady, fresh.StartField);
}

// ---- the library ------------------------------------------------------------------

bool Eventually(const std::function<bool()>& done, int seconds = 120) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<double> ReadStoredEnthalpy(const fs::path& file, int& nw, int& nh, int& nz) {
  std::ifstream in(file, std::ios::binary);
  int32_t head[3] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  nw = head[0], nh = head[1], nz = head[2];
  std::vector<double> v(static_cast<std::size_t>(nw) * nh * nz);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
  if (!in) v.clear();
  return v;
}

// The built-in caster at 1 m/min, liquidus + 30 degC, full strand: the
// metallurgical length is there as soon as the calculation is prepared and
// stays put while both threads run (measured: no change beyond 4e-7 mm in
// the first 60 steps; band 0.01 mm, against 0.5 % = 70 mm wanted); a stored
// field of the mesh is then taken as it is, one of another mesh is not.
TEST(SteadyStartLibrary, BuiltinCasterSteadyAtOnceAndStoredFieldWins) {
  ProjectDir pd;
  EnvScope env(sm::StartFieldVariable, nullptr);
  struct Shutdown {
    ~Shutdown() {
      SmStopThread();
      SmDoneThread();
      SmDone();
    }
  } shutdown;
  ASSERT_EQ(0, SmInit(1, 1, 0));
  const std::u16string name = (pd.Root() / "none.xlsx").u16string();
  ASSERT_EQ(115, SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())));  // the built-in caster
  ASSERT_EQ(0, SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0));
  ASSERT_EQ(0, SmInitThread());
  EXPECT_EQ(1, LinesWith("[M119] Start field: steady state of the strand at 1.000 m/min"));
  const double ml0 = SmMetalurgicalLength();
  EXPECT_GT(ml0, 12000);
  EXPECT_LT(ml0, 20000);
  // A host can tell what it reads before the thread runs: the steady state,
  // analysed whole (the loops' recommended flows included, which read the
  // loop-end temperatures of the isolines).
  auto startField = [] {
    double v[SM_STAT_START_FIELD + 1] = {};
    EXPECT_EQ(0, SmGetRunStatistics(v, SM_STAT_START_FIELD + 1));
    return v[SM_STAT_START_FIELD];
  };
  EXPECT_EQ(SM_START_STEADY_STATE, startField());
  auto recommended = [](int loop) {
    double info[22] = {};
    EXPECT_EQ(0, SmGetCoolingLoopInfo(loop, info));
    return info[18];
  };
  const double rec0 = recommended(0), rec12 = recommended(12);
  EXPECT_GT(rec0, 0);
  EXPECT_GT(rec12, 0);

  ASSERT_EQ(0, SmStartThread());
  const fs::path stored = pd.LogDir() / "EEEX01.BIN";
  double drift = 0;
  ASSERT_TRUE(Eventually([&] {
    drift = std::max(drift, std::fabs(SmMetalurgicalLength() - ml0));
    return SmCounter() >= 60 && fs::exists(stored);
  })) << "steps " << SmCounter();
  std::printf("metallurgical length %.2f mm, largest change while running %.3g mm\n", ml0, drift);
  EXPECT_LT(drift, 0.01);
  const double recRun0 = recommended(0), recRun12 = recommended(12);
  std::printf("recommended flows of loops 1 and 13: %.3f and %.3f l/min at the start, %.3f and %.3f running\n",
              rec0, rec12, recRun0, recRun12);
  EXPECT_NEAR(recRun0, rec0, 0.01 * rec0);
  EXPECT_NEAR(recRun12, rec12, 0.01 * rec12);
  SmStopThread();
  ASSERT_EQ(0, SmDoneThread());

  // The stored field of this mesh is taken as it is.
  int nw = 0, nh = 0, nz = 0;
  const std::vector<double> E = ReadStoredEnthalpy(stored, nw, nh, nz);
  ASSERT_FALSE(E.empty());
  ASSERT_EQ(0, SmInitThread());
  {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    const sm::TKontiModel* k = sm::Library().InitData->VKontiModel;
    ASSERT_NE(nullptr, k);
    EXPECT_FALSE(k->SteadyStart());
    EXPECT_EQ(SM_START_STORED_FIELD, startField());
    for (int c : {0, 7, 1234, 5000, 77777}) {
      const int i = c / (nh * nz), j = c / nz % nh, kk = c % nz;
      EXPECT_EQ(E[static_cast<std::size_t>(c)], k->EEE(i + 1, j + 1, kk + 1)) << c;
    }
  }
  EXPECT_EQ(1, LinesWith("Start field"));
  ASSERT_EQ(0, SmDoneThread());

  // One of another mesh is not: the strand is marched again.
  {
    std::fstream f(stored, std::ios::in | std::ios::out | std::ios::binary);
    const int32_t other = nz - 1;
    f.seekp(8);
    f.write(reinterpret_cast<const char*>(&other), sizeof other);
  }
  ASSERT_EQ(0, SmInitThread());
  EXPECT_EQ(1, LinesWith("[W452] Stored enthalpy field EEEX01.BIN not used"));
  EXPECT_EQ(2, LinesWith("[M119] Start field: steady state of the strand"));
}

}  // namespace
