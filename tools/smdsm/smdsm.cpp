// smdsm: runs the solidification model on a caster description and reports
// what a plant engineer wants to see. Written only against LSmDSMX.h.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "LSmDSMX.h"
#include "Options.h"
#include "Plant.h"
#include "Report.h"
#include "Run.h"
#include "Svg.h"
#include "Workdir.h"
#include "replay.h"

namespace fs = std::filesystem;
using namespace smdsm;

namespace {

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kNotSteady = 3, kLiquidAtEnd = 4 };

// Nodes through the thickness of what-if runs on the built-in caster.
constexpr int kWhatIfThicknessNodes = 30;

std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// A restart field is a header of three 32-bit counts and the enthalpies;
// the library refuses one of another mesh and starts cold, so say it here.
bool RestartFits(const std::string& file, const SmDimensionRecord& dim) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[12];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) {
    std::fprintf(stderr, "smdsm: cannot read the restart file %s\n", file.c_str());
    return false;
  }
  auto count = [&](int at) {
    return static_cast<int32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<uint32_t>(h[at + 3]) << 24);
  };
  if (count(0) != dim.nw || count(4) != dim.nh || count(8) != dim.nz) {
    std::fprintf(stderr, "smdsm: the restart file %s holds a %d x %d x %d field, the calculation has %d x %d x %d\n",
                 file.c_str(), count(0), count(4), count(8), dim.nw, dim.nh, dim.nz);
    return false;
  }
  return true;
}

int Run(Options& o) {
  // Paths of the command line are meant from where smdsm was started.
  for (std::string* p : {&o.config, &o.svg, &o.fieldXlsx, &o.panel, &o.restart, &o.saveRestart}) *p = Absolute(*p);
  Workdir work;
  if (!work.Open(o.workdir, o.keepWorkdir)) return kFailed;
  if (work.Private() && o.keepWorkdir) std::fprintf(stderr, "smdsm: working directory %s\n", work.Root().c_str());

  const int init = SmInit(o.logLevel, 1, o.port);
  if (init != 0 && init != SM_ERR_DIRECTORY && init != SM_ERR_TEMP_DIRECTORY) {
    std::fprintf(stderr, "smdsm: SmInit failed with code %d (see the event log)\n", init);
    return kFailed;
  }
  struct Done {
    ~Done() {
      SmStopThread();
      SmDoneThread();
      SmDone();
    }
  } done;

  const std::u16string name = ToUtf16(o.config.empty() ? std::string("SmCasterKL01.xlsx") : o.config);
  const int rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str()));
  if (rc == 115 && o.config.empty())
    std::printf("smdsm: running the built-in caster\n");
  else if (rc == 115)
    std::fprintf(stderr, "smdsm: could not read %s; running the built-in caster instead (see the event log)\n",
                 o.config.c_str());
  else if (rc != 0)
    std::fprintf(stderr, "smdsm: loading the configuration gave code %d (see the event log)\n", rc);

  // What-if answers on the built-in caster are read on a mesh that resolves
  // the shell in the mould: twice the library's nodes through the thickness
  // (the mould-exit shell within 1.5 mm of a mesh twice as fine again; the
  // library's real-time mesh reads it 2-3 mm thinner still). A workbook's
  // mesh is the plant's and stays.
  if (o.mesh == std::array<int, 3>{} && rc == 115) {
    SmDimensionRecord d{};
    if (SmGetDimension(&d) == 0 && d.nh < kWhatIfThicknessNodes) SmSetMesh(0, kWhatIfThicknessNodes, 0);
  }
  if (o.mesh != std::array<int, 3>{}) {
    if (const int m = SmSetMesh(o.mesh[0], o.mesh[1], o.mesh[2]); m != 0)
      std::fprintf(stderr, "smdsm: mesh %d,%d,%d is out of bounds (code %d); see --help and the event log\n",
                   o.mesh[0], o.mesh[1], o.mesh[2], m);
  }
  Plant plant;
  if (!LoadPlant(plant)) return kFailed;
  const double castTemp = o.castTemp > 0 ? o.castTemp : SmTemperatureLiquidus() + o.superheat;

  Feed feed = FeedSpeed(plant, o, o.speeds.front(), castTemp);

  // Cold unless asked otherwise: no field of an earlier run in this directory.
  std::error_code ec;
  if (!o.restart.empty()) {
    SmDimensionRecord dim{};
    SmGetDimension(&dim);
    if (!RestartFits(o.restart, dim)) return kUsage;
    fs::copy_file(o.restart, work.RestartFile(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "smdsm: cannot use the restart file %s: %s\n", o.restart.c_str(), ec.message().c_str());
      return kFailed;
    }
  } else if (fs::exists(work.RestartFile(), ec)) {
    fs::remove(work.RestartFile(), ec);
    std::fprintf(stderr, "smdsm: removed the field an earlier run left in %s (cold start; see --restart)\n",
                 work.Root().c_str());
  }

  // Steady answers come from the steady state the library computes for the
  // process data when it builds a calculation without a stored field: one
  // build per speed, read before the thread runs, so the answer does not
  // depend on how the machine's load interleaves the steps and the passes.
  // A stored field (--restart), --transient, or a start the library did not
  // take from the steady state (operation modes without a full strand, a
  // configuration that asks for the uniform start) run the calculation
  // instead until its results stop moving, from the first such speed on.
  const bool transient = o.transient || !o.restart.empty();
  const std::size_t count = o.speeds.size();
  std::size_t first = 0;  // the first speed the calculation runs for
  bool startSteady = false;
  std::vector<Results> rows;
  if (!transient) {
    for (; first < count; ++first) {
      const double speed = o.speeds[first];
      if (first > 0) {
        SmDoneThread();
        feed = FeedSpeed(plant, o, speed, castTemp);
        fs::remove(work.RestartFile(), ec);
      }
      char label[32];
      std::snprintf(label, sizeof label, "%.2f m/min", speed);
      const SteadyState st = BuildSteady(o, label);
      if (st.stalled) return kFailed;
      if (!st.steady) {
        std::fprintf(stderr,
                     "smdsm: the library did not start from the steady state at %.2f m/min (see the event log); "
                     "running the calculation instead\n",
                     speed);
        break;
      }
      Results r = Collect(plant, o, feed);
      r.steady = true;
      r.wallSeconds = st.wallSeconds;
      if (r.liquidAtEnd) std::fprintf(stderr, "smdsm: liquid at the end of the machine at %.2f m/min\n", speed);
      rows.push_back(std::move(r));
    }
    if (first == count) {
      // The restart file is written by the running calculation.
      if (!o.saveRestart.empty() && !WriteStoredField(o, work.RestartFile())) return kFailed;
      SmStopThread();
      SmDoneThread();
    } else if (const int started = SmStartThread(); started != 0) {
      std::fprintf(stderr, "smdsm: the calculation could not be started (code %d, see the event log)\n", started);
      return kFailed;
    }
  } else {
    int started = SmInitThread();
    startSteady = StartField() == SM_START_STEADY_STATE;
    if (started == 0) started = SmStartThread();
    if (started != 0) {
      std::fprintf(stderr, "smdsm: the calculation could not be started (code %d, see the event log)\n", started);
      return kFailed;
    }
  }

  for (std::size_t s = first; s < count; ++s) {
    const double speed = o.speeds[s];
    if (s > first) feed = FeedSpeed(plant, o, speed, castTemp);
    char label[32];
    std::snprintf(label, sizeof label, "%.2f m/min", speed);
    // From the library's steady state of this speed the strand need not pass
    // the machine first; from anything else it must.
    const SteadyState st = RunToSteady(plant, o, speed, label, s == first && startSteady);
    if (st.stalled) {
      std::fprintf(stderr, "smdsm: the calculation stopped counting (see the event log)\n");
      return kFailed;
    }
    // The last state is read from the stopped calculation.
    if (s + 1 == count) {
      SmStopThread();
      SmDoneThread();
    }
    Results r = Collect(plant, o, feed);
    r.steady = st.steady;
    r.wallSeconds = st.wallSeconds;
    r.modelSeconds = st.modelSeconds;
    if (!st.steady)
      std::fprintf(stderr, "smdsm: no steady state at %.2f m/min within %.0f s; the results are those of the last output\n",
                   speed, o.timeLimit);
    if (r.liquidAtEnd) std::fprintf(stderr, "smdsm: liquid at the end of the machine at %.2f m/min\n", speed);
    rows.push_back(std::move(r));
  }

  if (!o.saveRestart.empty()) {
    fs::copy_file(work.RestartFile(), o.saveRestart, fs::copy_options::overwrite_existing, ec);
    if (ec)
      std::fprintf(stderr, "smdsm: cannot save the restart field to %s: %s\n", o.saveRestart.c_str(),
                   ec.message().c_str());
  }

  if (o.sweep)
    PrintSweep(stdout, plant, o, rows);
  else
    PrintResults(stdout, plant, o, rows.back());
  std::fflush(stdout);
  if (!o.svg.empty() && !WriteStrandSvg(o.svg, plant, o, rows.back())) return kFailed;
  if (!o.fieldXlsx.empty()) {
    const std::u16string xlsx = ToUtf16(o.fieldXlsx);
    if (const int code = SmExportTempFieldFile(reinterpret_cast<const SM_CHAR16*>(xlsx.c_str())); code != 0) {
      std::fprintf(stderr, "smdsm: the field workbook could not be written to %s (code %d, see the event log)\n",
                   o.fieldXlsx.c_str(), code);
      return kFailed;
    }
  }
  if (!o.panel.empty()) {
    const std::u16string panel = ToUtf16(o.panel);
    if (const int p = SmExportPanel(reinterpret_cast<const SM_CHAR16*>(panel.c_str()), o.gside); p != 0) {
      std::fprintf(stderr, "smdsm: the panel could not be written to %s (code %d, see the event log)\n",
                   o.panel.c_str(), p);
      return kFailed;
    }
  }

  bool steady = true, liquid = false;
  for (const Results& r : rows) steady &= r.steady, liquid |= r.liquidAtEnd;
  if (!steady) return kNotSteady;
  if (liquid) return kLiquidAtEnd;
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (smdsm::WantsReplay(argc, argv)) return smdsm::ReplayMain(argc, argv, ToUtf16);
  Options o;
  if (const int rc = ParseArgs(argc, argv, o); rc >= 0) return rc;
  return Run(o);
}
