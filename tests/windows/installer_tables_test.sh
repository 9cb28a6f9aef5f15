#!/bin/sh
# installer_tables_test.sh MSIINFO MSI NEXT_MSI VERSION NEXT_VERSION UPGRADE_CODE MANUFACTURER
# The installers' own tables, read with msiinfo: a 64-bit, per-machine package of
# the project's version and manufacturer, and the later one (NEXT_MSI, the upgrade
# test's) a different product of the same upgrade code.
set -eu
msiinfo=$1 msi=$2 next_msi=$3 version=$4 next_version=$5 upgrade_code=$6 manufacturer=$7

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
property() { "$msiinfo" export "$1" Property | tr -d '\r' | awk -F '\t' -v p="$2" '$1 == p { print $2 }'; }

while read -r file name expected; do
    got=$(property "$file" "$name")
    [ "$got" = "$expected" ] || fail "$(basename "$file"): $name is '$got', not '$expected'"
    echo "$(basename "$file"): $name = $got"
done <<CASES
$msi ProductName readekl
$msi ProductVersion $version
$msi Manufacturer $manufacturer
$msi UpgradeCode {$upgrade_code}
$msi ALLUSERS 1
$next_msi ProductVersion $next_version
$next_msi UpgradeCode {$upgrade_code}
CASES

[ "$(property "$msi" ProductCode)" != "$(property "$next_msi" ProductCode)" ] \
    || fail "both versions have the product code $(property "$msi" ProductCode)"
"$msiinfo" suminfo "$msi" | grep -q '^Template: x64;' || fail "$(basename "$msi") is not a 64-bit package"
