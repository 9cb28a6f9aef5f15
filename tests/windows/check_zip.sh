#!/bin/sh
# check_zip.sh CMAKE ZIP WINE_RUN VERSION LICENCE PROGRAM...: the Windows package
# holds exactly one folder named after it with README.txt (CR LF line ends),
# the scheduled task's ekl-archive-task.xml (UTF-16 with its byte order mark),
# LICENSE.txt when LICENCE is 1, and the programs; each program from the package
# starts under wine and tells VERSION.
set -eu
cmake=$1 zip=$2 wine_run=$3 version=$4 licence=$5
shift 5
name=$(basename "$zip" .zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected="$name/README.txt
$name/ekl-archive-task.xml"
[ "$licence" = 1 ] && expected="$expected
$name/LICENSE.txt"
for program in "$@"; do expected="$expected
$name/$program.exe"; done
listed=$("$cmake" -E tar tf "$zip" | sort)
expected=$(printf '%s\n' "$expected" | sort)
[ "$listed" = "$expected" ] || { printf 'zip holds:\n%s\nexpected:\n%s\n' "$listed" "$expected"; exit 1; }

cd "$work"
"$cmake" -E tar xf "$zip"
readme="$name/README.txt"
lines=$(wc -l < "$readme")
crlf=$(grep -c "$(printf '\r')\$" "$readme" || true)
[ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || { echo "README.txt: $crlf of $lines lines end in CR LF"; exit 1; }

task="$name/ekl-archive-task.xml"
[ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] || { echo "$task has no UTF-16 LE byte order mark"; exit 1; }

for program in "$@"; do
    said=$("$wine_run" "$name/$program.exe" --version | tr -d '\r')
    case $said in
        *" $version") echo "$program.exe: $said" ;;
        *) echo "$program.exe --version said: $said"; exit 1 ;;
    esac
done
