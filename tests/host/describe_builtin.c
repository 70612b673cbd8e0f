/* Describes the built-in caster through the description exports, as a host
 * would: SmCaster first (it sizes the lists), then the rows, nozzle types,
 * loops and curves, the mould, the steel, and the process data. */
#include <stdio.h>

#include "BuiltinDescription.h"

#define CALL(expr)                                                       \
  do {                                                                   \
    int code_ = (expr);                                                  \
    if (code_ != 0) {                                                    \
      fprintf(stderr, "%s:%d: %s gave %d\n", __FILE__, __LINE__, #expr, code_); \
      return code_;                                                      \
    }                                                                    \
  } while (0)

int DescribeBuiltinCaster(void) {
  int i;
  CALL(SmCaster(kBuiltinCaster));
  for (i = 0; i < kBuiltinSegmentCount; ++i) CALL(SmSegmentLoc(kBuiltinSegments[i]));
  CALL(SmSetWidth(kBuiltinWidth));
  CALL(SmMold(kBuiltinMold));
  for (i = 0; i < kBuiltinNozzleCount; ++i) CALL(SmNozzle(kBuiltinNozzles[i]));
  for (i = 0; i < kBuiltinRollerRowCount; ++i) CALL(SmRollerLoc(kBuiltinRollerRows[i]));
  for (i = 0; i < kBuiltinNozzleRowCount; ++i) CALL(SmNozzleLoc(kBuiltinNozzleRows[i]));
  for (i = 0; i < kBuiltinLoopCount; ++i) {
    CALL(SmSecondaryCooling(kBuiltinLoops[i]));
    CALL(SmRCoolingCurve(kBuiltinCurves[i]));
  }
  CALL(SmStandardSteelUM(kBuiltinSteel));
  CALL(SmActualChemicalComposition(kBuiltinComposition));
  CALL(SmCasterPyrometers(kBuiltinPyrometers));
  CALL(SmSTechnology(kBuiltinCastTemperature, kBuiltinCastingSpeed, kBuiltinLevel, kBuiltinOperationMode,
                     kBuiltinCastingMode));
  CALL(SmSMold(kBuiltinProcessMold));
  CALL(SmSMoldCooling(kBuiltinMoldCooling));
  return 0;
}
