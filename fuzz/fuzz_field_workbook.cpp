// The field workbook reader: a workbook is checked whole against a small
// mesh before anything is taken from it; what it accepts gives a field
// through the cuts.
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "FuzzSupport.h"
#include "field/UoFieldWorkbook.h"
#include "platform/Workbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The mesh: the one the seeds were written with, or another small one.
  const int nw = data[0] & 1 ? 4 : 3 + data[0] % 5, nh = 3, nz = 12;
  try {
    const sm::Workbook wb = sm::OpenFieldWorkbookBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const sm::TFieldWorkbookData d = sm::ParseFieldWorkbook(wb, nw, nh, nz);
    const std::vector<double> field = sm::FieldFromCuts(d);
    (void)field;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
  return 0;
}
