#!/bin/sh
# The synopsis on ekl's page (docs/ekl.md) is the one ekl --help prints: each "Usage:" and
# "or:" line, without its lead, is a line of the page's block.
# Usage: readme_synopsis.sh EKL docs/ekl.md
ekl=$1 readme=$2
"$ekl" --help | sed -n 's/^Usage: \(ekl .*\)$/\1/p; s/^  or:  \(ekl .*\)$/\1/p' >"${TMPDIR:-/tmp}/ekl-synopsis.$$"
# The block: the lines from the first "ekl [OPTIONS]" line to the fence after it.
awk '/^ekl \[OPTIONS\]/ { on = 1 } on && /^```/ { exit } on { print }' "$readme" >"${TMPDIR:-/tmp}/readme-synopsis.$$"
if diff -u "${TMPDIR:-/tmp}/readme-synopsis.$$" "${TMPDIR:-/tmp}/ekl-synopsis.$$"; then
    status=0
    echo "the synopsis on ekl's page is the one of ekl --help"
else
    status=1
    echo "the synopsis on ekl's page differs from ekl --help (above: - page, + ekl)"
fi
rm -f "${TMPDIR:-/tmp}/ekl-synopsis.$$" "${TMPDIR:-/tmp}/readme-synopsis.$$"
exit $status
