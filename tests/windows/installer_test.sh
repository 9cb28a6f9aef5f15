#!/bin/sh
# installer_test.sh WINE_RUN WORK MSI NEXT_MSI VERSION NEXT_VERSION REBUILT_MSI FILE...
# The installer under wine, in a wine prefix of its own (WORK/prefix, made by the
# build folder's wine-run wrapper): `msiexec /i MSI /qn` installs FILE... into
# Program Files\readekl and the shortcut "Read EKL"; REBUILT_MSI, another build
# of VERSION, replaces it (one entry); NEXT_MSI (of NEXT_VERSION)
# replaces it in place; MSI then refuses to go back; `msiexec /x /qn` removes
# every file and registry entry the installation made, the event source "ekl"
# (registered with ekl.exe as its message file) among them.
set -eu
wine_run=$1 work=$2 msi=$3 next_msi=$4 version=$5 next_version=$6 rebuilt_msi=$7
shift 7

prefix=$work/prefix
wine=${READEKL_WINE:-/usr/lib/wine/wine64}
wineserver=${wine%64}server
dir=$prefix/drive_c/Program\ Files/readekl
export READEKL_WINE_PREFIX="$prefix"

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
# Nothing of this prefix outlives the test, whatever happens.
stop_wine() { WINEPREFIX=$prefix timeout 30 "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT
# Every wine call is bounded, so that a hang fails the test instead of stalling it.
run() { timeout 180 "$wine_run" "$@"; }
# wine writes its registry files when its server has ended.
settle() { WINEPREFIX=$prefix timeout 120 "$wineserver" -w || fail "wine did not end within 120 s"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
msiexec() { run msiexec "$1" "$(winpath "$2")" /qn; }

# The DisplayVersion of every uninstall entry of readekl, one a line.
entries() {
    run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' | awk '
        function flush() { if (name == "readekl") print version; name = version = "" }
        /^HKEY_/ { flush() }
        $1 == "DisplayName" && $2 == "REG_SZ" { name = $3 }
        $1 == "DisplayVersion" && $2 == "REG_SZ" { version = $3 }
        END { flush() }'
}
# The InstallLocation of every uninstall entry of readekl, one a line.
locations() {
    run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' | awk '
        function flush() { if (name == "readekl") print location; name = location = "" }
        /^HKEY_/ { flush() }
        $1 == "DisplayName" && $2 == "REG_SZ" { name = $3 }
        $1 == "InstallLocation" && $2 == "REG_SZ" { sub(/^[ \t]*InstallLocation[ \t]+REG_SZ[ \t]+/, ""); location = $0 }
        END { flush() }'
}
shortcuts() { find "$prefix/drive_c" -name 'Read EKL.lnk'; }
# Every file and folder of drive C:, but the temporary ones and the cache folder
# of Windows Installer itself (always there on Windows; wine makes it on first use).
snapshot() {
    (cd "$prefix/drive_c" && find . | grep -v -i -e '/temp/' -e '/temp$' -e '^\./windows/installer$' | sort)
}
registry_mentions() { cat "$prefix/system.reg" "$prefix/user.reg" | grep -c -i readekl || true; }

# check_installed VERSION FILE...: the files, the shortcut and one uninstall entry of VERSION.
check_installed() {
    want=$1
    shift
    printf '%s\n' "$@" | sort >"$work/expected"
    (cd "$dir" && ls) | sort >"$work/installed" || fail "nothing in $dir"
    diff -u "$work/expected" "$work/installed" >&2 || fail "Program Files\\readekl holds other files than expected"
    lines=$(wc -l <"$dir/README.txt")
    [ "$(grep -c "$(printf '\r')\$" "$dir/README.txt")" = "$lines" ] || fail "README.txt has lines without CR LF"
    # Windows puts a per-machine shortcut into the Start menu of all users; wine 8
    # resolves ProgramMenuFolder to the user's, whatever ALLUSERS says.
    found=$(shortcuts)
    case $found in
        "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Read EKL.lnk") ;;
        "$prefix"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Read\ EKL.lnk) ;;
        *) fail "the shortcuts 'Read EKL' are: '$found'" ;;
    esac
    # A shell link holds its paths in ANSI and in UTF-16 strings.
    strings -a "$found" >"$work/link"
    strings -a -e l "$found" >>"$work/link"
    grep -q -x -F 'C:\Program Files\readekl\readekl.exe' "$work/link" || fail "the shortcut does not start readekl.exe"
    icon=$(grep -o -i 'C:\\windows\\Installer\\.*\\readekl\.exe$' "$work/link") || fail "the shortcut has no icon of readekl"
    [ -f "$prefix/drive_c/$(printf %s "${icon#C:\\}" | tr '\\' /)" ] || fail "the shortcut's icon $icon is not there"
    got=$(entries)
    [ "$got" = "$want" ] || fail "the uninstall entries of readekl are '$got', not one of $want"
    got=$(locations)
    [ "$got" = 'C:\Program Files\readekl\' ] || fail "the entry's InstallLocation is '$got'"
}

rm -rf "$work"
mkdir -p "$work"
run >/dev/null 2>&1 || fail "could not make the wine prefix $prefix"
settle
snapshot >"$work/before"
[ "$(registry_mentions)" = 0 ] || fail "the new prefix already mentions readekl"

msiexec /i "$msi" || fail "msiexec /i $(basename "$msi") failed"
check_installed "$version" "$@"
out=$(run 'C:\Program Files\readekl\ekl.exe' --version | tr -d '\r') || fail "the installed ekl.exe --version failed"
echo "$out" | grep -q -F "$version" || fail "the installed ekl.exe --version says '$out', not $version"
echo "installed $(basename "$msi"): $*, the shortcut, one entry; ekl.exe --version: $out"
# The event source "ekl", with ekl.exe's message table as its message file.
source=$(run reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\ekl' | tr -d '\r') \
    || fail "no event source ekl"
printf "%s\n" "$source" | grep -q 'EventMessageFile[[:space:]]*REG_SZ[[:space:]]*C:.Program Files.readekl.ekl.exe[[:space:]]*$' \
    || fail "the event source's message file is not ekl.exe: $source"
printf "%s\n" "$source" | grep -q 'TypesSupported[[:space:]]*REG_DWORD[[:space:]]*0x7[[:space:]]*$' || fail "the event source's types: $source"
echo "event source ekl: message file ekl.exe"

msiexec /i "$rebuilt_msi" || fail "msiexec /i $(basename "$rebuilt_msi") of another build failed"
check_installed "$version" "$@"
echo "another build of $version installed over it: one entry"

msiexec /i "$next_msi" || fail "msiexec /i $(basename "$next_msi") failed"
check_installed "$next_version" "$@"
echo "upgraded in place to $next_version"

if msiexec /i "$msi"; then fail "$(basename "$msi") replaced the newer $next_version"; fi
got=$(entries)
[ "$got" = "$next_version" ] || fail "after the refused downgrade the entries of readekl are '$got'"
echo "$version refused over $next_version"

msiexec /x "$next_msi" || fail "msiexec /x $(basename "$next_msi") failed"
[ ! -e "$dir" ] || fail "Program Files\\readekl is still there: $(ls "$dir")"
[ -z "$(shortcuts)" ] || fail "the shortcut is still there: $(shortcuts)"
[ -z "$(entries)" ] || fail "an uninstall entry of readekl is still there"
settle
snapshot >"$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "drive C: differs from before the installation"
[ "$(registry_mentions)" = 0 ] || fail "the registry still mentions readekl: $(cat "$prefix/system.reg" "$prefix/user.reg" | grep -i readekl)"
echo "removed: drive C: and the registry as before the installation"
trap - EXIT
stop_wine
rm -rf "$work"
