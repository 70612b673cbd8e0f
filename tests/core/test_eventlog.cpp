/*
 * These tests cover the event log and the rotating log file. Each event line is a 23-character
 * timestamp, a space, the kind letter and code in brackets, and the text. Each logging routine
 * drops a line whose text equals the last text that routine wrote. Parallel writers neither lose
 * nor interleave lines. A full file moves to numbered generations, and a directory that cannot be
 * written is ignored. smtest::ProjectDir gives each test a fresh log, which LogLines and
 * CountLogLines then read.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/UoLog.h"
#include "platform/LogFile.h"
#include "support/TestSupport.h"

using namespace sm;
using smtest::CountLogLines;
using smtest::LogLines;

TEST(EventLog, LineCarriesKindCodeAndText) {
  smtest::ProjectDir pd;
  LogInterfaceEvent(KindWarning, 350, "Warning reinit of VAD DLL");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // "yyyy-mm-dd hh:nn:ss.zzz [W350] Warning reinit of VAD DLL"
  EXPECT_EQ(lines[0].substr(23), " [W350] Warning reinit of VAD DLL");
  // "yyyy-mm-dd" puts the first dash at index 4, and the first colon of "hh:nn" comes at index 13,
  // so both checks pin the timestamp layout.
  EXPECT_EQ(lines[0][4], '-');
  EXPECT_EQ(lines[0][13], ':');
}

TEST(EventLog, RepeatsAreSuppressedPerRoutineByTextOnly) {
  smtest::ProjectDir pd;
  LogInterfaceEvent(KindMessage, 1, "");  // equals the empty initial memory
  LogInterfaceEvent(KindError, 2, "Global data not initialization");
  LogInterfaceEvent(KindMessage, 2, "Global data not initialization");  // same text, other kind
  LogInterfaceEvent(KindMessage, 7, "A");
  LogInterfaceEvent(KindMessage, 7, "B");
  LogInterfaceEvent(KindMessage, 7, "A");
  LogModelEvent(KindMessage, 7, "A");  // the other routine has its own memory
  const auto lines = LogLines();
  // Five lines are kept. The empty text and the second "Global data not initialization" are
  // dropped, because only the text is compared and not the kind or code. "A, B, A" all pass
  // because only the last text is remembered, and the model routine's "A" passes because its
  // memory is separate.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("[E2] Global data not initialization"), std::string::npos);
  EXPECT_NE(lines[1].find("[M7] A"), std::string::npos);
  EXPECT_NE(lines[2].find("[M7] B"), std::string::npos);
  EXPECT_NE(lines[3].find("[M7] A"), std::string::npos);
  EXPECT_NE(lines[4].find("[M7] A"), std::string::npos);
}

TEST(EventLog, ConcurrentWritersLoseNoLineAndMixNone) {
  smtest::ProjectDir pd;
  // Four threads of 500 lines each must give 2000 lines. Every text is unique, so no line is
  // dropped as a repeat.
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
        // Odd threads use the model routine and even threads use the interface routine, so both
        // routines write into the one file at the same time.
        if (t % 2) LogModelEvent(KindMessage, 113, text);
        else LogInterfaceEvent(KindMessage, 113, text);
      }
    });
  for (auto& th : threads) th.join();
  const auto lines = LogLines();
  EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  // Every line must still carry the whole "[M113] thread " prefix, which shows no two writes were
  // mixed into one line.
  for (const auto& l : lines) EXPECT_NE(l.find("[M113] thread "), std::string::npos) << l;
}

// The arguments are the directory, the base name, the 1000-byte limit and the generation count. 45
// lines of 100 bytes give 4500 bytes, which is more than the active file and three generations can
// hold, yet no fourth generation appears.
TEST(LogFileRotation, FullFilesBecomeNumberedGenerations) {
  smtest::TempDir dir;
  LogFile f;
  f.Configure({dir.path(), "SmDSMX02", 1000, 3});
  const std::string line(98, 'x');  // 100 bytes with CR LF
  for (int i = 0; i < 45; ++i) f.Write({line});
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::exists(dir.path() / "SmDSMX02.log"));
  EXPECT_TRUE(fs::exists(dir.path() / "SmDSMX02.01.log"));
  EXPECT_TRUE(fs::exists(dir.path() / "SmDSMX02.03.log"));
  EXPECT_FALSE(fs::exists(dir.path() / "SmDSMX02.04.log"));
  for (const char* name : {"SmDSMX02.log", "SmDSMX02.01.log", "SmDSMX02.02.log"})
    EXPECT_LE(fs::file_size(dir.path() / name), 1000u) << name;
  // The first generation is exactly full: ten 100-byte lines.
  EXPECT_EQ(fs::file_size(dir.path() / "SmDSMX02.01.log"), 1000u);
}

TEST(LogFileRotation, UnwritableDirectoryIsSilentlyIgnored) {
  LogFile f;
  // The directory does not exist, so the write must fail without throwing.
  f.Configure({"/nonexistent/dir/for/log", "x", 1000, 2});
  EXPECT_NO_THROW(f.Write({"line"}));
}
