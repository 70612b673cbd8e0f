/*
 * Reads smdsm's command line against one table in which each row holds an option name, its
 * argument label, help text and a setter that validates the value and writes it into Options.
 * ParseArgs walks argv left to right, finds a row by exact name, takes the next argument as value
 * when the row has one, and stops at the first failure; Usage prints the same table, so the two
 * stay in step. --speed and --sweep both write speeds, so the later one wins.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

namespace smdsm {

namespace {

// The whole string must be consumed and the result finite, so "", "1.5x", "inf", "nan" and
// overflowing values fail; out is untouched on failure.
bool ParseDouble(const char* s, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Base 10, whole string; the range of plus or minus one million keeps the value within int before
// the cast.
bool ParseInt(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Closed range; NaN fails both comparisons.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Speed limits in m/min for --speed, --sweep and --mould-ref-speed.
constexpr double kMinSpeed = 0.05, kMaxSpeed = 10;

struct OptionRow {
  const char* name;
  const char* arg;   // nullptr: a flag
  const char* help;  // lines after the first are indented
  // Returns false to reject the value; ParseArgs then reports it and exits with 2.
  std::function<bool(Options&, const char*)> set;
};

// Built once on first use; the row order is the order Usage prints.
const std::vector<OptionRow>& Table() {
  static const std::vector<OptionRow> rows = {
      {"--config", "FILE", "configuration workbook (.xlsx); without it the built-in caster",
       [](Options& o, const char* v) { return o.config = v, true; }},
      {"--speed", "V", "casting speed in m/min (default 1.0)",
       [](Options& o, const char* v) {
         double s;
         if (!ParseDouble(v, s) || !InRange(s, kMinSpeed, kMaxSpeed)) return false;
         // A single speed replaces any list from an earlier --sweep and clears the sweep flag.
         o.speeds = {s};
         o.sweep = false;
         return true;
       }},
      {"--sweep", "A:B:STEP",
       "one steady state per speed A, A+STEP, ... B (m/min), printed as one\n"
       "table row each: e.g. --sweep 0.6:1.6:0.2",
       [](Options& o, const char* v) { return o.sweep = ParseSweep(v, o.speeds); }},
      {"--cast-temp", "T", "cast temperature in degC (default: liquidus + superheat)",
       [](Options& o, const char* v) { return ParseDouble(v, o.castTemp) && InRange(o.castTemp, 1200, 1700); }},
      {"--superheat", "K", "superheat above the liquidus when --cast-temp is not given (default 30)",
       [](Options& o, const char* v) { return ParseDouble(v, o.superheat) && InRange(o.superheat, 0, 150); }},
      {"--level", "MM", "mould level below the mould top in mm (default 100)",
       [](Options& o, const char* v) { return ParseDouble(v, o.level) && o.level > 0 && o.level < 700; }},
      {"--mode", "M", "operation mode: 3 full strand (default), 2 start with the\ndummy bar, 7 tail-out",
       [](Options& o, const char* v) { return ParseInt(v, o.mode); }},
      {"--mesh", "NW,NH,NZ",
       "nodes across the half width, through the thickness and along\n"
       "the strand (default: the configuration's; on the built-in caster\n"
       "32,30,1000, twice the library's 15 through the thickness)",
       [](Options& o, const char* v) { return ParseMesh(v, o.mesh); }},
      {"--keep-cooling", nullptr,
       "keep the configured loop flows and mould water at every speed\n"
       "(default: they follow the speed, see below)",
       [](Options& o, const char*) { return o.followSpeed = false, true; }},
      {"--mould-ref-speed", "V", "speed in m/min at which the configured mould water holds (default 1.0)",
       [](Options& o, const char* v) {
         return ParseDouble(v, o.mouldRefSpeed) && InRange(o.mouldRefSpeed, kMinSpeed, kMaxSpeed);
       }},
      {"--workdir", "DIR",
       "working directory (log, field files, written workbook); kept.\n"
       "Default: a fresh private directory, removed at the end",
       [](Options& o, const char* v) { return o.workdir = v, !o.workdir.empty(); }},
      {"--keep-workdir", nullptr, "keep the private working directory and print its name",
       [](Options& o, const char*) { return o.keepWorkdir = true, true; }},
      {"--restart", "FILE", "start from this enthalpy field (EEEX01.BIN of an earlier run)\ninstead of a cold start",
       [](Options& o, const char* v) { return o.restart = v, !o.restart.empty(); }},
      {"--save-restart", "FILE", "copy the final enthalpy field there (for a later --restart)",
       [](Options& o, const char* v) { return o.saveRestart = v, !o.saveRestart.empty(); }},
      {"--transient", nullptr,
       "run the calculation until its results stay within the tolerances\n"
       "below, instead of reading the steady state the library computes\n"
       "(always so with --restart)",
       [](Options& o, const char*) { return o.transient = true, true; }},
      {"--time-limit", "S", "wall-clock seconds allowed per steady state (default 300)",
       [](Options& o, const char* v) { return ParseDouble(v, o.timeLimit) && o.timeLimit > 0; }},
      {"--tolerance", "MM",
       "steady when the metallurgical length moves by less than MM\n"
       "(default 1) and the surface temperatures by less than 0.2 K ...",
       [](Options& o, const char* v) { return ParseDouble(v, o.tolerance) && o.tolerance > 0; }},
      {"--stable", "N", "... over N successive analysed outputs of the model (default 20)",
       [](Options& o, const char* v) { return ParseInt(v, o.stableOutputs) && o.stableOutputs > 0; }},
      {"--log-level", "N", "event log verbosity 0..2 (default 1)",
       [](Options& o, const char* v) { return ParseInt(v, o.logLevel) && o.logLevel >= 0 && o.logLevel <= 2; }},
      {"--svg", "FILE", "draw the surface temperatures of the three faces and the shell\nalong the strand (SVG)",
       [](Options& o, const char* v) { return o.svg = v, !o.svg.empty(); }},
      {"--field-xlsx", "FILE", "also write the field workbook of the last state (cuts, fronts,\nresults; .xlsx)",
       [](Options& o, const char* v) { return o.fieldXlsx = v, !o.fieldXlsx.empty(); }},
      {"--panel", "FILE", "also write the temperature panel (.png or .jpg)",
       [](Options& o, const char* v) { return o.panel = v, !o.panel.empty(); }},
      {"--gside", "N", "panel sections: 0 centre (default), 1 SR face, 3 LR face",
       [](Options& o, const char* v) { return ParseInt(v, o.gside); }},
      {"--port", "N", "serve the HTTP data server on port N while running\n(live view: http://localhost:N/LIVE)",
       [](Options& o, const char* v) { return ParseInt(v, o.port) && o.port > 0 && o.port <= 65535; }},
      {"--quiet", nullptr, "no progress lines on stderr", [](Options& o, const char*) { return o.quiet = true, true; }},
  };
  return rows;
}

}  // namespace

// Splits at the first two colons; the third part runs to the end, so a fourth field makes it fail
// ParseDouble.
bool ParseSweep(const std::string& text, std::vector<double>& speeds) {
  double v[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t to = i < 2 ? text.find(':', from) : text.size();
    if (to == std::string::npos) return false;
    if (!ParseDouble(text.substr(from, to - from).c_str(), v[i])) return false;
    from = to + 1;
  }
  const double a = v[0], b = v[1], step = v[2];
  // B must be at least A and the step positive.
  if (!InRange(a, kMinSpeed, kMaxSpeed) || !InRange(b, a, kMaxSpeed) || !(step > 0)) return false;
  // The 1e-9 absorbs rounding: 0.6:1.6:0.2 gives (1.0 / 0.2) just under 5, floored to 5 plus 1, so
  // six speeds from 0.6 to 1.6.
  const double count = std::floor((b - a) / step + 1e-9) + 1;
  if (count > 100) return false;
  // speeds is cleared only after every check passes, so a refused sweep leaves the earlier list.
  speeds.clear();
  for (int i = 0; i < static_cast<int>(count); ++i)
    speeds.push_back(std::round((a + i * step) * 1e9) / 1e9);  // 0.6 + 5 * 0.2 is 1.6, not 1.5999...
  return true;
}

bool ParseMesh(const std::string& text, std::array<int, 3>& mesh) {
  std::stringstream in(text);
  std::string part;
  std::array<int, 3> m{};
  for (int i = 0; i < 3; ++i) {
    // Each of the three parts must be a positive integer.
    if (!std::getline(in, part, ',') || !ParseInt(part.c_str(), m[i]) || m[i] <= 0) return false;
  }
  // Any part after the third rejects the text; mesh is written only on success.
  if (std::getline(in, part, ',')) return false;
  mesh = m;
  return true;
}

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: smdsm [options]\n"
               "Computes the steady state of the slab caster's strand with the dynamic\n"
               "solidification model, then prints the metallurgical and liquid-pool lengths,\n"
               "the surface temperatures and shells at the segment ends, the cooling loops\n"
               "and the unbending and end-of-cage temperatures.\n\nOptions:\n");
  for (const OptionRow& r : Table()) {
    std::string head = std::string("  ") + r.name + (r.arg ? std::string(" ") + r.arg : std::string());
    std::string help = r.help;
    // After each line break 24 blanks are inserted, and the search resumes right after the break,
    // inside the inserted blanks.
    for (std::size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
      help.insert(nl + 1, std::string(24, ' '));
    // Heads shorter than 23 characters are padded to 23 plus one blank, so help starts in column
    // 24 like the continuation lines; longer heads put the help on the next line at the same
    // indent.
    if (head.size() < 23)
      std::fprintf(out, "%-23s %s\n", head.c_str(), help.c_str());
    else
      std::fprintf(out, "%s\n%24s%s\n", head.c_str(), "", help.c_str());
  }
  // Written by hand, as --replay and --help are not rows of the table.
  std::fprintf(out,
               "  --replay FILE.CSV     run the model on a recorded trend file instead (see\n"
               "                        smdsm --replay FILE.CSV --help)\n"
               "  --help                this text\n\n"
               "A run starts without a stored field in its own working directory, so that no\n"
               "field left by another run is read. For each speed the library builds the\n"
               "calculation from the steady state of the strand for the process data (marched\n"
               "down the strand, boundary conditions renewed from it until they hold), and\n"
               "smdsm reads that state before the calculation runs: two identical commands\n"
               "give identical output. --transient (and --restart) run the calculation\n"
               "instead until the results stop moving. Unless --keep-cooling is given, each loop gets the flow its\n"
               "cooling curve gives at the casting speed, and the mould heat follows the speed\n"
               "by the mean of the dwell-time law q(t) = A - B*sqrt(t) (Savage and Pritchard),\n"
               "scaled to the configured mould water at --mould-ref-speed.\n\n"
               "Exit codes: 0 steady results; 1 the model could not run; 2 bad command line;\n"
               "3 no steady state (within the time limit); 4 liquid at the end of the machine.\n");
}

// Returns 0 after printing help, 2 with a message on stderr for an unknown option, a missing value
// or a refused value, and -1 once every argument is accepted.
int ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help ends parsing at once, whatever follows.
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : Table())
      if (a == r.name) row = &r;
    if (!row) {
      std::fprintf(stderr, "smdsm: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
    const char* value = nullptr;
    if (row->arg) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "smdsm: option %s needs a value %s\n", row->name, row->arg);
        return 2;
      }
      // The next argument is taken as the value even if it starts with "--".
      value = argv[++i];
    }
    if (!row->set(o, value)) {
      // Flags pass a null value, printed as empty.
      std::fprintf(stderr, "smdsm: bad value for %s: %s (see --help)\n", row->name, value ? value : "");
      return 2;
    }
  }
  return -1;
}

}  // namespace smdsm
