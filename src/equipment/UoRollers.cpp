/*
 * Holds the support rollers of the three strand faces and carries them to and from the
 * roller-location sheet. Each roller turns its geometry and temperatures into a heat flow.
 * TRollers passes list handling to the face lists and resets rollers in bulk. The face in column 2
 * and the 1-based place in column 3 link the reader and the writer.
 */
#include "equipment/UoRollers.h"

#include <cmath>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "platform/Workbook.h"

namespace sm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A missing or non-numeric cell becomes a WorkbookError, so the caller's catch logs the row.
int CellInt(const Worksheet& ws, int col, int row) {
  bool ok = false;
  const int v = xls::IntOr(ws, col, row, 0, &ok);
  if (!ok) throw WorkbookError("cell is not an integer");
  return v;
}

double CellFloat(const Worksheet& ws, int col, int row) {
  bool ok = false;
  const double v = xls::FloatOr(ws, col, row, 0, &ok);
  if (!ok) throw WorkbookError("cell is not a number");
  return v;
}

double Pow4(double x) { return x * x * x * x; }

}  // namespace

// ---------------------------------------------------------------------------
// TRoller

void TRoller::EvalueQflow() {
  // Example: a diameter of 200 mm and a length of 1000 mm give a = 0.314 m². With the roller at
  // 100 °C and the ambient at 20 °C, the radiative part comes to about 107 W.
  const double a = kPi * Diameter * Length / 2.0 * 1e-6;  // half the roller surface, m²
  const double qc = a * HTC / 10.0 * (TempRoller - T_Amb);
  // The temperatures are in hundreds of kelvin, so 5.67 is the Stefan-Boltzmann constant scaled to
  // that unit; 0.5 multiplies the radiated power.
  const double qr = a * 0.5 * 5.67 * (Pow4((TempRoller + 273.0) / 100.0) - Pow4((T_Amb + 273.0) / 100.0));
  if (qc >= 0) FQFlow = qc + qr;
}

// ---------------------------------------------------------------------------
// TRollers

TRollers::TRollers(TInitData* owner) : TPersistent(owner) {}

TRollers::~TRollers() = default;

TRoller* TRollers::Add(TSideType iSide) { return FRoller.Add(iSide); }

void TRollers::Clear(TSideType iSide) { FRoller.Clear(iSide); }

void TRollers::Delete(int Nc, TSideType iSide) { FRoller.Delete(Nc, iSide); }

int TRollers::GetNuRow(TSideType side) const { return FRoller.Count(side); }

void TRollers::SetNuRow(TSideType side, int n) { FRoller.SetCount(side, n); }

TRoller* TRollers::GeTRoller(int index, TSideType side) const { return FRoller.Get(index, side); }

void TRollers::InitData(int No_SmallR, int No_LargeR, int No_Bok) {
  // counts[s] belongs to face s, so the arguments follow face order 0, 1, 2. SetNuRow runs first
  // so that every roller being reset exists.
  const int counts[3] = {No_SmallR, No_LargeR, No_Bok};
  for (int s = 0; s < 3; ++s) {
    const auto side = static_cast<TSideType>(s);
    SetNuRow(side, counts[s]);
    auto& face = Face(side);
    for (size_t i = 0; i < face.size(); ++i) {
      TRoller& r = *face[i];
      r.Z = 0;
      r.Number = static_cast<int>(i);
      r.Segment = 0;
      r.RollerType = 0;
      r.Diameter = 0;
      r.Length = 0;
      r.HTC = 0;
      r.T_Amb = 0;
      r.TempRoller = 0;
      r.Gap = 0;
      r.Name.clear();
    }
  }
}

void TRollers::SetFromXLS(Workbook& xls, int NuList) {
  const Worksheet* wsp = nullptr;
  try {
    wsp = &xls.Sheet(NuList);
  } catch (const WorkbookError&) {
    LogModelEvent(KindError, 120, "XLS Rollers error");
    return;
  }
  const Worksheet& ws = *wsp;
  const int last = ws.LastRow();
  for (int r = 1; r <= last; ++r) {
    // A non-integer cell reads as -1, so heading and empty rows are skipped without a log entry. A
    // row number of 0 gives index -1 and is logged.
    const int face = xls::IntOr(ws, 2, r, -1);
    const int rowNo = xls::IntOr(ws, 3, r, -1);
    if (face < 0 || rowNo < 0) continue;
    TRoller* roller = face <= 2 ? GeTRoller(rowNo - 1, static_cast<TSideType>(face)) : nullptr;
    if (!roller) {
      // Names a roller the list does not have.
      LogModelEvent(KindError, 120, "XLS Rollers error");
      continue;
    }
    try {
      // Fields are assigned as they are read. A bad cell stops the rest of the row, but the fields
      // before it keep their new values. Gap and Name are never read.
      roller->Number = rowNo;
      roller->Diameter = CellFloat(ws, 5, r);
      roller->Z = CellFloat(ws, 4, r);
      roller->Segment = CellInt(ws, 7, r);
      roller->RollerType = CellInt(ws, 6, r);
      roller->Length = CellFloat(ws, 8, r);
      roller->HTC = CellFloat(ws, 9, r);
      roller->T_Amb = CellFloat(ws, 10, r);
      roller->TempRoller = CellFloat(ws, 11, r);
    } catch (const WorkbookError&) {
      LogModelEvent(KindError, 120, "XLS Rollers error");
    }
  }
}

void TRollers::GetToXLS(Workbook& xls, int NuList) {
  xls::WriteHeader(xls, NuList,
                   {"ROLLER_ID", "STRAND_NO", "LOCATION", "ROW_NO", "Z_DISTANCE", "DIAMETER", "TYPE", "SEGMENT",
                    "LENGHT", "HEATFLOW", "T_AMB", "T_SURFACE", "AUX"});
  Worksheet& ws = xls.Sheet(NuList);
  // The strand number is the caster's when there is one, otherwise the owner's global strand,
  // otherwise 1.
  int strand = Owner ? Owner->GlobalStrand : 1;
  if (Owner && Owner->VoCaster) strand = Owner->VoCaster->Strand;
  int r = 0;
  for (int s = 0; s < 3; ++s) {
    const auto& face = FRoller.Face(static_cast<TSideType>(s));
    for (size_t i = 0; i < face.size(); ++i) {
      const TRoller& roller = *face[i];
      // r advances before the writes, so a failed write still leaves the next roller its own row;
      // rows start at 1.
      ++r;
      try {
        ws.SetInteger(0, r, r);
        ws.SetInteger(1, r, strand);
        ws.SetInteger(2, r, s);
        // The place the reader puts the roller back into.
        ws.SetInteger(3, r, static_cast<int64_t>(i) + 1);
        ws.SetFloat(4, r, roller.Z);
        ws.SetFloat(5, r, roller.Diameter);
        ws.SetInteger(6, r, roller.RollerType);
        ws.SetInteger(7, r, roller.Segment);
        ws.SetFloat(8, r, roller.Length);
        // The HEATFLOW column carries the roller's HTC.
        ws.SetFloat(9, r, roller.HTC);
        ws.SetFloat(10, r, roller.T_Amb);
        ws.SetFloat(11, r, roller.TempRoller);
        ws.SetInteger(12, r, 0);
      } catch (const WorkbookError&) {
        LogModelEvent(KindError, 120, "XLS Rollers error");
      }
    }
  }
}

}  // namespace sm
