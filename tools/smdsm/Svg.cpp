/*
 * Draws one Results record as a stand-alone SVG: a title, surface temperatures along the strand,
 * three colour maps of the faces, a colour bar and a panel of shell and liquidus depths. All of
 * them share one horizontal scale of metres from the mould top. Picture holds its inputs by
 * reference and writes into one string stream. Build sets the temperature range tlo_/thi_ before
 * it draws any map or the colour bar, which are scaled by that range, and it stacks the panels top
 * to bottom at fixed heights. Each Panel maps values to y, X maps metres to x, and Zm turns a
 * length node into metres through Results::Z. WriteStrandSvg writes the finished text and reports
 * a failed write on stderr.
 */
#include "Svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "Report.h"

namespace smdsm {

namespace {

constexpr double kWidth = 1280;
constexpr double kLeft = 80;      // room for the axis labels
constexpr double kRight = 215;    // room for the legends
// 1280 - 80 - 215 leaves 985 px of plot width, shared by every panel.
constexpr double kPlotW = kWidth - kLeft - kRight;
constexpr int kColours = 48;      // steps of the colour scale

// Escapes the four XML-special characters so that names and labels can go into element text; all
// other bytes, UTF-8 included, pass through unchanged.
std::string Esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Num(double v, int decimals = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Cold blue through yellow to hot red.
std::string Colour(double share) {
  static const std::array<std::array<int, 3>, 6> stops = {
      {{49, 54, 149}, {69, 117, 180}, {116, 173, 209}, {254, 224, 144}, {244, 109, 67}, {165, 0, 38}}};
  // Spreads share over the five intervals between the six stops; e.g. 0.5 becomes 2.5, so i = 2
  // and f = 0.5, halfway between the third and the fourth stop.
  share = std::clamp(share, 0.0, 1.0) * (stops.size() - 1);
  // Capping i at 4 keeps i + 1 in range when share is exactly 1, which then gives f = 1 and so the
  // last stop.
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(share), stops.size() - 2);
  const double f = share - static_cast<double>(i);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(stops[i][0] + f * (stops[i + 1][0] - stops[i][0]))),
                static_cast<int>(std::lround(stops[i][1] + f * (stops[i + 1][1] - stops[i][1]))),
                static_cast<int>(std::lround(stops[i][2] + f * (stops[i + 1][2] - stops[i][2]))));
  return buf;
}

struct Panel {
  double top, height;
  double y0, y1;  // value range, y0 at the bottom
  // SVG y grows downward, so y0 maps to top + height and y1 to top.
  double Y(double v) const { return top + height - (v - y0) / (y1 - y0) * height; }
};

class Picture {
 public:
  Picture(const Plant& plant, const Options& o, const Results& r) : plant_(plant), o_(o), r_(r) {
    zmax_ = plant.layout.Length / 1000.0;
    // Without a positive caster length, the x axis spans the length nodes instead, at least 1 m.
    if (!(zmax_ > 0)) zmax_ = std::max(1.0, (r.dim.nz - 1) * r.dim.dz / 1000.0);
  }

  std::string Build() {
    const SmDimensionRecord& d = r_.dim;
    // Colour scale and temperature axis from the surfaces, in steps of 50 K.
    double lo = 1e9, hi = -1e9;
    for (const Cut* c : {&r_.sr, &r_.lr, &r_.side})
      for (double t : c->v)
        if (t > 0) lo = std::min(lo, t), hi = std::max(hi, t);
    if (lo > hi) lo = 600, hi = 1600;
    tlo_ = std::floor(lo / 50) * 50;
    // Rounds outward to 50 K and keeps at least 100 K; e.g. surfaces from 812 to 1187 give
    // 800..1200, and 905 to 940 give 900..max(950, 1000) = 1000.
    thi_ = std::max(std::ceil(hi / 50) * 50, tlo_ + 100);

    double y = 100;
    const Panel temps{y, 250, tlo_, thi_};
    y += 250 + 45;
    // Three map panels 80 px high and 120 px apart. The two broad faces span half the width, from
    // the width centre to the edge, and the narrow face spans the whole thickness.
    const Panel maps[3] = {{y, 80, 0, d.Width / 2}, {y + 120, 80, 0, d.Width / 2}, {y + 240, 80, 0, d.Height}};
    y += 360 + 5;
    const double half = d.Height / 2;
    // Shell depths run to the middle of the thickness, rounded up to whole 10 mm.
    const Panel shell{y, 220, 0, std::ceil(half / 10) * 10};
    height_ = y + 220 + 70;

    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height_
         << "\" viewBox=\"0 0 " << kWidth << " " << height_ << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    Title();
    // The segment lines run from above the temperature panel to the bottom of the shell panel.
    // They are written before the panels, so SVG's painting order draws the panels' contents over
    // them.
    Segments(temps.top - 18, shell.top + shell.height);
    TemperaturePanel(temps);
    const char* mapTitles[3] = {
        "Small-radius face: surface temperature across the half width (0 = width centre, top = edge) [mm]",
        "Large-radius face: surface temperature across the half width (0 = width centre, top = edge) [mm]",
        "Narrow face: surface temperature across the thickness (0 = small radius, top = large radius) [mm]"};
    const Cut* mapCuts[3] = {&r_.sr, &r_.lr, &r_.side};
    const double steps[3] = {d.dw, d.dw, d.dh};
    for (int m = 0; m < 3; ++m) Map(maps[m], *mapCuts[m], steps[m], mapTitles[m]);
    ColourBar(maps[0].top, maps[2].top + maps[2].height);
    ShellPanel(shell);
    XAxis(shell, true);
    out_ << "</svg>\n";
    return out_.str();
  }

 private:
  // Linear: 0 m at kLeft, zmax_ at kLeft + kPlotW.
  double X(double zm) const { return kLeft + zm / zmax_ * kPlotW; }
  // Slice k lies at level + k * dz mm, so the first slice sits at the mould level, not at the
  // mould top.
  double Zm(int k) const { return r_.Z(k, o_.level) / 1000.0; }

  void Text(double x, double y, const std::string& s, const char* extra = "") {
    out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" " << extra << ">" << Esc(s) << "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& style) {
    out_ << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2) << "\" y2=\"" << Num(y2)
         << "\" " << style << "/>\n";
  }
  void Frame(const Panel& p) {
    out_ << "<rect x=\"" << kLeft << "\" y=\"" << Num(p.top) << "\" width=\"" << kPlotW << "\" height=\""
         << Num(p.height) << "\" fill=\"none\" stroke=\"black\"/>\n";
  }
  void LegendEntry(double x, double y, const std::string& colour, const std::string& dash, const std::string& label) {
    Line(x, y - 4, x + 26, y - 4, "stroke=\"" + colour + "\" stroke-width=\"2\"" + dash);
    Text(x + 32, y, label);
  }

  void Title() {
    const Feed& f = r_.feed;
    Text(kLeft, 28,
         "Strand at " + Num(f.speed, 2) + " m/min, cast " + Num(f.castTemp) + " \u00b0C (superheat " +
             Num(f.castTemp - r_.liquidus) + " K)" + (r_.steady ? "" : " \u2014 NOT steady"),
         "font-size=\"18\" font-weight=\"bold\"");
    std::string ml = r_.liquidAtEnd ? "liquid at the end of the machine"
                                    : "metallurgical length " + Num(r_.ml / 1000.0, 2) + " m from the meniscus";
    Text(kLeft, 48,
         ml + ", liquid pool " + Num(r_.ll / 1000.0, 2) + " m; unbending " + Num(r_.tUnbend) +
             " \u00b0C, end of the cage " + Num(r_.tEnd) + " \u00b0C; mesh " + std::to_string(r_.dim.nw) + " \u00d7 " +
             std::to_string(r_.dim.nh) + " \u00d7 " + std::to_string(r_.dim.nz));
  }

  // Dotted lines at the segment ends through every panel, names above.
  void Segments(double labelY, double bottom) {
    for (const PlantItem& s : plant_.segments) {
      const double x = X(s.end / 1000.0);
      Line(x, labelY + 4, x, bottom, "stroke=\"#999\" stroke-dasharray=\"2,3\"");
      Text(X((s.start + s.end) / 2000.0), labelY, s.name, "text-anchor=\"middle\" font-size=\"10\" fill=\"#555\"");
    }
  }

  void YAxis(const Panel& p, double step, const std::string& label, int decimals = 0) {
    // Ticks start at the first multiple of step at or above y0; the 1e-9 lets y1 itself get a tick
    // despite rounding in the repeated sums.
    for (double v = std::ceil(p.y0 / step) * step; v <= p.y1 + 1e-9; v += step) {
      const double y = p.Y(v);
      Line(kLeft - 5, y, kLeft, y, "stroke=\"black\"");
      Line(kLeft, y, kLeft + kPlotW, y, "stroke=\"#eee\"");
      Text(kLeft - 8, y + 4, Num(v, decimals), "text-anchor=\"end\"");
    }
    const double cy = p.top + p.height / 2;
    out_ << "<text transform=\"translate(" << Num(kLeft - 52) << "," << Num(cy) << ") rotate(-90)\" "
         << "text-anchor=\"middle\">" << Esc(label) << "</text>\n";
  }

  void XAxis(const Panel& p, bool title) {
    const double bottom = p.top + p.height;
    const double step = zmax_ > 12 ? 2 : 1;
    for (double z = 0; z <= zmax_ + 1e-9; z += step) {
      Line(X(z), bottom, X(z), bottom + 5, "stroke=\"black\"");
      Text(X(z), bottom + 18, Num(z, 0), "text-anchor=\"middle\"");
    }
    if (title) Text(kLeft + kPlotW / 2, bottom + 40, "Distance from the mould top [m]", "text-anchor=\"middle\"");
  }

  void Polyline(const std::vector<std::pair<double, double>>& pts, const Panel& p, const std::string& colour,
                const std::string& dash) {
    out_ << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.6\"" << dash
         << " clip-path=\"url(#clip" << Num(p.top, 0) << ")\" points=\"";
    for (const auto& [z, v] : pts)
      if (std::isfinite(v)) out_ << Num(X(z), 1) << "," << Num(p.Y(v), 1) << " ";
    out_ << "\"/>\n";
  }
  void Clip(const Panel& p) {
    out_ << "<clipPath id=\"clip" << Num(p.top, 0) << "\"><rect x=\"" << kLeft << "\" y=\"" << Num(p.top)
         << "\" width=\"" << kPlotW << "\" height=\"" << Num(p.height) << "\"/></clipPath>\n";
  }

  std::vector<std::pair<double, double>> Along(const Cut& c, int i) const {
    std::vector<std::pair<double, double>> pts;
    if (c.empty()) return pts;
    for (int k = 0; k < c.nz; ++k) pts.push_back({Zm(k), c.at(i, k)});
    return pts;
  }

  void TemperaturePanel(const Panel& p) {
    Clip(p);
    YAxis(p, (p.y1 - p.y0) > 600 ? 100 : 50, "Surface temperature [\u00b0C]");
    Text(kLeft, p.top - 28, "Surface temperature along the strand", "font-weight=\"bold\"");
    // The narrow-face curve is read at the middle thickness node; e.g. nh 21 gives node 10.
    const int midH = r_.dim.nh / 2;
    struct Curve {
      const Cut* cut;
      int i;
      const char* colour;
      const char* dash;
      const char* label;
    };
    // Node 0 of a broad-face cut is the width centre and node n1 - 1 is the edge, as in the map
    // titles.
    const Curve curves[] = {
        {&r_.sr, 0, "#d62728", "", "SR, width centre"},
        {&r_.sr, r_.sr.n1 - 1, "#d62728", " stroke-dasharray=\"6,3\"", "SR, edge"},
        {&r_.lr, 0, "#1f77b4", "", "LR, width centre"},
        {&r_.lr, r_.lr.n1 - 1, "#1f77b4", " stroke-dasharray=\"6,3\"", "LR, edge"},
        {&r_.side, midH, "#2ca02c", "", "narrow face, centre"},
    };
    double ly = p.top + 14;
    for (const Curve& c : curves) {
      if (c.cut->empty()) continue;
      Polyline(Along(*c.cut, c.i), p, c.colour, c.dash);
      LegendEntry(kLeft + kPlotW + 12, ly, c.colour, c.dash, c.label);
      ly += 18;
    }
    // The library's values at the unbending point and the end of the cage.
    const std::pair<double, double> marks[2] = {{plant_.layout.UnbendingPoint, r_.tUnbend},
                                                {plant_.layout.EndOfCage, r_.tEnd}};
    const char* names[2] = {"unbending", "end of cage"};
    for (int m = 0; m < 2; ++m) {
      const double x = X(marks[m].first / 1000.0);
      Line(x, p.top, x, p.top + p.height, "stroke=\"black\" stroke-dasharray=\"5,4\"");
      Text(x + 4, p.top + p.height - 8, names[m], "font-size=\"11\"");
      // The library's value gets a dot only when it lies strictly inside the axis range.
      if (marks[m].second > p.y0 && marks[m].second < p.y1)
        out_ << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(p.Y(marks[m].second)) << "\" r=\"4\" fill=\"black\"/>\n";
    }
    LegendEntry(kLeft + kPlotW + 12, ly, "black", " stroke-dasharray=\"5,4\"", "unbending, end of cage");
    Frame(p);
    XAxis(p, false);
  }

  // One face as a colour map: rows = cross nodes, columns = groups of
  // slices; neighbouring cells of one colour are drawn as one rectangle.
  void Map(const Panel& p, const Cut& c, double step, const std::string& title) {
    Text(kLeft, p.top - 6, title, "font-weight=\"bold\"");
    if (c.empty()) return;
    // At most one column per 2 px of plot width and at least one; e.g. 985 px allows 492 columns,
    // so 2000 slices are averaged about four to a column.
    const int columns = std::max(1, std::min(c.nz, static_cast<int>(kPlotW / 2)));
    const double extent = p.y1;
    for (int i = 0; i < c.n1; ++i) {
      // Row i covers half a step on each side of node i, clipped to 0 and the panel's extent, so
      // the first and last rows are half height.
      const double a = std::max(0.0, (i - 0.5) * step), b = std::min(extent, (i + 0.5) * step);
      const double yTop = p.Y(b), yBottom = p.Y(a);
      int runStart = 0;
      std::string runColour;
      auto flush = [&](int end) {
        if (runColour.empty()) return;
        const double z0 = Zm(static_cast<int>(std::floor(static_cast<double>(runStart) * c.nz / columns)));
        // Columns map back to slices. The end slice is rounded up and capped at nz - 1 so a run
        // reaches the start of the next run, and 0.6 px of overlap hides the seams.
        const double z1 = Zm(std::min(c.nz - 1, static_cast<int>(std::ceil(static_cast<double>(end) * c.nz / columns))));
        out_ << "<rect x=\"" << Num(X(z0)) << "\" y=\"" << Num(yTop) << "\" width=\"" << Num(X(z1) - X(z0) + 0.6)
             << "\" height=\"" << Num(yBottom - yTop + 0.6) << "\" fill=\"" << runColour << "\"/>\n";
      };
      for (int col = 0; col < columns; ++col) {
        // Column col averages the slices [k0, k1), at least one; e.g. nz 100 and 40 columns give
        // column 0 the slices 0 and 1 and column 1 the slices 2 to 4.
        const int k0 = col * c.nz / columns, k1 = std::max(k0 + 1, (col + 1) * c.nz / columns);
        double sum = 0;
        for (int k = k0; k < k1; ++k) sum += c.at(i, k);
        const double t = sum / (k1 - k0);
        // The mean is quantised to one of kColours levels over tlo_..thi_, so neighbouring columns
        // that round to the same level merge into one run; values outside the range take the end
        // colours.
        const int level = static_cast<int>(std::lround((t - tlo_) / (thi_ - tlo_) * (kColours - 1)));
        const std::string colour = Colour(static_cast<double>(std::clamp(level, 0, kColours - 1)) / (kColours - 1));
        // A change of colour writes the run so far and starts a new one, and the flush after the
        // loop writes the row's last run.
        if (colour != runColour) {
          flush(col);
          runStart = col;
          runColour = colour;
        }
      }
      flush(columns);
    }
    Frame(p);
    for (double v : {0.0, extent}) {
      Line(kLeft - 5, p.Y(v), kLeft, p.Y(v), "stroke=\"black\"");
      Text(kLeft - 8, p.Y(v) + 4, Num(v, 0), "text-anchor=\"end\"");
    }
    XAxis(p, false);
  }

  void ColourBar(double top, double bottom) {
    const double x = kLeft + kPlotW + 30, w = 18;
    const int n = kColours;
    // kColours equal bands fill the height of the three maps, with the lowest level at the bottom,
    // the same order as the maps' scale.
    const double h = (bottom - top) / n;
    for (int s = 0; s < n; ++s)
      out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(bottom - (s + 1) * h) << "\" width=\"" << w
           << "\" height=\"" << Num(h + 0.5) << "\" fill=\"" << Colour(static_cast<double>(s) / (n - 1)) << "\"/>\n";
    out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(top) << "\" width=\"" << w << "\" height=\"" << Num(bottom - top)
         << "\" fill=\"none\" stroke=\"black\"/>\n";
    const double step = (thi_ - tlo_) > 600 ? 100 : 50;
    for (double t = tlo_; t <= thi_ + 1e-9; t += step) {
      const double y = bottom - (t - tlo_) / (thi_ - tlo_) * (bottom - top);
      Line(x + w, y, x + w + 4, y, "stroke=\"black\"");
      Text(x + w + 7, y + 4, Num(t, 0));
    }
    Text(x, top - 8, "\u00b0C", "font-size=\"11\"");
  }

  void ShellPanel(const Panel& p) {
    Clip(p);
    const SmDimensionRecord& d = r_.dim;
    YAxis(p, p.y1 > 60 ? 20 : 10, "Depth below the face [mm]");
    Text(kLeft, p.top - 6,
         "Shell (solidus " + Num(r_.solidus) + " \u00b0C) and liquid core (liquidus " + Num(r_.liquidus) +
             " \u00b0C) at the width centre and mid-thickness",
         "font-weight=\"bold\"");
    struct Front {
      const Cut* cut;
      double step;
      bool fromEnd;
      double temperature, maxDepth;
      const char* colour;
      const char* dash;
      const char* label;
    };
    // The SR shell is read from node 0 of the thickness cut and the LR shell from its last node,
    // each at most half the thickness. The narrow-face shell comes from the width cut's last node,
    // at most half the width.
    const double half = d.Height / 2, halfWidth = d.Width / 2;
    const Front fronts[] = {
        {&r_.ch, d.dh, false, r_.solidus, half, "#d62728", "", "shell, SR"},
        {&r_.ch, d.dh, true, r_.solidus, half, "#1f77b4", "", "shell, LR"},
        {&r_.cw, d.dw, true, r_.solidus, halfWidth, "#2ca02c", "", "shell, narrow face"},
        {&r_.ch, d.dh, false, r_.liquidus, half, "#d62728", " stroke-dasharray=\"3,3\"", "liquidus, SR"},
        {&r_.ch, d.dh, true, r_.liquidus, half, "#1f77b4", " stroke-dasharray=\"3,3\"", "liquidus, LR"},
    };
    double ly = p.top + 14;
    for (const Front& f : fronts) {
      if (f.cut->empty()) continue;
      std::vector<std::pair<double, double>> pts;
      for (int k = 0; k < f.cut->nz; ++k)
        pts.push_back({Zm(k), FrontDepth(*f.cut, k, f.step, f.fromEnd, f.temperature, f.maxDepth)});
      Polyline(pts, p, f.colour, f.dash);
      LegendEntry(kLeft + kPlotW + 12, ly, f.colour, f.dash, f.label);
      ly += 18;
    }
    // The library's shells at the segment ends, small-radius face.
    const int n = std::min<int>(static_cast<int>(plant_.segments.size()), 18);
    for (int e = 1; e <= n; ++e) {
      const double s = r_.seg[25 + e];
      // Written as a negated range test, so NaN shells are skipped as well.
      if (!(s >= p.y0 && s <= p.y1)) continue;
      out_ << "<circle cx=\"" << Num(X(r_.zdim[e] / 1000.0)) << "\" cy=\"" << Num(p.Y(s))
           << "\" r=\"3.5\" fill=\"white\" stroke=\"#d62728\" stroke-width=\"1.5\"/>\n";
    }
    out_ << "<circle cx=\"" << Num(kLeft + kPlotW + 25) << "\" cy=\"" << Num(ly - 4)
         << "\" r=\"3.5\" fill=\"white\" stroke=\"#d62728\" stroke-width=\"1.5\"/>\n";
    Text(kLeft + kPlotW + 44, ly, "shell SR, segment ends");
    ly += 18;
    if (!r_.liquidAtEnd) {
      // ML is measured from the meniscus, so the mould level is added to place it on the mould-top
      // axis; e.g. ML 20000 mm at level 100 mm draws at 20.1 m.
      const double x = X((r_.ml + o_.level) / 1000.0);
      Line(x, p.top, x, p.top + p.height, "stroke=\"#7f007f\" stroke-width=\"1.5\" stroke-dasharray=\"8,4\"");
      Text(x - 4, p.top + p.height - 8, "ML " + Num(r_.ml / 1000.0, 2) + " m", "text-anchor=\"end\" fill=\"#7f007f\"");
      LegendEntry(kLeft + kPlotW + 12, ly, "#7f007f", " stroke-dasharray=\"8,4\"", "metallurgical length");
    }
    Frame(p);
  }

  const Plant& plant_;
  const Options& o_;
  const Results& r_;
  std::ostringstream out_;
  // zmax_ is the span of the x axis in metres; tlo_/thi_ hold the fallback range until Build sets
  // them from the surfaces.
  double zmax_ = 1;
  double tlo_ = 600, thi_ = 1600;
  double height_ = 0;
};

}  // namespace

std::string StrandSvg(const Plant& plant, const Options& o, const Results& r) { return Picture(plant, o, r).Build(); }

// The stream is closed before it is tested, so a failure while flushing also counts as a failed
// write.
bool WriteStrandSvg(const std::string& file, const Plant& plant, const Options& o, const Results& r) {
  const std::string svg = StrandSvg(plant, o, r);
  std::ofstream out(file, std::ios::binary);
  out << svg;
  out.close();
  if (!out) {
    std::fprintf(stderr, "smdsm: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace smdsm
