"""Runs tshark with the TARVEK dissector over a capture and hands back each frame's fields."""

import subprocess
import sys
import xml.etree.ElementTree as ElementTree


class Frame:
    """One frame: its protocols and, per field name, the shown values in tree order."""

    def __init__(self, number):
        self.number = number
        self.protocols = []
        self.fields = {}

    def values(self, name):
        return self.fields.get(name, [])

    def value(self, name):
        values = self.values(name)
        return values[0] if values else None

    def has(self, name):
        return name in self.fields

    def __repr__(self):
        return "frame %d (%s)" % (self.number, ", ".join(self.protocols))


def _collect(element, frame):
    for child in element:
        if child.tag == "proto":
            frame.protocols.append(child.get("name"))
        name = child.get("name")
        if name:
            frame.fields.setdefault(name, []).append(child.get("show", ""))
        _collect(child, frame)


def read_frames(lua, capture, options=()):
    """tshark -r CAPTURE with the dissector, two passes (so requests link forward to replies)."""
    command = ["tshark", "-n", "-2", "-X", "lua_script:" + lua, "-r", capture, "-T", "pdml"]
    for option in options:
        command += ["-o", option]
    run = subprocess.run(command, capture_output=True, text=True, check=False)
    # tshark warns about running as root on stderr; anything about Lua there is a failure.
    lua_complaints = [line for line in run.stderr.splitlines() if "lua" in line.lower()]
    if run.returncode != 0 or lua_complaints:
        sys.stderr.write(run.stderr)
        raise SystemExit("tshark failed (exit %d) on %s" % (run.returncode, capture))
    frames = []
    for packet in ElementTree.fromstring(run.stdout).iter("packet"):
        frame = Frame(len(frames) + 1)
        _collect(packet, frame)
        frames.append(frame)
    return frames


class Checks:
    """Named checks; the run fails at the end when any failed."""

    def __init__(self):
        self.failures = 0

    def check(self, name, ok, detail=""):
        if ok:
            print("ok   " + name)
        else:
            self.failures += 1
            print("FAIL " + name + ((": " + str(detail)) if detail else ""))

    def finish(self):
        if self.failures:
            print("%d check(s) failed" % self.failures)
            sys.exit(1)
        print("all checks passed")
