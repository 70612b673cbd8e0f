/*
 * Draws the strand's temperature as a picture for the host. PanelInputsFrom copies from the model
 * the mesh spacing, heat and steel data, segment ends and two longitudinal sections of the 3D
 * temperature field into a TPanelInputs, taking each part only from model objects that exist.
 * TFTemp02::NewData keeps that copy and derives the lowest temperature, the colour levels, the
 * title and, when FExtComment is set, the footer lines. Paint lays out a geometry for the
 * requested size and draws the maps, axes, legend, segment lines and footer, and EncodePanel turns
 * the canvas into PNG or JPEG bytes.
 */
#include "monitor/UfTemp02F1.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// kNoSteel fills map columns above the meniscus or past the last length node.
constexpr img::Rgb kBlack{0, 0, 0};
constexpr img::Rgb kWhite{255, 255, 255};
constexpr img::Rgb kFrame{96, 96, 96};
constexpr img::Rgb kNoSteel{236, 236, 236};

// Text sizes and the fixed parts of the layout, pixels.
constexpr double kTitleSize = 14, kAxisTitleSize = 12, kLabelSize = 10, kNameSize = 10, kFooterSize = 11;
constexpr int kTitleBand = 30;
constexpr int kLeftMargin = 74;
constexpr int kLegendWidth = 96;
constexpr int kBottomBand = 44;  // tick labels and the bottom axis title
constexpr int kFooterLine = 15;
constexpr int kMapGap = 10;
constexpr double kWidthShare = 0.6;  // of the plot height, for the width map

// A step of 1, 2 or 5 times a power of ten giving at least `minPixels`
// between two ticks over `span` units drawn on `pixels`.
double TickStep(double span, double pixels, double minPixels) {
  // Example: 40000 mm over 700 px with a 70 px minimum gives raw 4000 and p 1000; 1000 and 2000
  // are too small, so the step is 5000 and eight ticks fall 87.5 px apart. A zero span or width
  // gives 0, which callers take as no ticks.
  if (span <= 0 || pixels <= 0) return 0;
  const double raw = span * minPixels / pixels;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

std::string Integer(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

}  // namespace

// Chooses the field indices the two maps cut through: gside 1 takes width node iek - 1 with
// thickness node 0, gside 3 takes iek - 1 and jek - 1, any other value width node 0 and the middle
// thickness node (jek 9 gives 4). The final max calls keep a zero count from yielding -1.
TPanelSections PanelSections(int gside, int iek, int jek) {
  TPanelSections s;
  if (gside == 1) {
    s.WidthIndex = iek - 1;
    s.ThicknessIndex = 0;
  } else if (gside == 3) {
    s.WidthIndex = iek - 1;
    s.ThicknessIndex = jek - 1;
  } else {
    s.WidthIndex = 0;
    s.ThicknessIndex = (jek - 1) / 2;
  }
  s.WidthIndex = std::max(0, s.WidthIndex);
  s.ThicknessIndex = std::max(0, s.ThicknessIndex);
  return s;
}

// A missing model object leaves the TPanelInputs defaults in its fields.
TPanelInputs PanelInputsFrom(const TInitData& model, int gside) {
  TPanelInputs in;
  in.Gside = gside;
  in.Strand = model.GlobalStrand;
  if (TSlab* slab = model.VoSlab.get()) {
    in.dw = slab->dw;
    in.dh = slab->dh;
    in.dz = slab->dz;
  }
  if (TMould* mould = model.VoMould.get()) in.Level = mould->GetLevel();
  if (THeat* heat = model.VoHeat.get()) {
    in.TCast = heat->TCast;
    in.Sequence = heat->Sequence();
    in.Heat = heat->NuHeat;
    in.CastSpeed = heat->CastSpeed;
  }
  if (ToSteel* steel = model.VoSteel.get()) {
    in.SteelId = steel->FID_Steel;
    in.Group = steel->FGroup;
    in.TSolidus = steel->GetTSolidus();
    in.TLiquidus = steel->GetTlikvidus();
  }
  if (TCaster* caster = model.VoCaster.get()) {
    in.CasterLength = caster->GetLength();
    if (const TSegments* segments = caster->VSegments.get()) {
      for (int i = 0; i < MaxSegments; ++i) {
        const double end = segments->GetEndSegment(i);
        // Segments are read until the first end below 1 or MaxSegments, whichever comes first.
        if (end < 1) break;
        in.SegmentEnd.push_back(end);
        in.SegmentName.push_back(segments->GetNameSegment(i));
      }
    }
  }
  const TTemperatureFile* field = model.VoTemperature.get();
  if (field) {
    in.Analyses = field->cislovypoctu;
    if (TSecondaryCooling* cooling = model.VoSecondaryCooling.get()) {
      // Loops are capped at NTable so TemperatureEnd is indexed within its table; LoopFlow gets
      // the same count, with 0 for a missing zone.
      const int loops = std::min(cooling->NCircle(), TTemperatureFile::NTable);
      for (int n = 0; n < loops; ++n) {
        in.LoopTemperature.push_back(field->TemperatureEnd[static_cast<std::size_t>(n)]);
        const TCoolingZone* zone = cooling->GetZone(n);
        in.LoopFlow.push_back(zone ? zone->GetFlow() : 0.0);
      }
    }
  }
  // Sections are copied only from an allocated field with all three counts positive; otherwise
  // Width and Thickness stay empty and PaintMap draws no steel.
  if (field && field->Allocated() && field->iek > 0 && field->jek > 0 && field->kk > 0) {
    in.iek = field->iek;
    in.jek = field->jek;
    in.kk = field->kk;
    const TPanelSections s = PanelSections(gside, in.iek, in.jek);
    const auto kk = static_cast<std::size_t>(in.kk);
    // Width holds iek runs of kk values, run i being the temperatures along the length at width
    // node i in thickness node s.ThicknessIndex; Thickness holds one run per thickness node at
    // s.WidthIndex. With iek 5 and kk 200, Width has 1000 values and node 3 starts at 600.
    in.Width.resize(static_cast<std::size_t>(in.iek) * kk);
    in.Thickness.resize(static_cast<std::size_t>(in.jek) * kk);
    for (int i = 0; i < in.iek; ++i) {
      const double* row = field->Temperature3D.Row(i, s.ThicknessIndex);
      std::copy(row, row + in.kk, in.Width.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * kk));
    }
    for (int j = 0; j < in.jek; ++j) {
      const double* row = field->Temperature3D.Row(s.WidthIndex, j);
      std::copy(row, row + in.kk, in.Thickness.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * kk));
    }
  }
  return in;
}

std::array<double, TFTemp02::Levels> PanelLevels(double tmin, double tsolidus, double tliquidus, double tcast) {
  std::array<double, TFTemp02::Levels> l{};
  // Example: tmin 742, solidus 1468, liquidus 1510, casting 1540 give l0 700, d 1400 and f 70, so
  // the levels are 700, 770, 840 up to 1330, then 1400, 1468, 1510 and 1540.
  const double l0 = 100 * std::floor(tmin / 100);
  const double d = 100 * std::floor(tsolidus / 100);
  const double f = (d - l0) / 10;
  l[0] = l0;
  for (int k = 1; k <= 9; ++k) l[static_cast<std::size_t>(k)] = d - (10 - k) * f;
  l[10] = d;
  l[11] = tsolidus;
  l[12] = tliquidus;
  l[13] = tcast;
  return l;
}

std::string FooterNumber(double v) {
  if (!std::isfinite(v)) return "0";
  // Four significant digits; a number with more integer digits than that is
  // written in the exponent form.
  if (std::fabs(v) >= 9999.5) {
    // d.ddd times a power of ten, the four digits rounded halves away from zero.
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // Example: 12345.6 has exp10 4 and digits round(1234.56) = 1235, written 1.235E+004; 99996
    // rounds to 10000 digits, which carries to 1000 and exp10 5, giving 1.000E+005.
    double digits = std::round(std::fabs(v) / std::pow(10.0, exp10 - 3));
    if (digits >= 10000) {
      digits = std::round(digits / 10);
      ++exp10;
    }
    const long d = static_cast<long>(digits);
    char text[48];
    std::snprintf(text, sizeof text, "%s%ld.%03ldE+%03d", v < 0 ? "-" : "", d / 1000, d % 1000, exp10);
    return text;
  }
  // Halves away from zero, as the decimal conversion rounds.
  const double r = std::round(v);
  return Integer(r == 0 ? 0.0 : r);
}

std::string PanelJpgName(int heat, int strand, int analyses) {
  // Heat 123, strand 1 and 7 analyses give 123-1-K-7.jpg.
  return std::to_string(heat) + "-" + std::to_string(strand) + "-K-" + std::to_string(analyses) + ".jpg";
}

std::string PanelOutputSetting(const TInitData& model) {
  return model.Setting ? model.Setting->DirOutput : std::string("Output/");
}

fs::path PanelOutputDirectory(const std::string& setting) {
  // An empty setting means the working directory and a relative one is resolved against it; a
  // failure to create the directory is held in the error code and the path is returned anyway.
  fs::path dir = setting.empty() ? fs::path(".") : fs::path(setting);
  if (dir.is_relative()) dir = fs::current_path() / dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

bool PictureTypeOf(const fs::path& file, TPictureType& type) {
  // The extension is compared in lower case, so .PNG and .Jpeg match; any other extension returns
  // false and leaves type as it was.
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") {
    type = TPictureType::Png;
    return true;
  }
  if (ext == ".jpg" || ext == ".jpeg") {
    type = TPictureType::Jpeg;
    return true;
  }
  return false;
}

std::string EncodePanel(const TFTemp02& panel, TPictureType type, int width, int height, int dpi) {
  const img::Canvas c = panel.Paint(width, height);
  return type == TPictureType::Png ? c.EncodePng() : c.EncodeJpeg(TFTemp02::ExportQuality, dpi);
}

// ---- TFTemp02 -----------------------------------------------------------------

TFTemp02::TFTemp02() {
  // With FExtComment false the NewData call below builds no footer; it has to be set before a
  // later NewData to get the two footer lines.
  FExtComment = false;
  FGSide = 0;
  NewData(TPanelInputs{});
}

void TFTemp02::NewData(const TPanelInputs& in) {
  in_ = in;
  FGSide = in.Gside;
  // The lowest temperature shown, starting at the casting temperature.
  double tmin = in.TCast;
  for (double t : in.Width) tmin = std::min(tmin, t);
  for (double t : in.Thickness) tmin = std::min(tmin, t);
  tmin_ = tmin;
  levels_ = PanelLevels(tmin, in.TSolidus, in.TLiquidus, in.TCast);
  title_ = Format("Sq:%d Heat:%d Steel:%d Group:%d Speed: %4.2f m/min",
                  {in.Sequence, in.Heat, in.SteelId, in.Group, in.CastSpeed});
  footer_.clear();
  // Each loop adds n:value to both lines, so loop temperatures {1050.4, 980} give Temperature:
  // 1:1050 2:980 °C; a loop without a flow entry shows 0.
  if (FExtComment) {
    std::string t = "Temperature:", f = "Flow       :";
    for (std::size_t n = 0; n < in.LoopTemperature.size(); ++n) {
      t += " " + std::to_string(n + 1) + ":" + FooterNumber(in.LoopTemperature[n]);
      f += " " + std::to_string(n + 1) + ":" + FooterNumber(n < in.LoopFlow.size() ? in.LoopFlow[n] : 0.0);
    }
    footer_.push_back(t + " \u00B0C");
    footer_.push_back(f + " l/min");
  }
}

int TFTemp02::BandOf(double t) const {
  // The band is the highest level not above t, since a later match overwrites an earlier one;
  // anything below level 0 falls in band 0. With the levels of the PanelLevels example, 1480 lies
  // in band 11.
  int band = 0;
  for (int k = 0; k < Levels; ++k)
    if (t >= levels_[static_cast<std::size_t>(k)]) band = k;
  return band;
}

img::Rgb TFTemp02::LevelColour(int level) {
  // The clamped level maps to f from 0 to 1: the first half runs from yellow (255, 255, 0) to red,
  // the second from red to blue, so the top level is (0, 0, 255).
  const double f = std::clamp(level, 0, Levels - 1) / static_cast<double>(Levels - 1);
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  if (f <= 0.5) return {255, byte(255 * (1 - 2 * f)), 0};  // yellow to red
  const double g = 2 * f - 1;
  return {byte(255 * (1 - g)), 0, byte(255 * g)};  // red to blue
}

TPanelGeometry TFTemp02::Geometry(int width, int height) const {
  TPanelGeometry g;
  g.PlotLeft = kLeftMargin;
  // Example: 800 x 600 with two footer lines gives PlotRight 704, PlotBottom 526, usable 486, the
  // width map from 30 to 321 and the thickness map from 331 to 526. The max calls keep the plot at
  // least 10 px wide and tall enough for both maps on small canvases.
  g.PlotRight = std::max(g.PlotLeft + 10, width - kLegendWidth);
  g.PlotTop = kTitleBand;
  const int footer = static_cast<int>(footer_.size()) * kFooterLine;
  g.PlotBottom = std::max(g.PlotTop + 2 * kMapGap + 10, height - kBottomBand - footer);
  const int usable = g.PlotBottom - g.PlotTop - kMapGap;
  g.WidthTop = g.PlotTop;
  g.WidthBottom = g.PlotTop + static_cast<int>(usable * kWidthShare);
  g.ThicknessTop = g.WidthBottom + kMapGap;
  g.ThicknessBottom = g.PlotBottom;
  g.ZMin = 0;
  // A caster length of 0 or less becomes 1, so the length span is never zero.
  g.ZMax = in_.CasterLength > 0 ? in_.CasterLength : 1;
  return g;
}

void TFTemp02::PaintMap(img::Canvas& c, const TPanelGeometry& g, bool widthMap) const {
  const int top = widthMap ? g.WidthTop : g.ThicknessTop;
  const int bottom = widthMap ? g.WidthBottom : g.ThicknessBottom;
  const int n = widthMap ? in_.iek : in_.jek;
  const std::vector<double>& values = widthMap ? in_.Width : in_.Thickness;
  const double spacing = widthMap ? in_.dw : in_.dh;
  const int kk = in_.kk;
  // Interpolation needs a neighbour node in each direction and values shaped n by kk; otherwise
  // every column keeps -1 and the whole map is kNoSteel.
  const bool field = n >= 2 && kk >= 2 && in_.dz > 0 && spacing > 0 &&
                     values.size() == static_cast<std::size_t>(n) * static_cast<std::size_t>(kk);
  // Colour of each band, packed.
  std::array<std::uint32_t, Levels> colours{};
  for (int k = 0; k < Levels; ++k) colours[static_cast<std::size_t>(k)] = img::Canvas::Pack(LevelColour(k));
  const std::uint32_t none = img::Canvas::Pack(kNoSteel);

  // Per column: the length node and the weight of the next one; -1 where the
  // column lies outside the strand's nodes.
  const int cols = g.PlotRight - g.PlotLeft;
  std::vector<int> k0(static_cast<std::size_t>(cols), -1);
  std::vector<double> kt(static_cast<std::size_t>(cols), 0);
  if (field) {
    for (int x = 0; x < cols; ++x) {
      // z is the column centre on the caster and kf counts length nodes from the meniscus Level:
      // with Level 100 and dz 50, z 1125 gives kf 20.5, node 20 and weight 0.5.
      const double z = g.ZMin + (x + 0.5) / cols * (g.ZMax - g.ZMin);
      const double kf = (z - in_.Level) / in_.dz;
      if (kf < 0 || kf > kk - 1) continue;  // no steel above the meniscus or beyond the last node
      const double kc = kf;
      // Capping at kk - 2 keeps k + 1 a valid node: kf equal to kk - 1 gives k = kk - 2 with
      // weight 1.
      const int k = std::min(static_cast<int>(kc), kk - 2);
      k0[static_cast<std::size_t>(x)] = k;
      kt[static_cast<std::size_t>(x)] = kc - k;
    }
  }
  // The width map spans the whole width (the half width mirrored), its
  // centre in the middle; the thickness map runs from the small-radius face
  // (top) to the large-radius face.
  const double extent = (n - 1) * spacing;
  // Rows are written straight into the canvas between BeginPixels and EndPixels, offset by
  // PlotLeft.
  c.BeginPixels();
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = c.Row(y) + g.PlotLeft;
    const double v = (y + 0.5 - top) / (bottom - top);  // 0 at the top, 1 at the bottom
    // For the width map pos runs from extent at the top through 0 at the middle back to extent at
    // the bottom, so both halves show the same half-width data.
    double pos = widthMap ? std::fabs(extent * (1 - 2 * v)) : extent * v;
    double nf = field ? std::clamp(pos / spacing, 0.0, static_cast<double>(n - 1)) : 0;
    // c0 is capped at n - 2 like k, so b = a + kk still lies within values.
    const int c0 = field ? std::min(static_cast<int>(nf), n - 2) : 0;
    const double ct = nf - c0;
    const double* a = field ? values.data() + static_cast<std::size_t>(c0) * static_cast<std::size_t>(kk) : nullptr;
    const double* b = field ? a + kk : nullptr;
    for (int x = 0; x < cols; ++x) {
      const int k = k0[static_cast<std::size_t>(x)];
      if (k < 0) {
        row[x] = none;
        continue;
      }
      const double t = kt[static_cast<std::size_t>(x)];
      // Bilinear: along the length in the two neighbouring cross nodes, then across between them
      // by ct.
      const double ta = a[k] + (a[k + 1] - a[k]) * t;
      const double tb = b[k] + (b[k + 1] - b[k]) * t;
      row[x] = colours[static_cast<std::size_t>(BandOf(ta + (tb - ta) * ct))];
    }
  }
  c.EndPixels();
  c.FrameRect(g.PlotLeft - 1, top - 1, cols + 2, bottom - top + 2, kFrame);
}

void TFTemp02::PaintAxes(img::Canvas& c, const TPanelGeometry& g) const {
  const int cols = g.PlotRight - g.PlotLeft;
  // Bottom axis: 0 to the caster length.
  const double step = TickStep(g.ZMax - g.ZMin, cols, 70);
  if (step > 0) {
    // Ticks start at the first multiple of step not below ZMin; the 1e-9 keeps a tick exactly at
    // ZMax despite accumulated rounding.
    for (double z = std::ceil(g.ZMin / step) * step; z <= g.ZMax + 1e-9; z += step) {
      const double x = std::round(g.XOf(z));
      c.Line(x, g.PlotBottom, x, g.PlotBottom + 4, 1, kFrame);
      c.Text(x, g.PlotBottom + 16, Integer(z), kLabelSize, kBlack, img::Align::Center);
    }
  }
  c.Text((g.PlotLeft + g.PlotRight) / 2.0, g.PlotBottom + 34, "Length [mm]", kAxisTitleSize, kBlack, img::Align::Center,
         true);
  // Left axes: the width map in mm from the width centre, the thickness map
  // from the small-radius face.
  struct Axis {
    int top, bottom;
    double from, to;  // values at top and bottom
    const char* title;
  };
  // The width axis runs from +half at the top to -half at the bottom, matching the mirrored map;
  // the thickness axis from 0 to the full thickness.
  const double half = in_.iek >= 2 ? (in_.iek - 1) * in_.dw : 0;
  const double thick = in_.jek >= 2 ? (in_.jek - 1) * in_.dh : 0;
  for (const Axis& a : {Axis{g.WidthTop, g.WidthBottom, half, -half, "Width"},
                        Axis{g.ThicknessTop, g.ThicknessBottom, 0, thick, "Height [mm]"}}) {
    c.Text(16, (a.top + a.bottom) / 2.0, a.title, kAxisTitleSize, kBlack, img::Align::Center, true, true);
    const double span = std::fabs(a.to - a.from);
    const double s = TickStep(span, a.bottom - a.top, 22);
    if (s <= 0) continue;
    const double lo = std::min(a.from, a.to), hi = std::max(a.from, a.to);
    for (double v = std::ceil(lo / s) * s; v <= hi + 1e-9; v += s) {
      const double y = std::round(a.top + (v - a.from) / (a.to - a.from) * (a.bottom - a.top));
      c.Line(g.PlotLeft - 5, y, g.PlotLeft - 1, y, 1, kFrame);
      c.Text(g.PlotLeft - 7, y + 4, Integer(v), kLabelSize, kBlack, img::Align::Right);
    }
  }
}

void TFTemp02::PaintLegend(img::Canvas& c, const TPanelGeometry& g) const {
  const int x = g.PlotRight + 12;
  const int box = 14;
  c.Text(x, g.PlotTop + 10, "\u00B0C", kLabelSize, kBlack, img::Align::Left, true);
  int y = g.PlotTop + 18;
  for (int k = Levels - 1; k >= 0; --k, y += box + 3) {
    c.FillRect(x, y, box, box, LevelColour(k));
    c.FrameRect(x, y, box, box, kFrame);
    c.Text(x + box + 6, y + box - 3, Integer(levels_[static_cast<std::size_t>(k)]), kLabelSize, kBlack);
  }
}

void TFTemp02::PaintSegments(img::Canvas& c, const TPanelGeometry& g) const {
  for (std::size_t i = 0; i < in_.SegmentEnd.size() && i < static_cast<std::size_t>(MaxSegments); ++i) {
    const double end = in_.SegmentEnd[i];
    // Stops at the first end below 1, the rule PanelInputsFrom reads segments by.
    if (end < 1) break;
    // Two pixels wide on whole pixels: the columns x - 1 and x.
    const double x = std::round(g.XOf(end));
    c.Line(x, g.PlotTop, x, g.PlotBottom, 2, kBlack);
    const std::string name = i < in_.SegmentName.size() ? in_.SegmentName[i] : std::string();
    // Names sit left of their line, 32 px for the first segment and 56 for the rest.
    c.Text(x - (i == 0 ? 32 : 56), g.PlotTop + 12, name, kNameSize, kBlack);
  }
}

img::Canvas TFTemp02::Paint(int width, int height) const {
  img::Canvas c(width, height);
  const TPanelGeometry g = Geometry(width, height);
  c.FillRect(0, 0, width, height, kWhite);
  c.Text(width / 2.0, 20, title_, kTitleSize, kBlack, img::Align::Center, true);
  // The maps go down before axes, legend and segment lines, so those lines lie over the map
  // pixels; the footer follows below the bottom band.
  PaintMap(c, g, true);
  PaintMap(c, g, false);
  PaintAxes(c, g);
  PaintLegend(c, g);
  PaintSegments(c, g);
  int y = g.PlotBottom + kBottomBand + 10;
  for (const std::string& line : footer_) {
    c.Text(g.PlotLeft, y, line, kFooterSize, kBlack);
    y += kFooterLine;
  }
  return c;
}

void TFTemp02::FormClose() { LogModelEvent(KindMessage, 223, "The panel of temperature closed."); }

}  // namespace sm
