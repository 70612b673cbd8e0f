// The caster: type, strand, the lengths of the mould and of every straight
// and curved part of the strand path, the casting radius, the counts of
// cooling loops, nozzle rows and roller rows, and the pyrometers along the
// strand. Owns the segment list. Lengths in mm from the mould top, angles in
// degrees.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/UoInit.h"
#include "platform/OwnedCopy.h"
#include "core/UoTypes.h"
#include "equipment/UoSegments.h"

namespace sm {

class Worksheet;

class TCaster : public TPersistent {
 public:
  explicit TCaster(TInitData* owner = nullptr);  // CreateCaster
  ~TCaster() override;

  // Sets the owner of the caster and of its segment list.
  void SetOwner(TInitData* owner);

  int ID = 0;
  std::string Name = "Slab Caster";
  int NuStrand = 2;
  int Strand = 1;
  TCasterType CasterType = TCasterType::ctSlab;
  double MoldHeight = 900;
  double MoldUppPart = 0;  // kept, takes no part in any length
  double Length_Top_Straight = 0;
  double Top_CURVE_PART = 0;
  double Top_Angle = 0;  // kept, takes no part in any length
  double Radius = 8000;
  double Angle = 65.3091;
  double Bottom_Curve_Part = 0;
  double BOTTOM_Angle = 0;  // kept, takes no part in any length
  double StraightPart = 700;
  double Burning = 1355;
  // Last computed strand length, end of the arc and end of the cage.
  double FLength = 26000;
  double FEndRadius = 0;
  double FEndCage = 0;
  // Blank thickness and its width range (mm).
  double Thicknessblank = 0;
  double Widthblankmin = 0;
  double Widthblankmax = 0;
  int NumberOfCircuts = 17;  // secondary-cooling loops
  int NumberOfNozzles_SR = 78;
  int NumberOfNozzles_LR = 78;
  int NumberOfNozzles_SIDE = 3;
  int NumberOfRollers_SR = 78;
  int NumberOfRollers_LR = 78;
  int NumberOfRollers_SIDE = 3;
  // Number of breakout-prediction (BPS) thermocouples.
  int NUMBERTHERMOCOUPLEBPS = 0;

  // The segment list; null only when it could not be created.
  TOwnedPtr<TSegments> VSegments;  // copy-assignable: see platform/OwnedCopy.h

  // Strand length, end of the bending arc (the unbending point) and end of
  // the cage, each truncated to whole mm; stored in FLength, FEndRadius,
  // FEndCage and returned.
  double GetLength();
  double GetEndRadius();
  double GetEndCage();

  // Number of pyrometers, kept within 0 .. MaxPyrometers.
  int NumberPyrometers() const { return FNumberPyrometers; }
  void SetNumberPyrometers(int n);

  // Pyrometer slots. The index is clipped to 0 when negative and to
  // NumberPyrometers when larger; an index that still lies beyond the five
  // slots reads otSmall / 0 and writes nothing.
  TOrderType GetSidePyrometers(int ix) const;
  void SetSidePyrometers(int ix, TOrderType value);
  // Position of pyrometer ix along the strand (mm from the mould top; Pozition keeps the original spelling).
  double GetPozitionPyrometers(int ix) const;
  void SetPozitionPyrometers(int ix, double value);
  // All five slots to otSmall and position 0, whatever NumberPyrometers is.
  void ClearPyrometers();

  // Caster sheet ("SM_CASTER"), pyrometer sheet ("SM_PYROMETERS") and strand
  // sheet ("SM_STRAND").
  void SetFromXLS(Workbook& xls, int NuList, int NuList2, int NuList3);
  void GetToXLS(Workbook& xls, int NuList, int NuList2, int NuList3);

 private:
  int PyrometerSlot(int ix) const;
  int GlobalStrand() const;
  void ReadCasterSheet(const Worksheet& ws);
  void ReadStrandSheet(const Worksheet& ws);
  void ReadPyrometerSheet(const Worksheet& ws);
  void WriteCasterSheet(Workbook& xls, int NuList);
  void WriteStrandSheet(Workbook& xls, int NuList);
  void WritePyrometerSheet(Workbook& xls, int NuList);

  int FNumberPyrometers = 2;
  std::array<TOrderType, MaxPyrometers> FSidePyrometers{};
  std::array<double, MaxPyrometers> FPozitionPyrometers{};
};

}  // namespace sm
