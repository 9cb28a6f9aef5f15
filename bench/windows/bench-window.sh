#!/bin/sh
# bench-window.sh WINBUILD SIM LINES ROUNDS [CPUS]: the Win32 window's part of
# `make bench-windows`. The native simulator serves a journal of each size in
# LINES (a comma-separated list; its last line unique) on the window's fixed
# endpoint, 127.0.0.1:4999, which must be free; readekl-bench-window.exe under
# wine, on an X server of its own, presses "Read EKL" ROUNDS times for each. It
# prints the median of each figure: click to the dialog's end, click to the text
# complete (the status saying the read is done), the wait between the two, the
# longest the window was frozen meanwhile, Find of the last line from the top
# and its search alone, Save on the window's thread, and the memory held after
# the read. Then
# the ways of handing the text of the smallest size to the edit control, timed
# alone (ekl-bench-edit-fill.exe). Wine is not Windows: figures of wine.
set -eu
win=$1 sim=$2 sizes=$3 rounds=$4 cpus=${5:-}
run="$win/wine-run.sh"
bench="$win/bench/windows/readekl-bench-window.exe"
fill="$win/bench/windows/ekl-bench-edit-fill.exe"
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
work=$(mktemp -d)
simpid= xvfb=
trap 'status=$?; for p in $simpid $xvfb; do kill $p 2>/dev/null || :; done; WINEPREFIX="$win/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || :; rm -rf "$work"; exit $status' EXIT

# A wineserver left running from elsewhere would make the window's socket in its
# own network namespace, not in this one.
WINEPREFIX="$win/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || :
if (exec 3<>/dev/tcp/127.0.0.1/4999) 2>/dev/null; then
    echo "bench-window: 127.0.0.1:4999 is taken (run it in a network namespace of its own: unshare -n)" >&2
    exit 1
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
figure() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$work/window-$2.txt" | median; }
smallest=
echo
echo "| Win32 window under wine, lines | click to dialog's end s | click to text complete s | wait after the job s | longest freeze s | Find of the last line s | its search s | Save s | private MiB after | working set MiB after | peak MiB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for lines in $(echo "$sizes" | tr , ' '); do
    [ -n "$smallest" ] || smallest=$lines
    awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "Чек № %d  сумма %d.%02d руб.\n", i, i % 977, i % 100 }' >"$work/journal.txt"
    if [ -n "$cpus" ]; then
        taskset -c "$cpus" "$sim" --port 4999 --journal "$work/journal.txt" >"$work/sim.txt" &
    else
        "$sim" --port 4999 --journal "$work/journal.txt" >"$work/sim.txt" &
    fi
    simpid=$!
    for _ in $(seq 300); do grep -q "listening on" "$work/sim.txt" && break; sleep 0.1; done
    : >"$work/window-$lines.txt"
    for _ in $(seq "$rounds"); do
        pin timeout 1800 "$run" "$bench" >>"$work/window-$lines.txt" ||
            { echo "bench-window: the window's read of $lines lines failed" >&2; exit 1; }
        grep -q "lines=$lines " "$work/window-$lines.txt" || { echo "bench-window: the window read another count" >&2; exit 1; }
    done
    kill $simpid; wait $simpid 2>/dev/null || :; simpid=
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "$lines" "$(figure dialog "$lines")" \
        "$(figure complete "$lines")" "$(figure fill "$lines")" "$(figure gap "$lines")" "$(figure find "$lines")" \
        "$(figure search "$lines")" "$(figure save "$lines")" "$(figure private "$lines")" "$(figure working "$lines")" \
        "$(figure peak "$lines")"
done

echo
echo "The ways of handing the text of $smallest lines to the edit control alone (seconds, $rounds rounds, median):"
echo
echo "| way | s |"
echo "|---|---|"
: >"$work/fill.txt"
for _ in $(seq "$rounds"); do
    pin "$run" "$fill" "$smallest" settext sethandle replacesel settext-nowrap settext-ascii settext-hidden >>"$work/fill.txt"
done
for way in settext sethandle replacesel settext-nowrap settext-ascii settext-hidden; do
    printf "| %s | %s |\n" "$way" "$(awk -v w="$way" '$1 == w {print $2}' "$work/fill.txt" | median)"
done
