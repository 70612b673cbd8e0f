/*
 * Describes nozzle types and the list that holds them. Each TNozzle has a pressure-to-flow
 * characteristic (water, and air per air-pressure column), a temperature table, and a
 * spray-pattern grid that stores each point's share of the water. Heat-transfer coefficients are
 * derived from that grid. TNozzles reads these types from a nozzle-type sheet, builds each
 * characteristic, and writes them back. InitCalculation must run before EvalueFlow, GetHTC or
 * GetAlfa, because it sizes and normalises the grid. Coefficients read CastingSpeedO,
 * TemperatureSurfaceO, TemperatureWaterO, FlowO and Corection at the moment they are filled, so
 * these must be set before EvalueFlow.
 */
#include "equipment/UoNozzles.h"

#include <cmath>
#include <limits>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "platform/DelphiFormat.h"
#include "platform/Workbook.h"

namespace sm {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// Power that gives 0 where the arithmetic has no finite result (a negative
// base with a broken exponent, zero to a negative power, overflow).
double SafePow(double base, double exponent) {
  const double r = std::pow(base, exponent);
  return std::isfinite(r) ? r : 0.0;
}

bool ValidColumn(int j) { return j >= 0 && j < TNozzle::NumColumns; }
bool ValidPoint(int i) { return i >= 0 && i < TNozzle::NumPoints; }

// Headings of the nozzle-type sheet, by column.
const std::vector<std::string>& NozzleHeadings() {
  // The position in this list is the sheet column. PRESSUREAIR0 is column 14, COEFF_PFA0 22,
  // COEFF_AIRA0 30, EXPERIMENT0 38 and DATA 42, matching the indices used by SetFromXLS and
  // GetFromXLS.
  static const std::vector<std::string> names = {
      "NOZZLE_ID",   "NAME",        "ANGLE",       "ANGLE_Z",     "WITH250",     "WITH500",     "S",
      "C",           "T",           "LEIDENFROST", "ALFA",        "LIMITX",      "LIMITZ",      "HEIGHTYES",
      "PRESSUREAIR0", "PRESSUREAIR1", "PRESSUREAIR2", "PRESSUREAIR3", "MINPRESSURE", "MAXPRESSURE", "MINFLOW",
      "MAXFLOW",     "COEFF_PFA0",  "COEFF_PFB0",  "COEFF_PFA1",  "COEFF_PFB1",  "COEFF_PFA2",  "COEFF_PFB2",
      "COEFF_PFA3",  "COEFF_PFB3",  "COEFF_AIRA0", "COEFF_AIRB0", "COEFF_AIRA1", "COEFF_AIRB1", "COEFF_AIRA2",
      "COEFF_AIRB2", "COEFF_AIRA3", "COEFF_AIRB3", "EXPERIMENT0", "EXPERIMENT1", "EXPERIMENT2", "EXPERIMENT3",
      "DATA"};
  return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNozzle

TNozzle::TNozzle(TInitData* owner) : TPersistent(owner) {
  // Only the first six points get defaults: water flow in column 0, and pressure.
  const double flows[6] = {50, 100, 200, 300, 500, 1000};
  const double pressures[6] = {4, 5.66, 8, 9.8, 12.65, 17.89};
  for (int i = 0; i < 6; ++i) {
    FChFlow[i][0] = flows[i];
    FChPressure[i] = pressures[i];
  }
  FXT.assign(static_cast<size_t>(LenOfTeplot), 0.0);
  FTeploty.assign(static_cast<size_t>(LenOfTeplot), 0.0);
}

double TNozzle::GetPressureAir(int j) const { return ValidColumn(j) ? FPressureAir[j] : 0.0; }
void TNozzle::SetPressureAir(int j, double v) {
  if (ValidColumn(j)) FPressureAir[j] = v;
}
double TNozzle::GetKoef_PF(int j) const { return ValidColumn(j) ? FKoef_PF[j] : 0.0; }
void TNozzle::SetKoef_PF(int j, double v) {
  if (ValidColumn(j)) FKoef_PF[j] = v;
}
double TNozzle::GetKoef_PFB(int j) const { return ValidColumn(j) ? FKoef_PFB[j] : 0.0; }
void TNozzle::SetKoef_PFB(int j, double v) {
  if (ValidColumn(j)) FKoef_PFB[j] = v;
}
double TNozzle::GetKoef_AIR(int j) const { return ValidColumn(j) ? FKoef_AIR[j] : 0.0; }
void TNozzle::SetKoef_AIR(int j, double v) {
  if (ValidColumn(j)) FKoef_AIR[j] = v;
}
double TNozzle::GetKoef_AIRB(int j) const { return ValidColumn(j) ? FKoef_AIRB[j] : 0.0; }
void TNozzle::SetKoef_AIRB(int j, double v) {
  if (ValidColumn(j)) FKoef_AIRB[j] = v;
}

double TNozzle::GetPressure(int i) const { return ValidPoint(i) ? FChPressure[i] : 0.0; }
void TNozzle::SetPressure(int i, double v) {
  if (ValidPoint(i)) FChPressure[i] = v;
}
double TNozzle::GetFlow(int i, int j) const { return ValidPoint(i) && ValidColumn(j) ? FChFlow[i][j] : 0.0; }
void TNozzle::SetFlow(int i, int j, double v) {
  if (ValidPoint(i) && ValidColumn(j)) FChFlow[i][j] = v;
}
double TNozzle::GetFlowAir(int i, int j) const { return ValidPoint(i) && ValidColumn(j) ? FChFlowAir[i][j] : 0.0; }
void TNozzle::SetFlowAir(int i, int j, double v) {
  if (ValidPoint(i) && ValidColumn(j)) FChFlowAir[i][j] = v;
}

int TNozzle::GetExperiment(int k) const {
  if (k >= 0 && k < NumberExperiments && k < static_cast<int>(FCislaExperimentu.size())) return FCislaExperimentu[k];
  return 0;
}

void TNozzle::SetExperiment(int k, int v) {
  if (k >= 0 && k <= NumberExperiments && k < static_cast<int>(FCislaExperimentu.size())) FCislaExperimentu[k] = v;
}

double TNozzle::GetXT(int k) const {
  if (k >= 0 && k < PocetTeplot && k < static_cast<int>(FXT.size())) return FXT[static_cast<size_t>(k)];
  return 0.0;
}

// Out of range, GetT returns the owner's Tminimal (600 without an owner) rather than 0.
double TNozzle::GetT(int k) const {
  if (k >= 0 && k < LenOfTeplot && k < static_cast<int>(FTeploty.size())) return FTeploty[static_cast<size_t>(k)];
  return Owner ? Owner->Tminimal : 600.0;
}

// Capacity grows in steps of 10 until k fits; with LenOfTeplot 10 and k 25 it becomes 30. Both
// tables are resized together, so they always have the same length.
void TNozzle::GrowTemperatureTable(int k) {
  while (k >= LenOfTeplot) LenOfTeplot += 10;
  FXT.resize(static_cast<size_t>(LenOfTeplot), 0.0);
  FTeploty.resize(static_cast<size_t>(LenOfTeplot), 0.0);
}

void TNozzle::SetXT(int k, double v) {
  if (k < 0) return;
  GrowTemperatureTable(k);
  FXT[static_cast<size_t>(k)] = v;
}

void TNozzle::SetT(int k, double v) {
  if (k < 0) return;
  GrowTemperatureTable(k);
  FTeploty[static_cast<size_t>(k)] = v;
}

void TNozzle::InitCharacteristic() {
  for (auto& row : FChFlow) row.fill(0.0);
  for (auto& row : FChFlowAir) row.fill(0.0);
  FChPressure[0] = MinPressure;
  FChPressure[NumPoints - 1] = MaxPressure;
  // Pressures run from MinPressure in equal steps of a ninth of the range, and the last point is
  // set to MaxPressure.
  const double step = (MaxPressure - MinPressure) / 9.0;
  for (int i = 1; i < NumPoints - 1; ++i) FChPressure[i] = FChPressure[i - 1] + step;
  for (int i = 0; i < NumPoints; ++i) {
    const double p = FChPressure[i];
    // Column 0's water flow always follows B·p^A; for example B 10, A 0.5 at p 4 gives 20. Other
    // columns are filled only when their air pressure is above 0.
    FChFlow[i][0] = FKoef_PFB[0] * SafePow(p, FKoef_PF[0]);
    for (int j = 1; j < NumColumns; ++j)
      if (FPressureAir[j] > 0) FChFlow[i][j] = FKoef_PFB[j] * SafePow(p, FKoef_PF[j]);
    for (int j = 0; j < NumColumns; ++j) {
      if (FPressureAir[j] > 0) {
        // Air flow is exponential in pressure, B·exp(A·p). A non-finite result is stored as 0.
        const double air = FKoef_AIRB[j] * std::exp(p * FKoef_AIR[j]);
        FChFlowAir[i][j] = std::isfinite(air) ? air : 0.0;
      }
    }
  }
}

double TNozzle::SpeedFactor(double castingSpeed, bool unitBelowLimit) {
  // Otherwise the factor is 1/√v capped at 1.5. For example, v 4 gives 0.5, v 1 gives 1, and v
  // 0.25 gives 2, which is capped to 1.5. The cap applies below about 0.444 m/min.
  if (unitBelowLimit && castingSpeed <= 0.1) return 1.0;
  if (!(castingSpeed > 0)) return kNaN;  // division by zero or root of a negative
  const double f = 1.0 / std::sqrt(castingSpeed);
  return f > 1.5 ? 1.5 : f;
}

double TNozzle::TemperatureFactor(double t) {
  // e is 1 at 750 °C. Well below 750, base ≈ t (t 700 gives about 700.3); well above, base
  // approaches 750, so the factor levels off.
  const double e = std::exp(0.1 * t - 75.0);
  if (!std::isfinite(e)) return kNaN;  // overflow
  const double base = (t - 750.0) / (e + 1.0) + 750.0;
  if (!(base > 0)) return kNaN;
  const double f = 1e7 * std::pow(base, -2.455);
  return std::isfinite(f) ? f : kNaN;
}

double TNozzle::LawTemperature(double surfaceTemperature) const {
  const double lo = Owner ? Owner->Tminimal : 600.0;
  const double hi = Owner ? Owner->Tmaximal : 1600.0;
  // Clamps to Tminimal..Tmaximal (600..1600 without an owner). An empty or inverted range leaves
  // the temperature as given.
  if (!(lo < hi)) return surfaceTemperature;
  if (surfaceTemperature < lo) return lo;
  if (surfaceTemperature > hi) return hi;
  return surfaceTemperature;
}

double TNozzle::Coefficient(double w, double speedFactor, double surfaceTemperature, double correction) const {
  // A NaN flux also fails the test and gives 0.
  if (!(w > 0)) return 0.0;  // no water (or a negative flux, which has no power)
  const double fT = TemperatureFactor(LawTemperature(surfaceTemperature));
  // The divisor is 1.5 when HeightYes is 1 and 1.2 otherwise. The water-temperature term is 0.85
  // at 20 °C.
  const double d = HeightYes == 1 ? 1.5 : 1.2;
  const double h =
      correction * speedFactor * fT * 581.0 * std::pow(w, kFlowPower) * (1.0 - 0.0075 * TemperatureWaterO) / d;
  return std::isfinite(h) ? h : 0.0;
}

double TNozzle::Distribution(double x, double z) const {
  // Upstream half (z <= 0) with sigma, downstream half with sigmaHAT; both
  // diagonal, so the quadratic form needs only the two variances.
  const auto& s = z <= 0 ? sigma : sigmaHAT;
  const double vz = z - mu[0];
  const double vx = x - mu[1];
  // The sigma entries are used directly as variances. mu[0] is the z centre and mu[1] the x
  // centre.
  return Coef_C * std::exp(-0.5 * Coef_S * (vz * vz / s[0][0] + vx * vx / s[1][1]));
}

void TNozzle::EmptyGrid() {
  Fnx = 0;
  Fnz = 0;
  zv.clear();
  htc.clear();
  Fsuma = 0;
  FW = 0;
  zvPow.clear();
}

long TNozzle::InitCalculation(double idx, double idz, long maxPoints) {
  Fdx = idx;
  Fdz = idz;

  // Spray geometry: the half angle is linear in the distance between the two
  // reference distances.
  const double a250 = std::atan(Width250 / 2.0 / Vz250);
  const double a500 = std::atan(Width500 / 2.0 / Vz500);
  const double k = (a500 - a250) / (Vz500 - Vz250);
  ang = a250 + k * (Distance - Vz250);
  ang_U = ang / kPi * 180.0;
  b_h = 2.0 * Distance * std::tan(ang);
  w_h = 2.0 * Distance * std::tan(Angle_L / 360.0 * kPi);

  double sz, sx;
  // With HeightYes 1, both spreads are a tenth of the spray widths. Otherwise the along-strand
  // spread is a hundredth of w_h and the cross spread a third of b_h.
  if (HeightYes == 1) {
    sz = w_h / 10.0;
    sx = b_h / 10.0;
  } else {
    sz = w_h / 100.0;
    sx = b_h / 3.0;
  }
  mu = {0.0, 0.0};
  sigma = {{{sz, 0.0}, {0.0, sx}}};
  // The downstream variance along z is scaled by Coef_T squared; Coef_T 2 gives four times the
  // variance, which is twice the spread.
  sigmaHAT = {{{Coef_T * Coef_T * sz, 0.0}, {0.0, sx}}};
  B = 0;

  // The 0.001 keeps a ratio that lands just under an integer from truncating one step short. For
  // example, LimitX 100 with Fdx 10 gives nx 10 and 11 columns.
  const double nxReal = LimitX / Fdx + 0.001;
  const double nzReal = (LimitZ1 + LimitZ2) / Fdz + 0.001;
  const double points = (std::trunc(nxReal) + 1) * (std::trunc(nzReal) + 1);
  const bool sizeOk = Fdx > 0 && Fdz > 0 && std::isfinite(nxReal) && std::isfinite(nzReal) && nxReal >= 0 &&
                      nzReal >= 0 && points <= MaxGridPoints;
  // maxPoints is the budget of grid points left; a negative value counts as 0. A grid that does
  // not fit the budget is emptied and the method returns 0.
  const long left = std::max(maxPoints, 0L);
  if (sizeOk && points > static_cast<double>(left)) {
    EmptyGrid();
    LogModelEvent(KindError, 873,
                  Format("Nozzle type %d has no spray pattern: its grid of %.0f points is beyond the %d points left "
                         "for all nozzle types",
                         {ID, points, static_cast<int>(left)}));
    return 0;
  }
  if (sizeOk) {
    const int nx = static_cast<int>(std::trunc(nxReal));
    const int nz = static_cast<int>(std::trunc(nzReal));
    Fnx = nx + 1;
    Fnz = nz + 1;
    zv.assign(static_cast<size_t>(Fnx) * static_cast<size_t>(Fnz), 0.0);
    for (int i = 0; i < Fnx; ++i) {
      // The grid is centred by integer halving. With nx 10 and Fdx 10, x runs from -50 to 50; with
      // nx 9 it runs from -40 to 50.
      const double x = -Fdx * (nx / 2) + i * Fdx;
      for (int kk = 0; kk < Fnz; ++kk) {
        const double z = -Fdz * (nz / 2) + kk * Fdz;
        zv[static_cast<size_t>(i) * Fnz + kk] = Distribution(x, z);
      }
    }
    // Trapezoidal integral over the cells, m².
    double suma = 0;
    // Steps are in mm, so the cell area is in m².
    const double cell = (Fdx / 1000.0) * (Fdz / 1000.0);
    for (int i = 0; i + 1 < Fnx; ++i)
      for (int kk = 0; kk + 1 < Fnz; ++kk) {
        const size_t a = static_cast<size_t>(i) * Fnz + kk;
        const size_t b = static_cast<size_t>(i + 1) * Fnz + kk;
        suma += (zv[a] + zv[b] + zv[a + 1] + zv[b + 1]) / 4.0 * cell;
      }
    Fsuma = suma;
  }
  if (!sizeOk || !(Fsuma > 0) || !std::isfinite(Fsuma)) {
    // Nothing to spread the water over: no grid rather than an infinite
    // normalisation.
    EmptyGrid();
    LogModelEvent(KindError, 873, Format("Nozzle type %d has an empty spray pattern", {ID}));
    return 0;
  }
  // After scaling, the pattern integrates to 1/60 over the area, so a flow in l/min times zv
  // integrates to that flow per second.
  FW = 1.0 / Fsuma / 60.0;
  for (double& v : zv) v *= FW;
  zvPow.resize(zv.size());
  // The powered shares are cached so that refilling coefficients needs no pow per point.
  for (size_t n = 0; n < zv.size(); ++n) zvPow[n] = std::pow(zv[n], kFlowPower);

  // Coefficients for 1 l/min at the operating point held now.
  htc.assign(zv.size(), 0.0);
  FillCoefficients(1.0);
  return static_cast<long>(zv.size());
}

void TNozzle::FillCoefficients(double flow) {
  // Coefficient(flow * zv[n]) for every point: the coefficient is a factor
  // times the power of the water, so it is the coefficient of `flow` times
  // the power of the point's share, taken once with the grid (one pow per
  // row instead of one per point and row).
  const double unit = Coefficient(flow, SpeedFactor(CastingSpeedO, true), TemperatureSurfaceO, Corection);
  // This needs the grid from InitCalculation. On an emptied grid the loop does nothing.
  for (size_t n = 0; n < zv.size(); ++n) htc[n] = unit * zvPow[n];
}

void TNozzle::EvalueFlow() { FillCoefficients(FlowO); }

double TNozzle::GetHTC(int ixy, int iz) const {
  if (ixy < 0 || ixy >= Fnx || iz < 0 || iz >= Fnz) return 0.0;
  // Both grids are stored row by row: point (ixy, iz) sits at ixy·Fnz + iz. Indices outside the
  // grid give 0.
  return htc[static_cast<size_t>(ixy) * Fnz + iz];
}

double TNozzle::GetIZ(int ixy, int iz) const {
  if (ixy < 0 || ixy >= Fnx || iz < 0 || iz >= Fnz) return 0.0;
  return zv[static_cast<size_t>(ixy) * Fnz + iz];
}

double TNozzle::EvalueFlowIZ(double iz) const {
  // Computes one point's coefficient directly from its share, without the cached powers.
  return Coefficient(FlowO * iz, SpeedFactor(CastingSpeedO, true), TemperatureSurfaceO, Corection);
}

double TNozzle::GetAlfa(double x, double z, double t) const {
  // Positions are measured from the grid centre in mm. With Fnx 11 and Fdx 10, x 12 gives 5.5 +
  // 1.2 = 6.7, rounded to 7.
  const double ix = DelphiRound(Fnx / 2.0 + x / Fdx);
  const double iz = DelphiRound(Fnz / 2.0 + z / Fdz);
  // The last row and column are excluded. An emptied grid (Fnx 0) always gives 0.
  if (!(ix >= 0 && ix < Fnx - 1 && iz >= 0 && iz < Fnz - 1)) return 0.0;
  // Unlike the cached coefficients, the low-speed rule is off, the correction is 1, and the given
  // temperature t is used.
  const double fv = SpeedFactor(CastingSpeedO, false);
  return Coefficient(FlowO * GetIZ(static_cast<int>(ix), static_cast<int>(iz)), fv, t, 1.0);
}

// ---------------------------------------------------------------------------
// TNozzles

TNozzles::TNozzles(TInitData* owner) : TPersistent(owner) { FNozzle.resize(static_cast<size_t>(FLenOfNozzle)); }

TNozzles::~TNozzles() = default;

TNozzle* TNozzles::Add() {
  ++FNuNozzle;
  // Capacity grows by 10 when the count passes it. The eleventh Add on a capacity of 10 makes it
  // 20.
  if (FNuNozzle > FLenOfNozzle) {
    FLenOfNozzle += 10;
    FNozzle.resize(static_cast<size_t>(FLenOfNozzle));
  }
  auto& slot = FNozzle[static_cast<size_t>(FNuNozzle - 1)];
  slot = std::make_unique<TNozzle>(Owner);
  return slot.get();
}

void TNozzles::Clear() {
  // Releases the nozzles but keeps the capacity.
  for (auto& n : FNozzle) n.reset();
  FNuNozzle = 0;
}

void TNozzles::Delete(int Nc) {
  if (Nc < 0 || Nc >= FNuNozzle) return;
  // Later nozzles move down one place, and the freed last slot is released.
  for (int i = Nc; i + 1 < FNuNozzle; ++i)
    FNozzle[static_cast<size_t>(i)] = std::move(FNozzle[static_cast<size_t>(i + 1)]);
  FNozzle[static_cast<size_t>(FNuNozzle - 1)].reset();
  --FNuNozzle;
}

TNozzle* TNozzles::GetNozzle(int Nc) const {
  if (Nc < 0 || Nc >= FNuNozzle) return nullptr;
  return FNozzle[static_cast<size_t>(Nc)].get();
}

void TNozzles::SetFromXLS(Workbook& xls, int NuList) {
  const Worksheet* wsp = nullptr;
  try {
    wsp = &xls.Sheet(NuList);
  } catch (const WorkbookError&) {
    LogModelEvent(KindError, 121, Format("XLS Nozzles error, no sheet %d", {NuList}));
    return;
  }
  const Worksheet& ws = *wsp;
  const int last = ws.LastRow();
  for (int r = 1; r <= last; ++r) {
    // New types are appended to the types already held. An ID that does not convert takes the row
    // number, and an ID of 0 or less skips the row.
    const int id = xls::IntOr(ws, 0, r, r);
    if (id <= 0) continue;

    // A cell that does not convert keeps the value of a new nozzle.
    bool allOk = true;
    auto num = [&](int col, double fallback) {
      bool ok = true;
      const double v = xls::FloatOr(ws, col, r, fallback, &ok);
      allOk = allOk && ok;
      return v;
    };
    auto integer = [&](int col, int fallback) {
      bool ok = true;
      const int v = xls::IntOr(ws, col, r, fallback, &ok);
      allOk = allOk && ok;
      return v;
    };

    // The list is sized by the rows: past the model's limit the rest is refused.
    if (FNuNozzle >= limits::NozzleTypes) {
      // The count passed is the number there would be if every remaining row were taken.
      CountWithinLimit(Owner, "nozzle types in sheet " + ws.Name(), static_cast<int64_t>(FNuNozzle) + (last - r + 1),
                       limits::NozzleTypes);
      break;
    }
    TNozzle* n = Add();
    n->ID = id;
    n->Nozzle = xls::StringOr(ws, 1, r, n->Nozzle);
    n->Angle_W = num(2, n->Angle_W);
    n->Angle_L = num(3, n->Angle_L);
    n->Width250 = num(4, n->Width250);
    n->Width500 = num(5, n->Width500);
    n->Coef_S = num(6, n->Coef_S);
    n->Coef_C = num(7, n->Coef_C);
    n->Coef_T = num(8, n->Coef_T);
    n->Leidenfrost = num(9, n->Leidenfrost);
    n->Corection = num(10, n->Corection);
    n->LimitX = num(11, n->LimitX);
    // The sheet holds the whole length along the strand, split into two equal halves; 80 gives 40
    // and 40. The fallback is the current sum of both halves.
    n->LimitZ1 = num(12, n->LimitZ1 + n->LimitZ2) / 2.0;
    n->LimitZ2 = n->LimitZ1;
    n->HeightYes = integer(13, n->HeightYes);
    for (int j = 0; j < TNozzle::NumColumns; ++j) n->SetPressureAir(j, num(14 + j, n->GetPressureAir(j)));
    n->MinPressure = num(18, n->MinPressure);
    n->MaxPressure = num(19, n->MaxPressure);
    n->MinFlow = num(20, n->MinFlow);
    n->MaxFlow = num(21, n->MaxFlow);
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      n->SetKoef_PF(j, num(22 + 2 * j, n->GetKoef_PF(j)));
      n->SetKoef_PFB(j, num(23 + 2 * j, n->GetKoef_PFB(j)));
    }
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      n->SetKoef_AIR(j, num(30 + 2 * j, n->GetKoef_AIR(j)));
      n->SetKoef_AIRB(j, num(31 + 2 * j, n->GetKoef_AIRB(j)));
    }
    // Experiment numbers fall back to 0, not to the current values.
    for (int k = 0; k < 4; ++k) n->SetExperiment(k, integer(38 + k, 0));
    n->FileNozzleName = xls::StringOr(ws, 42, r, n->FileNozzleName);
    // A row with bad cells is still added with its characteristic built; it is then reported.
    n->InitCharacteristic();
    if (!allOk) LogModelEvent(KindError, 121, Format("XLS Nozzles error, row %d", {r}));
  }
}

void TNozzles::GetFromXLS(Workbook& xls, int NuList) {
  xls::WriteHeader(xls, NuList, NozzleHeadings());
  Worksheet& ws = xls.Sheet(NuList);
  for (int i = 0; i < FNuNozzle; ++i) {
    TNozzle* n = FNozzle[static_cast<size_t>(i)].get();
    const int r = i + 1;
    // Column 0 gets the position in the list, not the nozzle's ID.
    ws.SetInteger(0, r, i + 1);
    ws.SetString(1, r, n->Nozzle);
    ws.SetFloat(2, r, n->Angle_W);
    ws.SetFloat(3, r, n->Angle_L);
    ws.SetFloat(4, r, n->Width250);
    ws.SetFloat(5, r, n->Width500);
    ws.SetFloat(6, r, n->Coef_S);
    ws.SetFloat(7, r, n->Coef_C);
    ws.SetFloat(8, r, n->Coef_T);
    ws.SetFloat(9, r, n->Leidenfrost);
    ws.SetFloat(10, r, n->Corection);
    ws.SetFloat(11, r, n->LimitX);
    // Written as twice LimitZ1, the reverse of the split on reading; LimitZ2 is not written.
    ws.SetFloat(12, r, 2.0 * n->LimitZ1);
    ws.SetInteger(13, r, n->HeightYes);
    for (int j = 0; j < TNozzle::NumColumns; ++j) ws.SetFloat(14 + j, r, n->GetPressureAir(j));
    ws.SetFloat(18, r, n->MinPressure);
    ws.SetFloat(19, r, n->MaxPressure);
    ws.SetFloat(20, r, n->MinFlow);
    ws.SetFloat(21, r, n->MaxFlow);
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      ws.SetFloat(22 + 2 * j, r, n->GetKoef_PF(j));
      ws.SetFloat(23 + 2 * j, r, n->GetKoef_PFB(j));
    }
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      ws.SetFloat(30 + 2 * j, r, n->GetKoef_AIR(j));
      ws.SetFloat(31 + 2 * j, r, n->GetKoef_AIRB(j));
    }
    for (int k = 0; k < 4; ++k) ws.SetInteger(38 + k, r, n->GetExperiment(k));
    ws.SetString(42, r, n->FileNozzleName);
    // Writing also rebuilds each nozzle's characteristic from its coefficients.
    n->InitCharacteristic();
  }
}

}  // namespace sm
