// smdsm: runs the solidification model on a caster description and reports
// what a plant engineer wants to see. Written only against LSmDSMX.h.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LSmDSMX.h"

namespace {

struct Options {
  std::string config;           // workbook; empty: built-in caster
  double speed = 1.0;           // m/min
  double castTemp = NAN;        // degC; NaN: liquidus + 30
  double level = 100.0;         // mm
  int mode = 3;                 // operation mode
  double timeLimit = 120.0;     // s of wall-clock time
  double tolerance = 5.0;       // mm of metallurgical length
  int stableOutputs = 10;       // successive outputs within the tolerance
  int logLevel = 1;
  std::string svg;              // picture of the strand profile
  std::string fieldXlsx;        // field workbook of the last output
  bool quiet = false;
};

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: smdsm [options]\n"
               "Runs the dynamic solidification model of the slab caster until the strand\n"
               "reaches a steady state, then prints the results.\n\n"
               "Options:\n"
               "  --config FILE      configuration workbook (.xlsx); without it the built-in\n"
               "                     caster is used (a missing file falls back to it too)\n"
               "  --speed V          casting speed in m/min (default 1.0)\n"
               "  --cast-temp T      cast temperature in degC (default: liquidus + 30 K)\n"
               "  --level L          mould level in mm from the mould top (default 100)\n"
               "  --mode M           operation mode: 3 full strand (default), 2 start with\n"
               "                     dummy bar, 7 tail-out, 0 no strand\n"
               "  --time-limit S     stop after S seconds of wall-clock time (default 120)\n"
               "  --tolerance MM     steady when the metallurgical length changes by less\n"
               "                     than MM between outputs (default 5) ...\n"
               "  --stable N         ... for N successive outputs (default 10)\n"
               "  --log-level N      event log verbosity 0..2 (default 1)\n"
               "  --svg FILE         also draw surface temperatures and shell thickness\n"
               "                     along the strand into an SVG picture\n"
               "  --field-xlsx FILE  also write the field workbook (cuts, fronts, results) as .xlsx\n"
               "  --quiet            no progress lines\n"
               "  --help             this text\n\n"
               "The event log SmDSMX01.log is written to $projectdir/log/qvelt/ when that\n"
               "folder exists, otherwise to the system temporary directory.\n");
}

bool ParseDouble(const char* s, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt(const char* s, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

int ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "smdsm: option %s needs a value\n", a.c_str());
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    bool ok = true;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--config") {
      ok = value(v) && (o.config = v, true);
    } else if (a == "--svg") {
      ok = value(v) && (o.svg = v, true);
    } else if (a == "--field-xlsx") {
      ok = value(v) && (o.fieldXlsx = v, true);
    } else if (a == "--speed") {
      ok = value(v) && ParseDouble(v, o.speed) && o.speed >= 0 && o.speed <= 10;
    } else if (a == "--cast-temp") {
      ok = value(v) && ParseDouble(v, o.castTemp) && o.castTemp > 0 && o.castTemp < 1700;
    } else if (a == "--level") {
      ok = value(v) && ParseDouble(v, o.level);
    } else if (a == "--mode") {
      ok = value(v) && ParseInt(v, o.mode);
    } else if (a == "--time-limit") {
      ok = value(v) && ParseDouble(v, o.timeLimit) && o.timeLimit > 0;
    } else if (a == "--tolerance") {
      ok = value(v) && ParseDouble(v, o.tolerance) && o.tolerance > 0;
    } else if (a == "--stable") {
      ok = value(v) && ParseInt(v, o.stableOutputs) && o.stableOutputs > 0;
    } else if (a == "--log-level") {
      ok = value(v) && ParseInt(v, o.logLevel) && o.logLevel >= 0 && o.logLevel <= 2;
    } else {
      std::fprintf(stderr, "smdsm: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "smdsm: bad value for %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  return -1;
}

std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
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

struct Results {
  double seg[125] = {};
  double cool[120] = {};
  double zdim[85] = {};
  std::vector<std::vector<double>> loops;
  double ml = 0, ll = 0, tUnbend = 0, tEnd = 0;
};

Results Collect() {
  Results r;
  SmGetSegmentTemperatures(r.seg);
  SmGetCoolingTemperatures(r.cool);
  SmGetZdimensionDSMdata(r.zdim);
  for (int loop = 0; loop < 20; ++loop) {
    std::vector<double> info(22, 0.0);
    if (SmGetCoolingLoopInfo(loop, info.data()) != 0) break;
    r.loops.push_back(info);
  }
  r.ml = SmMetalurgicalLength();
  r.ll = SmLiquidLength();
  r.tUnbend = SmTemperatureUnBendig();
  r.tEnd = SmTemperatureEnd();
  return r;
}

void PrintResults(const Results& r, const Options& o, double castTemp) {
  std::printf("\n== Results: casting speed %.2f m/min, cast temperature %.1f degC ==\n", o.speed, castTemp);
  std::printf("Metallurgical length   %9.0f mm   (centre %9.0f mm)\n", r.seg[2], r.seg[0]);
  std::printf("Liquid-pool length     %9.0f mm   (centre %9.0f mm)\n", r.seg[3], r.seg[1]);
  std::printf("Surface temperature at the unbending point  %7.1f degC\n", r.tUnbend);
  std::printf("Surface temperature at the end of the cage  %7.1f degC\n", r.tEnd);

  std::printf("\nSegment   Surface SR  Shell SR  Surface LR  Shell LR  Surface Side  Shell Side\n");
  std::printf("          [degC]      [mm]      [degC]      [mm]      [degC]        [mm]\n");
  for (int i = 0; i < 20; ++i) {
    const double tsr = r.seg[5 + i], dsr = r.seg[25 + i], tlr = r.seg[45 + i], dlr = r.seg[65 + i];
    const double tsd = r.seg[85 + i], dsd = r.seg[105 + i];
    if (tsr == 0 && tlr == 0 && tsd == 0 && dsr == 0) continue;
    std::printf("%7d   %10.1f  %8.1f  %10.1f  %8.1f  %12.1f  %10.1f\n", i, tsr, dsr, tlr, dlr, tsd, dsd);
  }

  std::printf("\nLoop  Flow      Recommended  Surface SR  Shell SR  Surface LR  Shell LR  Surface Side  Shell Side\n");
  std::printf("      [l/min]   [l/min]      [degC]      [mm]      [degC]      [mm]      [degC]        [mm]\n");
  for (size_t i = 0; i < r.loops.size() && i < 20; ++i) {
    std::printf("%4zu  %8.1f  %11.1f  %10.1f  %8.1f  %10.1f  %8.1f  %12.1f  %10.1f\n", i + 1, r.loops[i][4],
                r.loops[i][18], r.cool[i], r.cool[20 + i], r.cool[40 + i], r.cool[60 + i], r.cool[80 + i],
                r.cool[100 + i]);
  }
}

void WriteSvg(const std::string& file, const Results& r) {
  // Surface temperature (SR) and shell thickness (SR) per segment against the
  // segment's position along the strand.
  std::vector<double> z, t, d;
  for (int i = 0; i < 20; ++i) {
    if (r.seg[5 + i] == 0) continue;
    z.push_back(r.zdim[i] > 0 ? r.zdim[i] / 1000.0 : static_cast<double>(i));
    t.push_back(r.seg[5 + i]);
    d.push_back(r.seg[25 + i]);
  }
  std::ofstream out(file);
  if (!out) {
    std::fprintf(stderr, "smdsm: cannot write %s\n", file.c_str());
    return;
  }
  const double W = 800, H = 400, L = 60, B = 40;
  double zmax = 1;
  for (double v : z) zmax = std::max(zmax, v);
  auto X = [&](double v) { return L + (W - 2 * L) * v / zmax; };
  auto YT = [&](double v) { return H - B - (H - 2 * B) * (v - 600) / 1000.0; };
  auto YD = [&](double v) { return H - B - (H - 2 * B) * v / 120.0; };
  out << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H << "'>\n"
      << "<rect width='100%' height='100%' fill='white'/>\n"
      << "<text x='" << L << "' y='20' font-family='sans-serif' font-size='14'>Surface temperature (red, 600..1600 degC) "
         "and shell thickness (blue, 0..120 mm) along the strand [m]</text>\n"
      << "<line x1='" << L << "' y1='" << H - B << "' x2='" << W - L << "' y2='" << H - B << "' stroke='black'/>\n";
  auto poly = [&](const std::vector<double>& ys, auto Y, const char* colour) {
    out << "<polyline fill='none' stroke='" << colour << "' stroke-width='2' points='";
    for (size_t i = 0; i < z.size(); ++i) out << X(z[i]) << "," << Y(ys[i]) << " ";
    out << "'/>\n";
  };
  poly(t, YT, "red");
  poly(d, YD, "blue");
  out << "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = ParseArgs(argc, argv, o); rc >= 0) return rc;

  int rc = SmInit(o.logLevel, 1, 0);
  if (rc != 0 && rc != 402 && rc != 419) {
    std::fprintf(stderr, "smdsm: SmInit failed with code %d (see the event log)\n", rc);
    return 1;
  }
  const std::u16string file = ToUtf16(o.config.empty() ? std::string("SmCasterKL01.xlsx") : o.config);
  rc = SmInputData(reinterpret_cast<const SM_CHAR16*>(file.c_str()));
  if (rc == 115 && o.config.empty())
    std::printf("smdsm: running the built-in caster (written as O-SmCasterKL01.xlsx)\n");
  else if (rc == 115)
    std::fprintf(stderr, "smdsm: could not read %s; running the built-in caster instead (see the event log)\n",
                 o.config.c_str());
  else if (rc != 0)
    std::fprintf(stderr, "smdsm: loading the configuration gave code %d (see the event log)\n", rc);

  const double castTemp = std::isnan(o.castTemp) ? SmTemperatureLiquidus() + 30.0 : o.castTemp;
  rc = SmSTechnology(castTemp, o.speed, o.level, o.mode, 0);
  if (rc != 0) std::fprintf(stderr, "smdsm: SmSTechnology returned %d (a value was replaced by its default)\n", rc);

  if ((rc = SmInitThread()) != 0 || (rc = SmStartThread()) != 0) {
    std::fprintf(stderr, "smdsm: the calculation could not be started (code %d, see the event log)\n", rc);
    SmDoneThread();
    SmDone();
    return 1;
  }

  // The strand must have passed the machine once before a steady state
  // counts: at the default steps (0.5 s and 0.75 s alternating) that many steps.
  SmDimensionRecord dim{};
  SmGetDimension(&dim);
  const double minSteps = o.speed > 0 ? 1.2 * (dim.Length / 1000.0) / (o.speed / 60.0) / 0.625 : 0;
  const auto start = std::chrono::steady_clock::now();
  double last = -1;
  int stable = 0;
  int lastCounter = SmCounter();
  bool steady = false, stalled = false;
  int idle = 0;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int counter = SmCounter();
    const double ml = SmMetalurgicalLength();
    if (counter == lastCounter) {
      if (++idle > 40) {
        stalled = true;
        break;
      }
    } else {
      idle = 0;
    }
    lastCounter = counter;
    if (counter >= minSteps && ml > 0 && last >= 0 && std::fabs(ml - last) < o.tolerance) ++stable;
    else stable = 0;
    if (!o.quiet)
      std::printf("\r%6.1f s  steps %8d  metallurgical length %8.0f mm  stable %2d/%d ", elapsed, counter, ml, stable,
                  o.stableOutputs),
          std::fflush(stdout);
    last = ml;
    if (stable >= o.stableOutputs) {
      steady = true;
      break;
    }
    if (elapsed > o.timeLimit) break;
  }
  if (!o.quiet) std::printf("\n");

  const Results r = Collect();
  if (!o.fieldXlsx.empty()) {
    const std::u16string xlsx = ToUtf16(o.fieldXlsx);
    if (const int code = SmExportTempFieldFile(reinterpret_cast<const SM_CHAR16*>(xlsx.c_str())); code != 0)
      std::fprintf(stderr, "smdsm: field workbook %s not written (code %d, see the event log)\n",
                   o.fieldXlsx.c_str(), code);
  }
  SmStopThread();
  SmDoneThread();

  PrintResults(r, o, castTemp);
  if (!o.svg.empty()) WriteSvg(o.svg, r);
  SmDone();

  if (stalled) {
    std::fprintf(stderr, "smdsm: the calculation stopped counting (see the event log)\n");
    return 1;
  }
  if (!steady) {
    std::fprintf(stderr, "smdsm: no steady state within %.0f s; the results are those of the last output\n",
                 o.timeLimit);
    return 3;
  }
  return 0;
}
