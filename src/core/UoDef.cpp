#include "core/UoDef.h"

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
      }
    });
  } catch (const WorkbookError&) {
    // A missing sheet or a bad cell leaves the remaining settings unchanged.
  }
}

}  // namespace sm
