/*
 * LSmDSMX - dynamic solidification model of a continuous slab caster.
 *
 * Public interface of the shared library. Usable from C (C11), C++ and from
 * foreign-function hosts (Python ctypes, C#, Delphi).
 *
 * Conventions
 *  - Every function returns a result code (0 = success) unless it is
 *    documented to return a value. The code of the last call is kept by the
 *    library; details go to the event log (SmDSMX01.log in the log folder).
 *  - Temperatures in degC, lengths in mm, casting speed in m/min, water flows
 *    in l/min, pressures in bar, time in s.
 *  - File names are zero-terminated UTF-16 strings.
 *  - Argument blocks are structs packed on 4-byte boundaries; their layout is
 *    the byte-offset table of the documentation.
 *  - Arrays handed out by address keep the dynamic-array memory image: a 32-bit
 *    reference count and a 32-bit element count immediately in front of the
 *    first element, the address pointing at the first element. On 64-bit
 *    builds the references held in outer arrays are pointer-sized.
 *  - The library is driven by one host thread at a time.
 */
#ifndef LSMDSMX_H
#define LSMDSMX_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(SM_BUILDING_LIBRARY)
#    define SM_API __declspec(dllexport)
#  else
#    define SM_API __declspec(dllimport)
#  endif
#  if !defined(_WIN64)
#    define SM_CALL __stdcall
#  else
#    define SM_CALL
#  endif
#else
#  define SM_API __attribute__((visibility("default")))
#  define SM_CALL
#endif

#ifdef __cplusplus
#  define SM_CHAR16 char16_t
extern "C" {
#else
#  define SM_CHAR16 uint16_t
#endif

/* Result codes (0 = success). */
enum SmResultCode {
  SM_OK = 0,
  SM_ERR_INIT = 1,             /* initialisation incomplete / object missing */
  SM_ERR_NOT_INITIALISED = 2,  /* library not initialised or storing failed */
  SM_ERR_DIRECTORY = 402,      /* log/temporary directory could not be set */
  SM_ERR_CREATE_OBJECTS = 403, /* exception while creating the model objects */
  SM_ERR_START_THREAD = 406,
  SM_ERR_STOP_THREAD = 407,
  SM_ERR_DONE_THREAD = 408,
  SM_ERR_TEMP_DIRECTORY = 419,
  SM_ERR_INDEX = 420
};

/* ---- Lifecycle ---------------------------------------------------------- */

/* Initialises the library. LogLevel 0..2 (others: 0), Strand 0..2 (others: 0,
 * warning W351), TCPportServer > 0 starts the HTTP data server on that port.
 * A second call re-creates everything (warning W350). Codes 402, 419, 442 and
 * 443 come with the library initialised (see the host-process section at the
 * end): 442 means the log went to the system's temporary folder. */
SM_API int32_t SM_CALL SmInit(int32_t LogLevel, int32_t Strand, int32_t TCPportServer);

/* Releases every model object and writes the log footer. Always returns 0.
 * A calculation thread still running is ended first. Unloading the library or
 * ending the process without SmDone is safe as well (see the end). */
SM_API int32_t SM_CALL SmDone(void);

/* Number of calculation steps done; wraps to 0 after 1 000 000. */
SM_API int32_t SM_CALL SmCounter(void);


/* ---- Steel values ------------------------------------------------------------ */

/* Superheat of the cast temperature above the liquidus, liquidus, solidus
 * (degC) and carbon equivalent of the current steel; 0 when not available. */
SM_API double SM_CALL SmSuperHeatTemperature(void);
SM_API double SM_CALL SmTemperatureLiquidus(void);
SM_API double SM_CALL SmTemperatureSolidus(void);
SM_API double SM_CALL SmCeqv(void);

/* ---- Calculation thread, heats and sequences ---------------------------- */

/* Builds the field and the calculation thread from the current description
 * and process data (the thread is left suspended). */
SM_API int32_t SM_CALL SmInitThread(void);
/* Starts (resumes) the calculation thread. After SmStopThread, or once the
 * calculation has ended by itself, there is nothing left to resume: the call
 * returns 441 and the host calls SmInitThread to build a new calculation. */
SM_API int32_t SM_CALL SmStartThread(void);
/* Asks the calculation thread to end after its current step; does not wait.
 * A stopped calculation cannot be started again (SmStartThread gives 441). */
SM_API int32_t SM_CALL SmStopThread(void);
/* Ends and releases the calculation thread, waiting for it. */
SM_API int32_t SM_CALL SmDoneThread(void);
SM_API int32_t SM_CALL SmNewSequence(int32_t Sequence);
SM_API int32_t SM_CALL SmFinishSequence(void);
SM_API int32_t SM_CALL SmNewHeat(int32_t Heat);
SM_API int32_t SM_CALL SmFinishHeat(void);

/* ---- Process data --------------------------------------------------------- */

#pragma pack(push, 4)

/* SmSMold: 64 bytes. */
typedef struct SmMoldBlock {
  double Frequency;       /*  0 oscillation frequency; <= 0: 57, code 107 */
  double Amplitude;       /*  8 mm; <= 0: 10, code 108 */
  double NegativeStrip;   /* 16 */
  double Thickness;       /* 24 mm; outside (100, 250]: 203, code 109 */
  double ActualWidth;     /* 32 mm; outside (100, 1880]: 1530, code 110 */
  int32_t WidthChangeMode;/* 40 */
  int32_t Reserved;       /* 44 */
  double OldWidth;        /* 48 */
  double NewWidth;        /* 56 */
} SmMoldBlock;

/* SmSMoldCooling: 88 bytes. */
typedef struct SmMoldCoolingBlock {
  double TwInput;            /*  0 inlet water temperature, degC */
  double PressureWaterInput; /*  8 bar */
  double Reserved;           /* 16 */
  double FlowSR;             /* 24 l/min, small-radius plate */
  double DeltaTSR;           /* 32 K */
  double FlowLR;             /* 40 */
  double DeltaTLR;           /* 48 */
  double FlowLeft;           /* 56 */
  double DeltaTLeft;         /* 64 */
  double FlowRight;          /* 72 */
  double DeltaTRight;        /* 80 */
} SmMoldCoolingBlock;

/* SmSSecondaryCooling: 504 bytes. */
typedef struct SmSecondaryCoolingBlock {
  double Twater;             /*   0 degC */
  double Pwater;             /*   8 bar */
  double FlowTotal;          /*  16 l/min */
  double Flow[20];           /*  24 l/min per loop */
  double Pressure[20];       /* 184 bar per loop */
  double Reserved[20];       /* 344 */
} SmSecondaryCoolingBlock;

/* SmSStrand: 520 bytes. */
typedef struct SmStrandBlock {
  int32_t STROperationMode;   /*   0 */
  int32_t STRStrandCasting;   /*   4 */
  int32_t STRCloseWarning;    /*   8 */
  int32_t STRCloseStrand;     /*  12 */
  double DRVStrandLength;     /*  16 mm */
  double DRVTailoutLength;    /*  24 mm */
  double DRVCastingSpeed;     /*  32 m/min */
  double DRVDriveForce[20];   /*  40 */
  double SegmentPressure[20]; /* 200 */
  double SegmentSoftClamped[20]; /* 360 */
} SmStrandBlock;

/* SmSRollerCooling: 504 bytes. */
typedef struct SmRollerCoolingBlock {
  double TemperatureInputWater;  /*   0 */
  double PressureInputWater;     /*   8 */
  double WaterFlowPerAllRoller;  /*  16 */
  double WaterFlow[20];          /*  24 */
  double WaterPressure[20];      /* 184 */
  double TemperatureOutputWater[20]; /* 344 */
} SmRollerCoolingBlock;

/* SmGetDimension: 64 bytes. */
typedef struct SmDimensionRecord {
  int32_t nw, nh, nz; /* 0, 4, 8 */
  int32_t Unused;     /* 12 */
  double dw, dh, dz;  /* 16, 24, 32 mm */
  double Width, Height, Length; /* 40, 48, 56 mm */
} SmDimensionRecord;

#pragma pack(pop)

/* Ladle stopper, tundish stopper, net steel weight in ladle and tundish,
 * ladle temperature. */
SM_API int32_t SM_CALL SmSLadleTundish(double LadleStopper, double TundishStopper, double NetWeightSteelLadle,
                                       double NetWeightSteelTundish, double LadleTemperature);
/* Cast temperature (degC, >= 1200 else 1560 and code 100), casting speed
 * (m/min, in [0, 10] else the last value kept and code 116), mould level (mm,
 * in (0, 700) else 100 and code 101), operation mode (0/11 no strand, 2 dummy
 * bar, 3 full strand, 7 tail-out), casting mode. Every bad value is logged;
 * with several bad values the code of the first in argument order is
 * returned (100 before 116 before 101). */
SM_API int32_t SM_CALL SmSTechnology(double CastTemperature, double CastingSpeed, double Level, int32_t OperationMode,
                                     int32_t CastingMode);
SM_API int32_t SM_CALL SmSMold(SmMoldBlock Block);
SM_API int32_t SM_CALL SmSMoldCooling(SmMoldCoolingBlock Block);
SM_API int32_t SM_CALL SmSSecondaryCooling(SmSecondaryCoolingBlock Block);
SM_API int32_t SM_CALL SmSStrand(SmStrandBlock Block);
SM_API int32_t SM_CALL SmSPowder(int32_t IDpowder, int32_t Reserved, double RatePowder);
/* Pointer to 5 measured pyrometer temperatures. */
SM_API int32_t SM_CALL SmSPyrometersTemperatures(const double* Temperatures);
SM_API int32_t SM_CALL SmSRollerCooling(SmRollerCoolingBlock Block);

/* ---- Results ---------------------------------------------------------------- */

/* Counts and the address of the flat temperature block (nw*nh*nz doubles).
 * The address stays valid until the next SmInitThread (which builds a new
 * field), SmInit or SmDone, and while the library is loaded; read it again
 * after each of them. The same holds for the addresses SmGetTemperatures and
 * the SmGetTemp_* cuts hand out. */
SM_API int32_t SM_CALL SmGetTemperature3DPointer(int32_t* iek, int32_t* jek, int32_t* kk, const double** Blob);
/* Temperature of node (i, j, k), zero-based; out of range: the minimal
 * temperature and code 420. */
SM_API double SM_CALL SmGetOneTemperature3D(int32_t i, int32_t j, int32_t k);
/* Counts and the address of a variable holding the reference to the nested
 * dynamic array of the field (see the array layout above). */
SM_API int32_t SM_CALL SmGetTemperatures(int32_t* iek, int32_t* jek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetTemp_SR(int32_t* iek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetTemp_LR(int32_t* iek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetTemp_Side(int32_t* jek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetTemp_CW(int32_t* iek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetTemp_CH(int32_t* jek, int32_t* kk, void** Field);
SM_API int32_t SM_CALL SmGetDimension(SmDimensionRecord* Dimension);
/* 125 doubles: [0] metallurgical length centre, [1] liquid pool centre,
 * [2] metallurgical length max, [3] liquid pool max, [4] untouched, then per
 * segment (20): surface temperature and shell SR, LR, Side. */
SM_API int32_t SM_CALL SmGetSegmentTemperatures(double* Values);
/* 120 doubles: per cooling zone (20): surface temperature and shell SR, LR, Side. */
SM_API int32_t SM_CALL SmGetCoolingTemperatures(double* Values);
/* 15 doubles: measured, calculated, error for 5 pyrometers. */
SM_API int32_t SM_CALL SmGetPyrometerTemperatures(double* Values);
/* 85 doubles: zone and circuit boundaries along the strand, pyrometer positions. */
SM_API int32_t SM_CALL SmGetZdimensionDSMdata(double* Values);
/* 22 doubles of one cooling loop (zero-based). */
SM_API int32_t SM_CALL SmGetCoolingLoopInfo(int32_t Loop, double* Values);
/* One double per cooling loop. */
SM_API int32_t SM_CALL SmGetTheoreticallyPressure(double* Values);
/* 20 integers: error status per loop, [19] the overall status. */
SM_API int32_t SM_CALL SmGetNozzleCheckResult(int32_t* Values);
SM_API int32_t SM_CALL SmGetNozzleCheckResultOne(int32_t Loop);
SM_API double SM_CALL SmMetalurgicalLength(void);
SM_API double SM_CALL SmLiquidLength(void);
SM_API double SM_CALL SmTemperatureUnBendig(void);
SM_API double SM_CALL SmTemperatureEnd(void);

/* ---- Data exchange -------------------------------------------------------- */

/* Loads the configuration workbook (a missing or unreadable one: the built-in
 * caster) and writes it back as "O-<name>.xlsx" beside it. Returns 0, or the
 * first of: 143 no file name (null, empty, or a folder such as "dir/";
 * nothing read or written), 142 the workbook is larger than the library reads
 * or 115 it could not be read (both: the built-in caster was loaded), 141 a
 * count in it lies outside the model's limits (that value was kept, the rest
 * read), 140 loaded but the "O-" copy could not be written (the log says
 * why). 999: an unexpected failure, with its reason in the log. */
SM_API int32_t SM_CALL SmInputData(const SM_CHAR16* FileName);
/* Writes the current configuration as a workbook "O-<name>.xlsx"; 143 for
 * no file name, 999 when it cannot be written (the reason in the log). */
SM_API int32_t SM_CALL SmOutputData(const SM_CHAR16* FileName);

/* ---- Analysis state --------------------------------------------------------- */

/* Whether the strand leaves the machine with a liquid core, by the last
 * analysis of the field: 1 when some part of the cross-section is not yet
 * solid at the end of the machine (SmMetalurgicalLength then returns the
 * caster length, and so does SmLiquidLength when the pool reaches that far;
 * the event log holds warning W432 once per heat), 0 when the strand is solid
 * inside the machine, -1 before the first analysis of the field (and before
 * SmInit). */
SM_API int32_t SM_CALL SmLiquidAtMachineEnd(void);

/* ---- Plant layout, cooling curves and mesh for what-if hosts ------------- */

#pragma pack(push, 4)

/* SmGetCasterLayout: 48 bytes. Positions in mm from the mould top. */
typedef struct SmCasterLayout {
  double MoldHeight;     /*  0 mould length */
  double Length;         /*  8 strand length to the end of the machine */
  double UnbendingPoint; /* 16 end of the arc */
  double EndOfCage;      /* 24 */
  int32_t Segments;      /* 32 segments, the mould counted as the first */
  int32_t Loops;         /* 36 secondary-cooling loops */
  int32_t Reserved[2];   /* 40 */
} SmCasterLayout;

/* SmGetSegmentInfo, SmGetLoopLayout: 80 bytes. */
typedef struct SmPlantItem {
  double Start;   /*  0 mm from the mould top */
  double End;     /*  8 mm */
  char Name[64];  /* 16 UTF-8, zero-terminated; a longer name is cut */
} SmPlantItem;

#pragma pack(pop)

SM_API int32_t SM_CALL SmGetCasterLayout(SmCasterLayout* Layout);
/* Segment Segment (zero-based): name, start and end. Outside
 * 0..Segments-1: 205 and nothing written. */
SM_API int32_t SM_CALL SmGetSegmentInfo(int32_t Segment, SmPlantItem* Item);
/* Loop Loop (zero-based): name and the span of its nozzle rows over all
 * faces (0 and 0 when it has none). Outside the loops: 205. */
SM_API int32_t SM_CALL SmGetLoopLayout(int32_t Loop, SmPlantItem* Item);
/* Water flow (l/min) of the loop's cooling curve at CastingSpeed (m/min):
 * linear between the curve points, the first point's flow below the curve,
 * the last point's flow above it, limited to the curve's minimum and maximum
 * flow. A loop without a curve gives its present flow and code 207; outside
 * the loops: 205. */
SM_API int32_t SM_CALL SmGetCurveFlow(int32_t Loop, double CastingSpeed, double* Flow);
/* Mould water in the layout of SmSMoldCooling (rises = outlet - inlet):
 * Which 0 the values in use, 1 the configured values of the mould sheet or
 * the built-in caster. Other Which: 2. */
SM_API int32_t SM_CALL SmGetMoldCooling(int32_t Which, SmMoldCoolingBlock* Block);
/* Secondary cooling in the layout of SmSSecondaryCooling: water temperature,
 * pressure and total flow, and per loop the flow and water pressure in use;
 * entries past the last loop are 0. */
SM_API int32_t SM_CALL SmGetSecondaryCooling(SmSecondaryCoolingBlock* Block);
/* Node counts of the calculation mesh (across the half width, through the
 * thickness, along the strand) used from the next SmInitThread on, as the
 * "NW", "NH", "NZ" keys of the "CONFIG" sheet do; 0 keeps a count as it is.
 * A count outside its bounds (NW 3..200, NH 3..100, NZ 10..20000) takes its
 * default (32, 15, 1000) with warning W130 and code 130; a mesh of more than
 * 2 000 000 nodes takes the default mesh.
 * While a calculation exists: code 431 and nothing changed. */
SM_API int32_t SM_CALL SmSetMesh(int32_t nw, int32_t nh, int32_t nz);

/* ---- Trend channels (virtual values) --------------------------------------- */

/* Values of the 1007 trend channels as the last auxiliary pass left them:
 * channel i (0-based, numbered as in the channel list VirValue.xlsx and in
 * the columns of the VValue trend files) goes to Values[i], for i below Count
 * and below the number of channels; the rest of Values is left alone. A null
 * pointer or a negative Count gives code 3 and writes nothing. */
SM_API int32_t SM_CALL SmGetVirtualValues(double* Values, int32_t Count);

/* ---- Caster and steel description ------------------------------------------
 *
 * The host describes the plant through these exports (or loads a
 * configuration workbook with SmInputData). SmCaster comes first: it sizes
 * the lists of segments, nozzle rows, roller rows and cooling loops that the
 * other exports fill. Geometry, width and mesh take effect at the next
 * SmInitThread; a steel change reaches a running calculation at once; nozzle,
 * roller, loop and curve data at the next recomputation of the boundary
 * conditions.
 *
 * Every block is checked whole before anything is stored: a value that is
 * not finite or of absurd magnitude (beyond 1e9), or a count the lists cannot
 * hold, refuses the call with SM_ERR_VALUE (117) and a log line, and the
 * previous description stays. "Reserved" slots are part of the layout and
 * are ignored.
 */

#pragma pack(push, 4)

/* SmCaster: 176 bytes. Counts: segments 0..20, loops 0..20, pyrometers
 * 0..5, nozzle and roller rows 0..1000 per face. */
typedef struct SmCasterBlock {
  uint8_t CasterType;         /*   0 0 slab, 1 billet, 2 round billet, 3 bloom */
  uint8_t Reserved0[3];       /*   1 */
  int32_t NuStrand;           /*   4 number of strands */
  int32_t Strand;             /*   8 */
  int32_t Reserved1;          /*  12 */
  double MoldHeight;          /*  16 mould length, mm */
  double Length_Top_Straight; /*  24 */
  double Reserved2;           /*  32 */
  double Top_CURVE_PART;      /*  40 */
  double Top_Angle;           /*  48 degrees */
  double Radius;              /*  56 */
  double Angle;               /*  64 arc of the radius, degrees */
  double Bottom_Curve_Part;   /*  72 */
  double BOTTOM_Angle;        /*  80 */
  double StraightPart;        /*  88 */
  double Burning;             /*  96 up to the torch */
  double Reserved3;           /* 104 */
  double Thicknessblank;      /* 112 */
  double Widthblankmin;       /* 120 */
  double Widthblankmax;       /* 128 */
  int32_t NumberOfSegments;   /* 136 */
  int32_t NumberOfCircuts;    /* 140 cooling loops */
  int32_t NumberOfNozzles_SR; /* 144 nozzle rows per face */
  int32_t NumberOfNozzles_LR; /* 148 */
  int32_t NumberOfNozzles_SIDE; /* 152 */
  int32_t NumberOfRollers_SR; /* 156 roller rows per face */
  int32_t NumberOfRollers_LR; /* 160 */
  int32_t NumberOfRollers_SIDE; /* 164 */
  int32_t NumberPyrometers;   /* 168 */
  int32_t NUMBERTHERMOCOUPLEBPS; /* 172 */
} SmCasterBlock;

/* SmCasterPyrometers: 56 bytes. Count 0 or less clears all five; above 5:
 * code 210. Sides 0 small radius, 1 large radius, 2 left, 3 right. */
typedef struct SmCasterPyrometersBlock {
  int32_t Count;       /*  0 */
  uint8_t Side[12];    /*  4 the first five are used */
  double Position[5];  /* 16 along the strand, mm */
} SmCasterPyrometersBlock;

/* SmMold: 1128 bytes. */
typedef struct SmMoldDescriptionBlock {
  double Reserved0[3];  /*   0 */
  double TwInputLR;     /*  24 large-radius plate: inlet, outlet degC, flow l/min */
  double TwOutputLR;    /*  32 */
  double FlowLR;        /*  40 */
  double TwInputSR;     /*  48 small-radius plate */
  double TwOutputSR;    /*  56 */
  double FlowSR;        /*  64 */
  double TwInputLEFT;   /*  72 left narrow plate */
  double TwOutputLEFT;  /*  80 */
  double FlowLEFT;      /*  88 */
  double TwInputRIGHT;  /*  96 right narrow plate */
  double TwOutputRIGHT; /* 104 */
  double FlowRIGHT;     /* 112 */
  double Amplitude;     /* 120 mm */
  double Frequency;     /* 128 cycles per minute */
  int32_t IDpowder;     /* 136 */
  int32_t Reserved1;    /* 140 */
  double Level_MIN;     /* 144 mm */
  double Level_MAX;     /* 152 */
  double Level;         /* 160 default and actual mould level */
  double Reserved2[120]; /* 168 */
} SmMoldDescriptionBlock;

/* SmBPSLoc: 48 bytes, ignored. */
typedef struct SmBPSLocBlock {
  int32_t Reserved[12];
} SmBPSLocBlock;

/* SmSBPS: 800 bytes, ignored. */
typedef struct SmBPSBlock {
  int32_t Reserved[200];
} SmBPSBlock;

/* SmSegmentLoc: 80 bytes. Segment 1 .. number of segments + 1 (at most 20),
 * otherwise code 10. */
typedef struct SmSegmentLocBlock {
  int32_t Segment;     /*  0 1-based */
  int32_t Reserved0;   /*  4 */
  double Start;        /*  8 mm */
  double End;          /* 16 */
  double Reserved1[7]; /* 24 */
} SmSegmentLocBlock;

/* SmNozzleLoc: 76 bytes. Side 0 small radius, 1 large radius, 2 narrow
 * side (else code 11); a row outside 1 .. rows of the side is ignored. */
typedef struct SmNozzleLocBlock {
  int32_t Side;         /*  0 */
  int32_t Row;          /*  4 1-based */
  int32_t Reserved0;    /*  8 */
  int32_t NozzleType;   /* 12 1-based place in the nozzle types (SmNozzle) */
  int32_t Reserved1;    /* 16 */
  double Z;             /* 20 along the strand, mm */
  double Excentric;     /* 28 mm */
  int32_t NumberNozzle; /* 36 nozzles in the row */
  int32_t Loop;         /* 40 cooling loop, 1-based */
  double Pitch;         /* 44 mm */
  double Distance;      /* 52 spray distance, mm */
  int32_t Reserved2[4]; /* 60 */
} SmNozzleLocBlock;

/* SmRollerLoc: 84 bytes. Side as SmNozzleLoc (else code 11); a row outside
 * 1 .. roller rows of the side is ignored. */
typedef struct SmRollerLocBlock {
  int32_t Side;         /*  0 */
  int32_t Row;          /*  4 1-based */
  int32_t Reserved0;    /*  8 */
  double Z;             /* 12 mm */
  int32_t Reserved1[2]; /* 20 */
  double Diameter;      /* 28 mm */
  int32_t RollerType;   /* 36 */
  int32_t Reserved2;    /* 40 */
  double Length;        /* 44 barrel length, mm */
  double HTC;           /* 52 W/m2K */
  double T_Amb;         /* 60 degC */
  double TempRoller;    /* 68 degC */
  int32_t Reserved3[2]; /* 76 */
} SmRollerLocBlock;

/* SmNozzle: 312 bytes; appends one nozzle type. */
typedef struct SmNozzleBlock {
  int32_t ID;           /*   0 type number */
  int32_t Reserved0;    /*   4 */
  double Angle_W;       /*   8 spray angle across, degrees */
  double Angle_L;       /*  16 along */
  double Width250;      /*  24 spray width at 250 mm */
  double Width500;      /*  32 at 500 mm */
  double Coef_S;        /*  40 */
  double Coef_C;        /*  48 */
  double Coef_T;        /*  56 */
  double Leidenfrost;   /*  64 */
  double LimitX;        /*  72 */
  double LimitZ;        /*  80 */
  int32_t HeightYes;    /*  88 1: sprays a narrow face */
  int32_t Reserved1;    /*  92 */
  double MinFlow;       /*  96 */
  double MaxFlow;       /* 104 */
  double MaxAirFlow;    /* 112 */
  double MinPressure;   /* 120 */
  double MaxPressure;   /* 128 */
  double PressureAir[4]; /* 136 air pressure of each characteristic */
  double Koef_PF[4];    /* 168 */
  double Koef_PFB[4];   /* 200 */
  double Koef_AIR[4];   /* 232 */
  double Koef_AIRB[4];  /* 264 */
  int32_t Experiment[4]; /* 296 */
} SmNozzleBlock;

/* SmSecondaryCooling: 104 bytes; one cooling loop. A loop outside
 * 1 .. number of loops stores only the water temperature. */
typedef struct SmCoolingLoopBlock {
  int32_t Loop;          /*   0 1-based */
  int32_t Reserved0;     /*   4 */
  double Flow;           /*   8 l/min */
  double PressureWater;  /*  16 bar */
  double PressureAir;    /*  24 bar */
  double Corection;      /*  32 */
  double Speed;          /*  40 m/min */
  int32_t NumberNozzles; /*  48 */
  int32_t Reserved1;     /*  52 */
  double MinFlow;        /*  56 */
  double MaxFlow;        /*  64 */
  double Reserved2[2];   /*  72 */
  double Twater;         /*  88 water temperature of the secondary cooling */
  double Tambient;       /*  96 ambient temperature of the loop (loop 1: of
                                 the secondary cooling as well) */
} SmCoolingLoopBlock;

/* Upper and lower limit of one element, wt%. */
typedef struct SmElementLimits {
  double Max;
  double Min;
} SmElementLimits;

/* SmStandardSteel, SmStandardSteelUM: 312 bytes and the text pointer
 * (316 bytes on 32-bit builds). Elements in the order C, Si, Mn, P, S, Ni,
 * Cu, Cr, Co, Al, Mo, N, Nb, Ti, V, Ca, B, O, H. Text: zero-terminated,
 * 8-bit, at least 81 and at most 2 MiB characters (else code 604). */
typedef struct SmStandardSteelBlock {
  int32_t ID_Steel;            /*   0 */
  int32_t Group;               /*   4 */
  SmElementLimits Limits[19];  /*   8 */
  const char* Text;            /* 312 */
} SmStandardSteelBlock;

/* SmActualChemicalComposition: 152 bytes, wt%. */
typedef struct SmCompositionBlock {
  double C, Si, Mn, P, S, Ni, Cu, Cr, Co, Al, Mo, N, Nb, Ti, V, Ca, B, O, H;
} SmCompositionBlock;

/* SmCoefPFZone: 240 bytes, per loop. */
typedef struct SmCoefPFZoneBlock {
  int32_t Mode[20];   /*  0 conversion mode of the pressures */
  double Coef[20];    /* 80 pressure-loss coefficient */
} SmCoefPFZoneBlock;

/* SmRCoolingCurve: 296 bytes; the first five points are taken. */
typedef struct SmCoolingCurveBlock {
  int32_t Curve;        /*   0 cooling-curve number */
  int32_t Loop;         /*   4 1-based; outside 1 .. loops: ignored */
  double Intensity;     /*   8 */
  double ChC_Min_O;     /*  16 lowest recommended flow */
  double ChC_Max_O;     /*  24 highest */
  double Speed[11];     /*  32 m/min; a point at 0 or below is unused */
  double Flow[11];      /* 120 l/min */
  double Reserved[11];  /* 208 */
} SmCoolingCurveBlock;

#pragma pack(pop)

/* Result code of a block value the model cannot work with (not finite,
 * absurd magnitude, count beyond the lists); nothing is stored. */
#define SM_ERR_VALUE 117

SM_API int32_t SM_CALL SmCaster(SmCasterBlock Block);
SM_API int32_t SM_CALL SmCasterPyrometers(SmCasterPyrometersBlock Block);
/* Slab width, mm: (100, 1880] else code 2. Takes effect at SmInitThread. */
SM_API int32_t SM_CALL SmSetWidth(double Width);
SM_API int32_t SM_CALL SmMold(SmMoldDescriptionBlock Block);
SM_API int32_t SM_CALL SmBPSLoc(SmBPSLocBlock Block);
SM_API int32_t SM_CALL SmSegmentLoc(SmSegmentLocBlock Block);
SM_API int32_t SM_CALL SmNozzleLoc(SmNozzleLocBlock Block);
SM_API int32_t SM_CALL SmRollerLoc(SmRollerLocBlock Block);
SM_API int32_t SM_CALL SmNozzle(SmNozzleBlock Block);
SM_API int32_t SM_CALL SmSecondaryCooling(SmCoolingLoopBlock Block);
/* The steel grade with its property text: XML (SmStandardSteel, code 602
 * when it cannot be read) or the text of the solidification-analysis
 * program (SmStandardSteelUM, code 603). The identifier, group and limits of
 * the block are kept where the text carries none. A refused text changes
 * nothing. */
SM_API int32_t SM_CALL SmStandardSteel(SmStandardSteelBlock Block);
SM_API int32_t SM_CALL SmStandardSteelUM(SmStandardSteelBlock Block);
SM_API int32_t SM_CALL SmActualChemicalComposition(SmCompositionBlock Block);
/* Pointer to the 20 parameters of the dynamic cooling rule (null: code 71). */
SM_API int32_t SM_CALL SmParameters(const double* Values);
SM_API int32_t SM_CALL SmCoefPFZone(SmCoefPFZoneBlock Block);
SM_API int32_t SM_CALL SmRCoolingCurve(SmCoolingCurveBlock Block);
/* Process data of the breakout prediction: ignored, code 0. */
SM_API int32_t SM_CALL SmSBPS(SmBPSBlock Block);
/* Writes the steel's property table as "Steel<strand>.DAT" into the log
 * folder; 999 when it cannot. */
SM_API int32_t SM_CALL SmWriteSteel(void);

/* ---- Temperature panel -------------------------------------------------------- */

/* Writes the temperature panel: the field as two filled contour maps along
 * the caster (across the width and through the thickness), 14 levels from
 * the coldest temperature shown through the solidus and the liquidus to the
 * casting temperature, with the segment ends. Gside chooses the sections:
 * 1 the small-radius face and the narrow face, 3 the large-radius face and
 * the narrow face, any other value the centre planes.
 * FileName ending in ".png" gives a PNG picture, ".jpg" or ".jpeg" a JPEG
 * picture (quality 100), both 1164 x 651 pixels. An empty FileName writes
 * the panel as a JPEG picture of 11800 x 690 pixels (quality 100, 600 dpi)
 * into the output directory as "<heat>-<strand>-K-<analysis count>.jpg".
 * Codes: 0; 2 before SmInit; 3 FileName null; 226 another extension or the
 * file could not be written (log line E226 with the reason). */
SM_API int32_t SM_CALL SmExportPanel(const SM_CHAR16* FileName, int32_t Gside);


/* ---- Diagnostics: run statistics ------------------------------------------ */

/* Counters of the running calculation since SmInitThread, for measuring hosts
 * and plant diagnostics. Fills Values[0 .. min(Count, SM_RUN_STATISTICS_COUNT) - 1]
 * in the order of the SM_STAT_ indices below; returns 0, 3 for a null pointer
 * or a negative Count, 2 before SmInit. Without a calculation every value is 0.
 * Never waits for the model: the counters are read without the model lock, so
 * values of one call may belong to slightly different moments.
 * CPU times are thread CPU seconds of the calculation thread (kernel, output
 * steps) and of the auxiliary thread (passes). */
enum SmRunStatistic {
  SM_STAT_STEPS = 0,          /* model time steps (as SmCounter, not wrapped) */
  SM_STAT_MODEL_TIME = 1,     /* model time advanced by the steps, s */
  SM_STAT_WALL_TIME = 2,      /* wall-clock time since the loop started, s */
  SM_STAT_KERNEL_STEPS = 3,   /* kernel steps (a model step cut for stability counts each part) */
  SM_STAT_KERNEL_CPU = 4,     /* CPU of the time steps, s */
  SM_STAT_OUTPUTS = 5,        /* output steps */
  SM_STAT_OUTPUT_CPU = 6,     /* CPU of the output steps (field publication, bookkeeping), s */
  SM_STAT_PASSES = 7,         /* auxiliary passes completed */
  SM_STAT_PASS_CPU = 8,       /* CPU of the auxiliary passes, s */
  SM_STAT_PASS_LOCK_TIME = 9, /* wall time the passes held the model lock, s */
  SM_STAT_PASS_LOCK_MAX = 10, /* longest single hold of the model lock by a pass, s */
  SM_STAT_DUMPS = 11,         /* sets of boundary-condition dump files written */
  SM_STAT_STEP_THREADS = 12,  /* threads sharing a time step */
  SM_STAT_START_FIELD = 13,   /* what SmInitThread started from, SmStartField below:
                                 set before the thread runs, so that a host can read
                                 the steady state's results before it starts it */
  SM_RUN_STATISTICS_COUNT = 14
};
/* Values of SM_STAT_START_FIELD. */
enum SmStartField {
  SM_START_UNIFORM = 0,       /* the cast temperature everywhere */
  SM_START_STEADY_STATE = 1,  /* the steady state of the strand for the process data */
  SM_START_STORED_FIELD = 2   /* the stored enthalpy field (EEEX01.BIN) */
};
SM_API int32_t SM_CALL SmGetRunStatistics(double* Values, int32_t Count);

/* ---- Host-process safety --------------------------------------------------- */

/* Unloading and exit. The library may be unloaded (dlclose, FreeLibrary) or
 * the process may end (exit, a return from main) in any state, with or without
 * SmDone: the library then stops its HTTP data server, ends and waits for the
 * calculation threads, releases the model objects and writes the log footer,
 * in that order. A host thread that still calls an export while the process
 * ends gets code 2 (not initialised). The limits the library applies to what
 * it reads are listed in docs/LIMITS.md. */

/* Result codes of this section. */
enum SmSafetyCode {
  SM_WARN_COPY_NOT_WRITTEN = 140,   /* SmInputData: loaded, "O-" copy not written */
  SM_ERR_COUNT_LIMIT = 141,         /* a count outside the model's limits was refused */
  SM_ERR_WORKBOOK_TOO_LARGE = 142,  /* workbook larger than the library reads */
  SM_ERR_NO_FILE_NAME = 143,        /* null, empty or folder-only file name */
  SM_ERR_CALCULATION_ENDED = 441,  /* SmStartThread after SmStopThread: call SmInitThread */
  SM_WARN_LOG_IN_TEMP = 442,        /* log folder not writable: log in the temporary folder */
  SM_ERR_NO_LOG_FOLDER = 443        /* no folder can take the log (stderr says so) */
};

/* ---- Analysis state --------------------------------------------------------- */

/* Whether the strand leaves the machine with a liquid core, by the last
 * analysis of the field: 1 when some part of the cross-section is not yet
 * solid at the end of the machine (SmMetalurgicalLength then returns the
 * caster length, and so does SmLiquidLength when the pool reaches that far;
 * the event log holds warning W432 once per heat), 0 when the strand is solid
 * inside the machine, -1 before the first analysis of the field (and before
 * SmInit). */
SM_API int32_t SM_CALL SmLiquidAtMachineEnd(void);

/* ---- Limits, recommended cooling and data exchange ------------------------ */

#pragma pack(push, 4)

/* SmRLimitDSMvalue: 27 doubles, 216 bytes. A value that is not a number
 * (NaN, infinite) takes its default (code 66 and an E66 log line); the other
 * rules below replace values silently or with E65, and the call goes on. */
typedef struct SmLimitBlock {
  double LiquidLengthMin;        /*   0 m, minimum liquid-pool length (stored in mm) */
  double MetallurgicalLengthMax; /*   8 m, maximum metallurgical length; 26 m and more: 26 m, E65 */
  double UnBendingMin;           /*  16 degC, surface temperature window at the unbending point; */
  double UnBendingMax;           /*  24   outside (Tminimal, Tmaximal) or max <= min: 850 / 900 */
  double EndCageMin;             /*  32 degC, the same at the end of the cage (defaults 850 / 900) */
  double EndCageMax;             /*  40 */
  double SegmentBand;            /*  48 degC, surface temperature band; <= 0: UnBendingMax - UnBendingMin */
  double Segment[20];            /*  56 degC, surface temperature limit per segment, also the target
                                  *     surface temperature of cooling loop i. A limit strictly between
                                  *     Tminimal and Tmaximal (600 / 1600 degC) is kept; any other value
                                  *     of segments 0..8 (0..12 with ten loops or more) takes its default
                                  *     from the windows, later segments are stored as passed. */
} SmLimitBlock;

#pragma pack(pop)

/* Result codes of this section. */
enum SmExchangeResultCode {
  SM_ERR_LIMIT_NOT_A_NUMBER = 66,      /* a limit was NaN or infinite: its default was used */
  SM_ERR_FIELD_WORKBOOK_UNREADABLE = 461, /* field workbook missing or not an .xlsx workbook */
  SM_ERR_FIELD_WORKBOOK_SHEET = 462,   /* a sheet of the field workbook is missing */
  SM_ERR_FIELD_WORKBOOK_CELL = 463,    /* a cell holds no usable value (text, NaN, out of range) */
  SM_ERR_FIELD_WORKBOOK_MESH = 464,    /* the workbook's slab differs from the running calculation's */
  SM_ERR_FIELD_WORKBOOK_WRITE = 465,   /* the field workbook could not be written */
  SM_ERR_EXCEPTION = 999               /* an unexpected fault while reading or writing a file */
};

/* Sets the metallurgical limits and the cooling loops' target surface
 * temperatures (taken by the running calculation at its next pass). */
SM_API int32_t SM_CALL SmRLimitDSMvalue(SmLimitBlock Block);
/* Recommended cooling of the last auxiliary pass: Values[0] the casting speed
 * of the analysis (m/min), Values[1 + i] the recommended flow of loop i
 * (l/min), for every loop of the secondary cooling (at most 20). Writes
 * exactly 1 + loop count doubles; 3 for a null pointer. */
SM_API int32_t SM_CALL SmGetCooling(double* Values);

/* Writes the field workbook (heat, steel, process data, analysis results, the
 * five temperature cuts and the two fronts) as "<heat>-<order>.xlsx" into the
 * output directory of the configuration (created when missing). While a
 * calculation runs, the workbook shows one analysed field and never stops it. */
SM_API int32_t SM_CALL SmExportTempField(void);
/* The same workbook written to the file the host names (.xlsx). */
SM_API int32_t SM_CALL SmExportTempFieldFile(const SM_CHAR16* FileName);
/* Reads a field workbook and makes it the current state: heat, steel and
 * process values, the slab's dimensions, results, limits, pyrometers, the
 * cuts and fronts, and a temperature field built from the cuts, which a
 * running calculation continues from (taken whole at its next step). The
 * workbook is checked completely before anything changes: a missing file, a
 * missing sheet, a cell that is not a usable number (its sheet and place are
 * logged) or, under a running calculation, a slab of other dimensions gives
 * its code (461..464) and leaves the model as it was. Only the mesh's own
 * nodes are read from the field sheets. */
SM_API int32_t SM_CALL SmImportTempField(const SM_CHAR16* FileName);
/* Writes the boundary-condition dump files (High01.DAT ... SideQ01.DAT) of
 * the last auxiliary pass into the log folder; 999 when they cannot be written. */
SM_API int32_t SM_CALL SmWriteBondaryCondition(void);
/* Writes the temperature field as text (TTTX01.DAT) into the log folder; 999
 * when it cannot be written. */
SM_API int32_t SM_CALL SmWriteTemperature(void);

#ifdef __cplusplus
}
#endif

#endif /* LSMDSMX_H */
