// How smdsm --replay reads a trend file: fields, date-times, the unit line,
// and the timeline of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "replay.h"
#include "support/TestSupport.h"

namespace {

// Each number case starts the value at -7, so a parse that succeeds is seen to overwrite it; for
// the refused texts only the return is checked. Leading blanks and an exponent are taken, while a
// blank field, a unit text, "nan" and a decimal comma are refused.
TEST(ReplayReading, FieldsAndDateTimes) {
  struct NumberCase {
    const char* text;
    bool ok;
    double value;
  };
  const NumberCase numbers[] = {{"  1.50", true, 1.5}, {"-0.00", true, 0}, {"1e3", true, 1000}, {"", false, 0},
                                {" ", false, 0},       {"1/min", false, 0}, {"nan", false, 0}, {"1,5", false, 0}};
  for (const auto& c : numbers) {
    double v = -7;
    EXPECT_EQ(smdsm::FieldNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  double a = 0, b = 0;
  // These two instants straddle the end of February 2024: from 23:59:59 on the 28th, a whole day
  // (the 29th) plus one second reaches midnight on 1 March.
  ASSERT_TRUE(smdsm::FieldDateTime("28/02/24 23:59:59", a));
  ASSERT_TRUE(smdsm::FieldDateTime("01/03/24 00:00:00", b));
  EXPECT_EQ(b - a, 86400 + 1);  // 2024 has a 29 February
  // The date 01/01/00 at midnight reads as 0, so the two-digit year 00 is the zero point of the
  // scale that FieldDateTime returns.
  ASSERT_TRUE(smdsm::FieldDateTime("01/01/00 00:00:00", a));
  EXPECT_EQ(a, 0);
  // Refused: day 32, month 13, hour 24, a date without a time, trailing characters after the
  // seconds, and a plain number.
  for (const char* bad : {"", "32/01/24 00:00:00", "01/13/24 00:00:00", "01/01/24 24:00:00", "01/01/24",
                          "01/01/24 00:00:00x", "1.5"})
    EXPECT_FALSE(smdsm::FieldDateTime(bad, a)) << bad;
}

TEST(ReplayReading, FileWithAndWithoutUnitLine) {
  smtest::TempDir dir;
  const auto file = dir.path() / "t.CSV";
  // The first file has CRLF endings, a trailing ';' on every line, a unit line whose degree sign
  // is UTF-8, and a blank speed in its second row. The trailing ';' adds no fourth name.
  std::ofstream(file, std::ios::binary) << "DT;Speed;Tcast;\r\ndd/mm/yy hh:mm:ss;m/min;\xC2\xB0" "C;\r\n"
                                        << "01/01/24 00:00:05;1.00;1560.0;\r\n01/01/24 00:00:10; ;1561.0;\r\n";
  smdsm::TrendTable t;
  std::string error;
  ASSERT_TRUE(smdsm::ReadTrendTable(file.string(), t, error)) << error;
  EXPECT_EQ(t.names, (std::vector<std::string>{"DT", "Speed", "Tcast"}));
  EXPECT_EQ(t.units.size(), 3u);
  ASSERT_EQ(t.rows.size(), 2u);
  // A blank field is kept exactly as written and is not trimmed or dropped.
  EXPECT_EQ(t.rows[1][1], " ");

  // The second file has LF endings, no trailing ';' and no unit line, so the line after the names
  // is read as the first data row.
  std::ofstream(file, std::ios::binary) << "Speed;Tcast\n1.0;1560\n1.1;1561\n";
  ASSERT_TRUE(smdsm::ReadTrendTable(file.string(), t, error));
  EXPECT_TRUE(t.units.empty());
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"1.0", "1560"}));

  EXPECT_FALSE(smdsm::ReadTrendTable((dir.path() / "none.CSV").string(), t, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(ReplayReading, TimelineFromTheFirstColumnThatHoldsOne) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    const char* source;
    std::vector<double> times;
  };
  // Expected times are offsets from the first row. CompTime 5, 10, 20 gives 0, 5, 15. When
  // CompTime falls back (5 then 0), the clock gives 0 and 7. When DT stands still (both rows at
  // 00:00:00), CastTime 1.0 and 3.5 give 0 and 2.5. A blank CompTime falls back to the clock,
  // which gives 60 s. With no time column the rows are spaced 5 s apart.
  const std::vector<Case> cases = {
      {"model time", {"DT", "CompTime"}, {{"01/01/24 00:00:00", "5.00"}, {"01/01/24 00:00:00", "10.00"},
        {"01/01/24 00:00:01", "20.00"}}, "CompTime", {0, 5, 15}},
      {"model time goes back: the clock", {"DT", "CompTime"}, {{"01/01/24 00:00:00", "5.00"},
        {"01/01/24 00:00:07", "0.00"}}, "DT", {0, 7}},
      {"a clock that stands: cast time", {"DT", "CastTime"}, {{"01/01/24 00:00:00", "1.00"},
        {"01/01/24 00:00:00", "3.50"}}, "CastTime", {0, 2.5}},
      {"a blank model time: the clock", {"DT", "CompTime"}, {{"01/01/24 10:00:00", "5.00"},
        {"01/01/24 10:01:00", ""}}, "DT", {0, 60}},
      {"nothing: 5 s a row", {"Speed"}, {{"1"}, {"1"}, {"1"}}, "row number, 5 s a row", {0, 5, 10}},
  };
  for (const Case& c : cases) {
    smdsm::TrendTable t;
    t.names = c.names;
    t.rows = c.rows;
    std::vector<double> times;
    std::string source;
    smdsm::RowTimes(t, times, source);
    EXPECT_EQ(source, c.source) << c.what;
    EXPECT_EQ(times, c.times) << c.what;
  }
}

}  // namespace
