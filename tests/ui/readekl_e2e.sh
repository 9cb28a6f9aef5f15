#!/usr/bin/env bash
# The real program in a real X server: start the simulator on the window's
# endpoint, click "Read EKL", and compare the window's text (copied out through
# the clipboard) with the journal that ekl reads from the same server.
# usage: readekl_e2e.sh READEKL ECR_SERVER_SIM EKL
set -euo pipefail
readekl=$1 sim=$2 ekl=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tries=$1; shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}

# An X server that answers. Display numbers are the machine's while an X
# server's abstract socket is its network namespace's, so on a machine where
# others run X servers in namespaces of their own a display that Xvfb took may
# not answer here: then another one.
xvfb_answers() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 100 test -s "$work/display" || return 1
    export DISPLAY=":$(cat "$work/display")"
    wait_for 50 xdpyinfo >/dev/null 2>&1 && return 0
    kill "${pids[-1]}" 2>/dev/null || true
    return 1
}
started=
for _ in 1 2 3 4 5; do xvfb_answers && { started=yes; break; }; done
[ -n "$started" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

"$sim" --port 4999 >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for 100 test -s "$work/sim.out" || { echo "ecr-server-sim did not start"; cat "$work/sim.err"; exit 1; }

"$ekl" read --port 4999 >"$work/expected.txt"
[ -s "$work/expected.txt" ] || { echo "ekl read gave nothing"; exit 1; }

# Settings of its own: where an earlier window was closed must not move this one.
export XDG_CONFIG_HOME="$work/config"
"$readekl" 2>"$work/readekl.err" &
pids+=($!)
find_window() { window=$(xdotool search --name '^Read EKL [^a-z]+ ECR [0-9]+$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for 200 find_window || { echo "the main window did not appear"; cat "$work/readekl.err"; exit 1; }
wait_for 50 xdotool getwindowgeometry "$window" >/dev/null

# "Read EKL" sits at the right of the bottom panel, 75 x 25 at 7 from the
# window's right edge and 5 from its bottom.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 45)) $((HEIGHT - 18)) click 1

# Select the memo's text and copy it, until it is the journal.
copy_matches() {
    xdotool mousemove --window "$window" 100 100 click 1 key ctrl+a key ctrl+c
    xclip -o -selection clipboard >"$work/window.txt" 2>/dev/null || return 1
    cmp -s "$work/expected.txt" "$work/window.txt"
}
if ! wait_for 200 copy_matches; then
    echo "the window's text is not the journal:"
    diff "$work/expected.txt" "$work/window.txt" | head -n 20
    cat "$work/readekl.err"
    exit 1
fi
echo "window shows the journal: $(wc -l <"$work/expected.txt") lines"

# A triple click selects one line of the journal, and copies as that line.
# Each try waits first, away from the clicks before, so that its first click
# makes no double click with theirs; a busy machine may stretch the three
# clicks past the double-click time, so it tries again.
one_line_copied() {
    sleep 1
    xdotool mousemove --window "$window" 60 140 click --repeat 3 --delay 30 1 key ctrl+c
    xclip -o -selection clipboard >"$work/line.txt" 2>/dev/null || return 1
    [ "$(wc -l <"$work/line.txt")" = 1 ] && grep -Fxq -- "$(cat "$work/line.txt")" "$work/expected.txt"
}
if ! wait_for 5 one_line_copied; then
    echo "a triple click did not copy one line of the journal:"
    head -n 5 "$work/line.txt"
    exit 1
fi
echo "a triple click copies one line: $(cat "$work/line.txt")"

# Ctrl+S saves what was read: the save dialog takes a name, and the file holds
# the bytes ekl read -o writes (UTF-8, the dialog's first choice).
"$ekl" read --port 4999 -o "$work/ekl.txt"
xdotool mousemove --window "$window" 100 100 click 1 key ctrl+s
dialog=
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Save EKL as$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
wait_for 100 dialog_shown || { echo "Ctrl+S showed no save dialog"; cat "$work/readekl.err"; exit 1; }
# The name goes in pasted, whole (typed keys can be lost on a busy machine).
# Keys go to the window under the pointer (an X server without a window
# manager), so the pointer rests on the dialog while it is there.
printf '%s' "$work/saved.txt" | xclip -selection clipboard
sleep 0.3
xdotool mousemove --window "$dialog" 200 20 key ctrl+a key ctrl+v key Return
wait_for 100 test -s "$work/saved.txt" || { echo "Save wrote no file"; ls "$work"; cat "$work/readekl.err"; exit 1; }
cmp "$work/ekl.txt" "$work/saved.txt" || { echo "Save did not write what ekl read -o writes"; exit 1; }
echo "Save EKL as wrote the bytes of ekl read -o: $(wc -c <"$work/saved.txt") bytes"

# readekl FILE opens an export read-only: its title names the file, and its
# text is the journal's.
kill "${pids[-1]}" 2>/dev/null || true
"$readekl" "$work/ekl.txt" 2>"$work/readekl-file.err" &
pids+=($!)
find_file_window() {
    window=$(xdotool search --name '^ekl\.txt \(read-only\) [^a-z]+ Read EKL [^a-z]+ ECR 1$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
wait_for 200 find_file_window || { echo "readekl FILE showed no window named for the file"; cat "$work/readekl-file.err"; exit 1; }
wait_for 50 xdotool getwindowgeometry "$window" >/dev/null
if ! wait_for 200 copy_matches; then
    echo "readekl FILE does not show the file's journal:"
    diff "$work/expected.txt" "$work/window.txt" | head -n 20
    exit 1
fi
echo "readekl FILE shows the export: $(wc -l <"$work/window.txt") lines"
