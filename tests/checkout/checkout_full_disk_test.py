#!/usr/bin/env python3
"""`tarvek checkout` on a disk that fills up while it records, against tarvek-sim on 127.0.0.1.

The checkout file lives on a small private tmpfs (a user and mount namespace; the test is skipped
with exit 77 where those cannot be made). A point passes while the disk is full: the tool says
that the file was not written (stderr and "saved": false), the file on the disk stays the last
complete one, and once there is room again the kept change is written without anything lost.

Usage: checkout_full_disk_test.py PATH/TO/tarvek PATH/TO/tarvek-sim
"""

import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

MODULES = "TK-102,TK-403"
IO_LIST = "tag,description,slot,channel\nLS-101,High level,1,1\nLS-102,Low level,1,2\nPT-401,Pressure,2,1\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


def inside(tool, sim_exe, disk):
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "none", disk]).returncode != 0:
        print("SKIP: no tmpfs can be mounted here")
        sys.exit(77)
    control = os.path.join(tempfile.gettempdir(), "checkout-full-disk-%d.sock" % os.getpid())
    sim = subprocess.Popen([sim_exe, "--listen", "127.0.0.1:0", "--modules", MODULES, "--control-socket", control,
                            "--input", "1.1=0", "--input", "1.2=0", "--input", "2.1=100"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    port = None
    said = []
    for line in sim.stderr:
        said.append(line.strip())
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if m:
            port = int(m.group(1))
            break
    threading.Thread(target=lambda: [None for _ in sim.stderr], daemon=True).start()
    check(port is not None, "tarvek-sim started (%s)" % said)

    def command(line):
        import socket
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(5)
            s.connect(control)
            s.sendall((line + "\n").encode())
            if s.makefile().readline().strip() != "ok":
                fail("simulator refused " + line)

    tags = os.path.join(disk, "..", "io-list.csv")
    with open(tags, "w") as f:
        f.write(IO_LIST)
    out = os.path.join(disk, "day.checkout")
    tool_proc = subprocess.Popen([tool, "checkout", "127.0.0.1:%d" % port, "--tags", tags, "--out", out, "--json"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    events = queue.Queue()
    errors = []
    threading.Thread(target=lambda: [events.put(json.loads(l)) for l in tool_proc.stdout], daemon=True).start()
    threading.Thread(target=lambda: [errors.append(l) for l in tool_proc.stderr], daemon=True).start()

    def wait(predicate, what):
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                e = events.get(timeout=0.5)
            except queue.Empty:
                continue
            if predicate(e):
                return e
        tool_proc.kill()
        fail("no event: %s (stderr: %s)" % (what, errors))

    wait(lambda e: e["event"] == "started", "started")
    # The sensor is toggled once the tool has seen it in its resting state (its first snapshot).
    wait(lambda e: e["event"] == "observed" and e["tag"] == "LS-101", "LS-101 seen off")
    command("set 1 1 1")
    wait(lambda e: e["event"] == "passed" and e["tag"] == "LS-101", "LS-101 passed")
    with open(out, "rb") as f:
        before = f.read()

    # The disk fills up: the next pass is kept in memory, the file stays the last complete one.
    filler = os.path.join(disk, "filler")
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"x" * 512)
        except OSError:
            pass
    command("set 1 2 1")
    e = wait(lambda e: e["event"] == "passed" and e["tag"] == "LS-102", "LS-102 passed")
    check(not e["saved"], "the pass on a full disk is reported as not saved")
    deadline = time.time() + 10
    while time.time() < deadline and not any("No space left on device" in l for l in errors):
        time.sleep(0.05)
    check(any("not written" in l and "No space left on device" in l for l in errors),
          "the tool says why on stderr: %s" % [l.strip() for l in errors])
    with open(out, "rb") as f:
        check(f.read() == before, "the file on the disk is the last complete one")
    check(sorted(os.listdir(disk)) == ["day.checkout", "filler"], "no temporary file left behind")

    # Room again: the kept change is written with the next snapshot.
    os.remove(filler)
    deadline = time.time() + 10
    while time.time() < deadline:
        with open(out, encoding="utf-8") as f:
            try:
                points = {p["tag"]: p["state"] for p in json.load(f)["points"]}
            except json.JSONDecodeError:
                fail("the checkout file was left cut")
        if points["LS-102"] == "passed":
            break
        time.sleep(0.05)
    check(points == {"LS-101": "passed", "LS-102": "passed", "PT-401": "unchecked"},
          "with room again nothing is lost: %s" % points)
    tool_proc.send_signal(signal.SIGINT)
    code = tool_proc.wait(20)
    sim.send_signal(signal.SIGTERM)
    sim.wait(10)
    check(code == 0, "the tool ended with its file written (exit %d)" % code)
    subprocess.run(["umount", disk])


def main():
    tool, sim_exe = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        inside(tool, sim_exe, sys.argv[3])
        return
    if subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("SKIP: no user and mount namespaces")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="checkout-full-disk-")
    try:
        disk = os.path.join(work, "disk")
        os.mkdir(disk)
        code = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", sys.executable,
                               os.path.abspath(__file__), tool, sim_exe, disk]).returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
