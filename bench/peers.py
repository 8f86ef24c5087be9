#!/usr/bin/env python3
"""peers.py: what other panel monitors take to sample the same REXX script at the same pace,
beside the live bar. conky (one `${execgraph}` per widget) and polybar (one custom/script module
per widget) run `regina SCRIPT` as a process of its own at every sample, each on a virtual X
server of its own (Xvfb); each item runs a copy of the script of its own (a distinct command,
since conky runs identical commands only once per update). For each number of widgets (default 1 and 10) at REFRESH
(default 500 ms) it measures, over SECONDS (default 30) after a settling second or two:

  - each peer's CPU time with its children's (utime, stime, cutime, cstime of /proc/PID/stat),
    per sample; the samples are counted, not assumed: every run of regina opens its item's copy
    of the script, and an inotify watch on the copies counts the opens;
  - at the same time `bench/paced.py` for the interpreter alone and the live bar of the same
    widgets (the bar's samples counted from its run-time figures).

and prints the CPU per sample of each and the peers' over the live bar's. The peers come from
bench/peers_setup.sh, not from tools/setup.

    bench/peers.py [--build DIR] [--widgets 1,10] [--refresh MS] [--seconds N] [--script FILE]
"""
import argparse
import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("--build", default=os.path.join(here, "..", "build"))
ap.add_argument("--widgets", default="1,10")
ap.add_argument("--refresh", type=int, default=500)
ap.add_argument("--seconds", type=float, default=30)
ap.add_argument("--script", default=os.path.join(here, "sample60.rexx"))
args = ap.parse_args()
for tool in ("conky", "polybar", "regina", "Xvfb"):
    if not shutil.which(tool):
        sys.exit(f"peers.py: {tool} is missing (bench/peers_setup.sh installs the peers)")
TICK = os.sysconf("SC_CLK_TCK")
libc = ctypes.CDLL(None, use_errno=True)
IN_OPEN = 0x20


class OpenCounter:
    """Counts the opens of some files (inotify), read as they come by a thread of its own: two
    opens of one file that are not read in between are merged into one event, so each item has
    a file of its own and the events of one file come REFRESH apart."""

    def __init__(self, paths):
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0:
            sys.exit("peers.py: no inotify")
        for path in paths:
            if libc.inotify_add_watch(self.fd, path.encode(), IN_OPEN) < 0:
                sys.exit("peers.py: no inotify watch")
        self.count = 0
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            data = os.read(self.fd, 65536)
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                if mask & IN_OPEN:
                    with self.lock:
                        self.count += 1
                at += 16 + length

    def take(self):
        with self.lock:
            return self.count


def cpu_with_children(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return sum(int(v) for v in fields[11:15]) / TICK  # utime stime cutime cstime


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        proc.kill()
        sys.exit("peers.py: Xvfb did not start")
    return proc, ":" + number.decode().strip()


def conky_config(scripts):
    graphs = "\n".join(f'${{execgraph "regina {script}"}}' for script in scripts)
    return f"""conky.config = {{
    out_to_x = true, own_window = true, own_window_type = 'normal',
    update_interval = {args.refresh / 1000}, total_run_times = 0, double_buffer = false,
    background = false, use_xft = false, minimum_width = 300, minimum_height = 20,
}}
conky.text = [[
{graphs}
]]
"""


def polybar_config(scripts):
    names = " ".join(f"s{k}" for k in range(len(scripts)))
    modules = "\n".join(f"""[module/s{k}]
type = custom/script
exec = regina {script}
interval = {args.refresh / 1000}
""" for k, script in enumerate(scripts))
    return f"""[bar/peers]
width = 100%
height = 24
modules-left = {names}
{modules}"""


def measure(work, n):
    peers = []
    for name in ("conky", "polybar"):
        # A copy of the script for each item: distinct commands, and their opens counted apart.
        scripts = [os.path.join(work, f"{name}-{n}-{k}.rexx") for k in range(n)]
        for script in scripts:
            shutil.copy(args.script, script)
        config = os.path.join(work, f"{name}-{n}.conf")
        with open(config, "w") as f:
            f.write(conky_config(scripts) if name == "conky" else polybar_config(scripts))
        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        cmd = ["conky", "-c", config] if name == "conky" else ["polybar", "-c", config, "peers"]
        counter = OpenCounter(scripts)
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        peers.append({"name": name, "proc": proc, "xvfb": xvfb, "counter": counter})
    paced = subprocess.Popen([sys.executable, os.path.join(here, "paced.py"), "--build",
                              args.build, "--widgets", str(n), "--refresh", str(args.refresh),
                              "--seconds", str(args.seconds), "--script", args.script],
                             stdout=subprocess.PIPE, text=True)
    time.sleep(2)  # started, their first samples taken
    for p in peers:
        if p["proc"].poll() is not None:
            sys.exit(f"peers.py: {p['name']} ended at its start")
        p["cpu0"], p["n0"] = cpu_with_children(p["proc"].pid), p["counter"].take()
    time.sleep(args.seconds)
    for p in peers:
        p["cpu"] = cpu_with_children(p["proc"].pid) - p["cpu0"]
        p["samples"] = p["counter"].take() - p["n0"]
        p["proc"].terminate()
        p["proc"].wait()
        p["xvfb"].terminate()
        p["xvfb"].wait()
    out, _ = paced.communicate()
    lines = {m.group(1).strip(): float(m.group(2))
             for m in re.finditer(r"^\s+(interpreter alone|bar live|bar headless)\s+([\d.]+) us",
                                  out, re.M)}
    print(f"{n} widget{'s' if n != 1 else ''} of {os.path.basename(args.script)} at "
          f"{args.refresh} ms, {args.seconds:g} s: CPU per sample (with children)")
    for key in ("interpreter alone", "bar headless", "bar live"):
        if key in lines:
            print(f"  {key:18} {lines[key]:9.1f} us")
    live = lines.get("bar live")
    for p in peers:
        if p["samples"] <= 0:
            print(f"  {p['name']:18} no samples counted")
            continue
        per = 1e6 * p["cpu"] / p["samples"]
        ratio = f", / live bar {per / live:6.1f}" if live else ""
        print(f"  {p['name']:18} {per:9.1f} us  ({p['samples']} samples){ratio}")
    sys.stdout.flush()


with tempfile.TemporaryDirectory() as work:
    for n in [int(v) for v in args.widgets.split(",")]:
        measure(work, n)
