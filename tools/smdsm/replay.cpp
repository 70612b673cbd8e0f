// smdsm --replay FILE.CSV: the recorded casting speed, cast temperature,
// mould level, operating mode and loop flows of a trend file go to the
// library at the recorded times (as fast as the model computes), and the
// model's results are written beside the recorded ones into a new trend
// file, followed by a short report. Written only against LSmDSMX.h.
#include "replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "LSmDSMX.h"

namespace smdsm {

namespace {

using Clock = std::chrono::steady_clock;

// Length of the value array read from SmGetVirtualValues for each row; every channel number below
// must stay under it.
constexpr int kChannels = 1007;
// Channel numbers of the trend channels the replay reads.
constexpr int kCompTime = 2;
constexpr int kMetallurgicalLength = 12;
constexpr int kLiquidLength = 13;
constexpr int kTunbending = 393;
constexpr int kTend = 394;
// Limit channels: in the report, a model value below its Min channel or above its Max channel in
// the same snapshot counts as time outside its limits.
constexpr int kTunbendingMin = 395, kTunbendingMax = 396, kTendMin = 397, kTendMax = 398;
constexpr int kLiquidLengthMin = 401, kMetallurgicalLengthMax = 402;
constexpr int kLoops = 20;

// Columns the model computes: a name, or a name followed by a number of
// `digits` digits below `count`. A second column of the same name (the
// narrow-face shells carry the large-radius names) takes `second`.
struct ResultColumns {
  const char* prefix;
  int first, count, digits, second;
};
// Each entry maps a column family onto consecutive channels from first. For example, Tpc_3 gives
// 263 + 3 = 266, and Shell_LR_05 gives 98 + 5 = 103, while the second column of that name gives
// 118 + 5 = 123.
const ResultColumns kResults[] = {
    {"MetallurgicalLengthMax", 12, 1, 0, -1},
    {"LiquidPoolLengthMax", 13, 1, 0, -1},
    {"MetallurgicalLengthCenter", 14, 1, 0, -1},
    {"LiquidPoolLengthCenter", 15, 1, 0, -1},
    {"SolidificationConst", 16, 1, 0, -1},
    {"SolidifyTimeMax", 17, 1, 0, -1},
    {"T_SR_", 18, 20, 2, -1},
    {"T_LR_", 38, 20, 2, -1},
    {"T_Side_", 58, 20, 2, -1},
    {"Shell_SR_", 78, 20, 2, -1},
    {"Shell_LR_", 98, 20, 2, 118},
    {"TcSR_", 138, 20, 2, -1},
    {"TcLR_", 158, 20, 2, -1},
    {"TcSide_", 178, 20, 2, -1},
    {"CShell_SR_", 198, 20, 2, -1},
    {"CShell_LR_", 218, 20, 2, -1},
    {"CShell_Side_", 238, 20, 2, -1},
    {"Tpc_", 263, 5, 1, -1},
    {"errTp_", 268, 5, 1, -1},
    {"Tunbendig", 393, 1, 0, -1},
    {"Tend", 394, 1, 0, -1},
    {"ErrTunbendig", 399, 1, 0, -1},
    {"ErrTend", 400, 1, 0, -1},
    {"T_fall_", 409, 20, 2, -1},
    {"T_Grad_", 429, 20, 2, -1},
    {"T_Profile_", 449, 20, 2, -1},
    {"T_End_", 469, 20, 2, -1},
    {"HeatLost_", 489, 20, 2, -1},
};

// Channel of a result column; -1 when the column is none.
int ResultChannel(const std::string& name, bool secondOccurrence) {
  // A name matches an entry only when the text after the prefix has exactly `digits` digits and
  // stays below `count`. T_SR_07 gives 18 + 7 = 25, while T_SR_7 (one digit) and T_SR_20 (past 20
  // columns) match nothing and return -1, so they get no model column.
  for (const ResultColumns& r : kResults) {
    const size_t n = std::strlen(r.prefix);
    if (name.compare(0, n, r.prefix) != 0) continue;
    const std::string rest = name.substr(n);
    if (static_cast<int>(rest.size()) != r.digits) continue;
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const int k = rest.empty() ? 0 : std::atoi(rest.c_str());
    if (k >= r.count) continue;
    return (secondOccurrence && r.second >= 0 ? r.second : r.first) + k;
  }
  return -1;
}

struct Options {
  std::string input;
  std::string output;   // default: <input without .CSV>-replay.CSV
  std::string config;   // empty: the built-in caster
  int logLevel = 1;
  int heat = -1;        // -1: the recorded heat number
  bool quiet = false;
};

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: smdsm --replay FILE.CSV [options]\n"
               "Runs the model on the process data of a trend file (a VValue file of the\n"
               "library, or any file with the same columns): casting speed, cast temperature,\n"
               "mould level, operating mode and loop flows and pressures go to the model at\n"
               "the recorded times, as fast as it computes. Writes a new trend file with a\n"
               "column <name>_model beside every recorded result (lengths, temperatures,\n"
               "shells), and reports the metallurgical length and the unbending and\n"
               "end-of-cage temperatures over the heat. The calculation starts from the\n"
               "enthalpy field stored in the log directory when there is one.\n\n"
               "Options:\n"
               "  --out FILE         the new trend file (default FILE-replay.CSV)\n"
               "  --config FILE      configuration workbook (default: the built-in caster)\n"
               "  --heat N           heat number of the replay (default: the recorded one)\n"
               "  --log-level N      event log verbosity 0..2 (default 1; 2 also writes the\n"
               "                     library's own trend file of the replay)\n"
               "  --quiet            no progress line\n"
               "  --help             this text\n");
}

// Returns -1 when the replay should run, 0 after --help and 2 on a bad command line. --replay is
// one of the options taking a value, so its file name is read like any other, and a missing value
// is reported before the option itself is looked at.
int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    const bool needsValue = a == "--replay" || a == "--out" || a == "--config" || a == "--heat" || a == "--log-level";
    if (needsValue && !value(v)) {
      std::fprintf(stderr, "smdsm: option %s needs a value (see smdsm --replay FILE --help)\n", a.c_str());
      return 2;
    }
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--replay") {
      o.input = v;
    } else if (a == "--out") {
      o.output = v;
    } else if (a == "--config") {
      o.config = v;
    } else if (a == "--heat" || a == "--log-level") {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      const bool isHeat = a == "--heat";
      // --heat takes 0 up to 2147483647 and --log-level only 0 to 2; empty text, trailing
      // characters and negative numbers are refused.
      if (end == v.c_str() || *end != 0 || n < 0 || n > (isHeat ? 2147483647L : 2)) {
        std::fprintf(stderr, "smdsm: bad value for %s (see smdsm --replay FILE --help)\n", a.c_str());
        return 2;
      }
      (isHeat ? o.heat : o.logLevel) = static_cast<int>(n);
    } else {
      std::fprintf(stderr, "smdsm: %s %s (see smdsm --replay FILE --help)\n",
                   a.rfind("--", 0) == 0 ? "unknown option of a replay:" : "unexpected argument", a.c_str());
      return 2;
    }
  }
  if (o.input.empty()) {
    std::fprintf(stderr, "smdsm: --replay needs a trend file\n");
    return 2;
  }
  if (o.output.empty()) {
    std::string base = o.input;
    const size_t dot = base.find_last_of('.');
    const size_t slash = base.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    o.output = base + "-replay.CSV";
  }
  return -1;
}

// Splits at ';' and keeps empty fields: "a;;c;" gives a, an empty field and c, and an empty line
// gives no field at all.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= line.size()) {
    const size_t b = line.find(';', a);
    if (b == std::string::npos) {
      // Every field ends with ';': the text after the last one is no field.
      if (a < line.size()) out.push_back(line.substr(a));
      break;
    }
    out.push_back(line.substr(a, b - a));
    a = b + 1;
  }
  return out;
}

// The columns of the file the replay feeds or reads.
struct Columns {
  // emplace keeps the first column when a name repeats, so Find returns the leftmost one.
  std::map<std::string, int> first;  // name -> first column with it
  int Find(const std::string& name) const {
    const auto it = first.find(name);
    return it == first.end() ? -1 : it->second;
  }
};

Columns ColumnsOf(const TrendTable& t) {
  Columns cols;
  for (size_t j = 0; j < t.names.size(); ++j) cols.first.emplace(t.names[j], static_cast<int>(j));
  return cols;
}

}  // namespace

// Tries CompTime (plain numbers), then DT (day/month/year date-times), then CastTime. A column is
// refused when any row lacks a parsable value, a value goes backwards, or the last equals the
// first. The accepted column is shifted to start at 0. Without any of them, rows are 5 s apart: 3
// rows give 0, 5, 10.
void RowTimes(const TrendTable& t, std::vector<double>& times, std::string& source) {
  const Columns cols = ColumnsOf(t);
  auto fromColumn = [&](const char* name, bool dateTime) {
    const int c = cols.Find(name);
    if (c < 0) return false;
    std::vector<double> v;
    for (const auto& row : t.rows) {
      double x = 0;
      if (static_cast<size_t>(c) >= row.size() || !(dateTime ? FieldDateTime(row[static_cast<size_t>(c)], x)
                                                             : FieldNumber(row[static_cast<size_t>(c)], x)))
        return false;
      if (!v.empty() && x < v.back()) return false;
      v.push_back(x);
    }
    // A clock that does not move (a recording faster than its clock ticks)
    // gives no timeline.
    if (v.size() > 1 && v.back() <= v.front()) return false;
    const double t0 = v.front();
    for (double& x : v) x -= t0;
    times = v;
    source = name;
    return true;
  };
  if (fromColumn("CompTime", false) || fromColumn("DT", true) || fromColumn("CastTime", false)) return;
  times.clear();
  for (size_t i = 0; i < t.rows.size(); ++i) times.push_back(5.0 * static_cast<double>(i));
  source = "row number, 5 s a row";
}

namespace {

// The inputs of one row; NaN where the file has no value.
struct RowInputs {
  // NaN also marks a field that is not a number; Feed then sends the last value it had instead.
  double speed = NAN, tcast = NAN, level = NAN, mode = NAN;
  double twater = NAN, pwater = NAN, flowTotal = NAN;
  double flow[kLoops], pressure[kLoops];
  RowInputs() {
    std::fill(std::begin(flow), std::end(flow), NAN);
    std::fill(std::begin(pressure), std::end(pressure), NAN);
  }
};

double Field(const std::vector<std::string>& row, int col) {
  double v = NAN;
  if (col >= 0 && static_cast<size_t>(col) < row.size()) FieldNumber(row[static_cast<size_t>(col)], v);
  return v;
}

// Zero-padded loop number: 1 gives "01", so loop i reads the columns SF_01 to SF_20 and Sp_01 to
// Sp_20.
std::string Two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

RowInputs Inputs(const std::vector<std::string>& row, const Columns& c) {
  RowInputs in;
  in.speed = Field(row, c.Find("Speed"));
  in.tcast = Field(row, c.Find("Tcast"));
  in.level = Field(row, c.Find("MLevel"));
  in.mode = Field(row, c.Find("Mode"));
  // A row without a Mode value falls back to an OperMode column.
  if (std::isnan(in.mode)) in.mode = Field(row, c.Find("OperMode"));
  in.twater = Field(row, c.Find("TinpWatS"));
  in.pwater = Field(row, c.Find("PinpWatS"));
  in.flowTotal = Field(row, c.Find("FlowWatS"));
  for (int i = 0; i < kLoops; ++i) {
    in.flow[i] = Field(row, c.Find("SF_" + Two(i + 1)));
    in.pressure[i] = Field(row, c.Find("Sp_" + Two(i + 1)));
  }
  return in;
}

// Calls that answered with a code other than 0, and the last such code.
struct Answers {
  int technology = 0, cooling = 0;
  int lastTechnology = 0, lastCooling = 0;
  void Technology(int rc) {
    if (rc != 0) ++technology, lastTechnology = rc;
  }
  void Cooling(int rc) {
    if (rc != 0) ++cooling, lastCooling = rc;
  }
};

// Feeds one row (without the loops when `technologyOnly`); the last values
// stand where the row has none.
void Feed(const RowInputs& in, RowInputs& last, bool first, Answers& answers, bool technologyOnly = false) {
  // keep updates the last value when the row has one and returns the value to send either way; a
  // value the file never gave stays NaN.
  auto keep = [](double v, double& l) {
    if (!std::isnan(v)) l = v;
    return l;
  };
  const double speed = keep(in.speed, last.speed), tcast = keep(in.tcast, last.tcast);
  const double level = keep(in.level, last.level), mode = keep(in.mode, last.mode);
  // Mode is rounded to the nearest integer for the library; the technology goes out for every row,
  // changed or not.
  answers.Technology(SmSTechnology(tcast, speed, level, static_cast<int32_t>(std::lround(mode)), 0));
  if (technologyOnly) return;

  // The first row always counts as a change, so its cooling block is sent whenever it has any
  // flow. Later rows send one only when a given loop flow or pressure, or the water temperature or
  // pressure, differs from the last value sent.
  bool anyFlow = false, changed = first;
  for (int i = 0; i < kLoops; ++i) anyFlow = anyFlow || !std::isnan(in.flow[i]);
  // A row with no loop flow at all sends no cooling block, even if its water temperature or
  // pressure changed.
  if (!anyFlow) return;
  SmSecondaryCoolingBlock b{};
  // A last value the file has never given is filled from the library's loop info, so unrecorded
  // loops are sent with what the library already holds; a failing query ends this loop over the
  // loops.
  for (int i = 0; i < kLoops; ++i) {
    // A loop the file does not record keeps the flow and pressure it has.
    if (std::isnan(last.flow[i]) || std::isnan(last.pressure[i])) {
      double info[22] = {};
      if (SmGetCoolingLoopInfo(i, info) != 0) break;
      if (std::isnan(last.flow[i])) last.flow[i] = info[4];
      if (std::isnan(last.pressure[i])) last.pressure[i] = info[10];
    }
    // The comparison runs before keep overwrites the last value; in the other order every new
    // value would equal the last and nothing would count as changed.
    changed = changed || (!std::isnan(in.flow[i]) && in.flow[i] != last.flow[i]) ||
              (!std::isnan(in.pressure[i]) && in.pressure[i] != last.pressure[i]);
    b.Flow[i] = keep(in.flow[i], last.flow[i]);
    b.Pressure[i] = keep(in.pressure[i], last.pressure[i]);
  }
  changed = changed || (!std::isnan(in.twater) && in.twater != last.twater) ||
            (!std::isnan(in.pwater) && in.pwater != last.pwater);
  b.Twater = keep(in.twater, last.twater);
  b.Pwater = keep(in.pwater, last.pwater);
  double total = 0;
  for (int i = 0; i < kLoops; ++i) total += std::isnan(b.Flow[i]) ? 0 : b.Flow[i];
  // The recorded total flow wins, then the last recorded one. Without either, it is the sum of the
  // loop flows: flows of 10 and 20 with the rest missing give 30.
  b.FlowTotal = std::isnan(in.flowTotal) ? (std::isnan(last.flowTotal) ? total : last.flowTotal)
                                         : keep(in.flowTotal, last.flowTotal);
  // Loops still without a value go to the library as 0.
  for (int i = 0; i < kLoops; ++i) {
    if (std::isnan(b.Flow[i])) b.Flow[i] = 0;
    if (std::isnan(b.Pressure[i])) b.Pressure[i] = 0;
  }
  if (changed) answers.Cooling(SmSSecondaryCooling(b));
}

// Reads only channels 0 to 2 and returns the model's computed time.
double ModelTime() {
  double v[kCompTime + 1] = {};
  SmGetVirtualValues(v, kCompTime + 1);
  return v[kCompTime];
}

// Waits until the model has computed `until` seconds; false when it stops
// computing for `stall` seconds of wall-clock time.
bool AwaitModelTime(double until, double stallSeconds, const std::function<void(double)>& progress) {
  double last = ModelTime();
  auto lastMove = Clock::now();
  // lastShown starts at the clock's epoch, so progress is normally shown on the first pass and
  // then at most every 500 ms.
  auto lastShown = Clock::time_point{};
  // Polls every 2 ms; the stall clock restarts whenever the model time changes.
  while (last < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double now = ModelTime();
    if (now != last) {
      last = now;
      lastMove = Clock::now();
    } else if (std::chrono::duration<double>(Clock::now() - lastMove).count() > stallSeconds) {
      return false;
    }
    if (Clock::now() - lastShown > std::chrono::milliseconds(500)) {
      progress(now);
      lastShown = Clock::now();
    }
  }
  return true;
}

// A model value in the form of the recorded field: as many decimals, the
// same width.
std::string LikeRecorded(double v, const std::string& recorded) {
  // A non-finite value leaves the field empty. A recorded "  98.1" gives width 6 and one decimal,
  // so 1234.5678 prints as 1234.6. A recorded field that is no number gives no width and two
  // decimals.
  if (!std::isfinite(v)) return "";
  int decimals = 2, width = 0;
  double dummy = 0;
  if (FieldNumber(recorded, dummy)) {
    width = static_cast<int>(recorded.size());
    const size_t dot = recorded.find('.');
    decimals = dot == std::string::npos ? 0 : static_cast<int>(recorded.size() - dot - 1);
  }
  char b[512];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
  return b;
}

struct Range {
  double min = INFINITY, max = -INFINITY;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    min = std::min(min, v);
    max = std::max(max, v);
  }
  std::string Text(int decimals) const {
    // min above max means no finite value was ever added.
    if (min > max) return "        -";
    char b[64];
    std::snprintf(b, sizeof b, "%9.*f .. %9.*f", decimals, min, decimals, max);
    return b;
  }
};

int Run(const Options& o, Utf16Conversion utf16) {
  TrendTable table;
  std::string error;
  if (!ReadTrendTable(o.input, table, error)) {
    std::fprintf(stderr, "smdsm: %s\n", error.c_str());
    return 2;
  }
  const Columns cols = ColumnsOf(table);
  // Speed and Tcast are required to treat the file as a trend file; the other inputs may be
  // missing.
  for (const char* needed : {"Speed", "Tcast"}) {
    if (cols.Find(needed) < 0) {
      std::fprintf(stderr, "smdsm: %s has no column %s: not a trend file of the model\n", o.input.c_str(), needed);
      return 2;
    }
  }
  if (table.rows.empty()) {
    std::fprintf(stderr, "smdsm: %s has no data lines\n", o.input.c_str());
    return 2;
  }
  std::vector<double> times;
  std::string timeSource;
  RowTimes(table, times, timeSource);

  // Result columns and their channels.
  std::vector<int> channelOf(table.names.size(), -1);
  {
    // seen counts each name, so only its second and later columns are flagged; for Shell_LR_ that
    // selects the channels from 118.
    std::map<std::string, int> seen;
    for (size_t j = 0; j < table.names.size(); ++j)
      channelOf[j] = ResultChannel(table.names[j], seen[table.names[j]]++ > 0);
  }

  int rc = SmInit(o.logLevel, 1, 0);
  if (rc != 0 && rc != 402 && rc != 419) {
    std::fprintf(stderr, "smdsm: SmInit failed with code %d (see the event log)\n", rc);
    return 1;
  }
  const std::u16string config = utf16(o.config.empty() ? std::string("SmCasterKL01.xlsx") : o.config);
  rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(config.c_str()));
  // Code 115 with a workbook given means it could not be read, and the built-in caster is used;
  // with no workbook given, 115 passes silently.
  if (rc == 115 && !o.config.empty())
    std::fprintf(stderr, "smdsm: could not read %s; replaying on the built-in caster (see the event log)\n",
                 o.config.c_str());
  else if (rc != 0 && rc != 115)
    std::fprintf(stderr, "smdsm: loading the configuration gave code %d (see the event log)\n", rc);

  double recordedHeat = Field(table.rows.front(), cols.Find("Heat"));
  // --heat wins, then the first row's Heat field truncated to an integer, else 0; a heat of 0
  // sends no SmNewHeat.
  const int heat = o.heat >= 0 ? o.heat : std::isfinite(recordedHeat) ? static_cast<int>(recordedHeat) : 0;
  if (heat > 0) SmNewHeat(heat);

  RowInputs last;
  // Defaults sent while the file has given no mould level or mode value.
  last.level = 100;
  last.mode = 3;
  // The technology goes into the calculation SmInitThread builds; the loops
  // take their flows once the field has counted their nozzles.
  const RowInputs firstRow = Inputs(table.rows.front(), cols);
  Answers answers;
  Feed(firstRow, last, true, answers, true);
  rc = SmInitThread();
  if (rc == 0) Feed(firstRow, last, true, answers);
  // SmStartThread runs only after SmInitThread returned 0; either failure tears down both the
  // thread and the library.
  if (rc != 0 || (rc = SmStartThread()) != 0) {
    std::fprintf(stderr, "smdsm: the calculation could not be started (code %d, see the event log)\n", rc);
    SmDoneThread();
    SmDone();
    return 1;
  }

  const size_t n = table.rows.size();
  // Row i holds what the model gave at its time: the model's time of the
  // first row when the file says it (CompTime), else one output interval.
  double origin = 5.0;
  // Example: CompTime 300 in the first row makes row i wait for model time 300 + times[i]. Without
  // CompTime, or with 0 there, row 0 waits for 5 s.
  if (timeSource == "CompTime") {
    double t0 = 0;
    if (FieldNumber(table.rows.front()[static_cast<size_t>(cols.Find("CompTime"))], t0) && t0 > 0) origin = t0;
  }
  // One snapshot of kChannels values per row, NaN until it is read.
  std::vector<std::vector<double>> model(n, std::vector<double>(kChannels, NAN));
  const auto started = Clock::now();
  bool stalled = false;
  for (size_t i = 0; i < n && !stalled; ++i) {
    // Row 0 was already fed before the thread started.
    if (i > 0) Feed(Inputs(table.rows[i], cols), last, false, answers);
    const double until = origin + times[i];
    // A model time that stays still for 60 s of wall-clock time ends the loop as stalled.
    stalled = !AwaitModelTime(until, 60, [&](double now) {
      if (o.quiet) return;
      std::printf("\rrow %6zu/%zu  model time %9.0f s  metallurgical length %7.0f mm ", i + 1, n, now,
                  model[i > 0 ? i - 1 : 0][kMetallurgicalLength]);
      std::fflush(stdout);
    });
    // The snapshot is taken as soon as the model time has reached the row's time.
    SmGetVirtualValues(model[i].data(), kChannels);
  }
  if (!o.quiet) std::printf("\n");
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // The library is shut down before the stall check, so it is stopped on both paths.
  SmStopThread();
  SmDoneThread();
  SmDone();
  if (stalled) {
    std::fprintf(stderr, "smdsm: the calculation stopped computing during the replay (see the event log)\n");
    return 1;
  }

  // The new trend file: every recorded column, each result followed by the
  // model's value.
  std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "smdsm: cannot write %s\n", o.output.c_str());
    return 1;
  }
  // Each result column is followed by <name>_model; the unit line repeats its unit; rows shorter
  // than the header are padded with empty fields.
  for (size_t j = 0; j < table.names.size(); ++j) {
    out << table.names[j] << ';';
    if (channelOf[j] >= 0) out << table.names[j] << "_model;";
  }
  out << "\r\n";
  if (!table.units.empty()) {
    for (size_t j = 0; j < table.names.size(); ++j) {
      const std::string unit = j < table.units.size() ? table.units[j] : "";
      out << unit << ';';
      if (channelOf[j] >= 0) out << unit << ';';
    }
    out << "\r\n";
  }
  for (size_t i = 0; i < n; ++i) {
    const auto& row = table.rows[i];
    for (size_t j = 0; j < table.names.size(); ++j) {
      const std::string field = j < row.size() ? row[j] : "";
      out << field << ';';
      // The model value takes the width and decimals of the recorded field beside it.
      if (channelOf[j] >= 0) out << LikeRecorded(model[i][static_cast<size_t>(channelOf[j])], field) << ';';
    }
    out << "\r\n";
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "smdsm: cannot write %s\n", o.output.c_str());
    return 1;
  }

  // The report.
  struct Quantity {
    const char* text;
    const char* column;
    int channel, low, high;  // limit channels, -1: none
  };
  const Quantity quantities[] = {
      {"Metallurgical length [mm]", "MetallurgicalLengthMax", kMetallurgicalLength, -1, kMetallurgicalLengthMax},
      {"Liquid-pool length [mm]", "LiquidPoolLengthMax", kLiquidLength, kLiquidLengthMin, -1},
      {"Unbending temperature [degC]", "Tunbendig", kTunbending, kTunbendingMin, kTunbendingMax},
      {"End-of-cage temperature [degC]", "Tend", kTend, kTendMin, kTendMax},
  };
  std::printf("\n== Replay of %s: heat %d, %zu rows over %.0f s (timeline: %s), computed in %.1f s ==\n",
              o.input.c_str(), heat, n, origin + times.back(), timeSource.c_str(), seconds);
  std::printf("%-32s %-24s %-24s %s\n", "", "recorded min .. max", "model min .. max", "model outside its limits");
  for (const Quantity& q : quantities) {
    Range recorded, computed;
    double below = 0, above = 0;
    const int col = cols.Find(q.column);
    for (size_t i = 0; i < n; ++i) {
      if (col >= 0) recorded.Add(Field(table.rows[i], col));
      const double v = model[i][static_cast<size_t>(q.channel)];
      computed.Add(v);
      // Row i stands for the time since the row before it.
      const double span = i > 0 ? times[i] - times[i - 1] : origin;
      // Example: times 0, 5, 12 with origin 5 give spans of 5, 5 and 7 s. A NaN value or NaN limit
      // compares false and adds nothing.
      if (q.low >= 0 && v < model[i][static_cast<size_t>(q.low)]) below += span;
      if (q.high >= 0 && v > model[i][static_cast<size_t>(q.high)]) above += span;
    }
    std::string text;
    // Names only the limits the quantity has, e.g. "below 3 s, above 0 s" for the unbending
    // temperature.
    if (q.low >= 0) text = "below " + std::to_string(std::lround(below)) + " s";
    if (q.high >= 0) text += (text.empty() ? "above " : ", above ") + std::to_string(std::lround(above)) + " s";
    std::printf("%-32s %-24s %-24s %s\n", q.text, col >= 0 ? recorded.Text(0).c_str() : "(not recorded)",
                computed.Text(0).c_str(), text.c_str());
  }
  if (answers.technology > 0)
    std::printf("SmSTechnology answered %d times with a code (last %d): a recorded value was replaced\n",
                answers.technology, answers.lastTechnology);
  if (answers.cooling > 0)
    std::printf("SmSSecondaryCooling answered %d times with a code (last %d): a loop's check (see the event log)\n",
                answers.cooling, answers.lastCooling);
  std::printf("Written: %s\n", o.output.c_str());
  return 0;
}

}  // namespace

// Leading and trailing spaces are allowed, so " 12.5 " gives 12.5. "12,5", an empty or all-space
// field, infinities and NaN give false and leave out unchanged.
bool FieldNumber(const std::string& field, double& out) {
  const char* s = field.c_str();
  while (*s == ' ') ++s;
  if (*s == 0) return false;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  while (end && *end == ' ') ++end;
  if (end == s || !end || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool FieldDateTime(const std::string& field, double& seconds) {
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // Reads day/month/two-digit year hour:minute:second, with years taken as 2000 to 2099; a seventh
  // conversion means text follows the time, and the field is refused.
  if (std::sscanf(field.c_str(), " %2d/%2d/%2d %2d:%2d:%2d%c", &d, &mo, &y, &h, &mi, &s, &tail) != 6) return false;
  if (d < 1 || d > 31 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59 || y < 0 || h < 0 || mi < 0 || s < 0)
    return false;
  // Days since 2000-01-01 of the civil calendar.
  const long yy = 2000 + y - (mo <= 2 ? 1 : 0);
  const long era = yy / 400;
  const long yoe = yy - era * 400;
  const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Trace for 01/01/00 00:00:00: yy 1999, era 4, yoe 399, doy 306, doe 146037, and days 584388 +
  // 146037 - 719468 - 10957 = 0, so 0 s.
  const long days = era * 146097 + doe - 719468 - 10957;
  seconds = static_cast<double>(days) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
  return true;
}

bool ReadTrendTable(const std::string& file, TrendTable& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file;
    return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The CR of CRLF lines is dropped and blank lines are skipped, so they never become rows.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty()) {
    error = file + " is empty";
    return false;
  }
  out = TrendTable{};
  out.names = SplitFields(lines[0]);
  size_t first = 1;
  // The unit line: its fields are no numbers where the data has them.
  if (lines.size() > 1) {
    const auto fields = SplitFields(lines[1]);
    bool numbers = false;
    for (const auto& f : fields) {
      double v = 0;
      numbers = numbers || FieldNumber(f, v);
    }
    // The second line becomes units only when none of its fields parses as a number; a first data
    // line of numbers stays data.
    if (!numbers) {
      out.units = fields;
      first = 2;
    }
  }
  // A file of only names (and units) returns true with no rows; Run reports that case.
  for (size_t i = first; i < lines.size(); ++i) out.rows.push_back(SplitFields(lines[i]));
  return true;
}

bool WantsReplay(int argc, char** argv) {
  // Any argument equal to --replay selects the replay, wherever it stands.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--replay") == 0) return true;
  return false;
}

int ReplayMain(int argc, char** argv, Utf16Conversion utf16) {
  Options o;
  // -1 from ParseOptions means run; 0 or 2 is returned as the exit code.
  if (const int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;
  return Run(o, utf16);
}

}  // namespace smdsm
