// Description exports: the host describes the caster (geometry and counts,
// pyrometers, width, mould, segments, nozzle rows, roller rows, nozzle types,
// cooling loops and their curves) and the steel (grade with its property
// text, actual composition), and a few parameters.
//
// A block from the host is checked whole before anything is stored: a value
// that is not finite or beyond MaxDescriptionValue, or a count the lists
// cannot hold, refuses the call with SM_ERR_VALUE and a log line, and the
// previous description stays. Where the model defines its own code for a
// refusal (width 2, segment 10, side 11, pyrometers 210, steel text 604)
// that code is given.
#include "interface/ExportsDescribe.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "interface/Exports.h"
#include "platform/DelphiFormat.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

using namespace sm;

namespace sm {

// Takes the model only so that a store can name the model it changed; the parameter is unused and
// the call goes to the parameterless DescriptionChanged. Because ModelExport's guard moves the
// generation again when a description export ends, an export that calls this moves it twice.
void DescriptionChanged(TInitData& /*init*/) {
  // The auxiliary pass copies the description into its private model when
  // the description generation moves (ModelExport moves it as well once the
  // export ends; moving it here says so where the change happens).
  DescriptionChanged();
}

}  // namespace sm

namespace {

// Every TBlockCheck refusal gives this code. The specific codes of the exports (2, 10, 11, 210,
// 604) are set through Fail directly instead.
constexpr int kBadValue = SM_ERR_VALUE;

// Collects the first value of a block the model cannot take.
class TBlockCheck {
 public:
  // Keeps only the pointer, which later opens the log line, so the name must live as long as the
  // check; every use here passes a string literal.
  explicit TBlockCheck(const char* exportName) : export_(exportName) {}

  // A value of the description: finite and not beyond MaxDescriptionValue.
  void Value(double v, const char* what) {
    // Only the first bad value is kept: once bad_ holds text, later calls do nothing. The negated
    // test also refuses NaN, since every comparison with NaN is false. Negative values pass,
    // because fabs is used: -5 is accepted whenever MaxDescriptionValue is at least 5.
    if (bad_.empty() && !(std::isfinite(v) && std::fabs(v) <= MaxDescriptionValue))
      bad_ = std::string(what) + " " + FloatToStr(v);
  }
  // Reads exactly n values from v, so the caller must give that many; an n of zero or below checks
  // nothing.
  void Values(const double* v, int n, const char* what) {
    for (int i = 0; i < n; ++i) Value(v[i], what);
  }
  // Both bounds are inclusive. Count(4, 0, 3, "caster type") records "caster type 4 (0 .. 3)", and
  // 0 or 3 pass.
  void Count(int v, int lo, int hi, const char* what) {
    if (bad_.empty() && (v < lo || v > hi))
      bad_ = std::string(what) + " " + std::to_string(v) + " (" + std::to_string(lo) + " .. " + std::to_string(hi) +
             ")";
  }
  // For conditions worked out from several values, such as the strand length in SmCaster; ok false
  // records the given text unless an earlier value was already refused.
  void Fact(bool ok, const std::string& what) {
    if (bad_.empty() && !ok) bad_ = what;
  }
  // True (with the log line and SM_ERR_VALUE) when a value was bad.
  bool Refused() const {
    // Nothing recorded: no log line and the last result untouched. Otherwise Fail overwrites any
    // code set earlier in the same call with kBadValue.
    if (bad_.empty()) return false;
    Fail(kBadValue, std::string(export_) + ": value refused, description kept: " + bad_);
    return true;
  }

 private:
  // Borrowed, not owned; see the constructor.
  const char* export_;
  // An empty string means no value has been refused yet; the first refusal latches here.
  std::string bad_;
};

// Informational lines only, written only when the log level is above zero; the last result is
// never touched.
void Message(int code, const std::string& text) {
  if (LogMessages()) LogInterfaceEvent(KindMessage, code, text);
}

// A missing caster (through Need) or a null segment list throws, which ends the export through
// ModelExport's catch with that export's fail code.
TSegments& Segments(TInitData& init) {
  TCaster& c = Need(init.VoCaster);
  if (!c.VSegments) throw std::runtime_error("no segment list");
  return *c.VSegments;
}

// Rows of a face as the caster counts them.
int NozzleRows(const TCaster& c, int side) {
  // Side 0 gives the SR rows, 1 the LR rows and any other value the SIDE rows; FaceRow has already
  // limited side to 0 .. 2.
  return side == 0 ? c.NumberOfNozzles_SR : side == 1 ? c.NumberOfNozzles_LR : c.NumberOfNozzles_SIDE;
}
int RollerRows(const TCaster& c, int side) {
  return side == 0 ? c.NumberOfRollers_SR : side == 1 ? c.NumberOfRollers_LR : c.NumberOfRollers_SIDE;
}

// The row a row export stores into: side 0 .. 2 (else code 11 with
// `sideError`), every value finite (else SM_ERR_VALUE), and the row number
// within the rows the caster gives that side (else a warning, and nothing is
// stored). Null when nothing is to be stored.
template <class Item, class Rows, class Get>
Item* FaceRow(const char* exportName, const char* what, int code, int side, int row,
              std::initializer_list<double> values, const char* sideError, Rows rowsOf, Get get) {
  // The side is checked before the values, so a bad side gives 11 even when a value is also bad.
  if (side < 0 || side > 2) {
    Fail(11, sideError);
    return nullptr;
  }
  TBlockCheck check(exportName);
  for (double v : values) check.Value(v, what);
  // A refused value returns null with SM_ERR_VALUE already set, so the caller stores nothing.
  if (check.Refused()) return nullptr;
  // Rows from the host are 1-based. With 3 SR rows, row 3 on side 0 asks get(2, side 0), while row
  // 0 or row 4 gives null without calling get. A null from get is treated like a row outside the
  // caster.
  Item* item = row >= 1 && row <= rowsOf(side) ? get(row - 1, static_cast<TSideType>(side)) : nullptr;
  // The warning carries the export's own code (30 nozzles, 40 rollers), and the caller stores
  // nothing.
  if (!item)
    LogInterfaceEvent(KindWarning, code, Format("%s %d of side %d is not in the caster, ignored", {what, row, side}));
  return item;
}

// The steel exports: identifier, group and limits from the block, the
// properties from the text (XML or the text of the solidification-analysis
// program). The text is read first and completely; only a good text
// changes the steel. The block's values stay where the text has none: the
// identifier for XML (which gives its own group and limits), group and
// limits for the other form (whose header gives the identifier).
int SetSteel(const SmStandardSteelBlock& b, bool xml) {
  // 602 for XML and 603 for the other form: the code of a refused text and also ModelExport's fail
  // code when the reading throws something else.
  const int code = xml ? 602 : 603;
  return ModelExport(code, "Error set of material properties", [&](TInitData& init) {
    // A missing steel object throws before the message and ends the export with `code`.
    ToSteel& s = Need(init.VoSteel);
    Message(xml ? 51 : 52, std::string(xml ? "Set steel properties from XML " : "Set steel properties form UM ") +
                               std::to_string(b.ID_Steel));
    // Refusals of the text itself (null, too long, too short) give 604, with two log lines, the
    // generic one and the reason; the steel has not been touched yet.
    auto refuseText = [&](const std::string& why) {
      Fail(604, "Error set of material properties");
      LogInterfaceEvent(KindError, 604, "Steel text refused: " + why);
    };
    if (b.Text == nullptr) return refuseText("no text (null pointer)");
    // An unterminated text is read no further than one byte beyond the cap.
    std::size_t len = 0;
    while (len <= MaxIdsTextBytes && b.Text[len] != '\0') ++len;
    // The scan above stops after at most MaxIdsTextBytes + 1 units, so len beyond the cap means no
    // terminator within it. A terminator exactly at MaxIdsTextBytes gives len equal to the cap,
    // which is accepted.
    if (len > MaxIdsTextBytes) return refuseText("longer than " + std::to_string(MaxIdsTextBytes) + " characters");
    // A text of 80 characters is refused, one of 81 goes on.
    if (len < 81) return refuseText(std::to_string(len) + " characters");
    TBlockCheck check(xml ? "SmStandardSteel" : "SmStandardSteelUM");
    // The limits are checked in both forms, although only the non-XML form stores them.
    for (const SmElementLimits& l : b.Limits) {
      check.Value(l.Max, "limit");
      check.Value(l.Min, "limit");
    }
    if (check.Refused()) return;

    // The view covers exactly len characters without the terminator and does not own them; the
    // bytes stay the host's.
    const std::string_view text(b.Text, len);
    // Saved because the non-XML branch writes the identifier before reading; a refusal puts it
    // back.
    const int oldId = s.FID_Steel;
    // Refusals of the read text give `code` (602 or 603) rather than 604.
    auto refuse = [&](const std::string& why) {
      s.FID_Steel = oldId;
      Fail(code, "Error set of material properties");
      LogInterfaceEvent(KindError, code, "Steel text refused: " + why);
    };
    try {
      if (xml) {
        s.ReadToXMLStringS(text);
      } else {
        // The header of the text replaces the identifier when it has one.
        s.FID_Steel = b.ID_Steel;
        s.ReadIDSStringS(text);
        // The reader reports too few lines by leaving 601 as the last result rather than throwing;
        // Fail in refuse turns it into 603.
        if (Library().LastResult == 601) return refuse("too few lines");
      }
    } catch (const SteelExchangeError& e) {
      // Only these two exception types become refusals with the reason in the log; any other
      // exception passes to ModelExport, which logs its generic text and returns `code`.
      return refuse(e.what());
    } catch (const IdsError& e) {
      return refuse(e.what());
    }
    // XML: the block's identifier is set after the read, so it overrides one taken from the text.
    if (xml) {
      s.FID_Steel = b.ID_Steel;
    } else {
      s.FGroup = b.Group;
      // Limits is indexed in TElement order, the same order as Max and Min.
      for (int e = 0; e < NElements; ++e) {
        s.Max(static_cast<TElement>(e)) = b.Limits[e].Max;
        s.Min(static_cast<TElement>(e)) = b.Limits[e].Min;
      }
    }
    // Runs after identifier, group and limits are stored, so the derived values see the final
    // ones.
    s.Evalue();
    // Clears any code the reader left behind, so a stored steel returns 0.
    SetResult(0);
    // Without a calculation model there are no tables to rebuild, and the step is skipped.
    if (init.VKontiModel) init.VKontiModel->ZmenaMaterialu();
    DescriptionChanged(init);
  });
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmCaster(SmCasterBlock b) {
  // An exception ends this export with code 2, the same code as a call before SmInit.
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    TBlockCheck check("SmCaster");
    // The range 0 .. 3 covers the values cast to TCasterType below.
    check.Count(b.CasterType, 0, 3, "caster type");
    const double geometry[] = {b.MoldHeight,   b.Length_Top_Straight, b.Top_CURVE_PART, b.Top_Angle,
                               b.Radius,       b.Angle,               b.Bottom_Curve_Part, b.BOTTOM_Angle,
                               b.StraightPart, b.Burning,             b.Thicknessblank, b.Widthblankmin,
                               b.Widthblankmax};
    // These values are checked but may be zero or negative; only the derived strand length must be
    // positive.
    check.Values(geometry, static_cast<int>(std::size(geometry)), "length or angle");
    // Counts are bounded by the capacities of the lists, and zero is allowed for every count.
    check.Count(b.NumberOfSegments, 0, MaxSegments, "number of segments");
    check.Count(b.NumberOfCircuts, 0, MaxCoolingZones, "number of loops");
    for (int n : {b.NumberOfNozzles_SR, b.NumberOfNozzles_LR, b.NumberOfNozzles_SIDE})
      check.Count(n, 0, MaxRowsPerFace, "nozzle rows of a face");
    for (int n : {b.NumberOfRollers_SR, b.NumberOfRollers_LR, b.NumberOfRollers_SIDE})
      check.Count(n, 0, MaxRowsPerFace, "roller rows of a face");
    check.Count(b.NumberPyrometers, 0, MaxPyrometers, "number of pyrometers");
    // The strand length becomes the length of the mesh.
    TCaster probe(nullptr);
    // A throwaway TCaster (constructed with null) works out the strand length from the block
    // before anything in the model changes, so a refusal leaves the real caster untouched.
    probe.MoldHeight = b.MoldHeight;
    probe.Length_Top_Straight = b.Length_Top_Straight;
    probe.Top_CURVE_PART = b.Top_CURVE_PART;
    probe.Radius = b.Radius;
    probe.Angle = b.Angle;
    probe.Bottom_Curve_Part = b.Bottom_Curve_Part;
    probe.StraightPart = b.StraightPart;
    probe.Burning = b.Burning;
    const double length = probe.GetLength();
    // A block whose lengths are all zero gives a length of 0 and is refused as "strand length 0".
    check.Fact(length > 0 && length <= MaxDescriptionValue, "strand length " + FloatToStr(length));
    if (check.Refused()) return;

    // Every model object is fetched before the first store, so a missing one throws while the
    // description is still unchanged.
    TCaster& c = Need(init.VoCaster);
    TSlab& slab = Need(init.VoSlab);
    TSegments& segments = Segments(init);
    TNozzleLayout& layout = Need(init.VoNozzleLayout);
    TRollers& rollers = Need(init.VoRollers);
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    c.CasterType = static_cast<TCasterType>(b.CasterType);
    c.NuStrand = b.NuStrand;
    c.Strand = b.Strand;
    c.MoldHeight = b.MoldHeight;
    c.Length_Top_Straight = b.Length_Top_Straight;
    c.Top_CURVE_PART = b.Top_CURVE_PART;
    c.Top_Angle = b.Top_Angle;
    c.Radius = b.Radius;
    c.Angle = b.Angle;
    c.Bottom_Curve_Part = b.Bottom_Curve_Part;
    c.BOTTOM_Angle = b.BOTTOM_Angle;
    c.StraightPart = b.StraightPart;
    c.Burning = b.Burning;
    // The real caster now holds the geometry, so the slab length comes from it; the end radius and
    // cage follow in the same order.
    slab.Length = c.GetLength();
    c.GetEndRadius();
    c.GetEndCage();
    c.Thicknessblank = b.Thicknessblank;
    c.Widthblankmin = b.Widthblankmin;
    c.Widthblankmax = b.Widthblankmax;
    // Runs once the geometry, the slab length and the blank sizes above are stored.
    slab.SetElementLengths();
    // The segment list takes the new count; positions come later through SmSegmentLoc.
    segments.SetNSegments(b.NumberOfSegments);
    c.NumberOfCircuts = b.NumberOfCircuts;
    c.NumberOfNozzles_SR = b.NumberOfNozzles_SR;
    c.NumberOfNozzles_LR = b.NumberOfNozzles_LR;
    c.NumberOfNozzles_SIDE = b.NumberOfNozzles_SIDE;
    c.NumberOfRollers_SR = b.NumberOfRollers_SR;
    c.NumberOfRollers_LR = b.NumberOfRollers_LR;
    c.NumberOfRollers_SIDE = b.NumberOfRollers_SIDE;
    c.SetNumberPyrometers(b.NumberPyrometers);
    c.NUMBERTHERMOCOUPLEBPS = b.NUMBERTHERMOCOUPLEBPS;
    // If a list cannot be built, code 31 (nozzles) or 32 (rollers) is returned. The values stored
    // above stay, and ModelExport's guard still moves the generation.
    try {
      layout.InitData(c.NumberOfNozzles_SR, c.NumberOfNozzles_LR, c.NumberOfNozzles_SIDE);
    } catch (...) {
      Fail(31, "Error Init List of Nozzle");
      return;
    }
    try {
      rollers.InitData(c.NumberOfRollers_SR, c.NumberOfRollers_LR, c.NumberOfRollers_SIDE);
    } catch (...) {
      Fail(32, "Error Init List of rollers");
      return;
    }
    // The loops are built to the number just stored; their flows and curves come through
    // SmSecondaryCooling and SmRCoolingCurve.
    sc.InitLoop(c.NumberOfCircuts);
    // Moves the generation, then logs the message.
    DescriptionChanged(init);
    Message(2, "Set dimension of Caster (SmCaster)");
  });
}

SM_API int32_t SM_CALL SmCasterPyrometers(SmCasterPyrometersBlock b) {
  // Exceptions and refusals in this export share code 210.
  return ModelExport(210, "Error set of pyrometers", [&](TInitData& init) {
    TCaster& c = Need(init.VoCaster);
    Message(4, "Set position of pyrometers (SmCasterPyrometers)");
    // Too many pyrometers are refused before any position is checked.
    if (b.Count > MaxPyrometers) {
      Fail(210, "Set position of pyrometers: " + std::to_string(b.Count) + " pyrometers, the caster keeps 5");
      return;
    }
    TBlockCheck check("SmCasterPyrometers");
    // Each side must lie in 0 .. 3, the values cast to TOrderType below.
    for (int ix = 0; ix < b.Count; ++ix) {
      check.Value(b.Position[ix], "position");
      check.Count(b.Side[ix], 0, 3, "side");
    }
    if (check.Refused()) return;
    // The count is set before the single pyrometers are stored. A count of zero or less skips the
    // loop and clears the list instead.
    c.SetNumberPyrometers(b.Count);
    if (b.Count > 0) {
      for (int ix = 0; ix < b.Count; ++ix) {
        c.SetSidePyrometers(ix, static_cast<TOrderType>(b.Side[ix]));
        c.SetPozitionPyrometers(ix, b.Position[ix]);
        Message(4, "Set position of pyrometers (SmCasterPyrometers) " + FloatToStr(b.Position[ix]));
      }
    } else {
      c.ClearPyrometers();
    }
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmSetWidth(double Width) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    // Open below and closed above: 100 mm is refused and 1880 mm accepted; NaN fails the
    // comparison and is refused too. A refusal gives 2, the same code as a call before SmInit.
    if (!(Width > 100 && Width <= 1880)) {
      Fail(2, "Set width: " + FloatToStr(Width) + " mm is outside (100, 1880]");
    } else if (!init.VoSlab) {
      Fail(1, "Class VoSlab not Init");
    } else {
      init.VoSlab->SetWidth(Width);
      DescriptionChanged(init);
    }
    // Logged whether the width was stored or not.
    Message(5, "Set width " + FloatToStr(Width));
  });
}

SM_API int32_t SM_CALL SmMold(SmMoldDescriptionBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    TBlockCheck check("SmMold");
    const double values[] = {b.TwInputLR,   b.TwOutputLR,   b.FlowLR,    b.TwInputSR,   b.TwOutputSR,
                             b.FlowSR,      b.TwInputLEFT,  b.TwOutputLEFT, b.FlowLEFT, b.TwInputRIGHT,
                             b.TwOutputRIGHT, b.FlowRIGHT,  b.Amplitude, b.Frequency,   b.Level_MIN,
                             b.Level_MAX,   b.Level};
    // All seventeen mould values are checked before the first store.
    check.Values(values, static_cast<int>(std::size(values)), "mould value");
    if (check.Refused()) return;
    TMould& m = Need(init.VoMould);
    THeat& heat = Need(init.VoHeat);
    // The described water is also the default water of each plate, which
    // the configuration workbook keeps.
    m.TwInputLR = m.FdefTW_Input_LR = b.TwInputLR;
    m.TwOutputLR = m.FdefTW_Output_LR = b.TwOutputLR;
    m.FlowLR = m.FdefFLOW_LR = b.FlowLR;
    m.TwInputSR = m.FdefTW_Input_SR = b.TwInputSR;
    m.TwOutputSR = m.FdefTW_Output_SR = b.TwOutputSR;
    m.FlowSR = m.FdefFlow_SR = b.FlowSR;
    m.TwInputLEFT = m.FdefTW_Input_LEFT = b.TwInputLEFT;
    m.TwOutputLEFT = m.FdefTW_Output_LEFT = b.TwOutputLEFT;
    m.FlowLEFT = m.FdefFlow_LEFT = b.FlowLEFT;
    m.TwInputRIGHT = m.FdefTW_Input_RIGHT = b.TwInputRIGHT;
    m.TwOutputRIGHT = m.FdefTW_Output_RIGHT = b.TwOutputRIGHT;
    m.FlowRIGHT = m.FdefFlow_RIGHT = b.FlowRIGHT;
    m.Amplitude = b.Amplitude;
    m.Frequency = b.Frequency;
    m.IDpowder = b.IDpowder;
    m.Level_MIN = b.Level_MIN;
    m.Level_MAX = b.Level_MAX;
    // The level is stored both as the mould's default and as the heat's current level.
    m.Level_DEF = b.Level;
    heat.Level = b.Level;
    DescriptionChanged(init);
    Message(6, "Set of mold parameters (SmMold)");
    Message(7, "Amplitude " + FloatToStr(b.Amplitude));
    Message(8, "Freq " + FloatToStr(b.Frequency));
  });
}

// Stores nothing from its block, but ModelExport still resets the result, refuses before SmInit
// and moves the generation.
SM_API int32_t SM_CALL SmBPSLoc(SmBPSLocBlock /*Block*/) {
  return ModelExport(2, "Global data not initialization", [](TInitData&) {});
}

SM_API int32_t SM_CALL SmSBPS(SmBPSBlock /*Block*/) {
  return ModelExport(2, "Global data not initialization", [](TInitData&) {});
}

SM_API int32_t SM_CALL SmSegmentLoc(SmSegmentLocBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    TSegments& segments = Segments(init);
    Message(29, "Set Segment (SmSegmentLoc)");
    // The list has 20 slots: with 20 segments the number 21 has none.
    if (b.Segment < 1 || b.Segment > segments.NSegments() + 1 || b.Segment > MaxSegments) {
      // With 5 segments numbers 1 .. 6 are accepted, 6 being one past the count; 0 and 7 give code
      // 10.
      Fail(10, "Error of Set Segment");
      return;
    }
    TBlockCheck check("SmSegmentLoc");
    check.Value(b.Start, "start");
    check.Value(b.End, "end");
    if (check.Refused()) return;
    // The host's number is 1-based and the list index 0-based.
    segments.SetEndSegment(b.Segment - 1, b.End);
    segments.SetStartSegment(b.Segment - 1, b.Start);
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmNozzleLoc(SmNozzleLocBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    Message(30, "Set nozzle row (SmNozzleLoc)");
    const TCaster& c = Need(init.VoCaster);
    TNozzleLayout& layout = Need(init.VoNozzleLayout);
    // Side and values are checked by FaceRow; a row outside the caster is only warned about, under
    // code 30.
    TRowNozzle* row = FaceRow<TRowNozzle>(
        "SmNozzleLoc", "Nozzle row", 30, b.Side, b.Row, {b.Z, b.Excentric, b.Pitch, b.Distance},
        "Error of Set Side Nozzle",
        [&](int side) { return NozzleRows(c, side); },
        [&](int index, TSideType side) { return layout.GetNozzle(index, side); });
    if (!row) return;
    row->Z = b.Z;
    // The type number is stored three ways: as text, as the type identifier and as the experiment.
    row->Nozzle = std::to_string(b.NozzleType);
    row->Excentric = b.Excentric;
    row->NumberNozzle = b.NumberNozzle;
    row->Zone = b.Loop;
    row->Pitch = b.Pitch;
    row->Distance = b.Distance;
    row->IDNozzle = b.NozzleType;
    row->Experiment = b.NozzleType;
    // Every described row gets these fixed surface and ambient temperatures, replacing any earlier
    // ones.
    row->TSurface = 1000;
    row->TAmbient = 25;
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmRollerLoc(SmRollerLocBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    Message(40, "Set roller row (SmRollerLoc)");
    const TCaster& c = Need(init.VoCaster);
    TRollers& rollers = Need(init.VoRollers);
    TRoller* roller = FaceRow<TRoller>(
        "SmRollerLoc", "Roller row", 40, b.Side, b.Row, {b.Z, b.Diameter, b.Length, b.HTC, b.T_Amb, b.TempRoller},
        "Error of Set Side Roller",
        [&](int side) { return RollerRows(c, side); },
        [&](int index, TSideType side) { return rollers.GeTRoller(index, side); });
    if (!roller) return;
    roller->Z = b.Z;
    roller->Diameter = b.Diameter;
    roller->RollerType = b.RollerType;
    roller->Length = b.Length;
    // The roller's number is its place, as the configuration workbook keeps it.
    roller->Number = b.Row;
    // Heat transfer and the two temperatures come from the block as they are, after the finiteness
    // check in FaceRow.
    roller->HTC = b.HTC;
    roller->TempRoller = b.TempRoller;
    roller->T_Amb = b.T_Amb;
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmNozzle(SmNozzleBlock b) {
  return ModelExport(409, "Exception of nozzle", [&](TInitData& init) {
    Message(7, "Set nozzle (SmNozzle) " + std::to_string(b.ID));
    TBlockCheck check("SmNozzle");
    const double values[] = {b.Angle_W,  b.Angle_L,  b.Width250,   b.Width500,    b.Coef_S,      b.Coef_C,
                             b.Coef_T,   b.Leidenfrost, b.LimitX,  b.LimitZ,      b.MinFlow,     b.MaxFlow,
                             b.MaxAirFlow, b.MinPressure, b.MaxPressure};
    check.Values(values, static_cast<int>(std::size(values)), "nozzle value");
    check.Values(b.PressureAir, 4, "air pressure");
    check.Values(b.Koef_PF, 4, "Koef_PF");
    check.Values(b.Koef_PFB, 4, "Koef_PFB");
    check.Values(b.Koef_AIR, 4, "Koef_AIR");
    check.Values(b.Koef_AIRB, 4, "Koef_AIRB");
    if (check.Refused()) return;
    TNozzles& list = Need(init.VoNozzles);
    // Add appends the new type at the end, so `place` is its index, used to remove it if a store
    // below throws.
    TNozzle* n = list.Add();
    const int place = list.NuNozzle() - 1;
    try {
      n->ID = b.ID;
      n->Nozzle = std::to_string(b.ID);
      n->Angle_W = b.Angle_W;
      n->Angle_L = b.Angle_L;
      n->Width250 = b.Width250;
      n->Width500 = b.Width500;
      n->Coef_S = b.Coef_S;
      n->Coef_C = b.Coef_C;
      n->Coef_T = b.Coef_T;
      n->Leidenfrost = b.Leidenfrost;
      n->LimitX = b.LimitX;
      // The block's limit is split evenly: a LimitZ of 120 gives 60 on each side.
      n->LimitZ1 = n->LimitZ2 = b.LimitZ / 2;
      n->HeightYes = b.HeightYes;
      n->MinFlow = b.MinFlow;
      n->MaxFlow = b.MaxFlow;
      n->MaxAirFlow = b.MaxAirFlow;
      n->MinPressure = b.MinPressure;
      n->MaxPressure = b.MaxPressure;
      n->NumberExperiments = 0;
      // Only positive entries count, each kept in its own slot: Experiment {5, 0, 7, 0} gives
      // NumberExperiments 2 with slots 0 and 2 set.
      for (int i = 0; i < 4; ++i) {
        if (b.Experiment[i] > 0) {
          n->NumberExperiments += 1;
          n->SetExperiment(i, b.Experiment[i]);
        }
      }
      for (int i = 0; i < 4; ++i) {
        n->SetPressureAir(i, b.PressureAir[i]);
        n->SetKoef_PF(i, b.Koef_PF[i]);
        n->SetKoef_PFB(i, b.Koef_PFB[i]);
        n->SetKoef_AIR(i, b.Koef_AIR[i]);
        n->SetKoef_AIRB(i, b.Koef_AIRB[i]);
      }
      // Runs after every value and coefficient is stored.
      n->InitCharacteristic();
    } catch (...) {
      // No half-described type stays in the list.
      list.Delete(place);
      // The rethrow ends the export through ModelExport with code 409.
      throw;
    }
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmSecondaryCooling(SmCoolingLoopBlock b) {
  return ModelExport(412, "Exception of cooling loop ", [&](TInitData& init) {
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    const TCaster& c = Need(init.VoCaster);
    // Loops are 1-based; a number of 0 or above NumberOfCircuts gives no zone.
    TCoolingZone* zone = b.Loop >= 1 && b.Loop <= c.NumberOfCircuts ? sc.GetZone(b.Loop - 1) : nullptr;
    // The logged flows are the loop's old limits, or 0 when there is no such loop.
    Message(41, "Set cooling loop (SmSecondaryCooling) " + std::to_string(b.Loop) + " " +
                    FloatToStr(zone ? zone->MinFlow : 0.0) + " " + FloatToStr(zone ? zone->MaxFlow : 0.0));
    TBlockCheck check("SmSecondaryCooling");
    const double values[] = {b.Flow, b.PressureWater, b.PressureAir, b.Corection, b.Speed,
                             b.MinFlow, b.MaxFlow, b.Twater, b.Tambient};
    check.Values(values, static_cast<int>(std::size(values)), "loop value");
    if (check.Refused()) return;
    // The water temperature is stored even when the loop does not exist, as the warning below
    // says.
    sc.SetTwater(b.Twater);
    if (zone) {
      zone->SetFlow(b.Flow);
      zone->NumberNozzles = b.NumberNozzles;
      zone->SetPressureWater(b.PressureWater);
      zone->PressureAir = b.PressureAir;
      zone->Corection = b.Corection;
      zone->Speed = b.Speed;
      zone->MinFlow = b.MinFlow;
      zone->MaxFlow = b.MaxFlow;
      zone->Tambient = b.Tambient;
      // The loop is fed with the water of the secondary cooling, and the
      // ambient temperature of loop 1 is that of the secondary cooling: the
      // configuration workbook keeps both with the loops.
      zone->Twater = sc.Twater();
      // Only loop 1 carries the ambient temperature over to the secondary cooling.
      if (b.Loop == 1) sc.SetTambient(b.Tambient);
    } else {
      LogInterfaceEvent(KindWarning, 41,
                        Format("Cooling loop %d is not in the caster, only the water temperature is set", {b.Loop}));
    }
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmStandardSteel(SmStandardSteelBlock Block) { return SetSteel(Block, true); }

SM_API int32_t SM_CALL SmStandardSteelUM(SmStandardSteelBlock Block) { return SetSteel(Block, false); }

SM_API int32_t SM_CALL SmActualChemicalComposition(SmCompositionBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    Message(53, "Set actual chemical composition of steel (SmActualChemicalComposition)");
    // The nineteen contents in TElement order, as the loop below stores them.
    const double values[NElements] = {b.C, b.Si, b.Mn, b.P, b.S, b.Ni, b.Cu, b.Cr, b.Co, b.Al,
                                      b.Mo, b.N, b.Nb, b.Ti, b.V, b.Ca, b.B, b.O, b.H};
    TBlockCheck check("SmActualChemicalComposition");
    check.Values(values, NElements, "content");
    if (check.Refused()) return;
    ToSteel& s = Need(init.VoSteel);
    // Every content is stored before ControlOfComposition and the derived values run.
    for (int e = 0; e < NElements; ++e) s.Actual(static_cast<TElement>(e)) = values[e];
    s.ControlOfComposition();
    // The stored quality, liquidus and solidus follow the composition.
    s.GetQuality();
    // Liquidus and solidus follow the quality, after the composition is checked.
    s.GetTlikvidus();
    s.GetTSolidus();
    // A steel without a property table takes its properties from the
    // composition: the calculation's tables follow it.
    if (init.VKontiModel && !(s.FIDSyes && s.TableRows() > 0)) init.VKontiModel->ZmenaMaterialu();
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmParameters(const double* Values) {
  return ModelExport(71, "Set parameters of secondary cooling", [&](TInitData& init) {
    // A null pointer gives 71 with its own reason instead of the generic exception text.
    if (Values == nullptr) {
      Fail(71, "Set parameters of secondary cooling: no values (null pointer)");
      return;
    }
    TBlockCheck check("SmParameters");
    // Reads 20 doubles, so Values must hold at least that many.
    check.Values(Values, 20, "parameter");
    if (check.Refused()) return;
    if (LogLevel() > 0) {
      try {
        std::string text = "Set parameters of secondary cooling";
        for (int i = 0; i < 20; ++i) text += std::to_string(i) + ":" + FloatToStr(Values[i]) + " ";
        LogInterfaceEvent(KindMessage, 71, text);
      } catch (...) {
        // A failure while building the log line sets 71, but the values are still stored below.
        SetResult(71);
      }
    }
    // Without a heat object the checked values are not stored and no code is set; ModelExport
    // still moves the generation.
    if (THeat* heat = init.VoHeat.get()) {
      for (std::size_t i = 0; i < heat->Parameters.size(); ++i) heat->Parameters[i] = Values[i];
      DescriptionChanged(init);
    }
  });
}

SM_API int32_t SM_CALL SmCoefPFZone(SmCoefPFZoneBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    TSecondaryCooling* sc = init.VoSecondaryCooling.get();
    // Without secondary cooling the export ends with 0 and stores nothing.
    if (!sc) return;
    TBlockCheck check("SmCoefPFZone");
    check.Values(b.Coef, 20, "coefficient");
    if (check.Refused()) return;
    Message(72, "Set coefficient of pressure lost in cooling zone");
    // The loop count is capped at MaxCoolingZones, whatever the caster says.
    const int loops = std::min(Need(init.VoCaster).NumberOfCircuts, MaxCoolingZones);
    for (int i = 0; i < loops; ++i) {
      Message(73, Format("Mode %2d, Coefficient PF Zone = %10.3f", {b.Mode[i], b.Coef[i]}));
      // A loop for which GetZone gives null is skipped, with its message already logged.
      if (TCoolingZone* z = sc->GetZone(i)) {
        z->ModeConversionPressures = b.Mode[i];
        z->Coef_PF_Zone = b.Coef[i];
      }
    }
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmRCoolingCurve(SmCoolingCurveBlock b) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    Message(64, Format("Set cooling curve %d loop %d", {b.Curve, b.Loop}));
    TBlockCheck check("SmRCoolingCurve");
    check.Value(b.Intensity, "intensity");
    check.Value(b.ChC_Min_O, "lowest flow");
    check.Value(b.ChC_Max_O, "highest flow");
    check.Values(b.Speed, 5, "speed");
    check.Values(b.Flow, 5, "flow");
    if (check.Refused()) return;
    TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    const TCaster& c = Need(init.VoCaster);
    TCoolingZone* z = b.Loop >= 1 && b.Loop <= c.NumberOfCircuts ? sc.GetZone(b.Loop - 1) : nullptr;
    // An unknown loop is only warned about under code 64, after the values passed their check.
    if (!z) {
      LogInterfaceEvent(KindWarning, 64, Format("Cooling curve for loop %d: no such loop, ignored", {b.Loop}));
      return;
    }
    // The curve number is kept both on the secondary cooling as a whole and on the loop.
    sc.NuChladiciKrivka = b.Curve;
    z->No_CoolingCurve = b.Curve;
    z->Intensity = b.Intensity;
    z->ChK_Min_O = b.ChC_Min_O;
    z->ChK_Max_O = b.ChC_Max_O;
    for (int i = 0; i < 5; ++i) {
      // A point counts only when its speed is positive; otherwise both its speed and its flow
      // become 0. Speeds {1, 2, 0, -1, 3} zero points 2 and 3 and keep point 4 with its flow.
      const bool used = b.Speed[i] > 0;
      z->SetChC_V(i, used ? b.Speed[i] : 0.0);
      z->SetChC_Flow(i, used ? b.Flow[i] : 0.0);
    }
    // The polynomial and the basic values are rebuilt only after all five points are stored.
    z->SetPolynomOriginal();
    z->SetDSMBasic();
    DescriptionChanged(init);
  });
}

SM_API int32_t SM_CALL SmWriteSteel(void) {
  // Left at the default kind, so writing the steel file also moves the description generation.
  return ModelExport(999, "Error write of steel file", [](TInitData& init) {
    try {
      Need(init.VoSteel).SteelWrite();
    } catch (const std::exception& e) {
      // A std::exception gives 999 with its reason in the log; any other exception reaches
      // ModelExport and gives 999 with the generic text.
      Fail(999, std::string("Error write of steel file: ") + e.what());
    }
  });
}

}  // extern "C"
