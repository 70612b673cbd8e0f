/* The built-in caster "Kelmora" as the argument blocks of the description
 * exports, for hosts written in C. The data (builtin_description.c) is
 * generated at build time from the library's built-in tables by
 * describe_gen, so that it always describes the caster the configuration
 * reader loads when it has no workbook. */
#ifndef BUILTIN_DESCRIPTION_H
#define BUILTIN_DESCRIPTION_H

#include "LSmDSMX.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const SmCasterBlock kBuiltinCaster;
extern const int kBuiltinSegmentCount;
extern const SmSegmentLocBlock kBuiltinSegments[];
extern const double kBuiltinWidth;
extern const SmMoldDescriptionBlock kBuiltinMold;
extern const int kBuiltinNozzleCount;
extern const SmNozzleBlock kBuiltinNozzles[];
extern const int kBuiltinNozzleRowCount;
extern const SmNozzleLocBlock kBuiltinNozzleRows[];
extern const int kBuiltinRollerRowCount;
extern const SmRollerLocBlock kBuiltinRollerRows[];
extern const int kBuiltinLoopCount;
extern const SmCoolingLoopBlock kBuiltinLoops[];
extern const SmCoolingCurveBlock kBuiltinCurves[];
extern const SmCasterPyrometersBlock kBuiltinPyrometers;
extern const char kBuiltinSteelText[];
extern const SmStandardSteelBlock kBuiltinSteel; /* Text: kBuiltinSteelText */
extern const SmCompositionBlock kBuiltinComposition;
/* Process data of the built-in heat and mould. */
extern const double kBuiltinCastTemperature, kBuiltinCastingSpeed, kBuiltinLevel;
extern const int32_t kBuiltinOperationMode, kBuiltinCastingMode;
extern const SmMoldBlock kBuiltinProcessMold;
extern const SmMoldCoolingBlock kBuiltinMoldCooling;

/* Describes the built-in caster export by export and gives its process
 * data, in the order a host would. Returns 0, or the first code other than
 * 0 (and prints which call gave it to stderr). */
int DescribeBuiltinCaster(void);

#ifdef __cplusplus
}
#endif

#endif /* BUILTIN_DESCRIPTION_H */
