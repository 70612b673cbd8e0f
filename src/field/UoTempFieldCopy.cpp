// Private copies of the temperature field object: its layout, the values the
// host sets and the results of the analysis, copied group by group, and the
// exchange of the field itself with a published one.
#include <algorithm>

#include "field/UoTempField.h"

namespace sm {

// Returns at once on self-copy. Buffers are rebuilt only when the grid sizes or the allocated
// state differ. Otherwise they are kept as they are, and none of their values are copied here. The
// configuration below is copied in every case.
void TTemperatureFile::CopyLayoutFrom(const TTemperatureFile& o) {
  if (this == &o) return;
  // Example: when both objects are allocated with the same iek, jek and kk, nothing is reallocated
  // and the target's field values stay as they were.
  if (iek != o.iek || jek != o.jek || kk != o.kk || Allocated() != o.Allocated()) {
    if (o.Allocated()) {
      // Arrays first, then blobs, the same order ReadFile uses when it has no slab.
      AllocateArrays(o.iek, o.jek, o.kk);
      AllocateBlobs();
    } else {
      // Source is unallocated: every grid buffer and both blobs are emptied and iDimBLOB is
      // zeroed. The target then matches the source's empty state.
      Temperature3D.Clear();
      Temperature_SR.Clear(), Temperature_LR.Clear(), Temperature_Side.Clear();
      Temperature_CW.Clear(), Temperature_CH.Clear();
      FEnt.clear(), Interval.clear(), Erezy.clear(), Qout.clear();
      TemperatureBLOB.reset(), EntalphiBLOB.reset();
      iDimBLOB = 0;
      // The sizes are taken over directly, so a second copy from the same source finds equal sizes
      // and skips reallocation.
      iek = o.iek, jek = o.jek, kk = o.kk;
    }
  }
  // Boundaries, cooling-zone ranges and nozzle tables for the three sides, both positions, file
  // names and the read flag follow whichever branch ran above.
  Hranice = o.Hranice;
  HraniceC_SR = o.HraniceC_SR, HraniceC_LR = o.HraniceC_LR, HraniceC_Side = o.HraniceC_Side;
  NuHraniceC_SR = o.NuHraniceC_SR, NuHraniceC_LR = o.NuHraniceC_LR, NuHraniceC_SIDE = o.NuHraniceC_SIDE;
  COZmin_SR = o.COZmin_SR, COZmax_SR = o.COZmax_SR;
  COZmin_LR = o.COZmin_LR, COZmax_LR = o.COZmax_LR;
  COZmin_SIDE = o.COZmin_SIDE, COZmax_SIDE = o.COZmax_SIDE;
  NuTrysek_SR = o.NuTrysek_SR, NuTrysek_LR = o.NuTrysek_LR, NuTrysek_SIDE = o.NuTrysek_SIDE;
  NuTrysek = o.NuTrysek;
  TyTrysek_SR = o.TyTrysek_SR, TyTrysek_LR = o.TyTrysek_LR, TyTrysek_SIDE = o.TyTrysek_SIDE;
  NuTyTrysek_SR = o.NuTyTrysek_SR, NuTyTrysek_LR = o.NuTyTrysek_LR, NuTyTrysek_SIDE = o.NuTyTrysek_SIDE;
  NuRuznychTyTrysek_SR = o.NuRuznychTyTrysek_SR, NuRuznychTyTrysek_LR = o.NuRuznychTyTrysek_LR;
  NuRuznychTyTrysek_SIDE = o.NuRuznychTyTrysek_SIDE;
  FiPozitionUnBending = o.FiPozitionUnBending;
  FiPozitionEndCage = o.FiPozitionEndCage;
  FileName = o.FileName;
  FileNameVysledky = o.FileNameVysledky;
  FileRead = o.FileRead;
  FMinIZ = o.FMinIZ, FMaxIZ = o.FMaxIZ, FMaxIZZmena = o.FMaxIZZmena;
}

// Copies only the pyrometer measurements and the limits and band the host sets. Sizes, buffers and
// results are left alone, and a self-copy is skipped.
void TTemperatureFile::CopyHostValuesFrom(const TTemperatureFile& o) {
  if (this == &o) return;
  FMeasurePyrometer = o.FMeasurePyrometer;
  LimitSurfaceTemperatureSegment = o.LimitSurfaceTemperatureSegment;
  LimitLiquidLengthMin = o.LimitLiquidLengthMin;
  LimitMetalurgicalLengthMax = o.LimitMetalurgicalLengthMax;
  LimitSurfaceTemperatureUnBendingMin = o.LimitSurfaceTemperatureUnBendingMin;
  LimitSurfaceTemperatureUnBendingMax = o.LimitSurfaceTemperatureUnBendingMax;
  LimitSurfaceTemperatureEndCageMin = o.LimitSurfaceTemperatureEndCageMin;
  LimitSurfaceTemperatureEndCageMax = o.LimitSurfaceTemperatureEndCageMax;
  SurfaceTemperatureSegmentBand = o.SurfaceTemperatureSegmentBand;
}

// Copies the scalar and per-side results of an analysis. The per-cell vectors are copied
// afterwards, only under the conditions checked at the end.
void TTemperatureFile::CopyResultsFrom(const TTemperatureFile& o) {
  if (this == &o) return;
  SegmentSurfaceTemperature_SR = o.SegmentSurfaceTemperature_SR;
  SegmentSurfaceTemperature_LR = o.SegmentSurfaceTemperature_LR;
  SegmentSurfaceTemperature_Side = o.SegmentSurfaceTemperature_Side;
  SegmentShell_SR = o.SegmentShell_SR, SegmentShell_LR = o.SegmentShell_LR, SegmentShell_Side = o.SegmentShell_Side;
  CoolingSurfaceTemperature_SR = o.CoolingSurfaceTemperature_SR;
  CoolingSurfaceTemperature_LR = o.CoolingSurfaceTemperature_LR;
  CoolingSurfaceTemperature_Side = o.CoolingSurfaceTemperature_Side;
  CoolingShell_SR = o.CoolingShell_SR, CoolingShell_LR = o.CoolingShell_LR, CoolingShell_Side = o.CoolingShell_Side;
  Esuma = o.Esuma, QSegment = o.QSegment, Tekutalik = o.Tekutalik, Tekuta = o.Tekuta;
  Tprumerna = o.Tprumerna, STprumerna = o.STprumerna;
  TemperatureEnd = o.TemperatureEnd, TemperatureFall = o.TemperatureFall, TemperatureGrad = o.TemperatureGrad;
  TemperatureProfile = o.TemperatureProfile, HeatLost = o.HeatLost;
  G_Flow = o.G_Flow;
  G_CastingSpeed = o.G_CastingSpeed;
  Tmax = o.Tmax, Tmin = o.Tmin;
  MetallurgicalLengthMax = o.MetallurgicalLengthMax, LiquidPoolLengthMax = o.LiquidPoolLengthMax;
  MetallurgicalLengthCenter = o.MetallurgicalLengthCenter, LiquidPoolLengthCenter = o.LiquidPoolLengthCenter;
  SolidificationConst = o.SolidificationConst, CasTuhnutiMax = o.CasTuhnutiMax;
  LiquidAtMachineEnd = o.LiquidAtMachineEnd;
  SurfaceTemperatureUnBending = o.SurfaceTemperatureUnBending;
  SurfaceTemperatureEndCage = o.SurfaceTemperatureEndCage;
  ErrorSurfaceTemperatureUnBending = o.ErrorSurfaceTemperatureUnBending;
  ErrorSurfaceTemperatureEndCage = o.ErrorSurfaceTemperatureEndCage;
  TeplotniRozdil = o.TeplotniRozdil;
  cislovypoctu = o.cislovypoctu;
  FCalculatePyrometer = o.FCalculatePyrometer;
  FErrorPyrometer = o.FErrorPyrometer;
  // Same grid: the sizes agree and the copies reuse the buffers.
  if (iek == o.iek && jek == o.jek && kk == o.kk) {
    // Each vector is copied element by element into the existing storage, so no reallocation
    // happens. A vector whose length differs from the source keeps its own values.
    if (Interval.size() == o.Interval.size()) std::copy(o.Interval.begin(), o.Interval.end(), Interval.begin());
    if (Erezy.size() == o.Erezy.size()) std::copy(o.Erezy.begin(), o.Erezy.end(), Erezy.begin());
    if (Qout.size() == o.Qout.size()) std::copy(o.Qout.begin(), o.Qout.end(), Qout.begin());
  }
}

// Exchanges the field with the caller's buffers instead of copying it. The temperature array must
// be 3-D with one more point than cells on each axis (iek 10 needs extent 0 of 11), and the
// enthalpy must have FEnt's length. On any mismatch, or when unallocated, it returns false and
// nothing moves. On success the caller holds the previous field.
bool TTemperatureFile::SwapField(DynDoubleArray& temperature, std::vector<double>& enthalpy) {
  if (!Allocated() || temperature.Rank() != 3 || temperature.Extent(0) != iek + 1 ||
      temperature.Extent(1) != jek + 1 || temperature.Extent(2) != kk + 1 || enthalpy.size() != FEnt.size())
    return false;
  Temperature3D.Swap(temperature);
  FEnt.swap(enthalpy);
  return true;
}

}  // namespace sm
