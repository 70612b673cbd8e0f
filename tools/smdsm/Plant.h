// The caster as smdsm sees it through the library's exports, and the process
// data a plant would feed at a casting speed.
#pragma once

#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "Options.h"

namespace smdsm {

struct PlantItem {
  std::string name;
  double start = 0, end = 0;  // mm from the mould top
};

struct Plant {
  SmCasterLayout layout{};
  std::vector<PlantItem> segments;
  std::vector<PlantItem> loops;
  SmMoldCoolingBlock mouldRef{};     // mould water at the reference speed
  SmSecondaryCoolingBlock spraysRef{};  // spray water as configured
};

// Reads the layout, the configured mould water (the water in use where the
// configuration gives none) and the spray water in use. False with a message
// when the library does not answer.
bool LoadPlant(Plant& plant);

// What was fed at one speed.
struct Feed {
  double speed = 0;
  double castTemp = 0;
  double mouldRatio = 1;       // mean mould flux over the one at the reference speed
  SmMoldCoolingBlock mould{};
  SmSecondaryCoolingBlock sprays{};
  std::vector<bool> noCurve;   // loops without a cooling curve (flow kept)
};

// Sets the process data of one speed: technology, and unless the options
// keep the cooling, the mould water by the mould law and each loop's flow by
// its cooling curve (pressures by the nozzles' square law). Messages for
// replaced values go to stderr.
Feed FeedSpeed(const Plant& plant, const Options& o, double speed, double castTemp);

}  // namespace smdsm
