"""Python access to the solidification model library libLSmDSMX.so.

Only ctypes is used: no compiler, no header. Every export and every argument
block is declared here from its byte offsets, independently of the C header,
so this module doubles as a check of the library's binary interface.

    import lsmdsmx
    sm = lsmdsmx.Library()                 # $LSMDSMX_LIBRARY or libLSmDSMX.so
    sm.SmInit(1, 1, 0)
    sm.SmInputData(lsmdsmx.utf16("caster.xlsx"))
    sm.SmSetWidth(1300.0)
    row = lsmdsmx.SmNozzleLocBlock(Side=0, Row=4, NozzleType=1, Z=1392.9, NumberNozzle=5,
                                   Loop=1, Pitch=300.0, Distance=200.0)
    sm.SmNozzleLoc(row)
    sm.SmInitThread(); sm.SmStartThread()
    ...
    print(sm.SmMetalurgicalLength())

Blocks are ctypes structures: set fields by name, pass them by value as the
C interface does. Result codes are returned as integers (0 = success);
`Library.check(code)` raises `ModelError` for anything else.
"""

import ctypes
import os

__all__ = ["Library", "ModelError", "utf16", "BLOCKS", "EXPORTS", "RUN_STATISTICS"]

c_i32 = ctypes.c_int32
c_dbl = ctypes.c_double
c_u8 = ctypes.c_uint8


class ModelError(RuntimeError):
    """A result code other than 0."""

    def __init__(self, code, what=""):
        super().__init__("result code %d%s" % (code, (" from " + what) if what else ""))
        self.code = code


def block(name, size, fields):
    """A ctypes structure whose fields lie at the given byte offsets.

    fields: (name, offset, ctype) in ascending offset; gaps become padding.
    size: the size of the block in bytes (None: up to the last field).
    """
    layout, at, pad = [], 0, 0
    for fname, offset, ctype in fields:
        if offset < at:
            raise ValueError("%s.%s at %d overlaps the previous field" % (name, fname, offset))
        if offset > at:
            layout.append(("_gap%d" % pad, c_u8 * (offset - at)))
            pad += 1
        layout.append((fname, ctype))
        at = offset + ctypes.sizeof(ctype)
    if size is not None and size > at:
        layout.append(("_gap%d" % pad, c_u8 * (size - at)))
    cls = type(name, (ctypes.Structure,), {"_pack_": 4, "_fields_": layout})
    for fname, offset, _ in fields:
        if getattr(cls, fname).offset != offset:
            raise AssertionError("%s.%s lies at %d, not %d" % (name, fname, getattr(cls, fname).offset, offset))
    if size is not None and ctypes.sizeof(cls) != size:
        raise AssertionError("%s has %d bytes, not %d" % (name, ctypes.sizeof(cls), size))
    return cls


def doubles(names, start):
    return [(n, start + 8 * i, c_dbl) for i, n in enumerate(names)]


ELEMENTS = ["C", "Si", "Mn", "P", "S", "Ni", "Cu", "Cr", "Co", "Al",
            "Mo", "N", "Nb", "Ti", "V", "Ca", "B", "O", "H"]

# ---- process data ----------------------------------------------------------

SmMoldBlock = block("SmMoldBlock", 64, doubles(
    ["Frequency", "Amplitude", "NegativeStrip", "Thickness", "ActualWidth"], 0) + [
    ("WidthChangeMode", 40, c_i32), ("Reserved", 44, c_i32),
    ("OldWidth", 48, c_dbl), ("NewWidth", 56, c_dbl)])

SmMoldCoolingBlock = block("SmMoldCoolingBlock", 88, doubles(
    ["TwInput", "PressureWaterInput", "Reserved", "FlowSR", "DeltaTSR", "FlowLR", "DeltaTLR",
     "FlowLeft", "DeltaTLeft", "FlowRight", "DeltaTRight"], 0))

SmSecondaryCoolingBlock = block("SmSecondaryCoolingBlock", 504, doubles(
    ["Twater", "Pwater", "FlowTotal"], 0) + [
    ("Flow", 24, c_dbl * 20), ("Pressure", 184, c_dbl * 20), ("Reserved", 344, c_dbl * 20)])

SmStrandBlock = block("SmStrandBlock", 520, [
    ("STROperationMode", 0, c_i32), ("STRStrandCasting", 4, c_i32),
    ("STRCloseWarning", 8, c_i32), ("STRCloseStrand", 12, c_i32)] + doubles(
    ["DRVStrandLength", "DRVTailoutLength", "DRVCastingSpeed"], 16) + [
    ("DRVDriveForce", 40, c_dbl * 20), ("SegmentPressure", 200, c_dbl * 20),
    ("SegmentSoftClamped", 360, c_dbl * 20)])

SmRollerCoolingBlock = block("SmRollerCoolingBlock", 504, doubles(
    ["TemperatureInputWater", "PressureInputWater", "WaterFlowPerAllRoller"], 0) + [
    ("WaterFlow", 24, c_dbl * 20), ("WaterPressure", 184, c_dbl * 20),
    ("TemperatureOutputWater", 344, c_dbl * 20)])

SmDimensionRecord = block("SmDimensionRecord", 64, [
    ("nw", 0, c_i32), ("nh", 4, c_i32), ("nz", 8, c_i32)] + doubles(
    ["dw", "dh", "dz", "Width", "Height", "Length"], 16))

# ---- caster and steel description -------------------------------------------

SmCasterBlock = block("SmCasterBlock", 176, [
    ("CasterType", 0, c_u8), ("NuStrand", 4, c_i32), ("Strand", 8, c_i32)] + doubles(
    ["MoldHeight", "Length_Top_Straight"], 16) + doubles(
    ["Top_CURVE_PART", "Top_Angle", "Radius", "Angle", "Bottom_Curve_Part", "BOTTOM_Angle",
     "StraightPart", "Burning"], 40) + doubles(
    ["Thicknessblank", "Widthblankmin", "Widthblankmax"], 112) + [
    (n, 136 + 4 * i, c_i32) for i, n in enumerate(
        ["NumberOfSegments", "NumberOfCircuts", "NumberOfNozzles_SR", "NumberOfNozzles_LR",
         "NumberOfNozzles_SIDE", "NumberOfRollers_SR", "NumberOfRollers_LR",
         "NumberOfRollers_SIDE", "NumberPyrometers", "NUMBERTHERMOCOUPLEBPS"])])

SmCasterPyrometersBlock = block("SmCasterPyrometersBlock", 56, [
    ("Count", 0, c_i32), ("Side", 4, c_u8 * 12), ("Position", 16, c_dbl * 5)])

SmMoldDescriptionBlock = block("SmMoldDescriptionBlock", 1128, doubles(
    ["TwInputLR", "TwOutputLR", "FlowLR", "TwInputSR", "TwOutputSR", "FlowSR",
     "TwInputLEFT", "TwOutputLEFT", "FlowLEFT", "TwInputRIGHT", "TwOutputRIGHT", "FlowRIGHT",
     "Amplitude", "Frequency"], 24) + [
    ("IDpowder", 136, c_i32)] + doubles(["Level_MIN", "Level_MAX", "Level"], 144))

SmBPSLocBlock = block("SmBPSLocBlock", 48, [])
SmBPSBlock = block("SmBPSBlock", 800, [])

SmSegmentLocBlock = block("SmSegmentLocBlock", 80, [
    ("Segment", 0, c_i32), ("Start", 8, c_dbl), ("End", 16, c_dbl)])

SmNozzleLocBlock = block("SmNozzleLocBlock", 76, [
    ("Side", 0, c_i32), ("Row", 4, c_i32), ("NozzleType", 12, c_i32),
    ("Z", 20, c_dbl), ("Excentric", 28, c_dbl), ("NumberNozzle", 36, c_i32), ("Loop", 40, c_i32),
    ("Pitch", 44, c_dbl), ("Distance", 52, c_dbl)])

SmRollerLocBlock = block("SmRollerLocBlock", 84, [
    ("Side", 0, c_i32), ("Row", 4, c_i32), ("Z", 12, c_dbl), ("Diameter", 28, c_dbl),
    ("RollerType", 36, c_i32)] + doubles(["Length", "HTC", "T_Amb", "TempRoller"], 44))

SmNozzleBlock = block("SmNozzleBlock", 312, [("ID", 0, c_i32)] + doubles(
    ["Angle_W", "Angle_L", "Width250", "Width500", "Coef_S", "Coef_C", "Coef_T",
     "Leidenfrost", "LimitX", "LimitZ"], 8) + [
    ("HeightYes", 88, c_i32)] + doubles(
    ["MinFlow", "MaxFlow", "MaxAirFlow", "MinPressure", "MaxPressure"], 96) + [
    ("PressureAir", 136, c_dbl * 4), ("Koef_PF", 168, c_dbl * 4), ("Koef_PFB", 200, c_dbl * 4),
    ("Koef_AIR", 232, c_dbl * 4), ("Koef_AIRB", 264, c_dbl * 4), ("Experiment", 296, c_i32 * 4)])

SmCoolingLoopBlock = block("SmCoolingLoopBlock", 104, [("Loop", 0, c_i32)] + doubles(
    ["Flow", "PressureWater", "PressureAir", "Corection", "Speed"], 8) + [
    ("NumberNozzles", 48, c_i32)] + doubles(["MinFlow", "MaxFlow"], 56) + doubles(
    ["Twater", "Tambient"], 88))

SmElementLimits = block("SmElementLimits", 16, [("Max", 0, c_dbl), ("Min", 8, c_dbl)])

# 312 bytes and the text pointer (4 bytes on 32-bit builds, 8 on 64-bit).
SmStandardSteelBlock = block("SmStandardSteelBlock", 312 + ctypes.sizeof(ctypes.c_void_p), [
    ("ID_Steel", 0, c_i32), ("Group", 4, c_i32), ("Limits", 8, SmElementLimits * 19),
    ("Text", 312, ctypes.c_char_p)])

SmCompositionBlock = block("SmCompositionBlock", 152, doubles(ELEMENTS, 0))

SmCoefPFZoneBlock = block("SmCoefPFZoneBlock", 240, [("Mode", 0, c_i32 * 20), ("Coef", 80, c_dbl * 20)])

SmCoolingCurveBlock = block("SmCoolingCurveBlock", 296, [
    ("Curve", 0, c_i32), ("Loop", 4, c_i32)] + doubles(["Intensity", "ChC_Min_O", "ChC_Max_O"], 8) + [
    ("Speed", 32, c_dbl * 11), ("Flow", 120, c_dbl * 11)])

# ---- limits and recommended cooling -----------------------------------------

SmLimitBlock = block("SmLimitBlock", 216, doubles(
    ["LiquidLengthMin", "MetallurgicalLengthMax", "UnBendingMin", "UnBendingMax", "EndCageMin", "EndCageMax",
     "SegmentBand"], 0) + [("Segment", 56, c_dbl * 20)])

# ---- plant layout for what-if hosts ------------------------------------------

SmCasterLayout = block("SmCasterLayout", 48, doubles(
    ["MoldHeight", "Length", "UnbendingPoint", "EndOfCage"], 0) + [
    ("Segments", 32, c_i32), ("Loops", 36, c_i32), ("Reserved", 40, c_i32 * 2)])

# Name: UTF-8, zero-terminated (item.Name.decode()).
SmPlantItem = block("SmPlantItem", 80, [("Start", 0, c_dbl), ("End", 8, c_dbl), ("Name", 16, ctypes.c_char * 64)])

BLOCKS = {cls.__name__: cls for cls in [
    SmMoldBlock, SmMoldCoolingBlock, SmSecondaryCoolingBlock, SmStrandBlock, SmRollerCoolingBlock,
    SmDimensionRecord, SmCasterBlock, SmCasterPyrometersBlock, SmMoldDescriptionBlock, SmBPSLocBlock,
    SmBPSBlock, SmSegmentLocBlock, SmNozzleLocBlock, SmRollerLocBlock, SmNozzleBlock,
    SmCoolingLoopBlock, SmElementLimits, SmStandardSteelBlock, SmCompositionBlock,
    SmCoefPFZoneBlock, SmCoolingCurveBlock, SmCasterLayout, SmPlantItem, SmLimitBlock]}

# ---- exports: name -> (result type, argument types) --------------------------

P = ctypes.POINTER
c_char16_p = P(ctypes.c_uint16)

EXPORTS = {
    # lifecycle
    "SmInit": (c_i32, [c_i32, c_i32, c_i32]),
    "SmDone": (c_i32, []),
    "SmCounter": (c_i32, []),
    # steel values
    "SmSuperHeatTemperature": (c_dbl, []),
    "SmTemperatureLiquidus": (c_dbl, []),
    "SmTemperatureSolidus": (c_dbl, []),
    "SmCeqv": (c_dbl, []),
    # calculation thread, heats and sequences
    "SmInitThread": (c_i32, []),
    "SmStartThread": (c_i32, []),
    "SmStopThread": (c_i32, []),
    "SmDoneThread": (c_i32, []),
    "SmNewSequence": (c_i32, [c_i32]),
    "SmFinishSequence": (c_i32, []),
    "SmNewHeat": (c_i32, [c_i32]),
    "SmFinishHeat": (c_i32, []),
    # process data
    "SmSLadleTundish": (c_i32, [c_dbl] * 5),
    "SmSTechnology": (c_i32, [c_dbl, c_dbl, c_dbl, c_i32, c_i32]),
    "SmSMold": (c_i32, [SmMoldBlock]),
    "SmSMoldCooling": (c_i32, [SmMoldCoolingBlock]),
    "SmSSecondaryCooling": (c_i32, [SmSecondaryCoolingBlock]),
    "SmSStrand": (c_i32, [SmStrandBlock]),
    "SmSPowder": (c_i32, [c_i32, c_i32, c_dbl]),
    "SmSPyrometersTemperatures": (c_i32, [P(c_dbl)]),
    "SmSRollerCooling": (c_i32, [SmRollerCoolingBlock]),
    "SmSBPS": (c_i32, [SmBPSBlock]),
    # results
    "SmGetTemperature3DPointer": (c_i32, [P(c_i32), P(c_i32), P(c_i32), P(P(c_dbl))]),
    "SmGetOneTemperature3D": (c_dbl, [c_i32, c_i32, c_i32]),
    "SmGetTemperatures": (c_i32, [P(c_i32), P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetTemp_SR": (c_i32, [P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetTemp_LR": (c_i32, [P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetTemp_Side": (c_i32, [P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetTemp_CW": (c_i32, [P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetTemp_CH": (c_i32, [P(c_i32), P(c_i32), P(ctypes.c_void_p)]),
    "SmGetDimension": (c_i32, [P(SmDimensionRecord)]),
    "SmGetSegmentTemperatures": (c_i32, [P(c_dbl)]),        # 125 doubles
    "SmGetCoolingTemperatures": (c_i32, [P(c_dbl)]),        # 120 doubles
    "SmGetPyrometerTemperatures": (c_i32, [P(c_dbl)]),      # 15 doubles
    "SmGetZdimensionDSMdata": (c_i32, [P(c_dbl)]),          # 85 doubles
    "SmGetCoolingLoopInfo": (c_i32, [c_i32, P(c_dbl)]),     # 22 doubles
    "SmGetTheoreticallyPressure": (c_i32, [P(c_dbl)]),      # one per loop
    "SmGetNozzleCheckResult": (c_i32, [P(c_i32)]),          # 20 integers
    "SmGetNozzleCheckResultOne": (c_i32, [c_i32]),
    "SmMetalurgicalLength": (c_dbl, []),
    "SmLiquidLength": (c_dbl, []),
    "SmTemperatureUnBendig": (c_dbl, []),
    "SmTemperatureEnd": (c_dbl, []),
    "SmLiquidAtMachineEnd": (c_i32, []),                    # 1 liquid at the end, 0 solid, -1 not known yet
    "SmGetVirtualValues": (c_i32, [P(c_dbl), c_i32]),       # trend channels 0 .. Count-1
    # temperature panel picture (.png or .jpg; empty name: the plant's "Export JPG")
    "SmExportPanel": (c_i32, [c_char16_p, c_i32]),
    # data exchange
    "SmInputData": (c_i32, [c_char16_p]),
    "SmOutputData": (c_i32, [c_char16_p]),
    "SmWriteSteel": (c_i32, []),
    "SmExportTempField": (c_i32, []),                       # field workbook into the output folder
    "SmExportTempFieldFile": (c_i32, [c_char16_p]),         # field workbook to a file of one's own
    "SmImportTempField": (c_i32, [c_char16_p]),
    "SmWriteBondaryCondition": (c_i32, []),
    "SmWriteTemperature": (c_i32, []),
    # limits and recommended cooling
    "SmRLimitDSMvalue": (c_i32, [SmLimitBlock]),
    "SmGetCooling": (c_i32, [P(c_dbl)]),                    # speed, then one flow per loop (at most 21 doubles)
    # caster and steel description
    "SmCaster": (c_i32, [SmCasterBlock]),
    "SmCasterPyrometers": (c_i32, [SmCasterPyrometersBlock]),
    "SmSetWidth": (c_i32, [c_dbl]),
    "SmMold": (c_i32, [SmMoldDescriptionBlock]),
    "SmBPSLoc": (c_i32, [SmBPSLocBlock]),
    "SmSegmentLoc": (c_i32, [SmSegmentLocBlock]),
    "SmNozzleLoc": (c_i32, [SmNozzleLocBlock]),
    "SmRollerLoc": (c_i32, [SmRollerLocBlock]),
    "SmNozzle": (c_i32, [SmNozzleBlock]),
    "SmSecondaryCooling": (c_i32, [SmCoolingLoopBlock]),
    "SmStandardSteel": (c_i32, [SmStandardSteelBlock]),
    "SmStandardSteelUM": (c_i32, [SmStandardSteelBlock]),
    "SmActualChemicalComposition": (c_i32, [SmCompositionBlock]),
    "SmParameters": (c_i32, [P(c_dbl)]),                    # 20 doubles
    "SmCoefPFZone": (c_i32, [SmCoefPFZoneBlock]),
    "SmRCoolingCurve": (c_i32, [SmCoolingCurveBlock]),
    # plant layout, cooling curves and mesh for what-if hosts
    "SmGetCasterLayout": (c_i32, [P(SmCasterLayout)]),
    "SmGetSegmentInfo": (c_i32, [c_i32, P(SmPlantItem)]),   # zero-based segment, the mould first
    "SmGetLoopLayout": (c_i32, [c_i32, P(SmPlantItem)]),    # zero-based loop
    "SmGetCurveFlow": (c_i32, [c_i32, c_dbl, P(c_dbl)]),    # loop, casting speed, flow out
    "SmGetMoldCooling": (c_i32, [c_i32, P(SmMoldCoolingBlock)]),  # 0 in use, 1 configured
    "SmGetSecondaryCooling": (c_i32, [P(SmSecondaryCoolingBlock)]),
    "SmSetMesh": (c_i32, [c_i32, c_i32, c_i32]),            # nw, nh, nz; 0 keeps a count
    # diagnostics of the running calculation, never waiting for the model
    "SmGetRunStatistics": (c_i32, [P(c_dbl), c_i32]),       # RUN_STATISTICS values, see below
}

# The values of SmGetRunStatistics, in order.
RUN_STATISTICS = ["Steps", "ModelTime", "WallTime", "KernelSteps", "KernelCpu", "Outputs", "OutputCpu",
                  "Passes", "PassCpu", "PassLockTime", "PassLockMax", "Dumps", "StepThreads", "StartField"]


def utf16(text):
    """A file name as the exports take it: zero-terminated UTF-16."""
    data = text.encode("utf-16-le")
    buf = (ctypes.c_uint16 * (len(data) // 2 + 1))()
    ctypes.memmove(buf, data, len(data))
    return ctypes.cast(buf, c_char16_p)


def doubles_array(n, values=()):
    """A C array of n doubles, for the exports that fill or read one."""
    arr = (c_dbl * n)()
    for i, v in enumerate(values):
        arr[i] = v
    return arr


class Library:
    """The loaded library with every export declared.

    Exports are attributes with their C names; calling one with a missing
    or mistyped argument raises ctypes.ArgumentError instead of crashing.
    """

    def __init__(self, path=None):
        path = path or os.environ.get("LSMDSMX_LIBRARY") or "libLSmDSMX.so"
        self.path = path
        self.dll = ctypes.CDLL(path)
        self.missing = []
        for name, (restype, argtypes) in EXPORTS.items():
            try:
                fn = getattr(self.dll, name)
            except AttributeError:
                self.missing.append(name)
                continue
            fn.restype = restype
            fn.argtypes = argtypes
            setattr(self, name, fn)

    @staticmethod
    def check(code, what=""):
        if code != 0:
            raise ModelError(code, what)
        return code
