#!/usr/bin/env python3
"""Opens the steel exchange files with the tools people use.

    check_steel_files.py TOOL WORKDIR

TOOL writes the MAT-file, the workbook and the XML of the built-in steel into
WORKDIR and prints what they hold; scipy.io.loadmat reads the MAT-file
(shapes, classes, values), openpyxl the workbook, xml.etree the XML.

Exit code 0 on success, 1 on a failed check, 77 when scipy or openpyxl is
missing.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ET

try:
    import numpy
    import openpyxl
    import scipy.io
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def main():
    tool, workdir = sys.argv[1], sys.argv[2]
    run = subprocess.run([tool, workdir], capture_output=True, text=True)
    print(run.stderr, end="")
    if run.returncode != 0:
        print("steel_tool exit code %d" % run.returncode)
        return 1
    want = json.loads(run.stdout)
    n = len(want["temperature"])

    # MAT-file
    m = scipy.io.loadmat(want["mat"])
    doubles = ["SteelTemperature", "SteelConductivity", "SteelCapacity", "SteelDensity", "SteelEntalphy",
               "SteelAlfa", "SteelViscosity", "SteelContraction"]
    elements = ["C", "Si", "Mn", "P", "S", "Ni", "Cu", "Cr", "Al", "Mo", "N", "Nb", "Ti", "V", "Ca", "B",
                "O", "H", "CO"]
    scalars = ["Steel%swt" % e for e in elements] + ["SteelTliqvidus", "SteelTsolidus"]
    names = sorted(k for k in m if not k.startswith("__"))
    check(names == sorted(doubles + ["SteelSign"] + scalars), "variables %r" % names)
    for name in doubles:
        v = m.get(name)
        check(v is not None and v.dtype == numpy.float64 and v.shape == (1, n),
              "%s: %s %s" % (name, getattr(v, "dtype", None), getattr(v, "shape", None)))
    check(numpy.array_equal(m["SteelTemperature"][0], numpy.array(want["temperature"])), "temperatures")
    check(numpy.array_equal(m["SteelViscosity"][0], numpy.array(want["viscosity"])), "viscosities")
    sign = m["SteelSign"]
    check(sign.dtype == numpy.int32 and sign.shape == (1, len(want["sign"])), "SteelSign %s %s" % (sign.dtype, sign.shape))
    check(list(sign[0]) == want["sign"], "event codes")
    for name in scalars:
        check(m[name].shape == (1, 1) and m[name].dtype == numpy.float64, "%s shape %s" % (name, m[name].shape))
    check(m["SteelCwt"][0, 0] == want["c_ids"], "SteelCwt %r" % m["SteelCwt"][0, 0])
    check(m["SteelCOwt"][0, 0] == want["co_ids"], "SteelCOwt")
    check(m["SteelTliqvidus"][0, 0] == want["tliq_ids"], "SteelTliqvidus")
    check(m["SteelTsolidus"][0, 0] == want["tsol_ids"], "SteelTsolidus")
    header = open(want["mat"], "rb").read(128)
    check(header.startswith(b"matlab 5.0 MAT-file, Platform: PCWIN, Created on: "), "header text %r" % header[:60])

    # Workbook
    wb = openpyxl.load_workbook(want["xlsx"])
    check(wb.sheetnames == ["STEEL", "DATA"], "sheets %r" % wb.sheetnames)
    st, data = wb["STEEL"], wb["DATA"]
    check([st.cell(row=1, column=c).value for c in range(1, 6)] ==
          ["ID_STEEL", "GROUP", "STEEL NUMBER", "GRADE", "STANDARD"], "STEEL header")
    check(st.cell(row=1, column=1).font.b, "header cells bold")
    check(st.cell(row=2, column=1).value == want["id"] and st.cell(row=2, column=2).value == want["group"],
          "identity row")
    check(st.cell(row=2, column=3).value == want["number"], "steel number")
    check(st.cell(row=4, column=2).value == "C  [wt%]" and st.cell(row=4, column=20).value == "Co [wt%]",
          "element headers")
    check([st.cell(row=r, column=1).value for r in range(5, 9)] == ["Standard", "Min", "Max", "Actual"], "labels")
    check(st.cell(row=12, column=2).value == want["tliq_ids"], "liquidus")
    check(data.cell(row=1, column=6).value == "Viskosity" and data.cell(row=2, column=4).value == "[kg/m^3]",
          "DATA headers")
    temps = [data.cell(row=r, column=1).value for r in range(3, 3 + want["rows"])]
    check(temps == want["temperature"][:want["rows"]], "DATA temperatures")
    check(data.cell(row=3 + want["rows"], column=1).value is None, "no row beyond the table")

    # XML
    root = ET.parse(want["xml"]).getroot()
    check(root.tag == "SMSTEEL", "root %s" % root.tag)
    check([c.tag for c in root] == ["Version", "STEEL", "ThermoPhysical"], "document elements")
    thermo = root.find("ThermoPhysical")
    check(thermo.find("Dimsize").text == str(want["rows"]), "Dimsize")
    check(len(thermo) == want["rows"] + 1, "rows in the XML")

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("steel files: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
