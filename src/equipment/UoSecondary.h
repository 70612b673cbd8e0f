// The secondary cooling of the strand: its cooling loops and the settings
// common to all of them (water and ambient temperature, supply pressure,
// total flow, radiation settings, the active cooling curve). It builds the
// loops, reads and writes them and their cooling curves in the configuration
// workbook, counts the nozzle rows of each loop, hands the parameters of the
// dynamic rule to the loops and computes their recommended flows.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "platform/OwnedCopy.h"
#include "core/UoTypes.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoRTPID.h"

namespace sm {

class Workbook;

// Who runs CalculationCooling. A host's call reports through the library's
// last result (425 for a casting speed outside 0.01 .. 2 m/min, 474 for a
// cast temperature not above the liquidus). The auxiliary pass runs it after
// every analysis of the field, on its private copy of the model: it logs the
// same lines but leaves the last result, which belongs to the host's calls.
enum class TCoolingReport { Host, Pass };

class TSecondaryCooling : public TPersistent {
 public:
  explicit TSecondaryCooling(TInitData* owner = nullptr);  // CreateSecondary
  ~TSecondaryCooling() override;

  static constexpr int ClassId = 800700;

  // Appends a loop (its owner is this object's owner, its IDClass its
  // 1-based position) and returns it.
  TCoolingZone* Add();
  // Frees all loops; NCircle 0.
  void Clear();
  // Frees loop Nc (0-based) and moves the following ones down; other Nc are ignored.
  void Delete(int Nc);
  // Loop `index` (0-based); nullptr outside the loops held.
  TCoolingZone* GetZone(int index) const;
  // Replaces loop `index` by `value` (which this object then owns); other
  // indices leave `value` to be freed.
  void SetZone(int index, std::unique_ptr<TCoolingZone> value);

  int LenOfCircle() const { return FLenOfCircle; }
  int ActiveCircle() const { return FActiveCircle; }
  void SetActiveCircle(int v);  // a negative value is stored as 0
  int NCircle() const { return FNcircle; }
  void SetNCircle(int v);       // a negative value is stored as 0
  double FlowTotal() const { return FFlowTotal; }
  void SetFlowTotal(double x);  // a negative value is stored as 0
  double pwater() const { return Fpwater; }
  // Supply water pressure (bar); ambient and water temperature (°C).
  void Setpwater(double x);
  double Tambient() const { return FTambient; }
  void SetTambient(double x);
  double Twater() const { return FTwater; }
  void SetTwater(double x);

  // Rebuilds Nu_Loop loops (at most MaxCoolingZones) with their initial values.
  void InitLoop(int Nu_Loop);
  // Number of nozzle rows of every loop (narrow-face rows count twice).
  void EvaluePocetTrysek();
  // Parameters of the dynamic rule from the heat record into the loops.
  void InitParametersLoop();
  // Logs the parameters of every loop.
  void WriteParametersLoop();
  // Recommended flows by the cooling curve and by the dynamic rule, and the
  // flows per kilogram of cast steel, for every loop.
  void CalculationCooling(TCoolingReport report = TCoolingReport::Host);
  // Target surface temperature (Ttarget) of every loop i from limits[i].
  void SetTargetTemperatures(const std::array<double, MaxCoolingZones>& limits);
  // The products of CalculationCooling run on another copy of the same loops
  // (the auxiliary pass's): set points, flows per kilogram and the speeds,
  // superheats and temperatures the dynamic rule used, loop by loop as far
  // as both have loops.
  void TakeRecommendations(const TSecondaryCooling& from);

  // Loop sheet ("SM_SEC_COOLING").
  void SetFromXLS(Workbook& xls, int NuList);
  void GetToXLS(Workbook& xls, int NuList);
  // Cooling-curve sheet ("SM_PRACT_COOL_LOOP"), curve number `Curve`.
  void SetCurveFromXLS(Workbook& xls, int Curve, int NuList);
  void GetCurveFromXLS(Workbook& xls, int Curve, int NuList);

  // Radiace...: radiation settings: on, emissivity, ambient (Tokoli) and surface (Tpovrch) temperature, °C.
  bool RadiaceYes = true;
  double RadiaceEmisivita = 0.8;
  double RadiaceTokoli = 30;
  double RadiaceTpovrch = 1000;
  // NuChladiciKrivka, NazevChladiciKrivka: number and name of the active cooling curve (chladici krivka).
  int NuChladiciKrivka = 0;
  std::string NazevChladiciKrivka;
  // Intenzita: cooling intensity (stored in the secondary-cooling sheet).
  double Intenzita = 0;
  int ErrorStatus = 0;
  // FBPID: the two PID controllers of the secondary cooling.
  std::array<TRTPID, 2> FBPID;
  // FChC_...: the cooling curves (ChC): casting speeds, flows, and the per-loop flow minimum and maximum.
  std::array<double, 120> FChC_V{};
  std::array<double, 120> FChC_Flow{};
  std::array<double, MaxCoolingZones> FChC_Min{};
  std::array<double, MaxCoolingZones> FChC_Max{};

  // The casting speed was outside 0.01 .. 2 m/min at the last recommendation
  // of the auxiliary pass, which logs E425 only when the speed leaves the
  // range, not at every pass.
  bool RecommendationSpeedOutOfRange = false;

  // Along-strand histories of the trend channels, read by the dynamic rule
  // (set by whoever builds the model objects; empty: no histories).
  TChannelHistory ChannelHistory;

 private:
  // Text of the parameters of loop j for the M499 line.
  std::string ParametersText(int j) const;
  // Cast steel per minute, kg/min: density x slab width x thickness x speed.
  double MassRate() const;
  // Density of the steel at 900 degC, kg/m3.
  double SteelDensity() const;

  int FLenOfCircle = 0;
  int FActiveCircle = 0;
  // FNcircle: number of loops (circle = cooling loop); Fpwater: supply water pressure (bar).
  int FNcircle = 0;
  double FFlowTotal = 0;
  double Fpwater = 0;
  double FTambient = 0;
  double FTwater = 0;
  TOwnedList<TCoolingZone> FZone;  // copy-assignable: see platform/OwnedCopy.h
};

}  // namespace sm
