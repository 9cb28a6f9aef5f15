#!/bin/sh
# install_test.sh CMAKE BUILD_DIR VERSION PROGRAM...
# Installs BUILD_DIR into a temporary DESTDIR with prefix /usr, checks that
# exactly the files of the given programs arrive there, and runs them.
set -eu
cmake=$1 build=$2 version=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >/dev/null
usr="$work/root/usr"

for program in "$@"; do
  echo "bin/$program"
  case $program in
    readekl) echo share/applications/readekl.desktop
             echo share/icons/hicolor/scalable/apps/readekl.svg ;;
    ekl)     echo share/man/man1/ekl.1.gz
             echo lib/systemd/system/ekl-archive@.service
             echo lib/systemd/system/ekl-archive@.timer ;;
    *)       echo "share/man/man1/$program.1.gz" ;;
  esac
done | sort >"$work/expected"
# Exactly these files: nothing missing, and no stray headers or libraries.
(cd "$usr" && find . ! -type d | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "installed files differ from the expected ones"

for program in "$@"; do
  [ -x "$usr/bin/$program" ] || fail "$program is not executable"
  case $program in
    readekl)
      desktop-file-validate "$usr/share/applications/readekl.desktop" \
        || fail "readekl.desktop does not validate"
      grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/readekl.svg" \
        || fail "readekl.svg is not an SVG image" ;;
    *)
      # The command-line programs report the project version, and so do their
      # man pages, which are generated from that output.
      out=$("$usr/bin/$program" --version) || fail "$program --version failed"
      echo "$out" | grep -qF "$version" || fail "$program --version says '$out', not $version"
      gzip -dc "$usr/share/man/man1/$program.1.gz" >"$work/page"
      grep -q '^\.TH ' "$work/page" || fail "$program.1.gz is not a man page"
      grep -qF "$version" "$work/page" || fail "$program.1.gz does not carry version $version"
      if [ "$program" = ecr-server-sim ]; then
        out=$("$usr/bin/ecr-server-sim" --help) || fail "ecr-server-sim --help failed"
        [ -n "$out" ] || fail "ecr-server-sim --help printed nothing"
      fi ;;
  esac
done
echo "installed and ran: $*"
