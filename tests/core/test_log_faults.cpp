// The event log on a disk that fills up: every write is checked, the failure
// is reported once on stderr (the log cannot take it), the lines lost are
// counted in a notice once the file can be written again, and a line cut
// off part-way never has the next one glued onto it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "core/UoLog.h"
#include "platform/LogFile.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

// Every line of the log either is a whole line of the test ("[M113] line
// <n> ...") or the notice of lost lines, or it is one of the torn lines
// expected.
struct TLogShape {
  int whole = 0, torn = 0, notices = 0;
  std::string notice;
};

TLogShape Shape(const std::vector<std::string>& lines, size_t wholeLength) {
  TLogShape s;
  for (const auto& l : lines) {
    if (l.find("[W444] ") != std::string::npos) {
      ++s.notices;
      s.notice = l;
    } else if (l.size() == wholeLength && l.find(" [M113] line ") == 23) {
      ++s.whole;
    } else {
      ++s.torn;
    }
  }
  return s;
}

std::string TestLine(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "line %04d of the full-disk test ........................", n);
  return text;
}

}  // namespace

TEST(LogFaults, FullDeviceIsReportedOnceAndTheLostLinesCountedAfterwards) {
  smtest::TempDir dir;
  const fs::path active = dir.path() / "SmDSMX01.log";
  std::error_code ec;
  fs::create_symlink("/dev/full", active, ec);
  if (ec) GTEST_SKIP() << "cannot link the log to /dev/full here: " << ec.message();

  eventlog::Start(dir.path(), "SmDSMX01");
  eventlog::ResetRepeatMemory();
  testing::internal::CaptureStderr();
  for (int n = 0; n < 3; ++n) LogModelEvent(KindMessage, 113, TestLine(n));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(err, "cannot be written"), 1) << err;
  EXPECT_NE(err.find(active.string()), std::string::npos) << err;

  // Space again: the next line opens with the notice of what was lost.
  fs::remove(active);
  LogModelEvent(KindMessage, 113, TestLine(3));
  const auto lines = smtest::ReadLines(active);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[W444] 3 lines of this log were lost: the file could not be written (No space left on device)"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(TestLine(3)), std::string::npos);
  // The stretch is over: a new failure would be reported again.
  EXPECT_EQ(Shape(lines, lines[1].size()).whole, 1);
}

// A file-size limit (as a full disk does) cuts one block part-way and
// refuses the following ones. Runs in a child process, which alone carries
// the limit.
TEST(LogFaults, LineAfterATornOneStartsOnAFreshLine) {
  smtest::TempDir dir;
  const fs::path active = dir.path() / "SmDSMX01.log";
  const std::string sample = LogFile::Now() + " [M113] " + TestLine(0);
  const size_t lineBytes = sample.size() + 2;  // with CR LF
  constexpr int kBefore = 10, kRefused = 20, kAfter = 5;

  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    eventlog::Start(dir.path(), "SmDSMX01");
    eventlog::ResetRepeatMemory();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = kBefore * lineBytes + lineBytes / 2;  // line kBefore is cut in the middle
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    int n = 0;
    for (; n < kBefore + kRefused; ++n) LogModelEvent(KindMessage, 113, TestLine(n));
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    for (; n < kBefore + kRefused + kAfter; ++n) LogModelEvent(KindMessage, 113, TestLine(n));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  const auto lines = smtest::ReadLines(active);
  const TLogShape s = Shape(lines, sample.size());
  EXPECT_EQ(s.whole, kBefore + kAfter);
  EXPECT_EQ(s.torn, 1) << "only the line cut by the limit is incomplete";
  ASSERT_EQ(s.notices, 1);
  EXPECT_NE(s.notice.find("[W444] 20 lines of this log were lost"), std::string::npos) << s.notice;
  // Order: the whole lines before, the torn one, the notice, the lines after.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kBefore + 1 + 1 + kAfter));
  EXPECT_EQ(lines[kBefore].size(), lineBytes / 2);
  EXPECT_EQ(lines[kBefore + 1], s.notice);
  EXPECT_NE(lines.back().find(TestLine(kBefore + kRefused + kAfter - 1)), std::string::npos);
}
