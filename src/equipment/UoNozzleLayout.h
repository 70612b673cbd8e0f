// The spray-nozzle rows of the three faces of the strand: where each row lies
// along the strand, which nozzle type it carries, how many nozzles it has and
// how they are spaced, and to which cooling loop it belongs.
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

class TRowNozzle : public TPersistent {
 public:
  explicit TRowNozzle(TInitData* owner = nullptr) : TPersistent(owner) {}  // CreateRowNozzle

  double Z = 0;           // position along the strand, mm from the mould top
  double Excentric = 0;   // lateral offset of the nozzle pattern, mm
  int NumberNozzle = 0;   // nozzles in the row
  std::string Nozzle;     // name of the nozzle type
  int IDNozzle = 0;       // nozzle type, 1-based position in the nozzle list
  int Zone = 1;           // cooling loop, 1-based
  double Pitch = 0;       // spacing of the nozzles across the face, mm
  double Distance = 200;  // spray distance, mm
  int Experiment = 0;     // measurement the row refers to
  double TAmbient = 20;
  double TSurface = 750;
  int Segment = 0;
  double Angle = 0;       // spray angle, degrees
};

class TNozzleLayout : public TPersistent {
 public:
  explicit TNozzleLayout(TInitData* owner = nullptr);  // CreateLayout
  ~TNozzleLayout() override;

  int ActivRow = 0;
  int ActivSide = 0;

  // Row capacity; grows in steps of 10.
  int LenOfRow() const { return FRowNozzle.LenOfRow(); }

  // Appends a new row to the face and returns it.
  TRowNozzle* Add(TSideType iSide);
  // Removes every row of the face.
  void Clear(TSideType iSide);
  // Removes row Nc of the face and moves the following rows down; other Nc
  // are ignored.
  void Delete(int Nc, TSideType iSide);

  // Rows of the face. Setting the count keeps rows 0 .. n-1 (creating new
  // ones where there were none) and removes the rest.
  int GetNuRow(TSideType side) const;
  void SetNuRow(TSideType side, int n);
  // Row `index` of the face (0-based); nullptr outside 0 .. NuRow - 1.
  TRowNozzle* GetNozzle(int index, TSideType side) const;

  // Leaves each face with exactly the given number of rows and resets rows
  // 0 .. n-1 of it (Z, Excentric, NumberNozzle, Zone, Pitch, Distance,
  // TAmbient, TSurface 0, Nozzle "0").
  void InitData(int No_MalyR, int No_VelkyR, int No_Bok);

  // Nozzle-location sheet ("SM_NOZZLE_LOC"). The reader takes the rows of
  // the global strand and thickness; a row that names no existing row
  // (number 0 or past the face's count, face above 2) is skipped.
  void SetFromXLS(Workbook& xls, int NuList);
  void GetToXLS(Workbook& xls, int NuList);

 private:
  static bool ValidSide(TSideType side) { return TFaceLists<TRowNozzle>::ValidSide(side); }
  std::vector<std::unique_ptr<TRowNozzle>>& Face(TSideType side) { return FRowNozzle.Face(side); }

  TFaceLists<TRowNozzle> FRowNozzle{Owner};
};

}  // namespace sm
