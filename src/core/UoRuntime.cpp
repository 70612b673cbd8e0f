#include "core/UoRuntime.h"

#include <new>

#include "core/UoLog.h"

namespace sm {

bool TRepeatMemory::Admit(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (text == last_) return false;
  last_ = text;
  return true;
}

void TRepeatMemory::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string().swap(last_);
}

namespace {

// Ends the runtime when the library is unloaded or the process exits. It is
// created right after the runtime, so its destructor runs before that of
// every static object created earlier (the C++ run time destroys in reverse
// order of construction).
struct TTeardownAtExit {
  ~TTeardownAtExit() { Runtime().Teardown(); }
};

}  // namespace

TRuntime& Runtime() {
  // Storage that is never destroyed by the run time; Teardown empties it.
  alignas(TRuntime) static unsigned char storage[sizeof(TRuntime)];
  static TRuntime* const runtime = new (storage) TRuntime();
  static TTeardownAtExit teardown;
  return *runtime;
}

TLibraryState& Library() { return Runtime().State; }

TWorkingDirectories& WorkingDirectories() { return Runtime().Dirs; }

std::unique_ptr<TPersistent> TLibraryState::DetachCalculation() {
  std::lock_guard<std::recursive_mutex> lock(ModelMutex);
  if (InitData) InitData->VKontiModel = nullptr;
  return std::move(Calculation);
}

void StopModelThreads() {
  auto& lib = Library();
  // 1. Services first: they read the model objects while they run.
  std::unique_ptr<TPersistent> services;
  {
    std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
    if (lib.InitData) services = lib.InitData->TakeServices();
  }
  services.reset();
  // 2. The calculation: destroying it ends its loop and joins both threads.
  std::unique_ptr<TPersistent> calculation = lib.DetachCalculation();
  calculation.reset();
}

void ReleaseModel(const std::function<void()>& beforeRelease) {
  StopModelThreads();
  auto& lib = Library();
  std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
  if (beforeRelease) beforeRelease();
  // 3. The model objects; the destructor of TInitData writes the footer.
  lib.Initialised = 0;
  lib.InitData.reset();
}

void TRuntime::Teardown() noexcept {
  if (tornDown_.exchange(true)) return;
  try {
    ReleaseModel();
  } catch (...) {
  }
  try {
    // 4. The log, then everything else that holds memory.
    std::lock_guard<std::recursive_mutex> lock(State.ModelMutex);
    Log.Closed = true;
    Log.File.Close();
    Log.ModelMemory.Reset();
    Log.InterfaceMemory.Reset();
    Dirs.Clear();
  } catch (...) {
  }
}

}  // namespace sm
