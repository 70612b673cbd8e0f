// Pictures drawn off-screen and written as PNG or JPEG.
//
// A Canvas is an opaque RGB raster with the few drawing operations a chart
// needs (rectangles, lines, text) and direct access to its pixels for
// rasterised maps. Co-ordinates are pixels, x to the right and y downwards,
// (0, 0) the top left corner of the top left pixel. Text is UTF-8.
//
// Nothing here is shared between canvases: separate threads may each draw on
// a canvas of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sm::img {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// Failure to create, encode or decode a picture.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Align { Left, Center, Right };

class Canvas {
 public:
  // A white canvas; throws PictureError when the size is not positive or the
  // raster cannot be had.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;

  // Direct pixel access: row y as Width() 32-bit values 0x00RRGGBB. Call
  // BeginPixels before writing and EndPixels after, around a batch of rows.
  void BeginPixels();
  std::uint32_t* Row(int y);
  void EndPixels();
  static std::uint32_t Pack(Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
  }

  Rgb Pixel(int x, int y) const;

  void FillRect(double x, double y, double w, double h, Rgb c);
  // Outline of width 1 along the inside of the rectangle's pixels.
  void FrameRect(int x, int y, int w, int h, Rgb c);
  // A line of `width` pixels between two points, without smoothing when it is
  // vertical or horizontal on whole pixels.
  void Line(double x0, double y0, double x1, double y1, double width, Rgb c);

  // Text with its baseline at y; x is the left end, the centre or the right
  // end after `align`. Vertical text runs upwards, x then being its baseline.
  void Text(double x, double y, const std::string& text, double size, Rgb c, Align align = Align::Left,
            bool bold = false, bool vertical = false);
  double TextWidth(const std::string& text, double size, bool bold = false);

  // Encoded pictures. JPEG quality 1..100; dpi goes into the file header.
  std::string EncodePng() const;
  std::string EncodeJpeg(int quality, int dpi) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A decoded picture: width × height pixels, 3 bytes each, rows top down.
struct Image {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3;
    return {Pixels[i], Pixels[i + 1], Pixels[i + 2]};
  }
};

// Throw PictureError on anything that is not a picture of their kind.
Image DecodePng(const std::string& bytes);
Image DecodeJpeg(const std::string& bytes);

// Writes bytes to a file (replacing it); throws PictureError with the reason.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace sm::img
