// Queries on the state the field analysis found, beyond the lengths and
// temperatures of the result queries. Like those, they read the published
// results while a calculation publishes them (solver/ModelResults.h), else
// the model objects under the model mutex.
#include "LSmDSMX.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "solver/ModelResults.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmLiquidAtMachineEnd(void) {
  try {
    TResultsBoard& board = ResultsBoard();
    if (Library().Initialised.load() && board.Live())
      return board.Read([](const TResults& r) { return static_cast<int32_t>(r.LiquidAtMachineEnd); });
  } catch (...) {
    return -1;
  }
  return static_cast<int32_t>(ModelValue(-1.0, [](TInitData& init) {
    return init.VoTemperature ? static_cast<double>(init.VoTemperature->LiquidAtMachineEnd) : -1.0;
  }));
}

}  // extern "C"
