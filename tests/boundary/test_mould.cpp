/*
 * Tests of TMould: the plate heat balance from cooling-water temperatures and flows, the strip
 * time and powder consumption from the oscillation, level and speed taken from sibling objects
 * through a shared TInitData, the spread of plate heat over a grid on each face, the thermocouple
 * accessors, and the sheet writers and readers, including bad input. Most tests drive a bare
 * TMould with a TMouldSurroundings built by Uniform, so no siblings are needed. The Plant fixture
 * instead adopts slab, caster, mould and heat into one TInitData, and the mould then reaches them
 * through it. Tests that count log lines create a smtest::ProjectDir before the objects under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/UoMould.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "field/UoTempField.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

using namespace sm;
using smtest::CountLogLines;

namespace {

// Water heat of one plate: density 1000, specific heat 4183, flow in l/min.
double PlateHeat(double rise, double flow) { return 1000.0 * 4183 * rise * flow / 1000 / 60; }

// Surroundings with a constant surface temperature and a slice length that
// divides the 800 mm of strand inside the default mould.
TMouldSurroundings Uniform(double surface = 1200) {
  // A slice of 25 mm splits the 800 mm into 32 intervals, which is where the 33 grid rows (nz_m)
  // in the distribution tests come from.
  TMouldSurroundings s;
  s.dz = 25;
  // One lambda ignores both indices and serves all three faces, so every surface node reads the
  // same temperature.
  auto T = [surface](int, int) { return surface; };
  s.GetTSR = T;
  s.GetTLR = T;
  s.GetTSIDE = T;
  return s;
}

// Trapezoidal integral (m² times the value) over a face, as the scaling uses.
double Integral(const T2Ddouble& v, double dz, double spacing, const std::function<double(int, int)>& f) {
  // The result is in the value's unit times m², so a flux grid integrates to watts, to be compared
  // with the plate heats.
  double sum = 0;
  const int nz = static_cast<int>(v.size());
  for (int k = 0; k < nz; ++k) {
    const int n = static_cast<int>(v[k].size());
    for (int j = 0; j < n; ++j) {
      // The first and last rows and columns weigh half a cell, as in the trapezoidal rule: with dz
      // 25 the edge rows count 12.5 mm.
      const double a = (k == 0 || k == nz - 1) ? dz / 2 : dz;
      const double b = (j == 0 || j == n - 1) ? spacing / 2 : spacing;
      // dz and spacing are in mm, so dividing their product by 1e6 turns mm² into m².
      sum += a * b / 1e6 * f(k, j);
    }
  }
  return sum;
}

// ------------------------------------------------------------- plate heat

TEST(MouldHeatFlow, WaterBalanceOfTheDefaultPlates) {
  // The defaults are an inlet of 34.6 and an outlet of 39.5 on every plate, and 400 l/min on each
  // narrow plate.
  smtest::ProjectDir pd;
  TMould m;
  m.CalculationHeatFlow(Uniform());
  // 874525.9 W is what PlateHeat gives for a rise of 4.9 at 2560 l/min: 4183 · 4.9 · 2560 / 60.
  EXPECT_NEAR(m.QSR, 874525.9, 0.1);
  EXPECT_NEAR(m.QLR, 874525.9, 0.1);
  // Each narrow plate: 4183 · 4.9 · 400 / 60 ≈ 136 645 W.
  EXPECT_DOUBLE_EQ(m.QLEFT, PlateHeat(39.5 - 34.6, 400));
  EXPECT_DOUBLE_EQ(m.QRIGHT, PlateHeat(39.5 - 34.6, 400));
  // Areas below the meniscus: 800 mm of a 1500 x 205 slab.
  EXPECT_DOUBLE_EQ(m.FAreaSR, 1.2);
  EXPECT_DOUBLE_EQ(m.FAreaVR, 1.2);
  // A narrow face is 205 mm thick, so 0.205 · 0.8 = 0.164 m²; a wide face is 1.5 · 0.8 = 1.2 m².
  EXPECT_DOUBLE_EQ(m.FAreaPr, 0.164);
  EXPECT_DOUBLE_EQ(m.FAreaLv, 0.164);
  // The m-prefixed values are mean fluxes, each plate heat divided by its area below the meniscus.
  EXPECT_DOUBLE_EQ(m.mQSR, m.QSR / 1.2);
  EXPECT_DOUBLE_EQ(m.mQLEFT, m.QLEFT / 0.164);
  // The heat transfer coefficient is the mean flux divided by a fixed difference of 1350.
  EXPECT_DOUBLE_EQ(m.HTCSR, m.mQSR / 1350);
  EXPECT_DOUBLE_EQ(m.HTCRIGHT, m.mQRIGHT / 1350);
  // No strip time read yet: no powder consumption, powder heat 10800.
  EXPECT_EQ(m.Qpowder(), 0);
  EXPECT_EQ(m.FHeatPowder, 10800);
  // The overall heat is the four plates plus the powder heat of 10800 plus a further constant of
  // 18000.
  EXPECT_NEAR(m.Qoverall, m.QSR + m.QLR + m.QLEFT + m.QRIGHT + 10800 + 18000, 1e-6);
  EXPECT_DOUBLE_EQ(m.DtSR(), 39.5 - 34.6);
}

TEST(MouldHeatFlow, DwellTimeLawGivesTheSameFluxOnEveryPlate) {
  TMould m;
  m.TokBySpeedYes = 1;
  TMouldSurroundings s = Uniform();
  s.CastSpeed = 1.2;  // 800 mm at 1.2 m/min: 40 s
  m.CalculationHeatFlow(s);
  // With TokBySpeedYes the flux follows 2688000 − 263630·√t, t in seconds: √40 ≈ 6.3246 gives 1
  // 020 657.5.
  const double expected = 2688000 - 263630 * std::sqrt(40.0);
  EXPECT_NEAR(m.mQSR, 1020657, 1);
  // Under this law the water plays no part: all four plates get the same flux, and each plate heat
  // is that flux times the plate's area.
  for (double q : {m.mQSR, m.mQLR, m.mQLEFT, m.mQRIGHT}) EXPECT_DOUBLE_EQ(q, expected);
  EXPECT_DOUBLE_EQ(m.QSR, expected * 1.2);
  EXPECT_DOUBLE_EQ(m.QRIGHT, expected * 0.164);
  EXPECT_DOUBLE_EQ(m.QLEFT, expected * 0.164);
}

TEST(MouldHeatFlow, DwellTimeWithoutSpeedIsAnError) {
  TMould m;
  m.TokBySpeedYes = 1;
  TMouldSurroundings s = Uniform();
  s.CastSpeed = 0;
  // With the law switched on, a zero speed leaves no dwell time and the call throws
  // std::domain_error.
  EXPECT_THROW(m.CalculationHeatFlow(s), std::domain_error);
}

TEST(MouldHeatFlow, PowderHeatFromTheConsumptionIndex) {
  const struct {
    double q, heat;
  } cases[] = {{0, 10800}, {0.01, 10800}, {0.0100001, 0.0100001 * 10800 + 7560}, {0.5, 12960}, {1, 10800}, {3, 10800}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TMould::PowderHeat(c.q), c.heat) << c.q;
}

TEST(MouldHeatFlow, PowderHeatFollowsTheStripTimeOnceRead) {
  TMould m;
  // Reading the strip time first is what makes the heat flow use a nonzero powder consumption;
  // without it Qpowder stays 0, as in the first test.
  m.GetTstrip(1.0);
  m.CalculationHeatFlow(Uniform());
  const double q = 1.7 * m.Tstrip() / 3;  // fresh powder: sqrt(9)
  EXPECT_DOUBLE_EQ(m.Qpowder(), q);
  EXPECT_DOUBLE_EQ(m.FHeatPowder, q * 10800 + 7560);
}

TEST(MouldHeatFlow, ZeroReferenceDifferenceClearsTheCoefficients) {
  TMould m;
  m.HTCSR = m.HTCLR = m.HTCLEFT = m.HTCRIGHT = 7;
  // A zero difference is not divided by: the coefficients are cleared to 0 even though the fluxes
  // stay positive.
  m.FdeltaTkrys = 0;
  m.CalculationHeatFlow(Uniform());
  EXPECT_GT(m.mQSR, 0);
  for (double h : {m.HTCSR, m.HTCLR, m.HTCLEFT, m.HTCRIGHT}) EXPECT_EQ(h, 0);
}

TEST(MouldHeatFlow, FallingWaterTemperatureCountsAsNoRiseAndWarns) {
  smtest::ProjectDir pd;
  TMould m;
  m.TwOutputSR = 30;      // below the inlet
  m.TwOutputLR = 34.6;    // equal
  m.TwOutputLEFT = 20;
  // The right plate keeps its defaults, so only three plates get no rise.
  m.CalculationHeatFlow(Uniform());
  EXPECT_EQ(m.DtSR(), 0);
  EXPECT_EQ(m.QSR, 0);
  EXPECT_EQ(m.QLR, 0);
  EXPECT_EQ(m.QLEFT, 0);
  EXPECT_GT(m.QRIGHT, 0);
  // Each plate whose outlet is not above its inlet logs its own warning once. W305, W306 and W308
  // go to the large radius, the small radius and the left side; the untouched right side's W307
  // never appears.
  EXPECT_EQ(CountLogLines("[W305] Warning delta temperature of large radius is zero"), 1);
  EXPECT_EQ(CountLogLines("[W306] Warning delta temperature of small radius is zero"), 1);
  EXPECT_EQ(CountLogLines("[W308] Warning delta temperature of side is zero"), 1);
  EXPECT_EQ(CountLogLines("[W307] Warning delta temperature of side is zero"), 0);
  EXPECT_EQ(m.GetDtLEFT(), 0);
  EXPECT_DOUBLE_EQ(m.GetDtRIGHT(), 39.5 - 34.6);
}

TEST(MouldHeatFlow, NoStrandInTheMouldUsesSubstituteAreas) {
  smtest::ProjectDir pd;
  TMould m;
  TMouldSurroundings s = Uniform();
  s.Level = 900;  // meniscus at the mould exit
  m.CalculationHeatFlow(s);
  // With no strand below the meniscus the areas take fixed substitutes, 0.5 m² on a wide face and
  // 0.2 m² on a narrow one, and the fluxes are still divided by them.
  EXPECT_EQ(m.FAreaSR, 0.5);
  EXPECT_EQ(m.FAreaVR, 0.5);
  EXPECT_EQ(m.FAreaPr, 0.2);
  EXPECT_EQ(m.FAreaLv, 0.2);
  EXPECT_DOUBLE_EQ(m.mQSR, m.QSR / 0.5);
  EXPECT_EQ(CountLogLines("[W308] Error dimension of mould is very small"), 1);  // later repeats are suppressed
}

// ------------------------------------------------------------ oscillation

TEST(MouldOscillation, StripTimeMarksAndPowderConsumption) {
  TMould m;
  const double tstrip = m.GetTstrip(1.0);
  EXPECT_NEAR(tstrip, 0.1774, 1e-4);
  // This is 60/(2π·75) · acos(1000/(2π·12·75)) = 0.1273 · 1.393 ≈ 0.1774 s: amplitude 12,
  // frequency 75 per minute and 1 m/min taken as 1000 mm/min.
  EXPECT_DOUBLE_EQ(tstrip, 60 / (150 * std::numbers::pi) * std::acos(1000 / (1800 * std::numbers::pi)));
  EXPECT_NEAR(m.GetDmarks(), 0.675, 5e-4);
  EXPECT_DOUBLE_EQ(m.Dmarks(), 0.065 * std::pow(1.145, 12) * std::pow(200 * std::pow(0.9, 12), tstrip));
  // Consumption is 1.7 times the strip time over the square root of the powder viscosity, 9 by
  // default and so 3; a zero speed or a zero viscosity gives 0.
  EXPECT_DOUBLE_EQ(m.GetQpowder(1.0), 1.7 * tstrip / 3);
  EXPECT_EQ(m.GetQpowder(0), 0);
  m.VoPowder->ViscosityPr = 0;
  EXPECT_EQ(m.GetQpowder(1.0), 0);
}

TEST(MouldOscillation, StripTimeFailuresAndSubstitutes) {
  // A speed above the oscillation's peak of 2π·12·75 ≈ 5655 mm/min (6 m/min here), a zero
  // frequency or a zero amplitude logs E302 and yields 0. Negative values are replaced by 12 and
  // 75, and the strip time is then computed normally.
  const struct {
    const char* name;
    double amplitude, frequency, speed;
    bool fails;
    double storedAmplitude, storedFrequency;
  } cases[] = {
      {"speed beyond the oscillation", 12, 75, 6, true, 12, 75},
      {"zero frequency", 12, 0, 1, true, 12, 0},
      {"zero amplitude", 0, 75, 1, true, 0, 75},
      {"negative amplitude becomes 12", -3, 75, 1, false, 12, 75},
      {"negative frequency becomes 75", 12, -1, 1, false, 12, 75},
  };
  for (const auto& c : cases) {
    // Each case gets its own ProjectDir, so its E302 count is the count of that case alone.
    smtest::ProjectDir pd;
    TMould m;
    m.Amplitude = c.amplitude;
    m.Frequency = c.frequency;
    const double t = m.GetTstrip(c.speed);
    EXPECT_EQ(m.Amplitude, c.storedAmplitude) << c.name;
    EXPECT_EQ(m.Frequency, c.storedFrequency) << c.name;
    EXPECT_EQ(CountLogLines("[E302] Error of negative strip"), c.fails ? 1 : 0) << c.name;
    EXPECT_NEAR(t, c.fails ? 0 : 0.1774, 1e-4) << c.name;
    // The stored strip time equals the returned one, the failing cases included.
    EXPECT_EQ(m.Tstrip(), t) << c.name;
  }
}

TEST(MouldOscillation, WithoutHeatTheQueriesFailCleanly) {
  smtest::ProjectDir pd;
  TInitData init;
  TMould m(&init);
  // With an owner but no THeat, the level falls back to 100, the strip time and consumption fall
  // back to 0 with one logged error each, and both calculations without explicit surroundings
  // throw std::runtime_error.
  EXPECT_EQ(m.GetLevel(), 100);
  EXPECT_EQ(m.GetTstrip(), 0);
  EXPECT_EQ(m.GetQpowder(), 0);
  EXPECT_EQ(CountLogLines("[E302] Error of negative strip"), 1);
  EXPECT_EQ(CountLogLines("[E304] Error in calculating the consumption of powder"), 1);
  EXPECT_THROW(m.CalculationHeatFlow(), std::runtime_error);
  EXPECT_THROW(m.CalculationDistributionHeatFlow(), std::runtime_error);
}

// --------------------------------------------------- siblings through Owner

struct Plant {
  TInitData init;
  TMould* mould;
  THeat* heat;
  TSlab* slab;
  TCaster* caster;
  Plant() {
    // Adopt hands ownership to init and returns the raw pointer kept here; the mould reaches its
    // siblings through init.
    slab = init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
    caster = init.VoCaster.Adopt(std::make_unique<TCaster>(&init));
    mould = init.VoMould.Adopt(std::make_unique<TMould>(&init));
    heat = init.VoHeat.Adopt(std::make_unique<THeat>(&init));
  }
};

TEST(MouldOwner, LevelAndSpeedComeFromTheHeat) {
  smtest::ProjectDir pd;
  Plant p;
  p.heat->Level = 120;
  p.heat->CastSpeed = 1.0;
  // A Level_DEF of 0 is replaced by 100, while the level itself comes from the heat's 120.
  p.mould->Level_DEF = 0;
  EXPECT_EQ(p.mould->GetLevel(), 120);
  EXPECT_EQ(p.mould->Level_DEF, 100);
  // The heat's speed of 1.0 gives the same 0.1774 s as the bare oscillation test.
  EXPECT_NEAR(p.mould->GetTstrip(), 0.1774, 1e-4);
  EXPECT_DOUBLE_EQ(p.mould->GetQpowder(), 1.7 * p.mould->Tstrip() / 3);

  p.caster->MoldHeight = 1000;
  p.slab->SetWidth(1200);
  // Surroundings gathers the level, mould height, width and slab grid from the siblings into the
  // struct that the bare tests build by hand.
  const TMouldSurroundings s = p.mould->Surroundings();
  EXPECT_EQ(s.Level, 120);
  EXPECT_EQ(s.MoldHeight, 1000);
  EXPECT_EQ(s.Width, 1200);
  EXPECT_EQ(s.dz, p.slab->dz);
  EXPECT_EQ(s.nh, p.slab->nh);
  p.mould->CalculationHeatFlow();
  // The strand inside the mould runs 1000 − 120 = 880 mm, times the 1.2 m width, giving 1.056 m².
  EXPECT_NEAR(p.mould->FAreaSR, 0.88 * 1.2, 1e-12);

  // The distribution needs the temperature field.
  EXPECT_THROW(p.mould->CalculationDistributionHeatFlow(), std::runtime_error);
  // A failed distribution leaves RozlozeniVypocteno false.
  EXPECT_FALSE(p.mould->RozlozeniVypocteno);
  TTemperatureFile* field = p.init.VoTemperature.Adopt(std::make_unique<TTemperatureFile>(&p.init));
  p.mould->CalculationDistributionHeatFlow();
  ASSERT_TRUE(p.mould->RozlozeniVypocteno);
  // The grid rows cover the 880 mm at the slab's slice length, plus one row.
  EXPECT_EQ(p.mould->nz_m, static_cast<int>(std::nearbyint(880 / p.slab->dz)) + 1);
  // Points 0 and 6 of a face's Z are filled in from the level and the mould height; points 1 to 5
  // come from the configuration.
  EXPECT_EQ(p.mould->Z[1][0], 120);
  EXPECT_EQ(p.mould->Z[1][6], 1000);
  for (int k : {0, 20}) {
    // The field getters take (j, k) and the arrays are indexed [k][j], so the indices swap.
    EXPECT_EQ(p.mould->T_MR[k][3], field->GetTSR(3, k));
    EXPECT_EQ(p.mould->T_VR[k][3], field->GetTLR(3, k));
    EXPECT_EQ(p.mould->T_Bok[k][3], field->GetTSIDE(3, k));
  }
}

// ----------------------------------------------------------- distribution

TEST(MouldDistribution, FacesCarryThePlateHeatOverTheGrid) {
  TMould m;
  const TMouldSurroundings s = Uniform();
  m.CalculationHeatFlow(s);
  m.CalculationDistributionHeatFlow(s);
  ASSERT_TRUE(m.RozlozeniVypocteno);
  EXPECT_EQ(m.nz_m, 33);  // 800 / 25 + 1
  EXPECT_EQ(m.nw_m, 32);
  EXPECT_EQ(m.nh_m, 15);
  ASSERT_EQ(m.AlfaMR.size(), 33u);
  ASSERT_EQ(m.AlfaMR[0].size(), 32u);
  ASSERT_EQ(m.QtokBok[0].size(), 15u);
  ASSERT_EQ(m.TokoliVR.size(), 33u);

  // Completed grid rows and columns.
  EXPECT_EQ(m.Z[0][0], 100);
  EXPECT_EQ(m.Z[3][6], 900);
  // The completed point 0 repeats the weights of point 1.
  EXPECT_EQ(m.Weight[2][0][0], m.Weight[2][1][0]);
  EXPECT_DOUBLE_EQ(m.Weight[1][6][4], 0.15);
  EXPECT_DOUBLE_EQ(m.x[0][4], 750);
  EXPECT_DOUBLE_EQ(m.x[2][1], 205.0 / 4);

  // Water warms linearly from inlet to outlet down the mould.
  EXPECT_DOUBLE_EQ(m.TokoliMR[0], 34.6);
  EXPECT_NEAR(m.TokoliMR[32], 39.5, 1e-12);
  EXPECT_NEAR(m.TokoliMR[16], (34.6 + 39.5) / 2, 1e-12);

  // Heat over the face: half the plate on the wide faces, the whole right
  // plate on the narrow face.
  const double dw = s.dw, dh = s.dh;
  // heatA integrates α·(T − Tw), with the water temperature taken per row, and heatQ integrates
  // the flux itself; both must give the same share of plate heat.
  auto heatA = [&](const T2Ddouble& A, const T2Ddouble& T, const T1Ddouble& Tw, double sp) {
    return Integral(A, 25, sp, [&](int k, int j) { return A[k][j] * (T[k][j] - Tw[k]); });
  };
  auto heatQ = [&](const T2Ddouble& Q, double sp) { return Integral(Q, 25, sp, [&](int k, int j) { return Q[k][j]; }); };
  EXPECT_NEAR(heatA(m.AlfaMR, m.T_MR, m.TokoliMR, dw), m.QSR / 2, 1e-6);
  EXPECT_NEAR(heatA(m.AlfaVR, m.T_VR, m.TokoliVR, dw), m.QLR / 2, 1e-6);
  EXPECT_NEAR(heatA(m.AlfaBok, m.T_Bok, m.TokoliBok, dh), m.QRIGHT, 1e-6);
  EXPECT_NEAR(heatQ(m.QtokMR, dw), m.QSR / 2, 1e-6);
  EXPECT_NEAR(heatQ(m.QtokBok, dh), m.QRIGHT, 1e-6);

  // Bilinear weights along the mould: node 4 lies on the 200 mm row (0.9),
  // node 10 on the 350 mm row (1.0), node 7 half way.
  EXPECT_NEAR(m.QtokMR[10][0] / m.QtokMR[4][0], 1.0 / 0.9, 1e-12);
  EXPECT_NEAR(m.QtokMR[7][0] / m.QtokMR[4][0], 0.95 / 0.9, 1e-12);
  // The coefficient is the flux over the surface-to-water difference.
  EXPECT_NEAR(m.AlfaMR[7][3], m.QtokMR[7][3] / (1200 - m.TokoliMR[7]), 1e-9);
  EXPECT_EQ(m.T_VR[5][5], 1200);
}

TEST(MouldDistribution, EvenWeightsSpreadTheMeanFlux) {
  TMould m;
  // Flat weights remove the shape along and across the face, leaving only the mean flux.
  for (auto& face : m.Weight)
    for (auto& row : face) row.fill(1.0);
  const TMouldSurroundings s = Uniform();
  m.CalculationHeatFlow(s);
  m.CalculationDistributionHeatFlow(s);
  // Even down to 800 mm; the last grid row is always half its neighbour.
  const double q = m.QtokMR[0][0];
  // The node at the corner row 0, column 0 serves as the reference flux for the rest.
  EXPECT_GT(q, 0);
  for (int k : {0, 5, 17, 28})
    for (int j : {0, 9, 31}) EXPECT_NEAR(m.QtokMR[k][j], q, 1e-9 * q) << k << "," << j;
  EXPECT_NEAR(m.QtokMR[32][7], q / 2, 1e-9 * q);
  EXPECT_NEAR(m.QtokBok[30][3], m.QtokBok[30][11], 1e-9 * q);
}

TEST(MouldDistribution, SurfaceTemperaturesComeFromTheirFace) {
  TMould m;
  TMouldSurroundings s = Uniform();
  // T_MR[3][7] is 1000 + 7 + 100·3 = 1307, and T_Bok[3][14] is 900 + 14 = 914.
  s.GetTSR = [](int j, int k) { return 1000.0 + j + 100 * k; };
  s.GetTLR = [](int, int) { return 1100.0; };
  s.GetTSIDE = [](int j, int) { return 900.0 + j; };
  m.CalculationHeatFlow(s);
  m.CalculationDistributionHeatFlow(s);
  EXPECT_EQ(m.T_MR[3][7], 1307);
  EXPECT_EQ(m.T_VR[3][7], 1100);
  EXPECT_EQ(m.T_Bok[3][14], 914);
}

TEST(MouldDistribution, FailuresLeaveThePreviousDistribution) {
  const struct {
    const char* name;
    std::function<void(TMould&, TMouldSurroundings&)> spoil;
  } cases[] = {
      {"surface at water temperature", [](TMould&, TMouldSurroundings& s) { s.GetTLR = [](int, int) { return 34.6; }; }},
      {"empty grid cell", [](TMould& m, TMouldSurroundings&) { m.Z[0][2] = m.Z[0][1]; }},
      {"no heat through a plate", [](TMould& m, TMouldSurroundings&) { m.QRIGHT = 0, m.mQRIGHT = 0; }},
      {"meniscus at the mould exit", [](TMould&, TMouldSurroundings& s) { s.Level = 900; }},
      {"no temperature field", [](TMould&, TMouldSurroundings& s) { s.GetTSIDE = nullptr; }},
      {"no slice length", [](TMould&, TMouldSurroundings& s) { s.dz = 0; }},
  };
  for (const auto& c : cases) {
    TMould m;
    TMouldSurroundings s = Uniform();
    m.CalculationHeatFlow(s);
    m.CalculationDistributionHeatFlow(s);
    // Copies of a good first run; after each failure nz_m and the arrays must still equal them.
    const T2Ddouble alfa = m.AlfaMR, qtok = m.QtokVR;
    s.GetTSR = [](int, int) { return 1300.0; };  // a run that would change the arrays
    // Each spoil makes the next run fail: a surface at the 34.6 inlet temperature, a grid cell of
    // zero height, a plate without heat, no strand in the mould, a missing getter, or a zero slice
    // length.
    c.spoil(m, s);
    EXPECT_ANY_THROW(m.CalculationDistributionHeatFlow(s)) << c.name;
    EXPECT_EQ(m.nz_m, 33) << c.name;
    EXPECT_EQ(m.AlfaMR, alfa) << c.name;
    EXPECT_EQ(m.QtokVR, qtok) << c.name;
  }
}

// ------------------------------------------------------------ thermocouples

TEST(MouldThermocouples, IndexedAccessorsStayInsideTheArrays) {
  TMould m;
  // The setter names map onto the FBPS arrays: THiLV writes FBPS_THiLf and ZLowPV writes
  // FBPS_ZLowRg.
  m.SetBreakPSTHiLV(3, 812);
  m.SetBreakPSZLowPV(49, 650);
  EXPECT_EQ(m.FBPS_THiLf[3], 812);
  EXPECT_EQ(m.FBPS_ZLowRg[49], 650);
  EXPECT_EQ(m.GetBreakPSTHiLV(3), 812);
  // Indices outside 0 to 49 are ignored on set and read back as 0.
  m.SetBreakPSTHiSR(50, 1);
  m.SetBreakPSTHiSR(-1, 1);
  EXPECT_EQ(m.GetBreakPSTHiSR(50), 0);
  EXPECT_EQ(m.GetBreakPSTHiSR(-1), 0);
  // The three indices pick the plate, the high or low row, and the quantity in the order Z, X, H,
  // T. (1, 0, 3) is the high T of LR and (3, 1, 1) the low X of Rg; plate 4 or row 2 gives
  // nullptr.
  EXPECT_EQ(m.BPSArray(1, 0, 3), &m.FBPS_THiLR);
  EXPECT_EQ(m.BPSArray(3, 1, 1), &m.FBPS_XLowRg);
  EXPECT_EQ(m.BPSArray(4, 0, 0), nullptr);
  EXPECT_EQ(m.BPSArray(0, 2, 0), nullptr);
}

// ------------------------------------------------------------------- sheets

Workbook Reload(const Workbook& wb) { return Workbook::OpenMemory(wb.SaveToMemory()); }

TEST(MouldSheets, RoundTripKeepsTheConfiguration) {
  TInitData init;
  init.GlobalStrand = 2;
  init.GlobalThickness = 250;
  TMould out(&init);
  out.Mold_Type = 3;
  out.ActualWidth = 1620;
  out.FdefTW_Input_LR = 31, out.FdefTW_Output_LR = 37.5, out.FdefFLOW_LR = 2400;
  out.FdefTW_Input_SR = 32, out.FdefTW_Output_SR = 38.5, out.FdefFlow_SR = 2450;
  out.FdefTW_Input_LEFT = 33, out.FdefTW_Output_LEFT = 39.25, out.FdefFlow_LEFT = 410;
  out.FdefTW_Input_RIGHT = 34, out.FdefTW_Output_RIGHT = 40.125, out.FdefFlow_RIGHT = 420;
  out.Amplitude = 6.5, out.Frequency = 140, out.IDpowder = 17;
  out.Level_MIN = 140, out.Level_MAX = 60, out.Level_DEF = 95;
  for (int f = 0; f < 4; ++f)
    for (int r = 1; r <= 5; ++r) {
      out.Z[f][r] = 150 + 120 * r + f;
      for (int c = 0; c < 5; ++c) out.Weight[f][r][c] = 0.1 * (f + 1) + 0.01 * r + 0.001 * c;
    }

  Workbook wb;
  wb.RenameSheet(0, "SM_MOLD");
  wb.AddSheet("SM_MOLD_DISTRIBUTION");
  // The mould row goes to sheet 0 and the distribution rows to sheet 1, the same order in which
  // SetFromXLS takes its indices.
  out.GetToXLS(wb, 0, 1);
  // Reload passes the workbook through SaveToMemory and OpenMemory, so the reader sees the saved
  // form.
  Workbook back = Reload(wb);

  // Layout: the header in the bold format, one data row, 20 distribution rows.
  const Worksheet& mold = back.Sheet(0);
  EXPECT_EQ(mold.AsString(0, 0), "MOLD_ID");
  // Columns 0 to 22 run from MOLD_ID to Level_DEF.
  EXPECT_EQ(mold.AsString(22, 0), "Level_DEF");
  // Header cells carry the format F1 and data cells carry none.
  EXPECT_EQ(mold.FormatOf(0, 0), "F1");
  EXPECT_EQ(mold.FormatOf(4, 1), "");
  EXPECT_EQ(mold.LastRow(), 1);
  // Column 3 holds init's nominal thickness, 250, since the mould's own Thickness was never set.
  EXPECT_EQ(mold.AsInteger(3, 1), 250);
  const Worksheet& dist = back.Sheet(1);
  EXPECT_EQ(dist.AsString(10, 0), "POINT4");
  // 20 data rows: four faces times points 1 to 5.
  EXPECT_EQ(dist.LastRow(), 20);
  // Row 7 has identifier 7 and belongs to face 1, since rows 1 to 5 are face 0.
  EXPECT_EQ(dist.AsInteger(0, 7), 7);
  EXPECT_EQ(dist.AsInteger(4, 7), 1);

  TMould in(&init);
  in.SetFromXLS(back, 0, 1);
  EXPECT_EQ(in.Mold_Type, 3);
  EXPECT_EQ(in.Thickness, 250);  // the row's thickness is the nominal one
  EXPECT_EQ(in.ActualWidth, 1620);
  EXPECT_EQ(in.FdefTW_Input_LR, 31);
  EXPECT_EQ(in.FdefTW_Output_LR, 37.5);
  EXPECT_EQ(in.FdefFLOW_LR, 2400);
  EXPECT_EQ(in.FdefTW_Output_SR, 38.5);
  EXPECT_EQ(in.FdefFlow_SR, 2450);
  EXPECT_EQ(in.FdefTW_Output_LEFT, 39.25);
  EXPECT_EQ(in.FdefFlow_LEFT, 410);
  EXPECT_EQ(in.FdefTW_Input_RIGHT, 34);
  EXPECT_EQ(in.FdefTW_Output_RIGHT, 40.125);
  EXPECT_EQ(in.FdefFlow_RIGHT, 420);
  EXPECT_EQ(in.Amplitude, 6.5);
  EXPECT_EQ(in.Frequency, 140);
  EXPECT_EQ(in.IDpowder, 17);
  EXPECT_EQ(in.Level_MIN, 140);
  EXPECT_EQ(in.Level_MAX, 60);
  EXPECT_EQ(in.Level_DEF, 95);
  EXPECT_EQ(in.Z, out.Z);
  EXPECT_EQ(in.Weight, out.Weight);
}

TEST(MouldSheets, ThermocoupleRoundTrip) {
  TInitData init;
  TMould out(&init);
  // Two thermocouples on SR and one on PR; LR and LV stay empty.
  out.NBreakPS_SR = 2;
  out.NBreakPS_PR = 1;
  for (int i = 0; i < 2; ++i) {
    out.FBPS_ZHiSR[i] = 100 + i, out.FBPS_XHiSR[i] = 10 * i, out.FBPS_HHiSR[i] = 5, out.FBPS_THiSR[i] = 150 + i;
    out.FBPS_ZLowSR[i] = 300 + i, out.FBPS_TLowSR[i] = 170 + i;
  }
  out.FBPS_THiRg[0] = 123, out.FBPS_TLowRg[0] = 124;
  Workbook wb;
  out.GetBPSToXLS(wb, 0);
  Workbook back = Reload(wb);
  // SR gives 2 rows on the high level and 2 on the low, and PR 1 on each, so 6 data rows follow
  // the header.
  EXPECT_EQ(back.Sheet(0).LastRow(), 6);

  TMould in(&init);
  in.SetBPSFromXLS(back, 0);
  EXPECT_EQ(in.NBreakPS_SR, 2);
  EXPECT_EQ(in.NBreakPS_LR, 0);
  EXPECT_EQ(in.NBreakPS_PR, 1);
  EXPECT_EQ(in.FBPS_ZHiSR, out.FBPS_ZHiSR);
  EXPECT_EQ(in.FBPS_XHiSR, out.FBPS_XHiSR);
  EXPECT_EQ(in.FBPS_HHiSR, out.FBPS_HHiSR);
  EXPECT_EQ(in.FBPS_THiSR, out.FBPS_THiSR);
  EXPECT_EQ(in.FBPS_ZLowSR, out.FBPS_ZLowSR);
  EXPECT_EQ(in.FBPS_TLowSR, out.FBPS_TLowSR);
  // The PV getters read the Rg arrays set above.
  EXPECT_EQ(in.GetBreakPSTHiPV(0), 123);
  EXPECT_EQ(in.GetBreakPSTLowPV(0), 124);
}

// Bad input, one small workbook each. Sheet 0 is always a foreign sheet with
// numbers in it, to show that an absent sheet is never read in its place.
struct BadCase {
  const char* name;
  std::function<void(Workbook&)> build;  // fills sheet 1 (and more when needed)
  int mould, dist, bps;                  // sheet indices handed to the readers
  std::function<void(const TMould& fresh, const TMould& m)> check;
  const char* logTail;                   // a line the reading must log, or nullptr
};

// Columns 4 to 22 get 1000 + 100·row + column, so each value names its cell: row 2, column 4 holds
// 1204.
void MouldRow(Worksheet& ws, int row, int id, int strand, int thickness) {
  ws.SetInteger(0, row, id);
  ws.SetInteger(1, row, strand);
  // Column 2, the mould type, is always 4.
  ws.SetInteger(2, row, 4);
  ws.SetInteger(3, row, thickness);
  for (int c = 4; c <= 22; ++c) ws.SetFloat(c, row, 1000 + row * 100 + c);
}

void DistRow(Worksheet& ws, int row, int strand, int type, int thickness, int face, double z) {
  ws.SetInteger(1, row, strand);
  ws.SetInteger(2, row, type);
  ws.SetInteger(3, row, thickness);
  ws.SetInteger(4, row, face);
  ws.SetFloat(5, row, z);
  // Columns 6 to 10 are the five weights, each z / 1000.
  for (int c = 6; c <= 10; ++c) ws.SetFloat(c, row, z / 1000);
}

void BPSRow(Worksheet& ws, int row, int strand, int thickness, int plate, int level, double t) {
  ws.SetInteger(1, row, strand);
  ws.SetInteger(2, row, thickness);
  ws.SetInteger(3, row, plate);
  ws.SetInteger(4, row, level);
  // Columns 5 to 8 all receive t.
  for (int c = 5; c <= 8; ++c) ws.SetFloat(c, row, t);
}

// A sample of configuration fields; if they equal those of a fresh TMould, the reading changed
// none of them.
void ExpectSameConfiguration(const TMould& a, const TMould& b, const char* name) {
  EXPECT_EQ(a.Mold_Type, b.Mold_Type) << name;
  EXPECT_EQ(a.Thickness, b.Thickness) << name;
  EXPECT_EQ(a.ActualWidth, b.ActualWidth) << name;
  EXPECT_EQ(a.Amplitude, b.Amplitude) << name;
  EXPECT_EQ(a.Level_DEF, b.Level_DEF) << name;
  EXPECT_EQ(a.FdefFlow_SR, b.FdefFlow_SR) << name;
  EXPECT_EQ(a.Z, b.Z) << name;
  EXPECT_EQ(a.Weight, b.Weight) << name;
  EXPECT_EQ(a.NBreakPS_SR, b.NBreakPS_SR) << name;
  EXPECT_EQ(a.FBPS_THiSR, b.FBPS_THiSR) << name;
}

TEST(MouldSheets, BadInputIsReadAsFarAsItGoesOrSkipped) {
  const BadCase cases[] = {
      {"a foreign sheet handed over is read (the fixture shows)", [](Workbook&) {}, 0, 0, 0,
       [](const TMould&, const TMould& m) {
         // Read as a mould row, sheet 0's row 1 has width 0 in column 4. Read as a distribution
         // row it sets face 0, point 1 to 200, and its row 2 adds one SR thermocouple.
         EXPECT_EQ(m.ActualWidth, 0);
         EXPECT_EQ(m.Z[0][1], 200);
         EXPECT_EQ(m.NBreakPS_SR, 1);
       },
       nullptr},
      {"absent sheets", [](Workbook&) {}, -1, -1, -1,
       [](const TMould& f, const TMould& m) { ExpectSameConfiguration(f, m, "absent sheets"); }, nullptr},
      {"indices beyond the workbook", [](Workbook&) {}, 7, 8, 9,
       [](const TMould& f, const TMould& m) { ExpectSameConfiguration(f, m, "beyond"); }, nullptr},
      {"empty sheets", [](Workbook& wb) { wb.AddSheet("B"); wb.AddSheet("C"); }, 1, 2, 3,
       [](const TMould& f, const TMould& m) { ExpectSameConfiguration(f, m, "empty sheets"); }, nullptr},
      {"headers only",
       [](Workbook& wb) {
         wb.AddSheet("B");
         wb.Sheet(1).SetString(0, 0, "MOLD_ID");
       },
       1, 1, 1, [](const TMould& f, const TMould& m) { ExpectSameConfiguration(f, m, "headers only"); }, nullptr},
      {"rows of other strands and thicknesses",
       [](Workbook& wb) {
         Worksheet& ws = wb.Sheet(wb.AddSheet("B"));
         // None of these rows matches strand 1 and thickness 200, so all of them are skipped.
         MouldRow(ws, 1, 1, 2, 200);
         MouldRow(ws, 2, 1, 1, 203);
         MouldRow(ws, 3, -1, 1, 200);  // negative identifier
         Worksheet& ds = wb.Sheet(wb.AddSheet("C"));
         DistRow(ds, 1, 2, 1, 200, 0, 210);
         DistRow(ds, 2, 1, 2, 200, 0, 220);  // other distribution type
         DistRow(ds, 3, 1, 1, 205, 0, 230);
       },
       1, 2, -1, [](const TMould& f, const TMould& m) { ExpectSameConfiguration(f, m, "other rows"); }, nullptr},
      {"later matching row wins, text cell keeps its value",
       [](Workbook& wb) {
         Worksheet& ws = wb.Sheet(wb.AddSheet("B"));
         MouldRow(ws, 1, 1, 1, 200);
         MouldRow(ws, 2, 1, 1, 200);
         ws.SetString(17, 2, "twelve");  // amplitude
         ws.SetString(2, 2, "x");        // mould type
       },
       1, -1, -1,
       [](const TMould&, const TMould& m) {
         // Row 2 wins: width 1000 + 200 + 4 = 1204 and Level_DEF 1222. Its text cells leave row
         // 1's values in place, the amplitude 1000 + 100 + 17 = 1117 and the type 4.
         EXPECT_EQ(m.Mold_Type, 4);
         EXPECT_EQ(m.ActualWidth, 1204);
         EXPECT_EQ(m.Amplitude, 1117);  // from the first row
         EXPECT_EQ(m.Level_DEF, 1222);
         EXPECT_EQ(m.Thickness, 200);
       },
       nullptr},
      {"unreadable keys take their substitutes",
       [](Workbook& wb) {
         Worksheet& ws = wb.Sheet(wb.AddSheet("B"));
         MouldRow(ws, 1, 1, 1, 200);
         ws.SetString(0, 1, "?");  // identifier: the row number
         ws.SetString(1, 1, "?");  // strand: 1
         // With the substitutes the row still counts as strand 1, so its width of 1333 is taken.
         ws.SetFloat(4, 1, 1333);
       },
       1, -1, -1, [](const TMould&, const TMould& m) { EXPECT_EQ(m.ActualWidth, 1333); }, nullptr},
      {"distribution rows fill rows 1 to 5 and refuse the rest",
       [](Workbook& wb) {
         Worksheet& ws = wb.Sheet(wb.AddSheet("B"));
         // Nine rows for face 2: points 1 to 5 are filled and the rest log W311 once.
         for (int r = 1; r <= 9; ++r) DistRow(ws, r, 1, 1, 200, 2, 100.0 * r);
         DistRow(ws, 10, 1, 1, 200, 7, 55);   // no such face
         DistRow(ws, 11, 1, 1, 200, -1, 56);
         ws.SetString(4, 12, "side");
         ws.SetFloat(5, 12, 57);
         ws.SetString(1, 13, "one");          // unreadable strand counts as 1
         ws.SetString(2, 13, "type");         // unreadable type counts as 1
         ws.SetString(3, 13, "thick");        // unreadable thickness counts as 200
         ws.SetInteger(4, 13, 3);
         ws.SetFloat(5, 13, 444);
         ws.SetString(6, 13, "w");            // keeps its value
         for (int c = 7; c <= 10; ++c) ws.SetFloat(c, 13, 0.444);
       },
       -1, 1, -1,
       [](const TMould& f, const TMould& m) {
         // Weight[2][3][4] is row 3's z / 1000, which is 0.3.
         for (int r = 1; r <= 5; ++r) EXPECT_EQ(m.Z[2][r], 100.0 * r);
         EXPECT_EQ(m.Z[2][0], f.Z[2][0]);
         EXPECT_EQ(m.Z[2][6], f.Z[2][6]);
         EXPECT_EQ(m.Weight[2][3][4], 0.3);
         EXPECT_EQ(m.Z[0], f.Z[0]);
         // With its unreadable keys, row 13 counts as strand 1, type 1 and thickness 200, and it
         // fills face 3, point 1. Its text weight in column 6 leaves weight 0 at its old value.
         EXPECT_EQ(m.Z[3][1], 444);
         EXPECT_EQ(m.Weight[3][1][0], f.Weight[3][1][0]);
         EXPECT_EQ(m.Weight[3][1][1], 0.444);
       },
       "[W311] Mould distribution: more than 5 rows for one face, the rest is ignored"},
      {"thermocouples beyond 50 and foreign rows",
       [](Workbook& wb) {
         Worksheet& ws = wb.Sheet(wb.AddSheet("B"));
         // Sixty SR thermocouples on the high level; the first 50 are kept, so the last one kept
         // holds t = 50.
         for (int r = 1; r <= 60; ++r) BPSRow(ws, r, 1, 200, 0, 1, r);
         BPSRow(ws, 61, 1, 200, 0, 3, 999);  // no such row
         BPSRow(ws, 62, 1, 200, 4, 1, 999);  // no such plate
         BPSRow(ws, 63, 2, 200, 1, 1, 999);  // other strand
         BPSRow(ws, 64, 1, 250, 1, 1, 999);  // other thickness
         BPSRow(ws, 65, 1, 200, 1, 2, 7);
         ws.SetString(8, 65, "hot");          // alarm temperature unreadable
       },
       -1, -1, 1,
       [](const TMould&, const TMould& m) {
         EXPECT_EQ(m.NBreakPS_SR, 50);
         EXPECT_EQ(m.FBPS_THiSR[49], 50);
         EXPECT_EQ(m.FBPS_ZHiSR[0], 1);
         EXPECT_EQ(m.NBreakPS_LR, 1);
         // Row 65 lands on the LR low level: Z is 7, but its unreadable alarm column leaves T at
         // 0.
         EXPECT_EQ(m.FBPS_ZLowLR[0], 7);
         EXPECT_EQ(m.FBPS_TLowLR[0], 0);
         EXPECT_EQ(m.FBPS_ZHiLR[0], 0);
         // Rows 61 to 64 match no plate, row, strand or thickness and add nothing.
         EXPECT_EQ(m.NBreakPS_LV + m.NBreakPS_PR, 0);
       },
       "[W312] Breakout prediction: more than 50 thermocouples in one row of a plate, the rest is ignored"},
  };
  for (const auto& c : cases) {
    smtest::ProjectDir pd;
    TInitData init;
    Workbook wb;
    // Sheet 0 holds rows that every reader would take if it were handed it.
    wb.RenameSheet(0, "HEAT");
    Worksheet& foreign = wb.Sheet(0);
    for (int col = 0; col <= 22; ++col) foreign.SetInteger(col, 1, 200);
    // These cells form rows that every reader would accept: strand 1, type 1, thickness 200 and
    // face 0 on row 1, and an SR thermocouple on row 2.
    foreign.SetInteger(1, 1, 1), foreign.SetInteger(2, 1, 1), foreign.SetInteger(4, 1, 0);
    BPSRow(foreign, 2, 1, 200, 0, 1, 200);
    c.build(wb);
    Workbook back = Reload(wb);
    // fresh is never read and provides the defaults to compare against.
    TMould fresh(&init), m(&init);
    m.SetFromXLS(back, c.mould, c.dist);
    m.SetBPSFromXLS(back, c.bps);
    c.check(fresh, m);
    if (c.logTail) {
      EXPECT_EQ(CountLogLines(c.logTail), 1) << c.name;
    }
  }
}

}  // namespace
