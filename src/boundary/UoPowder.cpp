/*
 * Copies the powder properties between TPowder and one workbook sheet: GetToXLS writes the header
 * and then the values into row 1, and SetFromXLS reads the same cells back in column order until
 * one fails to convert.
 */
#include "boundary/UoPowder.h"

#include "core/UoSheet.h"
#include "platform/Workbook.h"

namespace sm {

namespace {

// The index in this list is the sheet column of each field, in both directions: 0 is the
// identifier, 1 the name, and 2 to 8 the numbers.
const std::vector<std::string> kPowderColumns = {"POWDER_ID", "NAME",         "LIQ_TEMP", "LATENTHEAT", "RATE",
                                                 "SOL_TEMP",  "CONDUCTIVITY", "DENSITY",  "VISCOSITY"};

}  // namespace

TPowder::TPowder(TInitData* owner) : TPersistent(owner, 800300) { Library().LastResult = 0; }

void TPowder::GetToXLS(Workbook& xls, int NuList) {
  try {
    xls::WriteHeader(xls, NuList, kPowderColumns);
    Worksheet& ws = xls.Sheet(NuList);
    ws.SetInteger(0, 1, IDpowder);
    ws.SetString(1, 1, NamePowder);
    ws.SetFloat(2, 1, TliqvidusPr);
    ws.SetFloat(3, 1, LatentHeatPr);
    ws.SetFloat(4, 1, RatePowder);
    ws.SetFloat(5, 1, TsolidusPr);
    ws.SetFloat(6, 1, ConductivityPr);
    ws.SetFloat(7, 1, DensityPowder);
    ws.SetFloat(8, 1, ViscosityPr);
  } catch (const std::exception&) {
    // A sheet that cannot be written is left as it is.
  }
}

void TPowder::SetFromXLS(Workbook& xls, int NuList) {
  if (NuList < 0 || NuList >= xls.SheetCount()) return;
  const Worksheet& ws = xls.Sheet(NuList);
  // Each value is read in column order; the first cell that does not convert
  // ends the reading.
  bool ok = true;
  // The lambda shares ok between calls, so after a bad cell in column 4, RatePowder and every
  // later field keep their old values while columns 2 and 3 stay read.
  auto number = [&](int col, double& target) {
    if (!ok) return;
    const double v = xls::FloatOr(ws, col, 1, 0, &ok);
    if (ok) target = v;
  };
  // If the identifier fails to convert, the method returns before any field changes.
  const int id = xls::IntOr(ws, 0, ws.LastRow() < 0 ? 0 : ws.LastRow(), 0, &ok);
  if (!ok) return;
  IDpowder = id;
  NamePowder = xls::StringOr(ws, 1, 1, "");
  number(2, TliqvidusPr);
  number(3, LatentHeatPr);
  number(4, RatePowder);
  number(5, TsolidusPr);
  number(6, ConductivityPr);
  number(7, DensityPowder);
  number(8, ViscosityPr);
}

}  // namespace sm
