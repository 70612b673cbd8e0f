// The boundary dump files are replaced whole or not at all: on a disk that
// fills up (a file-size limit in a child process) the dumps of the last
// successful write stay as they were, and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "boundary/UoBoundary.h"
#include "core/UoInit.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

TEST(BoundaryFiles, FullDiskLeavesTheLastDumpsWhole) {
  smtest::ProjectDir pd;
  const fs::path oldLog = WorkingDirectories().Log;
  WorkingDirectories().Log = pd.LogDir() / "";
  TInitData init;
  init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
  TBoundaryCondition bc(&init);
  const char* names[] = {"High01.DAT", "HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"};
  const std::string previous(64, 'p');  // longer than the limit below
  for (const char* n : names) std::ofstream(pd.LogDir() / n, std::ios::binary) << previous;

  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = 8;  // every dump is cut off after 8 bytes
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
    try {
      bc.WriteBondaryCondition();
    } catch (const TBoundaryFileError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure reaches the caller";
  for (const char* n : names) {
    std::ifstream in(pd.LogDir() / n, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previous) << n;
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(pd.LogDir())) files += e.path().extension() == ".DAT";
  EXPECT_EQ(files, 6) << "no temporary file is left";
  for (const auto& e : fs::directory_iterator(pd.LogDir())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  WorkingDirectories().Log = oldLog;
}
