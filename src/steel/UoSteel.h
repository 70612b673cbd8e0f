// The steel grade the model computes: identity, chemical composition with
// its limits, liquidus and solidus, carbon equivalent, and the
// thermophysical property tables against temperature.
//
// The tables come from a property text of a solidification-analysis program
// (ReadIDSStringS, ReadIDS) and are interpolated linearly in temperature; the
// closed-form formulas in composition and temperature stand in when FIDSyes
// is false or the table is empty.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"

namespace sm {

namespace detail {
struct TIdsRead;
}

enum class TQuality : int { none = 0, CarbonSteel = 1, SpecialSteel = 2 };

// Elements in the order of the composition limits and the ready flags.
enum class TElement : int { C, Si, Mn, P, S, Ni, Cu, Cr, Co, Al, Mo, N, Nb, Ti, V, Ca, B, O, H };
inline constexpr int NElements = 19;

// "C", "Si", ... as written in the log texts.
const char* ElementSymbol(TElement e);
// Composition of the default grade 1.0012 (wt%), the value of every limit
// of a new steel record.
double DefaultComposition(TElement e);

// A property text or file that was refused. The reader has logged the reason
// (code 601 for the content, 605 for the file) and left the record unchanged.
class IdsError : public std::runtime_error {
 public:
  IdsError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A steel exchange file or text (XML, workbook) that was refused; the record
// is unchanged. The message says why.
class SteelExchangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Largest property text or file the readers accept (the largest table of
// LenOfVektor rows takes about 100 kB).
inline constexpr std::size_t MaxIdsTextBytes = limits::IdsTextBytes;

class ToSteel : public TPersistent {
 public:
  // CreateSteel: the default grade 1.0012 with the built-in property table.
  explicit ToSteel(TInitData* owner = nullptr);
  ~ToSteel() override = default;

  int ID = 0;
  int LenOfVektor = 1001;  // capacity of the property table
  int FID_Steel = 10012;
  int FGroup = 1;
  std::string FSTEEL_NUMBER = "1.0012";
  std::string FGrade = "C15";
  std::string FSTANDARD = "ISO";
  TQuality FQuality = TQuality::none;
  // Liquidus and solidus temperatures (°C; Likvidus keeps the original spelling).
  double FTLikvidus = 1536.0;
  double FTsolidus = 1480.0;
  double FTLikvidusIDS = 0;       // row marked "LIQ" of the last property text
  double FTsolidusIDS = 0;        // row marked "SOL"
  double FLatentHeat = 267900.0;  // J/kg

  // Element within its limits (ControlOfComposition).
  bool FC_ready = true, FSi_ready = true, FMn_ready = true, FP_ready = true, FS_ready = true, FNi_ready = true,
       FCu_ready = true, FCr_ready = true, FCo_ready = true, FAl_ready = true, FMo_ready = true, FN_ready = true,
       FNb_ready = true, FTi_ready = true, FV_ready = true, FCa_ready = true, FB_ready = true, FO_ready = true,
       FH_ready = true;

  // Actual composition, wt%.
  double FC = 0, FSi = 0, FMn = 0, FP = 0, FS = 0, FNi = 0, FCu = 0, FCr = 0, FAl = 0, FMo = 0, FN = 0, FNb = 0,
         FTi = 0, FV = 0, FCa = 0, FB = 0, FO = 0, FH = 0, Fco = 0;

  // FNuTabul: number of the property table (tabulka).
  int FNuTabul = 0;
  std::string FFileName;             // property file read by ReadIDS
  std::vector<std::string> IDSList;  // lines of the last text read by ReadIDSStringS

  double FC_min = 0, FSi_min = 0, FMn_min = 0, FP_min = 0, FS_min = 0, FNi_min = 0, FCu_min = 0, FCr_min = 0,
         FCo_min = 0, FAl_min = 0, FMo_min = 0, FN_min = 0, FNb_min = 0, FTi_min = 0, FV_min = 0, FCa_min = 0,
         FB_min = 0, FO_min = 0, FH_min = 0;
  double FC_max = 0, FSi_max = 0, FMn_max = 0, FP_max = 0, FS_max = 0, FNi_max = 0, FCu_max = 0, FCr_max = 0,
         FCo_max = 0, FAl_max = 0, FMo_max = 0, FN_max = 0, FNb_max = 0, FTi_max = 0, FV_max = 0, FCa_max = 0,
         FB_max = 0, FO_max = 0, FH_max = 0;

  bool FIDSyes = true;  // the property lookups use the table

  // Composition of the header of the last property text, wt%.
  double FC_IDS = 0, FSi_IDS = 0, FMn_IDS = 0, FP_IDS = 0, FS_IDS = 0, FNi_IDS = 0, FCu_IDS = 0, FCr_IDS = 0,
         FAl_IDS = 0, FMo_IDS = 0, FN_IDS = 0, FNb_IDS = 0, FTi_IDS = 0, FV_IDS = 0, FCa_IDS = 0, FB_IDS = 0,
         FO_IDS = 0, FH_IDS = 0, Fco_IDS = 0;

  // The property table, rows 0 .. FNTemperatures-1 valid, ascending in
  // temperature: degC, J/kgK, W/mK, kg/m3, J/kg, %, 1/K, mPa s.
  int FNTemperatures = 0;
  T1Ddouble FTemperature, FCapacity, FConductivity, FDensity, FEntalphy, FContraction, FAlfa, FViscosity;
  std::vector<std::string> FSign;  // event text of a row, "*" when none
  std::vector<int> FZn;            // event code of a row

  // The rows as read from the last property text (row 0 synthetic for the
  // string reader, unused for the file reader), ascending in temperature.
  T1Ddouble IDSt, IDSh, IDSc, IDSk, IDSd, IDScont, IDSalfa, IDSV;
  // IDSzn: event code of each property row; IDSSign its sign text; nIDS: number of rows.
  std::vector<int> IDSzn;
  std::vector<std::string> IDSSign;
  int nIDS = 0;

  // --- liquidus, solidus, quality

  // Liquidus from the composition (the property text's one when the actual
  // carbon is 0.0001 or less); stored in FTLikvidus.
  double GetTlikvidus();
  // Solidus from the same composition, at least 10 K below the stored
  // liquidus; stored in FTsolidus.
  double GetTSolidus();
  TQuality GetQuality();
  // Cekvivalent: carbon equivalent of the composition.
  double GetCekvivalent() const;
  // Latent heat from the actual composition, J/kg.
  double Get_Latentni() const;

  // Properties that recompute on reading.
  double Tlikvidus() { return GetTlikvidus(); }
  double TSolidus() { return GetTSolidus(); }
  TQuality Quality() { return GetQuality(); }
  double Cekvivalent() const { return GetCekvivalent(); }
  int NTemperatures() const { return FNTemperatures; }

  // --- formula properties (liquidus and solidus recomputed on each call)
  double Get_Density(double t);
  double Get_Conductivity(double t);
  // Get_Kapacita / Get_Entalpie: heat capacity (J/kgK) and enthalpy (J/kg) at temperature.
  double Get_Kapacita(double t);
  double Get_Entalpie(double tx);

  // --- table lookups: linear in temperature, clamped to the first and the
  // last valid row; 0 on an empty table. O(log n), no allocation, no writes.
  double Get_CapacityIDS(double t) const noexcept { return Lookup(FCapacity, t); }
  double Get_ConductivityIDS(double t) const noexcept { return Lookup(FConductivity, t); }
  double Get_DensityIDS(double t) const noexcept { return Lookup(FDensity, t); }
  double Get_EntalphyIDS(double t) const noexcept { return Lookup(FEntalphy, t); }
  double Get_ContractionIDS(double t) const noexcept { return Lookup(FContraction, t); }
  double Get_AlfaIDS(double t) const noexcept { return Lookup(FAlfa, t); }
  double Get_ViscosityIDS(double t) const noexcept { return Lookup(FViscosity, t); }

  // The table when FIDSyes and the table has rows, else the formula.
  double GetVlCapacity(double t);
  // GetVl...: property (vlastnost) at t: conductivity, density (hustota), enthalpy (entalphy).
  double GetVlConductivity(double t);
  double GetVlHustota(double t);
  double GetVlEntalphy(double t);

  // Valid rows of the table (FNTemperatures bounded by the array lengths).
  int TableRows() const noexcept;

  // --- indexed access to the valid rows: outside 0 .. FNTemperatures-1 a
  // read gives 0 (empty text) and a write is ignored.
  double GetTemperature(int i) const;
  void SetTemperature(int i, double v);
  // Enthalpy (Entalphy) row i of the property table.
  double GetEntalphy(int i) const;
  void SetEntalphy(int i, double v);
  double GetCapacity(int i) const;
  void SetCapacity(int i, double v);
  double GetConductivity(int i) const;
  void SetConductivity(int i, double v);
  double GetDensity(int i) const;
  void SetDensity(int i, double v);
  double GetContraction(int i) const;
  void SetContraction(int i, double v);
  double GetAlfa(int i) const;
  void SetAlfa(int i, double v);
  double GetViscosity(int i) const;
  void SetViscosity(int i, double v);
  std::string GetSign(int i) const;
  void SetSign(int i, const std::string& v);
  // Zn: event code of property row i.
  int GetZn(int i) const;
  void SetZn(int i, int v);

  // --- composition by element
  double& Actual(TElement e);
  double& Min(TElement e);
  double& Max(TElement e);
  double& IdsComposition(TElement e);
  bool& Ready(TElement e);

  // Clears the compositions, the limits and the tables.
  void ZeroToComposition();
  // The property text's composition (C .. H, not Co) becomes the actual one.
  void IDStoSlozeni();
  // IDStoSlozeni, then quality, liquidus and solidus.
  void Evalue();
  // Checks every element against its limits: warning 610.. per element out
  // of range, its ready flag cleared.
  void ControlOfComposition();

  // --- property texts
  // Reads a property text from memory. A text of 9 lines or fewer is logged
  // (601) and ignored; a text that cannot be read whole is logged (601) and
  // throws IdsError; either way the record stays as it was.
  void ReadIDSStringS(std::string_view iIDS);
  // Reads the property file FFileName. No name or no such file keeps the
  // table; a file that cannot be read (605) or read whole (601) is logged
  // and throws IdsError, the record unchanged.
  void ReadIDS();

  // --- exchange files (UoSteelExchange.cpp). The readers check the whole
  // document first (positions, numbers, at most LenOfVektor rows in
  // ascending temperature) and change the record only when it is good;
  // otherwise they throw SteelExchangeError.

  // The host's XML text (root "SMSTEEL", one element more after "Group"
  // than WriteToXML writes); at most MaxIdsTextBytes. The caller calls
  // Evalue.
  void ReadToXMLStringS(std::string_view iIDS);
  // Writes <dir>/<steel number>.xml, indented; dir defaults to the output
  // directory of the settings. Returns the file written.
  std::filesystem::path WriteToXML();
  std::filesystem::path WriteToXML(const std::filesystem::path& dir);
  // Reads a file written by WriteToXML ("1012.xml" of the current directory
  // by default).
  void ReadToXML();
  void ReadToXML(const std::filesystem::path& file);
  // The property dump "Steel<strand>.DAT" in the log directory (or `file`).
  // A viscosity above 9999998 is first replaced by 9999999.99 in the table.
  // Throws std::runtime_error when the file cannot be written.
  std::filesystem::path SteelWrite();
  void SteelWrite(const std::filesystem::path& file);
  // The steel workbook <dir>/<steel number>.xlsx with the sheets "STEEL" and
  // "DATA"; dir defaults to the output directory of the settings.
  std::filesystem::path WriteToXLSX();
  std::filesystem::path WriteToXLSX(const std::filesystem::path& dir);
  // Reads a steel workbook (FFileName by default).
  void ReadToXLSX();
  void ReadToXLSX(const std::filesystem::path& file);
  // The MAT-file <dir>/<steel number>.mat (current directory by default).
  // The file is written also when building it failed half way; the failure
  // is then thrown.
  std::filesystem::path WriteToMat();
  std::filesystem::path WriteToMat(const std::filesystem::path& dir);
  // The steel number as a file name: characters other than letters, digits,
  // ".", "-" and "_" become "_" (the steel number comes from the host's text
  // and must not lead elsewhere); "steel" when nothing is left.
  std::string FileStem() const;

 private:
  double Lookup(const T1Ddouble& p, double t) const noexcept;
  // KapacitaAt: heat capacity (kapacita) at t for liquidus tl and solidus ts.
  double KapacitaAt(double t, double tl, double ts) const;
  void ZeroCompositionAndLimits();
  void SetDefaultIdentity();
  void CommitIds(detail::TIdsRead& r, bool fromString) noexcept;
  [[noreturn]] void FailIds(int code, const std::string& text);
};

}  // namespace sm
