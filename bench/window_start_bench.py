#!/usr/bin/env python3
"""Window start benchmark: exec-to-first-paint and peak memory of the configurator's window beside
an empty Qt window of the same size (bench/bare_window), under one private Xvfb display.

    python3 bench/window_start_bench.py [--build DIR] [--rounds N] [--smaps]

DIR is a build folder holding both programs (default build/rel). The bare window runs twice: as it
is, and with --text, where it draws one line in the configurator's font. Each program runs once to
warm the caches, then N times (default 5), in turn. Every run gets TARVEK_FIRST_PAINT=1 and reports
the moment its first window was drawn and its peak resident memory (VmHWM) at that moment; the
time counts from just before the program is started; the CPU time (user + system, from the exited
child) shows the same on a busy machine, where the wall time mostly measures waiting for a core.
The figures printed are the medians, the configurator's ratios to the bare window (the yardstick
of the start-up goals: peak memory <= 1.3, first paint <= 1.5), what one line of text costs the
bare window, and the configurator's ratios to the window with text.

With --smaps, one more run of the bare window and the configurator copies /proc/self/smaps at
first paint (TARVEK_FIRST_PAINT_SMAPS) and a table shows the resident memory of both by mapping
(heap, the program itself, each library, each font file, font caches, anonymous memory), largest
difference first: where the configurator's extra megabytes are.

Last measured (Release build, quiet two-core machine, medians of 5-7 rounds):

    bare window          27.9 MiB, first paint  96 ms
    bare + one line      31.6 MiB (+3.7: fonts, shaping, font caches), 108 ms
    configurator         39.2 MiB, first paint 137 ms
    configurator / bare window: peak memory 1.41, first paint 1.43 (1.30-1.47 from run to run)
    configurator / bare + one line: peak memory 1.24, first paint 1.27

What was removed, resident KiB at first paint by mapping, before -> after:

     2480 -> 1688  (-792)  the program: Release optimized for size, function sections, --gc-sections
     3036 -> 2484  (-552)  heap: painted icons drawn when shown, at the size and pixel ratio shown
      552 ->  104  (-448)  libpcre2-16: the language list without a wildcard name filter
      864 ->  408  (-456)  libQt6Network: the first scan starts once the screen has been drawn,
                           so no socket is opened and no interface listed before the first frame
                           (40720 -> 40292 KiB in all)

What the remaining +11.3 MiB over the bare window is:

    +3.7  text, measured by the bare window with one line: harfbuzz, freetype, DejaVu Sans,
          fontconfig with its caches and expat, libm (gamma tables), shaping and glyph caches
    +2.7  Qt Widgets and Gui code the first screen runs beyond that (style sheets, line edit,
          spin box, scroll areas, PNG)
    +1.7  the program's own code and data (its text is all resident: the first screen's code is
          spread over it, and the kernel maps 64 KiB around every page fault)
    +1.1  network libraries loaded with the program: QtNetwork 0.40, Kerberos/GSSAPI 0.52,
          libproxy 0.10, resolver 0.05 (1.5 MiB when preloaded into the bare window)
    +0.45 the first screen's bold and italic text (DejaVu Sans Bold and Oblique files)
    +0.5  style sheets (measured with QWidget::setStyleSheet made a no-op)
    +1.15 heap of the widgets themselves, the logo, thread stacks, small libraries

1.3 x 27.9 MiB is 36.3 MiB. Without style sheets and without the network libraries at first paint
the configurator would still take about 37.2 MiB (1.33x): the goal needs, on top of both, the
program's screens in a part loaded after the first frame. Against a window that draws one line of
text it is 1.24x.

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


def run_once(argv, display, smaps=None):
    env = dict(os.environ, DISPLAY=display, TARVEK_FIRST_PAINT="1", QT_QPA_PLATFORM="xcb")
    if smaps:
        env["TARVEK_FIRST_PAINT_SMAPS"] = smaps
    start_us = time.monotonic_ns() // 1000
    child = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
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
    sys.exit("window_start_bench: %s gave no first-paint line (exit %s):\n%s" % (" ".join(argv), child.returncode, text))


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
        for name in ("bare window", "configurator"):
            argv = programs[name]
            copy = os.path.join(folder, "smaps")
            run_once(argv, display, smaps=copy)
            tables[name] = resident_by_mapping(copy, os.path.abspath(argv[0]))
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

    bare = os.path.join(options.build, "bench", "bare_window")
    programs = {
        "bare window": [bare],
        "bare + text": [bare, "--text"],
        "configurator": [os.path.join(options.build, "src", "app", "tarvek-configurator")],
    }
    for name, argv in programs.items():
        if not os.access(argv[0], os.X_OK):
            sys.exit("window_start_bench: %s not built: %s" % (name, argv[0]))

    xvfb, display = start_xvfb()
    try:
        for argv in programs.values():
            run_once(argv, display)  # warm-up: file and font caches
        results = {name: [] for name in programs}
        print("window start, %s, Xvfb %s, %d rounds after one warm-up" % (SIZE_NOTE, display, options.rounds))
        print("%-5s %-13s %10s %8s %10s %11s" % ("round", "program", "paint ms", "cpu ms", "VmHWM MiB", "maxrss MiB"))
        for r in range(1, options.rounds + 1):
            order = list(programs.items()) if r % 2 else list(reversed(list(programs.items())))
            for name, argv in order:
                figures = run_once(argv, display)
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
        bare, text, app = medians["bare window"], medians["bare + text"], medians["configurator"]
        print("ratio configurator / bare window: first paint %.2f (goal <= 1.5), cpu to first paint %.2f, "
              "peak memory %.2f (goal <= 1.3)" %
              (app["ms"] / bare["ms"], app["cpu_ms"] / bare["cpu_ms"], app["hwm_mib"] / bare["hwm_mib"]))
        print("one line of text costs the bare window %+.1f MiB; configurator / bare + text: first paint %.2f, "
              "peak memory %.2f" %
              (text["hwm_mib"] - bare["hwm_mib"], app["ms"] / text["ms"], app["hwm_mib"] / text["hwm_mib"]))
        if options.smaps:
            print_smaps_table(programs, display)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
