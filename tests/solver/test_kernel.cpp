// The production time step against a plain implementation of the explicit
// scheme written with the model's own arrays (1-based nodes, per-node
// geometry, the three nested loops with their face-flux bookkeeping), on the
// same input. Also the table search, the surface coefficients, the stability
// bound and the absence of allocation inside a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "SolverFixtures.h"
#include "platform/DelphiFormat.h"
#include "solver/StepKernel.h"

// ---- allocation counter -------------------------------------------------------
// The replaced operator new counts; g++ cannot see that the matching delete
// frees what malloc returned.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> gCountAll{false};
std::atomic<long> gAllocsAll{0};
thread_local bool tCountThis = false;
thread_local long tAllocsThis = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (gCountAll.load(std::memory_order_relaxed)) gAllocsAll.fetch_add(1, std::memory_order_relaxed);
  if (tCountThis) ++tAllocsThis;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace smtest {
// Allocations made by the calling thread while `f` runs.
long AllocationsOnThisThread(const std::function<void()>& f) {
  tAllocsThis = 0;
  tCountThis = true;
  f();
  tCountThis = false;
  return tAllocsThis;
}
}  // namespace smtest

namespace {

using sm::TStepKernel;
using namespace smtest;

// ---- the plain implementation -------------------------------------------------

using A1 = std::vector<double>;
using A2 = std::vector<A1>;
using A3 = std::vector<A2>;

struct Reference {
  int nw, nh, nz;
  double xek, yek, zek;
  double tp = 1550, EPnula = 0, vps = 0, Tminimal = 600;
  A3 TTT, EEE, CC, VVX, VVY, VVZ;
  A1 DDZU, DDZ, TOMH, TOMD, TOMY;
  A2 ALFXH, ALFXD, ALFY, QTOKXH, QTOKXD, QTOKY;
  A1 EPOLE0, KPOLE0;
  A2 FZ, FZprev;
  A1 FY, FYprev;

  Reference(int w, int h, int z, double x, double y, double zz) : nw(w), nh(h), nz(z), xek(x), yek(y), zek(zz) {
    auto a3 = [&](int a, int b, int c) { return A3(a, A2(b, A1(c, 0.0))); };
    TTT = a3(nw + 1, nh + 1, nz + 2);
    EEE = a3(nw + 1, nh + 1, nz + 2);
    CC = a3(nw + 1, nh + 1, nz + 1);
    VVX = a3(nw + 1, nh + 1, nz + 2);
    VVY = a3(nw + 1, nh + 1, nz + 2);
    VVZ = a3(nw + 1, nh + 1, nz + 2);
    DDZU.assign(nz + 2, 0.0);
    DDZ.assign(nz + 2, 0.0);
    TOMH.assign(nz + 2, 0.0), TOMD.assign(nz + 2, 0.0), TOMY.assign(nz + 2, 0.0);
    for (auto* p : {&ALFXH, &ALFXD, &QTOKXH, &QTOKXD}) *p = A2(nw + 1, A1(nz + 2, 0.0));
    for (auto* p : {&ALFY, &QTOKY}) *p = A2(nh + 1, A1(nz + 2, 0.0));
    FZ = A2(nw + 1, A1(nh + 1, 0.0));
    FZprev = FZ;
    FY.assign(nw + 1, 0.0);
    FYprev = FY;
    // Geometry.
    const double dx = xek / (nw - 1), dy = yek / (nh - 1), dz = zek / nz;
    DDZ[1] = dz / 2;
    for (int k = 2; k <= nz - 1; ++k) DDZ[k] = dz;
    DDZ[nz] = dz / 2;
    DDZU[1] = 1;
    for (int k = 2; k <= nz; ++k) DDZU[k] = dz;
    DDZU[nz + 1] = 1;
    auto dxi = [&](int i) { return (i == 1 || i == nw) ? dx / 2 : dx; };
    auto dyj = [&](int j) { return (j == 1 || j == nh) ? dy / 2 : dy; };
    for (int i = 1; i <= nw; ++i)
      for (int j = 1; j <= nh; ++j) {
        for (int k = 1; k <= nz; ++k) {
          CC[i][j][k] = dxi(i) * dyj(j) * DDZ[k];
          VVX[i][j][k] = i < nw ? dyj(j) * DDZ[k] / dx : dyj(j) * DDZ[k];
          VVY[i][j][k] = j < nh ? dxi(i) * DDZ[k] / dy : dxi(i) * DDZ[k];
          VVY[i][0][k] = dxi(i) * DDZ[k];
        }
        for (int k = 1; k <= nz + 1; ++k) VVZ[i][j][k] = dxi(i) * dyj(j) / DDZU[k];
      }
  }

  double Cond(double T) const {
    const int n = static_cast<int>(sm::Trunc(T));
    const double f = sm::Frac(T);
    return KPOLE0[n] + f * (KPOLE0[n + 1] - KPOLE0[n]);
  }
  double TfromE(double Tguess, double E) const {
    if (E <= 0) return Tminimal;
    const int n = static_cast<int>(std::nearbyint(Tguess));
    if (EPOLE0[n] >= E) {
      for (int m = n; m >= 1; --m)
        if (EPOLE0[m] < E) {
          const double d = EPOLE0[m + 1] - EPOLE0[m];
          return d == 0 ? m : m + (E - EPOLE0[m]) / d;
        }
      return n;
    }
    for (int m = n + 1; m <= 1601; ++m)
      if (E <= EPOLE0[m]) {
        const double d = EPOLE0[m] - EPOLE0[m - 1];
        return d == 0 ? m : m + (E - EPOLE0[m]) / d;
      }
    return Tminimal;
  }
  static double Rad(double T, double Ta) {
    const double Ts = T + 273.15, Tk = Ta + 273.15;
    const double eps = 0.78828571429 + 0.0003375 * T - 4.017857143e-7 * std::pow(T, 2);
    if (Ts <= Tk) return 0;
    return eps * 5.67 * (std::pow(Ts / 100, 4) - std::pow(Tk / 100, 4)) / (Ts - Tk);
  }
  static double Nc(double T, double Ta) { return T < Ta ? 0 : 0.84 * std::pow(T - Ta, 0.333); }
  static double Alpha(double Q, double A, double Ta, double T) {
    if (Q <= 0) return A > Nc(T, Ta) ? Rad(T, Ta) + A : Rad(T, Ta) + Nc(T, Ta);
    if (T == Ta) return Rad(T, Ta);
    return std::max(Q / std::fabs(Ta - T), Rad(T, Ta));
  }

  void Step(double dt) {
    for (int i = 1; i <= nw; ++i)
      for (int j = 1; j <= nh; ++j) {
        TTT[i][j][1] = tp;
        FZ[i][j] = -VVZ[i][j][1] * vps * EPnula;
      }
    for (int k = 1; k <= nz; ++k) {
      double V = 0;
      if (k < nz) V = vps * DDZU[k + 1];
      for (int i = 1; i <= nw; ++i) {
        const double T = TTT[i][1][k];
        const double a = Alpha(QTOKXH[i][k], ALFXH[i][k], TOMH[k], T);
        FY[i] = -VVY[i][0][k] * a * (TOMH[k] - T);
      }
      for (int j = 1; j <= nh; ++j) {
        double Fx = 0;
        for (int i = 1; i <= nw; ++i) {
          FZprev[i][j] = -FZ[i][j];
          FYprev[i] = -FY[i];
          const double Fxin = -Fx;
          const double T = TTT[i][j][k];
          const double E = EEE[i][j][k];
          if (k == nz) {
            FZ[i][j] = -VVZ[i][j][nz + 1] * vps * E;
          } else {
            const double T2 = TTT[i][j][k + 1];
            FZ[i][j] = VVZ[i][j][k + 1] * Cond((T + T2) / 2) * (T2 - T) - VVZ[i][j][k + 1] * V * E;
          }
          double a, T2;
          if (j == nh) {
            a = Alpha(QTOKXD[i][k], ALFXD[i][k], TOMD[k], T);
            T2 = TOMD[k];
          } else {
            T2 = TTT[i][j + 1][k];
            a = Cond((T + T2) / 2);
          }
          FY[i] = VVY[i][j][k] * a * (T2 - T);
          if (i == nw) {
            a = Alpha(QTOKY[j][k], ALFY[j][k], TOMY[k], T);
            T2 = TOMY[k];
          } else {
            T2 = TTT[i + 1][j][k];
            a = Cond((T + T2) / 2);
          }
          Fx = VVX[i][j][k] * a * (T2 - T);
          const double S = FY[i] + FYprev[i] + Fx + Fxin + FZ[i][j] + FZprev[i][j];
          double vol = CC[i][j][k];
          if (vol == 0) vol = CC[1][1][1];
          const double E2 = E + S * dt / vol;
          EEE[i][j][k] = E2;
          TTT[i][j][k] = TfromE(T, E2);
          if (TTT[i][j][k] > tp) {
            TTT[i][j][k] = tp;
            EEE[i][j][k] = EPnula;
          }
          if (k == 1) TTT[i][j][k] = tp;
        }
      }
    }
  }

  // Input of the kernel's (zero-based, flat) layout.
  void LoadFrom(const TStepKernel& kn, const std::vector<double>& e, const std::vector<double>& kc) {
    EPOLE0 = e;
    KPOLE0 = kc;
    const auto& p = kn.Profiles();
    for (int k = 1; k <= nz; ++k) {
      TOMH[k] = p.TaUpper[k - 1], TOMD[k] = p.TaLower[k - 1], TOMY[k] = p.TaSide[k - 1];
      for (int i = 1; i <= nw; ++i) {
        const std::size_t c = static_cast<std::size_t>(i - 1) * nz + (k - 1);
        ALFXH[i][k] = p.AlfaUpper[c], ALFXD[i][k] = p.AlfaLower[c];
        QTOKXH[i][k] = p.QUpper[c], QTOKXD[i][k] = p.QLower[c];
      }
      for (int j = 1; j <= nh; ++j) {
        const std::size_t c = static_cast<std::size_t>(j - 1) * nz + (k - 1);
        ALFY[j][k] = p.AlfaSide[c], QTOKY[j][k] = p.QSide[c];
      }
      for (int i = 1; i <= nw; ++i)
        for (int j = 1; j <= nh; ++j) {
          TTT[i][j][k] = kn.T()[kn.Index(i - 1, j - 1, k - 1)];
          EEE[i][j][k] = kn.E()[kn.Index(i - 1, j - 1, k - 1)];
        }
    }
  }
};

struct Case {
  int nw, nh, nz;
  double xek, yek, zek;
  double vmpm;  // m/min
  double tp;
  // Blocks long enough for eight-node vectors with 7 threads (otherwise only
  // the single-thread runs are sure to take the vector path).
  bool longBlocks = false;
};

class KernelVsReference : public ::testing::TestWithParam<Case> {};

// 100 steps of alternating 0.5 s / 0.75 s on a field crossing liquidus and
// solidus, with mould, spray, roller (Q > 0) and radiation faces: the kernel
// agrees with the plain implementation to 1e-9 °C, and with 1, 2, 3 and 7
// threads, on both vector paths and without one, it gives the same field bit
// for bit. Each vector run must really move nodes with its instructions; a
// processor without them skips the test with the reason, after the runs it
// can do.
TEST_P(KernelVsReference, SameFieldAfter100Steps) {
  const Case c = GetParam();
  FixtureSteel steel;
  std::vector<double> e, kc;
  steel.Tables(e, kc);

  using Path = TStepKernel::VectorPath;
  auto name = [](Path p) { return p == Path::Avx512 ? "AVX-512" : p == Path::Avx2 ? "AVX2" : "scalar"; };
  std::vector<std::vector<double>> finalT, finalE;
  std::string missing;
  const std::pair<int, Path> variants[] = {{1, Path::Avx512}, {1, Path::None}, {1, Path::Avx2},
                                           {2, Path::Avx512}, {2, Path::Avx2}, {3, Path::None},
                                           {7, Path::Avx512}, {7, Path::Avx2}};
  for (const auto& [threads, path] : variants) {
    if (!TStepKernel::Supported(path)) {
      if (missing.find(name(path)) == std::string::npos)
        missing += std::string(missing.empty() ? "" : ", ") + name(path);
      continue;
    }
    SCOPED_TRACE(testing::Message() << threads << " thread(s), " << name(path));
    TStepKernel kn;
    kn.SetVectorPath(path);
    kn.Configure(c.nw, c.nh, c.nz, c.xek, c.yek, c.zek);
    kn.Tables().Set(e.data(), kc.data());
    FillProfiles(kn.Profiles());
    kn.ProfilesChanged();
    FillField(kn);
    kn.SetThreads(threads);

    sm::TKernelInputs in;
    in.tp = c.tp;
    in.EPnula = kn.Tables().EnthalpyAt(c.tp);
    in.vps = c.vmpm / 60;
    in.Tminimal = 600;
    ASSERT_LT(0.75, kn.MaxStableStep(in.vps));

    std::unique_ptr<Reference> ref;
    if (finalT.empty()) {
      ref = std::make_unique<Reference>(c.nw, c.nh, c.nz, c.xek, c.yek, c.zek);
      ref->LoadFrom(kn, e, kc);
      ref->tp = in.tp, ref->EPnula = in.EPnula, ref->vps = in.vps, ref->Tminimal = in.Tminimal;
    }
    for (int s = 0; s < 100; ++s) {
      in.dt = s % 2 == 0 ? 0.5 : 0.75;
      kn.Step(in);
      if (ref) ref->Step(in.dt);
    }
    EXPECT_EQ(kn.ActivePath(), path);
    if (path != Path::None && (threads == 1 || c.longBlocks)) {
      EXPECT_GT(kn.VectorNodes(path), kn.Cells() / 4) << "the vector path did not run";
    }
    EXPECT_EQ(kn.VectorNodes(path == Path::Avx2 ? Path::Avx512 : Path::Avx2), 0u);
    if (ref) {
      double worstT = 0, worstE = 0;
      bool crossed = false;
      for (int i = 0; i < c.nw; ++i)
        for (int j = 0; j < c.nh; ++j)
          for (int k = 0; k < c.nz; ++k) {
            const double t = kn.T()[kn.Index(i, j, k)];
            const double en = kn.E()[kn.Index(i, j, k)];
            ASSERT_TRUE(std::isfinite(t));
            worstT = std::max(worstT, std::fabs(t - ref->TTT[i + 1][j + 1][k + 1]));
            worstE = std::max(worstE, std::fabs(en - ref->EEE[i + 1][j + 1][k + 1]) / std::max(1.0, std::fabs(en)));
            if (t > steel.ts && t < steel.tl) crossed = true;
          }
      EXPECT_LE(worstT, 1e-9);
      EXPECT_LE(worstE, 1e-13);
      EXPECT_TRUE(crossed) << "the field should keep a mushy zone";
    }
    finalT.emplace_back(kn.T(), kn.T() + kn.Cells());
    finalE.emplace_back(kn.E(), kn.E() + kn.Cells());
  }
  for (std::size_t t = 1; t < finalT.size(); ++t) {
    EXPECT_EQ(finalT[0], finalT[t]) << "thread variant " << t;
    EXPECT_EQ(finalE[0], finalE[t]) << "thread variant " << t;
  }
  if (!missing.empty()) GTEST_SKIP() << "no " << missing << " on this processor: those paths were not compared";
}

INSTANTIATE_TEST_SUITE_P(Meshes, KernelVsReference,
                         ::testing::Values(Case{6, 5, 60, 0.75, 0.205, 3.0, 1.2, 1550},
                                           Case{4, 7, 40, 0.4, 0.25, 4.0, 0.0, 1540},
                                           Case{2, 2, 14, 0.1, 0.1, 0.7, 0.6, 1560},
                                           Case{3, 4, 160, 0.4, 0.2, 8.0, 0.9, 1550, true}));

// ---- table search and coefficients --------------------------------------------

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureSteel steel;
    steel.Tables(e, k);
    tables.Set(e.data(), k.data());
  }
  std::vector<double> e, k;
  sm::TPropertyTables tables;
};

TEST_F(Tables, TemperatureFromEnthalpy) {
  // E <= 0 marks a node without steel.
  EXPECT_EQ(600, tables.TemperatureFromEnthalpy(1500, 0, 600));
  EXPECT_EQ(600, tables.TemperatureFromEnthalpy(1500, -5, 600));
  // A table row is its own temperature, searched up or down from the guess.
  for (double guess : {20.0, 900.0, 1234.4, 1600.0}) EXPECT_DOUBLE_EQ(1234, tables.TemperatureFromEnthalpy(guess, e[1234], 600));
  // Between rows: linear, the same from either side.
  const double mid = 0.25 * e[1490] + 0.75 * e[1491];
  EXPECT_NEAR(1490.75, tables.TemperatureFromEnthalpy(1200, mid, 600), 1e-9);
  EXPECT_NEAR(1490.75, tables.TemperatureFromEnthalpy(1550, mid, 600), 1e-9);
  // Above the table: its top temperature.
  EXPECT_EQ(1601, tables.TemperatureFromEnthalpy(1550, e[1601] * 1.01, 600));
  // A guess outside the table is kept inside it.
  EXPECT_DOUBLE_EQ(1234, tables.TemperatureFromEnthalpy(5000, e[1234], 600));
  EXPECT_DOUBLE_EQ(1234, tables.TemperatureFromEnthalpy(-50, e[1234], 600));
}

TEST_F(Tables, FlatRowsAndInterpolation) {
  std::vector<double> flat = e;
  for (int t = 1000; t <= 1010; ++t) flat[t] = flat[1000];  // a plateau
  sm::TPropertyTables f;
  f.Set(flat.data(), k.data());
  // An enthalpy on the plateau found from above stops at its lower end...
  EXPECT_NEAR(1000, f.TemperatureFromEnthalpy(1200, flat[1000], 600), 1e-9);
  // ... and searched upwards is the first row that reaches it.
  EXPECT_EQ(1000, f.TemperatureFromEnthalpy(990, flat[1000], 600));
  EXPECT_NEAR(0.5 * (k[700] + k[701]), tables.ConductivityAt(700.5), 1e-12);
  EXPECT_EQ(k[1601], tables.ConductivityAt(1700));  // beyond the table: its last value
  EXPECT_NEAR(0.3 * e[1200] + 0.7 * e[1201], tables.EnthalpyAt(1200.7), 1e-3);
  EXPECT_DOUBLE_EQ(60, tables.MaxConductivity());
}

// The index of the enthalpy axis names, for every enthalpy of the table's
// range, the interval the search finds, or leaves it to the search: for the
// rising fixture table, one with a plateau, and one flat at both ends as the
// steel tables are outside their measured range. Probed at every row value,
// one rounding step either side of it, and half-way to the next row.
TEST_F(Tables, EnthalpyIndexAgreesWithTheSearch) {
  std::vector<double> plateau = e, clamped = e;
  for (int t = 1000; t <= 1010; ++t) plateau[t] = plateau[1000];
  for (int t = 1; t < 25; ++t) clamped[t] = clamped[25];
  for (int t = 1590; t < sm::PropertyRows; ++t) clamped[t] = clamped[1590];
  for (const std::vector<double>* table : {&e, &plateau, &clamped}) {
    sm::TPropertyTables tb;
    tb.Set(table->data(), k.data());
    const auto ix = tb.Index();
    ASSERT_GT(ix.cells, 0);
    std::vector<double> probes;
    for (int t = 1; t < sm::PropertyRows; ++t) {
      const double v = (*table)[t];
      probes.insert(probes.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
      if (t < sm::PropertyTop) probes.push_back(0.5 * (v + (*table)[t + 1]));
    }
    int inRange = 0, decided = 0;
    for (double E : probes) {
      if (!(E > tb.LowestInterval() && E <= tb.HighestEnthalpy())) continue;
      ++inRange;
      const int g = std::clamp(static_cast<int>((E - ix.base) * ix.scale), 0, ix.cells - 1);
      int j = ix.row[g];
      if (j < 0) continue;
      if (E > ix.rows[2 * (j + 1)]) ++j;
      ++decided;
      EXPECT_EQ(tb.TemperatureFromEnthalpy(1000, E, 600), j + (E - ix.rows[2 * j]) * ix.rows[2 * j + 1]) << E;
    }
    EXPECT_GT(decided, inRange * 99 / 100);  // only cells at a plateau are left to the search
  }
}

// Natural convection from the table of cubic pieces agrees with the power to
// 3e-10 relative from 64 K above the ambient and to 1e-13 from 512 K (worst
// measured over this grid: 1.5e-10 at 64 K, 4e-14 above 512 K), and is the
// power itself outside the table.
TEST(SurfaceCoefficients, NaturalConvectionTable) {
  double worst = 0, worstAbove512 = 0;
  for (double x = 64; x < 2048; x += 0.0137) {
    const double T = 30 + x, dT = T - 30;
    const double exact = 0.84 * std::pow(dT, 0.333);
    const double rel = std::fabs(sm::NaturalConvectionHTC(T, 30) - exact) / exact;
    worst = std::max(worst, rel);
    if (dT >= 512) worstAbove512 = std::max(worstAbove512, rel);
  }
  EXPECT_LT(worst, 3e-10);
  EXPECT_LT(worstAbove512, 1e-13);
  for (double dT : {0.0, 1.0, 63.999, 2048.0, 3000.0})
    EXPECT_EQ(0.84 * std::pow(dT, 0.333), sm::NaturalConvectionHTC(20 + dT, 20)) << dT;
}

TEST(SurfaceCoefficients, Cases) {
  // Radiation only from a warmer surface; convection not from a colder one.
  EXPECT_EQ(0, sm::RadiationHTC(20, 20));
  EXPECT_EQ(0, sm::RadiationHTC(10, 20));
  EXPECT_GT(sm::RadiationHTC(1000, 20), 100);
  EXPECT_EQ(0, sm::NaturalConvectionHTC(10, 20));
  EXPECT_DOUBLE_EQ(0.84, sm::NaturalConvectionHTC(21, 20));
  // A prescribed flux 100 K above ambient: Q / 100 unless radiation is larger.
  EXPECT_DOUBLE_EQ(5000, sm::SurfaceHTC(120, 20, 5.0e5, 0));
  EXPECT_DOUBLE_EQ(sm::RadiationHTC(1200, 1100), sm::SurfaceHTC(1200, 1100, 100, 0));
  EXPECT_DOUBLE_EQ(sm::RadiationHTC(500, 500), sm::SurfaceHTC(500, 500, 1e5, 0));
  // No flux: radiation plus the larger of A and natural convection.
  const double T = 900, Ta = 30;
  EXPECT_DOUBLE_EQ(sm::RadiationHTC(T, Ta) + 800, sm::SurfaceHTC(T, Ta, 0, 800));
  EXPECT_DOUBLE_EQ(sm::RadiationHTC(T, Ta) + sm::NaturalConvectionHTC(T, Ta), sm::SurfaceHTC(T, Ta, -1, 3));
  EXPECT_DOUBLE_EQ(sm::RadiationHTC(T, Ta) + 10.7, sm::SurfaceHTC(T, Ta, 0, 10.7));
}

// A node that gets hotter than the cast temperature is set back to it, with
// the enthalpy of the cast steel; the first slice keeps the cast temperature.
TEST(Kernel, CapAtCastTemperature) {
  FixtureSteel steel;
  TStepKernel kn;
  kn.Configure(3, 3, 10, 0.1, 0.1, 1.0);
  steel.Apply(kn.Tables());
  for (std::size_t c = 0; c < kn.Cells(); ++c) {
    kn.T()[c] = 1500;
    kn.E()[c] = kn.Tables().EnthalpyAt(1500);
  }
  const std::size_t hot = kn.Index(1, 1, 5);
  kn.E()[hot] = kn.Tables().EnthalpyAt(1590);
  kn.T()[hot] = 1590;
  for (double& t : kn.Profiles().TaUpper) t = 2000;  // no loss anywhere
  for (double& t : kn.Profiles().TaLower) t = 2000;
  for (double& t : kn.Profiles().TaSide) t = 2000;
  sm::TKernelInputs in;
  in.tp = 1540;
  in.EPnula = kn.Tables().EnthalpyAt(1540);
  in.vps = 0;
  in.dt = 0.1;
  kn.Step(in);
  EXPECT_EQ(1540, kn.T()[hot]);
  EXPECT_EQ(in.EPnula, kn.E()[hot]);
  EXPECT_EQ(1540, kn.T()[kn.Index(2, 0, 0)]);
  EXPECT_NE(in.EPnula, kn.E()[kn.Index(1, 1, 4)]);  // a neighbour of the capped node warmed up
}

// The bound falls with the speed, with finer meshes and with larger surface
// coefficients; a step above it is cut into enough equal sub-steps.
TEST(Kernel, StabilityBound) {
  FixtureSteel steel;
  TStepKernel kn;
  kn.Configure(32, 15, 1000, 0.75, 0.205, 25.9);
  steel.Apply(kn.Tables());
  FillProfiles(kn.Profiles());
  kn.ProfilesChanged();
  const double slow = kn.MaxStableStep(0.5 / 60), fast = kn.MaxStableStep(2.5 / 60);
  EXPECT_GT(slow, fast);
  EXPECT_GT(fast, 0.3);
  EXPECT_LT(fast, 0.75);
  EXPECT_EQ(1, kn.SubSteps(0.75, 1.0 / 60));
  const int n = kn.SubSteps(0.75, 2.5 / 60);
  EXPECT_GE(n, 2);
  EXPECT_LE(0.75 / n, fast);
  for (double& a : kn.Profiles().AlfaUpper) a = 1e6;
  kn.ProfilesChanged();
  EXPECT_LT(kn.MaxStableStep(0), 0.05);
  EXPECT_THROW(kn.Configure(1, 15, 1000, 0.75, 0.205, 25.9), std::invalid_argument);
  EXPECT_THROW(kn.Configure(32, 15, 1000, 0.75, 0, 25.9), std::invalid_argument);
}

// The bound covers the temperatures the strand can reach: from Tminimal, or
// the field's lowest when that is lower, less a margin, to the top of the
// tables. Rows below that (here conductivity 80 W/mK and half the capacity
// below 400 °C, like the room-temperature rows of a real table) count only
// once they are in reach; new tables count at once.
TEST(Kernel, StabilityBoundFollowsTheReachableTemperatures) {
  FixtureSteel steel;
  std::vector<double> e, k;
  steel.Tables(e, k);
  std::vector<double> eCold = e, kCold = k;
  for (int t = 0; t < 400; ++t) {
    eCold[t] = e[400] - (e[400] - e[t]) / 2;
    kCold[t] = 80;
  }
  TStepKernel kn;
  kn.Configure(32, 15, 1000, 0.75, 0.205, 25.9);
  kn.Tables().Set(e.data(), k.data());
  FillProfiles(kn.Profiles());
  kn.ProfilesChanged();
  FillField(kn);  // 850 °C and hotter
  kn.FieldChanged();
  const double vps = 1.0 / 60;
  const double plain = kn.MaxStableStep(vps);
  EXPECT_GT(plain, 0.75);  // a 0.75 s step at 1 m/min needs no cut
  kn.Tables().Set(eCold.data(), kCold.data());
  EXPECT_EQ(plain, kn.MaxStableStep(vps));
  kn.SetLowestTemperature(300);
  const double reach300 = kn.MaxStableStep(vps);
  EXPECT_LT(reach300, 0.8 * plain);
  kn.SetLowestTemperature(600);
  double& node = kn.T()[kn.Index(3, 0, 500)];
  const double was = node;
  node = 420;
  kn.FieldChanged();
  EXPECT_EQ(420, kn.FieldMinimum());
  EXPECT_LT(kn.MaxStableStep(vps), 0.8 * plain);
  node = was;
  kn.FieldChanged();
  EXPECT_EQ(plain, kn.MaxStableStep(vps));
  kn.Tables().Set(e.data(), k.data());  // the steel changes back
  EXPECT_EQ(plain, kn.MaxStableStep(vps));
}

// A field at Tminimal (600 °C, the cast temperature too, so nothing hotter
// comes in) under the strongest cooling of the profiles on every face,
// stepped with the longest stable step taken afresh before every step: no
// node ever warms or falls below the ambient, and the field's lowest
// temperature is tracked. Steps 1.8 times as long make the cooled corners
// overshoot and swing back (so the check can see an oscillation).
TEST(Kernel, StrongestCoolingAtTheBoundDoesNotOscillate) {
  FixtureSteel steel;
  for (double factor : {1.0, 1.8}) {
    TStepKernel kn;
    kn.Configure(6, 5, 40, 0.1, 0.06, 1.0);
    steel.Apply(kn.Tables());
    sm::TBoundaryProfiles& p = kn.Profiles();
    for (auto* v : {&p.AlfaUpper, &p.AlfaLower, &p.AlfaSide}) v->assign(v->size(), 3000.0);
    for (auto* v : {&p.TaUpper, &p.TaLower, &p.TaSide}) v->assign(v->size(), 30.0);
    kn.ProfilesChanged();
    sm::TKernelInputs in;
    in.tp = 600;
    in.EPnula = kn.Tables().EnthalpyAt(in.tp);
    in.vps = 0;
    for (std::size_t c = 0; c < kn.Cells(); ++c) kn.T()[c] = in.tp, kn.E()[c] = in.EPnula;
    kn.FieldChanged();
    double warmest = -1e9, coldest = 1e9;
    for (int s = 0; s < 60; ++s) {
      in.dt = factor * kn.MaxStableStep(in.vps);
      const std::vector<double> before(kn.T(), kn.T() + kn.Cells());
      kn.Step(in);
      double lowest = 1e9;
      for (std::size_t c = 0; c < kn.Cells(); ++c) {
        warmest = std::max(warmest, kn.T()[c] - before[c]);
        lowest = std::min(lowest, kn.T()[c]);
      }
      coldest = std::min(coldest, lowest);
      ASSERT_EQ(lowest, kn.FieldMinimum());
    }
    if (factor == 1.0) {
      EXPECT_LT(warmest, 1e-9);  // rounding of the table lookup only
      EXPECT_GE(coldest, 30);
      EXPECT_LT(coldest, 450);   // the corners did cool, through the bound's whole range
    } else {
      EXPECT_GT(warmest, 1.0) << "expected the over-long step to overshoot";
    }
  }
}

// One thread on two processors (the other keeps the auxiliary thread), more
// on larger machines, none beyond one per MinCellsPerThread nodes.
TEST(Kernel, ThreadsFromTheMachineAndTheMesh) {
  struct Case {
    std::size_t cells;
    unsigned hardware, reserved;
    int threads;
  };
  const Case cases[] = {{480000, 2, 1, 1}, {480000, 4, 1, 3},  {480000, 16, 1, 4}, {3840000, 16, 1, 15},
                        {3840000, 2, 0, 2}, {50000, 16, 1, 1}, {480000, 1, 1, 1},  {480000, 0, 1, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.threads, TStepKernel::ThreadsFor(c.cells, c.hardware, c.reserved))
        << c.cells << " cells, " << c.hardware << " processors";
}

// Without the cut, 2.5 m/min on the default mesh with 0.75 s steps leaves the
// range of the field; with it the field stays bounded.
TEST(Kernel, FastCastingNeedsSubSteps) {
  FixtureSteel steel;
  for (bool cut : {false, true}) {
    TStepKernel kn;
    kn.Configure(4, 4, 1000, 0.75, 0.205, 25.9);
    steel.Apply(kn.Tables());
    FillProfiles(kn.Profiles());
    kn.ProfilesChanged();
    FillField(kn);
    sm::TKernelInputs in;
    in.tp = 1550;
    in.EPnula = kn.Tables().EnthalpyAt(1550);
    in.vps = 2.5 / 60;
    double lowest = 2000;
    bool finite = true;
    for (int s = 0; s < 200; ++s) {
      const double dt = s % 2 == 0 ? 0.5 : 0.75;
      const int n = cut ? kn.SubSteps(dt, in.vps) : 1;
      in.dt = dt / n;
      for (int r = 0; r < n; ++r) kn.Step(in);
    }
    for (std::size_t c = 0; c < kn.Cells(); ++c) {
      finite = finite && std::isfinite(kn.T()[c]) && std::isfinite(kn.E()[c]);
      lowest = std::min(lowest, kn.T()[c]);
    }
    if (cut) {
      EXPECT_TRUE(finite);
      EXPECT_GT(lowest, 400);
    } else {
      EXPECT_TRUE(!finite || lowest <= 600) << "expected the unstable scheme to leave the range";
    }
  }
}

// A step allocates nothing, with one thread or several.
TEST(Kernel, StepAllocatesNothing) {
  FixtureSteel steel;
  for (int threads : {1, 2}) {
    TStepKernel kn;
    kn.Configure(8, 6, 200, 0.75, 0.205, 5.0);
    steel.Apply(kn.Tables());
    FillProfiles(kn.Profiles());
    kn.ProfilesChanged();
    FillField(kn);
    kn.SetThreads(threads);
    sm::TKernelInputs in;
    in.tp = 1550;
    in.EPnula = kn.Tables().EnthalpyAt(1550);
    in.vps = 1.0 / 60;
    kn.Step(in);  // warm-up
    gAllocsAll = 0;
    gCountAll = true;
    for (int s = 0; s < 10; ++s) kn.Step(in);
    gCountAll = false;
    EXPECT_EQ(0, gAllocsAll.load()) << threads << " threads";
  }
}

}  // namespace
