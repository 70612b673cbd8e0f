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
  // RezyYes: "cuts yes" flag of the CONFIG sheet (cuts at ZvypRez).
  bool RezyYes = false;
  // ZvypRez: positions of six cross-section cuts (rez = cut), CONFIG sheet.
  std::array<double, 6> ZvypRez{900, 2420, 7200, 14400, 20250, 22000};
  // MaxMetDelka: largest metallurgical length (met. delka), mm, CONFIG sheet.
  double MaxMetDelka = 20000;
  // DolniRadaYes: "lower row yes" flag of the CONFIG sheet.
  int DolniRadaYes = 0;
  // CasAnimace: animation time (cas animace), CONFIG sheet.
  int CasAnimace = 5;
  // AutoGrafHTC / MaxGrafHTC: automatic scale, or its top, of the coefficient chart (W/m2K).
  bool AutoGrafHTC = true;
  double MaxGrafHTC = 5000;
  std::string FileNameCSV;
  // Kanal: trend channel (kanal) of each of the six chart slots.
  std::array<int, 6> Kanal{};
  // Barva: colour (barva) of each chart slot.
  std::array<int, 6> Barva{};
  // AutoKanal: automatic scale of each chart slot.
  std::array<bool, 6> AutoKanal{};
  // AktivKanal: the chart slot is active (aktivni).
  std::array<bool, 6> AktivKanal{};
  // SaveOkrajYes: "save edge yes" flag of the CONFIG sheet.
  bool SaveOkrajYes = false;
  // TypRegulaceSekundar: kind (typ) of secondary-cooling control (regulace sekundaru), CONFIG sheet.
  int TypRegulaceSekundar = 2;
  // OmezeneZobrazeni: "limited display" flag of the CONFIG sheet.
  bool OmezeneZobrazeni = false;
  // TailouZobrazeni: "tail-out display" flag of the CONFIG sheet.
  bool TailouZobrazeni = false;
  // Start field of a calculation without a stored enthalpy field.
  TStartField StartField = TStartField::Steady;

  // Indexed accessors, index 1..6; other indices read 0/false and write nothing.
  // Cut positions, chart channels, colours, auto-scale and active flags (Zvyp = of the computation, Rez = cut).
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

  // Node counts of the calculation mesh from the keys "NW", "NH" and "NZ";
  // 0 where the sheet gives none. A value that is no whole number is kept
  // as -1, so that the mesh check reports it.
  std::array<int, 3> MeshCounts{};

  // Reads "OUTPUTDIRECTORY", "TEMPDIRECTORY", "INPUTDIRECTORY", "NW", "NH",
  // "NZ" and "STARTFIELD" (a start field it does not know keeps the setting,
  // warning W119).
  void SetFromXLS(Workbook& xls, int NuList);
};

// Bounds of the mesh counts (across the half width, through the thickness,
// along the strand) and of the whole mesh. The calculation keeps several
// copies of the field, each 8 bytes a node.
struct TMeshBound {
  const char* Key;
  int Min;
  int Max;
};
inline constexpr std::array<TMeshBound, 3> MeshBounds = {{{"NW", 3, 200}, {"NH", 3, 100}, {"NZ", 10, 20000}}};
inline constexpr long long MeshMaxNodes = 4000000;  // 64 x 30 x 2000, the fine mesh, fits

// The counts a mesh request gives: a count of 0 keeps `current`; a count
// outside its bounds takes its entry of `defaults`, and a mesh of more than
// MeshMaxNodes nodes takes `defaults` whole, each with warning W130 naming
// `source`. Returns false when something was replaced.
bool CheckMeshCounts(const std::array<int, 3>& wanted, const std::array<int, 3>& current,
                     const std::array<int, 3>& defaults, const std::string& source, std::array<int, 3>& result);

}  // namespace sm
