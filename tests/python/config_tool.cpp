// Writes the workbook of the built-in caster the way a host gets it: the
// library is asked for a configuration workbook that does not exist, falls
// back to the built-in caster and writes "O-missing.xlsx" into WORKDIR.
//
//   config_tool WORKDIR
//
// Exit code 0 when the library answered 115 and wrote the workbook.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LSmDSMX.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: config_tool WORKDIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute(argv[1]);
  fs::remove_all(dir);
  fs::create_directories(dir / "log" / "qvelt");
  setenv("projectdir", dir.c_str(), 1);  // the event log goes into WORKDIR

  const int init = SmInit(0, 1, 0);
  if (init != 0) std::fprintf(stderr, "config_tool: SmInit returned %d\n", init);
  const std::string name = (dir / "missing.xlsx").string();
  const std::u16string wide(name.begin(), name.end());
  const int rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(wide.c_str()));
  SmDone();
  const bool written = fs::exists(dir / "O-missing.xlsx");
  std::printf("SmInputData returned %d, O-missing.xlsx %s\n", rc, written ? "written" : "missing");
  return rc == 115 && written ? 0 : 1;
}
