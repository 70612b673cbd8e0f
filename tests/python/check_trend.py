#!/usr/bin/env python3
"""Opens the trend files and the channel workbook of a run with pandas and openpyxl.

    check_trend.py TOOL WORKDIR

TOOL (trend_tool) runs the library at log level 2 with six technology calls
in heat 9001 and one in heat 9002. Checked: both files have the two header
lines once, CR LF line ends and one data line per call; pandas reads them with
read_csv(sep=';') into 761 named columns, numbers where numbers belong and a
date-time column that parses; VirValue.xlsx holds 1007 channels below its
header and the statistics of heat 9001.

Exit code 0 on success, 1 on a failed check, 77 when pandas or openpyxl is
missing.
"""
import math
import os
import subprocess
import sys

try:
    import openpyxl
    import pandas as pd
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

CALLS = 6
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def read_trend(path):
    raw = open(path, "rb").read()
    lines = raw.split(b"\r\n")
    check(lines[-1] == b"", f"{path}: ends with CR LF")
    check(b"\n" not in raw.replace(b"\r\n", b""), f"{path}: every line ends with CR LF")
    lines = lines[:-1]
    check(lines[0].startswith(b"DT;CastTime;CompTime;"), f"{path}: abbreviation line first")
    check(sum(1 for l in lines if l.startswith(b"DT;")) == 1, f"{path}: abbreviation line once")
    check(lines[1].startswith("dd/mm/yy hh:mm:ss;hh:mm:ss;".encode()), f"{path}: unit line second")
    check(sum(1 for l in lines if l.startswith(b"dd/mm/yy")) == 1, f"{path}: unit line once")
    for l in lines:
        check(l.count(b";") == 761, f"{path}: 761 fields in every line")
    df = pd.read_csv(path, sep=";", skiprows=[1])
    # Every field ends with ';', so pandas sees one empty column at the end.
    extra = [c for c in df.columns if str(c).startswith("Unnamed")]
    check(extra == [df.columns[-1]] and df[extra[0]].isna().all(), f"{path}: only the empty last column unnamed")
    df = df.drop(columns=extra)
    check(len(df.columns) == 761, f"{path}: 761 named columns, got {len(df.columns)}")
    not_numbers = [c for c in df.columns[1:] if df[c].dtype.kind not in "if"]
    check(not not_numbers, f"{path}: numeric columns, not {not_numbers[:5]}")
    when = pd.to_datetime(df["DT"], format="%d/%m/%y %H:%M:%S", errors="coerce")
    check(when.notna().all(), f"{path}: the date-time column parses")
    return df


def main():
    tool, work = sys.argv[1], sys.argv[2]
    run = subprocess.run([tool, work], capture_output=True, text=True, timeout=900)
    print(run.stdout, run.stderr)
    if run.returncode != 0:
        print("FAILED: trend_tool exit code", run.returncode)
        return 1
    log = os.path.join(work, "log", "qvelt")
    first = read_trend(os.path.join(log, "VValue01_9001.CSV"))
    check(len(first) == CALLS, f"heat 9001: {CALLS} data lines, got {len(first)}")
    speeds = [round(1.0 + 0.05 * i, 2) for i in range(CALLS)]
    check(list(first["Speed"]) == speeds, f"heat 9001: speeds {speeds}, got {list(first['Speed'])}")
    check((first["Heat"] == 9001).all(), "heat 9001: heat column")
    check(first["CompTime"].is_monotonic_increasing, "heat 9001: model time grows")
    # The first call precedes SmInitThread, which starts the count afresh.
    check((first["GCS"] == range(0, CALLS)).all(), "heat 9001: one line per technology call")
    check(first["MetallurgicalLengthMax"].between(0, 26000).all(), "heat 9001: metallurgical length in range")
    second = read_trend(os.path.join(log, "VValue01_9002.CSV"))
    check(len(second) == 1 and second["Heat"][0] == 9002, "heat 9002: one line of the new heat")

    book = openpyxl.load_workbook(os.path.join(work, "VirValue.xlsx"), read_only=True)
    rows = list(book.worksheets[0].iter_rows(values_only=True))
    check(len(rows) == 1008, f"VirValue.xlsx: 1007 rows below the header, got {len(rows) - 1}")
    check(list(rows[0][:4]) == ["ID", "Name", "Unit", "Abbreviation"] and rows[0][19] == "Deviation",
          "VirValue.xlsx: header")
    speed = rows[11]
    check(speed[0] == 11 and speed[1] == "Speed" and speed[3] == "Speed", "VirValue.xlsx: row of channel 10")
    # Statistics of heat 9001: every pass sampled one of the speeds fed.
    mn, mx, avg, dev = speed[16], speed[17], speed[18], speed[19]
    check(math.isclose(mn, 1.0) and math.isclose(mx, speeds[-1]), f"VirValue.xlsx: speed range {mn} .. {mx}")
    check(mn < avg < mx and 0 < dev < mx - mn, f"VirValue.xlsx: speed mean {avg} and deviation {dev}")
    check(sum(1 for r in rows[1:] if r[13] == 1) == 761, "VirValue.xlsx: 761 channels saved")

    if failures:
        print(len(failures), "failed checks")
        return 1
    print("trend files and channel workbook: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
