// Worker threads and timing for the calculation.
//
//  - Worker: a thread created suspended that runs its body once resumed. The
//    body may suspend itself again (Suspend) and waits there until it is
//    resumed or asked to terminate. Resume, Terminate and WaitFor may be
//    called from any other thread; nothing spins or sleeps.
//  - WorkTeam: a fixed group of helper threads that run the parts of one job
//    together with the calling thread (fork, join), used by the time step.
//  - HighResCounter: monotonic wall-clock stopwatch with sub-microsecond
//    resolution.
//  - NowDateTime: the current local time as a date-time (days since
//    1899-12-30, the fraction the time of day).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sm {

class Worker {
 public:
  // Starts the thread, which waits for the first Resume before it runs
  // `body`. Throws std::system_error when no thread can be created.
  explicit Worker(std::function<void()> body);
  // Terminate, wake and wait. Must not run on the worker's own thread.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Wakes a suspended worker. A worker that is running (inside its body and
  // not in Suspend) or has finished is not affected.
  void Resume();
  // Requests the end and wakes a suspended worker; does not wait. A worker
  // that was never resumed then ends without running its body.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Waits until the thread has ended. Safe to call more than once and from
  // several threads; a call from the worker itself returns at once.
  void WaitFor();
  // The body has returned (or was skipped).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // The worker waits for a Resume (before its first run or in Suspend).
  bool IsSuspended() const;

  // For the body: suspends the calling worker until it is resumed. Returns
  // false when termination was requested (then the body should return).
  bool Suspend();
  // For the body: waits at most `timeout` for a termination request. Returns
  // true when termination was requested.
  bool WaitForTermination(std::chrono::nanoseconds timeout);

 private:
  void Run();

  std::function<void()> body_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool suspended_ = true;
  bool resumeSignal_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::mutex joinMutex_;
  std::thread thread_;
};

// A job of `parts` parts: part 0 runs on the calling thread, part p on helper
// p. The callable is referenced, not copied, so running a job allocates
// nothing.
class WorkTeam {
 public:
  // parts >= 1; parts - 1 helper threads are started (throws
  // std::system_error when they cannot be).
  explicit WorkTeam(int parts);
  ~WorkTeam();
  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  int Parts() const { return parts_; }

  // Runs job(p) for p = 0 .. Parts()-1 and returns when all have returned.
  // An exception of a part is rethrown here (the first one).
  template <class F>
  void Run(F& job) {
    RunRaw(&Invoke<F>, &job);
  }

 private:
  using RawJob = void (*)(void*, int);
  template <class F>
  static void Invoke(void* ctx, int part) {
    (*static_cast<F*>(ctx))(part);
  }
  void RunRaw(RawJob fn, void* ctx);
  void Helper(int part);

  int parts_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
  RawJob fn_ = nullptr;
  void* ctx_ = nullptr;
  std::exception_ptr error_;
  std::vector<std::thread> helpers_;
};

class HighResCounter {
 public:
  void Start() { start_ = Clock::now(); running_ = true; }
  // Stops and returns the seconds since Start.
  double Stop() {
    stop_ = Clock::now();
    running_ = false;
    return ElapsedSeconds();
  }
  // Seconds between Start and Stop, or until now while running.
  double ElapsedSeconds() const {
    const auto end = running_ ? Clock::now() : stop_;
    return std::chrono::duration<double>(end - start_).count();
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
  Clock::time_point stop_ = start_;
  bool running_ = false;
};

// Current local date and time as days since 1899-12-30.
double NowDateTime();

}  // namespace sm
