// The field's files: names, the enthalpy restart file and its refusals, the
// numbered temperature file, the text dump and its reader, the results CSV.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "field/FieldFixture.h"

using namespace sm;
using fieldtest::FillE;
using fieldtest::FillT;
using fieldtest::LogScope;
using fieldtest::Mesh;
namespace fs = std::filesystem;

namespace {

// Reads in binary, so the CRLF line ends of the text dump and the raw bytes of the binary files
// reach the checks unchanged.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates and writes in binary, so a case's bytes replace the previous case's file exactly, with
// no line-end translation.
void WriteAll(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

// Gives every node its own value with i, j and k in separate decimal places, so a node read from
// the wrong place shows up; for example (1, 2, 3) gives 1e9 + 1e6 + 2e3 + 3 = 1001002003.
double EntFn(int i, int j, int k) { return 1e9 + 1e6 * i + 1e3 * j + k; }

}  // namespace

TEST(FieldFiles, Names) {
  LogScope log;
  TInitData init;
  init.GlobalStrand = 1;
  TTemperatureFile t(&init);
  t.cislovypoctu = 42;
  // The strand number is written with two digits and the calculation counter with eight, both
  // zero-padded.
  EXPECT_EQ(t.TemperatureFilePath(), log.Dir() / "Temperature01_00000042.BIN");
  EXPECT_EQ(t.EnthalpyFilePath(), log.Dir() / "EEEX01.BIN");
  EXPECT_EQ(t.TextFilePath(), log.Dir() / "TTTX01.DAT");
  init.GlobalStrand = 12;
  EXPECT_EQ(t.EnthalpyFilePath().filename(), "EEEX12.BIN");

  // Every input ends as run.CSV in the log directory: the directory part and everything after the
  // first dot are dropped.
  const std::pair<const char*, const char*> results[] = {
      {"run.a.b", "run.CSV"}, {"run.a", "run.CSV"}, {"run", "run.CSV"}, {"../x/run.txt", "run.CSV"}};
  for (const auto& [in, out] : results) {
    t.FileNameVysledky = in;
    EXPECT_EQ(t.ResultsCsvPath(), log.Dir() / out) << in;
  }
}

TEST(FieldFiles, EnthalpyRestartRoundTrip) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(32, 15, 1000, 26));
  FillE(t, EntFn);
  t.MoveBLOB();
  t.WriteEntalphiBLOB();
  const fs::path file = log.Dir() / "EEEX01.BIN";
  // A 12-byte header plus 32 * 15 * 1000 nodes of 8 bytes each.
  ASSERT_EQ(fs::file_size(file), 12u + 3'840'000u);
  const std::string bytes = ReadAll(file);
  // The header is nw, nh and nz as little-endian 32-bit integers: 32, 15 and 1000.
  const unsigned char header[12] = {32, 0, 0, 0, 15, 0, 0, 0, 0xE8, 3, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 12), 0);
  EXPECT_FALSE(fs::exists(log.Dir() / "EEEX01.BIN.tmp"));

  // The enthalpy is cleared before reading, so the values checked below can only have come from
  // the file.
  t.InitEnt(0);
  t.ReadEntalphiBLOB(-1);
  EXPECT_EQ(t.GetEntalpie(0, 0, 0), EntFn(0, 0, 0));
  EXPECT_EQ(t.GetEntalpie(1, 2, 3), EntFn(1, 2, 3));
  EXPECT_EQ(t.GetEntalpie(31, 14, 999), EntFn(31, 14, 999));
  EXPECT_EQ(smtest::CountLogLines("[W452]"), 0);
}

// Every restart file that does not fit is refused with one log line and the
// field starts uniform; nothing is read past the data.
TEST(FieldFiles, RestartFileThatDoesNotFitIsRefused) {
  LogScope log;
  const fs::path file = log.Dir() / "EEEX01.BIN";
  std::string good;
  {
    TTemperatureFile w;
    w.VytvorPole(Mesh(4, 3, 10, 10));
    FillE(w, EntFn);
    w.MoveBLOB();
    w.WriteEntalphiBLOB();
    good = ReadAll(file);
  }
  // 12 header bytes plus 4 * 3 * 10 nodes of 8 bytes, which is 972 bytes.
  ASSERT_EQ(good.size(), 12u + 4 * 3 * 10 * 8);
  std::string otherMesh = good;
  // Byte 8 is the low byte of nz, so the header now declares a mesh with 9 nodes along the strand.
  otherMesh[8] = 9;  // nz 9 in the header
  std::string nan = good;
  const double qnan = std::numeric_limits<double>::quiet_NaN();
  // Puts a NaN in the 18th stored value, leaving the header and the file size valid.
  std::memcpy(&nan[12 + 8 * 17], &qnan, 8);

  struct Case {
    const char* name;
    bool present;
    std::string content;
    int logLines;
  } cases[] = {
      {"missing", false, "", 0},
      {"empty", true, "", 1},
      {"header only", true, good.substr(0, 12), 1},
      {"truncated", true, good.substr(0, good.size() - 1), 1},
      {"longer", true, good + "x", 1},
      {"other mesh", true, otherMesh, 1},
      {"not a number", true, nan, 1},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.present) WriteAll(file, c.content);
    // Clears the log's memory of earlier lines, so that each case's refusal can be counted afresh.
    eventlog::ResetRepeatMemory();
    const int before = smtest::CountLogLines("uniform start");
    TTemperatureFile t;
    t.VytvorPole(Mesh(4, 3, 10, 10));
    // 5.5 is the uniform value that every refused case must leave in every node.
    t.ReadEntalphiBLOB(5.5);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 10; ++k) ASSERT_EQ(t.GetEntalpie(i, j, k), 5.5) << c.name;
    EXPECT_EQ(smtest::CountLogLines("uniform start") - before, c.logLines) << c.name;
  }
  // The refusal names both meshes: the stored 4 x 3 x 9 and the field's 4 x 3 x 10.
  EXPECT_GE(smtest::FindLogLine("[W452] Stored enthalpy field EEEX01.BIN not used (mesh 4 x 3 x 9, field 4 x 3 x 10)"),
            0);
}

TEST(FieldFiles, FailedWriteKeepsTheLastGoodFile) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(4, 3, 10, 10));
  FillE(t, EntFn);
  t.MoveBLOB();
  t.WriteEntalphiBLOB();
  const std::string before = ReadAll(log.Dir() / "EEEX01.BIN");

  // A directory with the temporary file's name makes the write fail before EEEX01.BIN is touched,
  // so that file must stay byte for byte as it was.
  fs::create_directory(log.Dir() / "EEEX01.BIN.tmp");  // the temporary file cannot be created
  FillE(t, [](int, int, int) { return 1.0; });
  t.MoveBLOB();
  t.WriteEntalphiBLOB();
  EXPECT_EQ(ReadAll(log.Dir() / "EEEX01.BIN"), before);
  EXPECT_EQ(smtest::CountLogLines("[E451] I/O Error write entalphi field"), 1);

  // Without VytvorPole there is no field to write, and the write only logs E450.
  TTemperatureFile empty;  // nothing to write
  empty.WriteTemperatureBLOB();
  EXPECT_EQ(smtest::CountLogLines("[E450] I/O Error write temperature field"), 1);
}

TEST(FieldFiles, TemperatureFileAndEnthalpyByLayers) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 2, 4, 10));
  FillT(t, [](int i, int j, int k) { return 1000.0 + 100 * i + 10 * j + k; });
  FillE(t, EntFn);
  t.MoveBLOB();
  t.cislovypoctu = 7;
  t.WriteTemperatureBLOB();
  const std::string temp = ReadAll(log.Dir() / "Temperature01_00000007.BIN");
  ASSERT_EQ(temp.size(), 12u + 24 * 8);
  double v;
  // The temperature file stores nodes as (i * nh + j) * nz + k, so (1, 1, 2) is double 14, which
  // holds 1000 + 100 + 10 + 2 = 1112.
  std::memcpy(&v, &temp[12 + 8 * ((1 * 2 + 1) * 4 + 2)], 8);  // (i, j, k) = (1, 1, 2)
  EXPECT_EQ(v, 1112);

  t.WriteFileEntalpie();
  const std::string layers = ReadAll(t.EnthalpyByLayerFilePath());
  ASSERT_EQ(layers.size(), 12u + 24 * 8);
  // The file written by layers stores nodes as (k * nh + j) * nw + i, so (1, 1, 2) is double (2 *
  // 2 + 1) * 3 + 1 = 16.
  std::memcpy(&v, &layers[12 + 8 * ((2 * 2 + 1) * 3 + 1)], 8);  // k outermost, i fastest
  EXPECT_EQ(v, EntFn(1, 1, 2));
}

TEST(FieldFiles, TextDumpAndReader) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 2, 3, 12.5));
  FillT(t, [](int i, int j, int k) { return 1500.31 - 100 * i - 10 * j - k; });
  t.cislovypoctu = 42;
  t.WriteFileTXT(12345.67, 89.01, 24.19355, 14.64286, 12.5);
  const auto lines = smtest::ReadLines(t.TextFilePath());
  // Three header lines, then for each of the 3 slices one position line and nh = 2 rows of nw = 3
  // temperatures.
  ASSERT_EQ(lines.size(), 3u + 3 * 3);
  EXPECT_EQ(lines[0], "        12345.7            89.0              42");
  EXPECT_EQ(lines[1], "    3    2    3");
  EXPECT_EQ(lines[2], "    24.19355    14.64286    12.50000");
  EXPECT_EQ(lines[3], "     0.00000");
  EXPECT_EQ(lines[4], " 1500.3 1400.3 1300.3");
  EXPECT_EQ(lines[9], "    25.00000");
  EXPECT_NE(ReadAll(t.TextFilePath()).find("\r\n"), std::string::npos);

  // The reader takes the dump back, and the same with two title lines.
  for (bool twoTitles : {false, true}) {
    fs::path file = t.TextFilePath();
    // Prepends an extra title line, which the reader has to skip.
    if (twoTitles) {
      file = log.Dir() / "two.DAT";
      WriteAll(file, "title\r\n" + ReadAll(t.TextFilePath()));
    }
    const TFieldText f = TTemperatureFile::ParseFieldText(file);
    EXPECT_EQ(f.nw, 3);
    EXPECT_EQ(f.nh, 2);
    EXPECT_EQ(f.nz, 3);
    EXPECT_DOUBLE_EQ(f.dz, 12.5);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(f.T[(i * 2 + j) * 3 + k], t.Temperature3D(i, j, k), 0.051) << i << j << k;
  }
}

TEST(FieldFiles, TextReaderRefusesBrokenFiles) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(3, 2, 3, 10));
  FillT(t, [](int, int, int) { return 1234.5; });
  t.WriteFileTXT(0, 0, 1, 1, 10);
  const std::string good = ReadAll(t.TextFilePath());
  const auto lines = smtest::ReadLines(t.TextFilePath());
  // The file with line n left out or replaced.
  auto edited = [&](std::size_t n, const char* replacement) {
    std::string s;
    for (std::size_t l = 0; l < lines.size(); ++l)
      if (l != n)
        s += lines[l] + "\r\n";
      else if (replacement)
        s += std::string(replacement) + "\r\n";
    return s;
  };
  std::string badValue = good;
  // Spoils only the last value, so the first problem the reader meets is at the very end of the
  // file.
  badValue.replace(badValue.rfind("1234.5"), 6, "12x4.5");
  const std::pair<const char*, std::string> cases[] = {
      {"last line missing", edited(lines.size() - 1, nullptr)},
      {"no counts", "a\r\nb\r\nc\r\n"},
      {"one node across", "t\r\n    1    2    3\r\n 1 1 1\r\n"},
      {"huge mesh", "t\r\n 100000 100000 100000\r\n 1 1 1\r\n"},
      {"bad value", badValue},
      {"zero spacing", edited(2, "     0.00000     1.00000    10.00000")},
      {"short row", edited(4, " 1234.5 1234.5")},
  };
  // Each broken file must throw rather than give a partial field.
  for (const auto& [name, content] : cases) {
    WriteAll(log.Dir() / "bad.DAT", content);
    EXPECT_THROW(TTemperatureFile::ParseFieldText(log.Dir() / "bad.DAT"), std::exception) << name;
  }
}

TEST(FieldFiles, ResultsCsvGetsEmptyLines) {
  LogScope log;
  TTemperatureFile t;
  t.FileNameVysledky = "run.a.b";
  t.WriteFileCSV();
  // An empty field writes two empty lines on the first call, and each later call appends one more
  // line.
  EXPECT_EQ(ReadAll(log.Dir() / "run.CSV"), "\r\n\r\n");
  t.WriteFileCSV();
  EXPECT_EQ(ReadAll(log.Dir() / "run.CSV"), "\r\n\r\n\r\n");
}
