// Reading the published results from an export (ExportsResults.cpp and the
// other queries): the snapshot of the auxiliary pass while a calculation
// publishes one, without the model mutex; otherwise the same results
// gathered from the model objects under the model mutex, which nothing holds
// for long then (solver/ModelResults.h).
#pragma once

#include <mutex>

#include "core/UoInit.h"
#include "interface/Exports.h"
#include "solver/ModelResults.h"

namespace sm {

// The conventions of ModelExport for a body that runs without the model
// mutex.
template <class Body>
int Unlocked(int failCode, const char* failText, bool resetResult, Body&& body) {
  if (resetResult) Library().LastResult = 0;
  try {
    body();
  } catch (...) {
    return Fail(failCode, failText);
  }
  return Library().LastResult;
}

// Runs read(results) on the published results while a calculation publishes
// them, else on results gathered from the model objects under the model
// mutex; with the conventions of ModelExport (last result reset unless
// resetResult is false, E2 before SmInit, an exception gives failCode).
template <class Read>
int ResultExport(int failCode, const char* failText, Read&& read, bool resetResult = true) noexcept {
  try {
    auto& lib = Library();
    TResultsBoard& board = ResultsBoard();
    if (lib.Initialised.load() && board.Live()) {
      TResults r;
      board.Read([&](const TResults& current) { r = current; });
      return Unlocked(failCode, failText, resetResult, [&] { read(static_cast<const TResults&>(r)); });
    }
    return ProcessExport(
        failCode, failText,
        [&](TInitData& init) {
          TResults r;
          CollectResults(init, r);
          read(static_cast<const TResults&>(r));
        },
        resetResult);
  } catch (...) {
    return failCode;
  }
}

// One value of the results; fallback before SmInit or on an exception.
template <class Pick>
double ResultValue(double fallback, Pick&& pick) noexcept {
  try {
    auto& lib = Library();
    TResultsBoard& board = ResultsBoard();
    if (lib.Initialised.load() && board.Live()) return board.Read(pick);
    std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
    TInitData* init = CurrentInitData();
    if (!init) return fallback;
    TResults r;
    CollectResults(*init, r);
    return pick(static_cast<const TResults&>(r));
  } catch (...) {
    return fallback;
  }
}

}  // namespace sm
