#!/usr/bin/env bash
# Fleet operations of the tarvek tool in a private lab network (scripts/lab) with one simulated
# coupler per address: 30 couplers found by discovery and updated by `firmware --discovered`, one
# of them refusing a page every time (it fails alone, exit status 1); then 50 couplers found by
# discovery and given a common keepalive. Nothing leaves the namespaces.
#
#   fleet_lab_test.sh SOURCE_DIR TARVEK TARVEK_SIM [thirty|fifty|all]   (default all)
# Exit 0 passed, 1 failed, 77 skipped (no lab possible on this machine).
set -uo pipefail

SRC="$1"
TOOL="$2"
SIM="$3"
PHASE="${4:-all}"

if [ "${TARVEK_LAB:-}" != 1 ]; then
  if ! "$SRC/scripts/lab" --check; then
    echo "SKIP: no lab network can be made here"
    exit 77
  fi
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  export FLEET_LAB_WORK="$WORK"
  status=0
  # Coupler 17 (198.18.0.26) refuses firmware page 3 every time.
  if [ "$PHASE" = all ] || [ "$PHASE" = thirty ]; then
    "$SRC/scripts/lab" --couplers 30 --sim "$SIM" --sim-args "--firmware-out $WORK/fw-{n}.bin" \
      --sim-extra 17 "--nack 3:99" -- "$0" "$SRC" "$TOOL" "$SIM" thirty || status=1
  fi
  if [ "$PHASE" = all ] || [ "$PHASE" = fifty ]; then
    "$SRC/scripts/lab" --couplers 50 --sim "$SIM" -- "$0" "$SRC" "$TOOL" "$SIM" fifty || status=1
  fi
  exit $status
fi

failures=0
check() { # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

wait_for_couplers() { # every coupler answers its status
  local ip
  for ip in $TARVEK_LAB_COUPLER_IPS; do
    for _ in $(seq 100); do
      "$TOOL" status "$ip" >/dev/null 2>&1 && break
      sleep 0.1
    done
  done
}

wait_for_couplers
count=$(echo "$TARVEK_LAB_COUPLER_IPS" | wc -w)

out="$("$TOOL" discover)"
[ "$(echo "$out" | grep -c 'Coupler-')" -eq "$count" ]
check "discover lists all $count couplers" $?

if [ "$PHASE" = thirty ]; then
  IMAGE="$FLEET_LAB_WORK/image.bin"
  /usr/bin/python3 - "$IMAGE" <<'PY'
import sys
size = 16 * 1024
b = bytearray((i * 7) & 0xFF for i in range(size))
b[512:515] = b"TAR"; b[515:518] = bytes([1, 2, 0]); b[518:534] = bytes(16); b[1000:1010] = b"TARVEK_SIG"
open(sys.argv[1], "wb").write(b)
PY
  json="$("$TOOL" firmware --discovered --jobs 16 --json "$IMAGE")"
  rc=$?
  [ $rc -eq 1 ]
  check "firmware --discovered exits 1 when one coupler fails" $?
  echo "$json" | /usr/bin/python3 -c '
import json, sys
doc = json.loads(sys.stdin.read())
devices = doc["devices"]
assert len(devices) == 30, len(devices)
failed = [d["host"] for d in devices if not d["ok"]]
assert failed == ["198.18.0.26"], failed
assert doc["ok"] is False and doc["succeeded"] == 29 and doc["failed"] == 1, doc
'
  check "29 couplers succeeded, 198.18.0.26 failed alone" $?
  same=0
  for n in $(seq 1 30); do
    [ "$n" -eq 17 ] && continue
    cmp -s "$IMAGE" "$FLEET_LAB_WORK/fw-$n.bin" && same=$((same + 1))
  done
  [ "$same" -eq 29 ] && [ ! -e "$FLEET_LAB_WORK/fw-17.bin" ]
  check "each updated simulator wrote the image unchanged ($same of 29), the failed one none" $?

  out="$("$TOOL" firmware --discovered --alias-glob 'Coupler-0?' --older-than 1.2 "$IMAGE" 2>&1)"
  rc=$?
  [ $rc -eq 1 ] && echo "$out" | grep -q 'No devices found'
  check "--older-than leaves out the updated couplers" $?
fi

if [ "$PHASE" = fifty ]; then
  out="$("$TOOL" system --discovered --keepalive 45 2>&1)"
  rc=$?
  [ $rc -eq 0 ] && echo "$out" | grep -q "^50 of 50 devices succeeded$"
  check "system --discovered --keepalive on 50 couplers" $?
  # grep reads all of it: with -q it could close the pipe early and, under pipefail, fail the tool
  "$TOOL" system 198.18.0.59 | grep '^TCP Keepalive Interval: 45 seconds$' >/dev/null
  check "the last coupler keeps the new keepalive" $?
fi

[ "$failures" -eq 0 ]
