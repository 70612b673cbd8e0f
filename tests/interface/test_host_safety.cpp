// What a careless or unlucky host meets at the interface: file names that
// name no file, workbooks that cannot be copied, a log folder that cannot be
// written, a calculation started again after it was stopped, several bad
// values in one call. Each gets its own code and a log line that says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoRollers.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }  // ASCII test names

int InputData(const std::string& name) { return SmInputData(reinterpret_cast<const SM_CHAR16*>(U16(name).c_str())); }

struct Done {
  ~Done() {
    SmDoneThread();
    SmDone();
  }
};

bool HasLine(const fs::path& log, const std::string& text) {
  for (const auto& l : smtest::ReadLines(log))
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// ---- SmInputData ----------------------------------------------------------------

TEST(HostSafety, InputDataNamesThatNameNoFileAreRefusedAndNothingIsWritten) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  const fs::path dir = pd.Root() / "plant";
  fs::create_directories(dir);
  const std::string name = Library().InitData->VoCaster->Name;
  for (const std::string& bad : {dir.string() + "/", dir.string() + "\\", dir.string() + "/.", dir.string() + "/..",
                                 std::string()}) {
    SCOPED_TRACE("'" + bad + "'");
    EXPECT_EQ(InputData(bad), SM_ERR_NO_FILE_NAME);
    EXPECT_EQ(SmOutputData(reinterpret_cast<const SM_CHAR16*>(U16(bad).c_str())), SM_ERR_NO_FILE_NAME);
    EXPECT_GE(smtest::FindLogLine("[E143] Configuration workbook not read: no file name"), 0);
  }
  EXPECT_EQ(SmInputData(nullptr), SM_ERR_NO_FILE_NAME);
  // Nothing loaded, nothing written: no "O-" file anywhere near.
  EXPECT_EQ(Library().InitData->VoCaster->Name, name);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(fs::exists(pd.Root() / "O-"));
  EXPECT_FALSE(fs::exists(dir / "O-"));
}

TEST(HostSafety, InputDataTellsLoadedFromCopiedAndKeepsTheReason) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  // A good workbook to load: the built-in caster as written by the library.
  const fs::path dir = pd.Root() / "plant";
  fs::create_directories(dir);
  ASSERT_EQ(InputData((dir / "seed.xlsx").string()), 115);
  ASSERT_TRUE(fs::exists(dir / "O-seed.xlsx"));
  fs::copy_file(dir / "O-seed.xlsx", dir / "good.xlsx");
  // A name of 245 characters: its copy "O-" + name needs a temporary name
  // that the file system's 255 bytes still take.
  const std::string longName(245, 'n');
  fs::copy_file(dir / "O-seed.xlsx", dir / (longName + ".xlsx"));
  // The copy of "blocked.xlsx" cannot be written: a folder holds its name.
  fs::copy_file(dir / "O-seed.xlsx", dir / "blocked.xlsx");
  fs::create_directories(dir / "O-blocked.xlsx" / "inside");

  struct Case {
    const char* what;
    fs::path file;
    int code;
    const char* logLine;  // expected in the log, "" for none
  } cases[] = {
      {"loaded and copied", dir / "good.xlsx", 0, ""},
      {"long name loaded and copied", dir / (longName + ".xlsx"), 0, ""},
      {"loaded, copy not written", dir / "blocked.xlsx", SM_WARN_COPY_NOT_WRITTEN,
       "[W140] Configuration workbook copy "},
      {"missing workbook in a missing folder", pd.Root() / "no" / "such" / "folder" / "plant.xlsx", 115,
       "[W140] Configuration workbook copy "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eventlog::ResetRepeatMemory();
    const int before = static_cast<int>(smtest::LogLines().size());
    EXPECT_EQ(InputData(c.file.string()), c.code);
    const int line = smtest::FindLogLine(c.logLine, before);
    if (*c.logLine) {
      ASSERT_GE(line, 0);
      // The reason is in the line, not only that something failed.
      const std::string text = smtest::LogLines()[static_cast<size_t>(line)];
      EXPECT_NE(text.find("not written: "), std::string::npos) << text;
      EXPECT_GT(text.size(), text.find("not written: ") + 14) << text;
    }
    EXPECT_EQ(smtest::FindLogLine("[E999]", before), -1);
    EXPECT_EQ(Library().InitData->VoCaster->Name, "Kelmora");  // loaded either way
  }
  EXPECT_TRUE(fs::exists(dir / "O-good.xlsx"));
  EXPECT_TRUE(fs::exists(dir / ("O-" + longName + ".xlsx")));
  // No temporary file is left beside the copies.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(HostSafety, OutputDataFailureKeepsItsReason) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  const std::string name = (pd.Root() / "no" / "folder" / "out.xlsx").string();
  EXPECT_EQ(SmOutputData(reinterpret_cast<const SM_CHAR16*>(U16(name).c_str())), 999);
  const int line = smtest::FindLogLine("[E999] Exception of configuration workbook: ");
  ASSERT_GE(line, 0);
  EXPECT_NE(smtest::LogLines()[static_cast<size_t>(line)].find("O-out.xlsx"), std::string::npos);
}

// ---- the log folder ------------------------------------------------------------------

// SmInit with a log folder that cannot take the log: the temporary folder
// does, SmInit says so with 442 and the log says why. When the temporary
// folder cannot either, 443 and stderr.
TEST(HostSafety, UnwritableLogFolderFallsBackToTheTemporaryFolder) {
  struct Case {
    const char* what;
    // Makes the folder `dir` unable to take the log file SmDSMX01.log.
    std::function<void(const fs::path& dir)> block;
    bool tempBlocked;
    bool needsOtherUser;  // permissions do not bind root
  } cases[] = {
      {"log file name taken by a folder", [](const fs::path& d) { fs::create_directories(d / "SmDSMX01.log"); },
       false, false},
      {"folder without write permission", [](const fs::path& d) { chmod(d.c_str(), 0555); }, false, true},
      {"temporary folder blocked as well", [](const fs::path& d) { fs::create_directories(d / "SmDSMX01.log"); },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    smtest::ProjectDir pd;
    const fs::path temp = pd.Root() / "tmp";
    fs::create_directories(temp);
    smtest::EnvGuard tmpdir("TMPDIR", temp.string());
    c.block(pd.LogDir());
    if (c.tempBlocked) c.block(temp);

    int code = -1;
    if (c.needsOtherUser && geteuid() == 0) {
      // Root writes anywhere: the case runs as "nobody" in a child process.
      chmod(pd.Root().c_str(), 0755);
      chmod(temp.c_str(), 0777);
      fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(200);
        const int rc = SmInit(0, 1, 0);
        SmDone();
        _exit(rc == SM_WARN_LOG_IN_TEMP ? 22 : 1);  // an exit status has 8 bits
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 200) << "cannot become another user here";
      code = WEXITSTATUS(status) == 22 ? SM_WARN_LOG_IN_TEMP : WEXITSTATUS(status);
    } else {
      testing::internal::CaptureStderr();
      code = SmInit(0, 1, 0);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(Library().Initialised, 1) << "the library works without its log";
      if (c.tempBlocked) {
        EXPECT_NE(err.find("E443 No folder for the event log can be written"), std::string::npos) << err;
      }
      SmDone();
    }
    if (c.tempBlocked) {
      EXPECT_EQ(code, SM_ERR_NO_LOG_FOLDER);
      continue;
    }
    EXPECT_EQ(code, SM_WARN_LOG_IN_TEMP);
    const fs::path log = temp / "SmDSMX01.log";
    EXPECT_TRUE(HasLine(log, "[W442] Log folder " + pd.LogDir().string()));
    EXPECT_TRUE(HasLine(log, "[M1] Init of VAD (SmInit)"));
  }
}

// ---- the calculation thread ------------------------------------------------------------

// Stopped means ended: SmStartThread refuses with 441 instead of reporting a
// calculation that does not run; SmInitThread builds a new one that starts.
TEST(HostSafety, StartAfterStopIsRefusedUntilTheCalculationIsRebuilt) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  ASSERT_EQ(InputData((pd.Root() / "none.xlsx").string()), 115);
  Library().InitData->VoSlab->nz = 60;  // a short mesh: only the thread matters here
  Library().InitData->VoSlab->SetElementLengths();
  ASSERT_EQ(SmSTechnology(1560, 1.0, 100, 3, 0), 0);

  const auto counterMoves = [] {
    const int before = SmCounter();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (SmCounter() != before) return true;
      std::this_thread::yield();
    }
    return false;
  };
  ASSERT_EQ(SmInitThread(), 0);
  EXPECT_EQ(SmStopThread(), 0);  // before any start: only logged
  ASSERT_EQ(SmStartThread(), 0);
  EXPECT_TRUE(counterMoves());
  EXPECT_EQ(SmStartThread(), 0);  // running: nothing to do
  ASSERT_EQ(SmStopThread(), 0);
  EXPECT_EQ(SmStartThread(), SM_ERR_CALCULATION_ENDED);
  EXPECT_GE(smtest::FindLogLine("[E441] Calculation was stopped: SmInitThread builds a new one"), 0);
  EXPECT_EQ(SmStartThread(), SM_ERR_CALCULATION_ENDED);

  ASSERT_EQ(SmInitThread(), 0);
  EXPECT_EQ(SmStartThread(), 0);
  EXPECT_TRUE(counterMoves());
}

// ---- several bad values in one call ---------------------------------------------------------

TEST(HostSafety, TechnologyReturnsTheFirstBadValueAndLogsEachOne) {
  smtest::ProjectDir pd;
  Done done;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double temperature, speed, level;
    int code, lines;
  } cases[] = {
      {nan, nan, -1, 100, 3}, {1560, 99, 900, 116, 2}, {1560, 1, 900, 101, 1}, {900, 1, 100, 100, 1},
      {1560, 1, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.temperature << " " << c.speed << " " << c.level);
    eventlog::ResetRepeatMemory();
    const int before = static_cast<int>(smtest::LogLines().size());
    EXPECT_EQ(SmSTechnology(c.temperature, c.speed, c.level, 3, 0), c.code);
    int errors = 0;
    const auto lines = smtest::LogLines();
    for (size_t i = static_cast<size_t>(before); i < lines.size(); ++i) errors += lines[i].find(" [E1") != std::string::npos;
    EXPECT_EQ(errors, c.lines);
  }
}
