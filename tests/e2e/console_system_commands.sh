#!/usr/bin/env bash
# orvoconf's identify, password, date and time against orvo-sim as separate programs; the
# password reaches the console and shows up in no trace or log.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

sim_start --maker Bennett --serial "E2E-42"

out="$("$orvoconf" identify --port "$device" --trace "$work/identify.trace")" || fail "identify failed"
expected=$'Firmware version: ORV 4.12\nSerial number: E2E-42\nPump manufacturer: Bennett'
[ "$out" = "$expected" ] || fail "identify printed: $out"
grep -Eq '^ *[0-9]+ ms > EndSession  class FF code FF len 0: 02 FF FF 00 00 02$' "$work/identify.trace" ||
  fail "no sign-off in the trace"

printf '9753\n' | "$orvoconf" password manager --port "$device" --trace "$work/password.trace" \
  2>>"$work/cli.err" || fail "password failed"
line="$(grep -E '^ *[0-9]+ ms > WriteManagerPassword .*: 02 12 0C 00 09' "$work/password.trace")" || fail "no password frame in the trace"
[ "$(grep -o '\*\*' <<<"$line" | wc -l)" -eq 5 ] || fail "password frame not masked: $line"
if grep -q '9753' "$work/password.trace" "$work/log" "$work/cli.err"; then fail "password in the clear"; fi

"$orvoconf" date set 2032-02-29 --port "$device" 2>>"$work/cli.err" || fail "date set failed"
[ "$("$orvoconf" date get --port "$device")" = "2032-02-29" ] || fail "date get"
# Days that do not exist are refused before anything is sent.
for bad in 2009-02-31 2100-02-29 2031-04-31 2031-02-29; do
  frames="$(grep -c ' rx < .*: 02 ' "$work/log" || true)"
  status=0
  "$orvoconf" date set "$bad" --port "$device" 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || fail "date set $bad ended with $status, not 2"
  [ "$(grep -c ' rx < .*: 02 ' "$work/log" || true)" = "$frames" ] || fail "date set $bad sent frames"
done
[ "$("$orvoconf" date get --port "$device")" = "2032-02-29" ] || fail "a refused date reached the console"
"$orvoconf" time set 07:08 --port "$device" 2>>"$work/cli.err" || fail "time set failed"
[ "$("$orvoconf" time get --port "$device")" = "07:08:00" ] || fail "time get"
if "$orvoconf" time set 7:8 --port "$device" 2>/dev/null; then fail "a malformed time was accepted"; fi

sim_stop
no_violations
echo "ok"
