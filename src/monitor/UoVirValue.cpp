/*
 * Keeps the model's trend channels and carries their values to the outputs. A TVirtualValues list
 * of TVirtualValue channels is built from the built-in table (SetValues) or copied from another
 * list; ActualValue, called once per calculation step, first closes the statistics of a finished
 * heat, then writes the channels from the model objects at fixed channel numbers (SetSources),
 * samples the running statistics and stores each value in its channel's history buffer at the
 * current cast-length index. The trend CSV gets one semicolon-separated row per technology call
 * count, written under fileMutex_ with numbers from AppendTrendNumber and the date from
 * AppendTrendDateTime; the channel workbook records each channel's settings and statistics.
 */
#include "monitor/UoVirValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "boundary/UoMould.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "platform/Workbook.h"
#include "platform/Worker.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

namespace sm {

namespace fs = std::filesystem;

// ---- trend-file texts ------------------------------------------------------

namespace {

// Indexed by the number of decimals, 0 to 9, which is why kMaxFastDecimals is 9.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int kMaxFastDecimals = 9;
// Below this the scaled value keeps a quarter unit of precision or better.
constexpr double kFastLimit = 1125899906842624.0;  // 2^50

// Appends spaces so that text of the given length, appended next, ends at the given width (right
// alignment); nothing when width is 0 or less or the text already fills it.
void PadTo(std::string& line, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) line.append(static_cast<std::size_t>(width) - length, ' ');
}

// Exact fixed-point text of `value`, as printf would give it.
void AppendExact(std::string& line, double value, int width, int ndec) {
  char buf[400];
  // to_chars in fixed form with a precision gives the correctly rounded text; when the text does
  // not fit the buffer it reports an error and nothing, not even padding, is appended.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, ndec);
  if (r.ec != std::errc()) return;
  const auto n = static_cast<std::size_t>(r.ptr - buf);
  PadTo(line, n, width);
  line.append(buf, n);
}

}  // namespace

// Appends value with ndec decimals right-aligned in width characters; a value that is not finite
// appends nothing, so its CSV cell stays empty. A negative ndec counts as 0, and more than 9
// decimals go straight to the exact path, capped at 100.
void AppendTrendNumber(std::string& line, double value, int width, int ndec) {
  if (!std::isfinite(value)) return;
  if (ndec < 0) ndec = 0;
  if (ndec > kMaxFastDecimals) {
    AppendExact(line, value, width, std::min(ndec, 100));
    return;
  }
  // |value| * 10^ndec rounded to an integer, halves to even, is the text
  // without its decimal point. The product carries at most half a unit of
  // its last place of error (below scaled * 2^-53), so its rounding is the
  // exact one unless it lies that close to a half; those few values take the
  // exact path.
  const bool negative = std::signbit(value);
  // signbit keeps the sign of -0.0 and of negatives that round to zero: -0.04 with one decimal
  // comes out as "-0.0", as printf gives it.
  const double scaled = (negative ? -value : value) * kPow10[ndec];
  if (!(scaled < kFastLimit)) {
    AppendExact(line, value, width, ndec);
    return;
  }
  // The truncation cannot overflow, since scaled lies below 2^50 here.
  auto digits = static_cast<std::uint64_t>(scaled);  // the whole part
  const double frac = scaled - static_cast<double>(digits);
  // A fraction within this margin of one half could round either way in the scaled product, e.g.
  // an exact 234.5, so such values take the exact path.
  const double margin = scaled * 1e-15;
  if (frac - 0.5 <= margin && 0.5 - frac <= margin) {
    AppendExact(line, value, width, ndec);
    return;
  }
  // Fractions below one half keep the truncated digits.
  if (frac > 0.5) ++digits;
  // Digits from the back, then the padding, in one piece.
  char buf[64];
  char* const end = buf + sizeof buf;
  char* p = end;
  int written = 0;
  // Digits are produced from the last one, with the point put in after ndec of them; the loop runs
  // on while written <= ndec, so 0.05 with two decimals gives "0.05" with its leading zero, and
  // -3.14159 with three gives "-3.142".
  do {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
    if (++written == ndec) *--p = '.';
  } while (digits != 0 || written <= ndec);
  if (negative) *--p = '-';
  const int room = static_cast<int>(p - buf);
  // Pads in the buffer as far as its free room allows; PadTo below adds any spaces still needed,
  // e.g. "-3.142" in width 8 gets two leading spaces.
  for (int pad = std::min(width - static_cast<int>(end - p), room); pad > 0; --pad) *--p = ' ';
  const auto n = static_cast<std::size_t>(end - p);
  PadTo(line, n, width);
  line.append(p, n);
}

// Appends the date as "dd/mm/yy hh:mm:ss", 17 characters with a two-digit year and the
// milliseconds dropped; a value that is not finite or lies outside the range appends nothing.
void AppendTrendDateTime(std::string& line, double dateTime) {
  // Days from 0001-01-01 to 9999-12-31 around the 1899-12-30 origin.
  if (!std::isfinite(dateTime) || dateTime < -693593.0 || dateTime >= 2958466.0) return;
  int64_t day = static_cast<int64_t>(std::trunc(dateTime));
  // The time of day is the fraction's absolute value in milliseconds, so a negative day count
  // still reads its time forward from midnight.
  int64_t ms = std::llround(std::fabs(dateTime - static_cast<double>(day)) * 86400000.0);
  // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms, which becomes 00:00:00 of
  // the next day.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += 1;
  }
  // Civil date from the day count (days since 1970-01-01).
  const int64_t z = day - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The year of the era, 0 to 399, with the day count corrected for the 4, 100 and 400 year leap
  // rules.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0 in runs of 153 days per five months; m converts back to 1
  // to 12, and January and February belong to the following calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  const int64_t secs = ms / 1000;
  // Each part is below 100, so two digits suffice; a fraction of 0.75 gives 64800000 ms, 64800 s
  // and the time 18:00:00.
  const int64_t parts[6] = {d, m, y % 100, secs / 3600, secs / 60 % 60, secs % 60};
  const char separators[6] = {'/', '/', ' ', ':', ':', 0};
  char buf[17];
  for (int i = 0; i < 6; ++i) {
    buf[3 * i] = static_cast<char>('0' + parts[i] / 10);
    buf[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    if (i < 5) buf[3 * i + 2] = separators[i];
  }
  line.append(buf, 17);
}

// ---- TVirtualValue ---------------------------------------------------------

TVirtualValue::TVirtualValue(TInitData* owner) : TPersistent(owner, 0) {}

// One zeroed slot per index 0 to nz of the owner's slab, or a single slot without owner or slab;
// FillBuffers compares this size with the mesh to notice a change.
void TVirtualValue::SetBuffer() {
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  const int nz = slab ? std::max(slab->nz, 0) : 0;
  FVirLong.assign(static_cast<std::size_t>(nz) + 1, 0.0);
}

// Keeps the minimum, maximum, mean and the running sum of squared deviations; a value that is not
// finite is skipped and not counted. Samples 2 and then 4 give mean 3 and FM2 = 2 * (4 - 3) = 2.
void TVirtualValue::Sample(double v) {
  if (!std::isfinite(v)) return;
  if (FSamples == 0) {
    FMin = FMax = FAverage = v;
    FM2 = 0;
    FSamples = 1;
    return;
  }
  ++FSamples;
  if (v < FMin) FMin = v;
  if (v > FMax) FMax = v;
  const double delta = v - FAverage;
  FAverage += delta / static_cast<double>(FSamples);
  FM2 += delta * (v - FAverage);
}

double TVirtualValue::Deviation() const {
  // The sample deviation divides by n - 1 and is 0 below two samples; for 2 and 4 it gives sqrt(2
  // / 1), about 1.414, and the max keeps rounding from making FM2 negative.
  if (FSamples < 2) return 0;
  return std::sqrt(std::max(FM2, 0.0) / static_cast<double>(FSamples - 1));
}

void TVirtualValue::ResetStatistics() {
  FMin = FMax = FAverage = FM2 = 0;
  FSamples = 0;
}

// ---- TVirtualValues: channel list --------------------------------------------

TVirtualValues::TVirtualValues(TInitData* owner) : TPersistent(owner, 0) {
  // Room for FLenOfValue channels plus one; line_ is the reusable text of one trend row.
  FVirValue.reserve(static_cast<std::size_t>(FLenOfValue) + 1);
  line_.reserve(16384);
}

TVirtualValues::~TVirtualValues() {
  // Exceptions are swallowed because a destructor must not throw; locking the mutex in CloseFile
  // can.
  try {
    CloseFile();
  } catch (...) {
  }
}

// Capacity grows in steps of 10 through FLenOfValue; channels are held by unique_ptr, so the
// returned reference stays valid when the vector reallocates.
TVirtualValue& TVirtualValues::Add() {
  if (NMaxChannels() + 1 > FLenOfValue) {
    FLenOfValue += 10;
    FVirValue.reserve(static_cast<std::size_t>(FLenOfValue) + 1);
  }
  FVirValue.push_back(std::make_unique<TVirtualValue>());
  return *FVirValue.back();
}

void TVirtualValues::AddZa(int Nch) {
  Add();
  // The new channel moves from the end to place Nch + 1 (the end when Nch
  // lies beyond the channels, the front when it lies before them).
  const int count = NMaxChannels();
  // With five channels and Nch 1 the new one lands at place 2; Nch -5 puts it first and Nch 100
  // leaves it last, then every ID is renumbered.
  const int place = std::clamp(Nch + 1, 0, count - 1);
  std::rotate(FVirValue.begin() + place, FVirValue.end() - 1, FVirValue.end());
  ReNumber();
}

void TVirtualValues::Delete(int Nc) {
  // An index outside the list is ignored; the remaining channels are renumbered from 1.
  if (Nc < 0 || Nc >= NMaxChannels()) return;
  FVirValue.erase(FVirValue.begin() + Nc);
  ReNumber();
}

void TVirtualValues::ReNumber() {
  // The ID becomes the 1-based position, replacing any ID taken from the built-in table.
  for (int i = 0; i < NMaxChannels(); ++i) FVirValue[static_cast<std::size_t>(i)]->ID = i + 1;
}

void TVirtualValues::Clear() {
  while (!FVirValue.empty()) FVirValue.pop_back();
}

TVirtualValue& TVirtualValues::GetChannel(int Nch) {
  // Never fails: an empty list gives the blank_ channel and an index outside the list falls back
  // to channel 0.
  if (FVirValue.empty()) return blank_;
  if (Nch < 0 || Nch >= NMaxChannels()) Nch = 0;
  return *FVirValue[static_cast<std::size_t>(Nch)];
}

const TVirtualValue& TVirtualValues::GetChannel(int Nch) const {
  // Delegates to the non-const overload, which only looks the channel up and changes nothing.
  return const_cast<TVirtualValues*>(this)->GetChannel(Nch);
}

void TVirtualValues::SetChannel(int Nch, double hodnota) {
  // An index outside the list is ignored, which lets SetSources write its fixed channel numbers
  // into a shorter list.
  if (Nch >= 0 && Nch < NMaxChannels()) FVirValue[static_cast<std::size_t>(Nch)]->SetValue(hodnota);
}

void TVirtualValues::ActualTime() { DateTime = NowDateTime(); }

void TVirtualValues::SetValues() {
  // False makes the next FillBuffers fill every history buffer whole; if the table raises, the
  // channels built so far stay, result 203 is logged, and ChannelsBuilt runs either way.
  FInitYes = false;
  try {
    Clear();
    const std::vector<TiVirValue>& table = BuiltinVirValues();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const TiVirValue& row = table[i];
      TVirtualValue& c = Add();
      // The owner is set before SetBuffer because the buffer size comes from the owner's slab.
      c.Owner = Owner;
      c.SetBuffer();
      c.ID = row.ID;
      c.Name = row.Name;
      c.UUnit = row.FUnit;
      c.Abbreviation = row.ShortName;
      c.Typ = row.Typ;
      c.Group = row.Group;
      c.Minimum = row.Minimum;
      c.Maximum = row.Maximum;
      c.Ndec = row.Ndec;
      c.Nwidth = row.Nwidth;
      c.Standard = row.Standard;
      c.L_From = row.L_From;
      c.L_To = row.L_To;
      c.Save = row.Save;
    }
  } catch (...) {
    Library().LastResult = 203;
    LogModelEvent(KindError, 203, "Exception virtual value");
  }
  ChannelsBuilt();
}

void TVirtualValues::CopyChannelsFrom(const TVirtualValues& o) {
  if (this == &o) return;
  // Settings, current value and date text are copied; statistics start empty, and FiiLast 0
  // restarts the buffer fill.
  FInitYes = false;
  FiiLast = 0;
  DateTime = o.DateTime;
  try {
    Clear();
    for (const auto& from : o.FVirValue) {
      TVirtualValue& c = Add();
      c.Owner = Owner;
      c.SetBuffer();
      c.ID = from->ID;
      c.Name = from->Name;
      c.UUnit = from->UUnit;
      c.Abbreviation = from->Abbreviation;
      c.Group = from->Group;
      c.Typ = from->Typ;
      c.Minimum = from->Minimum;
      c.Maximum = from->Maximum;
      c.Ndec = from->Ndec;
      c.Nwidth = from->Nwidth;
      c.Standard = from->Standard;
      c.L_From = from->L_From;
      c.L_To = from->L_To;
      c.Save = from->Save;
      c.StrValue = from->StrValue;
      c.SetValue(from->Value());
    }
  } catch (...) {
    Library().LastResult = 203;
    LogModelEvent(KindError, 203, "Exception virtual value");
  }
  ChannelsBuilt();
}

void TVirtualValues::ChannelsBuilt() {
  // Drops any pending heat boundary, so statistics start for the current heat without writing a
  // workbook, and installs ReadHistory as the cooling's history reader.
  heatBoundary_.store(false, std::memory_order_relaxed);
  statisticsHeat_ = Owner && Owner->VoHeat ? Owner->VoHeat->NuHeat : 0;
  // The dynamic cooling rule reads the speed and superheat buffers.
  if (Owner && Owner->VoSecondaryCooling) Owner->VoSecondaryCooling->ChannelHistory = &TVirtualValues::ReadHistory;
}

void TVirtualValues::CopyValuesFrom(const TVirtualValues& o) {
  // Values are matched by position over the shorter list only; channel settings stay as they are,
  // and only the first channel's date text is copied when it is the date channel.
  if (this == &o) return;
  DateTime = o.DateTime;
  const std::size_t n = std::min(FVirValue.size(), o.FVirValue.size());
  for (std::size_t i = 0; i < n; ++i) FVirValue[i]->SetValue(o.FVirValue[i]->Value());
  if (n > 0 && FVirValue.front()->Typ == 1) FVirValue.front()->StrValue.assign(o.FVirValue.front()->StrValue);
}

// Static: reads the list the owner holds in VVirtualValues, not this one, and returns false for a
// missing list, a channel outside it or an index outside that channel's buffer.
bool TVirtualValues::ReadHistory(TInitData* owner, int channel, int index, double& out) {
  const TVirtualValues* set = owner ? owner->VVirtualValues.get() : nullptr;
  if (set == nullptr || channel < 0 || channel >= set->NMaxChannels()) return false;
  const std::vector<double>& buffer = set->FVirValue[static_cast<std::size_t>(channel)]->FVirLong;
  if (index < 0 || static_cast<std::size_t>(index) >= buffer.size()) return false;
  out = buffer[static_cast<std::size_t>(index)];
  return true;
}

// ---- ActualValue ---------------------------------------------------------------

namespace {

// Writes consecutive channels from `first` on; channels beyond the list are
// skipped.
class ChannelWriter {
 public:
  explicit ChannelWriter(TVirtualValues& set) : set_(set) {}
  void operator()(int channel, double v) { set_.SetChannel(channel, v); }
  template <std::size_t N>
  void Run(int first, const std::array<double, N>& values, std::size_t count = N) {
    // values[i] goes to channel first + i for i below count, which is capped at N.
    for (std::size_t i = 0; i < count && i < N; ++i) set_.SetChannel(first + static_cast<int>(i), values[i]);
  }

 private:
  TVirtualValues& set_;
};

}  // namespace

// Each block runs only when its model object exists; channels of an absent object keep the values
// they had before.
void TVirtualValues::SetSources(TInitData& o) {
  ChannelWriter put(*this);
  TKontiModel* k = o.VKontiModel;
  if (k) {
    put(0, k->ActualTime);
    put(1, k->CastTime);
    put(2, k->ComputeTime);
    put(3, k->CastLength);
    put(4, k->ComputeLength);
    put(5, k->DBLength);
    put(6, k->TailLength);
    put(8, k->Heat);
    put(10, k->vmpm);
    put(11, k->tp);
  }
  THeat* heat = o.VoHeat.get();
  if (heat) {
    put(7, heat->Sequence());
    put(9, heat->OperationMode);
  }
  if (TTemperatureFile* f = o.VoTemperature.get()) {
    put(12, f->MetallurgicalLengthMax);
    put(13, f->LiquidPoolLengthMax);
    put(14, f->MetallurgicalLengthCenter);
    put(15, f->LiquidPoolLengthCenter);
    put(16, f->SolidificationConst);
    put(17, f->CasTuhnutiMax);
    const TTemperatureFile::Table* tables[] = {
        &f->SegmentSurfaceTemperature_SR, &f->SegmentSurfaceTemperature_LR, &f->SegmentSurfaceTemperature_Side,
        &f->SegmentShell_SR,              &f->SegmentShell_LR,              &f->SegmentShell_Side,
        &f->CoolingSurfaceTemperature_SR, &f->CoolingSurfaceTemperature_LR, &f->CoolingSurfaceTemperature_Side,
        &f->CoolingShell_SR,              &f->CoolingShell_LR,              &f->CoolingShell_Side};
    // The twelve tables lie back to back from channel 18, NTable channels each, so table i starts
    // at 18 + i * NTable.
    int first = 18;
    for (const auto* t : tables) {
      put.Run(first, *t);
      first += TTemperatureFile::NTable;
    }
    // Three runs of channels, measured, calculated and error, with one channel per pyrometer index
    // in each.
    for (int i = 0; i < MaxPyrometers; ++i) {
      put(258 + i, f->GetMeasurePyrometerTemperature(i));
      put(263 + i, f->GetCalculatePyrometerTemperature(i));
      put(268 + i, f->GetErrorPyrometerTemperature(i));
    }
    put(393, f->SurfaceTemperatureUnBending);
    put(394, f->SurfaceTemperatureEndCage);
    put(395, f->LimitSurfaceTemperatureUnBendingMin);
    put(396, f->LimitSurfaceTemperatureUnBendingMax);
    put(397, f->LimitSurfaceTemperatureEndCageMin);
    put(398, f->LimitSurfaceTemperatureEndCageMax);
    put(399, f->ErrorSurfaceTemperatureUnBending);
    put(400, f->ErrorSurfaceTemperatureEndCage);
    put(401, f->LimitLiquidLengthMin);
    put(402, f->LimitMetalurgicalLengthMax);
    put.Run(409, f->TemperatureFall);
    put.Run(429, f->TemperatureGrad);
    put.Run(449, f->TemperatureProfile);
    put.Run(469, f->TemperatureEnd);
    put.Run(489, f->HeatLost);
  }
  if (TMould* m = o.VoMould.get()) {
    put(273, m->TwInput);
    put(274, m->PressureWaterInput);
    put(275, m->TwInputSR);
    put(276, m->TwOutputSR);
    put(277, m->FlowSR);
    put(278, m->GetDtSR());
    put(279, m->TwInputLR);
    put(280, m->TwOutputLR);
    put(281, m->FlowLR);
    put(282, m->GetDtLR());
    put(283, m->TwInputLEFT);
    put(284, m->TwOutputLEFT);
    put(285, m->FlowLEFT);
    put(286, m->GetDtLEFT());
    put(287, m->TwInputRIGHT);
    put(288, m->TwOutputRIGHT);
    put(289, m->FlowRIGHT);
    put(290, m->GetDtRIGHT());
    put(291, m->GetLevel());
    put(888, m->Frequency);
    put(889, m->Amplitude);
    put(890, m->NegativeStrip);
    put(891, m->Thickness);
    put(892, m->ActualWidth);
    put(893, m->WidthChangeMode);
    put(894, m->OldWidth);
    put(895, m->NewWidth);
    put(896, m->IDpowder);
    put(980, m->Level_DEF);
    put(981, m->Level_MIN);
    put(982, m->Level_MAX);
  }
  ToSteel* steel = o.VoSteel.get();
  if (steel) {
    const double composition[] = {steel->FC,  steel->FSi, steel->FS,  steel->FP,  steel->FMn, steel->FNi, steel->FCu,
                                  steel->FCr, steel->Fco, steel->FAl, steel->FMo, steel->FN,  steel->FNb, steel->FTi,
                                  steel->FV,  steel->FCa, steel->FB,  steel->FO,  steel->FH};
    put(292, steel->FID_Steel);
    put(293, steel->FGroup);
    // Composition element i goes to channel 294 + i, in the order of the array above.
    for (int i = 0; i < 19; ++i) put(294 + i, composition[i]);
    put(570, steel->GetTlikvidus());
    put(571, steel->GetTSolidus());
  }
  TSecondaryCooling* sc = o.VoSecondaryCooling.get();
  const TCaster* caster = o.VoCaster.get();
  // Zones of the caster description; a zone the secondary cooling does not
  // hold reads 0 like the zones beyond the count.
  const int zones = caster ? std::clamp(caster->NumberOfCircuts, 0, MaxCoolingZones) : 0;
  const int loops = sc ? std::clamp(sc->NCircle(), 0, MaxCoolingZones) : 0;
  for (int z = 0; z < MaxCoolingZones; ++z) {
    const TCoolingZone* zone = sc && z < zones ? sc->GetZone(z) : nullptr;
    // A zone past the count writes 0 rather than keeping the value of an earlier configuration.
    put(313 + z, zone ? zone->GetFlow() : 0.0);
    put(333 + z, zone ? zone->GetPressureWater() : 0.0);
    put(353 + z, zone ? zone->SetPointFlow : 0.0);
    put(373 + z, zone ? zone->SetPointFlowDSM : 0.0);
    put(983 + z, zone ? zone->PressurePerCharakteristic : 0.0);
    const TCoolingZone* loop = sc && z < loops ? sc->GetZone(z) : nullptr;
    put(509 + z, loop ? loop->Flowperkg : 0.0);
    put(529 + z, loop ? loop->SetPointFlowperkg : 0.0);
    put(549 + z, loop ? loop->SetPointFlowDSMperkg : 0.0);
  }
  if (heat) {
    // The superheat as the heat gives it, without its error report: reading
    // a trend value changes no result code of the host.
    const double sh = steel ? heat->TCast - steel->GetTlikvidus() : 0.0;
    // With TCast 1540 and liquidus 1515 this writes 25; a casting temperature at or below the
    // liquidus writes 0, and without steel data the superheat is 0.
    put(569, sh > 0 ? sh : 0.0);
  }
  if (k) {
    const double v = k->vmpm;
    const double dz = o.VoSlab ? o.VoSlab->dz : 0.0;
    // dz / 1000 over v / 60: with dz 10 and v 1.2 the result is 0.01 / 0.02 = 0.5; speeds of 0.05
    // or less give 0 instead of a division by a speed near zero.
    put(vch::TimeResidence, v <= 0.05 ? 0.0 : dz / 1000 / (v / 60));
  }
  // Loop blocks: only 13 exist; loops beyond them have no channels.
  for (int l = 0; l < std::min(loops, vch::LoopBlockCount); ++l) {
    const TCoolingZone* z = sc->GetZone(l);
    if (!z) continue;
    const double block[21] = {z->Aorig,   z->Borig,    z->Corig,    z->Dorig,    z->Eorig,    z->A,     z->B,
                              z->C,       z->D,        z->E,        z->Weight1,  z->Weight2,  z->Weight3, z->Ttarget,
                              z->TCompute, z->Beta,    z->delta,    z->vcastavg, z->vcasteff, z->Tsuperavg,
                              z->Tsupereff};
    // Block l starts LoopBlockSize channels after block l - 1; its 21 values fill the first 21
    // channels of the block.
    const int base = vch::LoopBlocks + vch::LoopBlockSize * l;
    for (int i = 0; i < 21; ++i) put(base + i, block[i]);
  }
  if (heat) {
    put(875, heat->OperationMode);
    put(876, heat->LadleStopper);
    put(877, heat->TundishStopper);
    put(878, heat->NetWeightSteelLadle);
    put(879, heat->NetWeightSteelTundish);
    put(880, heat->LadleTemperature);
    put(881, heat->STROperationMode);
    put(882, heat->STRStrandCasting);
    put(883, heat->STRCloseWarning);
    put(884, heat->STRCloseStrand);
    put(885, heat->DRVStrandLength);
    put(886, heat->DRVTailoutLength);
    put(887, heat->DRVCastingSpeed);
    for (int i = 0; i < 10; ++i) {
      // Segment i uses channels 939 + 3i, 940 + 3i and 941 + 3i, so segment 2 writes 945, 946 and
      // 947.
      put(939 + 3 * i, heat->DRVDriveForce[static_cast<std::size_t>(i)]);
      put(940 + 3 * i, heat->SegmentPressure[static_cast<std::size_t>(i)]);
      put(941 + 3 * i, heat->SegmentSoftClamped[static_cast<std::size_t>(i)]);
    }
  }
  if (const TRollers* r = o.VoRollers.get()) {
    put(897, r->TemperatureInputWater);
    put(898, r->PressureInputWater);
    put(899, r->WaterFlowPerAllRoller);
    for (int i = 0; i < 10; ++i) {
      // The same interleaving from channel 900: flow, pressure and outlet temperature of roller
      // group i at 900 + 3i, 901 + 3i and 902 + 3i.
      put(900 + 3 * i, r->FWaterFlow[static_cast<std::size_t>(i)]);
      put(901 + 3 * i, r->FWaterPressure[static_cast<std::size_t>(i)]);
      put(902 + 3 * i, r->FTemperatureOutputWater[static_cast<std::size_t>(i)]);
    }
  }
  put(978, TechnologyCallsNow());
  // A non-negative SecondaryCoolingCalls wins over the library's counter, as TechnologyCalls does
  // for channel 978.
  put(979, SecondaryCoolingCalls >= 0 ? SecondaryCoolingCalls : Library().SecondaryCoolingCallCount.load());
  if (sc) {
    put(1003, sc->Twater());
    put(1004, sc->pwater());
    put(1005, sc->FlowTotal());
  }
  if (caster) put(1006, caster->GetPozitionPyrometers(0));
}

void TVirtualValues::FillBuffers() {
  const TKontiModel* k = Owner ? Owner->VKontiModel : nullptr;
  const TSlab* slab = Owner ? Owner->VoSlab.get() : nullptr;
  if (!k || !slab || FVirValue.empty()) return;
  // The cast length index picks the buffer slot; without owner, model or slab, or with an index
  // outside the buffers, nothing is written.
  const int e = k->CastLengthIC;
  const std::size_t size = static_cast<std::size_t>(std::max(slab->nz, 0)) + 1;
  if (e < 0 || static_cast<std::size_t>(e) >= size) return;
  // A mesh changed since the buffers were sized: they start afresh.
  if (FVirValue.front()->FVirLong.size() != size) {
    for (auto& c : FVirValue) c->SetBuffer();
    FInitYes = false;
    FiiLast = 0;
  }
  // A full fill happens once, on an early index before FInitYes is set; fillGap covers jumps, e.g.
  // FiiLast 3 and e 7 set slots 3 to 6 and slot 7 to the current value, while a step backwards
  // writes slot e alone.
  const bool fillAll = e <= 1 && !FInitYes;
  const bool fillGap = FiiLast < e - 1;
  for (auto& c : FVirValue) {
    std::vector<double>& buf = c->FVirLong;
    // A channel whose buffer was not sized for this mesh is skipped rather than resized.
    if (buf.size() != size) continue;
    const double v = c->Value();
    if (fillAll) {
      std::fill(buf.begin(), buf.end(), v);
    } else {
      if (fillGap) std::fill(buf.begin() + FiiLast, buf.begin() + e, v);
      buf[static_cast<std::size_t>(e)] = v;
    }
  }
  FiiLast = e;
  if (fillAll) FInitYes = true;
}

void TVirtualValues::SampleStatistics() {
  for (auto& c : FVirValue) c->Sample(c->Value());
}

void TVirtualValues::StartHeatStatistics() {
  // Acts only when heatBoundary_ was set and clears it in the same atomic step, so each boundary
  // is handled once.
  if (!heatBoundary_.exchange(false, std::memory_order_acq_rel)) return;
  bool sampled = false;
  for (const auto& c : FVirValue) sampled = sampled || c->Samples() > 0;
  // The statistics of the heat that ended go into the channel workbook.
  if (sampled && statisticsHeat_ > 0) WriteCfgXLS();
  ResetStatistics();
  // From here on the statistics belong to the heat now being cast.
  statisticsHeat_ = Owner && Owner->VoHeat ? Owner->VoHeat->NuHeat : 0;
}

void TVirtualValues::ResetStatistics() {
  for (auto& c : FVirValue) c->ResetStatistics();
}

void TVirtualValues::ActualValue() {
  if (!Owner) return;
  // Runs before the new values come in, so the workbook of the ended heat holds only that heat's
  // statistics; a failure in SetSources is logged as 206 and the step goes on with whatever was
  // set.
  StartHeatStatistics();
  try {
    SetSources(*Owner);
  } catch (...) {
    Library().LastResult = 206;
    LogModelEvent(KindError, 206, "Exception virtual value setting");
  }
  if (!FVirValue.empty()) {
    TVirtualValue& dt = *FVirValue.front();
    if (dt.Typ == 1) {
      dt.StrValue.clear();
      // The date text of the first channel is rebuilt from its numeric value each step.
      AppendTrendDateTime(dt.StrValue, dt.Value());
    }
  }
  SampleStatistics();
  try {
    FillBuffers();
  } catch (...) {
    Library().LastResult = 204;
    LogModelEvent(KindError, 204, "Exception init virtual value");
  }
}

// ---- trend file --------------------------------------------------------------------

fs::path TVirtualValues::TrendFilePath() const {
  // One file per strand and heat in the log directory, e.g. strand "01" and heat 1234 give
  // VValue01_1234.CSV; heat 0 when there is none.
  const int heat = Owner && Owner->VoHeat ? Owner->VoHeat->NuHeat : 0;
  const std::string strand = Owner ? Owner->StrGlobalStrand() : std::string("01");
  return WorkingDirectories().Log / ("VValue" + strand + "_" + std::to_string(heat) + ".CSV");
}

bool TVirtualValues::FileOpen() const {
  // Read under the mutex that the open, close and write calls hold.
  std::lock_guard<std::mutex> lock(fileMutex_);
  return FOpnFileYes;
}

void TVirtualValues::ReportFileFault(const std::string& text) {
  // Logs only the first fault; a successful write clears the flag, so a lasting fault logs once
  // rather than on every row.
  if (faultLogged_) return;
  faultLogged_ = true;
  LogModelEvent(KindError, 3, text);
}

void TVirtualValues::CloseLocked() {
  // The caller holds fileMutex_.
  if (ffs) std::fclose(ffs);
  ffs = nullptr;
  FOpnFileYes = false;
}

void TVirtualValues::CloseFile() {
  std::lock_guard<std::mutex> lock(fileMutex_);
  CloseLocked();
}

bool TVirtualValues::WriteLocked(const char* data, std::size_t size) {
  // Each write is flushed so its row reaches the file at once.
  if (std::fwrite(data, 1, size, ffs) == size && std::fflush(ffs) == 0) {
    faultLogged_ = false;  // the next fault is news again
    return true;
  }
  // A full disk or a vanished directory: the file is given up until the
  // next heat opens one again; the calculation goes on.
  CloseLocked();
  ReportFileFault("Write error to CSV file");
  return false;
}

void TVirtualValues::OpenFile() {
  // The path is worked out before locking; any file already open is closed first.
  const fs::path path = TrendFilePath();
  std::lock_guard<std::mutex> lock(fileMutex_);
  CloseLocked();
  try {
    std::error_code ec;
    // An error from either query counts as a fresh file, so the header gets written.
    const bool fresh = !fs::exists(path, ec) || fs::file_size(path, ec) == 0 || ec;
    // Append mode keeps the rows already in the file when the same heat's file is opened again.
    ffs = std::fopen(path.string().c_str(), "ab");
    if (!ffs) {
      ReportFileFault("Trend file cannot be opened: " + path.string());
      return;
    }
    FOpnFileYes = true;
    if (fresh) {
      std::string header;
      header.reserve(16384);
      // Header columns are the channels with Save above 0, in list order, the same filter and
      // order BuildRow uses, so header and rows line up.
      for (const auto& c : FVirValue)
        if (c->Save > 0) header += c->Abbreviation + ";";
      header += CRLF;
      for (const auto& c : FVirValue)
        if (c->Save > 0) header += c->UUnit + ";";
      header += CRLF;
      WriteLocked(header.data(), header.size());
    }
  } catch (...) {
    CloseLocked();
  }
}

int TVirtualValues::TechnologyCallsNow() const {
  // A non-negative TechnologyCalls overrides the library's counter.
  return TechnologyCalls >= 0 ? TechnologyCalls : Library().TechnologyCallCount.load();
}

void TVirtualValues::BuildRow(const TVirtualValues& values) {
  // Each saved channel of values gives one cell followed by ';', the date channel as date text and
  // the rest as numbers, and the row ends with CR LF; a value that is not finite leaves its cell
  // empty.
  line_.clear();
  for (const auto& c : values.FVirValue) {
    if (c->Save <= 0) continue;
    if (c->Typ == 1) AppendTrendDateTime(line_, c->Value());
    else AppendTrendNumber(line_, c->Value(), c->Nwidth, c->Ndec);
    line_ += ';';
  }
  line_ += CRLF;
}

void TVirtualValues::WriteRow() { WriteRow(*this, TechnologyCallsNow()); }

void TVirtualValues::WriteRow(const TVirtualValues& values, int technologyCalls) {
  std::lock_guard<std::mutex> lock(fileMutex_);
  // Nothing happens without an open file; a row repeating the last written counter value is
  // skipped, so the file gets at most one row per counter value.
  if (!FOpnFileYes || !ffs) return;
  const int counter = technologyCalls;
  if (counter == LastGlobalCounterSpeed) return;
  try {
    BuildRow(values);
    // The counter is recorded only after a successful write; the header came from this list's
    // channels, while the row comes from the channels of values.
    if (WriteLocked(line_.data(), line_.size())) LastGlobalCounterSpeed = counter;
  } catch (...) {
    ReportFileFault("Write error to CSV file");
  }
}

// ---- channel workbook ----------------------------------------------------------------

void TVirtualValues::WriteCfgXLS(const fs::path& file) const {
  Workbook xls;
  Worksheet& ws = xls.Sheet(0);
  static const char* const kHeaders[] = {"ID",     "Name",   "Unit",     "Abbreviation", "Group",
                                         "Type",   "Minimum", "Maximum", "Ndec",         "Nwidth",
                                         "Standard", "L_From", "L_To",   "Save",         "Value",
                                         "StrValue", "MinValue", "MaxValue", "Average",  "Deviation"};
  // Row 0 holds the twenty headers; channel i goes to row i + 1.
  for (int col = 0; col < 20; ++col) ws.SetString(col, 0, kHeaders[col]);
  for (int i = 0; i < NMaxChannels(); ++i) {
    const TVirtualValue& c = *FVirValue[static_cast<std::size_t>(i)];
    const int row = i + 1;
    ws.SetInteger(0, row, c.ID);
    ws.SetString(1, row, c.Name);
    ws.SetString(2, row, c.UUnit);
    ws.SetString(3, row, c.Abbreviation);
    ws.SetString(4, row, c.Group);
    ws.SetInteger(5, row, c.Typ);
    ws.SetFloat(6, row, c.Minimum);
    ws.SetFloat(7, row, c.Maximum);
    ws.SetInteger(8, row, c.Ndec);
    ws.SetInteger(9, row, c.Nwidth);
    ws.SetFloat(10, row, c.Standard);
    ws.SetFloat(11, row, c.L_From);
    ws.SetFloat(12, row, c.L_To);
    ws.SetInteger(13, row, c.Save);
    // A value that is no number leaves its cell empty.
    const double numbers[] = {c.Value(), c.MinValue(), c.MaxValue(), c.Average(), c.Deviation()};
    // Column 15 is skipped here because it holds StrValue, written below.
    const int numberCols[] = {14, 16, 17, 18, 19};
    for (int n = 0; n < 5; ++n)
      if (std::isfinite(numbers[n])) ws.SetFloat(numberCols[n], row, numbers[n]);
    ws.SetString(15, row, c.StrValue);
  }
  ws.SetColumnWidth(1, 34);
  ws.SetColumnWidth(3, 26);
  xls.Save(file);
}

fs::path TVirtualValues::WriteCfgXLS() {
  // Tries the working directory first and then the log directory, logging 207 as a warning with
  // the first error; when both fail it logs 207 as an error and returns an empty path, otherwise
  // the path written.
  const fs::path name = "VirValue.xlsx";
  try {
    WriteCfgXLS(name);
    return name;
  } catch (const std::exception& first) {
    // The current directory cannot be written: beside the other output
    // files, in the log directory.
    const fs::path fallback = WorkingDirectories().Log / name;
    try {
      WriteCfgXLS(fallback);
      LogModelEvent(KindWarning, 207, "Channel list written to " + fallback.string() + ": " + first.what());
      return fallback;
    } catch (const std::exception& second) {
      LogModelEvent(KindError, 207, std::string("Channel list VirValue.xlsx not written: ") + second.what());
    }
  }
  return {};
}

}  // namespace sm
