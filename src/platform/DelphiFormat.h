// Number formatting and rounding with the conventions of the model's text
// files: point as decimal separator whatever the process locale, fixed-point
// numbers right-aligned in fixed widths, round-half-to-even, CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sm {

inline constexpr const char* CRLF = "\r\n";

// Round to nearest, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double DelphiRound(double x);
// DelphiRound converted to an integer; NaN gives 0, values beyond the range
// are clamped.
int64_t RoundToInt(double x);
// Toward zero.
double Trunc(double x);
int64_t TruncToInt(double x);
// Fractional part with the sign of x.
double Frac(double x);

// Fixed point, `decimals` digits after the point, right-aligned in `width`
// characters (wider numbers are not cut). FormatFixed(3.14159, 10, 3) gives
// "     3.142".
std::string FormatFixed(double value, int width, int decimals);

// FormatFixed appended to `out` without a temporary string: allocates only
// when `out` has to grow (reserve it once and reuse it). Returns the number of
// characters appended.
std::size_t AppendFixed(std::string& out, double value, int width, int decimals);

// Integer right-aligned in `width`; with `minDigits` > 0 padded with zeros to
// at least that many digits ("%2.2d" of 1 gives "01").
std::string FormatInt(int64_t value, int width = 0, int minDigits = 0);

// Shortest text that reads back to the same double, point separator
// (1530 -> "1530", 0.1 -> "0.1").
std::string FloatToStr(double value);

// Parses a decimal number with a point separator, blanks around it allowed.
// Returns false (and leaves `out` unchanged) for anything else.
bool TryStrToFloat(std::string_view text, double& out);
bool TryStrToInt(std::string_view text, int64_t& out);

// One argument of Format.
class FormatArg {
 public:
  FormatArg(int v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Int), i_(v) {}
  FormatArg(double v) : kind_(Kind::Float), d_(v) {}
  FormatArg(const char* v) : kind_(Kind::Text), s_(v) {}
  FormatArg(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
  FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}

  enum class Kind { Int, Float, Text };
  Kind kind() const { return kind_; }
  int64_t i() const { return i_; }
  double d() const { return d_; }
  const std::string& s() const { return s_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
};

// printf-like formatting in the manner of Delphi's Format: %d, %u, %x, %f,
// %e, %g, %n (fixed with thousands separator ","), %s, %%, each with optional
// "-" (left align), width and precision. %d with a precision pads with zeros
// ("%2.2d"); %f without a precision uses 2 decimals. A directive whose
// argument is missing or of the wrong kind renders as "?" instead of failing.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

}  // namespace sm
