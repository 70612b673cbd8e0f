// Diagnostics of the running calculation for measuring hosts and plant
// engineers: counters read without any lock, so they never wait for the model.
#include <algorithm>

#include "LSmDSMX.h"
#include "interface/Exports.h"
#include "platform/SysInfo.h"
#include "solver/ModelResults.h"

using namespace sm;

// Keeps the statistics' start-field codes equal to the SM_START_* values the host sees, so
// StartField can be passed through as a number without translation; a change on either side stops
// the build.
static_assert(TRunStatistics::StartUniform == static_cast<int>(SM_START_UNIFORM) &&
              TRunStatistics::StartSteadyState == static_cast<int>(SM_START_STEADY_STATE) &&
              TRunStatistics::StartStoredField == static_cast<int>(SM_START_STORED_FIELD));

extern "C" {

// Returns 2 before SmInit or on any exception, and 3 for a null array or negative count; otherwise
// it fills Values[SM_STAT_*] and returns 0. Only min(Count, SM_RUN_STATISTICS_COUNT) values are
// copied, so a short array gets the leading statistics and a longer one keeps its extra elements
// untouched.
SM_API int32_t SM_CALL SmGetRunStatistics(double* Values, int32_t Count) {
  try {
    if (!Library().Initialised.load()) return 2;
    if (!Values || Count < 0) return Fail(3, "Null pointer or negative count passed to SmGetRunStatistics");
    const TRunStatistics& s = ResultsBoard().Statistics();
    // Relaxed loads read each counter by itself, so the values returned can come from slightly
    // different moments of the running calculation.
    auto get = [](const std::atomic<double>& a) { return a.load(std::memory_order_relaxed); };
    const double start = get(s.LoopStart);
    double v[SM_RUN_STATISTICS_COUNT] = {};
    v[SM_STAT_STEPS] = get(s.Steps);
    v[SM_STAT_MODEL_TIME] = get(s.ModelTime);
    // A LoopStart of 0 means no loop has started and reports 0; otherwise the elapsed time is, for
    // example, 160.5 - 100.0 = 60.5 s.
    v[SM_STAT_WALL_TIME] = start > 0 ? sys::MonotonicSeconds() - start : 0;
    v[SM_STAT_KERNEL_STEPS] = get(s.KernelSteps);
    v[SM_STAT_KERNEL_CPU] = get(s.KernelCpu);
    v[SM_STAT_OUTPUTS] = get(s.Outputs);
    v[SM_STAT_OUTPUT_CPU] = get(s.OutputCpu);
    v[SM_STAT_PASSES] = get(s.Passes);
    v[SM_STAT_PASS_CPU] = get(s.PassCpu);
    v[SM_STAT_PASS_LOCK_TIME] = get(s.PassLockTime);
    v[SM_STAT_PASS_LOCK_MAX] = get(s.PassLockMax);
    v[SM_STAT_DUMPS] = get(s.Dumps);
    v[SM_STAT_STEP_THREADS] = get(s.StepThreads);
    v[SM_STAT_START_FIELD] = get(s.StartField);
    std::copy(v, v + std::min<int32_t>(Count, SM_RUN_STATISTICS_COUNT), Values);
    return 0;
  } catch (...) {
    return 2;
  }
}

}  // extern "C"
