// The picture of one steady state: surface temperatures of the three faces
// along the strand (centre lines and the whole faces as colour maps) and the
// shell with the liquid core, with the segments, the unbending point and the
// end of the cage marked.
#pragma once

#include <string>

#include "Options.h"
#include "Plant.h"
#include "Run.h"

namespace smdsm {

// The SVG document.
std::string StrandSvg(const Plant& plant, const Options& o, const Results& r);
// Writes it to `file`; false with a message on stderr when that fails.
bool WriteStrandSvg(const std::string& file, const Plant& plant, const Options& o, const Results& r);

}  // namespace smdsm
