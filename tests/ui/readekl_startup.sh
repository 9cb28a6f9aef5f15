#!/usr/bin/env bash
# The program's start before any window: --help and --version print and exit,
# an unknown option is refused with the usage line and status 2, and without a
# display (or with one Qt cannot use) it says so in one line and exits 1
# instead of Qt's abort; with a platform that needs no display it starts.
# usage: readekl_startup.sh READEKL
set -uo pipefail
readekl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Runs readekl with the environment given before --, the arguments after it;
# sets status, out, err.
run() {
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" timeout 20 "$readekl" "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
}

for option in --help -h; do
    run -- "$option"
    [ "$status" = 0 ] || fail "$option: status $status"
    [[ "$out" == "Usage: readekl [--ecr N] [FILE] [--help | --version]"* ]] || fail "$option: $out"
    [ -z "$err" ] || fail "$option wrote to stderr: $err"
done
# The window's shortcuts, each of its commands that has one.
for line in "  Ctrl+O        Open export…" "  Ctrl+S        Save EKL as…" "  Ctrl+Shift+S  Archive EKL…" \
    "  Ctrl+P        Print…" "  Ctrl+Q        Quit" "  Ctrl+C        Copy" "  Ctrl+A        Select All" \
    "  Ctrl+F        Find…" "  F3            Find Next" "  Shift+F3      Find Previous"; do
    grep -qxF -- "$line" "$work/out" || fail "--help does not list '$line'"
done

run -- --version
[ "$status" = 0 ] && [[ "$out" =~ ^readekl\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: status $status, $out"

nodisplay="readekl: no display (DISPLAY is not set); use ekl to read the journal from a terminal"
for platform in "" xcb "wayland" "xcb;wayland"; do
    run ${platform:+QT_QPA_PLATFORM=$platform} --
    [ "$status" = 1 ] || fail "no display, platform '$platform': status $status"
    [ "$err" = "$nodisplay" ] || fail "no display, platform '$platform': $err"
    [ -z "$out" ] || fail "no display, platform '$platform' wrote to stdout: $out"
done
run -- -platform xcb
[ "$status" = 1 ] && [ "$err" = "$nodisplay" ] || fail "-platform xcb without a display: status $status, $err"

# A display named that Qt cannot start on: readekl's own line, not Qt's abort.
run DISPLAY=:987 --
[ "$status" = 1 ] || fail "DISPLAY with no X server: status $status"
[ "$err" = "readekl: no display (cannot connect to DISPLAY :987); use ekl to read the journal from a terminal" ] ||
    fail "DISPLAY with no X server: $err"
run DISPLAY=:987 QT_QPA_PLATFORM=bogus --
[ "$status" = 1 ] || fail "QT_QPA_PLATFORM=bogus: status $status"
[ "$err" = "readekl: no display (Qt has no platform bogus); use ekl to read the journal from a terminal" ] ||
    fail "QT_QPA_PLATFORM=bogus: $err"
run WAYLAND_DISPLAY=nowhere XDG_RUNTIME_DIR="$work" --
[ "$status" = 1 ] || fail "WAYLAND_DISPLAY without the plugin: status $status"
[ "$err" = "readekl: no display (Qt has no wayland platform for WAYLAND_DISPLAY nowhere); use ekl to read the journal from a terminal" ] ||
    fail "WAYLAND_DISPLAY without the plugin: $err"

# An unknown option or a bad --ecr is refused before any window, with the usage
# line; Qt's own options are Qt's.
usage="usage: readekl [--ecr N] [FILE] [--help | --version]"
for args in "--bogus" "-x" "--ecr 0" "--ecr 256" "--ecr" "one.txt two.txt" "--ecr 2 --ecr 3"; do
    # shellcheck disable=SC2086
    run QT_QPA_PLATFORM=offscreen -- $args
    [ "$status" = 2 ] || fail "$args: status $status"
    [[ "$err" == "readekl: "*$'\n'"$usage" ]] || fail "$args: $err"
    [ -z "$out" ] || fail "$args wrote to stdout: $out"
done

# A platform that draws nowhere needs no display: the window starts and runs
# until it is stopped (timeout's status 124).
for platform in offscreen minimal; do
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$work" timeout 2 "$readekl" --ecr 2 -reverse >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 124 ] || fail "platform $platform: status $status, $(cat "$work/err")"
    grep -q "no display" "$work/err" && fail "platform $platform: $(cat "$work/err")"
done

[ "$failed" = 0 ] && echo "readekl starts, answers --help and --version, and reports a missing display"
exit "$failed"
