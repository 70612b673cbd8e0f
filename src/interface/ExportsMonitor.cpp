// The temperature panel as a picture file.
#include <filesystem>
#include <optional>

#include "LSmDSMX.h"
#include "interface/Exports.h"
#include "monitor/UfTemp02F1.h"
#include "platform/SysInfo.h"
#include "solver/ModelResults.h"

using namespace sm;

namespace {

constexpr int kNullPointer = 3;
constexpr int kPanelNotWritten = 226;

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmExportPanel(const SM_CHAR16* FileName, int32_t Gside) {
  // The arguments and the output folder setting are taken under the model
  // lock; what the panel draws comes from one pass of the running
  // calculation (or the model objects when none runs); painting and writing
  // the file run without any lock.
  std::optional<TPanelInputs> inputs;
  std::filesystem::path target;
  std::string outputSetting;
  TPictureType type = TPictureType::Jpeg;
  bool exportJpg = false;
  TInitData* model = nullptr;
  const int rc = ProcessExport(kPanelNotWritten, "Panel not exported", [&](TInitData& init) {
    if (!FileName) {
      Fail(kNullPointer, "Null pointer passed to SmExportPanel");
      return;
    }
    const std::string name = sys::Utf16ToUtf8(reinterpret_cast<const char16_t*>(FileName));
    if (name.empty()) {
      exportJpg = true;
    } else if (!PictureTypeOf(name, type)) {
      Fail(kPanelNotWritten, "Panel not exported to " + name + ": the name must end in .png, .jpg or .jpeg");
      return;
    }
    outputSetting = PanelOutputSetting(init);
    target = name;
    model = &init;
  });
  if (rc != 0 || !model) return rc;
  try {
    ReadModel(*model, [&](const TInitData& m) { inputs = PanelInputsFrom(m, Gside); });
  } catch (...) {
    return Fail(kPanelNotWritten, "Panel not exported to " + target.string());
  }
  if (rc != 0 || !inputs) return rc;
  try {
    if (exportJpg)
      target = PanelOutputDirectory(outputSetting) / PanelJpgName(inputs->Heat, inputs->Strand, inputs->Analyses);
    TFTemp02 panel;
    panel.SetGside(Gside);
    panel.NewData(*inputs);
    const std::string bytes =
        exportJpg ? EncodePanel(panel, TPictureType::Jpeg, TFTemp02::ExportWidth, TFTemp02::ExportHeight,
                                TFTemp02::ExportDpi)
                  : EncodePanel(panel, type, TFTemp02::ClientWidth, TFTemp02::ClientHeight);
    img::WriteFileBytes(target, bytes);
    return 0;
  } catch (const std::exception& e) {
    return Fail(kPanelNotWritten, "Panel not exported to " + target.string() + ": " + e.what());
  } catch (...) {
    return Fail(kPanelNotWritten, "Panel not exported to " + target.string());
  }
}

}  // extern "C"
