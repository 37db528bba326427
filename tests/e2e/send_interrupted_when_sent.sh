#!/usr/bin/env bash
# SIGTERM to orvoconf send (whole and --changes) once every item has gone to the console (which
# is slow to take the sign-off): the send is complete, so the system file says it is in step
# with the console and keeps a sent history entry, and the run still ends as interrupted,
# signed off, with 143.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CLI_PID=
on_exit() {
  if [ -n "$CLI_PID" ]; then kill -KILL "$CLI_PID" 2>/dev/null || true; fi
}

cat >"$work/seed.json" <<JSON
{"consoleSetup": {"consoleType": 16, "maxPreset": 750},
 "products": [{"code": "DSL", "name": "Diesel"}, {}, {}, {}, {}, {}, {}, {}],
 "receiptHeader": ["Late Fuel", "", "", ""]}
JSON

needs_sync() { "$orvoconf" dump "$1" | grep -o '"needsSync": [0-9]*' | grep -o '[0-9]*$'; }

send_and_signal() {  # name, then send's options after the file
  local name="$1"
  shift
  local station="$work/$name.ocf"
  "$orvoconf" new "$station" --direct --name "$name" >/dev/null
  "$orvoconf" apply "$station" "$work/seed.json" >/dev/null || fail "$name: seed not applied"
  [ "$(needs_sync "$station")" = 1 ] || fail "$name: the edited file does not need synchronising"

  : >"$work/log"
  # The first sign-off goes unanswered: the run waits a read time-out before it tries again.
  sim_start --faults 'FF/FF:silence'
  "$orvoconf" send "$station" "$@" --port "$device" --yes --pause-ms 0 \
    >"$work/cli.out" 2>"$work/cli.err" </dev/null &
  CLI_PID=$!
  term_at_sign_off "$name"
  [ "$(needs_sync "$station")" = 0 ] || fail "$name: the file still needs synchronising after a complete send"
  "$orvoconf" dump "$station" | grep -q '"lastSync": "Never"' && fail "$name: no time of synchronisation"
  "$orvoconf" history "$station" | grep -q ' sent ' || fail "$name: no sent history entry: $("$orvoconf" history "$station")"
}

send_and_signal whole
send_and_signal changes --changes
echo "send interrupted once sent: ok"
