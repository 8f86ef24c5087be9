#!/usr/bin/env python3
"""tick_profile.py: where the instructions of one whole tick go.

Runs kymo_bench's `tick/SCRIPT` (a shown widget: script, exits, history, paint with its render)
and `interpreter/SCRIPT` (the interpreter's own run) under callgrind, counting only inside the
benchmark loops, and prints per run: the instructions, their split by owner (the interpreter,
the C library, the bar's own code), the whole tick's own instructions in percent of the
interpreter's run, and the top functions of a whole tick by their own instructions.

    bench/tick_profile.py [--build DIR] [--script sample60] [--top 10]

Needs valgrind (tools/setup installs it)."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callgrind_read import annotate, kymo_bench, own_functions  # noqa: E402

LOOPS = {"tick": "*TickShown*", "interpreter": "*InterpreterAlone*"}
CALLERS = {"tick": "TickShown", "interpreter": "InterpreterAlone"}
ITERATION = {"tick": r"scriptrun\.cpp:RwgtTimer(\s|$)", "interpreter": r"DirectRun::Run\("}


def profile(bench, kind, script, out):
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    "--toggle-collect=" + LOOPS[kind], bench,
                    "--benchmark_filter=^%s/%s/" % (kind, script)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # The loop's calls of what one iteration runs: their count is the number of iterations.
    runs = 0
    callers = []
    for line in annotate(out, "--inclusive=yes", "--tree=caller").splitlines():
        if "< " in line:
            callers.append(line)
        elif "*  " in line:
            if re.search(ITERATION[kind], line):
                for caller in callers:
                    m = re.search(r"\(([\d,]+)x\)", caller)
                    if CALLERS[kind] in caller and m:
                        runs = int(m.group(1).replace(",", ""))
            callers = []
    functions = own_functions(out)
    return runs, functions


def owner(name):
    if "libregina" in name:
        return "interpreter"
    if "libc.so" in name or "ld-linux" in name:
        return "C library"
    return "bar"


def short(name):
    name = re.sub(r"\[[^\]]*/([^/\]]+)\]$", r"[\1]", name)
    name = re.sub(r"^.*/", "", name.split(" [")[0]) + (
        " [" + name.split(" [")[1] if " [" in name else "")
    return name[:110]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--script", default="sample60")
    ap.add_argument("--top", type=int, default=10)
    args = ap.parse_args()
    bench = kymo_bench(args.build, "tick_profile")
    per_run = {}
    with tempfile.TemporaryDirectory() as tmp:
        for kind in ("interpreter", "tick"):
            runs, functions = profile(bench, kind, args.script, os.path.join(tmp, kind))
            if runs == 0:
                sys.exit("tick_profile: no %s/%s runs found" % (kind, args.script))
            per_run[kind] = [(ir / runs, name) for ir, name in functions]
    alone = sum(ir for ir, _ in per_run["interpreter"])
    tick = sum(ir for ir, _ in per_run["tick"])
    print("%s: instructions per run: interpreter alone %.0f, whole tick %.0f; own %.0f = %.1f %%"
          " of the interpreter's run" % (args.script, alone, tick, tick - alone,
                                         100 * (tick - alone) / alone))
    shares = {}
    for ir, name in per_run["tick"]:
        shares[owner(name)] = shares.get(owner(name), 0) + ir
    print("whole tick by owner: " + ", ".join("%s %.1f %%" % (k, 100 * v / tick)
                                               for k, v in sorted(shares.items())))
    print("top %d functions of a whole tick (own instructions; the interpreter's internal"
          " functions carry no names):" % args.top)
    for ir, name in sorted(per_run["tick"], reverse=True)[:args.top]:
        print("  %5.1f %%  %-11s %s" % (100 * ir / tick, owner(name), short(name)))


if __name__ == "__main__":
    main()
