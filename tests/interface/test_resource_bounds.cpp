// Bounds of docs/LIMITS.md that had no test of their own: a host file name
// longer than a host string may be, a field file whose node counts are each
// within range but whose product is not, and a nozzle type whose spray grid
// would take more points than the model builds. Each is refused before
// anything is sized by it, and the library goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "boundary/UoBoundary.h"
#include "config/UoBuiltinCaster.h"
#include "equipment/UoCaster.h"
#include "equipment/UoNozzles.h"
#include "field/UoTempField.h"
#include "solver/UoSlab.h"
#include "platform/Limits.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

struct Done {
  ~Done() { SmDone(); }
};

const SM_CHAR16* W(const std::u16string& s) { return reinterpret_cast<const SM_CHAR16*>(s.c_str()); }

}  // namespace

// A name is scanned no further than the bound (the host's string need not
// end within it), refused with 143 and a log line, and nothing is read or
// written; a name at the bound is a name like any other.
TEST(ResourceBounds, HostFileNamesLongerThanAHostStringAreRefusedUnread) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  const fs::path cwd = fs::current_path();
  fs::current_path(pd.Root());
  const std::string caster = Library().InitData->VoCaster->Name;

  // One unit past the bound: refused by both exports, nothing loaded.
  const std::u16string over(limits::HostStringUnits + 1, u'a');
  EXPECT_EQ(SmInputData(W(over)), SM_ERR_NO_FILE_NAME);
  EXPECT_EQ(SmOutputData(W(over)), SM_ERR_NO_FILE_NAME);
  EXPECT_GE(smtest::FindLogLine("[E143] Configuration workbook not read: file name longer than 32768 characters"), 0);
  EXPECT_GE(smtest::FindLogLine("[E143] Configuration workbook not written: file name longer than 32768 characters"),
            0);
  // The same units in a buffer that ends right after them, without a
  // terminating zero: the library reads none beyond (AddressSanitizer
  // watches the end of the buffer).
  const std::vector<char16_t> unterminated(over.begin(), over.end());
  EXPECT_EQ(SmInputData(reinterpret_cast<const SM_CHAR16*>(unterminated.data())), SM_ERR_NO_FILE_NAME);
  EXPECT_EQ(Library().InitData->VoCaster->Name, caster);

  // At the bound the name passes the check; the system then refuses a path
  // component that long: an unreadable workbook (115, the built-in caster)
  // whose copy cannot be written either. Nothing is written anywhere.
  EXPECT_EQ(SmInputData(W(std::u16string(limits::HostStringUnits, u'a'))), 115);
  for (const auto& e : fs::directory_iterator(pd.Root()))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
  fs::current_path(cwd);
}

// The node counts of a field file are each within their bounds, but the
// field they make is not: refused before the values are looked for.
TEST(ResourceBounds, FieldFileLargerThanTheFieldBoundIsRefusedUnsized) {
  smtest::TempDir dir;
  const fs::path file = dir.path() / "field.DAT";
  const struct Case {
    int nw, nh, nz;
    bool tooLarge;
  } cases[] = {
      {limits::MeshWidthNodesMax, limits::MeshThicknessNodesMax, 21, true},  // 21 000 000 nodes
      {limits::MeshWidthNodesMax, limits::MeshThicknessNodesMax, 20, false},  // at the bound: the file is short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nz));
    // Counts and spacings only: a field of that size would be hundreds of MB.
    std::ofstream(file, std::ios::binary) << "title\r\n"
                                          << c.nw << " " << c.nh << " " << c.nz << "\r\n1 1 1\r\n";
    try {
      TTemperatureFile::ParseFieldText(file);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.find("field too large") != std::string::npos, c.tooLarge) << what;
      if (!c.tooLarge) {
        EXPECT_NE(what.find("file too short"), std::string::npos) << what;
      }
    }
  }
}

// A nozzle type whose footprint over the grid step spans more points than
// the model builds gets no grid instead of gigabytes of one.
TEST(ResourceBounds, SprayGridBeyondItsBoundIsNotBuilt) {
  smtest::ProjectDir pd;
  const struct Case {
    double limitX, limitZ, step;
    bool built;
  } cases[] = {
      {998, 499, 1, true},     // 999 x 999 points
      {1000, 500, 1, false},   // 1001 x 1001 points
      {1e6, 1e6, 0.001, false},
      {1e300, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limitX) + " x " + std::to_string(c.limitZ) + " / " + std::to_string(c.step));
    TNozzle n;
    n.LimitX = c.limitX;
    n.LimitZ1 = n.LimitZ2 = c.limitZ;
    n.InitCalculation(c.step, c.step);
    if (c.built) {
      EXPECT_LE(static_cast<long>(n.NX()) * n.NZ(), limits::NozzleGridPoints);
      EXPECT_GT(n.NX(), 0);
    } else {
      EXPECT_EQ(n.NX() * n.NZ(), 0);
      EXPECT_GE(smtest::FindLogLine("[E873] Nozzle type 0 has an empty spray pattern"), 0);
    }
  }
}

// A mesh of tiny elements (a field file read back gives the slab its mesh)
// would give every nozzle type a grid at its own bound, seconds of work and
// tens of MB: the grids of all types together stay within their own bound,
// the types past it get no grid and say so, and the others keep theirs.
TEST(ResourceBounds, SprayGridsOfAllTypesTogetherStayWithinTheirBound) {
  smtest::ProjectDir pd;
  auto init = std::make_unique<TInitData>();
  init->GetDirectory();
  init->CreateObjets();
  LoadBuiltinCaster(*init);
  TSlab& slab = *init->VoSlab;
  slab.dw = slab.dh = 0.75;
  slab.dz = 1;
  init->VoBoundaryCondition->LoadOOstrik();
  long all = 0;
  int without = 0;
  for (int t = 0; t < init->VoNozzles->NuNozzle(); ++t) {
    const TNozzle& n = *init->VoNozzles->GetNozzle(t);
    all += static_cast<long>(n.NX()) * n.NZ();
    if (n.NX() == 0) ++without;
  }
  EXPECT_LE(all, limits::NozzleGridPointsAll);
  EXPECT_GT(all, limits::NozzleGridPointsAll / 4);  // the first types keep their grids
  EXPECT_GT(without, 0);
  EXPECT_GE(smtest::FindLogLine("points left for all nozzle types"), 0);
}
