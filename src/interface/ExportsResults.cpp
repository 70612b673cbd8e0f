// Result queries: the host reads the field, its cuts, the lengths and the
// surface temperatures found by the analysis, and the state of the loops.
// Every pointer from the host is checked; a null pointer gives a code and a
// log line and nothing is written.
#include <string>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "platform/DelphiFormat.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace {

constexpr int kNullPointer = 3;

int NullPointer(const char* what) { return Fail(kNullPointer, std::string("Null pointer passed to ") + what); }

// Hands out a two-dimensional cut: its counts and the address of the
// variable holding the reference to the array.
int Cut(int32_t* n1, int32_t* n2, void** field, bool resetResult, const char* name,
        DynDoubleArray TTemperatureFile::*cut, bool across) {
  return ModelExport(
      1, "Class VoTemperature not Init",
      [&](TInitData& init) {
        if (!n1 || !n2 || !field) {
          NullPointer(name);
          return;
        }
        TTemperatureFile* f = init.VoTemperature.get();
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

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmGetTemperature3DPointer(int32_t* iek, int32_t* jek, int32_t* kk, const double** Blob) {
  return ModelExport(1, "Class VoTemperature not Init", [&](TInitData& init) {
    if (!iek || !jek || !kk || !Blob) {
      NullPointer("SmGetTemperature3DPointer");
      return;
    }
    TTemperatureFile* f = init.VoTemperature.get();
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
  return ModelValue(0.0, [&](TInitData& init) {
    TTemperatureFile* f = init.VoTemperature.get();
    if (!f) return 0.0;
    if (!f->Allocated() || i < 0 || j < 0 || k < 0 || i >= f->iek || j >= f->jek || k >= f->kk) {
      Fail(420, "Index out of range");
      return f->Tmin;
    }
    return f->Temperature3D(i, j, k);
  });
}

SM_API int32_t SM_CALL SmGetTemperatures(int32_t* iek, int32_t* jek, int32_t* kk, void** Field) {
  return ModelExport(
      1, "Class VoTemperature not Init",
      [&](TInitData& init) {
        if (!iek || !jek || !kk || !Field) {
          NullPointer("SmGetTemperatures");
          return;
        }
        TTemperatureFile* f = init.VoTemperature.get();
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
  if (LogMessages() && CurrentInitData())
    LogInterfaceEvent(KindMessage, 100, "Get 2D Temperature field of cross section thickness");
  return Cut(jek, kk, F, true, "SmGetTemp_CH", &TTemperatureFile::Temperature_CH, true);
}

SM_API int32_t SM_CALL SmGetDimension(SmDimensionRecord* d) {
  return ModelExport(1, "Class VoSlab onot Init", [&](TInitData& init) {
    if (!d) {
      NullPointer("SmGetDimension");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 364, "Get dimension");
    TSlab* s = init.VoSlab.get();
    if (!s) {
      Fail(1, "Class VoSlab onot Init");
      return;
    }
    d->nw = s->nw;
    d->nh = s->nh;
    d->nz = s->nz;
    d->Unused = 0;
    d->dw = s->dw;
    d->dh = s->dh;
    d->dz = s->dz;
    d->Width = s->Width;
    d->Height = s->Height;
    d->Length = s->Length;
  });
}

SM_API int32_t SM_CALL SmGetSegmentTemperatures(double* v) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetSegmentTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 363, "Get segment temperature");
    const TTemperatureFile& f = Need(init.VoTemperature);
    v[0] = f.MetallurgicalLengthCenter;
    v[1] = f.LiquidPoolLengthCenter;
    v[2] = f.MetallurgicalLengthMax;
    v[3] = f.LiquidPoolLengthMax;
    for (size_t i = 0; i < 20; ++i) {
      v[5 + i] = f.SegmentSurfaceTemperature_SR[i];
      v[25 + i] = f.SegmentShell_SR[i];
      v[45 + i] = f.SegmentSurfaceTemperature_LR[i];
      v[65 + i] = f.SegmentShell_LR[i];
      v[85 + i] = f.SegmentSurfaceTemperature_Side[i];
      v[105 + i] = f.SegmentShell_Side[i];
    }
  });
}

SM_API int32_t SM_CALL SmGetCoolingTemperatures(double* v) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetCoolingTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 362, "Get cooling temperature");
    const TTemperatureFile& f = Need(init.VoTemperature);
    for (size_t i = 0; i < 20; ++i) {
      v[i] = f.CoolingSurfaceTemperature_SR[i];
      v[20 + i] = f.CoolingShell_SR[i];
      v[40 + i] = f.CoolingSurfaceTemperature_LR[i];
      v[60 + i] = f.CoolingShell_LR[i];
      v[80 + i] = f.CoolingSurfaceTemperature_Side[i];
      v[100 + i] = f.CoolingShell_Side[i];
    }
  });
}

SM_API int32_t SM_CALL SmGetPyrometerTemperatures(double* v) {
  return ModelExport(203, "Exception pyrometer temperature", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetPyrometerTemperatures");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 361, "Get pyrometer temperature");
    const TTemperatureFile& f = Need(init.VoTemperature);
    const int n = std::min(Need(init.VoCaster).NumberPyrometers(), MaxPyrometers);
    for (int ix = 0; ix < n; ++ix) {
      v[ix] = f.GetMeasurePyrometerTemperature(ix);
      v[5 + ix] = f.GetCalculatePyrometerTemperature(ix);
      v[10 + ix] = f.GetErrorPyrometerTemperature(ix);
    }
  });
}

SM_API int32_t SM_CALL SmGetZdimensionDSMdata(double* v) {
  return ModelExport(204, "Exception of VAD data", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetZdimensionDSMdata");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 360, "Get VAD data");
    const TTemperatureFile& f = Need(init.VoTemperature);
    const double level = Need(init.VoMould).GetLevel();
    const double dz = Need(init.VoSlab).dz;
    for (size_t i = 0; i < 20; ++i) {
      v[i] = level + f.Hranice[i] * dz;
      v[20 + i] = level + f.HraniceC_SR[i].Node * dz;
      v[40 + i] = level + f.HraniceC_LR[i].Node * dz;
      v[60 + i] = level + f.HraniceC_Side[i].Node * dz;
    }
    for (int i = 0; i < 5; ++i) v[80 + i] = Need(init.VoCaster).GetPozitionPyrometers(i);
  });
}

SM_API int32_t SM_CALL SmGetCoolingLoopInfo(int32_t Loop, double* v) {
  return ModelExport(208, "Exception CoolingLoopDSMinfo", [&](TInitData& init) {
    if (LogMessages()) LogInterfaceEvent(KindMessage, 359, Format("Get information of cooling zone %d", {Loop}));
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    const int loops = std::min(sc.NCircle(), MaxCoolingZones);
    if (Loop < 0 || Loop >= loops) {
      SetResult(205);
      return;
    }
    if (!v) {
      NullPointer("SmGetCoolingLoopInfo");
      return;
    }
    const TTemperatureFile& f = Need(init.VoTemperature);
    const TCoolingZone& z = *sc.GetZone(Loop);
    const auto L = static_cast<size_t>(Loop);
    const double values[22] = {f.TemperatureFall[L],
                               f.TemperatureGrad[L],
                               f.TemperatureProfile[L],
                               f.HeatLost[L],
                               z.GetFlow(),
                               z.FlowPerNozzle1,
                               z.FlowPerNozzle2,
                               0,
                               0,
                               0,
                               z.GetPressureWater(),
                               z.Coef_PF_Exper,
                               z.Coef_PF,
                               z.Coef_PF_Zone,
                               z.ErrorPressure,
                               z.PressurePerCharakteristic,
                               z.pressurePerDemand,
                               z.SetPointFlow,
                               z.SetPointFlowDSM,
                               z.Flowperkg,
                               z.SetPointFlowperkg,
                               z.SetPointFlowDSMperkg};
    for (int i = 0; i < 22; ++i) v[i] = values[i];
  });
}

SM_API int32_t SM_CALL SmGetTheoreticallyPressure(double* v) {
  return ModelExport(209, "Exception Theoretically Pressure", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetTheoreticallyPressure");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 365, "Get Theoretically Pressure");
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    const int loops = std::min(sc.NCircle(), MaxCoolingZones);
    for (int i = 0; i < loops; ++i) v[i] = sc.GetZone(i)->PressurePerCharakteristic;
  });
}

SM_API int32_t SM_CALL SmGetNozzleCheckResult(int32_t* v) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!v) {
      NullPointer("SmGetNozzleCheckResult");
      return;
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 358, "Get nozzle check");
    for (int i = 0; i < 20; ++i) v[i] = 0;
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    const int loops = std::min(sc.NCircle(), MaxCoolingZones);
    int sum = 0;
    for (int i = 0; i < loops; ++i) {
      v[i] = sc.GetZone(i)->ErrorStatus;
      sum += v[i];
    }
    v[19] = sc.ErrorStatus;
    const int total = sum + sc.ErrorStatus;
    if (total > 0) {
      SetResult(total);
      LogInterfaceEvent(KindError, 79, Format("Error of secondary cooling %d", {total}));
    }
  });
}

SM_API int32_t SM_CALL SmGetNozzleCheckResultOne(int32_t Loop) {
  return ModelExport(
      2, "Global data not initialization",
      [&](TInitData& init) {
        TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
        const int loops = std::min(sc.NCircle(), MaxCoolingZones);
        if (Loop >= 0 && Loop < loops) {
          SetResult(sc.GetZone(Loop)->ErrorStatus);
        } else if (Loop == 19) {
          // Slot 19 of the full check holds the overall status; a caster with
          // fewer than 20 loops answers it here too.
          SetResult(sc.ErrorStatus);
        } else {
          // An invalid loop number is a fault of the caller: say so.
          Fail(82, Format("Error of number loop %dth loop", {Loop}));
        }
      },
      false);
}

SM_API double SM_CALL SmMetalurgicalLength(void) {
  return ModelValue(0.0, [](TInitData& init) { return init.VoTemperature ? init.VoTemperature->MetallurgicalLengthMax : 0.0; });
}
SM_API double SM_CALL SmLiquidLength(void) {
  return ModelValue(0.0, [](TInitData& init) { return init.VoTemperature ? init.VoTemperature->LiquidPoolLengthMax : 0.0; });
}
SM_API double SM_CALL SmTemperatureUnBendig(void) {
  return ModelValue(0.0, [](TInitData& init) { return init.VoTemperature ? init.VoTemperature->SurfaceTemperatureUnBending : 0.0; });
}
SM_API double SM_CALL SmTemperatureEnd(void) {
  return ModelValue(0.0, [](TInitData& init) { return init.VoTemperature ? init.VoTemperature->SurfaceTemperatureEndCage : 0.0; });
}

}  // extern "C"
