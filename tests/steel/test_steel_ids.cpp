// The readers of the property text: from memory and from a file, what they
// fill, and what they refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

std::string Row(double t, double h, const std::string& event = "*", double d = 7500.0) {
  char buf[200];
  // The expansion field is 20.0 printed as %9.2f followed by the literal "e-06", so the readers
  // see 20.00e-06, which the string test checks as FAlfa 20e-6.
  std::snprintf(buf, sizeof buf, "%7.2f%9.2f%8.4f%8.3f%9.2f%9.4f%9.2fe-06%11.3e  %s", t, h, 0.65, 30.5, d, 1.5, 20.0,
                5.9e18, event.c_str());
  return buf;
}

// A property text: 7 header lines, then the rows.
std::string Text(const std::vector<std::string>& rows, const std::string& number = "10012") {
  // The number sits between "<" and ">.RUN" on the first line, where both readers look for the
  // steel number; every line ends in CR LF.
  std::string s = "# THERMOPHYSICAL PROPERTIES for <" + number + ">.RUN\r\n#\r\n";
  // These three composition lines are what the string test expects in FCr_IDS, FC_IDS and FMn_IDS
  // (0.021, 0.15, 0.8); no other element is listed, so the rest read as 0.
  s += "# Low-alloyed steel : Cr = 0.0210 wt%\r\n";
  s += "#                     C  = 0.1500 wt%\r\n";
  s += "#                     Mn = 0.8000 wt%\r\n";
  s += "#\r\n";
  s += "#  T(C)   H(J/g) C(J/gK) K(W/Km) D(kg/m3)  Cont(%)    Alfa(1/K)    V(mPas)  Event\r\n";
  // Rows are appended as given, so callers control their order, and raw strings such as "#" make
  // header-only or malformed texts.
  for (const auto& r : rows) s += r + "\r\n";
  return s;
}

std::string ThreeRows(const std::string& number = "10012") {
  // Three rows, hottest first, make ten lines: the fewest the string reader accepts, since the
  // nine-line test uses two rows.
  return Text({Row(1600, 1300), Row(1000, 700), Row(25, 10)}, number);
}

void WriteFile(const fs::path& p, const std::string& content) {
  // Binary mode writes the CR LF pairs unchanged, so the file reader sees the same bytes the
  // string reader gets.
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// What a refused text must not change.
struct Snapshot {
  // The fields a reader may set; a refused input must leave each of them as it was.
  int n, nIDS, id;
  std::string number;
  std::vector<double> t, h, idsT;
  std::vector<std::string> sign;
  // Only the size of IDSList is kept, since the string reader stores the text lines there.
  std::size_t listSize;
  double cIds, cMin, c, liq, sol;
  bool idsYes;

  explicit Snapshot(const ToSteel& s)
      : n(s.FNTemperatures),
        nIDS(s.nIDS),
        id(s.FID_Steel),
        number(s.FSTEEL_NUMBER),
        t(s.FTemperature),
        h(s.FEntalphy),
        idsT(s.IDSt),
        sign(s.FSign),
        listSize(s.IDSList.size()),
        cIds(s.FC_IDS),
        cMin(s.FC_min),
        c(s.FC),
        liq(s.FTLikvidusIDS),
        sol(s.FTsolidusIDS),
        idsYes(s.FIDSyes) {}
  // The defaulted comparison checks every member, so one changed field or vector element fails the
  // EXPECT_TRUE.
  bool operator==(const Snapshot&) const = default;
};

}  // namespace

TEST(SteelIds, SteelNumberOfTheFirstLine) {
  struct Case {
    std::string number;
    int fromString, fromFile;
  };
  // Both readers keep the number text as written, but the ids differ: "1.0012" gives 10012 from
  // both, "10012" and "1012" give themselves from the string but 100120000 and 10120000 from the
  // file, and text that is not a finite number, or is empty, gives 19999.
  const Case cases[] = {{"1.0012", 10012, 10012}, {"10012", 10012, 100120000}, {"abc", 19999, 19999},
                        {"1012", 1012, 10120000}, {"1e30", 19999, 19999},      {"nan", 19999, 19999},
                        {"", 19999, 19999}};
  // One directory serves all cases; each case rewrites steel.ids before the file reader runs on
  // the same object the string reader has just filled.
  smtest::TempDir dir;
  for (const Case& c : cases) {
    ToSteel s;
    s.ReadIDSStringS(ThreeRows(c.number));
    EXPECT_EQ(s.FSTEEL_NUMBER, c.number);
    EXPECT_EQ(s.FID_Steel, c.fromString) << c.number;
    s.FFileName = (dir.path() / "steel.ids").string();
    WriteFile(s.FFileName, ThreeRows(c.number));
    s.ReadIDS();
    EXPECT_EQ(s.FSTEEL_NUMBER, c.number);
    EXPECT_EQ(s.FID_Steel, c.fromFile) << c.number;
  }
  ToSteel s;
  std::string text = ThreeRows();
  // Overwrites the whole first line up to its CR, so no "<...>" part is left; the number is then
  // empty and the id 19999.
  text.replace(0, text.find('\r'), "# no number here");
  s.ReadIDSStringS(text);
  EXPECT_EQ(s.FSTEEL_NUMBER, "");
  EXPECT_EQ(s.FID_Steel, 19999);
}

TEST(SteelIds, StringReaderReplacesCompositionAndTable) {
  ToSteel s;
  // Set first to show that the string reader leaves fields outside the table and the composition
  // alone.
  s.FGrade = "kept";
  s.ReadIDSStringS(ThreeRows());
  // Header composition; what the header does not list is 0; limits cleared;
  // the actual composition waits for Evalue.
  EXPECT_EQ(s.FCr_IDS, 0.021);
  EXPECT_EQ(s.FC_IDS, 0.15);
  EXPECT_EQ(s.FMn_IDS, 0.8);
  EXPECT_EQ(s.FSi_IDS, 0.0);
  for (int e = 0; e < NElements; ++e) {
    EXPECT_EQ(s.Actual(static_cast<TElement>(e)), 0.0);
    EXPECT_EQ(s.Min(static_cast<TElement>(e)), 0.0);
    EXPECT_EQ(s.Max(static_cast<TElement>(e)), 0.0);
  }
  EXPECT_EQ(s.FGrade, "kept");
  // Seven header lines plus three rows, all kept in IDSList.
  EXPECT_EQ(s.IDSList.size(), 10u);
  EXPECT_EQ(s.nIDS, 3);
  EXPECT_EQ(s.FNTemperatures, 3);
  // The string reader sizes the table to its default capacity of 1001 and orders it ascending: an
  // added 0 degC row at index 0, then 25, 1000 and 1600 degC.
  ASSERT_EQ(s.FTemperature.size(), 1001u);
  EXPECT_EQ(s.FTemperature[0], 0.0);
  EXPECT_EQ(s.FTemperature[1], 25.0);
  EXPECT_EQ(s.FTemperature[2], 1000.0);
  EXPECT_EQ(s.FTemperature[3], 1600.0);  // stored beyond the valid rows
  // Enthalpy given in J/g is stored in J/kg (700 becomes 700000), and the capacity 0.65 J/gK
  // likewise becomes 650.
  EXPECT_EQ(s.FEntalphy[2], 700000.0);
  EXPECT_DOUBLE_EQ(s.FCapacity[1], 650.0);
  EXPECT_DOUBLE_EQ(s.FAlfa[1], 20e-6);
  // A temperature above the valid rows yields the enthalpy of the highest valid row, 1000 degC,
  // not of the 1600 degC row stored past it.
  EXPECT_EQ(s.Get_EntalphyIDS(5000), 700000.0);
  // Only Evalue moves the header composition into FC; before it every Actual value is still 0.
  s.Evalue();
  EXPECT_EQ(s.FC, 0.15);
  // With C 0.15 and Cr 0.021 the bracket is 13.26 + 4.0 + 0.0315 = 17.2915, so the expected
  // liquidus is 1519.3085 degC.
  EXPECT_DOUBLE_EQ(s.FTLikvidus, 1536.6 - (88.4 * 0.15 + 4.0 + 1.5 * 0.021));
}

TEST(SteelIds, EventCodesOfBothReaders) {
  struct Case {
    const char* event;
    int fromString, fromFile;
  };
  // Some events get the same code from both readers and some differ (mar+ 40960 against 65536, zst
  // 256 against 0); "cur", "ab" and "*" give 0 in both.
  const Case cases[] = {{"mar+", 40960, 65536}, {"bai+", 32768, 32768}, {"pea-", 24576, 16384}, {"pea+", 16384, 8192},
                        {"prc+", 12288, 4096},  {"prf+", 2048, 2048},   {"Acm", 1024, 1024},    {"Ae3", 512, 256},
                        {"zst", 256, 0},        {"MnS", 128, 640},      {"euf-", 64, 64},       {"fer-", 32, 32},
                        {"euf+", 16, 16},       {"aus+", 8, 8},         {"fer+", 4, 4},         {"SOL", 2, 2},
                        {"LIQ_fer+", 5, 5},     {"cur", 0, 0},          {"ab", 0, 0},           {"*", 0, 0}};
  // Hottest row first; one row per event, 10 K apart, then a last row that
  // the file reader keeps as well.
  std::vector<std::string> rows{Row(1600, 1400)};
  double t = 1500;
  // Case i sits at 1500 - 10 * i degC, so the 20 cases run from 1500 down to 1310 degC, all
  // between the 1600 and 25 degC rows.
  for (const Case& c : cases) rows.push_back(Row(t, t * 0.8, c.event)), t -= 10;
  rows.push_back(Row(25, 10));
  const std::string text = Text(rows);

  ToSteel s;
  s.ReadIDSStringS(text);
  smtest::TempDir dir;
  ToSteel f;
  f.FFileName = (dir.path() / "ids.txt").string();
  WriteFile(f.FFileName, text);
  f.ReadIDS();
  const int n = static_cast<int>(std::size(cases));
  ASSERT_EQ(s.FNTemperatures, n + 2);  // 0 degC row, 25 degC row, the event rows
  ASSERT_EQ(f.FNTemperatures, n + 1);  // 25 degC row, the event rows
  for (int i = 0; i < n; ++i) {
    // Event row i (hottest first) sits at table row n + 1 - i, and n - i in the file reader's.
    EXPECT_EQ(s.FSign[n + 1 - i], cases[i].event);
    EXPECT_EQ(s.FZn[n + 1 - i], cases[i].fromString) << cases[i].event;
    EXPECT_EQ(f.FSign[n - i], std::string("  ") + cases[i].event);  // leading blanks kept
    EXPECT_EQ(f.FZn[n - i], cases[i].fromFile) << cases[i].event;
  }
  // The liquidus comes from the LIQ_fer+ row (case 16, 1500 - 160 = 1340 degC) and the solidus
  // from the SOL row (case 15, 1350 degC), in both readers alike.
  EXPECT_EQ(s.FTLikvidusIDS, 1340.0);
  EXPECT_EQ(s.FTsolidusIDS, 1350.0);
  EXPECT_EQ(f.FTLikvidusIDS, 1340.0);
  EXPECT_EQ(f.FTsolidusIDS, 1350.0);

  // With two LIQ rows the coldest wins.
  s.ReadIDSStringS(Text({Row(1600, 1300, "LIQ"), Row(1500, 1200, "LIQ"), Row(25, 10)}));
  EXPECT_EQ(s.FTLikvidusIDS, 1500.0);
}

TEST(SteelIds, NineLinesAreRefusedTenAreRead) {
  // Points the event log into a fresh directory, so the E601 count sees only this test's lines.
  smtest::ProjectDir pd;
  ToSteel s;
  const Snapshot before(s);
  const std::string nine = Text({Row(1600, 1300), Row(25, 10)});
  // A text of nine lines is refused without an exception; only LastResult 601 and one log line
  // report it.
  EXPECT_NO_THROW(s.ReadIDSStringS(nine));
  EXPECT_EQ(Library().LastResult, 601);
  EXPECT_EQ(smtest::CountLogLines("[E601] File of IDS not correct"), 1);
  EXPECT_TRUE(Snapshot(s) == before);

  // A good text read afterwards resets LastResult to 0.
  s.ReadIDSStringS(ThreeRows());
  EXPECT_EQ(Library().LastResult, 0);
  EXPECT_EQ(s.FNTemperatures, 3);
}

TEST(SteelIds, FileReaderLeavesOutTheHottestRowAndKeepsNegativeEnthalpy) {
  smtest::TempDir dir;
  ToSteel s;
  // Copied before the read; the file reader must leave IDSList equal to it.
  const auto list = s.IDSList;
  s.FFileName = (dir.path() / "10012.txt").string();
  WriteFile(s.FFileName, std::string(IdsBuiltinText()));
  s.ReadIDS();
  // The built-in text has 383 rows, as the string reader counts at the end; the file reader drops
  // the hottest and sizes its vectors to the 382 it keeps, 25 to 1590 degC.
  EXPECT_EQ(s.nIDS, 382);
  EXPECT_EQ(s.FNTemperatures, 382);
  EXPECT_EQ(s.FTemperature.size(), 382u);
  EXPECT_EQ(s.FSign.size(), 382u);
  EXPECT_EQ(s.FTemperature[0], 25.0);
  EXPECT_EQ(s.FTemperature[381], 1590.0);
  // The 25 degC row carries a negative enthalpy, -530, which is kept as is and returned by
  // Get_EntalphyIDS(0).
  EXPECT_DOUBLE_EQ(s.FEntalphy[0], -530.0);
  EXPECT_EQ(s.FSign[0], "  endL");
  // From "10012" the file reader gives 100120000, as in the first test.
  EXPECT_EQ(s.FID_Steel, 100120000);
  EXPECT_EQ(s.FSTEEL_NUMBER, "10012");
  EXPECT_EQ(s.FTLikvidusIDS, 1532.08);
  EXPECT_EQ(s.FTsolidusIDS, 1504.55);
  EXPECT_EQ(s.FC_IDS, 0.045);
  EXPECT_EQ(s.IDSList, list);  // only the string reader keeps the lines
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(1000), 7586.33);
  EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(0), -530.0);

  // The string reader afterwards fills the whole capacity again.
  s.ReadIDSStringS(IdsBuiltinText());
  EXPECT_EQ(s.FTemperature.size(), 1001u);
  EXPECT_EQ(s.FNTemperatures, 383);
}

TEST(SteelIds, FileReaderWithoutFileKeepsTheTable) {
  smtest::ProjectDir pd;
  ToSteel s;
  // Cleared so the test can see that the reader sets it.
  s.FIDSyes = false;
  const Snapshot before(s);
  s.ReadIDS();  // no name: nothing to read, nothing logged
  EXPECT_TRUE(s.FIDSyes);
  EXPECT_EQ(smtest::LogLines().size(), 0u);
  // Cleared again before each step, and once more before the comparison, so that the snapshot,
  // which includes FIDSyes, checks only the table.
  s.FIDSyes = false;
  s.FFileName = (pd.Root() / "missing.ids").string();
  EXPECT_NO_THROW(s.ReadIDS());
  EXPECT_TRUE(s.FIDSyes);
  s.FIDSyes = false;
  EXPECT_TRUE(Snapshot(s) == before);
  // The missing file is reported by W605 as the first log line, without an exception.
  EXPECT_EQ(smtest::FindLogLine("[W605] File of IDS not found"), 0);
}

TEST(SteelIds, LayoutVariantsThatStillRead) {
  ToSteel s;
  // LF line ends, an empty line and a comment line among the rows.
  std::string text = ThreeRows();
  // Removing every CR leaves LF line ends; the comment and empty line go before the 1000 degC row,
  // the first place "1000.00" occurs.
  std::erase(text, '\r');
  text.insert(text.find("1000.00"), "# comment\n\n");
  s.ReadIDSStringS(text);
  EXPECT_EQ(s.FNTemperatures, 3);
  EXPECT_EQ(s.FTemperature[2], 1000.0);

  // Tabs between the fields.
  std::string tabs = Text({});
  // Tab-separated rows with short fields; the event is the ninth field.
  tabs +=
      "1600\t1300\t0.6\t30\t7000\t0\t0\t5\t*\r\n1000\t700\t0.6\t30\t7500\t1\t2e-5\t5.9e18\tfer+\r\n"
      "25\t0\t0.45\t70\t7800\t3.8\t1.2e-5\t5.9e18\tendL\r\n";
  s.ReadIDSStringS(tabs);
  EXPECT_EQ(s.FNTemperatures, 3);
  // Index 2 is the 1000 degC row: density 7500 and the fer+ code 4.
  EXPECT_EQ(s.FDensity[2], 7500.0);
  EXPECT_EQ(s.FZn[2], 4);

  // A row below 1 degC ends the table; what follows is not read.
  s.ReadIDSStringS(Text({Row(1600, 1300), Row(1000, 700), Row(0.5, 1), "not a row at all"}));
  EXPECT_EQ(s.FNTemperatures, 3);
  EXPECT_EQ(s.FTemperature[1], 0.5);
}

// ------------------------------------------------------------------ refused input

namespace {

struct BadInput {
  const char* name;
  // Built on demand, so cases can capture good by reference.
  std::function<std::string()> text;  // for the string reader
  int code;
  // False for inputs refused only by LastResult and a log line, true for those that throw IdsError
  // as well.
  bool throws;
  const char* log;  // part of the log line
  // Written to LenOfVektor before reading; 3 makes even the good text too large for the table.
  int capacity = 1001;
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // Replaces the first occurrence; from must occur, since std::string::replace throws
  // std::out_of_range for the position npos.
  s.replace(s.find(from), from.size(), to);
  return s;
}

std::string ReplaceLast(std::string s, const std::string& from, const std::string& to) {
  // The last occurrence of "1.5000" is in the 25 degC row, which the file reader keeps, rather
  // than the hottest row it leaves out.
  s.replace(s.rfind(from), from.size(), to);
  return s;
}

}  // namespace

TEST(SteelIds, RefusedTextsLeaveTheRecordUnchanged) {
  const std::string good = ThreeRows();
  const BadInput cases[] = {
      {"empty", [] { return std::string(); }, 601, false, "[E601] File of IDS not correct"},
      {"nine lines",
       [] {
         return Text({Row(1600, 1), Row(25, 1)});
       },
       601, false, "[E601] File of IDS not correct"},
      {"truncated row", [&] { return good.substr(0, good.size() - 40); }, 601, true, "8 numbers expected"},
      {"temperature not a number", [&] { return Replace(good, "\n1000.00", "\n10x0.00"); }, 601, true,
       "line 9: the temperature is not a number"},
      {"field not a number", [&] { return Replace(good, "7500.00", "75a0.00"); }, 601, true,
       "line 8: the density is not a number"},
      {"header value not a number", [&] { return Replace(good, "0.1500", "0.1x00"); }, 601, true,
       "line 4: the value of \"C  =\" is not a number"},
      {"NaN", [&] { return Replace(good, " 30.500", "    nan"); }, 601, true, "the conductivity is not a number"},
      {"infinity", [&] { return Replace(good, "5.900e+18", "      inf"); }, 601, true, "the viscosity is not a number"},
      {"NaN temperature", [&] { return Replace(good, "\n1000.00", "\nnan    "); }, 601, true,
       "the temperature is not a number"},
      {"beyond double", [&] { return Replace(good, "5.900e+18", "1.0e+999"); }, 601, true,
       "the viscosity is not a number"},
      {"ascending rows",
       [] {
         return Text({Row(25, 1), Row(1000, 2), Row(1600, 3)});
       },
       601, true, "line 9: the rows are not in descending temperature order"},
      {"below 0 degC",
       [] {
         return Text({Row(1600, 3), Row(1000, 2), Row(-5, 1)});
       },
       601, true, "line 10: a temperature below 0 degC"},
      {"header only",
       [] {
         return Text({"#", "#", "#"});
       },
       601, true, "no data rows"},
      {"more rows than the capacity", [&] { return good; }, 601, true, "4 rows exceed the table capacity of 3 rows", 3},
      {"larger than the cap", [&] { return good + "#" + std::string(MaxIdsTextBytes, 'x') + "\r\n"; }, 601, true,
       "text larger than 2097152 bytes"},
      {"binary", [&] { return good + std::string("\0\1\2", 3); }, 601, true, "binary data in the text"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project directory per case gives each case its own log, so exactly one line is
    // expected.
    smtest::ProjectDir pd;
    ToSteel s;
    s.LenOfVektor = c.capacity;
    s.FIDSyes = false;
    const Snapshot before(s);
    const std::string text = c.text();
    if (c.throws) {
      try {
        s.ReadIDSStringS(text);
        ADD_FAILURE() << "not refused";
      } catch (const IdsError& e) {
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_NE(std::string(e.what()).find(c.log), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(s.ReadIDSStringS(text));
    }
    // Thrown or not, each refusal sets LastResult, writes one log line and leaves the snapshot
    // equal.
    EXPECT_EQ(Library().LastResult, c.code);
    EXPECT_GE(smtest::FindLogLine(c.log), 0);
    EXPECT_EQ(smtest::LogLines().size(), 1u);
    EXPECT_TRUE(Snapshot(s) == before);
  }
}

TEST(SteelIds, RefusedFilesLeaveTheRecordUnchanged) {
  struct FileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    int code;
    const char* log;
  };
  const std::string good = ThreeRows();
  const FileCase cases[] = {
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, 605, "not a file"},
      {"binary file",
       [](const fs::path& p) {
         std::string bytes;
         // 4096 bytes cycling through all 256 byte values.
         for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i % 256);
         WriteFile(p, bytes);
       },
       601, "binary data in the file"},
      {"100 MB file",
       [](const fs::path& p) {
         WriteFile(p, "# x\r\n");
         // Extends the small text to 100 MiB, far past the 2097152-byte cap.
         fs::resize_file(p, 100u * 1024 * 1024);
       },
       601, "larger than 2097152 bytes"},
      {"truncated file", [&](const fs::path& p) { WriteFile(p, good.substr(0, good.size() - 40)); }, 601,
       "8 numbers expected"},
      {"one data row", [](const fs::path& p) { WriteFile(p, Text({Row(1600, 1)})); }, 601, "no data rows"},
      {"empty file", [](const fs::path& p) { WriteFile(p, ""); }, 601, "no data rows"},
      {"NaN", [&](const fs::path& p) { WriteFile(p, ReplaceLast(good, "1.5000", "   nan")); }, 601,
       "the contraction is not a number"},
      {"ascending rows",
       [](const fs::path& p) {
         // 1600, then 25, then 1000: the order breaks after the hottest row, which the file reader
         // skips.
         WriteFile(p, Text({Row(1600, 3), Row(25, 1), Row(1000, 2)}));
       },
       601, "not in descending temperature order"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    smtest::ProjectDir pd;
    ToSteel s;
    s.FFileName = (pd.Root() / "steel.ids").string();
    c.make(s.FFileName);
    // Cleared after the file is made, so the snapshot holds false and a refused read must not set
    // it.
    s.FIDSyes = false;
    const Snapshot before(s);
    try {
      s.ReadIDS();
      ADD_FAILURE() << "not refused";
    } catch (const IdsError& e) {
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_NE(std::string(e.what()).find(c.log), std::string::npos) << e.what();
    }
    EXPECT_EQ(Library().LastResult, c.code);
    EXPECT_GE(smtest::FindLogLine(c.log), 0);
    EXPECT_TRUE(Snapshot(s) == before);
  }
}
