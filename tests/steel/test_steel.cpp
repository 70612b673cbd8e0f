// The steel record: the default grade, liquidus/solidus and the other
// formulas, the table lookups and the composition checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

using namespace sm;

namespace {

// Index of the first valid row whose temperature equals t exactly, or -1. The reference
// temperatures below are values stored verbatim in the table.
int RowAt(const ToSteel& s, double t) {
  for (int i = 0; i < s.FNTemperatures; ++i)
    if (s.FTemperature[i] == t) return i;
  return -1;
}

// Only the given elements, everything else 0, in both compositions.
void SetComposition(ToSteel& s, std::initializer_list<std::pair<TElement, double>> values) {
  // Both the actual and the property-text composition are zeroed and only the actual values are
  // set, so a formula that falls back to the text composition sees zeros.
  for (int e = 0; e < NElements; ++e) {
    s.Actual(static_cast<TElement>(e)) = 0;
    s.IdsComposition(static_cast<TElement>(e)) = 0;
  }
  for (auto [e, v] : values) s.Actual(e) = v;
}

}  // namespace

TEST(Steel, NewRecordIsTheDefaultGradeWithTheBuiltInTable) {
  smtest::ProjectDir pd;
  // Construction resets LastResult from 77 to 0 and writes no log line.
  Library().LastResult = 77;
  ToSteel s;
  EXPECT_EQ(Library().LastResult, 0);
  EXPECT_EQ(smtest::LogLines().size(), 0u);
  EXPECT_EQ(s.IDClass, 800600);
  EXPECT_EQ(s.LenOfVektor, 1001);
  EXPECT_EQ(s.FID_Steel, 10012);
  EXPECT_EQ(s.FSTEEL_NUMBER, "1.0012");
  EXPECT_EQ(s.FGrade, "C15");
  EXPECT_EQ(s.FSTANDARD, "ISO");
  EXPECT_EQ(s.FGroup, 1);
  EXPECT_EQ(s.FLatentHeat, 267900.0);
  EXPECT_TRUE(s.FIDSyes);
  EXPECT_EQ(s.FQuality, TQuality::CarbonSteel);
  // Liquidus and solidus from the composition formulas differ from the table text's own pair,
  // 1532.08 and 1504.55.
  EXPECT_NEAR(s.FTLikvidus, 1530.513, 1e-9);
  EXPECT_NEAR(s.FTsolidus, 1518.8809, 1e-9);
  EXPECT_NEAR(s.Tlikvidus(), 1530.513, 1e-9);
  EXPECT_NEAR(s.TSolidus(), 1518.8809, 1e-9);
  EXPECT_NEAR(s.Cekvivalent(), 0.0921333333, 1e-9);
  EXPECT_EQ(s.Quality(), TQuality::CarbonSteel);
  EXPECT_EQ(s.FTLikvidusIDS, 1532.08);
  EXPECT_EQ(s.FTsolidusIDS, 1504.55);
  // Only 383 of the 1001 allocated rows are valid.
  EXPECT_EQ(s.NTemperatures(), 383);
  EXPECT_EQ(s.nIDS, 383);
  EXPECT_EQ(s.IDSList.size(), 400u);

  // Actual and property-text composition agree (no N in the text); the
  // limits hold the default composition.
  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    const double expected = el == TElement::N ? 0.0 : DefaultComposition(el);
    EXPECT_EQ(s.Actual(el), expected) << ElementSymbol(el);
    EXPECT_EQ(s.IdsComposition(el), expected) << ElementSymbol(el);
    EXPECT_EQ(s.Min(el), DefaultComposition(el)) << ElementSymbol(el);
    EXPECT_EQ(s.Max(el), DefaultComposition(el)) << ElementSymbol(el);
    EXPECT_TRUE(s.Ready(el));
  }
  EXPECT_EQ(s.FN_min, 0.006);
  EXPECT_EQ(s.FC, 0.045);
  EXPECT_EQ(s.FMn, 0.23);
}

TEST(Steel, BuiltInTableRows) {
  ToSteel s;
  // The row arrays are sized 1001, whatever the number of valid rows.
  ASSERT_EQ(s.FTemperature.size(), 1001u);
  ASSERT_EQ(s.FSign.size(), 1001u);
  // Row 0 is the added 0 degC row with the values of the 25 degC row.
  EXPECT_EQ(s.FTemperature[0], 0.0);
  EXPECT_EQ(s.FTemperature[1], 25.0);
  EXPECT_EQ(s.FCapacity[0], s.FCapacity[1]);
  EXPECT_EQ(s.FDensity[0], 7863.0);
  EXPECT_EQ(s.FSign[0], "*");
  // -0.53 J/g at 25 degC is kept raw and stored as 0 in the table.
  EXPECT_EQ(s.FEntalphy[0], 0.0);
  EXPECT_EQ(s.FEntalphy[1], 0.0);
  // The raw value is kept in J/kg: -0.53 J/g times 1000 gives -530.
  EXPECT_DOUBLE_EQ(s.IDSh[1], -530.0);
  // The valid table ends at 1590 degC; the 1600 degC row is stored beyond it.
  EXPECT_EQ(s.FTemperature[382], 1590.0);
  EXPECT_EQ(s.FTemperature[383], 1600.0);
  EXPECT_EQ(s.FTemperature[384], 0.0);
  // FTemperature[383] holds 1600, yet GetTemperature(383) gives 0, because index 383 equals the
  // row count.
  EXPECT_EQ(s.GetTemperature(383), 0.0);
  // Lookups above 1590 clamp to row 382 and never reach the stored 1600 row.
  EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(1600), s.FEntalphy[382]);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(5000), s.FDensity[382]);

  // One row of the built-in table: temperature, enthalpy, capacity, conductivity, density,
  // contraction, alfa, viscosity, sign text and event code.
  struct Ref {
    double t, h, c, k, d, cont, alfa, v;
    const char* sign;
    int zn;
  };
  const Ref refs[] = {
      {1532.08, 1291850, 816.5, 34.992, 7029.22, 0.0, 39.56e-06, 5.651, "LIQ_fer+", 5},
      {1504.55, 1029650, 737.1, 34.122, 7289.77, 1.2206, 60.30e-06, 5.685, "SOL", 2},
      {1000.00, 673330, 622.6, 29.568, 7586.33, 2.5750, 22.22e-06, 5.900e+18, "endH", 0},
      {721.63, 453800, 882.0, 34.019, 7648.79, 2.8557, 2.88e-06, 5.900e+18, "pea+", 16384},
      {25.00, 0, 446.3, 73.909, 7863.00, 3.8071, 12.73e-06, 5.900e+18, "endL", 0},
  };
  for (const Ref& r : refs) {
    // The row is found by its exact temperature; ASSERT stops this reference if the row is
    // missing.
    const int i = RowAt(s, r.t);
    ASSERT_GE(i, 0) << r.t;
    EXPECT_DOUBLE_EQ(s.GetEntalphy(i), r.h) << r.t;
    EXPECT_DOUBLE_EQ(s.GetCapacity(i), r.c) << r.t;
    EXPECT_DOUBLE_EQ(s.GetConductivity(i), r.k) << r.t;
    EXPECT_DOUBLE_EQ(s.GetDensity(i), r.d) << r.t;
    EXPECT_DOUBLE_EQ(s.GetContraction(i), r.cont) << r.t;
    EXPECT_DOUBLE_EQ(s.GetAlfa(i), r.alfa) << r.t;
    EXPECT_DOUBLE_EQ(s.GetViscosity(i), r.v) << r.t;
    EXPECT_EQ(s.GetSign(i), r.sign) << r.t;
    EXPECT_EQ(s.GetZn(i), r.zn) << r.t;
  }
  // Event rows and their codes in the string reader's table.
  const std::pair<double, int> events[] = {{1522.86, 256}, {1454.00, 0},   {1447.10, 8}, {1382.80, 32},  {1360.00, 128},
                                           {900.00, 512},  {850.90, 2048}, {764.00, 0},  {687.13, 24576}};
  // The event codes are compared on FZn directly, not through the GetZn accessor.
  for (auto [t, zn] : events) {
    const int i = RowAt(s, t);
    ASSERT_GE(i, 0) << t;
    EXPECT_EQ(s.FZn[i], zn) << t;
  }

  // A physical table: temperature and enthalpy rise, heat capacity,
  // conductivity and density stay in range, about 262 kJ/kg between solidus
  // and liquidus, and the heat capacity peaks at the transformations.
  for (int i = 1; i < s.FNTemperatures; ++i) {
    EXPECT_LT(s.FTemperature[i - 1], s.FTemperature[i]);
    if (i > 1) {
      EXPECT_LT(s.FEntalphy[i - 1], s.FEntalphy[i]) << s.FTemperature[i];
    }
    EXPECT_GT(s.FCapacity[i], 400.0);
    EXPECT_LT(s.FCapacity[i], 1300.0);
    EXPECT_GT(s.FConductivity[i], 25.0);
    EXPECT_GT(s.FDensity[i], 6900.0);
  }
  // The difference follows from the rows: 1291850 - 1029650 = 262200.
  EXPECT_NEAR(s.Get_EntalphyIDS(1532.08) - s.Get_EntalphyIDS(1504.55), 262200.0, 1e-6);
  EXPECT_GT(s.Get_CapacityIDS(1415), 1000.0);  // delta ferrite -> austenite
  EXPECT_GT(s.Get_CapacityIDS(764), 950.0);    // Curie point
  EXPECT_LT(s.Get_CapacityIDS(1200), 700.0);
}

TEST(Steel, SecondBuiltInTextDiffersOnlyInTheSteelNumber) {
  ToSteel s;
  const std::vector<double> temps(s.FTemperature), ents(s.FEntalphy);
  // Reloading from the second built-in text changes the number to "1012" and the id to 1012, and
  // leaves every row as it was.
  s.ReadIDSStringS(IdsBuiltinText1012());
  EXPECT_EQ(s.FSTEEL_NUMBER, "1012");
  EXPECT_EQ(s.FID_Steel, 1012);
  EXPECT_EQ(s.FNTemperatures, 383);
  EXPECT_EQ(s.FTemperature, temps);
  EXPECT_EQ(s.FEntalphy, ents);
  const std::string_view a = IdsBuiltinText(), b = IdsBuiltinText1012();
  // Comparing from the first newline on shows that the two texts differ only in their first line.
  EXPECT_EQ(a.substr(a.find('\n')), b.substr(b.find('\n')));
}

// ------------------------------------------------------------------ liquidus, solidus

TEST(SteelFormula, LiquidusCarbonBandsTakeTheLowerBandAtTheBorder) {
  // Liquidus = 1536.6 - k * C, with k chosen by carbon band. A value on a band border takes the
  // lower band: 0.025 gives 90 and 0.0251 gives 82.
  ToSteel s;
  struct Case {
    double c, k;
  };
  const Case cases[] = {{0.01, 90},  {0.025, 90},  {0.0251, 82}, {0.05, 82},  {0.07, 86},  {0.101, 86},  {0.2, 88.4},
                        {0.5, 88.4}, {0.55, 86.1}, {0.6, 86.1},  {0.7, 84.2}, {0.8, 83.2}, {0.81, 82.3}, {1.2, 82.3}};
  for (const Case& c : cases) {
    SetComposition(s, {{TElement::C, c.c}});
    // GetTlikvidus also stores its result in FTLikvidus.
    EXPECT_DOUBLE_EQ(s.GetTlikvidus(), 1536.6 - c.k * c.c) << c.c;
    EXPECT_DOUBLE_EQ(s.FTLikvidus, 1536.6 - c.k * c.c) << c.c;
  }
  // Every element with its coefficient; V, Nb and the trace elements take no part.
  SetComposition(s, {{TElement::C, 0.2},
                     {TElement::Si, 1},
                     {TElement::Mn, 1},
                     {TElement::P, 0.1},
                     {TElement::S, 0.1},
                     {TElement::Ti, 1},
                     {TElement::Mo, 1},
                     {TElement::Cu, 1},
                     {TElement::Cr, 1},
                     {TElement::Ni, 1},
                     {TElement::Al, 1},
                     {TElement::N, 0.1},
                     {TElement::V, 5},
                     {TElement::Nb, 5},
                     {TElement::Ca, 5},
                     {TElement::Co, 5}});
  // The expected sum has one term per element; V, Nb, Ca and Co add nothing even at 5 %.
  EXPECT_NEAR(s.GetTlikvidus(), 1536.6 - (17.68 + 8 + 5 + 3 + 2.5 + 2 + 2 + 5 + 1.5 + 4 + 5.1 + 9), 1e-9);
}

TEST(SteelFormula, CarbonUpTo0_0001UsesThePropertyTextComposition) {
  ToSteel s;
  // Actual: only carbon. Property text: carbon and manganese.
  SetComposition(s, {{TElement::C, 0.0001}});
  // At C = 0.0001 the text composition is used: 1536.6 - (17.68 + 5) = 1513.92 for the liquidus
  // and 1536 - 50.2 - 6.8 = 1479 for the solidus.
  s.FC_IDS = 0.2;
  s.FMn_IDS = 1.0;
  EXPECT_DOUBLE_EQ(s.GetTlikvidus(), 1536.6 - (88.4 * 0.2 + 5.0));
  EXPECT_DOUBLE_EQ(s.GetTSolidus(), 1536.0 - 251 * 0.2 - 6.8);
  // Just above the threshold the actual composition applies again. Its solidus lands within 10 K
  // of the liquidus, so it becomes 1536.5901 - 20.
  s.FC = 0.00011;  // actual composition: solidus within 10 K, moved
  EXPECT_DOUBLE_EQ(s.GetTlikvidus(), 1536.6 - 90 * 0.00011);
  EXPECT_DOUBLE_EQ(s.GetTSolidus(), 1536.6 - 90 * 0.00011 - 20);
}

TEST(SteelFormula, SolidusWithin10KOfTheStoredLiquidusIsMoved) {
  ToSteel s;
  // 1536 - 251 * 0.25 = 1473.25.
  SetComposition(s, {{TElement::C, 0.25}});  // solidus 1473.25, exact in binary
  s.FTLikvidus = 1483.25;                    // exactly 10 K: unchanged
  EXPECT_EQ(s.GetTSolidus(), 1473.25);
  // 1483 - 1473.25 = 9.75 K, under the 10 K limit, so the solidus becomes 1483 - 20 = 1463 and is
  // also stored in FTsolidus.
  s.FTLikvidus = 1483.0;  // 9.75 K: liquidus - 20
  EXPECT_EQ(s.GetTSolidus(), 1463.0);
  EXPECT_EQ(s.FTsolidus, 1463.0);
  // A liquidus below the formula solidus is handled the same way: 1465 - 20 = 1445.
  s.FTLikvidus = 1465.0;  // also below the solidus
  EXPECT_EQ(s.GetTSolidus(), 1445.0);
  // All elements of the solidus with their coefficients.
  SetComposition(s, {{TElement::C, 0.1},
                     {TElement::Si, 1},
                     {TElement::Mn, 1},
                     {TElement::P, 0.1},
                     {TElement::S, 0.1},
                     {TElement::Ni, 1},
                     {TElement::Cr, 1},
                     {TElement::Al, 1},
                     {TElement::Mo, 9}});
  // A liquidus of 2000 keeps the rule above from moving the formula value.
  s.FTLikvidus = 2000;
  EXPECT_NEAR(s.GetTSolidus(), 1536.0 - 25.1 - 12.3 - 6.8 - 12.44 - 18.39 - 4.3 - 1.4 - 4.1, 1e-9);
}

TEST(SteelFormula, CarbonEquivalentQualityAndLatentHeat) {
  ToSteel s;
  // The latent heat from the default composition differs from the table text's 267900.
  EXPECT_NEAR(s.Get_Latentni(), 275568.682, 1e-6);
  SetComposition(s, {{TElement::C, 0.1},
                     {TElement::Mn, 0.6},
                     {TElement::Cr, 0.5},
                     {TElement::Mo, 0.2},
                     {TElement::V, 0.3},
                     {TElement::Ni, 1.0},
                     {TElement::Cu, 0.5}});
  // The numbers fit C + Mn/6 + (Cr + Mo + V)/5 + (Ni + Cu)/15: 0.1 + 0.6/6 + 1.0/5 + 1.5/15 = 0.5.
  EXPECT_NEAR(s.GetCekvivalent(), 0.1 + 0.1 + 0.2 + 0.1, 1e-12);
  // The Mn term becomes -2 and the sum turns negative, so only the carbon content is returned.
  s.FMn = -12;  // a negative sum gives the carbon
  EXPECT_EQ(s.GetCekvivalent(), 0.1);

  struct Case {
    TElement e;
    double below, limit;
  };
  // Each element just below its limit leaves carbon steel; reaching the limit exactly gives
  // special steel. GetQuality also stores the result in FQuality.
  const Case cases[] = {{TElement::Cr, 0.69, 0.7},
                        {TElement::Mo, 0.19, 0.2},
                        {TElement::Ni, 0.24, 0.25},
                        {TElement::Mn, 1.99, 2.0},
                        {TElement::Si, 0.99, 1.0}};
  for (const Case& c : cases) {
    SetComposition(s, {{c.e, c.below}});
    EXPECT_EQ(s.Quality(), TQuality::CarbonSteel) << ElementSymbol(c.e);
    s.Actual(c.e) = c.limit;
    EXPECT_EQ(s.GetQuality(), TQuality::SpecialSteel) << ElementSymbol(c.e);
    EXPECT_EQ(s.FQuality, TQuality::SpecialSteel);
  }
}

// ------------------------------------------------------------------ formula properties

TEST(SteelFormula, DensityConductivityCapacityByPhase) {
  ToSteel s;
  SetComposition(s, {{TElement::C, 0.2}, {TElement::Si, 0.3}, {TElement::Mn, 0.5}});
  const double tl = s.GetTlikvidus(), ts = s.GetTSolidus();
  // Halfway between solidus and liquidus, where the tests expect an even blend of the solid and
  // liquid values.
  const double mid = 0.5 * (tl + ts);
  // Liquid density at the liquidus, with the temperature and composition terms. The solid side is
  // the constant 7800 expected at the solidus.
  const double rhoL = 6980 + 0.0008 * (1600 - tl) - 0.128 * 0.2 - 0.069 * 0.3 - 0.0035 * 0.5;
  EXPECT_EQ(s.Get_Density(ts), 7800.0);
  EXPECT_DOUBLE_EQ(s.Get_Density(1600), 6980 - 0.128 * 0.2 - 0.069 * 0.3 - 0.0035 * 0.5);
  EXPECT_NEAR(s.Get_Density(mid), 0.5 * rhoL + 0.5 * 7800, 1e-9);

  // Solid conductivity as a function of temperature. The liquid value is the constant 26 expected
  // at the liquidus.
  auto ks = [](double t) { return 45.79 - 0.055 * t - 6.323 * 0.2 + 75.586 * 0.5 + 2.4e-5 * t * t - 83 * 0.25; };
  EXPECT_EQ(s.Get_Conductivity(tl), 26.0);
  EXPECT_NEAR(s.Get_Conductivity(500), ks(500), 1e-9);
  EXPECT_NEAR(s.Get_Conductivity(mid), 0.5 * 26 + 0.5 * ks(mid), 1e-9);

  // Solid heat capacity as a function of temperature; the liquid value is the constant 840
  // expected at 1600.
  auto cs = [](double t) { return 0.192 * t + 487.955 - 103 * 0.2 + 130 * 0.04; };
  EXPECT_EQ(s.Get_Kapacita(1600), 840.0);
  EXPECT_NEAR(s.Get_Kapacita(700), cs(700), 1e-9);
  EXPECT_NEAR(s.Get_Kapacita(mid), 0.5 * 840 + 0.5 * cs(mid), 1e-9);

  // A solid conductivity below 26 is replaced by the cubic in temperature.
  SetComposition(s, {{TElement::C, 0.2}});
  // With carbon alone the solid formula drops under 26 at 1000 degC, so the expectation is the
  // cubic's terms already evaluated.
  EXPECT_NEAR(s.Get_Conductivity(1000), 58.676491 - 51.443 + 23.20847 - 0.09405061, 1e-9);
}

TEST(SteelFormula, DensityAndCapacityFloors) {
  ToSteel s;
  // Silicon at 20000 pushes the liquid formula far below 6000, and the result is held at 6000.
  SetComposition(s, {{TElement::C, 0.2}, {TElement::Si, 20000}});  // absurd silicon: liquid far below 6000
  for (double t : {1600.0, 1700.0}) EXPECT_EQ(s.Get_Density(t), 6000.0);
  for (double c : {0.0, 0.396, 1.0, 2.0}) {
    SetComposition(s, {{TElement::C, c}});
    // Every whole 10 K step from 0 to 1600 is checked for four carbon contents.
    for (double t = 0; t <= 1600; t += 10) {
      EXPECT_GE(s.Get_Kapacita(t), 400.0);
      EXPECT_GE(s.Get_Density(t), 6000.0);
    }
  }
  // Below 0 degC the solid formula can fall under 400: the plain line replaces it.
  SetComposition(s, {{TElement::C, 0.396}});
  // The expected value is 391.955, the line with the carbon terms dropped.
  EXPECT_DOUBLE_EQ(s.Get_Kapacita(-500), 0.192 * -500 + 487.955);
}

TEST(SteelFormula, EnthalpySumsCapacityPerDegreeAndAddsLatentHeat) {
  ToSteel s;
  // With the table off, GetVlEntalphy falls to the formula, as the check at 1600 shows.
  s.FIDSyes = false;
  const double tl = s.GetTlikvidus(), ts = s.GetTSolidus(), l = s.Get_Latentni();
  // Adds the heat capacity at every whole degree from 1 to n.
  auto sum = [&](int n) {
    double x = 0;
    for (int i = 1; i <= n; ++i) x += s.Get_Kapacita(i);
    return x;
  };
  EXPECT_EQ(s.Get_Entalpie(0), 0.0);
  EXPECT_EQ(s.Get_Entalpie(-20), 0.0);
  // The temperature is rounded to a whole degree with ties to even: 2.5 sums two degrees and 3.5
  // sums four.
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(2.5), sum(2));  // ties round to even
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(3.5), sum(4));
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(1000), sum(1000));
  // Inside the mushy zone the latent heat is added in the fraction (1525 - ts) / (tl - ts).
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(1525), sum(1525) + l * (1525 - ts) / (tl - ts));
  EXPECT_DOUBLE_EQ(s.Get_Entalpie(1600), sum(1600) + l);
  EXPECT_DOUBLE_EQ(s.GetVlEntalphy(1600), sum(1600) + l);
  // An absurd temperature ends in bounded time.
  EXPECT_TRUE(std::isfinite(s.Get_Entalpie(1e300)));
}

// ------------------------------------------------------------------ table lookups

namespace {

// The lookup as a linear scan from the first row.
double ScanLookup(const std::vector<double>& T, const std::vector<double>& P, int n, double t) {
  // The value of the first row is returned below the table and for NaN, because every comparison
  // fails.
  double r = P[0];
  // An interval [T[i], T[i+1]) of zero width never matches, so the later of two equal rows applies
  // from that temperature on.
  for (int i = 0; i <= n - 2; ++i)
    if (T[i] <= t && t < T[i + 1]) {
      r = P[i] + (P[i + 1] - P[i]) * (t - T[i]) / (T[i + 1] - T[i]);
      break;
    }
  // At or above the last valid row, that row's value is returned.
  if (t >= T[n - 1]) r = P[n - 1];
  return r;
}

// The same values go into all seven property columns, so every lookup can be checked against one
// list.
void SetTable(ToSteel& s, std::vector<double> t, std::vector<double> p) {
  s.FNTemperatures = static_cast<int>(t.size());
  s.FTemperature = t;
  for (T1Ddouble* a :
       {&s.FCapacity, &s.FConductivity, &s.FDensity, &s.FEntalphy, &s.FContraction, &s.FAlfa, &s.FViscosity})
    *a = p;
}

}  // namespace

TEST(SteelLookup, LinearBetweenRowsClampedAtBothEnds) {
  ToSteel s;
  SetTable(s, {100, 200, 400}, {10, 20, 40});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 399 interpolates as 20 + 20 * 199 / 200 = 39.9. NaN gives the first row and 1e308 the last.
  const std::pair<double, double> cases[] = {{-50, 10},   {100, 10}, {150, 15}, {200, 20}, {300, 30},
                                             {399, 39.9}, {400, 40}, {900, 40}, {nan, 10}, {1e308, 40}};
  for (auto [t, v] : cases) {
    EXPECT_DOUBLE_EQ(s.Get_CapacityIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_ConductivityIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_DensityIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_ContractionIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_AlfaIDS(t), v) << t;
    EXPECT_DOUBLE_EQ(s.Get_ViscosityIDS(t), v) << t;
  }
  EXPECT_DOUBLE_EQ(s.GetVlCapacity(150), 15);
  EXPECT_DOUBLE_EQ(s.GetVlConductivity(150), 15);
  EXPECT_DOUBLE_EQ(s.GetVlHustota(150), 15);
  EXPECT_DOUBLE_EQ(s.GetVlEntalphy(150), 15);

  // Two rows at one temperature: the later one holds from there on.
  SetTable(s, {100, 200, 200, 300}, {1, 2, 5, 6});
  // 199 lies in the first interval: 1 + 1 * 99 / 100 = 1.99. At 200 the later row's 5 applies, and
  // 250 gives 5 + 1 * 0.5 = 5.5.
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(199), 1.99);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(200), 5);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(250), 5.5);

  // A single row answers everywhere.
  SetTable(s, {500}, {7});
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(0), 7);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(900), 7);
}

TEST(SteelLookup, AgreesWithTheLinearScanOnTheBuiltInTable) {
  ToSteel s;
  const int n = s.FNTemperatures;
  // Steps of 0.37 from -10 to 1700 run past both ends of the table and rarely hit a row exactly;
  // ASSERT stops at the first mismatch.
  for (double t = -10; t <= 1700; t += 0.37) {
    ASSERT_DOUBLE_EQ(s.Get_EntalphyIDS(t), ScanLookup(s.FTemperature, s.FEntalphy, n, t)) << t;
    ASSERT_DOUBLE_EQ(s.Get_CapacityIDS(t), ScanLookup(s.FTemperature, s.FCapacity, n, t)) << t;
    ASSERT_DOUBLE_EQ(s.Get_ViscosityIDS(t), ScanLookup(s.FTemperature, s.FViscosity, n, t)) << t;
  }
  // Each row temperature must give that row's own density exactly.
  for (int i = 0; i < n; ++i) EXPECT_EQ(s.Get_DensityIDS(s.FTemperature[i]), s.FDensity[i]);
}

TEST(SteelLookup, EmptyTableGivesZeroAndTheSelectorsUseTheFormulas) {
  ToSteel s;
  // With no valid rows the table lookups return 0 and each selector uses its formula.
  s.FNTemperatures = 0;
  EXPECT_EQ(s.TableRows(), 0);
  EXPECT_EQ(s.Get_EntalphyIDS(1000), 0.0);
  EXPECT_EQ(s.Get_ViscosityIDS(1000), 0.0);
  EXPECT_DOUBLE_EQ(s.GetVlCapacity(1000), s.Get_Kapacita(1000));
  EXPECT_DOUBLE_EQ(s.GetVlConductivity(1000), s.Get_Conductivity(1000));
  EXPECT_DOUBLE_EQ(s.GetVlHustota(1000), s.Get_Density(1000));
  EXPECT_DOUBLE_EQ(s.GetVlEntalphy(1000), s.Get_Entalpie(1000));

  // Arrays shorter than the row count: only the rows present are used.
  s.FNTemperatures = 383;
  // TableRows follows the shortened array, so the lookup above the table clamps to FViscosity[9].
  s.FViscosity.resize(10);
  EXPECT_EQ(s.TableRows(), 10);
  EXPECT_DOUBLE_EQ(s.Get_ViscosityIDS(5000), s.FViscosity[9]);
  // An empty temperature column gives 0 from the table lookup, and GetVlHustota falls back to the
  // formula.
  s.FTemperature.clear();
  EXPECT_EQ(s.Get_DensityIDS(1000), 0.0);
  EXPECT_DOUBLE_EQ(s.GetVlHustota(1000), s.Get_Density(1000));
}

TEST(SteelLookup, UnorderedTableStaysBetweenBracketingRows) {
  ToSteel s;
  // Temperatures out of order: whatever bracket the lookup picks, the result must stay finite and
  // within the smallest and largest value, 1 and 5.
  SetTable(s, {100, 400, 200, 300, 250, 500}, {1, 4, 2, 3, 2.5, 5});
  for (double t = 90; t <= 510; t += 1.5) {
    const double v = s.Get_DensityIDS(t);
    EXPECT_TRUE(std::isfinite(v)) << t;
    EXPECT_GE(v, 1.0);
    EXPECT_LE(v, 5.0);
  }
}

TEST(SteelLookup, FormulaSetWhenTheTableIsSwitchedOff) {
  ToSteel s;
  s.FIDSyes = false;
  EXPECT_DOUBLE_EQ(s.GetVlCapacity(800), s.Get_Kapacita(800));
  EXPECT_DOUBLE_EQ(s.GetVlConductivity(800), s.Get_Conductivity(800));
  // With the table off, the solid density is the formula's constant 7800. With it on, 1000 degC
  // reads the table row's 7586.33.
  EXPECT_DOUBLE_EQ(s.GetVlHustota(800), 7800.0);
  s.FIDSyes = true;
  EXPECT_DOUBLE_EQ(s.GetVlHustota(1000), 7586.33);
}

TEST(SteelRows, IndexedAccessOutsideTheValidRows) {
  ToSteel s;
  const int n = s.FNTemperatures;
  // Getters out of range give 0 or an empty sign, and setters out of range change nothing; index n
  // is the stored 1600 row beyond the valid ones.
  for (int i : {-1, n, n + 1, 5000}) {
    EXPECT_EQ(s.GetTemperature(i), 0.0);
    EXPECT_EQ(s.GetViscosity(i), 0.0);
    EXPECT_EQ(s.GetSign(i), "");
    EXPECT_EQ(s.GetZn(i), 0);
    s.SetDensity(i, 1.0);
    s.SetSign(i, "x");
    s.SetZn(i, 9);
  }
  EXPECT_EQ(s.FDensity[n], 6972.65);  // the stored 1600 degC row is untouched
  s.SetDensity(3, 1234.5);
  s.SetSign(3, "abc");
  s.SetZn(3, 7);
  EXPECT_EQ(s.GetDensity(3), 1234.5);
  EXPECT_EQ(s.GetSign(3), "abc");
  EXPECT_EQ(s.GetZn(3), 7);
}

// ------------------------------------------------------------------ composition

TEST(SteelComposition, ControlFlagsEveryElementOutsideItsLimits) {
  smtest::ProjectDir pd;
  ToSteel s;
  // After creation the actual nitrogen (0, absent from the text) is below its limit 0.006.
  Library().LastResult = 5;
  s.ControlOfComposition();
  EXPECT_EQ(Library().LastResult, 0);
  EXPECT_FALSE(s.FN_ready);
  EXPECT_EQ(smtest::CountLogLines("[W621] Composition N of range"), 1);
  EXPECT_EQ(smtest::LogLines().size(), 1u);

  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    s.Min(el) = 1.0;
    s.Max(el) = 2.0;
    // Alternating between the lower and the upper limit shows that both limits count as within
    // range.
    s.Actual(el) = e % 2 ? 1.0 : 2.0;  // on a limit: passes
  }
  s.FC = 0.999;                                      // below
  s.FH = 2.001;                                      // above
  // NaN fails the range comparison and is reported like any out-of-range value.
  s.Fco = std::numeric_limits<double>::quiet_NaN();  // not a number
  s.ControlOfComposition();
  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    // Exactly C, H and Co lose their ready flag. The four log lines include the earlier nitrogen
    // warning.
    const bool bad = el == TElement::C || el == TElement::H || el == TElement::Co;
    EXPECT_EQ(s.Ready(el), !bad) << ElementSymbol(el);
  }
  EXPECT_EQ(smtest::CountLogLines("[W610] Composition C of range"), 1);
  EXPECT_EQ(smtest::CountLogLines("[W618] Composition Co of range"), 1);
  EXPECT_EQ(smtest::CountLogLines("[W628] Composition H of range"), 1);
  EXPECT_EQ(smtest::LogLines().size(), 4u);
}

TEST(SteelComposition, ZeroIdsToActualAndEvalue) {
  ToSteel s;
  // IDStoSlozeni copies the text composition into the actual one (C becomes 0.3), but cobalt is
  // not copied: Fco keeps 0.5 against Fco_IDS 0.7.
  s.Fco = 0.5;
  s.Fco_IDS = 0.7;
  s.FC_IDS = 0.3;
  s.IDStoSlozeni();
  EXPECT_EQ(s.FC, 0.3);
  EXPECT_EQ(s.Fco, 0.5);  // cobalt stays

  s.FC_IDS = 0.2;
  s.FCr_IDS = 1.0;
  // Evalue copies the text composition again and recomputes quality, liquidus and solidus. Cr at
  // 1.0 reaches the 0.7 limit, giving special steel.
  s.Evalue();
  EXPECT_EQ(s.FC, 0.2);
  EXPECT_EQ(s.FQuality, TQuality::SpecialSteel);
  EXPECT_DOUBLE_EQ(s.FTLikvidus, s.GetTlikvidus());
  EXPECT_DOUBLE_EQ(s.FTsolidus, s.GetTSolidus());

  // ZeroToComposition clears all four composition sets, all 1001 table rows including signs and
  // codes, and the raw IDS arrays.
  s.ZeroToComposition();
  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    EXPECT_EQ(s.Actual(el), 0.0);
    EXPECT_EQ(s.IdsComposition(el), 0.0);
    EXPECT_EQ(s.Min(el), 0.0);
    EXPECT_EQ(s.Max(el), 0.0);
  }
  for (int i = 0; i < 1001; ++i) {
    ASSERT_EQ(s.FTemperature[i], 0.0);
    ASSERT_EQ(s.FEntalphy[i], 0.0);
    ASSERT_EQ(s.FViscosity[i], 0.0);
    ASSERT_EQ(s.FZn[i], 0);
    ASSERT_EQ(s.FSign[i], "");
  }
  EXPECT_EQ(s.IDSt[200], 0.0);
  EXPECT_EQ(s.IDSzn[5], 0);
  EXPECT_EQ(s.IDSSign[5], "");
  // Lookups on the cleared table stay defined.
  EXPECT_EQ(s.Get_DensityIDS(1000), 0.0);
}
