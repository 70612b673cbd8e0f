// The caster and steel description exports (ExportsDescribe.cpp).
#pragma once

#include "core/UoInit.h"

namespace sm {

// Called by every description export once it has changed the description
// (caster, segments, rows, nozzle types, loops, curves, mould, steel). The
// one place where whoever keeps results derived from the description learns
// that it changed. Runs under the model lock.
void DescriptionChanged(TInitData& init);

// Largest number of nozzle rows or roller rows per face a description may
// give.
inline constexpr int MaxRowsPerFace = 1000;

// Largest magnitude of a description value; anything beyond is no plant
// value and is refused.
inline constexpr double MaxDescriptionValue = 1e9;

}  // namespace sm
