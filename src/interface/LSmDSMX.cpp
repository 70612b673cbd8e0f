// Lifecycle exports of the library.
#include "LSmDSMX.h"

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "core/UoRuntime.h"
#include "interface/Exports.h"
#include "interface/ExportsThread.h"

using namespace sm;

extern "C" {

SM_API int32_t SM_CALL SmInit(int32_t LogLevel, int32_t Strand, int32_t TCPportServer) {
  auto& lib = Library();
  try {
    // The library is being unloaded or the process ends: nothing new starts.
    if (Runtime().TornDown()) return 1;
    // What runs on threads of its own ends before the objects it works on go.
    const bool reinit = lib.Initialised != 0;
    if (reinit)
      ReleaseModel();
    else
      StopModelThreads();
    std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
    lib.LastResult = 0;
    lib.ThreadCreated = 0;
    lib.ThreadStarted = 0;
    lib.ThreadStopped = 0;
    lib.StepCounter = 0;
    if (reinit) LogInterfaceEvent(KindWarning, 350, "Warning reinit of VAD DLL");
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
      // The constructors of some model objects clear the last result: the
      // code of the directories (402, 419, 442, 443) is kept across them.
      const int directoryCode = lib.LastResult;
      init->CreateObjets();
      if (lib.LastResult == 0) lib.LastResult = directoryCode;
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
    if (lib.Initialised) {
      // Services and calculation end first, then the objects they work on go.
      ReleaseModel([&lib] {
        lib.LastResult = 0;
        LogInterfaceEvent(KindMessage, 29, "Done of VAD");
      });
    } else {
      // A calculation left from before still ends.
      StopModelThreads();
      std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
      lib.LastResult = 0;
      LogInterfaceEvent(KindWarning, 353, "Done of VAD with Init");
    }
    lib.Initialised = 0;
    lib.ThreadCreated = 0;
    lib.ThreadStarted = 0;
    lib.ThreadStopped = 0;
  } catch (...) {
  }
  return 0;
}

SM_API int32_t SM_CALL SmCounter(void) {
  // The step counter is an atomic of the library state: read without the
  // model mutex, so that a host polling it never waits for the model, and
  // safe while another thread ends the library.
  auto& lib = Library();
  return lib.Initialised.load() ? lib.StepCounter.load(std::memory_order_relaxed) : 0;
}

}  // extern "C"
