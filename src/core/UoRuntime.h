// The one owner of everything the library keeps between calls: the event
// log, the working directories and the library-wide state of the exports
// (with the global object TInitData and the calculation thread in it).
//
// It is created at the first use (an export, the first log line) and torn
// down once, when the library is unloaded (dlclose, FreeLibrary) or the
// process exits, whether or not the host called SmDone. The teardown runs in
// this order, each step finished before the next begins:
//
//   1. services that read the model objects from threads of their own: the
//      HTTP data server is stopped and its threads joined (StopServices);
//   2. the calculation thread and its auxiliary thread are ended and joined;
//   3. the model objects are released (TInitData; its destructor writes the
//      log footer into the still open log);
//   4. the log is closed; lines logged after this go nowhere.
//
// The threads take the model lock themselves, so steps 1 and 2 join them
// with the lock released. The object's storage is never given back: a host
// thread that still calls an export while the process exits finds an
// uninitialised library (code 2) instead of freed memory. The teardown frees
// every heap block the runtime holds, so leak checkers see nothing left.
//
// Threads of the library must not use function-local statics with a
// destructor created after the runtime (they would be destroyed first);
// library-wide objects belong in here.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UoInit.h"
#include "platform/LogFile.h"

namespace sm {

// The last text written by one of the two log routines, shared by all threads.
class TRepeatMemory {
 public:
  // True when the text differs from the last one (and becomes the last one).
  bool Admit(const std::string& text);
  void Reset();

 private:
  std::mutex mutex_;
  std::string last_;
};

struct TEventLogState {
  LogFile File;
  TRepeatMemory ModelMemory;
  TRepeatMemory InterfaceMemory;
  std::once_flag DefaultOnce;
  // Set by the teardown: nothing is written any more.
  std::atomic<bool> Closed{false};
};

class TRuntime {
 public:
  // Members are declared in the reverse order of the teardown.
  TEventLogState Log;
  TWorkingDirectories Dirs;
  TLibraryState State;

  // Steps 1 to 4 above; later calls do nothing.
  void Teardown() noexcept;
  bool TornDown() const { return tornDown_.load(); }

 private:
  std::atomic<bool> tornDown_{false};
};

TRuntime& Runtime();

// Steps 1 and 2 of the teardown, also taken by SmDone, a repeated SmInit
// and SmInitThread: stops the services and ends the calculation. Call
// without holding the model lock.
void StopModelThreads();

// StopModelThreads, then the model objects are released (step 3) under the
// model lock. `beforeRelease` runs under the lock just before (SmDone logs
// its line there).
void ReleaseModel(const std::function<void()>& beforeRelease = nullptr);

}  // namespace sm
