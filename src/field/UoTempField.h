// The strand's temperature and enthalpy field and everything laid out along
// the strand for its analysis: the surface and centre-line cuts, the node
// positions of segment and cooling-zone borders, of the unbending point and of
// the end of the cage, the spray-nozzle inventory per cooling zone and face,
// the pyrometer values and the result tables of the analysis.
//
// Co-ordinates: i across the half width from the width centre (0) to the
// narrow face (nw-1); j through the thickness from the small-radius face (0)
// to the large-radius face (nh-1); k along the strand from the meniscus (0).
// Positions along the caster are mm from the mould top and map to the length
// node Round((z - level) / dz).
//
// The object takes no lock: the owner of the model mutex serialises every use
// of the model's object, and the auxiliary pass analyses a private copy of it
// (solver/ModelCopy.h) and refreshes the arrays handed to a host by address
// (Temperature3D, the five cuts, TemperatureBLOB) after each analysis, every
// double stored whole. Those arrays are allocated only by VytvorPole and
// ReadFile, with the field lock of solver/ModelResults.h held exclusively, and
// keep their addresses in between.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"
#include "platform/DynArray.h"

namespace sm {

// One nozzle row of the layout, as far as the field needs it.
struct TFieldNozzleRow {
  double Z = 0;          // mm from the mould top
  int Zone = 0;          // cooling zone, 1-based
  int IDNozzle = 0;      // nozzle type
  int NumberNozzle = 0;  // nozzles in the row
};

// What VytvorPole takes from the caster description.
struct TFieldLayout {
  // Slab mesh.
  int nw = 0, nh = 0, nz = 0;
  double dz = 0, Width = 0, Height = 0, Length = 0;
  // Library-wide temperature range.
  double Tminimal = 600, Tmaximal = 1600;
  // Meniscus depth below the mould top (mould level), mm.
  double Level = 0;
  // Caster: its length, the end of the bending arc (unbending point) and the
  // end of the cage, mm from the mould top, as the caster computes them.
  double CasterLength = 0, EndRadius = 0, EndCage = 0;
  int NumberPyrometers = 0;
  // Segment extents, one entry per segment in use.
  std::vector<double> SegmentStart, SegmentEnd;
  // Nozzle rows of each face in layout order, indexed by TSideType.
  std::array<std::vector<TFieldNozzleRow>, 3> Rows;
  // Number of cooling zones of the secondary cooling.
  int NCircle = 0;
};

// The nozzle settings of one cooling zone that the layout inventory sets.
struct TZoneNozzleSettings {
  int NumberNozzles = 0;
  int NumberTypeNozzle = 0;
  int TypeNozzle1 = 0, TypeNozzle2 = 0;
  int NuTypeNozzle1 = 0, NuTypeNozzle2 = 0;
};

// What the front and surface analysis takes from the other objects.
struct TIsolineInputs {
  double Tlikvidus = 0, Tsolidus = 0;  // steel, °C
  double HeatLevel = 0;                // level of the heat object, mm
  double MouldLevel = 0;               // level of the mould (the meniscus), mm
  double CastSpeed = 0;                // m/min
  // mm from the mould top; the end of the machine lies CasterLength -
  // MouldLevel below the meniscus. A front not found inside the machine is
  // reported as the caster length.
  double CasterLength = 0;
  int Heat = 0;                        // heat number, for the once-per-heat warning
  int NumberPyrometers = 0;
  std::array<double, MaxPyrometers> PyrometerPosition{};  // mm from the mould top
  std::array<TOrderType, MaxPyrometers> PyrometerSide{};
  int NSegments = 0;
  int NCircle = 0;
  double dw = 0, dh = 0, dz = 0, Width = 0, Height = 0;  // slab, mm
};

// A temperature field read from a text field file.
struct TFieldText {
  int nw = 0, nh = 0, nz = 0;
  double dw = 0, dh = 0, dz = 0;
  std::vector<double> T;  // nw*nh*nz values, element (i, j, k) at (i*nh + j)*nz + k
};

// What the cooling-flow analysis takes from the other objects.
struct TFlowInputs {
  double Tminimal = 600, Tmaximal = 1600;
  double CastSpeed = 0;
  int NumberOfCircuts = 0;
  // Flow of zone z (0-based) by its cooling curve at a casting speed; may throw.
  std::function<double(int zone, double castSpeed)> FlowByCurve;
};

class TTemperatureFile : public TPersistent {
 public:
  explicit TTemperatureFile(TInitData* owner = nullptr);  // CreateTemperature
  ~TTemperatureFile() override;                           // Destroy

  static constexpr int NTable = 20;    // segments and cooling zones
  static constexpr int NTypes = 10;    // distinct nozzle types per zone and face

  using Table = std::array<double, NTable>;
  using ITable = std::array<int, NTable>;
  struct TZoneBorder {
    int Node = 0;  // length node where the zone begins
    int Zone = 0;  // zone number, 1-based
  };
  using BorderTable = std::array<TZoneBorder, NTable>;
  using TypeTable = std::array<std::array<int, NTypes>, NTable>;

  // ---- grid ------------------------------------------------------------
  int iek = 0;  // nw
  int jek = 0;  // nh
  int kk = 0;   // nz
  int nw() const { return iek; }
  int nh() const { return jek; }
  int nz() const { return kk; }
  bool Allocated() const { return !Temperature3D.Empty(); }

  // ---- field arrays -----------------------------------------------------
  DynDoubleArray Temperature3D;  // [nw+1][nh+1][nz+1], °C
  std::vector<double> FEnt;      // [nw+1][nh+1][nz+1], enthalpy, flat
  std::vector<double> Interval;  // [nw+1][nh+1][3]: solidus, liquidus position, solidification time
  DynDoubleArray Temperature_SR;    // [nw][nz]
  DynDoubleArray Temperature_LR;    // [nw][nz]
  DynDoubleArray Temperature_Side;  // [nh][nz]
  DynDoubleArray Temperature_CW;    // [nw][nz], thickness centre line
  DynDoubleArray Temperature_CH;    // [nh][nz], width centre line
  // Flat copies, element (i, j, k) at (i*nh + j)*nz + k.
  std::unique_ptr<double[]> TemperatureBLOB;
  // Flat copy of the enthalpies (Entalphi = enthalpy), J/m3.
  std::unique_ptr<double[]> EntalphiBLOB;
  int iDimBLOB = 0;  // bytes of each blob
  std::vector<double> Erezy;  // [nz+1] heat content per slice
  std::vector<double> Qout;   // [nz+1] heat removed between slices

  double& EntAt(int i, int j, int k) { return FEnt[EntIndex(i, j, k)]; }
  double EntAt(int i, int j, int k) const { return FEnt[EntIndex(i, j, k)]; }
  double& IntervalAt(int i, int j, int m) { return Interval[IntervalIndex(i, j, m)]; }
  double IntervalAt(int i, int j, int m) const { return Interval[IntervalIndex(i, j, m)]; }

  // Entalpie[i, j, k]: no range check.
  double GetEntalpie(int i, int j, int k) const { return EntAt(i, j, k); }
  // Entalpie: enthalpy at node (i, j, k).
  void SetEntalpie(int i, int j, int k, double v) { EntAt(i, j, k) = v; }

  // Takes over a published field: nw*nh*nz temperatures and enthalpies in the
  // flat layout (either may be null to keep that field).
  void LoadField(const double* temperature, const double* enthalpy);

  // ---- layout tables ----------------------------------------------------
  ITable Hranice{};  // segment borders, length nodes; [0] = 0
  // HraniceC_...: cooling-zone borders (hranice) per face, with their length nodes.
  BorderTable HraniceC_SR{}, HraniceC_LR{}, HraniceC_Side{};
  // Number of cooling-zone borders per face.
  int NuHraniceC_SR = 0, NuHraniceC_LR = 0, NuHraniceC_SIDE = 0;
  // Start and end of each cooling zone along the strand per face (mm).
  Table COZmin_SR{}, COZmax_SR{}, COZmin_LR{}, COZmax_LR{}, COZmin_SIDE{}, COZmax_SIDE{};
  // NuTrysek_...: number of nozzles (trysek) of each zone per face.
  ITable NuTrysek_SR{}, NuTrysek_LR{}, NuTrysek_SIDE{};
  // Nozzles of each zone over all faces (the narrow face counted twice).
  ITable NuTrysek{};
  // TyTrysek_...: the nozzle types (typy trysek) of each zone per face.
  TypeTable TyTrysek_SR{}, TyTrysek_LR{}, TyTrysek_SIDE{};
  // NuTyTrysek_...: number of nozzles of each of those types.
  TypeTable NuTyTrysek_SR{}, NuTyTrysek_LR{}, NuTyTrysek_SIDE{};
  // NuRuznychTyTrysek_...: number of different nozzle types (ruznych typu) of each zone per face.
  ITable NuRuznychTyTrysek_SR{}, NuRuznychTyTrysek_LR{}, NuRuznychTyTrysek_SIDE{};
  // Length node of the unbending point (Fi = index, Pozition = position).
  int FiPozitionUnBending = 0;
  // Length node of the end of the cage.
  int FiPozitionEndCage = 0;

  // ---- results ----------------------------------------------------------
  Table SegmentSurfaceTemperature_SR{}, SegmentSurfaceTemperature_LR{}, SegmentSurfaceTemperature_Side{};
  Table SegmentShell_SR{}, SegmentShell_LR{}, SegmentShell_Side{};
  Table CoolingSurfaceTemperature_SR{}, CoolingSurfaceTemperature_LR{}, CoolingSurfaceTemperature_Side{};
  Table CoolingShell_SR{}, CoolingShell_LR{}, CoolingShell_Side{};
  // Per segment: Esuma heat content, QSegment heat removed, Tekutalik / Tekuta liquid share (%) above
  // liquidus / solidus, Tprumerna mean temperature (prumerna = mean), STprumerna its mean deviation.
  Table Esuma{}, QSegment{}, Tekutalik{}, Tekuta{}, Tprumerna{}, STprumerna{};
  Table TemperatureEnd{}, TemperatureFall{}, TemperatureGrad{}, TemperatureProfile{}, HeatLost{};
  Table G_Flow{};
  Table LimitSurfaceTemperatureSegment{};

  double Tmax = 600, Tmin = 1600;
  double MetallurgicalLengthMax = 0, LiquidPoolLengthMax = 0;
  double MetallurgicalLengthCenter = 0, LiquidPoolLengthCenter = 0;
  // Solidification constant and the longest solidification time (cas tuhnuti), s.
  double SolidificationConst = 0, CasTuhnutiMax = 0;
  // The strand leaves the machine with a liquid core: 1 when the last
  // analysis found a column not yet solid at the end of the machine (the
  // lengths then read the caster length), 0 when the strand is solid inside
  // the machine, -1 before the first analysis of the field.
  int LiquidAtMachineEnd = -1;
  double LimitLiquidLengthMin = 15000;
  // Largest admissible metallurgical length (mm).
  double LimitMetalurgicalLengthMax = 21000;
  double LimitSurfaceTemperatureUnBendingMin = 850, LimitSurfaceTemperatureUnBendingMax = 900;
  double LimitSurfaceTemperatureEndCageMin = 700, LimitSurfaceTemperatureEndCageMax = 750;
  double SurfaceTemperatureSegmentBand = 50;
  double SurfaceTemperatureUnBending = 0, SurfaceTemperatureEndCage = 0;
  double ErrorSurfaceTemperatureUnBending = 0, ErrorSurfaceTemperatureEndCage = 0;
  double G_CastingSpeed = 0;
  // TeplotniRozdil: change of the control temperature since the last output step (K).
  double TeplotniRozdil = 0;
  // cislovypoctu: number of analyses done (cislo vypoctu = computation number).
  int cislovypoctu = 0;
  std::string FileName;
  // FileNameVysledky: name of the results (vysledky) file.
  std::string FileNameVysledky;
  bool FileRead = false;  // a text field file has been read
  int MinIZ() const { return FMinIZ; }
  int MaxIZ() const { return FMaxIZ; }
  // Length-node range of the last analysis; MaxIZZmena: last node changed (zmena = change).
  int MaxIZZmena() const { return FMaxIZZmena; }

  // ---- pyrometers (index clamped to 0 .. NumberPyrometers and the 5 slots)
  double GetMeasurePyrometerTemperature(int ix) const { return FMeasurePyrometer[PyrometerSlot(ix)]; }
  void SetMeasurePyrometerTemperature(int ix, double v) { FMeasurePyrometer[PyrometerSlot(ix)] = v; }
  double GetCalculatePyrometerTemperature(int ix) const { return FCalculatePyrometer[PyrometerSlot(ix)]; }
  void SetCalculatePyrometerTemperature(int ix, double v) { FCalculatePyrometer[PyrometerSlot(ix)] = v; }
  double GetErrorPyrometerTemperature(int ix) const { return FErrorPyrometer[PyrometerSlot(ix)]; }
  void SetErrorPyrometerTemperature(int ix, double v) { FErrorPyrometer[PyrometerSlot(ix)] = v; }

  // ---- accessors --------------------------------------------------------
  // Surface temperature between cross nodes ix1 and ix1+1 at length node ix2
  // of the SR, LR and narrow face; Tsurface(ix2) where the field has none.
  double GetTSR(int ix1, int ix2) const;
  double GetTLR(int ix1, int ix2) const;
  double GetTSIDE(int ix1, int ix2) const;
  double T_SR(int ix1, int ix2) const { return GetTSR(ix1, ix2); }
  double T_LR(int ix1, int ix2) const { return GetTLR(ix1, ix2); }
  double T_SIDE(int ix1, int ix2) const { return GetTSIDE(ix1, ix2); }
  // Fallback surface temperature at length node z: 1300 - 500 * z / slab length.
  double Tsurface(double z) const;
  // Surface temperature for the cooling laws, between the same two nodes as
  // GetTSR, GetTLR and GetTSIDE: the field's own mean wherever the strand
  // holds steel, however cold its surface; Tsurface(ix2) only where it holds
  // none (no field, indices outside it, or a node never written or at the
  // no-steel marker Tminimal - 1).
  double GetTSteel(TSideType side, int ix1, int ix2) const;
  // Temperature3D[it][jt][kt]; outside the field Tmin with error 420.
  double GetOneTemperature3D(int it, int jt, int kt) const;

  // ---- construction -----------------------------------------------------
  // Builds the field for the current caster description (from Owner).
  void VytvorPole();
  // Builds the field for a given description, including the nozzle
  // inventory per cooling zone and face; the zones themselves are not
  // touched (see ApplyNozzleInventory).
  void VytvorPole(const TFieldLayout& layout);
  // Applies the inventory of zone F (0-based) to the zone's nozzle settings:
  // the configured count is replaced when below 1, and error 74 is logged
  // when it differs from the layout.
  void ApplyNozzleInventory(int F, TZoneNozzleSettings& zone) const;

  // ---- analysis ---------------------------------------------------------
  void Analyza();
  void Analyza(const TFlowInputs& in);
  // NajdiIzoCary: find the isolines (solidus and liquidus fronts).
  void NajdiIzoCary();
  void NajdiIzoCary(const TIsolineInputs& in);

  // ---- blobs and files --------------------------------------------------
  void MoveBLOB();
  // WriteEntalphiBLOB / ReadEntalphiBLOB: store / restore the enthalpy restart file.
  void WriteEntalphiBLOB();
  void ReadEntalphiBLOB(double iEnt);
  void InitEnt(double iEnt);
  void WriteTemperatureBLOB();
  void WriteFileTXT();
  void WriteFileTXT(double castLength, double castTime, double dw, double dh, double dz);
  // WriteFileEntalpie: dump the enthalpy field as text.
  void WriteFileEntalpie();
  void WriteFileCSV();
  void ReadFile();
  // Reads a text field file: the layout of WriteFileTXT (one title line) or
  // the same with two title lines. Throws on anything else.
  static TFieldText ParseFieldText(const std::filesystem::path& file);

  // ---- private copies (UoTempFieldCopy.cpp) ----------------------------
  // The auxiliary pass analyses a private copy of this object. Every field of
  // the class belongs to exactly one of the groups below; a field added to
  // the class is added to its group there.
  //
  // Layout: the grid, the border and zone tables, the nozzle inventory, the
  // unbending and end-of-cage nodes and what a field file read left. The
  // arrays are re-allocated when the grid differs (zeroed); the field values
  // themselves are not copied.
  void CopyLayoutFrom(const TTemperatureFile& o);
  // What the host sets: the measured pyrometer temperatures and the limits.
  void CopyHostValuesFrom(const TTemperatureFile& o);
  // What the analysis produces: the result tables and values, the pyrometer
  // comparison, the temperature range, Interval, Erezy and Qout (their sizes
  // follow the grid; nothing is written when the grids differ).
  void CopyResultsFrom(const TTemperatureFile& o);
  // Exchanges the temperature and enthalpy field with buffers of this
  // object's layout (Temperature3D [nw+1][nh+1][nz+1], FEnt the same, flat)
  // without copying; false and nothing exchanged when their shapes differ.
  // Never for the object whose arrays a host was given.
  bool SwapField(DynDoubleArray& temperature, std::vector<double>& enthalpy);

  // ---- field workbook (UoFieldWorkbook.cpp, see field/UoFieldWorkbook.h)
  // Writes the field workbook of this object and its owner's objects, which
  // the caller keeps from changing: into *OutputData when iOut = 1, else as
  // "<heat>-<order>.xlsx" into the output directory. Throws
  // TFieldWorkbookError when it cannot be written.
  void SaveXLSX(int iOut, std::string* OutputData) const;
  // Reads a field workbook (from *OutputData when iOut = 1, else from the
  // file iFileName) and makes it the current state; the workbook is checked
  // whole first and nothing changes when it fails (TFieldWorkbookError). The
  // caller holds the model mutex.
  void ReadTemperatureExcel(int iOut, const std::string* OutputData, const std::string& iFileName);

  // File names in the log directory.
  std::filesystem::path EnthalpyFilePath() const;
  std::filesystem::path TemperatureFilePath() const;
  std::filesystem::path TextFilePath() const;
  std::filesystem::path EnthalpyByLayerFilePath() const;
  std::filesystem::path ResultsCsvPath() const;

 private:
  std::size_t EntIndex(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(jek + 1) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(kk + 1) +
           static_cast<std::size_t>(k);
  }
  std::size_t IntervalIndex(int i, int j, int m) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(jek + 1) + static_cast<std::size_t>(j)) * 3 +
           static_cast<std::size_t>(m);
  }
  std::size_t FlatIndex(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(jek) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(kk) +
           static_cast<std::size_t>(k);
  }
  std::size_t FlatSize() const {
    return static_cast<std::size_t>(iek) * static_cast<std::size_t>(jek) * static_cast<std::size_t>(kk);
  }

  int PyrometerSlot(int ix) const;
  // Inputs of NajdiIzoCary from the sibling objects.
  TIsolineInputs GatherIsolineInputs(double tlikvidus, double tsolidus);
  // The evaluations that follow reading a text field file.
  void EvaluateAfterRead();
  int NumberPyrometers() const;
  double Tminimal() const;
  double Tmaximal() const;
  std::string Strand() const;

  // Allocation shared by VytvorPole and ReadFile.
  void AllocateArrays(int nw, int nh, int nz);
  void FillCuts();
  void AllocateBlobs();
  double SurfaceMean(double a, double b, int ix2) const;

  // Heat for which the liquid core at the machine end was last reported.
  std::optional<int> FLiquidEndReportedHeat;

  std::array<double, MaxPyrometers> FMeasurePyrometer{};
  std::array<double, MaxPyrometers> FCalculatePyrometer{};
  std::array<double, MaxPyrometers> FErrorPyrometer{};
  // First, last and last changed length node of the analysis.
  int FMinIZ = 0, FMaxIZ = 0, FMaxIZZmena = 0;
};

}  // namespace sm
