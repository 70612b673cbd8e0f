// Types shared by the model classes.
#pragma once

#include <vector>

#include "platform/Limits.h"

namespace sm {

// T1Ddouble, T2Ddouble, T3Ddouble: 1-, 2- and 3-dimensional dynamic arrays of double.
using T1Ddouble = std::vector<double>;
using T2Ddouble = std::vector<T1Ddouble>;
using T3Ddouble = std::vector<T2Ddouble>;

// Faces of the strand in the equipment lists; the ordinal is what sheets store.
enum class TSideType : int { SmallR = 0, LargeR = 1, Side = 2 };

// Face of a pyrometer.
enum class TOrderType : int { otSmall = 0, otLarge = 1, otLeft = 2, otRight = 3 };

// Kind of caster.
enum class TCasterType : int { ctSlab = 0, ctBillet = 1, ctRoundBillet = 2, ctBloom = 3 };

// Capacities of the per-segment and per-cooling-zone tables and of the pyrometers.
inline constexpr int MaxSegments = limits::Segments;
inline constexpr int MaxCoolingZones = limits::CoolingZones;
inline constexpr int MaxPyrometers = limits::Pyrometers;

}  // namespace sm
