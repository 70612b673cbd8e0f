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

// Transposes a rows x cols matrix: to[c][r] = from[r][c], in blocks of rows
// so that both sides are read and written in runs. The field goes from the
// kernel's [i*nh + j][k] to the march's [k][i*nh + j] and back this way.
void Transpose(const double* from, std::size_t rows, std::size_t cols, double* to) {
  constexpr std::size_t Block = 16;
  for (std::size_t r0 = 0; r0 < rows; r0 += Block) {
    const std::size_t r1 = std::min(rows, r0 + Block);
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = r0; r < r1; ++r) to[c * rows + r] = from[r * cols + c];
  }
}

}  // namespace

void TSteadyMarch::Prepare(const TStepKernel& kernel, const TMarchInputs& in) {
  nw_ = kernel.nw(), nh_ = kernel.nh(), nz_ = kernel.nz();
  const double dx = kernel.dx(), dy = kernel.dy(), dz = kernel.dz();
  const auto nw = static_cast<std::size_t>(nw_), nh = static_cast<std::size_t>(nh_), nz = static_cast<std::size_t>(nz_);
  const std::size_t cols = nw * nh;
  for (auto* v : {&gx_, &gy_, &gz_, &a_, &Fdn_, &S_, &G_, &oldT_, &oldE_, &oldUpE_}) v->assign(cols, 0.0);
  gu_.assign(nw, 0.0);
  // Node widths: halved at the symmetry plane, at the faces and (through the
  // slice thickness dzk applied per slice) in the first and the last slice.
  for (std::size_t i = 0; i < nw; ++i) {
    const double dxi = (i == 0 || i == nw - 1) ? dx / 2 : dx;
    gu_[i] = dxi;
    for (std::size_t j = 0; j < nh; ++j) {
      const double dyj = (j == 0 || j == nh - 1) ? dy / 2 : dy;
      const std::size_t ij = i * nh + j;
      gx_[ij] = i < nw - 1 ? dyj / dx : dyj;  // at the narrow face its area
      gy_[ij] = j < nh - 1 ? dxi / dy : dxi;  // at the lower face its area
      gz_[ij] = dxi * dyj / dz;
      a_[ij] = dxi * dyj * in.vps;
    }
  }
  // The march goes slice by slice: the field and the face profiles are
  // worked on slice by slice in memory ([k][i*nh + j], [k][i], [k][j]).
  const TBoundaryProfiles& p = kernel.Profiles();
  auto bySlice = [nz](const std::vector<double>& from, std::size_t across, std::vector<double>& to) {
    to.resize(across * nz);
    Transpose(from.data(), across, nz, to.data());
  };
  bySlice(p.AlfaUpper, nw, aU_), bySlice(p.QUpper, nw, qU_);
  bySlice(p.AlfaLower, nw, aL_), bySlice(p.QLower, nw, qL_);
  bySlice(p.AlfaSide, nh, aS_), bySlice(p.QSide, nh, qS_);
}

TMarchResult TSteadyMarch::Run(TStepKernel& kernel, const TMarchInputs& in, bool warm) {
  if (!(in.vps > 0) || !std::isfinite(in.vps))
    throw std::invalid_argument("steady state needs a casting speed above 0");
  if (!kernel.Configured()) throw std::invalid_argument("steady state needs a mesh");
  Prepare(kernel, in);
  const std::size_t cols = gx_.size(), nzs = static_cast<std::size_t>(nz_);
  T_.resize(cols * nzs);
  E_.resize(cols * nzs);
  Transpose(kernel.T(), cols, nzs, T_.data());
  Transpose(kernel.E(), cols, nzs, E_.data());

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
  Transpose(T_.data(), nzs, cols, kernel.T());
  Transpose(E_.data(), nzs, cols, kernel.E());
  return r;
}

double TSteadyMarch::Pass(const TStepKernel& kernel, const TMarchInputs& in, bool axial, double tolerance,
                          TMarchResult& r) {
  const TPropertyTables& tab = kernel.Tables();
  const TBoundaryProfiles& p = kernel.Profiles();
  const std::size_t cols = gx_.size(), nh = static_cast<std::size_t>(nh_), nw = static_cast<std::size_t>(nw_);
  const double dzEnd = kernel.dz() / 2;
  double change = 0;

  // Slice 0 keeps the cast temperature: the enthalpy carried in is the cast
  // enthalpy, less what the slice gives to slice 1 and to the cooled faces.
  {
    double* T = T_.data();
    double* E = E_.data();
    const double* Tnext = T + cols;
    for (std::size_t i = 0; i < nw; ++i) {
      for (std::size_t j = 0; j < nh; ++j) {
        const std::size_t ij = i * nh + j;
        double S = 0;
        if (axial) S += Conduct(tab, gz_[ij], in.tp, Tnext[ij]).flow;
        if (j == 0) S += Exchange(gu_[i] * dzEnd, in.tp, p.TaUpper[0], qU_[i], aU_[i]).flow;
        if (j == nh - 1) S += Exchange(gy_[ij] * dzEnd, in.tp, p.TaLower[0], qL_[i], aL_[i]).flow;
        if (i == nw - 1) S += Exchange(gx_[ij] * dzEnd, in.tp, p.TaSide[0], qS_[j], aS_[j]).flow;
        double E0 = in.EPnula + S / a_[ij];
        if (tab.TemperatureFromEnthalpy(in.tp, E0, in.Tminimal) > in.tp) E0 = in.EPnula;
        oldUpE_[ij] = E[ij];
        E[ij] = E0;
        T[ij] = in.tp;
      }
    }
  }

  for (int k = 1; k < nz_; ++k) {
    const std::size_t base = static_cast<std::size_t>(k) * cols;
    double* T = T_.data() + base;
    double* E = E_.data() + base;
    const double* Tup = T - cols;
    const double* Eup = E - cols;
    const bool last = k == nz_ - 1;
    for (std::size_t ij = 0; ij < cols; ++ij) {
      oldT_[ij] = T[ij];
      oldE_[ij] = E[ij];
      // Conduction to slice k+1 as the field before this pass has it: a
      // pass then reduces the error of the slices below about Pe-fold.
      Fdn_[ij] = axial && !last ? Conduct(tab, gz_[ij], T[ij], T[ij + cols]).flow : 0.0;
      // Start from the field before the pass, moved by what this pass
      // changed in the slice above; in a cold pass from the slices above.
      // Slice k - 2 from its own start: Eup[ij - cols] would wrap the unsigned
      // index around (undefined pointer arithmetic).
      double e = axial ? oldE_[ij] + (Eup[ij] - oldUpE_[ij]) : k > 1 ? 2 * Eup[ij] - (Eup - cols)[ij] : Eup[ij];
      if (!(e <= in.EPnula)) e = in.EPnula;
      E[ij] = e;
      T[ij] = std::min(in.tp, tab.TemperatureFromEnthalpy(Tup[ij], e, in.Tminimal));
    }
    const int sweeps = RelaxSlice(kernel, in, k, axial, tolerance);
    r.sweeps += sweeps;
    if (sweeps >= MaxSweeps) ++r.slowSlices;
    for (std::size_t ij = 0; ij < cols; ++ij)
      change = std::max({change, std::fabs(T[ij] - oldT_[ij]), std::fabs(E[ij] - oldE_[ij]) / Capacity(tab, T[ij])});
    oldUpE_.swap(oldE_);
  }
  return std::isfinite(change) ? change : std::numeric_limits<double>::infinity();
}

int TSteadyMarch::RelaxSlice(const TStepKernel& kernel, const TMarchInputs& in, int k, bool axial, double tolerance) {
  const TPropertyTables& tab = kernel.Tables();
  const TBoundaryProfiles& p = kernel.Profiles();
  const auto ks = static_cast<std::size_t>(k);
  const auto nh = static_cast<std::size_t>(nh_), nw = static_cast<std::size_t>(nw_);
  const std::size_t cols = gx_.size();
  double* const T = T_.data() + ks * cols;
  double* const E = E_.data() + ks * cols;
  const double* const Tup = T - cols;
  const double* const Eup = E - cols;
  const double* const aU = aU_.data() + ks * nw;
  const double* const qU = qU_.data() + ks * nw;
  const double* const aL = aL_.data() + ks * nw;
  const double* const qL = qL_.data() + ks * nw;
  const double* const aS = aS_.data() + ks * nh;
  const double* const qS = qS_.data() + ks * nh;
  const double dzk = k == nz_ - 1 ? kernel.dz() / 2 : kernel.dz();
  const double taU = p.TaUpper[ks], taL = p.TaLower[ks], taS = p.TaSide[ks];

  for (int sweep = 1; sweep <= MaxSweeps; ++sweep) {
    // Net inflow S of every node at the present temperatures, and the sum G
    // of its conductances (W/K) for the node's Newton factor.
    for (std::size_t ij = 0; ij < cols; ++ij) {
      S_[ij] = a_[ij] * (Eup[ij] - E[ij]) + Fdn_[ij];
      G_[ij] = 0;
    }
    if (axial) {
      for (std::size_t ij = 0; ij < cols; ++ij) {
        const Conduction f = Conduct(tab, gz_[ij], T[ij], Tup[ij]);
        S_[ij] += f.flow;
        G_[ij] += f.conductance;
      }
    }
    for (std::size_t i = 0; i < nw; ++i) {
      for (std::size_t j = 0; j < nh; ++j) {
        const std::size_t ij = i * nh + j;
        // Across the width: to node i+1, or out through the narrow face.
        const Conduction fx = i + 1 < nw ? Conduct(tab, gx_[ij] * dzk, T[ij], T[ij + nh])
                                         : Exchange(gx_[ij] * dzk, T[ij], taS, qS[j], aS[j]);
        S_[ij] += fx.flow;
        G_[ij] += fx.conductance;
        if (i + 1 < nw) {
          S_[ij + nh] -= fx.flow;
          G_[ij + nh] += fx.conductance;
        }
        // Through the thickness: to node j+1, or out through the lower face.
        const Conduction fy = j + 1 < nh ? Conduct(tab, gy_[ij] * dzk, T[ij], T[ij + 1])
                                         : Exchange(gy_[ij] * dzk, T[ij], taL, qL[i], aL[i]);
        S_[ij] += fy.flow;
        G_[ij] += fy.conductance;
        if (j + 1 < nh) {
          S_[ij + 1] -= fy.flow;
          G_[ij + 1] += fy.conductance;
        }
        if (j == 0) {
          const Conduction fu = Exchange(gu_[i] * dzk, T[ij], taU, qU[i], aU[i]);
          S_[ij] += fu.flow;
          G_[ij] += fu.conductance;
        }
      }
    }
    double most = 0;
    for (std::size_t ij = 0; ij < cols; ++ij) {
      const double c = Capacity(tab, T[ij]);
      const double D = a_[ij] + G_[ij] / c;
      double En = E[ij] + S_[ij] / D;
      // Never more than half the enthalpy in one sweep: a node with none
      // would read as Tminimal and stop following its balance.
      if (En < E[ij] / 2) En = E[ij] / 2;
      double Tn = tab.TemperatureFromEnthalpy(T[ij], En, in.Tminimal);
      if (Tn > in.tp) {
        Tn = in.tp;
        En = in.EPnula;
      }
      // The change in degrees, also where the temperature is held (at the
      // cap) or read off a flat part of the table.
      const double d = std::max(std::fabs(Tn - T[ij]), std::fabs(En - E[ij]) / c);
      most = d > most ? d : most;
      if (std::isnan(d)) most = std::numeric_limits<double>::infinity();
      T[ij] = Tn;
      E[ij] = En;
    }
    if (most < tolerance) return sweep;
    if (!std::isfinite(most)) return MaxSweeps;
  }
  return MaxSweeps;
}

}  // namespace sm
