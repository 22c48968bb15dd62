#!/usr/bin/env bash
# The dissector over a real exchange: inside a private lab network (scripts/lab) dumpcap records
# the lab link while the tarvek tool works with two simulated couplers (show, system with a
# change, export and configure, firmware with one refused page, status, an exception reply, io
# with a force, discover, identify, factory-reset); then tshark decodes the capture with the
# dissector and check_lab_capture.py compares the decoded fields with what was sent.
# Nothing leaves the namespaces.
#
#   capture_lab_test.sh SOURCE_DIR TARVEK TARVEK_SIM DISSECTOR.lua
# TARVEK_CAPTURE_KEEP=FILE keeps a copy of the capture. Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

SRC="$1"
TOOL="$2"
SIM="$3"
LUA="$4"
HERE="$(cd "$(dirname "$0")" && pwd)"

# Coupler 1 refuses firmware page 2 once; coupler 2 answers every status request with exception 4.
MODULES="TK-102,TK-206,TK-403,TK-503"
if [ "${TARVEK_LAB:-}" != 1 ]; then
  for tool in tshark dumpcap; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (bash scripts/setup installs it)"; exit 77; }
  done
  if ! "$SRC/scripts/lab" --check; then
    echo "SKIP: no lab network can be made here"
    exit 77
  fi
  exec "$SRC/scripts/lab" --couplers 2 --sim "$SIM" --sim-args "--modules $MODULES --restart-after 0.3" \
    --sim-extra 1 "--nack 2:1" --sim-extra 2 "--exception 0x57:4" -- "$0" "$@"
fi

WORK="$(mktemp -d)"
CAP="$WORK/lab.pcapng"
dumpcap_pid=""
cleanup() {
  if [ -n "$dumpcap_pid" ]; then kill "$dumpcap_pid" 2>/dev/null; wait "$dumpcap_pid" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
read -r IP1 IP2 <<<"$TARVEK_LAB_COUPLER_IPS"
MAC1=02:00:00:00:00:01

fail() { echo "FAIL $*"; exit 1; }
step() { # step NAME EXPECTED-EXIT ARGS... : runs the tool, says what it printed when the exit differs
  local name="$1" expected="$2" rc
  shift 2
  "$TOOL" "$@" >"$WORK/out" 2>&1
  rc=$?
  if [ "$rc" -ne "$expected" ]; then
    cat "$WORK/out"
    fail "$name exited $rc, expected $expected"
  fi
  echo "ran  $name"
}
# Sends a marker datagram across the link until the capture file holds it (dumpcap writes the
# file as packets arrive), at most 10 s.
mark() {
  for _ in $(seq 100); do
    printf '%s' "$1" >/dev/udp/"$IP1"/9 2>/dev/null
    grep -qa -- "$1" "$CAP" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the capture never showed the marker $1"
}

# Both simulators listen before anything is recorded.
for ip in $IP1 $IP2; do
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/$ip/502") 2>/dev/null && break
    sleep 0.1
  done
done

dumpcap -q -i "$TARVEK_LAB_HOST_IF" -w "$CAP" 2>"$WORK/dumpcap.err" &
dumpcap_pid=$!
mark tarvek-capture-start

IMAGE="$WORK/image.bin"
/usr/bin/python3 - "$IMAGE" <<'PY'
import sys
size = 1100  # five pages: four of 240 bytes and one of 140
b = bytearray((i * 7) & 0xFF for i in range(size))
b[512:515] = b"TAR"; b[515:518] = bytes([1, 2, 0]); b[518:534] = bytes(16); b[1000:1010] = b"TARVEK_SIG"
open(sys.argv[1], "wb").write(b)
PY

step "show" 0 show "$IP1"
step "system --alias --keepalive --link-down" 0 system "$IP1" --alias LabCapture --keepalive 45 --link-down hold
step "export" 0 export "$IP1" "$WORK/station.tarvek"
step "configure" 0 configure "$IP1" "$WORK/station.tarvek"
step "firmware (page 2 refused once)" 0 firmware "$IP1" "$IMAGE"
step "status" 0 status "$IP1"
step "status of the coupler that answers with an exception" 1 status "$IP2"
step "io --force" 0 io "$IP1" --force 2.1=1 --hold 0.2
step "discover" 0 discover
step "identify" 0 identify "$MAC1"
step "factory-reset" 0 factory-reset "$MAC1" --yes

mark tarvek-capture-end
kill -INT "$dumpcap_pid"
wait "$dumpcap_pid"
dumpcap_pid=""
[ -z "${TARVEK_CAPTURE_KEEP:-}" ] || cp "$CAP" "$TARVEK_CAPTURE_KEEP"

/usr/bin/python3 "$HERE/check_lab_capture.py" "$LUA" "$CAP" --modules "$MODULES" --coupler "$IP1" \
  --exception-coupler "$IP2" --mac "$MAC1" --alias LabCapture
