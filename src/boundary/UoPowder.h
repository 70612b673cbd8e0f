// The casting powder of the mould. Only its viscosity enters a calculation
// (the powder consumption of the mould); the other properties are stored and
// exchanged through the powder sheet of the configuration workbook.
#pragma once

#include <string>

#include "core/UoInit.h"

namespace sm {

class TPowder : public TPersistent {
 public:
  // CreatePowder. Also clears the library's last result code.
  explicit TPowder(TInitData* owner = nullptr);

  // Identifier of the powder; the ...Pr fields are properties of the powder (Pr = prasek, powder).
  int IDpowder = 1;
  std::string NamePowder;
  double TliqvidusPr = 0;     // liquidus temperature of the powder, °C
  double TsolidusPr = 0;      // solidus temperature of the powder, °C
  double LatentHeatPr = 0;
  double RatePowder = 0;      // consumption rate
  double ConductivityPr = 0;
  double CapacityPr = 0;      // not in the sheet
  double DensityPowder = 0;
  double ViscosityPr = 9;

  // The powder sheet: row 0 the column names in the header format, row 1 the
  // values. Failures of the workbook are swallowed.
  void GetToXLS(Workbook& xls, int NuList);
  // Reads the sheet back: the identifier from column 0 of the last used row,
  // the other values from row 1, in column order. The first cell that cannot
  // be read ends the reading; the values read before it stay. A negative
  // sheet index (sheet absent) changes nothing.
  void SetFromXLS(Workbook& xls, int NuList);
};

}  // namespace sm
