/*
 * Computes how much heat each mould plate removes and spreads it over the strand inside the mould,
 * and reads and writes the mould, distribution and thermocouple sheets. Surroundings collects
 * level, speed, mould height, slab mesh and surface temperatures from the owner's siblings.
 * CalculationHeatFlow turns these into plate areas, plate heat QSR..QRIGHT, mean fluxes mQ.. and
 * coefficients. CalculationDistributionHeatFlow reads those plate values, so it must run after
 * CalculationHeatFlow. GetTstrip stores FTstrip, which GetDmarks and GetQpowder read, so it must
 * be called first.
 */
#include "boundary/UoMould.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"

namespace sm {

namespace {

// Water: density 1000 kg/m³, specific heat 4183 J/(kg·K).
constexpr double kWaterDensity = 1000;
constexpr double kWaterHeat = 4183;

// Header of the mould sheet; the position of each name is the column index that ReadMouldSheet
// reads and GetToXLS writes, e.g. WIDTH is column 4.
const std::vector<std::string> kMouldColumns = {
    "MOLD_ID",         "STRAND_NO",      "MOLD_TYPE",      "THICKNESS",       "WIDTH",          "TW_INPUT_LR",
    "TW_Output_LR",    "FLOW_LR",        "TW_Input_SR",    "TW_Output_SR",    "Flow_SR",        "TW_Input_LEFT",
    "TW_Output_LEFT",  "Flow_LEFT",      "TW_Input_RIGHT", "TW_Output_RIGHT", "Flow_RIGHT",     "Amp_Oscillation",
    "Freq_Oscillation", "IDPowder",      "Level_MIN",      "Level_MAX",       "Level_DEF"};

// Header of the distribution sheet; POINT0..POINT4 are columns 6..10, one per grid column.
const std::vector<std::string> kDistributionColumns = {"ID", "STRAND_NO", "MOLD_DISTR_TYPE", "WIDTH",  "LOCATION", "Z",
                                                       "POINT0", "POINT1", "POINT2",      "POINT3", "POINT4"};

// Header of the thermocouple sheet; ROW holds 1 for the upper and 2 for the lower row.
const std::vector<std::string> kBPSColumns = {"ID", "STRAND_NO", "THICKNESS", "PLATE", "ROW", "Z", "X", "H", "T"};

// Grid rows of a face that the distribution sheet carries; rows 0 and 6 are
// derived from the level, the mould height and rows 1 and 5 before use.
constexpr int kFirstSheetRow = 1;
constexpr int kLastSheetRow = 5;

// The thermocouple arrays by plate (SR, LR, left, right), row (upper, lower)
// and quantity (Z, X, H, T).
using BPSMember = TMould::TBPSArray TMould::*;
// Pointer-to-member table behind BPSArray; the plate order matches NBreakPS_SR, _LR, _LV, _PR in
// the sheet code.
constexpr BPSMember kBPS[4][2][4] = {
    {{&TMould::FBPS_ZHiSR, &TMould::FBPS_XHiSR, &TMould::FBPS_HHiSR, &TMould::FBPS_THiSR},
     {&TMould::FBPS_ZLowSR, &TMould::FBPS_XLowSR, &TMould::FBPS_HLowSR, &TMould::FBPS_TLowSR}},
    {{&TMould::FBPS_ZHiLR, &TMould::FBPS_XHiLR, &TMould::FBPS_HHiLR, &TMould::FBPS_THiLR},
     {&TMould::FBPS_ZLowLR, &TMould::FBPS_XLowLR, &TMould::FBPS_HLowLR, &TMould::FBPS_TLowLR}},
    {{&TMould::FBPS_ZHiLf, &TMould::FBPS_XHiLf, &TMould::FBPS_HHiLf, &TMould::FBPS_THiLf},
     {&TMould::FBPS_ZLowLf, &TMould::FBPS_XLowLf, &TMould::FBPS_HLowLf, &TMould::FBPS_TLowLf}},
    {{&TMould::FBPS_ZHiRg, &TMould::FBPS_XHiRg, &TMould::FBPS_HHiRg, &TMould::FBPS_THiRg},
     {&TMould::FBPS_ZLowRg, &TMould::FBPS_XLowRg, &TMould::FBPS_HLowRg, &TMould::FBPS_TLowRg}},
};

// Clamps a negative water rise to zero: in 34.6, out 39.5 gives 4.9; in 39.5, out 34.6 gives 0.
double Rise(double in, double out) {
  const double d = out - in;
  return d < 0 ? 0 : d;
}

// Reads a number cell into target; an unreadable cell leaves it unchanged.
void ReadFloat(const Worksheet& ws, int col, int row, double& target) {
  bool ok = false;
  // The default 0 is discarded; only the ok flag decides whether target changes.
  const double v = xls::FloatOr(ws, col, row, 0, &ok);
  if (ok) target = v;
}

void ReadInt(const Worksheet& ws, int col, int row, int& target) {
  bool ok = false;
  const int v = xls::IntOr(ws, col, row, 0, &ok);
  if (ok) target = v;
}

bool HasSheet(const Workbook& xls, int index) { return index >= 0 && index < xls.SheetCount(); }

// rows x cols zeros, reusing the rows already there.
void Zeros(T2Ddouble& a, int rows, int cols) {
  // resize keeps the row vectors already present, and assign resets each one to cols zeros.
  a.resize(static_cast<std::size_t>(rows));
  for (T1Ddouble& row : a) row.assign(static_cast<std::size_t>(cols), 0.0);
}

}  // namespace

TMould::TMould(TInitData* owner) : TPersistent(owner, 800300) {
  Library().LastResult = 0;

  static constexpr double kRowZ[5] = {200, 350, 500, 650, 800};
  static constexpr double kWide[5][5] = {{0.9, 0.9, 0.9, 0.9, 0.6},
                                         {1.0, 1.0, 1.0, 1.0, 0.6},
                                         {0.9, 0.9, 0.9, 0.8, 0.5},
                                         {0.9, 0.9, 0.9, 0.8, 0.3},
                                         {0.8, 0.8, 0.8, 0.8, 0.3}};
  static constexpr double kNarrow[5][5] = {{0.6, 1.0, 1.0, 1.0, 0.6},
                                           {0.6, 1.0, 1.0, 1.0, 0.6},
                                           {0.3, 1.0, 1.0, 1.0, 0.3},
                                           {0.3, 0.9, 0.9, 0.9, 0.3},
                                           {0.3, 0.8, 0.8, 0.8, 0.3}};
  static constexpr double kSecondNarrow[5][5] = {{0.9, 1.0, 1.0, 1.0, 0.6},
                                                 {1.0, 1.0, 1.0, 1.0, 0.6},
                                                 {0.9, 0.9, 0.9, 0.9, 0.5},
                                                 {0.9, 0.9, 0.9, 0.8, 0.3},
                                                 {0.8, 0.8, 0.8, 0.8, 0.3}};
  // Both wide faces use kWide; face 2 uses kNarrow and face 3 uses kSecondNarrow.
  const double (*grids[GridFaces])[5] = {kWide, kWide, kNarrow, kSecondNarrow};
  for (int f = 0; f < GridFaces; ++f)
    for (int r = 0; r < 5; ++r) {
      // The tables fill grid rows 1..5 only; CalculationDistributionHeatFlow derives rows 0 and 6.
      Z[f][r + 1] = kRowZ[r];
      for (int c = 0; c < GridCols; ++c) Weight[f][r + 1][c] = grids[f][r][c];
    }

  VoPowder = std::make_unique<TPowder>(owner);
}

TMould::~TMould() = default;

TMould::TBPSArray* TMould::BPSArray(int plate, int row, int quantity) {
  // Returns nullptr for any index out of range, so a caller passing unchecked input must test the
  // result.
  if (plate < 0 || plate > 3 || row < 0 || row > 1 || quantity < 0 || quantity > 3) return nullptr;
  return &(this->*kBPS[plate][row][quantity]);
}

// Without an owner, strand 1 and thickness 200 are used for matching sheet rows.
int TMould::GlobalStrand() const { return Owner ? Owner->GlobalStrand : 1; }
int TMould::GlobalThickness() const { return Owner ? Owner->GlobalThickness : 200; }

// ------------------------------------------------------------------ getters

double TMould::GetLevel() {
  THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  if (heat == nullptr) return 100;
  // Level_DEF is corrected as a side effect, but the value returned is the heat's Level, not
  // Level_DEF.
  if (Level_DEF <= 0) Level_DEF = 100;
  return heat->Level;
}

double TMould::GetDtSR() { return FDtSR = Rise(TwInputSR, TwOutputSR); }
double TMould::GetDtLR() { return FDtLR = Rise(TwInputLR, TwOutputLR); }
double TMould::GetDtLEFT() { return FDtLEFT = Rise(TwInputLEFT, TwOutputLEFT); }
double TMould::GetDtRIGHT() { return FDtRIGHT = Rise(TwInputRIGHT, TwOutputRIGHT); }

double TMould::GetTstrip() {
  THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  if (heat == nullptr) {
    FTstrip = 0;
    LogModelEvent(KindError, 302, "Error of negative strip");
    return FTstrip;
  }
  return GetTstrip(heat->CastSpeed);
}

double TMould::GetTstrip(double CastSpeed) {
  // Negative oscillation settings are overwritten with 12 mm and 75 per minute and stay that way.
  if (Amplitude < 0) Amplitude = 12;
  if (Frequency < 0) Frequency = 75;
  const double omega = 2 * std::numbers::pi * Frequency;
  const double arg = 1000 * CastSpeed / (omega * Amplitude);
  double t = std::nan("");
  // Example: Frequency 75, Amplitude 12, speed 1.0 give omega ≈ 471.24, arg ≈ 0.1768, acos ≈
  // 1.393, t ≈ 0.1273 × 1.393 ≈ 0.177 s. A zero setting or an arg outside −1..1 leaves t NaN.
  if (Frequency != 0 && Amplitude != 0 && std::isfinite(arg) && arg >= -1 && arg <= 1) t = 60 / omega * std::acos(arg);
  if (!std::isfinite(t)) {
    FTstrip = 0;
    LogModelEvent(KindError, 302, "Error of negative strip");
    return FTstrip;
  }
  FTstrip = t;
  return FTstrip;
}

double TMould::GetDmarks() {
  // Uses the stored FTstrip. With Amplitude 12 and FTstrip 0.177: 0.065 × 5.08 × 56.5^0.177 ≈ 0.33
  // × 2.05 ≈ 0.68.
  const double d = 0.065 * std::pow(1.145, Amplitude) * std::pow(200 * std::pow(0.9, Amplitude), FTstrip);
  if (!std::isfinite(d)) {
    FDmarks = 0;
    LogModelEvent(KindError, 303, "Error in calculating the depth of oscillatory wrinkles");
    return FDmarks;
  }
  FDmarks = d;
  return FDmarks;
}

double TMould::GetQpowder() {
  THeat* heat = Owner ? Owner->VoHeat.get() : nullptr;
  if (heat == nullptr) {
    FQpowder = 0;
    LogModelEvent(KindError, 304, "Error in calculating the consumption of powder");
    return FQpowder;
  }
  return GetQpowder(heat->CastSpeed);
}

double TMould::GetQpowder(double CastSpeed) {
  if (!VoPowder) {
    FQpowder = 0;
    LogModelEvent(KindError, 304, "Error in calculating the consumption of powder");
    return FQpowder;
  }
  const double viscosity = VoPowder->ViscosityPr;
  // A non-positive viscosity or speed gives 0 without logging an error.
  if (viscosity <= 0 || CastSpeed <= 0) {
    FQpowder = 0;
    return FQpowder;
  }
  // Uses the FTstrip stored by the last GetTstrip, not one computed at this CastSpeed.
  const double q = 1.7 * FTstrip / (std::sqrt(viscosity) * CastSpeed);
  if (!std::isfinite(q)) {
    FQpowder = 0;
    LogModelEvent(KindError, 304, "Error in calculating the consumption of powder");
    return FQpowder;
  }
  FQpowder = q;
  return FQpowder;
}

// -------------------------------------------------------------- calculation

TMouldSurroundings TMould::Surroundings() {
  // Each missing sibling throws, so callers get no partly filled surroundings.
  if (Owner == nullptr) throw std::runtime_error("mould: no owner");
  TCaster* caster = Owner->VoCaster.get();
  TSlab* slab = Owner->VoSlab.get();
  THeat* heat = Owner->VoHeat.get();
  if (caster == nullptr) throw std::runtime_error("mould: no caster");
  if (slab == nullptr) throw std::runtime_error("mould: no slab");
  if (heat == nullptr) throw std::runtime_error("mould: no heat");
  TMouldSurroundings s;
  s.Level = heat->Level;
  s.CastSpeed = heat->CastSpeed;
  s.MoldHeight = caster->MoldHeight;
  s.Width = slab->Width;
  s.Height = slab->Height;
  s.nw = slab->nw;
  s.nh = slab->nh;
  s.dw = slab->dw;
  s.dh = slab->dh;
  s.dz = slab->dz;
  // The temperature field is optional; the lambdas keep the field pointer, and the distribution
  // refuses to run when they are empty.
  if (const TTemperatureFile* field = Owner->VoTemperature.get()) {
    s.GetTSR = [field](int i, int k) { return field->GetTSR(i, k); };
    s.GetTLR = [field](int i, int k) { return field->GetTLR(i, k); };
    s.GetTSIDE = [field](int i, int k) { return field->GetTSIDE(i, k); };
  }
  return s;
}

void TMould::CalculationHeatFlow() { CalculationHeatFlow(Surroundings()); }

void TMould::CalculationHeatFlow(const TMouldSurroundings& s) {
  const double span = s.MoldHeight - s.Level;  // mm of strand in contact below the meniscus
  // mm² to m²: span 800 (900 − 100) and width 1500 give 1.2 m²; thickness 205 gives 0.164 m².
  FAreaSR = span * s.Width / 1e6;
  FAreaVR = span * s.Width / 1e6;
  FAreaPr = span * s.Height / 1e6;
  FAreaLv = span * s.Height / 1e6;
  // A non-positive area is replaced (0.5 m² wide, 0.2 m² narrow) so the divisions below stay
  // finite.
  if (FAreaSR <= 0) {
    LogModelEvent(KindWarning, 308, "Error dimension of mould is very small");
    FAreaSR = 0.5;
  }
  if (FAreaVR <= 0) {
    LogModelEvent(KindWarning, 309, "Error dimension of mould is very small");
    FAreaVR = 0.5;
  }
  if (FAreaPr <= 0 || FAreaLv <= 0) {
    LogModelEvent(KindWarning, 310, "Error dimension of mould is very small");
    FAreaPr = 0.2;
    FAreaLv = 0.2;
  }

  // PowderHeat gives a fixed 10800 W when the index is at most 0.01 or at least 1, including the 0
  // returned on error.
  FHeatPowder = PowderHeat(GetQpowder(s.CastSpeed));

  if (TokBySpeedYes == 1) {
    // Example: span 800 mm at 1 m/min gives t = 48 s and sqrt ≈ 6.93, so mQSR ≈ 2688000 − 263630 ×
    // 6.93 ≈ 861500 W/m².
    const double t = span / 1000 / s.CastSpeed * 60;  // dwell time in the mould, s
    // Zero speed makes t infinite and negative speed makes it negative; both throw before any Q
    // changes.
    if (!std::isfinite(t) || t < 0) throw std::domain_error("mould: dwell time cannot be computed");
    const double root = std::sqrt(t);
    mQSR = A_SR - B_SR * root;
    mQLR = A_LR - B_LR * root;
    mQLEFT = A_Left - B_Left * root;
    mQRIGHT = A_Right - B_Right * root;
    QSR = mQSR * FAreaSR;
    QLR = mQLR * FAreaVR;
    QLEFT = mQLEFT * FAreaLv;
    QRIGHT = mQRIGHT * FAreaPr;
  } else {
    FDtSR = Rise(TwInputSR, TwOutputSR);
    FDtLR = Rise(TwInputLR, TwOutputLR);
    FDtRIGHT = Rise(TwInputRIGHT, TwOutputRIGHT);
    FDtLEFT = Rise(TwInputLEFT, TwOutputLEFT);
    if (FDtLR == 0) LogModelEvent(KindWarning, 305, "Warning delta temperature of large radius is zero");
    if (FDtSR == 0) LogModelEvent(KindWarning, 306, "Warning delta temperature of small radius is zero");
    if (FDtRIGHT == 0) LogModelEvent(KindWarning, 307, "Warning delta temperature of side is zero");
    if (FDtLEFT == 0) LogModelEvent(KindWarning, 308, "Warning delta temperature of side is zero");
    // Flow in l/min becomes m³/s through /1000/60. A rise of 4.9 K at 2560 l/min gives about
    // 874500 W, and over 1.2 m² about 728800 W/m².
    auto heat = [](double rise, double flow) { return kWaterDensity * kWaterHeat * rise * flow / 1000 / 60; };
    QSR = heat(FDtSR, FlowSR);
    QLR = heat(FDtLR, FlowLR);
    QRIGHT = heat(FDtRIGHT, FlowRIGHT);
    QLEFT = heat(FDtLEFT, FlowLEFT);
    mQSR = QSR / FAreaSR;
    mQLR = QLR / FAreaVR;
    mQRIGHT = QRIGHT / FAreaPr;
    mQLEFT = QLEFT / FAreaLv;
  }

  // The total also adds the powder term and the fixed loss to the surroundings, not only the four
  // plates.
  Qoverall = QLR + QSR + QRIGHT + QLEFT + FHeatPowder + FTeploOkoli;

  // Example: 728800 / 1350 ≈ 540 W/(m²K); a zero divisor sets all four to 0 instead of dividing.
  if (FdeltaTkrys != 0) {
    HTCSR = mQSR / FdeltaTkrys;
    HTCLR = mQLR / FdeltaTkrys;
    HTCRIGHT = mQRIGHT / FdeltaTkrys;
    HTCLEFT = mQLEFT / FdeltaTkrys;
  } else {
    HTCSR = HTCLR = HTCRIGHT = HTCLEFT = 0;
  }
}

void TMould::CalculationDistributionHeatFlow() { CalculationDistributionHeatFlow(Surroundings()); }

void TMould::CalculationDistributionHeatFlow(const TMouldSurroundings& s) {
  // The level as GetLevel gives it with a heat object.
  if (Level_DEF <= 0) Level_DEF = 100;
  // The level comes from s, so a caller passing its own surroundings decides the meniscus
  // position.
  const double level = s.Level;
  const double span = s.MoldHeight - level;

  // Complete the grids: first and last row from the level, the mould height
  // and their neighbours; the columns spread evenly over the half width or
  // the thickness.
  double step[GridFaces];
  // Z, x and Weight are completed before the checks below, so they change even when the method
  // then throws.
  for (int f = 0; f < GridFaces; ++f) {
    Z[f][0] = level;
    Z[f][GridRows - 1] = s.MoldHeight;
    for (int c = 0; c < GridCols; ++c) {
      Weight[f][0][c] = Weight[f][1][c];
      Weight[f][GridRows - 1][c] = 0.5 * Weight[f][GridRows - 2][c];
    }
    // Wide faces cover half the width with four steps: width 1500 gives x = 0, 187.5, 375, 562.5,
    // 750. Narrow faces cover the whole thickness, e.g. 205 gives steps of 51.25.
    step[f] = f < 2 ? s.Width / 8 : s.Height / 4;
    for (int c = 0; c < GridCols; ++c) x[f][c] = c * step[f];
  }

  if (!(span > 0) || !(s.dz > 0)) throw std::domain_error("mould: no strand length inside the mould");
  const double nodes = span / s.dz;
  if (!std::isfinite(nodes) || nodes > 1e6) throw std::domain_error("mould: too many length nodes");
  if (s.nw < 1 || s.nh < 1 || s.nw > 100000 || s.nh > 100000) throw std::domain_error("mould: no cross nodes");
  // Span 800 and dz ≈ 26.03 give nodes ≈ 30.74; RoundToInt makes this an integer interval count,
  // and one more node covers both ends.
  const int nz = static_cast<int>(RoundToInt(nodes)) + 1;

  // grid selects Z/x/Weight; share is 2 for wide faces, whose half width must carry half the plate
  // heat; surface points into s.
  struct Face {
    int grid;
    double in, out, mQ, plateHeat, share;
    const std::function<double(int, int)>* surface;
    int n;
    double spacing;
  };
  // Only grids 0..2 are used; the narrow face takes the RIGHT plate's water and heat, and grid 3
  // is only read and written.
  const Face faces[3] = {
      {0, TwInputSR, TwOutputSR, mQSR, QSR, 2, &s.GetTSR, s.nw, s.dw},
      {1, TwInputLR, TwOutputLR, mQLR, QLR, 2, &s.GetTLR, s.nw, s.dw},
      {2, TwInputRIGHT, TwOutputRIGHT, mQRIGHT, QRIGHT, 1, &s.GetTSIDE, s.nh, s.dh},
  };

  std::array<TDistribution, 3>& results = distribution_;
  for (int fi = 0; fi < 3; ++fi) {
    const Face& face = faces[fi];
    // An empty surface function means Surroundings found no temperature field.
    if (!*face.surface) throw std::runtime_error("mould: no temperature field");
    const auto& Zf = Z[face.grid];
    const auto& xf = x[face.grid];
    const auto& Wf = Weight[face.grid];
    const double B = step[face.grid];
    TDistribution& res = results[static_cast<std::size_t>(fi)];
    Zeros(res.Q, nz, face.n);
    Zeros(res.A, nz, face.n);
    Zeros(res.T, nz, face.n);
    res.Tw.assign(static_cast<std::size_t>(nz), 0.0);

    // r is the grid cell along the mould and only moves forward with k, so the grid rows must rise
    // with Z.
    int r = 0;
    for (int k = 0; k < nz; ++k) {
      const double z = k * s.dz;
      // The water warms linearly from inlet at the meniscus (z = 0) to outlet at z = span.
      res.Tw[k] = face.in + (face.out - face.in) * z / span;
      // D is the current cell height and B the column step; a zero product would divide by zero
      // below.
      const double D = Zf[r + 1] - Zf[r];
      if (D * B == 0) throw std::domain_error("mould: empty cell of the distribution grid");
      // c is the column cell; it restarts at 0 for each length node.
      int c = 0;
      for (int j = 0; j < face.n; ++j) {
        const double xj = j * face.spacing;
        const double T = (*face.surface)(j, k);
        res.T[k][j] = T;
        // Bilinear blend of the four cell corners; z counts from the meniscus and Z from the mould
        // top, hence the subtracted level. At z = 0, x = 0 on a wide face only corner (0,0)
        // counts, giving w = Weight[f][0][0] = 0.9.
        double w = 0;
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b)
            w += (D - std::fabs(z - (Zf[r + a] - level))) * Wf[r + a][c + b] * (B - std::fabs(xj - xf[c + b])) / (D * B);
        const double diff = T - res.Tw[k];
        if (diff == 0) throw std::domain_error("mould: surface temperature equals the water temperature");
        // Q is the weighted mean flux and A the coefficient that gives this flux across T − Tw.
        res.Q[k][j] = w * face.mQ;
        res.A[k][j] = w * face.mQ / diff;
        // The cap at GridCols − 2 keeps c + 1 a valid column; nodes past the last column are
        // extrapolated from the last cell.
        if (xj + face.spacing > xf[c + 1] && c < GridCols - 2) ++c;
      }
      // The cap at GridRows − 2 keeps r + 1 at most 6.
      if (z + s.dz > Zf[r + 1] - level && r < GridRows - 2) ++r;
    }

    // Scale the face so that its integrated heat is the plate heat (the wide
    // faces are modelled over half the width).
    auto integral = [&](auto&& value) {
      double sum = 0;
      for (int k = 0; k < nz; ++k) {
        // Trapezoid rule: end nodes count half a step, and /1e6 converts mm² to m².
        const double dzk = (k == 0 || k == nz - 1) ? 0.5 * s.dz : s.dz;
        for (int j = 0; j < face.n; ++j) {
          const double sj = (j == 0 || j == face.n - 1) ? 0.5 * face.spacing : face.spacing;
          sum += dzk * sj / 1e6 * value(k, j);
        }
      }
      return sum;
    };
    const double S = integral([&](int k, int j) { return res.A[k][j] * (res.T[k][j] - res.Tw[k]); });
    // Scales A so that ∫A(T − Tw) equals plateHeat/share, e.g. 874500 W for the SR plate gives
    // 437250 W per modelled half.
    const double fa = face.plateHeat / (face.share * S);
    // A zero integral, such as from a zero mean flux, makes the factor infinite and aborts before
    // anything is published.
    if (!std::isfinite(fa)) throw std::domain_error("mould: the distribution carries no heat");
    for (auto& row : res.A)
      for (double& v : row) v *= fa;
    const double S2 = integral([&](int k, int j) { return res.Q[k][j]; });
    const double fq = face.plateHeat / (face.share * S2);
    if (!std::isfinite(fq)) throw std::domain_error("mould: the distribution carries no heat");
    for (auto& row : res.Q)
      for (double& v : row) v *= fq;
  }

  // Everything computed: publish the new arrays together.
  nw_m = s.nw;
  nh_m = s.nh;
  nz_m = nz;
  QtokMR.swap(results[0].Q);
  AlfaMR.swap(results[0].A);
  T_MR.swap(results[0].T);
  TokoliMR.swap(results[0].Tw);
  QtokVR.swap(results[1].Q);
  AlfaVR.swap(results[1].A);
  T_VR.swap(results[1].T);
  TokoliVR.swap(results[1].Tw);
  QtokBok.swap(results[2].Q);
  AlfaBok.swap(results[2].A);
  T_Bok.swap(results[2].T);
  TokoliBok.swap(results[2].Tw);
  RozlozeniVypocteno = true;
}

// ------------------------------------------------------------------- sheets

void TMould::SetFromXLS(Workbook& xls, int NuList, int NuList1) {
  // Each sheet has its own try, so an unreadable mould sheet does not stop the distribution sheet
  // from being read.
  try {
    if (HasSheet(xls, NuList)) ReadMouldSheet(xls.Sheet(NuList));
  } catch (const std::exception&) {
    // A sheet that cannot be read leaves the previous values.
  }
  try {
    if (HasSheet(xls, NuList1)) ReadDistributionSheet(xls.Sheet(NuList1));
  } catch (const std::exception&) {
  }
}

void TMould::ReadMouldSheet(const Worksheet& ws) {
  const int strand = GlobalStrand();
  const int thickness = GlobalThickness();
  const int last = ws.LastRow();
  // Row 0 is the header. Every matching row overwrites the values, so the last match wins; an
  // unreadable thickness cell defaults to the row index.
  for (int row = 1; row <= last; ++row) {
    const int id = xls::IntOr(ws, 0, row, row);
    const int rowStrand = xls::IntOr(ws, 1, row, 1);
    const int rowThickness = xls::IntOr(ws, 3, row, row);
    if (rowStrand != strand || rowThickness != thickness || id < 0) continue;
    ReadInt(ws, 2, row, Mold_Type);
    // Column 3 both selects the row and sets Thickness, so Thickness always equals the matched
    // global thickness.
    ReadFloat(ws, 3, row, Thickness);
    ReadFloat(ws, 4, row, ActualWidth);
    ReadFloat(ws, 5, row, FdefTW_Input_LR);
    ReadFloat(ws, 6, row, FdefTW_Output_LR);
    ReadFloat(ws, 7, row, FdefFLOW_LR);
    ReadFloat(ws, 8, row, FdefTW_Input_SR);
    ReadFloat(ws, 9, row, FdefTW_Output_SR);
    ReadFloat(ws, 10, row, FdefFlow_SR);
    ReadFloat(ws, 11, row, FdefTW_Input_LEFT);
    ReadFloat(ws, 12, row, FdefTW_Output_LEFT);
    ReadFloat(ws, 13, row, FdefFlow_LEFT);
    ReadFloat(ws, 14, row, FdefTW_Input_RIGHT);
    ReadFloat(ws, 15, row, FdefTW_Output_RIGHT);
    ReadFloat(ws, 16, row, FdefFlow_RIGHT);
    ReadFloat(ws, 17, row, Amplitude);
    ReadFloat(ws, 18, row, Frequency);
    ReadInt(ws, 19, row, IDpowder);
    ReadFloat(ws, 20, row, Level_MIN);
    ReadFloat(ws, 21, row, Level_MAX);
    ReadFloat(ws, 22, row, Level_DEF);
  }
}

void TMould::ReadDistributionSheet(const Worksheet& ws) {
  const int strand = GlobalStrand();
  const int thickness = GlobalThickness();
  // Each face fills grid rows 1..5 in sheet order; rows the sheet does not give keep their
  // previous values.
  int next[GridFaces] = {kFirstSheetRow, kFirstSheetRow, kFirstSheetRow, kFirstSheetRow};
  bool surplus = false;
  const int last = ws.LastRow();
  for (int row = 1; row <= last; ++row) {
    if (xls::IntOr(ws, 1, row, 1) != strand) continue;
    // Only distribution type 1 is read; unreadable cells count as strand 1, type 1 and thickness
    // 200.
    if (xls::IntOr(ws, 2, row, 1) != 1) continue;
    if (xls::IntOr(ws, 3, row, 200) != thickness) continue;
    const int face = xls::IntOr(ws, 4, row, -1);
    if (face < 0 || face >= GridFaces) continue;
    if (next[face] > kLastSheetRow) {
      surplus = true;
      continue;
    }
    const int g = next[face]++;
    ReadFloat(ws, 5, row, Z[face][g]);
    for (int c = 0; c < GridCols; ++c) ReadFloat(ws, 6 + c, row, Weight[face][g][c]);
  }
  if (surplus) LogModelEvent(KindWarning, 311, "Mould distribution: more than 5 rows for one face, the rest is ignored");
}

// Writes one mould row with ID 1, the global strand and thickness; values go to columns 5..18 in
// the order ReadMouldSheet reads them.
void TMould::GetToXLS(Workbook& xls, int NuList, int NuList1) {
  const int strand = GlobalStrand();
  const int thickness = GlobalThickness();
  if (NuList >= 0) {
    xls::WriteHeader(xls, NuList, kMouldColumns);
    Worksheet& ws = xls.Sheet(NuList);
    ws.SetInteger(0, 1, 1);
    ws.SetInteger(1, 1, strand);
    ws.SetInteger(2, 1, Mold_Type);
    ws.SetInteger(3, 1, thickness);
    ws.SetFloat(4, 1, ActualWidth);
    const double values[] = {FdefTW_Input_LR,    FdefTW_Output_LR,    FdefFLOW_LR,        FdefTW_Input_SR,
                             FdefTW_Output_SR,   FdefFlow_SR,         FdefTW_Input_LEFT,  FdefTW_Output_LEFT,
                             FdefFlow_LEFT,      FdefTW_Input_RIGHT,  FdefTW_Output_RIGHT, FdefFlow_RIGHT,
                             Amplitude,          Frequency};
    int col = 5;
    for (double v : values) ws.SetFloat(col++, 1, v);
    ws.SetInteger(19, 1, IDpowder);
    ws.SetFloat(20, 1, Level_MIN);
    ws.SetFloat(21, 1, Level_MAX);
    ws.SetFloat(22, 1, Level_DEF);
  }
  if (NuList1 >= 0) {
    xls::WriteHeader(xls, NuList1, kDistributionColumns);
    Worksheet& ws = xls.Sheet(NuList1);
    // 4 faces × 5 rows give rows 1..20, each row's ID equal to its sheet row; the type written is
    // FdistributionType, but reading accepts only 1.
    int row = 1;
    for (int f = 0; f < GridFaces; ++f)
      for (int g = kFirstSheetRow; g <= kLastSheetRow; ++g, ++row) {
        ws.SetInteger(0, row, row);
        ws.SetInteger(1, row, strand);
        ws.SetInteger(2, row, FdistributionType);
        ws.SetInteger(3, row, thickness);
        ws.SetInteger(4, row, f);
        ws.SetFloat(5, row, Z[f][g]);
        for (int c = 0; c < GridCols; ++c) ws.SetFloat(6 + c, row, Weight[f][g][c]);
      }
  }
}

void TMould::SetBPSFromXLS(Workbook& xls, int NuList) {
  if (!HasSheet(xls, NuList)) return;
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    const int strand = GlobalStrand();
    const int thickness = GlobalThickness();
    // Counts per plate and row; the ROW column (1 or 2) becomes index 0 or 1.
    int count[4][2] = {};
    bool surplus = false;
    const int last = ws.LastRow();
    for (int row = 1; row <= last; ++row) {
      if (xls::IntOr(ws, 1, row, 1) != strand) continue;
      if (xls::IntOr(ws, 2, row, thickness) != thickness) continue;
      const int plate = xls::IntOr(ws, 3, row, -1);
      const int level = xls::IntOr(ws, 4, row, 0);
      if (plate < 0 || plate > 3 || (level != 1 && level != 2)) continue;
      int& n = count[plate][level - 1];
      if (n >= BPSCapacity) {
        surplus = true;
        continue;
      }
      // BPSArray cannot return nullptr here, since plate, level − 1 and q were all checked.
      for (int q = 0; q < 4; ++q) ReadFloat(ws, 5 + q, row, (*BPSArray(plate, level - 1, q))[n]);
      ++n;
    }
    // Each plate's count is the larger of its two rows; entries past the shorter row's count keep
    // older values.
    NBreakPS_SR = std::max(count[0][0], count[0][1]);
    NBreakPS_LR = std::max(count[1][0], count[1][1]);
    NBreakPS_LV = std::max(count[2][0], count[2][1]);
    NBreakPS_PR = std::max(count[3][0], count[3][1]);
    if (surplus)
      LogModelEvent(KindWarning, 312, "Breakout prediction: more than 50 thermocouples in one row of a plate, the rest is ignored");
  } catch (const std::exception&) {
    // A sheet that cannot be read leaves the previous values.
  }
}

// For each thermocouple the upper and lower row are written together: NBreakPS_SR = 3 fills rows
// 1..6 for plate 0. Reading back restores a count of 3 per row.
void TMould::GetBPSToXLS(Workbook& xls, int NuList) {
  if (NuList < 0) return;
  xls::WriteHeader(xls, NuList, kBPSColumns);
  Worksheet& ws = xls.Sheet(NuList);
  const int strand = GlobalStrand();
  const int thickness = GlobalThickness();
  const int counts[4] = {NBreakPS_SR, NBreakPS_LR, NBreakPS_LV, NBreakPS_PR};
  int row = 1;
  for (int plate = 0; plate < 4; ++plate) {
    const int n = std::clamp(counts[plate], 0, static_cast<int>(BPSCapacity));
    for (int i = 0; i < n; ++i)
      for (int level = 0; level < 2; ++level, ++row) {
        ws.SetInteger(0, row, row);
        ws.SetInteger(1, row, strand);
        ws.SetInteger(2, row, thickness);
        ws.SetInteger(3, row, plate);
        ws.SetInteger(4, row, level + 1);
        for (int q = 0; q < 4; ++q) ws.SetFloat(5 + q, row, (*BPSArray(plate, level, q))[i]);
      }
  }
}

}  // namespace sm
