// Directory names and display settings of the library (the "CONFIG" sheet).
#pragma once

#include <array>
#include <string>

#include "core/UoInit.h"

namespace sm {

// ---- Start field of a calculation without a stored enthalpy field ----------
// Steady: the steady state of the strand for the process data at the start
// (the field the time step settles to); Uniform: every node at the enthalpy of
// the cast steel, from which the strand fills with steel in one pass of the
// machine. Key "STARTFIELD" of the "CONFIG" sheet, text "STEADY" or
// "UNIFORM"; the environment variable SM_START_FIELD, when it holds one of
// these, overrides the setting (for test hosts).
enum class TStartField { Steady, Uniform };
inline constexpr const char* StartFieldVariable = "SM_START_FIELD";
// Parses "STEADY" or "UNIFORM" (any case, blanks around ignored).
bool ParseStartField(const std::string& text, TStartField& out);
const char* StartFieldName(TStartField f);
// The choice in force: the environment variable when it names a start field
// (a warning W119 when it holds anything else), otherwise `setting`.
TStartField StartFieldInForce(TStartField setting);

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
  // Start field of a calculation without a stored enthalpy field.
  TStartField StartField = TStartField::Steady;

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

  // Reads "OUTPUTDIRECTORY", "TEMPDIRECTORY", "INPUTDIRECTORY" and
  // "STARTFIELD" (a text it does not know keeps the setting, warning W119).
  void SetFromXLS(Workbook& xls, int NuList);
};

}  // namespace sm
