// The operations of the temperature field that gather their inputs from the
// sibling objects through the owner.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/UoEvalue.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// Liquidus and solidus of the steel's property table: the rows marked "LIQ"
// (event code 1) and "SOL" (code 2) among its valid rows, the coldest of each
// when several are marked. False when the lookups do not use the table or it
// marks no proper pair; the fronts then take the liquidus and solidus of the
// composition formulas.
bool TableLiquidusSolidus(const ToSteel& steel, double& tl, double& ts) {
  // Without FIDSyes the table is not used and false is returned.
  if (!steel.FIDSyes) return false;
  // The scan is bounded by the smallest of the declared count (a negative count counts as 0) and
  // the two vector lengths, so a short vector cannot be overrun. A count of -1 gives no rows and a
  // false result.
  const std::size_t rows = std::min({static_cast<std::size_t>(std::max(steel.FNTemperatures, 0)),
                                     steel.FTemperature.size(), steel.FZn.size()});
  bool liquidus = false, solidus = false;
  for (std::size_t r = 0; r < rows; ++r) {
    const int code = steel.FZn[r];
    // Each bit takes the first row in table order that carries it. That row is the coldest only if
    // the rows run from cold to hot. A row with code 3 sets both values to one temperature, which
    // then fails tl > ts.
    if (!liquidus && (code & 1)) tl = steel.FTemperature[r], liquidus = true;
    if (!solidus && (code & 2)) ts = steel.FTemperature[r], solidus = true;
  }
  return liquidus && solidus && std::isfinite(tl) && std::isfinite(ts) && tl > ts;
}

// The mould object's level wins, then the heat's Level. With neither, 100 is used.
double MouldLevel(TInitData* owner) {
  if (owner && owner->VoMould) return owner->VoMould->GetLevel();
  if (owner && owner->VoHeat) return owner->VoHeat->Level;
  return 100;
}

}  // namespace

// Without a caster, the fixed maximum is reported.
int TTemperatureFile::NumberPyrometers() const {
  if (Owner && Owner->VoCaster) return Owner->VoCaster->NumberPyrometers();
  return MaxPyrometers;
}

// Linear guess from 1300 at the top to 800 at the slab's end. With Length 40, z 20 gives 1300 -
// 12.5 * 20 = 1050. A missing slab, or a length that is zero, negative or NaN, gives a flat 1300.
double TTemperatureFile::Tsurface(double z) const {
  const double length = Owner && Owner->VoSlab ? Owner->VoSlab->Length : 0;
  if (!(length > 0)) return 1300;
  return 1300 - (500 / length) * z;
}

// Throws when there is no slab. The layout is gathered from the slab, caster, nozzle layout and
// secondary cooling, then the field is built from it. The zones' nozzle settings are written back
// afterwards.
void TTemperatureFile::VytvorPole() {
  if (!Owner || !Owner->VoSlab) throw std::logic_error("no slab mesh");
  const TSlab& slab = *Owner->VoSlab;
  TFieldLayout L;
  L.nw = slab.nw;
  L.nh = slab.nh;
  L.nz = slab.nz;
  L.dz = slab.dz;
  L.Width = slab.Width;
  L.Height = slab.Height;
  L.Length = slab.Length;
  L.Tminimal = Owner->Tminimal;
  L.Tmaximal = Owner->Tmaximal;
  L.Level = MouldLevel(Owner);
  if (TCaster* caster = Owner->VoCaster) {
    L.CasterLength = caster->GetLength();
    L.EndRadius = caster->GetEndRadius();
    L.EndCage = caster->GetEndCage();
    L.NumberPyrometers = caster->NumberPyrometers();
    if (caster->VSegments) {
      const TSegments& seg = *caster->VSegments;
      for (int s = 0; s < seg.NSegments(); ++s) {
        L.SegmentStart.push_back(seg.GetStartSegment(s));
        L.SegmentEnd.push_back(seg.GetEndSegment(s));
      }
    }
  } else {
    // With no caster, the caster length falls back to the slab length, and segments and pyrometers
    // stay empty.
    L.CasterLength = slab.Length;
  }
  if (TNozzleLayout* layout = Owner->VoNozzleLayout) {
    // Rows is indexed by the side enum's value. Null rows are skipped, so a side may end up with
    // fewer than GetNuRow entries.
    for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
      auto& rows = L.Rows[static_cast<std::size_t>(side)];
      const int n = layout->GetNuRow(side);
      for (int r = 0; r < n; ++r)
        if (const TRowNozzle* row = layout->GetNozzle(r, side))
          rows.push_back({row->Z, row->Zone, row->IDNozzle, row->NumberNozzle});
    }
  }
  TSecondaryCooling* cooling = Owner->VoSecondaryCooling;
  L.NCircle = cooling ? cooling->NCircle() : 0;

  VytvorPole(L);

  // The nozzle inventory of every zone goes into its settings.
  if (cooling)
    for (int F = 0; F < std::min(L.NCircle, NTable); ++F) {
      TCoolingZone* zone = cooling->GetZone(F);
      if (!zone) continue;
      // The zone's six nozzle values go in, ApplyNozzleInventory may change them, and they are
      // copied back before InitValue recomputes the zone.
      TZoneNozzleSettings z{zone->NumberNozzles, zone->NumberTypeNozzle, zone->TypeNozzle1,
                            zone->TypeNozzle2,   zone->NuTypeNozzle1,    zone->NuTypeNozzle2};
      ApplyNozzleInventory(F, z);
      zone->NumberNozzles = z.NumberNozzles;
      zone->NumberTypeNozzle = z.NumberTypeNozzle;
      zone->TypeNozzle1 = z.TypeNozzle1;
      zone->TypeNozzle2 = z.TypeNozzle2;
      zone->NuTypeNozzle1 = z.NuTypeNozzle1;
      zone->NuTypeNozzle2 = z.NuTypeNozzle2;
      zone->InitValue();
    }
}

void TTemperatureFile::Analyza() {
  TFlowInputs in;
  in.Tminimal = Tminimal();
  in.Tmaximal = Tmaximal();
  in.CastSpeed = Owner && Owner->VoHeat ? Owner->VoHeat->CastSpeed : 0;
  in.NumberOfCircuts = Owner && Owner->VoCaster ? Owner->VoCaster->NumberOfCircuts : 0;
  TSecondaryCooling* cooling = Owner ? Owner->VoSecondaryCooling.get() : nullptr;
  // The flow lookup is deferred to the analysis. It throws std::out_of_range when there is no
  // cooling object or the zone index has no zone.
  in.FlowByCurve = [cooling](int z, double speed) {
    TCoolingZone* zone = cooling ? cooling->GetZone(z) : nullptr;
    if (!zone) throw std::out_of_range("no cooling zone");
    return zone->SetFlowDleKrivky(speed);
  };
  Analyza(in);
}

// Without an owner, only the two temperatures are set and everything else keeps its default.
TIsolineInputs TTemperatureFile::GatherIsolineInputs(double tlikvidus, double tsolidus) {
  TIsolineInputs in;
  in.Tlikvidus = tlikvidus;
  in.Tsolidus = tsolidus;
  if (!Owner) return in;
  if (Owner->VoHeat) {
    in.HeatLevel = Owner->VoHeat->Level;
    in.CastSpeed = Owner->VoHeat->CastSpeed;
    in.Heat = Owner->VoHeat->NuHeat;
  }
  in.MouldLevel = MouldLevel(Owner);
  if (TCaster* caster = Owner->VoCaster) {
    in.CasterLength = caster->GetLength();
    in.NumberPyrometers = caster->NumberPyrometers();
    // Every one of the MaxPyrometers slots is filled from the caster, not just the first
    // NumberPyrometers.
    for (int ix = 0; ix < MaxPyrometers; ++ix) {
      in.PyrometerPosition[ix] = caster->GetPozitionPyrometers(ix);
      in.PyrometerSide[ix] = caster->GetSidePyrometers(ix);
    }
    in.NSegments = caster->VSegments ? caster->VSegments->NSegments() : 0;
  }
  if (Owner->VoSecondaryCooling) in.NCircle = Owner->VoSecondaryCooling->NCircle();
  if (Owner->VoSlab) {
    const TSlab& slab = *Owner->VoSlab;
    in.dw = slab.dw;
    in.dh = slab.dh;
    in.dz = slab.dz;
    in.Width = slab.Width;
    in.Height = slab.Height;
  }
  return in;
}

void TTemperatureFile::WriteFileTXT() {
  // Cast length and time as the last auxiliary pass copied them from the
  // calculation into the heat object.
  const double castLength = Owner && Owner->VoHeat ? Owner->VoHeat->CastLength : 0;
  const double castTime = Owner && Owner->VoHeat ? Owner->VoHeat->CastTime : 0;
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  // Any missing owner, heat or slab contributes 0 to the written values.
  WriteFileTXT(castLength, castTime, slab ? slab->dw : 0, slab ? slab->dh : 0, slab ? slab->dz : 0);
}

void TTemperatureFile::ReadFile() {
  // An empty name, or a file that does not exist, returns without change. The error_code overload
  // keeps exists from throwing.
  if (FileName.empty()) return;
  fs::path path(FileName);
  // A relative name is resolved under the log working directory.
  if (path.is_relative()) path = WorkingDirectories().Log / path;
  std::error_code ec;
  if (!fs::exists(path, ec)) return;

  TFieldText t = ParseFieldText(path);

  if (Owner && Owner->VoSlab) {
    TSlab& slab = *Owner->VoSlab;
    slab.nw = t.nw;
    slab.nh = t.nh;
    slab.nz = t.nz;
    // The width counts nw cells twice: dw 0.01 with nw 50 gives 1.0.
    slab.Width = t.dw * t.nw * 2;
    slab.Height = t.dh * t.nh;
    slab.Length = t.dz * t.nz;
    slab.SetElementLengths();
    // With a slab, the mesh is rebuilt from the file's sizes and the full VytvorPole path
    // allocates the field. Without one, only the arrays and blobs are sized.
    VytvorPole();
  } else {
    AllocateArrays(t.nw, t.nh, t.nz);
    AllocateBlobs();
  }
  // The starting values sit outside the limits, so the first value read replaces both. An empty T
  // leaves Tmax at Tminimal - 1, below Tmin.
  Tmax = Tminimal() - 1;
  Tmin = Tmaximal();
  for (double v : t.T) {
    if (v > Tmax) Tmax = v;
    if (v < Tmin) Tmin = v;
  }
  LoadField(t.T.data(), nullptr);
  FileRead = true;
  // Every slice read counts as computed.
  FMaxIZ = t.nz;
  EvaluateAfterRead();
}


void TTemperatureFile::NajdiIzoCary() {
  // Throws when there is no steel.
  if (!Owner || !Owner->VoSteel) throw std::logic_error("no steel");
  // The fronts lie where the enthalpy the calculation steps with has taken up
  // or given off all its latent heat: at the property table's liquidus and
  // solidus when it marks them. The host's liquidus and solidus queries keep
  // the composition formulas.
  ToSteel& steel = *Owner->VoSteel;
  double tl = 0, ts = 0;
  // Falls back to the composition formulas when the table gives no usable pair.
  if (!TableLiquidusSolidus(steel, tl, ts)) {
    tl = steel.GetTlikvidus();
    ts = steel.GetTSolidus();
  }
  NajdiIzoCary(GatherIsolineInputs(tl, ts));
}

// Runs nothing without an owner. The order is fixed: evaluation assignment, boundary load and
// execution, analysis, isolines, and the auxiliary calculation last.
void TTemperatureFile::EvaluateAfterRead() {
  if (!Owner) return;
  if (Owner->VoEvalue) Owner->VoEvalue->PrirazeniDoObjektu();
  if (Owner->VoBoundaryCondition) {
    Owner->VoBoundaryCondition->LoadOOstrik();
    Owner->VoBoundaryCondition->Execute();
  }
  Analyza();
  NajdiIzoCary();
  if (Owner->VoEvalue) Owner->VoEvalue->AuxCalculate();
}

}  // namespace sm
