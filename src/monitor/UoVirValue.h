// Virtual values: the 1007 named channels of everything the plant and the
// model know at a given moment (times and lengths, casting speed, steel,
// mould water, secondary-cooling flows and pressures, surface temperatures
// and shells per segment and per cooling loop, pyrometers, loop regulator
// coefficients, roller and drive data).
//
// After each auxiliary pass ActualValue copies the current quantities from
// the model objects into the channels and into each channel's buffer along
// the strand (a ring over the slices, read back by the dynamic cooling rule);
// WriteRow appends one line per technology call to the heat's trend file
// "VValue<strand>_<heat>.CSV" in the log directory; WriteCfgXLS writes the
// channel list with the per-heat statistics as "VirValue.xlsx".
//
// The set reads every source through its Owner at the moment of the call and
// keeps no pointer to another model object, so it works on whatever set of
// model objects its owner stands for. The trend file has a lock of its own;
// everything else follows the model lock of the caller.
//
// While a calculation runs, the auxiliary pass keeps a working set of its own
// in its private model (solver/UhAuxKmodel.cpp): a copy of the model's channel
// list (CopyChannelsFrom) whose values, strand buffers and statistics the
// pass updates outside the model lock. The pass writes its lines into the
// model's set's trend file (WriteRow(values, calls), under the file's lock)
// and hands the values back to the model's set at each publication
// (CopyValuesFrom); heat boundaries marked on the model's set reach the
// working set with the process data (TakeHeatBoundary).
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/UoInit.h"

namespace sm {

// One row of the built-in channel table.
struct TiVirValue {
  int ID = 0;
  std::string Name;
  std::string FUnit;
  std::string ShortName;
  std::string Group;
  // Typ: kind (typ) of the channel value; 1 is the date-time, written as a date.
  int Typ = 3;
  double Minimum = 0, Maximum = 0;
  // Decimals and field width of the value in the trend file.
  int Ndec = 0, Nwidth = 0;
  double Standard = 0;
  double L_From = 0, L_To = 0;
  int Save = 1;
};

// The built-in table: 1007 rows, row i describes channel i (ID i + 1).
const std::vector<TiVirValue>& BuiltinVirValues();

// Channel numbers the model reads back or that other code names.
namespace vch {
inline constexpr int DateTime = 0;
inline constexpr int CompTime = 2;
inline constexpr int Heat = 8;
inline constexpr int Speed = 10;
// Superheat channel (Tsuper).
inline constexpr int Tsuper = 569;
inline constexpr int TimeResidence = 572;
inline constexpr int LoopBlocks = 576;  // 13 blocks of 23 channels
inline constexpr int LoopBlockSize = 23;
inline constexpr int LoopBlockCount = 13;
inline constexpr int Count = 1007;
}  // namespace vch

// Trend-file text of a value, appended to `line`: fixed point with `ndec`
// decimals right-aligned in `width` (wider numbers are not cut), exactly as
// "%*.*f" prints it; nothing for NaN and infinities. No allocation once
// `line` has room.
void AppendTrendNumber(std::string& line, double value, int width, int ndec);
// A date-time (days since 1899-12-30) as "dd/mm/yy hh:mm:ss"; nothing when
// it is not a finite date between the years 1 and 9999.
void AppendTrendDateTime(std::string& line, double dateTime);

class TVirtualValue : public TPersistent {
 public:
  // CreateChannel: every field cleared, Save 1.
  explicit TVirtualValue(TInitData* owner = nullptr);

  int ID = 0;
  std::string Name;
  std::string UUnit;
  std::string Abbreviation;
  std::string Group;
  int Typ = 0;  // 1 date-time, 2 run data, 3 the rest
  double Minimum = 0, Maximum = 0;
  int Ndec = 0, Nwidth = 0;
  double Standard = 0;
  double L_From = 0, L_To = 0;
  int Save = 1;  // > 0: a column of the trend file
  // Text form of the value; kept for the date-time channel (its trend text).
  std::string StrValue;

  double Value() const { return FValue; }
  void SetValue(double v) { FValue = v; }

  // Statistics of the values sampled since the last reset (the current
  // heat): smallest, largest, mean and standard deviation (n - 1). NaN and
  // infinities are not sampled; all four are 0 before the first sample.
  double MinValue() const { return FMin; }
  double MaxValue() const { return FMax; }
  double Average() const { return FAverage; }
  double Deviation() const;
  long Samples() const { return FSamples; }
  void Sample(double v);
  void ResetStatistics();

  // The strand buffer: one value per strand element (slab nz + 1).
  std::vector<double> FVirLong;
  // Sizes FVirLong to the owner slab's nz + 1 (1 without a slab).
  void SetBuffer();

 private:
  double FValue = 0;
  double FMin = 0, FMax = 0, FAverage = 0;
  double FM2 = 0;  // sum of squared deviations from the running mean
  long FSamples = 0;
};

class TVirtualValues : public TPersistent {
 public:
  // CreateChannels: no channels, capacity 1000, file closed.
  explicit TVirtualValues(TInitData* owner = nullptr);
  // Closes the trend file.
  ~TVirtualValues() override;

  int Active = 0;
  double DateTime = 0;       // set by ActualTime
  double DateTimeStart = 0;  // not used
  bool FInitYes = false;     // the strand buffers have been filled once
  int FiiLast = 0;           // strand element written by the previous ActualValue
  // TechnologyCallCount at the last trend line; -1 before the first.
  int LastGlobalCounterSpeed = -1;
  // Counts of the technology and secondary-cooling calls the values belong
  // to (channels 978 and 979, and the line condition of WriteRow); below 0
  // the library's counts at the moment of the call. A working set is given
  // the counts as of the process data its model was brought up to date with.
  int TechnologyCalls = -1, SecondaryCoolingCalls = -1;

  int NMaxChannels() const { return static_cast<int>(FVirValue.size()); }
  int LenOfValue() const { return FLenOfValue; }

  // Rebuilds the channels from the built-in table (the previous channels
  // go); the strand buffers and statistics start empty. Also points the
  // secondary cooling of the owner at the strand buffers (the dynamic rule
  // reads speed and superheat there). An exception: E203, result 203.
  void SetValues();

  // Channel list upkeep.
  TVirtualValue& Add();
  void AddZa(int Nch);  // a new channel at place Nch + 1
  void Delete(int Nc);
  void ReNumber();
  void Clear();
  // Channel Nch, or channel 0 when Nch is not a channel (a blank channel
  // when there are none).
  TVirtualValue& GetChannel(int Nch);
  const TVirtualValue& GetChannel(int Nch) const;
  void SetChannel(int Nch, double hodnota);  // only for 0 <= Nch < count

  void ActualTime();

  // Makes this set a working copy of `o`'s channel list: the same channels
  // and values, strand buffers sized for this set's owner and empty,
  // statistics started afresh for the owner's heat, and the owner's
  // secondary cooling pointed at the strand buffers (as SetValues does).
  void CopyChannelsFrom(const TVirtualValues& o);
  // The values of `o`'s channels (and the text of the date-time channel)
  // into this set's channels, as far as both lists reach. Allocates nothing
  // once the texts have room.
  void CopyValuesFrom(const TVirtualValues& o);

  // Copies the current quantities of the owner's model objects into the
  // channels and the strand buffers, and samples the statistics.
  void ActualValue();

  // The heat's trend file. OpenFile (re)opens it and writes the two header
  // lines into a new or empty file; a file that cannot be opened or written
  // is logged once and left alone until the next OpenFile.
  void OpenFile();
  void CloseFile();
  bool FileOpen() const;
  // One data line when TechnologyCallCount has moved since the last line.
  void WriteRow();
  // One data line of `values`' channels into this set's file when
  // `technologyCalls` differs from the count of the last line. `values` may
  // be this set or a working copy of its channel list.
  void WriteRow(const TVirtualValues& values, int technologyCalls);
  // <log directory>/VValue<strand>_<heat>.CSV.
  std::filesystem::path TrendFilePath() const;

  // "VirValue.xlsx" in the current directory, or in the log directory when
  // the current directory cannot be written. Returns where it went (empty
  // when it could not be written anywhere; logged).
  std::filesystem::path WriteCfgXLS();
  // The channel workbook into `file`; throws WorkbookError.
  void WriteCfgXLS(const std::filesystem::path& file) const;

  // A heat begins or ends: the next ActualValue writes "VirValue.xlsx" with
  // the statistics of the heat that ended (when it had samples) and starts
  // them afresh.
  void MarkHeatBoundary() { heatBoundary_.store(true, std::memory_order_release); }
  // A heat boundary marked since the last call, which this call takes away.
  bool TakeHeatBoundary() { return heatBoundary_.exchange(false, std::memory_order_acq_rel); }
  // Starts the statistics of every channel afresh.
  void ResetStatistics();
  // Heat number the statistics belong to (0: none).
  int StatisticsHeat() const { return statisticsHeat_; }

  // Strand buffer of `channel` at ring position `index` of the owner's set;
  // false when there is no such channel or position. The dynamic cooling
  // rule reads speed and superheat through it.
  static bool ReadHistory(TInitData* owner, int channel, int index, double& out);

 private:
  void SetSources(TInitData& o);
  void FillBuffers();
  void SampleStatistics();
  void StartHeatStatistics();
  // After a channel list is built (SetValues, CopyChannelsFrom): no heat
  // boundary pending, statistics for the owner's heat, and the owner's
  // secondary cooling pointed at the strand buffers.
  void ChannelsBuilt();
  // Builds the data line of `values`' channels into line_.
  void BuildRow(const TVirtualValues& values);
  int TechnologyCallsNow() const;
  // Writes `text` to the open file; false (file closed, logged once) on failure.
  bool WriteLocked(const char* data, std::size_t size);
  void ReportFileFault(const std::string& text);
  void CloseLocked();

  std::vector<std::unique_ptr<TVirtualValue>> FVirValue;
  int FLenOfValue = 1000;
  TVirtualValue blank_;  // what GetChannel gives while there are no channels

  mutable std::mutex fileMutex_;
  std::FILE* ffs = nullptr;
  bool FOpnFileYes = false;
  bool faultLogged_ = false;  // a file fault was logged; quiet until a file opens again
  std::string line_;          // the data line, reused

  std::atomic<bool> heatBoundary_{false};
  int statisticsHeat_ = 0;
};

}  // namespace sm
