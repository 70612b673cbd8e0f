// The stored enthalpy field read at the start of a calculation. A file that
// does not fit the field exactly is refused with a warning and the field
// starts uniform; one that fits is loaded. The field's mesh is taken from the
// file's header when that is small, so that the fuzzer reaches the values.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "field/UoTempField.h"

namespace {

int32_t HeaderInt(const uint8_t* data, size_t size, size_t at) {
  if (size < at + 4) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                              static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
}

int MeshCount(int32_t fromFile, int otherwise) { return fromFile >= 2 && fromFile <= 12 ? fromFile : otherwise; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sm::TTemperatureFile field;
  field.VytvorPole(smfuzz::SmallLayout(MeshCount(HeaderInt(data, size, 0), 3), MeshCount(HeaderInt(data, size, 4), 2),
                                       MeshCount(HeaderInt(data, size, 8), 4)));
  smfuzz::WriteFile(field.EnthalpyFilePath(), std::string_view(reinterpret_cast<const char*>(data), size));
  field.ReadEntalphiBLOB(1000.0);
  // Whatever was read, every value of the field is a number.
  for (int i = 0; i < field.nw(); ++i)
    for (int j = 0; j < field.nh(); ++j)
      for (int k = 0; k < field.nz(); ++k)
        if (!std::isfinite(field.EntAt(i, j, k))) __builtin_trap();
  return 0;
}
