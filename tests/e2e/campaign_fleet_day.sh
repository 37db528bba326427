#!/usr/bin/env bash
# A fleet day as orvoconf and orvo-sim run it: three stations, each console behind its own
# telephone number of the simulated modem, worked over two modem links of which one is dead.
# Each console gets its station's prices once; the dead link is said once and charges no
# station; a number corrected in its file after `campaign new` is the one dialled, and the
# console still answering the old number gets nothing.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

one_product='{"tanks": [{"product": 1, "volume": 10000000}, {}, {}, {}, {}, {}, {}, {}],
  "prices": [{"self": 1999, "mini": 2099, "full": 2199}, {}, {}, {}, {}, {}, {}, {}]}'
for i in 1 2 3; do
  "$orvoconf" new "$work/st$i.ocf" --name "Station $i" --telephone "555-010$i" >/dev/null
  "$orvoconf" apply "$work/st$i.ocf" - <<<"$one_product" >/dev/null || fail "st$i not applied"
done
printf 'station,product,self\nStation 1,1,2.051\nStation 2,1,2.052\nStation 3,1,2.053\n' >"$work/p.csv"
out="$("$orvoconf" campaign new "$work/day" --prices "$work/p.csv" "$work/st1.ocf" "$work/st2.ocf" \
  "$work/st3.ocf" "$work/st1.ocf" 2>>"$work/log")" || fail "campaign not made: $out"
grep -qx "$work/st1.ocf: left out, the same station file as $work/st1.ocf" <<<"$out" \
  || fail "the file given twice was not left out: $out"
grep -qx "Stored $work/day.orvocampaign: 3 station(s)" <<<"$out" || fail "not three stations: $out"

# Station 3's number was wrong; another console answers it. The file is corrected afterwards.
cp "$work/st3.ocf" "$work/wrong.ocf"
"$orvoconf" apply "$work/st3.ocf" - <<<'{"telephone": "555-0199"}' >/dev/null || fail "number not corrected"
sim_start --modem --connect-delay 100 --station "555-0101=$work/st1.ocf" --station "555-0102=$work/st2.ocf" \
  --station "555-0103=$work/wrong.ocf" --station "555-0199=$work/st3.ocf"

status=0
"$orvoconf" campaign run "$work/day" --modem "$work/no-modem" --modem "$device" --pause-ms 0 --attempts 1 \
  >"$work/run.out" 2>"$work/run.err" </dev/null || status=$?
cat "$work/run.out" "$work/run.err" >>"$work/log"
[ "$status" -eq 0 ] || fail "the run ended with $status: $(cat "$work/run.err")"
grep -qx '3 done, 0 failed, 0 open' "$work/run.out" || fail "not every station done: $(cat "$work/run.out")"
[ "$(grep -c 'this link is taken out of the run' "$work/run.err")" -eq 1 ] \
  || fail "the dead link was not said once: $(cat "$work/run.err")"
if grep -q ': failed' "$work/run.out"; then fail "a station was charged with the dead link"; fi
sim_stop
no_violations

writes() { grep -c "^ *[0-9]* ms \[$1\] rx < .*class 12 code 04 " "$work/log" || true; }
for number in 555-0101 555-0102 555-0199; do
  [ "$(writes "$number")" -eq 1 ] || fail "console $number took $(writes "$number") price writes"
done
[ "$(writes 555-0103)" -eq 0 ] || fail "the console at the old number was written"
out="$("$orvoconf" campaign status "$work/day" --json)" || fail "status not done: $out"
grep -q '"link": "modem '"$work"'/no-modem"' <<<"$out" && fail "an attempt was charged to the dead link"
echo "campaign fleet day end-to-end: ok"
