#include "solver/SteadyMarch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sm {

namespace {

// Heat flow (W) into a node at T0 from a neighbour at T1 through a face of
// conductance factor g (area over distance, m), and the face's conductance
// g k (W/K): the conductivity is taken at the mean face temperature, as the
// step takes it.
struct Conduction {
  double flow, conductance;
};
inline Conduction Conduct(const TPropertyTables& tab, double g, double T0, double T1) {
  const double gk = g * tab.ConductivityAt((T0 + T1) / 2);
  return {gk * (T1 - T0), gk};
}

// The same for a cooled face of area g (m2) towards the ambient Ta, with the
// face's prescribed flux Q and profile coefficient A.
inline Conduction Exchange(double g, double T, double Ta, double Q, double A) {
  const double ga = g * SurfaceHTC(T, Ta, Q, A);
  return {ga * (Ta - T), ga};
}

// Volumetric heat capacity (J/m3K) of the enthalpy table around T: the slope
// of the degree T lies in; the smallest rising slope of the table where the
// table is flat.
inline double Capacity(const TPropertyTables& tab, double T) {
  long n = static_cast<long>(T);
  n = std::clamp(n, 0L, static_cast<long>(PropertyTop - 1));
  const double c = tab.Enthalpy(static_cast<int>(n) + 1) - tab.Enthalpy(static_cast<int>(n));
  if (c > 0) return c;
  return tab.MinCapacity() > 0 ? tab.MinCapacity() : 1.0;
}

}  // namespace

void TSteadyMarch::Prepare(const TStepKernel& kernel, const TMarchInputs& in) {
  nw_ = kernel.nw(), nh_ = kernel.nh(), nz_ = kernel.nz();
  const double dx = kernel.dx(), dy = kernel.dy(), dz = kernel.dz();
  const std::size_t cols = static_cast<std::size_t>(nw_) * static_cast<std::size_t>(nh_);
  for (auto* v : {&gx_, &gy_, &gz_, &a_, &T_, &E_, &Tup_, &Eup_, &Eup2_, &Fdn_, &S_, &G_, &oldT_, &oldE_, &oldUpE_})
    v->assign(cols, 0.0);
  gu_.assign(static_cast<std::size_t>(nw_), 0.0);
  // Node widths: halved at the symmetry plane, at the faces and (through the
  // slice thickness dzk applied per slice) in the first and the last slice.
  for (int i = 0; i < nw_; ++i) {
    const double dxi = (i == 0 || i == nw_ - 1) ? dx / 2 : dx;
    gu_[static_cast<std::size_t>(i)] = dxi;
    for (int j = 0; j < nh_; ++j) {
      const double dyj = (j == 0 || j == nh_ - 1) ? dy / 2 : dy;
      const std::size_t ij = static_cast<std::size_t>(i) * static_cast<std::size_t>(nh_) + static_cast<std::size_t>(j);
      gx_[ij] = i < nw_ - 1 ? dyj / dx : dyj;  // at the narrow face its area
      gy_[ij] = j < nh_ - 1 ? dxi / dy : dxi;  // at the lower face its area
      gz_[ij] = dxi * dyj / dz;
      a_[ij] = dxi * dyj * in.vps;
    }
  }
}

TMarchResult TSteadyMarch::Run(TStepKernel& kernel, const TMarchInputs& in, bool warm) {
  if (!(in.vps > 0) || !std::isfinite(in.vps)) throw std::invalid_argument("steady state needs a casting speed above 0");
  if (!kernel.Configured()) throw std::invalid_argument("steady state needs a mesh");
  Prepare(kernel, in);
  TMarchResult r;
  // A cold start has no slice k+1 yet: its first pass leaves conduction along
  // the strand out (to first order what the first and the second difference
  // along the strand cancel to) and the passes after it put it in.
  bool haveField = warm;
  // A slice left with an error carries it to every slice below, so a pass is
  // only as good as nz times the error its slices were relaxed to. The
  // passes before the last need only beat what the next pass will change
  // (about a Pe-th, some tens, of what this one changed).
  const double nz = static_cast<double>(nz_);
  double previous = std::numeric_limits<double>::infinity();
  for (int p = 1; p <= MaxPasses; ++p) {
    const double tolerance = std::clamp(previous / (50 * nz), PassTolerance / (10 * nz), LooseSlice);
    r.slowSlices = 0;
    const double change = Pass(kernel, in, haveField, tolerance, r);
    r.passes = p;
    r.lastChange = change;
    if (haveField && change < PassTolerance && nz * tolerance <= PassTolerance && r.slowSlices == 0) {
      r.converged = true;
      break;
    }
    if (!std::isfinite(change)) break;
    previous = change;
    haveField = true;
  }
  return r;
}

double TSteadyMarch::Pass(TStepKernel& kernel, const TMarchInputs& in, bool axial, double tolerance, TMarchResult& r) {
  const TPropertyTables& tab = kernel.Tables();
  const TBoundaryProfiles& p = kernel.Profiles();
  double* T = kernel.T();
  double* E = kernel.E();
  const auto nz = static_cast<std::size_t>(nz_);
  const double dzEnd = kernel.dz() / 2;
  double change = 0;

  // Slice 0 keeps the cast temperature: the enthalpy carried in is the cast
  // enthalpy, less what the slice gives to slice 1 and to the cooled faces.
  for (int i = 0; i < nw_; ++i) {
    for (int j = 0; j < nh_; ++j) {
      const std::size_t ij = static_cast<std::size_t>(i) * static_cast<std::size_t>(nh_) + static_cast<std::size_t>(j);
      const std::size_t c = ij * nz;
      double S = 0;
      if (axial) S += Conduct(tab, gz_[ij], in.tp, T[c + 1]).flow;
      if (j == 0)
        S += Exchange(gu_[static_cast<std::size_t>(i)] * dzEnd, in.tp, p.TaUpper[0], p.QUpper[static_cast<std::size_t>(i) * nz],
                      p.AlfaUpper[static_cast<std::size_t>(i) * nz])
                 .flow;
      if (j == nh_ - 1)
        S += Exchange(gy_[ij] * dzEnd, in.tp, p.TaLower[0], p.QLower[static_cast<std::size_t>(i) * nz],
                      p.AlfaLower[static_cast<std::size_t>(i) * nz])
                 .flow;
      if (i == nw_ - 1)
        S += Exchange(gx_[ij] * dzEnd, in.tp, p.TaSide[0], p.QSide[static_cast<std::size_t>(j) * nz],
                      p.AlfaSide[static_cast<std::size_t>(j) * nz])
                 .flow;
      double E0 = in.EPnula + S / a_[ij];
      if (tab.TemperatureFromEnthalpy(in.tp, E0, in.Tminimal) > in.tp) E0 = in.EPnula;
      oldUpE_[ij] = E[c];
      E[c] = E0;
      T[c] = in.tp;
      Eup_[ij] = E0;
      Tup_[ij] = in.tp;
    }
  }

  const std::size_t cols = T_.size();
  for (int k = 1; k < nz_; ++k) {
    const auto ks = static_cast<std::size_t>(k);
    for (std::size_t ij = 0; ij < cols; ++ij) {
      const std::size_t c = ij * nz + ks;
      oldT_[ij] = T[c];
      oldE_[ij] = E[c];
      // Conduction to slice k+1 as the field before this pass has it: a
      // pass then reduces the error of the slices below about Pe-fold.
      Fdn_[ij] = axial && k < nz_ - 1 ? Conduct(tab, gz_[ij], T[c], T[c + 1]).flow : 0.0;
      // Start from the field before the pass, moved by what this pass
      // changed in the slice above; in a cold pass from the slice above.
      double e = axial ? oldE_[ij] + (Eup_[ij] - oldUpE_[ij]) : k > 1 ? 2 * Eup_[ij] - Eup2_[ij] : Eup_[ij];
      if (!(e <= in.EPnula)) e = in.EPnula;
      E_[ij] = e;
      T_[ij] = tab.TemperatureFromEnthalpy(Tup_[ij], e, in.Tminimal);
      if (T_[ij] > in.tp) T_[ij] = in.tp;
    }
    const int sweeps = RelaxSlice(kernel, in, k, axial, tolerance);
    r.sweeps += sweeps;
    if (sweeps >= MaxSweeps) ++r.slowSlices;
    for (std::size_t ij = 0; ij < cols; ++ij) {
      const std::size_t c = ij * nz + ks;
      T[c] = T_[ij];
      E[c] = E_[ij];
      change = std::max({change, std::fabs(T_[ij] - oldT_[ij]), std::fabs(E_[ij] - oldE_[ij]) / Capacity(tab, T_[ij])});
      oldUpE_[ij] = oldE_[ij];
      Eup2_[ij] = Eup_[ij];
      Eup_[ij] = E_[ij];
      Tup_[ij] = T_[ij];
    }
  }
  return std::isfinite(change) ? change : std::numeric_limits<double>::infinity();
}

int TSteadyMarch::RelaxSlice(const TStepKernel& kernel, const TMarchInputs& in, int k, bool axial, double tolerance) {
  const TPropertyTables& tab = kernel.Tables();
  const TBoundaryProfiles& p = kernel.Profiles();
  const auto nz = static_cast<std::size_t>(nz_);
  const auto ks = static_cast<std::size_t>(k);
  const auto nh = static_cast<std::size_t>(nh_);
  const double dzk = k == nz_ - 1 ? kernel.dz() / 2 : kernel.dz();
  const double taU = p.TaUpper[ks], taL = p.TaLower[ks], taS = p.TaSide[ks];
  const std::size_t cols = T_.size();

  for (int sweep = 1; sweep <= MaxSweeps; ++sweep) {
    // Net inflow S of every node at the present temperatures, and the sum G
    // of its conductances (W/K) for the node's Newton factor.
    for (std::size_t ij = 0; ij < cols; ++ij) {
      S_[ij] = a_[ij] * (Eup_[ij] - E_[ij]) + Fdn_[ij];
      G_[ij] = 0;
    }
    if (axial) {
      for (std::size_t ij = 0; ij < cols; ++ij) {
        const Conduction f = Conduct(tab, gz_[ij], T_[ij], Tup_[ij]);
        S_[ij] += f.flow;
        G_[ij] += f.conductance;
      }
    }
    for (int i = 0; i < nw_; ++i) {
      const auto is = static_cast<std::size_t>(i);
      for (std::size_t j = 0; j < nh; ++j) {
        const std::size_t ij = is * nh + j;
        // Across the width: to node i+1, or out through the narrow face.
        const Conduction fx = i < nw_ - 1 ? Conduct(tab, gx_[ij] * dzk, T_[ij], T_[ij + nh])
                                          : Exchange(gx_[ij] * dzk, T_[ij], taS, p.QSide[j * nz + ks], p.AlfaSide[j * nz + ks]);
        S_[ij] += fx.flow;
        G_[ij] += fx.conductance;
        if (i < nw_ - 1) {
          S_[ij + nh] -= fx.flow;
          G_[ij + nh] += fx.conductance;
        }
        // Through the thickness: to node j+1, or out through the lower face.
        const Conduction fy = j + 1 < nh ? Conduct(tab, gy_[ij] * dzk, T_[ij], T_[ij + 1])
                                         : Exchange(gy_[ij] * dzk, T_[ij], taL, p.QLower[is * nz + ks], p.AlfaLower[is * nz + ks]);
        S_[ij] += fy.flow;
        G_[ij] += fy.conductance;
        if (j + 1 < nh) {
          S_[ij + 1] -= fy.flow;
          G_[ij + 1] += fy.conductance;
        }
        if (j == 0) {
          const Conduction fu = Exchange(gu_[is] * dzk, T_[ij], taU, p.QUpper[is * nz + ks], p.AlfaUpper[is * nz + ks]);
          S_[ij] += fu.flow;
          G_[ij] += fu.conductance;
        }
      }
    }
    double most = 0;
    for (std::size_t ij = 0; ij < cols; ++ij) {
      const double c = Capacity(tab, T_[ij]);
      const double D = a_[ij] + G_[ij] / c;
      double En = E_[ij] + S_[ij] / D;
      // Never more than half the enthalpy in one sweep: a node with none
      // would read as Tminimal and stop following its balance.
      if (En < E_[ij] / 2) En = E_[ij] / 2;
      double Tn = tab.TemperatureFromEnthalpy(T_[ij], En, in.Tminimal);
      if (Tn > in.tp) {
        Tn = in.tp;
        En = in.EPnula;
      }
      // The change in degrees, also where the temperature is held (at the
      // cap) or read off a flat part of the table.
      const double d = std::max(std::fabs(Tn - T_[ij]), std::fabs(En - E_[ij]) / c);
      most = d > most ? d : most;
      if (std::isnan(d)) most = std::numeric_limits<double>::infinity();
      T_[ij] = Tn;
      E_[ij] = En;
    }
    if (most < tolerance) return sweep;
    if (!std::isfinite(most)) return MaxSweeps;
  }
  return MaxSweeps;
}

}  // namespace sm
