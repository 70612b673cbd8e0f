// The trend channels for the host: their current values.
#include <algorithm>
#include <string>

#include "LSmDSMX.h"
#include "interface/Exports.h"
#include "monitor/UoVirValue.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmGetVirtualValues(double* Values, int32_t Count) {
  return ModelExport(3, "Exception of trend channel values", [&](TInitData& init) {
    if (!Values || Count < 0) {
      Fail(3, "Null pointer or negative count passed to SmGetVirtualValues");
      return;
    }
    const TVirtualValues* channels = init.VVirtualValues.get();
    const int n = channels ? std::min<int>(Count, channels->NMaxChannels()) : 0;
    for (int i = 0; i < n; ++i) Values[i] = channels->GetChannel(i).Value();
  });
}

}  // extern "C"
