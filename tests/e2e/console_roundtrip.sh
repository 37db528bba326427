#!/usr/bin/env bash
# orvoconf against orvo-sim as separate programs: a system retrieved from one console and sent
# to a fresh one arrives item for item, the file records the synchronisation, and a failing
# retrieve leaves the file alone.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start() { sim_start --quiet "$@"; }  # arguments for orvo-sim; sets device
stop() {
  sim_stop
  no_violations
}

hoses='[{"product": 1, "firstTank": 1, "secondTank": 2}, {}, {}, {}, {}, {}, {}, {"product": 2, "firstTank": 3}]'
"$orvoconf" new "$work/seed.ocf" --direct --name Seed >/dev/null
cat >"$work/seed.json" <<JSON
{"keypadSetup": 1,
 "consoleSetup": {"consoleType": 16, "maxPreset": 750, "autoPrint": 1, "debitSales": 1},
 "products": [{"code": "DSL", "name": "Diesel"}, {"code": "UNL"}, {}, {}, {}, {}, {}, {}],
 "tanks": [{"product": 1, "volume": 20000000}, {"product": 2, "volume": 1500}, {}, {}, {}, {}, {}, {}],
 "prices": [{"self": 3199, "mini": 3299, "full": 3399}, {}, {}, {}, {}, {}, {}, {}],
 "receiptHeader": ["Corner Fuel", "Main Street 1", "", "Thank you"],
 "pumps": [{"serviceType": 1, "hasCardReader": 1, "tokheimPumpType": 2, "hoses": $hoses},
           {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {"selectType": 2, "hoses": $hoses}],
 "keyCodes": [0, 11, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99],
 "blendRatios": [25, 255, 255, 255, 255, 255, 255, 40]}
JSON
"$orvoconf" apply "$work/seed.ocf" "$work/seed.json" || fail "seed not applied"

# Retrieve from a console holding the seed.
start --config "$work/seed.ocf" --maker Tokheim --save "$work/first.ocf"
"$orvoconf" retrieve "$work/got.ocf" --port "$device" 2>>"$work/log" || fail "retrieve failed"
stop
[ -z "$(config_diff "$work/got.ocf" "$work/first.ocf")" ] \
  || fail "retrieved file differs from the console: $(config_diff "$work/got.ocf" "$work/first.ocf")"
dump="$("$orvoconf" dump "$work/got.ocf")"
grep -q '"pumpMaker": 4' <<<"$dump" || fail "pump maker not retrieved"

# Send it to a fresh console.
"$orvoconf" apply "$work/got.ocf" - <<<'{"keypadSetup": 1}' || fail "keypad setup not enabled"
start --maker Tokheim --save "$work/second.ocf"
"$orvoconf" send "$work/got.ocf" --port "$device" --yes --pause-ms 0 2>>"$work/log" </dev/null \
  || fail "send failed"
stop
[ -z "$(config_diff "$work/got.ocf" "$work/second.ocf")" ] \
  || fail "console differs from the sent file: $(config_diff "$work/got.ocf" "$work/second.ocf")"
dump="$("$orvoconf" dump "$work/got.ocf")"
grep -q '"needsSync": 0' <<<"$dump" || fail "needsSync not cleared"
if grep -q '"lastSync": "Never"' <<<"$dump"; then fail "lastSync not set"; fi

# Without a terminal and without --yes nothing is sent.
start --maker Wayne
if "$orvoconf" send "$work/got.ocf" --port "$device" </dev/null 2>>"$work/log"; then
  fail "send without --yes and without a terminal went ahead"
fi
# A retrieve that fails on the way does not touch the file.
cp "$work/got.ocf" "$work/before.ocf"
stop
start --maker Wayne --faults "11/0F:error:*"
if "$orvoconf" retrieve "$work/got.ocf" --port "$device" 2>>"$work/log"; then
  fail "a failing retrieve reported success"
fi
cmp -s "$work/got.ocf" "$work/before.ocf" || fail "a failing retrieve changed the file"
stop
echo "ok"
