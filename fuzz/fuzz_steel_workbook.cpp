// The steel workbook reader: a workbook it accepts becomes the steel record
// and can be written again.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "steel/UoSteel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = smfuzz::Home() / "steel.xlsx";
  smfuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  sm::ToSteel steel;
  try {
    steel.ReadToXLSX(file);
  } catch (const std::exception&) {
    return 0;
  }
  steel.Evalue();
  try {
    const auto dir = smfuzz::Home() / "steel-out";
    std::filesystem::create_directories(dir);
    steel.ReadToXLSX(steel.WriteToXLSX(dir));
  } catch (const std::exception&) {
  }
  return 0;
}
