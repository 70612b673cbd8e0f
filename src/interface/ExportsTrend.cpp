// The trend channels for the host: their current values.
//
// While a calculation publishes its results, the values are those of its
// last auxiliary pass, read from the published snapshot without the model
// mutex; otherwise the model's channel set under the model mutex (the values
// of the last pass of a calculation that has ended).
#include <algorithm>
#include <string>

#include "LSmDSMX.h"
#include "interface/Exports.h"
#include "interface/ExportsResults.h"
#include "monitor/UoVirValue.h"

using namespace sm;

static_assert(ResultChannels == vch::Count, "the snapshot holds every trend channel");

namespace {

constexpr int kBadArgument = 3;
constexpr const char* kFailText = "Exception of trend channel values";

int BadArgument() { return Fail(kBadArgument, "Null pointer or negative count passed to SmGetVirtualValues"); }

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmGetVirtualValues(double* Values, int32_t Count) {
  try {
    if (Library().Initialised.load() && ResultsBoard().Live()) {
      return Unlocked(kBadArgument, kFailText, true, [&] {
        if (!Values || Count < 0) {
          BadArgument();
          return;
        }
        ResultsBoard().Read([&](const TResults& r) {
          const int n = std::min<int>(Count, r.Channels);
          std::copy(r.Channel.begin(), r.Channel.begin() + n, Values);
        });
      });
    }
    return ProcessExport(kBadArgument, kFailText, [&](TInitData& init) {
      if (!Values || Count < 0) {
        BadArgument();
        return;
      }
      const TVirtualValues* channels = init.VVirtualValues.get();
      const int n = channels ? std::min<int>(Count, channels->NMaxChannels()) : 0;
      for (int i = 0; i < n; ++i) Values[i] = channels->GetChannel(i).Value();
    });
  } catch (...) {
    return kBadArgument;
  }
}

}  // extern "C"
