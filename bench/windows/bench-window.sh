#!/bin/sh
# bench-window.sh WINBUILD SIM FLOOR LINES ROUNDS [CPUS]: the Win32 window's part
# of `make bench-windows`. For each size in LINES (a comma-separated list), ROUNDS
# times: the native simulator serves a journal of that size (its last line
# unique) on the window's fixed endpoint, 127.0.0.1:4999, which must be free;
# the native floor client FLOOR counts its wire bytes; readekl-bench-window.exe
# under wine, on an X server of its own, presses "Read EKL" and goes on as a
# technician would: Find of the last line from the top, F3, Shift+F3, Save and
# Archive (which clears the journal: a new simulator each round). It prints the
# median of each figure: the click to the text complete (the status saying the
# read is done, every line in Memo1, Ctrl+End at the last), what of it came
# after the dialog's end, each step's time and the longest the window was
# frozen during it, the memory the read holds against the wire bytes and each
# step's peak over it, with the goals at 4,000,000 lines. Wine is not Windows:
# figures of wine.
set -eu
win=$1 sim=$2 floor=$3 sizes=$4 rounds=$5 cpus=${6:-}
run="$win/wine-run.sh"
bench="$win/bench/windows/readekl-bench-window.exe"
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
work=$(mktemp -d)
# A wine prefix of its own: a wine program of the build's prefix started
# meanwhile from elsewhere (a test, a build's test discovery) would share the
# window's wineserver, from another network namespace, and break its windows.
READEKL_WINE_PREFIX="$work/wine-prefix"
export READEKL_WINE_PREFIX
simpid= xvfb=
trap 'status=$?; for p in $simpid $xvfb; do kill $p 2>/dev/null || :; done; WINEPREFIX="$READEKL_WINE_PREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || :; rm -rf "$work"; exit $status' EXIT
if (exec 3<>/dev/tcp/127.0.0.1/4999) 2>/dev/null; then
    echo "bench-window: 127.0.0.1:4999 is taken (run it in a network namespace of its own: unshare -n)" >&2
    exit 1
fi
# The X server has no window manager, for which wine's X11 driver waits up to 2 s
# each time a managed window is hidden (a dialog's end): the bench's program
# runs unmanaged, so that the figures are the window's own, not that wait.
"$run" reg add 'HKCU\Software\Wine\AppDefaults\readekl-bench-window.exe\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
figure() { sed -n "s/\(^\|.* \)$1=\([0-9.]*\).*/\2/p" "$work/window-$2.txt" | median; }
# A step's peak over what the read held, each round's, median.
over_held() { awk -v k="$1" '{ for (i = 1; i <= NF; i++) { split($i, f, "="); v[f[1]] = f[2] }
    print (v[k "_peak_mib"] - v["before_mib"]) / (v["after_mib"] - v["before_mib"]) }' "$work/window-$2.txt" | median; }
winwork="Z:$(printf '%s' "$work" | tr / '\\')"
echo
echo "| Win32 window under wine, lines | wire MiB | click to text complete s | of it after the dialog s | longest freeze: read s | Find of the last line s | F3 s | Shift+F3 s | Save s | Archive s | longest freeze: Find, F3, Save, Archive s | held after the read MiB | held over wire | peak over held: read, Save, Archive | goal at 4,000,000 lines: Find and F3 ≤ 0.1 s, no freeze > 0.1 s, held ≤ 3 × wire, each peak ≤ 1.2 × held |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for lines in $(echo "$sizes" | tr , ' '); do
    awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "Чек № %d  сумма %d.%02d руб.\n", i, i % 977, i % 100 }' >"$work/journal.txt"
    : >"$work/window-$lines.txt"
    : >"$work/wire-$lines.txt"
    for _ in $(seq "$rounds"); do
        if [ -n "$cpus" ]; then
            taskset -c "$cpus" "$sim" --port 4999 --journal "$work/journal.txt" >"$work/sim.txt" &
        else
            "$sim" --port 4999 --journal "$work/journal.txt" >"$work/sim.txt" &
        fi
        simpid=$!
        for _ in $(seq 300); do grep -q "listening on" "$work/sim.txt" && break; sleep 0.1; done
        "$floor" --wire 4999 | sed -n 's/.*reply_bytes=\([0-9]*\).*/\1/p' >>"$work/wire-$lines.txt"
        pin timeout 3600 "$run" "$bench" "$winwork" >>"$work/window-$lines.txt" ||
            { echo "bench-window: the window's read of $lines lines failed" >&2; exit 1; }
        grep -q "lines=$lines " "$work/window-$lines.txt" || { echo "bench-window: the window read another count" >&2; exit 1; }
        kill $simpid; wait $simpid 2>/dev/null || :; simpid=
    done
    wire=$(median <"$work/wire-$lines.txt")
    wire_mib=$(awk -v w="$wire" 'BEGIN { printf "%.1f", w / 1048576 }')
    held=$(awk '{ for (i = 1; i <= NF; i++) { split($i, f, "="); v[f[1]] = f[2] } print v["after_mib"] - v["before_mib"] }' \
        "$work/window-$lines.txt" | median)
    read=$(figure read_s "$lines") dialog=$(figure dialog_s "$lines")
    find=$(figure find_s "$lines") f3=$(figure f3_s "$lines") shift_f3=$(figure shift_f3_s "$lines")
    freezes=$(for k in find f3 shift_f3 save archive; do figure ${k}_freeze_s "$lines"; done | sort -n | tail -n 1)
    peaks="$(over_held read "$lines") $(over_held save "$lines") $(over_held archive "$lines")"
    goal=$(awk -v n="$lines" -v find="$find" -v f3="$f3" -v sf3="$shift_f3" -v rf="$(figure read_freeze_s "$lines")" \
        -v fr="$freezes" -v held="$held" -v wire="$wire_mib" -v peaks="$peaks" 'BEGIN {
        if (n != 4000000) { print "(at 4,000,000 lines)"; exit }
        split(peaks, p, " ")
        ok = find <= 0.1 && f3 <= 0.1 && sf3 <= 0.1 && rf <= 0.1 && fr <= 0.1 && held <= 3 * wire && p[1] <= 1.2 && p[2] <= 1.2 && p[3] <= 1.2
        print ok ? "met" : "**not met**" }')
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.1f | %.2f | %s | %s |\n" "$lines" "$wire_mib" "$read" \
        "$(awk -v r="$read" -v d="$dialog" 'BEGIN { printf "%.3f", r - d }')" "$(figure read_freeze_s "$lines")" \
        "$find" "$f3" "$shift_f3" "$(figure save_s "$lines")" "$(figure archive_s "$lines")" "$freezes" "$held" \
        "$(awk -v h="$held" -v w="$wire_mib" 'BEGIN { print h / w }')" \
        "$(echo "$peaks" | awk '{ printf "%.2f, %.2f, %.2f", $1, $2, $3 }')" "$goal"
done
echo
echo "Each round's figures (readekl-bench-window.exe), by size:"
echo
echo '```'
for lines in $(echo "$sizes" | tr , ' '); do cat "$work/window-$lines.txt"; done
echo '```'
