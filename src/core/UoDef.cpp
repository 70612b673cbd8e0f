/*
 * Holds the CONFIG-sheet settings, resolves the start field a calculation uses and validates
 * requested mesh node counts. TSetting::SetFromXLS reads the directories, the start field and
 * NW/NH/NZ into MeshCounts. CheckMeshCounts later turns those counts into the mesh actually used.
 * StartFieldInForce lets an environment variable override the stored start field.
 */
#include "core/UoDef.h"

#include <cctype>
#include <cstdlib>
#include <cmath>

#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "platform/DelphiFormat.h"

namespace sm {

TSetting::TSetting(TInitData* owner) : TPersistent(owner, 800100) {}

namespace {
// The indexed accessors are one-based: index 1 maps to element 0 and index 6 to element 5.
bool InRange(int i) { return i >= 1 && i <= 6; }
}  // namespace

double TSetting::GetZvypRez(int i) const { return InRange(i) ? ZvypRez[static_cast<size_t>(i - 1)] : 0.0; }
void TSetting::SetZvypRez(int i, double v) {
  if (InRange(i)) ZvypRez[static_cast<size_t>(i - 1)] = v;
}
int TSetting::GetKanal(int i) const { return InRange(i) ? Kanal[static_cast<size_t>(i - 1)] : 0; }
void TSetting::SetKanal(int i, int v) {
  if (InRange(i)) Kanal[static_cast<size_t>(i - 1)] = v;
}
int TSetting::GetBarva(int i) const { return InRange(i) ? Barva[static_cast<size_t>(i - 1)] : 0; }
void TSetting::SetBarva(int i, int v) {
  if (InRange(i)) Barva[static_cast<size_t>(i - 1)] = v;
}
bool TSetting::GetAutoKanal(int i) const { return InRange(i) && AutoKanal[static_cast<size_t>(i - 1)]; }
void TSetting::SetAutoKanal(int i, bool v) {
  if (InRange(i)) AutoKanal[static_cast<size_t>(i - 1)] = v;
}
bool TSetting::GetAktivKanal(int i) const { return InRange(i) && AktivKanal[static_cast<size_t>(i - 1)]; }
void TSetting::SetAktivKanal(int i, bool v) {
  if (InRange(i)) AktivKanal[static_cast<size_t>(i - 1)] = v;
}

// ---- start field --------------------------------------------------------------

bool ParseStartField(const std::string& text, TStartField& out) {
  // Surrounding blanks are trimmed and letters upper-cased, so " uniform\n" parses. When nothing
  // matches, `out` is left untouched.
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string t;
  for (std::size_t n = b; n < e; ++n) t += static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
  if (t == "STEADY") {
    out = TStartField::Steady;
    return true;
  }
  if (t == "UNIFORM") {
    out = TStartField::Uniform;
    return true;
  }
  return false;
}

// Any value other than Uniform is named STEADY.
const char* StartFieldName(TStartField f) { return f == TStartField::Uniform ? "UNIFORM" : "STEADY"; }

TStartField StartFieldInForce(TStartField setting) {
  const char* v = std::getenv(StartFieldVariable);
  // An unset or empty variable leaves the setting in force. A value that is neither keyword logs
  // W119 and also keeps the setting.
  if (v == nullptr || *v == 0) return setting;
  TStartField f;
  if (ParseStartField(v, f)) return f;
  LogModelEvent(KindWarning, 119,
                std::string(StartFieldVariable) + " must be STEADY or UNIFORM, setting " + StartFieldName(setting) +
                    " kept");
  return setting;
}

namespace {
void ReadStartField(const Worksheet& ws, int row, TStartField& field) {
  // An empty or missing cell reads as "", which fails to parse, so it warns and keeps the field.
  const std::string v = xls::StringOr(ws, 1, row, "");
  if (!ParseStartField(v, field))
    LogModelEvent(KindWarning, 119,
                  "STARTFIELD \"" + v + "\" must be STEADY or UNIFORM, " + StartFieldName(field) + " kept");
}
}  // namespace

void TSetting::SetFromXLS(Workbook& xls, int NuList) {
  // The mesh counts are those of this workbook only; the slab keeps its own.
  MeshCounts = {};
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    xls::ForEachKey(ws, [&](const std::string& key, int row) {
      if (key == "OUTPUTDIRECTORY") {
        std::string v = ws.AsString(1, row);
        // A trailing separator is added, so "out" becomes "out/". An empty value stays empty.
        if (!v.empty() && v.back() != '/' && v.back() != '\\') v += '/';
        DirOutput = v;
      } else if (key == "TEMPDIRECTORY") {
        DirTmp = ws.AsString(1, row);
      } else if (key == "INPUTDIRECTORY") {
        DirInput = ws.AsString(1, row);
      } else if (key == "STARTFIELD") {
        ReadStartField(ws, row, StartField);
      } else {
        for (std::size_t a = 0; a < MeshBounds.size(); ++a)
          if (key == MeshBounds[a].Key) {
            const double v = xls::FloatOr(ws, 1, row, -1);
            // Only a finite whole number under 1e9 in magnitude is cast to int. 40.5, 1e12 or an
            // unreadable cell (default -1) all store -1, which lies below every Min, so
            // CheckMeshCounts rejects it.
            const bool whole = std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e9;
            MeshCounts[a] = whole ? static_cast<int>(v) : -1;
          }
      }
    });
  } catch (const WorkbookError&) {
    // A missing sheet or a bad cell leaves the remaining settings unchanged.
  }
}

bool CheckMeshCounts(const std::array<int, 3>& wanted, const std::array<int, 3>& current,
                     const std::array<int, 3>& defaults, const std::string& source, std::array<int, 3>& result) {
  bool clean = true;
  long long nodes = 1;
  for (std::size_t a = 0; a < MeshBounds.size(); ++a) {
    const TMeshBound& b = MeshBounds[a];
    // With wanted {0, 500, 0} and current {64, 30, 2000}, 64 and 2000 are kept. 500 is above the
    // NH maximum of 100, so the NH default replaces it.
    int n = wanted[a] == 0 ? current[a] : wanted[a];
    if (n < b.Min || n > b.Max) {
      LogModelEvent(KindWarning, 130,
                    Format("Mesh %s = %d from %s outside %d..%d, %d used", {b.Key, n, source, b.Min, b.Max, defaults[a]}));
      n = defaults[a];
      clean = false;
    }
    result[a] = n;
    // The product uses the counts after any per-entry replacement.
    nodes *= n;
  }
  if (nodes > MeshMaxNodes) {
    LogModelEvent(KindWarning, 130,
                  Format("Mesh %d x %d x %d from %s has more than %d nodes, %d x %d x %d used",
                         {result[0], result[1], result[2], source, static_cast<int>(MeshMaxNodes), defaults[0],
                          defaults[1], defaults[2]}));
    // Counts that are each within bounds can still exceed the total: 200 x 100 x 20000 is
    // 400000000 nodes, so all three revert to defaults.
    result = defaults;
    clean = false;
  }
  return clean;
}

}  // namespace sm
