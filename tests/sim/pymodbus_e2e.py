#!/usr/bin/env python3
"""End-to-end check of the tarvek-sim executable with a real Modbus client.

Starts tarvek-sim on a free loopback port with the station TK-101, TK-402, TK-503, reads its
custom functions over a plain socket and its register map with Debian's pymodbus, then stops it
with SIGTERM and expects a clean exit.

Usage: pymodbus_e2e.py PATH/TO/tarvek-sim
"""

import re
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from pymodbus.client import ModbusTcpClient

MODULES = "TK-101,TK-402,TK-503"
SLOT_IDS = bytes.fromhex("04a000e8346055f0440555e8")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


class Sim:
    """The simulator process; its stderr is drained into lines."""

    def __init__(self, exe):
        self.proc = subprocess.Popen(
            [exe, "--listen", "127.0.0.1:0", "--modules", MODULES],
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


def custom(sock, fc, data=bytes(8), tid=1):
    """One custom-function request; returns (function code, payload)."""
    sock.sendall(struct.pack(">HHHBB", tid, 0, len(data) + 2, 1, fc) + data)
    header = b""
    while len(header) < 7:
        chunk = sock.recv(7 - len(header))
        if not chunk:
            fail("connection closed while waiting for 0x%02x" % fc)
        header += chunk
    _, _, length, _ = struct.unpack(">HHHB", header)
    body = b""
    while len(body) < length - 1:
        chunk = sock.recv(length - 1 - len(body))
        if not chunk:
            fail("connection closed in the middle of the reply to 0x%02x" % fc)
        body += chunk
    return body[0], body[1:]


def main():
    if len(sys.argv) != 2:
        fail(__doc__)
    sim = Sim(sys.argv[1])
    try:
        with socket.create_connection(("127.0.0.1", sim.port), timeout=5) as sock:
            fc, payload = custom(sock, 0x49)
            check(fc == 0x49 and payload == SLOT_IDS, "0x49 lists " + payload.hex(" "))
            fc, payload = custom(sock, 0x51)
            check(fc == 0x51 and len(payload) == 179, "0x51 answers a 179-byte block")
            check(payload[0:4] == bytes([127, 0, 0, 1]) and payload[12] | payload[13] << 8 == sim.port,
                  "the block states 127.0.0.1:%d" % sim.port)
            fc, payload = custom(sock, 0x57)
            check(fc == 0x57 and payload == bytes([2]), "0x57 reports operationOk (2)")

        client = ModbusTcpClient("127.0.0.1", port=sim.port, timeout=5)
        check(client.connect(), "pymodbus connects")
        r = client.read_holding_registers(200, 2, slave=1)
        check(not r.isError() and r.registers == [0, 2], "holding registers 200-201 are %s" % r.registers)
        r = client.write_register(200, 1500, slave=1)
        check(not r.isError(), "watchdog time written")
        r = client.read_holding_registers(200, 2, slave=1)
        check(r.registers == [1500, 2], "holding registers 200-201 are %s" % r.registers)
        client.write_register(200, 0, slave=1)

        # TK-402's analog input block: input registers 0..3.
        first = client.read_input_registers(0, 4, slave=1)
        check(not first.isError() and len(first.registers) == 4, "input registers 0-3: %s" % first.registers)
        check(all(0 <= v <= 27648 for v in first.registers), "analog values within 0..27648")
        time.sleep(1.2)
        later = client.read_input_registers(0, 4, slave=1)
        check(later.registers != first.registers, "analog values change: %s" % later.registers)

        r = client.read_discrete_inputs(1000, 12, slave=1)
        check(not r.isError() and r.bits[:12] == [False] * 12, "status bits 1000-1011 are clear")
        r = client.read_input_registers(4, 1, slave=1)
        check(r.isError() and getattr(r, "exception_code", None) == 2, "unmapped register 4: exception 2")
        client.close()
    finally:
        sim.proc.send_signal(signal.SIGTERM)
        try:
            rc = sim.proc.wait(10)
        except subprocess.TimeoutExpired:
            sim.proc.kill()
            fail("tarvek-sim did not stop on SIGTERM")
    check(rc == 0, "tarvek-sim exits with 0 on SIGTERM")
    check(any("0x57 system status" in line for line in sim.lines), "one line per request on stderr")


if __name__ == "__main__":
    main()
