#!/usr/bin/env bash
# The tray's figures: one pull sample at 1920x1080 and 3840x2160, start-up to the bell shown, and
# idle CPU and wake-ups. Usage: bench/tray/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build/bench}")
here=$(dirname "$0")
app="$build/src/app/brisvale-reminder"
if [ ! -x "$app" ]; then
    # Until the desktop notification centre is in the build, the same start-up with an in-memory one.
    app="$build/bench/tray/brisvale-tray-harness"
fi
echo "== one pull sample (duration, texts, rope repaint, delivered to the X server)"
for screen in 1920x1080 3840x2160; do
    "$build/bench/tray/bench_pullsample" --screen=$screen --benchmark_repetitions=5 2>/dev/null \
        | grep -E 'screen|_median|_mean'
done
echo "== start-up to the bell shown ($app)"
"$build/bench/tray/bench_startup" "$app" 11 | tail -2
echo "== idle for 60 s"
"$here/idle.sh" "$app" 60
