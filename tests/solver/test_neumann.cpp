// One-dimensional solidification of a constant-property material through the
// calculation's own time step, against Neumann's solution: a melt above its
// melting point, one broad face held at a low temperature (a very large
// heat-transfer coefficient), every other face adiabatic, the strand at rest.
// The step is cut into stable sub-steps as the calculation does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/StepKernel.h"

namespace {

constexpr double kRho = 7000;     // kg/m3
constexpr double kCp = 700;       // J/kgK
constexpr double kLambda = 30;    // W/mK
constexpr double kLatent = 2.6e5; // J/kg
constexpr double kMelt = 1500;    // latent heat released between 1500 and 1501 °C
constexpr double kInitial = 1540; // melt
constexpr double kWall = 500;     // cooled face

// Neumann's similarity constant for equal properties of solid and melt:
// exp(-h²)/erf(h) - (Ti - Tm)/(Tm - T0) * exp(-h²)/erfc(h) = h sqrt(pi) L / (c (Tm - T0)).
double NeumannEta(double tm) {
  const double st = kCp * (tm - kWall) / kLatent;
  const double sup = (kInitial - tm) / (tm - kWall);
  auto f = [&](double h) {
    return std::exp(-h * h) / std::erf(h) - sup * std::exp(-h * h) / std::erfc(h) - h * std::sqrt(M_PI) / st;
  };
  double lo = 1e-6, hi = 3;
  for (int n = 0; n < 200; ++n) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) > 0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(Neumann, FrontPositionWithinHalfAPercent) {
  const int nw = 2, nh = 201, nz = 4;
  const double yek = 0.1;  // m, 0.5 mm cells
  sm::TStepKernel kn;
  kn.Configure(nw, nh, nz, 0.01, yek, 40.0);  // 10 m slices: no heat along the strand

  std::vector<double> e(sm::PropertyRows), k(sm::PropertyRows, kLambda);
  for (int t = 0; t < sm::PropertyRows; ++t) e[t] = kRho * (kCp * t + (t > kMelt ? kLatent : 0.0));
  kn.Tables().Set(e.data(), k.data());

  auto& p = kn.Profiles();
  for (auto* v : {&p.TaLower, &p.TaSide}) v->assign(v->size(), 3000.0);  // nothing leaves
  p.TaUpper.assign(p.TaUpper.size(), kWall);
  p.AlfaUpper.assign(p.AlfaUpper.size(), 1.0e6);  // the face follows kWall
  kn.ProfilesChanged();

  sm::TKernelInputs in;
  in.tp = kInitial;
  in.EPnula = kn.Tables().EnthalpyAt(kInitial);
  in.vps = 0;
  for (std::size_t c = 0; c < kn.Cells(); ++c) kn.T()[c] = kInitial, kn.E()[c] = in.EPnula;

  const double dt = 0.5;
  const int n = kn.SubSteps(dt, 0);
  ASSERT_GT(n, 1);
  in.dt = dt / n;

  const double eta = NeumannEta(kMelt + 0.5);
  const double kappa = kLambda / (kRho * kCp);
  const double dy = yek / (nh - 1);
  const double eSolid = e[1500], eLiquid = e[1501];
  double time = 0;
  for (double check : {10.0, 30.0, 60.0}) {
    while (time < check - 1e-9) {
      for (int s = 0; s < n; ++s) kn.Step(in);
      time += dt;
    }
    // Solidified thickness: each node's share of the thickness times its
    // solid fraction, in the middle slice.
    double solid = 0;
    for (int j = 0; j < nh; ++j) {
      const double en = kn.E()[kn.Index(0, j, 2)];
      const double liquid = std::clamp((en - eSolid) / (eLiquid - eSolid), 0.0, 1.0);
      solid += (j == 0 || j == nh - 1 ? dy / 2 : dy) * (1 - liquid);
    }
    const double exact = 2 * eta * std::sqrt(kappa * time);
    // Measured: 0.06 %, 0.17 % and 0.11 % thinner at 10, 30 and 60 s; band
    // 0.5 %. A latent heat 10 % off moves the front by about 3 %.
    EXPECT_NEAR(solid, exact, 0.005 * exact) << "at " << time << " s";
    // The melt far from the face has hardly felt the cooling yet (measured
    // 0.08 K at 60 s); the face lags its coolant by 2.8 K at 10 s.
    EXPECT_NEAR(kInitial, kn.T()[kn.Index(0, nh - 1, 2)], 0.5);
    EXPECT_NEAR(kWall, kn.T()[kn.Index(0, 0, 2)], 10.0);
  }
}

}  // namespace
