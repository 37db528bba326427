#!/usr/bin/env bash
# orvoconf over a modem against orvo-sim --modem, as separate programs with the production
# waits: identify by dialling and hanging up, identify after
# one killed while dialling, identify by answering the console's call, and Ctrl+C ending an
# answer wait for a call that never comes.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WAITER=
on_exit() {
  if [ -n "$WAITER" ]; then kill "$WAITER" 2>/dev/null || true; fi
}

start() { sim_start --modem --firmware "MDM 3.10" --serial "E2E-MODEM-1" "$@"; }  # sets device
stop() {
  sim_stop
  no_violations
}
expect_identity() {
  grep -qx 'Firmware version: MDM 3.10' <<<"$1" || fail "no firmware version in: $1"
  grep -qx 'Serial number: E2E-MODEM-1' <<<"$1" || fail "no serial number in: $1"
}

# Dial.
start --connect-delay 200
out="$("$orvoconf" identify --modem "$device" --dial 555-1234 2>>"$work/log")" || fail "identify by dialling failed"
expect_identity "$out"
grep -q 'modem < ATDT5551234' "$work/log" || fail "the number was not dialled as 5551234"
grep -q 'modem < ATH0' "$work/log" || fail "the call was not hung up"
stop

# An identify killed while its modem dials leaves the dial going: the next identify's first
# byte aborts it, and the modem's report of that call is no answer to the new run's commands.
start --connect-delay 5000
dials="$(grep -c 'modem < ATDT' "$work/log" || true)"
"$orvoconf" identify --modem "$device" --dial 555-1234 >/dev/null 2>>"$work/log" &
WAITER=$!
for _ in $(seq 1 100); do
  [ "$(grep -c 'modem < ATDT' "$work/log" || true)" -gt "$dials" ] && break
  sleep 0.05
done
kill -KILL "$WAITER"
wait "$WAITER" 2>/dev/null || true
WAITER=
out="$("$orvoconf" identify --modem "$device" --dial 555-1234 2>>"$work/log")" || fail "identify after a killed one failed"
expect_identity "$out"
stop

# Answer the console's call.
start --ring --connect-delay 200
out="$("$orvoconf" identify --modem "$device" --answer 2>>"$work/log")" || fail "identify by answering failed"
expect_identity "$out"
grep -q 'modem < ATA' "$work/log" || fail "the call was not answered"
stop

# No call comes: Ctrl+C ends the wait cleanly.
start
"$orvoconf" identify --modem "$device" --answer >"$work/answer.out" 2>"$work/answer.err" &
WAITER=$!
for _ in $(seq 1 100); do
  grep -q "Waiting for the console's call" "$work/answer.err" 2>/dev/null && break
  sleep 0.1
done
grep -q "Waiting for the console's call" "$work/answer.err" || fail "orvoconf is not waiting for a call"
kill -INT "$WAITER"
status=0
wait "$WAITER" || status=$?
WAITER=
[ "$status" -eq 130 ] || fail "interrupted answer wait ended with $status, not 130"
grep -q 'Auto answer mode terminated by user.' "$work/answer.err" || fail "no message: $(cat "$work/answer.err")"
grep -qx 'Interrupted.' "$work/answer.err" || fail "no Interrupted.: $(cat "$work/answer.err")"
stop
echo "modem end-to-end: ok"
