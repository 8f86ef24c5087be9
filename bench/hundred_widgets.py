#!/usr/bin/env python3
"""hundred_widgets.py: what a real-time headless bar of 100 widgets of sample60.rexx at
REFRESH=500 costs in CPU while it runs (default 60 s), beside what the interpreter alone costs
for the same runs (`kymo_bench --alone-runs`: as many kept images of the script, no exits, run
in the same bursts every 500 ms in one process, at the same time as the bar), and the ratio per
run; beside them the whole ticks of as many shown widgets in the same bursts, in one process
without the bar (`kymo_bench --widget-runs`), which tells the module's and platform's share
from the host's. The bar's figure is its CPU time (user + system) from the moment it runs (all widgets
have started their timers, the bar is laid out and its file written) to its end; its start
(loading, creating the widgets and their first runs, the layout, the bar file) is shown apart.

With --against OTHER_BUILD the kymobar of another build runs the same bar at the same time, so
that two versions are compared under the same load; --repeat N runs N rounds and prints the
median of each ratio.

    bench/hundred_widgets.py [--build DIR] [--against DIR] [--seconds N] [--repeat N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("--build", default=os.path.join(here, "..", "build"))
ap.add_argument("--against", help="another build whose bar runs beside this one")
ap.add_argument("--seconds", type=float, default=60)
ap.add_argument("--widgets", type=int, default=100)
ap.add_argument("--refresh", type=int, default=500)
ap.add_argument("--repeat", type=int, default=1)
args = ap.parse_args()
bench = os.path.join(args.build, "bin", "kymo_bench")
builds = [("bar", args.build)] + ([("against", args.against)] if args.against else [])


def cpu_seconds(pid):
    """CPU time of a running process: the sum over its threads, to the nanosecond (the clock
    ticks of /proc/PID/stat are too coarse for a start of a few hundredths of a second)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that has just ended
    return total / 1e9


def started_widgets(log):
    if not os.path.exists(log):  # written once the bar has started
        return 0
    with open(log) as f:
        return sum('"ev":"timer-start"' in line for line in f)


def one_round(work):
    text = open(os.path.join(here, "sample60.rexx"), "rb").read().decode("latin-1")
    value = "".join("%%%02X" % ord(c) if c in "%;=\\" or ord(c) < 32 else c for c in text)
    bars = []
    for name, build in builds:
        bar = os.path.join(work, name + ".bar")
        with open(bar, "w", encoding="latin-1") as f:
            for _ in range(args.widgets):
                f.write(f"widget RexxKymr REFRESH={args.refresh};SCRIPT={value};\n")
        log = os.path.join(work, name + ".log")
        if os.path.exists(log):
            os.remove(log)
        proc = subprocess.Popen([os.path.join(build, "bin", "kymobar"), "--headless",
                                 "--realtime", "--duration", str(int(args.seconds * 1000)),
                                 "--bar", bar, "--log", log],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bars.append({"name": name, "proc": proc, "log": log, "bar": bar,
                     "inode": os.stat(bar).st_ino})
    # Running: every widget has started its timer, the bar is laid out and its file written
    # (the bar adds its settings to the file, so it always writes it once).
    for b in bars:
        while (started_widgets(b["log"]) < args.widgets or
               os.stat(b["bar"]).st_ino == b["inode"]):
            time.sleep(0.005)
            if b["proc"].poll() is not None:
                sys.exit(f"kymobar of {b['name']} ended before all widgets started")
        b["start_cpu"] = cpu_seconds(b["proc"].pid)
        b["start_wall"] = time.monotonic()
    # The interpreter alone, for the same runs, at the same time: as many kept images, run in
    # the same bursts.
    left = max(1.0, args.seconds - (time.monotonic() - bars[0]["start_wall"]))
    alone_proc = subprocess.Popen([bench, f"--alone-runs={args.widgets},{args.refresh},{left}"],
                                  stdout=subprocess.PIPE, text=True)
    # The widgets' whole ticks in the same bursts, without the bar around them.
    widgets_proc = subprocess.Popen(
        [bench, f"--widget-runs={args.widgets},{args.refresh},{left}"],
        stdout=subprocess.PIPE, text=True)
    for b in bars:
        _, status, usage = os.wait4(b["proc"].pid, 0)
        b["wall"] = time.monotonic() - b["start_wall"]
        if status != 0:
            sys.exit(f"kymobar of {b['name']} failed ({status})")
        b["running"] = usage.ru_utime + usage.ru_stime - b["start_cpu"]
        b["runs"] = args.widgets * (b["wall"] * 1000 / args.refresh)
    out, _ = alone_proc.communicate()
    if alone_proc.returncode != 0:
        sys.exit("kymo_bench --alone-runs failed")
    alone, alone_runs = float(out.split()[0]), int(out.split()[1])
    per_alone = alone / alone_runs
    out, _ = widgets_proc.communicate()
    if widgets_proc.returncode != 0:
        sys.exit("kymo_bench --widget-runs failed")
    ticks, tick_runs = float(out.split()[0]), int(out.split()[1])
    per_tick = ticks / tick_runs
    print(f"{args.widgets} widgets at {args.refresh} ms, {bars[0]['wall']:.1f} s running: "
          f"about {bars[0]['runs']:.0f} runs")
    print(f"  interpreter alone, {alone_runs} runs      {alone:8.3f} s CPU "
          f"({1e6 * per_alone:.1f} us a run)")
    print(f"  widgets' ticks without the bar, {tick_runs} runs {ticks:8.3f} s CPU "
          f"({1e6 * per_tick:.1f} us a run), / interpreter alone {per_tick / per_alone:5.2f}")
    ratios = {"ticks": per_tick / per_alone}
    for b in bars:
        per_run = b["running"] / b["runs"]
        ratios[b["name"]] = per_run / per_alone
        label = b["name"] if len(bars) > 1 else "bar"
        print(f"  {label:8} start {b['start_cpu']:6.3f} s CPU, running {b['running']:7.3f} s CPU "
              f"({100 * b['running'] / b['wall']:.2f} % of a core, {1e6 * per_run:.1f} us a run)"
              f", / interpreter alone {ratios[b['name']]:5.2f}")
    if len(bars) > 1:
        ratios["bar/against"] = ratios["bar"] / ratios["against"]
        print(f"  bar / against {ratios['bar/against']:5.2f}")
    return ratios


with tempfile.TemporaryDirectory() as work:
    rounds = [one_round(work) for _ in range(args.repeat)]
if args.repeat > 1:
    print(f"medians of {args.repeat} rounds: " +
          ", ".join(f"{k} / interpreter alone {statistics.median(r[k] for r in rounds):.2f}"
                    if k != "bar/against" else
                    f"bar / against {statistics.median(r[k] for r in rounds):.2f}"
                    for k in rounds[0]))
