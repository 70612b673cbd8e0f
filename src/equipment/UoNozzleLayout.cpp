/*
 * Keeps the spray-nozzle rows of the three strand faces in a per-face list and reads and writes
 * them through a nozzle-location sheet. Add, Clear, Delete, the row count and GetNozzle pass
 * straight to that list. InitData sets how many rows each face has and resets their fields.
 * SetFromXLS never creates rows: it fills rows that already exist, located by face and 1-based row
 * number, so InitData or SetNuRow must run first. GetToXLS writes every row of faces 0, 1 and 2 in
 * that order.
 */
#include "equipment/UoNozzleLayout.h"

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "platform/DelphiFormat.h"
#include "platform/Workbook.h"

namespace sm {

namespace {

// Integer cell; throws WorkbookError when it does not convert or does not fit.
int CellInt(const Worksheet& ws, int col, int row) {
  // Throws instead of falling back, so the first unreadable cell ends the caller's try block and
  // leaves the rest of that row's fields as they were.
  bool ok = false;
  const int v = xls::IntOr(ws, col, row, 0, &ok);
  if (!ok) throw WorkbookError("cell is not an integer");
  return v;
}

// Finite number cell; throws WorkbookError otherwise.
double CellFloat(const Worksheet& ws, int col, int row) {
  bool ok = false;
  const double v = xls::FloatOr(ws, col, row, 0, &ok);
  if (!ok) throw WorkbookError("cell is not a number");
  return v;
}

}  // namespace

TNozzleLayout::TNozzleLayout(TInitData* owner) : TPersistent(owner) {}

TNozzleLayout::~TNozzleLayout() = default;

TRowNozzle* TNozzleLayout::Add(TSideType iSide) { return FRowNozzle.Add(iSide); }

void TNozzleLayout::Clear(TSideType iSide) { FRowNozzle.Clear(iSide); }

void TNozzleLayout::Delete(int Nc, TSideType iSide) { FRowNozzle.Delete(Nc, iSide); }

int TNozzleLayout::GetNuRow(TSideType side) const { return FRowNozzle.Count(side); }

void TNozzleLayout::SetNuRow(TSideType side, int n) { FRowNozzle.SetCount(side, n); }

TRowNozzle* TNozzleLayout::GetNozzle(int index, TSideType side) const { return FRowNozzle.Get(index, side); }

void TNozzleLayout::InitData(int No_MalyR, int No_VelkyR, int No_Bok) {
  // The array position is cast to the side, so side 0 gets No_MalyR, side 1 No_VelkyR and side 2
  // No_Bok.
  const int counts[3] = {No_MalyR, No_VelkyR, No_Bok};
  for (int s = 0; s < 3; ++s) {
    const auto side = static_cast<TSideType>(s);
    SetNuRow(side, counts[s]);
    for (auto& row : Face(side)) {
      row->Z = 0;
      row->Excentric = 0;
      row->NumberNozzle = 0;
      // Nozzle becomes the one-character string "0". IDNozzle, Experiment, Segment and Angle are
      // not reset.
      row->Nozzle.assign(1, '0');
      row->Zone = 0;
      row->Pitch = 0;
      row->Distance = 0;
      row->TAmbient = 0;
      row->TSurface = 0;
    }
  }
  if (LogLevel() > 0)
    LogModelEvent(KindMessage, 20, Format("Set of Nozzle Numbers %d, %d, %d", {No_MalyR, No_VelkyR, No_Bok}));
}

void TNozzleLayout::SetFromXLS(Workbook& xls, int NuList) {
  const Worksheet* wsp = nullptr;
  try {
    wsp = &xls.Sheet(NuList);
  } catch (const WorkbookError&) {
    LogModelEvent(KindError, 120, "XLS Rollers error");
    return;
  }
  const Worksheet& ws = *wsp;
  // Without an owner, strand 1 and thickness 200 are the values the rows are matched against.
  const int globalStrand = Owner ? Owner->GlobalStrand : 1;
  const int globalThickness = Owner ? Owner->GlobalThickness : 200;
  const int last = ws.LastRow();
  for (int r = 1; r <= last; ++r) {
    const int strand = xls::IntOr(ws, 1, r, r);
    const int thickness = xls::IntOr(ws, 2, r, r);
    // Face and row number fall back to -1, so a row where either does not convert is skipped by
    // the test below.
    const int face = xls::IntOr(ws, 3, r, -1);
    const int rowNo = xls::IntOr(ws, 4, r, -1);
    if (face < 0 || rowNo < 0 || thickness != globalThickness || strand != globalStrand) continue;
    // The sheet's row number is 1-based. For example, face 1 with row number 3 gives GetNozzle(2,
    // side 1); row number 0 gives index -1, which returns nullptr.
    TRowNozzle* row = face <= 2 ? GetNozzle(rowNo - 1, static_cast<TSideType>(face)) : nullptr;
    if (!row) {
      // Names a row the layout does not have.
      LogModelEvent(KindError, 120, "XLS Rollers error");
      continue;
    }
    // Fields are assigned in this order, not in column order. If IDNozzle (column 7) fails, Z and
    // Excentric already hold the new values and the later fields keep their old ones.
    try {
      row->Z = CellFloat(ws, 6, r);
      row->Excentric = CellFloat(ws, 8, r);
      row->IDNozzle = CellInt(ws, 7, r);
      row->NumberNozzle = CellInt(ws, 9, r);
      row->Zone = CellInt(ws, 10, r);
      row->Pitch = CellFloat(ws, 11, r);
      row->Distance = CellFloat(ws, 12, r);
      row->Angle = CellFloat(ws, 13, r);
      row->Segment = CellInt(ws, 5, r);
    } catch (const WorkbookError&) {
      LogModelEvent(KindError, 120, "XLS Rollers error");
    }
  }
}

void TNozzleLayout::GetToXLS(Workbook& xls, int NuList) {
  try {
    xls::WriteHeader(xls, NuList,
                     {"ROW_ID", "STRAND_NO", "WIDTH", "LOCATION", "ROW_NO", "SEGMENT", "Z_DISTANCE", "NOZZLE_ID",
                      "EXCCENTRIC", "NUMBER_NOZZLES", "LOOP_NO", "PITCH", "DISTANCE", "ANGLE", "EXPERIMENT"});
    Worksheet& ws = xls.Sheet(NuList);
    int strand = Owner ? Owner->GlobalStrand : 1;
    // The writer takes the caster's strand when there is a caster, while the reader matches rows
    // against GlobalStrand.
    if (Owner && Owner->VoCaster) strand = Owner->VoCaster->Strand;
    const int thickness = Owner ? Owner->GlobalThickness : 200;
    // r counts rows across all three faces. It becomes ROW_ID, and row 0 holds the header.
    int r = 0;
    for (int s = 0; s < 3; ++s) {
      const auto& face = FRowNozzle.Face(static_cast<TSideType>(s));
      for (size_t i = 0; i < face.size(); ++i) {
        const TRowNozzle& row = *face[i];
        ++r;
        ws.SetInteger(0, r, r);
        ws.SetInteger(1, r, strand);
        ws.SetInteger(2, r, thickness);
        ws.SetInteger(3, r, s);
        // The row number within the face is written 1-based, which the reader turns back into
        // index rowNo - 1.
        ws.SetInteger(4, r, static_cast<int64_t>(i) + 1);
        ws.SetInteger(5, r, row.Segment);
        ws.SetFloat(6, r, row.Z);
        ws.SetInteger(7, r, row.IDNozzle);
        ws.SetFloat(8, r, row.Excentric);
        ws.SetInteger(9, r, row.NumberNozzle);
        ws.SetInteger(10, r, row.Zone);
        ws.SetFloat(11, r, row.Pitch);
        ws.SetFloat(12, r, row.Distance);
        ws.SetFloat(13, r, row.Angle);
        ws.SetInteger(14, r, 0);
      }
    }
  } catch (const WorkbookError&) {
    // Ends the writing; what was written stays.
  }
}

}  // namespace sm
