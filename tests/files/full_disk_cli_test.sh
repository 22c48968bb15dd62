#!/bin/sh
# `tarvek map STATION --csv OUT` on a full disk: exit 1, the error on stderr, the old OUT as it
# was and no temporary file left. The disk is a 16 KiB tmpfs in a private user and mount
# namespace; where those cannot be made the test is skipped (exit 77).
# Usage: full_disk_cli_test.sh TARVEK
set -u
tool=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
echo '[]' > "$work/station.tarvek"
mkdir "$work/disk"
unshare --user --map-root-user --mount true 2>/dev/null || { echo "SKIP: no user/mount namespaces"; exit 77; }
unshare --user --map-root-user --mount sh -c '
  work=$1; tool=$2
  mount -t tmpfs -o size=16k none "$work/disk" || exit 77
  printf "the old map\n" > "$work/disk/map.csv"
  dd if=/dev/zero of="$work/disk/filler" bs=1024 2>/dev/null
  "$tool" map "$work/station.tarvek" --csv "$work/disk/map.csv" >"$work/out" 2>"$work/err"
  code=$?
  fail=0
  [ "$code" -eq 1 ] || { echo "FAIL: exit $code, not 1"; fail=1; }
  grep -q "No space left on device" "$work/err" || { echo "FAIL: no error on stderr:"; cat "$work/err"; fail=1; }
  [ "$(cat "$work/disk/map.csv")" = "the old map" ] || { echo "FAIL: the old file changed"; fail=1; }
  left=$(ls -A "$work/disk" | tr "\n" " ")
  [ "$left" = "filler map.csv " ] || { echo "FAIL: files left: $left"; fail=1; }
  exit $fail
' sh "$work" "$tool"
code=$?
[ $code -eq 0 ] && echo "ok: exit 1, old file kept, error reported"
exit $code
