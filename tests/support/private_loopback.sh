#!/bin/sh
# Runs a command with a loopback of its own where the system allows one (a
# network namespace, as root or inside a user namespace), else as it is. The
# window's tests need its fixed endpoint 127.0.0.1:4999, which anything else on
# the machine may hold: another build's tests, a simulator, an ECR Server.
# Usage: private_loopback.sh COMMAND [ARGUMENTS...]
if command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1; then
    for flags in -n -rn; do
        if unshare $flags ip link set lo up 2>/dev/null; then
            exec unshare $flags sh -c 'ip link set lo up && exec "$@"' sh "$@"
        fi
    done
fi
exec "$@"
