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
 * A second call re-creates everything (warning W350). */
SM_API int32_t SM_CALL SmInit(int32_t LogLevel, int32_t Strand, int32_t TCPportServer);

/* Releases every model object and writes the log footer. Always returns 0.
 * The calculation thread must have been ended first (SmStopThread,
 * SmDoneThread). */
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
/* Starts (resumes) the calculation thread. */
SM_API int32_t SM_CALL SmStartThread(void);
/* Asks the calculation thread to end after its current step; does not wait. */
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
 * (m/min), mould level (mm, in (0, 700) else 100 and code 101), operation
 * mode (0/11 no strand, 2 dummy bar, 3 full strand, 7 tail-out), casting mode. */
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

/* Counts and the address of the flat temperature block (nw*nh*nz doubles). */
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
 * caster) and writes it back as "O-<name>.xlsx" beside it. */
SM_API int32_t SM_CALL SmInputData(const SM_CHAR16* FileName);
/* Writes the current configuration as a workbook. */
SM_API int32_t SM_CALL SmOutputData(const SM_CHAR16* FileName);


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
  SM_RUN_STATISTICS_COUNT = 13
};
SM_API int32_t SM_CALL SmGetRunStatistics(double* Values, int32_t Count);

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
