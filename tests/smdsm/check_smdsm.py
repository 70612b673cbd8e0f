#!/usr/bin/env python3
"""smdsm run as a user runs it, on short cases (coarse meshes).

Usage: check_smdsm.py SMDSM SCRATCH CASE
Cases: identical, tables, liquid, sweep, restart, usage.
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

SMDSM, SCRATCH, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
# Coarse along the strand and across the width, but with the thickness of the
# default mesh: a thickness of a few nodes puts the solidus front metres late.
MESH = ["--mesh", "8,15,300"]


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def fresh(name):
    d = os.path.join(SCRATCH, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def run(args, cwd, env_extra=None, expect_rc=0, timeout=600):
    env = dict(os.environ)
    env.pop("projectdir", None)
    env["TMPDIR"] = cwd
    env.update(env_extra or {})
    p = subprocess.run([SMDSM, "--quiet"] + args, cwd=cwd, env=env, capture_output=True, text=True,
                       timeout=timeout)
    if expect_rc is not None and p.returncode != expect_rc:
        fail("smdsm %s exited %d, expected %d\nstdout:\n%s\nstderr:\n%s"
             % (" ".join(args), p.returncode, expect_rc, p.stdout, p.stderr))
    return p


def leftovers(d):
    return [n for n in os.listdir(d) if n.startswith("smdsm-")]


def case_identical():
    # A field left by a run at another speed, where the library would look
    # for one: in the temporary folder and in a project log folder.
    stale_dir = fresh("stale")
    stale = os.path.join(stale_dir, "EEEX01.BIN")
    run(MESH + ["--speed", "1.3", "--save-restart", stale], stale_dir, expect_rc=None)
    if not os.path.getsize(stale) > 12:
        fail("no field saved")

    clean = fresh("clean")
    first = run(MESH, clean)
    dirty = fresh("dirty")
    shutil.copy(stale, os.path.join(dirty, "EEEX01.BIN"))
    project = os.path.join(dirty, "project")
    os.makedirs(os.path.join(project, "log", "qvelt"))
    shutil.copy(stale, os.path.join(project, "log", "qvelt", "EEEX01.BIN"))
    second = run(MESH, dirty, {"projectdir": project})
    third = run(MESH, dirty, {"projectdir": project})
    # The steady state is read before the calculation runs: byte for byte.
    if not first.stdout == second.stdout == third.stdout:
        fail("the same command gave different output:\n%s\n----\n%s\n----\n%s"
             % (first.stdout, second.stdout, third.stdout))
    if "Steady state at 1.00 m/min" not in first.stdout:
        fail("no steady state:\n" + first.stdout)
    # The library writes its field and log where it reads them: had the runs
    # used the shared folders, the stale fields would have been overwritten.
    with open(stale, "rb") as f:
        stale_bytes = f.read()
    for left in (os.path.join(dirty, "EEEX01.BIN"), os.path.join(project, "log", "qvelt", "EEEX01.BIN")):
        with open(left, "rb") as f:
            if f.read() != stale_bytes:
                fail("a run wrote into a shared folder: " + left)
    for log in (os.path.join(dirty, "SmDSMX01.log"), os.path.join(project, "log", "qvelt", "SmDSMX01.log")):
        if os.path.exists(log):
            fail("a run logged into a shared folder: " + log)
    for d in (clean, dirty):
        if leftovers(d):
            fail("private working directory left behind in " + d)


def case_tables():
    d = fresh("tables")
    svg = os.path.join(d, "strand.svg")
    p = run(MESH + ["--speed", "1.2", "--svg", svg], d)
    out = p.stdout
    seg = out.split("Segment ends")[1].split("Cooling loops")[0]
    rows = seg.strip().splitlines()[2:]
    names = [line.split()[0] for line in rows]
    expected = ["Mold"] + ["Seg.%d" % i for i in range(13)]
    if names != expected:
        fail("segment rows %s, expected %s" % (names, expected))
    positions = [float(line.split()[1]) for line in rows]
    # The mesh runs from the meniscus (mould level 100 mm) over the strand
    # length, so the node of the last border may lie up to 100 mm past it.
    if positions != sorted(positions) or positions[0] < 800 or positions[-1] > 21566 + 100:
        fail("segment positions %s" % positions)
    loops = out.split("Cooling loops")[1].strip().splitlines()[3:]
    if [int(line.split()[0]) for line in loops] != list(range(1, 18)):
        fail("loop rows:\n" + "\n".join(loops))
    if not loops[0][5:].startswith("Foot rolls and narrow faces"):
        fail("loop names: " + loops[0])
    # The flows fed are the curve's at this speed.
    for line in loops:
        nums = re.findall(r"-?\d+\.\d+|-?\d+", line[33:])
        if abs(float(nums[2]) - float(nums[3])) > 0.05:
            fail("flow is not the curve's: " + line)
    flow1 = float(re.findall(r"-?\d+\.\d+", loops[0][33:])[0])
    if abs(flow1 - 474.3) > 0.05:  # loop 1: 474.3 l/min at 1.2 m/min
        fail("loop 1 flow %s at 1.2 m/min" % flow1)

    root = ET.parse(svg).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    if root.tag != ns + "svg" or float(root.get("width")) < 800:
        fail("not an SVG picture")
    texts = [t.text or "" for t in root.iter(ns + "text")]
    for want in ["Distance from the mould top [m]", "Surface temperature [\u00b0C]", "Mold", "Seg.12",
                 "SR, width centre", "LR, width centre", "narrow face, centre", "shell, SR", "unbending",
                 "end of cage"]:
        if want not in texts:
            fail("the picture lacks the text %r" % want)
    lines = root.findall(".//%spolyline" % ns)
    if len(lines) < 9:
        fail("%d curves in the picture" % len(lines))
    for line in lines:
        if len(line.get("points").split()) < 100:
            fail("a curve with few points: the whole strand is drawn")
    if len(root.findall(".//%srect" % ns)) < 100:
        fail("no colour maps of the faces")

    # --keep-cooling: the configured flows stand, the curve's are shown beside.
    p = run(MESH + ["--speed", "1.2", "--keep-cooling"], d)
    loop1 = p.stdout.split("Cooling loops")[1].strip().splitlines()[3]
    nums = re.findall(r"-?\d+\.\d+", loop1[33:])
    if abs(float(nums[0]) - 408.9) > 0.05 or abs(float(nums[1]) - 474.3) > 0.05:
        fail("--keep-cooling row: " + loop1)


def case_liquid():
    d = fresh("liquid")
    p = run(MESH + ["--speed", "3.0"], d, expect_rc=4)
    if "LIQUID AT THE END OF THE MACHINE" not in p.stdout or "liquid at the end of the machine" not in p.stderr:
        fail("no liquid-at-the-end message:\n" + p.stdout + p.stderr)
    if not re.search(r"Metallurgical length\s+> end", p.stdout):
        fail("a metallurgical length is printed for a liquid end:\n" + p.stdout)


def case_sweep():
    d = fresh("sweep")
    p = run(MESH + ["--sweep", "0.8:1.2:0.2"], d)
    rows = [line.split() for line in p.stdout.splitlines() if re.match(r"^\s+\d\.\d\d\s", line)]
    if [r[0] for r in rows] != ["0.80", "1.00", "1.20"]:
        fail("sweep rows:\n" + p.stdout)
    ml = [float(r[2]) for r in rows]
    flux = [float(r[1]) for r in rows]
    if not (ml[0] < ml[1] < ml[2]) or not (flux[0] < flux[1] < flux[2]):
        fail("metallurgical length and mould flux must grow with the speed:\n" + p.stdout)
    if any(r[-1] != "no" for r in rows):
        fail("liquid at the end in a sweep that solidifies:\n" + p.stdout)


def _number(token):
    try:
        return float(token)
    except ValueError:
        return None


def same(*outs):
    """Whole outputs compare (shells past the metallurgical length read half
    the section whatever came before): every word the same, every number
    within 0.5 + 0.05 % of itself. A run of the calculation (--restart,
    --transient) renews its boundary conditions where the machine's load lets
    the auxiliary passes: such a run was seen 0.3 K and 1 mm from the steady
    state the library computes; the band is a little over that."""
    first = [line.split() for line in outs[0].splitlines()]
    for out in outs[1:]:
        other = [line.split() for line in out.splitlines()]
        if len(other) != len(first):
            return False
        for a, b in zip(first, other):
            if len(a) != len(b):
                return False
            for x, y in zip(a, b):
                fx, fy = _number(x), _number(y)
                if fx is None or fy is None:
                    if x != y:
                        return False
                elif abs(fx - fy) > 0.5 + 5e-4 * max(abs(fx), abs(fy)):
                    return False
    return True


def case_restart():
    d = fresh("restart")
    # The calculation run to a steady state ends where the library's steady
    # state is.
    steady = run(MESH + ["--speed", "1.2"], d)
    ran = run(MESH + ["--speed", "1.2", "--transient"], d)
    if not same(steady.stdout, ran.stdout):
        fail("the run to a steady state ends elsewhere than the steady state:\n%s\n----\n%s"
             % (steady.stdout, ran.stdout))
    field = os.path.join(d, "field.bin")
    cold = run(MESH + ["--save-restart", field], d)
    warm = run(MESH + ["--restart", field], d)
    if not same(cold.stdout, warm.stdout):
        fail("a start from the steady field ends elsewhere:\n%s\n----\n%s" % (cold.stdout, warm.stdout))
    p = run(["--mesh", "12,15,300", "--restart", field], d, expect_rc=2)
    if "8 x 15 x 300" not in p.stderr:
        fail("a restart field of another mesh is not refused clearly:\n" + p.stderr)
    # A directory of one's own keeps what the library wrote.
    work = os.path.join(d, "work")
    run(MESH + ["--workdir", work, "--save-restart", os.path.join(d, "kept.bin")], d)
    for name in ("log/qvelt/SmDSMX01.log", "O-SmCasterKL01.xlsx", "log/qvelt/EEEX01.BIN"):
        if not os.path.exists(os.path.join(work, name)):
            fail("%s missing in the working directory" % name)
    # ... and does not start from the field it kept.
    p = run(MESH + ["--workdir", work], d)
    if "cold start" not in p.stderr or not same(p.stdout, cold.stdout):
        fail("a second run in the same directory did not start cold:\n" + p.stderr)


def case_usage():
    d = fresh("usage")
    for args, rc in ((["--sweep", "1.6:0.6:0.2"], 2), (["--mesh", "10,5"], 2), (["--bogus"], 2),
                     (["--speed"], 2), (["--help"], 0)):
        p = run(args, d, expect_rc=rc)
        if rc == 2 and "smdsm:" not in p.stderr:
            fail("no message for %s" % args)
    # A run of the calculation out of time: the last results, marked, and
    # their own exit code.
    p = run(["--transient", "--time-limit", "0.3"], d, expect_rc=3)
    if "NOT steady" not in p.stdout or "no steady state" not in p.stderr:
        fail("an unsteady answer is not marked:\n" + p.stdout + p.stderr)
    # A start the library does not take from the steady state (behind the
    # dummy bar): the calculation runs instead, and says so.
    p = run(MESH + ["--mode", "2", "--time-limit", "0.3"], d, expect_rc=3)
    if "running the calculation instead" not in p.stderr or "NOT steady" not in p.stdout:
        fail("a start behind the dummy bar is not run:\n" + p.stdout + p.stderr)
    # A mesh the library refuses: its default count, said on stderr.
    p = run(["--mesh", "2,5,100"], d)
    if "out of bounds" not in p.stderr or "Mesh 32 x 5 x 100" not in p.stdout:
        fail("mesh out of bounds:\n" + p.stdout + p.stderr)
    if leftovers(d):
        fail("private working directory left behind")


{"identical": case_identical, "tables": case_tables, "liquid": case_liquid, "sweep": case_sweep,
 "restart": case_restart, "usage": case_usage}[CASE]()
print("ok")
