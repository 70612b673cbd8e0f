// Limits and recommended cooling: the host sets the metallurgical limits the
// analysis judges the strand against (and with them the target surface
// temperature of every cooling loop) and reads the flows the model
// recommends for the loops.
//
// The recommendation is computed by the auxiliary pass after each analysis
// of the field (TSecondaryCooling::CalculationCooling on the pass's private
// copy) and published with the other results; SmGetCooling reads the
// published results like the result queries do (solver/ModelResults.h).
#include <array>
#include <cmath>
#include <mutex>
#include <string>

#include "LSmDSMX.h"
#include "equipment/UoCaster.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "interface/Exports.h"
#include "platform/DelphiFormat.h"
#include "solver/ModelResults.h"

using namespace sm;

namespace {

constexpr double kMaxMetallurgicalLength = 26000;  // mm
constexpr double kWindowMax = 900, kWindowMin = 850;  // °C, defaults of both windows
constexpr int kNotANumber = 66;
constexpr int kNullPointer = 3;

// The limits as the host gives them, in the order of the block.
struct TLimitNames {
  const char* name;
  double SmLimitBlock::*value;
};
constexpr TLimitNames kScalars[] = {{"LimitLiquidLengthMin", &SmLimitBlock::LiquidLengthMin},
                                    {"LimitMetalurgicalLengthMax", &SmLimitBlock::MetallurgicalLengthMax},
                                    {"LimitSurfaceTemperatureUnBendingMin", &SmLimitBlock::UnBendingMin},
                                    {"LimitSurfaceTemperatureUnBendingMax", &SmLimitBlock::UnBendingMax},
                                    {"LimitSurfaceTemperatureEndCageMin", &SmLimitBlock::EndCageMin},
                                    {"LimitSurfaceTemperatureEndCageMax", &SmLimitBlock::EndCageMax},
                                    {"SurfaceTemperatureSegmentBand", &SmLimitBlock::SegmentBand}};

// Default of segment limit s when the host's value is not accepted; false
// where the segment has none (its value is stored as passed).
bool SegmentDefault(int s, bool tenLoopsOrMore, double ub, double ec, double ue, double& out) {
  switch (s) {
    case 0: out = 1060; return true;
    case 1: case 2: out = ub + 100; return true;
    case 3: case 4: out = ub; return true;
    case 5: case 6: out = ue; return true;
    case 7: case 8: out = tenLoopsOrMore ? ec + 100 : ec; return true;
    case 9: case 10: out = ec + 50; return tenLoopsOrMore;
    case 11: case 12: out = ec; return tenLoopsOrMore;
    default: return false;
  }
}

// The results of the last pass: the published snapshot while a calculation
// publishes, else gathered from the model objects under the model mutex.
// False before SmInit.
bool CurrentResults(TResults& r) {
  TResultsBoard& board = ResultsBoard();
  if (Library().Initialised.load() && board.Live()) {
    board.Read([&](const TResults& current) { r = current; });
    return true;
  }
  std::lock_guard<std::recursive_mutex> lock(Library().ModelMutex);
  TInitData* init = CurrentInitData();
  if (!init) return false;
  CollectResults(*init, r);
  return true;
}

}  // namespace

extern "C" {

SM_API int32_t SM_CALL SmRLimitDSMvalue(SmLimitBlock Block) {
  // A description export: the pass's private model takes the new limits and
  // targets at its next copy-in.
  return ModelExport(999, "Exception of limit values for VAD", [&](TInitData& init) {
    if (LogMessages()) LogInterfaceEvent(KindMessage, 65, "Set limit value for VAD");
    TTemperatureFile& field = Need(init.VoTemperature);
    const double tmin = init.Tminimal, tmax = init.Tmaximal;

    // Values that are not numbers are named once; the rules below give them
    // their defaults.
    for (const TLimitNames& l : kScalars)
      if (!std::isfinite(Block.*l.value))
        Fail(kNotANumber, std::string("Limit value is not a number, default used: ") + l.name);
    for (int s = 0; s < 20; ++s)
      if (!std::isfinite(Block.Segment[s]))
        Fail(kNotANumber, "Limit value is not a number, default used: LimitSurfaceTemperatureSegment " +
                              std::to_string(s));

    // 2, 3. Lengths, m to mm.
    const TTemperatureFile defaults(nullptr);
    double liquidMin = Block.LiquidLengthMin * 1000;
    if (!std::isfinite(liquidMin)) liquidMin = defaults.LimitLiquidLengthMin;
    double metMax = Block.MetallurgicalLengthMax * 1000;
    if (!std::isfinite(metMax)) metMax = defaults.LimitMetalurgicalLengthMax;
    if (metMax >= kMaxMetallurgicalLength) {
      LogInterfaceEvent(KindError, 65, "Set limit value for VAD");
      metMax = kMaxMetallurgicalLength;
    }
    // 4. Windows strictly inside the model's temperature range.
    auto inRange = [&](double v) { return v > tmin && v < tmax; };
    double ubMax = inRange(Block.UnBendingMax) ? Block.UnBendingMax : kWindowMax;
    double ubMin = inRange(Block.UnBendingMin) ? Block.UnBendingMin : kWindowMin;
    double ecMax = inRange(Block.EndCageMax) ? Block.EndCageMax : kWindowMax;
    double ecMin = inRange(Block.EndCageMin) ? Block.EndCageMin : kWindowMin;
    // 5. A window whose maximum is not above its minimum.
    if (!(ubMax > ubMin)) ubMax = kWindowMax, ubMin = kWindowMin;
    if (!(ecMax > ecMin)) ecMax = kWindowMax, ecMin = kWindowMin;
    // 6. Band.
    double band = Block.SegmentBand;
    if (!(band > 0) || !std::isfinite(band)) band = ubMax - ubMin;
    // 7. Segment limits: a limit strictly inside the temperature range is
    // kept; any other takes its segment's default. Segments without a
    // default keep the value passed, unless it is not a number.
    const int loops = init.VoCaster ? init.VoCaster->NumberOfCircuts
                                    : (init.VoSecondaryCooling ? init.VoSecondaryCooling->NCircle() : 0);
    const bool tenOrMore = loops >= 10;
    const double ub = (ubMax + ubMin) / 2, ec = (ecMax + ecMin) / 2, ue = (ubMax + ubMin + ecMax + ecMin) / 4;
    std::array<double, MaxCoolingZones> segment{};
    for (int s = 0; s < 20; ++s) {
      const auto S = static_cast<std::size_t>(s);
      const double v = Block.Segment[s];
      double def = 0;
      if (inRange(v))
        segment[S] = v;
      else if (SegmentDefault(s, tenOrMore, ub, ec, ue, def))
        segment[S] = def;
      else
        segment[S] = std::isfinite(v) ? v : defaults.LimitSurfaceTemperatureSegment[S];
    }
    // 8. Store; the segment limits become the loops' targets.
    field.LimitLiquidLengthMin = liquidMin;
    field.LimitMetalurgicalLengthMax = metMax;
    field.LimitSurfaceTemperatureUnBendingMin = ubMin;
    field.LimitSurfaceTemperatureUnBendingMax = ubMax;
    field.LimitSurfaceTemperatureEndCageMin = ecMin;
    field.LimitSurfaceTemperatureEndCageMax = ecMax;
    field.SurfaceTemperatureSegmentBand = band;
    for (std::size_t s = 0; s < segment.size(); ++s) field.LimitSurfaceTemperatureSegment[s] = segment[s];
    if (init.VoSecondaryCooling) init.VoSecondaryCooling->SetTargetTemperatures(segment);
    // 9. The limits as stored.
    if (LogLevel() > 1) {
      const std::pair<const char*, double> stored[] = {
          {"LimitLiquidLengthMin", liquidMin},
          {"LimitMetalurgicalLengthMax", metMax},
          {"LimitSurfaceTemperatureUnBendingMin", ubMin},
          {"LimitSurfaceTemperatureUnBendingMax", ubMax},
          {"LimitSurfaceTemperatureEndCageMin", ecMin},
          {"LimitSurfaceTemperatureEndCageMax", ecMax},
          {"SurfaceTemperatureSegmentBand", band}};
      for (const auto& [name, value] : stored)
        LogInterfaceEvent(KindMessage, 59, Format(std::string("Set limit ") + name + " = %10.3f", {value}));
      std::string zones = "Set limit Zone ";
      for (int i = 0; i < std::min(std::max(loops, 0), 20); ++i)
        zones += std::to_string(i) + ":" + FloatToStr(segment[static_cast<std::size_t>(i)]) + " °C ";
      LogInterfaceEvent(KindMessage, 59, zones);
    }
  });
}

SM_API int32_t SM_CALL SmGetCooling(double* Values) {
  try {
    auto& lib = Library();
    lib.LastResult = 0;
    if (!lib.Initialised.load()) return Fail(2, "Global data not initialization");
    if (!Values) return Fail(kNullPointer, "Null pointer passed to SmGetCooling");
    TResults r;
    if (!CurrentResults(r)) return Fail(2, "Global data not initialization");
    if (LogMessages()) LogInterfaceEvent(KindMessage, 80, "Get optimal value of secondary cooling");
    Values[0] = r.G_CastingSpeed;
    std::string line = "Zone ";
    for (int i = 0; i < r.Loops; ++i) {
      const double flow = r.Loop[static_cast<std::size_t>(i)].Info[18];
      Values[1 + i] = flow;
      line += std::to_string(i) + ":" + FloatToStr(flow) + " ";
    }
    LogInterfaceEvent(KindMessage, 81, line + " l/min");
    return 0;
  } catch (...) {
    return SetResult(999);
  }
}

}  // extern "C"
