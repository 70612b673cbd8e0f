#include "equipment/UoHeat.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "equipment/UoCaster.h"
#include "equipment/UoSecondary.h"
#include "platform/DelphiFormat.h"
#include "steel/UoSteel.h"

namespace sm {

namespace {

// Composition columns of the heat sheet (keys compared upper-cased).
struct ElementColumn {
  const char* key;
  double ToSteel::*field;
  double fallback;
};

const ElementColumn kElementColumns[] = {
    {"C", &ToSteel::FC, 0.1},   {"SI", &ToSteel::FSi, 0}, {"MN", &ToSteel::FMn, 0}, {"P", &ToSteel::FP, 0},
    {"S", &ToSteel::FS, 0},     {"NI", &ToSteel::FNi, 0}, {"CU", &ToSteel::FCu, 0}, {"CR", &ToSteel::FCr, 0},
    {"CO", &ToSteel::Fco, 0},   {"AL", &ToSteel::FAl, 0}, {"MO", &ToSteel::FMo, 0}, {"N", &ToSteel::FN, 0},
    {"NB", &ToSteel::FNb, 0},   {"TI", &ToSteel::FTi, 0}, {"V", &ToSteel::FV, 0},   {"CA", &ToSteel::FCa, 0},
    {"B", &ToSteel::FB, 0},     {"O", &ToSteel::FO, 0},   {"H", &ToSteel::FH, 0},
};

const ElementColumn* FindElement(const std::string& key) {
  for (const ElementColumn& e : kElementColumns)
    if (key == e.key) return &e;
  return nullptr;
}

}  // namespace

THeat::THeat(TInitData* owner) : TPersistent(owner, ClassId) {
  NuHeat = RandomHeatNumber();
  Parameters = {0.6, 0.1, 0.3, 0.5, 1, 1, 1, 1, 0.5, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  Library().LastResult = 0;
}

int THeat::RandomHeatNumber() {
  thread_local std::mt19937 gen(std::random_device{}());
  return std::uniform_int_distribution<int>(0, 99998)(gen);
}

void THeat::SetSequence(int v) {
  if (v != FSeqence) OrderSeqence = 1;
  FSeqence = v;
}

double THeat::GetSuperHeat() {
  // Without a steel there is no liquidus and so no superheat.
  ToSteel* steel = Owner ? Owner->VoSteel.get() : nullptr;
  const double sh = steel ? TCast - steel->GetTlikvidus() : 0.0;
  if (!(sh > 0)) {
    LogModelEvent(KindError, 474, "Error of Temperature of superheat");
    Library().LastResult = 474;
    return 0;
  }
  return sh;
}

void THeat::NewHeat(int iHeat) {
  NuHeat = iHeat;
  ++OrderSeqence;
  // The calculation thread and the trend channels sit above the heat: the
  // heat export resets the calculation's cast and compute times and starts
  // the new heat's trend file (SmNewHeat).
}

void THeat::FinishHeat() { NuHeat = 0; }

void THeat::NewSequence(int iSequnce) {
  FSeqence = iSequnce;
  OrderSeqence = 0;
}

void THeat::FinishSequence() { FSeqence = 0; }

double THeat::GetCastSpeed() {
  const double sh = GetSuperHeat();
  for (size_t i = 1; i <= 2; ++i) {
    if (Tprehrati[i - 1] < sh && sh < Tprehrati[i])
      return Vprehrati[i - 1] + (sh - Tprehrati[i - 1]) * (Vprehrati[i] - Vprehrati[i - 1]) / (Tprehrati[i] - Tprehrati[i - 1]);
  }
  return Vprehrati[0];
}

double THeat::GetCastSpeedPrehrati(double p) const {
  const auto& T = Tprehrati;
  const auto& V = Vprehrati;
  if (p <= T[2]) return V[2];
  if (p >= T[0]) return V[0];
  if (p == T[1]) return V[1];
  if (T[2] < p && p < T[1]) return V[2] - (V[2] - V[1]) / (T[1] - T[2]) * (p - T[2]);
  if (T[1] < p && p < T[0]) return V[1] - (V[1] - V[0]) / (T[0] - T[1]) * (p - T[1]);
  // A table that is not falling (or a superheat that is not a number).
  return V[0];
}

void THeat::ReadLoopFlow(const Worksheet& ws, int col, int row, const std::string& key, int loops) {
  // The key names loop n as "SEFLOW01" followed by n in at least two digits.
  int64_t n = 0;
  if (!TryStrToInt(std::string_view(key).substr(8), n) || n < 1 || n > loops) return;
  if (key != Format("SEFLOW01%2.2d", {static_cast<int>(n)})) return;
  bool ok = false;
  const double flow = xls::FloatOr(ws, col, row, 0, &ok);
  if (!ok) return;
  TSecondaryCooling* cooling = Owner ? Owner->VoSecondaryCooling.get() : nullptr;
  // A loop the cooling does not hold has no flow to take.
  if (TCoolingZone* zone = cooling ? cooling->GetZone(static_cast<int>(n) - 1) : nullptr) zone->SetFlow(flow);
}

void THeat::SetFromXLS(Workbook& xls, int NuList, int irow) {
  const Worksheet& ws = xls.Sheet(NuList);
  const int last = ws.LastRow();
  // A row past the sheet's last row holds no heat: nothing is read.
  if (irow > last) return;
  const int row = irow < 1 ? std::max(last, 0) : irow;
  const int lastCol = ws.LastCol();
  const int loops = (Owner && Owner->VoCaster) ? Owner->VoCaster->NumberOfCircuts : 0;
  ToSteel* steel = Owner ? Owner->VoSteel.get() : nullptr;
  for (int col = 0; col <= lastCol; ++col) {
    const std::string key = xls::UpperText(ws, col, 0);
    if (key.empty() || key == "ID" || key == "STEEL") continue;
    if (key == "LENGTH") {
      CastLength = xls::FloatOr(ws, col, row, 0);
    } else if (key == "SEQNCE") {
      FSeqence = xls::IntOr(ws, col, row, 1);
    } else if (key == "HEAT") {
      bool ok = false;
      const int v = xls::IntOr(ws, col, row, 0, &ok);
      NuHeat = ok ? v : RandomHeatNumber();
    } else if (key == "VCAST") {
      CastSpeed = xls::FloatOr(ws, col, row, 1);
    } else if (key == "TCAST") {
      TCast = xls::FloatOr(ws, col, row, 1560);
    } else if (key == "LEVEL") {
      Level = xls::FloatOr(ws, col, row, 100);
    } else if (key == "OPMODE") {
      OperationMode = xls::IntOr(ws, col, row, 1);
    } else if (key == "CASTINGMODE") {
      CastingMode = xls::IntOr(ws, col, row, 1);
    } else if (const ElementColumn* e = FindElement(key)) {
      if (steel) steel->*(e->field) = xls::FloatOr(ws, col, row, e->fallback);
    } else if (key.starts_with("SEFLOW01")) {
      ReadLoopFlow(ws, col, row, key, loops);
    }
  }
  if (steel) steel->ControlOfComposition();
}

}  // namespace sm
