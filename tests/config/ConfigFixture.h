// Helpers of the configuration tests: a complete set of model objects in a
// private project directory, and field-by-field comparisons of the objects
// that the configuration workbook carries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "support/TestSupport.h"

namespace smtest {

// A global object with every model object created, its log in the
// project directory of the test.
std::unique_ptr<sm::TInitData> MakeModel();

// SmInputData on a file (ASCII paths, as the tests use).
int InputData(const std::filesystem::path& file);

// Log lines that carry an error ("[E").
std::vector<std::string> ErrorLines();

// What a comparison of two configurations covers.
struct TCompare {
  // `b` was read from a workbook: the mould's thickness is then the
  // thickness class of the sheet rows (the writer puts that in its place).
  bool readBack = true;
};

// Expects the objects of `b` to hold what the configuration workbook
// carries of the objects of `a`: caster and pyrometers, segments, rollers,
// nozzle rows, nozzle types, mould and its distribution grid, cooling loops
// and their curves, the slab length.
void ExpectSameWorkbookContent(sm::TInitData& a, sm::TInitData& b, TCompare what = {});

// Cells left out of a workbook comparison: (sheet name, column, row).
using TSkipCell = std::function<bool(const std::string&, int, int)>;

// Every sheet, every used cell of two workbooks: same names in the same
// order, same cell types and texts, except the cells `skip` names.
void ExpectSameWorkbooks(const std::string& bytesA, const std::string& bytesB, const TSkipCell& skip = nullptr);


}  // namespace smtest
