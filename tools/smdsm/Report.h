// The tables smdsm prints.
#pragma once

#include <cstdio>
#include <vector>

#include "Options.h"
#include "Plant.h"
#include "Run.h"

namespace smdsm {

// Results of one steady state: lengths, unbending and end of the cage, one
// row per segment end and one per cooling loop.
void PrintResults(FILE* out, const Plant& plant, const Options& o, const Results& r);

// One row per speed of a sweep.
void PrintSweep(FILE* out, const Plant& plant, const Options& o, const std::vector<Results>& rows);

// Depth (mm) of an isotherm below a face at length node k, read from a cut
// through the strand (cross nodes of spacing `step` mm, the face at node
// `fromEnd ? n1 - 1 : 0`): where the temperature first reaches `front`,
// interpolated between nodes, at most `maxDepth` (the middle of the section);
// 0 when the surface itself is at or above `front`.
double FrontDepth(const Cut& cut, int k, double step, bool fromEnd, double front, double maxDepth);

}  // namespace smdsm
