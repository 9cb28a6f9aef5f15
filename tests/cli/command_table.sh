#!/bin/sh
# ekl's commands, its man page and the Windows README against the command
# table they are made from: ekl --help lists the table's words in its order
# and ekl takes each of them; the man page's name line lists them, and the
# README's line of ekl.exe says what each does.
# Usage: command_table.sh EKL EklCommandWords.txt README.txt [ekl.1.gz]
ekl=$1 table=$2 readme=$3 man=$4
status=0
fail() { echo "$*"; status=1; }

# "a", "a or b", "a, b or c", of the arguments.
listed() {
    out=
    while [ $# -gt 0 ]; do
        if [ -z "$out" ]; then out=$1
        elif [ $# -eq 1 ]; then out="$out or $1"
        else out="$out, $1"; fi
        shift
    done
    printf '%s\n' "$out"
}

words=$(sed '/^[[:space:]]*#/d' "$table" | awk 'NF { print $2 }')
does=$(sed '/^[[:space:]]*#/d' "$table" | awk 'NF { print $3 }')
[ -n "$words" ] || fail "no command lines in $table"

helped=$("$ekl" --help | sed -n '/^Commands:$/,/^$/ s/^  \([a-z][a-z]*\)  .*/\1/p')
[ "$helped" = "$words" ] || fail "ekl --help lists the commands '$(echo $helped)', the table '$(echo $words)'"

for word in $words; do
    "$ekl" "$word" --no-such-option 2>&1 | grep -q "^ekl: unknown option '--no-such-option'" ||
        fail "ekl does not take the command '$word'"
done

# shellcheck disable=SC2086
grep -q "ekl.exe  *$(listed $does) the EKL" "$readme" ||
    fail "README.txt's line of ekl.exe does not say '$(listed $does)'"
if [ -n "$man" ]; then
    # shellcheck disable=SC2086
    gzip -dc "$man" | sed -n '/^\.SH NAME/ { n; p; }' | grep -q "^ekl \\\\- $(listed $words) " ||
        fail "the man page's name line does not list '$(listed $words)'"
fi
[ $status -eq 0 ] && echo "ekl, its man page and README.txt follow the command table"
exit $status
