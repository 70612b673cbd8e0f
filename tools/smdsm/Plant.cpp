/*
 * Reads the caster's layout, segments, loops and reference cooling from the library once
 * (LoadPlant), then sets the library's process data for each casting speed and returns what was
 * set (FeedSpeed). FeedSpeed relies on the Plant that LoadPlant filled. The mould water is
 * plant.mouldRef scaled by the mould law's ratio. Each spray loop's flow comes from its cooling
 * curve, with its pressure scaled from plant.spraysRef. The technology is sent first on every
 * call, and with followSpeed off it is the only thing sent.
 */
#include "Plant.h"

#include <cstdio>

#include "MouldLaw.h"

namespace smdsm {

namespace {

// Block 1 counts as given only when all eight flows and temperature rises are positive and the
// inlet temperature lies strictly between 0 and 100; otherwise LoadPlant reads block 0 in its
// place.
bool MouldWaterGiven(const SmMoldCoolingBlock& b) {
  return b.FlowSR > 0 && b.FlowLR > 0 && b.FlowLeft > 0 && b.FlowRight > 0 && b.DeltaTSR > 0 && b.DeltaTLR > 0 &&
         b.DeltaTLeft > 0 && b.DeltaTRight > 0 && b.TwInput > 0 && b.TwInput < 100;
}

}  // namespace

bool LoadPlant(Plant& plant) {
  if (SmGetCasterLayout(&plant.layout) != 0) {
    std::fprintf(stderr, "smdsm: the library gave no caster layout (see the event log)\n");
    return false;
  }
  for (int s = 0; s < plant.layout.Segments; ++s) {
    SmPlantItem item{};
    if (SmGetSegmentInfo(s, &item) != 0) break;
    plant.segments.push_back({item.Name, item.Start, item.End});
  }
  for (int l = 0; l < plant.layout.Loops; ++l) {
    SmPlantItem item{};
    if (SmGetLoopLayout(l, &item) != 0) break;
    plant.loops.push_back({item.Name, item.Start, item.End});
  }
  SmGetMoldCooling(1, &plant.mouldRef);
  if (!MouldWaterGiven(plant.mouldRef)) SmGetMoldCooling(0, &plant.mouldRef);
  SmGetSecondaryCooling(&plant.spraysRef);
  return true;
}

Feed FeedSpeed(const Plant& plant, const Options& o, double speed, double castTemp) {
  Feed f;
  f.speed = speed;
  f.castTemp = castTemp;
  if (const int rc = SmSTechnology(castTemp, speed, o.level, o.mode, 0); rc != 0)
    std::fprintf(stderr, "smdsm: SmSTechnology returned %d (a value was replaced by its default)\n", rc);
  if (!o.followSpeed) return f;

  const double mould = plant.layout.MoldHeight;
  f.mouldRatio = MouldLaw::Ratio(speed, o.mouldRefSpeed, mould, o.level);
  f.mould = MouldLaw::WaterAt(plant.mouldRef, f.mouldRatio);
  if (const int rc = SmSMoldCooling(f.mould); rc != 0)
    std::fprintf(stderr, "smdsm: SmSMoldCooling returned %d (a value was replaced by its default)\n", rc);

  f.sprays = plant.spraysRef;
  f.sprays.FlowTotal = 0;
  f.noCurve.assign(plant.loops.size(), false);
  for (std::size_t l = 0; l < plant.loops.size() && l < 20; ++l) {
    const int loop = static_cast<int>(l);
    double flow = 0;
    const int rc = SmGetCurveFlow(loop, speed, &flow);
    // A return of 207 flags the loop in noCurve, and any nonzero return keeps the configured flow
    // for that loop.
    f.noCurve[l] = rc == 207;
    if (rc != 0) flow = plant.spraysRef.Flow[l];
    // The nozzles pass a flow that grows with the square root of the pressure.
    const double ref = plant.spraysRef.Flow[l];
    if (ref > 0) f.sprays.Pressure[l] = plant.spraysRef.Pressure[l] * (flow / ref) * (flow / ref);
    f.sprays.Flow[l] = flow;
    f.sprays.FlowTotal += flow;
  }
  SmSSecondaryCooling(f.sprays);
  return f;
}

}  // namespace smdsm
