#!/bin/sh
# make-windows-screenshot.sh [BUILD_WIN64]: makes docs/readekl-win32-main-window.png,
# readekl.exe after a read of the simulator's sample journal, under wine on an
# X server of its own. wine's virtual desktop draws the frame and the caption
# (with wine's Marlett font for the caption buttons, from fonts-wine when it is
# there). Needs a Windows build (make windows) and ImageMagick's import and
# convert (among the packages `make deps` installs, since the window's tests
# grab the screen with import too). Run it inside netns-run or where
# 127.0.0.1:4999 is free.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-win64}
out=$root/docs/readekl-win32-main-window.png
wine=${READEKL_WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
pids=
cleanup() {
    "${wine%64}server" -k 2>/dev/null || true
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$pids $!"
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
"$wine" wineboot --init >/dev/null 2>&1
"${wine%64}server" -w
[ -f /usr/share/wine/fonts/marlett.ttf ] && cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

"$wine" "$build/src/sim/ecr-server-sim.exe" --port 4999 >"$work/sim.out" 2>&1 &
pids="$pids $!"
while ! grep -q listening "$work/sim.out"; do sleep 0.1; done
"$wine" explorer /desktop=readekl,640x480 "$build/src/win32/readekl.exe" &
pids="$pids $!"
geometry=
while [ -z "$geometry" ]; do
    sleep 1
    geometry=$(xwininfo -root -tree 2>/dev/null | grep '"Read EKL [^f]' | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -n 1)
done
# "Read EKL" in the stored layout, below the caption and the frame.
left=$(echo "$geometry" | cut -d+ -f2) top=$(echo "$geometry" | cut -d+ -f3)
height=$(echo "$geometry" | cut -dx -f2 | cut -d+ -f1)
xdotool mousemove $((left + 4 + 415 - 7 - 37)) $((top + height - 4 - 36 + 18)) click 1
sleep 4
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "$geometry" +repage "$out"
echo "$out"
