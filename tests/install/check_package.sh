#!/bin/sh
# check_package.sh DEB VERSION
# Checks the Debian package made by `make package`: its name, control fields,
# exact file list and computed dependencies, and that the packaged programs
# run and report VERSION.
set -eu
deb=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
[ -f "$deb" ] || fail "no package at $deb"
[ "$(basename "$deb")" = "readekl_${version}_${arch}.deb" ] \
  || fail "package is named $(basename "$deb"), not readekl_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = readekl ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Section Description; do
  [ -n "$(field $name)" ] || fail "$name is empty"
done

# Depends comes from dpkg-shlibdeps: the C and C++ runtimes, Qt Widgets and
# Qt Print Support for the window must be there, each with a version bound.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6printsupport6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$lib (>= " \
    || fail "Depends lacks $lib with a version: $depends"
done
# The text area's font, with the marks of a CR or LF inside a line.
echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^fonts-liberation\( \|$\)" \
  || fail "Depends lacks fonts-liberation: $depends"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/expected" <<LIST
./usr/bin/ecr-server-sim
./usr/bin/ekl
./usr/bin/readekl
./usr/lib/systemd/system/ekl-archive@.service
./usr/lib/systemd/system/ekl-archive@.timer
./usr/share/applications/readekl.desktop
./usr/share/icons/hicolor/scalable/apps/readekl.svg
./usr/share/man/man1/ecr-server-sim.1.gz
./usr/share/man/man1/ekl.1.gz
LIST
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
diff -u "$work/expected" "$work/files" >&2 || fail "package files differ from the expected ones"

# The units are shipped, never enabled: no maintainer script, no link in /etc.
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
done

dpkg-deb -x "$deb" "$work/root"
for program in ekl ecr-server-sim; do
  out=$("$work/root/usr/bin/$program" --version) || fail "packaged $program --version failed"
  echo "$out" | grep -qF "$version" || fail "packaged $program says '$out', not $version"
done
echo "package $(basename "$deb") checked"
