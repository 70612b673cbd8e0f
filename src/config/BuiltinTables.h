// Plant data of the built-in caster "Kelmora": a single-strand slab caster
// with an 8 m casting radius, 14 segments, 17 secondary-cooling loops and
// 78 + 78 + 3 nozzle and roller rows. One constant table per kind of
// equipment; LoadBuiltinCaster walks them in order.
//
// Units as everywhere in the model: lengths and positions in mm from the
// mould top, flows in l/min, pressures in bar, temperatures in degC, casting
// speed in m/min, heat-transfer coefficients in W/(m²·K).
#pragma once

#include <array>

#include "core/UoTypes.h"

namespace sm::builtin {

// ---- caster -------------------------------------------------------------

struct TCasterRecord {
  const char* Name;
  int ID;
  TCasterType CasterType;
  int NuStrand;
  int Strand;
  double MoldHeight;
  double Length_Top_Straight;
  double Top_CURVE_PART;
  double Top_Angle;
  double Radius;
  double Angle;  // arc of the main radius, degrees
  double Bottom_Curve_Part;
  double BOTTOM_Angle;
  double StraightPart;
  double Burning;
  double Thicknessblank;
  double Widthblankmin;
  double Widthblankmax;
  int Zones;
  int NozzlesSR, NozzlesLR, NozzlesSide;
  int RollersSR, RollersLR, RollersSide;
};
extern const TCasterRecord Caster;

// ---- segments -----------------------------------------------------------

// Segment 0 of the table is the mould ("Mold"), segment i >= 1 is "Seg.<i-1>".
struct TSegmentRecord {
  double Start;
  double End;
  double WidthStart;  // roll gap at the segment start
  double WidthEnd;    // roll gap at the segment end
  int SoftReduction;  // 1: the segment reduces the strand
  double SRStartMin, SRStartMax;
  double SREndMin, SREndMax;
};
inline constexpr int SegmentCount = 14;
extern const std::array<TSegmentRecord, SegmentCount> Segments;

// ---- slab ---------------------------------------------------------------

struct TSlabRecord {
  double Width;
};
extern const TSlabRecord Slab;

// ---- mould --------------------------------------------------------------

struct TMouldPlate {
  double TwInput;
  double TwOutput;
  double Flow;
};

struct TMouldRecord {
  int MoldType;
  double TwInput;             // common inlet temperature
  double PressureWaterInput;  // inlet pressure
  TMouldPlate SR, LR, Left, Right;
  int IDpowder;
  double Amplitude;  // mm
  double Frequency;  // cycles per minute
  double NegativeStrip;
  double Width;      // mm
  double Thickness;  // mm
  double LevelMin, LevelMax, LevelDef;
};
extern const TMouldRecord Mould;

// Distribution of the mould heat flux: for each face (0 SR, 1 LR, 2 and 3
// the narrow faces) the grid rows 1 .. 5 along the mould, each a position
// from the mould top and the relative intensities at the five columns
// across the face (from the width centre, or from the small-radius face).
// The rows at the meniscus and at the mould exit follow from these.
struct TMouldGridRow {
  double Z;
  std::array<double, 5> Weight;
};
inline constexpr int MouldGridRows = 5;
extern const std::array<std::array<TMouldGridRow, MouldGridRows>, 4> MouldDistribution;

// Breakout-prediction thermocouples: plate 0 SR, 1 LR, 2 left, 3 right; row
// 1 upper, 2 lower; Z along the mould from its top, X across the plate from
// its centre, H depth in the copper, T alarm temperature.
struct TThermocoupleRecord {
  int Plate;
  int Row;
  double Z, X, H, T;
};
inline constexpr int ThermocoupleCount = 32;
extern const std::array<TThermocoupleRecord, ThermocoupleCount> Thermocouples;

// ---- nozzle types -------------------------------------------------------

struct TNozzleRecord {
  int ID;
  const char* Name;
  const char* DataFile;
  double Angle_W;   // spray angle across the strand
  double Angle_L;   // jet thickness angle along the strand
  double Width250;  // spray width at 250 mm
  double Width500;  // spray width at 500 mm
  double Coef_S, Coef_C, Coef_T;
  double Leidenfrost;
  // Correction factor of the coefficients (original spelling).
  double Corection;
  double LimitX;  // grid extent across the strand
  double LimitZ;  // grid extent along the strand
  int HeightYes;  // 1: sprays a narrow face
  double MinPressure, MaxPressure;
  double MinFlow, MaxFlow;  // per nozzle
  // Characteristic columns: air pressure, water law flow = PFB * p^PF, air
  // law flow = AIRB * exp(p * AIR).
  std::array<double, 4> PressureAir;
  // Koef_PF/PFB: pressure-flow law, Koef_AIR/AIRB: air-flow law coefficients per air-pressure column.
  std::array<double, 4> Koef_PF;
  std::array<double, 4> Koef_PFB;
  std::array<double, 4> Koef_AIR;
  std::array<double, 4> Koef_AIRB;
  double MaxAirFlow;
  int LenChar;  // characteristic points the cooling loop takes its pressure range from
};
inline constexpr int NozzleTypeCount = 45;
extern const std::array<TNozzleRecord, NozzleTypeCount> NozzleTypes;

// ---- rollers ------------------------------------------------------------

struct TRollerRecord {
  int Number;
  double Z;
  double Length;  // barrel length in contact with the strand
  double Diameter;
  int RollerType;
  double HTC;
  double TempRoller;
  // Ambient temperature (°C).
  double T_Amb;
  int Segment;  // segment number as the segment sheet counts it (mould -1)
};
inline constexpr int RollerCountSR = 78;
inline constexpr int RollerCountLR = 78;
inline constexpr int RollerCountSide = 3;
extern const std::array<TRollerRecord, RollerCountSR> RollersSR;
extern const std::array<TRollerRecord, RollerCountLR> RollersLR;
extern const std::array<TRollerRecord, RollerCountSide> RollersSide;

// ---- nozzle rows --------------------------------------------------------

struct TNozzleRowRecord {
  int IDNozzle;  // 1-based position in NozzleTypes
  double Z;
  double Distance;  // spray distance
  double Pitch;     // nozzle spacing across the face
  // Eccentricity of the row (mm).
  double Excentric;
  int NumberNozzle;
  int Zone;  // 1-based cooling loop
  int Experiment;
  int Segment;
  double Angle;
};
inline constexpr int RowCountSR = 78;
inline constexpr int RowCountLR = 78;
inline constexpr int RowCountSide = 3;
extern const std::array<TNozzleRowRecord, RowCountSR> RowsSR;
extern const std::array<TNozzleRowRecord, RowCountLR> RowsLR;
extern const std::array<TNozzleRowRecord, RowCountSide> RowsSide;
// Every row gets these.
inline constexpr double RowSurfaceTemperature = 1000;
inline constexpr double RowAmbientTemperature = 20;

// ---- cooling loops ------------------------------------------------------

struct TSecondaryRecord {
  // Water and ambient temperature (°C).
  double Twater;
  double Tambient;
  double pwater;
};
extern const TSecondaryRecord Secondary;

inline constexpr int CurveCapacity = 11;

struct TCoolingZoneRecord {
  const char* Name;
  double Flow;           // operating flow at 1.0 m/min
  double PressureWater;  // its pressure
  double PressureAir;
  double Corection;
  double Speed;
  int NumberNozzles;  // nozzles fed by the loop, narrow-face nozzles counted on both faces
  double MinFlow, MaxFlow;
  double MinAirPressure, MaxAirPressure;
  double Intensity;
  double CurveMin, CurveMax;  // bounds of every recommended flow
  int CurvePoints;            // points used of the three arrays below
  std::array<double, CurveCapacity> CurveSpeed;
  std::array<double, CurveCapacity> CurveFlow;
  std::array<double, CurveCapacity> CurveAirPressure;
};
inline constexpr int ZoneCount = 17;
extern const std::array<TCoolingZoneRecord, ZoneCount> Zones;

// ---- steel --------------------------------------------------------------

// Composition in the order C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Nb, Ti, V.
inline constexpr int SteelElementCount = 14;
struct TSteelRecord {
  const char* Grade;
  const char* Standard;
  int Group;
  std::array<double, SteelElementCount> Actual;
  std::array<double, SteelElementCount> Min;
  std::array<double, SteelElementCount> Max;
};
extern const TSteelRecord Steel;

// ---- heat ---------------------------------------------------------------

struct THeatRecord {
  double TCast;
  double LadleTemperature;
  double Level;
  double CastSpeed;
  int OperationMode;  // 3: full strand
  int CastingMode;
};
extern const THeatRecord Heat;

// ---- pyrometers ---------------------------------------------------------

struct TPyrometerRecord {
  TOrderType Side;
  double Position;
};
inline constexpr int PyrometerCount = 1;
extern const std::array<TPyrometerRecord, PyrometerCount> Pyrometers;

}  // namespace sm::builtin
