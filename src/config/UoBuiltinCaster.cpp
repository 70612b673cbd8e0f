/*
 * Fills the model objects held by TInitData from the constant tables of BuiltinTables.h, with one
 * loader per kind of equipment, and LoadBuiltinCaster runs them in a fixed order. The caster comes
 * first because its counts size the roller, nozzle-row and cooling-loop lists that later loaders
 * fill, and the nozzle types come before the rows that look them up by position. Each loader
 * fetches its object through Need, which throws when the pointer is null. Any exception ends the
 * whole load and is logged, not rethrown, and the loaders that ran before it keep what they wrote.
 */
#include "config/UoBuiltinCaster.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "boundary/UoMould.h"
#include "config/BuiltinTables.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "platform/DelphiFormat.h"
#include "solver/UoSlab.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

using namespace builtin;

// Turns a missing object into a runtime_error naming it, so that the caller's catch logs which
// object was absent.
template <class T>
T& Need(T* object, const char* what) {
  if (!object) throw std::runtime_error(std::string("built-in caster: no ") + what);
  return *object;
}

void LoadCaster(TInitData& init) {
  TCaster& c = Need(init.VoCaster.get(), "caster");
  c.Name = Caster.Name;
  c.ID = Caster.ID;
  c.CasterType = Caster.CasterType;
  c.NuStrand = Caster.NuStrand;
  c.Strand = Caster.Strand;
  c.MoldHeight = Caster.MoldHeight;
  c.Length_Top_Straight = Caster.Length_Top_Straight;
  c.Top_CURVE_PART = Caster.Top_CURVE_PART;
  c.Top_Angle = Caster.Top_Angle;
  c.Radius = Caster.Radius;
  c.Angle = Caster.Angle;
  c.Bottom_Curve_Part = Caster.Bottom_Curve_Part;
  c.BOTTOM_Angle = Caster.BOTTOM_Angle;
  c.StraightPart = Caster.StraightPart;
  c.Burning = Caster.Burning;
  c.Thicknessblank = Caster.Thicknessblank;
  c.Widthblankmin = Caster.Widthblankmin;
  c.Widthblankmax = Caster.Widthblankmax;
  // The number of cooling loops comes from the caster's Zones field; LoadCoolingLoops later sizes
  // the loop list from it.
  c.NumberOfCircuts = Caster.Zones;
  c.NumberOfNozzles_SR = Caster.NozzlesSR;
  c.NumberOfNozzles_LR = Caster.NozzlesLR;
  c.NumberOfNozzles_SIDE = Caster.NozzlesSide;
  c.NumberOfRollers_SR = Caster.RollersSR;
  c.NumberOfRollers_LR = Caster.RollersLR;
  c.NumberOfRollers_SIDE = Caster.RollersSide;
  c.NUMBERTHERMOCOUPLEBPS = ThermocoupleCount;
  // The strand length is derived from the geometry; the end of the arc and
  // of the cage are cached with it.
  c.GetLength();
  c.GetEndRadius();
  c.GetEndCage();

  // The slab length is taken from FLength, so it has to follow GetLength above.
  TSlab& slab = Need(init.VoSlab.get(), "slab");
  slab.Length = c.FLength;
  slab.SetElementLengths();
}

void LoadSegments(TInitData& init) {
  TSegments& s = Need(Need(init.VoCaster.get(), "caster").VSegments.get(), "segment list");
  s.SetNSegments(SegmentCount);
  for (int i = 0; i < SegmentCount; ++i) {
    const TSegmentRecord& r = Segments[static_cast<size_t>(i)];
    // Entry 0 is named Mold, and entry i from 1 on is numbered one lower; for example, entry 1
    // becomes "Seg.0".
    s.SetNameSegment(i, i == 0 ? std::string("Mold") : "Seg." + std::to_string(i - 1));
    s.SetStartSegment(i, r.Start);
    s.SetEndSegment(i, r.End);
    s.SetSirkaSegStart(i, r.WidthStart);
    s.SetSirkaSegEnd(i, r.WidthEnd);
    s.SetSoftReductionYes(i, r.SoftReduction);
    s.SetSR_Width_Start_Min(i, r.SRStartMin);
    s.SetSR_Width_Start_Max(i, r.SRStartMax);
    s.SetSR_Width_End_Min(i, r.SREndMin);
    s.SetSR_Width_End_Max(i, r.SREndMax);
  }
}

void LoadSlabWidth(TInitData& init) {
  // Only a width strictly between 100 and 1600 is applied; any other table value leaves the slab's
  // width unchanged.
  if (Slab.Width > 100 && Slab.Width < 1600) Need(init.VoSlab.get(), "slab").SetWidth(Slab.Width);
}

void LoadMouldWater(TInitData& init) {
  TMould& m = Need(init.VoMould.get(), "mould");
  m.Mold_Type = Mould.MoldType;
  m.PressureWaterInput = Mould.PressureWaterInput;
  // Each plate's inlet temperature, outlet temperature and flow are written both as the current
  // value and as the default value.
  auto plate = [](const TMouldPlate& p, double& tin, double& tout, double& flow, double& defIn, double& defOut,
                  double& defFlow) {
    tin = defIn = p.TwInput;
    tout = defOut = p.TwOutput;
    flow = defFlow = p.Flow;
  };
  plate(Mould.SR, m.TwInputSR, m.TwOutputSR, m.FlowSR, m.FdefTW_Input_SR, m.FdefTW_Output_SR, m.FdefFlow_SR);
  plate(Mould.LR, m.TwInputLR, m.TwOutputLR, m.FlowLR, m.FdefTW_Input_LR, m.FdefTW_Output_LR, m.FdefFLOW_LR);
  plate(Mould.Left, m.TwInputLEFT, m.TwOutputLEFT, m.FlowLEFT, m.FdefTW_Input_LEFT, m.FdefTW_Output_LEFT,
        m.FdefFlow_LEFT);
  plate(Mould.Right, m.TwInputRIGHT, m.TwOutputRIGHT, m.FlowRIGHT, m.FdefTW_Input_RIGHT, m.FdefTW_Output_RIGHT,
        m.FdefFlow_RIGHT);

  for (int f = 0; f < TMould::GridFaces; ++f)
    for (int r = 0; r < MouldGridRows; ++r) {
      const TMouldGridRow& g = MouldDistribution[static_cast<size_t>(f)][static_cast<size_t>(r)];
      // Table row r goes to grid row r+1, so grid row 0 is not written here.
      m.Z[static_cast<size_t>(f)][static_cast<size_t>(r + 1)] = g.Z;
      for (int c = 0; c < TMould::GridCols; ++c)
        m.Weight[static_cast<size_t>(f)][static_cast<size_t>(r + 1)][static_cast<size_t>(c)] = g.Weight[static_cast<size_t>(c)];
    }

  // Thermocouples: each plate and row filled from index 0 in table order.
  for (int plate = 0; plate < 4; ++plate)
    for (int row = 0; row < 2; ++row)
      for (int q = 0; q < 4; ++q) Need(m.BPSArray(plate, row, q), "thermocouple array").fill(0);
  // Counts the thermocouples already placed per plate and row, and gives the next free index in
  // the matching arrays.
  int count[4][2] = {};
  for (const TThermocoupleRecord& t : Thermocouples) {
    // A plate outside 0..3 or a row outside 1..2 throws, which aborts the rest of the built-in
    // load.
    if (t.Plate < 0 || t.Plate > 3 || t.Row < 1 || t.Row > 2) throw std::out_of_range("thermocouple table");
    int& n = count[t.Plate][t.Row - 1];
    if (n >= TMould::BPSCapacity) throw std::out_of_range("thermocouple table");
    const double values[4] = {t.Z, t.X, t.H, t.T};
    for (int q = 0; q < 4; ++q) (*m.BPSArray(t.Plate, t.Row - 1, q))[static_cast<size_t>(n)] = values[q];
    ++n;
  }
  // Each plate's count is the larger of its two rows; for example, 5 upper and 3 lower gives 5.
  m.NBreakPS_SR = std::max(count[0][0], count[0][1]);
  m.NBreakPS_LR = std::max(count[1][0], count[1][1]);
  m.NBreakPS_LV = std::max(count[2][0], count[2][1]);
  m.NBreakPS_PR = std::max(count[3][0], count[3][1]);
  m.IDpowder = Mould.IDpowder;
}

void LoadNozzleTypes(TInitData& init) {
  TNozzles& list = Need(init.VoNozzles.get(), "nozzle list");
  // Rows refer to the types by position: the list holds exactly the table.
  list.Clear();
  for (const TNozzleRecord& r : NozzleTypes) {
    TNozzle& n = *list.Add();
    n.ID = r.ID;
    n.Nozzle = r.Name;
    n.FileNozzleName = r.DataFile;
    n.NumberExperiments = 0;
    n.Angle_W = r.Angle_W;
    n.Angle_L = r.Angle_L;
    n.Width250 = r.Width250;
    n.Width500 = r.Width500;
    n.Coef_S = r.Coef_S;
    n.Coef_C = r.Coef_C;
    n.Coef_T = r.Coef_T;
    n.Leidenfrost = r.Leidenfrost;
    n.Corection = r.Corection;
    n.LimitX = r.LimitX;
    // The table's along-strand extent is split equally on both sides; for example, 200 gives 100
    // for each limit.
    n.LimitZ1 = n.LimitZ2 = r.LimitZ / 2;
    n.HeightYes = r.HeightYes;
    n.MinPressure = r.MinPressure;
    n.MaxPressure = r.MaxPressure;
    n.MinFlow = r.MinFlow;
    n.MaxFlow = r.MaxFlow;
    for (int j = 0; j < TNozzle::NumColumns; ++j) {
      const auto J = static_cast<size_t>(j);
      n.SetPressureAir(j, r.PressureAir[J]);
      n.SetKoef_PF(j, r.Koef_PF[J]);
      n.SetKoef_PFB(j, r.Koef_PFB[J]);
      n.SetKoef_AIR(j, r.Koef_AIR[J]);
      n.SetKoef_AIRB(j, r.Koef_AIRB[J]);
    }
    n.MaxAirFlow = r.MaxAirFlow;
    n.LenChar = r.LenChar;
    // Called last, after every field and coefficient column of this type has been set.
    n.InitCharacteristic();
  }
}

void LoadRollers(TInitData& init) {
  const TCaster& c = Need(init.VoCaster.get(), "caster");
  TRollers& rollers = Need(init.VoRollers.get(), "roller list");
  // The lists are sized from the caster counts set by LoadCaster, so that loader must run first.
  rollers.InitData(c.NumberOfRollers_SR, c.NumberOfRollers_LR, c.NumberOfRollers_SIDE);
  auto fill = [&](TSideType side, const auto& table) {
    // Fills only as many rollers as both the list and the table hold; if one is shorter, the
    // remaining entries are left as InitData set them.
    const int n = std::min(rollers.GetNuRow(side), static_cast<int>(table.size()));
    for (int i = 0; i < n; ++i) {
      const TRollerRecord& r = table[static_cast<size_t>(i)];
      TRoller& roller = Need(rollers.GeTRoller(i, side), "roller");
      roller.Number = r.Number;
      roller.Z = r.Z;
      roller.Length = r.Length;
      roller.Diameter = r.Diameter;
      roller.RollerType = r.RollerType;
      roller.HTC = r.HTC;
      roller.TempRoller = r.TempRoller;
      roller.T_Amb = r.T_Amb;
      roller.Segment = r.Segment;
    }
  };
  fill(TSideType::SmallR, RollersSR);
  fill(TSideType::LargeR, RollersLR);
  fill(TSideType::Side, RollersSide);
}

void LoadNozzleRows(TInitData& init) {
  const TCaster& c = Need(init.VoCaster.get(), "caster");
  TNozzleLayout& layout = Need(init.VoNozzleLayout.get(), "nozzle layout");
  const TNozzles& types = Need(init.VoNozzles.get(), "nozzle list");
  layout.InitData(c.NumberOfNozzles_SR, c.NumberOfNozzles_LR, c.NumberOfNozzles_SIDE);
  auto fill = [&](TSideType side, const auto& table) {
    const int n = std::min(layout.GetNuRow(side), static_cast<int>(table.size()));
    for (int i = 0; i < n; ++i) {
      const TNozzleRowRecord& r = table[static_cast<size_t>(i)];
      TRowNozzle& row = Need(layout.GetNozzle(i, side), "nozzle row");
      row.IDNozzle = r.IDNozzle;
      // IDNozzle is 1-based; for example, 3 reads type index 2. A type that does not exist leaves
      // the row's nozzle name empty.
      const TNozzle* type = types.GetNozzle(r.IDNozzle - 1);
      row.Nozzle = type ? type->Nozzle : std::string();
      row.Z = r.Z;
      row.Distance = r.Distance;
      row.Pitch = r.Pitch;
      row.Excentric = r.Excentric;
      row.NumberNozzle = r.NumberNozzle;
      row.Zone = r.Zone;
      row.Experiment = r.Experiment;
      row.Segment = r.Segment;
      row.Angle = r.Angle;
      row.TSurface = RowSurfaceTemperature;
      row.TAmbient = RowAmbientTemperature;
    }
  };
  fill(TSideType::SmallR, RowsSR);
  fill(TSideType::LargeR, RowsLR);
  fill(TSideType::Side, RowsSide);
}

void LoadCoolingLoops(TInitData& init) {
  const TCaster& c = Need(init.VoCaster.get(), "caster");
  TSecondaryCooling& sc = Need(init.VoSecondaryCooling.get(), "secondary cooling");
  // Flow and water pressure of the loops are not set here; LoadLoopOperatingPoints sets them
  // later.
  sc.InitLoop(c.NumberOfCircuts);
  sc.SetTwater(Secondary.Twater);
  sc.SetTambient(Secondary.Tambient);
  const int n = std::min(sc.NCircle(), ZoneCount);
  for (int i = 0; i < n; ++i) {
    const TCoolingZoneRecord& r = Zones[static_cast<size_t>(i)];
    TCoolingZone& z = Need(sc.GetZone(i), "cooling loop");
    z.Name = r.Name;
    z.PressureAir = r.PressureAir;
    z.Corection = r.Corection;
    z.Speed = r.Speed;
    z.NumberNozzles = r.NumberNozzles;
    z.MinFlow = r.MinFlow;
    z.MaxFlow = r.MaxFlow;
    z.MinAirPressure = r.MinAirPressure;
    z.MaxAirPressure = r.MaxAirPressure;
    z.Twater = Secondary.Twater;
    z.Tambient = Secondary.Tambient;
    z.Intensity = r.Intensity;
    z.ChK_Min_O = r.CurveMin;
    z.ChK_Max_O = r.CurveMax;
    z.No_CoolingCurve = 1;
    // Only the first CurvePoints entries come from the table, and the rest are zeroed; for
    // example, 7 fills indices 0 to 6 and zeroes 7 to 10, and a negative count zeroes all of them.
    const int points = std::clamp(r.CurvePoints, 0, CurveCapacity);
    for (int k = 0; k < CurveCapacity; ++k) {
      const auto K = static_cast<size_t>(k);
      const bool used = k < points;
      z.SetChC_V(k, used ? r.CurveSpeed[K] : 0.0);
      z.SetChC_Flow(k, used ? r.CurveFlow[K] : 0.0);
      z.SetChC_AirP(k, used ? r.CurveAirPressure[K] : 0.0);
    }
  }
}

void LoadSteel(TInitData& init) {
  ToSteel& s = Need(init.VoSteel.get(), "steel");
  // The composition parsed from the built-in text is overwritten element by element below, while
  // the values set by Evalue stay.
  s.ReadIDSStringS(IdsBuiltinText1012());
  s.Evalue();
  // Matches the element order of the table arrays, as listed in TSteelRecord.
  static constexpr TElement order[SteelElementCount] = {TElement::C,  TElement::Si, TElement::Mn, TElement::P,
                                                        TElement::S,  TElement::Ni, TElement::Cu, TElement::Cr,
                                                        TElement::Al, TElement::Mo, TElement::N,  TElement::Nb,
                                                        TElement::Ti, TElement::V};
  for (int i = 0; i < SteelElementCount; ++i) {
    const auto I = static_cast<size_t>(i);
    s.Actual(order[i]) = Steel.Actual[I];
    s.Min(order[i]) = Steel.Min[I];
    s.Max(order[i]) = Steel.Max[I];
  }
  s.FGrade = Steel.Grade;
  s.FSTANDARD = Steel.Standard;
  s.FGroup = Steel.Group;
  // Liquidus, solidus and quality of the actual composition.
  s.GetQuality();
  s.GetTlikvidus();
  s.GetTSolidus();
  s.FLatentHeat = s.Get_Latentni();
  s.ControlOfComposition();
}

void LoadHeatAndMouldRest(TInitData& init) {
  THeat& h = Need(init.VoHeat.get(), "heat");
  h.TCast = Heat.TCast;
  h.LadleTemperature = Heat.LadleTemperature;
  h.Level = Heat.Level;
  h.CastSpeed = Heat.CastSpeed;
  h.OperationMode = Heat.OperationMode;
  h.CastingMode = Heat.CastingMode;

  TMould& m = Need(init.VoMould.get(), "mould");
  m.Amplitude = Mould.Amplitude;
  m.Frequency = Mould.Frequency;
  m.NegativeStrip = Mould.NegativeStrip;
  // The current, old and new widths are all set to the table width.
  m.ActualWidth = m.OldWidth = m.NewWidth = Mould.Width;
  m.WidthChangeMode = 0;
  m.Thickness = Mould.Thickness;
  m.Level_MIN = Mould.LevelMin;
  m.Level_MAX = Mould.LevelMax;
  m.Level_DEF = Mould.LevelDef;
  m.TwInput = Mould.TwInput;
}

void LoadLoopOperatingPoints(TInitData& init) {
  TSecondaryCooling& sc = Need(init.VoSecondaryCooling.get(), "secondary cooling");
  sc.SetTwater(Secondary.Twater);
  sc.Setpwater(Secondary.pwater);
  double total = 0;
  // The total sums every table entry, even when the secondary cooling holds fewer loops than
  // ZoneCount.
  for (const TCoolingZoneRecord& r : Zones) total += r.Flow;
  sc.SetFlowTotal(total);
  const int n = std::min(sc.NCircle(), ZoneCount);
  for (int i = 0; i < n; ++i) {
    // The try is per loop: a failure, including a missing loop from Need, is logged and the next
    // loop is still set.
    try {
      const TCoolingZoneRecord& r = Zones[static_cast<size_t>(i)];
      TCoolingZone& z = Need(sc.GetZone(i), "cooling loop");
      z.SetFlow(r.Flow);
      z.SetPressureWater(r.PressureWater);
      if (LogLevel() > 0) LogModelEvent(KindMessage, 61, Format("Set secondary cooling of zone %d", {i + 1}));
    } catch (...) {
      LogModelEvent(KindError, 405, "Exception se secondary cooling");
    }
  }
}

void LoadPyrometers(TInitData& init) {
  TCaster& c = Need(init.VoCaster.get(), "caster");
  c.SetNumberPyrometers(PyrometerCount);
  // The count is read back after setting it; below one, the pyrometer data is cleared and no
  // position is set.
  if (c.NumberPyrometers() < 1) {
    c.ClearPyrometers();
    return;
  }
  const int n = std::min(c.NumberPyrometers(), PyrometerCount);
  for (int ix = 0; ix < n; ++ix) {
    const TPyrometerRecord& p = Pyrometers[static_cast<size_t>(ix)];
    c.SetSidePyrometers(ix, p.Side);
    c.SetPozitionPyrometers(ix, p.Position);
    if (LogLevel() > 0)
      LogModelEvent(KindMessage, 4, "Set position of pyrometers (SmCasterPyrometers) " + FloatToStr(p.Position));
  }
}

}  // namespace

void LoadBuiltinCaster(TInitData& init) {
  // The order matters, because each step reads counts or lists written by the steps before it. The
  // first exception skips all the remaining steps.
  try {
    LoadCaster(init);
    LoadSegments(init);
    LoadSlabWidth(init);
    LoadMouldWater(init);
    LoadNozzleTypes(init);
    LoadRollers(init);
    LoadNozzleRows(init);
    LoadCoolingLoops(init);
    LoadSteel(init);
    LoadHeatAndMouldRest(init);
    LoadLoopOperatingPoints(init);
    LoadPyrometers(init);
  } catch (const std::exception& e) {
    // Logs the fixed message and then the exception text; non-standard exceptions get only the
    // fixed message.
    LogModelEvent(KindError, 512, "Chyba při čtení dat z databáze");
    LogModelEvent(KindError, 512, std::string("Built-in caster: ") + e.what());
  } catch (...) {
    LogModelEvent(KindError, 512, "Chyba při čtení dat z databáze");
  }
}

}  // namespace sm
