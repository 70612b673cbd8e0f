// Queries on the state the field analysis found, beyond the lengths and
// temperatures of the result queries.
#include "LSmDSMX.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmLiquidAtMachineEnd(void) {
  return static_cast<int32_t>(ModelValue(-1.0, [](TInitData& init) {
    return init.VoTemperature ? static_cast<double>(init.VoTemperature->LiquidAtMachineEnd) : -1.0;
  }));
}

}  // extern "C"
