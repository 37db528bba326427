#!/usr/bin/env bash
# Ctrl+C and SIGTERM during a send and a retrieve of orvoconf against orvo-sim: the command
# stops between two exchanges, signs off, gives the port its own settings back, leaves the
# system file as it was, says "Interrupted." and ends with 130 or 143.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export LC_ALL=de_DE.UTF-8 2>/dev/null || true
CLI_PID=
on_exit() {
  if [ -n "$CLI_PID" ]; then kill -KILL "$CLI_PID" 2>/dev/null || true; fi
}

start() {  # arguments for orvo-sim; sets device
  : >"$work/log"
  sim_start "$@"
}
stop() {
  sim_stop
  no_violations
}
# Runs orvoconf in the background, sends the signal once the console has seen `frames` frames,
# and checks the status, the message, the port's settings and the file.
interrupt() {  # signal status frames command...
  local signal="$1" status="$2" frames="$3"
  shift 3
  local before
  before="$(stty -g <"$device")"
  cp "$work/station.ocf" "$work/before.ocf"
  "$orvoconf" "$@" >"$work/cli.out" 2>"$work/cli.err" </dev/null &
  CLI_PID=$!
  for _ in $(seq 1 200); do
    [ "$(grep -c ' rx < .*: 02 ' "$work/log" || true)" -ge "$frames" ] && break
    sleep 0.05
  done
  kill "-$signal" "$CLI_PID"
  local got=0
  wait "$CLI_PID" || got=$?
  CLI_PID=
  [ "$got" -eq "$status" ] || fail "$1 ended with $got, not $status: $(cat "$work/cli.err")"
  grep -qx 'Interrupted.' <<<"$(tail -1 "$work/cli.err")" || fail "no Interrupted.: $(cat "$work/cli.err")"
  [ "$(stty -g <"$device")" = "$before" ] || fail "$1 left the port in another state"
  cmp -s "$work/station.ocf" "$work/before.ocf" || fail "$1 changed the system file"
  grep -q 'rx < EndSession .*: 02 FF FF 00 00 02' "$work/log" || fail "$1 did not sign off"
}

"$orvoconf" new "$work/station.ocf" --direct --name Interrupted >/dev/null

# Ctrl+C during a send, whose steps are a second apart.
start
interrupt INT 130 4 send "$work/station.ocf" --port "$device" --yes
stop

# SIGTERM during a retrieve that waits for a silent console.
start --faults '11/03:silence'
interrupt TERM 143 3 retrieve "$work/station.ocf" --port "$device"
stop

# SIGTERM inside an item of many frames (the hose assignment, pump by pump): the item the signal
# cut short is not reported as a failure of its own.
start --pace
interrupt TERM 143 8 retrieve "$work/station.ocf" --port "$device"
[ "$(cat "$work/cli.err")" = "Interrupted." ] || fail "retrieve said more than Interrupted.: $(cat "$work/cli.err")"
stop
echo "interrupt end-to-end: ok"
