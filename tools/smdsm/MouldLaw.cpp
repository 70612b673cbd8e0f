#include "MouldLaw.h"

#include <algorithm>
#include <cmath>

namespace smdsm {

double MouldLaw::DwellTime(double mouldHeight, double level, double speed) {
  return std::max(mouldHeight - level, 0.0) / 1000.0 / (speed / 60.0);
}

double MouldLaw::MeanFlux(double dwell) {
  return std::max(A - 2.0 / 3.0 * B * std::sqrt(std::max(dwell, 0.0)), FloorShare * A);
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
      flow = heat / rise;
    }
  };
  plate(b.FlowSR, b.DeltaTSR);
  plate(b.FlowLR, b.DeltaTLR);
  plate(b.FlowLeft, b.DeltaTLeft);
  plate(b.FlowRight, b.DeltaTRight);
  return b;
}

}  // namespace smdsm
