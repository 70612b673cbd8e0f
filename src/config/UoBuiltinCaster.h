// The built-in caster: a complete single-strand slab caster that the model
// runs on when no configuration workbook can be read.
#pragma once

#include "core/UoInit.h"

namespace sm {

// Fills the model objects of `init` with the built-in caster.
void LoadBuiltinCaster(TInitData& init);

}  // namespace sm
