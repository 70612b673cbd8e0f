// The model objects the configuration and field targets read into, and
// what the configuration targets do with a workbook's bytes.
#pragma once

#include <string>

#include "FuzzSupport.h"

namespace sm {
class TInitData;
}

namespace smfuzz {

// The model objects of the process (created by the first call), loaded with
// the built-in caster on the default mesh.
sm::TInitData& Model();

// Reads the bytes as a configuration workbook into the model objects; when
// they were read, writes the configuration back (as the "O-" copy is
// written) and builds the field of the description when its mesh is small.
void ReadConfiguration(const std::string& bytes);

}  // namespace smfuzz
