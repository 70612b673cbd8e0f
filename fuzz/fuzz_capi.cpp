// Random sequences of calls of the public C interface with hostile
// arguments: not-a-number, infinities, huge and negative values, counts far
// beyond the lists, null pointers where the header allows them, long and
// odd file names. Each input is one session of a host on a small mesh:
// SmInit, a sequence of calls (the calculation may be built, started and
// stopped a few times), SmDone. The library must answer every call with a
// code and stay usable; the addresses it hands out must hold the field.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "LSmDSMX.h"
#include "steel/IdsBuiltin.h"

namespace {

using smfuzz::Bytes;

constexpr int kMaxCalls = 48;
constexpr int kMaxThreadBuilds = 3;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A file name for SmInputData, SmOutputData, SmExportPanel; `null` is set
// when the host passes none.
std::u16string FileName(Bytes& in, bool& null) {
  null = false;
  switch (in.U8() % 10) {
    case 0: null = true; return {};
    case 1: return u"";
    case 2: return u"dir/";
    case 3: return u".";
    case 4: return Wide(std::string(300, 'n') + ".xlsx");
    case 5: return Wide("sub/" + std::string(250, 'x'));
    case 6: return u"cfg.xlsx";
    case 7: return u"panel.png";
    case 8: {
      // Any UTF-16 units, unpaired surrogates included.
      std::u16string s;
      const int n = static_cast<int>(in.Range(0, 40));
      for (int k = 0; k < n; ++k) s.push_back(in.Raw<char16_t>());
      return s;
    }
    default: return Wide(in.Str(24));
  }
}

const SM_CHAR16* Ptr(const std::u16string& s, bool null) {
  return null ? nullptr : reinterpret_cast<const SM_CHAR16*>(s.c_str());
}

// A block: its bytes from the input, then some of its 4-byte slots made
// hostile numbers or counts.
template <class T>
T Block(Bytes& in) {
  T b;
  std::memset(&b, 0, sizeof b);
  const std::string raw = in.Str(sizeof b);
  std::memcpy(&b, raw.data(), raw.size());
  const int edits = in.U8() % 6;
  for (int e = 0; e < edits; ++e) {
    const std::size_t slot = static_cast<std::size_t>(in.Range(0, sizeof b / 4 - 1)) * 4;
    if (in.U8() & 1) {
      if (slot + 8 <= sizeof b) {
        const double v = in.Hostile();
        std::memcpy(reinterpret_cast<char*>(&b) + slot, &v, 8);
      }
    } else {
      const int32_t v = in.HostileInt();
      std::memcpy(reinterpret_cast<char*>(&b) + slot, &v, 4);
    }
  }
  return b;
}

// A buffer of `n` elements for an export to fill, or none.
template <class T>
T* Out(Bytes& in, std::vector<T>& buf, std::size_t n) {
  buf.assign(n, T{});
  return (in.U8() % 8) == 0 ? nullptr : buf.data();
}

struct Session {
  explicit Session(Bytes bytes) : in(bytes) {}
  Bytes in;
  int builds = 0;
  bool smallMesh = false;
  std::string steelText;

  void SmallMesh() {
    SmSetMesh(static_cast<int32_t>(in.Range(3, 8)), static_cast<int32_t>(in.Range(3, 6)),
              static_cast<int32_t>(in.Range(10, 40)));
    smallMesh = true;
  }

  // The field block must hold the counts it is handed out with.
  void CheckField() {
    int32_t iek = 0, jek = 0, kk = 0;
    const double* blob = nullptr;
    if (SmGetTemperature3DPointer(&iek, &jek, &kk, &blob) != 0 || !blob) return;
    if (iek <= 0 || jek <= 0 || kk <= 0) return;
    volatile double sink = blob[0] + blob[static_cast<std::size_t>(iek) * jek * kk - 1];
    (void)sink;
  }

  void Call() {
    std::vector<double> d;
    std::vector<int32_t> n;
    switch (in.U8() % 32) {
      case 0: SmSTechnology(in.Hostile(), in.Hostile(), in.Hostile(), in.HostileInt(), in.HostileInt()); break;
      case 1: SmSMold(Block<SmMoldBlock>(in)); break;
      case 2: SmSMoldCooling(Block<SmMoldCoolingBlock>(in)); break;
      case 3: SmSSecondaryCooling(Block<SmSecondaryCoolingBlock>(in)); break;
      case 4: SmSStrand(Block<SmStrandBlock>(in)); break;
      case 5: SmSPowder(in.HostileInt(), in.HostileInt(), in.Hostile()); break;
      case 6: {
        double t[5];
        for (double& v : t) v = in.Hostile();
        SmSPyrometersTemperatures(in.U8() % 4 ? t : nullptr);
        break;
      }
      case 7: SmSRollerCooling(Block<SmRollerCoolingBlock>(in)); break;
      case 8: SmSLadleTundish(in.Hostile(), in.Hostile(), in.Hostile(), in.Hostile(), in.Hostile()); break;
      case 9:
        if (builds >= kMaxThreadBuilds) break;
        ++builds;
        if (!smallMesh) SmallMesh();
        SmInitThread();
        CheckField();
        break;
      case 10: SmStartThread(); break;
      case 11: SmStopThread(); break;
      case 12: SmDoneThread(); break;
      case 13:
        switch (in.U8() % 4) {
          case 0: SmNewHeat(in.HostileInt()); break;
          case 1: SmFinishHeat(); break;
          case 2: SmNewSequence(in.HostileInt()); break;
          default: SmFinishSequence(); break;
        }
        break;
      case 14: {
        int32_t a = 0, b = 0, c = 0;
        const double* blob = nullptr;
        void* field = nullptr;
        const bool nulls = in.U8() % 4 == 0;
        SmGetTemperature3DPointer(nulls ? nullptr : &a, &b, nulls ? nullptr : &c, nulls ? nullptr : &blob);
        SmGetOneTemperature3D(in.HostileInt(), in.HostileInt(), in.HostileInt());
        SmGetTemperatures(&a, &b, &c, nulls ? nullptr : &field);
        SmGetTemp_SR(&a, &c, nulls ? nullptr : &field);
        SmGetTemp_LR(&a, &c, &field);
        SmGetTemp_Side(nulls ? nullptr : &b, &c, &field);
        SmGetTemp_CW(&a, &c, &field);
        SmGetTemp_CH(&b, &c, &field);
        SmDimensionRecord dim;
        SmGetDimension(nulls ? nullptr : &dim);
        CheckField();
        break;
      }
      case 15:
        SmGetSegmentTemperatures(Out(in, d, 125));
        SmGetCoolingTemperatures(Out(in, d, 120));
        SmGetPyrometerTemperatures(Out(in, d, 15));
        SmGetZdimensionDSMdata(Out(in, d, 85));
        SmGetCoolingLoopInfo(in.HostileInt(), Out(in, d, 22));
        SmGetTheoreticallyPressure(Out(in, d, 20));
        SmGetNozzleCheckResult(Out(in, n, 20));
        SmGetNozzleCheckResultOne(in.HostileInt());
        break;
      case 16: {
        volatile double sink = SmMetalurgicalLength() + SmLiquidLength() + SmTemperatureUnBendig() +
                               SmTemperatureEnd() + SmSuperHeatTemperature() + SmTemperatureLiquidus() +
                               SmTemperatureSolidus() + SmCeqv() + SmCounter() + SmLiquidAtMachineEnd();
        (void)sink;
        break;
      }
      case 17: {
        bool null = false;
        const std::u16string name = FileName(in, null);
        SmInputData(Ptr(name, null));
        smallMesh = false;  // a workbook carries its own mesh
        break;
      }
      case 18: {
        bool null = false;
        const std::u16string name = FileName(in, null);
        SmOutputData(Ptr(name, null));
        break;
      }
      case 19: {
        bool null = false;
        std::u16string name = FileName(in, null);
        // The empty name writes an 11800 pixel picture: too slow to fuzz.
        if (!null && name.empty()) name = u"p.jpg";
        if (in.U8() & 1)
          SmExportPanel(Ptr(name, null), in.HostileInt());
        else
          SmWriteSteel();
        break;
      }
      case 20: {
        SmCasterLayout layout;
        SmPlantItem item;
        const bool nulls = in.U8() % 4 == 0;
        SmGetCasterLayout(nulls ? nullptr : &layout);
        SmGetSegmentInfo(in.HostileInt(), nulls ? nullptr : &item);
        SmGetLoopLayout(in.HostileInt(), nulls ? nullptr : &item);
        double flow = 0;
        SmGetCurveFlow(in.HostileInt(), in.Hostile(), nulls ? nullptr : &flow);
        SmMoldCoolingBlock mc;
        SmGetMoldCooling(in.HostileInt(), nulls ? nullptr : &mc);
        SmSecondaryCoolingBlock sc;
        SmGetSecondaryCooling(nulls ? nullptr : &sc);
        d.assign(1100, 0.0);
        SmGetVirtualValues(nulls ? nullptr : d.data(), static_cast<int32_t>(in.Range(-5, 1100)));
        break;
      }
      case 21: SmCaster(Block<SmCasterBlock>(in)); break;
      case 22: SmCasterPyrometers(Block<SmCasterPyrometersBlock>(in)); break;
      case 23:
        if (in.U8() & 1)
          SmSetWidth(in.Hostile());
        else
          SmMold(Block<SmMoldDescriptionBlock>(in));
        break;
      case 24:
        switch (in.U8() % 4) {
          case 0: SmSegmentLoc(Block<SmSegmentLocBlock>(in)); break;
          case 1: SmNozzleLoc(Block<SmNozzleLocBlock>(in)); break;
          case 2: SmRollerLoc(Block<SmRollerLocBlock>(in)); break;
          default: SmBPSLoc(Block<SmBPSLocBlock>(in)); break;
        }
        break;
      case 25: SmNozzle(Block<SmNozzleBlock>(in)); break;
      case 26: SmSecondaryCooling(Block<SmCoolingLoopBlock>(in)); break;
      case 27: {
        SmStandardSteelBlock b = Block<SmStandardSteelBlock>(in);
        std::string text;
        switch (in.U8() % 4) {
          case 0: b.Text = nullptr; break;
          case 1: text = std::string(sm::IdsBuiltinText()); break;
          case 2: text = steelText; break;
          default: text = in.Str(400); break;
        }
        if (b.Text) b.Text = text.c_str();
        if (in.U8() & 1)
          SmStandardSteel(b);
        else
          SmStandardSteelUM(b);
        break;
      }
      case 28:
        if (in.U8() & 1) {
          SmActualChemicalComposition(Block<SmCompositionBlock>(in));
        } else {
          double p[20];
          for (double& v : p) v = in.Hostile();
          SmParameters(in.U8() % 4 ? p : nullptr);
        }
        break;
      case 29:
        if (in.U8() & 1)
          SmCoefPFZone(Block<SmCoefPFZoneBlock>(in));
        else
          SmRCoolingCurve(Block<SmCoolingCurveBlock>(in));
        break;
      case 30:
        if (in.U8() % 4 == 0) {
          // Any counts, hostile ones included; the next build takes a small
          // mesh again.
          SmSetMesh(in.HostileInt(), in.HostileInt(), in.HostileInt());
          smallMesh = false;
        } else {
          SmallMesh();
        }
        break;
      default:
        // The library re-created in the middle of a session.
        if (in.U8() & 1) SmDone();
        SmInit(in.HostileInt(), in.HostileInt(), 0);
        smallMesh = false;
        break;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  // A configuration workbook as the library writes it, for the calls that
  // read one.
  SmInit(0, 1, 0);
  SmOutputData(reinterpret_cast<const SM_CHAR16*>(u"cfg.xlsx"));
  if (std::filesystem::exists("O-cfg.xlsx")) std::filesystem::rename("O-cfg.xlsx", "cfg.xlsx");
  SmDone();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session s(Bytes(data, size));
  s.steelText = "<SMSTEEL><Group>1</Group></SMSTEEL>";
  SmInit(static_cast<int32_t>(s.in.Range(0, 2)), 1, 0);
  s.SmallMesh();
  for (int c = 0; c < kMaxCalls && !s.in.Empty(); ++c) s.Call();
  SmStopThread();
  SmDoneThread();
  SmDone();
  return 0;
}
