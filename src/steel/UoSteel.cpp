/*
 * Implements the steel record. The constructor sizes the property arrays to LenOfVektor and loads
 * the built-in property text. Composition is reached through five parallel tables of member
 * pointers, and the file also holds the liquidus, solidus and quality formulas, the closed-form
 * property formulas and the linear table lookups. The member-pointer tables and the symbol and
 * default arrays all follow the TElement order, so one loop index reaches the same element in each
 * of them. Construction failures are reported through Library().LastResult and the log, not
 * thrown.
 */
#include "steel/UoSteel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/UoLog.h"
#include "platform/DelphiFormat.h"
#include "steel/IdsBuiltin.h"

namespace sm {

namespace {

// Indexed like TElement, and position e here is the same element as position e in kDefault and in
// every member-pointer table below.
constexpr const char* kSymbols[NElements] = {"C",  "Si", "Mn", "P",  "S", "Ni", "Cu", "Cr", "Co", "Al",
                                             "Mo", "N",  "Nb", "Ti", "V", "Ca", "B",  "O",  "H"};

constexpr double kDefault[NElements] = {0.045, 0.016, 0.23,  0.011, 0.013, 0.021, 0.021, 0.021, 0.0, 0.045,
                                        0.001, 0.006, 0.003, 0.006, 0.008, 0.0,   0.0,   0.0,   0.0};

using DField = double ToSteel::*;
using BField = bool ToSteel::*;

// Member pointers: this->*kActual[e] is the actual-composition field of element e. The tables line
// up by position, not by spelling, so cobalt is Fco here and FCo_min or FCo_max in the limit
// tables.
constexpr DField kActual[NElements] = {&ToSteel::FC,  &ToSteel::FSi, &ToSteel::FMn, &ToSteel::FP,  &ToSteel::FS,
                                       &ToSteel::FNi, &ToSteel::FCu, &ToSteel::FCr, &ToSteel::Fco, &ToSteel::FAl,
                                       &ToSteel::FMo, &ToSteel::FN,  &ToSteel::FNb, &ToSteel::FTi, &ToSteel::FV,
                                       &ToSteel::FCa, &ToSteel::FB,  &ToSteel::FO,  &ToSteel::FH};
constexpr DField kMin[NElements] = {&ToSteel::FC_min,  &ToSteel::FSi_min, &ToSteel::FMn_min, &ToSteel::FP_min,
                                    &ToSteel::FS_min,  &ToSteel::FNi_min, &ToSteel::FCu_min, &ToSteel::FCr_min,
                                    &ToSteel::FCo_min, &ToSteel::FAl_min, &ToSteel::FMo_min, &ToSteel::FN_min,
                                    &ToSteel::FNb_min, &ToSteel::FTi_min, &ToSteel::FV_min,  &ToSteel::FCa_min,
                                    &ToSteel::FB_min,  &ToSteel::FO_min,  &ToSteel::FH_min};
constexpr DField kMax[NElements] = {&ToSteel::FC_max,  &ToSteel::FSi_max, &ToSteel::FMn_max, &ToSteel::FP_max,
                                    &ToSteel::FS_max,  &ToSteel::FNi_max, &ToSteel::FCu_max, &ToSteel::FCr_max,
                                    &ToSteel::FCo_max, &ToSteel::FAl_max, &ToSteel::FMo_max, &ToSteel::FN_max,
                                    &ToSteel::FNb_max, &ToSteel::FTi_max, &ToSteel::FV_max,  &ToSteel::FCa_max,
                                    &ToSteel::FB_max,  &ToSteel::FO_max,  &ToSteel::FH_max};
constexpr DField kIds[NElements] = {&ToSteel::FC_IDS,  &ToSteel::FSi_IDS, &ToSteel::FMn_IDS, &ToSteel::FP_IDS,
                                    &ToSteel::FS_IDS,  &ToSteel::FNi_IDS, &ToSteel::FCu_IDS, &ToSteel::FCr_IDS,
                                    &ToSteel::Fco_IDS, &ToSteel::FAl_IDS, &ToSteel::FMo_IDS, &ToSteel::FN_IDS,
                                    &ToSteel::FNb_IDS, &ToSteel::FTi_IDS, &ToSteel::FV_IDS,  &ToSteel::FCa_IDS,
                                    &ToSteel::FB_IDS,  &ToSteel::FO_IDS,  &ToSteel::FH_IDS};
constexpr BField kReady[NElements] = {
    &ToSteel::FC_ready,  &ToSteel::FSi_ready, &ToSteel::FMn_ready, &ToSteel::FP_ready,  &ToSteel::FS_ready,
    &ToSteel::FNi_ready, &ToSteel::FCu_ready, &ToSteel::FCr_ready, &ToSteel::FCo_ready, &ToSteel::FAl_ready,
    &ToSteel::FMo_ready, &ToSteel::FN_ready,  &ToSteel::FNb_ready, &ToSteel::FTi_ready, &ToSteel::FV_ready,
    &ToSteel::FCa_ready, &ToSteel::FB_ready,  &ToSteel::FO_ready,  &ToSteel::FH_ready};

// An enum value outside 0 .. 18 is clamped instead of indexing past the tables.
// static_cast<TElement>(25) reads H (18), and a negative value reads C (0).
int Index(TElement e) { return std::clamp(static_cast<int>(e), 0, NElements - 1); }

// Composition for liquidus and solidus.
struct Melt {
  // Only the twelve elements that the liquidus and solidus formulas weigh; Co, Nb, V, Ca, B, O and
  // H are left out.
  double C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Ti;
};

// Carbon weight of the liquidus by carbon bracket, with inclusive upper bounds. C = 0.045 falls in
// the second bracket, giving 82.0 × 0.045 = 3.69 K of depression.
double CarbonCoefficient(double c) {
  if (c <= 0.025) return 90.0;
  if (c <= 0.05) return 82.0;
  if (c <= 0.101) return 86.0;
  if (c <= 0.5) return 88.4;
  if (c <= 0.6) return 86.1;
  if (c <= 0.7) return 84.2;
  if (c <= 0.8) return 83.2;
  return 82.3;
}

// Largest temperature the formula enthalpy sums over (degrees).
constexpr int64_t kMaxEnthalpySteps = 100000;

}  // namespace

const char* ElementSymbol(TElement e) { return kSymbols[Index(e)]; }
double DefaultComposition(TElement e) { return kDefault[Index(e)]; }

// ------------------------------------------------------------------ lifecycle

ToSteel::ToSteel(TInitData* owner) : TPersistent(owner, 800600) {
  // Cleared first so that the codes 600 and 603 below are the only results set here. If both steps
  // fail, 603 overwrites 600.
  Library().LastResult = 0;
  for (int e = 0; e < NElements; ++e) {
    // The IDS composition and both limits start at the defaults; the actual composition is set
    // only after the text has been read.
    this->*kIds[e] = kDefault[e];
    this->*kMin[e] = kDefault[e];
    this->*kMax[e] = kDefault[e];
    this->*kReady[e] = true;
  }
  try {
    // The array length comes from LenOfVektor (1001 by default), which is the most rows any
    // property table can hold.
    const auto n = static_cast<std::size_t>(LenOfVektor);
    for (T1Ddouble* a :
         {&FTemperature, &FCapacity, &FConductivity, &FDensity, &FEntalphy, &FContraction, &FAlfa, &FViscosity})
      a->assign(n, 0.0);
    FSign.assign(n, std::string());
    FZn.assign(n, 0);
  } catch (...) {
    Library().LastResult = 600;
    LogInterfaceEvent(KindError, 600, "Error of Init Steel");
  }
  try {
    // A refused text throws and lands in the handler below as 603. The remaining steps of this
    // block are then skipped.
    ReadIDSStringS(IdsBuiltinText());
    for (int e = 0; e < NElements; ++e) {
      // Evalue below copies the IDS composition over the actual values of every element except Co.
      // Of this loop's writes to the actual fields, only Fco survives.
      this->*kActual[e] = kDefault[e];
      this->*kMin[e] = kDefault[e];
      this->*kMax[e] = kDefault[e];
    }
    // Runs after the read, so any identity the read left behind is replaced by the 1.0012
    // defaults.
    SetDefaultIdentity();
    Evalue();
  } catch (...) {
    Library().LastResult = 603;
    LogInterfaceEvent(KindError, 603, "Error set of material properties");
  }
}

void ToSteel::SetDefaultIdentity() {
  FID_Steel = 10012;
  FSTEEL_NUMBER = "1.0012";
  FGrade = "C15";
  FSTANDARD = "ISO";
  FGroup = 1;
}

// ------------------------------------------------------------------ composition

double& ToSteel::Actual(TElement e) { return this->*kActual[Index(e)]; }
double& ToSteel::Min(TElement e) { return this->*kMin[Index(e)]; }
double& ToSteel::Max(TElement e) { return this->*kMax[Index(e)]; }
double& ToSteel::IdsComposition(TElement e) { return this->*kIds[Index(e)]; }
bool& ToSteel::Ready(TElement e) { return this->*kReady[Index(e)]; }

// Ready flags are left as they are; only ControlOfComposition sets them.
void ToSteel::ZeroCompositionAndLimits() {
  for (int e = 0; e < NElements; ++e) {
    this->*kIds[e] = 0;
    this->*kActual[e] = 0;
    this->*kMin[e] = 0;
    this->*kMax[e] = 0;
  }
}

// Fills with zeros instead of resizing. The array lengths and FNTemperatures stay, so TableRows
// still counts the same rows, now all zero.
void ToSteel::ZeroToComposition() {
  ZeroCompositionAndLimits();
  for (T1Ddouble* a :
       {&FTemperature, &FCapacity, &FConductivity, &FDensity, &FEntalphy, &FContraction, &FAlfa, &FViscosity})
    std::fill(a->begin(), a->end(), 0.0);
  std::fill(FZn.begin(), FZn.end(), 0);
  std::fill(IDSzn.begin(), IDSzn.end(), 0);
  for (auto& s : FSign) s.clear();
  for (auto& s : IDSSign) s.clear();
  for (T1Ddouble* a : {&IDSt, &IDSh, &IDSc, &IDSk, &IDSd, &IDScont, &IDSalfa, &IDSV})
    std::fill(a->begin(), a->end(), 0.0);
}

// Cobalt is skipped, so Fco keeps whatever value it had.
void ToSteel::IDStoSlozeni() {
  for (int e = 0; e < NElements; ++e)
    if (static_cast<TElement>(e) != TElement::Co) this->*kActual[e] = this->*kIds[e];
}

// The order matters. Quality reads the actual composition, so the copy comes first. The solidus
// compares against the stored FTLikvidus, so the liquidus must be computed before it.
void ToSteel::Evalue() {
  IDStoSlozeni();
  FQuality = GetQuality();
  FTLikvidus = GetTlikvidus();
  FTsolidus = GetTSolidus();
}

// Every flag is reset before the check, so a flag cleared by an earlier call does not stay
// cleared. The warning code is 610 plus the TElement index, for example Mn (2) gives 612.
void ToSteel::ControlOfComposition() {
  Library().LastResult = 0;
  for (int e = 0; e < NElements; ++e) this->*kReady[e] = true;
  for (int e = 0; e < NElements; ++e) {
    const double v = this->*kActual[e];
    // A value that is not a number is not within its limits either.
    if (!(v >= this->*kMin[e] && v <= this->*kMax[e])) {
      this->*kReady[e] = false;
      LogInterfaceEvent(KindWarning, 610 + e, std::string("Composition ") + kSymbols[e] + " of range");
    }
  }
}

// ------------------------------------------------------------------ liquidus, solidus, quality

namespace {

Melt MeltComposition(const ToSteel& s) {
  // When the actual carbon is 0.0001 or less, for example after ZeroToComposition, the whole IDS
  // composition is used, not just its carbon.
  if (s.FC <= 0.0001)
    return {s.FC_IDS,  s.FSi_IDS, s.FMn_IDS, s.FP_IDS,  s.FS_IDS, s.FNi_IDS,
            s.FCu_IDS, s.FCr_IDS, s.FAl_IDS, s.FMo_IDS, s.FN_IDS, s.FTi_IDS};
  return {s.FC, s.FSi, s.FMn, s.FP, s.FS, s.FNi, s.FCu, s.FCr, s.FAl, s.FMo, s.FN, s.FTi};
}

}  // namespace

double ToSteel::GetTlikvidus() {
  const Melt m = MeltComposition(*this);
  // With the kDefault composition the sum is about 6.63 K. Carbon alone contributes 3.69 K and
  // nitrogen 0.54 K, which gives about 1529.97 degC.
  const double tl = 1536.6 - (CarbonCoefficient(m.C) * m.C + 8.0 * m.Si + 5.0 * m.Mn + 30.0 * m.P + 25.0 * m.S +
                              2.0 * m.Ti + 2.0 * m.Mo + 5.0 * m.Cu + 1.5 * m.Cr + 4.0 * m.Ni + 5.1 * m.Al + 90.0 * m.N);
  FTLikvidus = tl;
  return tl;
}

double ToSteel::GetTSolidus() {
  const Melt m = MeltComposition(*this);
  // With the kDefault composition the subtracted terms total about 17.12 K, giving about 1518.88
  // degC, which is 11.09 K below the liquidus above.
  double ts = 1536.0 - 251.0 * m.C - 12.3 * m.Si - 6.8 * m.Mn - 124.4 * m.P - 183.9 * m.S - 4.3 * m.Ni - 1.4 * m.Cr -
              4.1 * m.Al;
  // Compares against the stored FTLikvidus, not a value computed here. A gap under 10 K in either
  // direction is replaced by exactly 20 K below the liquidus.
  if (std::fabs(FTLikvidus - ts) < 10.0) ts = FTLikvidus - 20.0;
  FTsolidus = ts;
  return ts;
}

double ToSteel::GetCekvivalent() const {
  const double ceq = FC + FMn / 6.0 + (FCr + FMo + FV) / 5.0 + (FNi + FCu) / 15.0;
  // Only negative inputs can make the sum negative; plain carbon is then returned.
  return ceq < 0 ? FC : ceq;
}

TQuality ToSteel::GetQuality() {
  // Carbon steel only when all five elements are under their thresholds; any single one at or
  // above its threshold makes it special steel.
  FQuality =
      (FCr < 0.7 && FMo < 0.2 && FNi < 0.25 && FMn < 2.0 && FSi < 1.0) ? TQuality::CarbonSteel : TQuality::SpecialSteel;
  return FQuality;
}

double ToSteel::Get_Latentni() const {
  // The bracket is in kJ/kg. With C = 0.045 and Mn = 0.23 it is about 275.57, so the result is
  // about 275570 J/kg. FLatentHeat is not used.
  return 1000.0 * (253.38 - 58.06 * FC + 136.93 * FMn - 3.78 * FC * FMn - 0.08 * FC * FC - 125.77 * FMn * FMn);
}

// ------------------------------------------------------------------ formula properties

double ToSteel::Get_Density(double t) {
  // Both calls also store their results in FTLikvidus and FTsolidus, so every formula property
  // call rewrites those fields.
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  auto liquid = [&](double x) { return 6980.0 + 0.0008 * (1600.0 - x) - 0.128 * FC - 0.069 * FSi - 0.0035 * FMn; };
  double r;
  if (t <= ts) {
    r = 7800.0;
  } else if (t >= tl) {
    r = liquid(t);
  } else {
    // The solid fraction runs from 0 at the liquidus to 1 at the solidus. Halfway between them the
    // result is the mean of the liquid density at the liquidus and 7800.
    const double fs = (tl - t) / (tl - ts);
    r = (1.0 - fs) * liquid(tl) + fs * 7800.0;
  }
  // Floor of 6000 kg/m3, whatever the liquid formula gives at high temperature.
  return r < 6000.0 ? 6000.0 : r;
}

double ToSteel::Get_Conductivity(double t) {
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  auto solid = [&](double x) {
    return 45.79 - 0.055 * x - 6.323 * FC + 75.586 * FMn + 2.4e-5 * x * x - 83.0 * FMn * FMn;
  };
  double k;
  if (t >= tl) {
    k = 26.0;
  } else if (t <= ts) {
    k = solid(t);
  } else {
    const double fs = (tl - t) / (tl - ts);
    k = (1.0 - fs) * 26.0 + fs * solid(t);
  }
  // When the solid formula or the blend drops below 26 W/mK, a cubic in temperature alone replaces
  // it, ignoring composition.
  if (k < 26.0) k = 58.676491 - 0.051443 * t + 2.320847e-5 * t * t - 9.405061e-11 * t * t * t;
  return k;
}

double ToSteel::KapacitaAt(double t, double tl, double ts) const {
  auto solid = [&](double x) { return 0.192 * x + 487.955 - 103.0 * FC + 130.0 * FC * FC; };
  double c;
  if (t >= tl) {
    c = 840.0;
  } else if (t <= ts) {
    c = solid(t);
  } else {
    const double fs = (tl - t) / (tl - ts);
    c = (1.0 - fs) * 840.0 + fs * solid(t);
  }
  // Below 400 J/kgK the composition terms are dropped.
  if (c < 400.0) c = 0.192 * t + 487.955;
  return c;
}

double ToSteel::Get_Kapacita(double t) {
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  return KapacitaAt(t, tl, ts);
}

double ToSteel::Get_Entalpie(double tx) {
  // Liquidus and solidus do not change during the sum: taken once.
  const double tl = GetTlikvidus();
  const double ts = GetTSolidus();
  // A rectangle sum of the capacity at each whole degree from 1 to round(tx), in 1 K steps from 0
  // degC. For tx = 1000 that is 1000 terms. A negative tx gives an empty sum, 0.
  const int64_t n = std::min<int64_t>(RoundToInt(tx), kMaxEnthalpySteps);
  double s = 0.0;
  for (int64_t i = 1; i <= n; ++i) s += KapacitaAt(static_cast<double>(i), tl, ts);
  if (tx <= ts) return s;
  const double l = Get_Latentni();
  // Latent heat is released linearly across the mushy zone; at a temperature halfway between
  // solidus and liquidus, half of it is added.
  if (tx > ts && tx < tl) return s + l * (tx - ts) / (tl - ts);
  return s + l;
}

// ------------------------------------------------------------------ table lookups

int ToSteel::TableRows() const noexcept {
  // A negative row count is taken as 0. The result is also bounded by the shortest of the eight
  // arrays.
  std::size_t n = FNTemperatures > 0 ? static_cast<std::size_t>(FNTemperatures) : 0;
  for (const T1Ddouble* a :
       {&FTemperature, &FCapacity, &FConductivity, &FDensity, &FEntalphy, &FContraction, &FAlfa, &FViscosity})
    n = std::min(n, a->size());
  return static_cast<int>(n);
}

double ToSteel::Lookup(const T1Ddouble& p, double t) const noexcept {
  // The same bound as TableRows, but only against the temperature array and the property asked
  // for.
  const std::size_t n = std::min(
      {FNTemperatures > 0 ? static_cast<std::size_t>(FNTemperatures) : std::size_t{0}, FTemperature.size(), p.size()});
  if (n == 0) return 0.0;
  const double* tt = FTemperature.data();
  if (!(t >= tt[0])) return p[0];  // below the first row (or not a number)
  if (t >= tt[n - 1]) return p[n - 1];
  // tt[lo] <= t < tt[hi] holds throughout, whatever the order of the rows, so
  // the result always comes from two neighbouring rows that bracket t.
  std::size_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (tt[mid] <= t)
      lo = mid;
    else
      hi = mid;
  }
  // The bracket guarantees tt[hi] > tt[lo], so there is no division by zero. For rows at 1500 and
  // 1510 degC with values 700 and 720, t = 1505 gives 710.
  return p[lo] + (p[hi] - p[lo]) * (t - tt[lo]) / (tt[hi] - tt[lo]);
}

// TableRows needs all eight arrays, so a single short array sends all four Vl getters to the
// formulas.
double ToSteel::GetVlCapacity(double t) { return FIDSyes && TableRows() > 0 ? Get_CapacityIDS(t) : Get_Kapacita(t); }
double ToSteel::GetVlConductivity(double t) {
  return FIDSyes && TableRows() > 0 ? Get_ConductivityIDS(t) : Get_Conductivity(t);
}
double ToSteel::GetVlHustota(double t) { return FIDSyes && TableRows() > 0 ? Get_DensityIDS(t) : Get_Density(t); }
double ToSteel::GetVlEntalphy(double t) { return FIDSyes && TableRows() > 0 ? Get_EntalphyIDS(t) : Get_Entalpie(t); }

// ------------------------------------------------------------------ indexed rows

namespace {

template <class V>
bool InRows(int i, int n, const V& a) {
  // The index must be inside both FNTemperatures and the actual array length, so a stale row count
  // cannot index past a shorter array.
  return i >= 0 && i < n && static_cast<std::size_t>(i) < a.size();
}

}  // namespace

// Expands to one bounds-checked getter and setter pair per property array.
#define SM_STEEL_ROW(Name, Array)                                                                      \
  double ToSteel::Get##Name(int i) const { return InRows(i, FNTemperatures, Array) ? Array[i] : 0.0; } \
  void ToSteel::Set##Name(int i, double v) {                                                           \
    if (InRows(i, FNTemperatures, Array)) Array[i] = v;                                                \
  }

SM_STEEL_ROW(Temperature, FTemperature)
SM_STEEL_ROW(Entalphy, FEntalphy)
SM_STEEL_ROW(Capacity, FCapacity)
SM_STEEL_ROW(Conductivity, FConductivity)
SM_STEEL_ROW(Density, FDensity)
SM_STEEL_ROW(Contraction, FContraction)
SM_STEEL_ROW(Alfa, FAlfa)
SM_STEEL_ROW(Viscosity, FViscosity)
#undef SM_STEEL_ROW

std::string ToSteel::GetSign(int i) const { return InRows(i, FNTemperatures, FSign) ? FSign[i] : std::string(); }
void ToSteel::SetSign(int i, const std::string& v) {
  if (InRows(i, FNTemperatures, FSign)) FSign[i] = v;
}
int ToSteel::GetZn(int i) const { return InRows(i, FNTemperatures, FZn) ? FZn[i] : 0; }
void ToSteel::SetZn(int i, int v) {
  if (InRows(i, FNTemperatures, FZn)) FZn[i] = v;
}

}  // namespace sm
