// Weighted least-squares polynomial fit built on polynomials orthogonal over
// the points (three-term recurrence), raising the degree while the residual
// variance keeps falling.
#pragma once

#include <span>
#include <stdexcept>

namespace sm {

// An arithmetic failure of the cooling calculations: a division by zero or an
// overflow (for the fit: fewer points than the degree needs, all weights zero,
// coinciding abscissae). The outputs of the failed operation are not written.
class CoolingMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Highest degree the fit can reach (its coefficient tables are 11 x 11).
inline constexpr int PolyFitMaxDegree = 10;

// Fits y ~ Coef[0] + Coef[1]*x + ... + Coef[Degree]*x^Degree to the points
// 0 .. N-1 of X, Y, W (abscissae, ordinates, weights). MaxDegree above 10 is
// taken as 10; the degree chosen is at least 1.
//   Variance = sum w (y - f(x))^2 / (N - Degree - 1)
//   StdDev   = sqrt(Variance / m), m = N - Degree - 1 (1 when that is <= 0)
// Coef receives the coefficients in powers of x and zeros up to index 9; it
// must hold at least 10 entries and at least Degree + 1 (11 for degree 10).
// Throws CoolingMathError on a division by zero or an overflow, and
// std::invalid_argument when an array is shorter than N or Coef too short;
// the outputs are then left unchanged.
void OrthoPolyFit(std::span<const double> X, std::span<const double> Y, std::span<const double> W, int MaxDegree,
                  int N, int& Degree, double& Variance, double& StdDev, std::span<double> Coef);

}  // namespace sm
