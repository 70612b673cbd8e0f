// The calculation mesh from the "CONFIG" sheet: the keys "NW", "NH", "NZ"
// set the slab's node counts, within bounds; a bad count takes its default
// with warning W130, and the element lengths follow the counts used.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "ConfigFixture.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "equipment/UoCaster.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace {

using Value = std::variant<double, std::string>;

int W130Lines() {
  int n = 0;
  for (const std::string& line : smtest::LogLines()) n += line.find("[W130]") != std::string::npos;
  return n;
}

struct MeshCase {
  const char* name;
  std::vector<std::pair<std::string, Value>> keys;  // rows of the CONFIG sheet
  std::array<int, 3> expected;                       // nw, nh, nz after reading
  int warnings;                                      // W130 lines
};

TEST(ConfigMesh, SettingsSheetSetsTheMeshWithinBounds) {
  smtest::ProjectDir pd;
  auto ref = smtest::MakeModel();
  LoadBuiltinCaster(*ref);
  std::string builtin;
  TInputData(ref.get()).SaveXLSX(1, &builtin);

  const std::vector<MeshCase> cases = {
      {"no mesh keys", {}, {32, 15, 1000}, 0},
      {"all three", {{"NW", 12.0}, {"NH", 7.0}, {"NZ", 400.0}}, {12, 7, 400}, 0},
      {"keys in small letters, one count", {{"nz", 250.0}}, {32, 15, 250}, 0},
      {"counts at their bounds", {{"NW", 3.0}, {"NH", 100.0}, {"NZ", 10.0}}, {3, 100, 10}, 0},
      {"count of 1 and a negative count", {{"NW", 1.0}, {"NZ", -5.0}, {"NH", 9.0}}, {32, 9, 1000}, 2},
      {"counts above their bounds", {{"NW", 201.0}, {"NZ", 20001.0}}, {32, 15, 1000}, 2},
      {"text and fractions", {{"NW", std::string("fine")}, {"NH", 7.5}}, {32, 15, 1000}, 2},
      {"too many nodes in all", {{"NW", 200.0}, {"NH", 100.0}, {"NZ", 2000.0}}, {32, 15, 1000}, 1},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook wb = Workbook::OpenMemory(builtin);
    Worksheet& config = wb.Sheet(wb.FindSheet("CONFIG"));
    int row = 1;
    for (const auto& [key, value] : c.keys) {
      config.SetString(0, row, key);
      if (const double* d = std::get_if<double>(&value))
        config.SetFloat(1, row, *d);
      else
        config.SetString(1, row, std::get<std::string>(value));
      ++row;
    }
    const std::string bytes = wb.SaveToMemory();
    auto got = smtest::MakeModel();
    const int before = W130Lines();
    TInputData reader(got.get());
    reader.ReadXLSX(1, &bytes);
    ASSERT_TRUE(reader.InitXLSXYes());
    const TSlab& slab = *got->VoSlab;
    EXPECT_EQ((std::array<int, 3>{slab.nw, slab.nh, slab.nz}), c.expected);
    EXPECT_EQ(W130Lines() - before, c.warnings);
    // One mesh: the element lengths are those of the counts used.
    EXPECT_DOUBLE_EQ(slab.dz, got->VoCaster->GetLength() / (slab.nz - 1));
    EXPECT_DOUBLE_EQ(slab.dw, slab.Width / 2 / (slab.nw - 1));
    EXPECT_DOUBLE_EQ(slab.dh, slab.Height / (slab.nh - 1));
  }
}

}  // namespace
