#!/usr/bin/env bash
# The UDP commands of the tarvek tool (discover, identify, factory-reset) end to end, inside a
# private lab network (scripts/lab): the tool in the computer namespace, tarvek-sim as a
# coupler at 198.18.0.10 in the device namespace. Nothing leaves the namespaces.
#
#   cli_lab_test.sh SOURCE_DIR TARVEK TARVEK_SIM
# Exit 0 passed, 1 failed, 77 skipped (no lab possible on this machine).
set -uo pipefail

SRC="$1"
TOOL="$2"
SIM="$3"

if ! "$SRC/scripts/lab" --check; then
  echo "SKIP: no lab network can be made here"
  exit 77
fi

if [ "${TARVEK_LAB:-}" != 1 ]; then
  exec "$SRC/scripts/lab" \
    --device "$SIM --ip 198.18.0.10 --mac 02:00:00:00:00:10 --alias LabOne --restart-after 1" \
    -- "$0" "$@"
fi

failures=0
check() { # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
alias_is() { # alias_is ALIAS : the coupler's system block shows this alias (says what it saw if not)
  local seen seen_rc
  seen="$("$TOOL" system 198.18.0.10:5020 2>&1)"
  seen_rc=$?
  if [ $seen_rc -eq 0 ] && printf '%s\n' "$seen" | grep -q "^Device Alias: *$1\$"; then return 0; fi
  printf 'system exited %s and said:\n%s\n' "$seen_rc" "$seen"
  return 1
}
run() { # run ARGS... : sets rc, out, err
  out="$("$TOOL" "$@" 2>/tmp/tarvek_lab_err.$$)"
  rc=$?
  err="$(cat /tmp/tarvek_lab_err.$$)"
  rm -f /tmp/tarvek_lab_err.$$
}

# The simulated coupler needs a moment to bind.
for _ in $(seq 50); do
  "$TOOL" status 198.18.0.10:5020 >/dev/null 2>&1 && break
  sleep 0.1
done

run discover
check "discover exits 0" $rc
echo "$out" | grep -Eq '^0 +198\.18\.0\.10 +LabOne +v1\.0\.0 +02:00:00:00:00:10 +operationOk$'
check "discover prints number, IP, alias, version, MAC, status" $?
[ "$(echo "$out" | wc -l)" -eq 1 ]
check "discover prints one line per coupler" $?

run discover --json
check "discover --json exits 0" $rc
echo "$out" | python3 -c '
import json, sys
doc = json.loads(sys.stdin.read())   # the whole of stdout is one document
d = doc["devices"]
assert len(d) == 1 and d[0]["ip"] == "198.18.0.10" and d[0]["mac"] == "02:00:00:00:00:10", d
assert d[0]["alias"] == "LabOne" and d[0]["status"] == "operationOk" and d[0]["port"] == 5020, d
'
check "discover --json is one document with the coupler" $?

run identify 02:00:00:00:00:10
check "identify of the coupler exits 0" $rc
[ "$out" = "Identify command acknowledged by 02:00:00:00:00:10" ]
check "identify says it was acknowledged" $?

run identify 02:00:00:00:00:99
[ $rc -eq 1 ] && [ "$err" = "No acknowledgement from 02:00:00:00:00:99" ]
check "identify of an absent MAC exits 1 with a message" $?

run system 198.18.0.10:5020 --alias Renamed
[ $rc -eq 0 ] && alias_is Renamed
check "system renames the coupler in the lab" $?

run factory-reset 02:00:00:00:00:10 --yes
check "factory-reset exits 0" $rc
expected="Please wait...
Please restart the device to complete the factory reset routine.
Device restarted. Sending final reset command...
Factory reset completed successfully."
[ "$out" = "$expected" ]
check "factory-reset reports the states in order" $?
alias_is TARVEK
check "factory-reset restored the factory alias" $?

run factory-reset 02:00:00:00:00:99 --yes
[ $rc -eq 1 ] && [ "$err" = "Failed to send initial factory reset command (timeout or error)." ]
check "factory-reset of an absent MAC fails with the dialog's message" $?

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
