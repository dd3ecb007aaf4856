#!/usr/bin/env bash
# Times the end of the program with many open shelves, from outside: writes N shelves stored as open into
# private XDG folders, starts the program on a private Xvfb with openbox and a tray, sends SIGTERM either once
# every window is on screen ("after") or a number of seconds after the start, and prints the times, the
# shelves still stored as open and the longest main-thread stall (BRIMVALE_STALL_LOG).
# usage: bench/quit-many-shelves.sh build-rel/bin/brimvale [N=1000] [after|SECONDS]
# PERF_OUT=file records the end with perf.
set -u
bin=$1; n=${2:-1000}; mode=${3:-after}
root=$(mktemp -d "${TMPDIR:-/tmp}/brimvale-quit.XXXXXX")
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache
export XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime TMPDIR=$root/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME/BrimvaleApp" "$XDG_DATA_HOME/BrimvaleApp/Shelves" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP
echo '{"hasSeenTutorial":true}' > "$XDG_CONFIG_HOME/BrimvaleApp/defaults.json"
python3 - "$XDG_DATA_HOME/BrimvaleApp" "$n" <<'PY'
import json, sys, uuid, os
d, n = sys.argv[1], int(sys.argv[2])
shelves, ids = [], []
for i in range(n):
    u = str(uuid.uuid4()).upper()
    os.makedirs(f"{d}/Shelves/{u}", exist_ok=True)
    shelves.append({"id": u, "name": f"QuitShelf {i}", "colorData": {"r": 0.2, "g": 0.4, "b": 0.8, "a": 1.0},
                    "icon": "tray", "folderURL": f"file://{d}/Shelves/{u}/", "files": [], "favorites": [],
                    "favoriteButtonDisplayMode": "iconAndName"})
    ids.append(u)
json.dump(shelves, open(f"{d}/shelves.json", "w"))
json.dump(ids, open(f"{d}/openShelves.json", "w"))
PY
displayfile=$root/display
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$displayfile" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$displayfile") QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.qpa.*=false"
openbox --sm-disable >/dev/null 2>&1 & ob=$!
trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 --SetDockType true --transparent false >/dev/null 2>&1 & tr=$!
sleep 0.5
dbus-run-session -- bash -c '
bin=$1; n=$2; mode=$3; root=$4
t0=$(date +%s.%N)
BRIMVALE_STALL_LOG=1 ${START_PERF:+perf record -F 499 -o $START_PERF --} "$bin" 2>"$root/stderr" & pid=$!
if [ "$mode" = after ]; then
  while :; do
    c=$(xdotool search --onlyvisible --name "^QuitShelf " 2>/dev/null | wc -l)
    [ "$c" -ge "$n" ] && break
    kill -0 $pid 2>/dev/null || { echo "program ended early"; exit 1; }
    sleep 0.2
  done
  t1=$(date +%s.%N)
  echo "windows up: $(echo "$t1 - $t0" | bc) s"
  sleep 1
else
  sleep "$mode"; t1=$(date +%s.%N)
  echo "visible windows at SIGTERM: $(xdotool search --onlyvisible --name "^QuitShelf " 2>/dev/null | wc -l)"
fi
if [ -n "${PERF_OUT:-}" ]; then perf record -F 999 -g -p $pid -o "$PERF_OUT" >/dev/null 2>&1 & perfpid=$!; sleep 0.5; fi
t2=$(date +%s.%N)
kill -TERM $pid
wait $pid; rc=$?
t3=$(date +%s.%N)
[ -n "${PERF_OUT:-}" ] && { kill -INT $perfpid 2>/dev/null; wait $perfpid 2>/dev/null; }
echo "exit code $rc; SIGTERM to exit: $(echo "$t3 - $t2" | bc) s"
' _ "$bin" "$n" "$mode" "$root"
python3 - "$XDG_DATA_HOME/BrimvaleApp/openShelves.json" <<'PY'
import json, sys
print("stored open shelves after quit:", len(json.load(open(sys.argv[1]))))
PY
kill $tr $ob $xvfb 2>/dev/null; wait 2>/dev/null
grep -v brimvale-stall "$root/stderr" | tail -3
awk '/brimvale-stall/ { us=$2; if (us>max) max=us; n++ } END { printf "main-thread stalls >=4ms: %d, longest %.0f ms\n", n, max/1000 }' "$root/stderr"
rm -rf "$root"
