// TInitData::CreateObjets lives with the exports because it is the one place
// that knows every model class.
#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "core/UoLog.h"

namespace sm {

void TInitData::CreateObjets() {
  StartEventLog();
  try {
    Setting.Adopt(std::make_unique<TSetting>(this));
  } catch (...) {
    LogInterfaceEvent(KindError, 886, "Error Create Objects");
  }
  try {
    // Model objects, each with this object as its owner.
    VoMould.Adopt(std::make_unique<TMould>(this));
  } catch (...) {
    LogInterfaceEvent(KindError, 889, "Error Create Objects");
  }
}

}  // namespace sm
