// An entry of a list of steel grades: identity, descriptive texts, quality,
// nominal thermal data and the composition with its limits, without
// property tables.
#pragma once

#include <string>

#include "core/UoInit.h"
#include "steel/UoSteel.h"

namespace sm {

class ToSteelGrade : public TPersistent {
 public:
  // CreateSteel: the default grade 1.0012.
  explicit ToSteelGrade(TInitData* owner = nullptr);
  ~ToSteelGrade() override = default;

  int ID = 0;
  int FID_Steel = 10012;
  int FGroup = 1;
  std::string FGroupName;
  std::string FSTEEL_NUMBER = "1.0012";
  std::string FGrade = "C15";
  std::string FSTANDARD = "ISO";
  std::string FDESCRIPTION_ENG;
  std::string FDESCRIPTION_LOC;
  TQuality FQuality = TQuality::none;
  // Liquidus and solidus (°C).
  double FTLikvidus = 1536.0;
  double FTsolidus = 1480.0;
  double FDensity = 0;
  double FLatentHeat = 267900.0;  // J/kg
  int FPracticeCode = 0;
  // Carbon equivalent.
  double FCekvivalent = 0;

  // Composition, wt%.
  double FC = 0, FSi = 0, FMn = 0, FP = 0, FS = 0, FNi = 0, FCu = 0, FCr = 0, FAl = 0, FMo = 0, FN = 0, FNb = 0,
         FTi = 0, FV = 0, FCa = 0, FB = 0, FO = 0, FH = 0, Fco = 0;
  std::string FFileName;
  double FC_min = 0, FSi_min = 0, FMn_min = 0, FP_min = 0, FS_min = 0, FNi_min = 0, FCu_min = 0, FCr_min = 0,
         FCo_min = 0, FAl_min = 0, FMo_min = 0, FN_min = 0, FNb_min = 0, FTi_min = 0, FV_min = 0, FCa_min = 0,
         FB_min = 0, FO_min = 0, FH_min = 0;
  double FC_max = 0, FSi_max = 0, FMn_max = 0, FP_max = 0, FS_max = 0, FNi_max = 0, FCu_max = 0, FCr_max = 0,
         FCo_max = 0, FAl_max = 0, FMo_max = 0, FN_max = 0, FNb_max = 0, FTi_max = 0, FV_max = 0, FCa_max = 0,
         FB_max = 0, FO_max = 0, FH_max = 0;

  // Properties that read and write their field.
  double Tlikvidus() const { return FTLikvidus; }
  double TSolidus() const { return FTsolidus; }

  // Composition by element.
  double& Actual(TElement e);
  double& Min(TElement e);
  double& Max(TElement e);
};

}  // namespace sm
