#!/bin/sh
# make-windows-icon.sh: makes packaging/windows/readekl.ico, the icon resource of
# readekl.exe, from the shipped drawing packaging/readekl.svg, at the sizes
# Windows asks for (16 to 256 pixels; 256 as PNG inside the .ico). Run it after
# a change of the drawing and commit the .ico: the build takes the committed
# file, so its tools (rsvg-convert from librsvg2-bin, icotool from icoutils)
# are not among the packages the build needs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/packaging/readekl.svg
ico=$root/packaging/windows/readekl.ico
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in rsvg-convert icotool; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done
set --
for size in 16 20 24 32 40 48 64 256; do
    rsvg-convert --width "$size" --height "$size" --format png --output "$work/$size.png" "$svg"
    if [ "$size" = 256 ]; then set -- "$@" --raw="$work/$size.png"; else set -- "$@" "$work/$size.png"; fi
done
icotool --create --output "$ico" "$@"
echo "$ico:"
icotool --list "$ico"
