// How the mould heat follows the casting speed when nobody measured it.
//
// The local heat flux into a mould falls with the time t the steel has spent
// below the meniscus as q(t) = A - B * sqrt(t) (J. Savage and W. H. Pritchard,
// "The problem of rupture of the billet in the continuous casting of steel",
// J. Iron Steel Inst. 178 (1954) 269-277: 64 - 8 sqrt(t) cal/(cm2 s), that is
// A = 2.68 MW/m2 and B = 0.335 MW/(m2 s^0.5), the form in which the
// continuous-casting literature quotes it since). A plate takes the mean of
// that flux over the dwell time tm = (mould length - level) / casting speed:
//
//   mean q(tm) = A - 2/3 * B * sqrt(tm)      (2.68 - 0.223 sqrt(tm) MW/m2)
//
// The library's mould has a dwell-time law of its own for its distribution
// (A - B' sqrt(tm) with B' = 0.26363 MW/(m2 s^0.5), taken there as the mean
// itself); that one gives 0.48 MW/m2 at 0.6 m/min on a 0.8 m mould and about
// the same heat per metre of strand at every speed, so it is not used for the
// heat here. Only the ratio of the law at two speeds is used: the configured
// mould water holds at a reference speed, and at another speed each plate's
// water rise is scaled by mean q(tm(v)) / mean q(tm(vref)), its flow kept.
#pragma once

#include "LSmDSMX.h"

namespace smdsm {

struct MouldLaw {
  static constexpr double A = 2.68e6;   // W/m2
  static constexpr double B = 3.35e5;   // W/(m2 s^0.5)
  // The local flux falls no lower than this share of A: the law alone
  // would reach 0 after (A/B)^2 = 64 s in the mould (0.66 m/min on a 0.8 m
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
  // Mean heat flux, W/m2, the water of `b` takes from the four plates of a
  // mould for a slab of width x thickness (mm) over mouldHeight - level (mm);
  // 0 when that area is empty.
  static double WaterFlux(const SmMoldCoolingBlock& b, double width, double thickness, double mouldHeight,
                          double level);
};

}  // namespace smdsm
