#!/bin/sh
# bench-windows.sh WINBUILD SIM LINES ROUNDS [CPUS]: `make bench-windows`. Reads a
# generated journal of LINES lines from the native simulator SIM under wine with
# the Winsock floor client, ekl.exe read -q and the read job with its status
# (ekl-bench-job.exe; its statuses synchronised, and queued as the windows
# queue them), in alternating rounds, on LINES and on LINES/10 lines, and
# prints the median time of each whole process (wine's start included), the
# microseconds per request of the difference of the two reads (the requests
# alone), and the ratios to the floor of the same round. Then each client runs
# on both journals under strace, and its wineserver calls per request are
# printed, of the difference as well: a call is one 64-byte reply read from the
# server's pipe. They are counted twice: from the simulator at full speed, where
# a reply is usually there when the client asks for it, and from one that waits
# 1 ms before each reply (LINES/10 and LINES/100 lines), where every receive must
# wait. CPUS: a CPU list for taskset (the wineserver too). Wine is not Windows:
# these are figures of wine.
set -eu
win=$1 sim=$2 lines=$3 rounds=$4 cpus=${5:-}
run="$win/wine-run.sh"
floor="$win/bench/windows/ekl-floor.exe"
ekl="$win/src/cli/ekl.exe"
job="$win/bench/windows/ekl-bench-job.exe"
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
work=$(mktemp -d)
simpid=
# At the end the persistent wineserver goes too: its sockets are made in its own
# network namespace, so one left running would serve the next wine program of
# this prefix from there.
trap 'status=$?; [ -z "$simpid" ] || kill $simpid 2>/dev/null || :; WINEPREFIX="$win/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || :; rm -rf "$work"; exit $status' EXIT

# start_sim LINES NAME [OPTION...]: a simulator with a generated journal of
# LINES lines; its port in $port.
start_sim() {
    count=$1 name=$2
    shift 2
    # Not through pin: $! must be the simulator's own pid (taskset execs it),
    # not a subshell's, or the trap would leave the simulator running.
    if [ -n "$cpus" ]; then
        taskset -c "$cpus" "$sim" --generate "$count" --port 0 "$@" > "$work/$name.txt" &
    else
        "$sim" --generate "$count" --port 0 "$@" > "$work/$name.txt" &
    fi
    simpid="$simpid $!"
    for _ in $(seq 300); do grep -q "listening on" "$work/$name.txt" && break; sleep 0.1; done
    port=$(sed -n 's/.*listening on [^ ]*:\([0-9][0-9]*\).*/\1/p' "$work/$name.txt" | head -n 1)
    [ -n "$port" ] || { echo "bench-windows: the simulator did not start" >&2; exit 1; }
}
# The requests of a read of LINES lines: COP_REQ, then one per 4 lines, and one
# more for the end marker when LINES is a multiple of 4.
requests_of() { echo $(( 1 + ($1 + 3) / 4 + ($1 % 4 == 0 ? 1 : 0) )); }
small=$(( lines / 10 ))
start_sim "$small" sim-small
smallport=$port
start_sim "$lines" sim
mainport=$port
requests=$(requests_of "$lines")
slow=$(( lines / 100 ))
start_sim "$small" sim-slow --delay 1
slowport=$port
start_sim "$slow" sim-slower --delay 1
slowerport=$port
port=$mainport

# Untimed: the wine prefix is made, the wineserver runs for the whole benchmark,
# and every client reads the whole journal.
pin env WINEPREFIX="$win/wine-prefix" /usr/lib/wine/wineserver -p30 2>/dev/null || true
"$run" "$ekl" --version > /dev/null
pin "$run" "$floor" "$port" > "$work/floor.txt"
pin "$run" "$ekl" read -q --port "$port" > "$work/ekl.txt"
[ "$(wc -l < "$work/floor.txt")" -eq "$lines" ] && [ "$(wc -l < "$work/ekl.txt")" -eq "$lines" ] ||
    { echo "bench-windows: a client read another count of lines" >&2; exit 1; }
pin "$run" "$job" "$port" | grep -q "lines=$lines " || { echo "bench-windows: the job read another count" >&2; exit 1; }
pin "$run" "$job" "$port" --queued | grep -q "lines=$lines " || { echo "bench-windows: the job read another count" >&2; exit 1; }

# client NAME PORT: the command line of client NAME (floor, ekl, job) on PORT.
client() {
    case $1 in
    floor) echo "$floor $2" ;;
    ekl) echo "$ekl read -q --port $2" ;;
    job) echo "$job $2" ;;
    jobq) echo "$job $2 --queued" ;;
    esac
}
seconds() {
    start=$(date +%s.%N)
    # shellcheck disable=SC2046 # the command line splits at its spaces
    pin "$run" $(client "$1" "$2") > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}
few=$(requests_of "$small")
# Each round times every client on both journals: the difference of the two
# runs is the cost of the requests alone, without wine's start and end.
: > "$work/times"
for round in $(seq "$rounds"); do
    f=$(seconds floor "$port") fs=$(seconds floor "$smallport")
    e=$(seconds ekl "$port") es=$(seconds ekl "$smallport")
    j=$(seconds job "$port") js=$(seconds job "$smallport")
    q=$(seconds jobq "$port") qs=$(seconds jobq "$smallport")
    echo "round $round: floor $f s ($fs s for $small lines), ekl.exe $e s ($es s), job $j s ($js s), queued $q s ($qs s)"
    echo "$f $e $j $fs $es $js $q $qs" >> "$work/times"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
column() { awk -v n="$big" -v m="$few" "{print $1}" "$work/times" | median; }
big=$requests
echo
echo "$lines lines ($requests requests) and $small lines ($few requests), $rounds rounds, $(date +%F), $(/usr/lib/wine/wine64 --version 2>/dev/null || echo wine), CPUs ${cpus:-all}"
echo
echo "| client under wine | median s, $lines lines | ratio to floor, whole process | µs per request (difference) | ratio to floor per request | goal |"
echo "|---|---|---|---|---|---|"
printf "| Winsock floor (ekl-floor.exe) | %.3f | 1 | %.0f | 1 | |\n" "$(column '$1')" "$(column '($1 - $4) / (n - m) * 1e6')"
printf "| ekl.exe read -q | %.3f | %.2f | %.0f | %.2f | <= 1.2 |\n" "$(column '$2')" "$(column '$2 / $1')" \
    "$(column '($2 - $5) / (n - m) * 1e6')" "$(column '($2 - $5) / ($1 - $4)')"
printf "| read job + status (ekl-bench-job.exe) | %.3f | %.2f | %.0f | %.2f | |\n" "$(column '$3')" "$(column '$3 / $1')" \
    "$(column '($3 - $6) / (n - m) * 1e6')" "$(column '($3 - $6) / ($1 - $4)')"
printf "| read job + queued status, as the windows (--queued) | %.3f | %.2f | %.0f | %.2f | <= 1.2 |\n" "$(column '$7')" "$(column '$7 / $1')" \
    "$(column '($7 - $8) / (n - m) * 1e6')" "$(column '($7 - $8) / ($1 - $4)')"

# calls NAME PORT: the wineserver calls of one run of client NAME on PORT: its
# own process's threads', then its busiest thread's (the one that talks to the
# socket). The wineserver already runs (persistent, started above and kept
# alive by the run before), so strace follows the client, and the wine
# processes it may start (services.exe and the like); their calls are left out,
# as they do not come from the client. A thread belongs to the client when the
# client or one of its threads made it (clone with CLONE_THREAD). Each run has a
# file of its own: a wine process that a traced run started may outlive it.
calls() {
    "$run" "$ekl" --version > /dev/null
    out=$(mktemp "$work/strace.XXXXXX")
    # shellcheck disable=SC2046 # the command line splits at its spaces
    pin strace -f -qq -s 0 -e trace=read,clone,clone3 -e signal=none -o "$out" "$run" $(client "$1" "$2") > /dev/null
    if grep -q epoll_wait "$out"; then echo "bench-windows: strace followed the wineserver" >&2; exit 1; fi
    awk '
        # A thread may show up before the call that made it returns: follow to the end.
        function leader(t) { while ((t in group) && group[t] != t) t = group[t]; return t }
        { if (!($1 in group)) group[$1] = $1; if (first == "") first = $1 }
        # The flags are on the line of the call, the new thread on the result.
        / clone3?\(/ { thread[$1] = ($0 ~ /CLONE_THREAD/) }
        /(clone3?\(|<\.\.\. clone3? resumed>).*\) = [0-9]+$/ { group[$NF] = thread[$1] ? leader($1) : $NF }
        /read(\(| resumed>).*, 64\) += 64$/ { reads[$1]++ }
        END {
            for (t in reads) if (leader(t) == first) { all += reads[t]; if (reads[t] > top) top = reads[t] }
            print all + 0, top + 0
        }' "$out"
}
# perrequest NAME PORT PORT2 N N2: calls per request of the difference of the
# runs on PORT (N requests) and PORT2 (N2), the client's threads' and its
# busiest thread's.
perrequest() {
    a=$(calls "$1" "$2")
    b=$(calls "$1" "$3")
    echo "$a $b" | awk -v n="$4" -v m="$5" '{printf "%.2f | %.2f", ($1 - $3) / (n - m), ($2 - $4) / (n - m)}'
}
slowreq=$(requests_of "$slow")
row() {
    echo "| $1 | $(perrequest "$2" "$port" "$smallport" "$big" "$few") | $(perrequest "$2" "$slowport" "$slowerport" "$few" "$slowreq") | $3 |"
}
echo
echo "wineserver calls per request (strace; the difference of a read of $lines and of $small lines at full speed,"
echo "and of $small and $slow lines from a simulator that waits 1 ms before each reply)"
echo
echo "| client under wine | full speed: the client's threads | its socket thread | every reply waited for: the client's threads | its socket thread | goal |"
echo "|---|---|---|---|---|---|"
row "Winsock floor (ekl-floor.exe)" floor ""
row "ekl.exe read -q" ekl "<= 5"
row "read job + status (ekl-bench-job.exe)" job ""
row "read job + queued status, as the windows (--queued)" jobq ""
