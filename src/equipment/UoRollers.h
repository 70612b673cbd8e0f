// The support rollers of the three faces of the strand, each with its own
// heat flow taken from the strand, and the roller-cooling water per segment.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"
#include "equipment/UoFaceLists.h"

namespace sm {

class Workbook;

class TRoller : public TPersistent {
 public:
  explicit TRoller(TInitData* owner = nullptr) : TPersistent(owner) {}  // CreateRoller

  int Tag() const { return 3269009; }

  double Z = 0;           // position along the strand, mm from the mould top
  int Number = 0;
  double Diameter = 0;    // mm
  int RollerType = 0;
  double Length = 0;      // barrel length in contact with the strand, mm
  double TempRoller = 0;  // roller surface temperature, °C
  double T_Amb = 0;       // ambient temperature, °C
  double HTC = 0;         // heat-transfer coefficient of the roller surface
  double Gap = 0;
  std::string Name;
  int Segment = 0;

  // Heat flow of the roller, W, from the last EvalueQflow.
  double QFlow() const { return FQFlow; }

  // Convection and radiation of half the roller surface. A negative
  // convective part (a roller colder than its surroundings) leaves QFlow as
  // it was.
  void EvalueQflow();

 private:
  // Cooling-water flow of the roller (l/min).
  double FQFlow = 0;
  double FHTCOut = 0;  // not used
};

class TRollers : public TPersistent {
 public:
  explicit TRollers(TInitData* owner = nullptr);  // CreateRollers
  ~TRollers() override;

  int Tag() const { return 3269010; }

  int ActivRow = 0;
  int ActivSide = 0;
  double TemperatureInputWater = 15;
  double PressureInputWater = 100;
  double WaterFlowPerAllRoller = 1000;
  // Roller-cooling water per segment slot.
  std::array<double, MaxSegments> FWaterFlow{};
  std::array<double, MaxSegments> FWaterPressure{};
  std::array<double, MaxSegments> FTemperatureOutputWater{};

  // Roller capacity; grows in steps of 10.
  int LenOfRow() const { return FRoller.LenOfRow(); }

  // Appends a new roller to the face and returns it.
  TRoller* Add(TSideType iSide);
  void Clear(TSideType iSide);
  // Removes roller Nc of the face and moves the following ones down; other
  // Nc are ignored.
  void Delete(int Nc, TSideType iSide);

  // Rollers of the face. Setting the count keeps rollers 0 .. n-1 (creating
  // new ones where there were none) and removes the rest.
  int GetNuRow(TSideType side) const;
  void SetNuRow(TSideType side, int n);
  // Roller `index` of the face (0-based); nullptr outside 0 .. NuRow - 1.
  TRoller* GeTRoller(int index, TSideType side) const;

  // Leaves each face with exactly the given number of rollers and resets
  // rollers 0 .. n-1 of it (Number = index, everything else 0 or empty).
  void InitData(int No_SmallR, int No_LargeR, int No_Bok);

  // Roller-location sheet ("SM_ROLLER_LOC"). A sheet row that names no
  // existing roller (number 0 or past the face's count, face above 2) is
  // skipped. The writer puts the roller's 1-based place into ROW_NO.
  void SetFromXLS(Workbook& xls, int NuList);
  void GetToXLS(Workbook& xls, int NuList);

 private:
  static bool ValidSide(TSideType side) { return TFaceLists<TRoller>::ValidSide(side); }
  std::vector<std::unique_ptr<TRoller>>& Face(TSideType side) { return FRoller.Face(side); }

  TFaceLists<TRoller> FRoller{Owner};
};

}  // namespace sm
