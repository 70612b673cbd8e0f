// Spray nozzle types: the hydraulic characteristic of a nozzle (water and air
// flow against water pressure for up to four air pressures) and its spray
// model, which spreads the water of one nozzle over a small grid on the strand
// surface and turns it into heat-transfer coefficients.
//
// Units: lengths and grid steps mm, flows l/min per nozzle, impingement
// density l/(m²·s), pressures bar, temperatures °C, casting speed m/min,
// heat-transfer coefficients W/(m²·K).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "platform/OwnedCopy.h"
#include "core/UoTypes.h"

namespace sm {

class Workbook;

class TNozzle : public TPersistent {
 public:
  explicit TNozzle(TInitData* owner = nullptr);  // CreateNozzle

  static constexpr int NumColumns = 4;   // characteristic columns (air pressures)
  static constexpr int NumPoints = 10;   // characteristic points
  // Largest spray grid InitCalculation builds (points across × along).
  static constexpr long MaxGridPoints = limits::NozzleGridPoints;
  // Power of the water flux in the heat-transfer law.
  static constexpr double kFlowPower = 0.451;

  int ID = 0;
  std::string Nozzle;          // vendor part number, e.g. "660.726.16"
  std::string FileNozzleName;  // file with the measured data, kept and written back
  int NumberExperiments = 0;   // valid entries of the experiment slots
  double Koef_PF_Prum = 1.0;   // stored only
  double Coef_S = 0.005;       // sharpness of the spray distribution
  double Coef_C = 1.0;         // amplitude of the spray distribution
  double Coef_T = 1.2;         // widening on the downstream side
  double Distance = 250;       // spray distance
  double Angle_W = 90;         // spray angle across the strand (stored only)
  double Angle_L = 20;         // jet thickness angle along the strand
  double Vz250 = 250, Width250 = 1240;  // reference distance 1 and its spray width
  double Vz500 = 500, Width500 = 2150;  // reference distance 2 and its spray width
  int HeightYes = 0;           // 1: sprays a narrow face
  double Leidenfrost = 750;    // stored; the coefficient uses the fixed 750 °C
  double MaxAirFlow = 16;

  // Operating point.
  double FlowO = 10;
  double PressureO = 0;
  double CastingSpeedO = 1.0;
  double TemperatureWaterO = 15;
  double TemperatureSurfaceO = 800;

  double PressureCharacteristic = 0;  // stored only
  double FlowCharacteristic = 0;      // stored only
  double MaxPressure = 0, MinPressure = 0;
  double MaxFlow = 0, MinFlow = 0;
  int LenChar = 0;  // characteristic points used by the cooling zone
  double MaxSpeed = 2.0, MinSpeed = 0;  // stored only
  double LimitZ1 = 0, LimitZ2 = 0;      // half extents of the grid along the strand
  double LimitX = 0;                    // extent of the grid across the strand
  double Corection = 1.0;               // multiplier of the coefficient field
  double KorekceMimoRozsah = 1.0, KorekceRychlost = 1.5;  // stored only
  int PocetTeplot = 0;                  // valid entries of the XT table
  std::array<double, 4> Fkoeficient{};  // not used by the calculation

  // Not used: reads 0, writes are ignored.
  double ActualZ() const { return 0; }
  void SetActualZ(double) {}

  // Spray grid (read only: InitCalculation keeps them consistent).
  int NX() const { return Fnx; }
  int NZ() const { return Fnz; }
  double dX() const { return Fdx; }
  double dZ() const { return Fdz; }
  double Suma() const { return Fsuma; }
  double W() const { return FW; }
  // Spray geometry of the last InitCalculation.
  double Ang() const { return ang; }
  double Ang_U() const { return ang_U; }
  double B_h() const { return b_h; }
  double W_h() const { return w_h; }

  // Characteristic columns j = 0..3 (other j read 0, writes are ignored).
  double GetPressureAir(int j) const;
  void SetPressureAir(int j, double v);
  // Koef: coefficient; PF/PFB: pressure-flow law, AIR/AIRB: air-flow law, per air-pressure column j.
  double GetKoef_PF(int j) const;
  void SetKoef_PF(int j, double v);
  double GetKoef_PFB(int j) const;
  void SetKoef_PFB(int j, double v);
  double GetKoef_AIR(int j) const;
  void SetKoef_AIR(int j, double v);
  double GetKoef_AIRB(int j) const;
  void SetKoef_AIRB(int j, double v);
  // Characteristic points i = 0..9, columns j = 0..3 (others read 0, writes ignored).
  double GetPressure(int i) const;
  void SetPressure(int i, double v);
  double GetFlow(int i, int j) const;
  void SetFlow(int i, int j, double v);
  double GetFlowAir(int i, int j) const;
  void SetFlowAir(int i, int j, double v);
  // Experiment slots: a write stores slot k when k <= NumberExperiments, a
  // read gives slot k when k < NumberExperiments, else 0.
  int GetExperiment(int k) const;
  void SetExperiment(int k, int v);
  // Position/temperature table. XT reads 0 beyond PocetTeplot; T reads the
  // owner's Tminimal beyond the capacity; writes beyond it grow both tables
  // in steps of 10.
  double GetXT(int k) const;
  void SetXT(int k, double v);
  double GetT(int k) const;
  void SetT(int k, double v);

  // Rebuilds the characteristic pressures, water flows and air flows from the
  // coefficients.
  void InitCharacteristic();

  // Builds the normalised water-impingement grid with steps idx across and
  // idz along the strand, and fills the coefficients for a flow of 1 l/min.
  // A nozzle whose grid is empty or whose distribution integrates to nothing
  // gets an empty grid (NX = NZ = 0) and an error line in the log, and so
  // does one whose grid would take more than maxPoints points (what is left
  // of the bound on all types together); returns the points the grid took.
  long InitCalculation(double idx, double idz, long maxPoints = MaxGridPoints);

  // Recomputes the coefficients over the whole grid for the operating point.
  void EvalueFlow();

  // Coefficient and impingement density at grid point (ixy, iz); 0 outside
  // the grid.
  double GetHTC(int ixy, int iz) const;
  double GetIZ(int ixy, int iz) const;

  // Coefficient for one impingement density at the operating point.
  double EvalueFlowIZ(double iz) const;

  // Coefficient at (x, z) relative to the nozzle centre for surface
  // temperature t, without the correction factor; 0 outside the grid (the
  // last column and row count as outside).
  double GetAlfa(double x, double z, double t) const;

  // Factors of the heat-transfer coefficient. The speed factor is
  // 1/sqrt(v), at most 1.5; with unitBelowLimit it is 1 for v <= 0.1 (the
  // grid evaluations). Both give NaN where the arithmetic has no result
  // (v <= 0 without the unit rule, overflow, a non-positive power base).
  static double SpeedFactor(double castingSpeed, bool unitBelowLimit);
  static double TemperatureFactor(double surfaceTemperature);
  // The surface temperature the coefficient takes: the law holds for the
  // model's temperature range (Tminimal .. Tmaximal of the owner, 600 ..
  // 1600 °C without one), and a surface outside it is taken at the nearest
  // end instead of extrapolated (below 600 °C the power law grows without
  // bound). NaN stays NaN.
  double LawTemperature(double surfaceTemperature) const;

 private:
  // htc from the grid's powers for a flow of `flow` l/min at the operating point.
  void FillCoefficients(double flow);
  double Coefficient(double w, double speedFactor, double surfaceTemperature, double correction) const;
  double Distribution(double x, double z) const;
  void EmptyGrid();
  void GrowTemperatureTable(int k);

  // FCislaExperimentu: experiment numbers (cisla experimentu) of the measured data.
  std::array<int, 4> FCislaExperimentu{};
  std::array<double, NumColumns> FPressureAir{};
  // Characteristic coefficients per air-pressure column (see GetKoef_PF).
  std::array<double, NumColumns> FKoef_PF{0.5, 0, 0, 0};
  std::array<double, NumColumns> FKoef_PFB{};
  std::array<double, NumColumns> FKoef_AIR{};
  std::array<double, NumColumns> FKoef_AIRB{};
  std::array<std::array<double, NumColumns>, NumPoints> FChFlowAir{};
  std::array<std::array<double, NumColumns>, NumPoints> FChFlow{};
  std::array<double, NumPoints> FChPressure{};

  double Fdx = 0.01, Fdz = 0.01;
  int Fnx = 0, Fnz = 0;
  // Grids [NX][NZ], stored row by row (index i * NZ + k).
  std::vector<double> zv;
  std::vector<double> zvPow;  // zv[n]^0.451: the coefficient's power of the grid's share
  std::vector<double> htc;
  // Fsuma: integral (suma) of the spray distribution; FW: its normalising weight.
  double Fsuma = 0;
  double FW = 0;

  // LenOfTeplot: capacity of the position/temperature (XT/Teploty) tables.
  int LenOfTeplot = 10;
  std::vector<double> FXT;
  std::vector<double> FTeploty;

  // Spray angles of the last InitCalculation (ang_U: the widened downstream side).
  double ang = 0, ang_U = 0;
  double b_h = 0, w_h = 0;
  std::array<double, 2> mu{0, 0};
  double C = 0, A = 0, B = 0;
  std::array<std::array<double, 2>, 2> sigma{};
  std::array<std::array<double, 2>, 2> sigmaHAT{};
};

// The nozzle types of the machine. Nozzle rows refer to them by 1-based
// position (IDNozzle).
class TNozzles : public TPersistent {
 public:
  explicit TNozzles(TInitData* owner = nullptr);  // CreateNozzles
  ~TNozzles() override;

  int NuNozzle() const { return FNuNozzle; }
  int LenOfNozzle() const { return FLenOfNozzle; }

  // Appends a new nozzle type owned by the list (the list's owner becomes its
  // owner) and returns it.
  TNozzle* Add();
  void Clear();
  // Removes entry Nc and moves the following ones down; other Nc are ignored.
  void Delete(int Nc);
  // Entry Nc (0-based); nullptr outside 0 .. NuNozzle - 1.
  TNozzle* GetNozzle(int Nc) const;

  // Nozzle-type sheet ("SM_NOZZLE"): the reader appends one entry per row
  // with an identifier above 0; GetFromXLS is the writer.
  void SetFromXLS(Workbook& xls, int NuList);
  void GetFromXLS(Workbook& xls, int NuList);

 private:
  int FNuNozzle = 0;
  int FLenOfNozzle = 10;
  TOwnedList<TNozzle> FNozzle;  // copy-assignable: see platform/OwnedCopy.h
};

}  // namespace sm
