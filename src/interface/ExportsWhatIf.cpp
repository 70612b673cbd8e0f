// What a what-if host needs beyond the plant's own process interface: where
// the segments and loops lie and what they are called, the flow each loop's
// cooling curve gives at a casting speed, the mould and spray water as
// configured or in use, and the node counts of the calculation mesh.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "core/UoDef.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "interface/Exports.h"
#include "platform/DelphiFormat.h"
#include "solver/UoSlab.h"

using namespace sm;

namespace {

// Result codes left by these exports: 3 for a null output pointer, 205 for an index outside its
// range, 207 when a loop's curve has no positive speed point, and 431 when SmSetMesh is refused
// because a calculation exists.
constexpr int kNullPointer = 3;
constexpr int kOutOfRange = 205;
constexpr int kNoCurve = 207;
constexpr int kCalculationExists = 431;

int NullPointer(const char* what) { return Fail(kNullPointer, std::string("Null pointer passed to ") + what); }

// The secondary cooling's circle count, capped at MaxCoolingZones; it bounds every loop index
// accepted by SmGetLoopLayout and SmGetCurveFlow and the loops SmGetSecondaryCooling fills.
int Loops(TInitData& init) { return std::min(Need(init.VoSecondaryCooling).NCircle(), MaxCoolingZones); }

// An index within 0 .. count - 1 and a place to write to; otherwise the
// code (205 for the index) and false.
bool IndexAndPlace(int index, int count, const void* out, const char* what) {
  // The index is checked first, so a bad index with a null place reports 205, not 3.
  if (index < 0 || index >= count) {
    SetResult(kOutOfRange);
    return false;
  }
  if (!out) {
    NullPointer(what);
    return false;
  }
  return true;
}

void FillItem(SmPlantItem& item, double start, double end, const std::string& name) {
  item.Start = start;
  item.End = end;
  // Zero-filling the whole buffer and copying at most its size less one keeps the name terminated.
  std::memset(item.Name, 0, sizeof item.Name);
  // Example: with a 16-byte buffer and a 20-byte name, n starts at 15; if name[15] is a
  // continuation byte (10xxxxxx), n steps back to the sequence's lead byte, so that whole
  // character is dropped rather than split.
  std::size_t n = std::min(name.size(), sizeof item.Name - 1);
  // Never cut a UTF-8 sequence in two.
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  std::memcpy(item.Name, name.data(), n);
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmGetCasterLayout(SmCasterLayout* Layout) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!Layout) {
      NullPointer("SmGetCasterLayout");
      return;
    }
    TCaster& c = Need(init.VoCaster);
    // Built in a zeroed local and copied out at the end, so nothing reaches the caller if reading
    // the caster throws.
    SmCasterLayout out{};
    out.MoldHeight = c.MoldHeight;
    out.Length = c.GetLength();
    out.UnbendingPoint = c.GetEndRadius();
    out.EndOfCage = c.GetEndCage();
    out.Segments = c.VSegments ? c.VSegments->NSegments() : 0;
    out.Loops = Loops(init);
    *Layout = out;
  });
}

SM_API int32_t SM_CALL SmGetSegmentInfo(int32_t Segment, SmPlantItem* Item) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    TCaster& c = Need(init.VoCaster);
    // With no segment set the count is 0, so every index fails with 205 and VSegments is
    // dereferenced only when it exists.
    if (!IndexAndPlace(Segment, c.VSegments ? c.VSegments->NSegments() : 0, Item, "SmGetSegmentInfo")) return;
    const TSegments& s = *c.VSegments;
    FillItem(*Item, s.GetStartSegment(Segment), s.GetEndSegment(Segment), s.GetNameSegment(Segment));
  });
}

SM_API int32_t SM_CALL SmGetLoopLayout(int32_t Loop, SmPlantItem* Item) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!IndexAndPlace(Loop, Loops(init), Item, "SmGetLoopLayout")) return;
    // The extent is the lowest and highest Z of the nozzle rows on all three sides whose Zone is
    // Loop + 1: rows at 1200, 900 and 1500 give 900 to 1500. The first match sets both bounds;
    // with no match or no nozzle layout both stay 0.
    double start = 0, end = 0;
    bool any = false;
    if (const TNozzleLayout* layout = init.VoNozzleLayout.get())
      for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side})
        for (int r = 0; r < layout->GetNuRow(side); ++r) {
          const TRowNozzle* row = layout->GetNozzle(r, side);
          if (!row || row->Zone != Loop + 1) continue;
          start = any ? std::min(start, row->Z) : row->Z;
          end = any ? std::max(end, row->Z) : row->Z;
          any = true;
        }
    const TCoolingZone* zone = Need(init.VoSecondaryCooling).GetZone(Loop);
    // A missing zone throws instead of writing an item without a name.
    if (!zone) throw std::runtime_error("loop missing");
    FillItem(*Item, start, end, zone->Name);
  });
}

SM_API int32_t SM_CALL SmGetCurveFlow(int32_t Loop, double CastingSpeed, double* Flow) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!IndexAndPlace(Loop, Loops(init), Flow, "SmGetCurveFlow")) return;
    // A NaN or infinite speed is refused with code 2 before any zone is touched.
    if (!std::isfinite(CastingSpeed)) {
      Fail(2, "Casting speed of the cooling curve is not a number");
      return;
    }
    TCoolingZone* zone = Need(init.VoSecondaryCooling).GetZone(Loop);
    if (!zone) throw std::runtime_error("loop missing");
    TCoolingZone& z = *zone;
    // Above its last point the curve keeps that point's flow (the curve rule
    // itself would answer with whatever flow the loop has now).
    double last = 0;
    // last is the last positive entry of ChC_V, not the largest: for {0.5, 1.0, 1.5, 0} it is 1.5,
    // so a speed of 2.0 is evaluated at 1.5.
    for (double v : z.ChC_V)
      if (v > 0) last = v;
    // With no positive point the code is 207, yet the flow is still written, from the speed as
    // given.
    if (last <= 0) SetResult(kNoCurve);
    *Flow = z.SetFlowDleKrivky(last > 0 ? std::min(CastingSpeed, last) : CastingSpeed);
  });
}

SM_API int32_t SM_CALL SmGetMoldCooling(int32_t Which, SmMoldCoolingBlock* Block) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    // Which 0 reads the mould's current inlet and outlet temperatures and flows, 1 its Fdef
    // values; any other value leaves code 2 before the pointer is checked.
    if (Which != 0 && Which != 1) {
      SetResult(2);
      return;
    }
    if (!Block) {
      NullPointer("SmGetMoldCooling");
      return;
    }
    const TMould& m = Need(init.VoMould);
    SmMoldCoolingBlock b{};
    b.PressureWaterInput = m.PressureWaterInput;
    if (Which == 0) {
      b.TwInput = m.TwInputSR;
      // Each DeltaT is outlet minus inlet of its own face (inlet 30, outlet 38 gives 8), while the
      // single TwInput comes from the SR face.
      b.FlowSR = m.FlowSR, b.DeltaTSR = m.TwOutputSR - m.TwInputSR;
      b.FlowLR = m.FlowLR, b.DeltaTLR = m.TwOutputLR - m.TwInputLR;
      b.FlowLeft = m.FlowLEFT, b.DeltaTLeft = m.TwOutputLEFT - m.TwInputLEFT;
      b.FlowRight = m.FlowRIGHT, b.DeltaTRight = m.TwOutputRIGHT - m.TwInputRIGHT;
    } else {
      b.TwInput = m.FdefTW_Input_SR;
      b.FlowSR = m.FdefFlow_SR, b.DeltaTSR = m.FdefTW_Output_SR - m.FdefTW_Input_SR;
      b.FlowLR = m.FdefFLOW_LR, b.DeltaTLR = m.FdefTW_Output_LR - m.FdefTW_Input_LR;
      b.FlowLeft = m.FdefFlow_LEFT, b.DeltaTLeft = m.FdefTW_Output_LEFT - m.FdefTW_Input_LEFT;
      b.FlowRight = m.FdefFlow_RIGHT, b.DeltaTRight = m.FdefTW_Output_RIGHT - m.FdefTW_Input_RIGHT;
    }
    *Block = b;
  });
}

SM_API int32_t SM_CALL SmGetSecondaryCooling(SmSecondaryCoolingBlock* Block) {
  return ProcessExport(2, "Global data not initialization", [&](TInitData& init) {
    if (!Block) {
      NullPointer("SmGetSecondaryCooling");
      return;
    }
    const TSecondaryCooling& sc = Need(init.VoSecondaryCooling);
    SmSecondaryCoolingBlock b{};
    b.Twater = sc.Twater();
    b.Pwater = sc.pwater();
    b.FlowTotal = sc.FlowTotal();
    // Loops without a zone keep the zeros of the value-initialised block.
    for (int i = 0; i < Loops(init); ++i)
      if (const TCoolingZone* z = sc.GetZone(i)) {
        b.Flow[i] = z->GetFlow();
        b.Pressure[i] = z->GetPressureWater();
      }
    *Block = b;
  });
}

SM_API int32_t SM_CALL SmSetMesh(int32_t nw, int32_t nh, int32_t nz) {
  return ModelExport(2, "Global data not initialization", [&](TInitData& init) {
    if (Library().Calculation) {
      Fail(kCalculationExists, "Mesh not changed: a calculation exists (SmDoneThread first)");
      return;
    }
    TSlab& slab = Need(init.VoSlab);
    std::array<int, 3> mesh{};
    // When CheckMeshCounts reports false the result is 130, and the counts it left in mesh are
    // still applied below.
    if (!CheckMeshCounts({nw, nh, nz}, {slab.nw, slab.nh, slab.nz},
                         {TSlab::DefaultNw, TSlab::DefaultNh, TSlab::DefaultNz}, "SmSetMesh", mesh))
      SetResult(130);
    slab.nw = mesh[0], slab.nh = mesh[1], slab.nz = mesh[2];
    // Element lengths are recomputed only after all three counts are set, so they follow the new
    // mesh.
    slab.SetElementLengths();
    if (LogMessages())
      LogInterfaceEvent(KindMessage, 131, Format("Set mesh %d x %d x %d", {slab.nw, slab.nh, slab.nz}));
  });
}

}  // extern "C"
