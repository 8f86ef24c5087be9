#!/usr/bin/env bash
# idle_wakeups.sh: how often an idle bar wakes up: a bar of one widget whose timer is minutes
# away (REFRESH=600000 by default), live on a display of its own and headless in real time, for
# SECONDS (default 10) each, side by side for each kymobar given (default build/bin/kymobar).
# A wake-up is a voluntary context switch of any of the bar's threads (a poll, futex or read
# that slept and returned), summed from /proc/PID/task/*/status; `strace -c -f` gives the
# system calls behind them when STRACE=1 (needs strace).
#
#     [REFRESH=MS] bench/idle_wakeups.sh [SECONDS] [KYMOBAR ...]
#
# REFRESH sets the widget's timer instead (then each tick's wake-ups count too). BACKENDS names
# the live displays, each measured in the same run: x11 (a virtual X server, the default) and
# wayland (a headless sway, bench/headless_sway.sh): BACKENDS="x11 wayland".
# Aim: 0 wake-ups in 10 s when nothing is due. Needs Xvfb, and sway for wayland (tools/setup).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
refresh="${REFRESH:-600000}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- "$here/build/bin/kymobar"
plugins="${KYMO_PLUGINS:-$here/build/plugins}"
work="$(mktemp -d)"
exec 3<>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
source "$here/bench/headless_sway.sh"
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    stop_sway
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/displayfd")"
backends="${BACKENDS:-x11}"
case " $backends " in
*" wayland "*)
    # Its environment is for the bar on Wayland only: kept apart from the X11 runs.
    x11_env=(env -u WAYLAND_DISPLAY DISPLAY="$display")
    start_sway
    wl_env=(env -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")
    sway_sock="$SWAYSOCK"
    unset WAYLAND_DISPLAY SWAYSOCK
    ;;
*) x11_env=(env -u WAYLAND_DISPLAY DISPLAY="$display") ;;
esac
cat >"$work/idle.rexx" <<'REXX'
/* REFRESH=600000 */
return '10 20 30'
REXX

# Sum of the voluntary context switches of every thread of PID.
switches() {
    local sum=0 n
    for s in /proc/"$1"/task/*/status; do
        n=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$s" 2>/dev/null || echo 0)
        sum=$((sum + ${n:-0}))
    done
    echo "$sum"
}

# Starts the bar (mode x11, wayland or headless), lets it settle, counts SECONDS, ends it.
measure() {
    local bin="$1" mode="$2" pid before after
    local setup="SCRIPT=$(sed 's/%/%25/g; s/;/%3B/g' "$work/idle.rexx" | tr '\n' ' ')"
    printf "widget RexxKymr REFRESH=%s;%s;\n" "$refresh" "$setup" >"$work/$mode.bar"
    if [ "$mode" = x11 ]; then
        "${x11_env[@]}" "$bin" --plugins "$plugins" --bar "$work/$mode.bar" &
    elif [ "$mode" = wayland ]; then
        "${wl_env[@]}" "$bin" --plugins "$plugins" --bar "$work/$mode.bar" &
    else
        "$bin" --headless --realtime --plugins "$plugins" --bar "$work/$mode.bar" &
    fi
    pid=$!
    sleep 2 # started, laid out, the first run done
    if [ "$mode" = wayland ] && SWAYSOCK="$sway_sock" swaymsg -t get_workspaces | grep -q '"height": 768'; then
        echo "idle_wakeups.sh: the bar did not dock on the headless sway" >&2
    fi
    if [ "${STRACE:-0}" = 1 ] && command -v strace >/dev/null; then
        timeout -s INT "$seconds" strace -c -f -p "$pid" 2>"$work/strace.txt" || true
        grep -E 'calls|poll|futex|rt_sigaction|read|total' "$work/strace.txt" | sed 's/^/    /'
    fi
    before=$(switches "$pid")
    sleep "$seconds"
    after=$(switches "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v d=$((after - before)) -v s="$seconds" -v b="$bin" -v m="$mode" \
        'BEGIN { printf "%-8s %s: %d wake-ups in %d s, %.2f a second\n", m, b, d, s, d / s }'
}

for bin in "$@"; do
    for backend in $backends; do
        case "$backend" in
        x11 | wayland) measure "$bin" "$backend" ;;
        *) echo "idle_wakeups.sh: unknown backend $backend (x11, wayland)" >&2; exit 2 ;;
        esac
    done
    measure "$bin" headless
done
