#!/usr/bin/env bash
# The StatusNotifierItem bell in xfce4-panel on Xvfb with a private bus: start-up to the item
# registered with the watcher, context switches and change signals while idle, and change signals
# per second while the last minute counts down (the label changes every second).
# Usage: bench/tray/sni.sh [APP [seconds]]; without APP, the app of the build in $BRISVALE_BUILD.
set -euo pipefail
build=${BRISVALE_BUILD:-build/bench}
app=$(realpath "${1:-$build/src/app/brisvale-reminder}")
seconds=${2:-20}
echo "app: $app"
work=$(mktemp -d "${TMPDIR:-/tmp}/brisvale-sni.XXXXXX")
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile >"$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
pids+=("$(sed -n 2p "$work/bus")")

channel=$work/panel/xfce4/xfconf/xfce-perchannel-xml
mkdir -p "$channel"
cat >"$channel/xfce4-panel.xml" <<'XML'
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array"><value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=640;y=13"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty"><property name="plugin-1" type="string" value="systray"/></property>
</channel>
XML
xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd /usr/libexec/xfce4/xfconf/xfconfd 2>/dev/null | head -n1 || true)
XDG_CONFIG_HOME=$work/panel "$xfconfd" >/dev/null 2>&1 &
pids+=($!)
XDG_CONFIG_HOME=$work/panel xfce4-panel --disable-wm-check >/dev/null 2>&1 &
pids+=($!)
items() {
    gdbus call -e -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
for _ in $(seq 100); do items | grep -q '@as\|\[' && break; sleep 0.1; done

# One entry due in the given seconds, in the stored form: JSON in a data value of the plist.
write_timer() {
    local due id json
    due=$(awk -v now="$(date +%s.%N)" -v s="$2" 'BEGIN { printf "%.3f", now - 978307200 + s }')
    id=$(tr a-f A-F </proc/sys/kernel/random/uuid)
    json="[{\"id\":\"$id\",\"title\":\"Tea\",\"duration\":$2,\"due\":$due,\"completed\":false}]"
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

start_app() { # home, mode
    mkdir -p "$1/config" "$1/state" "$1/data"
    XDG_CONFIG_HOME=$1/config XDG_STATE_HOME=$1/state XDG_DATA_HOME=$1/data XDG_RUNTIME_DIR=$1 \
        "$app" --tray="$2" >/dev/null 2>&1 &
    echo $!
}
switches() { cat /proc/"$1"/task/*/status | awk '/_ctxt_switches/ { s += $2 } END { print s }'; }

echo "start-up to the item registered with the watcher (budget: bell shown within 250 ms):"
for run in 1 2 3; do
    home=$work/start$run
    t0=$(date +%s%N)
    pid=$(start_app "$home" sni)
    until items | grep -q "StatusNotifierItem-$pid-"; do sleep 0.005; done
    t1=$(date +%s%N)
    echo "  run $run: $(((t1 - t0) / 1000000)) ms"
    kill "$pid"; wait "$pid" 2>/dev/null || true
done

count_signals() { # log, member
    grep -c "member=$2" "$1" || true
}
measure() { # label, home, mode
    local pid
    pid=$(start_app "$2" "$3")
    pids+=("$pid")
    sleep 4
    dbus-monitor --session "type='signal',interface='org.kde.StatusNotifierItem'" >"$work/monitor" 2>/dev/null &
    local monitor=$!
    local s0 s1
    s0=$(switches "$pid")
    sleep "$seconds"
    s1=$(switches "$pid")
    kill "$monitor"; wait "$monitor" 2>/dev/null || true
    printf '%-34s context switches %5d over %d s; signals NewIcon %d, NewToolTip %d, XAyatanaNewLabel %d\n' \
        "$1" $((s1 - s0)) "$seconds" "$(count_signals "$work/monitor" NewIcon)" \
        "$(count_signals "$work/monitor" NewToolTip)" "$(count_signals "$work/monitor" XAyatanaNewLabel)"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}
measure "sni, nothing active:" "$work/idle-sni" sni
measure "xembed, nothing active:" "$work/idle-xembed" xembed
mkdir -p "$work/last-sni/config"; write_timer "$work/last-sni/config" $((seconds + 30))
measure "sni, last minute counting:" "$work/last-sni" sni
