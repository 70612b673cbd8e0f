// Queries on the state the field analysis found, beyond the lengths and
// temperatures of the result queries. Like those, they read the published
// results while a calculation publishes them (solver/ModelResults.h), else
// the model objects under the model mutex.
#include "LSmDSMX.h"
#include "interface/ExportsResults.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmLiquidAtMachineEnd(void) {
  return static_cast<int32_t>(
      ResultValue(-1.0, [](const TResults& r) { return r.HaveField ? static_cast<double>(r.LiquidAtMachineEnd) : -1.0; }));
}

}  // extern "C"
