/*
 * Fits a weighted least-squares polynomial by building monic polynomials that are orthogonal over
 * the weighted points, one degree at a time, with a three-term recurrence. The fit is the sum of
 * these polynomials, each scaled by its projection coefficient. Raising the degree stops once the
 * residual variance no longer falls by more than 1e-9. Outputs are written only after every check
 * has passed.
 */
#include "equipment/UoPolyFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sm {

namespace {

using Row = std::array<double, PolyFitMaxDegree + 1>;

// Every division of the fit goes through here, so a zero denominator or a non-finite quotient
// raises CoolingMathError instead of spreading infinities into the coefficients.
double Divide(double a, double b) {
  if (b == 0.0) throw CoolingMathError("division by zero");
  const double r = a / b;
  if (!std::isfinite(r)) throw CoolingMathError("floating point overflow");
  return r;
}

// Value of the polynomial held as power-basis coefficients 0 .. degree.
double Horner(const Row& row, int degree, double x) {
  double v = row[static_cast<size_t>(degree)];
  for (int j = degree - 1; j >= 0; --j) v = v * x + row[static_cast<size_t>(j)];
  return v;
}

}  // namespace

void OrthoPolyFit(std::span<const double> X, std::span<const double> Y, std::span<const double> W, int MaxDegree,
                  int N, int& Degree, double& Variance, double& StdDev, std::span<double> Coef) {
  const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
  if (X.size() < n || Y.size() < n || W.size() < n)
    throw std::invalid_argument("OrthoPolyFit: fewer points in the arrays than N");
  // N - 1 caps the degree: N = 5 with MaxDegree 8 stops at 4. Fewer than three points always
  // throw, because variance(0) divides by N - 1 and variance(1) by N - 2.
  const int top = std::min(std::min(MaxDegree, PolyFitMaxDegree), N - 1);  // K
  if (Coef.size() < static_cast<size_t>(std::max(PolyFitMaxDegree, top + 1)))
    throw std::invalid_argument("OrthoPolyFit: coefficient array too short");

  // p[k]: orthogonal polynomial k, f[k]: fitted polynomial of degree k.
  // On the stack: the recommendation fits its loops' curves in every
  // auxiliary pass, which allocates nothing (a cooling curve has a dozen
  // points; a longer series takes the heap).
  std::array<Row, PolyFitMaxDegree + 1> p{}, f{};
  std::array<double, PolyFitMaxDegree + 1> S{}, sigma2{};
  std::array<double, 32> shortSeries;
  std::vector<double> longSeries;
  if (n > shortSeries.size()) longSeries.resize(n);
  double* const values = n > shortSeries.size() ? longSeries.data() : shortSeries.data();

  auto evaluate = [&](int k) {
    for (size_t i = 0; i < n; ++i) values[i] = Horner(p[static_cast<size_t>(k)], k, X[i]);
  };
  // S_k and b_k of the polynomial whose values were just evaluated.
  auto project = [&](int k) {
    double s = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
      s += W[i] * values[i] * values[i];
      sy += W[i] * values[i] * Y[i];
    }
    S[static_cast<size_t>(k)] = s;
    return Divide(sy, s);
  };
  auto variance = [&](int k) {
    double r = 0;
    for (size_t i = 0; i < n; ++i) {
      const double e = Y[i] - Horner(f[static_cast<size_t>(k)], k, X[i]);
      r += W[i] * e * e;
    }
    return Divide(r, static_cast<double>(N - k - 1));
  };

  double sw = 0, swx = 0;
  for (size_t i = 0; i < n; ++i) {
    sw += W[i];
    swx += W[i] * X[i];
  }
  // alpha1 is the weighted mean of X, which makes p1 = x - alpha1 orthogonal to the constant p0;
  // weights that sum to zero throw here.
  const double alpha1 = Divide(swx, sw);
  p[0][0] = 1;
  p[1][0] = -alpha1;
  p[1][1] = 1;

  evaluate(0);
  const double b0 = project(0);
  evaluate(1);
  const double b1 = project(1);
  f[0][0] = b0;
  f[1][0] = b0 - alpha1 * b1;
  f[1][1] = b1;
  sigma2[0] = variance(0);
  sigma2[1] = variance(1);

  int degree = 1;
  for (int k = 2; k <= top; ++k) {
    const auto ku = static_cast<size_t>(k);
    evaluate(k - 1);
    double sxp = 0;
    for (size_t i = 0; i < n; ++i) sxp += W[i] * X[i] * values[i] * values[i];
    // The recurrence is p_k = (x - alpha) p_{k-1} - beta p_{k-2}, with alpha = sum w x p_{k-1}^2 /
    // S_{k-1} and beta = S_{k-1} / S_{k-2}.
    const double alpha = Divide(sxp, S[ku - 1]);
    const double beta = Divide(S[ku - 1], S[ku - 2]);
    Row& pk = p[ku];
    const Row& p1 = p[ku - 1];
    const Row& p2 = p[ku - 2];
    pk[0] = -beta * p2[0] - alpha * p1[0];
    for (size_t j = 1; j <= ku; ++j) pk[j] = -beta * p2[j] - alpha * p1[j] + p1[j - 1];

    evaluate(k);
    const double bk = project(k);
    for (size_t j = 0; j <= ku; ++j) f[ku][j] = f[ku - 1][j] + bk * pk[j];

    degree = k;
    sigma2[ku] = variance(k);
    // A drop of at most 1e-9, or a rise, rejects degree k. For example, sigma2 going from 0.25 to
    // 0.2499999995 keeps k - 1, whose row in f is left unchanged.
    if (sigma2[ku - 1] - sigma2[ku] <= 1e-9) {
      degree = k - 1;
      break;
    }
  }

  const auto du = static_cast<size_t>(degree);
  for (size_t j = 0; j <= du; ++j)
    if (!std::isfinite(f[du][j])) throw CoolingMathError("floating point overflow");
  // m repeats the variance's denominator. With N = 12 and degree 3, the variance is the weighted
  // sum divided by 8, and StdDev is sqrt(variance / 8).
  const int m = N - degree - 1 > 0 ? N - degree - 1 : 1;
  const double var = sigma2[du];
  const double sd = std::sqrt(var / m);

  Degree = degree;
  Variance = var;
  StdDev = sd;
  for (size_t j = 0; j < Coef.size() && j < static_cast<size_t>(PolyFitMaxDegree); ++j) Coef[j] = 0;
  for (size_t j = 0; j <= du; ++j) Coef[j] = f[du][j];
}

}  // namespace sm
