// Directory names and display settings of the library (the "CONFIG" sheet).
#pragma once

#include <array>
#include <string>

#include "core/UoInit.h"

namespace sm {

class TSetting : public TPersistent {
 public:
  explicit TSetting(TInitData* owner = nullptr);  // CreateSetting

  std::string DirInput = "Input/";
  std::string DirOutput = "Output/";
  std::string DirTmp = "tmp/";
  std::string DirActual;
  std::string DecSep = ",";
  bool SingleFileYes = true;
  bool RezyYes = false;
  std::array<double, 6> ZvypRez{900, 2420, 7200, 14400, 20250, 22000};
  double MaxMetDelka = 20000;
  int DolniRadaYes = 0;
  int CasAnimace = 5;
  bool AutoGrafHTC = true;
  double MaxGrafHTC = 5000;
  std::string FileNameCSV;
  std::array<int, 6> Kanal{};
  std::array<int, 6> Barva{};
  std::array<bool, 6> AutoKanal{};
  std::array<bool, 6> AktivKanal{};
  bool SaveOkrajYes = false;
  int TypRegulaceSekundar = 2;
  bool OmezeneZobrazeni = false;
  bool TailouZobrazeni = false;

  // Indexed accessors, index 1..6; other indices read 0/false and write nothing.
  double GetZvypRez(int i) const;
  void SetZvypRez(int i, double v);
  int GetKanal(int i) const;
  void SetKanal(int i, int v);
  int GetBarva(int i) const;
  void SetBarva(int i, int v);
  bool GetAutoKanal(int i) const;
  void SetAutoKanal(int i, bool v);
  bool GetAktivKanal(int i) const;
  void SetAktivKanal(int i, bool v);

  // Reads "OUTPUTDIRECTORY", "TEMPDIRECTORY" and "INPUTDIRECTORY".
  void SetFromXLS(Workbook& xls, int NuList);
};

}  // namespace sm
