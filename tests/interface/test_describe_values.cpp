/*
 * Takes a snapshot of the library's initialisation data as a map from dotted names to text, and
 * provides the helpers the describe tests use around such snapshots. ModelValues holds the model
 * mutex while it reads every present part (slab, caster, mould, nozzles, layout, rollers, cooling,
 * heat, steel, settings), and Writer turns each value into text. Tests take one snapshot before a
 * call and one after, pass both to Differences, and use StartsWithAny to sort the changed names by
 * prefix. SteelBlock builds the steel block those calls take, with fixed identifier, group and
 * limits around the given text.
 */
#include "test_describe_values.h"

#include <cstdio>
#include <mutex>

#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

using namespace sm;

namespace describetest {

namespace {

// Seventeen significant digits are enough to tell any two distinct doubles apart, so a change in
// the last bit gives a different string. For example, 0.1 prints as 0.10000000000000001.
std::string Bits(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The overloads keep the kinds apart in the text: a bool becomes true or false, a string is
// quoted, and an int has no decimals. So the string "1", the int 1 and the bool true never compare
// equal. A name written twice keeps the last value.
class Writer {
 public:
  explicit Writer(Values& v) : v_(v) {}
  void operator()(const std::string& name, double x) { v_[name] = Bits(x); }
  void operator()(const std::string& name, int x) { v_[name] = std::to_string(x); }
  void operator()(const std::string& name, bool x) { v_[name] = x ? "true" : "false"; }
  void operator()(const std::string& name, const std::string& x) { v_[name] = "\"" + x + "\""; }

 private:
  Values& v_;
};

// Gives an indexed prefix that ends in a dot, ready for a field name to be appended: At("segment",
// 2) + "Start" gives "segment[2].Start".
std::string At(const std::string& prefix, int i) { return prefix + "[" + std::to_string(i) + "]."; }

}  // namespace

// With no initialisation data the map comes back empty. The lock is recursive, so a caller that
// already holds ModelMutex can take a snapshot without deadlocking.
Values ModelValues() {
  std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
  Values out;
  Writer w(out);
  TInitData* init = Library().InitData.get();
  if (!init) return out;

  // Each part is read only when its pointer is set, so an absent part contributes no names.
  // Differences then lists all of that part's names as added or removed.
  if (TSlab* s = init->VoSlab) {
    w("slab.Width", s->Width), w("slab.Height", s->Height), w("slab.Length", s->Length);
    w("slab.dw", s->dw), w("slab.dh", s->dh), w("slab.dz", s->dz);
    w("slab.nw", s->nw), w("slab.nh", s->nh), w("slab.nz", s->nz);
  }
  if (TCaster* c = init->VoCaster) {
    w("caster.ID", c->ID), w("caster.Name", c->Name), w("caster.NuStrand", c->NuStrand), w("caster.Strand", c->Strand);
    w("caster.CasterType", static_cast<int>(c->CasterType)), w("caster.MoldHeight", c->MoldHeight);
    w("caster.Length_Top_Straight", c->Length_Top_Straight), w("caster.Top_CURVE_PART", c->Top_CURVE_PART);
    w("caster.Top_Angle", c->Top_Angle), w("caster.Radius", c->Radius), w("caster.Angle", c->Angle);
    w("caster.Bottom_Curve_Part", c->Bottom_Curve_Part), w("caster.BOTTOM_Angle", c->BOTTOM_Angle);
    w("caster.StraightPart", c->StraightPart), w("caster.Burning", c->Burning), w("caster.FLength", c->FLength);
    w("caster.FEndRadius", c->FEndRadius), w("caster.FEndCage", c->FEndCage);
    w("caster.Thicknessblank", c->Thicknessblank), w("caster.Widthblankmin", c->Widthblankmin);
    w("caster.Widthblankmax", c->Widthblankmax), w("caster.NumberOfCircuts", c->NumberOfCircuts);
    w("caster.NumberOfNozzles_SR", c->NumberOfNozzles_SR), w("caster.NumberOfNozzles_LR", c->NumberOfNozzles_LR);
    w("caster.NumberOfNozzles_SIDE", c->NumberOfNozzles_SIDE), w("caster.NumberOfRollers_SR", c->NumberOfRollers_SR);
    w("caster.NumberOfRollers_LR", c->NumberOfRollers_LR), w("caster.NumberOfRollers_SIDE", c->NumberOfRollers_SIDE);
    w("caster.NUMBERTHERMOCOUPLEBPS", c->NUMBERTHERMOCOUPLEBPS), w("caster.NumberPyrometers", c->NumberPyrometers());
    // Before each read the count is raised to MaxPyrometers, and it is put back afterwards. The
    // getters then return every slot, not just the counted ones, so a value left in an unused slot
    // still shows up in a comparison.
    for (int i = 0; i < MaxPyrometers; ++i) {
      // The slots themselves, whatever the count.
      const int n = c->NumberPyrometers();
      c->SetNumberPyrometers(MaxPyrometers);
      w(At("pyrometer", i) + "Side", static_cast<int>(c->GetSidePyrometers(i)));
      w(At("pyrometer", i) + "Position", c->GetPozitionPyrometers(i));
      c->SetNumberPyrometers(n);
    }
    if (TSegments* s = c->VSegments.get()) {
      const int n = s->NSegments();
      w("segments.NSegments", n);
      // The bound runs from 0 to n inclusive, capped by MaxSegments. With n = 3 and a larger
      // MaxSegments, four entries (segment[0] to segment[3]) are recorded.
      for (int i = 0; i <= n && i < MaxSegments; ++i) {
        const std::string p = At("segment", i);
        w(p + "Start", s->GetStartSegment(i)), w(p + "End", s->GetEndSegment(i)), w(p + "Name", s->GetNameSegment(i));
        w(p + "WidthStart", s->GetSirkaSegStart(i)), w(p + "WidthEnd", s->GetSirkaSegEnd(i));
        w(p + "SoftReduction", s->GetSoftReductionYes(i)), w(p + "SRStartMin", s->GetSR_Width_Start_Min(i));
        w(p + "SRStartMax", s->GetSR_Width_Start_Max(i)), w(p + "SREndMin", s->GetSR_Width_End_Min(i));
        w(p + "SREndMax", s->GetSR_Width_End_Max(i));
      }
    }
  }
  if (TMould* m = init->VoMould) {
    w("mould.Mold_Type", m->Mold_Type), w("mould.Thickness", m->Thickness), w("mould.ActualWidth", m->ActualWidth);
    w("mould.WidthChangeMode", m->WidthChangeMode), w("mould.OldWidth", m->OldWidth), w("mould.NewWidth", m->NewWidth);
    w("mould.NegativeStrip", m->NegativeStrip), w("mould.Amplitude", m->Amplitude), w("mould.Frequency", m->Frequency);
    w("mould.IDpowder", m->IDpowder), w("mould.Level_MIN", m->Level_MIN), w("mould.Level_MAX", m->Level_MAX);
    w("mould.Level_DEF", m->Level_DEF), w("mould.TwInput", m->TwInput);
    w("mould.PressureWaterInput", m->PressureWaterInput), w("mould.TokBySpeedYes", m->TokBySpeedYes);
    // The twelve values come in triples of input temperature, output temperature and flow, for SR,
    // LR, LEFT and RIGHT in that order. So plate[4] is TwOutputLR. The defaults below use the same
    // layout.
    const double plates[] = {m->TwInputSR,   m->TwOutputSR,   m->FlowSR,   m->TwInputLR,    m->TwOutputLR,
                             m->FlowLR,      m->TwInputLEFT,  m->TwOutputLEFT, m->FlowLEFT, m->TwInputRIGHT,
                             m->TwOutputRIGHT, m->FlowRIGHT};
    for (int i = 0; i < 12; ++i) w(At("mould.plate", i), plates[i]);
    const double defaults[] = {m->FdefTW_Input_SR,   m->FdefTW_Output_SR,   m->FdefFlow_SR,
                               m->FdefTW_Input_LR,   m->FdefTW_Output_LR,   m->FdefFLOW_LR,
                               m->FdefTW_Input_LEFT, m->FdefTW_Output_LEFT, m->FdefFlow_LEFT,
                               m->FdefTW_Input_RIGHT, m->FdefTW_Output_RIGHT, m->FdefFlow_RIGHT};
    for (int i = 0; i < 12; ++i) w(At("mould.default", i), defaults[i]);
    w("mould.FdistributionType", m->FdistributionType);
    for (int f = 0; f < TMould::GridFaces; ++f)
      for (int r = 0; r < TMould::GridRows; ++r) {
        // The grid names look like mould.grid[1].Z2 for a row position and mould.grid[1].W23 for
        // the weight at row 2, column 3.
        w(At("mould.grid", f) + "Z" + std::to_string(r), m->Z[static_cast<size_t>(f)][static_cast<size_t>(r)]);
        for (int c = 0; c < TMould::GridCols; ++c)
          w(At("mould.grid", f) + "W" + std::to_string(r) + std::to_string(c),
            m->Weight[static_cast<size_t>(f)][static_cast<size_t>(r)][static_cast<size_t>(c)]);
      }
    // Only the total of the four faces' thermocouple counts is kept. Moving a thermocouple from
    // one face to another leaves this value unchanged.
    w("mould.thermocouples", m->NBreakPS_SR + m->NBreakPS_LR + m->NBreakPS_LV + m->NBreakPS_PR);
  }
  if (TNozzles* list = init->VoNozzles) {
    w("nozzles.NuNozzle", list->NuNozzle());
    for (int i = 0; i < list->NuNozzle(); ++i) {
      const TNozzle& n = *list->GetNozzle(i);
      const std::string p = At("nozzle", i);
      w(p + "ID", n.ID), w(p + "Nozzle", n.Nozzle), w(p + "FileNozzleName", n.FileNozzleName);
      w(p + "NumberExperiments", n.NumberExperiments), w(p + "Coef_S", n.Coef_S), w(p + "Coef_C", n.Coef_C);
      w(p + "Coef_T", n.Coef_T), w(p + "Distance", n.Distance), w(p + "Angle_W", n.Angle_W), w(p + "Angle_L", n.Angle_L);
      w(p + "Vz250", n.Vz250), w(p + "Width250", n.Width250), w(p + "Vz500", n.Vz500), w(p + "Width500", n.Width500);
      w(p + "HeightYes", n.HeightYes), w(p + "Leidenfrost", n.Leidenfrost), w(p + "MaxAirFlow", n.MaxAirFlow);
      w(p + "MaxPressure", n.MaxPressure), w(p + "MinPressure", n.MinPressure), w(p + "MaxFlow", n.MaxFlow);
      w(p + "MinFlow", n.MinFlow), w(p + "LenChar", n.LenChar), w(p + "LimitZ1", n.LimitZ1), w(p + "LimitZ2", n.LimitZ2);
      w(p + "LimitX", n.LimitX), w(p + "Corection", n.Corection);
      for (int k = 0; k < 4; ++k) w(p + "Experiment" + std::to_string(k), n.GetExperiment(k));
      for (int j = 0; j < TNozzle::NumColumns; ++j) {
        const std::string q = p + "col" + std::to_string(j) + ".";
        w(q + "PressureAir", n.GetPressureAir(j)), w(q + "PF", n.GetKoef_PF(j)), w(q + "PFB", n.GetKoef_PFB(j));
        w(q + "AIR", n.GetKoef_AIR(j)), w(q + "AIRB", n.GetKoef_AIRB(j));
        for (int k = 0; k < TNozzle::NumPoints; ++k) {
          w(q + "Flow" + std::to_string(k), n.GetFlow(k, j));
          w(q + "FlowAir" + std::to_string(k), n.GetFlowAir(k, j));
        }
      }
      for (int k = 0; k < TNozzle::NumPoints; ++k) w(p + "Pressure" + std::to_string(k), n.GetPressure(k));
    }
  }
  if (TNozzleLayout* layout = init->VoNozzleLayout) {
    // The sides are the TSideType values 0, 1 and 2. Each side records its row count before its
    // rows, so a change in the count shows up even when no row fields are compared.
    for (int s = 0; s < 3; ++s) {
      const auto side = static_cast<TSideType>(s);
      w("rows.count" + std::to_string(s), layout->GetNuRow(side));
      for (int i = 0; i < layout->GetNuRow(side); ++i) {
        const TRowNozzle& r = *layout->GetNozzle(i, side);
        const std::string p = At("row" + std::to_string(s), i);
        w(p + "Z", r.Z), w(p + "Excentric", r.Excentric), w(p + "NumberNozzle", r.NumberNozzle), w(p + "Nozzle", r.Nozzle);
        w(p + "IDNozzle", r.IDNozzle), w(p + "Zone", r.Zone), w(p + "Pitch", r.Pitch), w(p + "Distance", r.Distance);
        w(p + "Experiment", r.Experiment), w(p + "TAmbient", r.TAmbient), w(p + "TSurface", r.TSurface);
        w(p + "Segment", r.Segment), w(p + "Angle", r.Angle);
      }
    }
  }
  if (TRollers* rollers = init->VoRollers) {
    for (int s = 0; s < 3; ++s) {
      const auto side = static_cast<TSideType>(s);
      w("rollers.count" + std::to_string(s), rollers->GetNuRow(side));
      for (int i = 0; i < rollers->GetNuRow(side); ++i) {
        const TRoller& r = *rollers->GeTRoller(i, side);
        const std::string p = At("roller" + std::to_string(s), i);
        w(p + "Z", r.Z), w(p + "Number", r.Number), w(p + "Diameter", r.Diameter), w(p + "RollerType", r.RollerType);
        w(p + "Length", r.Length), w(p + "TempRoller", r.TempRoller), w(p + "T_Amb", r.T_Amb), w(p + "HTC", r.HTC);
        w(p + "Gap", r.Gap), w(p + "Name", r.Name), w(p + "Segment", r.Segment);
      }
    }
  }
  if (TSecondaryCooling* sc = init->VoSecondaryCooling) {
    w("secondary.NCircle", sc->NCircle()), w("secondary.Twater", sc->Twater()), w("secondary.Tambient", sc->Tambient());
    w("secondary.pwater", sc->pwater()), w("secondary.FlowTotal", sc->FlowTotal());
    w("secondary.NuChladiciKrivka", sc->NuChladiciKrivka);
    for (int i = 0; i < sc->NCircle(); ++i) {
      const TCoolingZone& z = *sc->GetZone(i);
      const std::string p = At("loop", i);
      w(p + "Name", z.Name), w(p + "Flow", z.GetFlow()), w(p + "PressureWater", z.GetPressureWater());
      w(p + "PressureAir", z.PressureAir), w(p + "Tambient", z.Tambient), w(p + "Twater", z.Twater);
      w(p + "Speed", z.Speed), w(p + "Corection", z.Corection), w(p + "NumberNozzles", z.NumberNozzles);
      w(p + "MinFlow", z.MinFlow), w(p + "MaxFlow", z.MaxFlow), w(p + "MinAirPressure", z.MinAirPressure);
      w(p + "MaxAirPressure", z.MaxAirPressure), w(p + "Coef_PF_Zone", z.Coef_PF_Zone);
      w(p + "ModeConversionPressures", z.ModeConversionPressures), w(p + "No_CoolingCurve", z.No_CoolingCurve);
      w(p + "ChK_Min_O", z.ChK_Min_O), w(p + "ChK_Max_O", z.ChK_Max_O), w(p + "Intensity", z.Intensity);
      // Each zone records CurvePoints points of its cooling curve, with speed, water flow and air
      // pressure at each point.
      for (int k = 0; k < CurvePoints; ++k) {
        w(p + "ChC_V" + std::to_string(k), z.GetChC_V(k));
        w(p + "ChC_Flow" + std::to_string(k), z.GetChC_Flow(k));
        w(p + "ChC_AirP" + std::to_string(k), z.GetChC_AirP(k));
      }
      w(p + "fit.Aorig", z.Aorig), w(p + "fit.Borig", z.Borig), w(p + "fit.Corig", z.Corig);
      w(p + "fit.A", z.A), w(p + "fit.B", z.B), w(p + "fit.C", z.C), w(p + "fit.D", z.D), w(p + "fit.E", z.E);
      w(p + "fit.Weight1", z.Weight1), w(p + "fit.Weight2", z.Weight2), w(p + "fit.Weight3", z.Weight3);
      w(p + "fit.iz1", z.iz1), w(p + "fit.iz2", z.iz2);
      w(p + "ErrorStatus", z.ErrorStatus), w(p + "InitYes", z.InitYes);
    }
  }
  if (THeat* h = init->VoHeat) {
    w("heat.TCast", h->TCast), w("heat.Level", h->Level), w("heat.CastSpeed", h->CastSpeed);
    w("heat.OperationMode", h->OperationMode), w("heat.CastingMode", h->CastingMode);
    w("heat.LadleTemperature", h->LadleTemperature);
    for (int i = 0; i < 20; ++i) w(At("heat.Parameters", i), h->Parameters[static_cast<size_t>(i)]);
  }
  if (ToSteel* s = init->VoSteel) {
    w("steel.ID_Steel", s->FID_Steel), w("steel.Group", s->FGroup), w("steel.Number", s->FSTEEL_NUMBER);
    w("steel.Grade", s->FGrade), w("steel.Standard", s->FSTANDARD), w("steel.LatentHeat", s->FLatentHeat);
    w("steel.TLikvidus", s->FTLikvidus), w("steel.Tsolidus", s->FTsolidus);
    w("steel.TLikvidusIDS", s->FTLikvidusIDS), w("steel.TsolidusIDS", s->FTsolidusIDS);
    w("steel.Quality", static_cast<int>(s->FQuality)), w("steel.IDSyes", s->FIDSyes);
    // For every element there are five values: actual, ids, min, max and ready. Names look like
    // steel.Mn.max, built from ElementSymbol.
    for (int e = 0; e < NElements; ++e) {
      const auto el = static_cast<TElement>(e);
      const std::string p = std::string("steel.") + ElementSymbol(el) + ".";
      w(p + "actual", s->Actual(el)), w(p + "ids", s->IdsComposition(el));
      w(p + "min", s->Min(el)), w(p + "max", s->Max(el)), w(p + "ready", s->Ready(el));
    }
    w("steel.rows", s->TableRows());
    // The property table rows hold temperature, enthalpy, capacity, conductivity, density and Zn,
    // and are keyed steel.row[i].T and so on. Because steel.rows records the count, a table that
    // grows or shrinks shows up as a count change plus the added or removed row names.
    for (int i = 0; i < s->TableRows(); ++i) {
      const std::string p = At("steel.row", i);
      w(p + "T", s->GetTemperature(i)), w(p + "H", s->GetEntalphy(i)), w(p + "C", s->GetCapacity(i));
      w(p + "K", s->GetConductivity(i)), w(p + "D", s->GetDensity(i)), w(p + "Zn", s->GetZn(i));
    }
  }
  // The settings are written whenever initialisation data exists, even if every part pointer is
  // null.
  w("settings.TimeStep", init->TimeStep), w("settings.TimeOutput", init->TimeOutput);
  w("settings.Tminimal", init->Tminimal), w("settings.Tmaximal", init->Tmaximal);
  return out;
}

// The identifier 4711 and group 3 are what a test sees when the text sets neither. The limits grow
// with the element index e: Max = 0.1 + 0.01 * e and Min = 0.001 * e, so e = 2 gives Max 0.12 and
// Min 0.002. Only the first 19 limit entries are set; the rest keep the zero of the value
// initialisation.
SmStandardSteelBlock SteelBlock(const char* text) {
  SmStandardSteelBlock b{};
  b.ID_Steel = 4711;
  b.Group = 3;
  for (int e = 0; e < 19; ++e) {
    b.Limits[e].Max = 0.1 + 0.01 * e;
    b.Limits[e].Min = 0.001 * e;
  }
  b.Text = text;
  return b;
}

// The first loop lists the names of a whose value differs or is missing in b. The second lists the
// names found only in b, so no name appears twice. Two equal snapshots give an empty list.
std::vector<std::string> Differences(const Values& a, const Values& b) {
  std::vector<std::string> out;
  for (const auto& [k, v] : a) {
    const auto it = b.find(k);
    if (it == b.end() || it->second != v) out.push_back(k);
  }
  for (const auto& [k, v] : b)
    if (!a.count(k)) out.push_back(k);
  return out;
}

bool StartsWithAny(const std::string& name, const std::vector<std::string>& prefixes) {
  // rfind with a start of 0 can only match at the beginning, so this is a prefix test. An empty
  // prefix matches every name, and an empty list matches none.
  for (const auto& p : prefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

}  // namespace describetest
