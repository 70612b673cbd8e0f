// Lifecycle exports of the library.
#include "LSmDSMX.h"

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "interface/Exports.h"
#include "interface/ExportsThread.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmInit(int32_t LogLevel, int32_t Strand, int32_t TCPportServer) {
  auto& lib = Library();
  try {
    // A calculation still running would outlive the objects it works on.
    EndCalculation();
    std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
    lib.LastResult = 0;
    if (lib.Initialised) {
      try {
        if (lib.InitData) lib.InitData->DoneObjets();
        lib.InitData.reset();
      } catch (...) {
      }
      lib.Initialised = 0;
      LogInterfaceEvent(KindWarning, 350, "Warning reinit of VAD DLL");
    }
    if (Strand < 0 || Strand > 2) {
      LogInterfaceEvent(KindWarning, 351, "Warning number of strand incorrect");
      Strand = 0;
    }
    if (LogLevel < 0 || LogLevel > 2) LogLevel = 0;
    lib.LogLevel = LogLevel;
    try {
      auto init = std::make_unique<TInitData>();
      init->GlobalStrand = Strand;
      init->TCPportServer = TCPportServer;
      init->GetDirectory();
      init->CreateObjets();
      lib.InitData = std::move(init);
      lib.Initialised = 1;
    } catch (...) {
      LogInterfaceEvent(KindError, 403, "I/O Error write enthalpy field");
      lib.LastResult = 403;
    }
    LogInterfaceEvent(KindMessage, 1, "Init of VAD (SmInit)");
    if (lib.LastResult == 0 && lib.Initialised == 0) lib.LastResult = 1;
    return lib.LastResult;
  } catch (...) {
    return 403;
  }
}

SM_API int32_t SM_CALL SmDone(void) {
  auto& lib = Library();
  try {
    // A calculation still running would outlive the objects it works on.
    EndCalculation();
    std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
    lib.LastResult = 0;
    if (lib.Initialised) {
      LogInterfaceEvent(KindMessage, 29, "Done of VAD");
      lib.InitData.reset();
    } else {
      LogInterfaceEvent(KindWarning, 353, "Done of VAD with Init");
    }
    lib.Initialised = 0;
  } catch (...) {
  }
  return 0;
}

SM_API int32_t SM_CALL SmCounter(void) {
  // The step counter is an atomic of the global object: read without the
  // model mutex, so that a host polling it never waits for the model.
  try {
    const TInitData* init = CurrentInitData();
    return init ? init->GlobalCounterModel.load(std::memory_order_relaxed) : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
