#!/usr/bin/env bash
# orvoconf audit against two orvo-sim modems, each with a console per number, as separate
# programs with the production waits: six modem stations, two of whose consoles hold another
# price than their files, one whose number nobody answers. The audit ends with status 1, its CSV
# holds exactly those differences and that failure, no write frame reaches any console, and the
# station files stay as they were.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
second_pid=
on_exit() {
  if [ -n "$second_pid" ]; then kill "$second_pid" 2>/dev/null || true; fi
}

mkdir "$work/fleet" "$work/consoles"
prices='{"prices": [{"self": 1999, "mini": 2099, "full": 2199}, {"self": 1899, "mini": 1999, "full": 2099}, {}, {}, {}, {}, {}, {}]}'
stations=()
for n in 1 2 3 4 5 6; do
  "$orvoconf" new "$work/fleet/s$n.ocf" --name "Station $n" --telephone "555-010$n" >/dev/null
  "$orvoconf" apply "$work/fleet/s$n.ocf" - <<<"$prices" || fail "s$n not applied"
  cp "$work/fleet/s$n.ocf" "$work/consoles/s$n.ocf"
  [ "$n" -eq 6 ] || stations+=(--station "555-010$n=$work/consoles/s$n.ocf")
done
# Prices changed at two stations' keypads.
"$orvoconf" apply "$work/consoles/s2.ocf" - <<<'{"prices": [{"self": 2049}, {}, {}, {}, {}, {}, {}, {}]}' >/dev/null
"$orvoconf" apply "$work/consoles/s5.ocf" - <<<'{"prices": [{}, {"full": 2149}, {}, {}, {}, {}, {}, {}]}' >/dev/null
# A name a spreadsheet would take for a formula.
"$orvoconf" apply "$work/fleet/s3.ocf" - <<<'{"systemName": "=HYPERLINK(1)"}' >/dev/null
for n in 1 2 3 4 5 6; do cp "$work/fleet/s$n.ocf" "$work/fleet-s$n.before"; done

# Two modems, each reaching every number but 555-0106.
sim_start --modem --connect-delay 100 "${stations[@]}"
first_device="$device"
first_pid="$sim_pid"
"$sim" --modem --connect-delay 100 "${stations[@]}" >"$work/device2" 2>>"$work/log2" &
second_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/device2" ] && break
  sleep 0.1
done
second_device="$(head -1 "$work/device2")"
[ -n "$second_device" ] || fail "no device path from the second modem"

status=0
"$orvoconf" audit "$work/fleet" --modem "$first_device" --modem "$second_device" --output "$work/audit.csv" \
  >"$work/audit.out" 2>"$work/audit.err" || status=$?
[ "$status" -eq 1 ] || fail "audit ended with $status, not 1: $(cat "$work/audit.err")"

sim_pid="$first_pid"
sim_stop
kill -TERM "$second_pid"
wait "$second_pid" || fail "the second orvo-sim did not stop cleanly"
second_pid=
no_violations
grep -q '^orvo-sim: 0 protocol violations$' "$work/log2" || fail "the second modem reported violations"
cat "$work/log2" >>"$work/log"

# Both modems dialled.
grep -q 'modem < ATDT555010' "$work/log2" || fail "the second modem dialled nothing"
# No write frame reached any console.
if grep -E '^ *[0-9]+ ms \[[0-9-]+\] rx .*: 02 12 ' "$work/log"; then fail "a write frame reached a console"; fi
for n in 1 2 3 4 5 6; do cmp -s "$work/fleet/s$n.ocf" "$work/fleet-s$n.before" || fail "s$n.ocf was changed"; done

csv="$work/audit.csv"
[ "$(head -1 "$csv")" = $'station,file,telephone,link,status,reason,firmware,serial,recorded serial,clock offset s,item,field,file value,console value\r' ] \
  || fail "CSV header: $(head -1 "$csv")"
rows="$(tail -n +2 "$csv" | tr -d '\r' | sort)"
[ "$(wc -l <<<"$rows")" -eq 6 ] || fail "not one row per station and difference: $rows"
row() { grep "^$1,$work/fleet/$2.ocf," <<<"$rows" || fail "no row for $2: $rows"; }
grep -q ',same,,ORV 4.12,SIM-5550101,,[-0-9]*,,,,$' <<<"$(row "Station 1" s1)" || fail "s1: $(row "Station 1" s1)"
grep -q ',different,,ORV 4.12,SIM-5550102,,[-0-9]*,"Prices, product 1",Self,1.999,2.049$' <<<"$(row "Station 2" s2)" \
  || fail "s2: $(row "Station 2" s2)"
grep -q ',same,' <<<"$(row "'=HYPERLINK(1)" s3)" || fail "s3 (formula guard): $rows"
grep -q ',same,' <<<"$(row "Station 4" s4)" || fail "s4: $(row "Station 4" s4)"
grep -q ',different,,ORV 4.12,SIM-5550105,,[-0-9]*,"Prices, product 2",Full,2.099,2.149$' <<<"$(row "Station 5" s5)" \
  || fail "s5: $(row "Station 5" s5)"
grep -q ',unreachable,NO ANSWER,,,,,,,,$' <<<"$(row "Station 6" s6)" || fail "s6: $(row "Station 6" s6)"
# Each console read is kept in the history, as a retrieve keeps it.
ls "$work"/fleet/s2.ocf.history/*-retrieved.ocf >/dev/null 2>&1 || fail "no history copy of s2's console"
[ -z "$(config_diff "$work/consoles/s2.ocf" "$(ls "$work"/fleet/s2.ocf.history/*-retrieved.ocf | head -1)")" ] \
  || fail "the history copy is not what the console holds"
[ ! -e "$work/fleet/s6.ocf.history" ] || fail "an unreachable station got a history copy"

# Ctrl+C while a console is being called: the wait ends at once, the report is written with the
# station cancelled, and the audit ends with 130.
: >"$work/log"
sim_start --modem --connect-delay 100 --station "555-0101=$work/consoles/s1.ocf"
"$orvoconf" audit "$work/fleet/s1.ocf" --modem "$device" --output "$work/stopped.json" \
  >"$work/stopped.out" 2>"$work/stopped.err" &
auditor=$!
second_pid=$auditor  # ended on exit should anything fail
for _ in $(seq 1 100); do
  grep -q 'modem > CONNECT' "$work/log" && break
  sleep 0.1
done
grep -q 'modem > CONNECT' "$work/log" || fail "the audit did not call"
kill -INT "$auditor"
started=$(date +%s)
status=0
wait "$auditor" || status=$?
second_pid=
[ "$status" -eq 130 ] || fail "an interrupted audit ended with $status: $(cat "$work/stopped.err")"
[ $(( $(date +%s) - started )) -le 5 ] || fail "the interrupted audit waited for the console"
grep -qx 'Interrupted.' "$work/stopped.err" || fail "no Interrupted.: $(cat "$work/stopped.err")"
grep -q '"status": "cancelled"' "$work/stopped.json" || fail "the report does not say cancelled: $(cat "$work/stopped.json")"
sim_stop
no_violations
echo "audit end-to-end: ok"
