#!/bin/sh
# Runs the live panel benchmark against the build in build/ (see bench_live_panel.mjs).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
program="$build/host/commands/panelhost"
if "$program" --version >/dev/null 2>&1; then
    PANELHOST="$program"
else
    PANELHOST="qemu-i386 $program"
fi
export PANELHOST BUNDLE="$build/host/bundle" PANEL="$build/host/bundle/panel.cfg" GAUGES="$build/plugins/gauges" \
    STATES="$root/host/bundle/states"
exec node "$root/tests/web/bench_live_panel.mjs" "$@"
