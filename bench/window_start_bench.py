#!/usr/bin/env python3
"""Window start benchmark: exec-to-first-paint and peak memory of the configurator's window beside
an empty Qt window of the same size (bench/bare_window), under one private Xvfb display.

    python3 bench/window_start_bench.py [--build DIR] [--rounds N] [--smaps]

DIR is a build folder holding both programs (default build/rel). Each program runs once to warm
the caches, then N times (default 5), alternating. Every run gets TARVEK_FIRST_PAINT=1 and reports
the moment its first window was drawn and its peak resident memory (VmHWM) at that moment; the
time counts from just before the program is started; the CPU time (user + system, from the exited
child) shows the same on a busy machine, where the wall time mostly measures waiting for a core.
The figures printed are the medians and the configurator's ratios to the bare window.

With --smaps, one more run of each program copies /proc/self/smaps at first paint
(TARVEK_FIRST_PAINT_SMAPS) and a table shows the resident memory of both by mapping (heap, the
program itself, each library, each font file, font caches, anonymous memory), largest difference
first: where the configurator's extra megabytes are.

Last measured (Release build, two cores shared with other builds at load 6-8, medians of 5 rounds):

    before (19f70b9)  configurator 41.7 MiB, bare 28.1 MiB: 1.48; first paint 1.38 (CPU 1.51)
    after             configurator 39.9 MiB, bare 28.0 MiB: 1.42; first paint 1.16 (CPU 1.46)

What was removed, resident KiB at first paint by mapping (--smaps), before -> after:

     2480 -> 1688  (-792)  the program: Release optimized for size, function sections, --gc-sections
                           (text 1.93 -> 1.04 MB; all of it is mapped at start)
     3036 -> 2484  (-552)  heap: painted icons drawn when shown, at the size and pixel ratio shown,
                           instead of kept at twice the size with disabled and scaled copies
      552 ->  104  (-448)  libpcre2-16: the language list without a wildcard name filter (it
                           compiled a regular expression, with JIT memory, at every start)

Tried and not kept (no measurable change): -Wl,-z,now (40.7 against 40.6-40.8 MiB), the page
stack in the window before the home page is built (40.8 MiB).

What the remaining +12.1 MiB over the bare window is (the bare window draws no text, so it
loads no font, and no network library):

    +3.0  Qt Widgets, Gui, Core code the first screen runs (style sheets, line edit, spin box,
          scroll areas, text layout, PNG)
    +2.6  text: harfbuzz 0.70, freetype 0.48, DejaVu Sans regular/bold/oblique 0.81, fontconfig
          with its caches and expat 0.46, libpng 0.12
    +2.0  heap: style sheet rules per widget (~0.5), fontconfig, shaping and glyph caches (~0.7),
          the logo (0.2), the widgets themselves
    +1.7  the program's own code and data
    +1.6  network (the first screen scans at once): QtNetwork 0.84, Kerberos/GSSAPI and resolver
          0.58, libproxy 0.10, QCoro 0.10
    +1.1  libm, libstdc++, thread stacks and arenas, other small libraries

1.3 x 28.0 MiB is 36.4 MiB: text and network alone take 4.9 MiB of the 8.4 MiB that allows, and
Qt's widget code another 3.0, so the goal needs a window without style sheets or QtNetwork loaded
after the first frame, not a trim.

The whole run happens in a network namespace of its own (unshare --net; through a user namespace
when not root) where only loopback exists, so the configurator's discovery reaches nothing;
inside scripts/lab (TARVEK_LAB=1) that network is used as it is.
"""

import argparse
import collections
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZE_NOTE = "1400x800"


def in_private_network():
    return os.environ.get("TARVEK_LAB") == "1" or os.environ.get("TARVEK_BENCH_NETNS") == "1"


def reexec_in_namespace():
    args = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--user", "--map-root-user", "--net"]
    env = dict(os.environ, TARVEK_BENCH_NETNS="1")
    inner = "ip link set lo up 2>/dev/null; exec \"$@\""
    cmd = args + ["--", "sh", "-c", inner, "sh", sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    os.execvpe(cmd[0], cmd, env)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        xvfb.kill()
        sys.exit("window_start_bench: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def run_once(program, display, smaps=None):
    env = dict(os.environ, DISPLAY=display, TARVEK_FIRST_PAINT="1", QT_QPA_PLATFORM="xcb")
    if smaps:
        env["TARVEK_FIRST_PAINT_SMAPS"] = smaps
    start_us = time.monotonic_ns() // 1000
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        text = child.stderr.read().decode(errors="replace")
    finally:
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    for line in text.splitlines():
        if line.startswith("first-paint "):
            fields = dict(part.split("=", 1) for part in line.split()[1:])
            return {"ms": (int(fields["monotonic-us"]) - start_us) / 1000.0,
                    "hwm_mib": int(fields["vmhwm-kib"]) / 1024.0,
                    "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000.0,
                    "maxrss_mib": usage.ru_maxrss / 1024.0}
    sys.exit("window_start_bench: %s gave no first-paint line (exit %s):\n%s" % (program, child.returncode, text))


def resident_by_mapping(path, program):
    """KiB resident per mapping name in a copy of /proc/PID/smaps."""
    sizes = collections.Counter()
    name = None
    with open(path) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" not in fields[0]:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
                if name == program:
                    name = "(the program itself)"
                elif name.startswith("/var/cache/fontconfig/"):
                    name = "(fontconfig caches)"
                elif name.startswith("/"):
                    name = os.path.basename(name)
            elif fields[0] == "Rss:" and name:
                sizes[name] += int(fields[1])
    return sizes


def print_smaps_table(programs, display):
    with tempfile.TemporaryDirectory() as folder:
        tables = {}
        for name, path in programs.items():
            copy = os.path.join(folder, "smaps")
            run_once(path, display, smaps=copy)
            tables[name] = resident_by_mapping(copy, os.path.abspath(path))
    bare, app = tables["bare window"], tables["configurator"]
    rows = sorted(set(bare) | set(app), key=lambda n: (app[n] - bare[n], n), reverse=True)
    print("resident memory at first paint by mapping (KiB):")
    print("%9s %13s %11s  %s" % ("bare", "configurator", "difference", "mapping"))
    rest = [0, 0]
    for n in rows:
        if abs(app[n] - bare[n]) >= 32:
            print("%9d %13d %+11d  %s" % (bare[n], app[n], app[n] - bare[n], n))
        else:
            rest[0] += bare[n]
            rest[1] += app[n]
    print("%9d %13d %+11d  %s" % (rest[0], rest[1], rest[1] - rest[0], "(all others)"))
    total = sum(bare.values()), sum(app.values())
    print("%9d %13d %+11d  %s" % (total[0], total[1], total[1] - total[0], "total"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/rel")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--smaps", action="store_true", help="also print resident memory by mapping")
    options = parser.parse_args()

    if not in_private_network():
        if shutil.which("unshare") is None:
            sys.exit("window_start_bench: needs unshare(1) or a run inside scripts/lab")
        reexec_in_namespace()

    programs = {
        "bare window": os.path.join(options.build, "bench", "bare_window"),
        "configurator": os.path.join(options.build, "src", "app", "tarvek-configurator"),
    }
    for name, path in programs.items():
        if not os.access(path, os.X_OK):
            sys.exit("window_start_bench: %s not built: %s" % (name, path))

    xvfb, display = start_xvfb()
    try:
        for path in programs.values():
            run_once(path, display)  # warm-up: file and font caches
        results = {name: [] for name in programs}
        print("window start, %s, Xvfb %s, %d rounds after one warm-up" % (SIZE_NOTE, display, options.rounds))
        print("%-5s %-13s %10s %8s %10s %11s" % ("round", "program", "paint ms", "cpu ms", "VmHWM MiB", "maxrss MiB"))
        for r in range(1, options.rounds + 1):
            order = list(programs.items()) if r % 2 else list(reversed(list(programs.items())))
            for name, path in order:
                figures = run_once(path, display)
                results[name].append(figures)
                print("%-5d %-13s %10.1f %8.1f %10.1f %11.1f" % (r, name, figures["ms"], figures["cpu_ms"],
                                                               figures["hwm_mib"], figures["maxrss_mib"]))
        print("median:")
        medians = {}
        for name, rows in results.items():
            medians[name] = {k: statistics.median(row[k] for row in rows) for k in ("ms", "cpu_ms", "hwm_mib", "maxrss_mib")}
            m = medians[name]
            print("  %-13s first paint %7.1f ms (cpu %.1f ms)   peak memory %6.1f MiB (maxrss %.1f)" %
                  (name, m["ms"], m["cpu_ms"], m["hwm_mib"], m["maxrss_mib"]))
        bare, app = medians["bare window"], medians["configurator"]
        print("ratio configurator / bare window: first paint %.2f (goal <= 1.5), cpu to first paint %.2f, "
              "peak memory %.2f (goal <= 1.3)" %
              (app["ms"] / bare["ms"], app["cpu_ms"] / bare["cpu_ms"], app["hwm_mib"] / bare["hwm_mib"]))
        if options.smaps:
            print_smaps_table(programs, display)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
