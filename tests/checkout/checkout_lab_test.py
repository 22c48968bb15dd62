#!/usr/bin/env python3
"""A whole checkout of a mixed 8-slot station through the tool, against tarvek-sim on 127.0.0.1.

The I/O list is imported by `tarvek checkout`; the simulator's control socket plays the
technician toggling sensors: those inputs pass by themselves, an analog input outside its range
stays unchecked, a burnout status blocks its point. Halfway the simulator dies (the connection is
lost); the tool is ended, the simulator started again, and the checkout resumed from its file with
nothing lost. Resuming on other modules is refused with the difference. Then `tarvek report`
refuses the open checkout, writes it with --allow-open, and the PDF's text (pdftotext) holds every
tag and result, the CSV matches the checkout file point for point.

Usage: checkout_lab_test.py PATH/TO/tarvek PATH/TO/tarvek-sim
"""

import csv
import datetime
import json
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

MODULES = "TK-102,TK-206,TK-301,TK-403,TK-410,TK-409,TK-503,TK-601"
IO_LIST = """Tag;Description;Slot;Channel;Direction;Low;High;Unit;Normal
LS-101;Tank high level;1;1;;;;;open
LS-102;Tank low level;1;2;;;;;
LS-103;"Pump 1 running; aux contact";1;3;;;;;closed
PS-104;Seal water pressure;1;4;;;;;
ZS-301;Drain valve closed;3;1;input;;;;
PT-401;Inlet pressure;4;1;;1000;2000;raw;
PT-402;Outlet pressure;4;2;;1000;2000;raw;
FT-403;Flow;4;3;;;;;
TT-501;Bearing temperature;5;1;;10;40;°C;
TT-601;Motor temperature;6;1;;10;40;°C;
LT-801;Wet well level;8;1;input;0;4095;raw;
XV-201;Inlet valve;2;1;;;;;
FCV-701;Flow setpoint;7;1;;;;;
"""
# What the simulator's inputs hold before anyone touches them.
PINS = ["1.1=0", "1.2=0", "1.3=1", "1.4=0", "3.1=0", "4.1=1500", "4.2=3000", "4.3=100",
        "5.1=20", "6.1=25", "8.1=1000"]
FINAL = {
    "LS-101": "passed", "LS-102": "passed", "LS-103": "passed", "PS-104": "passed",
    "ZS-301": "passed", "PT-401": "passed", "PT-402": "unchecked", "FT-403": "passed",
    "TT-501": "unchecked", "TT-601": "passed", "LT-801": "passed", "XV-201": "unchecked",
    "FCV-701": "unchecked",
}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


class Sim:
    def __init__(self, exe, control, modules=MODULES):
        args = [exe, "--listen", "127.0.0.1:0", "--modules", modules, "--control-socket", control,
                "--fault", "5.1=break"]
        for pin in PINS:
            args += ["--input", pin]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.control = control
        self.port = None
        ready = threading.Event()

        def drain():
            for line in self.proc.stderr:
                m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if m and self.port is None:
                    self.port = int(m.group(1))
                    ready.set()
        threading.Thread(target=drain, daemon=True).start()
        if not ready.wait(10):
            self.proc.kill()
            fail("tarvek-sim did not report its port")

    def command(self, line):
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(5)
            s.connect(self.control)
            s.sendall((line + "\n").encode())
            answer = s.makefile().readline().strip()
        if answer != "ok":
            fail("simulator refused %r: %s" % (line, answer))

    def kill(self):
        self.proc.kill()
        self.proc.wait(10)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Checkout:
    """tarvek checkout --json running in the background; its events in a queue."""

    def __init__(self, tool, port, out, *extra):
        self.proc = subprocess.Popen(
            [tool, "checkout", "127.0.0.1:%d" % port, "--out", out, "--json", "--hold", "0.5",
             "--timeout", "1"] + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        # One document a line; a refusal before the first event is one document over several lines.
        text = ""
        for line in self.proc.stdout:
            text += line
            try:
                self.events.put(json.loads(text))
                text = ""
            except json.JSONDecodeError:
                pass

    def wait(self, predicate, what, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                event = self.events.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                break
            self.seen.append(event)
            if predicate(event):
                return event
        self.proc.kill()
        fail("no event: %s; events: %s; stderr: %s" % (what, self.seen[-8:], self.proc.stderr.read()))

    def passed(self, tag):
        return self.wait(lambda e: e.get("event") == "passed" and e.get("tag") == tag, tag + " passed")

    def interrupt(self):
        self.proc.send_signal(signal.SIGINT)
        code = self.proc.wait(20)
        ended = self.wait(lambda e: e.get("event") == "ended", "ended")
        return code, ended


def states(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    return doc, {p["tag"]: p for p in doc["points"]}


def main():
    tool, sim_exe = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="checkout-lab-")
    try:
        run(tool, sim_exe, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(tool, sim_exe, work):
    io_list = os.path.join(work, "io-list.csv")
    with open(io_list, "w", encoding="utf-8") as f:
        f.write(IO_LIST)
    out = os.path.join(work, "pump-station.checkout")
    control = os.path.join(work, "sim.sock")

    # Day one: the automatic passes, until the connection is lost.
    sim = Sim(sim_exe, control)
    first = Checkout(tool, sim.port, out, "--tags", io_list, "--who", "Lab Tech", "--plant", "Riverside Water",
                     "--project", "Pump station 3")
    started = first.wait(lambda e: e.get("event") == "started", "started")
    check(started["progress"]["total"] == 13, "the I/O list's 13 points imported")
    for tag in ("PT-401", "TT-601", "LT-801"):
        first.passed(tag)
    sim.command("set 1 1 1")
    first.passed("LS-101")
    sim.command("set 1 3 0")
    first.passed("LS-103")
    sim.command("set 4 3 9000")
    first.passed("FT-403")
    check(True, "inputs toggled through the simulator passed by themselves")
    sim.kill()
    first.wait(lambda e: e.get("event") == "lost", "connection lost")
    _, before = states(out)
    code, ended = first.interrupt()
    check(code == 0 and ended["saved"] and not ended["connected"],
          "the tool ended on Ctrl-C with its file saved, saying the link is down (exit %d)" % code)
    check(before["PT-402"]["state"] == "unchecked", "PT-402, outside its range, stays unchecked")
    check(before["TT-501"]["state"] == "unchecked" and before["TT-501"]["flag"] == "status: Ch 1 Burnout"
          and any(o["event"] == "status" and o["value"] == "Ch 1 Burnout" for o in before["TT-501"]["observations"]),
          "TT-501's burnout blocks its pass and is recorded")

    # Resuming on a coupler with other modules is refused with the difference.
    other = Sim(sim_exe, control + "2", MODULES.replace("TK-403", "TK-404"))
    refused = subprocess.run([tool, "checkout", "127.0.0.1:%d" % other.port, "--out", out],
                             capture_output=True, text=True, timeout=60)
    other.stop()
    check(refused.returncode == 1 and "Slot 4 / Module: TK-403 → TK-404" in refused.stderr,
          "resuming on other modules refused with the difference (exit %d: %s)"
          % (refused.returncode, refused.stderr.strip()))

    # Day two: resumed from the file; nothing of day one is lost.
    sim = Sim(sim_exe, control)
    io = subprocess.run([tool, "io", "127.0.0.1:%d" % sim.port, "--tags", io_list, "--json"],
                        capture_output=True, text=True, timeout=60)
    tagged = {(p["slot"], p["channel"], p["type"]): p["tag"] for p in json.loads(io.stdout)["points"]}
    check(io.returncode == 0 and tagged[(1, 3, "discreteInput")] == "LS-103"
          and tagged[(8, 1, "inputRegister")] == "LT-801" and tagged[(1, 5, "discreteInput")] == "",
          "tarvek io --tags shows the tags beside the points")
    second = Checkout(tool, sim.port, out)
    resumed = second.wait(lambda e: e.get("event") == "resumed", "resumed")
    check(resumed["progress"]["passed"] == 6, "resumed with the 6 passes of day one")
    sim.command("set 1 2 1")
    second.passed("LS-102")
    sim.command("set 1 4 1")
    second.passed("PS-104")
    sim.command("set 3 1 1")
    second.passed("ZS-301")
    code, ended = second.interrupt()
    sim.stop()
    check(code == 0 and ended["saved"], "the resumed run ended with its file saved")
    doc, after = states(out)
    for tag, point in before.items():
        if point["state"] != "unchecked":
            if (after[tag]["state"], after[tag]["when"], after[tag]["who"]) != \
                    (point["state"], point["when"], point["who"]) or \
                    after[tag]["observations"][:len(point["observations"])] != point["observations"]:
                fail("%s changed after the resume: %s -> %s" % (tag, point, after[tag]))
    check(True, "every record of day one is in the resumed file")
    got = {tag: p["state"] for tag, p in after.items()}
    check(got == FINAL, "final states as expected: %s" % got)

    # The report.
    pdf, html, csv_path = (os.path.join(work, "report." + x) for x in ("pdf", "html", "csv"))
    usage = subprocess.run([tool, "report", out], capture_output=True, text=True, timeout=60)
    check(usage.returncode == 2, "a report without a file to write is a usage error")
    refused = subprocess.run([tool, "report", out, "--pdf", pdf], capture_output=True, text=True, timeout=60)
    check(refused.returncode == 1 and "4 of 13 points are open (4 unchecked, 0 failed)" in refused.stderr
          and not os.path.exists(pdf), "an open checkout's report refused, saying how many (%s)"
          % refused.stderr.strip())
    written = subprocess.run([tool, "report", out, "--pdf", pdf, "--html", html, "--csv", csv_path,
                              "--allow-open"], capture_output=True, text=True, timeout=60)
    check(written.returncode == 0, "report written with --allow-open (%s)" % written.stderr.strip())
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    for tag, state in FINAL.items():
        if not any(tag in line and state in line for line in text.splitlines()):
            fail("the PDF has no line with %s and %s" % (tag, state))
    check("Riverside Water" in text and "Pump station 3" in text and "Ch 1 Burnout" in text,
          "the PDF holds every tag with its result, the names and the burnout")
    check(re.search(r"^\s*2\s*$", text, re.M) is not None, "the PDF has numbered pages")
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    check(len(rows) == len(doc["points"]), "one CSV row per point")
    for row, point in zip(rows, doc["points"]):
        when = point["when"]
        if when:
            when = datetime.datetime.fromisoformat(when.replace("Z", "+00:00")).strftime("%Y-%m-%dT%H:%M:%SZ")
        expected = {"TAG": point["tag"], "DESCRIPTION": point["description"], "SLOT": str(point["slot"]),
                    "CHANNEL": str(point["channel"]), "DIRECTION": point["direction"],
                    "ADDRESS": point["register"], "RESULT": point["state"], "WHO": point["who"],
                    "WHEN": when, "NOTE": point["note"]}
        actual = {k: row[k] for k in expected}
        if actual != expected:
            fail("CSV row %s differs from the checkout file: %s" % (actual, expected))
    check(True, "the CSV matches the checkout file point for point")


if __name__ == "__main__":
    main()
