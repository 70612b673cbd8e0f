// The text field reader checks every geometric value it reads back (node
// counts, element lengths, the slab they span) against the model's ranges
// before it sizes or places anything: a file with a tiny element length once
// overflowed a node index in the front search.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "field/FieldFixture.h"
#include "platform/Limits.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

// A text field in the dump's layout, every node at 1500 degC.
std::string FieldText(int nw, int nh, int nz, const std::string& spacings) {
  std::string s = "title\r\n" + std::to_string(nw) + " " + std::to_string(nh) + " " + std::to_string(nz) + "\r\n" +
                  spacings + "\r\n";
  std::string row;
  for (int i = 0; i < nw; ++i) row += " 1500.0";
  for (int k = 0; k < nz; ++k) {
    s += "slice\r\n";
    for (int j = 0; j < nh; ++j) s += row + "\r\n";
  }
  return s;
}

}  // namespace

TEST(FieldLimits, TextReaderChecksEveryGeometricValue) {
  fieldtest::LogScope log;
  const struct Case {
    const char* what;
    int nw, nh, nz;
    const char* spacings;
    const char* fault;  // nullptr: read
  } cases[] = {
      {"a dump of the default mesh", 32, 15, 10, "24.19355 14.64286 26.02603", nullptr},
      {"element lengths at the lower bound", 3, 2, 3, "0.1 0.1 0.1", nullptr},
      {"tiny dz", 3, 2, 3, "10 10 1e-300", "element lengths outside"},
      {"dz just below the bound", 3, 2, 3, "10 10 0.099", "element lengths outside"},
      {"not a number", 3, 2, 3, "nan 10 10", "element lengths outside"},
      {"infinite", 3, 2, 3, "10 inf 10", "element lengths outside"},
      {"negative", 3, 2, 3, "10 10 -5", "element lengths outside"},
      {"strand longer than any caster", 3, 2, 20, "10 10 9000", "slab extents outside"},
      {"slab wider than any mould", 300, 2, 3, "10 10 10", "slab extents outside"},
      {"too many nodes across", limits::MeshWidthNodesMax + 1, 2, 2, "1 1 1", "node counts above"},
      {"one node through the thickness", 3, 1, 3, "10 10 10", "node counts below 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = log.Dir() / "field.DAT";
    std::ofstream(file, std::ios::binary) << FieldText(c.nw, c.nh, c.nz, c.spacings);
    if (!c.fault) {
      const TFieldText t = TTemperatureFile::ParseFieldText(file);
      EXPECT_EQ(t.T.size(), static_cast<size_t>(c.nw * c.nh * c.nz));
      continue;
    }
    try {
      TTemperatureFile::ParseFieldText(file);
      ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

// Through the field object: the refused file changes nothing.
TEST(FieldLimits, RefusedFileLeavesTheFieldAsItWas) {
  fieldtest::LogScope log;
  TTemperatureFile t;
  t.VytvorPole(fieldtest::Mesh(3, 2, 4, 10));
  std::ofstream(log.Dir() / "tiny.DAT", std::ios::binary) << FieldText(3, 2, 4, "10 10 1e-300");
  t.FileName = "tiny.DAT";
  EXPECT_THROW(t.ReadFile(), std::runtime_error);
  EXPECT_FALSE(t.FileRead);
  EXPECT_EQ(t.kk, 4);
}
