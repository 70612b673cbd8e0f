// Analysis of the temperature field: the temperature range and the cuts with
// the cooling-curve flows (Analyza), and the solidification front with the
// surface, shell, zone and heat results (NajdiIzoCary).
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/UoLog.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"

namespace sm {

void TTemperatureFile::Analyza(const TFlowInputs& in) {
  // 1. Temperature range of the field, kept inside the library's range.
  // Four running extremes side by side, so that each comparison need not
  // wait for the one before (the extremes of a set do not depend on the
  // order it is taken in; a NaN is passed over as before).
  double hi[4] = {in.Tminimal, in.Tminimal, in.Tminimal, in.Tminimal};
  double lo[4] = {in.Tmaximal, in.Tmaximal, in.Tmaximal, in.Tmaximal};
  auto take = [&](int lane, double t) {
    hi[lane] = t > hi[lane] ? t : hi[lane];
    lo[lane] = t < lo[lane] ? t : lo[lane];
  };
  if (Allocated())
    for (int i = 0; i < iek; ++i)
      for (int j = 0; j < jek; ++j) {
        const double* row = Temperature3D.Row(i, j);
        int k = 0;
        for (; k + 4 <= kk; k += 4) take(0, row[k]), take(1, row[k + 1]), take(2, row[k + 2]), take(3, row[k + 3]);
        for (; k < kk; ++k) take(0, row[k]);
      }
  for (int lane = 1; lane < 4; ++lane) {
    hi[0] = hi[lane] > hi[0] ? hi[lane] : hi[0];
    lo[0] = lo[lane] < lo[0] ? lo[lane] : lo[0];
  }
  Tmax = hi[0];
  Tmin = lo[0];
  if (Tmin >= Tmax) {
    Tmax = in.Tmaximal;
    Tmin = in.Tminimal;
  }
  if (Tmin < in.Tminimal) Tmin = in.Tminimal;
  if (Tmax > in.Tmaximal) Tmax = in.Tmaximal;

  // 2, 3
  FillCuts();
  G_CastingSpeed = in.CastSpeed;

  // 4. Flow of every zone by its cooling curve.
  const int nZones = std::min(in.NumberOfCircuts, NTable);
  for (int z = 0; z < nZones; ++z) {
    try {
      if (!in.FlowByCurve) throw std::logic_error("no cooling zones");
      G_Flow[z] = in.FlowByCurve(z, in.CastSpeed);
    } catch (...) {
      LogModelEvent(KindError, 421, "Exception of calculation of secondary cooling flow");
    }
  }
}

namespace {

// Position below the meniscus where the temperature crosses tx between
// nodes k-1 and k.
double CrossingPosition(double tPrev, double tk, double tx, int k, double dz) {
  if (tPrev == tk) return (k - 1) * dz;
  return (tPrev - tx) * dz / (tPrev - tk) + (k - 1) * dz;
}

}  // namespace

void TTemperatureFile::NajdiIzoCary(const TIsolineInputs& in) {
  if (!Allocated()) return;
  if (!(in.dz > 0) || !(in.dw > 0) || !(in.dh > 0)) throw std::invalid_argument("slab mesh without spacing");
  const double dz = in.dz;
  const int nw = iek, nh = jek, nz = kk;
  auto T = [&](int i, int j, int k) { return Temperature3D(i, j, k); };
  // Length nodes read from the tables are kept inside the modelled strand.
  auto K = [&](int node) { return std::clamp(node, 0, nz - 1); };

  // 1. Solidification front per column. A crossing that lies beyond the end
  // of the machine (the mesh may reach a little past it) is not one inside
  // the machine and reads the caster length like a crossing not found.
  const double machineEnd = in.CasterLength - in.MouldLevel;
  auto inMachine = [&](double position) { return !(machineEnd > 0) || position <= machineEnd; };
  bool liquidAtEnd = false;
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      const double* t = Temperature3D.Row(i, j);
      double liquidus = in.CasterLength, solidus = in.CasterLength;
      bool solid = false;
      int k = 1;
      for (; k < nz; ++k)
        if (t[k] < in.Tlikvidus) {
          const double p = CrossingPosition(t[k - 1], t[k], in.Tlikvidus, k, dz);
          if (inMachine(p)) liquidus = p;
          break;
        }
      for (; k < nz; ++k)
        if (t[k] < in.Tsolidus) {
          const double p = CrossingPosition(t[k - 1], t[k], in.Tsolidus, k, dz);
          if (inMachine(p)) solidus = p, solid = true;
          break;
        }
      if (!solid) liquidAtEnd = true;
      IntervalAt(i, j, 0) = solidus;
      IntervalAt(i, j, 1) = liquidus;
      IntervalAt(i, j, 2) = in.CastSpeed > 0.1 ? (solidus - liquidus) / 1000 / (in.CastSpeed / 60) : 0;
    }

  // 2. Lengths.
  CasTuhnutiMax = 0;
  MetallurgicalLengthMax = 0;
  LiquidPoolLengthMax = 0;
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      CasTuhnutiMax = std::max(CasTuhnutiMax, IntervalAt(i, j, 2));
      MetallurgicalLengthMax = std::max(MetallurgicalLengthMax, IntervalAt(i, j, 0));
      LiquidPoolLengthMax = std::max(LiquidPoolLengthMax, IntervalAt(i, j, 1));
    }
  MetallurgicalLengthCenter = IntervalAt(0, nh / 2, 0);
  LiquidPoolLengthCenter = IntervalAt(0, nh / 2, 1);
  // A liquid core at the end of the machine is not a metallurgical length:
  // say so once per heat and keep the state for the host.
  LiquidAtMachineEnd = liquidAtEnd ? 1 : 0;
  if (liquidAtEnd && FLiquidEndReportedHeat != in.Heat) {
    FLiquidEndReportedHeat = in.Heat;
    LogModelEvent(KindWarning, 432,
                  Format("Liquid core at the end of the machine (heat %d): no metallurgical length", {in.Heat}));
  }

  // 3, 4. Shell thickness: each face is scanned from the surface inwards for
  // the first node whose solidus position (below the meniscus, as the border)
  // lies at or beyond the border. Where every node of the scan is solid
  // before the border, the section is solid through: half the thickness
  // (narrow face: half the width).
  enum Face { SR, LR, SIDE };
  auto shell = [&](Face face, int node, double& result) {
    const double border = node * dz;
    const int count = face == SIDE ? nw : (nh - 1) / 2 + 1;
    const double spacing = face == SIDE ? in.dw : in.dh;
    const double half = face == SIDE ? in.Width / 2 : in.Height / 2;
    auto P = [&](int n) {
      switch (face) {
        case SR: return IntervalAt(0, n, 0);
        case LR: return IntervalAt(0, nh - 1 - n, 0);
        default: return IntervalAt(nw - 1 - n, nh / 2, 0);
      }
    };
    for (int n = 0; n < count; ++n) {
      const double p = P(n);
      if (p >= border) {
        if (n == 0) {
          result = 0;
        } else {
          const double a = std::abs(p - border);
          const double b = std::abs(P(n - 1) - border);
          result = std::min(n * spacing - a / (a + b) * spacing, half);
        }
        return;
      }
    }
    result = half;
  };
  for (int s = 0; s < NTable; ++s)
    if (s == 0 || Hranice[s] > 0) {
      shell(SR, Hranice[s], SegmentShell_SR[s]);
      shell(LR, Hranice[s], SegmentShell_LR[s]);
      shell(SIDE, Hranice[s], SegmentShell_Side[s]);
    }
  for (int r = 0; r < NTable; ++r) {
    if (r == 0 || HraniceC_SR[r].Node > 0) shell(SR, HraniceC_SR[r].Node, CoolingShell_SR[r]);
    if (r == 0 || HraniceC_LR[r].Node > 0) shell(LR, HraniceC_LR[r].Node, CoolingShell_LR[r]);
    if (r == 0 || HraniceC_Side[r].Node > 0) shell(SIDE, HraniceC_Side[r].Node, CoolingShell_Side[r]);
  }

  // 5. Liquid fractions of the cross-section at the segment borders.
  auto fraction = [&](int k, double limit) {
    double sum = 0;
    for (int i = 0; i < nw - 1; ++i)
      for (int j = 0; j < nh - 1; ++j) {
        const int c = (T(i, j, k) >= limit) + (T(i + 1, j, k) >= limit) + (T(i, j + 1, k) >= limit) +
                      (T(i + 1, j + 1, k) >= limit);
        sum += c == 4 ? 1.0 : c >= 2 ? 0.5 : c == 1 ? 0.25 : 0.0;
      }
    const double cells = static_cast<double>(nh - 2) * static_cast<double>(nw - 2);
    if (cells <= 0) return sum > 0 ? 100.0 : 0.0;
    return std::min(sum / cells * 100, 100.0);
  };
  for (int s = 0; s < NTable; ++s) {
    if (Hranice[s] < 1) {
      Tekuta[s] = 0;
      Tekutalik[s] = 0;
      continue;
    }
    const int k = K(Hranice[s]);
    Tekuta[s] = fraction(k, in.Tsolidus);
    Tekutalik[s] = fraction(k, in.Tlikvidus);
  }

  // 6. Surface temperatures at the segment and cooling-zone borders.
  for (int s = 0; s < NTable; ++s)
    if (s == 0 || Hranice[s] > 0) {
      const int k = K(Hranice[s]);
      SegmentSurfaceTemperature_SR[s] = T(0, 0, k);
      SegmentSurfaceTemperature_LR[s] = T(0, nh - 1, k);
      SegmentSurfaceTemperature_Side[s] = T(nw - 1, nh / 2, k);
    }
  for (int r = 0; r < NTable; ++r) {
    if (r == 0 || HraniceC_SR[r].Node > 0) CoolingSurfaceTemperature_SR[r] = T(0, 0, K(HraniceC_SR[r].Node));
    if (r == 0 || HraniceC_LR[r].Node > 0) CoolingSurfaceTemperature_LR[r] = T(0, nh - 1, K(HraniceC_LR[r].Node));
    if (r == 0 || HraniceC_Side[r].Node > 0)
      CoolingSurfaceTemperature_Side[r] = T(nw - 1, nh / 2, K(HraniceC_Side[r].Node));
  }

  // 7. Pyrometers inside the modelled strand.
  for (int ix = 0; ix < std::min(in.NumberPyrometers, MaxPyrometers); ++ix) {
    const double pos = (in.PyrometerPosition[ix] - in.HeatLevel) / dz;
    if (!(pos >= 1) || !(pos < nz)) continue;
    const int k = static_cast<int>(TruncToInt(pos));
    double t;
    switch (in.PyrometerSide[ix]) {
      case TOrderType::otSmall: t = T(0, 0, k); break;
      case TOrderType::otLarge: t = T(0, nh - 1, k); break;
      default: t = T(nw - 1, nh / 2, k); break;
    }
    FCalculatePyrometer[ix] = t;
    FErrorPyrometer[ix] = FMeasurePyrometer[ix] - t;
  }

  // 8. Unbending point and end of the cage against their windows: each the
  // mean of four small-radius surface nodes around its node.
  {
    const int u = FiPozitionUnBending, e = FiPozitionEndCage;
    SurfaceTemperatureUnBending = (T(0, 0, K(u)) + T(1, 0, K(u)) + T(0, 0, K(u - 1)) + T(0, 0, K(u + 1))) / 4;
    SurfaceTemperatureEndCage = (T(0, 0, K(e)) + T(1, 0, K(e)) + T(0, 0, K(e - 1)) + T(0, 0, K(e + 1))) / 4;
    auto judge = [](double t, double lo, double hi, double& err) {
      if (t > hi) err = t - hi;
      if (t < lo) err = t - lo;
      if (t > lo && t < hi) err = 0;
    };
    judge(SurfaceTemperatureUnBending, LimitSurfaceTemperatureUnBendingMin, LimitSurfaceTemperatureUnBendingMax,
          ErrorSurfaceTemperatureUnBending);
    judge(SurfaceTemperatureEndCage, LimitSurfaceTemperatureEndCageMin, LimitSurfaceTemperatureEndCageMax,
          ErrorSurfaceTemperatureEndCage);
  }

  // 9. Per cooling circuit: surface temperature course and heat removed.
  struct ZoneFace {
    const ITable& nozzles;
    const Table& cozMin;
    const Table& cozMax;
    int i, j;               // reference line
    int i0, i1, j0, j1;     // band of cells for the heat content
  };
  const int sideFrom = std::max(0, nw - 1 - static_cast<int>(TruncToInt(in.Height / 2 / in.dw)));
  const ZoneFace zoneFaces[3] = {
      {NuTrysek_SIDE, COZmin_SIDE, COZmax_SIDE, nw - 1, (nh - 1) / 2, sideFrom, nw - 2, 0, nh - 2},
      {NuTrysek_LR, COZmin_LR, COZmax_LR, 0, nh - 1, 0, nw - 2, std::max(0, nh / 2 - 1), nh - 2},
      {NuTrysek_SR, COZmin_SR, COZmax_SR, 0, 0, 0, nw - 2, 0, nh / 2 - 1},
  };
  auto nodeOf = [&](double z) {
    const double v = (z - in.HeatLevel) / dz;
    return K(static_cast<int>(std::clamp(Trunc(v), -1.0, static_cast<double>(nz))));
  };
  auto heatContent = [&](const ZoneFace& f, int D, int k) {
    double sum = 0;
    for (int i = f.i0; i <= f.i1; ++i)
      for (int j = f.j0; j <= f.j1; ++j)
        sum += (EntAt(i, j, k) + EntAt(i + 1, j, k) + EntAt(i, j + 1, k) + EntAt(i + 1, j + 1, k)) / 4 * in.dw *
               in.dh / 1e9;
    return (f.cozMax[D] - f.cozMin[D]) * sum;
  };
  const int nCircuits = std::min(in.NCircle, NTable);
  for (int D = 0; D < nCircuits; ++D) {
    if (NuTrysek[D] < 1) {
      LogModelEvent(KindError, 474, "Cooling circuit do not contain nozzle");
      continue;
    }
    for (const ZoneFace& f : zoneFaces) {
      if (f.nozzles[D] <= 0) continue;
      const int k1 = nodeOf(f.cozMin[D]), k2 = nodeOf(f.cozMax[D]);
      const double length = (f.cozMax[D] - f.cozMin[D]) / 1000;
      const double fall = T(f.i, f.j, k2) - T(f.i, f.j, k1);
      TemperatureEnd[D] = T(f.i, f.j, k2);
      TemperatureFall[D] = fall;
      TemperatureGrad[D] = length > 0 ? fall / length : 0;
      TemperatureProfile[D] = length > 0 ? fall * fall / (length * length) : 0;
    }
    try {
      HeatLost[D] = 0;
      for (const ZoneFace& f : zoneFaces) {
        if (f.nozzles[D] <= 0) continue;
        const int k1 = nodeOf(f.cozMin[D]), k2 = nodeOf(f.cozMax[D]);
        HeatLost[D] += heatContent(f, D, k1) - heatContent(f, D, k2);
      }
      if (!std::isfinite(HeatLost[D])) throw std::range_error("heat lost");
    } catch (...) {
      LogModelEvent(KindError, 429, "Error calculation of Heat lost");
    }
  }

  // 10. Mean temperature and mean deviation at the segment borders.
  for (int s = 0; s < NTable; ++s) {
    if (Hranice[s] <= 0) continue;
    const int k = K(Hranice[s]);
    double sum = 0;
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nh; ++j) sum += T(i, j, k);
    const double mean = sum / (static_cast<double>(nw) * nh);
    double dev = 0;
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nh; ++j) dev += std::abs(T(i, j, k) - mean);
    Tprumerna[s] = mean;
    STprumerna[s] = dev / (static_cast<double>(nw) * nh);
  }

  // 11. Heat content per slice and heat removed between slices (the factor 2
  // accounts for the half width).
  // Summed column by column along the slices (the enthalpy runs along the
  // strand in memory): each slice's sum takes its terms in the same order as
  // a sum slice by slice would.
  const double cell = in.dw * in.dh * dz / 1e9;
  double* const slices = Erezy.data();
  std::fill(slices, slices + nz, 0.0);
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      const double* e = &EntAt(i, j, 0);
      int k = 0;
      for (; k + 4 <= nz; k += 4) {
        const double s0 = slices[k] + cell * e[k], s1 = slices[k + 1] + cell * e[k + 1];
        const double s2 = slices[k + 2] + cell * e[k + 2], s3 = slices[k + 3] + cell * e[k + 3];
        slices[k] = s0, slices[k + 1] = s1, slices[k + 2] = s2, slices[k + 3] = s3;
      }
      for (; k < nz; ++k) slices[k] += cell * e[k];
    }
  for (int k = 0; k + 1 < nz; ++k) Qout[k] = std::max(0.0, 2 * (Erezy[k] - Erezy[k + 1]));

  // 12. Per segment. Borders past the modelled strand count as its last slice;
  // an entry whose next border lies beyond the table removes nothing.
  const int lastSegment = std::min(in.NSegments + 1, NTable - 1);
  for (int s = 0; s <= lastSegment; ++s) {
    const int from = K(Hranice[s]);
    Esuma[s] = Erezy[from];
    double q = 0;
    if (s + 1 < NTable && Hranice[s + 1] >= Hranice[s]) {
      const int to = K(Hranice[s + 1]);
      for (int k = from; k <= to; ++k) q += Qout[k];
    }
    QSegment[s] = q;
  }

  // 13. Solidification constant.
  SolidificationConst = 0;
  if (MetallurgicalLengthCenter > 0 && in.CastSpeed > 0.05) {
    const double c = in.Height / (2 * std::sqrt(MetallurgicalLengthCenter / 1000 / in.CastSpeed));
    if (std::isfinite(c)) SolidificationConst = c;
  }
}

}  // namespace sm
