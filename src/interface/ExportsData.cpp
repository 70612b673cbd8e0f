// Data-exchange exports: the configuration workbook.
#include <memory>

#include "LSmDSMX.h"
#include "config/UoInputData.h"
#include "interface/Exports.h"
#include "platform/Limits.h"
#include "platform/SysInfo.h"
#include "solver/ModelCopy.h"

using namespace sm;

namespace {

constexpr int kNoFileName = 143;

// A file name from the host. Refused (false, with the reason) when it is
// null, empty, longer than a host string may be, or names a folder rather
// than a file ("dir/", ".", "..").
bool HostFileName(const SM_CHAR16* name, std::string& out, std::string& why) {
  if (!name) {
    why = "no file name given";
    return false;
  }
  const auto* text = reinterpret_cast<const char16_t*>(name);
  size_t units = 0;
  while (units <= limits::HostStringUnits && text[units] != 0) ++units;
  if (units > limits::HostStringUnits) {
    why = "file name longer than " + std::to_string(limits::HostStringUnits) + " characters";
    return false;
  }
  out = sys::Utf16ToUtf8(text);
  const size_t sep = out.find_last_of("/\\");
  const std::string last = sep == std::string::npos ? out : out.substr(sep + 1);
  if (last.empty() || last == "." || last == "..") {
    why = out.empty() ? "no file name given" : "no file name in '" + out + "'";
    return false;
  }
  return true;
}

// A workbook export: the host's file name checked (143 when it names no
// file, `refusal` opens the log line), then body(init, name). An exception
// ends it with 999 and a log line that keeps the reason.
template <class Body>
int WorkbookExport(const SM_CHAR16* FileName, const char* refusal, Body&& body) {
  return ModelExport(999, "Exception of configuration workbook", [&](TInitData& init) {
    try {
      std::string name, why;
      if (!HostFileName(FileName, name, why)) {
        Fail(kNoFileName, refusal + why);
        return;
      }
      body(init, name);
    } catch (const std::exception& e) {
      Fail(999, std::string("Exception of configuration workbook: ") + e.what());
    }
  });
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmInputData(const SM_CHAR16* FileName) {
  return WorkbookExport(FileName, "Configuration workbook not read: ", [](TInitData& init, const std::string& name) {
    auto reader = std::make_unique<TInputData>(&init);
    reader->SetFileName(name);
    reader->ReadData();
    // 115: the built-in caster stands in for a workbook that could not be
    // read; the other codes of the reader are told as well.
    if (reader->ResultCode() != 0) SetResult(reader->ResultCode());
  });
}

SM_API int32_t SM_CALL SmOutputData(const SM_CHAR16* FileName) {
  // The configuration is copied under the model lock; the workbook is built
  // and written from the copy after the lock is released.
  auto copy = std::make_unique<TModelCopy>();
  std::string name;
  bool go = false;
  const int rc = ProcessExport(999, "Exception of configuration workbook", [&](TInitData& init) {
    std::string why;
    if (!HostFileName(FileName, name, why)) {
      Fail(kNoFileName, std::string("Configuration workbook not written: ") + why);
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
  } catch (const std::exception& e) {
    return Fail(999, std::string("Exception of configuration workbook: ") + e.what());
  } catch (...) {
    return Fail(999, "Exception of configuration workbook");
  }
  return rc;
}

}  // extern "C"
