#!/usr/bin/env python3
"""Opens the field workbook of a running model with openpyxl.

    check_field.py TOOL WORKDIR

TOOL runs the built-in caster (heat 1234, order 2) and writes
WORKDIR/out/1234-2.xlsx and the host's small-radius cut of the same moment
as WORKDIR/T_SR.csv; openpyxl then checks the eight sheets, the labels of
"HEAT" with their format, the field sheets' shapes and co-ordinates, and
that "T_SR" holds exactly the host's cut.

Exit code 0 on success, 1 on a failed check, 77 when openpyxl is missing.
"""
import os
import subprocess
import sys

try:
    import openpyxl
except ImportError:
    print("skipped: python module openpyxl is not installed")
    sys.exit(77)

SHEETS = ["HEAT", "T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE", "SOLIDUS", "LIQIDUS"]

# (row, column) 1-based as openpyxl counts, label text.
LABELS = [
    (1, 1, "DATE/TIME"), (1, 2, "DATE"), (1, 3, "TIME"), (2, 1, "DATE/TIME"),
    (3, 1, "SEQENCE/HEAT"), (3, 2, "SEQENCE"), (3, 3, "HEAT"), (4, 1, "SEQENCE/HEAT"),
    (5, 1, "STEEL"), (5, 2, "GRADE"), (5, 3, "GROUP"), (5, 4, "FILE"),
    (7, 1, "COMPOSITION"), (7, 2, "C"), (7, 20, "CO"),
    (9, 1, "TEMPERATURE"), (9, 2, "LIQUDUS"), (9, 3, "SOLIDUS"), (9, 4, "CASTING"),
    (11, 1, "CASTING SPEED"), (12, 1, "MOLD"), (12, 3, "FREQVENCI"),
    (14, 1, "COOLING MOLD"), (14, 2, "A"), (14, 8, "Q"), (15, 1, "COOLING MOLD SR"),
    (18, 1, "COOLING MOLD LEFT"), (19, 1, "SECONDARY COOLING"), (19, 2, "T WATER"),
    (22, 1, "WATER FLOW"), (23, 1, "WATER PRESSSURE"), (24, 1, "AIR PRESSSURE"),
    (25, 1, "SEGMENT COOLING"), (29, 1, "SOFT REDUCTION"), (29, 2, "MOLD"), (32, 1, "BPS"),
    (33, 1, "BPS SR"), (40, 1, "BPS Right"), (41, 1, "SIZE"), (41, 2, "THICKNESS"), (41, 5, "MOLD"),
    (44, 1, "VALUE"), (44, 2, "LIQUID"), (44, 8, "TEMP END"), (45, 1, "REAL"), (46, 1, "MIN"), (47, 1, "MAX"),
    (48, 1, "PYROMETERS"), (49, 1, "SIDE"), (50, 1, "Z"), (51, 1, "MEASURE"), (52, 1, "EVALUE"),
    (53, 1, "TP SEGMENT"), (54, 1, "SR"), (60, 1, "TP ZONE"), (61, 1, "SR START"), (72, 1, "SIDE END"),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def is_label(cell):
    rgb = cell.fill.fgColor.rgb if cell.fill is not None else None
    return (cell.font is not None and cell.font.b and cell.fill.fill_type == "solid"
            and isinstance(rgb, str) and rgb.upper().endswith("0FFF00"))


def main():
    tool, workdir = sys.argv[1], sys.argv[2]
    run = subprocess.run([tool, workdir], capture_output=True, text=True)
    print(run.stdout, run.stderr, end="")
    check(run.returncode == 0, "field_tool exit code %d" % run.returncode)
    path = os.path.join(workdir, "out", "1234-2.xlsx")
    if not os.path.exists(path):
        print("no field workbook written")
        return 1
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == SHEETS, "sheet names %r" % wb.sheetnames)

    heat = wb["HEAT"]
    for row, col, text in LABELS:
        cell = heat.cell(row=row, column=col)
        check(cell.value == text, "HEAT %s is %r, not %r" % (cell.coordinate, cell.value, text))
        check(is_label(cell), "HEAT %s is a label: bold on 0FFF00" % cell.coordinate)
    check(heat["C4"].value == 1234, "heat number %r" % heat["C4"].value)
    check(not is_label(heat["C4"]), "HEAT C4 is a plain value")
    check(isinstance(heat["B2"].value, str) and len(heat["B2"].value) >= 10, "date and time %r" % heat["B2"].value)
    check(heat["B11"].value == 1.0, "casting speed %r" % heat["B11"].value)
    width = heat.column_dimensions["A"].width
    check(width is not None and abs(width - 30) < 1e-9, "column A width %r" % width)
    loops = [heat.cell(row=21, column=c).value for c in range(2, 19)]
    check(loops == list(range(1, 18)), "loop numbers %r" % loops)
    check(heat.cell(row=21, column=19).value is None, "no loop 18")
    check(all(isinstance(heat.cell(row=22, column=c).value, (int, float)) for c in range(2, 19)), "loop flows")

    with open(os.path.join(workdir, "T_SR.csv")) as f:
        host = [[float(v) for v in line.split(",")] for line in f if line.strip()]
    nw, nz = len(host), len(host[0])
    check((nw, nz) == (12, 250), "host cut %d x %d" % (nw, nz))
    nh = 11
    shapes = {"T_CW": (nw, nz), "T_CH": (nh, nz), "T_SR": (nw, nz), "T_LR": (nw, nz), "T_SIDE": (nh, nz),
              "SOLIDUS": (nw, nh), "LIQIDUS": (nw, nh)}
    for name, (cols, rows) in shapes.items():
        ws = wb[name]
        check((ws.max_column, ws.max_row) == (cols + 1, rows + 1),
              "%s is %d x %d" % (name, ws.max_column, ws.max_row))
        check(ws["A1"].value is None, "%s A1 empty" % name)
        check(ws["B1"].value == 0 and is_label(ws["B1"]), "%s co-ordinates start at 0" % name)
        check(ws["A2"].value == 0 and is_label(ws["A2"]), "%s co-ordinates start at 0" % name)
        check(not is_label(ws["B2"]), "%s body is plain" % name)
    sr = wb["T_SR"]
    differ = [(c, r) for c in range(nw) for r in range(nz)
              if sr.cell(row=r + 2, column=c + 2).value != host[c][r]]
    check(not differ, "T_SR differs from SmGetTemp_SR at %d cells, first %r" % (len(differ), differ[:3]))
    check(all(sr.cell(row=2 + r, column=1).value > sr.cell(row=1 + r, column=1).value for r in range(1, nz)),
          "T_SR positions rise along the strand")

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("field workbook checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
