/*
 * Checks the Delphi-style number helpers against tables of inputs and expected results: rounding
 * and truncation, the printf-like Format and its fixed-width texts, FormatFixed and AppendFixed
 * agreeing byte for byte, a point decimal separator under any C locale, and strict
 * string-to-number parsing. Each test walks its table in one loop.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/DelphiFormat.h"

using namespace sm;

// Half-way values go to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2). Trunc drops
// the fraction toward zero, so -3.7 gives -3, and Frac keeps the sign of x, giving -0.7.
TEST(DelphiFormat, RoundIsHalfToEvenAndTruncIsTowardZero) {
  struct Case {
    double x, round, trunc, frac;
  } cases[] = {
      {2.5, 2, 2, 0.5}, {3.5, 4, 3, 0.5}, {-2.5, -2, -2, -0.5}, {-3.7, -4, -3, -0.7}, {0.49, 0, 0, 0.49},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DelphiRound(c.x), c.round) << c.x;
    EXPECT_EQ(RoundToInt(c.x), static_cast<int64_t>(c.round)) << c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    EXPECT_NEAR(Frac(c.x), c.frac, 1e-12) << c.x;
  }
  // NaN has no integer value, and RoundToInt gives 0 for it.
  EXPECT_EQ(RoundToInt(std::nan("")), 0);
  // Values beyond int64 clamp, so 1e300 gives INT64_MAX.
  EXPECT_EQ(RoundToInt(1e300), INT64_MAX);
}

// A missing argument or one of the wrong type prints as ?, %f without a precision gives two
// decimals, %n groups thousands with commas, and a value that rounds to zero at the given
// precision loses its minus sign.
TEST(DelphiFormat, FormatMatchesTheFixedWidthTexts) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%10.3f", {3.14159}), "     3.142"},
      {Format("Set width %8.1f", {1530.0}), "Set width   1530.0"},
      {Format("%2.2d", {1}), "01"},
      {Format("%2.2d", {12}), "12"},
      {Format("Set cooling curve %d loop %d", {3, 12}), "Set cooling curve 3 loop 12"},
      {Format("%f", {1.0}), "1.00"},
      {Format("%-6s|", {"ab"}), "ab    |"},
      {Format("%s %d", {"x"}), "x ?"},
      {Format("%d", {"text"}), "?"},
      {Format("100%%", {}), "100%"},
      {Format("%.3n", {1234567.891}), "1,234,567.891"},
      {Format("%10.3f", {-0.0001}), "     0.000"},
      {Format("%.4e", {1500.0}), "1.500E+003"},
      {FormatFixed(-12.3456, 9, 2), "   -12.35"},
      {FormatFixed(123456.0, 3, 1), "123456.0"},
      {FormatInt(-5, 4, 2), " -05"},
      {FloatToStr(1530), "1530"},
      {FloatToStr(0.1), "0.1"},
      {FloatToStr(-0.0), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The dump files append their numbers in place; the text must be the one
// FormatFixed gives, including the cases it treats specially.
TEST(DelphiFormat, AppendFixedAppendsTheTextOfFormatFixed) {
  // These values include signed zeros, a tiny negative that rounds to zero, halves at the last
  // decimal, numbers wider than any width, NaN and the infinities, so the cases FormatFixed may
  // treat specially are compared.
  const double values[] = {0.0,     -0.0,   -0.0001, 3.14159, -12.3456, 123456.0, 1e17, -2.5e-7,
                           0.0005, 0.0015, 1e300,   std::nan(""), HUGE_VAL, -HUGE_VAL};
  // Width 3 is narrower than most values, and {0, 0} asks for no padding and zero decimals.
  const int widths[][2] = {{10, 3}, {16, 1}, {10, 1}, {3, 1}, {0, 0}};
  // Both strings start with x, so AppendFixed must add after existing text and not overwrite it.
  std::string text = "x";
  std::string want = "x";
  for (double v : values)
    for (const auto& w : widths) {
      // n is the number of bytes AppendFixed added, and it must equal the length of the standalone
      // text.
      const std::size_t n = AppendFixed(text, v, w[0], w[1]);
      const std::string one = FormatFixed(v, w[0], w[1]);
      EXPECT_EQ(one.size(), n) << v;
      want += one;
    }
  EXPECT_EQ(want, text);
}

TEST(DelphiFormat, PointSeparatorWhateverTheLocale) {
  // The process locale belongs to the host; a comma locale must not leak in.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  std::string saved = old ? old : "C";
  // This block runs only where one of these comma-decimal locales is installed, and elsewhere the
  // test checks nothing.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8")) {
    EXPECT_EQ(Format("%6.2f", {1.5}), "  1.50");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("2.25", v));
    EXPECT_EQ(v, 2.25);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DelphiFormat, ParsingIsStrict) {
  double d = -1;
  int64_t i = -1;
  EXPECT_TRUE(TryStrToFloat("  -1.5e3 ", d));
  EXPECT_EQ(d, -1500);
  EXPECT_TRUE(TryStrToFloat("+7", d));
  EXPECT_EQ(d, 7);
  // Each rejected text must leave d untouched at 42.
  for (const char* bad : {"", " ", "1,5", "abc", "1.5x", "--1"}) {
    d = 42;
    EXPECT_FALSE(TryStrToFloat(bad, d)) << bad;
    EXPECT_EQ(d, 42);
  }
  EXPECT_TRUE(TryStrToInt(" 15 ", i));
  EXPECT_EQ(i, 15);
  EXPECT_FALSE(TryStrToInt("1.5", i));
  // Twenty digits exceed int64, so the parse must fail and not wrap.
  EXPECT_FALSE(TryStrToInt("99999999999999999999", i));
}
