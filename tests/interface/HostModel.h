// The model as a host drives it, for the limit and exchange tests: the
// built-in caster loaded through the C interface, on a coarse mesh (12 x 11 x
// 250 nodes instead of 32 x 15 x 1000, so that a pass takes milliseconds),
// the calculation started on demand, and waits for the auxiliary passes with
// deadlines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

namespace hosttest {

inline constexpr int kNw = 12, kNh = 11, kNz = 250;

inline std::u16string Wide(const std::filesystem::path& p) { return p.u16string(); }
inline const SM_CHAR16* Host(const std::u16string& s) { return reinterpret_cast<const SM_CHAR16*>(s.c_str()); }

// Runs f(model) with the model mutex held.
template <class F>
auto Locked(F&& f) {
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  return f(*sm::Library().InitData);
}

class HostModel {
 public:
  explicit HostModel(int logLevel = 1, double speed = 1.0) {
    ok_ = SmInit(logLevel, 1, 0) == 0;
    const std::u16string none = Wide(pd_.Root() / "none.xlsx");
    ok_ = ok_ && SmInputData(Host(none)) == 115;  // the built-in caster
    ok_ = ok_ && SmSTechnology(SmTemperatureLiquidus() + 30, speed, 100, 3, 0) == 0;
    if (ok_)
      Locked([](sm::TInitData& init) {
        sm::TSlab& slab = *init.VoSlab;
        slab.nw = kNw, slab.nh = kNh, slab.nz = kNz;
        slab.SetElementLengths();
      });
  }
  ~HostModel() {
    SmStopThread();
    SmDoneThread();
    SmDone();
  }
  HostModel(const HostModel&) = delete;
  HostModel& operator=(const HostModel&) = delete;

  bool Ok() const { return ok_; }
  const smtest::ProjectDir& Project() const { return pd_; }

  // Builds and starts the calculation.
  bool Start() { return SmInitThread() == 0 && SmStartThread() == 0; }

  static double Passes() {
    double v[SM_RUN_STATISTICS_COUNT] = {};
    SmGetRunStatistics(v, SM_RUN_STATISTICS_COUNT);
    return v[SM_STAT_PASSES];
  }
  // Waits until `n` auxiliary passes have published, at most `seconds`.
  static bool WaitPasses(double n, double seconds = 300) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Passes() < n) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  smtest::ProjectDir pd_;
  bool ok_ = false;
};

}  // namespace hosttest
