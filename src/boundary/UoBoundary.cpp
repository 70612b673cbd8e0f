/*
 * Assembles the strand's thermal boundary per length node for the three cooled faces:
 * heat-transfer coefficient, imposed flux and cooling-medium temperature. Execute first matches
 * the arrays to the slab mesh, reads one TPassContext of process values and runs the mould
 * heat-flow calculation. It then zeroes the coefficients and medium temperatures, and for each
 * face overlays the mould distribution, lays every spray row's footprint and fills
 * medium-temperature gaps. Roller fluxes follow once all three faces are done. Nozzle objects are
 * shared state: SprayPass writes their inputs and calls EvalueFlow before LayRow reads their
 * coefficient grid. The result is dumped to files through one reused buffer, or copied out by
 * FillProfiles.
 */
#include "boundary/UoBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "boundary/UoMould.h"
#include "core/UoLog.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "platform/FileWrite.h"
#include "solver/Handoff.h"
#include "solver/UoSlab.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// A node index that no face contains; far enough from the int limits that a
// footprint offset added to it cannot overflow.
constexpr int kOutside = -1000000000;

// Round half to even into a node index; NaN and magnitudes beyond any mesh
// give kOutside.
int RoundNode(double x) {
  // The guard is a negated comparison because every comparison with NaN is false, so NaN also
  // takes the kOutside branch.
  if (!(std::fabs(x) < 1e9)) return kOutside;
  return static_cast<int>(DelphiRound(x));
}

// Truncation toward zero into a node index, with the same guard.
int TruncNode(double x) {
  // Toward zero, -0.7 gives 0, so a roller just above the mould level still lands on node 0.
  if (!(std::fabs(x) < 1e9)) return kOutside;
  return static_cast<int>(Trunc(x));
}

// Footprint positions of one row: beyond this many every further position of
// a real row lies off the face, and a corrupt nozzle count must not stall
// the assembly.
constexpr int kMaxPositions = 4096;

// Face numbers go to the layout and the rollers as TSideType by plain cast, with no explicit
// mapping.
TSideType SideOf(int face) { return static_cast<TSideType>(face); }

}  // namespace

// ---- THTCFace --------------------------------------------------------------

void THTCFace::Resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  // The size is multiplied in size_t so rows*cols cannot overflow int; the old contents are
  // discarded and every element starts at 0.
  v_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), 0.0);
}

void THTCFace::Fill(double value) { std::fill(v_.begin(), v_.end(), value); }

// ---- TBoundaryCondition ----------------------------------------------------

TBoundaryCondition::TBoundaryCondition(TInitData* owner) : TPersistent(owner, ClassId) {}

T1Ddouble& TBoundaryCondition::Tok(int face) {
  // Any face number other than 0 or 1 gives the Side array.
  return face == FaceSR ? HorniTok : face == FaceLR ? DolniTok : BocniTok;
}

const T1Ddouble& TBoundaryCondition::Tok(int face) const {
  return face == FaceSR ? HorniTok : face == FaceLR ? DolniTok : BocniTok;
}

void TBoundaryCondition::LoadOOstrik() {
  TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  if (slab == nullptr) throw std::runtime_error("boundary conditions: no slab mesh");
  nw_ = std::max(slab->nw, 0);
  nh_ = std::max(slab->nh, 0);
  nz_ = std::max(slab->nz, 0);
  for (int f = 0; f < 3; ++f) {
    // One more column than cross nodes, and rows nz+1: for nw = 20 and nz = 100 a wide face is 101
    // x 21, while the passes write only rows below nz and the first nw columns.
    const int cols = (f == FaceSide ? nh_ : nw_) + 1;
    Alfa[f].Resize(nz_ + 1, cols);
    Qtok[f].Resize(nz_ + 1, cols);
  }
  // Zero marks a medium temperature as unset; FillGaps relies on that.
  for (T1Ddouble* t : {&HorniTok, &DolniTok, &BocniTok}) t->assign(static_cast<std::size_t>(nz_) + 1, 0.0);

  if (TNozzles* nozzles = Owner->VoNozzles.get()) {
    // One bound on the grids of all types together: a mesh of tiny elements
    // (a field read back from a file) would otherwise give every type a grid
    // at its own bound.
    long left = limits::NozzleGridPointsAll;
    for (int n = 0; n < nozzles->NuNozzle(); ++n) {
      TNozzle* nozzle = nozzles->GetNozzle(n);
      if (nozzle == nullptr) continue;
      // Each type is offered the smaller of the remaining budget and the per-type bound, and the
      // count it returns is deducted, so later types only get what earlier ones left.
      left -= nozzle->InitCalculation(nozzle->HeightYes == 1 ? slab->dh : slab->dw, slab->dz,
                                      std::min(left, TNozzle::MaxGridPoints));
    }
  }
}

void TBoundaryCondition::EnsureMesh() {
  TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  if (slab == nullptr) throw std::runtime_error("boundary conditions: no slab mesh");
  // Reallocation also zeroes every profile and re-prepares the nozzles, so it runs only when the
  // mesh changed or the arrays were never allocated.
  if (slab->nw != nw_ || slab->nh != nh_ || slab->nz != nz_ || HorniTok.empty()) LoadOOstrik();
}

TBoundaryCondition::TPassContext TBoundaryCondition::Context() {
  TPassContext c;
  // The slab is dereferenced unchecked; both callers run EnsureMesh first, which throws without a
  // slab.
  const TSlab& slab = *Owner->VoSlab;
  c.dw = slab.dw;
  c.dh = slab.dh;
  c.dz = slab.dz;
  c.width = slab.Width;
  c.height = slab.Height;
  if (THeat* heat = Owner->VoHeat.get()) {
    c.haveHeat = true;
    c.heatLevel = heat->Level;
    c.castSpeed = heat->CastSpeed;
  }
  // Without a mould both levels stay at the heat level, or at 100 when there is no heat either.
  c.mouldLevel = c.heatLevel;
  if (TMould* mould = Owner->VoMould.get()) c.mouldLevel = mould->GetLevel();
  if (TSecondaryCooling* sc = Owner->VoSecondaryCooling.get()) {
    c.twater = sc->Twater();
    c.tambient = sc->Tambient();
  }
  return c;
}

void TBoundaryCondition::Execute() {
  EnsureMesh();
  const TPassContext c = Context();

  // The mould distribution read by MouldPass is computed here, so this must precede the face loop.
  MouldHeatFlow();
  // Spray coefficients blend with the value already present (keep), so without this reset the
  // previous Execute's coefficients would accumulate.
  ClearProfiles();

  // Small radius: loop correction raised by 5 %; large radius: the nozzle
  // also takes the casting speed and the water temperature.
  static constexpr TSprayRules kRules[3] = {
      {false, false, 1.05, 0.8},
      {false, false, 1.0, 0.8},
      {false, false, 1.0, 0.8},
  };
  for (int face = 0; face < 3; ++face) {
    // The mould pass runs before the sprays, so a footprint reaching into mould nodes blends with
    // the mould coefficient instead of replacing it.
    MouldPass(face);
    SprayPass(face, kRules[face], c);
    FillGaps(face);
  }
  // Rollers run last and overwrite whole flux rows, including flux the mould wrote there.
  for (int face = 0; face < 3; ++face) RollerPass(face, c);

  // A file failure is thrown from here only after every profile is complete.
  if (WriteFilesOnExecute) WriteBondaryCondition();
}

void TBoundaryCondition::MalyTeplo() {
  EnsureMesh();
  const TPassContext c = Context();
  // No clearing and keep 1.0: an existing 400 plus a nozzle's 300 gives 700.
  SprayPass(FaceSR, TSprayRules{true, true, 1.0, 1.0}, c);
}

void TBoundaryCondition::MouldHeatFlow() {
  try {
    TMould* mould = Owner->VoMould.get();
    if (mould == nullptr) throw std::runtime_error("no mould");
    mould->CalculationHeatFlow();
    mould->CalculationDistributionHeatFlow();
  } catch (...) {
    // Every exception, including the missing mould, ends here, so MouldPass reads whatever
    // distribution the mould still holds.
    LogModelEvent(KindError, 871, "Error compute of heat flow MOLD");
  }
}

void TBoundaryCondition::ClearProfiles() {
  // The fluxes stay: the mould and the rollers overwrite where they act.
  for (THTCFace& a : Alfa) a.Fill(0.0);
  // Medium temperatures go back to 0 so that FillGaps can tell which nodes no source set.
  for (T1Ddouble* t : {&HorniTok, &DolniTok, &BocniTok}) std::fill(t->begin(), t->end(), 0.0);
}

void TBoundaryCondition::MouldPass(int face) {
  const TMould* mould = Owner->VoMould.get();
  if (mould == nullptr) return;
  const T2Ddouble& a = face == FaceSR ? mould->AlfaMR : face == FaceLR ? mould->AlfaVR : mould->AlfaBok;
  const T2Ddouble& q = face == FaceSR ? mould->QtokMR : face == FaceLR ? mould->QtokVR : mould->QtokBok;
  const T1Ddouble& tw = face == FaceSR ? mould->TokoliMR : face == FaceLR ? mould->TokoliVR : mould->TokoliBok;
  const int n = CrossNodes(face);
  // The distribution may reach below the modelled length; those nodes are not ours.
  const int kEnd = std::min(std::max(mould->nz_m, 0), nz_);
  THTCFace& alfa = Alfa[face];
  THTCFace& qtok = Qtok[face];
  T1Ddouble& tok = Tok(face);
  for (int k = 0; k < kEnd; ++k) {
    const std::size_t ks = static_cast<std::size_t>(k);
    if (ks < a.size()) {
      const int m = std::min(n, static_cast<int>(a[ks].size()));
      // Only positive mould values overwrite; elsewhere the node keeps what it had, which for the
      // flux is the previous assembly's value.
      for (int node = 0; node < m; ++node)
        if (a[ks][static_cast<std::size_t>(node)] > 0) alfa(k, node) = a[ks][static_cast<std::size_t>(node)];
    }
    if (ks < q.size()) {
      const int m = std::min(n, static_cast<int>(q[ks].size()));
      for (int node = 0; node < m; ++node)
        if (q[ks][static_cast<std::size_t>(node)] > 0) qtok(k, node) = q[ks][static_cast<std::size_t>(node)];
    }
    // The medium temperature is copied for every mould node, zero included.
    if (ks < tw.size()) tok[ks] = tw[ks];
  }
}

double TBoundaryCondition::SurfaceTemperature(int face, int k, double fallback) const {
  const TTemperatureFile* field = Owner->VoTemperature.get();
  if (field == nullptr) return fallback;
  // The field's own surface temperature, also where it is colder than
  // Tminimal: the spray law takes it into its range itself.
  switch (face) {
    case FaceSR:
      return field->GetTSteel(TSideType::SmallR, 0, k);
    case FaceLR:
      return field->GetTSteel(TSideType::LargeR, 0, k);
    default:
      return field->GetTSteel(TSideType::Side, 0, k);
  }
}

void TBoundaryCondition::SprayPass(int face, const TSprayRules& rules, const TPassContext& c) {
  TNozzleLayout* layout = Owner->VoNozzleLayout.get();
  if (layout == nullptr) return;
  TNozzles* nozzles = Owner->VoNozzles.get();
  TSecondaryCooling* sc = Owner->VoSecondaryCooling.get();
  T1Ddouble& tok = Tok(face);
  const TSideType side = SideOf(face);
  const int rows = layout->GetNuRow(side);

  for (int r = 0; r < rows; ++r) {
    const TRowNozzle* row = layout->GetNozzle(r, side);
    if (row == nullptr) continue;
    // A Z of zero, negative or NaN ends the face's rows, so the layout is expected to list the
    // used rows first.
    if (!(row->Z > 0)) break;  // the end of the face's rows

    if (row->NumberNozzle < 1) {
      // A point without sprays: the medium there is the ambient air.
      const int k1 = RoundNode((row->Z - c.mouldLevel) / c.dz);
      if (k1 >= 0 && k1 <= nz_) tok[static_cast<std::size_t>(k1)] = c.tambient;
      continue;
    }

    const int type = rules.typeFromExperiment ? row->Experiment : row->IDNozzle;
    // Nozzle types are numbered from 1; a type of 0 or less, or one the nozzle list lacks, is
    // logged as E872.
    TNozzle* nozzle = (nozzles != nullptr && type >= 1) ? nozzles->GetNozzle(type - 1) : nullptr;
    if (nozzle == nullptr) {
      LogModelEvent(KindError, 872, "Error of index nozzle");
      continue;
    }
    TCoolingZone* zone = (sc != nullptr && row->Zone >= 1) ? sc->GetZone(row->Zone - 1) : nullptr;
    double flow = 0;
    if (zone != nullptr) {
      if (zone->NumberNozzles >= 1)
        flow = zone->GetFlow() / zone->NumberNozzles;
      else if (face != FaceSR)
        zone = nullptr;  // a loop without nozzles cannot share its water out
    }
    if (zone == nullptr || !std::isfinite(flow)) {
      LogModelEvent(KindError, 874, "Error of cooling loop of nozzle row");
      continue;
    }
    // sc is non-null here, because a zone is only found through it.
    sc->SetActiveCircle(row->Zone - 1);

    // k0 may be kOutside; LayRow then skips every footprint node as negative.
    const int k0 = RoundNode((row->Z - c.heatLevel) / c.dz);
    nozzle->FlowO = flow;
    // Without a temperature field the nozzle keeps its previous surface temperature.
    nozzle->TemperatureSurfaceO = SurfaceTemperature(face, k0, nozzle->TemperatureSurfaceO);
    nozzle->Corection = zone->Corection * rules.correctionFactor;
    if (face == FaceLR || rules.setWaterAndSpeed) {
      if (c.haveHeat) nozzle->CastingSpeedO = c.castSpeed;
      nozzle->TemperatureWaterO = c.twater;
    }
    // A nozzle type may serve several rows, so each row recomputes it after its own inputs are set
    // and before LayRow reads GetHTC.
    nozzle->EvalueFlow();
    LayRow(face, *row, *nozzle, rules, c);
  }
}

void TBoundaryCondition::LayRow(int face, const TRowNozzle& row, TNozzle& nozzle, const TSprayRules& rules,
                                const TPassContext& c) {
  const int nx = nozzle.NX();
  const int nzFoot = nozzle.NZ();
  if (nx <= 0 || nzFoot <= 0) return;
  const int n = CrossNodes(face);
  THTCFace& alfa = Alfa[face];
  T1Ddouble& tok = Tok(face);

  const int k0 = RoundNode((row.Z - c.heatLevel) / c.dz);
  int positions;
  if (face == FaceSide)
    positions = RoundNode((row.NumberNozzle + 0.9) / 2);
  else
    positions = RoundNode(row.NumberNozzle / 2.0) + 1;
  positions = std::clamp(positions, 0, kMaxPositions);

  // Every position of a narrow-face row sprays the same place.
  const int sideBase = face == FaceSide ? RoundNode(row.Excentric / c.dh) + nh_ / 2 - nx / 2 : 0;
  for (int m = 0; m < positions; ++m) {
    // Pitch 200, eccentricity 100, dw 10, nx 4: m = 0 gives base -12, wholly off the face; m = 1
    // gives 8.
    const int base = face == FaceSide ? sideBase : RoundNode((row.Pitch * m - row.Excentric) / c.dw) - nx / 2;
    for (int ix = 0; ix < nx; ++ix) {
      const int cross = base + ix;
      // Off-face columns still set the medium temperature for their length nodes.
      const bool onFace = cross >= 0 && cross < n;
      for (int iz = 0; iz < nzFoot; ++iz) {
        const int k = k0 + iz - nzFoot / 2;
        // k below nz_ only, so the extra last row is never sprayed.
        if (k < 0 || k >= nz_) continue;
        tok[static_cast<std::size_t>(k)] = c.twater;
        if (onFace) {
          double& a = alfa(k, cross);
          // With keep 0.8, an existing 500 and a nozzle value 300 give 700; overlapping positions
          // accumulate the same way.
          a = nozzle.GetHTC(ix, iz) + rules.keep * a;
        }
      }
    }
  }
}

void TBoundaryCondition::FillGaps(int face) {
  T1Ddouble& tok = Tok(face);
  const std::size_t end = std::min(tok.size(), static_cast<std::size_t>(nz_));
  // Forward fill from node 1: [30, 0, 0, 25] becomes [30, 30, 30, 25]; a non-positive node 0 stays
  // as it is.
  for (std::size_t k = 1; k < end; ++k)
    if (tok[k] <= 0) tok[k] = tok[k - 1];
}

void TBoundaryCondition::RollerPass(int face, const TPassContext& c) {
  TRollers* rollers = Owner->VoRollers.get();
  if (rollers == nullptr) return;
  const TSideType side = SideOf(face);
  const double w = face == FaceSide ? c.height : c.width;  // mm
  // dz 10 mm over a width of 1500 mm gives 0.01 · 1.5 = 0.015 m².
  const double area = c.dz / 1000 * w / 1000;               // m² of the slice under the roller
  const int n = CrossNodes(face);
  THTCFace& qtok = Qtok[face];
  const int count = rollers->GetNuRow(side);
  for (int r = 0; r < count; ++r) {
    TRoller* roller = rollers->GeTRoller(r, side);
    if (roller == nullptr) continue;
    if (!(roller->Z > 0)) break;
    // Truncated from the mould level, so a roller belongs to the slice it lies in.
    const int k = TruncNode((roller->Z - c.mouldLevel) / c.dz);
    // Evaluated before the range check, so rollers outside the strand are still computed.
    roller->EvalueQflow();
    if (k < 0 || k >= nz_) continue;  // above the meniscus or at / past the end of the strand
    const double q = roller->QFlow() / area;
    // Also catches a zero area (dz or width 0), which gives an infinite or NaN flux.
    if (!std::isfinite(q)) continue;
    // The whole slice gets one flux; when several rollers fall into one slice, the last one wins.
    for (int node = 0; node < n; ++node) qtok(k, node) = q;
  }
}

// ---- files -------------------------------------------------------------------

fs::path TBoundaryCondition::BoundaryFilePath(const std::string& word) const {
  fs::path dir = WorkingDirectories().Log;
  if (dir.empty()) dir = DefaultLogDirectory();
  // For example "HighQ" with strand "01" gives HighQ01.DAT.
  const std::string strand = Owner ? Owner->StrGlobalStrand() : std::string("01");
  return dir / (word + strand + ".DAT");
}

void TBoundaryCondition::FormatDump(int face, bool flux, double dz) {
  const int n = std::min(CrossNodes(face), flux ? Qtok[face].Cols() : Alfa[face].Cols());
  // Rows are limited by nz_ and by every array, so a mesh change since allocation cannot read past
  // them.
  const int rows = std::min({nz_, Alfa[face].Rows(), Qtok[face].Rows(), static_cast<int>(Tok(face).size())});
  const THTCFace& values = flux ? Qtok[face] : Alfa[face];
  const T1Ddouble& tok = Tok(face);
  const int width = flux ? 16 : 10;
  const int decimals = flux ? 1 : 3;

  std::string& text = dumpText_;
  text.clear();
  // The 22 covers the two 10-wide fields (length and medium temperature) plus CRLF.
  text.reserve(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(22 + width * std::max(n, 0)));
  // The header line holds the length-node count and the cross-node count as integers in 10-wide
  // fields.
  AppendFixed(text, nz_, 10, 0);
  AppendFixed(text, CrossNodes(face), 10, 0);
  text += CRLF;
  for (int k = 0; k < rows; ++k) {
    // The distance from the meniscus, k·dz.
    AppendFixed(text, k * dz, 10, 3);
    const double* row = values.Row(k);
    for (int node = 0; node < n; ++node) AppendFixed(text, row[node], width, decimals);
    // Only the coefficient files carry the medium temperature column.
    if (!flux) AppendFixed(text, tok[static_cast<std::size_t>(k)], 10, 1);
    text += CRLF;
  }
}

void TBoundaryCondition::WriteBondaryCondition() {
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  const double dz = slab ? slab->dz : 0;

  struct TFile {
    const char* word;
    int face;
    bool flux;
  };
  static constexpr TFile kFiles[6] = {
      {"High", FaceSR, false}, {"HighQ", FaceSR, true},  {"Low", FaceLR, false},
      {"LowQ", FaceLR, true},  {"Side", FaceSide, false}, {"SideQ", FaceSide, true},
  };

  // The file names are made once per log directory and strand.
  const int strand = Owner ? Owner->GlobalStrand : 1;
  // Recomputed on first use, on a strand change or on a change of the configured log directory.
  if (dumpPaths_[0].empty() || dumpStrand_ != strand || dumpDirectory_ != WorkingDirectories().Log) {
    dumpStrand_ = strand;
    dumpDirectory_ = WorkingDirectories().Log;
    char tag[32];
    // The object's address in hex makes the temporary names differ between the model's object and
    // the pass's copy.
    std::snprintf(tag, sizeof tag, ".%llx.tmp", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    for (std::size_t n = 0; n < dumpPaths_.size(); ++n) {
      dumpPaths_[n] = BoundaryFilePath(kFiles[n].word);
      dumpTemps_[n] = TemporaryNameFor(dumpPaths_[n], ".", tag);
    }
  }

  std::string failed;
  // Every file is attempted even after a failure; the failures are collected into one message.
  for (std::size_t n = 0; n < dumpPaths_.size(); ++n) {
    const TFile& f = kFiles[n];
    FormatDump(f.face, f.flux, dz);
    // A reader sees the previous dump or the whole new one.
    if (const int err = ReplaceFileWith(dumpPaths_[n], dumpTemps_[n], dumpText_); err != 0)
      failed += (failed.empty() ? "" : ", ") + dumpPaths_[n].string() + " (" + std::strerror(err) + ")";
  }
  // The successfully replaced files stay in place when this throws.
  if (!failed.empty()) throw TBoundaryFileError("cannot write the boundary files " + failed);
}

// ---- hand-off ------------------------------------------------------------------

void TBoundaryCondition::FillProfiles(TBoundaryProfiles& out) const {
  // Resized only when the shape differs, so a reused slot keeps its storage.
  if (out.nw != nw_ || out.nh != nh_ || out.nz != nz_) out.Resize(nw_, nh_, nz_);
  const std::size_t nz = static_cast<std::size_t>(nz_);
  // With no length nodes, or medium arrays shorter than the mesh, `out` is left without copying.
  if (nz == 0 || HorniTok.size() < nz) return;
  for (int i = 0; i < nw_; ++i) {
    // Length index fastest: with nz 100, node i = 2 and k = 5 land at 205.
    const std::size_t base = static_cast<std::size_t>(i) * nz;
    for (int k = 0; k < nz_; ++k) {
      // Only the first nw_ cross nodes are copied; the extra column is not.
      out.AlfaUpper[base + static_cast<std::size_t>(k)] = Alfa[FaceSR](k, i);
      out.QUpper[base + static_cast<std::size_t>(k)] = Qtok[FaceSR](k, i);
      out.AlfaLower[base + static_cast<std::size_t>(k)] = Alfa[FaceLR](k, i);
      out.QLower[base + static_cast<std::size_t>(k)] = Qtok[FaceLR](k, i);
    }
  }
  for (int j = 0; j < nh_; ++j) {
    const std::size_t base = static_cast<std::size_t>(j) * nz;
    for (int k = 0; k < nz_; ++k) {
      out.AlfaSide[base + static_cast<std::size_t>(k)] = Alfa[FaceSide](k, j);
      out.QSide[base + static_cast<std::size_t>(k)] = Qtok[FaceSide](k, j);
    }
  }
  // The extra last element of the medium arrays is not copied.
  for (std::size_t k = 0; k < nz; ++k) {
    out.TaUpper[k] = HorniTok[k];
    out.TaLower[k] = DolniTok[k];
    out.TaSide[k] = BocniTok[k];
  }
}

}  // namespace sm
