// The temperature field object: construction, allocation, the layout of
// segment and cooling-zone borders and the accessors.
#include "field/UoTempField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/UoLog.h"
#include "platform/DelphiFormat.h"

namespace sm {

namespace {

// The constructor copies this table into LimitSurfaceTemperatureSegment, one entry per segment;
// entries 13 to 19 are zero.
constexpr std::array<double, TTemperatureFile::NTable> kSegmentLimits = {
    1060, 1060, 1040, 980, 980, 880, 880, 850, 850, 800, 800, 750, 750, 0, 0, 0, 0, 0, 0, 0};

// Largest field the object accepts (nodes); far above any real mesh.
constexpr std::size_t kMaxNodes = 20'000'000;

// Rounds a length co-ordinate (in nodes) and saturates it to the int range, so a position far
// outside the mesh gives the largest or smallest int rather than overflowing the cast.
int ToNode(double v) {
  const int64_t n = RoundToInt(v);
  return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Every new object starts with the fixed segment limits; VytvorPole does not touch them.
TTemperatureFile::TTemperatureFile(TInitData* owner) : TPersistent(owner) {
  LimitSurfaceTemperatureSegment = kSegmentLimits;
}

TTemperatureFile::~TTemperatureFile() = default;

// Without an owner the range falls back to 600 .. 1600, the same defaults as TFieldLayout and
// TFlowInputs.
double TTemperatureFile::Tminimal() const { return Owner ? Owner->Tminimal : 600.0; }
double TTemperatureFile::Tmaximal() const { return Owner ? Owner->Tmaximal : 1600.0; }

std::string TTemperatureFile::Strand() const { return Owner ? Owner->StrGlobalStrand() : std::string("01"); }

// Clamps to 0 .. NumberPyrometers and then to the last slot, so any index reads or writes a real
// slot. With 3 pyrometers, -2 gives 0, 7 gives 3 and 9 gives 4.
int TTemperatureFile::PyrometerSlot(int ix) const {
  if (ix < 0) ix = 0;
  const int n = NumberPyrometers();
  if (ix > n) ix = n;
  return std::min(ix, MaxPyrometers - 1);
}

// ---- allocation ---------------------------------------------------------

void TTemperatureFile::AllocateArrays(int nw, int nh, int nz) {
  // Sizes are checked before anything is released, so a rejected mesh leaves the old arrays in
  // place.
  if (nw < 2 || nh < 2 || nz < 2) throw std::invalid_argument("field mesh needs at least 2 nodes in each direction");
  // Counts the padded node count: 100 x 50 x 2000 gives 101 * 51 * 2001 = 10,307,151, under the
  // limit.
  const std::size_t nodes = static_cast<std::size_t>(nw + 1) * static_cast<std::size_t>(nh + 1) *
                            static_cast<std::size_t>(nz + 1);
  if (nodes > kMaxNodes) throw std::length_error("field mesh too large");

  // The blobs are released here and rebuilt only by AllocateBlobs, so they never describe the
  // previous grid.
  TemperatureBLOB.reset();
  EntalphiBLOB.reset();
  iDimBLOB = 0;
  iek = nw;
  jek = nh;
  kk = nz;
  Erezy.assign(static_cast<std::size_t>(nz) + 1, 0.0);
  Qout.assign(static_cast<std::size_t>(nz) + 1, 0.0);
  FEnt.assign(nodes, 0.0);
  Temperature3D.Allocate(nw + 1, nh + 1, nz + 1);
  // Three values (solidus, liquidus position, solidification time) for each padded cross node.
  Interval.assign(static_cast<std::size_t>(nw + 1) * static_cast<std::size_t>(nh + 1) * 3, 0.0);
  // The cuts have no padding: nw or nh rows of nz values.
  Temperature_SR.Allocate(nw, nz);
  Temperature_LR.Allocate(nw, nz);
  Temperature_Side.Allocate(nh, nz);
  Temperature_CW.Allocate(nw, nz);
  Temperature_CH.Allocate(nh, nz);
}

void TTemperatureFile::FillCuts() {
  if (!Allocated()) return;
  // The middle thickness node: nh = 51 gives 25, nh = 50 gives 24, the lower of the two middle
  // nodes.
  const int mid = (jek - 1) / 2;
  for (int i = 0; i < iek; ++i) {
    const double* sr = Temperature3D.Row(i, 0);
    const double* lr = Temperature3D.Row(i, jek - 1);
    const double* cw = Temperature3D.Row(i, mid);
    // Each cut takes kk values of one padded row; the padding node k = nz is not copied.
    StoreWhole(Temperature_SR.Row(i), sr, static_cast<std::size_t>(kk));
    StoreWhole(Temperature_LR.Row(i), lr, static_cast<std::size_t>(kk));
    StoreWhole(Temperature_CW.Row(i), cw, static_cast<std::size_t>(kk));
  }
  // Across the thickness the narrow-face cut uses the last width node and the width centre line
  // uses node 0.
  for (int j = 0; j < jek; ++j) {
    const double* side = Temperature3D.Row(iek - 1, j);
    const double* ch = Temperature3D.Row(0, j);
    StoreWhole(Temperature_Side.Row(j), side, static_cast<std::size_t>(kk));
    StoreWhole(Temperature_CH.Row(j), ch, static_cast<std::size_t>(kk));
  }
}

void TTemperatureFile::AllocateBlobs() {
  TemperatureBLOB.reset();
  EntalphiBLOB.reset();
  const std::size_t n = FlatSize();
  // Byte count of each blob; the node limit keeps it within int (20,000,000 * 8 bytes).
  iDimBLOB = static_cast<int>(n * sizeof(double));
  TemperatureBLOB = std::make_unique<double[]>(n);
  EntalphiBLOB = std::make_unique<double[]>(n);
  // Fills the new blobs at once, so they hold the field as it stands after allocation.
  MoveBLOB();
}

void TTemperatureFile::MoveBLOB() {
  if (!Allocated() || !TemperatureBLOB || !EntalphiBLOB) return;
  // Copies the padded layout (strides nh+1, nz+1) into the flat one (strides nh, nz), dropping
  // padding nodes.
  for (int i = 0; i < iek; ++i)
    for (int j = 0; j < jek; ++j) {
      const double* t = Temperature3D.Row(i, j);
      const double* e = &FEnt[EntIndex(i, j, 0)];
      double* tb = &TemperatureBLOB[FlatIndex(i, j, 0)];
      double* eb = &EntalphiBLOB[FlatIndex(i, j, 0)];
      StoreWhole(tb, t, static_cast<std::size_t>(kk));
      std::copy(e, e + kk, eb);
    }
}

// The inverse of MoveBLOB; each non-null pointer must hold nw*nh*nz values in the flat layout.
void TTemperatureFile::LoadField(const double* temperature, const double* enthalpy) {
  if (!Allocated()) return;
  for (int i = 0; i < iek; ++i)
    for (int j = 0; j < jek; ++j) {
      const std::size_t f = FlatIndex(i, j, 0);
      if (temperature) StoreWhole(Temperature3D.Row(i, j), temperature + f, static_cast<std::size_t>(kk));
      if (enthalpy) std::copy(enthalpy + f, enthalpy + f + kk, &FEnt[EntIndex(i, j, 0)]);
    }
}

// ---- construction -------------------------------------------------------

namespace {

// One face's tables bundled by address, so steps 9 and 10 run the same code for all three faces.
struct FaceTables {
  TTemperatureFile::BorderTable* borders;
  int* nuBorders;
  TTemperatureFile::Table* cozMin;
  TTemperatureFile::Table* cozMax;
  TTemperatureFile::ITable* nuTrysek;
  TTemperatureFile::TypeTable* types;
  TTemperatureFile::TypeTable* typeCounts;
  TTemperatureFile::ITable* nuTypes;
};

}  // namespace

void TTemperatureFile::VytvorPole(const TFieldLayout& L) {
  // Written so that NaN fails too; checked before any member changes.
  if (!(L.dz > 0) || !std::isfinite(L.dz)) throw std::invalid_argument("field mesh needs a positive dz");
  // 1, 2
  Tmax = L.Tmaximal;
  Tmin = L.Tminimal;
  AllocateArrays(L.nw, L.nh, L.nz);

  // 3: the borders cleared, the results at the border tables started afresh
  // (a solid section: half the thickness, on the narrow face half the width),
  // the cooling-zone ones too rather than left from an earlier field.
  Hranice.fill(0);
  HraniceC_SR.fill({});
  HraniceC_LR.fill({});
  HraniceC_Side.fill({});
  for (Table* t : {&SegmentSurfaceTemperature_SR, &SegmentSurfaceTemperature_LR, &SegmentSurfaceTemperature_Side,
                   &CoolingSurfaceTemperature_SR, &CoolingSurfaceTemperature_LR, &CoolingSurfaceTemperature_Side})
    t->fill(0);
  // Before the first analysis the shell is taken as a solid section: a 250 mm slab gives 125.
  for (Table* t : {&SegmentShell_SR, &SegmentShell_LR, &CoolingShell_SR, &CoolingShell_LR}) t->fill(L.Height / 2);
  for (Table* t : {&SegmentShell_Side, &CoolingShell_Side}) t->fill(L.Width / 2);
  LiquidAtMachineEnd = -1;
  // 4
  FMeasurePyrometer.fill(0);
  FCalculatePyrometer.fill(0);
  FErrorPyrometer.fill(0);
  // 5: the arrays are allocated zeroed
  FillCuts();
  // 6
  Esuma.fill(0);
  QSegment.fill(0);
  Tekuta.fill(0);
  Tekutalik.fill(0);

  // Example: level 100, dz 10, z = 1050 gives node 95.
  auto node = [&](double z) { return ToNode((z - L.Level) / L.dz); };

  // 7: segment borders at the middle of the gaps, then the end of the last
  // segment and the caster end. Entries that do not fit the table are dropped.
  const int n = static_cast<int>(std::min(L.SegmentStart.size(), L.SegmentEnd.size()));
  // With SegmentEnd[0] = 2000 and SegmentStart[1] = 2100 the border lies at 2050. Hranice[0] stays
  // 0; n segments give borders 1 .. n-1 at the gaps, n at the last end, n+1 at the caster end.
  for (int s = 0; s + 1 < n && s + 1 < NTable; ++s)
    Hranice[s + 1] = node((L.SegmentStart[s + 1] - L.SegmentEnd[s]) / 2 + L.SegmentEnd[s]);
  if (n >= 1 && n < NTable) Hranice[n] = node(L.SegmentEnd[n - 1]);
  if (n + 1 < NTable) Hranice[n + 1] = node(L.CasterLength);

  // 8: the unbending point and the end of the cage where the caster puts
  // them (its own arc length, not a quarter circle).
  FiPozitionUnBending = node(L.EndRadius);
  FiPozitionEndCage = node(L.EndCage);

  // Indexed by the TSideType value, so the entries must follow the values of SmallR, LargeR and
  // Side.
  const std::array<FaceTables, 3> faces = {{
      {&HraniceC_SR, &NuHraniceC_SR, &COZmin_SR, &COZmax_SR, &NuTrysek_SR, &TyTrysek_SR, &NuTyTrysek_SR,
       &NuRuznychTyTrysek_SR},
      {&HraniceC_LR, &NuHraniceC_LR, &COZmin_LR, &COZmax_LR, &NuTrysek_LR, &TyTrysek_LR, &NuTyTrysek_LR,
       &NuRuznychTyTrysek_LR},
      {&HraniceC_Side, &NuHraniceC_SIDE, &COZmin_SIDE, &COZmax_SIDE, &NuTrysek_SIDE, &TyTrysek_SIDE,
       &NuTyTrysek_SIDE, &NuRuznychTyTrysek_SIDE},
  }};
  constexpr std::array<TSideType, 3> order = {TSideType::LargeR, TSideType::SmallR, TSideType::Side};

  // 9: cooling-zone borders in row order, closed by the last row.
  for (TSideType side : order) {
    const auto& rows = L.Rows[static_cast<std::size_t>(side)];
    const FaceTables& f = faces[static_cast<std::size_t>(side)];
    int count = 0;
    bool overflow = false;
    auto append = [&](int nodeIx, int zone) {
      if (count < NTable)
        (*f.borders)[count++] = {nodeIx, zone};
      else
        overflow = true;
    };
    // Starts at 0, so the first row with a nonzero zone always opens a border.
    int kept = 0;
    for (const auto& row : rows)
      if (row.Zone != kept) {
        append(node(row.Z), row.Zone);
        kept = row.Zone;
      }
    // The last row closes the final zone: rows of zones 1, 1, 2, 2 give three borders (row 0 zone
    // 1, row 2 zone 2, row 3 zone 2).
    if (!rows.empty()) append(node(rows.back().Z), kept);
    *f.nuBorders = count;
    if (overflow)
      LogModelEvent(KindError, 76,
                    Format("Too many cooling zone borders on face %d", {static_cast<int>(side)}));
  }

  // 10: nozzle inventory and extent of every zone on every face.
  const int nZones = std::min(std::max(L.NCircle, 0), NTable);
  for (int F = 0; F < nZones; ++F) {
    // A zone that fails (more than NTypes types) logs error 75 and skips its sum in NuTrysek[F];
    // the failing face's tables keep what was filled before the throw.
    try {
      for (TSideType side : order) {
        const auto& rows = L.Rows[static_cast<std::size_t>(side)];
        const FaceTables& f = faces[static_cast<std::size_t>(side)];
        int& distinct = (*f.nuTypes)[F];
        int& nozzles = (*f.nuTrysek)[F];
        double& cozMin = (*f.cozMin)[F];
        double& cozMax = (*f.cozMax)[F];
        auto& types = (*f.types)[F];
        auto& counts = (*f.typeCounts)[F];
        distinct = 0;
        nozzles = 0;
        cozMin = L.CasterLength;
        cozMax = 0;
        types.fill(0);
        counts.fill(0);
        const int nRows = static_cast<int>(rows.size());
        for (int r = 0; r < nRows; ++r) {
          const auto& row = rows[static_cast<std::size_t>(r)];
          if (row.Zone != F + 1) continue;
          if (row.Z < cozMin) {
            cozMin = row.Z;
            // Extends half the way back to the previous row: a row at 1000 after one at 900 starts
            // the zone at 950.
            if (r > 0) cozMin -= std::abs(row.Z - rows[static_cast<std::size_t>(r - 1)].Z) / 2;
          }
          if (row.Z > cozMax) {
            // Half the way to the next row; the last row of the face extends
            // as far as it lies from the one before (a face with one row
            // has no neighbour and does not extend).
            cozMax = row.Z;
            if (r + 1 < nRows)
              cozMax += std::abs(rows[static_cast<std::size_t>(r + 1)].Z - row.Z) / 2;
            else if (r > 0)
              cozMax += std::abs(row.Z - rows[static_cast<std::size_t>(r - 1)].Z) / 2;
          }
          nozzles += row.NumberNozzle;
          int t = 0;
          while (t < distinct && types[static_cast<std::size_t>(t)] != row.IDNozzle) ++t;
          if (t < distinct) {
            counts[static_cast<std::size_t>(t)] += row.NumberNozzle;
          } else {
            if (distinct >= NTypes) throw std::length_error("too many nozzle types in a zone");
            types[static_cast<std::size_t>(distinct)] = row.IDNozzle;
            counts[static_cast<std::size_t>(distinct)] = row.NumberNozzle;
            ++distinct;
          }
        }
        if (!(cozMin < L.CasterLength)) cozMin = 0;
      }
      // The narrow face counts twice: 10 LR, 10 SR and 4 side nozzles give 28.
      NuTrysek[F] = NuTrysek_LR[F] + NuTrysek_SR[F] + 2 * NuTrysek_SIDE[F];
    } catch (...) {
      LogModelEvent(KindError, 75, Format("Zone: %d", {F}));
    }
  }

  // 12, 13
  for (int ix = 0; ix < std::min(L.NumberPyrometers, MaxPyrometers); ++ix) {
    FMeasurePyrometer[ix] = 0;
    FCalculatePyrometer[ix] = 0;
    FErrorPyrometer[ix] = 0;
  }
  // Done last, so the blobs copy the zeroed field of the new grid.
  AllocateBlobs();
}

void TTemperatureFile::ApplyNozzleInventory(int F, TZoneNozzleSettings& zone) const {
  if (F < 0 || F >= NTable) return;
  // The layout count wins only when the configured one is below 1; error 74 is logged either way
  // when the two differed.
  if (zone.NumberNozzles != NuTrysek[F]) {
    if (zone.NumberNozzles < 1) zone.NumberNozzles = NuTrysek[F];
    LogModelEvent(KindError, 74, Format("Error number of nozzle %d-%d", {NuTrysek[F], zone.NumberNozzles}));
  }
  // The largest number of distinct types on any face, at least 0.
  zone.NumberTypeNozzle =
      std::max({0, NuRuznychTyTrysek_LR[F], NuRuznychTyTrysek_SR[F], NuRuznychTyTrysek_SIDE[F]});
  zone.NuTypeNozzle1 = 0;
  zone.NuTypeNozzle2 = 0;
  struct Face {
    const ITable& distinct;
    const TypeTable& types;
    const TypeTable& counts;
    int factor;
  };
  const Face faces[3] = {{NuRuznychTyTrysek_LR, TyTrysek_LR, NuTyTrysek_LR, 1},
                         {NuRuznychTyTrysek_SR, TyTrysek_SR, NuTyTrysek_SR, 1},
                         {NuRuznychTyTrysek_SIDE, TyTrysek_SIDE, NuTyTrysek_SIDE, 2}};
  // Faces run LR, SR, side, so the type numbers come from the last face that has them, while
  // counts add up over faces, the narrow face doubled; only each face's first two types count.
  for (const Face& f : faces) {
    const int m = f.distinct[F];
    if (m >= 1) {
      zone.TypeNozzle1 = f.types[F][0];
      zone.NuTypeNozzle1 += f.counts[F][0] * f.factor;
    }
    if (m > 1) {
      zone.TypeNozzle2 = f.types[F][1];
      zone.NuTypeNozzle2 += f.counts[F][1] * f.factor;
    }
  }
}

// ---- accessors ----------------------------------------------------------

double TTemperatureFile::SurfaceMean(double a, double b, int ix2) const {
  const double mean = (a + b) / 2;
  // Written so that NaN also falls back; a mean below Tminimal, such as two unwritten zero nodes,
  // gives Tsurface(ix2).
  if (!(mean >= Tminimal())) return Tsurface(ix2);
  return mean;
}

double TTemperatureFile::GetTSR(int ix1, int ix2) const {
  // Accepts ix1 up to nw-1 and ix2 up to nz, reaching the padding nodes of the field.
  if (!Allocated() || ix1 < 0 || ix1 + 1 > iek || ix2 < 0 || ix2 > kk) return Tsurface(ix2);
  return SurfaceMean(Temperature3D(ix1, 0, ix2), Temperature3D(ix1 + 1, 0, ix2), ix2);
}

double TTemperatureFile::GetTLR(int ix1, int ix2) const {
  if (!Allocated() || ix1 < 0 || ix1 + 1 > iek || ix2 < 0 || ix2 > kk) return Tsurface(ix2);
  return SurfaceMean(Temperature3D(ix1, jek - 1, ix2), Temperature3D(ix1 + 1, jek - 1, ix2), ix2);
}

double TTemperatureFile::GetTSIDE(int ix1, int ix2) const {
  if (!Allocated() || ix1 < 0 || ix1 + 1 > jek || ix2 < 0 || ix2 > kk) return Tsurface(ix2);
  return SurfaceMean(Temperature3D(iek - 1, ix1, ix2), Temperature3D(iek - 1, ix1 + 1, ix2), ix2);
}

double TTemperatureFile::GetTSteel(TSideType side, int ix1, int ix2) const {
  const bool across = side == TSideType::Side;
  const int n = across ? jek : iek;
  // Stricter than GetTSR: both cross nodes and the length node lie inside the unpadded field.
  if (!Allocated() || ix1 < 0 || ix1 + 1 >= n || ix2 < 0 || ix2 >= kk) return Tsurface(ix2);
  double a, b;
  switch (side) {
    case TSideType::SmallR:
      a = Temperature3D(ix1, 0, ix2), b = Temperature3D(ix1 + 1, 0, ix2);
      break;
    case TSideType::LargeR:
      a = Temperature3D(ix1, jek - 1, ix2), b = Temperature3D(ix1 + 1, jek - 1, ix2);
      break;
    default:
      a = Temperature3D(iek - 1, ix1, ix2), b = Temperature3D(iek - 1, ix1 + 1, ix2);
      break;
  }
  // The no-steel marker; with the default range it is 599.
  const double marker = Tminimal() - 1;
  auto steel = [&](double t) { return t > 0 && t != marker && std::isfinite(t); };
  // Unlike SurfaceMean, a cold but real surface such as 300 is kept; only zero, negative, marker
  // or non-finite values fall back.
  if (!steel(a) || !steel(b)) return Tsurface(ix2);
  return (a + b) / 2;
}

double TTemperatureFile::GetOneTemperature3D(int it, int jt, int kt) const {
  if (it >= 0 && it < iek && jt >= 0 && jt < jek && kt >= 0 && kt < kk && Allocated())
    return Temperature3D(it, jt, kt);
  // Out-of-range indices or an unallocated field log error 420, leave it as the library's last
  // result and return Tmin.
  LogModelEvent(KindError, 420, "Index out of range");
  Library().LastResult = 420;
  return Tmin;
}

}  // namespace sm
