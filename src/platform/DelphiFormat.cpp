/*
 * Provides numeric helpers in the style of Delphi. Rounding and truncation map NaN to 0 and clamp
 * results to the int64_t range. Numbers are written as fixed, scientific, grouped or shortest
 * text, and parsing accepts only text that is one whole number. Format reads each
 * %[-][width][.precision]letter spec, takes the next argument, turns it into text through Fixed,
 * WithThousands, Scientific, FormatInt or FloatToStr, and pads it. FixedChars does the fixed
 * conversion, so Fixed and AppendFixed give identical text.
 */
#include "platform/DelphiFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace sm {

// Rounds by the current floating-point rounding mode. In the default mode halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
double DelphiRound(double x) { return std::nearbyint(x); }

int64_t RoundToInt(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  // 9.2e18 sits just below 2^63 (about 9.22e18), so any r that passes both tests converts without
  // overflow. Larger magnitudes, infinities included, saturate to the int64_t limits.
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

double Trunc(double x) { return std::trunc(x); }

int64_t TruncToInt(double x) {
  if (std::isnan(x)) return 0;
  // Drops the fraction toward zero: -2.7 gives -2.
  const double r = std::trunc(x);
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Keeps the sign of x: -2.75 gives -0.75.
double Frac(double x) { return x - std::trunc(x); }

namespace {

std::string PadLeft(std::string s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

std::string PadRight(std::string s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width) s.append(static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v > 0 ? "INF" : "-INF";
}

// Fixed-point characters of v into buf (kFixedChars bytes), without padding;
// returns their number.
constexpr std::size_t kFixedChars = 400;
// decimals is clamped to 0 .. 40, and 400 bytes hold even the largest double written with 40
// decimals. -0.0004 with 3 decimals converts to "-0.000" and then loses its sign, giving "0.000".
// -0.0006 stays "-0.001".
std::size_t FixedChars(char* buf, double v, int decimals) {
  auto copy = [&](const char* text) {
    std::size_t n = 0;
    for (; text[n]; ++n) buf[n] = text[n];
    return n;
  };
  if (std::isnan(v)) return copy("NAN");
  if (std::isinf(v)) return copy(v > 0 ? "INF" : "-INF");
  if (decimals < 0) decimals = 0;
  if (decimals > 40) decimals = 40;
  auto res = std::to_chars(buf, buf + kFixedChars, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return copy("NAN");
  std::size_t n = static_cast<std::size_t>(res.ptr - buf);
  // "-0.000" is written as "0.000" the way the original does.
  if (n > 0 && buf[0] == '-') {
    bool zero = true;
    for (std::size_t c = 1; c < n && zero; ++c) zero = buf[c] == '0' || buf[c] == '.';
    if (zero) {
      for (std::size_t c = 1; c < n; ++c) buf[c - 1] = buf[c];
      --n;
    }
  }
  return n;
}

std::string Fixed(double v, int decimals) {
  char buf[kFixedChars];
  return std::string(buf, FixedChars(buf, v, decimals));
}

// 1500 with 1 decimal: to_chars gives "1.5e+03", which is rebuilt as "1.5E+003". An exponent of
// three or more digits keeps its length.
std::string Scientific(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (decimals < 0) decimals = 0;
  if (decimals > 40) decimals = 40;
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
  std::string s(buf, res.ptr);
  // Delphi writes the exponent with a sign and three digits: 1.5E+003.
  const auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    char sign = '+';
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
      sign = ex[0];
      ex.erase(0, 1);
    }
    while (ex.size() < 3) ex.insert(0, "0");
    s = mant + "E" + sign + ex;
  }
  return s;
}

// Inserts a comma before every group of three integer digits, counted back from the dot.
// "-1234567.50" gives "-1,234,567.50"; "999.5" is unchanged.
std::string WithThousands(const std::string& fixed) {
  const bool neg = !fixed.empty() && fixed[0] == '-';
  std::string body = neg ? fixed.substr(1) : fixed;
  const auto dot = body.find('.');
  std::string ip = body.substr(0, dot);
  std::string rest = dot == std::string::npos ? "" : body.substr(dot);
  std::string out;
  const int n = static_cast<int>(ip.size());
  for (int i = 0; i < n; ++i) {
    out += ip[static_cast<size_t>(i)];
    const int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return (neg ? "-" : "") + out + rest;
}

}  // namespace

// width is a minimum; longer text is never cut.
std::string FormatFixed(double value, int width, int decimals) { return PadLeft(Fixed(value, decimals), width); }

// Appends the same text as FormatFixed to out without a temporary string. Returns the number of
// characters added, padding included.
std::size_t AppendFixed(std::string& out, double value, int width, int decimals) {
  char buf[kFixedChars];
  const std::size_t n = FixedChars(buf, value, decimals);
  const std::size_t pad = width > 0 && n < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - n : 0;
  out.append(pad, ' ');
  out.append(buf, n);
  return pad + n;
}

std::string FormatInt(int64_t value, int width, int minDigits) {
  std::string digits;
  const bool neg = value < 0;
  // Negates in unsigned arithmetic, so INT64_MIN gets its magnitude 9223372036854775808 without
  // overflow.
  uint64_t mag = neg ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
  digits = std::to_string(mag);
  // Zeros go between the sign and the digits: -5 with minDigits 3 gives "-005".
  if (minDigits > 0 && static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  if (neg) digits.insert(0, "-");
  return PadLeft(digits, width);
}

// Writes the shortest text that reads back as the same double. Magnitudes of 1e15 and up, or below
// 1e-5, use scientific notation. 0.25 gives "0.25", 1e15 gives "1e+15", and -0.0 gives "0".
std::string FloatToStr(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  char buf[64];
  // Plain notation for ordinary magnitudes, scientific beyond them.
  const double a = std::fabs(value);
  std::to_chars_result res;
  if (a != 0 && (a >= 1e15 || a < 1e-5))
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  else
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string s(buf, res.ptr);
  if (s == "-0") s = "0";
  return s;
}

namespace {
std::string_view TrimView(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
  return t;
}
}  // namespace

// Succeeds only if the whole trimmed text is one number. A single leading '+' is allowed; "1.5x"
// and "" fail. out is left untouched on failure.
bool TryStrToFloat(std::string_view text, double& out) {
  text = TrimView(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

// Works like TryStrToFloat for base-10 integers; text outside the int64_t range also fails.
bool TryStrToInt(std::string_view text, int64_t& out) {
  text = TrimView(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  int64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

// Each spec takes the next argument in order, whatever its letter. A missing argument, or one of
// the wrong kind for the letter, yields "?". "%%" gives one '%', and a spec cut off at the end of
// pattern is copied as it stands. A floating argument 3.14159 with "%-6.2f|" gives "3.14  |".
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::vector<const FormatArg*> list;
  for (const auto& a : args) list.push_back(&a);
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool left = false;
    if (j < pattern.size() && pattern[j] == '-') {
      left = true;
      ++j;
    }
    int width = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') width = width * 10 + (pattern[j++] - '0');
    int prec = -1;
    if (j < pattern.size() && pattern[j] == '.') {
      ++j;
      prec = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') prec = prec * 10 + (pattern[j++] - '0');
    }
    if (j >= pattern.size()) {
      out.append(pattern.substr(i));
      break;
    }
    // Setting bit 0x20 lowercases the letter, so %D works like %d.
    const char conv = static_cast<char>(pattern[j] | 0x20);
    const FormatArg* a = next < list.size() ? list[next++] : nullptr;
    std::string piece = "?";
    if (a) {
      const bool isNum = a->kind() != FormatArg::Kind::Text;
      const double dv = a->kind() == FormatArg::Kind::Int ? static_cast<double>(a->i()) : a->d();
      switch (conv) {
        case 'd':
        case 'u':
          if (a->kind() == FormatArg::Kind::Int) piece = FormatInt(a->i(), 0, prec);
          break;
        case 'x':
          if (a->kind() == FormatArg::Kind::Int) {
            char buf[32];
            // A negative value shows its 64-bit two's-complement form: -1 gives FFFFFFFFFFFFFFFF.
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(a->i()), 16);
            piece.assign(buf, r.ptr);
            for (auto& ch : piece) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, static_cast<size_t>(prec) - piece.size(), '0');
          }
          break;
        case 'f':
          if (isNum) piece = Fixed(dv, prec < 0 ? 2 : prec);
          break;
        case 'n':
          if (isNum) piece = WithThousands(Fixed(dv, prec < 0 ? 2 : prec));
          break;
        case 'e':
          // The precision of %e counts significant digits: %.3e prints two decimals, so 1500 gives
          // "1.50E+003". Without a precision, 14 decimals are used.
          if (isNum) piece = Scientific(dv, prec < 0 ? 14 : (prec > 0 ? prec - 1 : 0));
          break;
        case 'g':
          if (isNum) piece = FloatToStr(dv);
          break;
        case 's':
          if (a->kind() == FormatArg::Kind::Text) {
            piece = a->s();
            // Precision cuts text: %.3s of "abcdef" gives "abc".
            if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(static_cast<size_t>(prec));
          }
          break;
        default:
          piece = "?";
      }
    }
    out += left ? PadRight(piece, width) : PadLeft(piece, width);
    i = j;
  }
  return out;
}

}  // namespace sm
