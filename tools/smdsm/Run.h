// Running the calculation to a steady state and collecting its results.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "Options.h"
#include "Plant.h"

namespace smdsm {

// A two-dimensional cut of the published field: n1 cross nodes by nz slices.
struct Cut {
  int n1 = 0, nz = 0;
  std::vector<double> v;  // v[i * nz + k]
  double at(int i, int k) const { return v[static_cast<std::size_t>(i) * nz + k]; }
  bool empty() const { return v.empty(); }
};

struct Results {
  Feed feed;
  double liquidus = 0, solidus = 0;
  SmDimensionRecord dim{};
  double seg[125] = {};
  double cool[120] = {};
  double zdim[85] = {};
  std::vector<std::array<double, 22>> loops;
  std::vector<double> curveFlows;  // each loop's cooling-curve flow at the speed
  double ml = 0, ll = 0, tUnbend = 0, tEnd = 0;
  Cut sr, lr, side, cw, ch;
  bool steady = false;
  bool stalled = false;
  bool liquidAtEnd = false;
  double wallSeconds = 0;
  double modelSeconds = 0;  // since the process data of this speed were set

  // Position along the strand (mm from the mould top) of length node k.
  double Z(int k, double level) const { return level + k * dim.dz; }
  // Length node of a position, or -1 outside the field.
  int Node(double z, double level) const;
};

// Waits until the strand has passed the machine once since the process data
// were set and the metallurgical length and the surface temperatures stay
// within the tolerances over the options' number of outputs, or until the
// time limit. Progress on stderr unless quiet.
struct SteadyState {
  bool steady = false;
  bool stalled = false;  // the calculation stopped counting steps
  double wallSeconds = 0;
  double modelSeconds = 0;
};
// `fromSteadyStart`: the calculation started from the steady state the
// library computed for this speed's process data, so the strand need not
// pass the machine first.
SteadyState RunToSteady(const Plant& plant, const Options& o, double speed, const std::string& label,
                        bool fromSteadyStart = false);

// Builds the calculation for the process data set (SmInitThread) and leaves
// its thread suspended: without a stored field the library starts from the
// steady state of the strand, whose analysis the queries then answer with.
// steady: the library found that steady state; stalled: no calculation.
SteadyState BuildSteady(const Options& o, const std::string& label);

// What the calculation built last started from (SM_STAT_START_FIELD); -1
// when the library does not say.
int StartField();

// Runs the built calculation until it has written its enthalpy field to
// `written` (the library's restart file), then ends it; false with a message
// on stderr when it cannot.
bool WriteStoredField(const Options& o, const std::filesystem::path& written);

// Reads every result of the last analysis and the field's cuts.
Results Collect(const Plant& plant, const Options& o, const Feed& feed);

}  // namespace smdsm
