/*
 * Builds model objects for the configuration tests, passes a file to the exported input-data
 * entry, picks error lines out of the test log, and compares two configurations in two ways.
 * ExpectSameWorkbookContent walks the objects the workbook carries, one helper per object, each
 * under a SCOPED_TRACE so that a failure names the object and its slot. ExpectSameWorkbooks
 * instead opens two saved workbooks and compares them sheet by sheet and cell by cell. List
 * lengths are checked with ASSERT_EQ before any indexing. That returns only from the helper it
 * sits in, so the helpers after it still run.
 */
#include "ConfigFixture.h"

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace smtest {

// The model is handed back as an owning pointer, so a test can build a second, independent model
// beside its fixture's one and compare the two.
std::unique_ptr<TInitData> MakeModel() {
  auto init = std::make_unique<TInitData>();
  init->GetDirectory();
  init->CreateObjets();
  return init;
}

// Does no character conversion: each char of the narrow path becomes one char16_t unit. That gives
// the right UTF-16 text only for ASCII paths.
int InputData(const std::filesystem::path& file) {
  const std::string s = file.string();
  const std::u16string w(s.begin(), s.end());
  // The cast only re-labels the buffer type; the u16string w must stay alive until SmInputData
  // returns, which it does because the call sits inside this scope.
  return SmInputData(reinterpret_cast<const SM_CHAR16*>(w.c_str()));
}

// Scans every line the log holds so far, not just those of the current test step; callers that
// need only new lines remember the log size first.
std::vector<std::string> ErrorLines() {
  std::vector<std::string> out;
  for (const auto& l : LogLines())
    if (l.find("[E") != std::string::npos) out.push_back(l);
  return out;
}

namespace {

// Takes the casters by non-const reference, unlike the other helpers, and compares the scalar
// geometry and count fields one by one, plus the length the caster derives from them.
void SameCaster(TCaster& a, TCaster& b) {
  SCOPED_TRACE("caster");
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.NuStrand, b.NuStrand);
  EXPECT_EQ(a.CasterType, b.CasterType);
  EXPECT_EQ(a.MoldHeight, b.MoldHeight);
  EXPECT_EQ(a.Length_Top_Straight, b.Length_Top_Straight);
  EXPECT_EQ(a.Top_CURVE_PART, b.Top_CURVE_PART);
  EXPECT_EQ(a.Top_Angle, b.Top_Angle);
  EXPECT_EQ(a.Radius, b.Radius);
  EXPECT_EQ(a.Angle, b.Angle);
  EXPECT_EQ(a.Bottom_Curve_Part, b.Bottom_Curve_Part);
  EXPECT_EQ(a.BOTTOM_Angle, b.BOTTOM_Angle);
  EXPECT_EQ(a.StraightPart, b.StraightPart);
  EXPECT_EQ(a.Burning, b.Burning);
  EXPECT_EQ(a.FLength, b.FLength);
  EXPECT_EQ(a.GetLength(), b.GetLength());
  EXPECT_EQ(a.Thicknessblank, b.Thicknessblank);
  EXPECT_EQ(a.Widthblankmin, b.Widthblankmin);
  EXPECT_EQ(a.Widthblankmax, b.Widthblankmax);
  EXPECT_EQ(a.NumberOfCircuts, b.NumberOfCircuts);
  EXPECT_EQ(a.NumberOfNozzles_SR, b.NumberOfNozzles_SR);
  EXPECT_EQ(a.NumberOfNozzles_LR, b.NumberOfNozzles_LR);
  EXPECT_EQ(a.NumberOfNozzles_SIDE, b.NumberOfNozzles_SIDE);
  EXPECT_EQ(a.NumberOfRollers_SR, b.NumberOfRollers_SR);
  EXPECT_EQ(a.NumberOfRollers_LR, b.NumberOfRollers_LR);
  EXPECT_EQ(a.NumberOfRollers_SIDE, b.NumberOfRollers_SIDE);
  EXPECT_EQ(a.NUMBERTHERMOCOUPLEBPS, b.NUMBERTHERMOCOUPLEBPS);
  // Stops this helper when the pyrometer counts differ, so the loop below never asks b for a
  // pyrometer index that b does not have.
  ASSERT_EQ(a.NumberPyrometers(), b.NumberPyrometers());
  for (int i = 0; i < a.NumberPyrometers(); ++i) {
    EXPECT_EQ(a.GetSidePyrometers(i), b.GetSidePyrometers(i)) << "pyrometer " << i;
    EXPECT_EQ(a.GetPozitionPyrometers(i), b.GetPozitionPyrometers(i)) << "pyrometer " << i;
  }
}

// Segments are compared by slot index, so the same segments stored in a different order count as a
// difference.
void SameSegments(const TSegments& a, const TSegments& b) {
  SCOPED_TRACE("segments");
  ASSERT_EQ(a.NSegments(), b.NSegments());
  for (int i = 0; i < a.NSegments(); ++i) {
    // Nested under the "segments" trace, so a failure reads e.g. "segments" then "slot 3".
    SCOPED_TRACE("slot " + std::to_string(i));
    EXPECT_EQ(a.GetNameSegment(i), b.GetNameSegment(i));
    EXPECT_EQ(a.GetStartSegment(i), b.GetStartSegment(i));
    EXPECT_EQ(a.GetEndSegment(i), b.GetEndSegment(i));
    EXPECT_EQ(a.GetSirkaSegStart(i), b.GetSirkaSegStart(i));
    EXPECT_EQ(a.GetSirkaSegEnd(i), b.GetSirkaSegEnd(i));
    EXPECT_EQ(a.GetSoftReductionYes(i), b.GetSoftReductionYes(i));
    EXPECT_EQ(a.GetSR_Width_Start_Min(i), b.GetSR_Width_Start_Min(i));
  }
}

// Rollers are compared per face and per index, with the face printed as its enum's integer value.
void SameRollers(const TRollers& a, const TRollers& b) {
  SCOPED_TRACE("rollers");
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
    // A count mismatch on any face ends the whole helper, including the faces that come after it
    // in the loop.
    ASSERT_EQ(a.GetNuRow(side), b.GetNuRow(side));
    for (int i = 0; i < a.GetNuRow(side); ++i) {
      SCOPED_TRACE("face " + std::to_string(static_cast<int>(side)) + " roller " + std::to_string(i));
      // Both lists must hold a roller at every index below GetNuRow; the reference is taken from
      // the pointer without a null check.
      const TRoller& x = *a.GeTRoller(i, side);
      const TRoller& y = *b.GeTRoller(i, side);
      EXPECT_EQ(x.Number, y.Number);
      EXPECT_EQ(x.Z, y.Z);
      EXPECT_EQ(x.Diameter, y.Diameter);
      EXPECT_EQ(x.RollerType, y.RollerType);
      EXPECT_EQ(x.Segment, y.Segment);
      EXPECT_EQ(x.Length, y.Length);
      EXPECT_EQ(x.HTC, y.HTC);
      EXPECT_EQ(x.T_Amb, y.T_Amb);
      EXPECT_EQ(x.TempRoller, y.TempRoller);
    }
  }
}

// Same walk as SameRollers, but over the nozzle rows of the layout. Each row's position, nozzle
// type, count, loop zone, pitch, distance, angle and segment are checked.
void SameRows(const TNozzleLayout& a, const TNozzleLayout& b) {
  SCOPED_TRACE("nozzle rows");
  for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
    ASSERT_EQ(a.GetNuRow(side), b.GetNuRow(side));
    for (int i = 0; i < a.GetNuRow(side); ++i) {
      SCOPED_TRACE("face " + std::to_string(static_cast<int>(side)) + " row " + std::to_string(i));
      const TRowNozzle& x = *a.GetNozzle(i, side);
      const TRowNozzle& y = *b.GetNozzle(i, side);
      EXPECT_EQ(x.Z, y.Z);
      EXPECT_EQ(x.Excentric, y.Excentric);
      EXPECT_EQ(x.IDNozzle, y.IDNozzle);
      EXPECT_EQ(x.NumberNozzle, y.NumberNozzle);
      EXPECT_EQ(x.Zone, y.Zone);
      EXPECT_EQ(x.Pitch, y.Pitch);
      EXPECT_EQ(x.Distance, y.Distance);
      EXPECT_EQ(x.Angle, y.Angle);
      EXPECT_EQ(x.Segment, y.Segment);
    }
  }
}

// Nozzle types are indexed from 0 here and numbered from 1 in the trace text, so trace "type 3" is
// index 2.
void SameNozzles(const TNozzles& a, const TNozzles& b) {
  SCOPED_TRACE("nozzle types");
  ASSERT_EQ(a.NuNozzle(), b.NuNozzle());
  for (int i = 0; i < a.NuNozzle(); ++i) {
    SCOPED_TRACE("type " + std::to_string(i + 1));
    const TNozzle& x = *a.GetNozzle(i);
    const TNozzle& y = *b.GetNozzle(i);
    EXPECT_EQ(i + 1, y.ID);  // the sheet numbers the types by position
    EXPECT_EQ(x.Nozzle, y.Nozzle);
    EXPECT_EQ(x.FileNozzleName, y.FileNozzleName);
    EXPECT_EQ(x.Angle_W, y.Angle_W);
    EXPECT_EQ(x.Angle_L, y.Angle_L);
    EXPECT_EQ(x.Width250, y.Width250);
    EXPECT_EQ(x.Width500, y.Width500);
    EXPECT_EQ(x.Coef_S, y.Coef_S);
    EXPECT_EQ(x.Coef_C, y.Coef_C);
    EXPECT_EQ(x.Coef_T, y.Coef_T);
    EXPECT_EQ(x.Leidenfrost, y.Leidenfrost);
    EXPECT_EQ(x.Corection, y.Corection);
    EXPECT_EQ(x.LimitX, y.LimitX);
    EXPECT_EQ(x.LimitZ1, y.LimitZ1);
    EXPECT_EQ(x.LimitZ2, y.LimitZ2);
    EXPECT_EQ(x.HeightYes, y.HeightYes);
    EXPECT_EQ(x.MinPressure, y.MinPressure);
    EXPECT_EQ(x.MaxPressure, y.MaxPressure);
    EXPECT_EQ(x.MinFlow, y.MinFlow);
    EXPECT_EQ(x.MaxFlow, y.MaxFlow);
    // Compares the coefficient columns that are stored on each type.
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      EXPECT_EQ(x.GetPressureAir(j), y.GetPressureAir(j)) << "column " << j;
      EXPECT_EQ(x.GetKoef_PF(j), y.GetKoef_PF(j)) << "column " << j;
      EXPECT_EQ(x.GetKoef_PFB(j), y.GetKoef_PFB(j)) << "column " << j;
      EXPECT_EQ(x.GetKoef_AIR(j), y.GetKoef_AIR(j)) << "column " << j;
      EXPECT_EQ(x.GetKoef_AIRB(j), y.GetKoef_AIRB(j)) << "column " << j;
    }
    // Four experiment values per type; the count is fixed here rather than taken from TNozzle.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(x.GetExperiment(k), y.GetExperiment(k)) << "experiment " << k;
    // The characteristic follows from the coefficients.
    for (int p = 0; p < TNozzle::NumPoints; ++p) {
      // The characteristic points are compared as well as the coefficients, so any change in how
      // points are derived from the coefficients on reading shows up here.
      EXPECT_EQ(x.GetPressure(p), y.GetPressure(p)) << "point " << p;
      for (int j = 0; j < TNozzle::NumColumns; ++j) {
        EXPECT_EQ(x.GetFlow(p, j), y.GetFlow(p, j)) << "point " << p << " column " << j;
        EXPECT_EQ(x.GetFlowAir(p, j), y.GetFlowAir(p, j)) << "point " << p << " column " << j;
      }
    }
  }
}

// The expected thickness comes in as a parameter, so the caller decides whether b's Thickness must
// match a's own thickness or a thickness class.
void SameMould(const TMould& a, const TMould& b, double thickness) {
  SCOPED_TRACE("mould");
  EXPECT_EQ(a.Mold_Type, b.Mold_Type);
  // Only the thickness is checked against the parameter; every other field is checked against a.
  EXPECT_EQ(thickness, b.Thickness);
  EXPECT_EQ(a.ActualWidth, b.ActualWidth);
  EXPECT_EQ(a.FdefTW_Input_SR, b.FdefTW_Input_SR);
  EXPECT_EQ(a.FdefTW_Output_SR, b.FdefTW_Output_SR);
  EXPECT_EQ(a.FdefFlow_SR, b.FdefFlow_SR);
  EXPECT_EQ(a.FdefTW_Input_LR, b.FdefTW_Input_LR);
  EXPECT_EQ(a.FdefTW_Output_LR, b.FdefTW_Output_LR);
  EXPECT_EQ(a.FdefFLOW_LR, b.FdefFLOW_LR);
  EXPECT_EQ(a.FdefTW_Input_LEFT, b.FdefTW_Input_LEFT);
  EXPECT_EQ(a.FdefTW_Output_LEFT, b.FdefTW_Output_LEFT);
  EXPECT_EQ(a.FdefFlow_LEFT, b.FdefFlow_LEFT);
  EXPECT_EQ(a.FdefTW_Input_RIGHT, b.FdefTW_Input_RIGHT);
  EXPECT_EQ(a.FdefTW_Output_RIGHT, b.FdefTW_Output_RIGHT);
  EXPECT_EQ(a.FdefFlow_RIGHT, b.FdefFlow_RIGHT);
  EXPECT_EQ(a.Amplitude, b.Amplitude);
  EXPECT_EQ(a.Frequency, b.Frequency);
  EXPECT_EQ(a.IDpowder, b.IDpowder);
  EXPECT_EQ(a.Level_MIN, b.Level_MIN);
  EXPECT_EQ(a.Level_MAX, b.Level_MAX);
  EXPECT_EQ(a.Level_DEF, b.Level_DEF);
  EXPECT_EQ(a.FdistributionType, b.FdistributionType);
  // The sheet holds grid rows 1 .. 5 of every face; rows 0 and 6 and the
  // columns follow from the caster when the distribution is computed.
  for (int f = 0; f < TMould::GridFaces; ++f)
    for (int r = 1; r <= 5; ++r) {
      // Row indices 1..5 with r inclusive; rows 0 and 6, which the existing note describes, are
      // not compared.
      EXPECT_EQ(a.Z[f][r], b.Z[f][r]) << "face " << f << " row " << r;
      for (int c = 0; c < TMould::GridCols; ++c)
        EXPECT_EQ(a.Weight[f][r][c], b.Weight[f][r][c]) << "face " << f << " row " << r << " column " << c;
    }
}

// The two global temperatures are compared first, then each cooling loop's own copies of them
// together with its settings and curve points.
void SameCooling(const TSecondaryCooling& a, const TSecondaryCooling& b) {
  SCOPED_TRACE("secondary cooling");
  EXPECT_EQ(a.Twater(), b.Twater());
  EXPECT_EQ(a.Tambient(), b.Tambient());
  // A loop-count mismatch ends the helper before GetZone is called with an index b lacks.
  ASSERT_EQ(a.NCircle(), b.NCircle());
  for (int i = 0; i < a.NCircle(); ++i) {
    SCOPED_TRACE("loop " + std::to_string(i + 1));
    const TCoolingZone& x = *a.GetZone(i);
    const TCoolingZone& y = *b.GetZone(i);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.GetFlow(), y.GetFlow());
    EXPECT_EQ(x.GetPressureWater(), y.GetPressureWater());
    EXPECT_EQ(x.PressureAir, y.PressureAir);
    EXPECT_EQ(x.Corection, y.Corection);
    EXPECT_EQ(x.Speed, y.Speed);
    EXPECT_EQ(x.NumberNozzles, y.NumberNozzles);
    EXPECT_EQ(x.MinFlow, y.MinFlow);
    EXPECT_EQ(x.MaxFlow, y.MaxFlow);
    EXPECT_EQ(x.MinAirPressure, y.MinAirPressure);
    EXPECT_EQ(x.MaxAirPressure, y.MaxAirPressure);
    EXPECT_EQ(x.Twater, y.Twater);
    EXPECT_EQ(x.Tambient, y.Tambient);
    EXPECT_EQ(x.No_CoolingCurve, y.No_CoolingCurve);
    // All CurvePoints slots are compared, including the unused ones past a loop's last point, so
    // trailing values must match as well.
    for (int k = 0; k < CurvePoints; ++k) {
      EXPECT_EQ(x.GetChC_V(k), y.GetChC_V(k)) << "point " << k;
      EXPECT_EQ(x.GetChC_Flow(k), y.GetChC_Flow(k)) << "point " << k;
      EXPECT_EQ(x.GetChC_AirP(k), y.GetChC_AirP(k)) << "point " << k;
    }
  }
}

}  // namespace

// Compares in a fixed order: caster, segments, slab length and step, rollers, nozzle rows, nozzle
// types, mould, cooling. With the default readBack=true, b's mould thickness must equal
// b.GlobalThickness. With readBack=false it must equal a's mould thickness, as for two models
// loaded from the built-in caster.
void ExpectSameWorkbookContent(TInitData& a, TInitData& b, TCompare what) {
  SameCaster(*a.VoCaster, *b.VoCaster);
  SameSegments(*a.VoCaster->VSegments, *b.VoCaster->VSegments);
  // Slab length and step are checked inline, since there is no helper for the slab.
  EXPECT_EQ(a.VoSlab->Length, b.VoSlab->Length);
  EXPECT_EQ(a.VoSlab->dz, b.VoSlab->dz);
  SameRollers(*a.VoRollers, *b.VoRollers);
  SameRows(*a.VoNozzleLayout, *b.VoNozzleLayout);
  SameNozzles(*a.VoNozzles, *b.VoNozzles);
  // The mould sheet keeps the thickness class of its rows, not the mould's own.
  SameMould(*a.VoMould, *b.VoMould, what.readBack ? b.GlobalThickness : a.VoMould->Thickness);
  // Runs even when an earlier helper hit an ASSERT, because each ASSERT only leaves the helper it
  // is in.
  SameCooling(*a.VoSecondaryCooling, *b.VoSecondaryCooling);
}

// The arguments are whole workbook files held in memory, e.g. the output of SaveXLSX into a
// string.
void ExpectSameWorkbooks(const std::string& bytesA, const std::string& bytesB, const TSkipCell& skip) {
  const Workbook a = Workbook::OpenMemory(bytesA);
  const Workbook b = Workbook::OpenMemory(bytesB);
  // Sheets are paired by position, so the same sheets in another order fail on names rather than
  // being matched up.
  ASSERT_EQ(a.SheetCount(), b.SheetCount());
  for (int s = 0; s < a.SheetCount(); ++s) {
    const Worksheet& x = a.Sheet(s);
    const Worksheet& y = b.Sheet(s);
    SCOPED_TRACE("sheet " + x.Name());
    EXPECT_EQ(x.Name(), y.Name());
    // The skip callback is asked first with column and row -1 for the sheet as a whole; returning
    // true there drops the sheet, including its size checks.
    if (skip && skip(x.Name(), -1, -1)) continue;
    // A size mismatch ends the comparison of this sheet and of every sheet after it.
    ASSERT_EQ(x.LastRow(), y.LastRow());
    ASSERT_EQ(x.LastCol(), y.LastCol());
    // LastRow and LastCol are the last used indices, so both loops run inclusive from 0.
    for (int r = 0; r <= x.LastRow(); ++r)
      for (int c = 0; c <= x.LastCol(); ++c) {
        // The callback takes the column before the row, the same order as TypeOf and AsString.
        if (skip && skip(x.Name(), c, r)) continue;
        EXPECT_EQ(x.TypeOf(c, r), y.TypeOf(c, r)) << "cell " << c << "," << r;
        // Cells are compared by type and by their text form, so two numbers that print the same
        // compare equal.
        EXPECT_EQ(x.AsString(c, r), y.AsString(c, r)) << "cell " << c << "," << r;
      }
  }
}

}  // namespace smtest
