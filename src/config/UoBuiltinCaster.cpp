#include "config/UoBuiltinCaster.h"

namespace sm {

void LoadBuiltinCaster(TInitData&) {}

}  // namespace sm
