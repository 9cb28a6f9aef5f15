#!/bin/sh
# Two archives in two network namespaces (two containers, or two services with
# networks of their own) into one FILE in one folder: their locks cannot see
# each other, so only the placement keeps the first export from being replaced.
# Exactly one may succeed; the other clears nothing. Exit 77 (skipped) where no
# network namespace can be made.
# usage: archive_namespaces.sh EKL SIM
set -eu
ekl=$1 sim=$2
command -v unshare >/dev/null && command -v ip >/dev/null || { echo "skipped: no unshare or ip"; exit 77; }
unshare -n true 2>/dev/null || { echo "skipped: cannot make a network namespace here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/shared"

# One register in a namespace of its own: a simulator with a slow journal
# (1,000 lines, 2 ms a reply), then the archive once both sides are ready.
register() {
  name=$1
  unshare -n sh -c '
    set -u
    name=$1 ekl=$2 sim=$3 work=$4
    ip link set lo up
    awk -v n="$name" "BEGIN { for (i = 1; i <= 1000; i++) print \"Register \" n \" line \" i }" >"$work/$name.journal"
    "$sim" --journal "$work/$name.journal" --delay 2 >"$work/$name.sim.out" 2>&1 &
    simpid=$!
    for _ in $(seq 100); do "$ekl" -q read >/dev/null 2>&1 && break; sleep 0.1; done
    "$ekl" -q read >"$work/$name.before"
    touch "$work/$name.ready"
    for _ in $(seq 300); do [ -e "$work/a.ready" ] && [ -e "$work/b.ready" ] && break; sleep 0.01; done
    status=0
    "$ekl" -q archive --yes -o "$work/shared/ekl.txt" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
    "$ekl" -q read >"$work/$name.after"
    kill "$simpid"
  ' register "$name" "$ekl" "$sim" "$work"
}
register a &
register b &
wait

fail() { echo "FAILED: $*"; for n in a b; do echo "--- $n: status $(cat "$work/$n.status" 2>/dev/null)"; cat "$work/$n.err" 2>/dev/null; done; exit 1; }
ok=0
for n in a b; do
  [ -s "$work/$n.before" ] || fail "register $n's journal was not read"
  status=$(cat "$work/$n.status")
  case $status in
    0) ok=$((ok + 1))
       cmp -s "$work/$n.before" "$work/shared/ekl.txt" || fail "register $n was cleared, but FILE is not its journal"
       [ ! -s "$work/$n.after" ] || fail "register $n said it cleared, but its journal is not empty" ;;
    5) cmp -s "$work/$n.before" "$work/$n.after" || fail "register $n was refused, but its journal changed"
       grep -q "EKL not cleared" "$work/$n.err" || fail "register $n was refused without saying so" ;;
    *) fail "register $n ended with exit status $status" ;;
  esac
done
[ "$ok" -le 1 ] || fail "both registers were cleared into one FILE"
[ "$(ls -A "$work/shared")" = "ekl.txt" ] || fail "left in the folder: $(ls -A "$work/shared")"
echo "ok ($ok archived, $((2 - ok)) refused)"
