#!/bin/sh
# utf16-crlf.sh IN OUT: OUT is IN (UTF-8) as Windows writes a task's XML:
# UTF-16 LE with a byte order mark and CR LF line ends.
set -eu
{ printf '\377\376'; sed 's/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } >"$2.tmp"
mv "$2.tmp" "$2"
