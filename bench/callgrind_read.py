"""callgrind_read.py: what tick_profile.py and paint_profile.py read from a callgrind file."""
import os
import re
import subprocess
import sys


def annotate(path, *options):
    return subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", *options, path],
                          capture_output=True, text=True, check=True).stdout


def own_functions(path):
    """(own instructions, function) for every function of the file."""
    functions = []
    started = False
    for line in annotate(path).splitlines():
        if "file:function" in line:
            started = True
            continue
        m = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)$", line)
        if started and m:
            functions.append((int(m.group(1).replace(",", "")), m.group(2)))
    return functions


def kymo_bench(build, tool):
    """The kymo_bench of a build; ends `tool` with a message when it is not built."""
    bench = os.path.join(build, "bin", "kymo_bench")
    if not os.access(bench, os.X_OK):
        sys.exit("%s: %s not built (cmake --build %s --target kymo_bench)" % (tool, bench, build))
    return bench
