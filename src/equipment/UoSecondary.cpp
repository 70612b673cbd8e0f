/*
 * Holds the strand's cooling loops in an owned list, with FNcircle as their count, plus the
 * settings the loops share. InitLoop fills the list with defaults. SetFromXLS and SetCurveFromXLS
 * then overwrite loop data and curve points from workbook rows that match the owner's strand and
 * thickness. EvaluePocetTrysek and InitParametersLoop take nozzle counts and rule parameters from
 * the owner's nozzle layout, heat and temperature field. CalculationCooling then fills each loop's
 * set points in three stages (curve, dynamic rule, per kilogram), each logging its own error code
 * when it throws, and TakeRecommendations copies those results from one model copy to another.
 */
#include "equipment/UoSecondary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoPolyFit.h"
#include "platform/DelphiFormat.h"
#include "platform/Workbook.h"
#include "field/UoTempField.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

// General number format with up to 15 significant digits ("0.6", "1200",
// "1E-5"), point as decimal separator.
std::string GeneralFloat(double v) {
  // NaN and infinities are spelled out because to_chars would write them in lower case.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // to_chars writes exponents such as "1e-05"; the rest rewrites them in upper case without the
  // plus sign or leading zeros, so 1e-05 becomes "1E-5" and 1.5e+20 becomes "1.5E20".
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool negative = false;
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    negative = exp[0] == '-';
    exp.erase(0, 1);
  }
  // The last digit is always kept, so an exponent of "00" becomes "0", not an empty string.
  exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
  return mant + "E" + (negative ? "-" : "") + exp;
}

// Reader cells of the list sheets: an empty cell reads as 0 (or ""), text
// that does not convert throws WorkbookError.
double CellFloat(const Worksheet& ws, int col, int row) { return ws.IsEmpty(col, row) ? 0.0 : ws.AsFloat(col, row); }

// Integer cells are read as 64-bit and narrowed; a value outside int range throws WorkbookError,
// which SetFromXLS catches for the whole sheet.
int CellInt(const Worksheet& ws, int col, int row) {
  if (ws.IsEmpty(col, row)) return 0;
  const int64_t v = ws.AsInteger(col, row);
  if (v < INT32_MIN || v > INT32_MAX) throw WorkbookError("integer out of range");
  return static_cast<int>(v);
}

// One loop-sheet row, converted in full before any field of the zone is touched.
struct LoopRow {
  std::string Name;
  double Flow, PressureWater, PressureAir, Corection, Speed;
  int NumberNozzles;
  double MinFlow, MaxFlow, MinAirPressure, MaxAirPressure, Twater, Tambient;
};

// Column order of the loop sheet, matching the indices SetFromXLS reads and GetToXLS writes;
// column 4, headed WIDTH, carries the thickness that rows are filtered by.
const std::vector<std::string> LoopHeadings = {
    "ID",      "STRAND_NO",      "LOOP_NO",        "NAME",           "WIDTH",    "FLOW",
    "PRESSURE", "AIR_PRESSURE",  "CORECTION",      "CASTINGSPEED",   "NUMBER_NOZZLES",
    "MINFLOW", "MAXFLOW",        "AIRMINPRESSURE", "AIRMAXPRESSURE", "T_WATTER", "T_AIR"};

// Columns of the cooling-curve sheet: TAB_NO is the curve number matched against Curve, and WIDTH
// again carries the thickness.
const std::vector<std::string> CurveHeadings = {"ID",    "TAB_NO",     "LOOP_NO",    "DESCRIPTION",
                                                "WIDTH", "CAST_SPEED", "FLOW_RATE", "AIR_PRESSURE"};

// Loop-specific entries of the dynamic rule: indices of Dorig and Eorig in
// the heat's parameters and the expected pressure coefficient of the loop.
struct LoopParameters {
  int dorig;
  int eorig;
  double coefPFZone;
};
// Entry i serves loop i (0-based); InitParametersLoop reads only the first nine entries unless
// there are exactly thirteen loops.
constexpr std::array<LoopParameters, 13> LoopTable = {{{4, 11, 13.85},
                                                        {4, 12, 17.62},
                                                        {4, 13, 24.35},
                                                        {5, 14, 2.85},
                                                        {5, 15, 1},
                                                        {6, 16, 11.3},
                                                        {6, 17, 1},
                                                        {7, 18, 10},
                                                        {7, 19, 10.27},
                                                        {7, 18, 11.3},
                                                        {7, 19, 1},
                                                        {7, 18, 10},
                                                        {7, 19, 10.27}}};

}  // namespace

TSecondaryCooling::TSecondaryCooling(TInitData* owner) : TPersistent(owner, ClassId) {
  // Both controllers get the same owner, cleared error terms and the same parameter set.
  for (TRTPID& pid : FBPID) {
    pid.Owner = owner;
    pid.RTResetErrorTerms();
    pid.RTSetPIDParameters(0, 1000, 2, 200, 0.1, 100, 1, 1000, -1, 0.5, 0);
  }
}

TSecondaryCooling::~TSecondaryCooling() = default;

TCoolingZone* TSecondaryCooling::Add() {
  // FLenOfCircle grows in steps of 10 whenever the new loop would exceed it; with 10 loops held,
  // adding an eleventh raises it from 10 to 20.
  if (static_cast<int>(FZone.size()) + 1 > FLenOfCircle) FLenOfCircle += 10;
  auto zone = std::make_unique<TCoolingZone>(Owner);
  // IDClass is the 1-based position at the time of adding; Delete does not renumber the loops that
  // follow.
  zone->IDClass = static_cast<int>(FZone.size()) + 1;
  FZone.push_back(std::move(zone));
  // FNcircle is resynchronised to the list size on every Add, undoing any SetNCircle value.
  FNcircle = static_cast<int>(FZone.size());
  return FZone.back().get();
}

void TSecondaryCooling::Clear() {
  FZone.clear();
  FNcircle = 0;
}

void TSecondaryCooling::Delete(int Nc) {
  if (Nc < 0 || Nc >= static_cast<int>(FZone.size())) return;
  FZone.erase(FZone.begin() + Nc);
  // FNcircle is decremented by one and floored at 0, not recomputed from the list size.
  FNcircle = std::max(0, FNcircle - 1);
}

TCoolingZone* TSecondaryCooling::GetZone(int index) const {
  if (index < 0 || index >= static_cast<int>(FZone.size())) return nullptr;
  return FZone[static_cast<size_t>(index)].get();
}

void TSecondaryCooling::SetZone(int index, std::unique_ptr<TCoolingZone> value) {
  // A null value or an index outside the list leaves the list unchanged.
  if (index < 0 || index >= static_cast<int>(FZone.size()) || !value) return;
  FZone[static_cast<size_t>(index)] = std::move(value);
}

void TSecondaryCooling::SetActiveCircle(int v) { FActiveCircle = v < 0 ? 0 : v; }
void TSecondaryCooling::SetNCircle(int v) { FNcircle = v < 0 ? 0 : v; }
void TSecondaryCooling::SetFlowTotal(double x) { FFlowTotal = x < 0 ? 0 : x; }

// The value is stored even when out of range; only the log entry and ErrorStatus (1 below 0, 2
// above 90) mark it.
void TSecondaryCooling::SetTambient(double x) {
  FTambient = x;
  if (x < 0) {
    LogModelEvent(KindError, 81, "Temperature of ambient below zero");
    ErrorStatus = 1;
  }
  if (x > 90) {
    LogModelEvent(KindError, 82, "Temperature of ambient great 90 °C");
    ErrorStatus = 2;
  }
}

// Values from 0 to 100 are kept as given, with a logged error below 4 or above 80; -3 is stored as
// 0 with ErrorStatus 3, and 120 is stored as 25 with ErrorStatus 4.
void TSecondaryCooling::SetTwater(double x) {
  FTwater = x;
  if (x < 4) {
    LogModelEvent(KindError, 83, "Temperature of water below 4 °C");
    ErrorStatus = 3;
    if (x < 0) FTwater = 0;
  }
  if (x > 80) {
    LogModelEvent(KindError, 84, "Temperature of water great 80 °C");
    ErrorStatus = 4;
    if (x > 100) FTwater = 25;
  }
}

// The stored pressure is clamped to 0 .. 1000: 0 or below gives 0 and ErrorStatus 5, above 1000
// gives 1000 and ErrorStatus 6.
void TSecondaryCooling::Setpwater(double x) {
  Fpwater = x;
  if (x <= 0) {
    Fpwater = 0;
    LogModelEvent(KindError, 85, "Pressure of water is low");
    ErrorStatus = 5;
  }
  if (x > 1000) {
    Fpwater = 1000;
    LogModelEvent(KindError, 86, "Pressure of water is great");
    ErrorStatus = 6;
  }
}

void TSecondaryCooling::InitLoop(int Nu_Loop) {
  // Existing loops are discarded first, so every loop starts from the defaults below and IDClass
  // and IDzone both run 1 .. Nu_Loop.
  Clear();
  if (Nu_Loop > MaxCoolingZones) {
    LogModelEvent(KindError, 82, Format("Error of number loop %dth loop", {Nu_Loop}));
    Nu_Loop = MaxCoolingZones;
  }
  for (int i = 0; i < Nu_Loop; ++i) {
    TCoolingZone* z = Add();
    z->Owner = Owner;
    z->IDzone = i + 1;
    z->Name.clear();
    // Flow and water pressure go through their setters, while the remaining fields are assigned
    // directly.
    z->SetFlow(0);
    z->ByPressure = false;
    z->SetPressureWater(0);
    z->PressureAir = 0;
    z->Speed = 0;
    z->Corection = 1;
    z->NumberNozzles = 0;
    z->MinFlow = 0;
    z->MaxFlow = 0;
    z->Twater = 20;
    z->Tambient = 20;
    z->TypeNozzle1 = 0;
    z->TypeNozzle2 = 0;
    z->NuTypeNozzle1 = 0;
    z->NuTypeNozzle2 = 0;
    z->ErrorStatus = 0;
    z->SetPointFlow = 0;
    z->SetPointFlowDSM = 0;
    z->Flowperkg = 0;
    z->SetPointFlowperkg = 0;
    z->SetPointFlowDSMperkg = 0;
    z->MinPressure = 0;
    z->MaxPressure = 0;
    z->Ttarget = 1200;
    z->Aorig = 1;
    z->Borig = 0;
    z->Corig = 0;
    z->A = 1;
    z->B = 0;
    z->C = 0;
    z->Weight1 = 1;
    z->Weight2 = 0;
    z->Weight3 = 0;
    z->Beta = 0.5;
    z->Dorig = 1;
    z->Tdefault = 30;
    z->delta = 1;
    z->Eorig = 1;
    z->vcast = z->vcastavg = z->vcasteff = 0;
    z->Tsuper = z->Tsuperavg = z->Tsupereff = 0;
    z->Coef_PF_Zone = 1;
  }
}

void TSecondaryCooling::EvaluePocetTrysek() {
  const TNozzleLayout* layout = Owner ? Owner->VoNozzleLayout.get() : nullptr;
  if (layout == nullptr) return;
  // Loops are numbered from 1 here because nozzle rows name their loop by that 1-based number in
  // row->Zone.
  for (int n = 1; n <= FNcircle; ++n) {
    TCoolingZone* z = GetZone(n - 1);
    if (z == nullptr) continue;
    int count = 0;
    for (const TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
      // A narrow-face (Side) row adds 2 and a radius row adds 1; a loop with one SmallR, one
      // LargeR and one Side row gets 1 + 1 + 2 = 4.
      const int weight = side == TSideType::Side ? 2 : 1;
      const int rows = layout->GetNuRow(side);
      for (int r = 0; r < rows; ++r) {
        const TRowNozzle* row = layout->GetNozzle(r, side);
        if (row != nullptr && row->Zone == n) count += weight;
      }
    }
    // A loop with no matching rows is set to 0, overwriting any count read from the workbook.
    z->NumberNozzles = count;
  }
}

std::string TSecondaryCooling::ParametersText(int j) const {
  const TCoolingZone* z = GetZone(j);
  if (z == nullptr) return {};
  // Each label directly follows the previous value with no separator, e.g. "Parameters 0
  // Ar:1Br:0Cr:0A:1...".
  return "Parameters " + std::to_string(j) + " Ar:" + GeneralFloat(z->Aorig) + "Br:" + GeneralFloat(z->Borig) +
         "Cr:" + GeneralFloat(z->Corig) + "A:" + GeneralFloat(z->A) + "B:" + GeneralFloat(z->B) +
         "C:" + GeneralFloat(z->C) + "w1:" + GeneralFloat(z->Weight1) + "w2:" + GeneralFloat(z->Weight2) +
         "w3:" + GeneralFloat(z->Weight3) + "b:" + GeneralFloat(z->Beta) + "Dr:" + GeneralFloat(z->Dorig) +
         "td:" + GeneralFloat(z->Tdefault) + "de:" + GeneralFloat(z->delta) + "Er:" + GeneralFloat(z->Eorig) +
         "Tt:" + GeneralFloat(z->Ttarget);
}

void TSecondaryCooling::InitParametersLoop() {
  const THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  const TTemperatureFile* field = Owner ? Owner->VoTemperature.get() : nullptr;
  for (int i = 0; i < FNcircle; ++i) {
    TCoolingZone* z = GetZone(i);
    if (z == nullptr) continue;
    // Only loops that have a segment in the temperature file get a new target; the others keep
    // their previous Ttarget.
    if (field != nullptr && i < TTemperatureFile::NTable)
      z->Ttarget = field->LimitSurfaceTemperatureSegment[static_cast<size_t>(i)];
    if (heat != nullptr) {
      const auto& P = heat->Parameters;
      // Heat parameters 0..3, 4, 8 and 11 are shared by every loop; loops covered by LoopTable
      // then replace Dorig and Eorig below.
      z->Weight1 = P[0];
      z->Weight2 = P[1];
      z->Weight3 = P[2];
      z->Beta = P[3];
      z->Dorig = P[4];
      z->delta = P[8];
      z->Eorig = P[11];
    }
    // With 9 to 12 loops only loops 0..8 use LoopTable; with exactly 13 all thirteen do; with
    // fewer than 9 none do and Coef_PF_Zone keeps its value.
    const bool specific = (FNcircle >= 9 && i < 9) || (FNcircle == 13 && i < 13);
    if (specific) {
      const LoopParameters& lp = LoopTable[static_cast<size_t>(i)];
      if (heat != nullptr) {
        z->Dorig = heat->Parameters[static_cast<size_t>(lp.dorig)];
        z->Eorig = heat->Parameters[static_cast<size_t>(lp.eorig)];
      }
      // The pressure coefficient is set from the table even when no heat is present.
      z->Coef_PF_Zone = lp.coefPFZone;
    }
  }
  // The M499 parameter lines are written only when the log level is above zero;
  // WriteParametersLoop writes them without that check.
  if (LogLevel() > 0)
    for (int j = 0; j < FNcircle; ++j)
      if (GetZone(j) != nullptr) LogModelEvent(KindMessage, 499, ParametersText(j));
}

void TSecondaryCooling::WriteParametersLoop() {
  for (int j = 0; j < FNcircle; ++j)
    if (GetZone(j) != nullptr) LogModelEvent(KindMessage, 499, ParametersText(j));
}

void TSecondaryCooling::SetTargetTemperatures(const std::array<double, MaxCoolingZones>& limits) {
  for (int i = 0; i < FNcircle && i < MaxCoolingZones; ++i)
    if (TCoolingZone* z = GetZone(i)) z->Ttarget = limits[static_cast<size_t>(i)];
}

void TSecondaryCooling::TakeRecommendations(const TSecondaryCooling& from) {
  RecommendationSpeedOutOfRange = from.RecommendationSpeedOutOfRange;
  // Only the loops both objects hold are copied, so extra loops on either side keep their own
  // values.
  const int n = std::min(FNcircle, from.FNcircle);
  for (int i = 0; i < n; ++i) {
    TCoolingZone* to = GetZone(i);
    const TCoolingZone* z = from.GetZone(i);
    if (to == nullptr || z == nullptr) continue;
    to->SetPointFlow = z->SetPointFlow;
    to->SetPointFlowDSM = z->SetPointFlowDSM;
    to->Flowperkg = z->Flowperkg;
    to->SetPointFlowperkg = z->SetPointFlowperkg;
    to->SetPointFlowDSMperkg = z->SetPointFlowDSMperkg;
    to->vcast = z->vcast, to->vcastavg = z->vcastavg, to->vcasteff = z->vcasteff;
    to->Tsuper = z->Tsuper, to->Tsuperavg = z->Tsuperavg, to->Tsupereff = z->Tsupereff;
    to->TCompute = z->TCompute;
    to->Terror = z->Terror;
  }
}

void TSecondaryCooling::CalculationCooling(TCoolingReport report) {
  THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  if (heat == nullptr) return;
  const bool host = report == TCoolingReport::Host;
  const double v = heat->CastSpeed;
  // The negated test also rejects NaN speeds, which compare false with both limits.
  if (!(v >= 0.01 && v <= 2)) {
    // The auxiliary pass logs E425 only on the first out-of-range call in a row;
    // RecommendationSpeedOutOfRange suppresses repeats until the speed returns to range.
    if (host || !RecommendationSpeedOutOfRange)
      LogModelEvent(KindError, 425, "Casting speed is low or bigger. Calculation of secondary cooling flow do not work");
    if (host) Library().LastResult = 425;
    else RecommendationSpeedOutOfRange = true;
    return;
  }
  // Clearing the flag once in range lets the next excursion log E425 again.
  if (!host) RecommendationSpeedOutOfRange = false;
  // The superheat the dynamic rule corrects for; the pass takes it without
  // the heat's report (a cast temperature not above the liquidus counts as
  // no superheat, as the heat's own reading gives it).
  auto superheat = [&]() {
    // The host takes the heat's own superheat; the pass computes TCast minus liquidus, clamped at
    // 0, and uses 0 when there is no steel.
    if (host) return heat->GetSuperHeat();
    ToSteel* steel = Owner->VoSteel.get();
    const double sh = steel != nullptr ? heat->TCast - steel->GetTlikvidus() : 0.0;
    return sh > 0 ? sh : 0.0;
  };

  // The three stages each have their own handler, so a failure in one is logged and the later
  // stages still run.
  try {
    for (int i = 0; i < FNcircle; ++i) {
      TCoolingZone* z = GetZone(i);
      if (z == nullptr) continue;
      // SetFlowDleKrivky runs first, then SetFlowDleABCorig, whose result is the one SetPointFlow
      // keeps.
      z->SetPointFlow = z->SetFlowDleKrivky(v);
      z->SetPointFlow = z->SetFlowDleABCorig(v);
    }
  } catch (const std::exception&) {
    LogModelEvent(KindError, 427, "Error calculation of curve flow");
  }

  try {
    const TSlab* slab = Owner->VoSlab.get();
    const double level = heat->Level;
    const double dz = slab ? slab->dz : 0;
    // ring is the number of slab slices less one, the length of the history ring; 0 without a slab
    // disables the histories.
    const int ring = slab ? slab->nz - 1 : 0;
    TStrandProgress progress;
    const bool running = StrandProgress(Owner, progress);
    // A loop with no slices inside it (c not below b) keeps the speed left by the previous loop,
    // including a 0 set by its dummy-bar or tail check.
    double s = v;  // carried from loop to loop
    for (int j = 0; j < FNcircle; ++j) {
      TCoolingZone* z = GetZone(j);
      if (z == nullptr) continue;
      TLoopPlacement placement;
      const bool placed = LoopPlacement(Owner, j, placement);
      int c = 0, b = 0;
      if (placed) LoopSlices(placement, level, dz, c, b);
      if (c < b) {
        // Fastest speed of the material now inside the loop; without
        // histories to look at (no trend channels) the casting speed.
        const bool histories = running && ChannelHistory && ring > 0;
        // With histories, s starts at 0 and becomes the largest positive speed recorded over the
        // loop's slices; if none is positive it stays 0 and the loop gets no DSM flow.
        s = histories ? 0 : v;
        if (histories) {
          // At most ring history entries are read, even when the loop spans more slices.
          const int64_t steps = std::min<int64_t>(static_cast<int64_t>(b) - c, ring);
          for (int64_t k = 0; k < steps; ++k) {
            // Entry k is the speed recorded k slices back from the loop's first slice c, counted
            // from the cast length.
            const int64_t position = progress.CastLengthIC - static_cast<int64_t>(c) - k;
            const int index = RingIndex(static_cast<int>(position % ring), ring);
            double value = 0;
            if (ChannelHistory(Owner, ChannelSpeed, index, value) && value > 0 && value > s) s = value;
          }
        }
        // A maximum outside 0 .. 2 falls back to the current casting speed.
        if (s > 2 || s < 0) s = v;
      }
      if (running && placed) {
        for (size_t f = 0; f < 3; ++f) {
          if (placement.NuTrysek[f] <= 0) continue;
          // For each nozzle family with nozzles, the speed is zeroed when the dummy bar has not
          // yet passed its upper edge or the tail has already passed its lower edge, both measured
          // below the level.
          if (progress.DBYes && placement.COZmin[f] - level > progress.DBLength) s = 0;
          if (progress.TailYes && placement.COZmax[f] - level < progress.TailLength) s = 0;
        }
      }
      if (s > 0) {
        const TTemperatureFile* field = Owner->VoTemperature.get();
        // Loops beyond the temperature file's segments pass an end temperature of 0 to the rule.
        const double tEnd =
            field != nullptr && j < TTemperatureFile::NTable ? field->TemperatureEnd[static_cast<size_t>(j)] : 0;
        z->SetPointFlowDSM = z->SetFlowDleDSM(s, superheat(), tEnd);
      } else {
        z->SetPointFlowDSM = 0;
      }
    }
  } catch (const std::exception&) {
    LogModelEvent(KindError, 428, "Error calculation of VAD flow");
  }

  try {
    const double mass = MassRate();
    // A zero or non-finite mass rate, e.g. with no steel or slab, raises CoolingMathError instead
    // of dividing, so E426 is logged and the per-kilogram values keep their old values.
    if (!(std::isfinite(mass) && mass != 0)) throw CoolingMathError("no mass rate");
    for (int i = 0; i < FNcircle; ++i) {
      TCoolingZone* z = GetZone(i);
      if (z == nullptr) continue;
      // The flows are divided by kg/min, giving flow per kilogram of cast steel.
      z->Flowperkg = z->GetFlow() / mass;
      z->SetPointFlowperkg = z->SetPointFlow / mass;
      z->SetPointFlowDSMperkg = z->SetPointFlowDSM / mass;
    }
  } catch (const std::exception&) {
    LogModelEvent(KindError, 426, "Error calculation of flow per kilogram steel");
  }
}

double TSecondaryCooling::MassRate() const {
  const THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  if (heat == nullptr || slab == nullptr) return 0;
  const double density = SteelDensity();
  // The slab dimensions are taken in millimetres; density 7400, width 1500, height 200 and speed 1
  // give 7400 × 1500 × 200 × 1 / 1e6 = 2220.
  return density * slab->Width * slab->Height * heat->CastSpeed / 1000 / 1000;
}

double TSecondaryCooling::SteelDensity() const {
  ToSteel* steel = Owner ? Owner->VoSteel.get() : nullptr;
  // Without a steel the density is 0, which makes MassRate 0.
  return steel != nullptr ? steel->Get_Density(900) : 0;
}

void TSecondaryCooling::SetFromXLS(Workbook& xls, int NuList) {
  const int thicknessWanted = Owner ? Owner->GlobalThickness : 0;
  const int strandWanted = Owner ? Owner->GlobalStrand : 1;
  // row lives outside the try so the error log can name the row being read when conversion failed.
  int row = 0;
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    const int last = ws.LastRow();
    // Row 0 holds the headings, so data starts at row 1.
    for (row = 1; row <= last; ++row) {
      const int thickness = xls::IntOr(ws, 4, row, row);
      const int strand = xls::IntOr(ws, 1, row, 1);
      const int loop = xls::IntOr(ws, 2, row, row);
      // Only rows for the owner's thickness and strand with a positive loop number are used;
      // several matching rows for one loop overwrite each other, and the last one wins.
      if (thickness != thicknessWanted || strand != strandWanted || loop <= 0) continue;
      TCoolingZone* z = loop <= FNcircle ? GetZone(loop - 1) : nullptr;
      if (z == nullptr) {
        LogModelEvent(KindWarning, 122, Format("XLS Secondary cooling, row %d: no loop %d", {row, loop}));
        continue;
      }
      // The whole row converts before any of it is stored.
      LoopRow r;
      // If any cell throws while r is being filled, the zone is left untouched and the rest of the
      // sheet is skipped.
      r.Name = ws.AsString(3, row);
      r.Flow = CellFloat(ws, 5, row);
      r.PressureWater = CellFloat(ws, 6, row);
      r.PressureAir = CellFloat(ws, 7, row);
      r.Corection = CellFloat(ws, 8, row);
      r.Speed = CellFloat(ws, 9, row);
      r.NumberNozzles = CellInt(ws, 10, row);
      r.MinFlow = CellFloat(ws, 11, row);
      r.MaxFlow = CellFloat(ws, 12, row);
      r.MinAirPressure = CellFloat(ws, 13, row);
      r.MaxAirPressure = CellFloat(ws, 14, row);
      r.Twater = CellFloat(ws, 15, row);
      r.Tambient = CellFloat(ws, 16, row);
      z->Name = r.Name;
      // StoreFlow and StorePressureWater are used here, while InitLoop uses SetFlow and
      // SetPressureWater.
      z->StoreFlow(r.Flow);
      z->StorePressureWater(r.PressureWater);
      z->PressureAir = r.PressureAir;
      z->Corection = r.Corection;
      z->Speed = r.Speed;
      z->NumberNozzles = r.NumberNozzles;
      z->MinFlow = r.MinFlow;
      z->MaxFlow = r.MaxFlow;
      z->MinAirPressure = r.MinAirPressure;
      z->MaxAirPressure = r.MaxAirPressure;
      z->Twater = r.Twater;
      z->Tambient = r.Tambient;
    }
    // The first loop's water and ambient temperatures pass through the checking setters and become
    // the shared values, with their range errors logged.
    if (const TCoolingZone* first = GetZone(0)) {
      SetTwater(first->Twater);
      SetTambient(first->Tambient);
    }
  } catch (const WorkbookError&) {
    LogModelEvent(KindError, 122, Format("XLS Secondary cooling error, sheet %d row %d", {NuList, row}));
  }
}

void TSecondaryCooling::GetToXLS(Workbook& xls, int NuList) {
  // The heading row is written first; each loop i then fills row i + 1, with both its ID and its
  // loop number set to i + 1.
  xls::WriteHeader(xls, NuList, LoopHeadings);
  Worksheet& ws = xls.Sheet(NuList);
  const int thickness = Owner ? Owner->GlobalThickness : 0;
  const int strand = Owner ? Owner->GlobalStrand : 1;
  for (int i = 0; i < FNcircle; ++i) {
    const TCoolingZone* z = GetZone(i);
    if (z == nullptr) continue;
    const int row = i + 1;
    ws.SetInteger(0, row, i + 1);
    ws.SetInteger(1, row, strand);
    ws.SetInteger(2, row, i + 1);
    ws.SetString(3, row, z->Name);
    ws.SetInteger(4, row, thickness);
    ws.SetFloat(5, row, z->GetFlow());
    ws.SetFloat(6, row, z->GetPressureWater());
    ws.SetFloat(7, row, z->PressureAir);
    ws.SetFloat(8, row, z->Corection);
    ws.SetFloat(9, row, z->Speed);
    ws.SetInteger(10, row, z->NumberNozzles);
    ws.SetFloat(11, row, z->MinFlow);
    ws.SetFloat(12, row, z->MaxFlow);
    ws.SetFloat(13, row, z->MinAirPressure);
    ws.SetFloat(14, row, z->MaxAirPressure);
    ws.SetFloat(15, row, z->Twater);
    ws.SetFloat(16, row, z->Tambient);
  }
}

void TSecondaryCooling::SetCurveFromXLS(Workbook& xls, int Curve, int NuList) {
  const int thicknessWanted = Owner ? Owner->GlobalThickness : 0;
  int row = 0;
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    const int last = ws.LastRow();
    if (last < 1) return;
    // Per-loop count of points stored in this call; the next point of a loop goes to this index.
    std::array<int, MaxCoolingZones> counter{};
    for (row = 1; row <= last; ++row) {
      const int thickness = xls::IntOr(ws, 4, row, row);
      const int id = xls::IntOr(ws, 0, row, row);
      const int table = xls::IntOr(ws, 1, row, 1);
      const int loop = xls::IntOr(ws, 2, row, 1);
      // Rows need the owner's thickness, a positive ID and the requested curve number; a missing
      // loop number defaults through IntOr like the other cells.
      if (thickness != thicknessWanted || id <= 0 || table != Curve) continue;
      TCoolingZone* z = loop >= 1 && loop <= FNcircle && loop <= MaxCoolingZones ? GetZone(loop - 1) : nullptr;
      if (z == nullptr) {
        LogModelEvent(KindWarning, 122, Format("XLS Cooling curve, row %d: no loop %d", {row, loop}));
        continue;
      }
      int& k = counter[static_cast<size_t>(loop - 1)];
      // Points beyond CurvePoints for a loop are dropped with a warning, not wrapped over earlier
      // ones.
      if (k >= CurvePoints) {
        LogModelEvent(KindWarning, 122,
                      Format("XLS Cooling curve, row %d: loop %d has more than %d points", {row, loop, CurvePoints}));
        continue;
      }
      // All three cells are converted before any array is written, so a bad cell leaves the point
      // unstored.
      const double speed = CellFloat(ws, 5, row);
      const double flow = CellFloat(ws, 6, row);
      const double air = CellFloat(ws, 7, row);
      z->No_CoolingCurve = table;
      z->ChC_V[static_cast<size_t>(k)] = speed;
      z->ChC_Flow[static_cast<size_t>(k)] = flow;
      z->ChC_AirP[static_cast<size_t>(k)] = air;
      ++k;
    }
  } catch (const WorkbookError&) {
    LogModelEvent(KindError, 122, Format("XLS Cooling curve error, sheet %d row %d", {NuList, row}));
  }
}

void TSecondaryCooling::GetCurveFromXLS(Workbook& xls, int Curve, int NuList) {
  xls::WriteHeader(xls, NuList, CurveHeadings);
  Worksheet& ws = xls.Sheet(NuList);
  const int thickness = Owner ? Owner->GlobalThickness : 0;
  int row = 0;
  for (int i = 0; i < FNcircle; ++i) {
    const TCoolingZone* z = GetZone(i);
    if (z == nullptr) continue;
    // Only points with a positive speed are written, which also skips NaN; rows are numbered
    // consecutively across all loops, and both ID and row follow that count.
    for (size_t k = 0; k < CurvePoints; ++k) {
      if (!(z->ChC_V[k] > 0)) continue;
      ++row;
      ws.SetInteger(0, row, row);
      ws.SetInteger(1, row, Curve);
      ws.SetInteger(2, row, i + 1);
      ws.SetString(3, row, std::to_string(Curve));
      ws.SetInteger(4, row, thickness);
      ws.SetFloat(5, row, z->ChC_V[k]);
      ws.SetFloat(6, row, z->ChC_Flow[k]);
      ws.SetFloat(7, row, z->ChC_AirP[k]);
    }
  }
}

}  // namespace sm
