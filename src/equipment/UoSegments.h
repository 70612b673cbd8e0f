// The strand segments: 20 slots, slot k holding the segment numbered k - 1 in
// the workbook (slot 0 is segment -1). Each slot keeps the segment's extent
// along the strand, its opening widths, its soft-reduction settings and its
// cooling-water data.
#pragma once

#include <array>
#include <string>

#include "core/UoInit.h"
#include "core/UoTypes.h"

namespace sm {

class TSegments : public TPersistent {
 public:
  explicit TSegments(TInitData* owner = nullptr);  // CreateSegments

  using Values = std::array<double, MaxSegments>;

  // Number of segments in use, kept within 0 .. MaxSegments.
  int NSegments() const { return FNSegments; }
  void SetNSegments(int n);

  int iSegment = 0;  // current segment; not used by the list itself

  // Slot accessors. The index is clipped to 0 when negative and to
  // NSegments when larger; an index that still lies beyond the 20 slots
  // reads 0 (or "") and writes nothing.
  double GetStartSegment(int ix) const { return Get(FStartSegment, ix); }
  void SetStartSegment(int ix, double v) { Set(FStartSegment, ix, v); }
  double GetEndSegment(int ix) const { return Get(FEndSegment, ix); }
  void SetEndSegment(int ix, double v) { Set(FEndSegment, ix, v); }
  std::string GetNameSegment(int ix) const;
  void SetNameSegment(int ix, const std::string& v);
  // Sirka: width; width of the strand at the start and the end of segment ix (mm).
  double GetSirkaSegStart(int ix) const { return Get(FWidthSegStart, ix); }
  void SetSirkaSegStart(int ix, double v) { Set(FWidthSegStart, ix, v); }
  double GetSirkaSegEnd(int ix) const { return Get(FWidthSegEnd, ix); }
  void SetSirkaSegEnd(int ix, double v) { Set(FWidthSegEnd, ix, v); }
  int GetSoftReductionYes(int ix) const;
  void SetSoftReductionYes(int ix, int v);
  double GetSR_Width_Start_Min(int ix) const { return Get(FSR_Width_Start_Min, ix); }
  void SetSR_Width_Start_Min(int ix, double v) { Set(FSR_Width_Start_Min, ix, v); }
  double GetSR_Width_Start_Max(int ix) const { return Get(FSR_Width_Start_Max, ix); }
  void SetSR_Width_Start_Max(int ix, double v) { Set(FSR_Width_Start_Max, ix, v); }
  double GetSR_Width_Start(int ix) const { return Get(FSR_Width_Start, ix); }
  void SetSR_Width_Start(int ix, double v) { Set(FSR_Width_Start, ix, v); }
  double GetSR_Width_End_Min(int ix) const { return Get(FSR_Width_End_Min, ix); }
  void SetSR_Width_End_Min(int ix, double v) { Set(FSR_Width_End_Min, ix, v); }
  double GetSR_Width_End_Max(int ix) const { return Get(FSR_Width_End_Max, ix); }
  void SetSR_Width_End_Max(int ix, double v) { Set(FSR_Width_End_Max, ix, v); }
  double GetSR_Width_End(int ix) const { return Get(FSR_Width_End, ix); }
  void SetSR_Width_End(int ix, double v) { Set(FSR_Width_End, ix, v); }
  double GetT_Input(int ix) const { return Get(FT_Input, ix); }
  void SetT_Input(int ix, double v) { Set(FT_Input, ix, v); }
  double GetT_Output(int ix) const { return Get(FT_Output, ix); }
  void SetT_Output(int ix, double v) { Set(FT_Output, ix, v); }
  double GetFlow(int ix) const { return Get(FFlow, ix); }
  void SetFlow(int ix, double v) { Set(FFlow, ix, v); }

  // The segment sheet ("SM_SEGMENT"), one segment per row from row 1.
  void SetFromXLS(Workbook& xls, int NuList);
  void GetToXLS(Workbook& xls, int NuList);

 private:
  // The slot an accessor index addresses, or -1 when it is beyond the slots.
  int Slot(int ix) const;
  double Get(const Values& a, int ix) const;
  void Set(Values& a, int ix, double v);
  int GlobalStrand() const;
  int GlobalThickness() const;

  // Number of segments; FNameSgm: segment names (Sgm = segment).
  int FNSegments = 0;
  Values FStartSegment{};
  Values FEndSegment{};
  std::array<std::string, MaxSegments> FNameSgm;
  Values FWidthSegStart{};
  Values FWidthSegEnd{};
  std::array<int, MaxSegments> FSoftReductionYes{};
  Values FSR_Width_Start_Min{};
  Values FSR_Width_Start_Max{};
  Values FSR_Width_Start{};
  Values FSR_Width_End_Min{};
  Values FSR_Width_End_Max{};
  Values FSR_Width_End{};
  Values FT_Input{};
  Values FT_Output{};
  Values FFlow{};
};

}  // namespace sm
