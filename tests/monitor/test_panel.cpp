// The temperature panel from plain inputs: levels, sections, title and
// footer, and the painted picture read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "monitor/UfTemp02F1.h"
#include "platform/Picture.h"

namespace {

using sm::TFTemp02;
using sm::TPanelInputs;
using sm::img::Rgb;

TEST(Panel, LevelsFromTheColdestTemperatureThroughSolidusAndLiquidus) {
  // Tmin 812 -> 800, solidus 1450.4 -> 1400, nine steps of 60 between.
  const auto l = sm::PanelLevels(812, 1450.4, 1510, 1540);
  const double expected[14] = {800, 860, 920, 980, 1040, 1100, 1160, 1220, 1280, 1340, 1400, 1450.4, 1510, 1540};
  for (int k = 0; k < 14; ++k) EXPECT_DOUBLE_EQ(expected[k], l[static_cast<std::size_t>(k)]) << k;
  // A field colder than 0 still starts at a whole hundred below it.
  EXPECT_DOUBLE_EQ(-100, sm::PanelLevels(-0.5, 1450, 1500, 1530)[0]);
}

TEST(Panel, SectionsBySide) {
  struct Case {
    int gside, widthIndex, thicknessIndex;
  } cases[] = {{0, 0, 7}, {2, 0, 7}, {-4, 0, 7}, {1, 31, 0}, {3, 31, 14}};
  for (const Case& c : cases) {
    const sm::TPanelSections s = sm::PanelSections(c.gside, 32, 15);
    EXPECT_EQ(c.widthIndex, s.WidthIndex) << c.gside;
    EXPECT_EQ(c.thicknessIndex, s.ThicknessIndex) << c.gside;
  }
}

TEST(Panel, FooterNumbersHaveFourSignificantDigits) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{912.4, "912"}, {912.5, "913"}, {1234.5, "1235"}, {0, "0"}, {-3.6, "-4"}, {-0.2, "0"},
               {9999.4, "9999"}, {12345, "1.235E+004"}, {99999, "1.000E+005"}, {NAN, "0"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, sm::FooterNumber(c.v)) << c.v;
}

TEST(Panel, TitleAndFooter) {
  TPanelInputs in;
  in.Sequence = 3, in.Heat = 1234, in.SteelId = 1012, in.Group = 2, in.CastSpeed = 1.126;
  in.LoopTemperature = {999.4, 1234.5};
  in.LoopFlow = {120, 75.5};
  TFTemp02 p;
  p.NewData(in);
  EXPECT_EQ("Sq:3 Heat:1234 Steel:1012 Group:2 Speed: 1.13 m/min", p.Title());
  EXPECT_TRUE(p.Footer().empty());  // FExtComment is off by default
  p.FExtComment = true;
  p.NewData(in);
  ASSERT_EQ(2u, p.Footer().size());
  EXPECT_EQ("Temperature: 1:999 2:1235 \u00B0C", p.Footer()[0]);
  EXPECT_EQ("Flow       : 1:120 2:76 l/min", p.Footer()[1]);
}

TEST(Panel, JpgNameAndPictureTypes) {
  EXPECT_EQ("1234-2-K-57.jpg", sm::PanelJpgName(1234, 2, 57));
  sm::TPictureType t;
  ASSERT_TRUE(sm::PictureTypeOf("a/b/Panel.PNG", t));
  EXPECT_EQ(sm::TPictureType::Png, t);
  ASSERT_TRUE(sm::PictureTypeOf("x.jpeg", t));
  EXPECT_EQ(sm::TPictureType::Jpeg, t);
  ASSERT_TRUE(sm::PictureTypeOf("x.JPG", t));
  EXPECT_FALSE(sm::PictureTypeOf("x.bmp", t));
  EXPECT_FALSE(sm::PictureTypeOf("png", t));
}

// A small strand: 5 nodes across the half width, 5 through the thickness,
// 51 along 10 m below a meniscus 100 mm under the mould top. A liquid core
// (1530 degC) inside the thickness over the first 6 m; the faces at 900 degC;
// everything solid (1100 degC inside) below. Segments end at 900, 3000 and
// 6000 mm; a fourth slot ends at 0 and stops the marks, so a fifth listed
// after it is not drawn.
TPanelInputs SmallStrand() {
  TPanelInputs in;
  in.iek = 5, in.jek = 5, in.kk = 51;
  in.dw = 200, in.dh = 50, in.dz = 200;
  in.Level = 100;
  in.CasterLength = 10100;
  in.TCast = 1560, in.TSolidus = 1480, in.TLiquidus = 1520;
  auto inside = [&](int k) { return k * in.dz < 6000 ? 1530.0 : 1100.0; };
  // Across the width the narrow face is the last node; through the
  // thickness both ends are faces.
  for (int i = 0; i < in.iek; ++i)
    for (int k = 0; k < in.kk; ++k) in.Width.push_back(i == in.iek - 1 ? 900.0 : inside(k));
  for (int j = 0; j < in.jek; ++j)
    for (int k = 0; k < in.kk; ++k) in.Thickness.push_back(j == 0 || j == in.jek - 1 ? 900.0 : inside(k));
  in.SegmentEnd = {900, 3000, 6000, 0, 8000};
  in.SegmentName = {"Mold", "Seg.0", "Seg.1", "Seg.2", "Seg.3"};
  return in;
}

sm::img::Image Painted(const TFTemp02& p, int w, int h) {
  return sm::img::DecodePng(p.Paint(w, h).EncodePng());
}

TEST(Panel, PixelsShowTheCoreTheSurfaceAndTheSegmentEnds) {
  TFTemp02 p;
  p.NewData(SmallStrand());
  ASSERT_DOUBLE_EQ(900, p.LevelLimits()[0]);  // the coldest node
  const sm::img::Image img = Painted(p, TFTemp02::ClientWidth, TFTemp02::ClientHeight);
  ASSERT_EQ(TFTemp02::ClientWidth, img.Width);
  ASSERT_EQ(TFTemp02::ClientHeight, img.Height);
  const sm::TPanelGeometry g = p.Geometry(img.Width, img.Height);

  // Thickness map, 4 m from the mould top: the middle of the thickness is in
  // the liquid core (band of 1530: between liquidus and casting temperature),
  // the small-radius face in the sprays at the coldest band.
  const int x = static_cast<int>(std::lround(g.XOf(4000)));
  const int mid = (g.ThicknessTop + g.ThicknessBottom) / 2;
  EXPECT_EQ(TFTemp02::LevelColour(12), img.At(x, mid));
  EXPECT_EQ(TFTemp02::LevelColour(0), img.At(x, g.ThicknessTop + 1));
  EXPECT_EQ(TFTemp02::LevelColour(0), img.At(x, g.ThicknessBottom - 2));
  // Width map: the core in the middle, the narrow face at both edges.
  EXPECT_EQ(TFTemp02::LevelColour(12), img.At(x, (g.WidthTop + g.WidthBottom) / 2));
  EXPECT_EQ(TFTemp02::LevelColour(0), img.At(x, g.WidthTop + 1));
  EXPECT_EQ(TFTemp02::LevelColour(0), img.At(x, g.WidthBottom - 2));
  // 9 m: solid inside.
  EXPECT_EQ(TFTemp02::LevelColour(p.BandOf(1100)), img.At(static_cast<int>(std::lround(g.XOf(9000))), mid));
  // Above the meniscus there is no steel.
  const Rgb above = img.At(static_cast<int>(g.XOf(20)), mid);
  for (int k = 0; k < TFTemp02::Levels; ++k) EXPECT_NE(TFTemp02::LevelColour(k), above);

  // A black line two pixels wide at each segment end through both maps, up
  // to the slot that ends at 0.
  const Rgb black{0, 0, 0};
  for (double end : {900.0, 3000.0, 6000.0}) {
    const int xe = static_cast<int>(std::lround(g.XOf(end)));
    for (int y : {g.WidthTop + 20, mid, g.ThicknessBottom - 5}) {
      EXPECT_EQ(black, img.At(xe - 1, y)) << end << " " << y;
      EXPECT_EQ(black, img.At(xe, y)) << end << " " << y;
      EXPECT_NE(black, img.At(xe + 2, y)) << end << " " << y;
      EXPECT_NE(black, img.At(xe - 3, y)) << end << " " << y;
    }
  }
  const int x8 = static_cast<int>(std::lround(g.XOf(8000)));
  EXPECT_NE(black, img.At(x8, mid));
  EXPECT_NE(black, img.At(x8 - 1, mid));
}

TEST(Panel, ExportJpgIsTheWidePictureAt600Dpi) {
  TFTemp02 p;
  p.NewData(SmallStrand());
  const std::string jpg =
      sm::EncodePanel(p, sm::TPictureType::Jpeg, TFTemp02::ExportWidth, TFTemp02::ExportHeight, TFTemp02::ExportDpi);
  const sm::img::Image img = sm::img::DecodeJpeg(jpg);
  EXPECT_EQ(11800, img.Width);
  EXPECT_EQ(690, img.Height);
  // JFIF header: density unit 1 (dots per inch), 600 x 600.
  ASSERT_GT(jpg.size(), 20u);
  EXPECT_EQ(0, std::memcmp(jpg.data() + 6, "JFIF", 4));
  EXPECT_EQ(1, jpg[13]);
  EXPECT_EQ(600, (static_cast<unsigned char>(jpg[14]) << 8) | static_cast<unsigned char>(jpg[15]));
  EXPECT_EQ(600, (static_cast<unsigned char>(jpg[16]) << 8) | static_cast<unsigned char>(jpg[17]));
  // Quality 100: the core colour comes back within a few units.
  const sm::TPanelGeometry g = p.Geometry(img.Width, img.Height);
  const Rgb core = img.At(static_cast<int>(g.XOf(4000)), (g.ThicknessTop + g.ThicknessBottom) / 2);
  const Rgb want = TFTemp02::LevelColour(12);
  EXPECT_NEAR(want.r, core.r, 4);
  EXPECT_NEAR(want.g, core.g, 4);
  EXPECT_NEAR(want.b, core.b, 4);
}

TEST(Panel, NoFieldYetStillPaints) {
  TFTemp02 p;  // FormCreate: no data
  const sm::img::Image img = Painted(p, TFTemp02::ClientWidth, TFTemp02::ClientHeight);
  EXPECT_EQ(TFTemp02::ClientWidth, img.Width);
}

TEST(Picture, BadBytesAreRefused) {
  EXPECT_THROW(sm::img::DecodePng("not a picture"), sm::img::PictureError);
  EXPECT_THROW(sm::img::DecodeJpeg("\xff\xd8\xff garbage"), sm::img::PictureError);
  EXPECT_THROW(sm::img::Canvas(0, 10), sm::img::PictureError);
  EXPECT_THROW(sm::img::WriteFileBytes("/nonexistent-dir/x.png", "x"), sm::img::PictureError);
}

}  // namespace
