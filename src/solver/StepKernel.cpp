#include "solver/StepKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/Worker.h"

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12's AVX-512 header starts some results from a deliberately
// undefined value, which -Wmaybe-uninitialized reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define SM_STEP_AVX2 1
#define SM_STEP_AVX512 1
// Functions with these attributes run only where the processor has them.
#define SM_AVX512 gnu::target("avx512f,avx512dq,avx512vl")
#endif

namespace sm {
namespace {
#ifdef SM_STEP_AVX2
// The four 32-bit indices of a vector (0 or above; unsigned, so that using
// them as indices needs no sign extension).
struct Rows4 {
  unsigned i[4];
};
[[gnu::target("avx2"), gnu::always_inline]] inline Rows4 Index4(__m128i index) {
  return {{static_cast<unsigned>(_mm_cvtsi128_si32(index)), static_cast<unsigned>(_mm_extract_epi32(index, 1)),
           static_cast<unsigned>(_mm_extract_epi32(index, 2)), static_cast<unsigned>(_mm_extract_epi32(index, 3))}};
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool CpuHasAvx512() {
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return has;
}
#endif

// (x)^0.333 as cubic pieces between whole numbers 64 .. 2048, each matching
// the power and its slope at both ends (Hermite); error below 2e-10
// relative at 64, falling with the fourth derivative to 4e-14 from 512 on.
struct PowerTable {
  static constexpr int From = 64, To = 2048;
  struct alignas(32) Piece {
    double c[4];
  };
  Piece piece[To];
  PowerTable() {
    constexpr double p = 0.333;
    for (int n = 0; n < To; ++n) {
      const double x0 = n < From ? From : n;
      const double f0 = std::pow(x0, p), f1 = std::pow(x0 + 1, p);
      const double d0 = p * f0 / x0, d1 = p * f1 / (x0 + 1);
      piece[n] = {{f0, d0, 3 * (f1 - f0) - 2 * d0 - d1, 2 * (f0 - f1) + d0 + d1}};
    }
  }
};
const PowerTable& Powers() {
  static const PowerTable table;
  return table;
}
}  // namespace
}  // namespace sm

namespace sm {

// ---- surface exchange -------------------------------------------------------

double RadiationHTC(double T, double Ta) {
  const double Ts = T + 273.15;
  const double Tk = Ta + 273.15;
  if (Ts <= Tk) return 0.0;
  const double eps = 0.78828571429 + 0.0003375 * T - 4.017857143e-7 * (T * T);
  const double a = Ts / 100.0;
  const double b = Tk / 100.0;
  const double a2 = a * a;
  const double b2 = b * b;
  return eps * 5.67 * (a2 * a2 - b2 * b2) / (Ts - Tk);
}

double NaturalConvectionHTC(double T, double Ta) {
  if (T < Ta) return 0.0;
  const double x = T - Ta;
  if (x >= PowerTable::From && x < PowerTable::To) {
    const int n = static_cast<int>(x);
    const double t = x - n;
    const double* c = Powers().piece[n].c;
    return 0.84 * (c[0] + t * (c[1] + t * (c[2] + t * c[3])));
  }
  return 0.84 * std::pow(x, 0.333);
}

double SurfaceHTC(double T, double Ta, double Q, double A) {
  const double rad = RadiationHTC(T, Ta);
  if (Q <= 0) {
    // Natural convection stays below 0.84 * 2000^0.333 < 10.6 for a surface
    // up to 2000 K above the ambient, so a larger A wins without it.
    if (A > 10.6 && T - Ta <= 2000.0) return rad + A;
    const double nc = NaturalConvectionHTC(T, Ta);
    return A > nc ? rad + A : rad + nc;
  }
  if (T == Ta) return rad;
  const double a = Q / std::fabs(Ta - T);
  return a > rad ? a : rad;
}

// ---- property tables --------------------------------------------------------

void TPropertyTables::Set(const double* enthalpy, const double* conductivity) {
  for (int n = 0; n < PropertyRows; ++n) {
    e_[static_cast<std::size_t>(n)] = enthalpy[n];
    k_[static_cast<std::size_t>(n)] = conductivity[n];
  }
  for (int n = 0; n < PropertyTop; ++n) {
    const auto u = static_cast<std::size_t>(n);
    ed_[u] = e_[u + 1] - e_[u];
    kd_[u] = k_[u + 1] - k_[u];
  }
  ed_[PropertyTop] = 0;
  kd_[PropertyTop] = 0;
  for (std::size_t n = 0; n < PropertyRows; ++n) inv_[n] = ed_[n] > 0 ? 1.0 / ed_[n] : 0.0;
  monotone_ = true;
  for (int n = 0; n < PropertyTop; ++n) monotone_ = monotone_ && e_[static_cast<std::size_t>(n) + 1] >= e_[static_cast<std::size_t>(n)];
  eLow_ = e_[1];
  eHigh_ = e_[PropertyTop];
  kRec_.resize(PropertyRows);
  eRec_.resize(PropertyRows);
  for (std::size_t n = 0; n < PropertyRows; ++n) {
    kRec_[n] = {k_[n], kd_[n]};
    ERecord r{};
    if (n >= 1 && n + 1 < PropertyRows) {
      r.e[0] = e_[n - 1], r.e[1] = e_[n], r.e[2] = e_[n + 1];
      r.inv[0] = inv_[n - 1], r.inv[1] = inv_[n];
    }
    eRec_[n] = r;
  }
  maxKFrom_[PropertyTop] = k_[PropertyTop];
  minCFrom_[PropertyTop] = 0;
  for (int n = PropertyTop - 1; n >= 0; --n) {
    const auto u = static_cast<std::size_t>(n);
    maxKFrom_[u] = std::max(k_[u], maxKFrom_[u + 1]);
    const double c = ed_[u], above = minCFrom_[u + 1];
    minCFrom_[u] = c > 0 && (above == 0 || c < above) ? c : above;
  }
  minCFrom_[0] = minCFrom_[1];  // row 0 holds no steel: no capacity from it to row 1
  BuildIndex();
  columns_.assign(4 * ColumnStride, 0.0);
  for (std::size_t n = 0; n < PropertyRows; ++n) {
    double* c = columns_.data() + ColumnMargin + n;
    c[0] = k_[n], c[ColumnStride] = kd_[n], c[2 * ColumnStride] = e_[n], c[3 * ColumnStride] = inv_[n];
  }
}

void TPropertyTables::BuildIndex() {
  eRows_.assign(2 * PropertyRows, 0.0);
  for (std::size_t n = 0; n < PropertyRows; ++n) eRows_[2 * n] = e_[n], eRows_[2 * n + 1] = inv_[n];
  eIndex_.clear();
  eIndexScale_ = 0;
  const double range = eHigh_ - eLow_;
  const double gap = minCFrom_[1];  // smallest rise between neighbouring rows
  if (!monotone_ || !(range > 0) || !(gap > 0) || !std::isfinite(range)) return;
  // Cells of half the smallest rise hold at most one boundary unless rows
  // without rise meet there; at most 2^16 cells (256 KiB).
  std::size_t cells = 1024;
  while (cells < (std::size_t{1} << 16) && static_cast<double>(cells) * gap < 2 * range) cells *= 2;
  const double h = range / static_cast<double>(cells);
  eIndexScale_ = static_cast<double>(cells) / range;
  // J(x): the largest row j with e[j] < x. For eLow_ < E <= eHigh_ the
  // interval of E is J(E), at least jMin = the last row at eLow_ and at most
  // jMax = J(eHigh_). A cell reaches a quarter of its width into its
  // neighbours, more than the rounding of its number can move an enthalpy.
  const double* e = e_.data();
  int jMin = 1;
  while (jMin + 1 < PropertyTop && e[jMin + 1] <= eLow_) ++jMin;
  int jMax = PropertyTop - 1;
  while (jMax > jMin && !(e[jMax] < eHigh_)) --jMax;
  eIndex_.assign(cells, -1);
  int jLo = 0, jHi = 0;
  for (std::size_t g = 0; g < cells; ++g) {
    const double lo = eLow_ + static_cast<double>(g) * h - h / 4;
    const double hi = eLow_ + static_cast<double>(g + 1) * h + h / 4;
    while (jLo + 1 < PropertyRows && e[jLo + 1] < lo) ++jLo;
    while (jHi + 1 < PropertyRows && e[jHi + 1] < hi) ++jHi;
    const int a = std::clamp(jLo, jMin, jMax), b = std::clamp(jHi, jMin, jMax);
    if (b <= a + 1) eIndex_[g] = a;  // the interval a, or a + 1 above e[a + 1]
  }
}

double TPropertyTables::EnthalpyAt(double t) const {
  long n = static_cast<long>(t);
  if (n < 0) n = 0;
  if (n > PropertyTop - 1) n = PropertyTop - 1;
  const double f = t - static_cast<double>(n);
  return e_[static_cast<std::size_t>(n)] + f * ed_[static_cast<std::size_t>(n)];
}

double TPropertyTables::SearchTemperature(double Tguess, double E, double Tminimal) const {
  if (!(E > 0)) return Tminimal;
  long n = std::lrint(Tguess);  // to nearest, halves to even
  if (!(n >= 0)) n = 0;
  if (n > PropertyTop) n = PropertyTop;
  const double* e = e_.data();
  const double* d = ed_.data();
  if (e[n] >= E) {
    for (long m = n; m >= 1; --m) {
      if (e[m] < E) {
        const double diff = d[m];  // e[m+1] - e[m]
        return diff == 0 ? static_cast<double>(m) : static_cast<double>(m) + (E - e[m]) / diff;
      }
    }
    return static_cast<double>(n);
  }
  for (long m = n + 1; m <= PropertyTop; ++m) {
    if (E <= e[m]) {
      const double diff = d[m - 1];  // e[m] - e[m-1]
      return diff == 0 ? static_cast<double>(m) : static_cast<double>(m) + (E - e[m]) / diff;
    }
  }
  // Hotter than the table: its top temperature (the cast-temperature cap of
  // the step then takes the node back to the cast temperature).
  return static_cast<double>(PropertyTop);
}

// ---- kernel -----------------------------------------------------------------

TStepKernel::TStepKernel() = default;
TStepKernel::~TStepKernel() = default;

void TStepKernel::Configure(int nw, int nh, int nz, double xek, double yek, double zek) {
  if (nw < 2 || nh < 2 || nz < 2) throw std::invalid_argument("mesh needs at least 2 nodes in every direction");
  if (!(xek > 0) || !(yek > 0) || !(zek > 0) || !std::isfinite(xek) || !std::isfinite(yek) || !std::isfinite(zek))
    throw std::invalid_argument("strand dimensions must be positive");
  const std::size_t cells = static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * static_cast<std::size_t>(nz);
  // Not configured until everything below is in place.
  const int threads = threads_;
  nw_ = nh_ = nz_ = 0;
  blocks_.clear();
  team_.reset();
  dx_ = xek / (nw - 1);
  dy_ = yek / (nh - 1);
  dz_ = zek / nz;
  const double dzIn = dz_;
  const double dzEnd = dz_ / 2;
  T_.assign(cells, 0.0);
  E_.assign(cells, 0.0);
  const std::size_t cols = static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh);
  for (auto* v : {&gxIn_, &gxEnd_, &gyIn_, &gyEnd_, &gzFace_, &gzOpen_, &volIn_, &volEnd_}) v->assign(cols, 0.0);
  guIn_.assign(static_cast<std::size_t>(nw), 0.0);
  guEnd_.assign(static_cast<std::size_t>(nw), 0.0);
  for (int i = 0; i < nw; ++i) {
    const double dxi = (i == 0 || i == nw - 1) ? dx_ / 2 : dx_;
    guIn_[static_cast<std::size_t>(i)] = dxi * dzIn;
    guEnd_[static_cast<std::size_t>(i)] = dxi * dzEnd;
    for (int j = 0; j < nh; ++j) {
      const double dyj = (j == 0 || j == nh - 1) ? dy_ / 2 : dy_;
      const std::size_t ij = static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(j);
      gxIn_[ij] = i < nw - 1 ? dyj * dzIn / dx_ : dyj * dzIn;
      gxEnd_[ij] = i < nw - 1 ? dyj * dzEnd / dx_ : dyj * dzEnd;
      gyIn_[ij] = j < nh - 1 ? dxi * dzIn / dy_ : dxi * dzIn;
      gyEnd_[ij] = j < nh - 1 ? dxi * dzEnd / dy_ : dxi * dzEnd;
      gzFace_[ij] = dxi * dyj / dzIn;
      gzOpen_[ij] = dxi * dyj / 1.0;
      volIn_[ij] = dxi * dyj * dzIn;
      volEnd_[ij] = dxi * dyj * dzEnd;
    }
  }
  // A cell without volume takes the first cell's.
  for (std::size_t ij = 0; ij < cols; ++ij) {
    if (volIn_[ij] == 0) volIn_[ij] = volEnd_[0];
    if (volEnd_[ij] == 0) volEnd_[ij] = volEnd_[0];
  }
  profiles_.Resize(nw, nh, nz);
  ProfilesChanged();
  fieldMin_ = std::numeric_limits<double>::infinity();
  nw_ = nw, nh_ = nh, nz_ = nz;
  try {
    SetThreads(threads);
  } catch (...) {
    try {
      SetThreads(1);  // no helper threads: always possible
    } catch (...) {
      nw_ = nh_ = nz_ = 0;
      throw;
    }
  }
}

void TStepKernel::SetThreads(int n) {
  const int most = std::max(1, nz_ / 2);
  n = std::clamp(n, 1, most);
  std::unique_ptr<WorkTeam> team;
  if (n > 1) team = std::make_unique<WorkTeam>(n);
  // Two blocks per thread, each at least 8 slices long: a thread held up
  // elsewhere leaves its second block to the others. (Each block costs its
  // two end slices in scalar code and a face computed beforehand.)
  const int count = n == 1 ? 1 : std::clamp(nz_ / 8, n, 2 * n);
  std::vector<Block> blocks(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    Block& blk = blocks[static_cast<std::size_t>(b)];
    blk.k0 = static_cast<int>(static_cast<long long>(nz_) * b / count);
    blk.k1 = static_cast<int>(static_cast<long long>(nz_) * (b + 1) / count);
    const auto len = static_cast<std::size_t>(blk.k1 - blk.k0);
    blk.fx.assign(static_cast<std::size_t>(nh_) * len, 0.0);
    blk.fy.assign(len, 0.0);
    for (auto& a : blk.alpha) a.assign(len, 0.0);
  }
  std::vector<double> boundary(static_cast<std::size_t>(count - 1) * static_cast<std::size_t>(nw_) *
                                   static_cast<std::size_t>(nh_),
                               0.0);
  blocks_ = std::move(blocks);
  boundaryFz_ = std::move(boundary);
  team_ = std::move(team);
  threads_ = n;
}

int TStepKernel::ThreadsFor(std::size_t cells, unsigned hardware, unsigned reserved) {
  const long free = static_cast<long>(hardware) - static_cast<long>(reserved);
  const long byMesh = static_cast<long>(cells / MinCellsPerThread);
  return static_cast<int>(std::max(1L, std::min(free, byMesh)));
}

int TStepKernel::ThreadsForThisMachine(std::size_t cells) {
  return ThreadsFor(cells, std::thread::hardware_concurrency(), 1);
}

void TStepKernel::ProfilesChanged() {
  const TBoundaryProfiles& p = profiles_;
  auto largest = [](const std::vector<double>& alfa, const std::vector<double>& q) {
    double m = 0;
    for (std::size_t n = 0; n < alfa.size(); ++n)
      if (!(q[n] > 0) && alfa[n] > m) m = alfa[n];
    return m;
  };
  alfaBroadMax_ = std::max(largest(p.AlfaUpper, p.QUpper), largest(p.AlfaLower, p.QLower));
  alfaSideMax_ = largest(p.AlfaSide, p.QSide);
  taMin_ = std::numeric_limits<double>::max();
  taMax_ = std::numeric_limits<double>::lowest();
  for (const auto* v : {&p.TaUpper, &p.TaLower, &p.TaSide})
    for (double t : *v) taMin_ = std::min(taMin_, t), taMax_ = std::max(taMax_, t);
  if (taMin_ > taMax_) taMin_ = taMax_ = 0;
  // Radiation: eps(T) 5.67 (a^2 + b^2)(a + b) / 100 with a, b the surface and
  // ambient temperatures in hundreds of kelvin, the ambient at most the
  // surface's; the largest from each degree up, with a little for the
  // rounding between whole degrees.
  double most = 0;
  for (int t = PropertyTop; t >= 0; --t) {
    const double T = t;
    const double eps = 0.78828571429 + 0.0003375 * T - 4.017857143e-7 * (T * T);
    const double a = (T + 273.15) / 100;
    const double b = (std::min(T, taMax_) + 273.15) / 100;
    most = std::max(most, eps * 5.67 * (a * a + b * b) * (a + b) / 100);
    radMaxFrom_[static_cast<std::size_t>(t)] = 1.01 * most;
  }
}

void TStepKernel::FieldChanged() {
  double m = std::numeric_limits<double>::infinity();
  for (double t : T_) m = std::min(m, t);
  fieldMin_ = m;
}

// The stability bound.
//
// A step moves the enthalpy E of a node of volume V by
//   dE = dt/V * ( sum over its faces of G (T' - T)  +  u A (E_up - E) )
// where T' is the temperature across a face (a neighbour, or the ambient of
// a cooled face), G the face's conductance for this step (conductivity at the
// mean face temperature times area over distance, or area times the surface
// coefficient), all taken from the temperatures before the step, and the
// last term the steel carried in from upstream at speed u through the
// cross-section A. With dE = c dT (c >= cmin, the smallest rise of the
// enthalpy table per kelvin over the temperatures the node passes), the new
// value is a weighted mean of the old values around it, with non-negative
// weights, when its own old value keeps a weight of at least 0:
//   dt * ( u/dz + sum G / (V cmin) ) <= 1.
// Then no node becomes hotter or colder than its surroundings were (no
// overshoot, no oscillation), and every disturbance decays. For the nodes
// of this mesh, sum G / V is at most
//   conduction  2 kmax (1/dx^2 + 1/dy^2 + 1/dz^2)  (two faces each way,
//               also in the half cells at the faces and ends),
//   surface     2 a_broad / dy + 2 a_side / dx  (a half cell under each
//               cooled face, a corner under two),
// with kmax the largest conductivity over the same temperatures and a the
// largest surface coefficient: the profiles' own plus the most radiation
// and natural convection can add. A prescribed heat flux (Q > 0) takes heat
// out at a fixed rate whatever the node's temperature while the surface is
// warmer than its ambient, so it adds nothing here beyond radiation.
//
// The two half slices at the ends of the strand carry 2u/dz: the inlet
// slice's temperature is held at the cast temperature and its enthalpy only
// passes on what flows in; the outlet slice only lets heat out. With the
// bound above their own weight stays above -1, so a disturbance there
// decays as well (it may change sign once per step), and the heat content of
// the whole field, weighted by volume, never grows.
//
// The temperatures a node passes lie between the lowest the strand is taken
// to reach (the lower of Tminimal and the field's lowest after the last
// step, less a margin of BoundMargin for what one step can take off) and
// the top of the tables (the field is capped at the cast temperature). The
// bound is taken afresh before every step, so new tables (a change of
// steel), new profiles and a field that cools below Tminimal are followed.
double TStepKernel::MaxStableStep(double vps) const {
  if (!Configured()) return std::numeric_limits<double>::infinity();
  const double floor = std::min(lowest_, fieldMin_) - BoundMargin;
  const int from = std::isfinite(floor) ? static_cast<int>(std::clamp(std::floor(floor), 0.0, double{PropertyTop})) : 0;
  const double c = tables_.MinCapacity(from);
  double rate = std::fabs(vps) / dz_;
  if (c > 0) {
    const double lambda = tables_.MaxConductivity(from);
    rate += 2 * lambda / c * (1 / (dx_ * dx_) + 1 / (dy_ * dy_) + 1 / (dz_ * dz_));
    // Radiation at most radMaxFrom_ (ProfilesChanged); natural convection
    // 0.84 dT^0.333.
    const double radMax = radMaxFrom_[static_cast<std::size_t>(from)];
    const double ncMax = 0.84 * std::pow(std::max(1.0, PropertyTop - taMin_), 0.333);
    rate += 2 / c * ((alfaBroadMax_ + radMax + ncMax) / dy_ + (alfaSideMax_ + radMax + ncMax) / dx_);
  }
  return rate > 0 ? 1 / rate : std::numeric_limits<double>::infinity();
}

int TStepKernel::SubSteps(double dt, double vps) const {
  const double limit = MaxStableStep(vps);
  if (!(dt > limit)) return 1;
  const double n = std::ceil(dt / limit);
  return n >= MaxSubSteps ? MaxSubSteps : static_cast<int>(n);
}

bool TStepKernel::Supported(VectorPath p) {
#ifdef SM_STEP_AVX2
  switch (p) {
    case VectorPath::None:
      return true;
    case VectorPath::Avx2:
      return CpuHasAvx2();
    case VectorPath::Avx512:
      return CpuHasAvx512();
  }
  return false;
#else
  return p == VectorPath::None;
#endif
}

TStepKernel::VectorPath TStepKernel::Best() {
  if (Supported(VectorPath::Avx512)) return VectorPath::Avx512;
  if (Supported(VectorPath::Avx2)) return VectorPath::Avx2;
  return VectorPath::None;
}

TStepKernel::VectorPath TStepKernel::ActivePath() const {
  if (vectorPath_ == VectorPath::Avx512 && Supported(VectorPath::Avx512)) return VectorPath::Avx512;
  if (vectorPath_ != VectorPath::None && Supported(VectorPath::Avx2)) return VectorPath::Avx2;
  return VectorPath::None;
}

std::size_t TStepKernel::VectorNodes(VectorPath p) const {
  if (p == VectorPath::None) return 0;
  std::size_t n = 0;
  for (const Block& blk : blocks_) n += blk.vectorNodes[static_cast<std::size_t>(p)];
  return n;
}

void TStepKernel::Step(const TKernelInputs& in) {
  if (!Configured() || blocks_.empty()) return;
  const std::size_t cols = static_cast<std::size_t>(nw_) * static_cast<std::size_t>(nh_);
  for (std::size_t ij = 0; ij < cols; ++ij) T_[ij * static_cast<std::size_t>(nz_)] = in.tp;
  if (blocks_.size() == 1) {
    Sweep(0, in);
  } else {
    // The faces between blocks first (little work), then the blocks, taken
    // in turn by whichever thread is free.
    for (int b = 1; b < static_cast<int>(blocks_.size()); ++b) PrePass(b, in);
    nextBlock_.store(0, std::memory_order_relaxed);
    auto part = [this, &in](int) { Part(in); };
    team_->Run(part);
  }
  double m = blocks_[0].tmin;
  for (const Block& blk : blocks_) m = std::min(m, blk.tmin);
  fieldMin_ = m;
}

void TStepKernel::Part(const TKernelInputs& in) {
  const int count = static_cast<int>(blocks_.size());
  for (int b = nextBlock_.fetch_add(1, std::memory_order_relaxed); b < count;
       b = nextBlock_.fetch_add(1, std::memory_order_relaxed))
    Sweep(b, in);
}

double TStepKernel::FaceZ(std::size_t ij, std::size_t c, double adv) const {
  const double T0 = T_[c];
  const double T1 = T_[c + 1];
  return gzFace_[ij] * tables_.ConductivityAt((T0 + T1) / 2) * (T1 - T0) - adv * E_[c];
}

void TStepKernel::PrePass(int b, const TKernelInputs& in) {
  if (b == 0) return;
  const int k = blocks_[static_cast<std::size_t>(b)].k0 - 1;
  const std::size_t cols = static_cast<std::size_t>(nw_) * static_cast<std::size_t>(nh_);
  double* out = boundaryFz_.data() + static_cast<std::size_t>(b - 1) * cols;
  const double V = in.vps * dz_;
  for (std::size_t ij = 0; ij < cols; ++ij) {
    const std::size_t c = ij * static_cast<std::size_t>(nz_) + static_cast<std::size_t>(k);
    out[ij] = FaceZ(ij, c, gzFace_[ij] * V);
  }
}

void TStepKernel::Sweep(int b, const TKernelInputs& in) {
  Block& blk = blocks_[static_cast<std::size_t>(b)];
  blk.tmin = std::numeric_limits<double>::infinity();
  blk.vectorNodes = {};
  for (int i = 0; i < nw_; ++i) {
    const bool side = i == nw_ - 1;
    for (int j = 0; j < nh_; ++j) {
      const bool upper = j == 0;
      const bool lower = j == nh_ - 1;
      if (side) {
        if (upper) Row<true, false, true>(blk, b, i, j, in);
        else if (lower) Row<false, true, true>(blk, b, i, j, in);
        else Row<false, false, true>(blk, b, i, j, in);
      } else {
        if (upper) Row<true, false, false>(blk, b, i, j, in);
        else if (lower) Row<false, true, false>(blk, b, i, j, in);
        else Row<false, false, false>(blk, b, i, j, in);
      }
    }
  }
}

namespace {

// Everything one row (i, j) of the strand needs, gathered once per row.
struct RowData {
  double* T;            // the row, k = 0 .. nz-1
  double* E;
  const double* Tnj;    // row j+1
  const double* Tni;    // row i+1
  double* fy;           // block buffer, minus the flux towards j-1, [k - k0]
  double* fx;           // block buffer, minus the flux towards i-1, [k - k0]
  int k0;
  double g[2][3];       // [end slice][x, y, upper face] conductance factors
  double dtv[2];        // [end slice] dt / volume
  double gz, adv, outflow;
  const double* aUp;
  const double* qUp;
  const double* aLo;
  const double* qLo;
  const double* aSi;
  const double* qSi;
  const double* taUp;
  const double* taLo;
  const double* taSi;
  double tp, EPnula, Tmin;
  bool first;           // i == 0: nothing flows in from i-1
  double* tmin;         // lowest new temperature so far
};

enum ZFace { ZInner, ZBlockEnd, ZOutlet };

// One node: its faces, its new enthalpy and temperature. Returns the flux
// through its face towards k+1 (fzEnd when that face is given).
template <bool Upper, bool Lower, bool Side, bool End, ZFace Z>
[[gnu::always_inline]] inline double Cell(const TPropertyTables& tab, const RowData& r, int k, double fzPrev,
                                          double fzEnd) {
  const int kk = k - r.k0;
  const double T0 = r.T[k];
  const double E0 = r.E[k];
  const double* g = r.g[End ? 1 : 0];

  double fz;
  if constexpr (Z == ZOutlet) {
    fz = r.outflow * E0;
  } else if constexpr (Z == ZBlockEnd) {
    fz = fzEnd;
  } else {
    const double T1 = r.T[k + 1];
    fz = r.gz * tab.ConductivityAt((T0 + T1) / 2) * (T1 - T0) - r.adv * E0;
  }

  double fyPrev;
  if constexpr (Upper) {
    const double Ta = r.taUp[k];
    const double a = SurfaceHTC(T0, Ta, r.qUp[k], r.aUp[k]);
    fyPrev = -(-g[2] * a * (Ta - T0));
  } else {
    fyPrev = r.fy[kk];
  }
  double fy;
  if constexpr (Lower) {
    const double Ta = r.taLo[k];
    const double a = SurfaceHTC(T0, Ta, r.qLo[k], r.aLo[k]);
    fy = g[1] * a * (Ta - T0);
  } else {
    const double T1 = r.Tnj[k];
    fy = g[1] * tab.ConductivityAt((T0 + T1) / 2) * (T1 - T0);
    r.fy[kk] = -fy;
  }

  const double fxIn = r.first ? -0.0 : r.fx[kk];
  double fx;
  if constexpr (Side) {
    const double Ta = r.taSi[k];
    const double a = SurfaceHTC(T0, Ta, r.qSi[k], r.aSi[k]);
    fx = g[0] * a * (Ta - T0);
  } else {
    const double T1 = r.Tni[k];
    fx = g[0] * tab.ConductivityAt((T0 + T1) / 2) * (T1 - T0);
    r.fx[kk] = -fx;
  }

  const double S = fy + fyPrev + fx + fxIn + fz + fzPrev;
  double En = E0 + S * r.dtv[End ? 1 : 0];
  double Tn = tab.TemperatureFromEnthalpy(T0, En, r.Tmin);
  if (Tn > r.tp) {
    Tn = r.tp;
    En = r.EPnula;
  }
  if (End && k == 0) Tn = r.tp;
  r.T[k] = Tn;
  r.E[k] = En;
  if (Tn < *r.tmin) *r.tmin = Tn;
  return fz;
}

// A node at either end of a block, whose kind is known only at run time.
template <bool Upper, bool Lower, bool Side>
double EdgeCell(const TPropertyTables& tab, const RowData& r, int k, int k1, int nz, double fzPrev, double fzEnd) {
  const bool end = k == 0 || k == nz - 1;
  if (k == nz - 1) return Cell<Upper, Lower, Side, true, ZOutlet>(tab, r, k, fzPrev, fzEnd);
  if (k == k1 - 1) {
    return end ? Cell<Upper, Lower, Side, true, ZBlockEnd>(tab, r, k, fzPrev, fzEnd)
               : Cell<Upper, Lower, Side, false, ZBlockEnd>(tab, r, k, fzPrev, fzEnd);
  }
  return end ? Cell<Upper, Lower, Side, true, ZInner>(tab, r, k, fzPrev, fzEnd)
             : Cell<Upper, Lower, Side, false, ZInner>(tab, r, k, fzPrev, fzEnd);
}

// The scalar search for the lanes of a vector that `found` (bit l for lane
// l) leaves open: t[l] from e[l], starting at guess[l].
inline void SearchLanes(const TPropertyTables& tab, int lanes, unsigned found, double* t, const double* e,
                        const double* guess, double Tmin) {
  for (int l = 0; l < lanes; ++l)
    if (!(found & (1u << l))) t[l] = tab.TemperatureFromEnthalpy(guess[l], e[l], Tmin);
}
// The lowest of v[0 .. lanes-1] and tmin into tmin (a NaN does not count).
inline void LowerTo(double& tmin, const double* v, int lanes) {
  for (int l = 0; l < lanes; ++l)
    if (v[l] < tmin) tmin = v[l];
}

#ifdef SM_STEP_AVX2
// Conductivity at four face temperatures, as TPropertyTables::ConductivityAt.
// Plain loads of one record per lane: on the processors at hand they are much
// faster than the gather instruction.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Conductivity4(const TPropertyTables::KRecord* kr,
                                                                           __m256d x) {
  __m128i n = _mm256_cvttpd_epi32(x);
  n = _mm_min_epi32(_mm_max_epi32(n, _mm_setzero_si128()), _mm_set1_epi32(PropertyTop - 1));
  const __m256d f = _mm256_sub_pd(x, _mm256_cvtepi32_pd(n));
  const Rows4 r = Index4(n);
  const __m128d p0 = _mm_load_pd(&kr[r.i[0]].k), p1 = _mm_load_pd(&kr[r.i[1]].k);
  const __m128d p2 = _mm_load_pd(&kr[r.i[2]].k), p3 = _mm_load_pd(&kr[r.i[3]].k);
  const __m256d k = _mm256_set_m128d(_mm_unpacklo_pd(p2, p3), _mm_unpacklo_pd(p0, p1));
  const __m256d kd = _mm256_set_m128d(_mm_unpackhi_pd(p2, p3), _mm_unpackhi_pd(p0, p1));
  return _mm256_add_pd(k, _mm256_mul_pd(f, kd));
}

// The interval e[j] < E <= e[j+1] next to the guess T (j = n-1 or n, n the
// degree nearest to T, kept within 1 .. PropertyTop-1) and the temperature
// interpolated in it; `ok` marks the lanes where E lies in it (and in the
// table's range, `inRange`). Elsewhere the result is the extrapolation from
// the interval tried.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Interval4(const TPropertyTables::ERecord* er, __m256d T,
                                                                       __m256d E, __m256d inRange, __m256d& ok) {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  const __m256d nr = _mm256_sub_pd(_mm256_add_pd(T, magic), magic);  // to nearest, halves to even
  __m128i n = _mm256_cvttpd_epi32(nr);
  n = _mm_min_epi32(_mm_max_epi32(n, _mm_set1_epi32(1)), _mm_set1_epi32(PropertyTop - 1));
  const __m256d nd = _mm256_cvtepi32_pd(n);
  const Rows4 rn = Index4(n);
  // Per lane {e[n-1], e[n], e[n+1], 0} and {inv[n-1], inv[n]}, transposed.
  const __m256d a0 = _mm256_load_pd(er[rn.i[0]].e), a1 = _mm256_load_pd(er[rn.i[1]].e);
  const __m256d a2 = _mm256_load_pd(er[rn.i[2]].e), a3 = _mm256_load_pd(er[rn.i[3]].e);
  const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
  const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
  const __m256d em1 = _mm256_permute2f128_pd(t0, t2, 0x20);
  const __m256d ep1 = _mm256_permute2f128_pd(t0, t2, 0x31);
  const __m256d e0 = _mm256_permute2f128_pd(t1, t3, 0x20);
  const __m128d b0 = _mm_load_pd(er[rn.i[0]].inv), b1 = _mm_load_pd(er[rn.i[1]].inv);
  const __m128d b2 = _mm_load_pd(er[rn.i[2]].inv), b3 = _mm_load_pd(er[rn.i[3]].inv);
  const __m256d im1 = _mm256_set_m128d(_mm_unpacklo_pd(b2, b3), _mm_unpacklo_pd(b0, b1));
  const __m256d i0 = _mm256_set_m128d(_mm_unpackhi_pd(b2, b3), _mm_unpackhi_pd(b0, b1));
  // j = n - 1 when e[n] >= E, else n.
  const __m256d below = _mm256_cmp_pd(e0, E, _CMP_GE_OQ);
  const __m256d jd = _mm256_sub_pd(nd, _mm256_and_pd(below, _mm256_set1_pd(1.0)));
  const __m256d ej = _mm256_blendv_pd(e0, em1, below);
  const __m256d ej1 = _mm256_blendv_pd(ep1, e0, below);
  const __m256d ij = _mm256_blendv_pd(i0, im1, below);
  ok = _mm256_and_pd(inRange, _mm256_and_pd(_mm256_cmp_pd(ej, E, _CMP_LT_OQ), _mm256_cmp_pd(E, ej1, _CMP_LE_OQ)));
  return _mm256_add_pd(jd, _mm256_mul_pd(_mm256_sub_pd(E, ej), ij));
}

// Nodes kBegin .. kEnd-1 of a row (no end slice, no given face along the
// strand), four at a time with the same operations in the same order as Cell,
// so the result is the same bit for bit. The surface coefficients of the
// row's faces of the strand come in `alpha` ([face][k - k0], computed from
// the temperatures before the step). `fzPrev` carries the flux into the first
// node and returns the one into the node after the last done. Returns the
// first node not done.
template <bool Upper, bool Lower, bool Side>
[[gnu::target("avx2")]] int RowAvx2(const TPropertyTables& tab, const RowData& r, int kBegin, int kEnd, double& fzCarry,
                                     const double* const* alpha) {
  // Locals, so that the stores into the field cannot be taken to change them.
  double* __restrict const T = r.T;
  double* __restrict const Ev = r.E;
  const double* __restrict const Tnj = r.Tnj;
  const double* __restrict const Tni = r.Tni;
  double* __restrict const fyRow = r.fy;
  double* __restrict const fxRow = r.fx;
  const double* __restrict const taUp = r.taUp;
  const double* __restrict const taLo = r.taLo;
  const double* __restrict const taSi = r.taSi;
  const double* __restrict const aUp = alpha[0];
  const double* __restrict const aLo = alpha[1];
  const double* __restrict const aSi = alpha[2];
  const int k0 = r.k0;
  const bool first = r.first;
  const double Tmin = r.Tmin;
  double fzPrev = fzCarry;
  const TPropertyTables::KRecord* kr = tab.KRecords();
  const TPropertyTables::ERecord* er = tab.ERecords();
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d gz = _mm256_set1_pd(r.gz), adv = _mm256_set1_pd(r.adv);
  const __m256d gy = _mm256_set1_pd(r.g[0][1]), gx = _mm256_set1_pd(r.g[0][0]);
  const __m256d ngu = _mm256_set1_pd(-r.g[0][2]);
  const __m256d dtv = _mm256_set1_pd(r.dtv[0]);
  const __m256d tp = _mm256_set1_pd(r.tp), EPnula = _mm256_set1_pd(r.EPnula);
  const __m256d eLow = _mm256_set1_pd(tab.LowestInterval()), eHigh = _mm256_set1_pd(tab.HighestEnthalpy());
  const __m256d noInflow = _mm256_set1_pd(-0.0);
  __m256d lowest = _mm256_set1_pd(*r.tmin);

  int k = kBegin;
  for (; k + 4 <= kEnd; k += 4) {
    const int kk = k - k0;
    const __m256d T0 = _mm256_loadu_pd(T + k);
    const __m256d E0 = _mm256_loadu_pd(Ev + k);
    // Along the strand.
    const __m256d Tz = _mm256_loadu_pd(T + k + 1);
    const __m256d lz = Conductivity4(kr, _mm256_mul_pd(_mm256_add_pd(T0, Tz), half));
    const __m256d fz = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(gz, lz), _mm256_sub_pd(Tz, T0)), _mm256_mul_pd(adv, E0));
    // Flux into each node from k-1: the previous node's fz, negated.
    const __m256d shifted = _mm256_permute4x64_pd(fz, 0x90);  // fz0 fz0 fz1 fz2
    const __m256d fzIn = _mm256_xor_pd(_mm256_blend_pd(shifted, _mm256_set1_pd(-fzPrev), 1), sign);
    fzPrev = -_mm256_cvtsd_f64(_mm256_permute4x64_pd(fz, 0xFF));
    // Through the thickness: from j-1 (or the upper face) and towards j+1 (or
    // the lower face).
    __m256d fyPrev;
    if constexpr (Upper) {
      const __m256d Ta = _mm256_loadu_pd(taUp + k);
      const __m256d a = _mm256_loadu_pd(aUp + kk);
      fyPrev = _mm256_xor_pd(_mm256_mul_pd(_mm256_mul_pd(ngu, a), _mm256_sub_pd(Ta, T0)), sign);
    } else {
      fyPrev = _mm256_loadu_pd(fyRow + kk);
    }
    __m256d fy;
    if constexpr (Lower) {
      const __m256d Ta = _mm256_loadu_pd(taLo + k);
      const __m256d a = _mm256_loadu_pd(aLo + kk);
      fy = _mm256_mul_pd(_mm256_mul_pd(gy, a), _mm256_sub_pd(Ta, T0));
    } else {
      const __m256d Tj = _mm256_loadu_pd(Tnj + k);
      const __m256d ly = Conductivity4(kr, _mm256_mul_pd(_mm256_add_pd(T0, Tj), half));
      fy = _mm256_mul_pd(_mm256_mul_pd(gy, ly), _mm256_sub_pd(Tj, T0));
      _mm256_storeu_pd(fyRow + kk, _mm256_xor_pd(fy, sign));
    }
    // Across the width: from i-1 and towards i+1 (or the narrow face).
    const __m256d fxIn = first ? noInflow : _mm256_loadu_pd(fxRow + kk);
    __m256d fx;
    if constexpr (Side) {
      const __m256d Ta = _mm256_loadu_pd(taSi + k);
      const __m256d a = _mm256_loadu_pd(aSi + kk);
      fx = _mm256_mul_pd(_mm256_mul_pd(gx, a), _mm256_sub_pd(Ta, T0));
    } else {
      const __m256d Ti = _mm256_loadu_pd(Tni + k);
      const __m256d lx = Conductivity4(kr, _mm256_mul_pd(_mm256_add_pd(T0, Ti), half));
      fx = _mm256_mul_pd(_mm256_mul_pd(gx, lx), _mm256_sub_pd(Ti, T0));
      _mm256_storeu_pd(fxRow + kk, _mm256_xor_pd(fx, sign));
    }

    __m256d S = _mm256_add_pd(fy, fyPrev);
    S = _mm256_add_pd(S, fx);
    S = _mm256_add_pd(S, fxIn);
    S = _mm256_add_pd(S, fz);
    S = _mm256_add_pd(S, fzIn);
    __m256d En = _mm256_add_pd(E0, _mm256_mul_pd(S, dtv));

    // Temperature: the interval of En found next to the guess T0 as in
    // TPropertyTables::TemperatureFromEnthalpy, else next to the first
    // extrapolation; lanes found neither way take the scalar search.
    const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(En, eLow, _CMP_GT_OQ), _mm256_cmp_pd(En, eHigh, _CMP_LE_OQ));
    __m256d ok;
    __m256d Tn = Interval4(er, T0, En, inRange, ok);
    if (_mm256_movemask_pd(ok) != 0xF) {
      __m256d ok2;
      const __m256d T2 = Interval4(er, Tn, En, inRange, ok2);
      Tn = _mm256_blendv_pd(Tn, T2, _mm256_andnot_pd(ok, ok2));
      ok = _mm256_or_pd(ok, ok2);
      const int m = _mm256_movemask_pd(ok);
      if (m != 0xF) {
        alignas(32) double t[4], e[4], g[4];
        _mm256_store_pd(t, Tn);
        _mm256_store_pd(e, En);
        _mm256_store_pd(g, T0);
        SearchLanes(tab, 4, static_cast<unsigned>(m), t, e, g, Tmin);
        Tn = _mm256_load_pd(t);
      }
    }
    const __m256d hot = _mm256_cmp_pd(Tn, tp, _CMP_GT_OQ);
    Tn = _mm256_blendv_pd(Tn, tp, hot);
    En = _mm256_blendv_pd(En, EPnula, hot);
    _mm256_storeu_pd(T + k, Tn);
    _mm256_storeu_pd(Ev + k, En);
    lowest = _mm256_min_pd(Tn, lowest);  // a NaN does not count, as in Cell
  }
  alignas(32) double low[4];
  _mm256_store_pd(low, lowest);
  LowerTo(*r.tmin, low, 4);
  fzCarry = fzPrev;
  return k;
}

#endif

#ifdef SM_STEP_AVX512
// ---- the AVX-512 path: eight nodes at a time --------------------------------

[[SM_AVX512, gnu::always_inline]] inline __m512d Neg8(__m512d x) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(INT64_MIN)));
}

// Positions of eight table rows n (32-bit) in a window of 16 rows that
// starts `before` (at most the columns' margin) rows ahead of lane 0's row:
// false when a lane's row lies outside positions lowest .. highest.
// Neighbouring nodes along the strand are at nearly the same temperature, so
// their rows mostly fit one window, which two loads and a permutation read
// faster than a gather.
[[SM_AVX512, gnu::always_inline]] inline bool Window16(__m256i n, int before, int lowest, int highest, int& base,
                                                        __m512i& pos) {
  base = _mm256_cvtsi256_si32(n) - before;
  const __m256i rel = _mm256_sub_epi32(n, _mm256_set1_epi32(base));
  pos = _mm512_cvtepu32_epi64(rel);
  return _mm256_cmp_epu32_mask(_mm256_sub_epi32(rel, _mm256_set1_epi32(lowest)), _mm256_set1_epi32(highest - lowest),
                               _MM_CMPINT_LE) == 0xFF;
}
[[SM_AVX512, gnu::always_inline]] inline __m512d Pick16(const double* column, int base, __m512i pos) {
  return _mm512_permutex2var_pd(_mm512_loadu_pd(column + base), pos, _mm512_loadu_pd(column + base + 8));
}

// Conductivity at eight face temperatures, as TPropertyTables::ConductivityAt.
[[SM_AVX512, gnu::always_inline]] inline __m512d Conductivity8(const TPropertyTables::Columns& col, const double* kr,
                                                                __m512d x) {
  __m256i n = _mm512_cvttpd_epi32(x);
  n = _mm256_min_epi32(_mm256_max_epi32(n, _mm256_setzero_si256()), _mm256_set1_epi32(PropertyTop - 1));
  const __m512d f = _mm512_sub_pd(x, _mm512_cvtepi32_pd(n));
  int base;
  __m512i pos;
  __m512d k, kd;
  if (Window16(n, 7, 0, 15, base, pos)) {
    k = Pick16(col.k, base, pos);
    kd = Pick16(col.kd, base, pos);
  } else {
    const __m256i n2 = _mm256_add_epi32(n, n);  // {k, kd} records
    k = _mm512_i32gather_pd(n2, kr, 8);
    kd = _mm512_i32gather_pd(n2, kr + 1, 8);
  }
  return _mm512_add_pd(k, _mm512_mul_pd(f, kd));
}

// The interval e[j] < E <= e[j+1] next to the guess T (j = n-1 or n, n the
// degree nearest to T, kept within 1 .. PropertyTop-1) and the temperature
// interpolated in it, as Interval4; `ok` marks the lanes where E lies in it.
// The loads depend only on the guess, so they start before E is known.
[[SM_AVX512, gnu::always_inline]] inline __m512d Interval8(const TPropertyTables::Columns& col, const double* rows,
                                                            __m512d T, __m512d E, __mmask8 inRange, __mmask8& ok) {
  const __m512d magic = _mm512_set1_pd(6755399441055744.0);
  const __m512d nr = _mm512_sub_pd(_mm512_add_pd(T, magic), magic);  // to nearest, halves to even
  __m256i n = _mm512_cvttpd_epi32(nr);
  n = _mm256_min_epi32(_mm256_max_epi32(n, _mm256_set1_epi32(1)), _mm256_set1_epi32(PropertyTop - 1));
  int base;
  __m512i pos;
  if (Window16(n, 7, 1, 14, base, pos)) {
    // j = n - 1 when e[n] >= E, else n: the rows at j and j + 1.
    const __m512i one = _mm512_set1_epi64(1);
    const __m512d eLo = _mm512_loadu_pd(col.e + base), eHi = _mm512_loadu_pd(col.e + base + 8);
    const __m512d iLo = _mm512_loadu_pd(col.inv + base), iHi = _mm512_loadu_pd(col.inv + base + 8);
    const __mmask8 below = _mm512_cmp_pd_mask(_mm512_permutex2var_pd(eLo, pos, eHi), E, _CMP_GE_OQ);
    const __m512i at = _mm512_mask_sub_epi64(pos, below, pos, one);
    const __m512d nd = _mm512_cvtepi32_pd(n);
    const __m512d jd = _mm512_mask_sub_pd(nd, below, nd, _mm512_set1_pd(1.0));
    const __m512d ej = _mm512_permutex2var_pd(eLo, at, eHi);
    const __m512d ej1 = _mm512_permutex2var_pd(eLo, _mm512_add_epi64(at, one), eHi);
    const __m512d ij = _mm512_permutex2var_pd(iLo, at, iHi);
    ok = inRange & _mm512_cmp_pd_mask(ej, E, _CMP_LT_OQ) & _mm512_cmp_pd_mask(E, ej1, _CMP_LE_OQ);
    return _mm512_add_pd(jd, _mm512_mul_pd(_mm512_sub_pd(E, ej), ij));
  }
  // Lanes further apart: the rows n-1 .. n+1 by gathers.
  const __m256i n2 = _mm256_add_epi32(n, n);  // {e, inv} records
  const __m512d em1 = _mm512_i32gather_pd(n2, rows - 2, 8), im1 = _mm512_i32gather_pd(n2, rows - 1, 8);
  const __m512d e0 = _mm512_i32gather_pd(n2, rows, 8), i0 = _mm512_i32gather_pd(n2, rows + 1, 8);
  const __m512d ep1 = _mm512_i32gather_pd(n2, rows + 2, 8);
  const __mmask8 below = _mm512_cmp_pd_mask(e0, E, _CMP_GE_OQ);
  const __m512d jd = _mm512_mask_sub_pd(_mm512_cvtepi32_pd(n), below, _mm512_cvtepi32_pd(n), _mm512_set1_pd(1.0));
  const __m512d ej = _mm512_mask_blend_pd(below, e0, em1);
  const __m512d ej1 = _mm512_mask_blend_pd(below, ep1, e0);
  const __m512d ij = _mm512_mask_blend_pd(below, i0, im1);
  ok = inRange & _mm512_cmp_pd_mask(ej, E, _CMP_LT_OQ) & _mm512_cmp_pd_mask(E, ej1, _CMP_LE_OQ);
  return _mm512_add_pd(jd, _mm512_mul_pd(_mm512_sub_pd(E, ej), ij));
}

// The interval of E from the table's index of the enthalpy axis, for the
// lanes `want`; `ok` marks those it decides.
[[SM_AVX512, gnu::always_inline]] inline __m512d Indexed8(const TPropertyTables::EnthalpyIndex& ix, __m512d eLow,
                                                           __m512d E, __mmask8 want, __mmask8& ok) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i g = _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_sub_pd(E, eLow), _mm512_set1_pd(ix.scale)));
  g = _mm256_min_epi32(_mm256_max_epi32(g, zero), _mm256_set1_epi32(ix.cells - 1));
  __m256i j = _mm256_mmask_i32gather_epi32(_mm256_set1_epi32(-1), want, g, ix.row, 4);
  ok = want & _mm256_cmpge_epi32_mask(j, zero);
  j = _mm256_max_epi32(j, zero);
  const __m512d eNext = _mm512_i32gather_pd(_mm256_add_epi32(_mm256_add_epi32(j, j), _mm256_set1_epi32(2)), ix.rows, 8);
  j = _mm256_mask_add_epi32(j, _mm512_cmp_pd_mask(E, eNext, _CMP_GT_OQ), j, _mm256_set1_epi32(1));
  const __m256i j2 = _mm256_add_epi32(j, j);
  const __m512d ej = _mm512_i32gather_pd(j2, ix.rows, 8);
  const __m512d ij = _mm512_i32gather_pd(j2, ix.rows + 1, 8);
  return _mm512_add_pd(_mm512_cvtepi32_pd(j), _mm512_mul_pd(_mm512_sub_pd(E, ej), ij));
}

// Surface coefficients of eight nodes, as SurfaceHTC, lane for lane.
[[SM_AVX512, gnu::always_inline]] inline __m512d SurfaceHTC8(__m512d T, __m512d Ta, __m512d Q, __m512d A,
                                                              const PowerTable& pw) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d kelvin = _mm512_set1_pd(273.15), hundred = _mm512_set1_pd(100.0);
  const __m512d Ts = _mm512_add_pd(T, kelvin), Tk = _mm512_add_pd(Ta, kelvin);
  const __m512d eps = _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(0.78828571429), _mm512_mul_pd(_mm512_set1_pd(0.0003375), T)),
                                    _mm512_mul_pd(_mm512_set1_pd(4.017857143e-7), _mm512_mul_pd(T, T)));
  const __m512d a = _mm512_div_pd(Ts, hundred), b = _mm512_div_pd(Tk, hundred);
  const __m512d a2 = _mm512_mul_pd(a, a), b2 = _mm512_mul_pd(b, b);
  __m512d rad = _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(eps, _mm512_set1_pd(5.67)),
                                            _mm512_sub_pd(_mm512_mul_pd(a2, a2), _mm512_mul_pd(b2, b2))),
                              _mm512_sub_pd(Ts, Tk));
  rad = _mm512_maskz_mov_pd(static_cast<__mmask8>(~_mm512_cmp_pd_mask(Ts, Tk, _CMP_LE_OQ)), rad);

  const __mmask8 noFlux = _mm512_cmp_pd_mask(Q, zero, _CMP_LE_OQ);
  const __m512d dT = _mm512_sub_pd(T, Ta);
  // Natural convection where the profile's coefficient may not be larger.
  const __mmask8 large =
      _mm512_cmp_pd_mask(A, _mm512_set1_pd(10.6), _CMP_GT_OQ) & _mm512_cmp_pd_mask(dT, _mm512_set1_pd(2000.0), _CMP_LE_OQ);
  const __mmask8 warm = static_cast<__mmask8>(~_mm512_cmp_pd_mask(T, Ta, _CMP_LT_OQ));
  const __mmask8 need = noFlux & static_cast<__mmask8>(~large) & warm;
  __m512d nc = zero;
  __mmask8 slow = 0;
  if (need) {
    const __mmask8 inTable = _mm512_cmp_pd_mask(dT, _mm512_set1_pd(PowerTable::From), _CMP_GE_OQ) &
                             _mm512_cmp_pd_mask(dT, _mm512_set1_pd(PowerTable::To), _CMP_LT_OQ);
    const __mmask8 fast = need & inTable;
    slow = need & static_cast<__mmask8>(~inTable);
    if (fast) {
      __m256i n = _mm512_cvttpd_epi32(dT);
      n = _mm256_min_epi32(_mm256_max_epi32(n, _mm256_setzero_si256()), _mm256_set1_epi32(PowerTable::To - 1));
      const __m512d t = _mm512_sub_pd(dT, _mm512_cvtepi32_pd(n));
      const __m256i n4 = _mm256_slli_epi32(n, 2);
      const double* c = pw.piece[0].c;
      const __m512d c0 = _mm512_i32gather_pd(n4, c, 8), c1 = _mm512_i32gather_pd(n4, c + 1, 8);
      const __m512d c2 = _mm512_i32gather_pd(n4, c + 2, 8), c3 = _mm512_i32gather_pd(n4, c + 3, 8);
      const __m512d p =
          _mm512_add_pd(c0, _mm512_mul_pd(t, _mm512_add_pd(c1, _mm512_mul_pd(t, _mm512_add_pd(c2, _mm512_mul_pd(t, c3))))));
      nc = _mm512_maskz_mul_pd(fast, _mm512_set1_pd(0.84), p);
    }
  }
  const __m512d withoutFlux =
      _mm512_mask_blend_pd(_mm512_cmp_pd_mask(A, nc, _CMP_GT_OQ), _mm512_add_pd(rad, nc), _mm512_add_pd(rad, A));
  const __m512d byFlux = _mm512_div_pd(Q, _mm512_abs_pd(_mm512_sub_pd(Ta, T)));
  __m512d withFlux = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(byFlux, rad, _CMP_GT_OQ), rad, byFlux);
  withFlux = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(T, Ta, _CMP_EQ_OQ), withFlux, rad);
  __m512d alpha = _mm512_mask_blend_pd(noFlux, withFlux, withoutFlux);
  if (slow) {
    alignas(64) double v[8], t[8], ta[8], q[8], aa[8];
    _mm512_store_pd(v, alpha);
    _mm512_store_pd(t, T), _mm512_store_pd(ta, Ta), _mm512_store_pd(q, Q), _mm512_store_pd(aa, A);
    for (int l = 0; l < 8; ++l)
      if (slow & (1u << l)) v[l] = SurfaceHTC(t[l], ta[l], q[l], aa[l]);
    alpha = _mm512_load_pd(v);
  }
  return alpha;
}

// Flux g k((T0 + Tn)/2) (Tn - T0) through the faces towards the neighbours
// at Tn, as Cell computes it.
[[SM_AVX512, gnu::always_inline]] inline __m512d InnerFace8(const TPropertyTables::Columns& col, const double* kr,
                                                             __m512d g, __m512d T0, __m512d Tn) {
  const __m512d k = Conductivity8(col, kr, _mm512_mul_pd(_mm512_add_pd(T0, Tn), _mm512_set1_pd(0.5)));
  return _mm512_mul_pd(_mm512_mul_pd(g, k), _mm512_sub_pd(Tn, T0));
}

// Flux g a (Ta - T0) through cooled faces with the profiles' ambient,
// prescribed flux and coefficient at ta, q, a.
[[SM_AVX512, gnu::always_inline]] inline __m512d CooledFace8(__m512d g, __m512d T0, const double* ta, const double* q,
                                                              const double* a, const PowerTable& pw) {
  const __m512d Ta = _mm512_loadu_pd(ta);
  const __m512d alpha = SurfaceHTC8(T0, Ta, _mm512_loadu_pd(q), _mm512_loadu_pd(a), pw);
  return _mm512_mul_pd(_mm512_mul_pd(g, alpha), _mm512_sub_pd(Ta, T0));
}

// Nodes kBegin .. kEnd-1 of a row (no end slice, no given face along the
// strand), eight at a time with the same operations in the same order as
// Cell, so the result is the same bit for bit. The temperature of the new
// enthalpy is looked for next to the present one, as the scalar search
// starts; lanes that moved further take the table's index of the enthalpy
// axis, the rest the search itself. `fzCarry` carries the flux into the
// first node and returns the one into the node after the last done. Returns
// the first node not done.
template <bool Upper, bool Lower, bool Side>
[[SM_AVX512]] int RowAvx512(const TPropertyTables& tab, const RowData& r, int kBegin, int kEnd, double& fzCarry) {
  double* __restrict const T = r.T;
  double* __restrict const Ev = r.E;
  const double* __restrict const Tnj = r.Tnj;
  const double* __restrict const Tni = r.Tni;
  double* __restrict const fyRow = r.fy;
  double* __restrict const fxRow = r.fx;
  const int k0 = r.k0;
  const bool first = r.first;
  const double Tmin = r.Tmin;
  const double* kr = &tab.KRecords()->k;
  const TPropertyTables::Columns col = tab.Column();
  const TPropertyTables::EnthalpyIndex ix = tab.Index();
  const PowerTable& pw = Powers();
  const __m512d gz = _mm512_set1_pd(r.gz), adv = _mm512_set1_pd(r.adv);
  const __m512d gy = _mm512_set1_pd(r.g[0][1]), gx = _mm512_set1_pd(r.g[0][0]);
  const __m512d ngu = _mm512_set1_pd(-r.g[0][2]);
  const __m512d dtv = _mm512_set1_pd(r.dtv[0]);
  const __m512d tp = _mm512_set1_pd(r.tp), EPnula = _mm512_set1_pd(r.EPnula);
  const __m512d eLow = _mm512_set1_pd(tab.LowestInterval()), eHigh = _mm512_set1_pd(tab.HighestEnthalpy());
  const __m512d noInflow = _mm512_set1_pd(-0.0);
  __m512d lowest = _mm512_set1_pd(*r.tmin);
  // Lane 7: the face flux towards k of the node before; its negation flows in.
  __m512d fzBefore = _mm512_set1_pd(-fzCarry);

  int k = kBegin;
  for (; k + 8 <= kEnd; k += 8) {
    const int kk = k - k0;
    const __m512d T0 = _mm512_loadu_pd(T + k);
    const __m512d E0 = _mm512_loadu_pd(Ev + k);
    // Along the strand.
    const __m512d Tz = _mm512_loadu_pd(T + k + 1);
    const __m512d fz = _mm512_sub_pd(InnerFace8(col, kr, gz, T0, Tz), _mm512_mul_pd(adv, E0));
    // The flux into each node from k-1 is the negated fz of the node before
    // (S + -x is S - x, bit for bit).
    const __m512d fzBack =
        _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(fz), _mm512_castpd_si512(fzBefore), 7));
    fzBefore = fz;
    // Through the thickness.
    __m512d fyUpper;  // the upper face's cooling, subtracted; or the flux from j-1, added
    if constexpr (Upper) fyUpper = CooledFace8(ngu, T0, r.taUp + k, r.qUp + k, r.aUp + k, pw);
    else fyUpper = _mm512_loadu_pd(fyRow + kk);
    __m512d fy;
    if constexpr (Lower) {
      fy = CooledFace8(gy, T0, r.taLo + k, r.qLo + k, r.aLo + k, pw);
    } else {
      fy = InnerFace8(col, kr, gy, T0, _mm512_loadu_pd(Tnj + k));
      _mm512_storeu_pd(fyRow + kk, Neg8(fy));
    }
    // Across the width.
    const __m512d fxIn = first ? noInflow : _mm512_loadu_pd(fxRow + kk);
    __m512d fx;
    if constexpr (Side) {
      fx = CooledFace8(gx, T0, r.taSi + k, r.qSi + k, r.aSi + k, pw);
    } else {
      fx = InnerFace8(col, kr, gx, T0, _mm512_loadu_pd(Tni + k));
      _mm512_storeu_pd(fxRow + kk, Neg8(fx));
    }

    __m512d S = Upper ? _mm512_sub_pd(fy, fyUpper) : _mm512_add_pd(fy, fyUpper);
    S = _mm512_add_pd(S, fx);
    S = _mm512_add_pd(S, fxIn);
    S = _mm512_add_pd(S, fz);
    S = _mm512_sub_pd(S, fzBack);
    __m512d En = _mm512_add_pd(E0, _mm512_mul_pd(S, dtv));

    // Temperature: the interval of En next to the guess T0, as in
    // TPropertyTables::TemperatureFromEnthalpy; lanes that moved further
    // take the table's index of the enthalpy axis, the rest the search.
    const __mmask8 inRange =
        _mm512_cmp_pd_mask(En, eLow, _CMP_GT_OQ) & _mm512_cmp_pd_mask(En, eHigh, _CMP_LE_OQ);
    __mmask8 ok;
    __m512d Tn = Interval8(col, ix.rows, T0, En, inRange, ok);
    if (ok != 0xFF) {
      __mmask8 found;
      Tn = _mm512_mask_mov_pd(Tn, static_cast<__mmask8>(~ok), Indexed8(ix, eLow, En, inRange & ~ok, found));
      ok |= found;
      if (ok != 0xFF) {
        alignas(64) double t[8], e[8], guess[8];
        _mm512_store_pd(t, Tn);
        _mm512_store_pd(e, En);
        _mm512_store_pd(guess, T0);
        SearchLanes(tab, 8, ok, t, e, guess, Tmin);
        Tn = _mm512_load_pd(t);
      }
    }
    const __mmask8 hot = _mm512_cmp_pd_mask(Tn, tp, _CMP_GT_OQ);
    Tn = _mm512_mask_blend_pd(hot, Tn, tp);
    En = _mm512_mask_blend_pd(hot, En, EPnula);
    _mm512_storeu_pd(T + k, Tn);
    _mm512_storeu_pd(Ev + k, En);
    lowest = _mm512_min_pd(Tn, lowest);  // a NaN does not count, as in Cell
  }
  alignas(64) double low[8], last[8];
  _mm512_store_pd(low, lowest);
  LowerTo(*r.tmin, low, 8);
  _mm512_store_pd(last, fzBefore);
  fzCarry = -last[7];
  return k;
}
#endif

}  // namespace

template <bool Upper, bool Lower, bool Side>
void TStepKernel::Row(Block& blk, int b, int i, int j, const TKernelInputs& in) {
  const int nz = nz_;
  const int k0 = blk.k0;
  const int k1 = blk.k1;
  const int len = k1 - k0;
  const std::size_t cols = static_cast<std::size_t>(nw_) * static_cast<std::size_t>(nh_);
  const std::size_t ij = static_cast<std::size_t>(i) * static_cast<std::size_t>(nh_) + static_cast<std::size_t>(j);
  const std::size_t base = ij * static_cast<std::size_t>(nz);
  const std::size_t nzs = static_cast<std::size_t>(nz);
  const TBoundaryProfiles& p = profiles_;

  RowData r;
  r.T = T_.data() + base;
  r.E = E_.data() + base;
  r.Tnj = Lower ? nullptr : r.T + nz;
  r.Tni = Side ? nullptr : r.T + static_cast<std::size_t>(nh_) * nzs;
  r.fy = blk.fy.data();
  r.fx = blk.fx.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(len);
  r.k0 = k0;
  r.g[0][0] = gxIn_[ij], r.g[1][0] = gxEnd_[ij];
  r.g[0][1] = gyIn_[ij], r.g[1][1] = gyEnd_[ij];
  r.g[0][2] = guIn_[static_cast<std::size_t>(i)], r.g[1][2] = guEnd_[static_cast<std::size_t>(i)];
  r.dtv[0] = in.dt / volIn_[ij];
  r.dtv[1] = in.dt / volEnd_[ij];
  r.gz = gzFace_[ij];
  r.adv = gzFace_[ij] * (in.vps * dz_);
  r.outflow = -gzOpen_[ij] * in.vps;
  r.aUp = Upper ? p.AlfaUpper.data() + static_cast<std::size_t>(i) * nzs : nullptr;
  r.qUp = Upper ? p.QUpper.data() + static_cast<std::size_t>(i) * nzs : nullptr;
  r.aLo = Lower ? p.AlfaLower.data() + static_cast<std::size_t>(i) * nzs : nullptr;
  r.qLo = Lower ? p.QLower.data() + static_cast<std::size_t>(i) * nzs : nullptr;
  r.aSi = Side ? p.AlfaSide.data() + static_cast<std::size_t>(j) * nzs : nullptr;
  r.qSi = Side ? p.QSide.data() + static_cast<std::size_t>(j) * nzs : nullptr;
  r.taUp = p.TaUpper.data();
  r.taLo = p.TaLower.data();
  r.taSi = p.TaSide.data();
  r.tp = in.tp;
  r.EPnula = in.EPnula;
  r.Tmin = in.Tminimal;
  r.first = i == 0;
  r.tmin = &blk.tmin;

  // Flux into the first node of the block through its upstream face, and the
  // given flux through the face after its last node.
  double fzPrev = k0 == 0 ? -(r.outflow * in.EPnula) : -boundaryFz_[static_cast<std::size_t>(b - 1) * cols + ij];
  const double fzEnd = k1 < nz ? boundaryFz_[static_cast<std::size_t>(b) * cols + ij] : 0.0;
  const TPropertyTables& tab = tables_;

  fzPrev = -EdgeCell<Upper, Lower, Side>(tab, r, k0, k1, nz, fzPrev, fzEnd);
  // Nodes k0+1 .. k1-2 are neither end slices of the strand nor next to a
  // given face.
  int k = k0 + 1;
#ifdef SM_STEP_AVX2
  const VectorPath path = tab.Monotone() ? ActivePath() : VectorPath::None;
  const int kScalar = k;
#ifdef SM_STEP_AVX512
  if (path == VectorPath::Avx512 && k1 - 1 - k >= 8) k = RowAvx512<Upper, Lower, Side>(tab, r, k, k1 - 1, fzPrev);
#endif
  if (path == VectorPath::Avx2 && k1 - 1 - k >= 4) {
    // The surface coefficients first, from the temperatures before the step.
    double* alpha[3] = {blk.alpha[0].data(), blk.alpha[1].data(), blk.alpha[2].data()};
    for (int q = k; q < k1 - 1; ++q) {
      const int qq = q - k0;
      if constexpr (Upper) alpha[0][qq] = SurfaceHTC(r.T[q], r.taUp[q], r.qUp[q], r.aUp[q]);
      if constexpr (Lower) alpha[1][qq] = SurfaceHTC(r.T[q], r.taLo[q], r.qLo[q], r.aLo[q]);
      if constexpr (Side) alpha[2][qq] = SurfaceHTC(r.T[q], r.taSi[q], r.qSi[q], r.aSi[q]);
    }
    k = RowAvx2<Upper, Lower, Side>(tab, r, k, k1 - 1, fzPrev, alpha);
  }
  blk.vectorNodes[static_cast<std::size_t>(path)] += static_cast<std::size_t>(k - kScalar);
#endif
  for (; k < k1 - 1; ++k) fzPrev = -Cell<Upper, Lower, Side, false, ZInner>(tab, r, k, fzPrev, fzEnd);
  if (k1 - 1 > k0) EdgeCell<Upper, Lower, Side>(tab, r, k1 - 1, k1, nz, fzPrev, fzEnd);
}

}  // namespace sm
