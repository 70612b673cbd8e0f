// The working directory of a run: the library writes its log, field files and
// the written workbook there, and reads a restart field from there. By default
// a fresh private directory, so that nothing another run left is read.
#pragma once

#include <filesystem>
#include <string>

namespace smdsm {

class Workdir {
 public:
  Workdir() = default;
  ~Workdir();
  Workdir(const Workdir&) = delete;
  Workdir& operator=(const Workdir&) = delete;

  // requested empty: a fresh directory under the system temporary directory,
  // removed by the destructor unless keep. Otherwise that directory (created
  // when missing, never removed). Points the library there ("projectdir",
  // log/qvelt/) and makes it the current directory. False with a message on
  // stderr when it cannot be set up.
  bool Open(const std::string& requested, bool keep);

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path LogDir() const { return root_ / "log" / "qvelt"; }
  // The enthalpy field the library reads when a calculation is built and
  // writes while it runs (strand 1).
  std::filesystem::path RestartFile() const { return LogDir() / "EEEX01.BIN"; }
  bool Private() const { return private_; }

 private:
  std::filesystem::path root_;
  bool private_ = false;
  bool remove_ = false;
};

// An absolute form of a path given on the command line (relative to the
// directory smdsm was started in); empty stays empty.
std::string Absolute(const std::string& path);

}  // namespace smdsm
