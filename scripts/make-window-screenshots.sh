#!/bin/sh
# make-window-screenshots.sh [BUILD]: makes the pictures of the Qt window's
# newer pieces in docs/, readekl under Xvfb against the simulator: the status
# between the buttons and the scroll bar after a read, the clear question's
# warning after a cancelled read, the save dialog, a match of Find, the
# question and the box of Archive EKL, the wait for a server that stopped
# answering, and the main window after a read of the sample journal. Needs
# a build (make build), Xvfb, xdotool and ImageMagick's import and convert
# (all among the packages `make deps` installs). Run it inside netns-run or
# where 127.0.0.1:4999 is free.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
pids=
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$pids $!"
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work"
# The file dialogs start in the documents: here an empty folder of the run's own.
mkdir "$work/EKL" "$work/config"
echo "XDG_DOCUMENTS_DIR=\"$work/EKL\"" >"$work/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$work/config"

sim=
start_sim() {
    [ -n "$sim" ] && { kill "$sim"; wait "$sim" 2>/dev/null || true; }
    "$build/src/sim/ecr-server-sim" --port 4999 "$@" >"$work/sim.out" 2>&1 &
    sim=$!
    pids="$pids $sim"
    while ! grep -q listening "$work/sim.out"; do sleep 0.1; done
}
# The whole screen, cut to what is not the black of the empty screen.
shot() { sleep 1; import -window root "$work/screen.png"; convert "$work/screen.png" -trim +repage "$root/docs/$1"; echo "docs/$1"; }

start_sim --generate 2000
cd "$work"
"$build/src/ui/readekl" &
pids="$pids $!"
window=
while [ -z "$window" ]; do sleep 0.2; window=$(xdotool search --name '^Read EKL [^a-z]+ ECR [0-9]+$' 2>/dev/null | head -n 1); done
sleep 1
# The buttons sit on the window's bottom edge, below the menu bar and the text.
button_row() { eval "$(xdotool getwindowgeometry --shell "$window")"; echo $((HEIGHT - 24)); }
read_button() { xdotool mousemove --window "$window" 370 "$(button_row)" click 1; }
clear_button() { xdotool mousemove --window "$window" 43 "$(button_row)" click 1; }
read_button
sleep 2
shot readekl-status-and-scroll-bar.png

# Find: Ctrl+F, a receipt number, Enter: the match selected and in view.
xdotool mousemove --window "$window" 100 100 click 1 key ctrl+Home ctrl+f
sleep 1
xdotool type --delay 10 "1500"
xdotool key Return
shot readekl-find.png

# Save EKL as: Ctrl+S shows the save dialog with its two code pages.
xdotool mousemove --window "$window" 100 100 click 1 key ctrl+s
while ! xdotool search --name '^Save EKL as$' >/dev/null 2>&1; do sleep 0.2; done
sleep 1
shot readekl-save-dialog.png
xdotool key Escape

# Archive EKL: the file, the question, then the box that says what happened.
start_sim --generate 200
xdotool mousemove --window "$window" 100 100 click 1 key ctrl+shift+s
while ! xdotool search --name '^Archive EKL$' >/dev/null 2>&1; do sleep 0.2; done
sleep 1
xdotool type --delay 5 "$work/EKL/ekl-archive.txt"
xdotool key Return
sleep 1
shot readekl-archive-question.png
xdotool key shift+Tab Return
sleep 2
shot readekl-archive-done.png
xdotool key Return

# A read the server stops answering: the wait beside the status; then the
# cancel, and Clear EKL: the status and the question's warning.
start_sim --stall 3
read_button
sleep 5.5
shot readekl-waiting-for-the-server.png
xdotool key Escape
sleep 1
clear_button
shot readekl-clear-warning.png
xdotool key Escape

# The main window after a read of the sample journal.
start_sim
read_button
sleep 2
shot readekl-main-window.png
