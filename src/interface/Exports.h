// Shared machinery of the exports: every export runs under the model lock
// (the result queries read the published results instead while a
// calculation publishes them, see solver/ModelResults.h), resets the last
// result, refuses to work before SmInit, and turns every exception into a log
// line and a result code. Nothing leaves an export but its return value.
#pragma once

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "solver/ModelCopy.h"

namespace sm {

// The global object when the library is initialised, else nullptr.
inline TInitData* CurrentInitData() {
  auto& lib = Library();
  return lib.Initialised.load() ? lib.InitData.get() : nullptr;
}

// Sets the last result and returns it.
inline int SetResult(int code) {
  Library().LastResult = code;
  return code;
}

// Logs "E<code> <text>" through the export routine and sets the last result.
inline int Fail(int code, const std::string& text) {
  LogInterfaceEvent(KindError, code, text);
  return SetResult(code);
}

// What an export may change. The auxiliary pass copies the description
// (caster, steel, settings) into its private model only when the description
// generation moved, so every export that is neither a process-data setter nor
// a result query moves it.
enum class TExportKind { Description, Process };

// Logs "E<code> <text>" like Fail, but keeps a code set before in the same
// call: an export that checks several values returns the first one refused.
inline int FailFirst(int code, const std::string& text) {
  LogInterfaceEvent(KindError, code, text);
  if (Library().LastResult == 0) Library().LastResult = code;
  return Library().LastResult;
}

// Runs body(TInitData&) under the model lock after resetting the last result
// (unless resetResult is false). Before SmInit: E2 and code 2. An exception
// leaving body is logged as E<failCode> <failText> and gives failCode.
// A description export (the default) moves the description generation.
// Returns the last result.
template <class Body>
int ModelExport(int failCode, const char* failText, Body&& body, bool resetResult = true,
                TExportKind kind = TExportKind::Description) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    if (resetResult) Library().LastResult = 0;
    TInitData* init = CurrentInitData();
    if (!init) return Fail(2, "Global data not initialization");
    struct Moved {
      bool description;
      ~Moved() {
        if (description) DescriptionChanged();
      }
    } moved{kind == TExportKind::Description};
    try {
      body(*init);
    } catch (...) {
      return Fail(failCode, failText);
    }
    return Library().LastResult;
  } catch (...) {
    return failCode;
  }
}

// ModelExport for the process-data setters, the heat and sequence exports and
// the result queries: they leave the description as it is.
template <class Body>
int ProcessExport(int failCode, const char* failText, Body&& body, bool resetResult = true) noexcept {
  return ModelExport(failCode, failText, std::forward<Body>(body), resetResult, TExportKind::Process);
}

// Same for exports that return a value: fallback before SmInit or on an
// exception.
template <class Body>
double ModelValue(double fallback, Body&& body) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    TInitData* init = CurrentInitData();
    if (!init) return fallback;
    return body(*init);
  } catch (...) {
    return fallback;
  }
}

// The model object behind a reference; a missing one (its creation failed)
// ends the export through its exception path instead of a crash.
template <class T>
T& Need(const Owned<T>& o) {
  if (!o) throw std::runtime_error("model object missing");
  return *o;
}

inline bool LogMessages() { return LogLevel() > 0; }

// A value the model can work with: finite and within [lo, hi].
inline bool Plausible(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace sm
