#!/usr/bin/env bash
# Starts the built orvo-configure on a virtual X display, finds its window by title, closes it
# through File > Exit and checks that the program ended by itself. Also: a system file given on
# the command line opens into the window, and one that cannot be opened ends the program.
set -euo pipefail

program=${1:?usage: shell_desktop_window.sh PATH-TO-orvo-configure}
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: xvfb-run or xdotool missing (scripts/install-deps installs them)"
  exit 77
fi

# Runs inside the virtual display.
if [ "${ORVO_E2E_INSIDE:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" ORVO_E2E_WORK="$work"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  ORVO_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program"
fi

work=$ORVO_E2E_WORK
fail() { echo "FAIL: $*"; exit 1; }

# Waits for a window with exactly this title; prints its id.
find_window() {
  local title=$1 id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || true
  [ -n "$id" ] || return 1
  echo "$id"
}

# Waits for the program to end (a watchdog ends it after 30 s); returns its exit status, or
# 124 when the watchdog had to step in.
wait_for_exit() {
  local pid=$1 status=0
  ( sleep 30; kill "$pid" 2>/dev/null && touch "$work/watchdog" ) &
  local watchdog=$!
  wait "$pid" || status=$?
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  if [ -e "$work/watchdog" ]; then rm -f "$work/watchdog"; return 124; fi
  return "$status"
}

# Closes the main window through the keyboard (Alt+F, then x for E&xit) and waits for the
# program to end on its own.
close_through_menu() {
  local id=$1 pid=$2
  xdotool windowfocus --sync "$id" || true
  xdotool key --clearmodifiers alt+f
  xdotool key x
  local status=0
  wait_for_exit "$pid" || status=$?
  [ "$status" -ne 124 ] || fail "the program did not end after File > Exit"
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# 1. No arguments: the empty document.
"$program" &
pid=$!
id=$(find_window "Untitled - Orvo Configure") || { kill "$pid"; fail "no window titled 'Untitled - Orvo Configure'"; }
echo "found window $id"
close_through_menu "$id" "$pid"

# 2. A system file on the command line opens into the window.
: > "$work/Empty Station.ocf"
"$program" "$work/Empty Station.ocf" &
pid=$!
id=$(find_window "Empty Station.ocf - Orvo Configure") || { kill "$pid"; fail "the file given was not opened"; }
close_through_menu "$id" "$pid"

# 3. A file that cannot be opened: the message box, then the program ends without a window.
"$program" "$work/missing.ocf" &
pid=$!
box=$(find_window "Orvo Configure") || { kill "$pid"; fail "no message for the missing file"; }
xdotool windowfocus --sync "$box" || true
xdotool key Return
status=0
wait_for_exit "$pid" || status=$?
[ "$status" -ne 124 ] || fail "the program kept running"
[ "$status" -ne 0 ] || fail "a file that cannot be opened must end the program with an error"

echo "PASS"
