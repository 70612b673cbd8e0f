#include "core/UoDef.h"

#include <cctype>
#include <cstdlib>

#include "core/UoLog.h"
#include "core/UoSheet.h"

namespace sm {

TSetting::TSetting(TInitData* owner) : TPersistent(owner, 800100) {}

namespace {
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

const char* StartFieldName(TStartField f) { return f == TStartField::Uniform ? "UNIFORM" : "STEADY"; }

TStartField StartFieldInForce(TStartField setting) {
  const char* v = std::getenv(StartFieldVariable);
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
  const std::string v = xls::StringOr(ws, 1, row, "");
  if (!ParseStartField(v, field))
    LogModelEvent(KindWarning, 119,
                  "STARTFIELD \"" + v + "\" must be STEADY or UNIFORM, " + StartFieldName(field) + " kept");
}
}  // namespace

void TSetting::SetFromXLS(Workbook& xls, int NuList) {
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    xls::ForEachKey(ws, [&](const std::string& key, int row) {
      if (key == "OUTPUTDIRECTORY") {
        std::string v = ws.AsString(1, row);
        if (!v.empty() && v.back() != '/' && v.back() != '\\') v += '/';
        DirOutput = v;
      } else if (key == "TEMPDIRECTORY") {
        DirTmp = ws.AsString(1, row);
      } else if (key == "INPUTDIRECTORY") {
        DirInput = ws.AsString(1, row);
      } else if (key == "STARTFIELD") {
        ReadStartField(ws, row, StartField);
      }
    });
  } catch (const WorkbookError&) {
    // A missing sheet or a bad cell leaves the remaining settings unchanged.
  }
}

}  // namespace sm
