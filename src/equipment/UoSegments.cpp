/*
 * Keeps per-segment strand data (names, start and end positions, widths, soft-reduction flag and
 * width limits) in fixed arrays of MaxSegments slots, with FNSegments as the count in use. Every
 * indexed accessor goes through Slot, which clamps the index into 0 .. FNSegments, so reads past
 * the end return 0 or an empty name and writes are dropped. The workbook reader maps segment
 * number e to slot e + 1 and the writer writes slot i as segment i - 1, so the two round-trip.
 */
#include "equipment/UoSegments.h"

#include <algorithm>

#include "core/UoSheet.h"
#include "platform/DelphiFormat.h"

namespace sm {

namespace {
// Strand and thickness of a list without an owner: those of a fresh TInitData.
constexpr int kDefaultStrand = 1;
constexpr int kDefaultThickness = 200;
}  // namespace

TSegments::TSegments(TInitData* owner) : TPersistent(owner, 0) {
  // Every slot, used or not, gets a default name "Seg.0", "Seg.1" and so on.
  for (int i = 0; i < MaxSegments; ++i) FNameSgm[static_cast<size_t>(i)] = Format("Seg.%d", {i});
}

void TSegments::SetNSegments(int n) { FNSegments = std::clamp(n, 0, MaxSegments); }

// Indices are clamped instead of rejected: with FNSegments 5, index 9 maps to slot 5 and -2 to
// slot 0; -1 results only when FNSegments equals MaxSegments and the index reaches it.
int TSegments::Slot(int ix) const {
  if (ix < 0) ix = 0;
  if (ix > FNSegments) ix = FNSegments;
  return ix < MaxSegments ? ix : -1;
}

double TSegments::Get(const Values& a, int ix) const {
  const int s = Slot(ix);
  return s < 0 ? 0.0 : a[static_cast<size_t>(s)];
}

void TSegments::Set(Values& a, int ix, double v) {
  const int s = Slot(ix);
  if (s >= 0) a[static_cast<size_t>(s)] = v;
}

std::string TSegments::GetNameSegment(int ix) const {
  const int s = Slot(ix);
  return s < 0 ? std::string() : FNameSgm[static_cast<size_t>(s)];
}

void TSegments::SetNameSegment(int ix, const std::string& v) {
  const int s = Slot(ix);
  if (s >= 0) FNameSgm[static_cast<size_t>(s)] = v;
}

int TSegments::GetSoftReductionYes(int ix) const {
  const int s = Slot(ix);
  return s < 0 ? 0 : FSoftReductionYes[static_cast<size_t>(s)];
}

void TSegments::SetSoftReductionYes(int ix, int v) {
  const int s = Slot(ix);
  if (s >= 0) FSoftReductionYes[static_cast<size_t>(s)] = v;
}

int TSegments::GlobalStrand() const { return Owner ? Owner->GlobalStrand : kDefaultStrand; }
int TSegments::GlobalThickness() const { return Owner ? Owner->GlobalThickness : kDefaultThickness; }

void TSegments::SetFromXLS(Workbook& xls, int NuList) {
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    const int last = ws.LastRow();
    const int strandWanted = GlobalStrand();
    const int thicknessWanted = GlobalThickness();
    for (int row = 1; row <= last; ++row) {
      const int strand = xls::IntOr(ws, 1, row, 1);
      const int thickness = xls::IntOr(ws, 2, row, row);
      const int e = xls::IntOr(ws, 3, row, row);
      // Only the owner's strand and thickness are read, with segment numbers from -1 up;
      // FNSegments is not changed by reading.
      if (thickness != thicknessWanted || e < -1 || strand != strandWanted) continue;
      // Segment numbers beyond the slots have no place in the list.
      if (e >= MaxSegments - 1) continue;
      // Segment -1 lands in slot 0, and segment e in slot e + 1.
      const auto s = static_cast<size_t>(e + 1);
      FNameSgm[s] = xls::StringOr(ws, 4, row, "");
      FStartSegment[s] = xls::FloatOr(ws, 5, row, 0);
      FEndSegment[s] = xls::FloatOr(ws, 6, row, 0);
      FWidthSegStart[s] = xls::FloatOr(ws, 7, row, 0);
      FWidthSegEnd[s] = xls::FloatOr(ws, 8, row, 0);
      FSoftReductionYes[s] = xls::IntOr(ws, 9, row, 0);
      FSR_Width_Start_Min[s] = xls::FloatOr(ws, 10, row, 0);
    }
  } catch (...) {
    // A sheet that cannot be walked ends the reader; what was read stays.
  }
}

void TSegments::GetToXLS(Workbook& xls, int NuList) {
  xls::WriteHeader(xls, NuList,
                   {"SEGEMNT_ID", "STRAND_NO", "THICKNESS", "SEGMENT_NO", "SEGMENT_NAME", "LENGTH_START", "LENGTH_END",
                    "WIDTH_START", "WIDTH_END", "SOFTREDUCTIONYES", "SR_WIDTH_START_MIN", "SR_WIDTH_START_MAX",
                    "SR_WIDTH_END_MIN", "SR_WIDTH_END_MAX"});
  Worksheet& ws = xls.Sheet(NuList);
  const int strand = GlobalStrand();
  const int thickness = GlobalThickness();
  for (int i = 0; i < FNSegments; ++i) {
    try {
      const auto s = static_cast<size_t>(i);
      const int row = i + 1;
      ws.SetInteger(0, row, i + 1);
      ws.SetInteger(1, row, strand);
      ws.SetInteger(2, row, thickness);
      // The slot index minus one is written as the segment number, the inverse of the reader's e +
      // 1.
      ws.SetInteger(3, row, i - 1);
      ws.SetString(4, row, FNameSgm[s]);
      ws.SetFloat(5, row, FStartSegment[s]);
      ws.SetFloat(6, row, FEndSegment[s]);
      ws.SetFloat(7, row, FWidthSegStart[s]);
      ws.SetFloat(8, row, FWidthSegEnd[s]);
      ws.SetInteger(9, row, FSoftReductionYes[s]);
      ws.SetFloat(10, row, FSR_Width_Start_Min[s]);
      ws.SetFloat(11, row, FSR_Width_Start_Max[s]);
      ws.SetFloat(12, row, FSR_Width_End_Min[s]);
      ws.SetFloat(13, row, FSR_Width_End_Max[s]);
    } catch (...) {
      // A row that cannot be written is skipped; the next one follows.
    }
  }
}

}  // namespace sm
