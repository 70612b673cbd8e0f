#!/usr/bin/env python3
"""Cross-checks the .xlsx workbook adapter against openpyxl.

    check_workbook.py TOOL WORKDIR

1. TOOL writes WORKDIR/ours.xlsx; openpyxl opens it and checks sheet names,
   values and the bold, filled "F1" header cells.
2. openpyxl writes WORKDIR/theirs.xlsx; TOOL reads and checks it.

Exit code 0 on success, 1 on a failed check, 77 when openpyxl is missing.
"""
import math
import os
import subprocess
import sys

try:
    import openpyxl
    from openpyxl.styles import Font, NamedStyle, PatternFill
except ImportError:
    print("skipped: python module openpyxl is not installed")
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def check_ours(path):
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == ["CONFIG", "SM_CASTER", "Empty"], "sheet names %r" % wb.sheetnames)
    cfg = wb["CONFIG"]
    check(cfg["A2"].value == "LOGLEVEL" and cfg["B2"].value == 2, "CONFIG key/value row")
    ws = wb["SM_CASTER"]
    header = [ws.cell(row=1, column=c).value for c in range(1, 6)]
    check(header == ["NAME", "LENGTH", "ZONES", "ACTIVE", "NOTE"], "header %r" % header)
    for c in range(1, 6):
        cell = ws.cell(row=1, column=c)
        check(cell.font is not None and cell.font.b, "header cell %s is bold" % cell.coordinate)
        check(cell.fill.fill_type == "solid", "header cell %s is filled" % cell.coordinate)
        rgb = cell.fill.fgColor.rgb
        check(isinstance(rgb, str) and rgb.upper().endswith("0FFF00"),
              "header cell %s fill colour %r" % (cell.coordinate, rgb))
    check(not ws["A2"].font.b, "value cells are not bold")
    check(ws["A2"].value == "Kelmora", "A2 %r" % ws["A2"].value)
    check(ws["B2"].value == 0.1, "B2 %r" % ws["B2"].value)
    check(ws["C2"].value == 17 and isinstance(ws["C2"].value, int), "C2 %r" % ws["C2"].value)
    check(ws["D2"].value is True, "D2 %r" % ws["D2"].value)
    check(ws["E2"].value == '  <&> "\u017e\u00e1r" \u20ac', "E2 %r" % ws["E2"].value)
    check(ws["B3"].value == 1e-300, "B3 %r" % ws["B3"].value)
    check(ws["B4"].value == -1234567.890625, "B4 %r" % ws["B4"].value)
    check(ws["C4"].value == -9007199254740993, "C4 %r" % ws["C4"].value)
    check(ws.max_row == 4 and ws.max_column == 5, "dimension %d x %d" % (ws.max_row, ws.max_column))
    width = ws.column_dimensions["A"].width
    check(width is not None and math.isclose(width, 30), "column A width %r" % width)
    check(wb["Empty"].max_row == 1 and wb["Empty"]["A1"].value is None, "Empty sheet")


def write_theirs(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    f1 = NamedStyle(name="F1")
    f1.font = Font(bold=True)
    f1.fill = PatternFill(fill_type="solid", fgColor="0FFF00")
    wb.add_named_style(f1)
    ws["A1"] = "KEY"
    ws["B1"] = "VALUE"
    ws["A1"].style = "F1"
    ws["B1"].style = "F1"
    ws["A2"] = "text"
    ws["B2"] = " spaced "
    ws["A3"] = "\u017e\u00e1r \u20ac <&>"
    ws["B3"] = 42
    ws["B4"] = 0.1
    ws["B5"] = 1e-300
    ws["B6"] = -2.5
    ws["B7"] = True
    ws["B8"] = "=1+2"
    ws["B9"] = "15"
    ws["B10"] = " 2.75 "
    ws.column_dimensions["A"].width = 30
    other = wb.create_sheet("Other sheet")
    other["C7"] = "C7"
    wb.save(path)


def run(args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.stdout:
        print(result.stdout, end="")
    check(result.returncode == 0, "%s exited with %d" % (" ".join(args), result.returncode))
    return result.returncode == 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    ours = os.path.join(workdir, "ours.xlsx")
    theirs = os.path.join(workdir, "theirs.xlsx")
    for path in (ours, theirs):
        if os.path.exists(path):
            os.remove(path)
    if run([tool, "write", ours]):
        check_ours(ours)
    write_theirs(theirs)
    run([tool, "read", theirs])
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("openpyxl cross-check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
