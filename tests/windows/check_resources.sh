#!/bin/sh
# check_resources.sh VERSION PROGRAM.exe...: each program carries a manifest
# that declares long paths and runs without elevation, and a version resource
# with the project's version (what Properties, Details shows).
set -eu
version=$1
shift
status=0
# Bytes as hex digits, for a search of UTF-16 text (grep takes no NUL).
hex() { od -An -v -tx1 | tr -d ' \n'; }
for program in "$@"; do
    name=$(basename "$program")
    for word in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
                'requestedExecutionLevel level="asInvoker"'; do
        grep -qF "$word" "$program" || { echo "$name: no manifest with $word"; status=1; }
    done
    dump=$(hex < "$program")
    for field in "OriginalFilename" "$name" "$version"; do
        probe=$(printf '%s' "$field" | iconv -f UTF-8 -t UTF-16LE | hex)
        case $dump in
            *"$probe"*) ;;
            *) echo "$name: no version resource with $field"; status=1 ;;
        esac
    done
    echo "$name: manifest and version $version"
done
exit $status
