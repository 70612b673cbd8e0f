/*
 * Derives the mould heat at a casting speed from the dwell-time law: DwellTime turns mould length,
 * level and speed into seconds, MeanFlux averages the local flux with its floor, Ratio compares
 * two speeds, WaterAt scales each plate's water rise by that ratio, and WaterFlux turns water heat
 * back into flux over the wetted mould area.
 */
#include "MouldLaw.h"

#include <algorithm>
#include <cmath>

namespace smdsm {

double MouldLaw::DwellTime(double mouldHeight, double level, double speed) {
  // mm to m and m/min to m/s: an 800 mm mould, 100 mm level and 1.0 m/min give 0.7 / (1 / 60) = 42
  // s.
  return std::max(mouldHeight - level, 0.0) / 1000.0 / (speed / 60.0);
}

double MouldLaw::MeanFlux(double dwell) {
  const double floor = FloorShare * A;
  // (0.9 * A / B) squared is 7.2 squared, about 51.8 s.
  const double t1 = (A - floor) / B * ((A - floor) / B);  // the local flux reaches the floor
  // A dwell of 0 or less is raised to 1e-9 s so the division below stays finite.
  const double t = std::max(dwell, 1e-9);
  // At 42 s this gives 2.68e6 - 223333 * 6.48, about 1.23e6 W/m2.
  if (t <= t1) return A - 2.0 / 3.0 * B * std::sqrt(t);
  // The integral of A - B sqrt(t) up to t1 plus the floor held from t1 to t, divided by t.
  return (A * t1 - 2.0 / 3.0 * B * t1 * std::sqrt(t1) + floor * (t - t1)) / t;
}

double MouldLaw::Ratio(double speed, double refSpeed, double mouldHeight, double level) {
  return MeanFlux(DwellTime(mouldHeight, level, speed)) / MeanFlux(DwellTime(mouldHeight, level, refSpeed));
}

SmMoldCoolingBlock MouldLaw::WaterAt(const SmMoldCoolingBlock& ref, double ratio) {
  SmMoldCoolingBlock b = ref;
  auto plate = [ratio](double& flow, double& rise) {
    const double heat = flow * rise * ratio;  // proportional to the plate's heat
    rise *= ratio;
    if (rise > MaxRise) {
      rise = MaxRise;
      // Flow is raised so that flow times rise still equals the scaled heat.
      flow = heat / rise;
    }
  };
  plate(b.FlowSR, b.DeltaTSR);
  plate(b.FlowLR, b.DeltaTLR);
  plate(b.FlowLeft, b.DeltaTLeft);
  plate(b.FlowRight, b.DeltaTRight);
  return b;
}

double MouldLaw::WaterFlux(const SmMoldCoolingBlock& b, double width, double thickness, double mouldHeight,
                           double level) {
  // Water: 1000 kg/m3, 4183 J/(kg K); flows in l/min.
  auto heat = [](double flow, double rise) { return 1000.0 * 4183.0 * rise * flow / 1000.0 / 60.0; };
  const double total = heat(b.FlowSR, b.DeltaTSR) + heat(b.FlowLR, b.DeltaTLR) + heat(b.FlowLeft, b.DeltaTLeft) +
                       heat(b.FlowRight, b.DeltaTRight);
  // Mould perimeter 2 * (width + thickness) times the active height below the level, both
  // converted from mm to m.
  const double area = 2.0 * (width + thickness) / 1000.0 * std::max(mouldHeight - level, 0.0) / 1000.0;
  return area > 0 ? total / area : 0.0;
}

}  // namespace smdsm
