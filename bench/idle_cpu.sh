#!/usr/bin/env bash
# idle_cpu.sh: the CPU an idle live bar takes: the four example widgets (examples/desktop.bar)
# at a REFRESH of 1 s each, on a virtual X server of their own, for SECONDS (default 60).
# Prints the bar's user + system time as a share of one core. Needs Xvfb (tools/setup).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bar_bin="${KYMOBAR:-$here/build/bin/kymobar}"
seconds="${1:-60}"
work="$(mktemp -d)"
exec 3<>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/displayfd")"
sed 's/REFRESH=[0-9]*/REFRESH=1000/' "$here/examples/desktop.bar" >"$work/idle.bar"
(cd "$here/examples" && DISPLAY="$display" exec "$bar_bin" --bar "$work/idle.bar") &
bar=$!
sleep 2 # started and laid out
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$bar/stat")
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$bar/stat")
kill -TERM "$bar"
wait "$bar" || true
awk -v d=$(( (u1 - u0) + (s1 - s0) )) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "idle bar: %.2f s of CPU in %d s: %.3f %% of one core (aim: below 0.5 %%)\n", d / t, s, 100 * d / t / s }'
