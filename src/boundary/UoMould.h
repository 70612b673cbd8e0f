// The mould of the strand: its plates, their cooling water and the heat they
// extract, the distribution of that heat over the part of the strand inside
// the mould, the oscillation with its derived quantities, the mould-level
// limits and the breakout-prediction thermocouples. The mould owns the
// casting powder.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "boundary/UoPowder.h"
#include "core/UoInit.h"
#include "platform/OwnedCopy.h"
#include "core/UoTypes.h"

namespace sm {

class Worksheet;

// What the mould calculations take from the caster, the slab mesh, the heat
// and the temperature field. TMould::Surroundings() gathers it through the
// owner; the calculations can also be given one directly.
struct TMouldSurroundings {
  double Level = 100;        // meniscus below the mould top, mm (THeat.Level)
  double CastSpeed = 1.0;    // m/min (THeat.CastSpeed)
  double MoldHeight = 900;   // mm (TCaster.MoldHeight)
  double Width = 1500;       // slab width, mm (TSlab)
  double Height = 205;       // slab thickness, mm
  int nw = 32;
  int nh = 15;
  double dw = 750.0 / 31;
  double dh = 205.0 / 14;
  double dz = 26000.0 / 999;
  // Surface temperature of the small-radius, large-radius and narrow face at
  // (cross node, length node).
  std::function<double(int, int)> GetTSR;
  std::function<double(int, int)> GetTLR;
  std::function<double(int, int)> GetTSIDE;
};

class TMould : public TPersistent {
 public:
  static constexpr int GridRows = 7;     // rows of a weight grid along the mould
  static constexpr int GridCols = 5;     // columns across the face
  static constexpr int GridFaces = 4;    // SR, LR, narrow face, second narrow face
  static constexpr int BPSCapacity = 50; // thermocouples per plate and row

  // CreateMould: the initial values below, clears the library's last result
  // code and creates the powder.
  explicit TMould(TInitData* owner = nullptr);
  ~TMould() override;

  TOwnedPtr<TPowder> VoPowder;  // copy-assignable: see platform/OwnedCopy.h

  // Kind of mould, as kept in the mould sheet.
  int Mold_Type = 0;
  double Thickness = 203;     // mm
  double ActualWidth = 1530;  // mm
  int WidthChangeMode = 0;
  double OldWidth = 1530;
  double NewWidth = 1530;
  double NegativeStrip = 10;
  double Amplitude = 12;  // mm
  double Frequency = 75;  // cycles per minute
  // Identifier of the casting powder in use.
  int IDpowder = 0;
  double Level_MIN = 150;
  double Level_MAX = 50;
  double Level_DEF = 80;

  // Actual water of the four plates: inlet, outlet (°C) and flow (l/min).
  double TwInputSR = 34.6, TwOutputSR = 39.5, FlowSR = 2560;
  double TwInputLR = 34.6, TwOutputLR = 39.5, FlowLR = 2560;
  double TwInputLEFT = 34.6, TwOutputLEFT = 39.5, FlowLEFT = 400;
  double TwInputRIGHT = 34.6, TwOutputRIGHT = 39.5, FlowRIGHT = 400;

  // Default water per plate as kept in the mould sheet.
  double FdefTW_Input_SR = 0, FdefTW_Output_SR = 0, FdefFlow_SR = 0;
  double FdefTW_Input_LR = 0, FdefTW_Output_LR = 0, FdefFLOW_LR = 0;
  double FdefTW_Input_LEFT = 0, FdefTW_Output_LEFT = 0, FdefFlow_LEFT = 0;
  double FdefTW_Input_RIGHT = 0, FdefTW_Output_RIGHT = 0, FdefFlow_RIGHT = 0;

  // Tw: water temperature; TwInput: common inlet water temperature of the mould (°C).
  double TwInput = 0;
  double PressureWaterInput = 0;

  // 1: plate heat from the dwell time in the mould; otherwise from the water.
  int TokBySpeedYes = 0;
  // Dwell-time law mQ = A - B * sqrt(t), W/m² and W/(m²·s^0.5).
  double A_SR = 2688000, B_SR = 263630;
  double A_LR = 2688000, B_LR = 263630;
  double A_Left = 2688000, B_Left = 263630;
  double A_Right = 2688000, B_Right = 263630;
  // A and B name the small-radius coefficients.
  double A() const { return A_SR; }
  void SetA(double v) { A_SR = v; }
  double B() const { return B_SR; }
  void SetB(double v) { B_SR = v; }

  // Heat removed by each plate (W), its mean flux (W/m²) and coefficient.
  double QSR = 0, QLR = 0, QLEFT = 0, QRIGHT = 0;
  // Qoverall: heat removed by all plates together (W).
  double Qoverall = 0;
  double mQSR = 0, mQLR = 0, mQLEFT = 0, mQRIGHT = 0;
  // HTC...: mean heat-transfer coefficient of each plate (W/m2K).
  double HTCSR = 0, HTCLR = 0, HTCLEFT = 0, HTCRIGHT = 0;
  // Contact areas below the meniscus (m²): SR, LR, RIGHT and LEFT plate.
  double FAreaSR = 0, FAreaVR = 0, FAreaPr = 0, FAreaLv = 0;
  double FHeatPowder = 10800;  // W
  double FTeploOkoli = 18000;  // W lost to the surroundings
  double FdeltaTkrys = 1350;   // K, divisor of the mean coefficients

  // NBreakPS_...: breakout-prediction (BPS) thermocouples per plate: SR, LR, LV left, PR right.
  int NBreakPS_SR = 0, NBreakPS_LR = 0, NBreakPS_LV = 0, NBreakPS_PR = 0;

  // Breakout-prediction thermocouples: per plate (SR, LR, left Lf, right Rg)
  // and row (upper Hi, lower Low) the position along the mould Z, across the
  // plate X, the third co-ordinate H and the alarm temperature T.
  using TBPSArray = std::array<double, BPSCapacity>;
  TBPSArray FBPS_ZHiSR{}, FBPS_XHiSR{}, FBPS_HHiSR{}, FBPS_THiSR{};
  TBPSArray FBPS_ZLowSR{}, FBPS_XLowSR{}, FBPS_HLowSR{}, FBPS_TLowSR{};
  TBPSArray FBPS_ZHiLR{}, FBPS_XHiLR{}, FBPS_HHiLR{}, FBPS_THiLR{};
  TBPSArray FBPS_ZLowLR{}, FBPS_XLowLR{}, FBPS_HLowLR{}, FBPS_TLowLR{};
  TBPSArray FBPS_ZHiLf{}, FBPS_XHiLf{}, FBPS_HHiLf{}, FBPS_THiLf{};
  TBPSArray FBPS_ZLowLf{}, FBPS_XLowLf{}, FBPS_HLowLf{}, FBPS_TLowLf{};
  TBPSArray FBPS_ZHiRg{}, FBPS_XHiRg{}, FBPS_HHiRg{}, FBPS_THiRg{};
  TBPSArray FBPS_ZLowRg{}, FBPS_XLowRg{}, FBPS_HLowRg{}, FBPS_TLowRg{};

  // Indexed access to the alarm temperatures and positions (LV: left plate,
  // PV: right plate). An index outside 0 .. 49 reads 0 and writes nothing.
  // GetBreakPST/PSZ...: alarm temperature (T) and position (Z) of BPS thermocouple i per plate and row.
  double GetBreakPSTHiSR(int i) const { return BPSGet(FBPS_THiSR, i); }
  void SetBreakPSTHiSR(int i, double v) { BPSSet(FBPS_THiSR, i, v); }
  double GetBreakPSTLowSR(int i) const { return BPSGet(FBPS_TLowSR, i); }
  void SetBreakPSTLowSR(int i, double v) { BPSSet(FBPS_TLowSR, i, v); }
  double GetBreakPSTHiLR(int i) const { return BPSGet(FBPS_THiLR, i); }
  void SetBreakPSTHiLR(int i, double v) { BPSSet(FBPS_THiLR, i, v); }
  double GetBreakPSTLowLR(int i) const { return BPSGet(FBPS_TLowLR, i); }
  void SetBreakPSTLowLR(int i, double v) { BPSSet(FBPS_TLowLR, i, v); }
  double GetBreakPSTHiLV(int i) const { return BPSGet(FBPS_THiLf, i); }
  void SetBreakPSTHiLV(int i, double v) { BPSSet(FBPS_THiLf, i, v); }
  double GetBreakPSTLowLV(int i) const { return BPSGet(FBPS_TLowLf, i); }
  void SetBreakPSTLowLV(int i, double v) { BPSSet(FBPS_TLowLf, i, v); }
  double GetBreakPSTHiPV(int i) const { return BPSGet(FBPS_THiRg, i); }
  void SetBreakPSTHiPV(int i, double v) { BPSSet(FBPS_THiRg, i, v); }
  double GetBreakPSTLowPV(int i) const { return BPSGet(FBPS_TLowRg, i); }
  void SetBreakPSTLowPV(int i, double v) { BPSSet(FBPS_TLowRg, i, v); }
  double GetBreakPSZHiSR(int i) const { return BPSGet(FBPS_ZHiSR, i); }
  void SetBreakPSZHiSR(int i, double v) { BPSSet(FBPS_ZHiSR, i, v); }
  double GetBreakPSZLowSR(int i) const { return BPSGet(FBPS_ZLowSR, i); }
  void SetBreakPSZLowSR(int i, double v) { BPSSet(FBPS_ZLowSR, i, v); }
  double GetBreakPSZHiLR(int i) const { return BPSGet(FBPS_ZHiLR, i); }
  void SetBreakPSZHiLR(int i, double v) { BPSSet(FBPS_ZHiLR, i, v); }
  double GetBreakPSZLowLR(int i) const { return BPSGet(FBPS_ZLowLR, i); }
  void SetBreakPSZLowLR(int i, double v) { BPSSet(FBPS_ZLowLR, i, v); }
  double GetBreakPSZHiLV(int i) const { return BPSGet(FBPS_ZHiLf, i); }
  void SetBreakPSZHiLV(int i, double v) { BPSSet(FBPS_ZHiLf, i, v); }
  double GetBreakPSZLowLV(int i) const { return BPSGet(FBPS_ZLowLf, i); }
  void SetBreakPSZLowLV(int i, double v) { BPSSet(FBPS_ZLowLf, i, v); }
  double GetBreakPSZHiPV(int i) const { return BPSGet(FBPS_ZHiRg, i); }
  void SetBreakPSZHiPV(int i, double v) { BPSSet(FBPS_ZHiRg, i, v); }
  double GetBreakPSZLowPV(int i) const { return BPSGet(FBPS_ZLowRg, i); }
  void SetBreakPSZLowPV(int i, double v) { BPSSet(FBPS_ZLowRg, i, v); }

  // Thermocouple array of a plate (0 SR, 1 LR, 2 left, 3 right), a row
  // (0 upper, 1 lower) and a quantity (0 Z, 1 X, 2 H, 3 T); nullptr when any
  // of them is out of range.
  TBPSArray* BPSArray(int plate, int row, int quantity);

  // Distribution of the mould heat flux. Per face (0 SR, 1 LR, 2 the narrow
  // face of the calculation, 3 the second narrow face, kept only): the grid
  // rows along the mould Z (mm from the mould top), the columns across the
  // face x (mm) and the relative intensities Weight[face][row][column].
  int FdistributionType = 1;
  std::array<std::array<double, GridRows>, GridFaces> Z{};
  std::array<std::array<double, GridCols>, GridFaces> x{};
  std::array<std::array<std::array<double, GridCols>, GridRows>, GridFaces> Weight{};

  // Results of CalculationDistributionHeatFlow, [nz_m][cross node]; MR is the
  // small-radius face, VR the large-radius face, Bok the narrow face.
  int nw_m = 0, nh_m = 0, nz_m = 0;
  T2Ddouble QtokMR, AlfaMR, T_MR;
  T2Ddouble QtokVR, AlfaVR, T_VR;
  T2Ddouble QtokBok, AlfaBok, T_Bok;
  T1Ddouble TokoliMR, TokoliVR, TokoliBok;  // water temperature per length node
  // RozlozeniVypocteno: "distribution computed", the distribution arrays are valid.
  bool RozlozeniVypocteno = false;

  // Actual mould level: Level of the heat, 100 without a heat object.
  double GetLevel();
  // Outlet minus inlet temperature of a plate, 0 when negative.
  double GetDtSR();
  double GetDtLR();
  double GetDtLEFT();
  double GetDtRIGHT();
  double DtSR() const { return FDtSR; }
  double DtLR() const { return FDtLR; }
  double DtLEFT() const { return FDtLEFT; }
  double DtRIGHT() const { return FDtRIGHT; }

  // Negative strip time (s) at the heat's casting speed, or at the speed
  // given; stored and returned. 0 and error 302 when it cannot be computed.
  double GetTstrip();
  double GetTstrip(double CastSpeed);
  // Depth of the oscillation marks (mm) from the stored strip time.
  double GetDmarks();
  // Powder consumption index from the stored strip time.
  double GetQpowder();
  double GetQpowder(double CastSpeed);
  double Tstrip() const { return FTstrip; }
  // Heat term of the powder (W) for a consumption index q.
  static double PowderHeat(double q) { return (q <= 0.01 || q >= 1) ? 10800 : q * 10800 + 7560; }
  double Dmarks() const { return FDmarks; }
  double Qpowder() const { return FQpowder; }

  // The values of the siblings the calculations need. Throws
  // std::runtime_error when the caster, the slab or the heat is missing;
  // without a temperature field the surface temperatures stay empty (the
  // distribution then refuses to run).
  TMouldSurroundings Surroundings();

  // Plate areas, plate heat, mean fluxes and coefficients, Qoverall.
  void CalculationHeatFlow();
  void CalculationHeatFlow(const TMouldSurroundings& s);
  // The distribution arrays. Throws when a grid cell is empty or a surface
  // temperature equals the water temperature; the previous arrays then stay.
  void CalculationDistributionHeatFlow();
  void CalculationDistributionHeatFlow(const TMouldSurroundings& s);

  // Mould sheet (NuList) and distribution sheet (NuList1) of the
  // configuration workbook. A negative index means the sheet is absent and
  // leaves its values unchanged.
  void SetFromXLS(Workbook& xls, int NuList, int NuList1);
  void GetToXLS(Workbook& xls, int NuList, int NuList1);
  // Thermocouple sheet; a negative index (sheet absent) changes nothing.
  void SetBPSFromXLS(Workbook& xls, int NuList);
  void GetBPSToXLS(Workbook& xls, int NuList);

 private:
  static double BPSGet(const TBPSArray& a, int i) { return i >= 0 && i < BPSCapacity ? a[i] : 0.0; }
  static void BPSSet(TBPSArray& a, int i, double v) {
    if (i >= 0 && i < BPSCapacity) a[i] = v;
  }
  int GlobalStrand() const;
  int GlobalThickness() const;
  void ReadMouldSheet(const Worksheet& ws);
  void ReadDistributionSheet(const Worksheet& ws);

  double FDtSR = 0, FDtLR = 0, FDtLEFT = 0, FDtRIGHT = 0;
  // FTstrip, FDmarks, FQpowder: strip time (s), oscillation-mark depth (mm), powder consumption index.
  double FTstrip = 0;
  double FDmarks = 0;
  double FQpowder = 0;

  // Work arrays of CalculationDistributionHeatFlow, one set per face; they
  // change places with the published arrays, so that a repeated calculation
  // on the same mesh allocates nothing.
  struct TDistribution {
    T2Ddouble Q, A, T;
    T1Ddouble Tw;
  };
  std::array<TDistribution, 3> distribution_;
};

}  // namespace sm
