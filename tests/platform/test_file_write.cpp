// Files a reader may open are replaced whole or not at all: a write that
// fails part-way (here a file-size limit, as a full disk gives) leaves the
// previous file as it was and no temporary file behind, and temporary names
// stay within the file system's 255 bytes however long the target's name is.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileWrite.h"
#include "platform/Limits.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Runs `body` in a child process whose files may not grow past `limit`
// bytes; returns the child's exit status.
template <class Body>
int WithFileSizeLimit(rlim_t limit, Body body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(FileWrite, TemporaryNamesStayWithinTheFileSystemsLimit) {
  const std::string umlaut = "\xC3\xA4";  // two bytes
  struct Case {
    std::string name;
  } cases[] = {{"EEEX01.BIN"}, {std::string(240, 'a') + ".xlsx"}, {std::string(255, 'b')},
               {[&] {
                  std::string s;
                  for (int i = 0; i < 127; ++i) s += umlaut;
                  return s;
                }()}};
  for (const Case& c : cases) {
    for (auto [prefix, suffix] : {std::pair<std::string, std::string>{".", ".0123abcd.tmp"}, {"", ".tmp"}}) {
      const fs::path temp = TemporaryNameFor(fs::path("/some/dir") / c.name, prefix, suffix);
      const std::string name = temp.filename().string();
      SCOPED_TRACE(name);
      EXPECT_LE(name.size(), limits::FileNameBytes);
      EXPECT_EQ(temp.parent_path(), "/some/dir");
      EXPECT_TRUE(name.starts_with(prefix) && name.ends_with(suffix));
      EXPECT_TRUE(ValidUtf8(name));
      if (c.name.size() + prefix.size() + suffix.size() <= limits::FileNameBytes) {
        EXPECT_EQ(name, prefix + c.name + suffix);
      }
    }
  }
}

TEST(FileWrite, LongNamesAreWrittenAndNothingIsLeftBeside) {
  smtest::TempDir dir;
  for (size_t length : {100u, 241u, 250u, 255u}) {
    const fs::path target = dir.path() / std::string(length, 'x');
    ASSERT_NO_THROW(WriteFileAtomically(target, "first"));
    ASSERT_NO_THROW(WriteFileAtomically(target, "second"));
    EXPECT_EQ(ReadAll(target), "second");
    fs::remove(target);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FileWrite, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  smtest::TempDir dir;
  const std::string previous(100, 'p');
  const std::string next(5000, 'n');
  for (auto temp : {AtomicFileWriter::TempName::Unique, AtomicFileWriter::TempName::Fixed}) {
    const fs::path target = dir.path() / "dump.DAT";
    WriteFileAtomically(target, previous);
    // 1000 bytes: the new file is cut off part-way.
    const int status = WithFileSizeLimit(1000, [&] {
      try {
        AtomicFileWriter f(target, false, temp);
        f.Write(next);
        f.Commit();
        return 1;  // no failure seen
      } catch (const FileWriteError& e) {
        const std::string what = e.what();
        return what.find(target.string()) != std::string::npos && what.find("File too large") != std::string::npos
                   ? 0
                   : 2;
      }
    });
    EXPECT_EQ(status, 0) << "1: the write did not fail, 2: the message lacks the file or the reason";
    EXPECT_EQ(ReadAll(target), previous);
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "dump.DAT");
  }
}
