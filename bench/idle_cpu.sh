#!/usr/bin/env bash
# idle_cpu.sh: the CPU an idle live bar takes: the four example widgets (examples/desktop.bar)
# at a REFRESH of 1 s each, on a display of their own, for SECONDS (default 60) a display.
# Prints the bar's user + system time as a share of one core. BACKENDS names the displays, one
# after the other in the same run: x11 (a virtual X server, the default) and wayland (a headless
# sway):
#
#     [BACKENDS="x11 wayland"] bench/idle_cpu.sh [SECONDS]
#
# Needs Xvfb, and sway for wayland (tools/setup).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bar_bin="${KYMOBAR:-$here/build/bin/kymobar}"
seconds="${1:-60}"
backends="${BACKENDS:-x11}"
work="$(mktemp -d)"
source "$here/bench/headless_sway.sh"
xvfb=
cleanup() {
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    stop_sway
    rm -rf "$work"
}
trap cleanup EXIT
sed 's/REFRESH=[0-9]*/REFRESH=1000/' "$here/examples/desktop.bar" >"$work/idle.bar"

# Runs the bar in the environment set up for one display and prints its share of a core.
measure() {
    local name="$1"
    cp "$work/idle.bar" "$work/$name.bar"
    (cd "$here/examples" && exec "$bar_bin" --bar "$work/$name.bar") &
    local bar=$!
    sleep 2 # started and laid out
    if [ "$name" = wayland ] && swaymsg -t get_workspaces | grep -q '"height": 768'; then
        echo "idle_cpu.sh: the bar did not dock on the headless sway" >&2
    fi
    local ticks u0 s0 u1 s1
    ticks=$(getconf CLK_TCK)
    read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$bar/stat")
    sleep "$seconds"
    read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$bar/stat")
    kill -TERM "$bar"
    wait "$bar" || true
    awk -v d=$(( (u1 - u0) + (s1 - s0) )) -v t="$ticks" -v s="$seconds" -v n="$name" \
        'BEGIN { printf "idle bar on %s: %.2f s of CPU in %d s: %.3f %% of one core (aim: below 0.5 %%)\n", n, d / t, s, 100 * d / t / s }'
}

for backend in $backends; do
    case "$backend" in
    x11)
        exec 3<>"$work/displayfd"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
        (unset WAYLAND_DISPLAY; DISPLAY=":$(head -n1 "$work/displayfd")" measure x11)
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=
        ;;
    wayland)
        start_sway
        (unset DISPLAY; measure wayland)
        stop_sway
        ;;
    *)
        echo "idle_cpu.sh: unknown backend $backend (x11, wayland)" >&2
        exit 2
        ;;
    esac
done
