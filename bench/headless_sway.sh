# headless_sway.sh: sourced by the bench scripts. start_sway starts a headless sway with one
# 1024 x 768 output (as nobody when run as root: sway refuses uid 0) in a runtime directory of
# its own, waits for its IPC socket to answer and exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
# SWAYSOCK for its clients; stop_sway ends it by its pid and removes the directory. Needs sway
# and swaymsg (tools/setup), and setpriv as root.
sway_pid=
sway_run=

start_sway() {
    sway_run="$(mktemp -d /tmp/kymo-bench-sway-XXXXXX)"
    printf 'output HEADLESS-1 resolution 1024x768 position 0,0\nxwayland disable\ndefault_border none\n' \
        >"$sway_run/config"
    local as=()
    if [ "$(id -u)" = 0 ]; then
        chown 65534:65534 "$sway_run" "$sway_run/config"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 700 "$sway_run"
    env -u WAYLAND_DISPLAY -u DISPLAY -u SWAYSOCK XDG_RUNTIME_DIR="$sway_run" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        timeout 3600 "${as[@]}" sway -c "$sway_run/config" >/dev/null 2>"$sway_run/sway.log" &
    sway_pid=$!
    local sock
    for _ in $(seq 500); do
        sock="$(ls "$sway_run"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)"
        if [ -n "$sock" ] && SWAYSOCK="$sock" swaymsg -t get_outputs 2>/dev/null | grep -q HEADLESS-1; then
            local display
            display="$(cd "$sway_run" && ls wayland-* | grep -v '\.lock$' | head -n1)"
            export XDG_RUNTIME_DIR="$sway_run" WAYLAND_DISPLAY="$display" SWAYSOCK="$sock"
            return 0
        fi
        sleep 0.02
    done
    echo "headless sway did not start: $(tail -n3 "$sway_run/sway.log" 2>/dev/null)" >&2
    return 1
}

stop_sway() {
    if [ -n "$sway_pid" ]; then
        kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
    sway_pid=
    [ -n "$sway_run" ] && rm -rf "$sway_run"
    sway_run=
}
