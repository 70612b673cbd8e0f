/*
 * Implements one secondary-cooling loop and the lookups it needs: the loop's extent on each face
 * from the temperature field, the calculation thread's progress, and ring indexing of along-strand
 * histories. A measurement comes in as SetFlow then SetPressureWater; once InitValue has set
 * InitYes and the pressure range, SetPressureWater also calls PrepocetNaTrysku. PrepocetNaTrysku
 * derives per-nozzle values, grades them against the nozzle law p = k·Q² and advances the
 * three-sample buffers behind the change rates. The three recommendation methods (curve
 * interpolation, fitted quadratic, dynamic rule) each pass their result through Clamp into
 * ChK_Min_O .. ChK_Max_O.
 */
#include "equipment/UoCoolingZone.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/UoLog.h"
#include "core/UoTypes.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoPolyFit.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"

namespace sm {

namespace {

// Gives the hook only when the std::function actually holds a callable, so callers can test one
// pointer and fall back to the actual values.
const TChannelHistory* HistoryOf(TInitData* owner) {
  if (owner == nullptr || owner->VoSecondaryCooling.get() == nullptr) return nullptr;
  const TChannelHistory& h = owner->VoSecondaryCooling->ChannelHistory;
  return h ? &h : nullptr;
}

// Keeps a huge quotient such as a tiny dz from overflowing int: the int64 result is pinned to
// INT_MIN .. INT_MAX.
int TruncToIntClamped(double x) {
  const int64_t v = TruncToInt(x);
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

void LoopSlices(const TLoopPlacement& placement, double level, double dz, int& first, int& last) {
  first = 0;
  last = 0;
  // Written as !(dz > 0) so that a NaN dz also leaves 0 and 0.
  if (!(dz > 0)) return;
  // Each face with nozzles overwrites the previous result, so the last one in this order wins.
  // Example: COZmin 2000, level 500, dz 100 gives first = 15.
  for (const TSideType side : {TSideType::Side, TSideType::LargeR, TSideType::SmallR}) {
    const auto s = static_cast<size_t>(side);
    if (placement.NuTrysek[s] > 0) {
      first = TruncToIntClamped((placement.COZmin[s] - level) / dz);
      last = TruncToIntClamped((placement.COZmax[s] - level) / dz);
    }
  }
}

bool LoopPlacement(TInitData* owner, int zone, TLoopPlacement& out) {
  const TTemperatureFile* field = owner ? owner->VoTemperature.get() : nullptr;
  // zone is 0-based and must index the field's NTable per-loop arrays.
  if (field == nullptr || zone < 0 || zone >= TTemperatureFile::NTable) return false;
  const auto z = static_cast<size_t>(zone);
  constexpr auto sr = static_cast<size_t>(TSideType::SmallR);
  constexpr auto lr = static_cast<size_t>(TSideType::LargeR);
  constexpr auto side = static_cast<size_t>(TSideType::Side);
  out.COZmin[sr] = field->COZmin_SR[z];
  out.COZmax[sr] = field->COZmax_SR[z];
  out.NuTrysek[sr] = field->NuTrysek_SR[z];
  out.COZmin[lr] = field->COZmin_LR[z];
  out.COZmax[lr] = field->COZmax_LR[z];
  out.NuTrysek[lr] = field->NuTrysek_LR[z];
  out.COZmin[side] = field->COZmin_SIDE[z];
  out.COZmax[side] = field->COZmax_SIDE[z];
  out.NuTrysek[side] = field->NuTrysek_SIDE[z];
  return true;
}

bool StrandProgress(TInitData* owner, TStrandProgress& out) {
  const TKontiModel* thread = owner ? owner->VKontiModel : nullptr;
  if (thread == nullptr) return false;
  // Each field gets its own atomic load, one after another.
  out.CastLengthIC = thread->CastLengthIC.load();
  out.DBYes = thread->DBYes.load();
  out.TailYes = thread->TailYes.load();
  out.DBLength = thread->DBLength.load();
  out.TailLength = thread->TailLength.load();
  return true;
}

// C++ % keeps the sign of the dividend, so a negative remainder is shifted up. Example: index -3,
// length 10 gives -3, then 7.
int RingIndex(int index, int length) {
  if (length <= 0) return 0;
  const int r = index % length;
  return r < 0 ? r + length : r;
}

TCoolingZone::TCoolingZone(TInitData* owner) : TPersistent(owner, 0) {}

void TCoolingZone::SetFlow(double x) {
  // Cleared here only, so any later status set by SetPressureWater for the same measurement
  // survives.
  ErrorStatus = 0;
  FFlow = x;
  if (x < 0) {
    // A negative flow is stored as 0 and the warning reports that 0.
    FFlow = 0;
    LogModelEvent(KindWarning, 68,
                  Format("Water flow in the cooling loop %d is less than the minimum : %10.3f", {IDClass, FFlow}));
    ErrorStatus = 1;
  }
  // MinFlow and MaxFlow are only trusted after InitValue has run.
  if (InitYes) {
    if (FFlow < MinFlow) {
      LogModelEvent(KindWarning, 68,
                    Format("Water flow in the cooling loop %d is less than the minimum : %10.3f", {IDClass, FFlow}));
      ErrorStatus = 1;
    }
    if (FFlow > MaxFlow) {
      LogModelEvent(KindWarning, 69,
                    Format("Water flow in the cooling loop %d is great than the maximum : %10.3f", {IDClass, FFlow}));
      ErrorStatus = 2;
    }
  }
}

void TCoolingZone::SetPressureWater(double x) {
  FPressureWater = x;
  if (x < 0) {
    FPressureWater = 0;
    LogModelEvent(KindWarning, 71,
                  Format("Water pressure in the cooling loop %d is less than the minimum : %10.3f",
                         {IDClass, FPressureWater}));
    ErrorStatus = 3;
  }
  // Before InitValue the pressure is stored and the sign checked, but no limits are judged and no
  // per-nozzle values are recalculated.
  if (!InitYes) return;
  if (FPressureWater < MinPressure) {
    LogModelEvent(KindWarning, 71,
                  Format("Water pressure in the cooling loop %d is less than the minimum : %10.3f",
                         {IDClass, FPressureWater}));
    ErrorStatus = 3;
  }
  if (FPressureWater > MaxPressure) {
    LogModelEvent(KindWarning, 72,
                  Format("Water pressure in the cooling loop %d is great than the maximum : %10.3f",
                         {IDClass, FPressureWater}));
    ErrorStatus = 4;
  }
  // A flow up to 0.5 counts as no flow. These checks come last, so 11 or 12 replaces any limit
  // status set above.
  if (FFlow <= 0.5 && FPressureWater > 0) {
    LogModelEvent(KindWarning, 77, "Water flow is zero");
    ErrorStatus = 11;
  }
  if (FFlow > 0.5 && FPressureWater <= 0) {
    LogModelEvent(KindWarning, 78, "Water pressure of water is zero");
    ErrorStatus = 12;
  }
  PrepocetNaTrysku();
}

namespace {

// The nozzle type `typeNozzle` (1-based) of the owner's nozzle list.
const TNozzle* NozzleType(TInitData* owner, int typeNozzle) {
  if (owner == nullptr || owner->VoNozzles.get() == nullptr) return nullptr;
  return owner->VoNozzles->GetNozzle(typeNozzle - 1);
}

}  // namespace

void TCoolingZone::InitValue() {
  if (InitYes) return;
  if (LogLevel() > 0) LogModelEvent(KindMessage, 366, Format("Init value of %d ", {IDzone}));
  // The second nozzle type counts only when the loop has two types. Example: 4 + 6 = 10 against
  // NumberNozzles 8 logs E75 and sets 10.
  int total = NuTypeNozzle1;
  if (NumberTypeNozzle == 2) total += NuTypeNozzle2;
  if (total != NumberNozzles) {
    LogModelEvent(KindError, 75, Format("Error nozzle configuration %d - %d", {total, NumberNozzles}));
    NumberNozzles = total;
  }
  // Starts at 10000 and 0 so that the first characteristic point replaces both bounds.
  MinPressure = 10000;
  MaxPressure = 0;
  if (const TNozzle* nozzle = NozzleType(Owner, TypeNozzle1)) {
    for (int i = 0; i < nozzle->LenChar; ++i) {
      const double p = nozzle->GetPressure(i);
      MinPressure = std::min(MinPressure, p);
      MaxPressure = std::max(MaxPressure, p);
    }
  } else {
    LogModelEvent(KindError, 414, "Exception of init value for one nozzle ");
  }
  // Set even when the nozzle type is missing, so the init never repeats.
  InitYes = true;
}

void TCoolingZone::PrepocetNaTrysku() {
  PressurePerNozzle = FPressureWater > 0 ? FPressureWater : 0;
  // Without a nozzle count, the whole loop flow is taken as the flow of one nozzle.
  FlowPerNozzle1 = NumberNozzles > 0 ? FFlow / NumberNozzles : FFlow;

  if (const TNozzle* nozzle = NozzleType(Owner, TypeNozzle1)) {
    // Pressure law of one nozzle: p = k * Q^2.
    const double k = nozzle->GetKoef_PF(0);
    PressurePerCharakteristic1 = k * FlowPerNozzle1 * FlowPerNozzle1;
    Coef_PF = k;
    FlowPerCharakteristic1 = k > 0 ? std::sqrt(PressurePerNozzle / k) : 0;

    // Later, wider bands override earlier ones. Example: k 0.5 and 20 l/min per nozzle give an
    // expected 200; 215 sets 5, and 225 sets 5 then 7.
    const double expected = PressurePerCharakteristic1;
    const double t5 = 0.05 * expected;
    const double t10 = 0.10 * expected;
    if (PressurePerNozzle > expected + t5) ErrorStatus = 5;
    if (PressurePerNozzle < expected - t5) ErrorStatus = 6;
    if (PressurePerNozzle > expected + t10) ErrorStatus = 7;
    if (PressurePerNozzle < expected - t10) ErrorStatus = 8;

    Coef_PF_Exper = FlowPerNozzle1 > 0 ? PressurePerNozzle / (FlowPerNozzle1 * FlowPerNozzle1) : 0;
    // The band around Coef_PF_Zone is 10 % of the nozzle's k, not of Coef_PF_Zone.
    const double tk = 0.10 * k;
    if (Coef_PF_Exper > Coef_PF_Zone + tk) ErrorStatus = 9;
    if (Coef_PF_Exper < Coef_PF_Zone - tk) ErrorStatus = 10;
  } else {
    LogModelEvent(KindError, 416, "Exception of secondary cooling pressure one nozzle ");
  }

  // The histories advance on every recalculation: the current sample is the
  // newest, so the change rates compare it with the two before.
  BufferFlow[2] = FFlow;
  BufferPressure[2] = FPressureWater;
  // Example: pressures 100, 100, 200 (oldest first) give (600 - 400 + 100) / 4 = 75, which is
  // above 50 and logs E93.
  DerivateFlow = (3 * BufferFlow[2] - 4 * BufferFlow[1] + BufferFlow[0]) / 4;
  DerivatePressure = (3 * BufferPressure[2] - 4 * BufferPressure[1] + BufferPressure[0]) / 4;
  // The buffers shift only after the rates are computed, so the next call sees this sample as the
  // newest previous one.
  BufferFlow[0] = BufferFlow[1];
  BufferFlow[1] = BufferFlow[2];
  BufferPressure[0] = BufferPressure[1];
  BufferPressure[1] = BufferPressure[2];
  if (DerivatePressure > 50) {
    LogModelEvent(KindError, 93, "Rapid increase in pressure");
    ErrorStatus = 13;
  } else if (DerivatePressure < -50) {
    LogModelEvent(KindError, 94, "Rapid decrease in pressure");
    ErrorStatus = 13;
  }

  PressurePerCharakteristic = PressurePerCharakteristic1;
  Library().LastResult = ErrorStatus;
}

double TCoolingZone::Clamp(double value) const {
  // The minimum is applied first, so with ChK_Min_O above ChK_Max_O the result is ChK_Max_O.
  if (value < ChK_Min_O) value = ChK_Min_O;
  if (value > ChK_Max_O) value = ChK_Max_O;
  return value;
}

double TCoolingZone::SetFlowDleKrivky(double iRychlost) {
  const double v = iRychlost;
  // A speed above every used point keeps the current measured flow.
  double result = FFlow;
  auto interpolate = [&](size_t k) {
    return ChC_Flow[k - 1] + (v - ChC_V[k - 1]) * (ChC_Flow[k] - ChC_Flow[k - 1]) / (ChC_V[k] - ChC_V[k - 1]);
  };
  // Points 1..6 are used only when point 0 is set, and points 7..10 only when point 7 is set.
  // Example: (0.8, 100) and (1.2, 140) at v 1.0 give 100 + 0.2·40/0.4 = 120.
  if (ChC_V[0] > 0) {
    if (v <= ChC_V[0]) result = ChC_Flow[0];
    for (size_t k = 1; k <= 6; ++k)
      if (ChC_V[k] > 0 && ChC_V[k - 1] < v && v <= ChC_V[k]) result = interpolate(k);
  }
  if (ChC_V[7] > 0) {
    for (size_t k = 7; k <= 10; ++k)
      if (ChC_V[k] > 0 && ChC_V[k - 1] < v && v <= ChC_V[k]) result = interpolate(k);
  }
  return Clamp(result);
}

bool TCoolingZone::FitCurve(double shift, double& c0, double& c1, double& c2) const {
  std::array<double, CurvePoints> x{}, y{}, w{};
  std::array<double, PolyFitMaxDegree + 1> coef{};
  int n = 0;
  // Points with speed <= 0 keep weight 0 and are not counted in n.
  for (size_t i = 0; i < CurvePoints; ++i) {
    if (ChC_V[i] > 0) {
      x[i] = ChC_V[i];
      y[i] = ChC_Flow[i] - shift;
      w[i] = 1;
      ++n;
    }
  }
  int degree = 0;
  double variance = 0, stdDev = 0;
  try {
    OrthoPolyFit(x, y, w, 2, n, degree, variance, stdDev, coef);
  } catch (const CoolingMathError&) {
    LogModelEvent(KindError, 429, "Error calculation of A B C  Ortogonal polynom");
    c0 = c1 = c2 = 0;
    return false;
  }
  c0 = coef[0];
  c1 = coef[1];
  c2 = coef[2];
  return true;
}

// The result is ignored; after a failed fit the coefficients are 0.
void TCoolingZone::SetPolynomOriginal() { FitCurve(0, Aorig, Borig, Corig); }

double TCoolingZone::SetFlowDleABCorig(double iRychlost) {
  // The fit runs only while the coefficients are exactly 1, 0, 0.
  if (Aorig == 1 && Borig == 0 && Corig == 0) SetPolynomOriginal();
  const double v = iRychlost;
  return Clamp(Aorig + Borig * v + Corig * v * v);
}

void TCoolingZone::SetDSMBasic() {
  // All weights zero cannot be normalised; they then stay as they are.
  const double s = Weight1 + Weight2 + Weight3;
  if (s != 0 && std::isfinite(s)) {
    Weight1 /= s;
    Weight2 /= s;
    Weight3 /= s;
  }
  // Example: first flow 100 and weights 0.6, 0.1, 0.3 give D 10 and E 30, and the curve is fitted
  // on flows lowered by 40.
  D = ChC_Flow[0] * Weight2;
  E = ChC_Flow[0] * Weight3;
  FitCurve(D + E, A, B, C);

  // Left at 0 when the placement is missing, so SetFlowDleDSM skips averaging because iz1 < iz2
  // fails.
  iz1 = 0;
  iz2 = 0;
  TLoopPlacement placement;
  // IDClass is the 1-based loop number, while LoopPlacement takes the 0-based one.
  if (!LoopPlacement(Owner, IDClass - 1, placement)) return;
  if (Owner->VoHeat.get() == nullptr || Owner->VoSlab.get() == nullptr) return;
  LoopSlices(placement, Owner->VoHeat->Level, Owner->VoSlab->dz, iz1, iz2);
}

double TCoolingZone::SetFlowDleDSM(double iRychlost, double iTsuper, double iTcompute) {
  // A, B, C start at 1, 0, 0, so the first call prepares the rule.
  if (A == 1 && B == 0 && C == 0) SetDSMBasic();
  vcast = iRychlost;
  Tsuper = iTsuper;
  TCompute = iTcompute;

  // Averages over the material inside the loop; without a positive history
  // value (no calculation running yet) the actual value stands for it.
  vcastavg = vcast;
  Tsuperavg = Tsuper;
  if (iz1 < iz2) {
    const TChannelHistory* history = HistoryOf(Owner);
    TStrandProgress progress;
    const int ring = Owner && Owner->VoSlab.get() ? Owner->VoSlab->nz - 1 : 0;
    if (history != nullptr && ring > 0 && StrandProgress(Owner, progress)) {
      double sumV = 0, sumT = 0;
      int countV = 0, countT = 0;
      // Capped at the ring length, so no ring slot is read twice.
      const int64_t steps = std::min<int64_t>(static_cast<int64_t>(iz2) - iz1, ring);
      for (int64_t s = 0; s < steps; ++s) {
        // Walks back from the current cast slice, offset by the loop's first slice. The % keeps
        // the value within int range before RingIndex folds any negative.
        const int64_t position = progress.CastLengthIC - static_cast<int64_t>(iz1) - s;
        const int index = RingIndex(static_cast<int>(position % ring), ring);
        double value = 0;
        // Values <= 0 are slots not yet written and take no part in the average.
        if ((*history)(Owner, ChannelSpeed, index, value) && value > 0) {
          sumV += value;
          ++countV;
        }
        if ((*history)(Owner, ChannelTsuper, index, value) && value > 0) {
          sumT += value;
          ++countT;
        }
      }
      if (countV > 0) vcastavg = sumV / countV;
      if (countT > 0) Tsuperavg = sumT / countT;
    }
  }

  // Example: Beta 0.5, vcast 1.0 and average 1.2 give 1.1.
  vcasteff = (1 - Beta) * vcast + Beta * vcastavg;
  Tsupereff = (1 - delta) * Tsuper + delta * Tsuperavg;
  // Stored only; the flow uses TCompute directly.
  Terror = TCompute - Ttarget;
  const double span = Ttarget - Twater;
  if (span == 0) throw CoolingMathError("division by zero");
  // The temperature part's ratio is 1 when TCompute reaches Ttarget. Example: Twater 20, Ttarget
  // 1000, TCompute 1000 leave E·Eorig unchanged.
  const double flow = A + B * vcasteff + C * vcasteff * vcasteff + (Tsupereff - Tdefault) * Dorig + D +
                      E * Eorig * (TCompute - Twater) / span;
  // Catches NaN or infinity, for example from non-finite inputs or coefficients.
  if (!std::isfinite(flow)) throw CoolingMathError("invalid floating point operation");
  return Clamp(flow);
}

double TCoolingZone::GetChC_V(int i) const { return i >= 0 && i < CurvePoints ? ChC_V[static_cast<size_t>(i)] : 0; }
void TCoolingZone::SetChC_V(int i, double v) {
  if (i >= 0 && i < CurvePoints) ChC_V[static_cast<size_t>(i)] = v;
}
double TCoolingZone::GetChC_Flow(int i) const {
  return i >= 0 && i < CurvePoints ? ChC_Flow[static_cast<size_t>(i)] : 0;
}
void TCoolingZone::SetChC_Flow(int i, double v) {
  if (i >= 0 && i < CurvePoints) ChC_Flow[static_cast<size_t>(i)] = v;
}
double TCoolingZone::GetChC_AirP(int i) const {
  return i >= 0 && i < CurvePoints ? ChC_AirP[static_cast<size_t>(i)] : 0;
}
void TCoolingZone::SetChC_AirP(int i, double v) {
  if (i >= 0 && i < CurvePoints) ChC_AirP[static_cast<size_t>(i)] = v;
}

}  // namespace sm
