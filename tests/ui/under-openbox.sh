#!/usr/bin/env bash
# Runs COMMAND on a private X display (Xvfb, a display number it picks itself) under the Openbox
# window manager, so that window tests see what a desktop does: frames, placement, focus and the
# mapping of dialogs. Both are stopped when COMMAND ends; the exit status is COMMAND's.
#
#   tests/ui/under-openbox.sh COMMAND [ARGS...]
#
# With UNDER_OPENBOX_WM=silent no window manager runs; the display only claims one that takes
# activation requests (_NET_ACTIVE_WINDOW), and nothing ever acts on them. That is a busy desktop
# frozen in the moment between a request and its answer; tests that need that moment use it.
#
# Exits 77 (a skipped test) only when Xvfb is not installed; a missing Openbox or xprop is a
# failure.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup installs it)"
  exit 77
fi
for tool in openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "under-openbox: $tool is not installed (scripts/setup installs it)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
# Both are waited for: a server still shutting down keeps its display number's socket for a moment,
# and the next run's server, given the same number, would lose its first clients to it.
cleanup() {
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; } || true
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number it chose to the file once it accepts connections. It keeps what
# is set on its root window when the last client leaves (-noreset).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "under-openbox: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

if [ "${UNDER_OPENBOX_WM:-openbox}" = silent ]; then
  claimed() { [[ "$(xprop -root _NET_SUPPORTED 2>/dev/null)" == *_NET_ACTIVE_WINDOW* ]]; }
  for _ in $(seq 20); do
    xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_ACTIVE_WINDOW 2>/dev/null || true
    claimed && break
    sleep 0.1
  done
  claimed || { echo "under-openbox: could not set _NET_SUPPORTED on $DISPLAY" >&2; exit 1; }
else
  # Openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK) once it manages
  # windows. A first connection can still be refused on a busy machine (see cleanup): Openbox is
  # started again then, up to three times.
  wm_up() { [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]]; }
  for attempt in 1 2 3; do
    HOME="$work" openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do
      wm_up && break
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.05
    done
    wm_up && break
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
    echo "under-openbox: Openbox did not start (attempt $attempt):" >&2
    cat "$work/openbox.log" >&2
    sleep 0.2
  done
  wm_up || { echo "under-openbox: Openbox did not start" >&2; exit 1; }
fi

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
