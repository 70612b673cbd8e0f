// Shared machinery of the exports: one guard per export that takes the model
// lock, resets the last result when asked, and turns every exception into a
// log line and a result code.
#pragma once

#include <exception>
#include <string>

#include "core/UoInit.h"
#include "core/UoLog.h"

namespace sm {

// Runs body under the model lock. body returns the result code; an exception
// leaving it is logged as E<code> <text> and gives `code`.
template <class Body>
int GuardedExport(int code, const char* text, Body&& body) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    try {
      return body();
    } catch (...) {
      LogInterfaceEvent(KindError, code, text);
      Library().LastResult = code;
      return code;
    }
  } catch (...) {
    return code;
  }
}

// The global object when the library is initialised, else nullptr.
inline TInitData* CurrentInitData() {
  auto& lib = Library();
  return lib.Initialised.load() ? lib.InitData.get() : nullptr;
}

}  // namespace sm
