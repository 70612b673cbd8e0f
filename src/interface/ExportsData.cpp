// Data-exchange exports: the configuration workbook.
#include <memory>

#include "LSmDSMX.h"
#include "config/UoInputData.h"
#include "interface/Exports.h"
#include "platform/SysInfo.h"
#include "solver/ModelCopy.h"

using namespace sm;

namespace {
// A file name from the host: refused when null or empty.
bool HostFileName(const SM_CHAR16* name, std::string& out) {
  if (!name) return false;
  out = sys::Utf16ToUtf8(reinterpret_cast<const char16_t*>(name));
  return !out.empty();
}
}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmInputData(const SM_CHAR16* FileName) {
  return ModelExport(999, "Exception of configuration workbook", [&](TInitData& init) {
    std::string name;
    if (!HostFileName(FileName, name)) {
      Fail(999, "Configuration workbook: no file name given");
      return;
    }
    auto reader = std::make_unique<TInputData>(&init);
    reader->SetFileName(name);
    reader->ReadData();
    // The built-in caster stands in for a workbook that could not be read;
    // the host is told so.
    if (!reader->InitXLSXYes()) SetResult(115);
  });
}

SM_API int32_t SM_CALL SmOutputData(const SM_CHAR16* FileName) {
  // The configuration is copied under the model lock; the workbook is built
  // and written from the copy after the lock is released.
  auto copy = std::make_unique<TModelCopy>();
  std::string name;
  bool go = false;
  const int rc = ProcessExport(999, "Exception of configuration workbook", [&](TInitData& init) {
    if (!HostFileName(FileName, name)) {
      Fail(999, "Configuration workbook: no file name given");
      return;
    }
    copy->CopyAll(init);
    go = true;
  });
  if (rc != 0 || !go) return rc;
  try {
    TInitData& model = copy->Model();
    auto writer = std::make_unique<TInputData>(&model);
    writer->SetFileName(model.FileNameCaster);
    writer->SetFileName(name);
    writer->SaveXLSX(0, nullptr);
  } catch (...) {
    return Fail(999, "Exception of configuration workbook");
  }
  return rc;
}

}  // extern "C"
