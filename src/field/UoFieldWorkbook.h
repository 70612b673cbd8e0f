// The field workbook: a spreadsheet snapshot of one moment of the strand,
// eight sheets in this order:
//  - "HEAT": the heat, steel and process data, the mould and secondary
//    cooling, segment cooling and soft reduction, the breakout thermocouples,
//    the slab and its segments, the analysis results with their limits, the
//    pyrometers, the segment and cooling-zone results; column 0 holds the
//    row labels, label rows carry sub-labels and are followed by value rows;
//  - "T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE": the thickness centre line,
//    width centre line, small-radius, large-radius and narrow-face cuts of
//    the temperature field, length along the rows, co-ordinates (mm) in row 0
//    and column 0;
//  - "SOLIDUS", "LIQIDUS": the fronts' positions along the strand (mm from
//    the meniscus) over the cross-section.
// Label cells are bold on the green fill of the configuration workbook's
// headers; data cells carry no format.
//
// Writing takes a consistent view of the model (TFieldWorkbookData) and
// builds the workbook from it outside any lock; reading checks the whole
// workbook into a TFieldWorkbookData before anything of the model changes.
//
// Threads. The model objects change under a running calculation, so the data
// of a workbook is gathered the way solver/ModelResults.h describes: from
// the auxiliary pass's private model between two passes (ReadPassModel, a
// copy of the values in a millisecond or two) while a calculation runs, else
// from the model objects under the model mutex. CurrentFieldWorkbook and
// FieldWorkbookBytes do that; the HTTP data server serves "/DATA.XLSX" with
// FieldWorkbookBytes and never stops the calculation or a host call for
// longer than that copy.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UoInit.h"
#include "solver/ModelResults.h"

namespace sm {

class Workbook;
class TTemperatureFile;

// Result codes of the field workbook.
inline constexpr int FieldWorkbookUnreadable = 461;  // missing file, not an .xlsx workbook
inline constexpr int FieldWorkbookSheet = 462;       // a sheet is missing
inline constexpr int FieldWorkbookCell = 463;        // a cell holds no usable value
inline constexpr int FieldWorkbookMesh = 464;        // the slab differs from the running calculation's
inline constexpr int FieldWorkbookWrite = 465;       // the workbook could not be written

// A field workbook that cannot be read or written; what() names the sheet
// and cell where there is one.
class TFieldWorkbookError : public std::runtime_error {
 public:
  TFieldWorkbookError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Everything a field workbook holds. Gathering fills all of it; reading fills
// what a workbook restores (marked "read").
struct TFieldWorkbookData {
  std::string DateTime;
  int Sequence = 0, Heat = 0, Order = 1;                      // read: Sequence, Heat
  std::string Grade, SteelFile;                                // read
  int Group = 0;                                               // read
  std::array<double, 19> Composition{};                        // read: C Si Mn S P Ni Cu Cr Al Mo N Nb Ti V Ca B O H Co
  double Tliquidus = 0, Tsolidus = 0, TCast = 0, CastSpeed = 0;  // read
  double Level = 0, Frequency = 0, Amplitude = 0;              // read
  // Mould plates in the order SR, LR, right, left: dwell-time law of the
  // small-radius plate (every row), water and heat of the plate.
  struct TPlate {
    double A = 0, B = 0, TwInput = 0, TwOutput = 0, Flow = 0, Dt = 0, Q = 0;
  };
  std::array<TPlate, 4> Plates{};      // read (not Dt)
  double Twater = 0, Tambient = 0;     // read
  // Per cooling loop, in loop order; read: the loops numbered in row 20.
  std::vector<double> ZoneFlow, ZonePressure, ZoneAirPressure;
  std::vector<int> ZoneNumber;         // read: loop numbers of row 20 (1-based)
  // Per segment s = 0 .. NSegments - 1.
  int NSegments = 0;
  std::vector<double> SegmentTin, SegmentTout, SegmentFlow, WidthStart, WidthEnd, SegmentStart, SegmentEnd;
  // Breakout thermocouples' alarm temperatures: SR upper and lower row, LR,
  // left, right.
  std::array<std::vector<double>, 8> Bps;
  double Thickness = 0, Width = 0, Length = 0, dh = 0, dw = 0, dz = 0;  // read: slab
  // Rows "REAL", "MIN", "MAX" (columns 1 .. 7, column 5 of the limit rows 0).
  std::array<double, 7> Real{}, Min{}, Max{};  // read
  std::array<int, 5> PyrometerSide{};          // read: 0 small radius, 1 large radius, 2 left, 3 right
  std::array<double, 5> PyrometerZ{}, PyrometerMeasured{}, PyrometerCalculated{};  // read
  // Per segment border: surface temperature and shell, SR, LR, side.
  std::array<std::vector<double>, 6> SegmentResults;
  // Per cooling zone 1 .. Zones: rows 60 .. 71 of "HEAT".
  int Zones = 0;
  std::array<std::vector<double>, 12> ZoneBlock;
  // The field: nw x nh x nz nodes; cuts element [c][r] at c * nz + r (c
  // across, r along the strand), fronts [i][j] at i * nh + j.
  int nw = 0, nh = 0, nz = 0;
  std::vector<double> CW, CH, SR, LR, Side, Solidus, Liquidus;  // read
};

// Gathers the workbook's data from a field object and its owner's objects,
// which the caller keeps from changing meanwhile (nothing is written).
TFieldWorkbookData GatherFieldWorkbook(const TTemperatureFile& field);
// The workbook of the data.
Workbook BuildFieldWorkbook(const TFieldWorkbookData& data);
// Reads the workbook's data for a mesh of nw x nh x nz nodes (only that much
// of the field sheets); throws TFieldWorkbookError. Allocates by the mesh,
// never by what a cell says.
TFieldWorkbookData ParseFieldWorkbook(const Workbook& workbook, int nw, int nh, int nz);
// Opens a workbook file or bytes; throws TFieldWorkbookError (461).
Workbook OpenFieldWorkbook(const std::filesystem::path& file);
Workbook OpenFieldWorkbookBytes(const std::string& bytes);

// Makes checked data the current state of the field object and its owner's
// objects (the caller holds the model mutex), for a mesh of nw x nh x nz
// nodes as ParseFieldWorkbook read it. While a calculation runs, the
// workbook's slab must be the running one's (else TFieldWorkbookError 464 and
// nothing changed), the field arrays the host holds keep their addresses and
// the calculation is handed the temperature field built from the cuts
// (FieldFromCuts), which it continues from.
void CommitFieldWorkbook(TTemperatureFile& field, const TFieldWorkbookData& data, int nw, int nh, int nz);

// A temperature field (element (i, j, k) at (i*nh + j)*nz + k) through the
// five cuts of the data: exact on the cuts' lines, between them linear across
// the thickness and blended linearly across the width.
std::vector<double> FieldFromCuts(const TFieldWorkbookData& data);

// "<heat>-<order>.xlsx".
std::string FieldWorkbookName(const TFieldWorkbookData& data);
// The output directory of the model's settings (relative to the current
// directory unless absolute; "Output/" without settings).
std::filesystem::path OutputDirectory(const TInitData& model);

// The data of the current model, taken as described at the top. Call
// without holding the model mutex.
TFieldWorkbookData CurrentFieldWorkbook(TInitData& model);
// The field workbook of the current model as .xlsx bytes (for the HTTP data
// server). Call without holding the model mutex; throws WorkbookError when
// the workbook cannot be built.
std::string FieldWorkbookBytes(TInitData& model);
// The same for a caller that may give up waiting for the model mutex (the
// data server while it stops): nothing when it gave up or there is no field.
std::optional<std::string> FieldWorkbookBytes(TInitData& model, const TModelLocker& lockModel);

}  // namespace sm
