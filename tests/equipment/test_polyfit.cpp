/*
 * Checks OrthoPolyFit, a weighted least-squares polynomial fit that picks its own degree up to a
 * requested maximum and writes the degree, residual variance, standard deviation and coefficients
 * through reference outputs. Exact quadratic and linear data check the chosen degree and
 * coefficients, scattered weighted data are compared with an independent solution of the normal
 * equations, and large requests check the cap at degree 10. Degenerate data must throw
 * CoolingMathError and leave the outputs untouched, and arrays too short for the requested count
 * or degree must throw std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "equipment/UoPolyFit.h"

namespace {

using sm::OrthoPolyFit;

// Outputs of one call; -1 in degree and variance shows the fit did not write them.
struct Fit {
  int degree = -1;
  double variance = -1, stdDev = -1;
  std::array<double, 11> coef{};
};

Fit FitPoints(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w, int maxDegree,
        int n = -1) {
  Fit f;
  // Filled with 99 so an entry the fit never writes stays recognisable; index 10 still reads 99
  // after a degree-2 fit.
  f.coef.fill(99);
  // A negative n takes the point count from the size of x.
  OrthoPolyFit(x, y, w, maxDegree, n < 0 ? static_cast<int>(x.size()) : n, f.degree, f.variance, f.stdDev, f.coef);
  return f;
}

// Weighted least squares of degree 2 by the normal equations (Cramer's rule).
std::array<double, 3> NormalEquations(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& w) {
  // Augmented matrix: the left 3x3 block sums w * p_r * p_c over the points, the last column sums
  // w * p_r * y, with p = (1, x, x^2).
  double m[3][4] = {};
  for (size_t i = 0; i < x.size(); ++i) {
    const double p[3] = {1, x[i], x[i] * x[i]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += w[i] * p[r] * p[c];
      m[r][3] += w[i] * p[r] * y[i];
    }
  }
  // Determinant by cofactor expansion along the first row.
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double base[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) base[r][c] = m[r][c];
  // d is 0 when fewer than three distinct abscissas carry weight; the data passed here have seven.
  const double d = det(base);
  std::array<double, 3> out{};
  for (int k = 0; k < 3; ++k) {
    double a[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = c == k ? m[r][3] : m[r][c];
    out[static_cast<size_t>(k)] = det(a) / d;
  }
  return out;
}

TEST(OrthoPolyFit, FourPointsOnAQuadraticGiveItsCoefficients) {
  const std::vector<double> x{0.5, 1.0, 1.5, 2.0};
  std::vector<double> y;
  for (double v : x) y.push_back(2 + 3 * v + 0.5 * v * v);
  const Fit f = FitPoints(x, y, {1, 1, 1, 1}, 2);
  EXPECT_EQ(f.degree, 2);
  EXPECT_NEAR(f.coef[0], 2, 1e-9);
  EXPECT_NEAR(f.coef[1], 3, 1e-9);
  EXPECT_NEAR(f.coef[2], 0.5, 1e-9);
  EXPECT_NEAR(f.variance, 0, 1e-18);
  EXPECT_NEAR(f.stdDev, 0, 1e-9);
  // Entries above the chosen degree, up to index 9, are set to 0 rather than left at 99.
  for (size_t j = 3; j < 10; ++j) EXPECT_EQ(f.coef[j], 0) << j;
  EXPECT_EQ(f.coef[10], 99) << "entries beyond 9 are not the fit's";
}

TEST(OrthoPolyFit, StraightLineStopsAtDegreeOne) {
  const std::vector<double> x{0.6, 0.8, 1.0, 1.2, 1.4};
  std::vector<double> y;
  for (double v : x) y.push_back(100 + 150 * v);
  const Fit f = FitPoints(x, y, {1, 1, 1, 1, 1}, 2);
  // Exact linear data: the fit settles on degree 1 although degree 2 is allowed.
  EXPECT_EQ(f.degree, 1);
  EXPECT_NEAR(f.coef[0], 100, 1e-9);
  EXPECT_NEAR(f.coef[1], 150, 1e-9);
  EXPECT_EQ(f.coef[2], 0);
}

TEST(OrthoPolyFit, WeightedQuadraticMatchesTheNormalEquations) {
  const std::vector<double> x{0.4, 0.7, 0.9, 1.1, 1.3, 1.6, 1.8};
  const std::vector<double> y{95, 160, 185, 230, 240, 275, 270};
  const std::vector<double> w{1, 2, 0.5, 1, 3, 1, 0.25};
  const Fit f = FitPoints(x, y, w, 2);
  ASSERT_EQ(f.degree, 2);
  const auto ref = NormalEquations(x, y, w);
  for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(f.coef[j], ref[j], 1e-8 * (1 + std::fabs(ref[j]))) << j;
  double rss = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double e = y[i] - (ref[0] + ref[1] * x[i] + ref[2] * x[i] * x[i]);
    rss += w[i] * e * e;
  }
  // Variance is the weighted residual sum over n - degree - 1 = 7 - 2 - 1 = 4; stdDev divides the
  // variance by that count again before the square root.
  EXPECT_NEAR(f.variance, rss / (7 - 2 - 1), 1e-8);
  EXPECT_NEAR(f.stdDev, std::sqrt(f.variance / (7 - 2 - 1)), 1e-12);
}

TEST(OrthoPolyFit, DegreeIsBoundedByTen) {
  std::vector<double> x, y, w;
  for (int i = 0; i < 20; ++i) {
    const double v = i / 19.0;
    x.push_back(v);
    y.push_back(1e6 * std::exp(3 * v));
    w.push_back(1);
  }
  // Asking for degree 15 with 20 points still yields degree 10.
  const Fit f = FitPoints(x, y, w, 15);
  EXPECT_EQ(f.degree, 10);
  for (double c : f.coef) EXPECT_TRUE(std::isfinite(c));
  EXPECT_GT(f.variance, 0);
}

TEST(OrthoPolyFit, UnfittableInputRaisesAndLeavesTheOutputs) {
  struct Case {
    const char* name;
    std::vector<double> x, y, w;
    int maxDegree;
  };
  // A degree d needs more than d + 1 points here: three points at degree 2 and two at degree 1
  // throw, while three points at degree 1 fit in a later test.
  const std::vector<Case> cases = {
      {"three points, degree 2", {0.5, 1.0, 1.5}, {100, 200, 260}, {1, 1, 1}, 2},
      {"two points", {0.5, 1.0}, {100, 200}, {1, 1}, 1},
      {"one point", {0.5}, {100}, {1}, 2},
      {"no point", {}, {}, {}, 2},
      {"all weights zero", {0.5, 1.0, 1.5, 2.0}, {1, 2, 3, 5}, {0, 0, 0, 0}, 2},
      {"one abscissa", {1.0, 1.0, 1.0, 1.0}, {1, 2, 3, 5}, {1, 1, 1, 1}, 2},
  };
  for (const auto& c : cases) {
    Fit f;
    f.coef.fill(7);
    EXPECT_THROW(OrthoPolyFit(c.x, c.y, c.w, c.maxDegree, static_cast<int>(c.x.size()), f.degree, f.variance,
                              f.stdDev, f.coef),
                 sm::CoolingMathError)
        << c.name;
    EXPECT_EQ(f.degree, -1) << c.name;
    EXPECT_EQ(f.variance, -1) << c.name;
    EXPECT_EQ(f.coef[0], 7) << c.name;
  }
}

TEST(OrthoPolyFit, ThreePointsFitALineWhenOnlyDegreeOneIsAsked) {
  const Fit f = FitPoints({0.5, 1.0, 1.5}, {100, 200, 260}, {1, 1, 1}, 1);
  EXPECT_EQ(f.degree, 1);
  // Centred sums give a slope of 80 / 0.5 = 160; the line passes through the mean point (1,
  // 186.67), so the intercept is 186.67 - 160.
  EXPECT_NEAR(f.coef[1], 160, 1e-9);
  EXPECT_NEAR(f.coef[0], 186.66666666666666 - 160, 1e-9);
}

TEST(OrthoPolyFit, ShortArraysAreRefused) {
  int degree = 0;
  double variance = 0, stdDev = 0;
  std::array<double, 11> coef{};
  std::array<double, 3> shortCoef{};
  const std::vector<double> x{1, 2, 3, 4}, y{1, 4, 9, 16}, w{1, 1, 1, 1};
  // n = 5 exceeds the four points the vectors hold.
  EXPECT_THROW(OrthoPolyFit(x, y, w, 2, 5, degree, variance, stdDev, coef), std::invalid_argument);
  // A three-entry coefficient array is refused even for maximum degree 2.
  EXPECT_THROW(OrthoPolyFit(x, y, w, 2, 4, degree, variance, stdDev, shortCoef), std::invalid_argument);
  std::vector<double> x12(12), y12(12), w12(12, 1);
  for (int i = 0; i < 12; ++i) x12[static_cast<size_t>(i)] = i, y12[static_cast<size_t>(i)] = std::exp(i / 3.0);
  std::array<double, 10> ten{};
  EXPECT_THROW(OrthoPolyFit(x12, y12, w12, 10, 12, degree, variance, stdDev, ten), std::invalid_argument)
      << "degree 10 needs 11 coefficients";
}

}  // namespace
