// The steel property text readers: the host's text (ReadIDSStringS) and the
// property file (ReadIDS). Whatever they accept must give usable property
// lookups over the whole temperature range.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "steel/UoSteel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool fromFile = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  sm::ToSteel steel;
  try {
    if (fromFile) {
      const auto file = smfuzz::Home() / "steel.ids";
      smfuzz::WriteFile(file, text);
      steel.FFileName = file.string();
      steel.ReadIDS();
    } else {
      steel.ReadIDSStringS(text);
    }
  } catch (const sm::IdsError&) {
    return 0;
  }
  steel.Evalue();
  for (double t : {-1e300, -273.15, 0.0, 20.0, 700.0, 1450.0, 1500.0, 1530.0, 1600.0, 3000.0, 1e300, double(NAN)}) {
    volatile double sink = steel.Get_EntalphyIDS(t) + steel.Get_CapacityIDS(t) + steel.Get_ConductivityIDS(t) +
                           steel.Get_DensityIDS(t) + steel.Get_ContractionIDS(t) + steel.Get_AlfaIDS(t) +
                           steel.Get_ViscosityIDS(t);
    (void)sink;
  }
  return 0;
}
