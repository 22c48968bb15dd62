#!/usr/bin/env python3
"""The tarvek io tool end to end, watched by a standard Modbus client (Debian's pymodbus).

Starts tarvek-sim on a free loopback port, forces a coil and a holding register with
`tarvek io --force ... --hold`, reads both with pymodbus while they are held and after the tool
ended (the values from before must be back), then does the same ending the tool with SIGINT,
and checks a --json sample and an exception-answered block going stale.

Usage: io_force_e2e.py PATH/TO/tarvek PATH/TO/tarvek-sim
"""

import json
import re
import signal
import subprocess
import sys
import threading
import time

from pymodbus.client import ModbusTcpClient

MODULES = "TK-102,TK-206,TK-301,TK-403,TK-410,TK-409,TK-503,TK-601"
COIL = 2          # slot 2 (TK-206) output 3: coil 000003
REGISTER = 1      # slot 7 (TK-503) output 2: holding register 400002


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


class Sim:
    def __init__(self, exe, *extra):
        self.proc = subprocess.Popen(
            [exe, "--listen", "127.0.0.1:0", "--modules", MODULES] + list(extra),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.port = None
        self.ready = threading.Event()
        threading.Thread(target=self._drain, daemon=True).start()
        if not self.ready.wait(10):
            self.proc.kill()
            fail("tarvek-sim did not report its port; stderr: %r" % self.lines)

    def _drain(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip("\n"))
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
            if m and self.port is None:
                self.port = int(m.group(1))
                self.ready.set()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def outputs(client):
    coil = client.read_coils(COIL, 1, slave=1)
    reg = client.read_holding_registers(REGISTER, 1, slave=1)
    if coil.isError() or reg.isError():
        fail("pymodbus read failed: %s %s" % (coil, reg))
    return coil.bits[0], reg.registers[0]


def wait_for(predicate, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    tool, exe = sys.argv[1], sys.argv[2]
    sim = Sim(exe, "--input", "1.3=1", "--input", "5.2=21.5", "--fault", "4.2=under")
    try:
        client = ModbusTcpClient("127.0.0.1", port=sim.port, timeout=5)
        check(client.connect(), "pymodbus connects")
        # What the outputs hold before the check.
        client.write_register(REGISTER, 321, slave=1)
        check(outputs(client) == (False, 321), "before: coil off, register 321")
        target = "127.0.0.1:%d" % sim.port

        # --hold: forced while held, released afterwards.
        run = subprocess.Popen([tool, "io", target, "--force", "2.3=1", "--force", "7.2=1234", "--hold", "2"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(wait_for(lambda: outputs(client) == (True, 1234)), "held: pymodbus reads coil on, register 1234")
        out, err = run.communicate(timeout=20)
        check(run.returncode == 0, "tool exits 0 after the hold (stderr %r)" % err)
        check("Released all forced outputs" in out, "tool says the forces were released")
        check(outputs(client) == (False, 321), "after the hold: coil off, register 321 again")

        # Ctrl-C: no --hold, the tool keeps the forces until SIGINT, then releases them.
        run = subprocess.Popen([tool, "io", target, "--force", "2.3=on", "--force", "7.2=4095"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(wait_for(lambda: outputs(client) == (True, 4095)), "until Ctrl-C: coil on, register 4095")
        run.send_signal(signal.SIGINT)
        out, err = run.communicate(timeout=20)
        check(run.returncode == 0, "tool exits 0 after SIGINT (stderr %r)" % err)
        check(outputs(client) == (False, 321), "after SIGINT: coil off, register 321 again")

        # A refused force writes nothing.
        run = subprocess.run([tool, "io", target, "--force", "2.3=1", "--force", "1.3=1"],
                             capture_output=True, text=True, timeout=20)
        check(run.returncode == 1 and "only outputs can be forced" in run.stderr,
              "forcing an input is refused with exit 1")
        check(outputs(client) == (False, 321), "the refused run wrote nothing")

        # One JSON document per line, the pinned inputs in it.
        run = subprocess.run([tool, "io", target, "--json", "--samples", "3"], capture_output=True, text=True,
                             timeout=20)
        docs = [json.loads(line) for line in run.stdout.splitlines()]
        check(run.returncode == 0 and len(docs) == 3, "--json --samples 3 prints three lines")
        points = {(p["slot"], p["channel"], p["type"]): p for p in docs[0]["points"]}
        check(points[(1, 3, "discreteInput")]["value"] is True, "slot 1 input 3 is on")
        t = points[(5, 2, "inputRegister")]
        check(t["value"] == 21.5 and t["unit"] == "°F" and t["register"] == "300011",
              "slot 5 channel 2 reads 21.5 °F at 300011")
        status = [s for s in docs[0]["status"] if s["set"]]
        check([(s["slot"], s["name"]) for s in status] == [(4, "Ch 2 Under range")], "one status bit set")
        client.close()
    finally:
        sim.stop()
    check(any("written: 1234" in line for line in sim.lines), "the simulator logged the forced register")

    # A block answered with an exception is stale; the others stay fresh; the exit status says so.
    sim = Sim(exe, "--exception", "4:2")
    try:
        run = subprocess.run([tool, "io", "127.0.0.1:%d" % sim.port, "--json"], capture_output=True, text=True,
                             timeout=20)
        doc = json.loads(run.stdout.splitlines()[0])
        stale = {p["type"] for p in doc["points"] if p["stale"]}
        check(stale == {"inputRegister"}, "only the input registers are stale: %s" % stale)
        reasons = {p["reason"] for p in doc["points"] if p["stale"]}
        check(reasons == {"MODBUS ERROR: Illegal Address"}, "with the reason %s" % reasons)
        check(all(p["value"] is None for p in doc["points"] if p["stale"]), "stale points carry no value")
        check(run.returncode == 1, "a snapshot with a stale block exits 1")
    finally:
        sim.stop()


if __name__ == "__main__":
    main()
