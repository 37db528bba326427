#!/usr/bin/env bash
# orvo-sim --modem --station as a program: each dialled number reaches its own console (its
# identity given or derived from the number), a number of no station gets NO ANSWER, what one
# console is sent stays with it, and --save-dir writes every console's state on exit.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

"$orvoconf" new "$work/north.ocf" --name North --telephone 555-0101 >/dev/null
"$orvoconf" new "$work/south.ocf" --name South --telephone "(555) 0102" >/dev/null
"$orvoconf" apply "$work/north.ocf" - <<<'{"prices": [{"self": 1999}, {}, {}, {}, {}, {}, {}, {}]}' \
  || fail "north not applied"
"$orvoconf" apply "$work/south.ocf" - <<<'{"prices": [{"self": 2049}, {}, {}, {}, {}, {}, {}, {}]}' \
  || fail "south not applied"
mkdir "$work/saved"

sim_start --modem --connect-delay 100 --firmware "ORV 4.12" \
  --station "555-0101=$work/north.ocf" --station "5550102=$work/south.ocf,serial=SOUTH-2,firmware=ORV 5.00" \
  --save-dir "$work/saved"

out="$("$orvoconf" identify --modem "$device" --dial 555-0101 2>>"$work/log")" || fail "north not identified"
grep -qx 'Firmware version: ORV 4.12' <<<"$out" || fail "north firmware: $out"
grep -qx 'Serial number: SIM-5550101' <<<"$out" || fail "north serial not derived from the number: $out"
out="$("$orvoconf" identify --modem "$device" --dial 555-0102 2>>"$work/log")" || fail "south not identified"
grep -qx 'Firmware version: ORV 5.00' <<<"$out" || fail "south firmware: $out"
grep -qx 'Serial number: SOUTH-2' <<<"$out" || fail "south serial: $out"

status=0
err="$("$orvoconf" identify --modem "$device" --dial 555-0199 2>&1)" || status=$?
[ "$status" -ne 0 ] || fail "a number of no station was reached"
grep -q 'NO ANSWER' <<<"$err" || fail "no NO ANSWER for a number of no station: $err"

# North's file gets a new price and goes to its console by its own telephone number.
cp "$work/north.ocf" "$work/north-before.ocf"
"$orvoconf" apply "$work/north.ocf" - <<<'{"prices": [{"self": 2099}, {}, {}, {}, {}, {}, {}, {}]}' \
  || fail "north's change not applied"
"$orvoconf" send "$work/north.ocf" --changes --yes --pause-ms 0 --modem "$device" >>"$work/log" 2>&1 </dev/null \
  || fail "send to north failed"
grep -q '^ *[0-9]* ms \[555-0101\] rx .*02 12 ' "$work/log" || fail "north's log shows no write"
if grep -q '^ *[0-9]* ms \[5550102\] rx .*02 12 ' "$work/log"; then fail "south was written"; fi
sim_stop
no_violations

[ -f "$work/saved/5550101.ocf" ] && [ -f "$work/saved/5550102.ocf" ] || fail "not every console saved: $(ls "$work/saved")"
[ -z "$(config_diff "$work/north.ocf" "$work/saved/5550101.ocf")" ] \
  || fail "north's console does not hold its file: $(config_diff "$work/north.ocf" "$work/saved/5550101.ocf")"
[ -z "$(config_diff "$work/south.ocf" "$work/saved/5550102.ocf")" ] \
  || fail "south's console changed: $(config_diff "$work/south.ocf" "$work/saved/5550102.ocf")"
grep -q '"systemName": "South"' <<<"$("$orvoconf" dump "$work/saved/5550102.ocf")" \
  || fail "the saved file lost its station"

# Usage: --station needs --modem, a number is given once.
status=0
"$sim" --station "5550101=$work/north.ocf" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--station without --modem ended with $status"
status=0
"$sim" --modem --station "5550101=$work/north.ocf" --station "555-0101=$work/south.ocf" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a number given twice ended with $status"
echo "simulated fleet end-to-end: ok"
