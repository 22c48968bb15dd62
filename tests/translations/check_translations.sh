#!/usr/bin/env bash
# The window's catalogues are complete and current:
#   check_translations.sh LUPDATE INCLUDE_DIR SOURCE_LIST "LUPDATE OPTIONS" TS_FILE...
# For each catalogue, lupdate runs over the window's sources (SOURCE_LIST, one file a line) into a
# copy; the copy must equal the catalogue (a difference is a text missing from it, or one it keeps
# that the window no longer has). And no entry may be unfinished (not translated yet), vanished
# or obsolete.
set -euo pipefail
lupdate=$1 include=$2 list=$3 options=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$@"; do
  name=$(basename "$ts")
  cp "$ts" "$work/$name"
  # shellcheck disable=SC2086 # the options are words
  if ! "$lupdate" -I "$include" $options "@$list" -ts "$work/$name" >"$work/lupdate.log" 2>&1; then
    cat "$work/lupdate.log" >&2
    echo "FAIL $name: lupdate failed" >&2
    status=1
    continue
  fi
  if ! cmp -s "$ts" "$work/$name"; then
    echo "FAIL $name: not up to date with the window's texts (run the update_translations target," >&2
    echo "     then translate what it adds); lupdate's changes:" >&2
    diff -u "$ts" "$work/$name" >&2 || true
    grep -E 'Found|new|obsolete|Removed' "$work/lupdate.log" >&2 || true
    status=1
  fi
  open=$(grep -cE 'type="(unfinished|vanished|obsolete)"' "$ts" || true)
  if [ "$open" != "0" ]; then
    echo "FAIL $name: $open entries unfinished, vanished or obsolete:" >&2
    grep -B3 -E 'type="(unfinished|vanished|obsolete)"' "$ts" | grep -E '<source>' >&2 || true
    status=1
  fi
  if [ $status -eq 0 ]; then
    echo "$name: $(grep -c '<message' "$ts") texts, all translated and current"
  fi
done
exit $status
