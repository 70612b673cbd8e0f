// Result queries: the host reads the field, its cuts, the lengths and the
// surface temperatures found by the analysis, and the state of the loops.
// Every pointer from the host is checked; a null pointer gives a code and a
// log line and nothing is written.
//
// While a calculation publishes its results (solver/ModelResults.h), the
// queries read the last published snapshot and never take the model mutex,
// so that no query waits for the model. Otherwise they gather the same
// results from the model objects under the model mutex, which nothing holds
// for long then. Either way a query sees the results of one whole pass.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "LSmDSMX.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "interface/ExportsResults.h"
#include "platform/DelphiFormat.h"
#include "solver/ModelResults.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace {

constexpr int kNullPointer = 3;

int NullPointer(const char* what) { return Fail(kNullPointer, std::string("Null pointer passed to ") + what); }

// Runs use(field) on the field object whose arrays the host reads: without
// the model mutex while a calculation refreshes them (the field lock held
// shared), else under the model mutex. `use` gets null when there is none.
// With the conventions of ModelExport.
template <class Use>
int FieldExport(int failCode, const char* failText, Use&& use, bool resetResult = true) noexcept {
  try {
    auto& lib = Library();
    TResultsBoard& board = ResultsBoard();
    if (lib.Initialised.load() && board.Live()) {
      std::shared_lock<std::shared_mutex> lock(board.FieldLock());
      if (TTemperatureFile* f = board.HostField())
        return Unlocked(failCode, failText, resetResult, [&] { use(f); });
    }
    return ProcessExport(
        failCode, failText, [&](TInitData& init) { use(init.VoTemperature.get()); }, resetResult);
  } catch (...) {
    return failCode;
  }
}

// Hands out a two-dimensional cut: its counts and the address of the
// variable holding the reference to the array.
int Cut(int32_t* n1, int32_t* n2, void** field, bool resetResult, const char* name,
        DynDoubleArray TTemperatureFile::*cut, bool across) {
  return FieldExport(
      1, "Class VoTemperature not Init",
      [&](TTemperatureFile* f) {
        if (!n1 || !n2 || !field) {
          NullPointer(name);
          return;
        }
        if (!f) {
          Fail(1, "Class VoTemperature not Init");
          return;
        }
        *n1 = across ? f->jek : f->iek;
        *n2 = f->kk;
        *field = const_cast<void*>(static_cast<const void*>((f->*cut).Address()));
      },
      resetResult);
}

// A required part of the results; its absence (the model object could not be
// created) ends the query through its exception path.
void Need(bool have) {
  if (!have) throw std::runtime_error("model object missing");
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmGetTemperature3DPointer(int32_t* iek, int32_t* jek, int32_t* kk, const double** Blob) {
  return FieldExport(1, "Class VoTemperature not Init", [&](TTemperatureFile* f) {
    if (!iek || !jek || !kk || !Blob) {
      NullPointer("SmGetTemperature3DPointer");
      return;
    }
    if (!f) {
      Fail(1, "Class VoTemperature not Init");
      return;
    }
    *iek = f->iek;
    *jek = f->jek;
    *kk = f->kk;
    *Blob = f->TemperatureBLOB.get();
  });
}

SM_API double SM_CALL SmGetOneTemperature3D(int32_t i, int32_t j, int32_t k) {
  if (!Library().Initialised.load()) return 0.0;
  double value = 0;
  bool outside = false;
  FieldExport(
      0, "",
      [&](TTemperatureFile* f) {
        if (!f) return;
        if (!f->Allocated() || i < 0 || j < 0 || k < 0 || i >= f->iek || j >= f->jek || k >= f->kk) {
          outside = true;
          return;
        }
        // The pass may be storing this very value: read it whole.
        value = std::atomic_ref<double>(f->Temperature3D(i, j, k)).load(std::memory_order_relaxed);
      },
      false);
  if (outside) {
    // The minimal temperature of the last analysis.
    value = ResultValue(0.0, [](const TResults& r) { return r.Tmin; });
    Fail(420, "Index out of range");
  }
  return value;
}

SM_API int32_t SM_CALL SmGetTemperatures(int32_t* iek, int32_t* jek, int32_t* kk, void** Field) {
  return FieldExport(
      1, "Class VoTemperature not Init",
      [&](TTemperatureFile* f) {
        if (!iek || !jek || !kk || !Field) {
          NullPointer("SmGetTemperatures");
          return;
        }
        if (!f) {
          Fail(1, "Class VoTemperature not Init");
          return;
        }
        *iek = f->iek;
        *jek = f->jek;
        *kk = f->kk;
        *Field = const_cast<void*>(static_cast<const void*>(f->Temperature3D.Address()));
      },
      false);
}

SM_API int32_t SM_CALL SmGetTemp_SR(int32_t* iek, int32_t* kk, void** F) {
  return Cut(iek, kk, F, false, "SmGetTemp_SR", &TTemperatureFile::Temperature_SR, false);
}
SM_API int32_t SM_CALL SmGetTemp_LR(int32_t* iek, int32_t* kk, void** F) {
  return Cut(iek, kk, F, true, "SmGetTemp_LR", &TTemperatureFile::Temperature_LR, false);
}
SM_API int32_t SM_CALL SmGetTemp_Side(int32_t* jek, int32_t* kk, void** F) {
  return Cut(jek, kk, F, true, "SmGetTemp_Side", &TTemperatureFile::Temperature_Side, true);
}
SM_API int32_t SM_CALL SmGetTemp_CW(int32_t* iek, int32_t* kk, void** F) {
  return Cut(iek, kk, F, true, "SmGetTemp_CW", &TTemperatureFile::Temperature_CW, false);
}
SM_API int32_t SM_CALL SmGetTemp_CH(int32_t* jek, int32_t* kk, void** F) {
  if (LogMessages() && Library().Initialised.load())
    LogInterfaceEvent(KindMessage, 100, "Get 2D Temperature field of cross section thickness");
  return Cut(jek, kk, F, true, "SmGetTemp_CH", &TTemperatureFile::Temperature_CH, true);
}

SM_API int32_t SM_CALL SmGetDimension(SmDimensionRecord* d) {
  return ResultExport(1, "Class VoSlab onot Init", [&](const TResults& r) {
    if (!d) {
      NullPointer("SmGetDimension");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 364, "Get dimension");
    if (!r.HaveSlab) {
      Fail(1, "Class VoSlab onot Init");
      return;
    }
    d->nw = r.nw;
    d->nh = r.nh;
    d->nz = r.nz;
    d->Unused = 0;
    d->dw = r.dw;
    d->dh = r.dh;
    d->dz = r.dz;
    d->Width = r.Width;
    d->Height = r.Height;
    d->Length = r.Length;
  });
}

SM_API int32_t SM_CALL SmGetSegmentTemperatures(double* v) {
  return ResultExport(2, "Global data not initialization", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetSegmentTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 363, "Get segment temperature");
    Need(r.HaveField);
    v[0] = r.MetallurgicalLengthCenter;
    v[1] = r.LiquidPoolLengthCenter;
    v[2] = r.MetallurgicalLengthMax;
    v[3] = r.LiquidPoolLengthMax;
    for (size_t i = 0; i < 20; ++i) {
      v[5 + i] = r.SegmentSurfaceTemperature_SR[i];
      v[25 + i] = r.SegmentShell_SR[i];
      v[45 + i] = r.SegmentSurfaceTemperature_LR[i];
      v[65 + i] = r.SegmentShell_LR[i];
      v[85 + i] = r.SegmentSurfaceTemperature_Side[i];
      v[105 + i] = r.SegmentShell_Side[i];
    }
  });
}

SM_API int32_t SM_CALL SmGetCoolingTemperatures(double* v) {
  return ResultExport(2, "Global data not initialization", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetCoolingTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 362, "Get cooling temperature");
    Need(r.HaveField);
    for (size_t i = 0; i < 20; ++i) {
      v[i] = r.CoolingSurfaceTemperature_SR[i];
      v[20 + i] = r.CoolingShell_SR[i];
      v[40 + i] = r.CoolingSurfaceTemperature_LR[i];
      v[60 + i] = r.CoolingShell_LR[i];
      v[80 + i] = r.CoolingSurfaceTemperature_Side[i];
      v[100 + i] = r.CoolingShell_Side[i];
    }
  });
}

SM_API int32_t SM_CALL SmGetPyrometerTemperatures(double* v) {
  return ResultExport(203, "Exception pyrometer temperature", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetPyrometerTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 361, "Get pyrometer temperature");
    Need(r.HaveField && r.HaveCaster);
    for (int ix = 0; ix < r.NumberPyrometers; ++ix) {
      const auto s = static_cast<size_t>(ix);
      v[ix] = r.PyrometerMeasured[s];
      v[5 + ix] = r.PyrometerCalculated[s];
      v[10 + ix] = r.PyrometerError[s];
    }
  });
}

SM_API int32_t SM_CALL SmGetZdimensionDSMdata(double* v) {
  return ResultExport(204, "Exception of VAD data", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetZdimensionDSMdata");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 360, "Get VAD data");
    Need(r.HaveZPositions);
    std::copy(r.ZPositions.begin(), r.ZPositions.end(), v);
  });
}

SM_API int32_t SM_CALL SmGetCoolingLoopInfo(int32_t Loop, double* v) {
  return ResultExport(208, "Exception CoolingLoopDSMinfo", [&](const TResults& r) {
    if (LogMessages()) LogInterfaceEvent(KindMessage, 359, Format("Get information of cooling zone %d", {Loop}));
    Need(r.HaveSecondaryCooling);
    if (Loop < 0 || Loop >= r.Loops) {
      SetResult(205);
      return;
    }
    if (!v) {
      NullPointer("SmGetCoolingLoopInfo");
      return;
    }
    Need(r.HaveField);
    const auto& info = r.Loop[static_cast<size_t>(Loop)].Info;
    std::copy(info.begin(), info.end(), v);
  });
}

SM_API int32_t SM_CALL SmGetTheoreticallyPressure(double* v) {
  return ResultExport(209, "Exception Theoretically Pressure", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetTheoreticallyPressure");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 365, "Get Theoretically Pressure");
    Need(r.HaveSecondaryCooling);
    for (int i = 0; i < r.Loops; ++i) v[i] = r.Loop[static_cast<size_t>(i)].Info[15];
  });
}

SM_API int32_t SM_CALL SmGetNozzleCheckResult(int32_t* v) {
  return ResultExport(2, "Global data not initialization", [&](const TResults& r) {
    if (!v) {
      NullPointer("SmGetNozzleCheckResult");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 358, "Get nozzle check");
    for (int i = 0; i < 20; ++i) v[i] = 0;
    Need(r.HaveSecondaryCooling);
    int sum = 0;
    for (int i = 0; i < r.Loops; ++i) {
      v[i] = r.Loop[static_cast<size_t>(i)].ErrorStatus;
      sum += v[i];
    }
    v[19] = r.CoolingErrorStatus;
    const int total = sum + r.CoolingErrorStatus;
    if (total > 0) {
      SetResult(total);
      LogInterfaceEvent(KindError, 79, Format("Error of secondary cooling %d", {total}));
    }
  });
}

SM_API int32_t SM_CALL SmGetNozzleCheckResultOne(int32_t Loop) {
  return ResultExport(
      2, "Global data not initialization",
      [&](const TResults& r) {
        Need(r.HaveSecondaryCooling);
        if (Loop >= 0 && Loop < r.Loops) {
          SetResult(r.Loop[static_cast<size_t>(Loop)].ErrorStatus);
        } else if (Loop == 19) {
          // Slot 19 of the full check holds the overall status; a caster with
          // fewer than 20 loops answers it here too.
          SetResult(r.CoolingErrorStatus);
        } else {
          // An invalid loop number is a fault of the caller: say so.
          Fail(82, Format("Error of number loop %dth loop", {Loop}));
        }
      },
      false);
}

SM_API double SM_CALL SmMetalurgicalLength(void) {
  return ResultValue(0.0, [](const TResults& r) { return r.HaveField ? r.MetallurgicalLengthMax : 0.0; });
}
SM_API double SM_CALL SmLiquidLength(void) {
  return ResultValue(0.0, [](const TResults& r) { return r.HaveField ? r.LiquidPoolLengthMax : 0.0; });
}
SM_API double SM_CALL SmTemperatureUnBendig(void) {
  return ResultValue(0.0, [](const TResults& r) { return r.HaveField ? r.SurfaceTemperatureUnBending : 0.0; });
}
SM_API double SM_CALL SmTemperatureEnd(void) {
  return ResultValue(0.0, [](const TResults& r) { return r.HaveField ? r.SurfaceTemperatureEndCage : 0.0; });
}

}  // extern "C"
