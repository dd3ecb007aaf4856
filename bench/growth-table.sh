#!/usr/bin/env bash
# How each step of one large shelf grows with its size, from outside the program: runs bench_largeshelf
# (the real program on its own Xvfb with openbox and a tray, sizes taking turns) at 1,000, 10,000 and
# 100,000 files and prints the medians of open (start to the shelf window mapped), add one file (to the
# list saved with it), save (the writer thread's CPU for that save), remove one file (to the list saved
# without it), quit (SIGTERM to exit) and the memory (USS once the start has settled), with the ratio of
# each step between neighbouring sizes. A step that grows at most linearly keeps its ratio at about 10 or
# below; add includes the program's 300 ms save delay, which makes its small sizes look flat.
# usage: bench/growth-table.sh [BUILD=build-rel] [ROUNDS=9] [FOLDER for the shelf's files]
# Pin it for steadier figures: taskset -c 0,1 bench/growth-table.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
rounds=${2:-9}
folder=${3:-${TMPDIR:-/tmp}}
bench=$build/bin/bench_largeshelf
[ -x "$bench" ] || { echo "growth-table: $bench is missing (configure with -DBRIMVALE_BUILD_BENCH=ON)" >&2; exit 2; }
out=$(mktemp "${TMPDIR:-/tmp}/growth-table.XXXXXX")
trap 'rm -f "$out"' EXIT

dbus-run-session -- "$bench" "$rounds" "$folder" 1000,10000,100000 >"$out" 2> >(grep -v '^dbus-daemon' >&2)
cat "$out"
echo

# bench_largeshelf prints each figure as "median (lowest-highest)", or "-" when a round gave none; the
# table headed "open: window" has open, add, save, add's longest step, USS and quit; the one headed
# "remove:" has remove and its longest step; the start-to-window table is left to the raw output.
awk '
  function medians(line, into,    n, i, count, tokens) {
    n = split(line, tokens, /[ \t]+/)
    count = 0
    for (i = 2; i <= n && count < 6; i++) {
      if (tokens[i] ~ /^\(/) continue
      into[++count] = tokens[i]
    }
  }
  function ratio(a, b) { return (a == "-" || b == "-" || a + 0 == 0) ? "-" : sprintf("%.1f", b / a) }
  /^files/ { table = /open: window/ ? 1 : /remove:/ ? 2 : 0; next }
  table >= 1 && $1 ~ /^[0-9]+$/ && $2 ~ /^([0-9.]+|-)$/ {
    files = $1
    if (!(files in seen)) { seen[files] = 1; order[++sizes] = files }
    delete m
    medians($0, m)
    if (table == 1) { open[files] = m[1]; add[files] = m[2]; save[files] = m[3]; uss[files] = m[5]; quit[files] = m[6] }
    else { remove[files] = m[1] }
  }
  END {
    printf "%-13s %12s %12s %12s %12s %12s %12s\n", "files", "open ms", "add ms", "save CPU ms", "remove ms", "quit ms", "USS MiB"
    for (i = 1; i <= sizes; i++) {
      f = order[i]
      printf "%-13s %12s %12s %12s %12s %12s %12s\n", f, open[f], add[f], save[f], remove[f], quit[f], uss[f]
    }
    for (i = 2; i <= sizes; i++) {
      a = order[i - 1]; b = order[i]
      printf "%-13s %12s %12s %12s %12s %12s %12s\n", b "/" a, ratio(open[a], open[b]), ratio(add[a], add[b]),
        ratio(save[a], save[b]), ratio(remove[a], remove[b]), ratio(quit[a], quit[b]), ratio(uss[a], uss[b])
    }
  }' "$out"
