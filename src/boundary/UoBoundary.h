// Thermal boundary conditions of the strand, gathered per length node for the
// three cooled faces: the heat-transfer coefficient and the imposed heat flux
// at every surface node, and the temperature of the cooling medium the
// coefficient refers to. Three sources are combined: the mould for the nodes
// inside it, the spray-nozzle rows of the secondary cooling below it, and the
// support rollers, whose contact heat is imposed as a flux.
//
// Faces: 0 = SR (small-radius face, j = 0), 1 = LR (large-radius face,
// j = nh-1), 2 = Side (narrow face, i = nw-1). Node numbering as in the
// temperature field: k along the strand from the meniscus, i across the half
// width, j through the thickness. Profiles are indexed [k][cross node].
//
// The object takes no lock of its own: whoever holds the model mutex runs
// Execute on the model's object, the auxiliary pass on its private copy of the
// model, and the calculation thread receives the profiles through
// FillProfiles into a hand-off slot, never by reading these arrays.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"

namespace sm {

struct TBoundaryProfiles;
class TNozzle;
class TRowNozzle;
class TSecondaryCooling;
class TTemperatureFile;

// One face of a profile: Rows() length nodes by Cols() cross nodes, flat and
// contiguous, element [k][node] at k * Cols() + node. No range check.
class THTCFace {
 public:
  // Zero-filled rows x cols (negative sizes count as 0).
  void Resize(int rows, int cols);
  void Fill(double value);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Inside(int k, int node) const { return k >= 0 && k < rows_ && node >= 0 && node < cols_; }

  double& operator()(int k, int node) { return v_[Index(k, node)]; }
  double operator()(int k, int node) const { return v_[Index(k, node)]; }
  double* Row(int k) { return v_.data() + Index(k, 0); }
  const double* Row(int k) const { return v_.data() + Index(k, 0); }
  const std::vector<double>& Values() const { return v_; }

 private:
  std::size_t Index(int k, int node) const {
    return static_cast<std::size_t>(k) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(node);
  }
  int rows_ = 0;
  int cols_ = 0;
  std::vector<double> v_;
};

// Coefficient or flux profiles of the three faces: [0] SR and [1] LR over
// [nz+1][nw+1], [2] Side over [nz+1][nh+1].
using tHTCProfile = std::array<THTCFace, 3>;

// The boundary files could not be written. The profiles are complete when it
// is thrown; only the files are missing.
class TBoundaryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBoundaryCondition : public TPersistent {
 public:
  static constexpr int ClassId = 800200;
  static constexpr int FaceSR = 0;
  static constexpr int FaceLR = 1;
  static constexpr int FaceSide = 2;

  // CreateBC: allocates nothing.
  explicit TBoundaryCondition(TInitData* owner = nullptr);

  tHTCProfile Alfa;  // heat-transfer coefficient, W/(m²·K)
  tHTCProfile Qtok;  // imposed heat flux, W/m² (0 or less: the coefficient applies)
  // Temperature of the cooling medium per length node [nz+1] of SR, LR and Side, °C.
  T1Ddouble HorniTok, DolniTok, BocniTok;
  T1Ddouble VHTC;  // not used

  // Mesh the arrays were allocated for.
  int nw() const { return nw_; }
  int nh() const { return nh_; }
  int nz() const { return nz_; }

  // Medium temperatures of a face (0 SR, 1 LR, 2 Side).
  T1Ddouble& Tok(int face);
  const T1Ddouble& Tok(int face) const;

  // Allocates the arrays for the current slab mesh and prepares every nozzle
  // type for it (cross step dh for a nozzle spraying the narrow face, dw
  // otherwise; length step dz). Throws std::runtime_error without a slab.
  void LoadOOstrik();

  // Rebuilds every profile from the mould, the spray rows and the rollers,
  // then writes the boundary files. Runs LoadOOstrik first when the arrays do
  // not match the slab mesh. A mould failure is logged (E871) and the
  // assembly goes on; a row with an invalid nozzle type (E872) or an invalid
  // cooling loop (E874) is skipped. Throws TBoundaryFileError when the files
  // cannot be written (the profiles are complete by then) and
  // std::runtime_error without a slab.
  void Execute();

  // Writes High, HighQ, Low, LowQ, Side and SideQ + strand + ".DAT" into the
  // log directory. Throws TBoundaryFileError naming the files that could not
  // be written; the others are written all the same. Every file is formatted
  // into one buffer kept by the object, so that a dump allocates nothing once
  // the buffer has grown to the size of a file.
  void WriteBondaryCondition();

  // Whether Execute ends by writing the files (the default). The auxiliary
  // pass turns it off and writes them itself, at most once per output
  // interval of wall-clock time.
  bool WriteFilesOnExecute = true;

  // Alternative pass over the small-radius rows only: the nozzle type from
  // the row's Experiment number, the nozzle's water temperature and casting
  // speed set from the process, the loop correction without the factor 1.05
  // and each coefficient added in full. Adds to the profiles as they are.
  void MalyTeplo();

  // Copies the profiles into the calculation's layout (length index
  // fastest), resizing `out` when its shape differs.
  void FillProfiles(TBoundaryProfiles& out) const;

  // Path of a boundary file ("High", "HighQ", ...) for the current strand.
  std::filesystem::path BoundaryFilePath(const std::string& word) const;

 private:
  // How a spray pass lays its rows.
  struct TSprayRules {
    bool typeFromExperiment = false;  // nozzle type from Experiment, not IDNozzle
    bool setWaterAndSpeed = false;    // TemperatureWaterO and CastingSpeedO from the process
    double correctionFactor = 1.0;    // multiplies the loop correction
    double keep = 0.8;                // share of the coefficient already there
  };
  // Process and mesh values read once per pass.
  struct TPassContext {
    double dw = 0, dh = 0, dz = 0;
    double width = 0, height = 0;
    double heatLevel = 100;  // THeat.Level
    double mouldLevel = 100; // TMould.GetLevel
    bool haveHeat = false;
    double castSpeed = 1.0;
    // Water and ambient temperature of the secondary cooling (°C).
    double twater = 0, tambient = 0;
  };

  TPassContext Context();
  void EnsureMesh();
  void MouldHeatFlow();
  void ClearProfiles();
  void MouldPass(int face);
  void SprayPass(int face, const TSprayRules& rules, const TPassContext& c);
  void LayRow(int face, const TRowNozzle& row, TNozzle& nozzle, const TSprayRules& rules, const TPassContext& c);
  void FillGaps(int face);
  void RollerPass(int face, const TPassContext& c);
  double SurfaceTemperature(int face, int k, double fallback) const;
  int CrossNodes(int face) const { return face == FaceSide ? nh_ : nw_; }

  // Formats one dump file into dumpText_ (cleared first).
  void FormatDump(int face, bool flux, double dz);

  int nw_ = 0, nh_ = 0, nz_ = 0;
  std::string dumpText_;  // reused by every dump
  std::array<std::filesystem::path, 6> dumpPaths_;
  // Temporary names beside them, of this object only: the pass's copy and
  // the model's object may dump at the same time without meeting.
  std::array<std::filesystem::path, 6> dumpTemps_;
  std::filesystem::path dumpDirectory_;
  int dumpStrand_ = 0;
};

}  // namespace sm
