#!/usr/bin/env python3
"""Replays a trend file of our own with smdsm and reads the result with pandas.

    check_replay.py SMDSM RECORDING_DIR WORKDIR

RECORDING_DIR is the work folder of the trend_pandas test (heat 9001, six
technology calls). The replay runs in a fresh WORKDIR (its own log folder,
so no stored field of the recording is taken up) and must give back the
recorded surface temperatures: the model is the same, and so are its inputs
and their times. Bad input (no file, no trend file) ends with exit code 2.

Exit code 0 on success, 1 on a failed check, 77 when pandas is missing.
"""
import os
import shutil
import subprocess
import sys

try:
    import pandas as pd
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def smdsm(tool, work, *args):
    env = dict(os.environ, projectdir=work)
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=900, env=env, cwd=work)


def main():
    tool, recording_dir, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "log", "qvelt"))
    recording = os.path.join(recording_dir, "log", "qvelt", "VValue01_9001.CSV")
    out = os.path.join(work, "replay.CSV")
    run = smdsm(tool, work, "--replay", recording, "--out", out, "--quiet")
    print(run.stdout, run.stderr)
    check(run.returncode == 0, f"replay exit code {run.returncode}")
    for line in ("Metallurgical length [mm]", "Liquid-pool length [mm]", "Unbending temperature [degC]",
                 "End-of-cage temperature [degC]", "Written: " + out):
        check(line in run.stdout, f"report line {line!r}")
    if run.returncode != 0:
        return 1

    rec = pd.read_csv(recording, sep=";", skiprows=[1])
    df = pd.read_csv(out, sep=";", skiprows=[1])
    df = df.drop(columns=[c for c in df.columns if str(c).startswith("Unnamed")])
    # A name that repeats gets ".1" from pandas: the narrow-face shells.
    model = [c for c in df.columns if "_model" in c]
    check(len(df) == len(rec), f"{len(rec)} rows, got {len(df)}")
    check(len(df.columns) == 761 + len(model), "every recorded column kept")
    check(len(model) > 200, f"model columns beside the results, got {len(model)}")
    for c in [c for c in model if c.endswith("_model")]:
        check(df[c].dtype.kind in "if", f"{c} numeric")
        check(df.columns.get_loc(c) == df.columns.get_loc(c[:-6]) + 1, f"{c} beside {c[:-6]}")
    check(df["MetallurgicalLengthMax_model"].between(0, 26000).all(), "model metallurgical length in range")

    # The replay gives back the recording: the same model with the same
    # inputs at the same model times. Compared are the temperatures at the
    # unbending point and at the end of the cage, which move by at most 4 degC
    # from row to row here. A row is time-stamped when its pass ends; when the
    # calculation has passed its next output step by then, the row carries
    # the analysis of the output before its time stamp, in the recording as in
    # the replay. So a model value may match the recorded row or a neighbour.
    # Measured: 0.1 degC at most; the band allows 10 degC.
    # The metallurgical length (the strand starts from its steady state and
    # the speed steps up) moves by up to 18 mm from row to row. The recording
    # makes its speed steps at wall-clock moments, and under load its passes
    # lag behind the steps, so a step can land an output interval or more
    # apart in the replay. Measured differences to the nearest recorded
    # neighbour: 1 to 9 mm on a quiet machine, 27 mm on the last row of a
    # clean clone under ASan beside other tests (the replay a step ahead,
    # the later neighbour missing). The band allows 40 mm, or the movement of
    # two rows of the recording where that is more.
    ml = list(rec["MetallurgicalLengthMax"])
    ml_band = max(40.0, 2 * max((abs(b - a) for a, b in zip(ml, ml[1:])), default=0.0))
    for c, band in (("Tunbendig", 10.0), ("Tend", 10.0), ("MetallurgicalLengthMax", ml_band)):
        for i in range(len(df)):
            near = [rec[c][j] for j in (i - 1, i, i + 1) if 0 <= j < len(rec)]
            got = df[c + "_model"][i]
            check(min(abs(got - v) for v in near) <= band, f"{c} row {i}: model {got}, recorded {near} (band {band:g})")

    # Bad input.
    missing = smdsm(tool, work, "--replay", os.path.join(work, "none.CSV"))
    check(missing.returncode == 2 and "cannot open" in missing.stderr, "missing file: exit code 2 and a message")
    other = os.path.join(work, "other.CSV")
    with open(other, "w") as f:
        f.write("a;b;\n1;2;\n")
    wrong = smdsm(tool, work, "--replay", other)
    check(wrong.returncode == 2 and "no column Speed" in wrong.stderr, "no trend file: exit code 2 and a message")

    if failures:
        print(len(failures), "failed checks")
        return 1
    print("replay: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
