#!/bin/sh
# check_task_xml.sh WINE_RUN EKL.exe TASK_XML: the scheduled task's XML as the
# zip and the MSI hold it (UTF-16 with its byte order mark) is well-formed, in
# Task Scheduler's namespace, starts ekl.exe itself with the arguments of the
# schtasks /tr line of ekl.exe --help, starts when it can after a missed
# start, on battery too, with a time limit. Windows' own check of the schema
# (schtasks /create /xml) cannot run here: wine's takes any XML.
set -eu
wine_run=$1 ekl=$2 task=$3
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "$task has no UTF-16 LE byte order mark"
xmllint --noout "$task" || fail "$task is not well-formed"
# xmllint's XPath on the task's namespace, as text.
value() { xmllint --xpath "string(/*[local-name()='Task' and namespace-uri()='http://schemas.microsoft.com/windows/2004/02/mit/task']$1)" "$task"; }
while IFS='|' read -r path expected; do
  got=$(value "$path")
  [ "$got" = "$expected" ] || fail "$path is '$got', not '$expected'"
  printf "%s = %s\n" "$path" "$got"
done <<'CASES'
/@version|1.2
/*[local-name()='Settings']/*[local-name()='StartWhenAvailable']|true
/*[local-name()='Settings']/*[local-name()='DisallowStartIfOnBatteries']|false
/*[local-name()='Settings']/*[local-name()='StopIfGoingOnBatteries']|false
/*[local-name()='Settings']/*[local-name()='ExecutionTimeLimit']|PT1H
/*[local-name()='Settings']/*[local-name()='MultipleInstancesPolicy']|IgnoreNew
/*[local-name()='Principals']/*[local-name()='Principal']/*[local-name()='UserId']|S-1-5-18
/*[local-name()='Triggers']/*[local-name()='CalendarTrigger']/*[local-name()='ScheduleByDay']/*[local-name()='DaysInterval']|1
/*[local-name()='Actions']/*[local-name()='Exec']/*[local-name()='Command']|"C:\Program Files\readekl\ekl.exe"
CASES

# The same command as the /tr line of the help: the program, then its arguments.
"$wine_run" "$ekl" --help | tr -d '\r' >"$work/help"
tr_line=$(sed -n 's/^.* \/tr "\\"C:\\Program Files\\readekl\\ekl.exe\\" \(.*\)"$/\1/p' "$work/help")
[ -n "$tr_line" ] || fail "no /tr line that starts ekl.exe in ekl.exe --help"
arguments=$(value "/*[local-name()='Actions']/*[local-name()='Exec']/*[local-name()='Arguments']")
[ "$arguments" = "$tr_line" ] || fail "the task's arguments '$arguments' differ from the help's '$tr_line'"
printf "arguments: %s\n" "$arguments"
