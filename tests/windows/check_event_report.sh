#!/bin/sh
# check_event_report.sh WINE_RUN EKL.exe: an archive run reports its end to
# the event log, an error entry whose text says the exit status, its meaning
# and the messages. wine's ReportEventW keeps nothing, but writes an error
# entry's text into its debug channel "eventlog", which this reads.
set -eu
wine_run=$1 ekl=$2
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
# A FILE that is a folder is refused before anything reaches a server.
status=0
(cd "$work" && READEKL_WINEDEBUG=err+eventlog "$wine_run" "$ekl" archive --yes -o folder >"$work/out" 2>"$work/err") || status=$?
[ "$status" = 5 ] || fail "ekl.exe ended with $status, not 5: $(cat "$work/err")"
# The summary, then each message (the system's text of the refusal), the last
# one "EKL not cleared".
expected='err:eventlog:ReportEventW L"archive of ECR 1 into folder ended with exit status 5 (the output could not be written)\ncannot write folder: '
line=$(grep -F "$expected" "$work/err") || fail "no error entry $expected in: $(cat "$work/err")"
case $line in *'\nEKL not cleared"') ;; *) fail "the entry does not end with EKL not cleared: $line" ;; esac
printf "reported: %s\n" "$line"
