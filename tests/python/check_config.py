#!/usr/bin/env python3
"""Opens the configuration workbook of the built-in caster with openpyxl.

    check_config.py TOOL WORKDIR

TOOL makes the library write WORKDIR/O-missing.xlsx; openpyxl then checks
the sheets and their order, the bold, filled header cells, plain value
cells and values in known places.

Exit code 0 on success, 1 on a failed check, 77 when openpyxl is missing.
"""
import math
import os
import subprocess
import sys

try:
    import openpyxl
except ImportError:
    print("skipped: python module openpyxl is not installed")
    sys.exit(77)

SHEETS = ["CONFIG", "SM_CASTER", "SM_STRAND", "SM_PYROMETERS", "SM_SEGMENT", "SM_ROLLER_LOC",
          "SM_NOZZLE_LOC", "SM_NOZZLE", "SM_MOLD", "SM_MOLD_DISTRIBUTION", "SM_SEC_COOLING",
          "SM_PRACT_COOL_LOOP", "SM_POWDER"]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def near(a, b):
    return isinstance(a, (int, float)) and math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9)


def header(ws):
    return [ws.cell(row=1, column=c).value for c in range(1, ws.max_column + 1)]


def value(ws, name, row=2):
    """The cell of column `name` (as the header row writes it) in `row`."""
    names = [str(h).upper() if h is not None else None for h in header(ws)]
    return ws.cell(row=row, column=names.index(name.upper()) + 1).value


def main():
    tool, workdir = sys.argv[1], sys.argv[2]
    run = subprocess.run([tool, workdir], capture_output=True, text=True)
    print(run.stdout, run.stderr, end="")
    check(run.returncode == 0, "config_tool exit code %d" % run.returncode)
    path = os.path.join(workdir, "O-missing.xlsx")
    if not os.path.exists(path):
        print("no workbook written")
        return 1
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == SHEETS, "sheet names %r" % wb.sheetnames)
    cfg = wb["CONFIG"]
    check(cfg.max_row == 1 and cfg["A1"].value is None, "CONFIG is empty")

    # Header cells bold on the green fill, value cells plain.
    for name in SHEETS[1:]:
        ws = wb[name]
        for c in range(1, ws.max_column + 1):
            cell = ws.cell(row=1, column=c)
            if cell.value is None:
                continue
            check(cell.font is not None and cell.font.b, "%s %s is bold" % (name, cell.coordinate))
            check(cell.fill.fill_type == "solid", "%s %s is filled" % (name, cell.coordinate))
            rgb = cell.fill.fgColor.rgb
            check(isinstance(rgb, str) and rgb.upper().endswith("0FFF00"),
                  "%s %s fill colour %r" % (name, cell.coordinate, rgb))
            below = ws.cell(row=2, column=c)
            check(not (below.font is not None and below.font.b), "%s %s is not bold" % (name, below.coordinate))

    caster = wb["SM_CASTER"]
    check(header(caster) == ["CASTER_ID", "CASTER_NAME", "NUMBER_STRANDS", "CASTER_TYPE"],
          "caster header %r" % header(caster))
    check(caster["B2"].value == "Kelmora", "caster name %r" % caster["B2"].value)
    check(caster["C2"].value == 1 and caster["D2"].value == 0, "strands and type")

    strand = wb["SM_STRAND"]
    check(strand.max_column == 27, "strand sheet has %d columns" % strand.max_column)
    for name, expected in [("RADIUS", 8000), ("ANGLE", 65.3091), ("BOTTOM_CURVE_PART", 3193.11),
                           ("STRAIGHT_PART", 5600), ("BURNING_PART", 2755), ("LENGTH", 21566),
                           ("LENGTH_MOLD", 900), ("NUMBEROFSEGMENTS", 14), ("NUMBEROFLOOPS", 17),
                           ("NUMBEROFNOZZLES_SR", 78), ("NUMBEROFROLLERS_SIDE", 3), ("NUMBERPYROMETERS", 1)]:
        got = value(strand, name)
        check(near(got, expected), "strand %s = %r, expected %r" % (name, got, expected))

    pyro = wb["SM_PYROMETERS"]
    check(pyro.max_row == 2 and near(value(pyro, "POZITION"), 17500), "one pyrometer at 17500")

    seg = wb["SM_SEGMENT"]
    check(seg.max_row == 15, "segment rows %d" % seg.max_row)
    check(seg["E2"].value == "Mold" and seg["E3"].value == "Seg.0" and seg["E15"].value == "Seg.12",
          "segment names %r %r %r" % (seg["E2"].value, seg["E3"].value, seg["E15"].value))
    check(near(seg["D2"].value, -1) and near(seg["D15"].value, 12), "segment numbers")
    check(near(seg["F2"].value, 0) and near(seg["G15"].value, 21566), "segments from 0 to 21566 mm")
    for r in range(3, 16):
        check(near(seg.cell(row=r, column=6).value, seg.cell(row=r - 1, column=7).value),
              "segment row %d starts where the one before ends" % r)

    rollers = wb["SM_ROLLER_LOC"]
    check(rollers.max_row == 1 + 78 + 78 + 3, "roller rows %d" % rollers.max_row)
    loc = wb["SM_NOZZLE_LOC"]
    check(loc.max_row == 1 + 78 + 78 + 3, "nozzle rows %d" % loc.max_row)
    zones = [loc.cell(row=r, column=11).value for r in range(2, 80)]
    check(zones[0] == 1 and zones[-1] == 17 and zones == sorted(zones), "loops ascend on the SR face")

    nozzles = wb["SM_NOZZLE"]
    check(nozzles.max_row == 46 and nozzles.max_column == 43, "nozzle sheet %d x %d" % (nozzles.max_row,
                                                                                       nozzles.max_column))
    names = [nozzles.cell(row=r, column=2).value for r in range(2, 47)]
    for name in ["660.726.16", "660.766.16", "600.280.16.01", "600.280.16.00", "1PM.134.P3.01.4,0.90",
                 "1PM.134.P3.16.1,5.120"]:
        check(name in names, "nozzle type %s" % name)
    check([nozzles.cell(row=r, column=1).value for r in range(2, 47)] == list(range(1, 46)), "nozzle ids 1..45")

    mold = wb["SM_MOLD"]
    check(near(value(mold, "FLOW_SR"), 4200) and near(value(mold, "FLOW_LR"), 4200), "mould broad-face flows")
    check(near(value(mold, "WIDTH"), 1500), "mould width")
    check(wb["SM_MOLD_DISTRIBUTION"].max_row == 21, "distribution rows")

    loops = wb["SM_SEC_COOLING"]
    check(loops.max_row == 18, "loop rows %d" % loops.max_row)
    check(loops["D2"].value == "Foot rolls and narrow faces", "loop 1 name %r" % loops["D2"].value)
    total = sum(loops.cell(row=r, column=6).value for r in range(2, 19))
    kg = 7400 * 1.5 * 0.205
    check(0.5 <= total / kg <= 1.5, "litres per kg at 1 m/min %.3f" % (total / kg))
    curves = wb["SM_PRACT_COOL_LOOP"]
    check(curves.max_row > 17 * 5, "curve rows %d" % curves.max_row)

    check(header(wb["SM_POWDER"])[0] == "POWDER_ID", "powder header")

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("configuration workbook checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
