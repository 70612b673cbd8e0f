// Fixtures of the solver tests and benchmarks: a steel with realistic
// properties (per-degree tables as the calculation builds them), boundary
// profiles with mould, spray, roller and radiation zones, and a field that
// crosses the liquidus and the solidus.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "solver/StepKernel.h"

namespace smtest {

// A plain carbon steel: solidus 1470 °C, liquidus 1515 °C, latent heat
// 260 kJ/kg, a capacity peak near the Curie point, conductivity falling with
// temperature in the solid and raised in the melt.
struct FixtureSteel {
  double ts = 1470, tl = 1515, L = 260000;

  double Capacity(double t) const {  // J/kgK
    if (t < 700) return 460 + 0.25 * t;
    if (t < 760) return 635 + (t - 700) * 6.0;   // up to the peak 995
    if (t < 820) return 995 - (t - 760) * 5.5;   // down to 665
    return 665;
  }
  double Conductivity(double t) const {  // W/mK
    if (t < 800) return 51 - 0.025 * t;
    if (t < ts) return 31 + (t - 800) * 0.002;
    if (t < tl) return 32.3 + (t - ts) / (tl - ts) * 27.7;
    return 60;
  }
  double Density(double t) const { return 7850 - 0.38 * t; }  // kg/m3
  double Enthalpy(double t) const {                           // J/kg, from 0 °C
    double h = 0;
    const int n = static_cast<int>(t);
    for (int d = 0; d < n; ++d) h += Capacity(d + 0.5);
    h += (t - n) * Capacity(n + 0.5);
    if (t > ts) h += L * std::min(1.0, (t - ts) / (tl - ts));
    return h;
  }
  // The tables the calculation builds: enthalpy per volume with the density
  // at 1000 °C, and conductivity, per whole degree 0 .. 1601.
  void Tables(std::vector<double>& e, std::vector<double>& k) const {
    e.assign(sm::PropertyRows, 0.0);
    k.assign(sm::PropertyRows, 0.0);
    const double rho = Density(1000);
    for (int t = 1; t <= 1600; ++t) {
      e[static_cast<std::size_t>(t)] = rho * Enthalpy(t);
      k[static_cast<std::size_t>(t)] = Conductivity(t);
    }
    e[1601] = e[1600];
    e[0] = 0;
    k[1601] = k[1600];
    k[0] = k[1];
  }
  void Apply(sm::TPropertyTables& tables) const {
    std::vector<double> e, k;
    Tables(e, k);
    tables.Set(e.data(), k.data());
  }
};

// Mould (first fifth), sprays with rollers every seventh slice (to three
// fifths), then radiation only; the lower face a little weaker, the narrow
// face cooled in the mould and by a few sprays.
inline void FillProfiles(sm::TBoundaryProfiles& p) {
  const int nw = p.nw, nh = p.nh, nz = p.nz;
  for (int k = 0; k < nz; ++k) {
    const bool mould = k < nz / 5;
    const bool sprays = !mould && k < 3 * nz / 5;
    const bool roller = sprays && k % 7 == 3;
    p.TaUpper[static_cast<std::size_t>(k)] = mould ? 35 : sprays ? 25 : 40;
    p.TaLower[static_cast<std::size_t>(k)] = mould ? 33 : sprays ? 27 : 45;
    p.TaSide[static_cast<std::size_t>(k)] = mould ? 36 : 30;
    for (int i = 0; i < nw; ++i) {
      const std::size_t c = static_cast<std::size_t>(i) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(k);
      const double a = mould ? 1200 + 10.0 * i : sprays ? 300 + 200 * std::sin(0.7 * k + 0.3 * i) : 0;
      p.AlfaUpper[c] = a;
      p.AlfaLower[c] = 0.9 * a;
      p.QUpper[c] = roller ? 2.0e5 : (mould ? -1 : 0);
      p.QLower[c] = roller && i % 2 == 0 ? 1.5e5 : 0;
    }
    for (int j = 0; j < nh; ++j) {
      const std::size_t c = static_cast<std::size_t>(j) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(k);
      p.AlfaSide[c] = mould ? 900 : (sprays && k % 5 == 0 ? 150 : 0);
      p.QSide[c] = roller && j == nh / 2 ? 1.0e5 : 0;
    }
  }
}

// Temperature of node (i, j, k): the surfaces cooling along the strand
// (1100 °C down to 850 °C), the core liquid at 1530 °C near the meniscus.
inline double FixtureTemperature(int i, int j, int k, int nw, int nh, int nz) {
  const double along = static_cast<double>(k) / std::max(1, nz - 1);
  const double surface = 1100 - 250 * along;
  const double y = static_cast<double>(j) / (nh - 1);
  const double x = static_cast<double>(i) / (nw - 1);
  const double depth = std::min({y, 1 - y, 1 - x + 0.5});  // 0 at a cooled face
  const double core = 1530 - 200 * along;
  return surface + (core - surface) * std::min(1.0, 2.2 * depth);
}

inline void FillField(sm::TStepKernel& kernel) {
  const int nw = kernel.nw(), nh = kernel.nh(), nz = kernel.nz();
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nz; ++k) {
        const double t = FixtureTemperature(i, j, k, nw, nh, nz);
        kernel.T()[kernel.Index(i, j, k)] = t;
        kernel.E()[kernel.Index(i, j, k)] = kernel.Tables().EnthalpyAt(t);
      }
}

}  // namespace smtest
