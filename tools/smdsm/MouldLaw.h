// How the mould heat follows the casting speed when nobody measured it.
//
// The local heat flux into a mould falls with the time t the steel has spent
// below the meniscus as q(t) = A - B * sqrt(t) (J. Savage and W. H. Pritchard,
// "The problem of rupture of the billet in the continuous casting of steel",
// J. Iron Steel Inst. 178 (1954) 269-277). A plate takes the mean of that
// flux over the dwell time tm = (mould length - level) / casting speed:
//
//   mean q(tm) = A - 2/3 * B * sqrt(tm)
//
// with the coefficients the library's mould uses for its own dwell-time law,
// A = 2.688 MW/m2 and B = 0.26363 MW/(m2 s^0.5). (Taking A - B * sqrt(tm)
// itself as the mean, as the mould's law does, gives the flux at the mould
// exit: at 0.6 m/min on a 0.8 m mould 0.33 MW/m2, less than a third of the
// mean of the same law, so that a metre of strand would lose less heat in
// the mould at 0.6 than at 1 m/min.) Only the ratio of the law at two speeds is used: the configured
// mould water holds at a reference speed, and at another speed each plate's
// water rise is scaled by mean q(tm(v)) / mean q(tm(vref)), its flow kept.
#pragma once

#include "LSmDSMX.h"

namespace smdsm {

struct MouldLaw {
  static constexpr double A = 2.688e6;   // W/m2
  static constexpr double B = 2.6363e5;  // W/(m2 s^0.5)
  // The local flux falls no lower than this share of A: the law alone
  // would reach 0 after (A/B)^2 = 104 s in the mould (0.46 m/min on a 0.8 m
  // mould) and then turn negative.
  static constexpr double FloorShare = 0.1;
  // Highest water rise the mould accepts (its limit is 20 K); above it the
  // flow rises instead.
  static constexpr double MaxRise = 19.5;

  // Dwell time in s of the steel between the meniscus and the mould exit.
  static double DwellTime(double mouldHeight, double level, double speed);
  // Mean heat flux over the dwell time, W/m2, of the local flux A - B sqrt(t)
  // held at FloorShare * A once it falls there.
  static double MeanFlux(double dwell);
  // Mean flux at `speed` over the one at `refSpeed`.
  static double Ratio(double speed, double refSpeed, double mouldHeight, double level);
  // The mould water at `speed`: `ref` (valid at refSpeed) with every rise
  // scaled by the ratio; a rise above MaxRise is held there and the plate's
  // flow raised so that the heat is the same.
  static SmMoldCoolingBlock WaterAt(const SmMoldCoolingBlock& ref, double ratio);
};

}  // namespace smdsm
