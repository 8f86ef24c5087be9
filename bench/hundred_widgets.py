#!/usr/bin/env python3
"""hundred_widgets.py: what a real-time headless bar of 100 widgets of sample60.rexx at
REFRESH=500 costs in CPU while it runs (default 60 s), beside what the interpreter alone costs
for the same runs (`kymo_bench --alone-runs`: as many kept images of the script, no exits, run
in the same bursts every 500 ms in one process), and the ratio per run. The bar's figure is its CPU time (user + system) from the moment all
widgets have started their timers to its end; its start (loading, creating the widgets and
their first runs, writing the bar file) is shown apart.

    bench/hundred_widgets.py [--build DIR] [--seconds N]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("--build", default=os.path.join(here, "..", "build"))
ap.add_argument("--seconds", type=float, default=60)
ap.add_argument("--widgets", type=int, default=100)
ap.add_argument("--refresh", type=int, default=500)
args = ap.parse_args()
kymobar = os.path.join(args.build, "bin", "kymobar")
bench = os.path.join(args.build, "bin", "kymo_bench")
tick = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User + system time of a running process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick


with tempfile.TemporaryDirectory() as work:
    text = open(os.path.join(here, "sample60.rexx"), "rb").read().decode("latin-1")
    value = "".join("%%%02X" % ord(c) if c in "%;=\\" or ord(c) < 32 else c for c in text)
    bar = os.path.join(work, "bar")
    with open(bar, "w", encoding="latin-1") as f:
        for _ in range(args.widgets):
            f.write(f"widget RexxKymr REFRESH={args.refresh};SCRIPT={value};\n")
    log = os.path.join(work, "log")
    proc = subprocess.Popen([kymobar, "--headless", "--realtime", "--duration",
                             str(int(args.seconds * 1000)), "--bar", bar, "--log", log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = 0
    while started < args.widgets:
        time.sleep(0.01)
        if proc.poll() is not None:
            sys.exit("kymobar ended before all widgets started")
        if os.path.exists(log):  # written once the bar has started
            with open(log) as f:
                started = sum('"ev":"timer-start"' in line for line in f)
    start_cpu = cpu_seconds(proc.pid)
    start_wall = time.monotonic()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start_wall
    total_cpu = usage.ru_utime + usage.ru_stime
    if status != 0:
        sys.exit(f"kymobar failed ({status})")

    # The interpreter alone, for the same runs: as many kept images, run in the same bursts.
    alone_out = subprocess.run([bench, f"--alone-runs={args.widgets},{args.refresh},{wall}"],
                               capture_output=True, text=True, check=True).stdout.split()
    alone, alone_runs = float(alone_out[0]), int(alone_out[1])

runs = args.widgets * (wall * 1000 / args.refresh)
running = total_cpu - start_cpu
print(f"{args.widgets} widgets at {args.refresh} ms, {wall:.1f} s running: about {runs:.0f} runs")
print(f"bar start (modules, widgets, first runs) {start_cpu:8.3f} s CPU")
print(f"bar running                             {running:8.3f} s CPU "
      f"({100 * running / wall:.2f} % of a core, {1e6 * running / runs:.1f} us a run)")
print(f"interpreter alone, {alone_runs} runs         {alone:8.3f} s CPU "
      f"({1e6 * alone / alone_runs:.1f} us a run)")
print(f"bar running / interpreter alone         {(running / runs) / (alone / alone_runs):8.2f}")
