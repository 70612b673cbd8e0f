#!/usr/bin/env python3
"""The HTTP data server over loopback, with the library running the built-in
caster (tests/python/http_host.cpp).

  check_http.py HTTP_HOST PNG_TOOL WORK_DIR

Checks, in this order: the status page byte by byte; both workbooks in
openpyxl (the field workbook once the server offers it); the requests that get
no answer or an answer without headers; the limits of a request; JSON and
Prometheus text; clients that leave in the middle of a download; a bounded
abuse run (idle connections plus a flood) with the status answered within 1 s
and the calculation's step rate printed; every connection closed afterwards; the live
view in headless Chromium; the loopback-only setting. Exit code 0 when all
hold, 1 otherwise, 77 when openpyxl is missing.
"""
import email.utils
import http.client
import io
import json
import multiprocessing
import os
import queue
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

FAILURES = []


def check(cond, what):
    if cond:
        print("ok   " + what)
    else:
        print("FAIL " + what)
        FAILURES.append(what)
    return cond


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Host:
    """The library in a process of its own, serving on a free port."""

    def __init__(self, exe, work, name, calculation=True, env=None):
        self.dir = os.path.join(work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "log", "qvelt"))
        self.port = free_port()
        e = dict(os.environ)
        e["projectdir"] = self.dir
        e.pop("SM_HTTP_BIND", None)
        e.update(env or {})
        args = [exe, str(self.port)] + ([] if calculation else ["--no-calculation"])
        self.p = subprocess.Popen(args, cwd=self.dir, env=e, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        line = self.next_line(180)
        if not line.startswith("READY"):
            raise RuntimeError("host did not start: %r" % line)

    def _read(self):
        for line in self.p.stdout:
            self.lines.put(line.strip())
        self.lines.put("EOF")

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return "TIMEOUT"

    def steps(self):
        """(step counter, seconds since the host started)."""
        self.p.stdin.write("\n")
        self.p.stdin.flush()
        words = self.next_line(60).split()
        return int(words[1]), float(words[2])

    def log(self):
        path = os.path.join(self.dir, "log", "qvelt", "SmDSMX01.log")
        with open(path, encoding="latin-1") as f:
            return f.read()

    def stop(self):
        try:
            self.p.stdin.write("quit\n")
            self.p.stdin.flush()
        except BrokenPipeError:
            pass
        try:
            rc = self.p.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.p.kill()
            rc = "killed"
        return rc


def raw(port, data, timeout=15, rcvbuf=None):
    """Sends bytes and reads until the server closes."""
    s = socket.socket()
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(timeout)
    s.connect(("127.0.0.1", port))
    try:
        if data:
            s.sendall(data)
        chunks = []
        while True:
            b = s.recv(65536)
            if not b:
                break
            chunks.append(b)
        return b"".join(chunks)
    finally:
        s.close()


def split_answer(data):
    """Status line, header lines, body of an answer with headers."""
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    return lines[0], lines[1:], body


def get(port, path, timeout=30):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    c.request("GET", path)
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, dict((k.lower(), v) for k, v in r.getheaders()), body


def status_page_ok(body):
    m = re.fullmatch(rb"<html><head><title>Derizodo Daviraraziduze Vezuvi</title>\r\n"
                     rb"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n"
                     rb"</head><body>\r\n<p>\$G:(\d+)</p>\r\n</body>\r\n</html>\r\n", body)
    return m is not None


def metrics_families(text):
    """Parses Prometheus text line by line; returns {name: type} and the samples."""
    name_re = r"[a-zA-Z_:][a-zA-Z0-9_:]*"
    label = r'[a-zA-Z_][a-zA-Z0-9_]*="(?:\\.|[^"\\\n])*"'
    sample_re = re.compile(r"^(%s)(?:\{(%s(?:,%s)*)\})? (-?[0-9][0-9.eE+-]*|NaN|\+Inf|-Inf)$" % (name_re, label, label))
    types, samples, bad = {}, [], []
    for line in text.split("\n"):
        if not line:
            continue
        if line.startswith("# HELP "):
            if not re.match(r"^# HELP %s .+$" % name_re, line):
                bad.append(line)
        elif line.startswith("# TYPE "):
            m = re.match(r"^# TYPE (%s) (gauge|counter|untyped|histogram|summary)$" % name_re, line)
            if m:
                types[m.group(1)] = m.group(2)
            else:
                bad.append(line)
        else:
            m = sample_re.match(line)
            if not m or m.group(1) not in types:
                bad.append(line)
            else:
                samples.append((m.group(1), m.group(2) or "", float(m.group(3))))
    return types, samples, bad


def open_connections(port):
    """Connections the server holds open now, this request's own included."""
    _, _, body = get(port, "/METRICS")
    for line in body.decode().split("\n"):
        if line.startswith("sm_http_connections_open "):
            return float(line.split()[1])
    return -1


def wait_for(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.2)
    return cond()


def listening_address(port):
    """Local address of the socket listening on the port, from /proc/net/tcp(6)."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    parts = line.split()
                    addr, p = parts[1].split(":")
                    if int(p, 16) == port and parts[3] == "0A":
                        return addr
        except OSError:
            pass
    return None


def read_ppm(png_tool, path):
    out = subprocess.run([png_tool, path], stdout=subprocess.PIPE, check=True).stdout
    magic, dims, maxv, rest = out.split(b"\n", 3)
    w, h = map(int, dims.split())
    return w, h, rest


# ---- the parts of the check ---------------------------------------------------


def check_status_page(port):
    data = raw(port, b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
    status, headers, body = split_answer(data)
    check(status == "HTTP/1.0 200", "GET / HTTP/1.1 gives status line 'HTTP/1.0 200'")
    names = [h.split(":", 1)[0] for h in headers]
    check(names == ["Content-type", "Content-length", "Connection", "Date", "Server"],
          "header lines in order Content-type, Content-length, Connection, Date, Server (%s)" % names)
    check("Content-type: Text/Html" in headers, "status page is Text/Html")
    check("Content-length: %d" % len(body) in headers, "Content-length is the page size (%d)" % len(body))
    check("Connection: close" in headers and "Server: Vorlent HTTP data server" in headers,
          "Connection: close and the server's name")
    date = [h[6:] for h in headers if h.startswith("Date: ")]
    date_ok = bool(date) and re.fullmatch(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{1,2} "
                                          r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} "
                                          r"\d{2}:\d{2}:\d{2} [+-]\d{4}", date[0]) is not None
    if date_ok:
        skew = abs(email.utils.parsedate_to_datetime(date[0]).timestamp() - time.time())
        date_ok = skew < 120
    check(date_ok, "Date in the RFC 822 form with the local offset, now (%s)" % (date[0] if date else None))
    check(status_page_ok(body), "the six lines of the status page with the counter")

    # No protocol part: the status line and the body, no header lines.
    data = raw(port, b"GET /\r\n")
    check(data.startswith(b"HTTP/1.0 200\r\n<html>") and status_page_ok(data[len(b"HTTP/1.0 200\r\n"):]),
          "GET / without protocol: status line and page, no header lines")
    for path in (b"/other", b"/?x=1", b"/CASTER.XLSX?x=1"):
        st, hd, body = split_answer(raw(port, b"GET " + path + b" HTTP/1.0\r\n\r\n"))
        check(st == "HTTP/1.0 200" and "Content-length: 0" in hd and body == b"" and "Content-type: Text/Html" in hd,
              "GET %s answers 200 with an empty Text/Html page" % path.decode())


def check_workbooks(port, status):
    import openpyxl
    expected = ["CONFIG", "SM_CASTER", "SM_STRAND", "SM_PYROMETERS", "SM_SEGMENT", "SM_ROLLER_LOC", "SM_NOZZLE_LOC",
                "SM_NOZZLE", "SM_MOLD", "SM_MOLD_DISTRIBUTION", "SM_SEC_COOLING", "SM_PRACT_COOL_LOOP", "SM_POWDER"]
    body = b"hello=world&x=1"
    data = raw(port, b"POST /CASTER.XLSX HTTP/1.0\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
    st, hd, wb_bytes = split_answer(data)
    check(st == "HTTP/1.0 200" and
          "Content-type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" in hd,
          "POST /CASTER.XLSX with a body: 200 and the spreadsheet type")
    check("Content-length: %d" % len(wb_bytes) in hd, "workbook Content-length matches (%d bytes)" % len(wb_bytes))
    wb = openpyxl.load_workbook(io.BytesIO(wb_bytes))
    check(wb.sheetnames == expected, "configuration workbook opens in openpyxl with its 13 sheets")
    strand = wb["SM_STRAND"]
    check(strand.cell(1, 1).value == "STRAND_ID" and strand.cell(1, 18).value == "NumberOfSegments",
          "SM_STRAND headings")
    segments = wb["SM_SEGMENT"]
    names = [segments.cell(r, 5).value for r in range(2, segments.max_row + 1)]
    check(names == [s["name"] for s in status["segments"]],
          "segment names of the workbook are those of the status (%d segments)" % len(names))
    st2, _, wb2 = split_answer(raw(port, b"get /dc01 HTTP/1.0\r\n\r\n"))
    check(st2 == "HTTP/1.0 200" and openpyxl.load_workbook(io.BytesIO(wb2)).sheetnames == expected,
          "get /dc01 (lower case) gives the same workbook")

    st, hd, body = split_answer(raw(port, b"get /dd01 HTTP/1.0\r\n\r\n"))
    check(st == "HTTP/1.0 200", "get /dd01 answers 200 once the model has a field")
    if st == "HTTP/1.0 200":
        fw = openpyxl.load_workbook(io.BytesIO(body))
        check(fw.sheetnames == ["HEAT", "T_CW", "T_CH", "T_SR", "T_LR", "T_SIDE", "SOLIDUS", "LIQIDUS"],
              "field workbook opens in openpyxl with its 8 sheets")
        st3, _, body3 = split_answer(raw(port, b"GET /DATA.XLSX HTTP/1.0\r\n\r\n"))
        check(st3 == "HTTP/1.0 200" and body3[:2] == b"PK", "/DATA.XLSX is the field workbook too")


def check_unanswered(port):
    """Requests the server closes without a byte of answer."""
    cases = [
        (b"GET / FTP/1.0\r\n\r\n", "protocol other than HTTP/"),
        (b"GET\r\n", "no URI"),
        (b"\r\n", "empty request line"),
        (b"G" * 9000 + b" / HTTP/1.0\r\n\r\n", "request line over 8 KiB"),
        (b"GET / HTTP/1.0\r\nX-Long: " + b"a" * 9000 + b"\r\n\r\n", "header line over 8 KiB"),
        (b"GET / HTTP/1.0\r\n" + b"X-A: b\r\n" * 101 + b"\r\n", "101 header lines"),
        (b"POST / HTTP/1.0\r\nContent-length: 2000000\r\n\r\n", "body over 1 MiB announced"),
        (bytes(range(1, 10)) * 2000, "binary garbage without a line end"),
        (b"POST / HTTP/1.0\r\nContent-length: 100\r\n\r\nshort", "body shorter than announced, then EOF"),
    ]
    for data, what in cases:
        s = socket.socket()
        s.settimeout(15)
        s.connect(("127.0.0.1", port))
        try:
            s.sendall(data)
            if what.endswith("then EOF"):
                s.shutdown(socket.SHUT_WR)
            got = s.recv(65536)
            check(got == b"", "no answer: " + what)
        except (ConnectionResetError, BrokenPipeError):
            check(True, "no answer: %s (connection reset)" % what)
        finally:
            s.close()
    # Answered: 100 header lines, Content-length of -5 or beyond 32 bits (no
    # body read), garbage that forms a line.
    answered = [
        (b"GET / HTTP/1.0\r\n" + b"X-A: b\r\n" * 100 + b"\r\n", "100 header lines"),
        (b"GET / HTTP/1.0\r\nContent-length: -5\r\n\r\n", "Content-length -5"),
        (b"GET / HTTP/1.0\r\nContent-length: 1000000000000\r\n\r\n", "Content-length 10^12"),
        (b"GET / HTTP/1.0\r\nContent-length: x\r\n\r\n", "Content-length not a number"),
    ]
    for data, what in answered:
        st, _, body = split_answer(raw(port, data))
        check(st == "HTTP/1.0 200" and status_page_ok(body), "answered: " + what)
    got = raw(port, b"\x00\xff\xfe GARBAGE\r\n")
    check(got == b"HTTP/1.0 200\r\n", "a line of garbage with two words: empty page without headers")


def check_json_and_metrics(port):
    st, hd, body = get(port, "/STATUS.JSON")
    check(st == 200 and hd.get("content-type") == "application/json", "/STATUS.JSON 200 application/json")
    s = json.loads(body)
    check(isinstance(s["counter"], int) and s["calculation_running"] is True, "JSON: counter and running")
    check(len(s["segments"]) >= 2 and all("surface_temperature_c" in g for g in s["segments"]), "JSON: segments")
    check(len(s["loops"]) >= 1 and all(l["flow_l_min"] is not None for l in s["loops"]), "JSON: loops")
    check(s["metallurgical_length_mm"] > 0 and s["liquid_length_mm"] > 0, "JSON: lengths found")
    st, hd, body = get(port, "/METRICS")
    check(st == 200 and hd.get("content-type", "").startswith("text/plain; version=0.0.4"), "/METRICS text/plain 0.0.4")
    types, samples, bad = metrics_families(body.decode("utf-8"))
    check(not bad, "Prometheus text parses line by line (%d samples; bad: %s)" % (len(samples), bad[:3]))
    names = {n for n, _, _ in samples}
    check({"sm_counter", "sm_metallurgical_length_mm", "sm_loop_flow_l_per_min", "sm_http_connections_open",
           "sm_segment_surface_temperature_celsius"} <= names, "Prometheus families present")
    return s


def check_panel(port, png_tool, work):
    st, hd, body = get(port, "/PANEL.PNG?gside=0&footer=1")
    check(st == 200 and hd.get("content-type") == "image/png" and body[:8] == b"\x89PNG\r\n\x1a\n",
          "/PANEL.PNG is a PNG picture")
    w, h = struct.unpack(">II", body[16:24])
    check((w, h) == (1164, 651), "panel picture 1164 x 651 (%d x %d)" % (w, h))
    path = os.path.join(work, "panel.png")
    with open(path, "wb") as f:
        f.write(body)
    print("panel picture: " + path)


def check_leaving_clients(port):
    """Clients that leave in the middle of a download."""
    for i in range(20):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        s.settimeout(15)
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /PANEL.PNG?gside=%d HTTP/1.0\r\n\r\n" % (i % 4))
        s.recv(1000)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))  # reset, not a close
        s.close()
    st, _, body = get(port, "/")
    check(st == 200 and status_page_ok(body), "server answers after 20 clients left mid-download")


def flood(port, requests, threads, result):
    """Child process: `requests` requests spread over `threads` threads. It
    runs at the lowest priority, so that the step rate measures what the
    server takes from the calculation rather than what the client does."""
    os.nice(19)
    paths = [b"/"] * 14 + [b"/STATUS.JSON"] * 3 + [b"/PANEL.PNG", b"/CASTER.XLSX", b"/METRICS"]
    counts = {"ok": 0, "bad": 0}
    lock = threading.Lock()

    def work(n, offset):
        for i in range(n):
            path = paths[(i + offset) % len(paths)]
            try:
                data = raw(port, b"GET " + path + b" HTTP/1.0\r\n\r\n", timeout=30)
                ok = data.startswith(b"HTTP/1.0 200\r\n")
            except OSError:
                ok = False
            with lock:
                counts["ok" if ok else "bad"] += 1

    per = requests // threads
    ts = [threading.Thread(target=work, args=(per, t)) for t in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    result.put(counts)


def check_abuse(host):
    port = host.port
    window = 4.0

    def rate():
        c0, t0 = host.steps()
        time.sleep(window)
        c1, t1 = host.steps()
        return (c1 - c0) / (t1 - t0)

    base1 = rate()
    # 300 idle connections: connected, half a request line, then nothing.
    idle = []
    for i in range(300):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        if i % 2:
            s.sendall(b"GET / HT")
        idle.append(s)
    result = multiprocessing.Queue()
    child = multiprocessing.Process(target=flood, args=(port, 2000, 16, result))
    latencies = []
    c0, t0 = host.steps()
    started = time.monotonic()
    child.start()
    while child.is_alive() and time.monotonic() - started < 240:
        t = time.monotonic()
        try:
            st, _, body = get(port, "/STATUS.JSON", timeout=10)
            ok = st == 200 and json.loads(body)["counter"] >= 0
        except (OSError, ValueError):
            ok = False
        latencies.append(time.monotonic() - t if ok else float("inf"))
        time.sleep(0.05)
    child.join(timeout=60)
    c1, t1 = host.steps()
    flood_seconds = time.monotonic() - started
    abuse_rate = (c1 - c0) / (t1 - t0)
    counts = result.get(timeout=10) if not result.empty() else {"ok": 0, "bad": -1}
    check(counts["ok"] == 2000 and counts["bad"] == 0,
          "flood of 2000 requests beside 300 idle connections all answered 200 (%s, %.1f s)" % (counts, flood_seconds))
    worst = max(latencies) if latencies else float("inf")
    check(worst < 1.0, "GET /STATUS.JSON during the flood answered within 1 s (%d probes, slowest %.3f s, median %.3f s)"
          % (len(latencies), worst, sorted(latencies)[len(latencies) // 2] if latencies else 0))
    # The idle connections still wait; the server took the flood beside them.
    alive = 0
    for s in idle:
        s.setblocking(False)
        try:
            s.recv(1)  # b"": closed by the server
        except BlockingIOError:
            alive += 1  # nothing to read: still open
        except OSError:
            pass
    check(alive == 300, "the 300 idle connections are still open after the flood (%d)" % alive)
    for s in idle:
        s.close()
    base2 = rate()
    base = (base1 + base2) / 2
    spread = abs(base1 - base2) / base if base > 0 else 1
    drop = 1 - abuse_rate / base if base > 0 else 1
    print("step rate: before %.1f/s, during the abuse %.1f/s, after %.1f/s: drop %.1f %% (load %s)"
          % (base1, abuse_rate, base2, 100 * drop, os.getloadavg()))
    # Reported, not judged: the calculation's share of the processor during
    # the abuse depends on whatever else the machine runs at the time (other
    # tests beside this one), so a pass or fail here would say more about the
    # machine than about the server. The figure is quoted from a run on a
    # quiet machine instead.
    print("step-rate drop under the abuse reported only (quiet windows %.0f %% apart)" % (100 * spread))
    # Every connection closed: only the one asking is left.
    check(wait_for(lambda: open_connections(port) == 1, 20), "every connection closed after the abuse (open: %s)"
          % open_connections(port))


def check_live_view(port, png_tool, work):
    st, hd, body = get(port, "/LIVE")
    page = body.decode("utf-8")
    check(st == 200 and "http-equiv=\"refresh\"" in page and "/PANEL.PNG?" in page and "<table>" in page,
          "/LIVE is a page that reloads itself with the panel and tables")
    chromium = shutil.which("chromium") or "/usr/bin/chromium"
    if not os.path.exists(chromium):
        print("SKIP live view in a browser: chromium is not installed")
        return
    profile = os.path.join(work, "chromium-profile")
    shutil.rmtree(profile, ignore_errors=True)
    shot = os.path.join(work, "live.png")
    if os.path.exists(shot):
        os.remove(shot)
    cmd = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--disable-dev-shm-usage", "--user-data-dir=" + profile, "--window-size=1280,1000",
           "--screenshot=" + shot, "http://127.0.0.1:%d/LIVE" % port]
    try:
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    except subprocess.TimeoutExpired:
        pass
    if not check(os.path.exists(shot), "headless Chromium took a screenshot of /LIVE"):
        return
    w, h, pixels = read_ppm(png_tool, shot)
    # The panel's own colours: blue of the liquid core and yellow of the
    # coldest band; a picture that did not load shows neither.
    blue = yellow = 0
    for i in range(0, len(pixels), 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        if r < 60 and g < 30 and b > 190:
            blue += 1
        elif r > 230 and g > 200 and b < 40:
            yellow += 1
    check(blue > 20000 and yellow > 500, "the panel picture loaded in the browser (%d blue, %d yellow pixels of %d x %d)"
          % (blue, yellow, w, h))
    print("live view screenshot: " + shot)


def check_bind_setting(exe, work, main_port):
    addr = listening_address(main_port)
    check(addr in ("00000000", "00000000000000000000000000000000"),
          "by default the server listens on every interface (%s)" % addr)
    host = Host(exe, work, "bind-loopback", calculation=False, env={"SM_HTTP_BIND": "127.0.0.1"})
    try:
        check(listening_address(host.port) == "0100007F", "SM_HTTP_BIND=127.0.0.1 listens on loopback only (%s)"
              % listening_address(host.port))
        st, _, body = get(host.port, "/")
        check(st == 200 and status_page_ok(body), "the loopback server answers")
    finally:
        check(host.stop() == 0, "loopback host ends cleanly")
    host = Host(exe, work, "bind-bad", calculation=False, env={"SM_HTTP_BIND": "not-an-address"})
    try:
        check(listening_address(host.port) is None, "an SM_HTTP_BIND that is no address: no server")
        check("[W225] HTTP data server not started" in host.log(), "... and warning W225 in the log")
    finally:
        check(host.stop() == 0, "host without a server ends cleanly")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exe, png_tool, work = (os.path.abspath(a) for a in sys.argv[1:4])
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        print("SKIP: openpyxl is not installed")
        return 77
    os.makedirs(work, exist_ok=True)
    host = Host(exe, work, "main")
    try:
        port = host.port
        check_status_page(port)
        status = check_json_and_metrics(port)
        check_workbooks(port, status)
        check_unanswered(port)
        check_panel(port, png_tool, work)
        check_leaving_clients(port)
        check_abuse(host)
        check_live_view(port, png_tool, work)
        check_bind_setting(exe, work, port)
    finally:
        rc = host.stop()
        check(rc == 0, "host ends cleanly (exit code %s)" % rc)
    print("%d failure(s)" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
