// The explicit finite-volume time step of the strand's enthalpy field.
//
// The strand is a fixed mesh of nw x nh x nz nodes: i across the half width
// (0 on the symmetry plane, nw-1 at the narrow face), j through the thickness
// (0 at the upper, small-radius face, nh-1 at the lower, large-radius face)
// and k along the strand (0 at the meniscus). Every array is flat and
// zero-based with the length index fastest: node (i, j, k) at
// (i*nh + j)*nz + k.
//
// One step computes every face flux once from the temperatures of the previous
// step (conduction with the conductivity at the mean face temperature,
// transport along the strand at the casting speed, the surface exchange of the
// three cooled faces), moves each node's enthalpy by the net inflow and finds
// its temperature in the per-degree enthalpy table, starting the search at the
// node's previous temperature. The step allocates nothing. The strand can be
// cut into blocks along its length that several threads update at once; the
// faces between blocks are computed before the blocks are updated, so the
// result is the same whatever the number of threads. Rows of nodes along the
// strand go eight (AVX-512) or four (AVX2) at a time where the processor has
// the instructions, with the same arithmetic in the same order, so the field
// is also the same bit for bit on every path. MaxStableStep gives the
// longest step the scheme takes without oscillating.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "solver/Handoff.h"

namespace sm {

class WorkTeam;

// Rows of the per-degree property tables: whole degrees 0 .. 1601 °C.
inline constexpr int PropertyRows = 1602;
inline constexpr int PropertyTop = PropertyRows - 1;

// Radiation part of a surface's heat-transfer coefficient (W/m2K) at surface
// temperature T and ambient Ta (°C); 0 when the surface is not warmer.
double RadiationHTC(double T, double Ta);
// Natural convection part, 0.84 (T - Ta)^0.333; 0 when the surface is colder
// than the ambient. For differences of 64 K up to 2048 K the power comes
// from a table of cubic pieces between whole kelvins (relative error below
// 2e-10, 4e-14 from 512 K on); elsewhere from std::pow.
double NaturalConvectionHTC(double T, double Ta);
// Coefficient of a boundary face from its prescribed flux Q and profile
// coefficient A: with Q <= 0 radiation plus the larger of A and natural
// convection; with Q > 0 the coefficient that carries Q at this temperature
// difference, at least the radiation one.
double SurfaceHTC(double T, double Ta, double Q, double A);

// The per-degree enthalpy (J/m3) and conductivity (W/mK) tables with what the
// step derives from them.
class TPropertyTables {
 public:
  // `enthalpy` and `conductivity` hold PropertyRows values each.
  void Set(const double* enthalpy, const double* conductivity);

  // Linear interpolation between whole degrees.
  double EnthalpyAt(double t) const;
  double ConductivityAt(double T) const {
    long n = static_cast<long>(T);  // toward zero; NaN and negatives end at row 0
    n = n < 0 ? 0 : n;
    n = n > PropertyTop - 1 ? PropertyTop - 1 : n;
    const double f = T - static_cast<double>(n);
    return k_[static_cast<std::size_t>(n)] + f * kd_[static_cast<std::size_t>(n)];
  }
  // Temperature of enthalpy E, searching from the row nearest to Tguess.
  // E <= 0 gives Tminimal; an enthalpy above the table gives its top
  // temperature, PropertyTop. In a table that never falls, E lies in exactly
  // one interval e[j] < E <= e[j+1]; it is found by walking from the guess
  // (usually a step or none) and interpolated with the interval's stored
  // reciprocal. Other tables take the full search.
  double TemperatureFromEnthalpy(double Tguess, double E, double Tminimal) const {
    if (monotone_ && E > eLow_ && E <= eHigh_) {
      long n = static_cast<long>((Tguess + 6755399441055744.0) - 6755399441055744.0);  // halves to even
      n = n < 1 ? 1 : n;
      n = n > PropertyTop - 1 ? PropertyTop - 1 : n;
      const double* e = e_.data();
      long j = n - (e[n] >= E ? 1 : 0);
      while (!(e[j] < E)) --j;
      while (!(E <= e[j + 1])) ++j;
      return static_cast<double>(j) + (E - e[j]) * inv_[static_cast<std::size_t>(j)];
    }
    return SearchTemperature(Tguess, E, Tminimal);
  }
  // Whether the fast interval search applies to E (the table never falls and
  // E lies between its rows 1 and PropertyTop).
  bool Monotone() const { return monotone_; }
  double LowestInterval() const { return eLow_; }
  double HighestEnthalpy() const { return eHigh_; }
  // The full search of TemperatureFromEnthalpy.
  double SearchTemperature(double Tguess, double E, double Tminimal) const;

  // Largest conductivity and smallest positive capacity (J/m3K, enthalpy
  // difference of neighbouring degrees) of the rows from degree `from` to the
  // top of the tables; the whole tables by default.
  double MaxConductivity(int from = 0) const { return maxKFrom_[Row(from)]; }
  double MinCapacity(int from = 0) const { return minCFrom_[Row(from)]; }
  double Enthalpy(int t) const { return e_[static_cast<std::size_t>(t)]; }
  // Records for vectorised lookups, one load each:
  //  - conductivity of degree n: {k[n], k[n+1] - k[n]};
  //  - enthalpy around degree n (1 .. PropertyTop-1): {e[n-1], e[n], e[n+1], 0}
  //    and {1 / (e[n] - e[n-1]), 1 / (e[n+1] - e[n])} (0 where not rising).
  struct alignas(16) KRecord {
    double k, kd;
  };
  struct alignas(64) ERecord {
    double e[4];
    double inv[2];
    double pad[2];
  };
  const KRecord* KRecords() const { return kRec_.data(); }
  const ERecord* ERecords() const { return eRec_.data(); }
  double Conductivity(int t) const { return k_[static_cast<std::size_t>(t)]; }
  // The tables as columns of PropertyRows values: conductivity, its rise to
  // the next row, enthalpy, and the reciprocal of its rise (0 where none).
  struct Columns {
    const double *k, *kd, *e, *inv;
  };
  // Each column may be read ColumnMargin rows beyond either end (the values
  // there are 0).
  Columns Column() const {
    const double* c = columns_.data() + ColumnMargin;
    return {c, c + ColumnStride, c + 2 * ColumnStride, c + 3 * ColumnStride};
  }
  static constexpr int ColumnMargin = 8;

  // The enthalpy axis from LowestInterval() to HighestEnthalpy() cut into
  // `cells` equal cells; an enthalpy E falls in cell
  // g = Trunc((E - base) * scale), kept within 0 .. cells-1. For every E of
  // cell g, row[g] = j >= 1 names its interval (e[j] < E <= e[j+1]) when E
  // <= e[j+1], else the next one; -1 where that does not hold (rows without
  // rise) and the search must decide. `rows` holds {e[j], 1 / (e[j+1] -
  // e[j])} per row. No cells for a table that falls somewhere.
  struct EnthalpyIndex {
    const int* row = nullptr;
    int cells = 0;
    double base = 0, scale = 0;
    const double* rows = nullptr;  // [PropertyRows][2]
  };
  EnthalpyIndex Index() const {
    return {eIndex_.data(), static_cast<int>(eIndex_.size()), eLow_, eIndexScale_, eRows_.data()};
  }

 private:
  static std::size_t Row(int t) { return static_cast<std::size_t>(t < 0 ? 0 : t > PropertyTop ? PropertyTop : t); }
  void BuildIndex();

  std::array<double, PropertyRows> e_{};
  std::array<double, PropertyRows> ed_{};  // e_[n+1] - e_[n]
  std::array<double, PropertyRows> inv_{}; // 1 / ed_[n], 0 where ed_[n] is not above 0
  std::array<double, PropertyRows> k_{};
  std::array<double, PropertyRows> kd_{};  // k_[n+1] - k_[n]
  std::array<double, PropertyRows> maxKFrom_{};  // largest conductivity of rows n .. PropertyTop
  std::array<double, PropertyRows> minCFrom_{};  // smallest positive e[m+1] - e[m], m = n .. PropertyTop-1
  bool monotone_ = false;
  double eLow_ = 0, eHigh_ = 0;
  std::vector<KRecord> kRec_;
  std::vector<ERecord> eRec_;
  std::vector<int> eIndex_;
  double eIndexScale_ = 0;
  std::vector<double> eRows_;
  static constexpr std::size_t ColumnStride = PropertyRows + 2 * ColumnMargin;
  std::vector<double> columns_;  // k, kd, e, inv, each with its margins
};

// What one step takes besides the field.
struct TKernelInputs {
  double dt = 0.5;       // s
  double tp = 1550;      // cast temperature, °C: the inlet and the cap
  double EPnula = 0;     // enthalpy at tp, J/m3
  double vps = 0;        // casting speed, m/s
  double Tminimal = 600; // temperature of a node without enthalpy
};

class TStepKernel {
 public:
  TStepKernel();
  ~TStepKernel();
  TStepKernel(const TStepKernel&) = delete;
  TStepKernel& operator=(const TStepKernel&) = delete;

  // Sizes every array for nw x nh x nz nodes (each at least 2) over the half
  // width xek, thickness yek and length zek (m, each above 0) and computes the
  // geometry. Throws std::invalid_argument for other values.
  void Configure(int nw, int nh, int nz, double xek, double yek, double zek);
  bool Configured() const { return nz_ > 0; }

  // Number of threads that update the strand (1 .. nz/2; other values are
  // kept in that range). The strand is cut into blocks along its length,
  // several per thread, which the threads take in turn: a thread that gets
  // less of the processor does fewer blocks. Throws std::system_error when
  // the helper threads cannot be started.
  void SetThreads(int n);
  int Threads() const { return threads_; }
  // The number of threads worth sharing a step of `cells` nodes on a machine
  // with `hardware` processors of which `reserved` are kept for other work
  // (the auxiliary thread): at least 1, and none for fewer than
  // MinCellsPerThread nodes each.
  static int ThreadsFor(std::size_t cells, unsigned hardware, unsigned reserved = 1);
  // ThreadsFor this machine's processors, one kept.
  static int ThreadsForThisMachine(std::size_t cells);
  static constexpr std::size_t MinCellsPerThread = 100000;

  int nw() const { return nw_; }
  int nh() const { return nh_; }
  int nz() const { return nz_; }
  double dx() const { return dx_; }
  double dy() const { return dy_; }
  double dz() const { return dz_; }
  std::size_t Cells() const { return T_.size(); }
  std::size_t Index(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(nh_) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(nz_) +
           static_cast<std::size_t>(k);
  }

  double* T() { return T_.data(); }
  double* E() { return E_.data(); }
  const double* T() const { return T_.data(); }
  const double* E() const { return E_.data(); }

  TPropertyTables& Tables() { return tables_; }
  const TPropertyTables& Tables() const { return tables_; }
  TBoundaryProfiles& Profiles() { return profiles_; }
  const TBoundaryProfiles& Profiles() const { return profiles_; }
  // To be called after the profiles were changed: refreshes the largest
  // surface coefficient used by the stability bound.
  void ProfilesChanged();

  // One explicit step of in.dt seconds.
  void Step(const TKernelInputs& in);

  // The vector instructions a step uses. Every path gives the same field bit
  // for bit; the best the processor has is chosen at run time.
  enum class VectorPath { None, Avx2, Avx512 };
  static bool Supported(VectorPath p);
  static VectorPath Best();
  // Use at most path `p` (the best one the processor has by default).
  void SetVectorPath(VectorPath p) { vectorPath_ = p; }
  VectorPath ActivePath() const;
  void SetVectorised(bool on) { vectorPath_ = on ? VectorPath::Avx512 : VectorPath::None; }
  bool Vectorised() const { return ActivePath() != VectorPath::None; }
  // Nodes the last step moved with the instructions of vector path p (rows
  // too short for a vector, end slices and block ends go without one).
  std::size_t VectorNodes(VectorPath p) const;

  // The lowest temperature the strand is taken to reach (the library's
  // Tminimal). The stability bound covers every temperature from the lower
  // of it and the field's lowest, less BoundMargin, up to the top of the
  // tables. Default 600 °C.
  void SetLowestTemperature(double t) { lowest_ = t; }
  static constexpr double BoundMargin = 50;
  // Lowest temperature of the field after the last step (or FieldChanged);
  // +infinity before the first.
  double FieldMinimum() const { return fieldMin_; }
  // To be called after the field was written from outside.
  void FieldChanged();

  // Longest step that keeps the explicit scheme stable at casting speed vps
  // (m/s); see StepKernel.cpp for the bound and why it holds. It follows the
  // tables, the profiles (ProfilesChanged) and the field's lowest temperature.
  double MaxStableStep(double vps) const;
  // Number of equal sub-steps dt must be cut into (1 when dt is stable; at
  // most MaxSubSteps).
  int SubSteps(double dt, double vps) const;
  static constexpr int MaxSubSteps = 1000;

 private:
  struct Block {
    int k0 = 0, k1 = 0;           // slices k0 .. k1-1
    std::vector<double> fx;       // [nh][k1-k0]: minus the flux of the face towards i-1
    std::vector<double> fy;       // [k1-k0]: minus the flux of the face towards j-1
    std::vector<double> alpha[3]; // [k1-k0]: surface coefficients of the upper, lower, narrow face
    double tmin = 0;              // lowest new temperature
    std::array<std::size_t, 3> vectorNodes{};  // nodes moved per VectorPath in the last sweep
  };
  void PrePass(int b, const TKernelInputs& in);
  void Sweep(int b, const TKernelInputs& in);
  void Part(const TKernelInputs& in);
  template <bool Upper, bool Lower, bool Side>
  void Row(Block& blk, int b, int i, int j, const TKernelInputs& in);
  double FaceZ(std::size_t ij, std::size_t c, double adv) const;

  int nw_ = 0, nh_ = 0, nz_ = 0;
  double dx_ = 0, dy_ = 0, dz_ = 0;
  std::vector<double> T_, E_;
  // Geometry per (i, j): inside the strand and in the two half slices at its ends.
  std::vector<double> gxIn_, gxEnd_;    // towards i+1 (at i = nw-1 the narrow-face area)
  std::vector<double> gyIn_, gyEnd_;    // towards j+1 (at j = nh-1 the lower-face area)
  std::vector<double> guIn_, guEnd_;    // upper-face area of column i, [nw]
  std::vector<double> gzFace_;          // towards k+1
  std::vector<double> gzOpen_;          // inlet and outlet cross-section
  std::vector<double> volIn_, volEnd_;  // cell volumes
  TPropertyTables tables_;
  TBoundaryProfiles profiles_;
  double alfaBroadMax_ = 0, alfaSideMax_ = 0, taMin_ = 0, taMax_ = 0;
  std::array<double, PropertyRows> radMaxFrom_{};  // largest radiation coefficient from degree n up
  std::vector<Block> blocks_;
  std::vector<double> boundaryFz_;      // [blocks-1][nw*nh]: flux into the last slice of block b from b+1
  std::unique_ptr<WorkTeam> team_;
  int threads_ = 1;
  std::atomic<int> nextBlock_{0};
  VectorPath vectorPath_ = VectorPath::Avx512;
  double lowest_ = 600;
  double fieldMin_ = std::numeric_limits<double>::infinity();
};

}  // namespace sm
