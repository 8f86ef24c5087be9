#!/usr/bin/env python3
"""paced.py: the cold tick. A bar samples once every REFRESH, and after hundreds of milliseconds
asleep the caches are cold, so a sample costs several times a run in kymo_bench's hot loop.
This runs, side by side for SECONDS (default 20), for each number of widgets (default 1 and
10) at REFRESH (default 500 ms):

  - the interpreter alone, `kymo_bench --alone-runs=N,REFRESH,SECONDS,SCRIPT`: N kept images
    of the script, each run once every REFRESH in one burst, asleep in between;
  - the whole ticks of N shown widgets of the script in the same bursts, in one process without
    the bar (`kymo_bench --widget-runs`): the module's exits and paint, the window system;
  - a headless real-time bar of N widgets of the same script (`kymobar --headless --realtime`);
  - a live bar of N widgets on a virtual X server of its own (Xvfb), when one can start;

and prints the CPU time (every thread's, from /proc) per sample of each, and the bars' over the
interpreter alone's. The bars are measured over SECONDS once every widget has started its
timer and the bar file is written (their start and end apart); their samples are counted (the
run-time figures that SIGUSR1 makes the bar print, at both ends), not assumed.
--against BUILD runs the bars of another build beside them at the same time.

    bench/paced.py [--build DIR] [--against DIR] [--widgets 1,10] [--refresh MS]
                   [--seconds N] [--script FILE] [--repeat N]
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("--build", default=os.path.join(here, "..", "build"))
ap.add_argument("--against", help="another build whose bars run beside this one's")
ap.add_argument("--widgets", default="1,10")
ap.add_argument("--refresh", type=int, default=500)
ap.add_argument("--seconds", type=float, default=20)
ap.add_argument("--script", default=os.path.join(here, "sample60.rexx"))
ap.add_argument("--repeat", type=int, default=1)
ap.add_argument("--no-live", action="store_true", help="the headless bar only")
args = ap.parse_args()
builds = [("bar", os.path.abspath(args.build))]
if args.against:
    builds.append(("against", os.path.abspath(args.against)))
bench = os.path.join(builds[0][1], "bin", "kymo_bench")


def cpu_seconds(pid):
    """CPU time of a running process, summed over its threads, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that has just ended
    return total / 1e9


def start_xvfb(work):
    """A virtual X server on a free display; (process, ":N") or None."""
    try:
        r, w = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=(w,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        return None
    os.close(w)
    deadline = time.monotonic() + 10
    number = b""
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        proc.kill()
        proc.wait()
        return None
    return proc, ":" + number.decode().strip()


def ticks_in(text):
    """Per run-time table kymobar printed, in order: (widget rows, their ticks)."""
    tables = []
    for line in text.splitlines():
        if line.startswith("kymobar: run-time figures"):
            tables.append([0, 0])
        elif tables:
            m = re.match(r"\s*\d+\s+\S+\s+(\d+)\s", line)
            if m:
                tables[-1][0] += 1
                tables[-1][1] += int(m.group(1))
    return tables


def encoded_script():
    text = open(args.script, "rb").read().decode("latin-1")
    return "".join("%%%02X" % ord(c) if c in "%;=\\" or ord(c) < 32 else c for c in text)


def started(bar):
    log = bar["log"]
    if not os.path.exists(log):
        return False
    with open(log) as f:
        n = sum('"ev":"timer-start"' in line for line in f)
    return n >= bar["widgets"] and os.stat(bar["file"]).st_ino != bar["inode"]


def one_round(work, n, display):
    value = encoded_script()
    bars = []
    for name, build in builds:
        for mode in ["headless"] + ([] if display is None else ["live"]):
            tag = f"{name}-{mode}-{n}"
            path = os.path.join(work, tag + ".bar")
            with open(path, "w", encoding="latin-1") as f:
                for _ in range(n):
                    f.write(f"widget RexxKymr REFRESH={args.refresh};SCRIPT={value};\n")
            log = os.path.join(work, tag + ".log")
            if os.path.exists(log):
                os.remove(log)
            err = open(os.path.join(work, tag + ".err"), "w+")
            cmd = [os.path.join(build, "bin", "kymobar"), "--stats", "--bar", path, "--log", log]
            env = dict(os.environ)
            env.pop("WAYLAND_DISPLAY", None)
            if mode == "headless":
                cmd[1:1] = ["--headless", "--realtime"]
                env.pop("DISPLAY", None)
            else:
                env["DISPLAY"] = display
            proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, env=env)
            bars.append({"name": name, "mode": mode, "proc": proc, "log": log, "file": path,
                         "inode": os.stat(path).st_ino, "widgets": n, "err": err})
    deadline = time.monotonic() + 60
    for b in bars:
        while not started(b):
            if b["proc"].poll() is not None or time.monotonic() > deadline:
                sys.exit(f"kymobar ({b['name']}, {b['mode']}) did not start its {n} widgets")
            time.sleep(0.005)
    def figures(b, count):
        """Asks for the run-time figures and waits for them: the ticks so far."""
        b["proc"].send_signal(signal.SIGUSR1)
        until = time.monotonic() + 10
        while True:
            b["err"].seek(0)
            tables = ticks_in(b["err"].read())
            if len(tables) >= count and tables[count - 1][0] == n:  # the whole table
                return tables[count - 1][1]
            if time.monotonic() > until:
                sys.exit(f"kymobar ({b['name']}, {b['mode']}) printed no run-time figures")
            time.sleep(0.01)

    for b in bars:
        b["ticks0"] = figures(b, 1)
        b["cpu0"] = cpu_seconds(b["proc"].pid)
    alone = subprocess.Popen(
        [bench, f"--alone-runs={n},{args.refresh},{args.seconds},{os.path.abspath(args.script)}"],
        stdout=subprocess.PIPE, text=True)
    ticks = subprocess.Popen(
        [bench, f"--widget-runs={n},{args.refresh},{args.seconds},{os.path.abspath(args.script)}"],
        stdout=subprocess.PIPE, text=True)
    start = time.monotonic()
    out, _ = alone.communicate()
    if alone.returncode != 0:
        sys.exit("kymo_bench --alone-runs failed")
    alone_cpu, alone_runs = float(out.split()[0]), int(out.split()[1])
    out, _ = ticks.communicate()
    if ticks.returncode != 0:
        sys.exit("kymo_bench --widget-runs failed")
    ticks_cpu, ticks_runs = float(out.split()[0]), int(out.split()[1])
    time.sleep(max(0.0, start + args.seconds - time.monotonic()))
    result = {"alone": alone_cpu / alone_runs, "ticks": ticks_cpu / ticks_runs}
    for b in bars:
        # The CPU time first, then the ticks: a tick falls between the two only when it is due
        # within the moment the figures take.
        running = cpu_seconds(b["proc"].pid) - b["cpu0"]
        samples = figures(b, 2) - b["ticks0"]
        b["proc"].send_signal(signal.SIGTERM)
        if b["proc"].wait() != 0:
            sys.exit(f"kymobar ({b['name']}, {b['mode']}) failed ({b['proc'].returncode})")
        result[f"{b['name']} {b['mode']}"] = running / samples
        result[f"{b['name']} {b['mode']} samples"] = samples
    print(f"{n} widget{'s' if n != 1 else ''} of {os.path.basename(args.script)} at "
          f"{args.refresh} ms, {args.seconds:g} s: CPU per sample")
    print(f"  {'interpreter alone':22} {1e6 * result['alone']:8.1f} us  ({alone_runs} runs)")
    print(f"  {'widgets ticks, no bar':22} {1e6 * result['ticks']:8.1f} us  "
          f"({ticks_runs} runs), / alone {result['ticks'] / result['alone']:5.2f}")
    for b in bars:
        key = f"{b['name']} {b['mode']}"
        print(f"  {key:22} {1e6 * result[key]:8.1f} us  ({result[key + ' samples']} samples), "
              f"/ alone {result[key] / result['alone']:5.2f}")
    sys.stdout.flush()
    return result


with tempfile.TemporaryDirectory() as work:
    x = None if args.no_live else start_xvfb(work)
    if x is None and not args.no_live:
        print("paced.py: no virtual X server (Xvfb) could start: the headless bar only")
    try:
        for n in [int(v) for v in args.widgets.split(",")]:
            rounds = [one_round(work, n, x[1] if x else None) for _ in range(args.repeat)]
            if args.repeat > 1:
                keys = [k for k in rounds[0] if k != "alone" and not k.endswith("samples")]
                # "ticks": the widgets' ticks without the bar
                print(f"  medians of {args.repeat} rounds: alone "
                      f"{1e6 * statistics.median(r['alone'] for r in rounds):.1f} us; " +
                      ", ".join(f"{k} / alone "
                                f"{statistics.median(r[k] / r['alone'] for r in rounds):.2f}"
                                for k in keys))
    finally:
        if x:
            x[0].terminate()
            x[0].wait()
