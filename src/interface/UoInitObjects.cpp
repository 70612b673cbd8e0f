// TInitData::CreateObjets lives with the exports because it is the one place
// that knows every model class.
#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "monitor/UoVirValue.h"
#include "monitor/UoServerHttpXLS.h"
#include "solver/UoEvalue.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

void TInitData::CreateObjets() {
  StartEventLog();
  try {
    Setting.Adopt(std::make_unique<TSetting>(this));
  } catch (...) {
    LogInterfaceEvent(KindError, 886, "Error Create Objects");
  }
  try {
    // The HTTP data server, when a port is given.
    if (TCPportServer > 0) VTCPHttpDaemonXLS.Adopt(std::make_unique<TTCPHttpDaemonXLS>(this));
    // Model objects, each with this object as its owner.
    VoSlab.Adopt(std::make_unique<TSlab>(this));
    VoCaster.Adopt(std::make_unique<TCaster>(this));
    VoSteel.Adopt(std::make_unique<ToSteel>(this));
    VoMould.Adopt(std::make_unique<TMould>(this));
    VoRollers.Adopt(std::make_unique<TRollers>(this));
    VoNozzles.Adopt(std::make_unique<TNozzles>(this));
    VoNozzleLayout.Adopt(std::make_unique<TNozzleLayout>(this));
    VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(this));
    VoHeat.Adopt(std::make_unique<THeat>(this));
    VoEvalue.Adopt(std::make_unique<TEvalue>(this));
    VoBoundaryCondition.Adopt(std::make_unique<TBoundaryCondition>(this));
    VoTemperature.Adopt(std::make_unique<TTemperatureFile>(this));
    VVirtualValues.Adopt(std::make_unique<TVirtualValues>(this))->SetValues();
    VVirtualValues->WriteCfgXLS();
  } catch (...) {
    LogInterfaceEvent(KindError, 889, "Error Create Objects");
  }
}

}  // namespace sm
