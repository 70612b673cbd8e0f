/*
 * Formats a Results record as text tables: PrintResults for one speed and PrintSweep for one row
 * per speed. FrontDepth reads an isotherm's depth from a temperature cut. Values come from the
 * library's flat arrays in Results at fixed offsets: seg[0..3] for the lengths, and blocks of seg
 * indexed by a segment-end entry for surface temperatures and shells, with zdim giving each
 * entry's position. Borders picks the entries that become rows, Fit and Length keep the columns
 * aligned, and MouldLaw::WaterFlux turns a mould water block into a mean flux.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MouldLaw.h"

namespace smdsm {

namespace {

// A name cut to `width` bytes without splitting a UTF-8 sequence, padded
// with blanks to `width` characters.
std::string Fit(const std::string& name, std::size_t width) {
  std::string s = name;
  if (s.size() > width) {
    // Steps back from the cut point while the byte there is a UTF-8 continuation byte (10xxxxxx),
    // so the kept prefix ends before a whole sequence; e.g. width 3 on "ab" followed by a two-byte
    // letter finds a continuation byte at index 3, stops at its lead byte at index 2, and keeps
    // "ab".
    std::size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  std::size_t chars = 0;
  // Counts characters, not bytes, by skipping continuation bytes, so the padding fills to the
  // visible width: "ab" then gets one blank to reach 3.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return s + std::string(width > chars ? width - chars : 0, ' ');
}

// Segment-end entries of the analysis: entry e (1 .. segments) lies at the
// end of segment e - 1; entry segments + 1 at the end of the machine, shown
// only where it is not the end of the last segment.
struct Border {
  int entry;
  std::string name;
};

std::vector<Border> Borders(const Plant& plant, const Results& r) {
  std::vector<Border> out;
  // The cap of 18 keeps the machine-end entry 19 inside the arrays: seg[105 + 19] is seg[124], the
  // last of 125, and zdim[19] is well within 85.
  const int n = std::min<int>(static_cast<int>(plant.segments.size()), 18);
  for (int e = 1; e <= n; ++e) out.push_back({e, plant.segments[static_cast<std::size_t>(e - 1)].name});
  // The machine-end row is added only when its position differs from the last segment end by more
  // than half a length step; e.g. with dz 10 mm, ends at 25000 and 25003 mm give a single row.
  if (n >= 1 && std::fabs(r.zdim[n + 1] - r.zdim[n]) > r.dim.dz / 2) out.push_back({n + 1, "Machine end"});
  return out;
}

// Gives NaN for an empty cut or a node outside it (Node returns -1 outside the field), so the
// table shows nan instead of reading out of range.
double SurfaceAt(const Cut& cut, int k) { return cut.empty() || k < 0 || k >= cut.nz ? NAN : cut.at(0, k); }

std::string Length(double v, bool beyond) {
  char buf[32];
  if (beyond)
    std::snprintf(buf, sizeof buf, "%8s", "> end");
  else
    std::snprintf(buf, sizeof buf, "%8.0f", v);
  return buf;
}

}  // namespace

double FrontDepth(const Cut& cut, int k, double step, bool fromEnd, double front, double maxDepth) {
  if (cut.empty() || k < 0 || k >= cut.nz) return NAN;
  // T(n) walks n nodes in from the chosen face: from node 0, or from node n1 - 1 when fromEnd.
  auto T = [&](int n) { return cut.at(fromEnd ? cut.n1 - 1 - n : n, k); };
  if (T(0) >= front) return 0;
  for (int n = 1; n < cut.n1; ++n) {
    const double t = T(n);
    if (t >= front) {
      const double prev = T(n - 1);
      // Linear interpolation between nodes n - 1 and n; e.g. step 2 mm, T 1400 at node 4 and 1500
      // at node 5, front 1450 gives 4 * 2 + 0.5 * 2 = 9 mm.
      const double depth = (n - 1) * step + (front - prev) / (t - prev) * step;
      return std::min(depth, maxDepth);
    }
    if (n * step >= maxDepth) break;
  }
  return maxDepth;
}

void PrintResults(FILE* out, const Plant& plant, const Options& o, const Results& r) {
  const Feed& f = r.feed;
  std::fprintf(out, "\n== %s at %.2f m/min ==\n",
               r.steady ? "Steady state" : "Last results (NOT steady)", f.speed);
  std::fprintf(out, "Cast temperature %.1f degC (liquidus %.1f, superheat %.1f K), mould level %.0f mm\n", f.castTemp,
               r.liquidus, f.castTemp - r.liquidus, o.level);
  std::fprintf(out, "Mesh %d x %d x %d nodes (dw %.2f, dh %.2f, dz %.2f mm), strand length %.0f mm\n", r.dim.nw,
               r.dim.nh, r.dim.nz, r.dim.dw, r.dim.dh, r.dim.dz, plant.layout.Length);
  if (o.followSpeed)
    std::fprintf(out,
                 "Cooling: loop flows by their cooling curves at %.2f m/min; mould water rise x%.3f of the\n"
                 "configured (dwell-time law, reference %.2f m/min): mean mould flux %.2f MW/m2\n",
                 f.speed, f.mouldRatio, o.mouldRefSpeed,
                 MouldLaw::WaterFlux(f.mould, r.dim.Width, r.dim.Height, plant.layout.MoldHeight, o.level) / 1e6);
  else
    std::fprintf(out, "Cooling: the configured loop flows and mould water (--keep-cooling)\n");

  // The code prints seg[2] as the metallurgical length and seg[0] as its width-centre value. Both
  // print "> end" when the core is liquid at the machine end.
  std::fprintf(out, "\nMetallurgical length  %s mm   (width centre %s mm)\n", Length(r.seg[2], r.liquidAtEnd).c_str(),
               Length(r.seg[0], r.liquidAtEnd).c_str());
  std::fprintf(out, "Liquid-pool length    %s mm   (width centre %s mm)\n", Length(r.seg[3], false).c_str(),
               Length(r.seg[1], false).c_str());
  std::fprintf(out, "  (from the meniscus)\n");
  if (r.liquidAtEnd) std::fprintf(out, "LIQUID AT THE END OF THE MACHINE: the core is not solid at %.0f mm\n", plant.layout.Length);
  std::fprintf(out, "Surface temperature at the unbending point (%5.0f mm)  %7.1f degC\n", plant.layout.UnbendingPoint,
               r.tUnbend);
  std::fprintf(out, "Surface temperature at the end of the cage (%5.0f mm)  %7.1f degC\n", plant.layout.EndOfCage,
               r.tEnd);

  std::fprintf(out, "\nSegment ends            Surface temperature [degC]       Shell [mm]\n");
  std::fprintf(out, "Segment        at [mm]      SR       LR     Side       SR      LR    Side\n");
  for (const Border& b : Borders(plant, r)) {
    const int e = b.entry;
    // For entry e, seg holds the surface temperatures at 5 + e (SR), 45 + e (LR) and 85 + e
    // (side), and the shells at 25 + e, 65 + e and 105 + e, matching the header columns.
    std::fprintf(out, "%s %8.0f %8.1f %8.1f %8.1f  %7.1f %7.1f %7.1f\n", Fit(b.name, 14).c_str(), r.zdim[e],
                 r.seg[5 + e], r.seg[45 + e], r.seg[85 + e], r.seg[25 + e], r.seg[65 + e], r.seg[105 + e]);
  }

  std::fprintf(out, "\nCooling loops                                   Water                          Surface at loop end\n");
  std::fprintf(out, "Loop Name                         From     To    Flow   Curve  Recom.  Press.      SR      LR Change\n");
  std::fprintf(out, "                                  [mm]   [mm] [l/min] [l/min] [l/min]   [bar]  [degC]  [degC]    [K]\n");
  for (std::size_t l = 0; l < plant.loops.size() && l < r.loops.size(); ++l) {
    const PlantItem& loop = plant.loops[l];
    const auto& info = r.loops[l];
    const int k = r.Node(loop.end, o.level);
    const double curve = l < r.curveFlows.size() ? r.curveFlows[l] : NAN;
    // info[18]: the flow the model recommends for the loop's surface target.
    std::fprintf(out, "%4zu %s %6.0f %6.0f %7.1f %7.1f %7.1f %7.2f %7.1f %7.1f %6.1f\n", l + 1,
                 Fit(loop.name, 27).c_str(), loop.start, loop.end, info[4], curve, info[18], info[10],
                 SurfaceAt(r.sr, k), SurfaceAt(r.lr, k), info[0]);
  }
}

void PrintSweep(FILE* out, const Plant& plant, const Options& o, const std::vector<Results>& rows) {
  std::fprintf(out, "\n== Sweep: %s ==\n",
               o.followSpeed ? "loop flows by the cooling curves, mould heat by the dwell-time law"
                             : "the configured loop flows and mould water at every speed");
  std::fprintf(out, " Speed  Mould q       ML   Liquid   ML/v    Shell at  Unbending  End of cage  Liquid at\n");
  std::fprintf(out, "[m/min] [MW/m2]     [mm]     [mm]  [min]  mould exit     [degC]       [degC]    the end\n");
  std::fprintf(out, "                                          SR [mm]\n");
  bool unsteady = false;
  for (const Results& r : rows) {
    const double ml = r.seg[2];
    // Entry 1 is the end of the first segment, so seg[25 + 1] is the SR shell there, printed under
    // the mould-exit heading.
    const double exitShell = r.seg[25 + 1];
    // The mean heat flux of the mould water the model was given.
    const double q = MouldLaw::WaterFlux(o.followSpeed ? r.feed.mould : plant.mouldRef, r.dim.Width, r.dim.Height,
                                         plant.layout.MoldHeight, o.level) /
                     1e6;
    std::string time = r.liquidAtEnd ? "     -" : "";
    if (!r.liquidAtEnd) {
      char buf[16];
      // Solidification time in minutes: ML in mm / 1000 gives metres, divided by m/min; e.g. 20000
      // mm at 1.25 m/min prints 16.00.
      std::snprintf(buf, sizeof buf, "%6.2f", ml / 1000.0 / r.feed.speed);
      time = buf;
    }
    std::fprintf(out, "%6.2f  %6.2f  %s %8.0f %s  %10.1f %10.1f %12.1f %10s%s\n", r.feed.speed, q,
                 Length(ml, r.liquidAtEnd).c_str(), r.seg[3], time.c_str(), exitShell, r.tUnbend, r.tEnd,
                 r.liquidAtEnd ? "yes" : "no", r.steady ? "" : " *");
    unsteady |= !r.steady;
  }
  std::fprintf(out, "ML and liquid length from the meniscus; ML/v the solidification time; the shell at the\n"
                    "mould exit on the small-radius face. Strand length %.0f mm.\n",
               plant.layout.Length);
  if (!rows.empty()) {
    const SmDimensionRecord& d = rows.front().dim;
    std::fprintf(out, "Mesh %d x %d x %d nodes (dw %.2f, dh %.2f, dz %.2f mm).\n", d.nw, d.nh, d.nz, d.dw, d.dh, d.dz);
  }
  if (unsteady) std::fprintf(out, "* not steady: the last results\n");
}

}  // namespace smdsm
