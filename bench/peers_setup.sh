#!/bin/sh
# peers_setup.sh: installs what bench/peers.py compares the bar with (conky, polybar, and the
# regina command they run the script with). Not part of tools/setup: the bar needs none of them.
set -eu
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y --no-install-recommends conky-std polybar regina-rexx xvfb
