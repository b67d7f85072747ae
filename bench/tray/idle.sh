#!/usr/bin/env bash
# CPU time and context switches of the whole process over 60 s of idling, on Xvfb with trayer:
# once with one timer counting down (the pill changes once a minute) and once with nothing active.
# Usage: bench/tray/idle.sh [APP [seconds]]; without APP, the app of the build in $BRISVALE_BUILD.
set -euo pipefail
build=${BRISVALE_BUILD:-build/bench}
app=${1:-$build/src/app/brisvale-reminder}
# Until the desktop notification centre is part of the build: the same start-up with an in-memory one.
[ -x "$app" ] || app=$build/bench/tray/brisvale-tray-harness
app=$(realpath "$app")
seconds=${2:-60}
echo "app: $app"
work=$(mktemp -d "${TMPDIR:-/tmp}/brisvale-idle.XXXXXX")
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
trayer --edge top --align right --widthtype request --height 26 >/dev/null 2>&1 &
pids+=($!)
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ print ($14 + $15) * 1000 / t }' "/proc/$1/stat"; }
switches() { # all threads, voluntary + involuntary
    cat /proc/"$1"/task/*/status | awk '/_ctxt_switches/ { s += $2 } END { print s }'
}
main_switches() { awk '/_ctxt_switches/ { s += $2 } END { print s }' "/proc/$1/status"; }

# One entry due in two hours, in the stored form: JSON in a data value of the plist.
write_one_timer() {
    local due id json
    due=$(awk -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f", now - 978307200 + 7200 }')
    id=$(cat /proc/sys/kernel/random/uuid | tr a-f A-F)
    json="[{\"id\":\"$id\",\"title\":\"Tea\",\"duration\":7200,\"due\":$due,\"completed\":false}]"
    mkdir -p "$1/brisvale-reminder"
    cat >"$1/brisvale-reminder/defaults.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>entries</key>
	<data>$(printf '%s' "$json" | base64 -w0)</data>
</dict>
</plist>
PLIST
}

measure() {
    local label=$1 home=$work/$2
    mkdir -p "$home/config" "$home/state"
    [ "$2" = one ] && write_one_timer "$home/config"
    XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home \
        "$app" 2>/dev/null &
    local pid=$!
    pids+=("$pid")
    sleep 5
    local c0 s0 m0 c1 s1 m1
    c0=$(cpu_ms "$pid"); s0=$(switches "$pid"); m0=$(main_switches "$pid")
    sleep "$seconds"
    c1=$(cpu_ms "$pid"); s1=$(switches "$pid"); m1=$(main_switches "$pid")
    printf '%-28s CPU %5.0f ms, context switches %5d (main thread %d), threads %d, over %d s\n' "$label" \
        "$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" $((s1 - s0)) $((m1 - m0)) \
        "$(ls /proc/"$pid"/task | wc -l)" "$seconds"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

measure "one timer counting down:" one
measure "nothing active:" none
