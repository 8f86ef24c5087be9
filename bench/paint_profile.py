#!/usr/bin/env python3
"""paint_profile.py: the instructions of one WM_PAINT, without a render and with one.

Runs kymo_bench's `paint/without_render`, `paint/with_render` and `paint/after_sample` under
callgrind, counting only inside each benchmark's loop, and prints per loop iteration (one
WinInvalidateRect, which paints at once) the instructions, the paint ratios, and for the paint
without a render the top functions by their own instructions.

    bench/paint_profile.py [--build DIR] [--top 15]

Needs valgrind (tools/setup installs it)."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callgrind_read import annotate, kymo_bench, own_functions  # noqa: E402

CASES = [("without_render", "PaintWithoutRender"), ("with_render", "PaintWithRender"),
         ("after_sample", "PaintAfterSample")]


def profile(bench, name, loop, out):
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    "--toggle-collect=*%s*" % loop, bench, "--benchmark_filter=^paint/" + name],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # The loop's calls of WinInvalidateRect are its iterations.
    iterations = 0
    for line in annotate(out, "--inclusive=yes", "--tree=calling").splitlines():
        if re.search(r">\s+\S*:WinInvalidateRect \(", line):
            iterations += int(re.search(r"\(([\d,]+)x\)", line).group(1).replace(",", ""))
    functions = own_functions(out)
    return iterations, functions


def short(name):
    name = name.split(" [")[0]
    return re.sub(r"^.*/", "", name)[:100]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--top", type=int, default=15)
    args = ap.parse_args()
    bench = kymo_bench(args.build, "paint_profile")
    per = {}
    top = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, loop in CASES:
            iterations, functions = profile(bench, name, loop, os.path.join(tmp, name))
            if iterations == 0:
                sys.exit("paint_profile: no iterations of paint/%s found" % name)
            per[name] = sum(ir for ir, _ in functions) / iterations
            if name == "without_render":
                top = [(ir / iterations, fn) for ir, fn in functions]
    print("instructions per WM_PAINT: " +
          ", ".join("%s %.0f" % (name, per[name]) for name, _ in CASES))
    print("without a render / with a whole render %.3f, / with the render after one sample %.3f" %
          (per["without_render"] / per["with_render"], per["without_render"] / per["after_sample"]))
    print("top %d functions of a WM_PAINT without a render (own instructions):" % args.top)
    for ir, fn in sorted(top, reverse=True)[:args.top]:
        print("  %6.0f  %s" % (ir, short(fn)))


if __name__ == "__main__":
    main()
