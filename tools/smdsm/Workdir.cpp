/*
 * Sets up a run's working directory: either a fresh mkdtemp directory under the system temporary
 * directory, or a requested one created when missing, each with log/qvelt below it. Open then sets
 * projectdir and TMPDIR to the root and changes into it, and the destructor removes only a private
 * directory opened without keep.
 */
#include "Workdir.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace smdsm {

namespace {

fs::path SystemTemp() {
  // Read before Open overwrites TMPDIR; an empty value or one that is no directory falls back to
  // the standard temporary directory, then to /tmp.
  const char* t = std::getenv("TMPDIR");
  std::error_code ec;
  if (t && *t && fs::is_directory(t, ec)) return fs::path(t);
  fs::path p = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : p;
}

}  // namespace

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool Workdir::Open(const std::string& requested, bool keep) {
  std::error_code ec;
  if (requested.empty()) {
    std::string pattern = (SystemTemp() / "smdsm-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::perror("smdsm: cannot create a private working directory");
      return false;
    }
    root_ = fs::path(buf.data());
    private_ = true;
    remove_ = !keep;
  } else {
    root_ = fs::absolute(requested, ec);
    if (ec) root_ = requested;
    fs::create_directories(root_, ec);
  }
  fs::create_directories(LogDir(), ec);
  if (ec || !fs::is_directory(LogDir())) {
    std::fprintf(stderr, "smdsm: cannot create %s: %s\n", LogDir().string().c_str(), ec.message().c_str());
    return false;
  }
  // The library takes its log directory from "projectdir" (its log/qvelt/
  // subfolder) and falls back to the temporary directory: both point here.
  setenv("projectdir", root_.string().c_str(), 1);
  setenv("TMPDIR", root_.string().c_str(), 1);
  if (chdir(root_.string().c_str()) != 0) {
    std::perror("smdsm: cannot enter the working directory");
    return false;
  }
  return true;
}

Workdir::~Workdir() {
  if (!remove_ || root_.empty()) return;
  std::error_code ec;
  // The root is the current directory after Open, so the process moves to its parent before
  // removing it; errors from either step are ignored.
  fs::current_path(root_.parent_path(), ec);
  fs::remove_all(root_, ec);
}

}  // namespace smdsm
