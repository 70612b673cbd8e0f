#!/usr/bin/env python3
"""The ctypes module of python/ against the built library.

    check_python_module.py PYTHON_DIR LIBRARY WORKDIR

Checks that the module declares every export of the library and nothing it
lacks, describes part of the built-in caster through the exports (width,
pyrometers, a cooling loop, a nozzle row, the mesh), reads the plant layout
the what-if queries give, lets the calculation run a few output intervals and
reads the results and the trend channels: every block crosses the interface
at the byte offsets the module gives it, or a value lands in the wrong place.

Exit code 0 on success, 1 on a failed check.
"""
import ctypes
import math
import os
import shutil
import subprocess
import sys
import time

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)
    return ok


def exported_names(library):
    """Names of the functions the shared library exports, or None without nm."""
    nm = shutil.which("nm")
    if not nm:
        return None
    out = subprocess.run([nm, "-D", "--defined-only", library], capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.split() and line.split()[-1].startswith("Sm")}


def main():
    python_dir, library, workdir = sys.argv[1:4]
    sys.path.insert(0, python_dir)
    import lsmdsmx as lm

    # Every export declared, nothing declared that the library lacks.
    names = exported_names(library)
    if names is None:
        print("nm not found: the list of exports is not compared")
    else:
        undeclared = sorted(names - set(lm.EXPORTS))
        check(not undeclared, "exports the module does not declare (add them to python/lsmdsmx.py): %s"
              % ", ".join(undeclared))
    sm = lm.Library(library)
    check(not sm.missing, "declared but not exported: %s" % ", ".join(sm.missing))

    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(os.path.join(workdir, "log", "qvelt"))
    os.environ["projectdir"] = workdir

    check(sm.SmInit(1, 1, 0) == 0, "SmInit")
    try:
        # Refusals arrive as codes.
        check(sm.SmSetWidth(100.0) == 2, "SmSetWidth(100)")
        bad = lm.SmCasterBlock(MoldHeight=900.0, Radius=float("nan"), NumberOfSegments=2)
        check(sm.SmCaster(bad) == 117, "SmCaster with a NaN radius")
        check(sm.SmStandardSteelUM(lm.SmStandardSteelBlock(ID_Steel=1, Text=None)) == 604, "steel text null")
        check(sm.SmNozzleLoc(lm.SmNozzleLocBlock(Side=3, Row=1)) == 11, "nozzle side 3")

        # The built-in caster, then part of it described anew.
        check(sm.SmInputData(lm.utf16(os.path.join(workdir, "none.xlsx"))) == 115, "built-in caster")
        layout = lm.SmCasterLayout()
        check(sm.SmGetCasterLayout(ctypes.byref(layout)) == 0, "SmGetCasterLayout")
        check((layout.MoldHeight, layout.Length, layout.UnbendingPoint, layout.EndOfCage, layout.Segments,
               layout.Loops) == (900.0, 21566.0, 13211.0, 18811.0, 14, 17), "caster layout")
        item = lm.SmPlantItem()
        check(sm.SmGetSegmentInfo(1, ctypes.byref(item)) == 0, "SmGetSegmentInfo")
        check((item.Name, item.Start, item.End) == (b"Seg.0", 900.0, 2050.0),
              "segment 1: %r %r .. %r" % (item.Name, item.Start, item.End))
        check(sm.SmGetSegmentInfo(14, ctypes.byref(item)) == 205, "segment 14 refused")
        check(sm.SmGetLoopLayout(0, ctypes.byref(item)) == 0, "SmGetLoopLayout")
        check(item.Name == b"Foot rolls and narrow faces" and 900 < item.Start <= item.End,
              "loop 1: %r %r .. %r" % (item.Name, item.Start, item.End))
        flow = ctypes.c_double(-1)
        check(sm.SmGetCurveFlow(0, 0.7, ctypes.byref(flow)) == 0, "SmGetCurveFlow")
        check(math.isclose(flow.value, (278.1 + 343.5) / 2), "curve flow of loop 1 at 0.7 m/min: %r" % flow.value)
        mould = lm.SmMoldCoolingBlock()
        check(sm.SmGetMoldCooling(1, ctypes.byref(mould)) == 0, "SmGetMoldCooling")
        check((mould.TwInput, mould.FlowSR, mould.FlowRight) == (32.0, 4200.0, 500.0),
              "configured mould water %r, %r, %r" % (mould.TwInput, mould.FlowSR, mould.FlowRight))
        check(sm.SmSetWidth(1200.0) == 0, "SmSetWidth")
        pyro = lm.SmCasterPyrometersBlock(Count=2)
        pyro.Side[0], pyro.Side[1] = 1, 3
        pyro.Position[0], pyro.Position[1] = 5000.0, 12500.0
        check(sm.SmCasterPyrometers(pyro) == 0, "SmCasterPyrometers")
        loop = lm.SmCoolingLoopBlock(Loop=3, Flow=150.5, PressureWater=3.5, Corection=1.0, Speed=1.0,
                                     NumberNozzles=40, MinFlow=30.0, MaxFlow=300.0, Twater=28.0, Tambient=40.0)
        check(sm.SmSecondaryCooling(loop) == 0, "SmSecondaryCooling")
        sprays = lm.SmSecondaryCoolingBlock()
        check(sm.SmGetSecondaryCooling(ctypes.byref(sprays)) == 0, "SmGetSecondaryCooling")
        check((sprays.Flow[2], sprays.Pressure[2], sprays.Flow[17]) == (150.5, 3.5, 0.0),
              "loop 3 in use: %r l/min, %r bar" % (sprays.Flow[2], sprays.Pressure[2]))
        row = lm.SmNozzleLocBlock(Side=0, Row=4, NozzleType=1, Z=1392.9, Excentric=0.0, NumberNozzle=5,
                                  Loop=1, Pitch=300.0, Distance=200.0)
        check(sm.SmNozzleLoc(row) == 0, "SmNozzleLoc")
        check(sm.SmSTechnology(1560.0, 1.0, 100.0, 3, 1) == 0, "SmSTechnology")
        tl = sm.SmTemperatureLiquidus()
        check(1400 < tl < 1600, "liquidus %r" % tl)

        check(sm.SmSetMesh(24, 11, 800) == 0, "SmSetMesh")
        check(sm.SmLiquidAtMachineEnd() == -1, "no analysis before the calculation")
        check(sm.SmInitThread() == 0, "SmInitThread")
        check(sm.SmSetMesh(16, 0, 0) == 431, "SmSetMesh refused while a calculation exists")
        dim = lm.SmDimensionRecord()
        check(sm.SmGetDimension(ctypes.byref(dim)) == 0, "SmGetDimension")
        check((dim.nw, dim.nh, dim.nz) == (24, 11, 800), "mesh %r" % ((dim.nw, dim.nh, dim.nz),))
        check(dim.Width == 1200.0 and dim.Height == 205.0, "slab %r x %r" % (dim.Width, dim.Height))
        check(math.isclose(dim.dw, 600.0 / (dim.nw - 1)), "dw %r" % dim.dw)
        zd = lm.doubles_array(85)
        check(sm.SmGetZdimensionDSMdata(zd) == 0, "SmGetZdimensionDSMdata")
        check(zd[80] == 5000.0 and zd[81] == 12500.0 and zd[82] == 0.0, "pyrometer positions %r" % list(zd[80:85]))
        info = lm.doubles_array(22)
        check(sm.SmGetCoolingLoopInfo(2, info) == 0, "SmGetCoolingLoopInfo")
        check(info[4] == 150.5 and info[10] == 3.5, "loop 3: flow %r, pressure %r" % (info[4], info[10]))

        # A few output intervals of the calculation.
        check(sm.SmStartThread() == 0, "SmStartThread")
        deadline = time.monotonic() + 300
        while sm.SmCounter() < 24 and time.monotonic() < deadline:
            time.sleep(0.05)
        check(sm.SmCounter() >= 24, "calculation steps: %d" % sm.SmCounter())
        nw, nh, nz = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
        blob = ctypes.POINTER(ctypes.c_double)()
        check(sm.SmGetTemperature3DPointer(ctypes.byref(nw), ctypes.byref(nh), ctypes.byref(nz),
                                           ctypes.byref(blob)) == 0, "SmGetTemperature3DPointer")
        check((nw.value, nh.value, nz.value) == (dim.nw, dim.nh, dim.nz), "field size")
        n = nw.value * nh.value * nz.value
        field = [blob[c] for c in range(0, n, 97)]
        check(all(599.0 <= t <= 1600.0 for t in field), "field within 599 .. 1600 degC")
        centre = sm.SmGetOneTemperature3D(0, nh.value // 2, 10)
        surface = sm.SmGetOneTemperature3D(0, 0, 10)
        check(tl < centre <= 1560.0 and surface < centre, "slice 10: centre %r, surface %r" % (centre, surface))
        check(sm.SmGetOneTemperature3D(nw.value, 0, 0) == sm.SmGetOneTemperature3D(-1, 0, 0), "index refused")
        seg = lm.doubles_array(125)
        check(sm.SmGetSegmentTemperatures(seg) == 0, "SmGetSegmentTemperatures")
        # Solid at 1 m/min long before the end of the machine.
        check(sm.SmLiquidAtMachineEnd() == 0, "liquid at the end: %r" % sm.SmLiquidAtMachineEnd())
        channels = lm.doubles_array(1008, [-1.0] * 1008)
        check(sm.SmGetVirtualValues(channels, 1008) == 0, "SmGetVirtualValues")
        check(channels[2] > 0 and channels[1007] == -1.0,
              "model time %r s, after the last channel %r" % (channels[2], channels[1007]))
        limits = lm.SmLimitBlock(LiquidLengthMin=5.0, MetallurgicalLengthMax=20.0, UnBendingMin=850.0,
                                 UnBendingMax=900.0, EndCageMin=850.0, EndCageMax=900.0, SegmentBand=50.0)
        check(sm.SmRLimitDSMvalue(limits) == 0, "SmRLimitDSMvalue")
        cooling = lm.doubles_array(21)
        check(sm.SmGetCooling(cooling) == 0 and cooling[0] > 0, "SmGetCooling: speed %r" % cooling[0])
        field_xlsx = os.path.join(workdir, "field.xlsx")
        check(sm.SmExportTempFieldFile(lm.utf16(field_xlsx)) == 0 and os.path.getsize(field_xlsx) > 0,
              "SmExportTempFieldFile")
        stats = lm.doubles_array(len(lm.RUN_STATISTICS) + 1, [-1.0] * (len(lm.RUN_STATISTICS) + 1))
        check(sm.SmGetRunStatistics(stats, len(stats)) == 0, "SmGetRunStatistics")
        run = dict(zip(lm.RUN_STATISTICS, stats))
        check(run["Steps"] >= 24 and run["ModelTime"] > 0 and stats[len(lm.RUN_STATISTICS)] == -1.0,
              "run statistics %r, after the last value %r" % (run, stats[len(lm.RUN_STATISTICS)]))
        check(sm.SmStopThread() == 0, "SmStopThread")
        check(sm.SmDoneThread() == 0, "SmDoneThread")
        check(sm.SmWriteSteel() == 0, "SmWriteSteel")
        check(os.path.exists(os.path.join(workdir, "log", "qvelt", "Steel01.DAT")), "steel dump written")
    finally:
        sm.SmStopThread()
        sm.SmDoneThread()
        sm.SmDone()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("python module: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
