/*
 * Runs each Worker's body on its own thread and each WorkTeam job across a caller plus helper
 * threads, and converts the clock to a spreadsheet-style date. A Worker's thread starts in Run and
 * waits on wake_ under mutex_ until resumeSignal_ or terminated_ is set, runs the body once, then
 * sets finished_. Resume, Suspend and Terminate share that mutex and condition variable. WorkTeam
 * helpers sleep on start_ until generation_ changes; RunRaw publishes fn_ and ctx_, bumps
 * generation_, runs part 0 itself and waits on done_ until pending_ reaches zero.
 */
#include "platform/Worker.h"

#include <ctime>

namespace sm {

// ---- Worker -----------------------------------------------------------------

Worker::Worker(std::function<void()> body) : body_(std::move(body)) {
  // The lambda captures this, so the thread starts only in the body, after body_ and every other
  // member are constructed.
  thread_ = std::thread([this] { Run(); });
}

Worker::~Worker() {
  // Terminate comes first so that a never-resumed or suspended worker wakes and the join can end;
  // a body that never checks Terminated still has to return on its own.
  Terminate();
  WaitFor();
}

void Worker::Run() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also catches a Resume or Terminate that arrived before this wait began,
    // because resumeSignal_ and terminated_ stay set.
    wake_.wait(lock, [this] { return resumeSignal_ || terminated_.load(std::memory_order_acquire); });
    suspended_ = false;
    // Cleared so that a later Suspend does not return at once on the first Resume's signal.
    resumeSignal_ = false;
  }
  // When Terminate came before the first Resume, the body is skipped but finished_ is still set
  // below.
  if (!Terminated() && body_) {
    try {
      body_();
    } catch (...) {
      // The body handles its own failures; nothing may escape the thread.
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_.store(true, std::memory_order_release);
}

void Worker::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A Resume while the body is running is dropped, not remembered, so the next Suspend waits for a
  // fresh Resume.
  if (suspended_ && !finished_.load(std::memory_order_acquire)) {
    resumeSignal_ = true;
    wake_.notify_all();
  }
}

void Worker::Terminate() {
  std::lock_guard<std::mutex> lock(mutex_);
  terminated_.store(true, std::memory_order_release);
  wake_.notify_all();
}

bool Worker::IsSuspended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspended_ && !finished_.load(std::memory_order_acquire);
}

bool Worker::Suspend() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Once termination is requested, Suspend returns false at once without waiting.
  if (terminated_.load(std::memory_order_acquire)) return false;
  suspended_ = true;
  wake_.wait(lock, [this] { return resumeSignal_ || terminated_.load(std::memory_order_acquire); });
  suspended_ = false;
  resumeSignal_ = false;
  return !terminated_.load(std::memory_order_acquire);
}

bool Worker::WaitForTermination(std::chrono::nanoseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Resume's notify also wakes this wait, but the predicate sends it back to sleep; it returns
  // true at once when termination was already requested.
  return wake_.wait_for(lock, timeout, [this] { return terminated_.load(std::memory_order_acquire); });
}

void Worker::WaitFor() {
  // joinMutex_ lets only one caller join; the others block here and then find the thread no longer
  // joinable.
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) return;
  thread_.join();
}

// ---- WorkTeam ---------------------------------------------------------------

WorkTeam::WorkTeam(int parts) : parts_(parts < 1 ? 1 : parts) {
  helpers_.reserve(static_cast<std::size_t>(parts_ - 1));
  try {
    for (int p = 1; p < parts_; ++p) helpers_.emplace_back([this, p] { Helper(p); });
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      start_.notify_all();
    }
    for (auto& t : helpers_) t.join();
    throw;
  }
}

WorkTeam::~WorkTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    start_.notify_all();
  }
  for (auto& t : helpers_) t.join();
}

void WorkTeam::Helper(int part) {
  // Starts equal to the initial generation_, so a helper waits until the first RunRaw.
  std::uint64_t seen = 0;
  for (;;) {
    RawJob fn;
    void* ctx;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      fn = fn_;
      ctx = ctx_;
    }
    std::exception_ptr error;
    try {
      fn(ctx, part);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (error && !error_) error_ = error;
    // The last helper to finish wakes the caller waiting in RunRaw.
    if (--pending_ == 0) done_.notify_one();
  }
}

void WorkTeam::RunRaw(RawJob fn, void* ctx) {
  if (parts_ == 1) {
    fn(ctx, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    ctx_ = ctx;
    // The caller's own part 0 is not counted in pending_.
    pending_ = parts_ - 1;
    error_ = nullptr;
    ++generation_;
    start_.notify_all();
  }
  std::exception_ptr own;
  try {
    fn(ctx, 0);
  } catch (...) {
    own = std::current_exception();
  }
  std::exception_ptr theirs;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits even when part 0 threw, because ctx points at the caller's job, which must outlive
    // every part.
    done_.wait(lock, [this] { return pending_ == 0; });
    theirs = error_;
    error_ = nullptr;
  }
  if (own) std::rethrow_exception(own);
  if (theirs) std::rethrow_exception(theirs);
}

// ---- time -------------------------------------------------------------------

double NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Days from 1899-12-30 to the civil date (proleptic Gregorian).
  auto daysFromCivil = [](int y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day at its end; for example, 1970-01-01 gives y
    // 1969, era 4, yoe 369, doy 306, doe 135080 and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;  // days since 1970-01-01
  };
  const int days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                 static_cast<unsigned>(local.tm_mday)) +
                   25569;  // 1899-12-30 .. 1970-01-01
  // The tm value has whole seconds only, so the fraction is taken from the clock; 12:00:00 gives
  // 43200 / 86400 = 0.5 of a day.
  const auto subsec = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + subsec / 1e6;
  return days + seconds / 86400.0;
}

}  // namespace sm
