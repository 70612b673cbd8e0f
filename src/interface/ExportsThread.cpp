// Exports of the calculation thread, of heats and of sequences.
//
// Ending the calculation joins its threads. The auxiliary thread takes the
// model lock for its pass, so the join happens with the lock released: the
// thread object is first taken out of the library state under the lock, then
// destroyed without it.
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "LSmDSMX.h"
#include "boundary/UoBoundary.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "interface/ExportsThread.h"
#include "monitor/UoVirValue.h"
#include "platform/DelphiFormat.h"
#include "solver/ModelResults.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"

using namespace sm;

namespace sm {

std::unique_ptr<TPersistent> DetachCalculation() { return Library().DetachCalculation(); }

void EndCalculation() {
  // Destroying the object terminates the loop and joins both threads.
  std::unique_ptr<TPersistent> calc = DetachCalculation();
  calc.reset();
}

}  // namespace sm

namespace {

// SmStartThread on a calculation that was stopped or has ended.
constexpr int kCalculationEnded = 441;

TKontiModel* Calculation() {
  auto& lib = Library();
  return lib.Calculation ? static_cast<TKontiModel*>(lib.Calculation.get()) : nullptr;
}

// The caster must be described (workbook or exports) before a calculation
// can be built on it.
bool Described(TInitData& init) {
  return init.VoSlab && init.VoCaster && init.VoSteel && init.VoHeat && init.VoTemperature &&
         init.VoBoundaryCondition && init.VoSecondaryCooling && init.VoNozzleLayout && init.VoNozzles &&
         init.VoSecondaryCooling->NCircle() > 0 && init.VoNozzles->NuNozzle() > 0;
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmInitThread(void) {
  try {
    // A calculation from before ends first, outside the model lock.
    EndCalculation();
  } catch (...) {
    LogInterfaceEvent(KindError, 408, "Exception of free of calculation thread");
  }
  return ModelExport(406, "Exception of start calculation thread", [](TInitData& init) {
    auto& lib = Library();
    lib.TechnologyCallCount = 0;
    lib.SecondaryCoolingCallCount = 0;
    lib.ThreadCreated = 0;
    lib.ThreadStarted = 0;
    lib.ThreadStopped = 0;
    if (LogMessages()) LogInterfaceEvent(KindMessage, 7, "Init VAD calculation Thread (SmInitThread)");
    if (!Described(init)) {
      Fail(430, "Caster not described: load a configuration (SmInputData) before SmInitThread");
      return;
    }
    init.VoSecondaryCooling->InitParametersLoop();
    if (TVirtualValues* vv = init.VVirtualValues) {
      vv->SetValues();
      if (LogLevel() > 1) vv->OpenFile();
    }
    {
      // The field's arrays are allocated anew: no reader may be inside them.
      std::unique_lock<std::shared_mutex> field(ResultsBoard().FieldLock());
      init.VoTemperature->VytvorPole();
    }
    init.VoBoundaryCondition->LoadOOstrik();

    auto calc = std::make_unique<TKontiModel>(&init);
    TKontiModel* model = calc.get();
    lib.Calculation = std::move(calc);
    init.VKontiModel = model;
    lib.ThreadCreated = 1;
    model->Assign(TModelPeers(&init).CalculationInputs());
    if (!model->StartVypoctu() && Library().LastResult == 0) SetResult(406);
  });
}

SM_API int32_t SM_CALL SmStartThread(void) {
  return ModelExport(406, "Exception of start calculation thread", [](TInitData&) {
    LogInterfaceEvent(KindMessage, 26, "Thread of Calculation VAD START");
    TKontiModel* model = Calculation();
    if (!model || !model->Prepared()) {
      Fail(406, "Exception of start calculation thread");
      return;
    }
    // A calculation that was stopped (or ended by itself) has no thread left
    // to resume; success would promise a calculation that does not run.
    if (Library().ThreadStopped || model->CalculationFinished) {
      Fail(kCalculationEnded, "Calculation was stopped: SmInitThread builds a new one before SmStartThread");
      return;
    }
    Library().ThreadStarted = 1;
    model->Resume();
  });
}

SM_API int32_t SM_CALL SmStopThread(void) {
  return ProcessExport(407, "Exception of terminate calculation thread", [](TInitData&) {
    auto& lib = Library();
    if (lib.ThreadStarted > 0) {
      lib.ThreadStarted = 0;
      if (TKontiModel* model = Calculation()) {
        model->Terminate();
        lib.ThreadStopped = 1;
      }
    }
    LogInterfaceEvent(KindMessage, 27, "Thread of Calculation VAD is TERMINATE");
  });
}

SM_API int32_t SM_CALL SmDoneThread(void) {
  auto& lib = Library();
  int code = 0;
  try {
    std::unique_ptr<TPersistent> calc = DetachCalculation();
    lib.ThreadStarted = 0;
    lib.ThreadStopped = 0;
    calc.reset();
  } catch (...) {
    code = 408;
  }
  return ProcessExport(408, "Exception of free of calculation thread", [code](TInitData&) {
    if (code) Fail(408, "Exception of free of calculation thread");
    LogInterfaceEvent(KindMessage, 28, "Thread of Calculation VAD is done");
  });
}

SM_API int32_t SM_CALL SmNewSequence(int32_t Sequence) {
  return ProcessExport(357, "Exception of new sequence", [Sequence](TInitData& init) {
    Library().CurrentSequence = Sequence;
    if (LogMessages()) LogInterfaceEvent(KindMessage, 357, Format("Start of SEQUENCE %d", {Sequence}));
    Need(init.VoHeat).NewSequence(Sequence);
  });
}

SM_API int32_t SM_CALL SmFinishSequence(void) {
  return ProcessExport(356, "Exception of end of sequence", [](TInitData& init) {
    Library().CurrentSequence = 0;
    if (LogMessages())
      LogInterfaceEvent(KindMessage, 356, Format("End of SEQUENCE %d", {Need(init.VoHeat).Sequence()}));
  });
}

SM_API int32_t SM_CALL SmNewHeat(int32_t Heat) {
  return ProcessExport(355, "Exception of new heat", [Heat](TInitData& init) {
    Library().CurrentHeat = Heat;
    if (LogMessages()) LogInterfaceEvent(KindMessage, 355, Format("Start of HEAT %d", {Heat}));
    Need(init.VoHeat).NewHeat(Heat);
    // A new heat number starts a new trend file and new statistics.
    if (TVirtualValues* vv = init.VVirtualValues) {
      vv->MarkHeatBoundary();
      if (LogLevel() > 1) vv->OpenFile();  // closes the file of the heat before
    }
    // A new heat starts the cast and compute times of the calculation afresh.
    if (TKontiModel* model = Calculation()) {
      model->CastTime = 0;
      model->ComputeTime = 0;
    }
    Need(init.VoSecondaryCooling).WriteParametersLoop();
  });
}

SM_API int32_t SM_CALL SmFinishHeat(void) {
  return ProcessExport(354, "Exception of end of heat", [](TInitData& init) {
    Library().CurrentHeat = 0;
    THeat& heat = Need(init.VoHeat);
    if (LogMessages()) LogInterfaceEvent(KindMessage, 354, Format("End of HEAT %d", {heat.NuHeat}));
    heat.FinishHeat();
    if (TVirtualValues* vv = init.VVirtualValues) vv->MarkHeatBoundary();
  });
}

}  // extern "C"
