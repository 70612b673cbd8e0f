// The heat being cast and its sequence: numbers, casting temperature and
// superheat, casting speed and mould level, ladle and tundish data, modes,
// strand and drive data, and the parameters of the dynamic cooling rule.
#pragma once

#include <array>
#include <string>

#include "core/UoInit.h"
#include "core/UoTypes.h"

namespace sm {

class Worksheet;

class THeat : public TPersistent {
 public:
  explicit THeat(TInitData* owner = nullptr);  // CreateHeat

  static constexpr int ClassId = 800400;

  int NuHeat = 0;  // a random number 0 .. 99998 until a heat starts
  // Sequence number; written through SetSequence it restarts OrderSeqence.
  int FSeqence = 1;
  int OrderSeqence = 1;  // position of the heat in its sequence
  double ActualTime = 0;  // date-time
  double StartTime = 0;   // date-time
  double CastTime = 0;
  int Order = 1;
  int Side = 0;
  double TCast = 1560;     // casting (tundish) temperature, degC
  double Level = 100;      // meniscus below the mould top, mm
  double CastSpeed = 1.0;  // m/min
  bool RightYes = true;
  double CastLengthStart = 0;
  double CastLength = 0;
  double DBLength = 0;
  double TailoutLength = 0;
  double ComCastLengthStart = 0;
  double ComCastLength = 0;
  double FSuperHeat = 0;  // written value; reads go through GetSuperHeat
  double LadleStopper = 100;
  double TundishStopper = 100;
  double NetWeightSteelLadle = 15000;
  double NetWeightSteelTundish = 15000;
  double LadleTemperature = 1580;
  int OperationMode = 0;
  int CastingMode = 0;
  // STR...: strand data from the host's strand block (operating mode, casting, close warning, closed).
  int STROperationMode = 1;
  int STRStrandCasting = 1;
  int STRCloseWarning = 0;
  int STRCloseStrand = 0;
  // DRV...: drive data: strand and tail-out length measured by the drives (mm), drive casting speed (m/min).
  double DRVStrandLength = 0;
  double DRVTailoutLength = 0;
  double DRVCastingSpeed = 0.8;
  // FIDPREHRATI: identifier of the superheat (prehrati) setting; kept, not used by the calculation.
  int FIDPREHRATI = 0;
  // FIDPRASEK, FPRASEK: identifier and name of the casting powder (prasek); kept with the heat.
  int FIDPRASEK = 0;
  std::string FPRASEK;
  // Superheat points and the casting speeds belonging to them.
  std::array<double, 3> Tprehrati{};
  std::array<double, 3> Vprehrati{};
  // Vminus, Vplus: speed offsets kept with the superheat table; not used by the calculation.
  double Vminus = 0;
  double Vplus = 0;
  // Per segment slot.
  std::array<double, MaxSegments> DRVDriveForce{};
  std::array<double, MaxSegments> SegmentPressure{};
  std::array<double, MaxSegments> SegmentSoftClamped{};
  // P0 .. P19 of the dynamic cooling rule.
  std::array<double, 20> Parameters{};

  // Sequence number (FSeqence keeps the original spelling).
  int Sequence() const { return FSeqence; }
  void SetSequence(int v);

  // Casting temperature above the steel's liquidus; 0 (with E474 and result
  // code 474) when it is not above it.
  double GetSuperHeat();

  void NewHeat(int iHeat);
  void FinishHeat();
  // A new sequence numbered iSequnce begins.
  void NewSequence(int iSequnce);
  void FinishSequence();

  // Casting speed from the superheat table, read as rising superheats.
  double GetCastSpeed();
  // Casting speed for the superheat p, the table read as falling superheats.
  double GetCastSpeedPrehrati(double p) const;

  // One row of the "HEAT" sheet (irow < 1: the sheet's last row).
  void SetFromXLS(Workbook& xls, int NuList, int irow);

  // A heat number as the constructor draws it: 0 .. 99998.
  static int RandomHeatNumber();

 private:
  // A "SEFLOW01nn" column: the flow of loop nn (1 .. loops).
  void ReadLoopFlow(const Worksheet& ws, int col, int row, const std::string& key, int loops);
};

}  // namespace sm
