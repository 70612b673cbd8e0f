// The temperature panel: the computed field of the strand as two filled
// contour maps along the caster, one across the width (mirrored about the
// width centre) and one through the thickness, with the segment borders
// drawn over them. Drawn off-screen; a picture of it goes to a PNG or JPEG
// file, the HTTP data server and the live view.
//
// The panel draws from plain inputs (TPanelInputs): two sections of the field
// and the few values of the heat, steel, caster and loops it shows. Whoever
// draws gathers them once (PanelInputsFrom, under the model lock or from a
// private copy of the model) and paints without any lock.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "platform/Picture.h"

namespace sm {

// Which nodes the two maps show, after the panel's side setting Gside:
// 1: the narrow face through the thickness and the small-radius face across
// the width; 3: the narrow face and the large-radius face; any other value:
// the width centre through the thickness and the thickness centre across the
// width.
struct TPanelSections {
  int WidthIndex = 0;      // fixed i of the thickness map
  int ThicknessIndex = 0;  // fixed j of the width map
};
TPanelSections PanelSections(int gside, int iek, int jek);

struct TPanelInputs {
  int Gside = 0;
  // Mesh: nodes across the half width, through the thickness and along the
  // strand, and their spacings in mm. Node k lies Level + k·dz below the
  // mould top.
  int iek = 0, jek = 0, kk = 0;
  double dw = 0, dh = 0, dz = 0;
  double Level = 0;  // meniscus below the mould top, mm
  // The two sections of the field (°C): Width[i·kk + k] = T(i, ThicknessIndex, k),
  // Thickness[j·kk + k] = T(WidthIndex, j, k). Empty before the field exists.
  std::vector<double> Width, Thickness;
  double TCast = 0, TSolidus = 0, TLiquidus = 0;  // °C
  int Sequence = 0, Heat = 0, SteelId = 0, Group = 0;
  double CastSpeed = 0;     // m/min
  double CasterLength = 0;  // mm from the mould top
  // Segments in slot order up to the first whose end lies below 1 mm.
  std::vector<double> SegmentEnd;  // mm from the mould top
  std::vector<std::string> SegmentName;
  // Per cooling loop: surface temperature at the end of the loop and flow.
  std::vector<double> LoopTemperature, LoopFlow;
  // For the file name of "Export JPG".
  int Strand = 0;
  int Analyses = 0;  // analysis runs of the field so far
};

// Gathers the inputs from a model (the caller holds the model lock, or the
// model is a private copy that nothing else changes).
TPanelInputs PanelInputsFrom(const TInitData& model, int gside);

// Where the parts of a painted panel lie, in pixels.
struct TPanelGeometry {
  int PlotLeft = 0, PlotRight = 0;  // columns of the maps, right end exclusive
  int PlotTop = 0, PlotBottom = 0;  // rows of the plot area, bottom exclusive
  int WidthTop = 0, WidthBottom = 0;          // the width map
  int ThicknessTop = 0, ThicknessBottom = 0;  // the thickness map
  double ZMin = 0, ZMax = 0;                  // mm at PlotLeft and PlotRight
  // Column of a position along the caster (mm from the mould top).
  double XOf(double z) const { return PlotLeft + (z - ZMin) / (ZMax - ZMin) * (PlotRight - PlotLeft); }
};

// TFTemp02: the temperature panel (form 02 of the temperature views).
class TFTemp02 {
 public:
  static constexpr int Levels = 14;
  static constexpr int ClientWidth = 1164, ClientHeight = 651;  // the panel's own size
  static constexpr int ExportWidth = 11800, ExportHeight = 690; // "Export JPG"
  static constexpr int ExportQuality = 100, ExportDpi = 600;

  TFTemp02();  // FormCreate

  const std::string Caption = "Temperature history";
  // Show the footer with the loop temperatures and flows.
  bool FExtComment = false;
  int Gside() const { return FGSide; }
  void SetGside(int v) { FGSide = v; }

  // Takes over the inputs: both maps, the levels, the titles and the footer.
  void NewData(const TPanelInputs& in);

  const std::array<double, Levels>& LevelLimits() const { return levels_; }
  double Tmin() const { return tmin_; }
  const std::string& Title() const { return title_; }
  const std::vector<std::string>& Footer() const { return footer_; }
  // Level band of a temperature: the highest level whose limit it reaches,
  // 0 below the first.
  int BandOf(double t) const;
  // Colour of a level: yellow (0) through red to blue (13).
  static img::Rgb LevelColour(int level);

  TPanelGeometry Geometry(int width, int height) const;
  img::Canvas Paint(int width, int height) const;

  // Logs that the panel was closed.
  void FormClose();

 private:
  void PaintMap(img::Canvas& c, const TPanelGeometry& g, bool widthMap) const;
  void PaintAxes(img::Canvas& c, const TPanelGeometry& g) const;
  void PaintLegend(img::Canvas& c, const TPanelGeometry& g) const;
  void PaintSegments(img::Canvas& c, const TPanelGeometry& g) const;

  int FGSide = 0;
  TPanelInputs in_;
  std::array<double, Levels> levels_{};
  double tmin_ = 0;
  std::string title_;
  std::vector<std::string> footer_;
};

// Level limits from the lowest temperature shown, the solidus, the liquidus
// and the casting temperature: 100·⌊Tmin/100⌋, nine even steps up to
// 100·⌊solidus/100⌋, that value, the solidus, the liquidus, the casting
// temperature.
std::array<double, TFTemp02::Levels> PanelLevels(double tmin, double tsolidus, double tliquidus, double tcast);

// A value as the footer writes it: fixed notation with 4 significant digits
// and no decimals (1234.5 gives "1235"; 12345 gives "1.235E+004").
std::string FooterNumber(double v);

// File name of "Export JPG": heat "-" strand "-K-" analysis count ".jpg".
std::string PanelJpgName(int heat, int strand, int analyses);

// The output directory of the settings, as set.
std::string PanelOutputSetting(const TInitData& model);
// That directory (relative to the current directory when relative), created
// when missing.
std::filesystem::path PanelOutputDirectory(const std::string& setting);

// Paints and encodes: PNG for ".png", JPEG (quality 100) for ".jpg" and
// ".jpeg" (any case) at the panel's own size; throws img::PictureError for
// another extension.
enum class TPictureType { Png, Jpeg };
bool PictureTypeOf(const std::filesystem::path& file, TPictureType& type);
std::string EncodePanel(const TFTemp02& panel, TPictureType type, int width, int height, int dpi = 96);

}  // namespace sm
