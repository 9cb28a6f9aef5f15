#!/bin/sh
# ekl read -o and ekl archive onto a real FAT file system (a USB stick's), here
# an image mounted through FUSE: every line written, the archive's clear only
# after its file is there. Exit 77 (skipped) where FUSE cannot be used.
# usage: archive_fat.sh EKL SIM
set -eu
ekl=$1 sim=$2
for tool in mkfs.vfat fusefat fusermount; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
[ -w /dev/fuse ] || { echo "skipped: /dev/fuse cannot be opened"; exit 77; }
work=$(mktemp -d)
stick=$work/stick
simpid=
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  fusermount -u "$stick" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$stick"
mkfs.vfat -C "$work/fat.img" 8192 >/dev/null
fusefat -o rw+ "$work/fat.img" "$stick" || { echo "skipped: fusefat cannot mount here"; exit 77; }

"$sim" --port 0 --generate 2000 >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/sim.out" "$work/sim.err" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAILED: ecr-server-sim did not start"; cat "$work/sim.err"; exit 1; }

"$ekl" --port "$port" -q read -o "$work/expected.txt"
"$ekl" --port "$port" -q read -o "$stick/read.txt" || { echo "FAILED: read -o onto FAT"; exit 1; }
cmp "$work/expected.txt" "$stick/read.txt" || { echo "FAILED: read -o onto FAT wrote another text"; exit 1; }
"$ekl" --port "$port" -q archive --yes -o "$stick/archive.txt" || { echo "FAILED: archive onto FAT"; exit 1; }
cmp "$work/expected.txt" "$stick/archive.txt" || { echo "FAILED: the archive's file on FAT is not the journal"; exit 1; }
[ "$(wc -l <"$stick/archive.txt")" -eq 2000 ] || { echo "FAILED: not 2000 lines"; exit 1; }
left=$("$ekl" --port "$port" -q read)
[ -z "$left" ] || { echo "FAILED: the journal was not cleared"; exit 1; }
extra=$(ls -A "$stick" | grep -v -x -e read.txt -e archive.txt || true)
[ -z "$extra" ] || { echo "FAILED: left on the stick: $extra"; exit 1; }
echo "ok"
