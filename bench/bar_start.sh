#!/bin/sh
# bar_start.sh: how long kymobar takes to start a bar of N widgets of the real module and end
# (headless, --duration 0), for each kymobar given, side by side in one run.
#
#     bench/bar_start.sh [N] [KYMOBAR ...]     (default: 2000 build/bin/kymobar)
#
# Each widget changes its setup string while it is made (its font), so the bar file is written
# during the start. The plug-in folder is the build tree's (KYMO_PLUGINS overrides it).
set -eu
n=${1:-2000}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- build/bin/kymobar
plugins=${KYMO_PLUGINS:-build/plugins}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
i=0
while [ "$i" -lt "$n" ]; do
    echo "widget RexxKymr WIDTH=4;HEIGHT=10;"
    i=$((i + 1))
done > "$dir/template.bar"
for bar in "$@"; do
    cp "$dir/template.bar" "$dir/run.bar"
    start=$(date +%s.%N)
    "$bar" --headless --duration 0 --plugins "$plugins" --bar "$dir/run.bar"
    end=$(date +%s.%N)
    echo "$bar: $n widgets in $(awk "BEGIN { printf \"%.2f\", $end - $start }") s, $(grep -c '^widget' "$dir/run.bar") in the bar file"
done
