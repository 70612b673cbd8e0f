#include "solver/UoSlab.h"

#include <climits>
#include <cmath>

#include "core/UoLog.h"
#include "platform/DelphiFormat.h"

namespace sm {

namespace {

// Count of nodes spanning `extent` with elements of `element`; a count that
// would not give at least one element falls back to `fallback`.
int CountFor(double extent, double element, int fallback) {
  const double raw = extent / element;
  if (!std::isfinite(raw)) return fallback;
  const int64_t n = RoundToInt(raw) + 1;
  if (n < 2) return fallback;
  if (n > INT_MAX) return INT_MAX;
  return static_cast<int>(n);
}

}  // namespace

TSlab::TSlab(TInitData* owner) : TPersistent(owner, 0) { SetElementLengths(); }

void TSlab::SetElementLengths() {
  if (nw < 2) nw = DefaultNw;
  if (nh < 2) nh = DefaultNh;
  if (nz < 2) nz = DefaultNz;
  dw = Width / 2 / (nw - 1);
  dh = Height / (nh - 1);
  dz = Length / (nz - 1);
}

void TSlab::SetNumbersOfNodes() {
  if (!(dh >= 1)) dh = 1;
  if (!(dw >= 1)) dw = 1;
  if (!(dz >= 1)) dz = 1;
  nw = CountFor(Width / 2, dw, DefaultNw);
  nh = CountFor(Height, dh, DefaultNh);
  nz = CountFor(Length, dz, DefaultNz);
}

void TSlab::SetMesh() {
  if (nodeyes)
    SetElementLengths();
  else
    SetNumbersOfNodes();
}

void TSlab::SetWidth(double iWidth) {
  Width = iWidth;
  SetElementLengths();
  if (LogLevel() > 1) LogModelEvent(KindMessage, 70, Format("Set width %8.1f", {Width}));
}

void TSlab::SetFromXLS(Workbook& /*xls*/, int /*NuList*/) {}

}  // namespace sm
