/*
 * Holds the caster's geometry and equipment counts and moves them to and from three workbook
 * sheets: a caster record, a strand record and a pyrometer list. The kStrandColumns table drives
 * the strand sheet. Reading and writing walk it in the same order starting at column 3, so the
 * table's order is the sheet's column order, and each entry names the member it fills. The segment
 * count goes to the owned TSegments, and the pyrometer count bounds the fixed arrays of pyrometer
 * sides and positions. GetLength, GetEndRadius and GetEndCage derive distances along the strand by
 * adding the section lengths to the arc.
 */
#include "equipment/UoCaster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/UoLog.h"
#include "core/UoSheet.h"

namespace sm {

namespace {

// Used when the caster has no owner, and equal to the GlobalStrand default of a new TInitData.
constexpr int kDefaultStrand = 1;  // GlobalStrand of a fresh TInitData

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Columns 3 .. 26 of the strand sheet: the heading as written, and how the
// value is read, written and replaced when it does not convert.
struct StrandColumn {
  // Written as it stands and compared upper-cased on reading, so mixed-case headings such as
  // "NumberOfSegments" still match.
  const char* heading;
  double TCaster::*real;  // a floating-point field, or
  int TCaster::*whole;    // an integer field, or neither (handled by kind)
  // Kind selects which member pointer is used. Segments and Pyrometers entries have neither
  // pointer and go through their own setters.
  enum Kind { Real, Whole, Segments, Pyrometers } kind;
  double fallback;
};

// Entry k sits in column 3 + k for both reading and writing, so inserting or reordering entries
// moves the sheet's columns.
const StrandColumn kStrandColumns[] = {
    {"LENGTH_MOLD", &TCaster::MoldHeight, nullptr, StrandColumn::Real, 900},
    {"LENGTH_TOP_STRAIGHT", &TCaster::Length_Top_Straight, nullptr, StrandColumn::Real, 2436},
    {"TOP_CURVE_PART", &TCaster::Top_CURVE_PART, nullptr, StrandColumn::Real, 1998},
    {"TOP_ANGLE", &TCaster::Top_Angle, nullptr, StrandColumn::Real, 9.5411},
    {"RADIUS", &TCaster::Radius, nullptr, StrandColumn::Real, 8000},
    {"ANGLE", &TCaster::Angle, nullptr, StrandColumn::Real, 65.3091},
    {"BOTTOM_CURVE_PART", &TCaster::Bottom_Curve_Part, nullptr, StrandColumn::Real, 3193.11},
    {"BOTTOM_ANGLE", &TCaster::BOTTOM_Angle, nullptr, StrandColumn::Real, 15.1498},
    {"STRAIGHT_PART", &TCaster::StraightPart, nullptr, StrandColumn::Real, 7000},
    {"BURNING_PART", &TCaster::Burning, nullptr, StrandColumn::Real, 1355},
    {"LENGTH", &TCaster::FLength, nullptr, StrandColumn::Real, 26000},
    {"THIKNESSBLANK", &TCaster::Thicknessblank, nullptr, StrandColumn::Real, 200},
    {"WIDTHBLANKMIN", &TCaster::Widthblankmin, nullptr, StrandColumn::Real, 800},
    {"WIDTHBLANKMAX", &TCaster::Widthblankmax, nullptr, StrandColumn::Real, 1500},
    {"NumberOfSegments", nullptr, nullptr, StrandColumn::Segments, 14},
    {"NumberOfLoops", nullptr, &TCaster::NumberOfCircuts, StrandColumn::Whole, 17},
    {"NumberOfNozzles_SR", nullptr, &TCaster::NumberOfNozzles_SR, StrandColumn::Whole, 78},
    {"NumberOfNozzles_LR", nullptr, &TCaster::NumberOfNozzles_LR, StrandColumn::Whole, 78},
    {"NumberOfNozzles_SIDE", nullptr, &TCaster::NumberOfNozzles_SIDE, StrandColumn::Whole, 3},
    {"NumberOfRollers_SR", nullptr, &TCaster::NumberOfRollers_SR, StrandColumn::Whole, 78},
    {"NumberOfRollers_LR", nullptr, &TCaster::NumberOfRollers_LR, StrandColumn::Whole, 78},
    {"NumberOfRollers_SIDE", nullptr, &TCaster::NumberOfRollers_SIDE, StrandColumn::Whole, 3},
    {"NUMBERTHERMOCOUPLEBPS", nullptr, &TCaster::NUMBERTHERMOCOUPLEBPS, StrandColumn::Whole, 30},
    {"NUMBERPYROMETERS", nullptr, nullptr, StrandColumn::Pyrometers, 0},
};
constexpr int kFirstStrandColumn = 3;

// Only these six counts are checked against limits::RowsPerFace when read; the other whole-number
// counts are taken as read.
bool IsRowCount(int TCaster::*field) {
  for (int TCaster::*f : {&TCaster::NumberOfNozzles_SR, &TCaster::NumberOfNozzles_LR, &TCaster::NumberOfNozzles_SIDE,
                          &TCaster::NumberOfRollers_SR, &TCaster::NumberOfRollers_LR, &TCaster::NumberOfRollers_SIDE})
    if (field == f) return true;
  return false;
}

// Row that holds the values of a record sheet: its last used row.
int ValueRow(const Worksheet& ws) { return std::max(ws.LastRow(), 0); }

bool HeadingIs(const Worksheet& ws, int col, const std::string& key) { return xls::UpperText(ws, col, 0) == key; }

}  // namespace

// If the segments cannot be created, E584 is logged and VSegments stays null; every use of it in
// this file checks for that.
TCaster::TCaster(TInitData* owner) : TPersistent(owner, 0) {
  try {
    VSegments = std::make_unique<TSegments>(owner);
  } catch (...) {
    LogModelEvent(KindError, 584, "Create segments Exception");
  }
}

TCaster::~TCaster() = default;

void TCaster::SetOwner(TInitData* owner) {
  // The segments get the new owner too, because assigning a TPersistent keeps the target's owner.
  Owner = owner;
  if (VSegments) VSegments->Owner = owner;
}

double TCaster::GetLength() {
  // The arc of Angle degrees is pi·R·Angle/180. With the fallbacks, 9118.77 + 900 + 2436 + 1998 +
  // 3193.11 + 7000 + 1355 = 26000.88, truncated to 26000. The result overwrites any LENGTH read
  // from the sheet.
  const double arc = std::numbers::pi * Radius / 2 * Angle / 90;
  FLength = std::trunc(arc + MoldHeight + Length_Top_Straight + Top_CURVE_PART + Bottom_Curve_Part + StraightPart +
                       Burning);
  return FLength;
}

double TCaster::GetEndRadius() {
  const double arc = std::numbers::pi * Radius / 2 * Angle / 90;
  // This stops before the straight and burning parts: with the fallbacks, 17645.88 truncates to
  // 17645.
  FEndRadius = std::trunc(arc + MoldHeight + Length_Top_Straight + Top_CURVE_PART + Bottom_Curve_Part);
  return FEndRadius;
}

double TCaster::GetEndCage() {
  const double arc = std::numbers::pi * Radius / 2 * Angle / 90;
  // This adds the straight part but not burning: with the fallbacks, 24645.88 truncates to 24645.
  FEndCage = std::trunc(arc + MoldHeight + Length_Top_Straight + Top_CURVE_PART + Bottom_Curve_Part + StraightPart);
  return FEndCage;
}

// Out-of-range counts are clamped, not refused: -2 becomes 0 and a count above MaxPyrometers
// becomes MaxPyrometers.
void TCaster::SetNumberPyrometers(int n) { FNumberPyrometers = std::clamp(n, 0, MaxPyrometers); }

// The index is clamped to [0, count] before the capacity check. With 2 pyrometers, index 9 maps to
// slot 2. The result is -1 only when the clamped index reaches MaxPyrometers.
int TCaster::PyrometerSlot(int ix) const {
  if (ix < 0) ix = 0;
  if (ix > FNumberPyrometers) ix = FNumberPyrometers;
  return ix < MaxPyrometers ? ix : -1;
}

TOrderType TCaster::GetSidePyrometers(int ix) const {
  const int s = PyrometerSlot(ix);
  return s < 0 ? TOrderType::otSmall : FSidePyrometers[static_cast<size_t>(s)];
}

void TCaster::SetSidePyrometers(int ix, TOrderType value) {
  const int s = PyrometerSlot(ix);
  if (s >= 0) FSidePyrometers[static_cast<size_t>(s)] = value;
}

double TCaster::GetPozitionPyrometers(int ix) const {
  const int s = PyrometerSlot(ix);
  return s < 0 ? 0.0 : FPozitionPyrometers[static_cast<size_t>(s)];
}

void TCaster::SetPozitionPyrometers(int ix, double value) {
  const int s = PyrometerSlot(ix);
  if (s >= 0) FPozitionPyrometers[static_cast<size_t>(s)] = value;
}

// Only the slot values are reset; the pyrometer count keeps its value.
void TCaster::ClearPyrometers() {
  FSidePyrometers.fill(TOrderType::otSmall);
  FPozitionPyrometers.fill(0);
}

int TCaster::GlobalStrand() const { return Owner ? Owner->GlobalStrand : kDefaultStrand; }

// ---------------------------------------------------------------- reading

void TCaster::SetFromXLS(Workbook& xls, int NuList, int NuList2, int NuList3) {
  // Each sheet is read on its own: a sheet that cannot be read keeps what
  // was read before it and does not stop the others. The pyrometer sheet
  // comes last because the strand sheet gives the number of pyrometers.
  try {
    ReadCasterSheet(xls.Sheet(NuList));
  } catch (...) {
  }
  try {
    ReadStrandSheet(xls.Sheet(NuList3));
  } catch (...) {
  }
  try {
    // When the count is 0 the pyrometer sheet is not read, and the slots keep their earlier
    // values.
    if (FNumberPyrometers > 0) ReadPyrometerSheet(xls.Sheet(NuList2));
  } catch (...) {
  }
}

void TCaster::ReadCasterSheet(const Worksheet& ws) {
  // Only the last used row is read, so when a sheet has several records the bottom one wins.
  const int row = ValueRow(ws);
  // A field is read only when its column has the expected heading; otherwise it keeps its value.
  // The fallback applies only when the heading matches but the cell does not convert.
  if (HeadingIs(ws, 0, "CASTER_ID")) ID = xls::IntOr(ws, 0, row, 1);
  if (HeadingIs(ws, 1, "CASTER_NAME")) Name = xls::StringOr(ws, 1, row, "");
  if (HeadingIs(ws, 2, "NUMBER_STRANDS")) NuStrand = xls::IntOr(ws, 2, row, 1);
  if (HeadingIs(ws, 3, "CASTER_TYPE")) {
    const int t = xls::IntOr(ws, 3, row, 0);
    // A type outside 0..3 becomes ctSlab.
    CasterType = (t >= 0 && t <= 3) ? static_cast<TCasterType>(t) : TCasterType::ctSlab;
  }
}

void TCaster::ReadStrandSheet(const Worksheet& ws) {
  const int row = ValueRow(ws);
  int col = kFirstStrandColumn;
  for (const StrandColumn& c : kStrandColumns) {
    const int here = col++;
    // A column whose heading does not match is skipped but still uses up its position, so the
    // columns after it are not shifted.
    if (!HeadingIs(ws, here, Upper(c.heading))) continue;
    const int fallback = static_cast<int>(c.fallback);
    switch (c.kind) {
      case StrandColumn::Real:
        this->*c.real = xls::FloatOr(ws, here, row, c.fallback);
        break;
      case StrandColumn::Whole: {
        const int v = xls::IntOr(ws, here, row, fallback);
        // Counts that size the roller and nozzle-row lists are checked
        // before the lists are sized by them.
        if (IsRowCount(c.whole) && !CountWithinLimit(Owner, c.heading, v, limits::RowsPerFace)) break;
        this->*c.whole = v;
        break;
      }
      case StrandColumn::Segments:
        if (VSegments) VSegments->SetNSegments(xls::IntOr(ws, here, row, fallback));
        break;
      case StrandColumn::Pyrometers:
        SetNumberPyrometers(xls::IntOr(ws, here, row, fallback));
        break;
    }
  }
}

void TCaster::ReadPyrometerSheet(const Worksheet& ws) {
  const int last = ws.LastRow();
  const int strandWanted = GlobalStrand();
  // Data starts in row 1. An empty strand cell defaults to the row index, so such a row matches
  // only when its row number equals the wanted strand.
  for (int row = 1; row <= last; ++row) {
    const int strand = xls::IntOr(ws, 1, row, row);
    const int number = xls::IntOr(ws, 2, row, 1);
    // Only the five slots exist; other numbers are ignored.
    if (strand != strandWanted || number < 1 || number > MaxPyrometers) continue;
    // Pyrometer number n fills slot n − 1, so a later row with the same number overwrites an
    // earlier one.
    const auto s = static_cast<size_t>(number - 1);
    const int side = xls::IntOr(ws, 3, row, 0);
    FSidePyrometers[s] = (side >= 0 && side <= 3) ? static_cast<TOrderType>(side) : TOrderType::otSmall;
    FPozitionPyrometers[s] = xls::FloatOr(ws, 4, row, 0);
  }
}

// ---------------------------------------------------------------- writing

void TCaster::GetToXLS(Workbook& xls, int NuList, int NuList2, int NuList3) {
  // Failures are not reported; a sheet that cannot be written does not stop
  // the others.
  try {
    WriteCasterSheet(xls, NuList);
  } catch (...) {
  }
  try {
    WriteStrandSheet(xls, NuList3);
  } catch (...) {
  }
  try {
    WritePyrometerSheet(xls, NuList2);
  } catch (...) {
  }
}

void TCaster::WriteCasterSheet(Workbook& xls, int NuList) {
  // The header is rewritten in row 0, and the values go in row 1 beneath it.
  xls::WriteHeader(xls, NuList, {"CASTER_ID", "CASTER_NAME", "NUMBER_STRANDS", "CASTER_TYPE"});
  Worksheet& ws = xls.Sheet(NuList);
  ws.SetInteger(0, 1, ID);
  ws.SetString(1, 1, Name);
  ws.SetInteger(2, 1, NuStrand);
  ws.SetInteger(3, 1, static_cast<int>(CasterType));
}

void TCaster::WriteStrandSheet(Workbook& xls, int NuList) {
  // These three headings come before the table's columns, which is why the table starts at column
  // 3.
  std::vector<std::string> headings = {"STRAND_ID", "CASTER_ID", "NAME"};
  for (const StrandColumn& c : kStrandColumns) headings.emplace_back(c.heading);
  xls::WriteHeader(xls, NuList, headings);
  Worksheet& ws = xls.Sheet(NuList);
  ws.SetInteger(0, 1, GlobalStrand());
  ws.SetInteger(1, 1, ID);
  ws.SetString(2, 1, Name);
  int col = kFirstStrandColumn;
  for (const StrandColumn& c : kStrandColumns) {
    const int here = col++;
    switch (c.kind) {
      case StrandColumn::Real:
        ws.SetFloat(here, 1, this->*c.real);
        break;
      case StrandColumn::Whole:
        ws.SetInteger(here, 1, this->*c.whole);
        break;
      case StrandColumn::Segments:
        // Without segments the count is written as 0.
        ws.SetInteger(here, 1, VSegments ? VSegments->NSegments() : 0);
        break;
      case StrandColumn::Pyrometers:
        ws.SetInteger(here, 1, FNumberPyrometers);
        break;
    }
  }
}

void TCaster::WritePyrometerSheet(Workbook& xls, int NuList) {
  xls::WriteHeader(xls, NuList, {"ID", "NUMBER_STRANDS", "NUMBER", "SIDE", "POZITION"});
  Worksheet& ws = xls.Sheet(NuList);
  // Only the first FNumberPyrometers slots are written. Row i + 1 holds slot i under number i + 1,
  // the inverse of the number − 1 mapping used when reading.
  for (int i = 0; i < FNumberPyrometers; ++i) {
    const auto s = static_cast<size_t>(i);
    ws.SetInteger(0, i + 1, i + 1);
    ws.SetInteger(1, i + 1, Strand);
    ws.SetInteger(2, i + 1, i + 1);
    ws.SetInteger(3, i + 1, static_cast<int>(FSidePyrometers[s]));
    ws.SetFloat(4, i + 1, FPozitionPyrometers[s]);
  }
}

}  // namespace sm
