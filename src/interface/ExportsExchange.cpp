// Data-exchange exports of the field: the field workbook out and in, and the
// text dumps of the boundary conditions and of the temperature field.
//
// None of them holds the model mutex for long work. What they write is taken
// from one consistent state (solver/ModelResults.h): the auxiliary pass's
// private model between two passes while a calculation runs, else the model
// objects under the model mutex. The import reads and checks the workbook
// without any lock and takes the model mutex only to make it the current
// state.
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "LSmDSMX.h"
#include "equipment/UoHeat.h"
#include "field/UoFieldWorkbook.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "platform/SysInfo.h"
#include "platform/Workbook.h"
#include "solver/ModelResults.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace {

namespace fs = std::filesystem;

constexpr int kException = 999;

// Turns whatever a file operation throws into a code and a log line.
template <class Body>
int ExchangeExport(const char* what, Body&& body) noexcept {
  try {
    auto& lib = Library();
    lib.LastResult = 0;
    TInitData* init = CurrentInitData();
    if (!init) return Fail(2, "Global data not initialization");
    try {
      body(*init);
    } catch (const TFieldWorkbookError& e) {
      return Fail(e.Code(), e.what());
    } catch (const std::exception& e) {
      return Fail(kException, std::string("Exception of ") + what + ": " + e.what());
    } catch (...) {
      return Fail(kException, std::string("Exception of ") + what);
    }
    return lib.LastResult;
  } catch (...) {
    return kException;
  }
}

// Runs use(model) on the pass's private model between two passes while a
// calculation runs, else on the model objects under the model mutex.
template <class Use>
void OnConsistentModel(TInitData& init, Use&& use) {
  if (ReadPassModel([&](const TInitData& pass) { use(pass); })) return;
  std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
  use(static_cast<const TInitData&>(init));
}

// Writes the field workbook of the current model into `file`, or, when it
// is empty, as "<heat>-<order>.xlsx" into the output directory.
void ExportFieldWorkbook(TInitData& init, fs::path file) {
  LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
  TFieldWorkbookData d = CurrentFieldWorkbook(init);
  fs::path dir;
  {
    // The heat the host has set names the file, also before a pass has
    // taken it over.
    std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
    dir = OutputDirectory(init);
    if (const THeat* heat = init.VoHeat) d.Sequence = heat->Sequence(), d.Heat = heat->NuHeat, d.Order = heat->Order;
  }
  if (file.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    file = dir / FieldWorkbookName(d);
  }
  try {
    BuildFieldWorkbook(d).Save(file);
  } catch (const WorkbookError& e) {
    throw TFieldWorkbookError(FieldWorkbookWrite, "Field workbook not written: " + file.string() + ": " + e.what());
  }
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmExportTempField(void) {
  return ExchangeExport("field workbook", [](TInitData& init) { ExportFieldWorkbook(init, {}); });
}

SM_API int32_t SM_CALL SmExportTempFieldFile(const SM_CHAR16* FileName) {
  return ExchangeExport("field workbook", [&](TInitData& init) {
    const std::string name = FileName ? sys::Utf16ToUtf8(reinterpret_cast<const char16_t*>(FileName)) : std::string();
    if (name.empty()) throw TFieldWorkbookError(FieldWorkbookWrite, "Field workbook: no file name given");
    ExportFieldWorkbook(init, name);
  });
}

SM_API int32_t SM_CALL SmImportTempField(const SM_CHAR16* FileName) {
  return ExchangeExport("field workbook", [&](TInitData& init) {
    LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
    const std::string name = FileName ? sys::Utf16ToUtf8(reinterpret_cast<const char16_t*>(FileName)) : std::string();
    if (name.empty()) throw TFieldWorkbookError(FieldWorkbookUnreadable, "Field workbook: no file name given");
    int nw = 0, nh = 0, nz = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
      const TSlab& slab = Need(init.VoSlab);
      nw = slab.nw, nh = slab.nh, nz = slab.nz;
    }
    // Read and checked whole before anything changes.
    const TFieldWorkbookData d = ParseFieldWorkbook(OpenFieldWorkbook(name), nw, nh, nz);
    const int rc = ModelExport(kException, "Exception of field workbook", [&](TInitData& m) {
      try {
        CommitFieldWorkbook(Need(m.VoTemperature), d, nw, nh, nz);
        // The loops' setters leave their checks in the loops (SmGetNozzleCheckResult)
        // and the log; the import itself succeeded.
        SetResult(0);
      } catch (const TFieldWorkbookError& e) {
        Fail(e.Code(), e.what());
      }
    });
    SetResult(rc);
  });
}

SM_API int32_t SM_CALL SmWriteBondaryCondition(void) {
  return ExchangeExport("boundary condition files", [](TInitData& init) { WriteBoundaryFilesNow(init); });
}

SM_API int32_t SM_CALL SmWriteTemperature(void) {
  return ExchangeExport("temperature field file", [](TInitData& init) {
    OnConsistentModel(init, [](const TInitData& model) {
      if (!model.VoTemperature) throw std::runtime_error("no temperature field");
      model.VoTemperature->WriteFileTXT();
    });
  });
}

}  // extern "C"
