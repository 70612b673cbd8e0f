// Values of the current steel for the host.
#include "LSmDSMX.h"
#include "equipment/UoHeat.h"
#include "interface/Exports.h"
#include "steel/UoSteel.h"

using namespace sm;

extern "C" {

// Superheat comes from the heat object in the model data; 0.0 is the fallback passed to
// ModelValue.
SM_API double SM_CALL SmSuperHeatTemperature(void) {
  return ModelValue(0.0, [](TInitData& init) { return Need(init.VoHeat).GetSuperHeat(); });
}
// Liquidus, solidus and the equivalent below are read the same way from the steel object, each
// with the same 0.0 fallback.
SM_API double SM_CALL SmTemperatureLiquidus(void) {
  return ModelValue(0.0, [](TInitData& init) { return Need(init.VoSteel).GetTlikvidus(); });
}
SM_API double SM_CALL SmTemperatureSolidus(void) {
  return ModelValue(0.0, [](TInitData& init) { return Need(init.VoSteel).GetTSolidus(); });
}
SM_API double SM_CALL SmCeqv(void) {
  return ModelValue(0.0, [](TInitData& init) { return Need(init.VoSteel).GetCekvivalent(); });
}

}  // extern "C"
