// The configuration workbook reader on raw bytes: whatever the bytes, the
// reader either loads a configuration or refuses the workbook, and what it
// loaded can be written back and laid out as a field.
#include <cstdint>
#include <memory>
#include <string>

#include "ConfigTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  smfuzz::ReadConfiguration(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
