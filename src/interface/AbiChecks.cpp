// The argument blocks of the exports are laid out exactly as their byte
// offset tables say.
#include <cstddef>

#include "LSmDSMX.h"

#define SM_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

SM_AT(SmMoldBlock, Frequency, 0);
SM_AT(SmMoldBlock, Amplitude, 8);
SM_AT(SmMoldBlock, NegativeStrip, 16);
SM_AT(SmMoldBlock, Thickness, 24);
SM_AT(SmMoldBlock, ActualWidth, 32);
SM_AT(SmMoldBlock, WidthChangeMode, 40);
SM_AT(SmMoldBlock, Reserved, 44);
SM_AT(SmMoldBlock, OldWidth, 48);
SM_AT(SmMoldBlock, NewWidth, 56);
static_assert(sizeof(SmMoldBlock) == 64);

SM_AT(SmMoldCoolingBlock, TwInput, 0);
SM_AT(SmMoldCoolingBlock, PressureWaterInput, 8);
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
SM_AT(SmSecondaryCoolingBlock, Flow, 24);
SM_AT(SmSecondaryCoolingBlock, Pressure, 184);
SM_AT(SmSecondaryCoolingBlock, Reserved, 344);
static_assert(sizeof(SmSecondaryCoolingBlock) == 504);

SM_AT(SmStrandBlock, STROperationMode, 0);
SM_AT(SmStrandBlock, STRStrandCasting, 4);
SM_AT(SmStrandBlock, STRCloseWarning, 8);
SM_AT(SmStrandBlock, STRCloseStrand, 12);
SM_AT(SmStrandBlock, DRVStrandLength, 16);
SM_AT(SmStrandBlock, DRVTailoutLength, 24);
SM_AT(SmStrandBlock, DRVCastingSpeed, 32);
SM_AT(SmStrandBlock, DRVDriveForce, 40);
SM_AT(SmStrandBlock, SegmentPressure, 200);
SM_AT(SmStrandBlock, SegmentSoftClamped, 360);
static_assert(sizeof(SmStrandBlock) == 520);

SM_AT(SmRollerCoolingBlock, TemperatureInputWater, 0);
SM_AT(SmRollerCoolingBlock, PressureInputWater, 8);
SM_AT(SmRollerCoolingBlock, WaterFlowPerAllRoller, 16);
SM_AT(SmRollerCoolingBlock, WaterFlow, 24);
SM_AT(SmRollerCoolingBlock, WaterPressure, 184);
SM_AT(SmRollerCoolingBlock, TemperatureOutputWater, 344);
static_assert(sizeof(SmRollerCoolingBlock) == 504);

SM_AT(SmDimensionRecord, nw, 0);
SM_AT(SmDimensionRecord, nh, 4);
SM_AT(SmDimensionRecord, nz, 8);
SM_AT(SmDimensionRecord, dw, 16);
SM_AT(SmDimensionRecord, dh, 24);
SM_AT(SmDimensionRecord, dz, 32);
SM_AT(SmDimensionRecord, Width, 40);
SM_AT(SmDimensionRecord, Height, 48);
SM_AT(SmDimensionRecord, Length, 56);
static_assert(sizeof(SmDimensionRecord) == 64);

SM_AT(SmLimitBlock, LiquidLengthMin, 0);
SM_AT(SmLimitBlock, MetallurgicalLengthMax, 8);
SM_AT(SmLimitBlock, UnBendingMin, 16);
SM_AT(SmLimitBlock, UnBendingMax, 24);
SM_AT(SmLimitBlock, EndCageMin, 32);
SM_AT(SmLimitBlock, EndCageMax, 40);
SM_AT(SmLimitBlock, SegmentBand, 48);
SM_AT(SmLimitBlock, Segment, 56);
static_assert(sizeof(SmLimitBlock) == 216);
