// A long run of the library as a plant host drives it, to show that nothing
// grows while it runs: resident memory, open descriptors, threads, the size
// of its log folder.
//
// The host casts the built-in caster for a given span of model time (30 h by
// default) as fast as the library computes it:
//  - heats every 45 model minutes (SmFinishHeat, SmNewHeat, a steel change
//    with SmStandardSteelUM) and a new sequence every 6 heats, for which the
//    calculation is stopped and built anew (SmStopThread, SmDoneThread,
//    SmInitThread, SmStartThread);
//  - a process-data thread that sets casting speed and temperature
//    (SmSTechnology), secondary cooling by the loops' curves
//    (SmSSecondaryCooling), mould and strand data, every 100 ms;
//  - a query thread that reads the results (field address and cuts, segment
//    and loop values, lengths, trend channels) every 50 ms;
//  - a configuration reload (SmInputData) every 5 model minutes;
//  - exports every 30 model minutes: the configuration workbook
//    (SmOutputData), the steel table (SmWriteSteel), the temperature panel
//    (SmExportPanel), the field dumps (text and binary), and the HTTP data
//    server's status, panel and workbooks.
//
// It prints a table of the resources at the start, at every report interval
// and at the end, and exits 1 when the resident memory or the descriptors at
// the end lie outside the band stated in the table's header (measured from
// the first report after the warm-up), or when the calculation stalls.
//
//   soak_host [--hours H | --minutes M] [--mesh NW,NH,NZ] [--report M]
//             [--reload M] [--export M] [--heat M] [--sequence HEATS]
//             [--dir FOLDER] [--no-http]
// (M: model minutes; defaults as above: report 60, reload 5, export 30,
// heat 45, 6 heats per sequence).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "field/UoTempField.h"
#include "steel/IdsBuiltin.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The library steps 0.5 s and 0.75 s of model time alternately.
constexpr double kModelSecondsPerStep = 0.625;
constexpr int kCounterWrap = 1000000;

struct Options {
  double modelSeconds = 30 * 3600.0;
  int mesh[3] = {0, 0, 0};  // 0: the library's default
  double reportSeconds = 3600;
  double reloadSeconds = 300, exportSeconds = 1800, heatSeconds = 2700;
  int heatsPerSequence = 6;
  fs::path dir;
  bool http = true;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const char* value = a + 1 < argc ? argv[a + 1] : nullptr;
    if (arg == "--no-http") {
      o.http = false;
      continue;
    }
    if (!value) return false;
    ++a;
    if (arg == "--hours") {
      o.modelSeconds = std::atof(value) * 3600;
    } else if (arg == "--minutes") {
      o.modelSeconds = std::atof(value) * 60;
    } else if (arg == "--report") {
      o.reportSeconds = std::atof(value) * 60;
    } else if (arg == "--reload") {
      o.reloadSeconds = std::atof(value) * 60;
    } else if (arg == "--export") {
      o.exportSeconds = std::atof(value) * 60;
    } else if (arg == "--heat") {
      o.heatSeconds = std::atof(value) * 60;
    } else if (arg == "--sequence") {
      o.heatsPerSequence = std::atoi(value);
    } else if (arg == "--dir") {
      o.dir = value;
    } else if (arg == "--mesh") {
      if (std::sscanf(value, "%d,%d,%d", &o.mesh[0], &o.mesh[1], &o.mesh[2]) != 3) return false;
    } else {
      return false;
    }
  }
  return o.modelSeconds > 0 && o.reportSeconds > 0 && o.reloadSeconds > 0 && o.exportSeconds > 0 &&
         o.heatSeconds > 0 && o.heatsPerSequence > 0;
}

// ---- resources of this process ---------------------------------------------

long StatusField(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return -1;
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
    --n;  // the one opendir holds
  }
  return n;
}

struct FolderSize {
  uintmax_t log = 0;    // the event log files
  uintmax_t total = 0;  // everything in the log folder
  int files = 0;
};

FolderSize SizeOf(const fs::path& dir) {
  FolderSize s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const uintmax_t size = e.file_size(ec);
    if (ec) continue;
    ++s.files;
    s.total += size;
    if (e.path().filename().string().rfind("SmDSMX", 0) == 0) s.log += size;
  }
  return s;
}

// ---- model time ---------------------------------------------------------------

// Model seconds from the step counter, which wraps at 1 000 000 and may
// start again at 0 with a new calculation.
class ModelClock {
 public:
  double Seconds() {
    const int c = SmCounter();
    if (c >= last_)
      steps_ += c - last_;
    else if (last_ > kCounterWrap - 100000)
      steps_ += c + kCounterWrap - last_;
    else
      steps_ += c;  // a new calculation that counts from 0
    last_ = c;
    return static_cast<double>(steps_) * kModelSecondsPerStep;
  }

 private:
  long steps_ = 0;
  int last_ = 0;
};

// ---- the HTTP data server as a client sees it ----------------------------------

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// The status code of GET `path`, 0 when there is no answer.
int HttpGet(int port, const std::string& path, std::size_t* bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  timeval tv{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET " + path + " HTTP/1.0\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[65536];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (bytes) *bytes = answer.size();
  if (answer.rfind("HTTP/1.0 ", 0) != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}

// ---- the host ---------------------------------------------------------------------

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
const SM_CHAR16* W(const std::u16string& s) { return reinterpret_cast<const SM_CHAR16*>(s.c_str()); }

struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<double> speed{1.2};  // m/min
  std::atomic<long> processCalls{0}, processCodes{0}, queries{0};
  std::atomic<int> firstProcessCode{0};
  std::mutex m;
  std::condition_variable cv;

  // Waits `ms` or until the run stops; false when it stops.
  bool Pause(int ms) {
    std::unique_lock<std::mutex> lock(m);
    return !cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
  }
};

void ProcessDataThread(Shared& s) {
  int loops = 0;
  SmCasterLayout layout{};
  if (SmGetCasterLayout(&layout) == 0) loops = std::clamp(layout.Loops, 0, 20);
  int turn = 0;
  while (s.Pause(100)) {
    ++turn;
    const double v = s.speed.load();
    int codes[4] = {0, 0, 0, 0};
    codes[0] = SmSTechnology(1545 + 5 * std::sin(turn * 0.01), v, 100 + 3 * std::sin(turn * 0.1), 3, 0);
    // Flows by the loops' cooling curves at the speed, and the pressures
    // the model expects for them, as a plant's loop controllers would give.
    SmSecondaryCoolingBlock sc{};
    SmGetSecondaryCooling(&sc);
    double pressure[20] = {};
    SmGetTheoreticallyPressure(pressure);
    for (int l = 0; l < loops; ++l) {
      double flow = 0;
      if (SmGetCurveFlow(l, v, &flow) == 0) sc.Flow[l] = flow;
      if (pressure[l] > 0) sc.Pressure[l] = pressure[l];
    }
    sc.Twater = 25;
    sc.Pwater = 8;
    codes[1] = SmSSecondaryCooling(sc);
    if (turn % 10 == 0) {
      SmMoldBlock mb{};
      mb.Frequency = 120;
      mb.Amplitude = 4;
      mb.Thickness = 220;
      mb.ActualWidth = 1500;
      codes[2] = SmSMold(mb);
      SmStrandBlock st{};
      st.STROperationMode = 3;
      st.DRVCastingSpeed = v;
      codes[3] = SmSStrand(st);
    }
    ++s.processCalls;
    for (int c : codes)
      if (c != 0) {
        ++s.processCodes;
        int none = 0;
        s.firstProcessCode.compare_exchange_strong(none, c);
        break;
      }
  }
}

void QueryThread(Shared& s) {
  std::vector<double> seg(125), cool(120), pyro(15), loop(22), vv(1007);
  while (s.Pause(50)) {
    int32_t iek = 0, jek = 0, kk = 0;
    const double* blob = nullptr;
    if (SmGetTemperature3DPointer(&iek, &jek, &kk, &blob) == 0 && blob && iek > 0 && jek > 0 && kk > 0) {
      volatile double sink = blob[0] + blob[static_cast<std::size_t>(iek) * jek * kk - 1];
      (void)sink;
    }
    void* cut = nullptr;
    SmGetTemp_SR(&iek, &kk, &cut);
    SmGetTemp_CW(&iek, &kk, &cut);
    SmGetSegmentTemperatures(seg.data());
    SmGetCoolingTemperatures(cool.data());
    SmGetPyrometerTemperatures(pyro.data());
    SmGetCoolingLoopInfo(0, loop.data());
    SmGetVirtualValues(vv.data(), static_cast<int32_t>(vv.size()));
    volatile double sink = SmMetalurgicalLength() + SmLiquidLength() + SmTemperatureUnBendig() + SmTemperatureEnd();
    (void)sink;
    ++s.queries;
  }
}

// Writes the field's text and binary dumps as an export would: under the
// library's model lock.
bool DumpField() {
  auto& lib = sm::Library();
  std::lock_guard<std::recursive_mutex> lock(lib.ModelMutex);
  if (!lib.InitData || !lib.InitData->VoTemperature) return false;
  try {
    lib.InitData->VoTemperature->WriteFileTXT();
    lib.InitData->VoTemperature->WriteFileEntalpie();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soak: field dump failed: %s\n", e.what());
    return false;
  }
}

struct Row {
  double model = 0, wall = 0;
  long rssKiB = 0;
  int fds = 0;
  long threads = 0;
  FolderSize folder;
};

Row Measure(double model, double wall, const fs::path& logDir) {
  Row r;
  r.model = model;
  r.wall = wall;
  r.rssKiB = StatusField("VmRSS:");
  r.fds = OpenDescriptors();
  r.threads = StatusField("Threads:");
  r.folder = SizeOf(logDir);
  return r;
}

void PrintRow(const char* what, const Row& r) {
  std::printf("%-8s %9.2f %9.1f %7.0f %9.1f %5d %7ld %9.2f %9.2f %6d\n", what, r.model / 3600, r.wall,
              r.wall > 0 ? r.model / r.wall : 0.0, r.rssKiB / 1024.0, r.fds, r.threads, r.folder.log / 1048576.0,
              r.folder.total / 1048576.0, r.folder.files);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: soak_host [--hours H | --minutes M] [--mesh NW,NH,NZ] [--report M] [--reload M] "
                 "[--export M] [--heat M] [--sequence HEATS] [--dir FOLDER] [--no-http]\n");
    return 2;
  }
  // A project folder of its own: the log folder below it, the exports in it.
  const bool ownDir = o.dir.empty();
  if (ownDir) o.dir = fs::temp_directory_path() / ("smsoak-" + std::to_string(getpid()));
  const fs::path logDir = o.dir / "log" / "qvelt";
  fs::create_directories(logDir);
  fs::current_path(o.dir);
  setenv("projectdir", o.dir.c_str(), 1);
  setenv("SM_HTTP_BIND", "127.0.0.1", 1);

  const int port = o.http ? FreePort() : 0;
  int rc = SmInit(1, 1, port);
  if (rc != 0) {
    std::fprintf(stderr, "soak: SmInit returned %d\n", rc);
    return 1;
  }
  // The configuration the host reloads: a workbook that is not there gives
  // the built-in caster (code 115) and its copy "O-soak.xlsx", which is then
  // read every few model minutes.
  SmInputData(W(u"soak.xlsx"));
  const std::u16string config = u"O-soak.xlsx";
  if ((rc = SmInputData(W(config))) != 0) {
    std::fprintf(stderr, "soak: SmInputData returned %d\n", rc);
    return 1;
  }
  if (o.mesh[0] > 0 && (rc = SmSetMesh(o.mesh[0], o.mesh[1], o.mesh[2])) != 0) {
    std::fprintf(stderr, "soak: SmSetMesh returned %d\n", rc);
    return 1;
  }
  const std::string steelA(sm::IdsBuiltinText()), steelB(sm::IdsBuiltinText1012());
  SmSTechnology(1545, 1.2, 100, 3, 0);
  int heat = 1, sequence = 1;
  SmNewSequence(sequence);
  SmNewHeat(heat);
  ModelClock clock;
  auto build = [&]() {
    int r = SmInitThread();
    if (r == 0) r = SmStartThread();
    if (r != 0) std::fprintf(stderr, "soak: SmInitThread/SmStartThread returned %d\n", r);
    return r == 0;
  };
  if (!build()) return 1;

  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  std::printf("soak: %.1f model hours of the built-in caster, mesh %d x %d x %d, log level 1, HTTP %s\n",
              o.modelSeconds / 3600, dim.nw, dim.nh, dim.nz, port ? ("port " + std::to_string(port)).c_str() : "off");
  std::printf("%-8s %9s %9s %7s %9s %5s %7s %9s %9s %6s\n", "when", "model_h", "wall_s", "x_real", "rss_MiB", "fds",
              "threads", "log_MiB", "dir_MiB", "files");

  Shared shared;
  const auto start = Clock::now();
  auto wall = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  PrintRow("start", Measure(0, 0, logDir));
  std::thread process(ProcessDataThread, std::ref(shared));
  std::thread query(QueryThread, std::ref(shared));

  std::vector<Row> rows;
  double nextReport = o.reportSeconds, nextReload = o.reloadSeconds, nextExport = o.exportSeconds,
         nextHeat = o.heatSeconds;
  double model = 0, lastModel = 0, lastMove = 0;
  long reloads = 0, reloadCodes = 0, exports = 0, exportCodes = 0, httpFails = 0, dumps = 0;
  bool stalled = false;
  while (model < o.modelSeconds) {
    if (!shared.Pause(20)) break;
    model = clock.Seconds();
    const double w = wall();
    if (model > lastModel) {
      lastModel = model;
      lastMove = w;
    } else if (w - lastMove > 60) {
      std::fprintf(stderr, "soak: the calculation has not moved for 60 s\n");
      stalled = true;
      break;
    }
    // Speed: a slow swing between 0.9 and 1.5 m/min.
    shared.speed = 1.2 + 0.3 * std::sin(model / 1800.0);
    if (model >= nextReload) {
      nextReload += o.reloadSeconds;
      ++reloads;
      if (SmInputData(W(config)) != 0) ++reloadCodes;
    }
    if (model >= nextExport) {
      nextExport += o.exportSeconds;
      ++exports;
      const std::string stamp = std::to_string(static_cast<long>(model / 60));
      if (SmOutputData(W(u"export.xlsx")) != 0) ++exportCodes;
      if (SmWriteSteel() != 0) ++exportCodes;
      if (SmExportPanel(W(Wide("panel-" + std::to_string(exports % 3) + ".png")), exports % 4) != 0) ++exportCodes;
      if (DumpField()) ++dumps;
      if (port) {
        for (const char* path : {"/", "/STATUS.JSON", "/METRICS", "/PANEL.PNG?gside=1", "/DC01", "/DD01"}) {
          const int status = HttpGet(port, path, nullptr);
          // The field workbook may not be there yet (503).
          if (status != 200 && !(status == 503 && std::strcmp(path, "/DD01") == 0)) ++httpFails;
        }
      }
    }
    if (model >= nextHeat) {
      nextHeat += o.heatSeconds;
      SmFinishHeat();
      ++heat;
      if ((heat - 1) % o.heatsPerSequence == 0) {
        // A new sequence: the calculation is built anew.
        SmFinishSequence();
        SmNewSequence(++sequence);
        SmStopThread();
        SmDoneThread();
        if (!build()) {
          stalled = true;
          break;
        }
      }
      SmNewHeat(heat);
      SmStandardSteelBlock steel{};
      steel.ID_Steel = heat % 2 ? 10012 : 10338;
      steel.Group = 1;
      steel.Text = heat % 2 ? steelA.c_str() : steelB.c_str();
      SmStandardSteelUM(steel);
    }
    if (model >= nextReport) {
      while (nextReport <= model) nextReport += o.reportSeconds;
      rows.push_back(Measure(model, w, logDir));
      PrintRow("run", rows.back());
    }
  }
  shared.stop = true;
  shared.cv.notify_all();
  process.join();
  query.join();
  const Row end = Measure(model, wall(), logDir);
  PrintRow("end", end);
  SmStopThread();
  SmDoneThread();
  SmDone();
  PrintRow("done", Measure(model, wall(), logDir));

  std::printf("heats %d, sequences %d, process-data calls %ld (%ld with a code, the first %d), queries %ld, reloads %ld (%ld with a "
              "code), exports %ld (%ld with a code, %ld field dumps, %ld failed HTTP requests)\n",
              heat, sequence, shared.processCalls.load(), shared.processCodes.load(), shared.firstProcessCode.load(),
              shared.queries.load(), reloads,
              reloadCodes, exports, exportCodes, dumps, httpFails);

  // The band: from the first report on (the warm-up before it fills the
  // caches, the trend buffers and the log), memory may grow by 10 % or
  // 32 MiB, whichever is larger, and descriptors by 4.
  int status = 0;
  const Row& base = rows.empty() ? end : rows.front();
  const long rssBand = std::max<long>(32 * 1024, base.rssKiB / 10);
  std::printf("band: rss <= %.1f MiB (first report %.1f MiB + %.1f), fds <= %d (first report %d + 4)\n",
              (base.rssKiB + rssBand) / 1024.0, base.rssKiB / 1024.0, rssBand / 1024.0, base.fds + 4, base.fds);
  if (end.rssKiB > base.rssKiB + rssBand) {
    std::printf("FAIL: resident memory grew beyond the band\n");
    status = 1;
  }
  if (end.fds > base.fds + 4) {
    std::printf("FAIL: descriptors grew beyond the band\n");
    status = 1;
  }
  if (stalled) {
    std::printf("FAIL: the calculation stalled\n");
    status = 1;
  }
  if (model < o.modelSeconds) {
    std::printf("FAIL: ended after %.2f of %.2f model hours\n", model / 3600, o.modelSeconds / 3600);
    status = 1;
  }
  if (httpFails > 0 || exportCodes > 0) {
    std::printf("FAIL: exports or HTTP requests failed\n");
    status = 1;
  }
  fs::current_path(fs::temp_directory_path());
  if (ownDir && status == 0) fs::remove_all(o.dir);
  std::printf("%s\n", status == 0 ? "soak: PASS" : "soak: FAIL");
  return status;
}
