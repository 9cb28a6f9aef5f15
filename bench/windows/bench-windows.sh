#!/bin/sh
# bench-windows.sh WINBUILD SIM LINES ROUNDS [CPUS]: `make bench-windows`. Reads a
# generated journal of LINES lines from the native simulator SIM under wine with
# the Winsock floor client, ekl.exe read -q and the read job with its status
# (ekl-bench-job.exe), in alternating rounds, and prints the median time of each
# and its ratio to the floor of the same round. Each time is a whole process's,
# wine's start included. CPUS: a CPU list for taskset. Wine is not Windows: these
# are figures of wine.
set -eu
win=$1 sim=$2 lines=$3 rounds=$4 cpus=${5:-}
run="$win/wine-run.sh"
floor="$win/bench/windows/ekl-floor.exe"
ekl="$win/src/cli/ekl.exe"
job="$win/bench/windows/ekl-bench-job.exe"
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
work=$(mktemp -d)
simpid=
trap '[ -n "$simpid" ] && kill "$simpid" 2>/dev/null; rm -rf "$work"' EXIT

pin "$sim" --generate "$lines" --port 0 > "$work/sim.txt" &
simpid=$!
for _ in $(seq 300); do grep -q "listening on" "$work/sim.txt" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on [^ ]*:\([0-9][0-9]*\).*/\1/p' "$work/sim.txt" | head -n 1)
[ -n "$port" ] || { echo "bench-windows: the simulator did not start" >&2; exit 1; }
requests=$(( (lines + 3) / 4 + (lines % 4 == 0 ? 1 : 0) ))

# Untimed: the wine prefix is made, the wineserver runs for the whole benchmark,
# and every client reads the whole journal.
WINEPREFIX="$win/wine-prefix" /usr/lib/wine/wineserver -p30 2>/dev/null || true
"$run" "$ekl" --version > /dev/null
pin "$run" "$floor" "$port" > "$work/floor.txt"
pin "$run" "$ekl" read -q --port "$port" > "$work/ekl.txt"
[ "$(wc -l < "$work/floor.txt")" -eq "$lines" ] && [ "$(wc -l < "$work/ekl.txt")" -eq "$lines" ] ||
    { echo "bench-windows: a client read another count of lines" >&2; exit 1; }
pin "$run" "$job" "$port" | grep -q "lines=$lines " || { echo "bench-windows: the job read another count" >&2; exit 1; }

seconds() {
    start=$(date +%s.%N)
    pin "$run" "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}
: > "$work/times"
for round in $(seq "$rounds"); do
    f=$(seconds "$floor" "$port")
    e=$(seconds "$ekl" read -q --port "$port")
    j=$(seconds "$job" "$port")
    echo "round $round: floor $f s, ekl.exe $e s, job $j s"
    echo "$f $e $j" >> "$work/times"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
mf=$(awk '{print $1}' "$work/times" | median)
me=$(awk '{print $2}' "$work/times" | median)
mj=$(awk '{print $3}' "$work/times" | median)
re=$(awk '{print $2 / $1}' "$work/times" | median)
rj=$(awk '{print $3 / $1}' "$work/times" | median)
echo
echo "$lines lines, $requests requests, $rounds rounds, $(date +%F), $(/usr/lib/wine/wine64 --version 2>/dev/null || echo wine), CPUs ${cpus:-all}"
echo
echo "| client under wine | median s | µs per request | ratio to floor (median) | goal |"
echo "|---|---|---|---|---|"
awk -v n="$requests" -v mf="$mf" -v me="$me" -v mj="$mj" -v re="$re" -v rj="$rj" 'BEGIN {
    printf "| Winsock floor (ekl-floor.exe) | %.3f | %.0f | 1 | |\n", mf, mf / n * 1e6
    printf "| ekl.exe read -q | %.3f | %.0f | %.2f | <= 1.2 |\n", me, me / n * 1e6, re
    printf "| read job + status (ekl-bench-job.exe) | %.3f | %.0f | %.2f | |\n", mj, mj / n * 1e6, rj
}'
