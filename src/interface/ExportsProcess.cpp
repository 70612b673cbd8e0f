// Process-data exports: the host feeds the actual casting data cyclically.
// Values are range-checked where the model defines a default; values the
// model cannot work with at all (not finite, absurd magnitudes) are refused
// with a code and a log line and the last good value stays.
//
// They hold the model mutex only for their own short work (a pass holds it
// only to copy in and to publish) and leave the description generation as it
// is. The next auxiliary pass copies what they wrote into its private model
// (solver/ModelCopy.cpp): the heat, the secondary cooling, the rollers and
// the field's host values whole, the mould by the fields these setters write
// (CopyMouldProcess there; a new mould value written here is added to it).
#include <string>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "boundary/UoPowder.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "platform/DelphiFormat.h"

using namespace sm;

namespace {

// Codes of the refusals of values the model cannot use.
constexpr int kBadSpeed = 116;
// Used for every value outside the bounds the model can compute with, both through StoreChecked
// and by the setters that check directly.
constexpr int kBadValue = 117;

// Stores v into target when it is finite and within [lo, hi]; otherwise logs
// the refusal and keeps the last value.
void StoreChecked(double& target, double v, double lo, double hi, const char* what) {
  // Nothing is written on a refusal, so target keeps the value of the last accepted call, and the
  // rejected value appears in the message.
  if (Plausible(v, lo, hi)) {
    target = v;
    return;
  }
  Fail(kBadValue, std::string("Value out of range, last value kept: ") + what + " " + FloatToStr(v));
}

}  // namespace

extern "C" {

// Each value is checked by itself, so one refused value does not keep the others from being
// stored.
SM_API int32_t SM_CALL SmSLadleTundish(double LadleStopper, double TundishStopper, double NetWeightSteelLadle,
                                       double NetWeightSteelTundish, double LadleTemperature) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    THeat& heat = Need(init.VoHeat);
    StoreChecked(heat.LadleStopper, LadleStopper, -1e6, 1e6, "ladle stopper");
    StoreChecked(heat.TundishStopper, TundishStopper, -1e6, 1e6, "tundish stopper");
    StoreChecked(heat.NetWeightSteelLadle, NetWeightSteelLadle, -1e9, 1e9, "ladle weight");
    StoreChecked(heat.NetWeightSteelTundish, NetWeightSteelTundish, -1e9, 1e9, "tundish weight");
    StoreChecked(heat.LadleTemperature, LadleTemperature, -1e4, 1e4, "ladle temperature");
    if (LogMessages()) LogInterfaceEvent(KindMessage, 54, "Set ladle and tundish parameters");
  });
}

SM_API int32_t SM_CALL SmSTechnology(double CastTemperature, double CastingSpeed, double Level, int32_t OperationMode,
                                     int32_t CastingMode) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    // Counted before any check, so calls whose values are refused are counted too.
    Library().TechnologyCallCount += 1;
    THeat& heat = Need(init.VoHeat);
    // The modes are stored as passed, without any range check.
    heat.OperationMode = OperationMode;
    heat.CastingMode = CastingMode;
    if (LogMessages())
      LogInterfaceEvent(KindMessage, 55, "Set technology parameters (SmSTechnology) " + std::to_string(OperationMode));
    // Accepted from 1200 up to 200 above the model's top temperature (for example up to 1750 when
    // Tmaximal is 1550); anything else, NaN included, is replaced by 1560 instead of keeping the
    // last value.
    if (CastTemperature >= 1200 && CastTemperature <= init.Tmaximal + 200) {
      heat.TCast = CastTemperature;
    } else {
      heat.TCast = 1560;
      FailFirst(100, "Cast temperature is low");
    }
    // The model runs stably from standstill up to 10 m/min; anything else is
    // a fault of the caller.
    if (Plausible(CastingSpeed, 0, 10)) {
      // Unlike the cast temperature and the level, a refused speed leaves the last accepted speed
      // in place.
      heat.CastSpeed = CastingSpeed;
    } else {
      FailFirst(kBadSpeed, "Casting speed out of range, last value kept " + FloatToStr(CastingSpeed));
    }
    // NaN fails both comparisons and takes the default of 100, as do 0 and 700 themselves.
    if (Level > 0 && Level < 700) {
      heat.Level = Level;
    } else {
      heat.Level = 100;
      FailFirst(101, "Level of steel on mould over range");
    }
  });
}

SM_API int32_t SM_CALL SmSMold(SmMoldBlock b) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    TMould& m = Need(init.VoMould);
    // Logs the width before it is checked, so a refused width also shows here.
    if (LogMessages()) LogInterfaceEvent(KindMessage, 56, "Set mould parameters/Actual width " + FloatToStr(b.ActualWidth));
    // A non-positive or non-finite frequency does not keep the last value: it resets to 57 on
    // every such call.
    if (b.Frequency > 0 && std::isfinite(b.Frequency)) {
      m.Frequency = b.Frequency;
    } else {
      m.Frequency = 57;
      Fail(107, "Frequency of mould is low default value 57 Hz");
    }
    if (b.Amplitude > 0 && std::isfinite(b.Amplitude)) {
      m.Amplitude = b.Amplitude;
    } else {
      m.Amplitude = 10;
      Fail(108, "Amplitude of mould is low default value 10 mm");
    }
    StoreChecked(m.NegativeStrip, b.NegativeStrip, -1e6, 1e6, "negative strip");
    // The range is open at 100 and closed at 250, so 100 falls back to 203 while 250 is kept.
    if (b.Thickness > 100 && b.Thickness <= 250) {
      m.Thickness = b.Thickness;
    } else {
      m.Thickness = 203;
      Fail(109, "Thickness of Mold is over range, default value 203 mm");
    }
    // The same rule as the thickness: 100 is refused and 1880 is kept; a refusal sets 1530.
    if (b.ActualWidth > 100 && b.ActualWidth <= 1880) {
      m.ActualWidth = b.ActualWidth;
    } else {
      m.ActualWidth = 1530;
      Fail(110, "Actual width of Mold is over range, default value 1530 mm");
    }
    // Stored as passed, without any range check.
    m.WidthChangeMode = b.WidthChangeMode;
    StoreChecked(m.OldWidth, b.OldWidth, -1e5, 1e5, "old width");
    StoreChecked(m.NewWidth, b.NewWidth, -1e5, 1e5, "new width");
  });
}

SM_API int32_t SM_CALL SmSMoldCooling(SmMoldCoolingBlock b) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    TMould& m = Need(init.VoMould);
    if (LogMessages()) LogInterfaceEvent(KindMessage, 57, "Set mould cooling (SmSMoldCooling)");
    // Holds the code of the last failed check in the order below; for example, a bad inlet
    // temperature and a bad left flow leave 113.
    int code = 0;
    double tin = b.TwInput;
    // The negated test also catches NaN; a finite value outside (0, 100) is still used, and only a
    // non-finite one is replaced by the previous inlet temperature.
    if (!(tin > 0 && tin < 100)) {
      LogInterfaceEvent(KindError, 102, "Temperature of input water is over range");
      code = 102;
      // The value is used as passed unless the model cannot compute with it.
      if (!std::isfinite(tin)) tin = m.TwInput;
    }
    m.TwInput = tin;
    // All four faces take the single inlet temperature, which the outlet temperatures below build
    // on.
    m.TwInputSR = m.TwInputLR = m.TwInputLEFT = m.TwInputRIGHT = tin;
    StoreChecked(m.PressureWaterInput, b.PressureWaterInput, -1e4, 1e4, "mould water pressure");

    struct Rise {
      double v;
      double* out;
      int code;
      const char* text;
    } rises[] = {
        {b.DeltaTSR, &m.TwOutputSR, 103, "Delta temperature of mold small radius is over range"},
        {b.DeltaTLR, &m.TwOutputLR, 104, "Delta temperature of mold large radius is over range"},
        {b.DeltaTLeft, &m.TwOutputLEFT, 105, "Delta temperature of mold Left Side is over range"},
        {b.DeltaTRight, &m.TwOutputRIGHT, 106, "Delta temperature of mold Right Side is over range"},
    };
    // Each outlet temperature is the inlet plus the rise, and a rise outside (0, 20) becomes 4;
    // with an inlet of 30 and a rise of 25, the outlet is 34.
    for (const auto& r : rises) {
      double dt = r.v;
      if (!(dt > 0 && dt < 20)) {
        dt = 4;
        LogInterfaceEvent(KindError, r.code, r.text);
        code = r.code;
      }
      *r.out = tin + dt;
    }
    struct Flow {
      double v;
      double* out;
      double def;
      int code;
      const char* text;
    } flows[] = {
        {b.FlowSR, &m.FlowSR, 2500, 111, "Water flow of Plate Small radius is low"},
        {b.FlowLR, &m.FlowLR, 2500, 112, "Water flow of Plate Large radius is low"},
        {b.FlowLeft, &m.FlowLEFT, 500, 113, "Water flow of Left Side radius is low"},
        {b.FlowRight, &m.FlowRIGHT, 500, 114, "Water flow of Plate Right Side is low"},
    };
    for (const auto& f : flows) {
      // A flow that is not positive, is not finite or is 1e6 and above takes its face default:
      // 2500 for SR and LR, 500 for Left and Right.
      if (f.v > 0 && std::isfinite(f.v) && f.v < 1e6) {
        *f.out = f.v;
      } else {
        *f.out = f.def;
        LogInterfaceEvent(KindError, f.code, f.text);
        code = f.code;
      }
    }
    // Each failure was already logged where it occurred, so only the code is set here, and only
    // when a check failed.
    if (code) SetResult(code);
  });
}

SM_API int32_t SM_CALL SmSSecondaryCooling(SmSecondaryCoolingBlock b) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    // Counted before any check, like TechnologyCallCount.
    Library().SecondaryCoolingCallCount += 1;
    if (LogMessages()) LogInterfaceEvent(KindMessage, 58, "Set secondary cooling (SmSSecondaryCooling)");
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    // Each of the three values reaches its setter only when plausible; a refused one leaves the
    // setter uncalled.
    if (Plausible(b.Twater, -50, 200)) sc.SetTwater(b.Twater);
    else Fail(kBadValue, "Value out of range, last value kept: cooling water temperature " + FloatToStr(b.Twater));
    if (Plausible(b.Pwater, -1e4, 1e4)) sc.Setpwater(b.Pwater);
    else Fail(kBadValue, "Value out of range, last value kept: cooling water pressure " + FloatToStr(b.Pwater));
    if (Plausible(b.FlowTotal, -1e7, 1e7)) sc.SetFlowTotal(b.FlowTotal);
    else Fail(kBadValue, "Value out of range, last value kept: total flow " + FloatToStr(b.FlowTotal));
    std::string text = "Set secondary cooling of zone ";
    // Caps the loop count at MaxCoolingZones whatever NCircle reports.
    const int loops = std::min(sc.NCircle(), MaxCoolingZones);
    for (int i = 0; i < loops; ++i) {
      // The try is per loop, so a loop that throws reports 405 and the remaining loops are still
      // set.
      try {
        TCoolingZone* z = sc.GetZone(i);
        // A loop with no zone object is skipped without a log entry.
        if (!z) continue;
        // Flow and pressure are accepted only together: if either one is refused, the loop keeps
        // both of its last values.
        if (Plausible(b.Flow[i], -1e6, 1e6) && Plausible(b.Pressure[i], -1e4, 1e4)) {
          // A loop learns its nozzles when the field is built (which then
          // checks it); before that there is nothing to check it against.
          if (z->TypeNozzle1 >= 1) z->InitValue();
          z->SetFlow(b.Flow[i]);
          z->SetPressureWater(b.Pressure[i]);
        } else {
          Fail(kBadValue, "Value out of range, last value kept: flow or pressure of loop " + std::to_string(i + 1));
        }
        // Logs the flow the zone reports after the update, which is the old flow when the values
        // were refused.
        text += std::to_string(i) + ":" + FloatToStr(z->GetFlow()) + " ";
      } catch (...) {
        Fail(405, "Exception se secondary cooling");
      }
    }
    // The per-loop text is built on every call but written only above log level 1.
    if (LogLevel() > 1) LogInterfaceEvent(KindMessage, 61, text + " l/min");
  });
}

SM_API int32_t SM_CALL SmSStrand(SmStrandBlock b) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    THeat& h = Need(init.VoHeat);
    // The four status fields are stored as passed, without any check.
    h.STROperationMode = b.STROperationMode;
    h.STRStrandCasting = b.STRStrandCasting;
    h.STRCloseWarning = b.STRCloseWarning;
    h.STRCloseStrand = b.STRCloseStrand;
    StoreChecked(h.DRVStrandLength, b.DRVStrandLength, -1e9, 1e9, "drive strand length");
    StoreChecked(h.DRVTailoutLength, b.DRVTailoutLength, -1e9, 1e9, "drive tail-out length");
    StoreChecked(h.DRVCastingSpeed, b.DRVCastingSpeed, -100, 100, "drive casting speed");
    // Each element of the 20 segments is checked on its own, so one refused force or pressure
    // leaves the other elements updated.
    for (int i = 0; i < 20; ++i) {
      StoreChecked(h.DRVDriveForce[static_cast<size_t>(i)], b.DRVDriveForce[i], -1e12, 1e12, "drive force");
      StoreChecked(h.SegmentPressure[static_cast<size_t>(i)], b.SegmentPressure[i], -1e12, 1e12, "segment pressure");
      StoreChecked(h.SegmentSoftClamped[static_cast<size_t>(i)], b.SegmentSoftClamped[i], -1e12, 1e12,
                   "segment soft clamping");
    }
    if (LogMessages()) LogInterfaceEvent(KindMessage, 60, "Set drive and pressure strand");
  });
}

SM_API int32_t SM_CALL SmSPowder(int32_t IDpowder, int32_t /*Reserved*/, double RatePowder) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    // The powder id is stored even when the rate below is refused.
    Need(init.VoMould).IDpowder = IDpowder;
    StoreChecked(Need(init.VoMould).VoPowder->RatePowder, RatePowder, -1e6, 1e6, "powder rate");
    if (LogMessages()) LogInterfaceEvent(KindMessage, 63, "Set powder type (SmSPowder)");
  });
}

SM_API int32_t SM_CALL SmSPyrometersTemperatures(const double* Temperatures) {
  return ProcessExport(211, "Exception pyrometer temperature", [&](TInitData& init) {
    // A null array is refused before anything is read or logged.
    if (!Temperatures) {
      Fail(211, "Exception pyrometer temperature");
      return;
    }
    // Logs only the first temperature of the array.
    if (LogMessages())
      LogInterfaceEvent(KindMessage, 8, "Set pyrometer temperature (SmSPyrometersTemperatures) " + FloatToStr(Temperatures[0]));
    // Reads min(NumberPyrometers, MaxPyrometers) values, so the host's array must hold at least
    // that many.
    const int n = std::min(Need(init.VoCaster).NumberPyrometers(), MaxPyrometers);
    for (int ix = 0; ix < n; ++ix) {
      // Only non-finite temperatures are refused; finite ones are passed on without a range check.
      if (std::isfinite(Temperatures[ix]))
        Need(init.VoTemperature).SetMeasurePyrometerTemperature(ix, Temperatures[ix]);
      else
        Fail(kBadValue, "Value out of range, last value kept: pyrometer " + std::to_string(ix + 1));
    }
  });
}

SM_API int32_t SM_CALL SmSRollerCooling(SmRollerCoolingBlock b) {
  return ProcessExport(410, "Exception of roller cooling", [&](TInitData& init) {
    TRollers& r = Need(init.VoRollers);
    if (LogMessages()) LogInterfaceEvent(KindMessage, 50, "Set roller cooling");
    // The water temperatures, inlet and outlet, are accepted within -50 to 500.
    StoreChecked(r.TemperatureInputWater, b.TemperatureInputWater, -50, 500, "roller water temperature");
    StoreChecked(r.PressureInputWater, b.PressureInputWater, -1e4, 1e4, "roller water pressure");
    StoreChecked(r.WaterFlowPerAllRoller, b.WaterFlowPerAllRoller, -1e7, 1e7, "roller water flow");
    std::string text = "Set roller cooling  ";
    // Covers 20 rollers with three checked values each; the log shows the flow as stored, which is
    // the last accepted flow when a value is refused.
    for (size_t i = 0; i < 20; ++i) {
      StoreChecked(r.FWaterFlow[i], b.WaterFlow[i], -1e6, 1e6, "roller flow");
      StoreChecked(r.FWaterPressure[i], b.WaterPressure[i], -1e4, 1e4, "roller pressure");
      StoreChecked(r.FTemperatureOutputWater[i], b.TemperatureOutputWater[i], -50, 500, "roller outlet temperature");
      text += std::to_string(i) + ":" + FloatToStr(r.FWaterFlow[i]) + " ";
    }
    if (LogLevel() > 1) LogInterfaceEvent(KindMessage, 62, text + " l/min");
  });
}

}  // extern "C"
