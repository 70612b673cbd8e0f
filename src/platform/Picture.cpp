/*
 * Wraps a cairo RGB24 image surface as a drawing canvas, turns its raster into PNG or JPEG bytes,
 * and decodes PNG and JPEG bytes into packed RGB images. Each Canvas owns one surface and one
 * drawing context through Impl. Drawing calls go through the context, while direct pixel access
 * and the encoders work on the surface memory, so the surface is flushed before that memory is
 * read and marked dirty after it is written. libpng and libjpeg report errors by long jumps, so
 * each library call sequence sits in a small helper that sets the jump and holds no object with a
 * destructor. The public function then frees the library state and throws PictureError with the
 * library's message.
 */
#include "platform/Picture.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace sm::img {

// Owns the surface and its context. The destructor releases the context before the surface it
// draws on, and skips either one that was never created.
struct Canvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

// Cairo takes colour components in 0..1, so 255 maps to 1.0 and 128 to about 0.502.
void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void SelectFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// ---- PNG ------------------------------------------------------------------
// libpng reports errors by a long jump back to the setjmp of the function
// that called it. The functions that set the jump hold no object with a
// destructor, so nothing is skipped by the jump.

extern "C" void PngAppend(png_structp png, png_bytep data, size_t n) {
  // Write callback that appends each chunk libpng emits to the string given to png_set_write_fn. A
  // failed append is only flagged inside the catch, and png_error is called after the handler has
  // ended, so no C++ exception crosses libpng's C frames and the long jump never leaves from
  // inside a handler.
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    out->append(reinterpret_cast<const char*>(data), n);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}
extern "C" void PngFlush(png_structp) {}
// Error callback. It copies the message into the 200-byte buffer that EncodePng registers as the
// error pointer, truncating longer text, then jumps back to the setjmp in WritePngRows.
extern "C" void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(text, 200, "%s", message);
  png_longjmp(png, 1);
}
extern "C" void PngWarning(png_structp, png_const_charp) {}

bool WritePngRows(png_structp png, png_infop info, int width, int height, png_bytepp rows, std::string* out) {
  // A nonzero return means PngError jumped back here; the caller then destroys the write
  // structures and throws.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, PngAppend, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // The raster holds B, G, R, unused per pixel (little-endian 0x00RRGGBB).
  png_set_bgr(png);
  // Together with png_set_bgr, this makes libpng drop the fourth byte after each pixel and reorder
  // the other three, so the 4-byte raster pixels become 3-byte RGB in the file without a converted
  // copy of the rows.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// ---- JPEG -----------------------------------------------------------------

struct JpegError {
  // pub must stay the first member, because JpegErrorExit casts the library's error pointer back
  // to the whole JpegError.
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit: it formats the message into the struct's buffer and jumps back
// to the setjmp of whichever helper is running.
extern "C" void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}
extern "C" void JpegQuiet(j_common_ptr, int) {}

bool WriteJpegRows(jpeg_compress_struct* cinfo, JpegError* err, int width, int height, int quality, int dpi,
                   unsigned char* data, int stride, unsigned char** buffer, unsigned long* size) {
  // A nonzero return means JpegErrorExit jumped back; cinfo is left for the caller to destroy.
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  // jpeg_mem_dest allocates the output buffer and fills in buffer and size; the caller frees the
  // buffer.
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 4;
  // This colour space reads cairo's 4-byte pixels directly, so each surface row is handed over as
  // it is, located by the surface stride.
  cinfo->in_color_space = JCS_EXT_BGRX;
  // jpeg_set_defaults needs in_color_space set beforehand and resets quality and density, so those
  // are set after it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->dct_method = JDCT_ISLOW;  // the most accurate transform
  cinfo->optimize_coding = TRUE;
  cinfo->density_unit = 1;  // dots per inch
  cinfo->X_density = static_cast<UINT16>(dpi);
  cinfo->Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(cinfo, TRUE);
  // One scanline per call. With a stride of 400, row 3 begins at byte 1200 of the surface data.
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = data + static_cast<std::size_t>(cinfo->next_scanline) * static_cast<std::size_t>(stride);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool ReadJpegRows(jpeg_decompress_struct* cinfo, JpegError* err, const unsigned char* data, unsigned long size,
                  Image* out) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, size);
  jpeg_read_header(cinfo, TRUE);
  // Requests 3-byte RGB output, the layout Image expects. It must be set before
  // jpeg_start_decompress, which fixes the output size.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  // The rows go into a raster sized from the header: another size stops here.
  if (static_cast<int>(cinfo->output_width) != out->Width || static_cast<int>(cinfo->output_height) != out->Height)
    return false;
  // Three bytes per pixel with no padding, so a width of 640 gives 1920 bytes per row.
  const std::size_t stride = static_cast<std::size_t>(cinfo->output_width) * 3;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->Pixels.data() + static_cast<std::size_t>(cinfo->output_scanline) * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// Reads only the header to learn the size. On success it destroys its own struct; on failure the
// caller does.
bool ReadJpegHeader(jpeg_decompress_struct* cinfo, JpegError* err, const unsigned char* data, unsigned long size,
                    int* width, int* height) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, size);
  jpeg_read_header(cinfo, TRUE);
  *width = static_cast<int>(cinfo->image_width);
  *height = static_cast<int>(cinfo->image_height);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

// impl_ is created first, so when a later check throws, its destructor still frees whatever
// surface or context was made.
Canvas::Canvas(int width, int height) : impl_(std::make_unique<Impl>()) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
    throw PictureError("picture size " + std::to_string(width) + " x " + std::to_string(height) + " not possible");
  impl_->width = width;
  impl_->height = height;
  // RGB24 keeps each pixel in a 32-bit word with the top byte unused, the layout that Row and
  // Pixel rely on. On failure cairo still returns a surface object in an error state, which the
  // status check catches and ~Impl destroys.
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS)
    throw PictureError(std::string("no raster for the picture: ") + cairo_status_to_string(cairo_surface_status(impl_->surface)));
  impl_->cr = cairo_create(impl_->surface);
  if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS)
    throw PictureError(std::string("no drawing context: ") + cairo_status_to_string(cairo_status(impl_->cr)));
  // A new surface starts zeroed (black); painting it white gives the white canvas the header
  // describes.
  cairo_set_source_rgb(impl_->cr, 1, 1, 1);
  cairo_paint(impl_->cr);
}

Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::Width() const { return impl_->width; }
int Canvas::Height() const { return impl_->height; }

// Flushes pending cairo drawing into the surface memory, so direct reads and writes see all
// drawing done so far.
void Canvas::BeginPixels() { cairo_surface_flush(impl_->surface); }

// The stride can exceed Width() * 4, so rows are located by the stride, not by the width.
std::uint32_t* Canvas::Row(int y) {
  unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

// Tells cairo the memory was changed outside it, so later drawing and encoding see the direct
// writes.
void Canvas::EndPixels() { cairo_surface_mark_dirty(impl_->surface); }

Rgb Canvas::Pixel(int x, int y) const {
  // Flushes first, so drawing done through the context is in memory. The word is copied with
  // memcpy and unpacked as a native 32-bit value, which matches how cairo stores RGB24 pixels on
  // either byte order: 0x00336699 gives r 0x33, g 0x66, b 0x99.
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  std::uint32_t v = 0;
  std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

void Canvas::FillRect(double x, double y, double w, double h, Rgb c) {
  cairo_t* cr = impl_->cr;
  SetColour(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void Canvas::FrameRect(int x, int y, int w, int h, Rgb c) {
  cairo_t* cr = impl_->cr;
  SetColour(cr, c);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset puts the 1-pixel stroke on pixel centres, so it fills whole pixels. With
  // x 2 and w 4 the path runs from 2.5 to 5.5 and covers pixel columns 2 to 5.
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, Rgb c) {
  cairo_t* cr = impl_->cr;
  SetColour(cr, c);
  cairo_set_line_width(cr, width);
  // Straight lines are drawn without antialiasing. The setting lives on the shared context, so it
  // is put back to the default afterwards.
  const bool straight = x0 == x1 || y0 == y1;
  cairo_set_antialias(cr, straight ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Canvas::Text(double x, double y, const std::string& text, double size, Rgb c, Align align, bool bold,
                  bool vertical) {
  if (text.empty()) return;
  cairo_t* cr = impl_->cr;
  SelectFont(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  double shift = 0;
  // Alignment uses the advance width, not the ink extents. With an advance of 40, Center starts
  // the text at x - 20 and Right at x - 40.
  if (align == Align::Center) shift = e.x_advance / 2;
  if (align == Align::Right) shift = e.x_advance;
  SetColour(cr, c);
  // save and restore limit the translation and rotation to this text; the colour and font chosen
  // above stay set afterwards.
  cairo_save(cr);
  // For vertical text the origin moves to (x, y) and the axes turn a quarter turn
  // counter-clockwise, so the text runs upwards and the alignment shift applies along it.
  if (vertical) {
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -M_PI / 2);
    cairo_move_to(cr, -shift, 0);
  } else {
    cairo_move_to(cr, x - shift, y);
  }
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Uses the same font selection as Text, so the result equals the shift that Right alignment would
// apply; that font stays selected on the context.
double Canvas::TextWidth(const std::string& text, double size, bool bold) {
  cairo_t* cr = impl_->cr;
  SelectFont(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

std::string Canvas::EncodePng() const {
  cairo_surface_flush(impl_->surface);
  unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  // Each row pointer addresses the surface memory directly, and libpng reads the 4-byte pixels
  // from there.
  std::vector<png_bytep> rows(static_cast<std::size_t>(impl_->height));
  for (int y = 0; y < impl_->height; ++y) rows[static_cast<std::size_t>(y)] = data + static_cast<std::ptrdiff_t>(y) * stride;
  // The default text keeps the thrown message readable when no error callback filled the buffer,
  // for example when no info structure could be created.
  char message[200] = "unknown error";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
  if (!png) throw PictureError("PNG encoder not available");
  png_infop info = png_create_info_struct(png);
  std::string out;
  const bool ok = info && WritePngRows(png, info, impl_->width, impl_->height, rows.data(), &out);
  // The structures are destroyed before throwing, on success and on failure alike.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) throw PictureError(std::string("PNG not written: ") + message);
  return out;
}

std::string Canvas::EncodeJpeg(int quality, int dpi) const {
  cairo_surface_flush(impl_->surface);
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegError err;
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegQuiet;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Quality is clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
  const bool ok = WriteJpegRows(&cinfo, &err, impl_->width, impl_->height, quality < 1 ? 1 : quality > 100 ? 100 : quality,
                                dpi, cairo_image_surface_get_data(impl_->surface),
                                cairo_image_surface_get_stride(impl_->surface), &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  std::string out;
  // The library's buffer is copied into the string and then released with free; it stays null if
  // nothing was allocated.
  if (ok && buffer) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (!ok) throw PictureError(std::string("JPEG not written: ") + err.message);
  return out;
}

Image DecodePng(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // The simplified libpng API needs the version field set and the rest of the struct zeroed.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw PictureError(std::string("not a PNG picture: ") + image.message);
  // Set after the header is read, this makes libpng convert whatever colour type the file has into
  // 3 bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  Image out;
  out.Width = static_cast<int>(image.width);
  out.Height = static_cast<int>(image.height);
  // With the format set, PNG_IMAGE_SIZE gives width * height * 3 for tightly packed rows, matching
  // the row stride 0 passed below.
  out.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) {
    // The message is taken before the image's internal state is freed.
    const std::string message = image.message;
    png_image_free(&image);
    throw PictureError("PNG picture not readable: " + message);
  }
  return out;
}

Image DecodeJpeg(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  JpegError err;
  std::memset(&err, 0, sizeof err);
  int width = 0, height = 0;
  {
    // Decoding takes two passes: this one reads only the header to size the raster, and a fresh
    // struct then decodes into it. The block ends the first struct's lifetime before the second is
    // set up; err serves both.
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegQuiet;
    const bool ok = ReadJpegHeader(&cinfo, &err, data, size, &width, &height);
    if (!ok) {
      jpeg_destroy_decompress(&cinfo);
      throw PictureError(std::string("not a JPEG picture: ") + err.message);
    }
  }
  Image out;
  out.Width = width;
  out.Height = height;
  // Three bytes per pixel, so 100 x 50 gives 15000 bytes. ReadJpegRows refuses output of any other
  // size.
  out.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegQuiet;
  const bool ok = ReadJpegRows(&cinfo, &err, data, size, &out);
  jpeg_destroy_decompress(&cinfo);
  if (!ok)
    throw PictureError(std::string("JPEG picture not readable: ") + err.message);
  return out;
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw PictureError("cannot open " + file.string() + " for writing");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so a write that fails only when flushed is caught by the check
  // after it.
  out.close();
  if (!out) throw PictureError("cannot write " + file.string());
}

}  // namespace sm::img
