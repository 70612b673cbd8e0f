// One secondary-cooling loop: a group of nozzle rows fed by one water (and
// air) supply with one flow meter and one pressure gauge. The loop checks its
// measured operating point against its limits and the characteristic of its
// nozzle type, derives the flow per nozzle, and gives recommended flows by its
// cooling curve, by a quadratic fit of the curve and by the dynamic rule.
//
// Units: flows l/min, pressures bar, casting speed m/min, temperatures °C.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/UoInit.h"

namespace sm {

// Where a loop lies on each face of the strand and how many nozzles it has
// there, indexed by TSideType; positions in mm from the mould top, 0 and 0
// where the loop has no row on the face.
struct TLoopPlacement {
  // COZmin/COZmax: start and end of the loop along the strand per face (COZ = cooling zone), mm.
  std::array<double, 3> COZmin{};
  std::array<double, 3> COZmax{};
  // NuTrysek: number of nozzles (trysek) of the loop per face.
  std::array<int, 3> NuTrysek{};
};

// State of the calculation thread that the loops read.
struct TStrandProgress {
  int CastLengthIC = 0;  // slice of the cast length in the ring of slices
  bool DBYes = false;    // dummy-bar mode
  bool TailYes = false;  // tail-out mode
  double DBLength = 0;   // strand length behind the dummy-bar head, mm
  double TailLength = 0; // distance travelled by the tail, mm
};

// Along-strand history of a trend channel of `owner`'s set at a ring index:
// true with the value when the channel and the index exist. The trend
// channels live above the equipment, so whoever builds the model objects
// hands this in (TSecondaryCooling::ChannelHistory); the reader passes its
// own owner, so the hook holds no object of its own.
using TChannelHistory = std::function<bool(TInitData* owner, int channel, int index, double& out)>;

// Extent and nozzle counts of loop `zone` (0-based) as the temperature field
// of `owner` holds them; false when there is no field or no such loop.
bool LoopPlacement(TInitData* owner, int zone, TLoopPlacement& out);
// State of the calculation thread of `owner`; false when none exists.
bool StrandProgress(TInitData* owner, TStrandProgress& out);

// Trend channels whose along-strand histories the dynamic rule averages.
inline constexpr int ChannelSpeed = 10;
inline constexpr int ChannelTsuper = 569;

// Number of points of a cooling curve.
inline constexpr int CurvePoints = 11;

// Length slices [first, last] of a loop: Trunc((COZ - level) / dz) of the last
// face, in the order narrow, large-radius, small-radius, on which the loop has
// nozzles; 0 and 0 when it has none or dz is not positive.
void LoopSlices(const TLoopPlacement& placement, double level, double dz, int& first, int& last);

// Position `index` of a ring of `length` slices brought into 0 .. length - 1.
int RingIndex(int index, int length);

class TCoolingZone : public TPersistent {
 public:
  explicit TCoolingZone(TInitData* owner = nullptr);  // CreateZone

  // Measured operating point. Write the flow first: SetFlow clears
  // ErrorStatus, SetPressureWater judges the pair and, on an initialised
  // loop, recalculates the values per nozzle.
  double GetFlow() const { return FFlow; }
  void SetFlow(double x);
  double GetPressureWater() const { return FPressureWater; }
  void SetPressureWater(double x);

  // Checks the nozzle configuration and sets the pressure range from the
  // characteristic of the loop's nozzle type; once per loop.
  void InitValue();
  // Values per nozzle, their check against the characteristic and the change
  // rates of flow and pressure.
  void PrepocetNaTrysku();

  // Flow by the cooling curve at casting speed iRychlost.
  double SetFlowDleKrivky(double iRychlost);
  // Quadratic fit of the cooling curve into Aorig, Borig, Corig.
  void SetPolynomOriginal();
  // Flow by the fitted curve.
  double SetFlowDleABCorig(double iRychlost);
  // Prepares the dynamic rule: normalised weights, D, E, the fit A, B, C and
  // the loop's slices iz1, iz2.
  void SetDSMBasic();
  // Flow by the dynamic rule. Throws CoolingMathError when Ttarget equals
  // Twater (the temperature part divides by their difference).
  double SetFlowDleDSM(double iRychlost, double iTsuper, double iTcompute);

  // Indexed curve points, i = 0..10; other indices read 0 and write nothing.
  double GetChC_V(int i) const;
  void SetChC_V(int i, double v);
  double GetChC_Flow(int i) const;
  void SetChC_Flow(int i, double v);
  double GetChC_AirP(int i) const;
  void SetChC_AirP(int i, double v);

  // Stores a flow or a pressure as read from a sheet, without the checks.
  void StoreFlow(double x) { FFlow = x; }
  void StorePressureWater(double x) { FPressureWater = x; }

  // Identifier of the loop.
  int IDzone = 0;
  std::string Experiment;
  int NExperiment = 0;
  std::string Name;
  std::array<double, 3> BufferFlow{};      // oldest first
  std::array<double, 3> BufferPressure{};  // oldest first
  double DerivateFlow = 0;
  double DerivatePressure = 0;
  bool ByPressure = false;
  double PressureAir = 0;
  // Ambient and water temperature of the loop (°C).
  double Tambient = 0;
  double Twater = 20;
  double Speed = 1.0;
  // Correction factor of the loop's heat-transfer coefficients (original spelling).
  double Corection = 1.0;
  int NumberNozzles = 1;
  int NumberTypeNozzle = 1;
  int TypeNozzle1 = 0, TypeNozzle2 = 0;      // 1-based positions in the nozzle list
  int NuTypeNozzle1 = 0, NuTypeNozzle2 = 0;
  double Coef_PF = 1.0;
  double Coef_PF_Zone = 1.0;
  double Coef_PF_Exper = 0;
  int ModeConversionPressures = 0;
  double PressurePerNozzle = 0;
  double FlowPerNozzle1 = 0, FlowPerNozzle2 = 0;
  // Pressure and flow by the nozzle characteristic (Charakteristic keeps the original spelling).
  double PressurePerCharakteristic1 = 0, PressurePerCharakteristic2 = 0;
  double FlowPerCharakteristic1 = 0, FlowPerCharakteristic2 = 0;
  double PressurePerCharakteristic = 0;
  double pressurePerDemand = 0;
  double ErrorPressure = 0;
  double MinFlow = 0, MaxFlow = 0;
  double MinPressure = 0, MaxPressure = 0;
  double MinAirPressure = 0, MaxAirPressure = 0;
  // Set-point flow from the host and from the model (DSM), l/min.
  double SetPointFlow = 0, SetPointFlowDSM = 0;
  // Flows per kg of cast steel (perkg), l/kg.
  double Flowperkg = 0, SetPointFlowperkg = 0, SetPointFlowDSMperkg = 0;
  // Pripustne: "admissible", the loop's operating point is within its limits.
  int Pripustne = 0;
  bool InitYes = false;
  int ErrorStatus = 0;
  int No_CoolingCurve = 0;
  std::array<double, CurvePoints> ChC_V{};     // casting speed; a point with speed <= 0 takes no part
  std::array<double, CurvePoints> ChC_Flow{};  // water flow
  std::array<double, CurvePoints> ChC_AirP{};  // air pressure
  double ChK_Min_O = 0, ChK_Max_O = 0;         // bounds of every recommendation
  double Intensity = 0;
  double Aorig = 0, Borig = 0, Corig = 0;      // fitted curve
  double A = 1, B = 0, C = 0;                  // quadratic part of the dynamic rule
  double D = 0, E = 0;                         // superheat and temperature parts
  double Weight1 = 0.6, Weight2 = 0.1, Weight3 = 0.3;
  double Beta = 0.5;
  // Dorig: superheat factor of the dynamic rule; Tdefault: the superheat it refers to (K).
  double Dorig = 1.0;
  double Tdefault = 30;
  double delta = 0;
  double Eorig = 1.0;
  // Dynamic rule: casting speed (vcast), its average and effective value, m/min.
  double vcast = 0, vcastavg = 1.2, vcasteff = 1.2;
  // Dynamic rule: superheat (Tsuper), its average and effective value, K.
  double Tsuper = 0, Tsuperavg = 30, Tsupereff = 30;
  // Dynamic rule: target surface temperature (°C).
  double Ttarget = 1000;
  double TCompute = 0;
  // Dynamic rule: deviation of the surface temperature from the target (K).
  double Terror = 0;
  int iz1 = 0, iz2 = 0;
  // radDSM, BetaDSM: kept with the dynamic rule (DSM = the model); not used by the calculation.
  int radDSM = 0;
  std::vector<double> BetaDSM = std::vector<double>(11, 0.0);

 private:
  // Fits the curve with each flow lowered by `shift`; false (with E429) when
  // the fit fails, the coefficients are then 0.
  bool FitCurve(double shift, double& c0, double& c1, double& c2) const;
  double Clamp(double value) const;

  double FFlow = 0;
  double FPressureWater = 0;
};

}  // namespace sm
