#!/usr/bin/env bash
# Starts readekl against an ECR Server on 127.0.0.1:4999: the one already
# listening there, or else a simulated one with its sample journal, which is
# stopped again when the window closes. Without a display it reads the journal
# with ekl instead and prints it.
set -euo pipefail
build=${1:?usage: run-readekl.sh BUILD_DIR}
readekl="$build/src/ui/readekl"
sim="$build/src/sim/ecr-server-sim"
ekl="$build/src/cli/ekl"

listening() { (exec 3<>/dev/tcp/127.0.0.1/4999) 2>/dev/null; }

sim_pid=
stop_sim() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null; true; }
trap stop_sim EXIT

if listening; then
    echo "Using the ECR Server already listening on 127.0.0.1:4999."
else
    out=$(mktemp)
    "$sim" --port 4999 >"$out" &
    sim_pid=$!
    # The simulator prints one line when it is ready; give up if it ends first.
    for _ in $(seq 100); do
        [ -s "$out" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    line=$(head -n 1 "$out"); rm -f "$out"
    if [ -z "$line" ]; then
        echo "make run: ecr-server-sim did not start" >&2
        exit 1
    fi
    echo "$line (stopped at the end)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open;" >&2
    echo "reading the journal with ekl instead. On a desktop, make run opens the window." >&2
    "$ekl" read
else
    "$readekl"
fi
