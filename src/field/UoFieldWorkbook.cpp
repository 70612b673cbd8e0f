// The field workbook: gathering, writing, reading, checking and committing.
#include "field/UoFieldWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "field/UoTempField.h"
#include "platform/LogFile.h"
#include "platform/Workbook.h"
#include "solver/ModelResults.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// Index s of this table is both the sheet index in the Writer and the name ParseFieldWorkbook
// looks up. Sheet 0 holds the heat data, and sheets 1..7 hold CW, CH, SR, LR, Side, solidus and
// liquidus, as BuildFieldWorkbook writes them.
const char* const kSheets[8] = {"HEAT", "T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE", "SOLIDUS", "LIQIDUS"};

// The elements of the "COMPOSITION" rows and the steel's fields.
const char* const kElements[19] = {"C",  "Si", "Mn", "S",  "P",  "Ni", "Cu", "Cr", "Al", "Mo",
                                   "N",  "Nb", "Ti", "V",  "Ca", "B",  "O",  "H",  "CO"};
// Runs parallel to kElements: entry e is the steel field for column 1+e of the composition rows.
// Gathering reads through steel->*kComposition[e] and committing writes through it, so reordering
// one table without the other swaps elements.
constexpr double ToSteel::*kComposition[19] = {
    &ToSteel::FC,  &ToSteel::FSi, &ToSteel::FMn, &ToSteel::FS,  &ToSteel::FP, &ToSteel::FNi, &ToSteel::FCu,
    &ToSteel::FCr, &ToSteel::FAl, &ToSteel::FMo, &ToSteel::FN,  &ToSteel::FNb, &ToSteel::FTi, &ToSteel::FV,
    &ToSteel::FCa, &ToSteel::FB,  &ToSteel::FO,  &ToSteel::FH,  &ToSteel::Fco};

// Row labels of the four mould plates; plate p sits on row rCoolingMold+1+p and in d.Plates[p].
const char* const kPlates[4] = {"COOLING MOLD SR", "COOLING MOLD LR", "COOLING MOLD RIGHT", "COOLING MOLD LEFT"};
// Each label covers two rows: first d.Bps[2p], filled from the GetBreakPSTHi* getters, then
// d.Bps[2p+1], filled from the GetBreakPSTLow* getters.
const char* const kBps[4] = {"BPS SR", "BPS LR", "BPS Left", "BPS Right"};
// Labels for the twelve TP ZONE rows, taken modulo 6. Rows 0..5 are start/end surface temperatures
// per face, and rows 6..11 are the same for the shell.
const char* const kZoneRows[6] = {"SR START", "SR END", "LR START", "LR END", "SIDE START", "SIDE END"};

// Rows of "HEAT".
enum Row : int {
  // Zero-based row numbers of HEAT, shared by WriteHeat and ParseFieldWorkbook. Most blocks have a
  // label row r with values on r+1, and a workbook laid out otherwise fails on the first cell
  // read.
  rDate = 0, rSequence = 2, rSteel = 4, rComposition = 6, rTemperature = 8, rSpeed = 10, rMold = 11,
  rCoolingMold = 13, rSecondary = 18, rZoneNumbers = 20, rZoneFlow = 21, rSegmentCooling = 24,
  rSoftReduction = 28, rBps = 31, rSize = 40, rValue = 43, rReal = 44, rMin = 45, rMax = 46, rPyrometers = 47,
  rTpSegment = 52, rTpZone = 59
};

// Width of column 0 of "HEAT": 7680 in 1/256 of a character.
constexpr double kLabelColumnWidth = 7680.0 / 256.0;

// Longest text taken from a cell (grade, property file name).
constexpr std::size_t kMaxText = 255;

// Converts a zero-based column and row to a spreadsheet reference in bijective base 26. Traced:
// col 0 gives "A", col 25 gives "Z", col 26 gives "AA", and CellName(27, 4) gives "AB5".
std::string CellName(int col, int row) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// ---- writing ------------------------------------------------------------

class Writer {
 public:
  // The workbook starts with one sheet, which is renamed HEAT, and the other seven are appended in
  // kSheets order. As a result, Sheet(s) is the sheet named kSheets[s]. The header format is
  // registered here before Styled ever selects it.
  Writer() {
    xls_.AddBoldFormat(xls::HeaderFormat, xls::HeaderFill);
    xls_.RenameSheet(0, kSheets[0]);
    for (int s = 1; s < 8; ++s) xls_.AddSheet(kSheets[s]);
  }
  // BuildFieldWorkbook moves the workbook out through this reference, so the Writer holds no
  // usable workbook afterwards.
  Workbook& Book() { return xls_; }
  Worksheet& Sheet(int s) { return xls_.Sheet(s); }

  // Writes one text cell in the bold header format.
  void Label(Worksheet& ws, int c, int r, const std::string& text) {
    Styled([&] { ws.SetString(c, r, text); });
  }
  // Writes numbered headers (zone, segment and pyrometer numbers) in header style. The parser
  // later reads the zone numbers back with TryInteger.
  void LabelNumber(Worksheet& ws, int c, int r, int64_t n) {
    Styled([&] { ws.SetInteger(c, r, n); });
  }
  // Used for the co-ordinate axes of the field sheets, which are styled like labels but remain
  // numbers.
  void LabelNumber(Worksheet& ws, int c, int r, double v) {
    Styled([&] { ws.SetFloat(c, r, v); });
  }
  // A label row: column 0 and the sub-labels from column 1.
  void Labels(Worksheet& ws, int r, const std::string& label, std::initializer_list<const char*> sub) {
    Label(ws, 0, r, label);
    int c = 1;
    for (const char* s : sub) Label(ws, c++, r, s);
  }
  // Values from column `from`.
  static void Values(Worksheet& ws, int r, int from, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) ws.SetFloat(from + static_cast<int>(i), r, values[i]);
  }

 private:
  // Selects the header format as the default, runs the single write in f, then resets the default
  // to "". Cells written through Values or direct Set calls therefore get the plain format.
  template <class F>
  void Styled(F&& f) {
    xls_.SetDefaultFormat(xls::HeaderFormat);
    f();
    xls_.SetDefaultFormat("");
  }
  Workbook xls_;
};

// Lays out the HEAT sheet by the Row constants: each block gets a styled label, then unstyled
// values the parser can read back. Some blocks (date, segments, soft reduction, BPS, TP tables)
// are written for the reader of the sheet only; ParseFieldWorkbook does not read them.
void WriteHeat(Writer& w, const TFieldWorkbookData& d) {
  Worksheet& ws = w.Sheet(0);
  ws.SetColumnWidth(0, kLabelColumnWidth);
  w.Labels(ws, rDate, "DATE/TIME", {"DATE", "TIME"});
  w.Label(ws, 0, rDate + 1, "DATE/TIME");
  ws.SetString(1, rDate + 1, d.DateTime);
  w.Labels(ws, rSequence, "SEQENCE/HEAT", {"SEQENCE", "HEAT"});
  w.Label(ws, 0, rSequence + 1, "SEQENCE/HEAT");
  ws.SetInteger(1, rSequence + 1, d.Sequence);
  ws.SetInteger(2, rSequence + 1, d.Heat);
  w.Labels(ws, rSteel, "STEEL", {"GRADE", "GROUP", "FILE"});
  w.Label(ws, 0, rSteel + 1, "STEEL");
  ws.SetString(1, rSteel + 1, d.Grade);
  ws.SetInteger(2, rSteel + 1, d.Group);
  ws.SetString(3, rSteel + 1, d.SteelFile);
  w.Label(ws, 0, rComposition, "COMPOSITION");
  w.Label(ws, 0, rComposition + 1, "COMPOSITION");
  // The element symbols form the header row, and the mass values sit below them in columns 1..19,
  // which is where the parser reads them back.
  for (int e = 0; e < 19; ++e) {
    w.Label(ws, 1 + e, rComposition, kElements[e]);
    ws.SetFloat(1 + e, rComposition + 1, d.Composition[static_cast<std::size_t>(e)]);
  }
  w.Labels(ws, rTemperature, "TEMPERATURE", {"LIQUDUS", "SOLIDUS", "CASTING"});
  w.Label(ws, 0, rTemperature + 1, "TEMPERATURE");
  Writer::Values(ws, rTemperature + 1, 1, {d.Tliquidus, d.Tsolidus, d.TCast});
  w.Label(ws, 0, rSpeed, "CASTING SPEED");
  ws.SetFloat(1, rSpeed, d.CastSpeed);
  w.Labels(ws, rMold, "MOLD", {"LEVEL", "FREQVENCI", "AMPLITUDE"});
  w.Label(ws, 0, rMold + 1, "MOLD");
  Writer::Values(ws, rMold + 1, 1, {d.Level, d.Frequency, d.Amplitude});
  w.Labels(ws, rCoolingMold, "COOLING MOLD", {"A", "B", "TINPUT", "TOUTPUT", "FLOW", "DT", "Q"});
  for (int p = 0; p < 4; ++p) {
    const TFieldWorkbookData::TPlate& pl = d.Plates[static_cast<std::size_t>(p)];
    w.Label(ws, 0, rCoolingMold + 1 + p, kPlates[p]);
    Writer::Values(ws, rCoolingMold + 1 + p, 1, {pl.A, pl.B, pl.TwInput, pl.TwOutput, pl.Flow, pl.Dt, pl.Q});
  }
  w.Labels(ws, rSecondary, "SECONDARY COOLING", {"T WATER", "T AIR"});
  w.Label(ws, 0, rSecondary + 1, "SECONDARY COOLING");
  Writer::Values(ws, rSecondary + 1, 1, {d.Twater, d.Tambient});
  // Writes one integer 1, 2, … per zone in columns 1 onward. ParseFieldWorkbook counts loops by
  // the consecutive integer cells it finds on this row, so a gap here ends the loops it reads.
  w.Label(ws, 0, rZoneNumbers, "SECONDARY COOLING");
  for (std::size_t z = 0; z < d.ZoneFlow.size(); ++z)
    w.LabelNumber(ws, 1 + static_cast<int>(z), rZoneNumbers, static_cast<int64_t>(z + 1));
  w.Label(ws, 0, rZoneFlow, "WATER FLOW");
  w.Label(ws, 0, rZoneFlow + 1, "WATER PRESSSURE");
  w.Label(ws, 0, rZoneFlow + 2, "AIR PRESSSURE");
  // The three rows come from vectors that GatherFieldWorkbook fills together, so their columns
  // line up zone by zone.
  Writer::Values(ws, rZoneFlow, 1, d.ZoneFlow);
  Writer::Values(ws, rZoneFlow + 1, 1, d.ZonePressure);
  Writer::Values(ws, rZoneFlow + 2, 1, d.ZoneAirPressure);

  const int ns = d.NSegments;
  // Bounds-checked read: an index outside the vector gives 0.0. For example, at(v, 5) with
  // v.size() == 5 writes 0 instead of reading past the end.
  auto at = [](const std::vector<double>& v, int s) { return s >= 0 && s < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(s)] : 0.0; };
  w.Label(ws, 0, rSegmentCooling, "SEGMENT COOLING");
  w.Label(ws, 0, rSegmentCooling + 1, "SEGMENT COOLING TI");
  w.Label(ws, 0, rSegmentCooling + 2, "SEGMENT COOLING TO");
  w.Label(ws, 0, rSegmentCooling + 3, "SEGMENT COOLING FL");
  // Segment s goes to column s with label s-1, starting from segment 1. With ns = 4, columns 1..3
  // carry labels 0, 1, 2 and values from indices 1, 2, 3.
  for (int s = 1; s < ns; ++s) {
    w.LabelNumber(ws, s, rSegmentCooling, static_cast<int64_t>(s - 1));
    ws.SetFloat(s, rSegmentCooling + 1, at(d.SegmentTin, s));
    ws.SetFloat(s, rSegmentCooling + 2, at(d.SegmentTout, s));
    ws.SetFloat(s, rSegmentCooling + 3, at(d.SegmentFlow, s));
  }
  w.Label(ws, 0, rSoftReduction, "SOFT REDUCTION");
  w.Label(ws, 1, rSoftReduction, "MOLD");
  // Column 1 is labelled MOLD, and column s+1 is labelled s-1. The values below put segment s in
  // column s+1, so segment 0 lands under MOLD.
  for (int s = 1; s < ns; ++s) w.LabelNumber(ws, s + 1, rSoftReduction, static_cast<int64_t>(s - 1));
  w.Label(ws, 0, rSoftReduction + 1, "SOFT REDUCTION I");
  w.Label(ws, 0, rSoftReduction + 2, "SOFT REDUCTION O");
  for (int s = 0; s < ns; ++s) {
    ws.SetFloat(s + 1, rSoftReduction + 1, at(d.WidthStart, s));
    ws.SetFloat(s + 1, rSoftReduction + 2, at(d.WidthEnd, s));
  }
  w.Label(ws, 0, rBps, "BPS");
  // Eight value rows follow the BPS label, two per plate. Each row is as long as its vector, so
  // rows of different plates may end in different columns.
  for (int p = 0; p < 4; ++p) {
    for (int row = 0; row < 2; ++row) {
      const int r = rBps + 1 + 2 * p + row;
      w.Label(ws, 0, r, kBps[p]);
      Writer::Values(ws, r, 1, d.Bps[static_cast<std::size_t>(2 * p + row)]);
    }
  }
  // Slab dimensions go in columns 1..3, with the mesh steps dh, dw, dz below them. Segment starts
  // and ends run from column 4, where segment 0 sits under the MOLD label.
  w.Labels(ws, rSize, "SIZE", {"THICKNESS", "WIDTH", "LENGTH"});
  w.Label(ws, 4, rSize, "MOLD");
  for (int s = 1; s < ns; ++s) w.LabelNumber(ws, 4 + s, rSize, static_cast<int64_t>(s - 1));
  w.Label(ws, 0, rSize + 1, "SIZE");
  w.Label(ws, 0, rSize + 2, "SIZE");
  Writer::Values(ws, rSize + 1, 1, {d.Thickness, d.Width, d.Length});
  Writer::Values(ws, rSize + 2, 1, {d.dh, d.dw, d.dz});
  for (int s = 0; s < ns; ++s) {
    ws.SetFloat(4 + s, rSize + 1, at(d.SegmentStart, s));
    ws.SetFloat(4 + s, rSize + 2, at(d.SegmentEnd, s));
  }
  w.Labels(ws, rValue, "VALUE",
           {"LIQUID", "METALLURGICAL", "LIQUID MAX", "METALLURGICAL MAX", "CONSTANT", "TEMP UND", "TEMP END"});
  w.Label(ws, 0, rReal, "REAL");
  w.Label(ws, 0, rMin, "MIN");
  w.Label(ws, 0, rMax, "MAX");
  // Real, Min and Max are fixed-size arrays; the braces copy them into a vector for Values.
  Writer::Values(ws, rReal, 1, {d.Real.begin(), d.Real.end()});
  Writer::Values(ws, rMin, 1, {d.Min.begin(), d.Min.end()});
  Writer::Values(ws, rMax, 1, {d.Max.begin(), d.Max.end()});
  w.Label(ws, 0, rPyrometers, "PYROMETERS");
  const char* const pyroRows[4] = {"SIDE", "Z", "MEASURE", "EVALUE"};
  for (int r = 0; r < 4; ++r) w.Label(ws, 0, rPyrometers + 1 + r, pyroRows[r]);
  // Five pyrometers in columns 1..5, numbered 1..5. The side is written as an integer because the
  // parser accepts only the integers 0..3 there.
  for (int ix = 0; ix < 5; ++ix) {
    const auto I = static_cast<std::size_t>(ix);
    w.LabelNumber(ws, 1 + ix, rPyrometers, static_cast<int64_t>(ix + 1));
    ws.SetInteger(1 + ix, rPyrometers + 1, d.PyrometerSide[I]);
    ws.SetFloat(1 + ix, rPyrometers + 2, d.PyrometerZ[I]);
    ws.SetFloat(1 + ix, rPyrometers + 3, d.PyrometerMeasured[I]);
    ws.SetFloat(1 + ix, rPyrometers + 4, d.PyrometerCalculated[I]);
  }
  // Six rows follow, with face labels cycling SR, LR, SIDE. Rows 0..2 are segment surface
  // temperatures and rows 3..5 are shell values, each with segment s in column s+1.
  w.Label(ws, 0, rTpSegment, "TP SEGMENT");
  w.Label(ws, 1, rTpSegment, "MOLD");
  // Unlike the rows above, this header labels column s+1 with s itself.
  for (int s = 1; s < ns; ++s) w.LabelNumber(ws, s + 1, rTpSegment, static_cast<int64_t>(s));
  const char* const faces[3] = {"SR", "LR", "SIDE"};
  for (int q = 0; q < 6; ++q) {
    w.Label(ws, 0, rTpSegment + 1 + q, faces[q % 3]);
    for (int s = 0; s < ns; ++s) ws.SetFloat(s + 1, rTpSegment + 1 + q, at(d.SegmentResults[static_cast<std::size_t>(q)], s));
  }
  w.Label(ws, 0, rTpZone, "TP ZONE");
  // One column per cooling zone, 1..Zones. Each of the twelve rows is taken from the matching
  // ZoneBlock row.
  for (int z = 1; z <= d.Zones; ++z) w.LabelNumber(ws, z, rTpZone, static_cast<int64_t>(z));
  for (int q = 0; q < 12; ++q) {
    w.Label(ws, 0, rTpZone + 1 + q, kZoneRows[q % 6]);
    for (int z = 1; z <= d.Zones; ++z)
      ws.SetFloat(z, rTpZone + 1 + q, at(d.ZoneBlock[static_cast<std::size_t>(q)], z - 1));
  }
}

// One field sheet: co-ordinates across (row 0) and along (column 0), the
// values [c][r] at c * rows + r.
void WriteFieldSheet(Writer& w, int sheet, int cols, double colStep, int rows, double rowStep,
                     const std::vector<double>& values) {
  // The axes are always written: across at c*colStep in row 0, along at r*rowStep in column 0. For
  // example, cols = 3 with colStep = 10 labels B1..D1 with 0, 10, 20.
  Worksheet& ws = w.Sheet(sheet);
  for (int c = 0; c < cols; ++c) w.LabelNumber(ws, c + 1, 0, c * colStep);
  for (int r = 0; r < rows; ++r) w.LabelNumber(ws, 0, r + 1, r * rowStep);
  // A body of the wrong size is left out entirely, which leaves only the axes. ParseFieldWorkbook
  // would then stop at B2 with "empty, a number expected".
  if (values.size() != static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows)) return;
  // Flat index c*rows + r: with rows = 4, cell (c = 2, r = 1) takes values[9] and goes to D3.
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      ws.SetFloat(c + 1, r + 1, values[static_cast<std::size_t>(c) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)]);
}

// ---- reading ------------------------------------------------------------

class Reader {
 public:
  // Keeps only a reference, so the worksheet must outlive the Reader.
  Reader(const Worksheet& ws) : ws_(ws) {}

  // Every read failure ends here with code FieldWorkbookCell, naming the sheet and the cell, e.g.
  // "Field workbook, sheet HEAT cell B4: …".
  [[noreturn]] void Fail(int col, int row, const std::string& why) const {
    throw TFieldWorkbookError(FieldWorkbookCell,
                              "Field workbook, sheet " + ws_.Name() + " cell " + CellName(col, row) + ": " + why);
  }
  // An empty cell, text that AsFloat rejects (quoted, cut to 40 characters) and NaN or infinity
  // all throw. Any other number is returned unchecked.
  double Number(int col, int row) const {
    if (ws_.IsEmpty(col, row)) Fail(col, row, "empty, a number expected");
    double v = 0;
    try {
      v = ws_.AsFloat(col, row);
    } catch (const WorkbookError&) {
      Fail(col, row, "'" + ws_.AsString(col, row).substr(0, 40) + "' is not a number");
    }
    if (!std::isfinite(v)) Fail(col, row, "not a finite number");
    return v;
  }
  // The bounds are inclusive: with 0 .. 10, a casting speed of 10 passes and 10.5 fails with "10.5
  // outside 0 .. 10".
  double Number(int col, int row, double lo, double hi) const {
    const double v = Number(col, row);
    if (v < lo || v > hi)
      Fail(col, row, FloatToText(v) + " outside " + FloatToText(lo) + " .. " + FloatToText(hi));
    return v;
  }
  // The range is checked in 64 bits before narrowing. With the INT32 bounds the callers use, the
  // cast to int keeps the value.
  int Integer(int col, int row, int64_t lo, int64_t hi) const {
    if (ws_.IsEmpty(col, row)) Fail(col, row, "empty, an integer expected");
    int64_t v = 0;
    try {
      v = ws_.AsInteger(col, row);
    } catch (const WorkbookError&) {
      Fail(col, row, "'" + ws_.AsString(col, row).substr(0, 40) + "' is not an integer");
    }
    if (v < lo || v > hi) Fail(col, row, std::to_string(v) + " outside " + std::to_string(lo) + " .. " + std::to_string(hi));
    return static_cast<int>(v);
  }
  // Only the length is checked: an empty cell returns whatever AsString gives, and more than 255
  // characters throws.
  std::string Text(int col, int row) const {
    std::string s = ws_.AsString(col, row);
    if (s.size() > kMaxText) Fail(col, row, "text longer than " + std::to_string(kMaxText) + " characters");
    return s;
  }
  // An integer in the cell, or nothing (empty or not an integer).
  bool TryInteger(int col, int row, int64_t& out) const {
    if (ws_.IsEmpty(col, row)) return false;
    try {
      out = ws_.AsInteger(col, row);
      return true;
    } catch (const WorkbookError&) {
      return false;
    }
  }

 private:
  // %g keeps six significant digits, so 100000 prints as "100000" and 1000000 as "1e+06".
  static std::string FloatToText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  const Worksheet& ws_;
};

// The body of a field sheet, [c][r] at c * rows + r, within the given range.
std::vector<double> ReadFieldSheet(const Worksheet& ws, int cols, int rows, double lo, double hi) {
  const Reader rd(ws);
  std::vector<double> v(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      v[static_cast<std::size_t>(c) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)] =
          rd.Number(c + 1, r + 1, lo, hi);
  return v;
}

// Ranges a workbook value must lie in to be taken: what the model can
// compute with, as the process-data exports accept it.
constexpr double kMaxTemperature = 2000;  // °C, any field or process temperature
// Used symmetrically, as −kMaxPosition .. kMaxPosition, for pyrometer positions and for the
// solidus and liquidus sheets.
constexpr double kMaxPosition = 1e6;      // mm, fronts and pyrometer positions

// Relative tolerance 1e-9 × |b|, but never below an absolute 1e-9. For b = 1500 the tolerance is
// 1.5e-6; for b = 0.5 it is 1e-9.
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

}  // namespace

// ---- gathering ----------------------------------------------------------------

TFieldWorkbookData GatherFieldWorkbook(const TTemperatureFile& f) {
  // Takes a snapshot of one temperature file and its owner's parts. Each part may be missing, and
  // its fields then keep the defaults of TFieldWorkbookData.
  TFieldWorkbookData d;
  d.DateTime = LogFile::Now();
  // With no owner, every part pointer below is null and only the file's own results are gathered.
  const TInitData* o = f.Owner;
  const THeat* heat = o ? o->VoHeat.get() : nullptr;
  const ToSteel* steel = o ? o->VoSteel.get() : nullptr;
  const TMould* mould = o ? o->VoMould.get() : nullptr;
  const TSecondaryCooling* sc = o ? o->VoSecondaryCooling.get() : nullptr;
  const TCaster* caster = o ? o->VoCaster.get() : nullptr;
  const TSlab* slab = o ? o->VoSlab.get() : nullptr;
  if (heat) {
    // The comma operator runs these assignments in order as one statement.
    d.Sequence = heat->Sequence(), d.Heat = heat->NuHeat, d.Order = heat->Order;
    d.TCast = heat->TCast, d.CastSpeed = heat->CastSpeed, d.Level = heat->Level;
  }
  if (steel) {
    d.Grade = steel->FGrade, d.Group = steel->FGroup, d.SteelFile = steel->FFileName;
    for (std::size_t e = 0; e < 19; ++e) d.Composition[e] = steel->*kComposition[e];
    d.Tliquidus = steel->FTLikvidus, d.Tsolidus = steel->FTsolidus;
  }
  if (mould) {
    const TMould& m = *mould;
    d.Frequency = m.Frequency, d.Amplitude = m.Amplitude;
    // Each of the four rows takes the mould's single A_SR/B_SR pair together with that plate's own
    // water temperatures, flow, temperature difference and Q.
    d.Plates = {{{m.A_SR, m.B_SR, m.TwInputSR, m.TwOutputSR, m.FlowSR, m.DtSR(), m.QSR},
                 {m.A_SR, m.B_SR, m.TwInputLR, m.TwOutputLR, m.FlowLR, m.DtLR(), m.QLR},
                 {m.A_SR, m.B_SR, m.TwInputRIGHT, m.TwOutputRIGHT, m.FlowRIGHT, m.DtRIGHT(), m.QRIGHT},
                 {m.A_SR, m.B_SR, m.TwInputLEFT, m.TwOutputLEFT, m.FlowLEFT, m.DtLEFT(), m.QLEFT}}};
    // Each count is clamped to 0..BPSCapacity, so a negative count gives no entries and the
    // getters are never asked beyond capacity.
    const int counts[4] = {m.NBreakPS_SR, m.NBreakPS_LR, m.NBreakPS_LV, m.NBreakPS_PR};
    for (int p = 0; p < 4; ++p) {
      const int n = std::clamp(counts[p], 0, TMould::BPSCapacity);
      for (int i = 0; i < n; ++i) {
        // All four getters run for index i, and only the entry for plate p is kept.
        const double hi[4] = {m.GetBreakPSTHiSR(i), m.GetBreakPSTHiLR(i), m.GetBreakPSTHiLV(i), m.GetBreakPSTHiPV(i)};
        const double lo[4] = {m.GetBreakPSTLowSR(i), m.GetBreakPSTLowLR(i), m.GetBreakPSTLowLV(i),
                              m.GetBreakPSTLowPV(i)};
        d.Bps[static_cast<std::size_t>(2 * p)].push_back(hi[p]);
        d.Bps[static_cast<std::size_t>(2 * p + 1)].push_back(lo[p]);
      }
    }
  }
  if (sc) {
    d.Twater = sc->Twater(), d.Tambient = sc->Tambient();
    // At most NTable zones are taken. A missing zone still pushes zeros, so the three vectors stay
    // aligned with the zone index.
    for (int z = 0; z < std::min(sc->NCircle(), TTemperatureFile::NTable); ++z) {
      const TCoolingZone* zone = sc->GetZone(z);
      d.ZoneFlow.push_back(zone ? zone->GetFlow() : 0);
      d.ZonePressure.push_back(zone ? zone->GetPressureWater() : 0);
      d.ZoneAirPressure.push_back(zone ? zone->PressureAir : 0);
    }
  }
  if (caster) {
    if (const TSegments* seg = caster->VSegments.get()) {
      // The clamp keeps the later copy of the first NSegments entries of each segment table within
      // NTable.
      d.NSegments = std::clamp(seg->NSegments(), 0, TTemperatureFile::NTable);
      for (int s = 0; s < d.NSegments; ++s) {
        d.SegmentTin.push_back(seg->GetT_Input(s));
        d.SegmentTout.push_back(seg->GetT_Output(s));
        d.SegmentFlow.push_back(seg->GetFlow(s));
        d.WidthStart.push_back(seg->GetSirkaSegStart(s));
        d.WidthEnd.push_back(seg->GetSirkaSegEnd(s));
        d.SegmentStart.push_back(seg->GetStartSegment(s));
        d.SegmentEnd.push_back(seg->GetEndSegment(s));
      }
    }
    for (int ix = 0; ix < 5; ++ix) {
      d.PyrometerSide[static_cast<std::size_t>(ix)] = static_cast<int>(caster->GetSidePyrometers(ix));
      d.PyrometerZ[static_cast<std::size_t>(ix)] = caster->GetPozitionPyrometers(ix);
    }
    // Zones sets the column count of the TP ZONE block, also clamped to 0..NTable.
    d.Zones = std::clamp(caster->NumberOfCircuts, 0, TTemperatureFile::NTable);
  }
  if (slab) {
    d.Thickness = slab->Height, d.Width = slab->Width, d.Length = slab->Length;
    d.dh = slab->dh, d.dw = slab->dw, d.dz = slab->dz;
  }
  // Same order as the VALUE columns written by WriteHeat.
  d.Real = {f.LiquidPoolLengthCenter,      f.MetallurgicalLengthCenter, f.LiquidPoolLengthMax,
            f.MetallurgicalLengthMax,      f.SolidificationConst,       f.SurfaceTemperatureUnBending,
            f.SurfaceTemperatureEndCage};
  // Column 4 (CONSTANT) is 0 in both limit rows, and ParseFieldWorkbook skips it for Min and Max.
  d.Min = {f.LimitLiquidLengthMin, f.LimitMetalurgicalLengthMax, f.LimitLiquidLengthMin,
           f.LimitMetalurgicalLengthMax, 0, f.LimitSurfaceTemperatureUnBendingMax,
           f.LimitSurfaceTemperatureEndCageMax};
  d.Max = {f.LimitLiquidLengthMin, f.LimitMetalurgicalLengthMax, f.LimitLiquidLengthMin,
           f.LimitMetalurgicalLengthMax, 0, f.LimitSurfaceTemperatureUnBendingMin,
           f.LimitSurfaceTemperatureEndCageMin};
  for (int ix = 0; ix < 5; ++ix) {
    d.PyrometerMeasured[static_cast<std::size_t>(ix)] = f.GetMeasurePyrometerTemperature(ix);
    d.PyrometerCalculated[static_cast<std::size_t>(ix)] = f.GetCalculatePyrometerTemperature(ix);
  }
  const TTemperatureFile::Table* segmentTables[6] = {&f.SegmentSurfaceTemperature_SR, &f.SegmentSurfaceTemperature_LR,
                                                     &f.SegmentSurfaceTemperature_Side, &f.SegmentShell_SR,
                                                     &f.SegmentShell_LR, &f.SegmentShell_Side};
  // Copies the first NSegments entries of each of the six tables, in the row order of the TP
  // SEGMENT block.
  for (int q = 0; q < 6; ++q)
    d.SegmentResults[static_cast<std::size_t>(q)].assign(segmentTables[q]->begin(),
                                                         segmentTables[q]->begin() + d.NSegments);
  // Zone block: the first border entry of a zone gives its start, the entry
  // after the last one its end, face by face.
  struct Face {
    const TTemperatureFile::BorderTable& borders;
    const TTemperatureFile::Table& temperature;
    const TTemperatureFile::Table& shell;
  };
  // Face q feeds ZoneBlock rows 2q/2q+1 (surface start/end) and 6+2q/7+2q (shell start/end).
  const Face zoneFaces[3] = {{f.HraniceC_SR, f.CoolingSurfaceTemperature_SR, f.CoolingShell_SR},
                             {f.HraniceC_LR, f.CoolingSurfaceTemperature_LR, f.CoolingShell_LR},
                             {f.HraniceC_Side, f.CoolingSurfaceTemperature_Side, f.CoolingShell_Side}};
  // Twelve rows of Zones zeros; a zone with no border entry keeps zeros.
  for (auto& row : d.ZoneBlock) row.assign(static_cast<std::size_t>(d.Zones), 0.0);
  for (int z = 1; z <= d.Zones; ++z) {
    const auto Z = static_cast<std::size_t>(z - 1);
    for (int q = 0; q < 3; ++q) {
      const Face& face = zoneFaces[q];
      double& tStart = d.ZoneBlock[static_cast<std::size_t>(2 * q)][Z];
      double& tEnd = d.ZoneBlock[static_cast<std::size_t>(2 * q + 1)][Z];
      double& sStart = d.ZoneBlock[static_cast<std::size_t>(6 + 2 * q)][Z];
      double& sEnd = d.ZoneBlock[static_cast<std::size_t>(6 + 2 * q + 1)][Z];
      // Start takes the first matching entry, or a later one while the value found is still 0. End
      // takes entry r+1 of the last match followed by a zone ≥ z. With zones [1,1,2,2,3] and z =
      // 2, start is entry 2 and end is entry 4; for z = 3 there is no entry after, so end stays 0.
      for (std::size_t r = 0; r < face.borders.size(); ++r) {
        if (face.borders[r].Zone != z) continue;
        if (tStart == 0) tStart = face.temperature[r];
        if (sStart == 0) sStart = face.shell[r];
        if (r + 1 < face.borders.size() && face.borders[r + 1].Zone >= z) {
          tEnd = face.temperature[r + 1];
          sEnd = face.shell[r + 1];
        }
      }
    }
  }
  // The field.
  if (f.Allocated()) {
    // The field counts come from the file itself, not from the slab.
    const int nw = f.iek, nh = f.jek, nz = f.kk;
    d.nw = nw, d.nh = nh, d.nz = nz;
    // Flattens a 2-D array to [c][k] with nz values per c. Extents other than across × nz give an
    // empty vector, so WriteFieldSheet then writes only that sheet's axes.
    auto cut = [&](const DynDoubleArray& a, int across) {
      std::vector<double> v;
      if (a.Extent(0) != across || a.Extent(1) != nz) return v;
      v.reserve(static_cast<std::size_t>(across) * static_cast<std::size_t>(nz));
      for (int c = 0; c < across; ++c) v.insert(v.end(), a.Row(c), a.Row(c) + nz);
      return v;
    };
    d.CW = cut(f.Temperature_CW, nw);
    d.CH = cut(f.Temperature_CH, nh);
    d.SR = cut(f.Temperature_SR, nw);
    d.LR = cut(f.Temperature_LR, nw);
    d.Side = cut(f.Temperature_Side, nh);
    // Solidus and liquidus are flattened as i*nh + j, which is the c*rows + r order that
    // WriteFieldSheet expects with cols = nw and rows = nh.
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nh; ++j) {
        d.Solidus.push_back(f.IntervalAt(i, j, 0));
        d.Liquidus.push_back(f.IntervalAt(i, j, 1));
      }
  }
  return d;
}

// ---- the workbook -------------------------------------------------------------

Workbook BuildFieldWorkbook(const TFieldWorkbookData& d) {
  // HEAT is written first. Sheets 1..5 are cuts with the along co-ordinate (nz rows, step dz), and
  // sheets 6..7 are nw × nh fronts.
  Writer w;
  WriteHeat(w, d);
  const int nw = d.nw, nh = d.nh, nz = d.nz;
  WriteFieldSheet(w, 1, nw, d.dw, nz, d.dz, d.CW);
  WriteFieldSheet(w, 2, nh, d.dh, nz, d.dz, d.CH);
  WriteFieldSheet(w, 3, nw, d.dw, nz, d.dz, d.SR);
  WriteFieldSheet(w, 4, nw, d.dw, nz, d.dz, d.LR);
  WriteFieldSheet(w, 5, nh, d.dh, nz, d.dz, d.Side);
  WriteFieldSheet(w, 6, nw, d.dw, nh, d.dh, d.Solidus);
  WriteFieldSheet(w, 7, nw, d.dw, nh, d.dh, d.Liquidus);
  // Moves the workbook out, leaving the Writer's copy unusable.
  return std::move(w.Book());
}

// The error_code form of is_regular_file does not throw, so a filesystem error reads as "not
// found". Both failures carry FieldWorkbookUnreadable.
Workbook OpenFieldWorkbook(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw TFieldWorkbookError(FieldWorkbookUnreadable, "Field workbook not found: " + file.string());
  try {
    return Workbook::Open(file);
  } catch (const WorkbookError& e) {
    throw TFieldWorkbookError(FieldWorkbookUnreadable, std::string("Field workbook not readable: ") + e.what());
  }
}

// Any WorkbookError from parsing the bytes becomes FieldWorkbookUnreadable, like a file that
// cannot be opened.
Workbook OpenFieldWorkbookBytes(const std::string& bytes) {
  try {
    return Workbook::OpenMemory(bytes);
  } catch (const WorkbookError& e) {
    throw TFieldWorkbookError(FieldWorkbookUnreadable, std::string("Field workbook not readable: ") + e.what());
  }
}

// All eight sheets are located by name before any cell is read. The sizes come from the caller's
// mesh, and the first bad cell throws, so no partial data reaches the caller. Fields not read here
// (date, order, segments, BPS, TP tables, zone count) keep their defaults.
TFieldWorkbookData ParseFieldWorkbook(const Workbook& wb, int nw, int nh, int nz) {
  const Worksheet* sheets[8] = {};
  for (int s = 0; s < 8; ++s) {
    const int index = wb.FindSheet(kSheets[s]);
    if (index < 0)
      throw TFieldWorkbookError(FieldWorkbookSheet, std::string("Field workbook: sheet ") + kSheets[s] + " missing");
    sheets[s] = &wb.Sheet(index);
  }
  TFieldWorkbookData d;
  const Reader h(*sheets[0]);
  // 1. Heat, steel, process data.
  d.Sequence = h.Integer(1, rSequence + 1, INT32_MIN, INT32_MAX);
  d.Heat = h.Integer(2, rSequence + 1, INT32_MIN, INT32_MAX);
  d.Grade = h.Text(1, rSteel + 1);
  d.Group = h.Integer(2, rSteel + 1, INT32_MIN, INT32_MAX);
  d.SteelFile = h.Text(3, rSteel + 1);
  // Each of the 19 elements must lie within 0..100.
  for (int e = 0; e < 19; ++e) d.Composition[static_cast<std::size_t>(e)] = h.Number(1 + e, rComposition + 1, 0, 100);
  d.Tliquidus = h.Number(1, rTemperature + 1, 0, kMaxTemperature);
  d.Tsolidus = h.Number(2, rTemperature + 1, 0, kMaxTemperature);
  d.TCast = h.Number(3, rTemperature + 1, 1200, kMaxTemperature);
  d.CastSpeed = h.Number(1, rSpeed, 0, 10);
  d.Level = h.Number(1, rMold + 1, 0, 700);
  // Frequency, amplitude and the plate values A, B, flow and Q only need to be finite.
  d.Frequency = h.Number(2, rMold + 1);
  d.Amplitude = h.Number(3, rMold + 1);
  // 2. Mould plates (the DT column is not read).
  for (int p = 0; p < 4; ++p) {
    const int r = rCoolingMold + 1 + p;
    TFieldWorkbookData::TPlate& pl = d.Plates[static_cast<std::size_t>(p)];
    pl.A = h.Number(1, r), pl.B = h.Number(2, r);
    pl.TwInput = h.Number(3, r, -kMaxTemperature, kMaxTemperature);
    pl.TwOutput = h.Number(4, r, -kMaxTemperature, kMaxTemperature);
    pl.Flow = h.Number(5, r), pl.Q = h.Number(7, r);
  }
  // 3. Secondary cooling; loops while row 20 numbers them.
  d.Twater = h.Number(1, rSecondary + 1, -kMaxTemperature, kMaxTemperature);
  d.Tambient = h.Number(2, rSecondary + 1, -kMaxTemperature, kMaxTemperature);
  // Stops at the first column whose number cell is empty or not an integer, or after NTable
  // columns. The column index, not the cell's value, becomes the zone number. If B21..D21 hold
  // numbers and E21 is empty, ZoneNumber is {1, 2, 3}.
  for (int col = 1; col <= TTemperatureFile::NTable; ++col) {
    int64_t number = 0;
    if (!h.TryInteger(col, rZoneNumbers, number)) break;
    d.ZoneNumber.push_back(col);
    d.ZoneFlow.push_back(h.Number(col, rZoneFlow));
    d.ZonePressure.push_back(h.Number(col, rZoneFlow + 1));
    d.ZoneAirPressure.push_back(h.Number(col, rZoneFlow + 2));
  }
  // 4. Slab.
  d.Thickness = h.Number(1, rSize + 1, 1, 1000);
  d.Width = h.Number(2, rSize + 1, 1, 5000);
  d.Length = h.Number(3, rSize + 1, 1, 100000);
  d.dh = h.Number(1, rSize + 2), d.dw = h.Number(2, rSize + 2), d.dz = h.Number(3, rSize + 2);
  // 5. Results and limits, cell by cell.
  for (int c = 0; c < 7; ++c) {
    const auto C = static_cast<std::size_t>(c);
    d.Real[C] = h.Number(1 + c, rReal);
    if (c == 4) continue;
    d.Min[C] = h.Number(1 + c, rMin);
    d.Max[C] = h.Number(1 + c, rMax);
  }
  // 6. Pyrometers.
  for (int ix = 0; ix < 5; ++ix) {
    const auto I = static_cast<std::size_t>(ix);
    // Only 0..3 is accepted, because CommitFieldWorkbook casts this value to TOrderType.
    d.PyrometerSide[I] = h.Integer(1 + ix, rPyrometers + 1, 0, 3);
    d.PyrometerZ[I] = h.Number(1 + ix, rPyrometers + 2, -kMaxPosition, kMaxPosition);
    d.PyrometerMeasured[I] = h.Number(1 + ix, rPyrometers + 3, -kMaxTemperature, kMaxTemperature);
    d.PyrometerCalculated[I] = h.Number(1 + ix, rPyrometers + 4, -kMaxTemperature, kMaxTemperature);
  }
  // 7. The cuts and the fronts, as far as the mesh.
  d.nw = nw, d.nh = nh, d.nz = nz;
  d.CW = ReadFieldSheet(*sheets[1], nw, nz, 0, kMaxTemperature);
  d.CH = ReadFieldSheet(*sheets[2], nh, nz, 0, kMaxTemperature);
  d.SR = ReadFieldSheet(*sheets[3], nw, nz, 0, kMaxTemperature);
  d.LR = ReadFieldSheet(*sheets[4], nw, nz, 0, kMaxTemperature);
  d.Side = ReadFieldSheet(*sheets[5], nh, nz, 0, kMaxTemperature);
  // The fronts are positions, not temperatures, and may be negative.
  d.Solidus = ReadFieldSheet(*sheets[6], nw, nh, -kMaxPosition, kMaxPosition);
  d.Liquidus = ReadFieldSheet(*sheets[7], nw, nh, -kMaxPosition, kMaxPosition);
  return d;
}

// Rebuilds a 3-D field, indexed (i*nh + j)*nz + k, from the five cuts. When any count is below 1,
// the vector comes back unfilled; it is empty when a count is 0. The cuts are indexed without
// checks, so each must hold its full across × nz values, as ParseFieldWorkbook gives.
std::vector<double> FieldFromCuts(const TFieldWorkbookData& d) {
  const int nw = d.nw, nh = d.nh, nz = d.nz;
  const auto NZ = static_cast<std::size_t>(nz);
  std::vector<double> T(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * NZ);
  if (nw < 1 || nh < 1 || nz < 1) return T;
  // The thickness node on the centre line: nh = 5 gives 2, and nh = 4 gives 1.
  const int mid = (nh - 1) / 2;
  auto at = [&](const std::vector<double>& cut, int c, int k) {
    return cut[static_cast<std::size_t>(c) * NZ + static_cast<std::size_t>(k)];
  };
  // Across the thickness at width node i: linear through the small-radius
  // face, the centre line and the large-radius face.
  auto through = [&](int i, int j, int k) {
    const double sr = at(d.SR, i, k), cw = at(d.CW, i, k), lr = at(d.LR, i, k);
    if (mid <= 0 || mid >= nh - 1) return nh > 1 ? sr + (lr - sr) * j / (nh - 1) : sr;
    if (j <= mid) return sr + (cw - sr) * j / mid;
    return cw + (lr - cw) * (j - mid) / (nh - 1 - mid);
  };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < nh; ++j) {
      // What the width centre line and the narrow face add to the rows.
      const double atCentre = at(d.CH, j, k) - through(0, j, k);
      const double atSide = at(d.Side, j, k) - through(nw - 1, j, k);
      for (int i = 0; i < nw; ++i) {
        const double s = nw > 1 ? static_cast<double>(i) / (nw - 1) : 0.0;
        T[(static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(j)) * NZ +
          static_cast<std::size_t>(k)] = through(i, j, k) + (1 - s) * atCentre + s * atSide;
      }
    }
  return T;
}

// The checks come first, so a throw leaves the model untouched. Then heat, steel, mould and
// cooling are set, then the slab. The field is written under the exclusive field lock, and a
// running calculation is offered the field only after the lock is released.
void CommitFieldWorkbook(TTemperatureFile& f, const TFieldWorkbookData& d, int nw, int nh, int nz) {
  TInitData* o = f.Owner;
  if (!o || !o->VoSlab) throw TFieldWorkbookError(FieldWorkbookMesh, "Field workbook: no slab to take it");
  TSlab& slab = *o->VoSlab;
  // Both the parsed data and the slab must still match the counts the caller read with, since the
  // slab could change between parsing and committing.
  if (slab.nw != nw || slab.nh != nh || slab.nz != nz || d.nw != nw || d.nh != nh || d.nz != nz)
    throw TFieldWorkbookError(FieldWorkbookMesh, "Field workbook: the mesh changed while the workbook was read");
  TKontiModel* calc = o->VKontiModel;
  // A calculation counts as running once it is prepared and until it reports itself finished.
  const bool running = calc && calc->Prepared() && !calc->CalculationFinished;
  const bool sameSlab = Same(d.Thickness, slab.Height) && Same(d.Width, slab.Width) && Same(d.Length, slab.Length);
  // The field must be rebuilt when the slab size differs, when no field is allocated, or when its
  // counts differ from the mesh.
  const bool rebuild = !sameSlab || !f.Allocated() || f.iek != nw || f.jek != nh || f.kk != nz;
  // A running calculation forbids a rebuild, so that case throws before anything is written.
  if (running && rebuild)
    throw TFieldWorkbookError(
        FieldWorkbookMesh, "Field workbook: its slab " + std::to_string(d.Thickness) + " x " + std::to_string(d.Width) +
                               " x " + std::to_string(d.Length) + " mm is not the one the running calculation has");

  // 1. Heat, steel, process data.
  if (THeat* heat = o->VoHeat) {
    heat->SetSequence(d.Sequence);
    heat->NuHeat = d.Heat;
    heat->TCast = d.TCast;
    heat->CastSpeed = d.CastSpeed;
    heat->Level = d.Level;
  }
  if (ToSteel* steel = o->VoSteel) {
    steel->FGrade = d.Grade;
    steel->FGroup = d.Group;
    steel->FFileName = d.SteelFile;
    for (std::size_t e = 0; e < 19; ++e) steel->*kComposition[e] = d.Composition[e];
    steel->FTLikvidus = d.Tliquidus;
    steel->FTsolidus = d.Tsolidus;
  }
  if (TMould* m = o->VoMould) {
    m->Frequency = d.Frequency;
    m->Amplitude = d.Amplitude;
    // 2. Plates; every row brings the dwell-time law, the last one stays.
    struct PlateFields {
      double *tin, *tout, *flow, *q;
    };
    const PlateFields plates[4] = {{&m->TwInputSR, &m->TwOutputSR, &m->FlowSR, &m->QSR},
                                   {&m->TwInputLR, &m->TwOutputLR, &m->FlowLR, &m->QLR},
                                   {&m->TwInputRIGHT, &m->TwOutputRIGHT, &m->FlowRIGHT, &m->QRIGHT},
                                   {&m->TwInputLEFT, &m->TwOutputLEFT, &m->FlowLEFT, &m->QLEFT}};
    // The A and B of each plate row overwrite the same two mould fields in turn.
    for (int p = 0; p < 4; ++p) {
      const TFieldWorkbookData::TPlate& pl = d.Plates[static_cast<std::size_t>(p)];
      m->A_SR = pl.A;
      m->B_SR = pl.B;
      *plates[p].tin = pl.TwInput;
      *plates[p].tout = pl.TwOutput;
      *plates[p].flow = pl.Flow;
      *plates[p].q = pl.Q;
    }
  }
  // 3. Secondary cooling through its setters.
  if (TSecondaryCooling* sc = o->VoSecondaryCooling) {
    sc->SetTwater(d.Twater);
    sc->SetTambient(d.Tambient);
    // ZoneNumber holds column indices, so column col sets loop col−1. A loop the cooling lacks is
    // logged as a warning and skipped, and the rest still apply.
    for (std::size_t n = 0; n < d.ZoneNumber.size(); ++n) {
      TCoolingZone* zone = sc->GetZone(d.ZoneNumber[n] - 1);
      if (!zone) {
        LogModelEvent(KindWarning, FieldWorkbookCell,
                      "Field workbook: no cooling loop " + std::to_string(d.ZoneNumber[n]) + ", its values skipped");
        continue;
      }
      zone->SetFlow(d.ZoneFlow[n]);
      zone->SetPressureWater(d.ZonePressure[n]);
      zone->PressureAir = d.ZoneAirPressure[n];
    }
  }
  // 4. Slab; its element lengths follow from its node counts. The field is
  // built anew only where its mesh changed: the arrays a host was given keep
  // their addresses otherwise.
  slab.Height = d.Thickness;
  slab.Width = d.Width;
  slab.Length = d.Length;
  slab.dh = d.dh, slab.dw = d.dw, slab.dz = d.dz;
  slab.SetElementLengths();
  // The exclusive lock covers the rebuild through MoveBLOB, so holders of the shared lock never
  // see a half-written field.
  TResultsBoard& board = ResultsBoard();
  std::unique_lock<std::shared_mutex> fieldLock(board.FieldLock());
  if (rebuild) f.VytvorPole();
  // 5. Results and limits, cell by cell as written.
  f.LiquidPoolLengthCenter = d.Real[0];
  f.MetallurgicalLengthCenter = d.Real[1];
  f.LiquidPoolLengthMax = d.Real[2];
  f.MetallurgicalLengthMax = d.Real[3];
  f.SolidificationConst = d.Real[4];
  f.SurfaceTemperatureUnBending = d.Real[5];
  f.SurfaceTemperatureEndCage = d.Real[6];
  // The four length limits take the Min row first and then the Max row, so the Max row's values
  // remain.
  for (const auto* row : {&d.Min, &d.Max}) {
    f.LimitLiquidLengthMin = (*row)[0];
    f.LimitMetalurgicalLengthMax = (*row)[1];
    f.LimitLiquidLengthMin = (*row)[2];
    f.LimitMetalurgicalLengthMax = (*row)[3];
  }
  // Mirrors GatherFieldWorkbook: the Min row's cells 5 and 6 go back to the ...Max limits, and the
  // Max row's cells go back to the ...Min limits.
  f.LimitSurfaceTemperatureUnBendingMax = d.Min[5];
  f.LimitSurfaceTemperatureEndCageMax = d.Min[6];
  f.LimitSurfaceTemperatureUnBendingMin = d.Max[5];
  f.LimitSurfaceTemperatureEndCageMin = d.Max[6];
  // 6. Pyrometers.
  for (int ix = 0; ix < 5; ++ix) {
    const auto I = static_cast<std::size_t>(ix);
    // Pyrometer placement needs a caster, while the measured and calculated temperatures are
    // always set on the file.
    if (TCaster* caster = o->VoCaster) {
      caster->SetSidePyrometers(ix, static_cast<TOrderType>(d.PyrometerSide[I]));
      caster->SetPozitionPyrometers(ix, d.PyrometerZ[I]);
    }
    f.SetMeasurePyrometerTemperature(ix, d.PyrometerMeasured[I]);
    f.SetCalculatePyrometerTemperature(ix, d.PyrometerCalculated[I]);
  }
  // 7. The cuts and fronts, and the field through the cuts with its
  // enthalpies (as the calculation derives them: density at 1000 degC times
  // the enthalpy per kilogram).
  auto put = [&](DynDoubleArray& a, const std::vector<double>& v, int across) {
    for (int c = 0; c < across; ++c) StoreWhole(a.Row(c), v.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(nz), static_cast<std::size_t>(nz));
  };
  put(f.Temperature_CW, d.CW, nw);
  put(f.Temperature_CH, d.CH, nh);
  put(f.Temperature_SR, d.SR, nw);
  put(f.Temperature_LR, d.LR, nw);
  put(f.Temperature_Side, d.Side, nh);
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      const std::size_t n = static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(j);
      // Same i*nh + j order in which the front sheets were read.
      f.IntervalAt(i, j, 0) = d.Solidus[n];
      f.IntervalAt(i, j, 1) = d.Liquidus[n];
    }
  const std::vector<double> T = FieldFromCuts(d);
  ToSteel* steel = o->VoSteel;
  // Without steel data, the density and every enthalpy are 0.
  const double rho = steel ? steel->GetVlHustota(1000) : 0;
  // T has nw·nh·nz > 0 entries here, so Tmin and Tmax are seeded from its first value and widened
  // below.
  f.Tmax = f.Tmin = T.empty() ? 0 : T[0];
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j) {
      const double* t = T.data() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(j)) * static_cast<std::size_t>(nz);
      StoreWhole(f.Temperature3D.Row(i, j), t, static_cast<std::size_t>(nz));
      for (int k = 0; k < nz; ++k) {
        // Volumetric enthalpy: density at 1000 °C times the enthalpy per kilogram at the node
        // temperature.
        f.SetEntalpie(i, j, k, steel ? rho * steel->GetVlEntalphy(t[k]) : 0);
        f.Tmax = std::max(f.Tmax, t[k]);
        f.Tmin = std::min(f.Tmin, t[k]);
      }
    }
  f.MoveBLOB();
  fieldLock.unlock();
  // The running calculation continues from the imported field.
  if (running) calc->OfferField(T, nw, nh, nz);
}

// ---- files and the current model -------------------------------------------------

std::string FieldWorkbookName(const TFieldWorkbookData& d) {
  // Heat and order joined by a dash, e.g. heat 1234 and order 5 give "1234-5.xlsx".
  return std::to_string(d.Heat) + "-" + std::to_string(d.Order) + ".xlsx";
}

// Without settings the directory is "Output/". Backslashes become slashes, and a relative path is
// made absolute from the current directory; if that lookup fails, the path stays relative.
fs::path OutputDirectory(const TInitData& model) {
  std::string dir = model.Setting ? model.Setting->DirOutput : std::string("Output/");
  std::replace(dir.begin(), dir.end(), '\\', '/');
  fs::path p(dir);
  if (p.is_relative()) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) p = cwd / p;
  }
  return p;
}

namespace {

// The data of one moment of the model (ReadModel); false when the locker
// came back without the model mutex.
bool ReadFieldWorkbook(TInitData& model, TFieldWorkbookData& d, const TModelLocker& lockModel) {
  // d is only replaced when the model has a temperature file; otherwise it keeps what the caller
  // passed in. The result is ReadModel's own.
  return ReadModel(
      model,
      [&](const TInitData& m) {
        if (m.VoTemperature) d = GatherFieldWorkbook(*m.VoTemperature);
      },
      lockModel);
}

}  // namespace

// Uses an empty locker and ignores the result, so a failed read returns default data.
TFieldWorkbookData CurrentFieldWorkbook(TInitData& model) {
  TFieldWorkbookData d;
  ReadFieldWorkbook(model, d, {});
  return d;
}

// Builds a workbook even from default data, which has field sheets with no axes or values.
std::string FieldWorkbookBytes(TInitData& model) { return BuildFieldWorkbook(CurrentFieldWorkbook(model)).SaveToMemory(); }

// Returns nullopt when the locker fails or when any mesh count is not positive, so a workbook is
// only built for a real field.
std::optional<std::string> FieldWorkbookBytes(TInitData& model, const TModelLocker& lockModel) {
  TFieldWorkbookData d;
  const bool read = ReadFieldWorkbook(model, d, lockModel);
  if (!read || d.nw <= 0 || d.nh <= 0 || d.nz <= 0) return std::nullopt;
  return BuildFieldWorkbook(d).SaveToMemory();
}

// ---- the field object's own operations ------------------------------------------

void TTemperatureFile::SaveXLSX(int iOut, std::string* OutputData) const {
  LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
  // Gathering and building run outside the try, so only saving has its WorkbookError turned into
  // FieldWorkbookWrite.
  const TFieldWorkbookData d = GatherFieldWorkbook(*this);
  const Workbook wb = BuildFieldWorkbook(d);
  try {
    // iOut == 1 returns the bytes through OutputData; with a null pointer the workbook is built
    // and dropped.
    if (iOut == 1) {
      if (OutputData) *OutputData = wb.SaveToMemory();
      return;
    }
    const fs::path dir = Owner ? OutputDirectory(*Owner) : fs::path("Output");
    std::error_code ec;
    // Errors from create_directories are ignored here; a missing directory shows up when Save
    // fails.
    fs::create_directories(dir, ec);
    wb.Save(dir / FieldWorkbookName(d));
  } catch (const WorkbookError& e) {
    throw TFieldWorkbookError(FieldWorkbookWrite, std::string("Field workbook not written: ") + e.what());
  }
}

void TTemperatureFile::ReadTemperatureExcel(int iOut, const std::string* OutputData, const std::string& iFileName) {
  LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
  // iOut == 1 reads from the given bytes (an empty string when none are given); any other value
  // reads the named file.
  const Workbook wb = iOut == 1 ? OpenFieldWorkbookBytes(OutputData ? *OutputData : std::string())
                                : OpenFieldWorkbook(iFileName);
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  if (!slab) throw TFieldWorkbookError(FieldWorkbookMesh, "Field workbook: no slab to take it");
  // The mesh counts are taken from the slab now, and CommitFieldWorkbook checks them against the
  // slab again before writing.
  const int nw = slab->nw, nh = slab->nh, nz = slab->nz;
  CommitFieldWorkbook(*this, ParseFieldWorkbook(wb, nw, nh, nz), nw, nh, nz);
}

}  // namespace sm
