// Runs the built-in caster with its calculation and writes the field workbook
// of the running model, the way a host gets it, together with the host's
// small-radius cut of the same moment:
//
//   field_tool WORKDIR
//
// writes WORKDIR/out/1234-2.xlsx (heat 1234, order 2) and WORKDIR/T_SR.csv
// (nw lines of nz values, %.17g). The mesh is coarse (12 x 11 x 250 nodes)
// so that a pass takes milliseconds. Exit code 0 when the library wrote the
// workbook.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "LSmDSMX.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "equipment/UoHeat.h"
#include "solver/UoSlab.h"

namespace fs = std::filesystem;

namespace {

double Passes() {
  double v[SM_RUN_STATISTICS_COUNT] = {};
  SmGetRunStatistics(v, SM_RUN_STATISTICS_COUNT);
  return v[SM_STAT_PASSES];
}

int Run(const fs::path& dir) {
  if (SmInit(0, 1, 0) != 0) return std::fprintf(stderr, "field_tool: SmInit failed\n"), 1;
  const std::u16string none = (dir / "none.xlsx").u16string();
  if (SmInputData(reinterpret_cast<const SM_CHAR16*>(none.c_str())) != 115)
    return std::fprintf(stderr, "field_tool: built-in caster not loaded\n"), 1;
  SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0);
  SmNewHeat(1234);
  {
    // No export sets the heat's order number or the mesh; the tool sets them.
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    sm::TInitData& init = *sm::Library().InitData;
    init.VoHeat->Order = 2;
    init.Setting->DirOutput = (dir / "out").string();
    init.VoSlab->nw = 12, init.VoSlab->nh = 11, init.VoSlab->nz = 250;
    init.VoSlab->SetElementLengths();
  }
  if (SmInitThread() != 0 || SmStartThread() != 0) return std::fprintf(stderr, "field_tool: no calculation\n"), 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (Passes() < 3) {
    if (std::chrono::steady_clock::now() > deadline) return std::fprintf(stderr, "field_tool: no pass\n"), 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The model mutex keeps the next pass from starting; the export's view
  // waits for a pass at work: the host's arrays hold the pass it shows.
  std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
  const int rc = SmExportTempField();
  int32_t nw = 0, nz = 0;
  void* field = nullptr;
  SmGetTemp_SR(&nw, &nz, &field);
  std::ofstream csv(dir / "T_SR.csv");
  const auto* rows = static_cast<const double* const*>(*static_cast<void* const*>(field));
  char buf[40];
  for (int i = 0; i < nw; ++i) {
    for (int k = 0; k < nz; ++k) {
      std::snprintf(buf, sizeof buf, "%s%.17g", k ? "," : "", rows[i][k]);
      csv << buf;
    }
    csv << "\n";
  }
  std::printf("SmExportTempField returned %d\n", rc);
  return rc == 0 && fs::is_regular_file(dir / "out" / "1234-2.xlsx") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: field_tool WORKDIR\n");
    return 2;
  }
  const fs::path dir = fs::absolute(argv[1]);
  fs::remove_all(dir);
  fs::create_directories(dir / "log" / "qvelt");
  setenv("projectdir", dir.c_str(), 1);
  const int rc = Run(dir);
  SmStopThread();
  SmDoneThread();
  SmDone();
  return rc;
}
