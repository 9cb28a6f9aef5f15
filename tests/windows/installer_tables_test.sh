#!/bin/sh
# installer_tables_test.sh MSIINFO MSI NEXT_MSI VERSION NEXT_VERSION UPGRADE_CODE MANUFACTURER REBUILT_MSI
# The installers' own tables, read with msiinfo: a 64-bit, per-machine package of
# the project's version and manufacturer, and the later one (NEXT_MSI, the upgrade
# test's) a different product of the same upgrade code. A second build of the same
# version (REBUILT_MSI) is a product of its own that replaces the first (a fixed
# product code would have Windows refuse it, error 1638); the shortcut's icon is
# named like its program (ICE50); Apps & features gets the install folder; it
# installs on 64-bit Windows 7 SP1 or later only.
set -eu
msiinfo=$1 msi=$2 next_msi=$3 version=$4 next_version=$5 upgrade_code=$6 manufacturer=$7 rebuilt_msi=$8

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
[ "$(property "$msi" ProductCode)" != "$(property "$rebuilt_msi" ProductCode)" ] \
    || fail "two builds of $version have the product code $(property "$msi" ProductCode)"
table() { "$msiinfo" export "$1" "$2" | tr -d '\r' | tail -n +4; }
# UpgradeCode VersionMin VersionMax Language Attributes Remove ActionProperty:
# from this version (inclusive, 256) up to the next, removed, not only detected.
same=$(table "$msi" Upgrade | awk -F '\t' -v min="$version" -v max="$next_version" \
    '$2 == min && $3 == max && $5 == 256 { print $7 }')
[ -n "$same" ] || fail "no upgrade row replaces another build of $version"
property "$msi" SecureCustomProperties | tr ';' '\n' | grep -qx "$same" \
    || fail "$same is not a secure property"
echo "$(basename "$msi"): another build of $version is replaced ($same)"
[ "$(table "$msi" Icon | cut -f1)" = readekl.exe ] || fail "the icon is not named readekl.exe"
[ "$(table "$msi" Shortcut | cut -f9)" = readekl.exe ] || fail "the shortcut's icon is not readekl.exe"
[ "$(property "$msi" ARPPRODUCTICON)" = readekl.exe ] || fail "the product icon is not readekl.exe"
table "$msi" CustomAction | grep -q "$(printf 'ARPINSTALLLOCATION\t\\[INSTALLDIR\\]')" \
    || fail "ARPINSTALLLOCATION is not set to the install folder"
at=$(table "$msi" InstallExecuteSequence | awk -F '\t' '$1 == "SetInstallLocation" { print $3 }')
[ -n "$at" ] && [ "$at" -gt 1000 ] && [ "$at" -lt 6100 ] \
    || fail "the install folder is set at step '$at', not between CostFinalize and RegisterProduct"
echo "$(basename "$msi"): icon readekl.exe, InstallLocation [INSTALLDIR] at step $at"
# The launch condition: 64-bit Windows 7 SP1 or later, checked by the
# LaunchConditions action of both sequences before anything is installed.
table "$msi" LaunchCondition | grep -qxF "$(printf 'Installed OR VersionNT64 > 601 OR (VersionNT64 = 601 AND ServicePackLevel >= 1)\treadekl needs 64-bit Windows 7 with Service Pack 1 or later.')" \
    || fail "no launch condition for Windows 7 SP1: $(table "$msi" LaunchCondition)"
for sequence in InstallUISequence InstallExecuteSequence; do
    table "$msi" $sequence | cut -f1 | grep -qx LaunchConditions || fail "$sequence checks no launch condition"
done
echo "$(basename "$msi"): launch condition Windows 7 SP1"
"$msiinfo" suminfo "$msi" | grep -q '^Template: x64;' || fail "$(basename "$msi") is not a 64-bit package"
# The event source: HKLM (2), its message file ekl.exe (a string),
# error, warning and information entries (#7), with ekl.exe's component.
key='SYSTEM\CurrentControlSet\Services\EventLog\Application\ekl'
for row in "EventMessageFile	[INSTALLDIR]ekl.exe" "TypesSupported	#7"; do
    table "$msi" Registry | awk -F '\t' -v key="$key" '$2 == 2 && $3 == key && $6 == "EklExe" { print $4 "\t" $5 }' \
        | grep -qxF "$row" || fail "no Registry row $row under HKLM\\$key: $(table "$msi" Registry)"
done
echo "$(basename "$msi"): event source ekl, message file [INSTALLDIR]ekl.exe"
