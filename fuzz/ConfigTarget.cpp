#include "ConfigTarget.h"

#include <cstdio>
#include <memory>

#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "core/UoInit.h"
#include "field/UoTempField.h"
#include "solver/UoSlab.h"

namespace smfuzz {

sm::TInitData& Model() {
  // Creating the model objects writes the channel list workbook: once per
  // process. Each input then starts from the built-in caster on the default
  // mesh.
  static std::unique_ptr<sm::TInitData> init = [] {
    auto m = std::make_unique<sm::TInitData>();
    m->GetDirectory();
    m->CreateObjets();
    return m;
  }();
  sm::LoadBuiltinCaster(*init);
  sm::TSlab& slab = *init->VoSlab;
  slab.nw = sm::TSlab::DefaultNw;
  slab.nh = sm::TSlab::DefaultNh;
  slab.nz = sm::TSlab::DefaultNz;
  return *init;
}

void ReadConfiguration(const std::string& bytes) {
  sm::TInitData& init = Model();
  sm::TInputData reader(&init);
  reader.ReadXLSX(1, &bytes);
  if (Verbose())
    std::fprintf(stderr, "configuration %s, code %d\n", reader.InitXLSXYes() ? "read" : "refused", reader.ResultCode());
  if (!reader.InitXLSXYes()) return;
  std::string copy;
  try {
    reader.SaveXLSX(1, &copy);
  } catch (const std::exception&) {
    // A configuration that cannot be written is reported by the caller.
  }
  const sm::TSlab& slab = *init.VoSlab;
  const long nodes = static_cast<long>(slab.nw) * slab.nh * slab.nz;
  if (nodes > 0 && nodes <= 60000) {
    try {
      init.VoTemperature->VytvorPole();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace smfuzz
