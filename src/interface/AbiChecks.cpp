// The argument blocks of the exports are laid out exactly as their byte
// offset tables say.
#include <cstddef>

#include "LSmDSMX.h"

// Each check runs at compile time and emits no code. A mismatch stops the build with a message
// naming the type and the field. offsetof is only fully defined for standard-layout types.
#define SM_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

SM_AT(SmMoldBlock, Frequency, 0);
SM_AT(SmMoldBlock, Amplitude, 8);
SM_AT(SmMoldBlock, NegativeStrip, 16);
SM_AT(SmMoldBlock, Thickness, 24);
SM_AT(SmMoldBlock, ActualWidth, 32);
// WidthChangeMode gets 4 bytes and Reserved fills 44 to 48, so OldWidth starts at 48.
SM_AT(SmMoldBlock, WidthChangeMode, 40);
SM_AT(SmMoldBlock, Reserved, 44);
SM_AT(SmMoldBlock, OldWidth, 48);
SM_AT(SmMoldBlock, NewWidth, 56);
static_assert(sizeof(SmMoldBlock) == 64);

SM_AT(SmMoldCoolingBlock, TwInput, 0);
SM_AT(SmMoldCoolingBlock, PressureWaterInput, 8);
// The 16 bytes from 8 to 24 belong to PressureWaterInput. Each side then gets a flow and a delta 8
// bytes apart, ending at 88.
SM_AT(SmMoldCoolingBlock, FlowSR, 24);
SM_AT(SmMoldCoolingBlock, DeltaTSR, 32);
SM_AT(SmMoldCoolingBlock, FlowLR, 40);
SM_AT(SmMoldCoolingBlock, DeltaTLR, 48);
SM_AT(SmMoldCoolingBlock, FlowLeft, 56);
SM_AT(SmMoldCoolingBlock, DeltaTLeft, 64);
SM_AT(SmMoldCoolingBlock, FlowRight, 72);
SM_AT(SmMoldCoolingBlock, DeltaTRight, 80);
static_assert(sizeof(SmMoldCoolingBlock) == 88);

SM_AT(SmSecondaryCoolingBlock, Twater, 0);
SM_AT(SmSecondaryCoolingBlock, Pwater, 8);
SM_AT(SmSecondaryCoolingBlock, FlowTotal, 16);
// Flow, Pressure and Reserved each span 160 bytes: 24 to 184, 184 to 344 and 344 to 504.
SM_AT(SmSecondaryCoolingBlock, Flow, 24);
SM_AT(SmSecondaryCoolingBlock, Pressure, 184);
SM_AT(SmSecondaryCoolingBlock, Reserved, 344);
static_assert(sizeof(SmSecondaryCoolingBlock) == 504);

// The four leading fields take 4 bytes each. The drive values start at 16, 8 bytes apart.
SM_AT(SmStrandBlock, STROperationMode, 0);
SM_AT(SmStrandBlock, STRStrandCasting, 4);
SM_AT(SmStrandBlock, STRCloseWarning, 8);
SM_AT(SmStrandBlock, STRCloseStrand, 12);
SM_AT(SmStrandBlock, DRVStrandLength, 16);
SM_AT(SmStrandBlock, DRVTailoutLength, 24);
SM_AT(SmStrandBlock, DRVCastingSpeed, 32);
// DRVDriveForce, SegmentPressure and SegmentSoftClamped each span 160 bytes, ending at 520.
SM_AT(SmStrandBlock, DRVDriveForce, 40);
SM_AT(SmStrandBlock, SegmentPressure, 200);
SM_AT(SmStrandBlock, SegmentSoftClamped, 360);
static_assert(sizeof(SmStrandBlock) == 520);

SM_AT(SmRollerCoolingBlock, TemperatureInputWater, 0);
SM_AT(SmRollerCoolingBlock, PressureInputWater, 8);
SM_AT(SmRollerCoolingBlock, WaterFlowPerAllRoller, 16);
// WaterFlow, WaterPressure and TemperatureOutputWater each span 160 bytes, from 24 to 504.
SM_AT(SmRollerCoolingBlock, WaterFlow, 24);
SM_AT(SmRollerCoolingBlock, WaterPressure, 184);
SM_AT(SmRollerCoolingBlock, TemperatureOutputWater, 344);
static_assert(sizeof(SmRollerCoolingBlock) == 504);

SM_AT(SmDimensionRecord, nw, 0);
SM_AT(SmDimensionRecord, nh, 4);
SM_AT(SmDimensionRecord, nz, 8);
// dw starts at 16, not 12, which leaves bytes 12 to 15 after nz's offset.
SM_AT(SmDimensionRecord, dw, 16);
SM_AT(SmDimensionRecord, dh, 24);
SM_AT(SmDimensionRecord, dz, 32);
SM_AT(SmDimensionRecord, Width, 40);
SM_AT(SmDimensionRecord, Height, 48);
SM_AT(SmDimensionRecord, Length, 56);
static_assert(sizeof(SmDimensionRecord) == 64);

SM_AT(SmCasterLayout, MoldHeight, 0);
SM_AT(SmCasterLayout, Length, 8);
SM_AT(SmCasterLayout, UnbendingPoint, 16);
SM_AT(SmCasterLayout, EndOfCage, 24);
SM_AT(SmCasterLayout, Segments, 32);
// Loops at 36 with a total of 48 leaves 8 bytes after its offset.
SM_AT(SmCasterLayout, Loops, 36);
static_assert(sizeof(SmCasterLayout) == 48);

SM_AT(SmPlantItem, Start, 0);
SM_AT(SmPlantItem, End, 8);
// Name spans the 64 bytes from 16 to 80.
SM_AT(SmPlantItem, Name, 16);
static_assert(sizeof(SmPlantItem) == 80);

// ---- caster and steel description -------------------------------------------

SM_AT(SmCasterBlock, CasterType, 0);
SM_AT(SmCasterBlock, NuStrand, 4);
SM_AT(SmCasterBlock, Strand, 8);
// Reserved1 fills 12 to 16, so MoldHeight starts on an 8-byte boundary.
SM_AT(SmCasterBlock, Reserved1, 12);
SM_AT(SmCasterBlock, MoldHeight, 16);
SM_AT(SmCasterBlock, Length_Top_Straight, 24);
// Reserved2 takes 32 to 40, between the straight length and the upper curve.
SM_AT(SmCasterBlock, Reserved2, 32);
SM_AT(SmCasterBlock, Top_CURVE_PART, 40);
SM_AT(SmCasterBlock, Top_Angle, 48);
SM_AT(SmCasterBlock, Radius, 56);
SM_AT(SmCasterBlock, Angle, 64);
SM_AT(SmCasterBlock, Bottom_Curve_Part, 72);
SM_AT(SmCasterBlock, BOTTOM_Angle, 80);
SM_AT(SmCasterBlock, StraightPart, 88);
SM_AT(SmCasterBlock, Burning, 96);
SM_AT(SmCasterBlock, Reserved3, 104);
SM_AT(SmCasterBlock, Thicknessblank, 112);
SM_AT(SmCasterBlock, Widthblankmin, 120);
SM_AT(SmCasterBlock, Widthblankmax, 128);
// The counts from 136 to 176 are ten 4-byte slots.
SM_AT(SmCasterBlock, NumberOfSegments, 136);
SM_AT(SmCasterBlock, NumberOfCircuts, 140);
SM_AT(SmCasterBlock, NumberOfNozzles_SR, 144);
SM_AT(SmCasterBlock, NumberOfNozzles_LR, 148);
SM_AT(SmCasterBlock, NumberOfNozzles_SIDE, 152);
SM_AT(SmCasterBlock, NumberOfRollers_SR, 156);
SM_AT(SmCasterBlock, NumberOfRollers_LR, 160);
SM_AT(SmCasterBlock, NumberOfRollers_SIDE, 164);
SM_AT(SmCasterBlock, NumberPyrometers, 168);
SM_AT(SmCasterBlock, NUMBERTHERMOCOUPLEBPS, 172);
static_assert(sizeof(SmCasterBlock) == 176);

SM_AT(SmCasterPyrometersBlock, Count, 0);
// Side spans 12 bytes from 4 to 16, and Position spans 40 bytes from 16 to 56.
SM_AT(SmCasterPyrometersBlock, Side, 4);
SM_AT(SmCasterPyrometersBlock, Position, 16);
static_assert(sizeof(SmCasterPyrometersBlock) == 56);

// Reserved0 takes the first 24 bytes.
SM_AT(SmMoldDescriptionBlock, Reserved0, 0);
SM_AT(SmMoldDescriptionBlock, TwInputLR, 24);
SM_AT(SmMoldDescriptionBlock, TwOutputLR, 32);
SM_AT(SmMoldDescriptionBlock, FlowLR, 40);
SM_AT(SmMoldDescriptionBlock, TwInputSR, 48);
SM_AT(SmMoldDescriptionBlock, TwOutputSR, 56);
SM_AT(SmMoldDescriptionBlock, FlowSR, 64);
SM_AT(SmMoldDescriptionBlock, TwInputLEFT, 72);
SM_AT(SmMoldDescriptionBlock, TwOutputLEFT, 80);
SM_AT(SmMoldDescriptionBlock, FlowLEFT, 88);
SM_AT(SmMoldDescriptionBlock, TwInputRIGHT, 96);
SM_AT(SmMoldDescriptionBlock, TwOutputRIGHT, 104);
SM_AT(SmMoldDescriptionBlock, FlowRIGHT, 112);
SM_AT(SmMoldDescriptionBlock, Amplitude, 120);
SM_AT(SmMoldDescriptionBlock, Frequency, 128);
SM_AT(SmMoldDescriptionBlock, IDpowder, 136);
SM_AT(SmMoldDescriptionBlock, Reserved1, 140);
SM_AT(SmMoldDescriptionBlock, Level_MIN, 144);
SM_AT(SmMoldDescriptionBlock, Level_MAX, 152);
SM_AT(SmMoldDescriptionBlock, Level, 160);
// Reserved2 spans 960 bytes, from 168 to 1128.
SM_AT(SmMoldDescriptionBlock, Reserved2, 168);
static_assert(sizeof(SmMoldDescriptionBlock) == 1128);

// These two blocks are checked for size only. Their member offsets are not pinned here.
static_assert(sizeof(SmBPSLocBlock) == 48);
static_assert(sizeof(SmBPSBlock) == 800);

SM_AT(SmSegmentLocBlock, Segment, 0);
SM_AT(SmSegmentLocBlock, Reserved0, 4);
SM_AT(SmSegmentLocBlock, Start, 8);
SM_AT(SmSegmentLocBlock, End, 16);
// Reserved1 spans 56 bytes, from 24 to 80.
SM_AT(SmSegmentLocBlock, Reserved1, 24);
static_assert(sizeof(SmSegmentLocBlock) == 80);

SM_AT(SmNozzleLocBlock, Side, 0);
SM_AT(SmNozzleLocBlock, Row, 4);
SM_AT(SmNozzleLocBlock, Reserved0, 8);
SM_AT(SmNozzleLocBlock, NozzleType, 12);
SM_AT(SmNozzleLocBlock, Reserved1, 16);
// Z, Excentric, Pitch and Distance sit at offsets that are not multiples of 8 (20, 28, 44, 52),
// and the total of 76 is not one either. This layout holds only if the compiler inserts no padding
// to realign them.
SM_AT(SmNozzleLocBlock, Z, 20);
SM_AT(SmNozzleLocBlock, Excentric, 28);
SM_AT(SmNozzleLocBlock, NumberNozzle, 36);
SM_AT(SmNozzleLocBlock, Loop, 40);
SM_AT(SmNozzleLocBlock, Pitch, 44);
SM_AT(SmNozzleLocBlock, Distance, 52);
SM_AT(SmNozzleLocBlock, Reserved2, 60);
static_assert(sizeof(SmNozzleLocBlock) == 76);

SM_AT(SmRollerLocBlock, Side, 0);
SM_AT(SmRollerLocBlock, Row, 4);
SM_AT(SmRollerLocBlock, Reserved0, 8);
// As with the nozzle block, the 8-byte fields here sit at 12, 20, 28, 44, 52, 60 and 68. The total
// of 84 assumes no realignment padding.
SM_AT(SmRollerLocBlock, Z, 12);
SM_AT(SmRollerLocBlock, Reserved1, 20);
SM_AT(SmRollerLocBlock, Diameter, 28);
SM_AT(SmRollerLocBlock, RollerType, 36);
SM_AT(SmRollerLocBlock, Reserved2, 40);
SM_AT(SmRollerLocBlock, Length, 44);
SM_AT(SmRollerLocBlock, HTC, 52);
SM_AT(SmRollerLocBlock, T_Amb, 60);
SM_AT(SmRollerLocBlock, TempRoller, 68);
SM_AT(SmRollerLocBlock, Reserved3, 76);
static_assert(sizeof(SmRollerLocBlock) == 84);

SM_AT(SmNozzleBlock, ID, 0);
SM_AT(SmNozzleBlock, Reserved0, 4);
SM_AT(SmNozzleBlock, Angle_W, 8);
SM_AT(SmNozzleBlock, Angle_L, 16);
SM_AT(SmNozzleBlock, Width250, 24);
SM_AT(SmNozzleBlock, Width500, 32);
SM_AT(SmNozzleBlock, Coef_S, 40);
SM_AT(SmNozzleBlock, Coef_C, 48);
SM_AT(SmNozzleBlock, Coef_T, 56);
SM_AT(SmNozzleBlock, Leidenfrost, 64);
SM_AT(SmNozzleBlock, LimitX, 72);
SM_AT(SmNozzleBlock, LimitZ, 80);
SM_AT(SmNozzleBlock, HeightYes, 88);
SM_AT(SmNozzleBlock, Reserved1, 92);
SM_AT(SmNozzleBlock, MinFlow, 96);
SM_AT(SmNozzleBlock, MaxFlow, 104);
SM_AT(SmNozzleBlock, MaxAirFlow, 112);
SM_AT(SmNozzleBlock, MinPressure, 120);
SM_AT(SmNozzleBlock, MaxPressure, 128);
SM_AT(SmNozzleBlock, PressureAir, 136);
// PressureAir and each of the four coefficient fields span 32 bytes. Experiment spans 16 bytes,
// from 296 to 312.
SM_AT(SmNozzleBlock, Koef_PF, 168);
SM_AT(SmNozzleBlock, Koef_PFB, 200);
SM_AT(SmNozzleBlock, Koef_AIR, 232);
SM_AT(SmNozzleBlock, Koef_AIRB, 264);
SM_AT(SmNozzleBlock, Experiment, 296);
static_assert(sizeof(SmNozzleBlock) == 312);

SM_AT(SmCoolingLoopBlock, Loop, 0);
SM_AT(SmCoolingLoopBlock, Reserved0, 4);
SM_AT(SmCoolingLoopBlock, Flow, 8);
SM_AT(SmCoolingLoopBlock, PressureWater, 16);
SM_AT(SmCoolingLoopBlock, PressureAir, 24);
SM_AT(SmCoolingLoopBlock, Corection, 32);
SM_AT(SmCoolingLoopBlock, Speed, 40);
SM_AT(SmCoolingLoopBlock, NumberNozzles, 48);
SM_AT(SmCoolingLoopBlock, Reserved1, 52);
SM_AT(SmCoolingLoopBlock, MinFlow, 56);
SM_AT(SmCoolingLoopBlock, MaxFlow, 64);
// Reserved2 spans 16 bytes, from 72 to 88.
SM_AT(SmCoolingLoopBlock, Reserved2, 72);
SM_AT(SmCoolingLoopBlock, Twater, 88);
SM_AT(SmCoolingLoopBlock, Tambient, 96);
static_assert(sizeof(SmCoolingLoopBlock) == 104);

SM_AT(SmElementLimits, Max, 0);
SM_AT(SmElementLimits, Min, 8);
static_assert(sizeof(SmElementLimits) == 16);
SM_AT(SmStandardSteelBlock, ID_Steel, 0);
SM_AT(SmStandardSteelBlock, Group, 4);
// Limits spans 304 bytes, room for 19 of the 16-byte SmElementLimits pairs.
SM_AT(SmStandardSteelBlock, Limits, 8);
SM_AT(SmStandardSteelBlock, Text, 312);
// The size follows the pointer width: 320 bytes with 8-byte pointers, 316 with 4-byte ones.
static_assert(sizeof(SmStandardSteelBlock) == 312 + sizeof(const char*));

// Nineteen 8-byte fields, 152 bytes in all.
SM_AT(SmCompositionBlock, C, 0);
SM_AT(SmCompositionBlock, Si, 8);
SM_AT(SmCompositionBlock, Mn, 16);
SM_AT(SmCompositionBlock, P, 24);
SM_AT(SmCompositionBlock, S, 32);
SM_AT(SmCompositionBlock, Ni, 40);
SM_AT(SmCompositionBlock, Cu, 48);
SM_AT(SmCompositionBlock, Cr, 56);
SM_AT(SmCompositionBlock, Co, 64);
SM_AT(SmCompositionBlock, Al, 72);
SM_AT(SmCompositionBlock, Mo, 80);
SM_AT(SmCompositionBlock, N, 88);
SM_AT(SmCompositionBlock, Nb, 96);
SM_AT(SmCompositionBlock, Ti, 104);
SM_AT(SmCompositionBlock, V, 112);
SM_AT(SmCompositionBlock, Ca, 120);
SM_AT(SmCompositionBlock, B, 128);
SM_AT(SmCompositionBlock, O, 136);
SM_AT(SmCompositionBlock, H, 144);
static_assert(sizeof(SmCompositionBlock) == 152);

SM_AT(SmCoefPFZoneBlock, Mode, 0);
// Mode spans 80 bytes and Coef 160, from 80 to 240.
SM_AT(SmCoefPFZoneBlock, Coef, 80);
static_assert(sizeof(SmCoefPFZoneBlock) == 240);

SM_AT(SmCoolingCurveBlock, Curve, 0);
SM_AT(SmCoolingCurveBlock, Loop, 4);
SM_AT(SmCoolingCurveBlock, Intensity, 8);
SM_AT(SmCoolingCurveBlock, ChC_Min_O, 16);
SM_AT(SmCoolingCurveBlock, ChC_Max_O, 24);
// Speed, Flow and Reserved each span 88 bytes.
SM_AT(SmCoolingCurveBlock, Speed, 32);
SM_AT(SmCoolingCurveBlock, Flow, 120);
SM_AT(SmCoolingCurveBlock, Reserved, 208);
static_assert(sizeof(SmCoolingCurveBlock) == 296);
SM_AT(SmLimitBlock, LiquidLengthMin, 0);
SM_AT(SmLimitBlock, MetallurgicalLengthMax, 8);
SM_AT(SmLimitBlock, UnBendingMin, 16);
SM_AT(SmLimitBlock, UnBendingMax, 24);
SM_AT(SmLimitBlock, EndCageMin, 32);
SM_AT(SmLimitBlock, EndCageMax, 40);
SM_AT(SmLimitBlock, SegmentBand, 48);
// Segment spans the 160 bytes from 56 to 216.
SM_AT(SmLimitBlock, Segment, 56);
static_assert(sizeof(SmLimitBlock) == 216);
