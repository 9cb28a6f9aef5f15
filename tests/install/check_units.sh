#!/bin/sh
# check_units.sh UNITS_DIR EKL SIM
# The nightly archive's systemd units: systemd-analyze verify passes on both
# (as instance 1, with ExecStart's ekl pointed at EKL), systemd-analyze
# security rates the service OK, and the service's command, run by hand as the
# unit would run it (%i, %S and %L filled in with folders of a test), archives
# into the state folder, writes the checksum that sha256sum -c passes and
# appends its log line.
set -eu
units=$1 ekl=$2 sim=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd; make deps installs it)"
  exit 77
fi

work=$(mktemp -d)
simpid=
trap '[ -z "$simpid" ] || kill "$simpid" 2>/dev/null; rm -rf "$work"' EXIT
sed "s|^ExecStart=ekl |ExecStart=$ekl |" "$units/ekl-archive@.service" >"$work/ekl-archive@1.service"
cp "$units/ekl-archive@.timer" "$work/ekl-archive@1.timer"
# --man=no: the man page is the package's, not installed here.
(cd "$work" && systemd-analyze verify --man=no ./ekl-archive@1.service ./ekl-archive@1.timer) \
  || fail "systemd-analyze verify failed"
security=$(cd "$work" && systemd-analyze security --offline=yes ./ekl-archive@1.service 2>&1 | tail -1)
echo "$security" | grep -q ' OK ' || fail "systemd-analyze security: $security"
echo "$security"

# The unit's command as systemd would run it.
command=$(sed -n 's/^ExecStart=//p' "$units/ekl-archive@.service")
case $command in ekl\ archive\ *) ;; *) fail "ExecStart does not run ekl archive: $command" ;; esac
mkdir -p "$work/state/ekl" "$work/log/ekl"
printf 'Sale 1\nTotal 10.00\n\nSale 2\nTotal 20.00\n' >"$work/journal.txt"
"$sim" --port 0 --journal "$work/journal.txt" >"$work/sim.out" 2>&1 &
simpid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^ecr-server-sim listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the simulator did not start: $(cat "$work/sim.out")"
run=$(echo "$command" | sed "s|^ekl |$ekl |; s|%i|1|g; s|%S|$work/state|g; s|%L|$work/log|g")
# shellcheck disable=SC2086 # the unit's words, split as systemd splits them
name=$($run --port "$port") || fail "the unit's command failed: $run"
case $name in "$work/state/ekl/ekl-ecr1-"*.txt) ;; *) fail "the export is named '$name'" ;; esac
[ "$(cat "$name")" = "$(cat "$work/journal.txt")" ] || fail "the export differs from the journal"
(cd "$work/state/ekl" && sha256sum --strict --quiet -c "$(basename "$name").sha256") || fail "sha256sum -c failed"
grep -q '"status":0,"meaning":"success"' "$work/log/ekl/archive.log" || fail "no log line: $(cat "$work/log/ekl/archive.log")"
echo "the units verify, and their command archives, checks and logs"
