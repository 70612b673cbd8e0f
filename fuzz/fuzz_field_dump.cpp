// The text field reader (the field dump written by the library, read back
// into a field object and evaluated there): a file is either refused before
// anything is sized or placed by it, or read and evaluated. The first byte
// chooses the field: a field of its own, or the field of a set of model
// objects (the built-in caster), whose slab then takes the file's mesh.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "ConfigTarget.h"
#include "FuzzSupport.h"
#include "core/UoInit.h"
#include "field/UoTempField.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

namespace {

void Read(sm::TTemperatureFile& field) {
  field.FileName = "field.DAT";
  try {
    field.ReadFile();
  } catch (const std::bad_alloc&) {
    throw;  // sizing by the file is what the reader must not do
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  smfuzz::WriteFile(smfuzz::LogDir() / "field.DAT", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (data[0] & 1) {
    Read(*smfuzz::Model().VoTemperature);
    return 0;
  }
  sm::TTemperatureFile field;
  field.VytvorPole(smfuzz::SmallLayout(3, 2, 4));
  Read(field);
  return 0;
}
